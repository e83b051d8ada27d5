// The graphics device and its drawing windows.
#include "graphics/QoGxDevice.h"

#include <algorithm>
#include <cmath>

#include "core/QoMMem.h"
#include "graphics/QoGfxMarker.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxRender.h"

namespace {

// Null until QoGxDeviceInit and again after QoGxDeviceFree; functions here either test it or make
// the device through QoGxCurrentWindow.
QoTGxDevice* g_device = nullptr;

void FreeSegments(std::unordered_map<int32_t, QoTGxSegment*>& segs) {
  for (auto& [id, seg] : segs) QoGxSegFreeRecord(seg);
  segs.clear();
}

// The list gets QoGxPickGroupFree as its free function, so groups dropped by clearing, deleting or
// compacting end up in the spare store or go back to the allocator.
QoTList* NewPickList() {
  QoErr e;
  return QoUtListCreate(QoGxPickGroupFree, nullptr, QO_LIST_APPEND, e);
}

QoTGxProjInverse g_projInverse = nullptr;
QoTGxCanvasFactory g_factory = nullptr;

// Solves pixel = offset + scale * world so that xmin falls on the left edge and ymin on the
// bottom. With a 640 x 480 viewport and a world of -180..180 by -90..90, the scales are 1.778 and
// -2.667 and the offsets 320 and 240, so world (0, 0) lands in the middle.
void Offsets(QoTGxWindow* w) {
  w->xOffset = w->viewport[0] - w->xScale * w->world[0];
  w->yOffset = w->viewport[2] - w->yScale * w->world[2];
}

// Equal scales on both axes: the window shows the world undistorted. Without a zoom the
// whole longitude range (tall windows) or latitude range (wide ones) stays in view.
void EqualAspect(QoTGxWindow* w) {
  double vw = w->viewport[1] - w->viewport[0];
  double vh = w->viewport[2] - w->viewport[3];
  if (vw == 0.0 || vh == 0.0) return;
  // The world is 360 by 180, so a viewport at least half as high as it is wide is limited by its
  // width. 640 x 480 counts as tall (960 >= 640), 1000 x 400 does not (800 < 1000).
  bool tall = 2.0 * std::fabs(vh) >= std::fabs(vw);
  const QoTGxMapAttributes* attr = w->mapGfx ? w->mapGfx->attr : nullptr;
  bool zoomed = attr && attr->zoomDepth > 0;
  double cx = 0.5 * (w->world[0] + w->world[1]);
  double cy = 0.5 * (w->world[2] + w->world[3]);
  if (tall) {
    if (!zoomed) {
      w->world[0] = -180.0, w->world[1] = 180.0, cx = 0.0;
      w->xScale = vw / 360.0;
    }
    // The sign flips because pixel rows grow downwards while world y grows upwards. When zoomed,
    // xScale is still the one Rescale derived from the world window.
    w->yScale = -w->xScale;
  } else {
    if (!zoomed) {
      w->world[2] = -90.0, w->world[3] = 90.0, cy = 0.0;
      w->yScale = (w->viewport[3] - w->viewport[2]) / 180.0;
    }
    w->xScale = -w->yScale;
  }
  // Half extents that fill the viewport at the common scale. An unzoomed 640 x 480 window has
  // scale 1.778, which gives hx = 180 and hy = 135, so the world reaches past the poles rather
  // than being stretched.
  double hx = std::fabs(vw / (2.0 * w->xScale));
  double hy = std::fabs(vh / (2.0 * w->yScale));
  w->world[0] = cx - hx, w->world[1] = cx + hx;
  w->world[2] = cy - hy, w->world[3] = cy + hy;
  // The adjusted window is written back to the map's attributes, zoomed or not, in the order ymin,
  // xmin, ymax, xmax, which differs from that of world.
  if (attr) {
    auto* a = w->mapGfx->attr;
    a->zoom[0] = w->world[2], a->zoom[1] = w->world[0];
    a->zoom[2] = w->world[3], a->zoom[3] = w->world[1];
  }
}

// Must run after a change of viewport or world. A world of no width or height keeps the previous
// scales and offsets. EqualAspect may change both world and scales, so the offsets come last.
void Rescale(QoTGxWindow* w) {
  double dx = w->world[1] - w->world[0];
  double dy = w->world[3] - w->world[2];
  if (dx == 0.0 || dy == 0.0) return;
  w->xScale = (w->viewport[1] - w->viewport[0]) / dx;
  w->yScale = (w->viewport[3] - w->viewport[2]) / dy;
  if (!w->variableAspect) EqualAspect(w);
  Offsets(w);
}

// The target may point at one of the layers and is not owned, so it is reset but not deleted.
void FreeLayers(QoTGxWindow* w) {
  delete w->staticLayer;
  delete w->dynamicLayer;
  w->staticLayer = w->dynamicLayer = nullptr;
  w->target = nullptr;
  QoGxDibFree(w->paletteBitmap);
  w->paletteBitmap = nullptr;
}

// A group without a predecessor is the head of its segment's chain, so the segment's pointer moves
// on instead. g->seg itself is left for the caller to read or clear.
void Unchain(QoTGxPickGroup* g) {
  if (g->seg) {
    (g->prevOfSeg ? g->prevOfSeg->nextOfSeg : g->seg->pickGroups) = g->nextOfSeg;
    if (g->nextOfSeg) g->nextOfSeg->prevOfSeg = g->prevOfSeg;
  }
  g->prevOfSeg = g->nextOfSeg = nullptr;
}

// Which of the window's two lists, or -1.
int32_t PickSide(const QoTGxWindow* w, const QoTList* l) {
  if (!l) return -1;
  return l == w->staticPicks ? 0 : l == w->dynamicPicks ? 1 : -1;
}

// Takes the groups of freed segments out of a list, keeping the others' order.
void Compact(QoTList* l) {
  QoErr e = 0;
  int32_t kept = 0;
  for (int32_t i = 0; i < l->count; ++i) {
    auto* g = static_cast<QoTGxPickGroup*>(l->entries[i]);
    if (g && !g->seg)
      l->freeFn(g, e);
    else
      l->entries[kept++] = g;
  }
  // Entries have moved, so an old cursor position would no longer mean the same group.
  l->count = kept;
  l->cursor = l->step > 0 ? -1 : 0;
}

}  // namespace

