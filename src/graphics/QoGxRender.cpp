// The renderer of the plain element types and the paint routine.
#include "graphics/QoGxRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGfxMarker.h"
#include "graphics/QoGxImage.h"
#include "graphics/QoGxMapWin.h"

namespace {

// Drawing state shared by the element handlers and the primitives below. A colour of -1 means that
// none was chosen since the last reset. QoGxApplyPen does nothing for it, so a width or style
// element that comes before the first colour is only remembered here and reaches the canvas with
// that colour.
QoTGxAttributes g_attr{-1, 0, 0, -1, -1};
// The fill made by the last fill-style element.
int32_t g_fillBrush = QO_GX_BRUSH_SOLID;
// Looked up when the fill-style element runs, so a colour element after it changes lines and text
// but not this fill.
uint32_t g_fillColor = 0;
// False after a reset; QoGxDrawPolygon then fills solid in the current colour.
bool g_fillSet = false;
// QoGxDrawPolyline and QoGxDrawPolygon both write here, so its points hold only until the next of
// these calls.
std::vector<QoTGxPt> g_points;  // the shared point buffer
QoTGxPresentFn g_present = nullptr;
// Indexed by the full element type, with only the map slots in use. Kept apart from the device so
// that QoGxRenderInstall can put the map renderers back after it has emptied the device's table.
QoTGxRenderFn g_mapRenderers[QO_GX_ELEM_TYPES] = {};

QoTGxWindow* Win() { return QoGxCurrentWindow(); }

bool Printer(const QoGxCanvas* c) { return c && c->Kind() != QO_GX_CANVAS_DISPLAY; }

void WalkFn(QoTGxSegment* seg, QoTGxElement* el, QoWord data) {
  QoGxDrawElement(seg, el, reinterpret_cast<QoTGxWindow*>(data));
}

// Swaps the red and blue bytes and drops the top one: 0x0000FF (red in a colour reference) becomes
// 0xFF0000, the order of the 32-bit bitmap pixels.
uint32_t Rgb(uint32_t colorref) {
  return ((colorref & 0xff) << 16) | (colorref & 0xff00) | ((colorref >> 16) & 0xff);
}

// ---- element handlers
void DrawMarkerElem(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  auto* m = static_cast<QoTGxMarkerRec*>(el->data);
  QoGxDrawMarker(m->x, m->y, m->style);
}
void DrawPolylineElem(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  QoGxDrawPolyline(static_cast<QoTGxPolyRec*>(el->data));
}
// Wraps each line in a temporary record that borrows its arrays, so nothing is copied or freed
// here. The zero bounds do no harm, since QoGxDrawPolyline reads only the count, the arrays and
// the pixel flag.
void DrawPolylineListElem(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  auto* r = static_cast<QoTGxPolyListRec*>(el->data);
  if (!r->lines) return;
  QoErr e;
  for (int32_t i = 1; i <= r->lines->count; ++i) {
    auto* l = static_cast<QoTGxPolyline*>(QoUtListGetNthEntry(i, r->lines, e));
    if (!l) continue;
    QoTGxPolyRec p{QoGxCode("GPLN"), l->count, 0, 0, 0, 0, l->x, l->y, 0};
    QoGxDrawPolyline(&p);
  }
}
void DrawPolygonElem(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  QoGxDrawPolygon(static_cast<QoTGxPolyRec*>(el->data));
}
void DrawTextElem(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  QoGxDrawText(static_cast<QoTGxTextRec*>(el->data));
}
void DrawTextListElem(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  auto* r = static_cast<QoTGxTextListRec*>(el->data);
  for (int32_t i = 0; i < r->count; ++i) {
    QoTGxTextRec t{QoGxCode("GTXT"), 0, r->entries[i].x, r->entries[i].y, r->entries[i].text, 0};
    QoGxDrawText(&t);
  }
}
// Returns early when the index is already current, which saves a pen change. It relies on
// QoGxResetAttributes at the start of each layer: after the -1 there, the first real colour passes
// this test and sets the pen of the new canvas.
void ColorElem(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  int32_t v = static_cast<QoTGxIntRec*>(el->data)->value;
  if (v == g_attr.color) return;
  g_attr.color = v;
  QoGxApplyPen(g_attr.lineStyle, g_attr.lineWidth, g_attr.color);
}
void LineWidthElem(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  float f = static_cast<QoTGxFloatRec*>(el->data)->value;
  // 2.5 becomes 3. NaN and infinity become 0, and the clamp keeps lround's result inside 32 bits,
  // with room for the tripling that QoGxApplyPen does for printers.
  int32_t v = std::isfinite(f) ? int32_t(std::lround(std::clamp(f, -1e6f, 1e6f))) : 0;
  if (v == g_attr.lineWidth) return;
  g_attr.lineWidth = v;
  QoGxApplyPen(g_attr.lineStyle, g_attr.lineWidth, g_attr.color);
}
void LineStyleElem(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  int32_t v = static_cast<QoTGxIntRec*>(el->data)->value;
  if (v == g_attr.lineStyle) return;
  g_attr.lineStyle = v;
  QoGxApplyPen(g_attr.lineStyle, g_attr.lineWidth, g_attr.color);
}
void FillStyleElem(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  QoGxApplyFillStyle(static_cast<QoTGxIntRec*>(el->data)->value);
}
void HighlightElem(QoTGxWindow* w, QoTGxSegment*, QoTGxElement* el) {
  w->highlight = static_cast<QoTGxIntRec*>(el->data)->value;
}
void FontElem(QoTGxWindow*, QoTGxSegment*, QoTGxElement*) {}

// Declared ahead because the table below needs them, while their bodies use helpers defined
// further down.
void DrawImageElem(QoTGxWindow* w, QoTGxSegment*, QoTGxElement* el);
void DrawImageListElem(QoTGxWindow* w, QoTGxSegment*, QoTGxElement* el);

}  // namespace

