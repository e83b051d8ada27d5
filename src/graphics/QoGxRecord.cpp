// The recording drawing device.
#include "graphics/QoGxRecord.h"

#include <cmath>
#include <cstring>

namespace {

// Grows with every element drawn until QoGxRecordClear; the reference QoGxRecorded returns sees
// later additions.
std::vector<QoTGxDrawn> g_drawn;
// Follows the colour elements in drawing order, across windows and paints, until cleared.
int32_t g_color = 0;

// World to pixel with the window's current scale and offset, rounded to the nearest pixel.
int32_t Px(const QoTGxWindow* w, double x) {
  return int32_t(std::lround(w->xScale * x + w->xOffset));
}
int32_t Py(const QoTGxWindow* w, double y) {
  return int32_t(std::lround(w->yScale * y + w->yOffset));
}

void Record(QoTGxWindow* w, QoTGxSegment* seg, QoTGxElement* el) {
  // The entry is filled before the switch, so a colour element is recorded with the colour that
  // held before it: after a clear, colour 5 is listed with 0 and the line after it with 5. The
  // code is read from the first four bytes of the data record.
  QoTGxDrawn d{w->handle, seg->id, el->type, el->data ? *static_cast<uint32_t*>(el->data) : 0u,
               g_color,   {}};
  switch (el->type) {
    case QO_GX_GCOL:
      g_color = static_cast<QoTGxIntRec*>(el->data)->value;
      break;
    case QO_GX_GMRK: {
      auto* m = static_cast<QoTGxMarkerRec*>(el->data);
      int32_t x = Px(w, m->x), y = Py(w, m->y);
      // A marker is picked within 3 pixels each way: one at 100, 50 gets the box 97, 47 to 103,
      // 53.
      QoGxAddPickRecord(x - 3, y - 3, x + 3, y + 3, nullptr, 0);
      break;
    }
    case QO_GX_GPLN: {
      auto* p = static_cast<QoTGxPolyRec*>(el->data);
      std::vector<int32_t> pts;
      int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
      for (int32_t i = 0; i < p->count; ++i) {
        // Pixel coordinates are cut to integers, while world coordinates are rounded by Px and Py.
        int32_t x = p->pixel ? int32_t(p->x[i]) : Px(w, p->x[i]);
        int32_t y = p->pixel ? int32_t(p->y[i]) : Py(w, p->y[i]);
        pts.push_back(x);
        pts.push_back(y);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
      // Without points the box would still hold its inverted start values, so no pick record is
      // made.
      if (p->count > 0) QoGxAddPickRecord(x0, y0, x1, y1, pts.data(), p->count);
      break;
    }
    case QO_GX_GTXT:
      d.text = static_cast<QoTGxTextRec*>(el->data)->text;
      break;
    case QO_GX_GMRE:
      d.text = static_cast<QoTGxMapTextRec*>(el->data)->text;
      break;
    default:
      break;
  }
  g_drawn.push_back(std::move(d));
}

}  // namespace

void QoGxRecordInstall() {
  for (int32_t t = 0; t < QO_GX_ELEM_TYPES; ++t) QoGxSetRenderer(t, Record);
}

const std::vector<QoTGxDrawn>& QoGxRecorded() { return g_drawn; }

void QoGxRecordClear() {
  g_drawn.clear();
  // The colour is reset as well, so that a new recording does not start with the last one's
  // colour.
  g_color = 0;
}

namespace {

// Shared by all recording canvases: the primitives of a static layer, a dynamic layer and a page
// lie in one list, with nothing to tell which canvas they came from.
std::vector<QoTGxPrimitive> g_prims;
int32_t g_kind = QO_GX_CANVAS_DISPLAY;

class RecordCanvas final : public QoGxCanvas {
 public:
  // The size is only reported back; nothing is cut to it.
  RecordCanvas(int32_t w, int32_t h, int32_t kind) : w_(w), h_(h), kind_(kind) {}
  int32_t Kind() const override { return kind_; }
  int32_t Width() const override { return w_; }
  int32_t Height() const override { return h_; }
  void SetPen(uint32_t c, int32_t s, int32_t w) override { Add(QoTGxPrimitive::PEN, c, s, w); }
  void SetFill(uint32_t c, int32_t b, uint32_t, int32_t) override {
    Add(QoTGxPrimitive::FILL, c, b, 0);
  }
  void Polyline(const QoTGxPt* p, int32_t n) override {
    Add(QoTGxPrimitive::POLYLINE, 0, 0, 0, p, n);
  }
  void Polygon(const QoTGxPt* p, int32_t n) override {
    Add(QoTGxPrimitive::POLYGON, 0, 0, 0, p, n);
  }
  // A call with no points, as used to lift the clipping, is recorded as a CLIP entry without
  // points.
  void ClipPolygon(const QoTGxPt* p, int32_t n) override {
    Add(QoTGxPrimitive::CLIP, 0, 0, 0, p, n);
  }
  void ClipRect(int32_t l, int32_t t, int32_t r, int32_t b) override {
    QoTGxPt p[2] = {{l, t}, {r, b}};
    // Style 1 tells a clip rectangle from a clip polygon, which has style 0; the two points are
    // its corners.
    Add(QoTGxPrimitive::CLIP, 0, 1, 0, p, 2);
  }
  void FillRect(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) override {
    QoTGxPt p[2] = {{l, t}, {r, b}};
    Add(QoTGxPrimitive::FILLRECT, c, 0, 0, p, 2);
  }
  void Text(int32_t l, int32_t t, int32_t r, int32_t b, const char* text) override {
    QoTGxPt p[2] = {{l, t}, {r, b}};
    Add(QoTGxPrimitive::TEXT, 0, 0, 0, p, 2);
    // Add has just appended the entry, so the last one is this text's.
    g_prims.back().text = text;
  }
  // Not recorded as a primitive; it only changes the height that Metrics and TextExtent report,
  // with 12 for a height of 0 or less.
  void SetFont(int32_t h, int32_t) override { fontHeight_ = h > 0 ? h : 12; }
  QoTGxTextMetrics Metrics() override { return {fontHeight_, 2, 10, 6}; }
  void TextExtent(const char* t, int32_t& w, int32_t& h) override {
    // Fixed at 6 pixels a character so that results do not depend on a font: "North" measures 30.
    w = 6 * int32_t(std::strlen(t));
    h = fontHeight_;
  }
  void Blit(const QoTGxBitmap& bm, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t, int32_t,
            int32_t, int32_t, int64_t transparent) override {
    QoTGxPt p[2] = {{dx, dy}, {dx + dw, dy + dh}};
    // The colour field holds the low 32 bits of the transparent value, so -1 appears as
    // 0xffffffff; style and width hold the bitmap's depth and width. The source rectangle is not
    // kept.
    Add(QoTGxPrimitive::BLIT, uint32_t(transparent), bm.depth, bm.width, p, 2);
  }
  void CopyFrom(QoGxCanvas&) override { Add(QoTGxPrimitive::COPY, 0, 0, 0); }
  void XorLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    QoTGxPt p[2] = {{x1, y1}, {x2, y2}};
    Add(QoTGxPrimitive::XOR, 0, 0, 0, p, 2);
  }
  void XorRect(int32_t l, int32_t t, int32_t w, int32_t h) override {
    QoTGxPt p[2] = {{l, t}, {l + w, t + h}};
    // Style 1 marks a rectangle, 0 a line; width and height are turned into the opposite corner.
    Add(QoTGxPrimitive::XOR, 0, 1, 0, p, 2);
  }
  bool ReadRow(int32_t, uint8_t*) override { return false; }

