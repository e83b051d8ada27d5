/*
 * Keeps a process-wide table of marker styles and draws them at world positions, on screen or on a
 * printer. A style is either a built-in shape, drawn through a function pointer stored in it, or a
 * bitmap file. Drawing looks the id up in the installed table, building a default table on first
 * use and falling back to style 0 for an unknown id. The table may belong to this code or to a
 * caller, and a flag beside the pointer decides who deletes it.
 */
#include "graphics/QoGfxMarker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxImage.h"
#include "graphics/QoGxRender.h"

namespace {

QoTList* g_table = nullptr;
// True only for a table made here that no caller received; such a table is deleted when it is
// replaced or freed.
bool g_owned = false;

// The display shapes, as pixel offsets from the point (y downwards), lines drawn as
// polylines whose last point is not set.
struct Shape {
  int32_t lines;           // polylines
  int32_t count[5];        // points of each
  const int8_t (*pts)[2];  // all points, one polyline after the other
};
// Each line sets just its first pixel at scale 1, which leaves the centre and its four diagonal
// neighbours.
constexpr int8_t kPoint[][2] = {{0, 0}, {1, 1},  {-1, -1}, {0, 0},  {1, 1},
                                {2, 2}, {-1, 1}, {0, 2},   {1, -1}, {2, 0}};
constexpr int8_t kPlus[][2] = {{-4, 0}, {4, 0}, {0, -4}, {0, 5}};
constexpr int8_t kStar[][2] = {{-4, -4}, {4, 4}, {4, -4}, {-4, 4},
                               {-4, 0},  {4, 0}, {0, -4}, {0, 4}};
// Starts and ends on the same point to close the ring. Its 25 points are the longest polyline, and
// DrawShape's buffer is sized for it.
constexpr int8_t kCircle[][2] = {{-3, -3}, {-4, -2}, {-4, -1}, {-4, 0}, {-4, 1}, {-4, 2}, {-3, 3},
                                 {-2, 4},  {-1, 4},  {0, 4},   {1, 4},  {2, 4},  {3, 3},  {4, 2},
                                 {4, 1},   {4, 0},   {4, -1},  {4, -2}, {3, -3}, {2, -4}, {1, -4},
                                 {0, -4},  {-1, -4}, {-2, -4}, {-3, -3}};
// The end points lie one pixel further out because they are not set, so both strokes cover -3 to
// 3.
constexpr int8_t kX[][2] = {{-3, -3}, {4, 4}, {3, -3}, {-4, 4}};
constexpr int8_t kSquare[][2] = {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}, {-4, -4}};
// The position here is the template argument of Display and Print and must match the order of
// kNames, kDisplay and kPrint.
const Shape kShapes[6] = {
    {5, {2, 2, 2, 2, 2}, kPoint}, {2, {2, 2}, kPlus}, {4, {2, 2, 2, 2}, kStar},
    {1, {25}, kCircle},           {2, {2, 2}, kX},    {1, {5}, kSquare},
};
const char* const kNames[6] = {"Point", "Plus", "Star", "Circle", "X", "Square"};

// Draws the shape around the pixel of the world point and records the box of its points for
// picking. A square at pixel (100, 50) gives the box 96 to 104 by 46 to 54 at scale 1.
void DrawShape(int32_t which, double x, double y, int32_t scale) {
  QoGxCanvas* c = QoGxTarget();
  if (!c) return;
  QoTGxPt o = QoGxToPixel(x, y, 0);
  const Shape& s = kShapes[which];
  QoTGxPt pts[25];
  int32_t at = 0;
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (int32_t l = 0; l < s.lines; ++l) {
    int32_t n = s.count[l];
    for (int32_t i = 0; i < n; ++i) {
      pts[i] = {o.x + scale * s.pts[at + i][0], o.y + scale * s.pts[at + i][1]};
      x0 = std::min(x0, pts[i].x), x1 = std::max(x1, pts[i].x);
      y0 = std::min(y0, pts[i].y), y1 = std::max(y1, pts[i].y);
    }
    c->Polyline(pts, n);
    // The points of all polylines lie in one run, so the next line starts where this one ended.
    at += n;
  }
  QoGxAddPickRecord(x0, y0, x1, y1, nullptr, 0);
}