void QoGxRenderInstall() {
  QoTGxDevice* d = QoGxDeviceGet();
  if (!d) return;
  // Emptied first, so that renderers of an earlier install do not stay on for types that are not
  // set below. QoGxDrawElement skips a null entry.
  std::fill(std::begin(d->renderers), std::end(d->renderers), nullptr);
  d->renderers[QO_GX_GIMG] = DrawImageElem;
  d->renderers[QO_GX_GIML] = DrawImageListElem;
  d->renderers[QO_GX_GMRK] = DrawMarkerElem;
  d->renderers[QO_GX_GPLN] = DrawPolylineElem;
  d->renderers[QO_GX_GPLG] = DrawPolylineListElem;
  d->renderers[QO_GX_GPGN] = DrawPolygonElem;
  d->renderers[QO_GX_GTXT] = DrawTextElem;
  d->renderers[QO_GX_GTXL] = DrawTextListElem;
  d->renderers[QO_GX_GCOL] = ColorElem;
  d->renderers[QO_GX_GLNW] = LineWidthElem;
  d->renderers[QO_GX_GLNS] = LineStyleElem;
  d->renderers[QO_GX_GFIS] = FillStyleElem;
  d->renderers[QO_GX_GFONT] = FontElem;
  d->renderers[QO_GX_GHLS] = HighlightElem;
  // An entry stays null until QoGxSetMapRenderer has been called for that type.
  for (int32_t t = QO_GX_GMMK; t <= QO_GX_GMRE; ++t) d->renderers[t] = g_mapRenderers[t];
  // Tells QoGxCanPaint that these renderers need a canvas, so that without a canvas factory
  // painting is put off.
  d->canvasOnly = 1;
}

// Stores the renderer for later installs and also writes it into the present device, so it counts
// from the next element drawn. Types outside the map range are ignored, as the plain types belong
// to QoGxRenderInstall.
void QoGxSetMapRenderer(int32_t type, QoTGxRenderFn fn) {
  if (type < QO_GX_GMMK || type > QO_GX_GMRE) return;
  g_mapRenderers[type] = fn;
  if (QoTGxDevice* d = QoGxDeviceGet()) d->renderers[type] = fn;
}

// Pointers handed out by QoGxPointBuffer are dead after this; the next call to it allocates again.
void QoGxRenderFreeBuffers() {
  g_points.clear();
  g_points.shrink_to_fit();
}

// Has its full size from the first call and does not grow, so callers must cut their counts to
// QO_GX_MAX_POLY_POINTS before they write.
QoTGxPt* QoGxPointBuffer() {
  if (g_points.empty()) g_points.resize(QO_GX_MAX_POLY_POINTS);
  return g_points.data();
}

void QoGxSetPresent(QoTGxPresentFn fn) { g_present = fn; }

void QoGxDrawElement(QoTGxSegment* seg, QoTGxElement* elem, QoTGxWindow* w) {
  QoTGxDevice* d = QoGxDeviceGet();
  if (!d || !elem || elem->type < 0 || elem->type >= QO_GX_ELEM_TYPES) return;
  QoTGxRenderFn fn = d->renderers[elem->type];
  if (fn) fn(w, seg, elem);
}

