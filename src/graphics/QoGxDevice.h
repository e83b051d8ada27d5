// The graphics device: every drawing window, the renderer table and the shared part of
// the display list. All display-list operations act on the current window. Without any
// window the device makes one that stands for the shell's drawing window, so that objects
// can build their graphics before (or without) a map window.
#pragma once
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "graphics/QoGxCanvas.h"
#include "graphics/QoGxSeg.h"

struct QoTGxMapEntry;
struct QoTGxMapGfx;

// One renderer per element type; it draws the element on the current window.
using QoTGxRenderFn = void (*)(QoTGxWindow* window, QoTGxSegment* seg, QoTGxElement* elem);

// An event slot of a drawing window: fn(map point, data).
using QoTGxEventFn = void (*)(const QoTGxMapPoint* point, QoWord data);
struct QoTGxEventSlot {
  QoTGxEventFn fn;
  QoWord data;
  int32_t flag;
};

// A pick group: a pickable segment and its pick records of the last paint. The groups of a
// segment are chained from it, so that freeing a segment finds its own groups without
// looking through every window's lists; a freed segment's group stays in its list with no
// segment and no records until the list is next cleared or compacted.
struct QoTGxPickGroup {
  QoTGxSegment* seg;
  QoTList* records;
  QoTList* list;  // the window's list that holds the group (null: none known)
  QoTGxPickGroup* prevOfSeg;
  QoTGxPickGroup* nextOfSeg;
};

struct QoTGxWindow {
  QoWord handle;
  int32_t dynamicMode;
  int32_t sharedMode;
  int32_t forceRedraw;
  int32_t variableAspect;
  int32_t highlight;
  int32_t minimised;
  QoTGxSegment* open;
  QoTGxSegment* root;
  QoTGxSegment* drawing;
  // window-local segments by id (not owned by map); hashed, as every segment operation of
  // an animation step looks its segment up among tens of thousands
  std::unordered_map<int32_t, QoTGxSegment*> local;
  int32_t clientWidth, clientHeight;
  double viewport[4];  // left, right, bottom, top (pixels)
  double world[4];     // xmin, xmax, ymin, ymax
  double xScale, xOffset, yScale, yOffset;
  QoTGxEventSlot slots[5];
  std::vector<QoTGxEventSlot> slot1Stack;
  std::vector<QoTGxEventSlot> slot0Stack;
  int32_t mapWindow;
  QoTList* currentPicks;  // the pick list being filled (static or dynamic)
  QoTList* staticPicks;   // QoTGxPickGroup
  QoTList* dynamicPicks;
  int32_t deadPicks[2];  // groups of freed segments left in staticPicks, dynamicPicks
  QoTList* pickResults;
  int32_t hit;
  int32_t pickRect[4];  // x1, y1, x2, y2
  QoTGxMapEntry* mapEntry;
  QoTGxMapGfx* mapGfx;
  int32_t staticRebuilds;  // how often the static layer was rebuilt
  // The drawing work of the paints: segments with elements walked by any walk, and of those
  // by the paints into the static and into the dynamic layer.
  int64_t segmentsWalked, staticSegmentsDrawn, dynamicSegmentsDrawn;
  // Segments the walks looked at, drawn or not.
  int64_t segmentsVisited;
  // The visible dynamic segments below dynamicRoot in walk order, as the tree stood at that
  // count of its changes of shape (QoGxSegWalkDynamic).
  std::vector<QoTGxSegment*> dynamicSegs;
  QoTGxSegment* dynamicRoot;
  uint64_t dynamicMarks;
  // The root last found needing no static rebuild, at that count of static changes
  // (QoGxSegStaticMarks).
  QoTGxSegment* cleanRoot;
  uint64_t cleanMarks;
  // The two cached layers (owned), the canvas drawn into (a layer or a printer page, not
  // owned) and the palette bitmap the layers are made from (owned).
  QoGxCanvas* staticLayer;
  QoGxCanvas* dynamicLayer;
  QoGxCanvas* target;
  QoTGxBitmap* paletteBitmap;
  int32_t layerWidth, layerHeight;  // size the layers were made at
  int32_t frameTop, frameBottom, frameLeft, frameRight, frameShow;
  // a frame on the screen shows this window and gives its drawing area its size; without
  // one the drawing area is the window layout's size
  int32_t framed;
};

// A colour of the colour table, components 0..255.
struct QoTGxColor {
  float red, green, blue;
};
struct QoTGxNamedColor {
  std::string name;  // upper-case
  int32_t red, green, blue;
};

