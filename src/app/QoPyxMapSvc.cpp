// PRINT, ZOOM, MEASURE, ASPECTRATIO, IMAGE, WINDOW2D and SAVEMAP act on the map windows through
// these services; windowed or not, the map windows are the map system's.
#include "app/QoPyxMapSvc.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWin.h"
#include "maps/QoGxMaImage.h"
#include "maps/window/QoUiMapWin.h"
#include "remote/QoRmtMap.h"

namespace {

// The remote side's handle is the map entry's own address, so this is a plain cast that checks
// nothing and keeps a null handle null. A function that reads a member through it has to test it
// first.
QoTGxMapEntry* E(QoTRmtMapWin w) { return static_cast<QoTGxMapEntry*>(w); }

// Before a map system exists there are simply zero maps, so a caller's loop over At ends at once.
int32_t Count(const char*) {
  QoTGxMapSystem* s = QoGxMapSystemFind();
  return s ? s->count : 0;
}
// Indices run from 0 to Count - 1; with 3 maps, 2 is the last valid one, while 3 or -1 gives null.
QoTRmtMapWin At(const char*, int32_t i) {
  QoTGxMapSystem* s = QoGxMapSystemFind();
  return s && i >= 0 && i < s->count ? s->maps[i] : nullptr;
}
QoTRmtMapWin Find(int32_t n) {
  QoErr e = 0;
  return QoGxMapFind(n, e);
}
void SetCurrent(QoTRmtMapWin w) {
  if (E(w)) QoGxSetCurrentWindow(E(w)->window);
}
std::string OwnerPath(QoTGxMapEntry* m);
// As the map's tool bar prints: the scenario's "PrintMap", to the printer the print settings
// choose or to the PDF file they name; nobody is asked during a command.
int32_t Print(QoTRmtMapWin w, QoWord) {
  const std::string owner = OwnerPath(E(w));
  QoErr e = 0;
  // The owner must have its own "PrintMap" handler. A map with no owner path fails the test before
  // the lookup, and the remote command gets -1 with two posted messages.
  if (owner.empty() || QoUtHasHandler(owner.c_str(), QO_UPLOCAL, "PrintMap", e) != 1) {
    QoErr pe;
    QoUtErrorPost(QO_GX_ERR, "QoPyxMapSvc", __LINE__, 0, pe);
    QoUtErrorPost(QO_GX_ERR,
                  "The map window cannot be printed: the program runs without its windows", 0);
    return -1;
  }
  // The handler lookup may have left a code in e; without this reset a print that worked could be
  // answered with -1.
  e = 0;
  ExecFirst(owner.c_str(), QO_UPLOCAL, "PrintMap", reinterpret_cast<QoWord>(E(w)), e);
  return e ? -1 : 0;
}
void ClearCurrent(int32_t kind) { QoGxRemoveEventHandler(kind); }
void AddCallback(QoTRmtMapWin w, int32_t kind, double) {
  // Kinds 2 and 3 become commands of the map window itself; other kinds do nothing.
  if (kind == 2)
    QoUiMapWinCommand(E(w), 43010);
  else if (kind == 3)
    QoUiMapWinCommand(E(w), 43012);
}
void RemoveCallback(QoTRmtMapWin w, int32_t kind) {
  if (E(w)) QoGxWinRemoveEventHandler(E(w)->window, kind);
}
// Stands in for a mouse click: the point is zeroed, gets the position and button 1, and goes to
// the zoom box handler. The zoom state belongs to the window's frame, so it outlasts this call and
// the next pick finds what this one left. A map without a frame ignores the pick.
void ZoomPick(QoTRmtMapWin w, double lon, double lat) {
  QoTUiMapWnd* f = QoUiMapWnd(E(w));
  if (!f) return;
  QoTGxMapPoint p{};
  p.mapX = lon, p.mapY = lat;
  p.button = 1;
  QoUiMapWinZoomBox(&p, reinterpret_cast<QoWord>(&f->zoom));
}
// Takes the latest view off the zoom history and makes it the map's zoom. `view` must have room
// for four doubles; 1 means it was filled, and 0 means there was no map, no history, an empty one
// or a failed pop. The map is not redrawn here.
int32_t PopZoom(QoTRmtMapWin w, double* view) {
  QoTGxMapEntry* m = E(w);
  if (!m || !m->gfx || !m->gfx->attr) return 0;
  QoTGxMapAttributes* a = m->gfx->attr;
  if (!a->zoomHistory || a->zoomHistory->count == 0) return 0;
  QoErr e = 0;
  QoUtStackPop(a->zoomHistory, view, e);
  if (e) return 0;
  std::copy(view, view + 4, a->zoom);
  // Read after the pop, so it counts the views that remain: from a history of 3 the depth becomes
  // 2 and the map still counts as zoomed, while from 1 it becomes 0 and `zoomed` turns false.
  a->zoomDepth = static_cast<int32_t>(a->zoomHistory->count);
  a->zoomed = a->zoomDepth > 0;
  return 1;
}
void SetWorld(QoTRmtMapWin w, double minLon, double minLat, double maxLon, double maxLat) {
  if (!E(w)) return;
  // The world window call takes no window argument, so the map's window has to be made current
  // first. It stays current afterwards.
  QoGxSetCurrentWindow(E(w)->window);
  QoGxSetWorldWindow(minLon, minLat, maxLon, maxLat);
}
void ForceRedraw(QoTRmtMapWin w) {
  if (E(w)) QoGxWinSetForceRedraw(E(w)->window, 1);
}
void Reproject(const char* path, QoTRmtMapWin w) {
  QoErr e = 0;
  MapUpdateProjGfx(path, 0, reinterpret_cast<QoWord>(w), e);
}
void Redraw(QoTRmtMapWin w) { QoGxMapRedraw(E(w)); }
// A picture the maps know (the image cache holds every picture of the body's picture
// folders and every one a map showed) whose file name is exactly `file`.
const char* KnownImage(const char* file) {
  // Holds the answer beyond the return. The next call clears it, so a caller must use or copy the
  // name before asking again.
  static std::string found;
  found.clear();
  QoTList* cache = QoGxMaImageCacheIfAny();
  QoErr e = 0;
  // List entries are numbered from 1, hence the inclusive upper bound. A null `file` or a missing
  // cache ends the loop before its first pass.
  for (int32_t i = 1; file && cache && i <= cache->count; ++i) {
    auto* r = static_cast<const QoTGxImage*>(QoUtListGetNthEntry(i, cache, e));
    if (!r || !r->fileName) continue;
    // Compares the part after the last slash: "maps/Earth.jpg" is found as "Earth.jpg", and a name
    // without a slash is compared whole. Case counts.
    const char* base = std::strrchr(r->fileName, '/');
    base = base ? base + 1 : r->fileName;
    if (std::strcmp(base, file) == 0) {
      found = r->fileName;
      return found.c_str();
    }
  }
  return nullptr;
}
const char* ImageFolder(QoTRmtMapWin) {
  static std::string folder;
  folder = QoGxMaImageSubDir("Images");
  return folder.c_str();
}
int32_t ImageShown(QoTRmtMapWin w, const char* path) { return QoGxMapImageShown(E(w), path); }
// Gives an empty string for a null map, a map without an owner or a path that could not be built,
// so callers test for empty. The path from the object system is the caller's to free, hence the
// copy before the release.
std::string OwnerPath(QoTGxMapEntry* m) {
  QoErr e = 0;
  char* p = m && m->owner ? QoUtGetInstPath(m->owner, e) : nullptr;
  std::string s = p ? p : "";
  QoMMemFree(p, e);
  return s;
}
int32_t ShowImage(QoTRmtMapWin w, const char* path, const double* bounds) {
  const std::string owner = OwnerPath(E(w));
  // A map without an owner path passes null rather than an empty string. A nonzero error code
  // becomes -1, the failure answer the other services here use too.
  return QoGxMapShowImage(owner.empty() ? nullptr : owner.c_str(), E(w), path, bounds) ? -1 : 0;
}
int32_t HideImage(QoTRmtMapWin w, const char* path) {
  return QoGxMapHideImage(E(w), path) ? -1 : 0;
}
void FixAspect(QoTRmtMapWin w) { QoUiMapWinFixAspect(E(w)); }
void Geometry(QoTRmtMapWin w, const QoTRmtWinGeometry* g) {
  // the frame styles of SETFRAME have no Qt counterpart the map keeps: nothing changes
  if (!g || g->operation == 4) return;
  QoErr e = 0;
  QoUiMapWinGeometry(E(w), g->operation, g->value1, g->value2, e);
}
void Toolbar(QoTRmtMapWin w, int32_t show) { QoUiMapWinSetToolBar(E(w), show); }
int32_t SaveFrame(QoTRmtMapWin w, const char* file, int32_t format, int32_t width, int32_t height) {
  return QoGxMapSaveFrame(file, E(w), format, width, height) ? -1 : 0;
}

// The entries are matched to the members of QoTRmtMapServices by position alone. SetCurrent,
// ForceRedraw, Redraw and FixAspect share one signature, so swapping two of them would still
// compile and run the wrong service.
const QoTRmtMapServices kServices = {
    Count,          At,          Find,       SetCurrent, Print,       ClearCurrent, AddCallback,
    RemoveCallback, ZoomPick,    PopZoom,    SetWorld,   ForceRedraw, Reproject,    Redraw,
    KnownImage,     ImageFolder, ImageShown, ShowImage,  HideImage,   FixAspect,    Geometry,
    Toolbar,        SaveFrame,
};

}  // namespace

// Passes the table's address; the table has static storage, so the pointer stays valid while
// commands run.
void QoPyxMapServicesInstall() { QoRmtMapSetServices(&kServices); }