// ---- attributes
void QoGxResetAttributes() {
  // QoGxPaint calls this before each of its two passes, so the colours and widths left by the
  // static segments do not leak into the dynamic ones.
  g_attr = {-1, 0, 0, -1, -1};
  g_fillSet = false;
}

const QoTGxAttributes& QoGxAttributes() { return g_attr; }

// With 16 colours, index 16 becomes 0; with 2 colours, index 5 becomes 1. Negative indexes pass
// through unchanged, so callers raise or reject them first.
int32_t QoGxPenColorIndex(int32_t index) {
  QoTGxDevice* d = QoGxDeviceGet();
  int32_t n = d ? d->colorCount : 0;
  if (index >= n) return n == 2 ? 1 : 0;
  return index;
}

void QoGxApplyPen(int32_t style, int32_t width, int32_t colorIndex) {
  if (colorIndex < 0) return;
  QoGxCanvas* c = QoGxTarget();
  if (!c) return;
  uint32_t color = QoGxColorToRGB(QoGxPenColorIndex(colorIndex));
  // Widths are given in screen pixels; a printer gets three times as many.
  if (Printer(c)) width *= 3;
  c->SetPen(color, style, width);
}

// Records width 1 and style 0 in the state as well, so that a later colour element keeps the thin
// pen. After a reset the width is 0, so the first call does set it.
void QoGxThinSolidPen() {
  if (g_attr.lineWidth == 1 && g_attr.lineStyle == 0) return;
  g_attr.lineWidth = 1;
  g_attr.lineStyle = 0;
  QoGxApplyPen(0, 1, g_attr.color);
}

// Freezes the fill from the colour current now, or index 0 when none is chosen. A style outside 0
// to 7 is noted but leaves the last brush as it was. Style 7 also gets a brush, yet
// QoGxDrawPolygon draws that style with its own lines.
void QoGxApplyFillStyle(int32_t style) {
  g_attr.fillStyle = style;
  if (style < 0 || style > 7) return;
  g_fillColor = QoGxColorToRGB(QoGxPenColorIndex(std::max(0, g_attr.color)));
  g_fillBrush = style == 7 ? QO_GX_BRUSH_BDIAGONAL : style;
  g_fillSet = true;
}

// ---- layers
QoGxCanvas* QoGxTarget() {
  QoTGxWindow* w = Win();
  // Outside a paint no target is set; drawing then goes to the static layer, and the layers are
  // made if one is missing. The result is still null without a canvas factory.
  if (!w->target) {
    if (!w->staticLayer || !w->dynamicLayer) QoGxLayersMake(w);
    w->target = w->staticLayer;
  }
  return w->target;
}

void QoGxLayersMake(QoTGxWindow* w) {
  if (!w) return;
  // Noted before the layers are deleted, so that the target can be moved to the matching new layer
  // below. A target that is neither layer, such as a printer's page, is left alone.
  bool wasTarget = w->target && (w->target == w->staticLayer || w->target == w->dynamicLayer);
  bool wasDynamic = w->target && w->target == w->dynamicLayer;
  delete w->staticLayer;
  delete w->dynamicLayer;
  w->staticLayer = w->dynamicLayer = nullptr;
  if (wasTarget) w->target = nullptr;
  // Made once for the window and kept when the layers are made again. It holds the device's
  // palette as it was at that moment.
  if (!w->paletteBitmap) {
    w->paletteBitmap = QoGxBitmapNew(1, 1, 8);
    if (w->paletteBitmap) {
      const QoTGxDevice* d = QoGxDeviceGet();
      w->paletteBitmap->colorCount = 256;
      if (d) std::memcpy(w->paletteBitmap->colors, d->palette, sizeof d->palette);
    }
  }
  QoTGxCanvasFactory f = QoGxGetCanvasFactory();
  // A window without client area still gets a canvas of one pixel.
  int32_t width = std::max(1, w->clientWidth), height = std::max(1, w->clientHeight);
  if (f) {
    w->staticLayer = f(width, height);
    w->dynamicLayer = f(width, height);
  }
  w->layerWidth = width;
  w->layerHeight = height;
  if (wasTarget) w->target = wasDynamic ? w->dynamicLayer : w->staticLayer;
  // The new canvases hold no picture, so the next paint must draw the static segments even if none
  // of them changed.
  w->forceRedraw = 1;
}