namespace {
// Groups, like their records, are remade by every paint: kept for reuse, and a group's list
// of records goes back to its segment for the next paint to fill.
// (never destroyed: the groups it holds stay reachable until the device frees them)
std::vector<QoTGxPickGroup*>& g_spareGroups = *new std::vector<QoTGxPickGroup*>;
constexpr size_t kSpareGroups = 1 << 15;
}  // namespace

// Frees one group of a pick list. A live segment without a record list gets this one back,
// emptied; otherwise the list is deleted.
void QoGxPickGroupFree(void* entry, QoErr& err) {
  auto* g = static_cast<QoTGxPickGroup*>(entry);
  if (!g) return;
  QoTGxSegment* seg = g->seg;
  Unchain(g);
  if (seg && g->records && !seg->pickList) {
    QoUtListClear(g->records, err);
    seg->pickList = g->records;
  } else {
    QoUtListDelete(g->records, err);
  }
  // The group is blanked before it is stored, so QoGxPickGroupNew can hand it out with null links.
  // Once 32768 are stored, further groups are released to the allocator.
  if (g_spareGroups.size() < kSpareGroups) {
    *g = QoTGxPickGroup{};
    g_spareGroups.push_back(g);
    return;
  }
  QoMMemFree(g, err);
}

QoTGxPickGroup* QoGxPickGroupNew() {
  if (g_spareGroups.empty()) {
    QoErr e = 0;
    return QoMMemNew<QoTGxPickGroup>(e);
  }
  QoTGxPickGroup* g = g_spareGroups.back();
  g_spareGroups.pop_back();
  return g;
}

// Puts the group at the head of its segment's chain. Its seg must be set beforehand, and it must
// not be chained already, or the links of its neighbours would break.
void QoGxPickGroupLink(QoTGxPickGroup* g, QoTList* list) {
  if (!g || !g->seg) return;
  g->list = list;
  g->prevOfSeg = nullptr;
  g->nextOfSeg = g->seg->pickGroups;
  if (g->nextOfSeg) g->nextOfSeg->prevOfSeg = g;
  g->seg->pickGroups = g;
}

void QoGxWinClearPicks(QoTGxWindow* w, QoTList* list) {
  if (!w || !list) return;
  QoErr e = 0;
  QoUtListClear(list, e);
  // The count of dead groups has to fall with the list; a stale count would make
  // QoGxDeviceForgetSegment compact too early.
  const int32_t side = PickSide(w, list);
  if (side >= 0) w->deadPicks[side] = 0;
}