struct QoTGxDevice {
  int32_t bitsPerPixel;
  std::vector<QoTGxWindow*> windows;  // owned
  QoTGxRenderFn renderers[QO_GX_ELEM_TYPES];
  // 1 while the renderers are the built-in ones, which draw onto a canvas alone: with no
  // canvas, painting would leave nothing behind
  int32_t canvasOnly;
  QoTGxWindow* current;
  std::unordered_map<int32_t, QoTGxSegment*> shared;
  int32_t sharedRootId;  // 0 until made
  int32_t hasShared;
  std::vector<QoTGxColor> colors;  // the colour table, one entry per index
  int32_t colorCount;              // entries the table setter counted
  uint32_t palette[256];           // the device palette, 0x00rrggbb
};

// Creates the device on first use and answers it; its first window is made current.
QoTGxDevice* QoGxDeviceInit(QoWord handle);
// The device, or null when none was made.
QoTGxDevice* QoGxDeviceGet();
// Frees every window, the shared segments and the device.
void QoGxDeviceFree(QoErr& err);
// The window of that handle (made current), or a new one.
QoTGxWindow* QoGxWinForHandle(QoWord handle);
QoTGxWindow* QoGxWinNew(QoWord handle);
// Frees a window and takes it out of the device (the current window becomes the first one).
void QoGxWinFree(QoTGxWindow* window, QoErr& err);
void QoGxSetCurrentWindow(QoTGxWindow* window);
// The current window; made (with the device) when there is none.
QoTGxWindow* QoGxCurrentWindow();
void QoGxWinSetClientSize(QoTGxWindow* window, int32_t width, int32_t height);
void QoGxSetViewport(double left, double top, double right, double bottom);
void QoGxSetWorldWindow(double xmin, double ymin, double xmax, double ymax);
// 1 when the float box lies wholly outside the current world window.
int32_t QoGxRectOutsideWorld(float xmin, float xmax, float ymin, float ymax);

// Installs a renderer (null: the type draws nothing).
void QoGxSetRenderer(int32_t type, QoTGxRenderFn fn);

void QoGxSetForceRedraw(int32_t flag);
void QoGxWinSetForceRedraw(QoTGxWindow* window, int32_t flag);
int32_t QoGfxAnyWindowShown();

void QoGxWinSetEventHandler(QoTGxWindow* window, int32_t kind, QoTGxEventFn fn, QoWord data,
                            int32_t flag);
void QoGxWinRemoveEventHandler(QoTGxWindow* window, int32_t kind);
void QoGxRemoveEventHandler(int32_t kind);

// ---- colours
// Builds the colour table from `count` specifications: a name, "GreenRedFade<n>", or a
// literal (first byte 0, then red, green, blue). `files` is a null-ended list of candidate
// named-colour files; the first that opens is read.
void QoGxSetColorTable(QoWord reserved, int32_t count, const char* const* names,
                       const char* const* files);
// The colour of an index as 0x02bbggrr; indexes past the count wrap; 0 for a negative
// index, no device or an empty table.
uint32_t QoGxColorToRGB(int32_t index);
// The named colour's components; 255, 255, 255 when unknown.
void QoGxNamedColorRGB(const char* name, float rgb[3]);
// Reads a named-colour file into the named list (replacing it); 0, or 16 when it does not
// open.
QoErr QoGxReadColorFile(const char* path);
const std::vector<QoTGxNamedColor>& QoGxNamedColors();
void QoGxNamedColorsClear();

// ---- coordinates
// Fills the map point record of a pixel of the window (latitude and longitude in radians).
void QoGxWinPixelToMap(QoTGxWindow* window, double px, double py, int32_t button,
                       QoTGxMapPoint* out);
// Turns map coordinates back into latitude and longitude (degrees) by the projection;
// installed by the map projections. 1 when it succeeds.
using QoTGxProjInverse = int32_t (*)(const void* projection, double x, double y, double* lat,
                                     double* lon);
void QoGxSetProjectionInverse(QoTGxProjInverse fn);
QoTGxProjInverse QoGxGetProjectionInverse();
QoTGxWindow* QoGxWinSetMapEntry(QoWord handle, QoTGxMapEntry* entry);
int32_t QoGxWinClientWidth(const QoTGxMapEntry* entry);
int32_t QoGxWinClientHeight(const QoTGxMapEntry* entry);
void QoGxWinSetMapFlag(int32_t flag);
// The viewport in the other order (left, right, bottom, top).
void QoGxSetViewport2(double left, double right, double bottom, double top);

// Drops the pick groups of a segment that is being freed; costs the segment's own groups.
void QoGxDeviceForgetSegment(QoTGxSegment* seg);
// Chains a group (already added to `list`) to its segment.
void QoGxPickGroupLink(QoTGxPickGroup* group, QoTList* list);
// Empties a window's pick list (one of its two), freeing the groups.
void QoGxWinClearPicks(QoTGxWindow* window, QoTList* list);