void QoGxSetBackground(int32_t colorIndex) {
  QoGxCanvas* c = QoGxTarget();
  if (!c) return;
  c->FillRect(0, 0, c->Width(), c->Height(), QoGxColorToRGB(std::max(0, colorIndex)));
}

// ---- paint
void QoGxPaint(QoTGxWindow* w, int32_t rootId) {
  if (!w) return;
  // Must come first: the walks, the primitives and QoGxTarget all find their window through
  // QoGxCurrentWindow.
  QoGxSetCurrentWindow(w);
  QoTGxMapGfx* gfx = w->mapEntry && w->mapEntry->gfx ? w->mapEntry->gfx : w->mapGfx;
  bool haveBackend = QoGxGetCanvasFactory() != nullptr;
  // With nothing to draw onto, the first paint once there is a canvas makes the layers, and a
  // window with new layers paints everything.
  if (!QoGxCanPaint()) return;
  // what waited for a paint is made now, before the layers look at what changed
  QoGxSegRunWaitingFills();
  if (haveBackend && (!w->staticLayer || !w->dynamicLayer || w->clientWidth != w->layerWidth ||
                      w->clientHeight != w->layerHeight || (gfx && gfx->resized))) {
    QoGxLayersMake(w);
    if (gfx) gfx->resized = 0;
  }
  QoTGxSegment* root = QoGxSegFind(w, rootId);
  if (!root) return;
  w->root = root;
  // Only the root and what hangs below it are painted; its siblings are not.
  QoTGxSegment* savedNext = root->next;
  // QoGxSegWalk follows next pointers from the segment it is given, so the link is cut for the two
  // passes. It is put back before presenting; a new early return in between would lose the
  // siblings.
  root->next = nullptr;
  if (QoGxSegNeedsRedraw(root, 0)) {
    w->target = w->staticLayer;
    if (w->target) {
      int32_t bg = gfx && gfx->attr ? gfx->attr->background : 0;
      w->target->ClipRect(0, 0, 0, 0);
      w->target->FillRect(0, 0, w->target->Width(), w->target->Height(), QoGxColorToRGB(bg));
    }
    QoGxResetAttributes();
    // Static pick records are dropped only here, with the picture they describe. When the static
    // layer is reused, they stay and still answer picks.
    QoGxWinClearPicks(w, w->staticPicks);
    w->currentPicks = w->staticPicks;
    const int64_t walked = w->segmentsWalked;
    QoGxSegWalk(root, QO_GX_WALK_STATIC, WalkFn, reinterpret_cast<QoWord>(w));
    // The walk adds to a running count, so the difference gives the segments of this pass.
    w->staticSegmentsDrawn += w->segmentsWalked - walked;
    w->target = nullptr;
    ++w->staticRebuilds;
  }
  // Copying the whole static picture also wipes the dynamic segments of the paint before.
  if (w->dynamicLayer && w->staticLayer) w->dynamicLayer->CopyFrom(*w->staticLayer);
  w->target = w->dynamicLayer;
  QoGxResetAttributes();
  QoGxWinClearPicks(w, w->dynamicPicks);
  w->currentPicks = w->dynamicPicks;
  const int64_t walked = w->segmentsWalked;
  QoGxSegWalkDynamic(root, WalkFn, reinterpret_cast<QoWord>(w));
  w->dynamicSegmentsDrawn += w->segmentsWalked - walked;
  w->currentPicks = nullptr;
  w->target = nullptr;
  root->next = savedNext;
  if (g_present && w->dynamicLayer) g_present(w, w->dynamicLayer);
  // Only this window is now up to date; another window forced to redraw still is not.
  w->forceRedraw = 0;
}

int32_t QoGxCanPaint() {
  const QoTGxDevice* d = QoGxDeviceGet();
  return QoGxGetCanvasFactory() != nullptr || (d && !d->canvasOnly) ? 1 : 0;
}

// ---- primitives
QoTGxPt QoGxToPixel(double x, double y, int32_t pixel) {
  QoTGxWindow* w = Win();
  double px, py;
  if (!pixel) {
    px = w->xScale * x + w->xOffset;
    py = w->yScale * y + w->yOffset;
  } else if (!Printer(w->target)) {
    px = x, py = y;
  } else {
    // the window's pixels scaled to the page's viewport
    double sx = w->clientWidth > 0 ? std::fabs(w->xScale) * 360.0 / w->clientWidth : 1.0;
    // Pixel positions stretch with the page: with an xScale of 10 and a client width of 720, sx is
    // 10 * 360 / 720 = 5, so pixel x 100 lands 500 to the right of viewport[0].
    double sy = w->clientHeight > 0 ? std::fabs(w->yScale) * 180.0 / w->clientHeight : 1.0;
    px = w->viewport[0] + x * sx;
    py = w->viewport[3] + y * sy;
  }
  // far out of range: kept out of range, without overflowing the integer
  px = std::isfinite(px) ? std::clamp(px, -1e9, 1e9) : 1e9;
  // A NaN or infinite coordinate becomes 1e9, which InRange rejects, so the line breaks there.
  py = std::isfinite(py) ? std::clamp(py, -1e9, 1e9) : 1e9;
  return {int32_t(std::lround(px)), int32_t(std::lround(py))};
}