// Screen shapes have a fixed pixel size; the size argument exists only to share the function type
// with Print.
template <int32_t K>
void Display(double, double x, double y) {
  DrawShape(K, x, y, 1);
}
template <int32_t K>
void Print(double size, double x, double y) {
  // The size is rounded to a whole pixel factor of at least 1, so 5.0 makes the shape five times
  // as large as on screen.
  DrawShape(K, x, y, std::max<int32_t>(1, int32_t(std::lround(size))));
}
const QoTGfxMarkerDrawFn kDisplay[6] = {Display<0>, Display<1>, Display<2>,
                                        Display<3>, Display<4>, Display<5>};
const QoTGfxMarkerDrawFn kPrint[6] = {Print<0>, Print<1>, Print<2>, Print<3>, Print<4>, Print<5>};

// Styles hold their functions as plain words, with 0 for none; the drawing code casts them back to
// this same type before the call.
QoWord W(QoTGfxMarkerDrawFn f) { return reinterpret_cast<QoWord>(f); }

void AddStyle(QoTList* t, int32_t id, int32_t kind, const char* name, QoWord d, QoWord p) {
  QoErr e;
  QoTGfxMarkerStyle* s = QoGfxMarkerStyleNew(id, kind, name, d, 0, p);
  if (s) QoUtListAddEntry(s, t, e);
}

// A negative id asks for a highlight: -3 becomes style 3 with value 1. Otherwise the current
// window's setting decides and the id is left alone. Style 0 has no negative form, so only the
// window setting can highlight it.
bool Highlighted(int32_t& id, int32_t& value) {
  if (id < 0) {
    // INT32_MIN has no positive counterpart and negating it would overflow.
    id = id == INT32_MIN ? 0 : -id;
    value = 1;
    return true;
  }
  value = QoGxCurrentWindow()->highlight;
  return value != 0;
}

// Returns null only when the table could not be made or holds neither the wanted style nor style
// 0.
QoTGfxMarkerStyle* Resolve(int32_t id) {
  if (!g_table) QoGfxMarkerTableInit(nullptr, nullptr);
  QoTGfxMarkerStyle* s = QoGfxMarkerStyleFind(id, g_table);
  if (!s) s = QoGfxMarkerStyleFind(0, g_table);
  return s;
}

}  // namespace

QoTGfxMarkerStyle* QoGfxMarkerStyleNew(int32_t id, int32_t kind, const char* name,
                                       QoWord displayDraw, QoWord reserved, QoWord printDraw) {
  QoErr e;
  auto* s = QoMMemNew<QoTGfxMarkerStyle>(e);
  if (!s) return nullptr;
  s->id = id, s->kind = kind;
  s->name = QoUtFileNewText(name ? name : "");
  s->displayDraw = displayDraw, s->reserved = reserved, s->printDraw = printDraw;
  return s;
}

void QoGfxMarkerStyleFree(void* style, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTGfxMarkerStyle*>(style);
  if (!s) {
    err = 3;
    return;
  }
  // The name and bitmap are reached through the style, so they are released before it.
  QoMMemFree(s->name, err);
  QoGxDibFree(s->bitmap);
  QoMMemFree(s, err);
}

