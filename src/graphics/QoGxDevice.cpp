// The graphics device and its drawing windows.
#include "graphics/QoGxDevice.h"

#include <algorithm>
#include <cmath>

#include "core/QoMMem.h"

namespace {

QoTGxDevice* g_device = nullptr;

void FreeSegments(std::map<int32_t, QoTGxSegment*>& segs) {
  for (auto& [id, seg] : segs) QoGxSegFreeRecord(seg);
  segs.clear();
}

QoTList* NewPickList() {
  QoErr e;
  return QoUtListCreate(QoGxPickGroupFree, nullptr, QO_LIST_APPEND, e);
}

void Rescale(QoTGxWindow* w) {
  double dx = w->world[1] - w->world[0];
  double dy = w->world[3] - w->world[2];
  if (dx == 0.0 || dy == 0.0) return;
  w->xScale = (w->viewport[1] - w->viewport[0]) / dx;
  w->xOffset = w->viewport[0] - w->xScale * w->world[0];
  w->yScale = (w->viewport[3] - w->viewport[2]) / dy;
  w->yOffset = w->viewport[2] - w->yScale * w->world[2];
}

}  // namespace

void QoGxPickGroupFree(void* entry, QoErr& err) {
  auto* g = static_cast<QoTGxPickGroup*>(entry);
  if (!g) return;
  QoUtListDelete(g->records, err);
  QoMMemFree(g, err);
}

QoTGxDevice* QoGxDeviceGet() { return g_device; }

QoTGxDevice* QoGxDeviceInit(QoWord handle) {
  if (!g_device) {
    g_device = new QoTGxDevice{};
    g_device->bitsPerPixel = 32;
    QoGxWinNew(handle);
  } else {
    QoGxWinForHandle(handle);
  }
  return g_device;
}

QoTGxWindow* QoGxWinNew(QoWord handle) {
  if (!g_device) {
    QoGxDeviceInit(handle);
    return g_device->current;
  }
  auto* w = new QoTGxWindow{};
  w->handle = handle;
  w->variableAspect = 1;
  w->world[0] = 0.0;
  w->world[1] = 1.0;
  w->world[2] = 0.0;
  w->world[3] = 1.0;
  w->clientWidth = 640;
  w->clientHeight = 480;
  w->staticPicks = NewPickList();
  w->dynamicPicks = NewPickList();
  g_device->windows.push_back(w);
  QoGxSetCurrentWindow(w);
  return w;
}

QoTGxWindow* QoGxWinForHandle(QoWord handle) {
  if (g_device) {
    for (QoTGxWindow* w : g_device->windows)
      if (w->handle == handle) {
        QoGxSetCurrentWindow(w);
        return w;
      }
  }
  return QoGxWinNew(handle);
}

void QoGxWinFree(QoTGxWindow* w, QoErr& err) {
  err = 0;
  if (!g_device || !w) return;
  auto& ws = g_device->windows;
  auto it = std::find(ws.begin(), ws.end(), w);
  if (it == ws.end()) return;
  ws.erase(it);
  FreeSegments(w->local);
  QoUtListDelete(w->staticPicks, err);
  QoUtListDelete(w->dynamicPicks, err);
  QoMMemFree(w->pickResults, err);
  if (g_device->current == w) g_device->current = ws.empty() ? nullptr : ws.front();
  delete w;
}

void QoGxDeviceFree(QoErr& err) {
  err = 0;
  if (!g_device) return;
  while (!g_device->windows.empty()) QoGxWinFree(g_device->windows.back(), err);
  FreeSegments(g_device->shared);
  delete g_device;
  g_device = nullptr;
}

void QoGxSetCurrentWindow(QoTGxWindow* w) {
  if (!g_device || !w) return;
  g_device->current = w;
  w->viewport[0] = 0.0;
  w->viewport[1] = w->clientWidth;
  w->viewport[2] = w->clientHeight;
  w->viewport[3] = 0.0;
  Rescale(w);
}