namespace {
bool InRange(const QoTGxPt& p) { return p.x < 8192 && p.x >= -8192 && p.y < 8192 && p.y >= -8192; }

// Stores the box and the points of what was just drawn, for the segment now being walked. Segments
// without a pick function are left out early, which saves the work for most plain drawing.
void AddPicks(const QoTGxPt* pts, int32_t n) {
  QoTGxSegment* s = Win()->drawing;
  if (!s || !s->pickFn || n <= 0) return;
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (int32_t i = 0; i < n; ++i) {
    x0 = std::min(x0, pts[i].x), x1 = std::max(x1, pts[i].x);
    y0 = std::min(y0, pts[i].y), y1 = std::max(y1, pts[i].y);
  }
  // The points are handed on as a flat row of x, y pairs, which works only while the point type
  // has no other member or padding.
  static_assert(sizeof(QoTGxPt) == 2 * sizeof(int32_t));
  QoGxAddPickRecord(x0, y0, x1, y1, reinterpret_cast<const int32_t*>(pts), n);
}
}  // namespace

// Example: of six points, number 3 is out of range. Points 0 to 2 are drawn, start moves to 4, and
// points 4 and 5 follow. Both pieces that touch point 3 are left out, and a run of a single point
// draws nothing.
void QoGxDrawPixelRuns(const QoTGxPt* pts, int32_t n) {
  QoGxCanvas* c = QoGxTarget();
  if (!c) return;
  int32_t start = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (InRange(pts[i])) continue;
    if (i - start >= 2) c->Polyline(pts + start, i - start);
    start = i + 1;
  }
  if (n - start >= 2) c->Polyline(pts + start, n - start);
}

void QoGxDrawPolyline(const QoTGxPolyRec* r) {
  if (!r || r->count <= 0 || !r->x || !r->y) return;
  QoTGxPt* pts = QoGxPointBuffer();
  int32_t n = std::min(r->count, QO_GX_MAX_POLY_POINTS);
  for (int32_t i = 0; i < n; ++i) pts[i] = QoGxToPixel(r->x[i], r->y[i], r->pixel);
  QoGxDrawPixelRuns(pts, n);
  AddPicks(pts, n);
}

void QoGxDrawPolygon(const QoTGxPolyRec* r) {
  // Fewer than 4 points draw nothing, so a triangle must repeat its first corner.
  if (!r || r->count < 4 || !r->x || !r->y) return;
  QoGxCanvas* c = QoGxTarget();
  if (!c) return;
  QoTGxPt* pts = QoGxPointBuffer();
  int32_t n = std::min(r->count, QO_GX_MAX_POLY_POINTS);
  for (int32_t i = 0; i < n; ++i) pts[i] = QoGxToPixel(r->x[i], r->y[i], r->pixel);
  uint32_t color = QoGxColorToRGB(QoGxPenColorIndex(std::max(0, g_attr.color)));
  if (g_attr.fillStyle != 7) {
    if (g_fillSet)
      c->SetFill(g_fillColor, g_fillBrush, g_fillColor, 0);
    else
      c->SetFill(color, QO_GX_BRUSH_SOLID, color, 0);
    c->Polygon(pts, n);
  } else {
    // hatched by hand: 45-degree lines every 2 pixels, clipped to the polygon
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int32_t i = 0; i < n; ++i) {
      left = std::min(left, pts[i].x), right = std::max(right, pts[i].x + 1);
      top = std::min(top, pts[i].y), bottom = std::max(bottom, pts[i].y + 1);
    }
    right += 1, top -= 1, bottom += 1;
    // Bottom is made odd here and x below, so x + y is even along each hatch line of any polygon
    // and neighbouring hatches meet. With left 10 and y from 20 to 28, top is 19, bottom 31, h 12
    // and x -3: the first line runs from (-3, 31) to (9, 19), both with the sum 28.
    if (bottom % 2 == 0) bottom += 1;
    int64_t h = int64_t(bottom) - top;
    c->SetPen(color, QO_GX_PEN_SOLID, 1);
    c->ClipPolygon(pts, n);
    int64_t x = int64_t(left) - h;
    if (x % 2 == 0) x -= 1;
    // bounded: the box is at most 2e9 wide only for points far off the layer
    int64_t steps = 0;
    for (; x < right && steps < 20000; x += 2, ++steps) {
      // Lines wholly beside the layer are skipped, which also keeps the casts below within 32
      // bits. They still count as steps.
      if (x + h < 0 || x > c->Width()) continue;
      QoTGxPt seg[2] = {{int32_t(x), bottom}, {int32_t(x + h), top}};
      c->Polyline(seg, 2);
    }
    c->ClipPolygon(nullptr, 0);
    // Puts back the pen of the attribute state, which the thin hatch pen replaced.
    QoGxApplyPen(g_attr.lineStyle, g_attr.lineWidth, g_attr.color);
  }
  AddPicks(pts, n);
}

