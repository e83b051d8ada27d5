// The map system: the registry of the scenario's 2-D map windows, each with its number,
// map attributes, display flags, segment tree, named mouse callbacks, frame capture and
// time display; the MapData section of the scenario file that keeps them.
//
// The frame window itself belongs to the shell: QoGxMapAdd makes an entry with a drawing
// window of the graphics device, which the shell's frame window shows when there is one.
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "graphics/QoGxDevice.h"

struct QoTAsCentBody;

// Projection codes of the globe views.
enum : int32_t { QO_GX_PROJ_EQCYL = 1, QO_GX_PROJ_ORTHO = 5, QO_GX_PROJ_PERSPECTIVE = 8 };
enum : int32_t { QO_GX_CS_ECF = 0, QO_GX_CS_ECI = 1 };

// The view of a globe projection (ORTHOGRAPHIC, PERSPECTIVE): matrices from body-fixed and
// inertial positions to homogeneous screen coordinates, made on first use by the maps library.
struct QoTGxGlobeView {
  double time;          // the view was built for
  double A[16];         // body-fixed position -> screen (row-major)
  double B[16];         // inertial position -> screen
  double Ainv[16];      // screen -> body-fixed
  double Q[16];         // the projection, times the epoch rotation for inertial views
  double viewT[9];      // view axes as columns: east, north, up
  double epoch[9];      // inertial-to-fixed rotation at time 0
  double frame[9];      // epoch rotation times fixed-to-inertial at the view time, or identity
  double toFixed[9];    // inertial-to-fixed at the view time
  double viewpoint[3];  // viewer, body-fixed at the view time
  double vpLat, vpLon, vpAlt;  // of the viewpoint (rad, rad, m)
  double distance;             // projection altitude + R
  double halfSize;             // 90: the PERSPECTIVE field of view spans +-halfSize
  double orthoRadius;          // 20000000
  double radius;               // R, the body's local radius below the viewpoint
  int32_t segId;               // the globe's dynamic segment (outline), 0 without
};

struct QoTGxProjection {
  int32_t code;
  double centerLat, centerLon;  // deg
  double altitude;              // m
  double eqRadius;              // m
  int32_t coordSys;             // 0 ECF, 1 ECI, 2 TrueECI (globe views)
  QoTAsCentBody* body;          // not owned
  double viewpoint[3];          // body-fixed viewer position
  double fov;                   // rad
  QoTGxGlobeView* globe;        // owned or null; never copied
};

struct QoTGxMapAttributes {
  QoTGxProjection proj;
  double zoom[4];      // min lat, min lon, max lat, max lon
  int32_t zoomDepth;   // zoom levels stacked
  int32_t background;  // colour index of the map background
  int32_t resolution;
  int32_t solarTerminator;
  int32_t subSolarPoint;
  int32_t showGrid;  // the latitude/longitude lines
  // ---- the rest of the map attributes; QoGxMapAttrDefaults gives their defaults, the
  // owned ones are copied by QoGxMapAttrCopy and freed by QoGxMapAttrFree
  int32_t objLabels;
  double latSpacing, lonSpacing;
  int32_t gridColor;
  int32_t zoomed;
  QoTStack* zoomHistory;  // of double[4], most recent on top; owned or null
  char* backgroundImage;  // owned or null
  QoTList* inlays;        // QoTGxImage records; shared unless ownsInlays
  int32_t ownsInlays;
  QoTList* layers;  // map layers (maps library); owned or null
  int32_t swapResolution;
  double vlowLimit;
  double swapDist[5];
  double lastScale;
  int32_t showImageExtents, imageExtentColor, imageExtentStyle;
  double imageExtentWidth;
  int32_t showImageNames, imageNameFont;
  QoTList* pixmapNames;  // bitmap files of the central body's Pixmaps folder; owned or null
  QoTList* imageNames;   // and of its Images folder; owned or null
};
// The defaults of a new record (EQUIDISTANTCYLINDRICAL over the whole world).
void QoGxMapAttrDefaults(QoTGxMapAttributes* attr);
void QoGxMapAttrFree(QoTGxMapAttributes* attr, QoErr& err);
// Frees the layer list of the record (installed by the maps library; null frees nothing).
using QoTGxLayerListFree = void (*)(QoTList* layers);
void QoGxMapSetLayerListFree(QoTGxLayerListFree fn, QoTList* (*copy)(const QoTList*));