QoTGxDevice* QoGxDeviceGet() { return g_device; }

QoTGxDevice* QoGxDeviceInit(QoWord handle) {
  if (!g_device) {
    // The device has to exist before QoGxWinNew is called, which would otherwise call back here
    // without end.
    g_device = new QoTGxDevice{};
    g_device->bitsPerPixel = 32;
    QoGxPaletteInit(g_device->palette);
    QoGxRenderInstall();
    QoGxWinNew(handle);
  } else {
    QoGxWinForHandle(handle);
  }
  return g_device;
}

QoTGxWindow* QoGxWinNew(QoWord handle) {
  if (!g_device) {
    // QoGxDeviceInit makes the window by calling this function again, now with a device, and that
    // window is current.
    QoGxDeviceInit(handle);
    return g_device->current;
  }
  auto* w = new QoTGxWindow{};
  w->handle = handle;
  // Axes scale independently here, so the unit world gets scales of 640 and -480 once the window
  // is made current below. The client size must be set before that, as the viewport is taken from
  // it.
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
  // Taken out first, so that loops over the device's windows no longer meet this one while its
  // segments and lists are freed. A window the device does not hold is ignored above.
  ws.erase(it);
  FreeSegments(w->local);
  QoUtListDelete(w->staticPicks, err);
  QoUtListDelete(w->dynamicPicks, err);
  QoMMemFree(w->pickResults, err);
  FreeLayers(w);
  if (g_device->current == w) g_device->current = ws.empty() ? nullptr : ws.front();
  delete w;
}

// Windows go first, while g_device is still set, because QoGxWinFree does nothing without it.
void QoGxDeviceFree(QoErr& err) {
  err = 0;
  if (!g_device) return;
  while (!g_device->windows.empty()) QoGxWinFree(g_device->windows.back(), err);
  QoGxSegDropWaitingFills();
  FreeSegments(g_device->shared);
  QoGfxMarkerTableFree();
  QoGxNamedColorsClear();
  QoGxRenderFreeBuffers();
  delete g_device;
  g_device = nullptr;
  // Spare groups go after the windows, whose pick lists add to them when deleted. A separate code
  // keeps the caller's err unchanged.
  QoErr e = 0;
  for (QoTGxPickGroup* g : g_spareGroups) QoMMemFree(g, e);
  g_spareGroups.clear();
  g_spareGroups.shrink_to_fit();
  QoGxPickSparesFree();
}

// Resets the viewport to the whole client area, so one set by QoGxSetViewport is lost; the world
// window is kept as the starting point for the scales.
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
  // Another window takes up its new size when it is next made current.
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
  // Strict comparisons: a box that just touches the edge of the world counts as inside.
  return (xmin > wd[1] || xmax < wd[0] || ymin > wd[3] || ymax < wd[2]) ? 1 : 0;
}

void QoGxSetRenderer(int32_t type, QoTGxRenderFn fn) {
  if (type < 0 || type >= QO_GX_ELEM_TYPES) return;
  // Called for its side effect: it makes the device when there is none, so g_device can be used
  // below.
  QoGxCurrentWindow();
  g_device->renderers[type] = fn;
  g_device->canvasOnly = 0;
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
  // The previous slot is stacked even when empty. Setting A, then B, and removing twice brings
  // back A and then the empty slot.
  if (kind == 1) w->slot1Stack.push_back(w->slots[1]);
  w->slots[kind] = {fn, data, flag};
}

void QoGxWinRemoveEventHandler(QoTGxWindow* w, int32_t kind) {
  if (!w || kind < 0 || kind > 4) return;
  std::vector<QoTGxEventSlot>* stack = kind == 1   ? &w->slot1Stack
                                       : kind == 0 ? &w->slot0Stack
                                                   : nullptr;
  if (stack && !stack->empty()) {
    w->slots[kind] = stack->back();
    stack->pop_back();
  } else {
    w->slots[kind] = {};
  }
}

void QoGxRemoveEventHandler(int32_t kind) { QoGxWinRemoveEventHandler(QoGxCurrentWindow(), kind); }