void QoGfxMarkerTableInit(const char* const* dirs, QoTList** table) {
  QoErr e;
  QoTList* t = table ? *table : nullptr;
  bool made = false;
  if (!t) {
    t = QoUtListCreate(QoGfxMarkerStyleFree, nullptr, QO_LIST_APPEND, e);
    if (!t) return;
    made = true;
    if (table) *table = t;
  }
  // Ids continue from the entries already present. An empty table gets 0 to 5 for the shapes; two
  // bitmap files then take 6 and 7, and "None" takes 8.
  int32_t id = t->count;
  for (int32_t k = 0; k < 6; ++k)
    AddStyle(t, id++, QO_GFX_MARKER_BUILTIN, kNames[k], W(kDisplay[k]), W(kPrint[k]));
  for (int32_t d = 0; dirs && dirs[d]; ++d) {
    QoTList* files = QoUtDirListMatch(dirs[d], "m", 1, e);
    e = 0;
    for (int32_t i = 1; files && i <= files->count; ++i) {
      auto* name = static_cast<const char*>(QoUtListGetNthEntry(i, files, e));
      if (!name) continue;
      std::string path = std::string(dirs[d]) + "/" + name;
      int32_t kind = 0;
      // Entries skipped here use up no id, so the bitmap ids stay consecutive.
      if (!QoUtFileIsReadable(path.c_str(), &kind) || kind != 1) continue;
      QoTGfxMarkerStyle* s = QoGfxMarkerStyleNew(id++, QO_GFX_MARKER_BITMAP, path.c_str(), 0, 0, 0);
      if (!s) continue;
      // Without a current device the bitmap is left unloaded, and QoGxDrawMarker loads it when it
      // is first needed.
      if (QoGxDeviceGet() && QoGxDeviceGet()->current) QoGfxMarkerBitmapLoad(s);
      QoUtListAddEntry(s, t, e);
    }
    QoUtListDelete(files, e);
  }
  // Has no draw functions, so drawing it leaves at most a highlight frame.
  AddStyle(t, id, QO_GFX_MARKER_BUILTIN, "None", 0, 0);
  // The previous table is deleted only if it was made here; a caller's table is just replaced.
  if (g_table && g_table != t && g_owned) QoUtListDelete(g_table, e);
  g_table = t;
  g_owned = made && !table;
}

QoTGfxMarkerStyle* QoGfxMarkerStyleFind(int32_t id, QoTList* table) {
  if (!table) return nullptr;
  QoErr e;
  // List positions start at 1. The first entry with the id wins.
  for (int32_t i = 1; i <= table->count; ++i) {
    auto* s = static_cast<QoTGfxMarkerStyle*>(QoUtListGetNthEntry(i, table, e));
    if (s && s->id == id) return s;
  }
  return nullptr;
}

QoTList* QoGfxMarkerTable() { return g_table; }

void QoGfxMarkerTableFree() {
  QoErr e;
  if (g_owned) QoUtListDelete(g_table, e);
  g_table = nullptr;
  g_owned = false;
}

// An owner calls this before deleting its table, so that no marker is looked up in freed memory.
// The next draw then builds a default table.
void QoGfxMarkerTableForget(QoTList* table) {
  if (table && table == g_table) {
    g_table = nullptr;
    g_owned = false;
  }
}

void QoGfxMarkerBitmapLoad(QoTGfxMarkerStyle* s) {
  if (!s || s->bitmap) return;
  s->bitmap = QoGxBitmapLoad256(s->name, 1);
  // A failed load leaves the bitmap null, so the next draw tries again.
  if (!s->bitmap) return;
  s->depth = 8;
  s->height = s->bitmap->height;
  s->width = s->bitmap->width;
}

void QoGxHighlightFrame(int32_t w, int32_t h, int32_t px, int32_t py, int32_t value) {
  QoGxCanvas* c = QoGxTarget();
  if (!c) return;
  int32_t hw = w / 2, hh = h / 2;
  if (value != 2) {
    // Two outlines side by side make a frame two pixels thick. For 8 by 8 at (100, 100) they run
    // from 94 to 106 and from 93 to 107.
    for (int32_t k : {2, 3}) {
      QoTGxPt r[5] = {{px - hw - k, py - hh - k},
                      {px + hw + k, py - hh - k},
                      {px + hw + k, py + hh + k},
                      {px - hw - k, py + hh + k},
                      {px - hw - k, py - hh - k}};
      c->Polyline(r, 5);
    }
    return;
  }
  // Half the diagonal of the box with a margin, so the ring clears the corners: 8 by 8 gives
  // sqrt(36 + 36) + 1 = 9.49. Each ring is a polygon of twelve points, 30 degrees apart, closed by
  // repeating the first.
  double r1 = std::sqrt(double(hw + 2) * (hw + 2) + double(hh + 2) * (hh + 2)) + 1.0;
  if (!(r1 > 0)) return;
  for (double r : {r1, r1 + 1.0}) {
    QoTGxPt p[13];
    for (int32_t k = 0; k < 12; ++k) {
      double a = k * 30.0 * M_PI / 180.0;
      p[k] = {px + int32_t(std::lround(r * std::sin(a))),
              py + int32_t(std::lround(r * std::cos(a)))};
    }
    p[12] = p[0];
    c->Polyline(p, 13);
  }
}