QoTGxWindow* QoGxCurrentWindow() {
  if (!g_device) QoGxDeviceInit(0);
  if (!g_device->current) QoGxWinNew(0);
  return g_device->current;
}

void QoGxWinSetClientSize(QoTGxWindow* w, int32_t width, int32_t height) {
  if (!w) return;
  w->clientWidth = width;
  w->clientHeight = height;
  if (g_device && g_device->current == w) QoGxSetCurrentWindow(w);
}

void QoGxSetViewport(double left, double top, double right, double bottom) {
  QoTGxWindow* w = QoGxCurrentWindow();
  w->viewport[0] = left;
  w->viewport[1] = right;
  w->viewport[2] = bottom;
  w->viewport[3] = top;
  Rescale(w);
}

void QoGxSetWorldWindow(double xmin, double ymin, double xmax, double ymax) {
  QoTGxWindow* w = QoGxCurrentWindow();
  w->world[0] = xmin;
  w->world[1] = xmax;
  w->world[2] = ymin;
  w->world[3] = ymax;
  Rescale(w);
}

int32_t QoGxRectOutsideWorld(float xmin, float xmax, float ymin, float ymax) {
  const double* wd = QoGxCurrentWindow()->world;
  return (xmin > wd[1] || xmax < wd[0] || ymin > wd[3] || ymax < wd[2]) ? 1 : 0;
}

void QoGxSetRenderer(int32_t type, QoTGxRenderFn fn) {
  if (type < 0 || type >= QO_GX_ELEM_TYPES) return;
  QoGxCurrentWindow();
  g_device->renderers[type] = fn;
}

void QoGxSetForceRedraw(int32_t flag) {
  if (!g_device) return;
  for (QoTGxWindow* w : g_device->windows) w->forceRedraw = flag;
}

void QoGxWinSetForceRedraw(QoTGxWindow* w, int32_t flag) {
  if (w) w->forceRedraw = flag;
}

int32_t QoGfxAnyWindowShown() {
  if (!g_device) return 0;
  for (QoTGxWindow* w : g_device->windows)
    if (w->mapWindow && !w->minimised) return 1;
  return 0;
}

void QoGxWinSetEventHandler(QoTGxWindow* w, int32_t kind, QoTGxEventFn fn, QoWord data,
                            int32_t flag) {
  if (!w || kind < 0 || kind > 4) return;
  if (kind == 1) w->slot1Stack.push_back(w->slots[1]);
  w->slots[kind] = {fn, data, flag};
}

void QoGxWinRemoveEventHandler(QoTGxWindow* w, int32_t kind) {
  if (!w || kind < 0 || kind > 4) return;
  std::vector<QoTGxEventSlot>* stack =
      kind == 1 ? &w->slot1Stack : kind == 0 ? &w->slot0Stack : nullptr;
  if (stack && !stack->empty()) {
    w->slots[kind] = stack->back();
    stack->pop_back();
  } else {
    w->slots[kind] = {};
  }
}

void QoGxRemoveEventHandler(int32_t kind) { QoGxWinRemoveEventHandler(QoGxCurrentWindow(), kind); }

void QoGxDeviceForgetSegment(QoTGxSegment* seg) {
  if (!g_device || !seg) return;
  QoErr e;
  for (QoTGxWindow* w : g_device->windows) {
    for (QoTList* l : {w->staticPicks, w->dynamicPicks}) {
      if (!l) continue;
      for (int32_t i = l->count; i >= 1; --i) {
        auto* g = static_cast<QoTGxPickGroup*>(QoUtListGetNthEntry(i, l, e));
        if (g && g->seg == seg) QoUtListDeleteNthEntry(i, l, e);
      }
    }
    if (w->open == seg) w->open = nullptr;
    if (w->root == seg) w->root = nullptr;
    if (w->drawing == seg) w->drawing = nullptr;
  }
}
