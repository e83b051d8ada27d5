// The map windows: making a map's graphics and rebuilding them for a new projection, zoom or
// resolution; the frame window's behaviour (tool bar, status panes, scroll bars, mouse
// dispatch to the callback slots, cursor readout, the zoom and measure tools, placement,
// animation buttons); and the operations that add, close, place and title map windows.
//
// Everything here is free of Qt: the frame's widgets are reached through CMapWndView, which
// the shell implements with Qt widgets (and tests with a recorder).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWin.h"

struct QoTUiRect {
  int32_t left, top, right, bottom;
};

// What the frame logic asks of the frame's widgets.
class CMapWndView {
 public:
  virtual ~CMapWndView() = default;
  virtual void SetPaneText(int32_t pane, const std::string& text) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // The tool-bar buttons by command id, 0 for a separator.
  virtual void SetToolButtons(const std::vector<int32_t>& ids) = 0;
  // Lays the bars and the drawing area out again from the map's flags and scroll ranges.
  virtual void Relayout() = 0;
  // Repaints the drawing area.
  virtual void Invalidate() = 0;
  virtual QoTUiRect FrameRect() = 0;
  // Moves the frame to the screen rectangle and shows it.
  virtual void MoveFrame(const QoTUiRect& rect) = 0;
  virtual void ScreenSize(int32_t& width, int32_t& height) = 0;
  // The top and bottom of the program's main window on the screen, which a new map window
  // is placed beside; without one, the top eighth of the screen.
  virtual void MainWindowSpan(int32_t& top, int32_t& bottom) {
    int32_t w = 0, h = 0;
    ScreenSize(w, h);
    top = 0;
    bottom = h / 8;
  }
  virtual void Minimise() = 0;
  virtual void Restore() = 0;
  virtual void DrawingSize(int32_t& width, int32_t& height) = 0;
  // Frame size less the drawing area, with the tool and status bars as the flags say.
  virtual void NonClientSize(bool toolBar, bool statusBar, int32_t& width, int32_t& height) = 0;
  virtual void Info(const std::string& text) = 0;
  // 1 OK, 2 Cancel.
  virtual int32_t Confirm(const std::vector<std::string>& lines) = 0;
  virtual void RequestMessages() = 0;
  // The rubber bands (modes 0 line, 1 box of 2:1, 2 free box); end removes it.
  virtual void Band(int32_t mode, int32_t phase, const int32_t state[8]) = 0;
  virtual void Destroy() = 0;
};

// One of the two mouse tools of a map window; each window keeps its own.
struct QoTUiMapTool {
  QoTGxMapEntry* entry;
  int32_t have;        // a first point is stored
  double first[2];     // x (longitude), y (latitude) in map coordinates
  double refDistance;  // m, the measure tool's central body
};

// The frame window's state of one map window.
struct QoTUiMapWnd {
  QoTGxMapEntry* entry = nullptr;
  CMapWndView* view = nullptr;  // not owned; null for a window-less map
  std::string ownerPath;
  int32_t pickDone = 0, boxDrag = 0, lineDrag = 0, inKind1 = 0, minimised = 0;
  int32_t band[8] = {};
  QoTUiMapTool zoom{}, measure{};
  std::string stepText;  // the animation step text, kept for whoever asks
  std::string timeText;  // the animation time the time pane shows, in the owner's date unit
  std::vector<QoWord> lastPicks;  // what the last pick answered
};
QoTUiMapWnd* QoUiMapWnd(const QoTGxMapEntry* entry);
// Frees the frame state (and its view) of an entry that goes.
void QoUiMapWndFree(QoTGxMapEntry* entry);