void QoGxDrawText(const QoTGxTextRec* r) {
  if (!r || !r->text) return;
  QoGxCanvas* c = QoGxTarget();
  if (!c) return;
  bool printer = Printer(c);
  if (printer) {
    QoTGxTextMetrics m0 = c->Metrics();
    // Printed text uses two thirds of the font's average character width, at least 1. This comes
    // before the metrics are read again for the layout below.
    c->SetFont(m0.height, std::max(1, 2 * m0.aveCharWidth / 3));
  }
  QoTGxPt a = QoGxToPixel(r->x, r->y, r->pixel);
  QoTGxTextMetrics m = c->Metrics();
  int32_t lines = 1;
  size_t len = 0, longest = 0, cur = 0;
  for (const char* p = r->text; *p; ++p, ++len) {
    if (*p == '\n') {
      ++lines;
      longest = std::max(longest, cur);
      cur = 0;
    } else {
      ++cur;
    }
  }
  longest = std::max(longest, cur);
  int32_t lh = m.height + m.externalLeading;
  // The first line stands above the point and further lines run down. With height 14, leading 2
  // and y 100, a text of two lines takes 84 to 116.
  int32_t top = a.y - lh;
  // A generous right edge: the length of the whole text, not of one line, at the widest character.
  // The cap on the length guards the multiplication.
  int32_t right = a.x + int32_t(std::min<size_t>(len, 100000)) * m.maxCharWidth;
  c->Text(a.x, top, right, top + lh * lines, r->text);
  if (printer) c->SetFont(0, 0);
}

void QoGxWin32TextExtent(const char* text, QoWord, int32_t* width, int32_t* height) {
  int32_t w = 0, h = 0;
  QoTGxWindow* win = Win();
  QoGxCanvas* c = win->dynamicLayer;
  QoGxCanvas* temp = nullptr;
  // Before the first paint there is no layer, so a throwaway canvas of one pixel supplies the
  // font.
  if (!c && QoGxGetCanvasFactory()) c = temp = QoGxGetCanvasFactory()(1, 1);
  if (c && text) {
    c->TextExtent(text, w, h);
  } else {
    QoUtErrorPost(QO_GX_ERR, __FILE__, __LINE__, "QoGxWIN32:4848",
                  "no drawing device to measure the text with");
  }
  delete temp;
  if (width) *width = w;
  if (height) *height = h;
}

// ---- rubber band
namespace {
// Keeps the side that is longer in proportion and stretches the other to twice the height. From
// (0, 0), an end at (10, 10) becomes (20, 10), and one at (100, 10) becomes (100, 50). The signs
// keep the box on the side the pointer was dragged to.
void Ratio(int32_t* s) {
  int32_t dx = s[2] - s[0], dy = s[3] - s[1];
  if (dx == 0 && dy == 0) return;
  if (dx == 0) dx = 2 * dy;
  if (dy == 0) dy = dx / 2;
  int32_t sgnX = dx < 0 ? -1 : 1, sgnY = dy < 0 ? -1 : 1;
  if (std::abs(dx) < 2 * std::abs(dy))
    s[2] = s[0] + 2 * std::abs(dy) * sgnX;
  else
    s[3] = s[1] + std::abs(dx) / 2 * sgnY;
}
// Turns start and end into a left-top corner and a size, whichever way the drag went: start (50,
// 40) and end (20, 60) give 20, 40, 30, 20.
void Box(int32_t* s) {
  s[4] = std::min(s[0], s[2]);
  s[5] = std::min(s[1], s[3]);
  s[6] = std::abs(s[2] - s[0]);
  s[7] = std::abs(s[3] - s[1]);
}
// Draws by exclusive or, so the same shape drawn a second time vanishes. Move and End rely on this
// to erase, and so the state must stay untouched between the calls.
void Shape(QoTGxWindow* w, int32_t mode, const int32_t* s) {
  QoGxCanvas* c = w ? w->dynamicLayer : nullptr;
  if (!c) return;
  if (mode == 0)
    c->XorLine(s[0], s[1], s[2], s[3]);
  else
    c->XorRect(s[4], s[5], std::max(1, s[6]), std::max(1, s[7]));
  if (g_present) g_present(w, c);
}
int32_t Round(double v) {
  // The limit of 1e8 leaves room for the differences and doublings in Ratio and Box.
  return std::isfinite(v) ? int32_t(std::lround(std::clamp(v, -1e8, 1e8))) : 0;
}
}  // namespace