 private:
  void Add(QoTGxPrimitive::Op op, uint32_t c, int32_t s, int32_t w, const QoTGxPt* p = nullptr,
           int32_t n = 0) {
    QoTGxPrimitive r{op, c, s, w, {}, {}};
    // The points are copied because the renderer passes its shared buffer, which the next
    // primitive overwrites.
    if (p && n > 0) r.points.assign(p, p + n);
    g_prims.push_back(std::move(r));
  }
  int32_t w_, h_, kind_;
  int32_t fontHeight_ = 12;
};

// The kind is read when a canvas is made, so changing it later leaves existing layers as they are.
QoGxCanvas* MakeRecordCanvas(int32_t w, int32_t h) { return new RecordCanvas(w, h, g_kind); }

}  // namespace

void QoGxRecordCanvasInstall(int32_t printer) {
  g_kind = printer ? QO_GX_CANVAS_PRINTER : QO_GX_CANVAS_DISPLAY;
  QoGxSetCanvasFactory(MakeRecordCanvas);
}
const std::vector<QoTGxPrimitive>& QoGxRecordedPrimitives() { return g_prims; }
void QoGxRecordPrimitivesClear() { g_prims.clear(); }
QoGxCanvas* QoGxRecordCanvasNew(int32_t w, int32_t h, int32_t kind) {
  return new RecordCanvas(w, h, kind);
}