// Display switches, as 28 words (the flags below, the rest spare) and two optional texts.
enum : int32_t {
  QO_DSP_SHOWLABELS = 0,
  QO_DSP_SHOWGNDTRACKS,
  QO_DSP_SHOWPASSLABEL,
  QO_DSP_SHOWELSETNUM,
  QO_DSP_SHOWSENSORS,
  QO_DSP_SHOWTURNMARKERS,
  QO_DSP_SHOWORBITS,
  QO_DSP_SHOWDTEDREGIONS,
  QO_DSP_SHOWTOOLBAR,
  QO_DSP_SHOWSTATUSBAR,
  QO_DSP_BLINKONSELECT,
  QO_DSP_SHOWSCROLLBARS,
  QO_DSP_ACCSHOWLINE,
  QO_DSP_ACCANIMHIGH,
  QO_DSP_ACCSTATHIGH,
  QO_DSP_SHOWPRINTBUTTON,
  QO_DSP_SHOWANIMBUTTONS,
  QO_DSP_SHOWANIMMODEBUTTONS,
  QO_DSP_SHOWZOOMMSRBUTTONS,
  QO_DSP_FLAG_COUNT,
  QO_DSP_WORDS = 28,
};
struct QoTGxMapDisplayFlags {
  int32_t flag[QO_DSP_WORDS];
  char* text[2];  // owned or null
};

// Frame capture of a map window.
struct QoTGxMapSoftVtr {
  int32_t enabled;
  char* directory;  // owned or null
  char* baseName;   // owned or null
  int32_t frame;    // next frame number
  int32_t format;   // 0 .bmp, 1 .ras, 2 .rgb, 3 .tif
  int32_t digits;   // minimum width of the frame number
};
using QoTGxFrameCapture = QoTGxMapSoftVtr;

struct QoTGxMapTimeDisplay {
  int32_t show, textColor, transparent, backColor, xPosition, yPosition;
  int32_t segMade, segId;
};

// A named mouse callback of one map window.
struct QoTGxMapCallback {
  char* name;
  int32_t id;
  int32_t kind;  // 0..4, the window's event slots
  QoTGxEventFn fn;
  QoWord data;
};

struct QoTGxMapGfx {
  QoTGxMapAttributes* attr;     // owned
  QoTGxMapDisplayFlags* flags;  // owned
  int32_t rootSeg, imagesSeg, linesSeg, annotSeg, overlaySeg;
  int32_t gridGroupSeg, gridSeg, terrainSeg, outlinesSeg, spareSeg;
  int32_t objectSeg;              // the device's shared root, where every object hangs
  QoTList* callbacks;             // QoTGxMapCallback, insertion order, owned
  int32_t resized;                // the frame changed size: the next paint remakes the layers
  struct QoTGxMaAnnotSet* annot;  // the map's annotations (maps library), owned or null
  QoTList* imageRefs;  // the cached images the map holds a user reference on (maps library)
};

struct QoTGxMapEntry {
  int32_t mapNum;  // -1 while unassigned
  QoWord owner;    // data record of the scenario
  QoTGxMapGfx* gfx;
  QoTGxWindow* window;
  QoTGxMapSoftVtr* softVtr;
  QoTGxMapTimeDisplay* timeDisplay;
};

struct QoTGxMapSystem {
  int32_t count;
  QoTGxMapEntry** maps;
  QoTGxMapAttributes* defaultAttr;
  QoTGxMapDisplayFlags* defaultFlags;
  int32_t projKind;  // 0 flat only, 1 globes only, 2 both
  int32_t suppressPlacement;
  uint64_t
      clearedAtMarks;  // the count of static changes when every map's tree was last marked clean
};

// ---- the system
QoTGxMapSystem* QoGxMapSystemGet();
// The system, or null when none was made.
QoTGxMapSystem* QoGxMapSystemFind();
void QoGxMapSystemFree(QoErr& err);
// Adds a map window with the default attributes and flags; answers its entry.
QoTGxMapEntry* QoGxMapAdd(QoWord owner, QoWord windowHandle, QoErr& err);
void QoGxMapRemove(QoTGxMapEntry* entry, QoErr& err);
// The entry with that number or null; 10000 without a system or a map.
QoTGxMapEntry* QoGxMapFind(int32_t number, QoErr& err);
QoTGxMapEntry* QoGxMapFindByNumber(int32_t number, QoErr& err);
// The first map window, or null.
QoTGxMapEntry* QoGxMapFirst();
int32_t QoGxMapNextNumber(QoErr& err);
int32_t QoGxMapNumberIsFree(int32_t number);
int32_t QoGxMapGetProjectionKind();
void QoGxMapUpdateProjectionKind();
void QoGxMapSetDefaultAttributes(const QoTGxMapAttributes* attr);
QoTGxMapAttributes* QoGxMapGetDefaultAttributes();
// Copies every flag except ShowElsetNum into the defaults.
void QoGxMapSetDefaultDisplay(const QoTGxMapDisplayFlags* flags);
void QoGxMapSetDefaultWindowFlags(const QoTGxMapDisplayFlags* flags);
QoTGxMapDisplayFlags* QoGxMapNewDisplayFlags(QoErr& err);
// The Application's 28-word display-switch record, as the map's flags, flag by flag (the two
// records keep their switches in different words).
void QoGxMapFlagsFromAppRecord(const int32_t* words28, QoTGxMapDisplayFlags* flags);
void QoGxMapFreeDisplayFlags(QoTGxMapDisplayFlags* flags);
QoTGxMapAttributes* QoGxMapAttrCopy(const QoTGxMapAttributes* attr, QoErr& err);