// ---- the map's graphics
// Makes the map's graphics: directories, layers, resolution fallback, flags, the segment
// tree's contents (layers, grid, terrain regions, annotations).
QoTGxMapEntry* QoGxMapInitGfx(const char* ownerPath, QoTGxMapEntry* entry, QoErr& err);
// Installs the rebuilds of the map system, the window adder and the frame free.
void QoUiMapWinInstall();
// The pictures a map shows over its background (the IMAGE command): 1 when the picture of
// that full path is shown; showing registers a picture the cache does not know yet (with
// the bounds when given, else its position file's extent), takes a reference and redraws;
// hiding lets the reference go. 0 when done, else 10000 with the reason posted.
int32_t QoGxMapImageShown(const QoTGxMapEntry* entry, const char* path);
QoErr QoGxMapShowImage(const char* ownerPath, QoTGxMapEntry* entry, const char* path,
                       const double* bounds);
QoErr QoGxMapHideImage(QoTGxMapEntry* entry, const char* path);
// The inlays a map read from its scenario become the cached records it holds a reference on
// (nothing when they are that already): the Images page edits those records.
void QoGxMapHoldCachedImages(const char* ownerPath, QoTGxMapEntry* entry);
// The map's picture segment made again from its inlays, and the map repainted.
void QoGxMapRedrawImages(QoTGxMapEntry* entry);

// ---- frame behaviour
// The tool-bar buttons for the flags (null: every group), 0 for a separator.
std::vector<int32_t> QoUiMapWinToolButtons(const QoTGxMapDisplayFlags* flags);
// The right edges of the four status panes for a client width.
std::array<int32_t, 4> QoUiMapWinStatusEdges(int32_t width);
struct QoTUiScrollInfo {
  int32_t max, page, pos;
  int32_t needed;
};
QoTUiScrollInfo QoUiMapWinScrollInfo(const double zoom[4], bool vertical);
enum : int32_t {
  QO_UI_SB_LINEUP = 0,  // left on the horizontal bar
  QO_UI_SB_LINEDOWN = 1,
  QO_UI_SB_PAGEUP = 2,
  QO_UI_SB_PAGEDOWN = 3,
  QO_UI_SB_THUMB = 5,
  QO_UI_SB_END = 8,
};
void QoUiMapWinScroll(QoTGxMapEntry* entry, bool vertical, int32_t action, int32_t pos);
// The mouse in the drawing area (pixels; button 1 left, 3 right).
void QoUiMapWinPress(QoTGxMapEntry* entry, double px, double py, int32_t button);
void QoUiMapWinMove(QoTGxMapEntry* entry, double px, double py);
void QoUiMapWinRelease(QoTGxMapEntry* entry, double px, double py, int32_t button);
// A tool-bar command (43001 ... 43022, 32779, 32780, 32784); 1 when it was one.
int32_t QoUiMapWinCommand(QoTGxMapEntry* entry, int32_t id);
// The kind-0 cursor readout (data: the entry).
void QoWnMapWinShowLatLon(const QoTGxMapPoint* point, QoWord data);
// The latitude or longitude text of the readout in a unit (140-147); radians in.
std::string QoUiMapWinAngleText(double radians, int32_t unit, bool latitude);
// The tools' callbacks (data: the window's tool record).
void QoUiMapWinZoomBox(const QoTGxMapPoint* point, QoWord data);
void QoUiMapWinMeasure(const QoTGxMapPoint* point, QoWord data);
// The zoom the box from (lat1, lon1) to (lat2, lon2) gives from the bounds {min lat, min
// lon, max lat, max lon}.
void QoUiMapWinZoomBounds(const double bounds[4], double lat1, double lon1, double lat2,
                          double lon2, double out[4]);
// The measurement between two map points of the map; false for a point off the map. Lines
// are the two texts posted.
bool QoUiMapWinMeasureText(const QoTGxMapEntry* entry, const char* ownerPath, const double p1[2],
                           const double p2[2], std::vector<std::string>& lines,
                           double* distance = nullptr, double* angle = nullptr,
                           double* bearing = nullptr);

