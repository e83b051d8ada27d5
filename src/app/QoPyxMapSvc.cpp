// PRINT, ZOOM, MEASURE, ASPECTRATIO, IMAGE and WINDOW2D act on the map windows through
// these services; windowed or not, the map windows are the map system's.
#include "app/QoPyxMapSvc.h"

#include <algorithm>

#include "core/QoUtError.h"
#include "graphics/QoGxMapWin.h"
#include "maps/QoUiMapWin.h"
#include "remote/QoRmtMap.h"

namespace {

QoTGxMapEntry* E(QoTRmtMapWin w) { return static_cast<QoTGxMapEntry*>(w); }

int32_t Count(const char*) {
  QoTGxMapSystem* s = QoGxMapSystemFind();
  return s ? s->count : 0;
}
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
int32_t Print(QoTRmtMapWin, QoWord) {
  QoErr e;
  QoUtErrorPost(QO_GX_ERR, "QoPyxMapSvc", __LINE__, 0, e);
  QO_POST_MORE(QO_GX_ERR, "Printing a map window by command is not built yet");
  return -1;
}
void ClearCurrent(int32_t kind) { QoGxRemoveEventHandler(kind); }
void AddCallback(QoTRmtMapWin w, int32_t kind, double) {
  if (kind == 2) QoUiMapWinCommand(E(w), 43010);
  else if (kind == 3) QoUiMapWinCommand(E(w), 43012);
}
void RemoveCallback(QoTRmtMapWin w, int32_t kind) {
  if (E(w)) QoGxWinRemoveEventHandler(E(w)->window, kind);
}
void ZoomPick(QoTRmtMapWin w, double lon, double lat) {
  QoTUiMapWnd* f = QoUiMapWnd(E(w));
  if (!f) return;
  QoTGxMapPoint p{};
  p.mapX = lon, p.mapY = lat;
  p.button = 1;
  QoUiMapWinZoomBox(&p, reinterpret_cast<QoWord>(&f->zoom));
}
int32_t PopZoom(QoTRmtMapWin w, double* view) {
  QoTGxMapEntry* m = E(w);
  if (!m || !m->gfx || !m->gfx->attr) return 0;
  QoTGxMapAttributes* a = m->gfx->attr;
  if (!a->zoomHistory || a->zoomHistory->count == 0) return 0;
  QoErr e = 0;
  QoUtStackPop(a->zoomHistory, view, e);
  if (e) return 0;
  std::copy(view, view + 4, a->zoom);
  a->zoomDepth = static_cast<int32_t>(a->zoomHistory->count);
  a->zoomed = a->zoomDepth > 0;
  return 1;
}
void SetWorld(QoTRmtMapWin w, double minLon, double minLat, double maxLon, double maxLat) {
  if (!E(w)) return;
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
const char* KnownImage(const char*) { return nullptr; }
const char* ImageFolder(QoTRmtMapWin) { return "Images"; }
int32_t ImageShown(QoTRmtMapWin, const char*) { return 0; }
int32_t ImageNotBuilt(const char* file) {
  QoErr e;
  QoUtErrorPost(QO_GX_ERR, "QoPyxMapSvc", __LINE__, 0, e);
  QO_POST_MORE(QO_GX_ERR, file);
  QO_POST_MORE(QO_GX_ERR, "Background images are not built yet");
  return -1;
}
int32_t ShowImage(QoTRmtMapWin, const char* file, const double*) { return ImageNotBuilt(file); }
int32_t HideImage(QoTRmtMapWin, const char* file) { return ImageNotBuilt(file); }
void FixAspect(QoTRmtMapWin w) { QoUiMapWinFixAspect(E(w)); }
void Geometry(QoTRmtMapWin w, const QoTRmtWinGeometry* g) {
  // the frame styles of SETFRAME have no Qt counterpart the map keeps: nothing changes
  if (!g || g->operation == 4) return;
  QoErr e = 0;
  QoUiMapWinGeometry(E(w), g->operation, g->value1, g->value2, e);
}
void Toolbar(QoTRmtMapWin w, int32_t show) { QoUiMapWinSetToolBar(E(w), show); }

const QoTRmtMapServices kServices = {
    Count,   At,      Find,       SetCurrent,  Print,      ClearCurrent, AddCallback, RemoveCallback,
    ZoomPick, PopZoom, SetWorld,  ForceRedraw, Reproject,  Redraw,       KnownImage,  ImageFolder,
    ImageShown, ShowImage, HideImage, FixAspect, Geometry, Toolbar,
};

}  // namespace

void QoPyxMapServicesInstall() { QoRmtMapSetServices(&kServices); }