void QoGxDrawMarker(double x, double y, int32_t id) {
  QoGxCanvas* t = QoGxCurrentWindow()->target;
  // The id is passed on with its sign, which QoGxPrintMarker strips itself.
  if (t && t->Kind() == QO_GX_CANVAS_PRINTER) return QoGxPrintMarker(x, y, id, t->Width());
  int32_t value = 0;
  bool high = Highlighted(id, value);
  QoTGfxMarkerStyle* s = Resolve(id);
  if (!s) return;
  QoTGxPt o = QoGxToPixel(x, y, 0);
  if (s->kind == QO_GFX_MARKER_BUILTIN) {
    QoGxThinSolidPen();
    if (s->displayDraw) reinterpret_cast<QoTGfxMarkerDrawFn>(s->displayDraw)(9.0, x, y);
    // The built-in shapes reach about 4 pixels to each side, hence a frame for 8 by 8.
    if (high) QoGxHighlightFrame(8, 8, o.x, o.y, value);
    return;
  }
  if (!s->bitmap) QoGfxMarkerBitmapLoad(s);
  QoGxCanvas* c = QoGxTarget();
  if (!s->bitmap || !c || !QoGfxAnyWindowShown()) return;
  const QoTGxWindow* w = QoGxCurrentWindow();
  int32_t bw = s->bitmap->width, bh = s->bitmap->height;
  int32_t left = o.x - bw / 2, top = o.y - bh / 2;
  // the world window in pixels
  QoTGxPt a = QoGxToPixel(w->world[0], w->world[3], 0),
          b = QoGxToPixel(w->world[1], w->world[2], 0);
  // A bitmap wholly outside the window is neither drawn nor recorded for picking. Taking the
  // minimum and maximum of the two corners makes the test independent of the axis directions.
  if (left + bw < std::min(a.x, b.x) || left > std::max(a.x, b.x) ||
      top + bh < std::min(a.y, b.y) || top > std::max(a.y, b.y))
    return;
  QoGxBlitTransparent(*c, *s->bitmap, left, top, bw, bh);
  QoGxAddPickRecord(left, top, left + bw, top + bh, nullptr, 0);
  if (high) QoGxHighlightFrame(bw, bh, o.x, o.y, value);
}

void QoGxPrintMarker(double x, double y, int32_t id, int32_t bandWidth) {
  int32_t value = 0;
  // Called only to turn a negative id into the real one; no highlight frame is printed.
  Highlighted(id, value);
  QoTGfxMarkerStyle* s = Resolve(id);
  if (!s) return;
  if (s->kind == QO_GFX_MARKER_BUILTIN) {
    QoGxThinSolidPen();
    if (s->printDraw) reinterpret_cast<QoTGfxMarkerDrawFn>(s->printDraw)(5.0, x, y);
    return;
  }
  // A separate copy is loaded for printing and freed below, so the style's screen bitmap is not
  // touched.
  QoTGxBitmap* bm = QoGxBitmapLoad256(s->name, 1);
  QoGxCanvas* c = QoGxTarget();
  const QoTGxWindow* w = QoGxCurrentWindow();
  if (!bm || !c) {
    QoGxDibFree(bm);
    return;
  }
  int32_t palW = w->paletteBitmap ? w->paletteBitmap->width : 1;
  // Enlarges by the band width over two thirds of the palette bitmap's width: 2400 / (2 * 600 / 3)
  // = 6, which prints a 16-pixel bitmap at 96. A result outside 3 to 7, as happens when there is
  // no palette bitmap and the width counts as 1, becomes 5.
  int32_t f = int32_t(std::lround(bandWidth / (2.0 * std::max(1, palW) / 3.0)));
  if (f < 3 || f >= 8) f = 5;
  QoTGxPt o = QoGxToPixel(x, y, 0);
  int32_t dw = bm->width * f, dh = bm->height * f;
  QoGxBlitTransparent(*c, *bm, o.x - dw / 2, o.y - dh / 2, dw, dh);
  QoGxDibFree(bm);
}