void QoGxRubberBandStart(QoTGxWindow* w, int32_t mode, int32_t s[8], double p[2]) {
  if (!s || !p) return;
  int32_t x = Round(p[0]), y = Round(p[1]);
  s[0] = x, s[1] = y;
  if (mode == 0) {
    s[2] = x + 1, s[3] = y + 1;
    Box(s);
  } else {
    s[2] = x, s[3] = y;
    s[4] = x, s[5] = y, s[6] = 1, s[7] = 1;
    if (mode == 1) Ratio(s);
  }
  Shape(w, mode, s);
}

void QoGxRubberBandMove(QoTGxWindow* w, int32_t mode, int32_t s[8], double p[2]) {
  if (!s || !p) return;
  // Erases the old shape, which must happen before the state takes the new point.
  Shape(w, mode, s);
  s[2] = Round(p[0]), s[3] = Round(p[1]);
  if (mode == 1) Ratio(s);
  Box(s);
  Shape(w, mode, s);
}

void QoGxRubberBandEnd(QoTGxWindow* w, int32_t mode, int32_t s[8], double p[2]) {
  if (!s || !p) return;
  // Erases the last shape and draws no new one; the end point goes back to the caller, already
  // corrected to 2:1 in mode 1.
  Shape(w, mode, s);
  s[2] = Round(p[0]), s[3] = Round(p[1]);
  if (mode == 1) Ratio(s);
  Box(s);
  p[0] = s[2], p[1] = s[3];
}