void QoGxDeviceForgetSegment(QoTGxSegment* seg) {
  if (!seg) return;
  // A later segment could be given the same address and be mistaken for the root already found
  // clean.
  if (g_device)
    for (QoTGxWindow* w : g_device->windows)
      if (w->cleanRoot == seg) w->cleanRoot = nullptr;
  QoErr e = 0;
  // Each group is left in its list without segment or records (a pick passes over it); a
  // list is compacted once half of it is such groups, so that removing many segments costs
  // each its own groups and a list never holds only dead ones.
  while (QoTGxPickGroup* g = seg->pickGroups) {
    // Unchaining needs g->seg to move the head of the chain, so it comes before seg is cleared; it
    // also lets the loop reach its end.
    Unchain(g);
    g->seg = nullptr;
    QoUtListDelete(g->records, e);
    g->records = nullptr;
    if (!g_device || !g->list) continue;
    for (QoTGxWindow* w : g_device->windows) {
      const int32_t side = PickSide(w, g->list);
      if (side < 0) continue;
      // In a list of 10 the fifth dead group triggers compaction (2 * 5 >= 10). That frees g as
      // well, so nothing may read it afterwards.
      if (2 * ++w->deadPicks[side] >= g->list->count) {
        Compact(g->list);
        w->deadPicks[side] = 0;
      }
      break;
    }
  }
  if (!g_device) return;
  for (QoTGxWindow* w : g_device->windows) {
    if (w->open == seg) w->open = nullptr;
    if (w->root == seg) w->root = nullptr;
    if (w->drawing == seg) w->drawing = nullptr;
  }
}

void QoGxSetCanvasFactory(QoTGxCanvasFactory factory) { g_factory = factory; }
QoTGxCanvasFactory QoGxGetCanvasFactory() { return g_factory; }

void QoGxSetProjectionInverse(QoTGxProjInverse fn) { g_projInverse = fn; }
QoTGxProjInverse QoGxGetProjectionInverse() { return g_projInverse; }

void QoGxSetViewport2(double left, double right, double bottom, double top) {
  QoGxSetViewport(left, top, right, bottom);
}

void QoGxWinPixelToMap(QoTGxWindow* w, double px, double py, int32_t button, QoTGxMapPoint* out) {
  if (!w || !out) return;
  *out = QoTGxMapPoint{};
  out->pixelX = px, out->pixelY = py;
  out->button = button;
  // Inverts the mapping set by Offsets: with xOffset 320 and xScale 1.778, pixel 480 gives 90. A
  // zero scale leaves the coordinate at 0.
  if (w->xScale != 0.0) out->mapX = (px - w->xOffset) / w->xScale;
  if (w->yScale != 0.0) out->mapY = (py - w->yOffset) / w->yScale;
  const QoTGxMapGfx* g = w->mapEntry && w->mapEntry->gfx ? w->mapEntry->gfx : w->mapGfx;
  const QoTGxProjection* proj = g && g->attr ? &g->attr->proj : nullptr;
  // Points into the map's attributes, so it is valid no longer than they are.
  out->projection = proj;
  double lat = out->mapY, lon = out->mapX;
  // Without a projection or an inverse, or when the inverse fails, the map coordinates themselves
  // are taken as degrees. The temporaries keep a failed call from leaving half a result.
  if (proj && g_projInverse) {
    double la = lat, lo = lon;
    if (g_projInverse(proj, out->mapX, out->mapY, &la, &lo)) lat = la, lon = lo;
  }
  out->lat = lat * M_PI / 180.0;
  out->lon = lon * M_PI / 180.0;
}

QoTGxWindow* QoGxWinSetMapEntry(QoWord handle, QoTGxMapEntry* entry) {
  // Handle 0 is refused, although windows made on demand by QoGxCurrentWindow carry it. The entry
  // stays the caller's, and the current window does not change.
  if (!handle || !entry || !g_device) return nullptr;
  for (QoTGxWindow* w : g_device->windows)
    if (w->handle == handle) {
      w->mapEntry = entry;
      return w;
    }
  return nullptr;
}

int32_t QoGxWinClientWidth(const QoTGxMapEntry* e) {
  return e && e->window ? e->window->clientWidth : 0;
}
int32_t QoGxWinClientHeight(const QoTGxMapEntry* e) {
  return e && e->window ? e->window->clientHeight : 0;
}

void QoGxWinSetMapFlag(int32_t flag) { QoGxCurrentWindow()->mapWindow = flag; }