// ---- placement
// The stored rectangle kept on a screen of W x H.
QoTUiRect QoUiMapWinKeepOnScreen(QoTUiRect r, int32_t W, int32_t H);
// Where a new window goes beside the main window (top t, bottom b).
QoTUiRect QoUiMapWinDefaultPlace(int32_t t, int32_t b, int32_t W, int32_t H, int32_t height);
// The layout of a map block without its own: along the bottom of a cx x cy screen.
QoTUiRect QoUiMapWinDefaultLayout(int32_t cx, int32_t cy);
// Geometry requests 0 size, 1 move, 2 minimise, 3 restore, 4 (error -1).
void QoUiMapWinGeometry(QoTGxMapEntry* entry, int32_t op, int32_t a, int32_t b, QoErr& err);
// The 2:1 drawing area (the restore-aspect button).
void QoUiMapWinFixAspect(QoTGxMapEntry* entry);
void QoUiMapWinSetPosition(QoTGxMapEntry* entry);
void QoUiMapWinGetPosition(QoTGxMapEntry* entry);

// ---- operations
// Opens a window through the opener the shell installs (a window-less map without one).
using QoTUiMapWinOpener = QoTGxMapEntry* (*)(const char* ownerPath, QoWord owner, QoWord param,
                                             const char* title, QoErr& err);
void QoUiMapWinSetOpener(QoTUiMapWinOpener opener);
// Makes the entry, the frame state with the view and the map's graphics.
QoTGxMapEntry* QoWnMapWinOpen(const char* ownerPath, QoWord owner, CMapWndView* view, QoWord handle,
                              QoErr& err);
void QoWnMapWinDestroy(QoTGxMapEntry* entry, QoErr& err);
// Opens a map window titled "2D Map View <count + 1>" through the shell's opener (the
// window-less one without a shell); the entry is not yet listed.
QoTGxMapEntry* QoUiMapWinOpenWindow(const char* ownerPath, QoWord owner, QoWord param, QoErr& err);
// Opens a map window and appends it; 10000 (posted) when none opened.
QoTGxMapEntry* QoUiMapWinAdd(const char* ownerPath, QoWord owner, QoWord param, QoErr& err);
int32_t QoUiMapWinRemoveEntry(QoTGxMapEntry* entry, QoErr& err);
void QoUiMapWinClose(QoTGxMapEntry* entry);
void QoUiMapWinSetTitle(QoTGxMapEntry* entry);
// "%s View %d" with the central body's name and the map number.
std::string QoGxMapViewName(const QoTGxMapEntry* entry);
void QoUiMapWinSetTimeText(QoTGxMapEntry* entry, const char* time, const char* state);
void QoUiMapWinSetInfoText(QoTGxMapEntry* entry, const char* text);
// The scale text of pane 2 ("" without automatic resolution switching).
std::string QoUiMapWinScaleText(const QoTGxMapEntry* entry, const char* ownerPath);
// A time typed for the map: the text, in the date unit of the owner's units record ("Units";
// Gregorian UTC without one), becomes the animation time and one animation cycle runs. A text
// that is no date of that unit, or lies beyond 9999999999.9 s of the epoch, is refused
// (err set, posted with the text and the unit); the time is then kept.
void QoUiMapWinSetAnimTime(QoTGxMapEntry* entry, const char* text, QoErr& err);
void QoUiMapWinSetToolBar(QoTGxMapEntry* entry, int32_t on);
void QoUiMapWinToggleToolBar(QoTGxMapEntry* entry);
void QoUiMapWinSetStatusBar(QoTGxMapEntry* entry, int32_t on);
void QoUiMapWinUpdateToolBar(QoTGxMapEntry* entry);
// The data-bank panel grid file under the home.
std::string QoUiMapWinGridFilePath(const char* home);

// The Scenario's map-window handlers.
const QoTMethod* QoUiMapWinScenarioMethods(int32_t* count);
// The Application's handler (data: the home path).
QoWord UiSetRWDB2GridFilePath(const char* path, QoWord data, QoWord home, QoErr& err);