// ---- image elements
namespace {

bool SameView(const double* a, const double* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

const QoTGxProjection* WinProj(QoTGxWindow* w) {
  QoTGxMapGfx* g = w->mapEntry && w->mapEntry->gfx ? w->mapEntry->gfx : w->mapGfx;
  return g && g->attr ? &g->attr->proj : nullptr;
}

// Makes sure the cache of the window's size exists, filled with the background colour.
bool PrepareCache(QoTGxWindow* w, QoTGxBitmap*& cache, int32_t& cw, int32_t& ch, double* view) {
  int32_t width = std::max(1, w->clientWidth), height = std::max(1, w->clientHeight);
  // False means that the cached picture still fits the size and the view, so the caller only blits
  // it. It is also returned when no bitmap could be made; the cache is then null and BlitCache
  // draws nothing.
  if (cache && cw == width && ch == height && SameView(view, w->world)) return false;
  // A change of view alone keeps the bitmap and only repaints it.
  if (!cache || cw != width || ch != height) {
    QoGxDibFree(cache);
    cache = QoGxBitmapNew(width, height, 32);
    if (!cache) return false;
  }
  cw = width, ch = height;
  std::memcpy(view, w->world, sizeof w->world);
  QoTGxMapGfx* g = w->mapEntry && w->mapEntry->gfx ? w->mapEntry->gfx : w->mapGfx;
  uint32_t bg = Rgb(QoGxColorToRGB(g && g->attr ? g->attr->background : 0));
  auto* px = reinterpret_cast<uint32_t*>(cache->bits.data());
  std::fill(px, px + size_t(width) * size_t(height), bg);
  return true;
}

void Resample(QoTGxWindow* w, QoTGxImage* img, QoTGxBitmap* cache) {
  if (!img) return;
  // a picture the image cache holds is drawn from there; else this copy loads its own
  if (!img->pixels && !QoGxPixelSourceFind(img->fileName) && QoGxImageLoadPixels(img) != 0) return;
  const QoTGxProjection* p = WinProj(w);
  // Without a map projection the view is taken as plain longitude and latitude around a centre of
  // 0.
  bool eqcyl = !p || p->code == QO_GX_PROJ_EQCYL;
  QoGxImageResample(img, cache, w->world, p, eqcyl ? 1 : 0, p ? p->centerLon : 0.0);
}

void BlitCache(QoTGxWindow* w, const QoTGxBitmap* cache) {
  QoGxCanvas* c = QoGxTarget();
  if (!c || !cache) return;
  c->Blit(*cache, 0, 0, cache->width, cache->height, 0, 0, cache->width, cache->height, -1);
}

void DrawImageElem(QoTGxWindow* w, QoTGxSegment*, QoTGxElement* el) {
  auto* r = static_cast<QoTGxImageRec*>(el->data);
  if (PrepareCache(w, r->cache, r->cacheWidth, r->cacheHeight, r->cacheView))
    Resample(w, r->image, r->cache);
  BlitCache(w, r->cache);
}

void DrawImageListElem(QoTGxWindow* w, QoTGxSegment*, QoTGxElement* el) {
  auto* r = static_cast<QoTGxImageListRec*>(el->data);
  if (!r->images || r->images->count == 0) return;
  if (PrepareCache(w, r->cache, r->cacheWidth, r->cacheHeight, r->cacheView)) {
    QoErr e;
    // The background image comes last in the list: drawn first, under the inlays.
    for (int32_t i = r->images->count; i >= 1; --i)
      Resample(w, static_cast<QoTGxImage*>(QoUtListGetNthEntry(i, r->images, e)), r->cache);
  }
  BlitCache(w, r->cache);
}

}  // namespace

// Works backwards from each output pixel to the picture, so no holes appear however far it is
// stretched. Pixels without a matching source are left as they are, which lets the background and
// earlier pictures show through.
void QoGxImageResample(QoTGxImage* img, QoTGxBitmap* out, const double b[4], const void* proj,
                       int32_t eqcyl, double centreLon) {
  if (!img || !out || out->depth != 32) return;
  const QoTGxBitmap* src = img->pixels ? img->pixels : QoGxPixelSourceFind(img->fileName);
  if (!src) return;
  if (src->width <= 0 || src->height <= 0) return;
  double lonSpan = img->east - img->west, latSpan = img->north - img->south;
  if (!(lonSpan > 0) || !(latSpan > 0)) return;
  QoTGxProjInverse inv = QoGxGetProjectionInverse();
  if (!eqcyl && !inv) return;
  int32_t W = out->width, H = out->height;
  double spanX = b[1] - b[0], spanY = b[3] - b[2];
  auto* dst = reinterpret_cast<uint32_t*>(out->bits.data());
  // The top left pixel of the picture gives the transparent colour, compared as a palette index at
  // 8 bits and as a colour otherwise.
  int64_t transparent = src->depth == 8 ? int64_t(src->Index(0, 0)) : int64_t(src->Rgb(0, 0));
  // Equidistant-cylindrical maps: whole-world pictures keep every pixel.
  bool skipTransparent = !eqcyl || lonSpan < 360.0 || latSpan < 180.0;
  for (int32_t row = 0; row < H; ++row) {
    // Taken at the pixel's centre, with row 0 at the top of the view.
    double my = b[3] - (row + 0.5) * spanY / H;
    for (int32_t col = 0; col < W; ++col) {
      double mx = b[0] + (col + 0.5) * spanX / W;
      double lat = my, lon = mx + centreLon;
      if (!eqcyl && !inv(proj, mx, my, &lat, &lon)) continue;
      // the longitude taken into the image's range, whichever turn it is given in
      double rel = std::fmod(lon - img->west, 360.0);
      // With west at -180, longitude 190 gives 10 and longitude -190 gives first -10, then 350.
      if (rel < 0) rel += 360.0;
      if (rel >= lonSpan || lat < img->south || lat >= img->north) continue;
      int32_t ix = std::min(src->width - 1, int32_t(src->width * rel / lonSpan));
      // A latitude exactly on the south edge would give the row just past the last one; the
      // minimum brings it back.
      int32_t iy = std::min(src->height - 1, int32_t(src->height * (img->north - lat) / latSpan));
      if (ix < 0 || iy < 0) continue;
      if (skipTransparent) {
        int64_t v = src->depth == 8 ? int64_t(src->Index(ix, iy)) : int64_t(src->Rgb(ix, iy));
        if (v == transparent) continue;
      }
      dst[size_t(row) * size_t(W) + size_t(col)] = src->Rgb(ix, iy);
    }
  }
}