// ---- drawing
void QoGxMapRedraw(QoTGxMapEntry* entry);
void QoGxMapRedrawAll();
// The drawing area is width x height pixels: the view fitted to the map's zoom box, the
// layers made anew and the whole map drawn again on its next redraw.
void QoGxMapSetDrawingSize(QoTGxMapEntry* entry, int32_t width, int32_t height);
void QoGxMapRefreshAll(const char* ownerPath, QoErr& err);
// For every globe-view map: its view brought to the time (ECI) or made once (ECF) by the
// updater the maps library installs, which also redraws the globe outline.
void QoGxMapsUpdateGlobeViews(double time, int32_t kind, QoErr& err);
using QoTGxGlobeUpdateFn = void (*)(QoTGxMapEntry* entry, double time, QoErr& err);
void QoGxMapSetGlobeUpdater(QoTGxGlobeUpdateFn fn);
// Writes the map window's picture; the shell installs the writer (0 when written). A map
// that no frame shows is first drawn at its window layout's size.
using QoTGxImageWriter = QoErr (*)(const char* path, QoTGxMapEntry* entry, int32_t format);
void QoGxMapSetImageWriter(QoTGxImageWriter writer);
// Installs a drawing device when a map no frame shows is first saved without one (a run
// without windows sets it, so that only runs that save a map start the device).
void QoGxMapSetCanvasInstaller(void (*install)());
// Starts that drawing device for a map no frame shows when there is none yet: for what must
// be measured or drawn before the map's first save.
void QoGxMapNeedCanvas(const QoTGxMapEntry* entry);
QoErr QoGxMapSaveImage(const char* path, QoTGxMapEntry* entry, int32_t format);
// The map's frame saved as a picture of that format (QoGxSaveWindowImage's formats) as its
// window draws it, layers, tracks, markers and labels: at the drawing's own size, or drawn
// anew at width x height pixels (both above 0) for the picture, the window left as it was.
QoErr QoGxMapSaveFrame(const char* path, QoTGxMapEntry* entry, int32_t format, int32_t width = 0,
                       int32_t height = 0);
// The extension of an image format (".bmp", ".ras", ".rgb", ".tif"), or null.
const char* QoGxImageExtension(int32_t format);

// Handlers of the scenario's map-control table (argument: the map entry).
QoWord MapUpdateProjGfx(const char* path, QoWord data, QoWord entry, QoErr& err);
QoWord MapUpdateGfx(const char* path, QoWord data, QoWord entry, QoErr& err);
QoWord ForceRedraw(const char* path, QoWord data, QoWord flag, QoErr& err);

// The animation time and state texts into a map window's frame (its time pane): the map
// windows install the setter; without one nothing is shown.
using QoTGxMapTimeTextFn = void (*)(QoTGxMapEntry* entry, const char* time, const char* state);
void QoGxMapSetTimeTextSetter(QoTGxMapTimeTextFn fn);
void QoGxMapShowTimeText(QoTGxMapEntry* entry, const char* time, const char* state);

// ---- callbacks
QoTGxMapEntry* QoGxMapAddCallback(const char* owner, QoTGxMapEntry* entry,
                                  const QoTGxMapCallback* cb, QoErr& err);
QoTGxMapEntry* QoGxMapRemoveCallback(const char* owner, QoTGxMapEntry* entry,
                                     const QoTGxMapCallback* cb, QoErr& err);
QoTGxMapEntry* QoGxMapClearCallbacks(const char* owner, QoTGxMapEntry* entry, QoErr& err);

// ---- the MapData section
// `saveDir` is the folder the scenario file goes to (null when not known): files the maps
// keep beside the scenario are written only there.
void QoGxMapDataSave(FILE* stream, const char* ownerPath, int32_t noMapNum, QoErr& err,
                     const char* saveDir = nullptr);
// Section handler of MapData (data: unused; the maps are the system's).
QoWord QoGxMapDataLoad(FILE* stream, QoWord data, QoErr& err);
// Section handler of DisplayFlags and of the old Gfx section (data: the flags).
QoWord QoGxDisplayFlagsLoad(FILE* stream, QoWord flags, QoErr& err);
void QoGxDisplayFlagsSave(FILE* stream, const QoTGxMapDisplayFlags* flags, QoErr& err);
