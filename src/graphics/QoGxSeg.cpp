// The segment display list: segments, elements, builders, walking, painting and picking.
#include "graphics/QoGxSeg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxImage.h"
#include "graphics/QoGxRender.h"

namespace {

// Ids start at 1 because a shared root id of 0 stands for no root.
int32_t g_nextId = 1;
int32_t g_colorCurrent = 0;
int32_t g_colorCount = 8;
// Set while QoGxSharedRootSegId creates the root, so that Create does not ask for the root again
// and recurse.
bool g_makingRoot = false;

constexpr double kDeg = 180.0 / M_PI;

// The fills waiting for a paint, by segment id, each with the number that orders them.
bool g_fillsWait = false;
// A running number, so that waiting fills run in the order in which their segments first got one,
// whatever the map's own order.
uint64_t g_fillsGiven = 0;
using Fills = std::vector<std::function<void()>>;
std::unordered_map<int32_t, std::pair<uint64_t, Fills>>& Waiting() {
  static std::unordered_map<int32_t, std::pair<uint64_t, Fills>> waiting;
  return waiting;
}

// Runs the segment's waiting fill, if it has one.
void RunWaiting(int32_t id) {
  auto& waiting = Waiting();
  if (waiting.empty()) return;
  const auto it = waiting.find(id);
  if (it == waiting.end()) return;
  // taken out first: a fill opens its segment
  const Fills fills = std::move(it->second.second);
  waiting.erase(it);
  // The entry is gone by now, so when a fill calls QoGxSegOpen for its own segment, it finds
  // nothing waiting and does not start over.
  for (const auto& fill : fills) fill();
}

QoTGxWindow* Win() { return QoGxCurrentWindow(); }
// Asks for the current window first and drops the answer: the callers here use the device without
// a null test, so that call has to come before the device is read.
QoTGxDevice* Dev() {
  QoGxCurrentWindow();
  return QoGxDeviceGet();
}

// Copies with the library's allocator, so the result must be released with QoMMemFree. A null text
// stays null.
char* CopyText(const char* text) {
  QoErr e;
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  auto* t = static_cast<char*>(QoMMemAllocNoZero(n, 1, e));
  if (t) std::memcpy(t, text, n);
  return t;
}

// Null or an empty count gives null, which lets the builders pass optional arrays straight
// through.
double* CopyDoubles(const double* src, int32_t n) {
  QoErr e;
  if (!src || n <= 0) return nullptr;
  auto* d = static_cast<double*>(QoMMemAllocNoZero(static_cast<size_t>(n), sizeof(double), e));
  if (d) std::memcpy(d, src, sizeof(double) * static_cast<size_t>(n));
  return d;
}

// Every paint remakes the pick records of what it drew (thousands a frame on a map of many
// satellites): the records are kept for the next paint rather than freed and made again.
// (never destroyed: the records it holds stay reachable until the device frees them)
std::vector<QoTGxPickRecord*>& g_spareRecords = *new std::vector<QoTGxPickRecord*>;
// Up to 65536 records are kept; those beyond are freed.
constexpr size_t kSpareRecords = 1 << 16;

// Free function of the pick lists. The points go at once because their number differs from record
// to record; the record itself, of fixed size, is kept for QoGxAddPickRecord.
void FreePickRecord(void* entry, QoErr& err) {
  auto* r = static_cast<QoTGxPickRecord*>(entry);
  if (!r) return;
  QoMMemFree(r->points, err);
  r->points = nullptr;
  if (g_spareRecords.size() < kSpareRecords) {
    g_spareRecords.push_back(r);
    return;
  }
  QoMMemFree(r, err);
}

void FreePolyline(void* entry, QoErr& err) {
  auto* p = static_cast<QoTGxPolyline*>(entry);
  if (!p) return;
  QoMMemFree(p->x, err);
  QoMMemFree(p->y, err);
  QoMMemFree(p, err);
}

void FreeMapLine(void* entry, QoErr& err) {
  auto* m = static_cast<QoTGxMapLineRec*>(entry);
  if (!m) return;
  QoMMemFree(m->lat, err);
  QoMMemFree(m->lon, err);
  QoMMemFree(m->fixed, err);
  QoMMemFree(m->alt, err);
  QoMMemFree(m, err);
}

// Releases what a record owns, by element type, and then the record itself. A new element type
// whose record holds pointers needs a case here, or those blocks are lost; types with plain values
// go through the default.
void FreeData(int32_t type, void* data) {
  QoErr e;
  if (!data) return;
  switch (type) {
    case QO_GX_GPLN:
    case QO_GX_GPGN: {
      auto* p = static_cast<QoTGxPolyRec*>(data);
      QoMMemFree(p->x, e);
      QoMMemFree(p->y, e);
      break;
    }
    case QO_GX_GPLG:
      QoUtListDelete(static_cast<QoTGxPolyListRec*>(data)->lines, e);
      break;
    case QO_GX_GTXT:
      QoMMemFree(static_cast<QoTGxTextRec*>(data)->text, e);
      break;
    case QO_GX_GTXL: {
      auto* t = static_cast<QoTGxTextListRec*>(data);
      for (int32_t i = 0; i < t->count; ++i) QoMMemFree(t->entries[i].text, e);
      QoMMemFree(t->entries, e);
      break;
    }
    case QO_GX_GMRE:
      QoMMemFree(static_cast<QoTGxMapTextRec*>(data)->text, e);
      break;
    case QO_GX_GMPG: {
      auto* p = static_cast<QoTGxMapPolygonRec*>(data);
      QoMMemFree(p->first, e);
      QoMMemFree(p->second, e);
      QoMMemFree(p->third, e);
      break;
    }
    case QO_GX_GMLN:
      FreeMapLine(data, e);
      // FreeMapLine has already released the record, so the common free at the end must be
      // skipped.
      return;
    case QO_GX_GMLG:
      QoUtListDelete(static_cast<QoTGxMapLineGroupRec*>(data)->lines, e);
      break;
    case QO_GX_GIMG: {
      auto* r = static_cast<QoTGxImageRec*>(data);
      // The image and the resampled copy made while drawing both belong to the record.
      QoGxMaImageFree(r->image, e);
      QoGxDibFree(r->cache);
      break;
    }
    case QO_GX_GIML: {
      auto* r = static_cast<QoTGxImageListRec*>(data);
      QoUtListDelete(r->images, e);
      QoGxDibFree(r->cache);
      break;
    }
    case QO_GX_GORB: {
      auto* o = static_cast<QoTGxOrbitLineRec*>(data);
      QoMMemFree(o->points, e);
      QoMMemFree(o->times, e);
      break;
    }
    default:
      break;
  }
  QoMMemFree(data, e);
}

void FreeChain(QoTGxElement* el) {
  while (el) {
    QoTGxElement* next = el->next;
    QoGxElemFree(el);
    el = next;
  }
}

void FreeSpare(QoTGxSegment* seg) {
  FreeChain(seg->spare);
  seg->spare = nullptr;
}

// Frees the spare elements, the linked ones and the list header. Link makes a new header when the
// next element arrives.
void FreeElements(QoTGxSegment* seg) {
  FreeSpare(seg);
  if (!seg->elements) return;
  QoTGxElement* el = seg->elements->first;
  while (el) {
    QoTGxElement* next = el->next;
    QoGxElemFree(el);
    el = next;
  }
  QoErr e;
  QoMMemFree(seg->elements, e);
  seg->elements = nullptr;
}

// Every change of the tree's shape (a segment linked, unlinked, made, freed, shown or
// hidden) is counted, so that a window keeps the list of its dynamic segments while the
// count stays.
uint64_t g_treeMarks = 1;

// Where there is no neighbour, the parent's first or last child pointer is corrected instead. The
// segment's own children stay attached to it.
void Unlink(QoTGxSegment* seg) {
  QoTGxSegment* p = seg->parent;
  if (!p) return;
  ++g_treeMarks;
  (seg->prev ? seg->prev->next : p->firstChild) = seg->next;
  (seg->next ? seg->next->prev : p->lastChild) = seg->prev;
  seg->parent = nullptr;
  seg->next = nullptr;
  seg->prev = nullptr;
}

// Children that outlive their parent, such as shared ones while shared mode is off, must not keep
// pointers to it. They lose their links but stay findable by id.
void DetachChildren(QoTGxSegment* seg) {
  QoTGxSegment* c = seg->firstChild;
  if (c) ++g_treeMarks;
  while (c) {
    QoTGxSegment* next = c->next;
    c->parent = nullptr;
    c->next = nullptr;
    c->prev = nullptr;
    c = next;
  }
  seg->firstChild = nullptr;
  seg->lastChild = nullptr;
}

// Every change of a static segment is counted, so that a window whose tree was found clean
// since the last change needs no look at its thousands of segments to know it still is.
uint64_t g_staticMarks = 1;
void Mark(QoTGxSegment* s) {
  s->modified = 1;
  // Dynamic segments are drawn at each paint anyway, so their changes do not need the count.
  if (s->isStatic) ++g_staticMarks;
}

QoTGxSegment* Create(int32_t id) {
  QoTGxWindow* w = Win();
  QoTGxDevice* d = Dev();
  if (w->sharedMode && !d->hasShared && !g_makingRoot) {
    // the shared list comes with its root
    d->hasShared = 1;
    // QoGxSharedRootSegId leaves shared mode off, so it is put back before the flags of the new
    // segment are read from it.
    int32_t saved = w->sharedMode;
    QoGxSharedRootSegId();
    w->sharedMode = saved;
  }
  QoErr e;
  auto* seg = QoMMemNew<QoTGxSegment>(e);
  if (!seg) return nullptr;
  ++g_treeMarks;
  seg->tag = QO_GX_SEG_TAG;
  seg->id = id;
  // Whether a segment is static or dynamic, local or shared, is settled here from the window's
  // modes. Switching the modes later does not change segments that exist.
  seg->isStatic = w->dynamicMode ? 0 : 1;
  seg->shared = w->sharedMode ? 1 : 0;
  seg->visible = 1;
  if (seg->shared) {
    d->hasShared = 1;
    d->shared[id] = seg;
  } else {
    w->local[id] = seg;
  }
  return seg;
}

void InnerDelete(QoTGxSegment* seg);

void InnerClear(QoTGxSegment* seg) {
  // Shared segments can be cleared only in shared mode. The public calls switch that mode to match
  // the segment they were given, so this test mainly decides about the children met on the way
  // down.
  if (seg->shared && !Win()->sharedMode) return;
  // A fill still waiting would otherwise bring back contents that were just cleared.
  if (!Waiting().empty()) Waiting().erase(seg->id);
  FreeElements(seg);
  QoTGxSegment* c = seg->firstChild;
  while (c) {
    // a shared child stays unless shared mode is on: other windows still show it
    QoTGxSegment* next = c->next;
    InnerDelete(c);
    c = next;
  }
  // Also marks a segment that was empty already, so clearing a static segment leads to a redraw.
  Mark(seg);
}

void DropSharedList();

void InnerDelete(QoTGxSegment* seg) {
  QoTGxWindow* w = Win();
  QoTGxDevice* d = Dev();
  if (seg->shared && !w->sharedMode) return;
  // Must be read now, since the record is freed before it is needed.
  bool isRoot = seg->shared && seg->id == d->sharedRootId;
  InnerClear(seg);
  // The parent lost something it showed. This has to come before Unlink, which clears the parent
  // pointer.
  if (seg->parent) Mark(seg->parent);
  Unlink(seg);
  DetachChildren(seg);
  if (seg->shared) {
    d->shared.erase(seg->id);
  } else {
    auto it = w->local.find(seg->id);
    // The id alone is not enough: the current window may have a segment of its own under the same
    // id. If it is not this one, the other windows are searched for the owner.
    if (it != w->local.end() && it->second == seg) {
      w->local.erase(it);
    } else {
      for (QoTGxWindow* other : d->windows) {
        auto o = other->local.find(seg->id);
        if (o != other->local.end() && o->second == seg) other->local.erase(o);
      }
    }
  }
  QoGxSegFreeRecord(seg);
  // Without its root the shared list is given up as a whole; the next use builds a new one.
  if (isRoot) DropSharedList();
}

void DropSharedList() {
  QoTGxDevice* d = Dev();
  // Works on a copy because the device's map is emptied first.
  auto segs = d->shared;
  d->shared.clear();
  for (auto& [id, s] : segs) Waiting().erase(id);
  // All links are undone before the first record is freed, because Unlink writes into parents and
  // neighbours that may stand later in the map.
  for (auto& [id, s] : segs) {
    Unlink(s);
    DetachChildren(s);
  }
  for (auto& [id, s] : segs) QoGxSegFreeRecord(s);
  d->sharedRootId = 0;
  d->hasShared = 0;
}

// Links an element at the end of the segment's list (made on first use).
bool Link(QoTGxSegment* seg, QoTGxElement* el) {
  QoErr e;
  if (!seg->elements) {
    seg->elements = QoMMemNew<QoTGxElemList>(e);
    if (!seg->elements) return false;
    seg->elements->tag = QO_GX_LIST_TAG;
  }
  el->next = nullptr;
  if (seg->elements->last)
    seg->elements->last->next = el;
  else
    seg->elements->first = el;
  seg->elements->last = el;
  // Adding an element is what makes a static segment need a redraw.
  Mark(seg);
  return true;
}

// The kept element of a recycled open segment that the next builder may rewrite: the first
// spare one when it has the type asked for. Another type means the shape changed: the spare
// elements are freed and the builder makes new ones.
QoTGxElement* Reuse(int32_t type) {
  // Lets a recycled segment be rebuilt without allocation. If it held a colour and a marker and
  // the builders ask for a colour and a marker again, both elements return in the old order with
  // new values.
  QoTGxSegment* seg = Win()->open;
  if (!seg || !seg->spare) return nullptr;
  QoTGxElement* el = seg->spare;
  if (el->type != type) {
    FreeSpare(seg);
    return nullptr;
  }
  // Taken off the spare chain before Link, which overwrites the next pointer.
  seg->spare = el->next;
  if (!Link(seg, el)) {
    QoGxElemFree(el);
    return nullptr;
  }
  return el;
}

// Takes over the data in all cases: with no open segment, or when memory runs out, it is freed
// here and null is returned. Callers must not touch their record after a null result.
QoTGxElement* Append(int32_t type, void* data) {
  QoTGxSegment* seg = Win()->open;
  if (!seg) {
    FreeData(type, data);
    return nullptr;
  }
  // A newly made element breaks the match with the old sequence, so the remaining spare elements
  // are given up.
  FreeSpare(seg);
  QoErr e;
  auto* el = QoMMemNew<QoTGxElement>(e);
  if (!el || !Link(seg, el)) {
    QoMMemFree(el, e);
    FreeData(type, data);
    return nullptr;
  }
  el->tag = QO_GX_ELEM_TAG;
  el->type = type;
  el->data = data;
  return el;
}

// The array parameter of five characters accepts only four-letter codes with their terminator,
// checked at compile time.
template <class T>
T* NewRec(const char (&code)[5]) {
  QoErr e;
  T* r = QoMMemNew<T>(e);
  if (r) r->code = QoGxCode(code);
  return r;
}

// Copies the points and works out their bounds. These start inside out, at 1e9 and -1e9, so that
// the first point replaces them; without points they stay that way.
QoTGxElement* AddPoly(int32_t type, const char (&code)[5], const double* x, const double* y,
                      int32_t count, int32_t pixel) {
  auto* r = NewRec<QoTGxPolyRec>(code);
  if (!r) return nullptr;
  r->count = count;
  r->xmin = r->ymin = 1e9f;
  r->xmax = r->ymax = -1e9f;
  r->x = CopyDoubles(x, count);
  r->y = CopyDoubles(y, count);
  r->pixel = pixel;
  for (int32_t i = 0; x && y && i < count; ++i) {
    r->xmin = std::fmin(r->xmin, static_cast<float>(x[i]));
    r->xmax = std::fmax(r->xmax, static_cast<float>(x[i]));
    r->ymin = std::fmin(r->ymin, static_cast<float>(y[i]));
    r->ymax = std::fmax(r->ymax, static_cast<float>(y[i]));
  }
  return Append(type, r);
}

QoTGxElement* AddSplitPolyline(const double* x, const double* y, int32_t count, int32_t pixel) {
  if (!x || !y || count <= 0) return nullptr;
  // Consecutive pieces share their end point, so the line stays unbroken.
  while (count >= QO_GX_MAX_POLY_POINTS) {
    // With a limit of 31998, a line of 40000 points gives a first piece of 31998 and a last one of
    // 8003: the pointers move on by 31997, so one point is in both. The caller gets the element of
    // the last piece.
    if (!AddPoly(QO_GX_GPLN, "GPLN", x, y, QO_GX_MAX_POLY_POINTS, pixel)) return nullptr;
    x += QO_GX_MAX_POLY_POINTS - 1;
    y += QO_GX_MAX_POLY_POINTS - 1;
    count -= QO_GX_MAX_POLY_POINTS - 1;
  }
  return AddPoly(QO_GX_GPLN, "GPLN", x, y, count, pixel);
}

QoTGxElement* AddTextRec(double x, double y, const char* text, int32_t placement, int32_t pixel) {
  auto* r = NewRec<QoTGxTextRec>("GTXT");
  if (!r) return nullptr;
  r->placement = placement;
  r->x = x;
  r->y = y;
  // A null text is stored as an empty one.
  r->text = CopyText(text ? text : "");
  r->pixel = pixel;
  return Append(QO_GX_GTXT, r);
}

// Builder of all elements that carry one whole number. It rewrites a kept element first and
// allocates only when there is none of that type.
QoTGxElement* AddInt(int32_t type, const char (&code)[5], int32_t value) {
  if (QoTGxElement* el = Reuse(type)) {
    auto* r = static_cast<QoTGxIntRec*>(el->data);
    r->code = QoGxCode(code);
    r->value = value;
    return el;
  }
  auto* r = NewRec<QoTGxIntRec>(code);
  if (!r) return nullptr;
  r->value = value;
  return Append(type, r);
}

// The point of the body's surface in the direction of pos (the z axis for a zero vector).
void SurfacePoint(const QoTAsCentBody* body, const double* pos, double* out) {
  double u[3] = {pos[0], pos[1], pos[2]};
  double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  if (n == 0.0) {
    u[0] = u[1] = 0.0;
    u[2] = 1.0;
  } else {
    for (double& c : u) c /= n;
  }
  // A body without a minimum radius is treated as a sphere.
  double a = body->RefDistance;
  double b = body->MinRadius > 0.0 ? body->MinRadius : a;
  double sinLat = u[2];
  // Rounding can leave the squared sine a little above 1; fmax keeps the root real.
  double cosLat = std::sqrt(std::fmax(0.0, 1.0 - sinLat * sinLat));
  double r = a;
  // Radius of the ellipsoid along the direction: with a sine of 0 it gives a, at the poles with a
  // sine of 1 it gives b.
  if (a != b) r = a * b / std::sqrt(b * b * cosLat * cosLat + a * a * sinLat * sinLat);
  for (int i = 0; i < 3; ++i) out[i] = u[i] * r;
}

// The placement part shared by the map marker and the map text.
struct MapPlace {
  int32_t hasPos = 0;
  double pos[3] = {0, 0, 0};
  int32_t hasLatLon = 0;
  double lat = 0, lon = 0;
  QoWord w1 = 0, w2 = 0;
};

// Turns the caller's position into record fields: angles from radians to degrees, and the vector
// either copied or, with a body and usePos, moved onto the body's surface. Both may be given at
// once. With neither it returns false and no element is made.
bool Place(QoTAsCentBody* body, const QoTGxLatLon* latLon, const double* pos, int32_t usePos,
           MapPlace& p) {
  if (!latLon && !pos) return false;
  if (latLon) {
    p.hasLatLon = 1;
    p.lat = latLon->lat * kDeg;
    p.lon = latLon->lon * kDeg;
    // The two extra words go along only when the vector is not being moved to the surface.
    if (!(body && usePos)) {
      p.w1 = latLon->w1;
      p.w2 = latLon->w2;
    }
  }
  if (pos) {
    p.hasPos = 1;
    if (body && usePos)
      SurfacePoint(body, pos, p.pos);
    else
      std::memcpy(p.pos, pos, sizeof p.pos);
  }
  return true;
}

// The placement fields that the map marker and the map text records share.
template <class R>
void Fill(R* r, const MapPlace& p, QoWord frame, int32_t globeOnly) {
  // Writes all the placement fields, so a reused record keeps nothing of its former position.
  r->hasPos = p.hasPos;
  std::memcpy(r->pos, p.pos, sizeof r->pos);
  r->hasLatLon = p.hasLatLon;
  r->lat = p.lat;
  r->lon = p.lon;
  r->w1 = p.w1;
  r->w2 = p.w2;
  r->frame = frame;
  r->globeOnly = globeOnly;
}

QoTGxElement* AddMapMarkerRec(QoTAsCentBody* body, const QoTGxLatLon* latLon, const double* pos,
                              QoWord frame, int32_t usePos, int32_t style, int32_t globeOnly) {
  MapPlace p;
  // Checked before Reuse, so a marker without a position does not use up a kept element.
  if (!Place(body, latLon, pos, usePos, p)) return nullptr;
  if (QoTGxElement* el = Reuse(QO_GX_GMMK)) {
    auto* r = static_cast<QoTGxMapMarkerRec*>(el->data);
    r->style = style;
    Fill(r, p, frame, globeOnly);
    return el;
  }
  auto* r = NewRec<QoTGxMapMarkerRec>("GMMK");
  if (!r) return nullptr;
  r->style = style;
  Fill(r, p, frame, globeOnly);
  return Append(QO_GX_GMMK, r);
}

QoTGxElement* AddMapTextRec(QoTAsCentBody* body, const QoTGxLatLon* latLon, const double* pos,
                            QoWord frame, int32_t usePos, const char* text, int32_t placement,
                            int32_t globeOnly) {
  MapPlace p;
  if (!Place(body, latLon, pos, usePos, p)) return nullptr;
  if (QoTGxElement* el = Reuse(QO_GX_GMRE)) {
    auto* r = static_cast<QoTGxMapTextRec*>(el->data);
    if (!text) text = "";
    // the kept text is rewritten in place when the new one fits
    if (r->text && std::strlen(r->text) >= std::strlen(text)) {
      // The room is judged by the text now stored, not by the block's first size. After "ALPHA",
      // the text "AB" is written in place; "ABC" then gets a new block, because only two
      // characters are counted.
      std::strcpy(r->text, text);
    } else {
      QoErr e;
      QoMMemFree(r->text, e);
      r->text = CopyText(text);
    }
    r->placement = placement;
    Fill(r, p, frame, globeOnly);
    return el;
  }
  auto* r = NewRec<QoTGxMapTextRec>("GMRE");
  if (!r) return nullptr;
  r->text = CopyText(text ? text : "");
  r->placement = placement;
  Fill(r, p, frame, globeOnly);
  return Append(QO_GX_GMRE, r);
}

// The fixed positions take three numbers a point, the angles one each. An array that is null stays
// null in the record.
QoTGxMapLineRec* NewMapLine(const double* lat, const double* lon, const double* fixed,
                            int32_t count) {
  return QoGxMapLineElemNew(count, CopyDoubles(fixed, 3 * count), CopyDoubles(lat, count),
                            CopyDoubles(lon, count), nullptr, 0);
}

// Looks for a changed static segment in the whole tree. Dynamic segments do not count themselves,
// but their children are searched, as these may be static.
bool TreeNeedsRedraw(const QoTGxSegment* s, bool siblings) {
  for (; s; s = siblings ? s->next : nullptr) {
    if (s->isStatic && s->modified) return true;
    if (TreeNeedsRedraw(s->firstChild, true)) return true;
    if (!siblings) break;
  }
  return false;
}

// Cohen-Sutherland outcode against the pick rectangle.
int OutCode(double x, double y, const int32_t* r) {
  // Bit 1 is left of the rectangle, 2 right, 4 below its smallest y and 8 above its largest.
  // Points on an edge get 0 and count as inside.
  int c = 0;
  if (x < r[0]) c |= 1;
  if (x > r[2]) c |= 2;
  if (y < r[1]) c |= 4;
  if (y > r[3]) c |= 8;
  return c;
}

// Moves an outer end onto an edge until the line is accepted or rejected. For the rectangle 0, 0,
// 10, 10 and the line from (-5, 5) to (5, 5), the first end has code 1 and moves to (0, 5); both
// codes are then 0, a hit.
bool SegmentHits(double x1, double y1, double x2, double y2, const int32_t* r) {
  int c1 = OutCode(x1, y1, r), c2 = OutCode(x2, y2, r);
  // Rounding could leave a moved end just outside again, so the number of turns is bounded.
  for (int guard = 0; guard < 8; ++guard) {
    if (!(c1 | c2)) return true;
    if (c1 & c2) return false;
    int c = c1 ? c1 : c2;
    double x = 0, y = 0;
    // The divisions cannot meet a zero: the ends share no outside bit here, so the end with this
    // bit and the other one differ in that coordinate.
    if (c & 8) {
      x = x1 + (x2 - x1) * (r[3] - y1) / (y2 - y1);
      y = r[3];
    } else if (c & 4) {
      x = x1 + (x2 - x1) * (r[1] - y1) / (y2 - y1);
      y = r[1];
    } else if (c & 2) {
      y = y1 + (y2 - y1) * (r[2] - x1) / (x2 - x1);
      x = r[2];
    } else {
      y = y1 + (y2 - y1) * (r[0] - x1) / (x2 - x1);
      x = r[0];
    }
    if (c == c1) {
      x1 = x;
      y1 = y;
      c1 = OutCode(x1, y1, r);
    } else {
      x2 = x;
      y2 = y;
      c2 = OutCode(x2, y2, r);
    }
  }
  return false;
}

bool RecordHits(const QoTGxPickRecord* rec, const int32_t* r) {
  // Both corners lying beyond the same side means that the boxes do not touch, a cheap test before
  // the lines are tried.
  if (OutCode(rec->xmin, rec->ymin, r) & OutCode(rec->xmax, rec->ymax, r)) return false;
  // A record without points is hit by its box alone.
  if (!rec->points || rec->count <= 0) return true;
  if (rec->count == 1) return !OutCode(rec->points[0], rec->points[1], r);
  for (int32_t i = 0; i + 1 < rec->count; ++i)
    if (SegmentHits(rec->points[2 * i], rec->points[2 * i + 1], rec->points[2 * i + 2],
                    rec->points[2 * i + 3], r))
      return true;
  return false;
}

}  // namespace

void QoGxElemFree(QoTGxElement* elem) {
  if (!elem) return;
  FreeData(elem->type, elem->data);
  QoErr e;
  QoMMemFree(elem, e);
}

// Frees the record and what it owns, but does not take it out of the tree or the id maps. Callers
// do that first, otherwise those would keep a dangling pointer.
void QoGxSegFreeRecord(QoTGxSegment* seg) {
  if (!seg) return;
  ++g_treeMarks;
  // Comes before anything is freed, as the device's notes of this segment have to go while the
  // pointer is still good.
  QoGxDeviceForgetSegment(seg);
  FreeElements(seg);
  QoErr e;
  QoUtListDelete(seg->pickList, e);
  QoMMemFree(seg, e);
}

int32_t QoGxSegNewId() { return g_nextId++; }

void QoGxSetSegDynamicMode(int32_t flag) { Win()->dynamicMode = flag; }
int32_t QoGxGetSegDynamicMode() { return Win()->dynamicMode; }
void QoGxSetSegSharedMode(int32_t flag) { Win()->sharedMode = flag; }
int32_t QoGxGetSegSharedMode() { return Win()->sharedMode; }

int32_t QoGxSharedRootSegId() {
  QoTGxDevice* d = Dev();
  // The id alone does not prove that the root still exists, so the map is asked too.
  if (d->sharedRootId && d->shared.count(d->sharedRootId)) return d->sharedRootId;
  QoTGxWindow* w = Win();
  d->hasShared = 1;
  int32_t savedDynamic = w->dynamicMode;
  w->sharedMode = 1;
  // The root must be shared and static whatever modes the window is in, as Create reads them.
  // Dynamic mode is restored afterwards; shared mode is off on return, so a caller that needs it
  // on saves it.
  w->dynamicMode = 0;
  g_makingRoot = true;
  int32_t id = QoGxSegNewId();
  if (Create(id)) d->sharedRootId = id;
  g_makingRoot = false;
  w->dynamicMode = savedDynamic;
  w->sharedMode = 0;
  return d->sharedRootId;
}

// The window's own segments come before shared ones, so a local id hides an equal shared id. A
// null window means the current one.
QoTGxSegment* QoGxSegFind(QoTGxWindow* w, int32_t id) {
  if (!w) w = Win();
  auto it = w->local.find(id);
  if (it != w->local.end()) return it->second;
  QoTGxDevice* d = Dev();
  auto s = d->shared.find(id);
  return s != d->shared.end() ? s->second : nullptr;
}

QoTGxSegment* QoGxSegFindOrCreate(int32_t id) {
  QoTGxSegment* s = QoGxSegFind(Win(), id);
  return s ? s : Create(id);
}

void QoGxSetSegFillsWait(int32_t flag) { g_fillsWait = flag != 0; }
int32_t QoGxSegFillsWait() { return g_fillsWait ? 1 : 0; }

void QoGxSegFill(int32_t id, std::function<void()> fill) {
  if (!fill) return;
  // With waiting switched off, the fill simply runs now.
  if (!g_fillsWait) return fill();
  auto& [given, fills] = Waiting()[id];
  // Only the first fill of a segment takes a number; later ones join it and run at the same place
  // in the order.
  if (fills.empty()) given = ++g_fillsGiven;
  fills.push_back(std::move(fill));
}

void QoGxSegRunWaitingFills() {
  auto& waiting = Waiting();
  if (waiting.empty()) return;
  // The order is copied out first because running a fill changes the map. A fill that is given for
  // another segment meanwhile waits for the next call, unless that segment is opened before.
  std::vector<std::pair<uint64_t, int32_t>> order;
  order.reserve(waiting.size());
  for (const auto& [id, f] : waiting) order.emplace_back(f.first, id);
  std::sort(order.begin(), order.end());
  QoTGxWindow* w = Win();
  // Fills open segments and may switch modes. The caller can be in the middle of building, so its
  // open segment and modes are put back at the end.
  QoTGxSegment* const open = w->open;
  const int32_t shared = w->sharedMode, dynamic = w->dynamicMode;
  // a fill whose segment has gone since is dropped with it
  for (const auto& [given, id] : order)
    if (QoGxSegFind(w, id))
      RunWaiting(id);
    else
      waiting.erase(id);
  w->open = open;
  w->sharedMode = shared;
  w->dynamicMode = dynamic;
}

int32_t QoGxSegWaitingFills() { return static_cast<int32_t>(Waiting().size()); }

void QoGxSegDropWaitingFills() { Waiting().clear(); }

QoTGxSegment* QoGxSegOpen(int32_t id) {
  // Contents still waiting are made first, so that what the caller adds now comes after them, as
  // it would without waiting.
  RunWaiting(id);
  QoTGxSegment* s = QoGxSegFindOrCreate(id);
  Win()->open = s;
  return s;
}

QoTGxSegment* QoGxSegClose(int32_t id) {
  QoTGxWindow* w = Win();
  QoTGxSegment* s = QoGxSegFind(w, id);
  if (s && w->open == s) {
    w->open = nullptr;
    // Spare elements that the rebuild did not take are freed here: if a recycled segment had three
    // markers and now has two, the third goes.
    FreeSpare(s);
  }
  return s;
}

void QoGxSegClear(int32_t id) {
  QoTGxWindow* w = Win();
  QoTGxSegment* s = QoGxSegFind(w, id);
  if (!s) return;
  int32_t saved = w->sharedMode;
  // Shared mode follows the segment for the time of the call. A shared segment can then be
  // cleared, while under a local one shared children survive.
  w->sharedMode = s->shared;
  InnerClear(s);
  w->sharedMode = saved;
}

void QoGxSegRecycle(int32_t id) {
  QoTGxWindow* w = Win();
  QoTGxSegment* s = QoGxSegFind(w, id);
  if (!s) return;
  int32_t saved = w->sharedMode;
  w->sharedMode = s->shared;
  // Only elements that exist replace the spare ones, so recycling twice in a row keeps the storage
  // of the first time.
  if (s->elements && s->elements->first) {
    // the elements drawn last become the storage (older spare ones are not needed)
    FreeSpare(s);
    s->spare = s->elements->first;
    s->elements->first = s->elements->last = nullptr;
  }
  // the children go as with a clear; the spare elements and the empty list stay
  QoTGxElement* spare = s->spare;
  QoTGxElemList* list = s->elements;
  // Hidden from InnerClear, which would free both, and put back after it.
  s->spare = nullptr;
  s->elements = nullptr;
  InnerClear(s);
  s->spare = spare;
  s->elements = list;
  w->sharedMode = saved;
}

void QoGxSegDelete(int32_t id) {
  QoTGxWindow* w = Win();
  QoTGxSegment* s = QoGxSegFind(w, id);
  if (!s) return;
  int32_t saved = w->sharedMode;
  w->sharedMode = s->shared;
  // Otherwise the next builder would write into freed memory.
  if (w->open == s) w->open = nullptr;
  InnerDelete(s);
  w->sharedMode = saved;
}

// Makes segments that are missing and hangs the child in as the last one, so it is drawn after its
// siblings. A segment has one parent: adding it elsewhere moves it, and adding it again to the
// same parent puts it at the end.
void QoGxSegAddChild(int32_t parentId, int32_t childId) {
  QoTGxWindow* w = Win();
  QoTGxSegment* p = QoGxSegFindOrCreate(parentId);
  QoTGxSegment* c = QoGxSegFindOrCreate(childId);
  if (!p || !c || p == c) return;
  if (p->shared && !c->shared) {
    // a shared parent is shown in every window: its children must be too
    Unlink(c);
    // The local segment is replaced by a new, empty shared one with the same id. Its elements are
    // lost, and pointers to it are no longer good, so it has to be shared before it is filled.
    w->local.erase(childId);
    if (w->open == c) w->open = nullptr;
    QoGxSegFreeRecord(c);
    int32_t saved = w->sharedMode;
    w->sharedMode = 1;
    c = Create(childId);
    w->sharedMode = saved;
    if (!c) return;
  }
  Unlink(c);
  c->prev = p->lastChild;
  (p->lastChild ? p->lastChild->next : p->firstChild) = c;
  p->lastChild = c;
  c->parent = p;
  ++g_treeMarks;
  Mark(p);
}

void QoGxSegSetVisible(int32_t id, int32_t flag) {
  QoTGxSegment* s = QoGxSegFind(Win(), id);
  if (!s || s->visible == flag) return;
  s->visible = flag;
  // The kept list of dynamic segments holds visible ones only, so it must be collected anew.
  ++g_treeMarks;
}

void QoGxSegSetModified(int32_t id, int32_t flag) {
  if (QoTGxSegment* s = QoGxSegFind(Win(), id)) {
    if (flag)
      Mark(s);
    else
      s->modified = 0;
  }
}

void QoGxSegSetPickHandler(int32_t id, const QoTGxPickHandler* handler) {
  QoTGxSegment* s = QoGxSegFind(Win(), id);
  if (!s) return;
  // Function and data are copied out of the handler, so the caller need not keep it. A null
  // handler ends picking for the segment.
  s->pickFn = handler ? handler->fn : nullptr;
  s->pickData = handler ? handler->data : 0;
}

namespace {

// Hands a segment's elements to the walk's function and keeps what its renderers left for
// picking.
void WalkOne(QoTGxWindow* w, QoTGxSegment* seg, QoTGxWalkFn fn, QoWord data) {
  QoErr e;
  // The list must exist before the elements are drawn, because QoGxAddPickRecord drops records
  // when there is none.
  if (seg->pickFn) {
    if (seg->pickList)
      QoUtListClear(seg->pickList, e);
    else
      seg->pickList = QoUtListCreate(FreePickRecord, nullptr, QO_LIST_APPEND, e);
  }
  // This is how the primitives know which segment their pick records belong to. It is valid only
  // during the loop below.
  w->drawing = seg;
  if (seg->elements && seg->elements->first) ++w->segmentsWalked;
  for (QoTGxElement* el = seg->elements ? seg->elements->first : nullptr; el; el = el->next)
    if (fn) fn(seg, el, data);
  w->drawing = nullptr;
  // A shared segment keeps its flag, since other windows have still to draw the change.
  if (!seg->shared) seg->modified = 0;
  if (seg->pickList && seg->pickList->count > 0 && w->currentPicks) {
    QoTGxPickGroup* g = QoGxPickGroupNew();
    if (g) {
      g->seg = seg;
      g->records = seg->pickList;
      // The records now belong to the group; without this the next walk would clear a list that
      // picking still reads.
      seg->pickList = nullptr;
      QoUtListAddEntry(g, w->currentPicks, e);
      QoGxPickGroupLink(g, w->currentPicks);
    }
  }
}

// The visible dynamic segments of the siblings from seg on and below them, in walk order.
void CollectDynamic(QoTGxWindow* w, QoTGxSegment* seg, std::vector<QoTGxSegment*>& out) {
  for (; seg; seg = seg->next) {
    ++w->segmentsVisited;
    // Hiding a segment hides everything below it as well.
    if (!seg->visible) continue;
    if (!seg->isStatic) out.push_back(seg);
    CollectDynamic(w, seg->firstChild, out);
  }
}

}  // namespace

// Visits the segment, its later siblings and all their visible children, each parent before its
// children. To walk one tree only, the caller cuts the root's next pointer, as QoGxPaint does. The
// repeated call for waiting fills costs little, since it returns at once when there are none.
void QoGxSegWalk(QoTGxSegment* seg, int32_t mode, QoTGxWalkFn fn, QoWord data) {
  QoGxSegRunWaitingFills();
  QoTGxWindow* w = Win();
  for (; seg; seg = seg->next) {
    ++w->segmentsVisited;
    if (!seg->visible) continue;
    bool selected = mode == QO_GX_WALK_ALL || (mode == QO_GX_WALK_STATIC && seg->isStatic) ||
                    (mode == QO_GX_WALK_DYNAMIC && !seg->isStatic);
    if (selected) WalkOne(w, seg, fn, data);
    QoGxSegWalk(seg->firstChild, mode, fn, data);
  }
}

void QoGxSegWalkDynamic(QoTGxSegment* root, QoTGxWalkFn fn, QoWord data) {
  QoGxSegRunWaitingFills();
  QoTGxWindow* w = Win();
  if (!root) return;
  // While the root is the same and the shape of the tree has not changed, the list collected
  // before is used, and thousands of static segments need no visit. A change in elements alone
  // does not count, as it leaves the list right.
  if (w->dynamicRoot != root || w->dynamicMarks != g_treeMarks) {
    w->dynamicSegs.clear();
    QoTGxSegment* savedNext = root->next;
    root->next = nullptr;
    CollectDynamic(w, root, w->dynamicSegs);
    root->next = savedNext;
    w->dynamicRoot = root;
    w->dynamicMarks = g_treeMarks;
  } else {
    w->segmentsVisited += int64_t(w->dynamicSegs.size());
  }
  for (QoTGxSegment* seg : w->dynamicSegs) WalkOne(w, seg, fn, data);
}

// The cheap answers come first: a forced redraw, then a root already found clean with no static
// change counted since. Only then is the tree searched, and a clean result is remembered for the
// next paint.
int32_t QoGxSegNeedsRedraw(QoTGxSegment* seg, int32_t withSiblings) {
  QoGxSegRunWaitingFills();
  QoTGxWindow* w = Win();
  if (w->forceRedraw) return 1;
  // found clean, and no static segment changed since
  if (!withSiblings && seg && seg == w->cleanRoot && w->cleanMarks == g_staticMarks) return 0;
  const bool needed = TreeNeedsRedraw(seg, withSiblings != 0);
  // Not remembered when siblings were included, because the note stands for one root alone.
  if (!needed && !withSiblings) w->cleanRoot = seg, w->cleanMarks = g_staticMarks;
  return needed ? 1 : 0;
}

uint64_t QoGxSegStaticMarks() { return g_staticMarks; }

// Also clears the siblings after the segment and everything below them. The static count may stay
// as it is, for a tree that was clean remains so.
void QoGxSegClearModified(QoTGxSegment* seg) {
  for (; seg; seg = seg->next) {
    seg->modified = 0;
    QoGxSegClearModified(seg->firstChild);
  }
}

QoTGxSegment* QoGxSegDrawing() { return Win()->drawing; }

void QoGxSegRedraw(int32_t id) { QoGxPaint(Win(), id); }

void QoGxAddPickRecord(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax,
                       const int32_t* points, int32_t count) {
  QoTGxSegment* s = Win()->drawing;
  if (!s || !s->pickFn || !s->pickList) return;
  QoErr e;
  QoTGxPickRecord* r = nullptr;
  if (!g_spareRecords.empty()) {
    // A record taken from the spares still holds old values; the assignment below overwrites them
    // all.
    r = g_spareRecords.back();
    g_spareRecords.pop_back();
  } else {
    r = QoMMemNew<QoTGxPickRecord>(e);
  }
  if (!r) return;
  *r = {xmin, ymin, xmax, ymax, 0, nullptr};
  if (points && count > 0) {
    // The points are copied because they usually lie in the shared point buffer, which the next
    // primitive overwrites. If memory runs out, the record stays with its box and is picked by
    // that.
    r->points = static_cast<int32_t*>(
        QoMMemAllocNoZero(2 * static_cast<size_t>(count), sizeof(int32_t), e));
    if (r->points) {
      std::memcpy(r->points, points, 2 * sizeof(int32_t) * static_cast<size_t>(count));
      r->count = count;
    }
  }
  QoUtListAddEntry(r, s->pickList, e);
}

// Tests the stored records against the window's pick rectangle and asks the handler of each group
// hit. Returns one word for each of them in a block from the library's allocator, which the caller
// frees. With no hit the result is null, the count 0 and err stays 0.
QoWord* QoGxPick(const QoTGxMapPoint* point, int32_t* count, QoErr& err) {
  err = 0;
  if (count) *count = 0;
  QoTGxWindow* w = Win();
  std::vector<QoWord> words;
  QoErr e;
  // Dynamic segments lie on top in the picture, so their answers come first.
  for (QoTList* groups : {w->dynamicPicks, w->staticPicks}) {
    for (int32_t i = 1; groups && i <= groups->count; ++i) {
      auto* g = static_cast<QoTGxPickGroup*>(QoUtListGetNthEntry(i, groups, e));
      if (!g || !g->seg) continue;
      w->hit = 0;
      // Stops at the first record hit, so a segment with many lines under the pointer answers once
      // for the group.
      for (int32_t k = 1; g->records && k <= g->records->count && !w->hit; ++k) {
        auto* rec = static_cast<QoTGxPickRecord*>(QoUtListGetNthEntry(k, g->records, e));
        if (rec && RecordHits(rec, w->pickRect)) w->hit = 1;
      }
      if (w->hit && g->seg->pickFn) {
        QoTGxPickArg arg{g->seg->id, point ? *point : QoTGxMapPoint{}};
        g->seg->pickFn(&arg, g->seg->pickData);
        words.push_back(arg.word);
      }
    }
  }
  if (words.empty()) return nullptr;
  auto* out = static_cast<QoWord*>(QoMMemAlloc(words.size(), sizeof(QoWord), err));
  if (!out) return nullptr;
  std::memcpy(out, words.data(), words.size() * sizeof(QoWord));
  if (count) *count = static_cast<int32_t>(words.size());
  return out;
}

// ---- builders
QoTGxElement* QoGxAddPolyline(const double* x, const double* y, int32_t count) {
  return AddSplitPolyline(x, y, count, 0);
}
QoTGxElement* QoGxAddPixelPolyline(const double* x, const double* y, int32_t count) {
  return AddSplitPolyline(x, y, count, 1);
}

QoTList* QoGxPolylineListNew(QoErr& err) {
  return QoUtListCreate(FreePolyline, nullptr, QO_LIST_APPEND, err);
}

// Copies the points, so the caller keeps its arrays. Null arrays or an empty count add nothing.
void QoGxPolylineListAdd(const double* x, const double* y, int32_t count, QoTList* lines) {
  if (!lines || !x || !y || count <= 0) return;
  QoErr e;
  auto* p = QoMMemNew<QoTGxPolyline>(e);
  if (!p) return;
  p->x = CopyDoubles(x, count);
  p->y = CopyDoubles(y, count);
  p->count = count;
  QoUtListAddEntry(p, lines, e);
}

QoTGxElement* QoGxAddPolylineList(QoTList* lines) {
  auto* r = NewRec<QoTGxPolyListRec>("GPLG");
  if (!r) return nullptr;
  r->lines = lines;
  // The list belongs to the element from here on and is deleted with it.
  return Append(QO_GX_GPLG, r);
}

QoTGxElement* QoGxAddPolygon(const double* x, const double* y, int32_t count) {
  // Polygons are not split as polylines are, since pieces would not enclose the same area;
  // QoGxDrawPolygon cuts long ones at the buffer's size.
  return AddPoly(QO_GX_GPGN, "GPGN", x, y, count, 0);
}
QoTGxElement* QoGxAddPixelPolygon(const double* x, const double* y, int32_t count) {
  return AddPoly(QO_GX_GPGN, "GPGN", x, y, count, 1);
}

QoTGxElement* QoGxAddMarker(double x, double y, int32_t style) {
  // a recycled segment's marker is rewritten in place: animation allocates nothing
  if (QoTGxElement* el = Reuse(QO_GX_GMRK)) {
    auto* r = static_cast<QoTGxMarkerRec*>(el->data);
    r->style = style;
    r->x = x;
    r->y = y;
    return el;
  }
  auto* r = NewRec<QoTGxMarkerRec>("GMRK");
  if (!r) return nullptr;
  r->style = style;
  r->x = x;
  r->y = y;
  return Append(QO_GX_GMRK, r);
}

QoTGxElement* QoGxAddText(double x, double y, const char* text) {
  return AddTextRec(x, y, text, 0, 0);
}
QoTGxElement* QoGxAddTextEx(double x, double y, const char* text, int32_t placement) {
  return AddTextRec(x, y, text, placement, 0);
}
QoTGxElement* QoGxAddPixelText(double x, double y, const char* text) {
  return AddTextRec(x, y, text, 0, 1);
}
QoTGxElement* QoGxAddPixelTextEx(double x, double y, const char* text, int32_t placement) {
  return AddTextRec(x, y, text, placement, 1);
}

QoTGxElement* QoGxAddTextList(const QoTGxTextEntry* entries, int32_t count, int32_t font) {
  auto* r = NewRec<QoTGxTextListRec>("GTXL");
  if (!r) return nullptr;
  r->font = font;
  QoErr e;
  if (entries && count > 0) {
    r->entries = static_cast<QoTGxTextEntry*>(
        QoMMemAlloc(static_cast<size_t>(count), sizeof(QoTGxTextEntry), e));
    if (r->entries) {
      // Set only once the array exists, so drawing and freeing never loop over a missing one.
      r->count = count;
      for (int32_t i = 0; i < count; ++i) {
        r->entries[i] = entries[i];
        // Replaces the caller's pointer that the line above copied; FreeData frees each text, so
        // the element must own its own.
        r->entries[i].text = CopyText(entries[i].text);
      }
    }
  }
  return Append(QO_GX_GTXL, r);
}

QoTGxElement* QoGxAddMapMarker(QoTAsCentBody* body, const QoTGxLatLon* latLon, const double* pos,
                               QoWord frame, int32_t usePos, int32_t style) {
  return AddMapMarkerRec(body, latLon, pos, frame, usePos, style, 0);
}
QoTGxElement* QoGxAddMapMarkerGlobe(QoTAsCentBody* body, const QoTGxLatLon* latLon,
                                    const double* pos, QoWord frame, int32_t style) {
  // A latitude and longitude win over the vector, which is dropped when both are given. The vector
  // is not moved to the surface for globe markers.
  return AddMapMarkerRec(body, latLon, latLon ? nullptr : pos, frame, 0, style, 1);
}
QoTGxElement* QoGxAddMapLabel(QoTAsCentBody* body, const QoTGxLatLon* latLon, const double* pos,
                              QoWord frame, int32_t usePos, const char* text, int32_t placement) {
  return AddMapTextRec(body, latLon, pos, frame, usePos, text, placement, 0);
}
QoTGxElement* QoGxAddMapLabelGlobeEx(QoTAsCentBody* body, const QoTGxLatLon* latLon,
                                     const double* pos, QoWord frame, const char* text,
                                     int32_t placement) {
  return AddMapTextRec(body, latLon, latLon ? nullptr : pos, frame, 0, text, placement, 1);
}

QoTGxElement* QoGxAddMapPolygonElem(double* first, double* second, double* third, int32_t count,
                                    QoWord value, const QoTGxLatLon* latLon, const double* pos,
                                    QoWord last) {
  auto* r = NewRec<QoTGxMapPolygonRec>("GMPG");
  QoErr e;
  // The three arrays are taken over, not copied, so they are freed even when no record could be
  // made. Append does the same when it fails.
  if (!r) {
    QoMMemFree(first, e);
    QoMMemFree(second, e);
    QoMMemFree(third, e);
    return nullptr;
  }
  r->value = value;
  r->xmin = r->ymin = 1e9f;
  r->xmax = r->ymax = -1e9f;
  r->count = count;
  r->first = first;
  r->second = second;
  r->third = third;
  if (pos) {
    r->hasPos = 1;
    std::memcpy(r->pos, pos, sizeof r->pos);
  }
  if (latLon) {
    r->hasLatLon = 1;
    r->lat = latLon->lat * kDeg;
    r->lon = latLon->lon * kDeg;
  }
  r->last = last;
  return Append(QO_GX_GMPG, r);
}

QoTGxElement* QoGxAddMapLineElem(const double* lat, const double* lon, const double* fixed,
                                 int32_t count, int32_t flags) {
  // The fixed positions are enough alone; without them both angle arrays are needed.
  if (count <= 0 || (!fixed && (!lat || !lon))) return nullptr;
  QoTGxMapLineRec* r = NewMapLine(lat, lon, fixed, count);
  if (!r) return nullptr;
  r->fixedFlag = flags;
  return Append(QO_GX_GMLN, r);
}

QoTGxElement* QoGxAddMapLineSegElem(const double* fixed, int32_t count, QoWord value1,
                                    QoWord value2, QoWord last) {
  if (!fixed || count <= 0) return nullptr;
  QoTGxMapLineRec* r = NewMapLine(nullptr, nullptr, fixed, count);
  if (!r) return nullptr;
  // Set because such a line has fixed positions only and no angles.
  r->fixedFlag = 1;
  r->value1 = value1;
  r->value2 = value2;
  r->last = last;
  return Append(QO_GX_GMLN, r);
}

// Takes over the four arrays, any of which may be null, and frees them if the record cannot be
// made. The record belongs to no segment until QoGxAppendMapLine is called.
QoTGxMapLineRec* QoGxMapLineElemNew(int32_t count, double* fixed, double* lat, double* lon,
                                    double* alt, int32_t style) {
  auto* r = NewRec<QoTGxMapLineRec>("GMLN");
  if (!r) {
    QoErr e;
    for (double* a : {fixed, lat, lon, alt}) QoMMemFree(a, e);
    return nullptr;
  }
  r->count = count;
  r->fixed = fixed, r->lat = lat, r->lon = lon, r->alt = alt;
  r->xmin = r->ymin = 1e9f;
  r->xmax = r->ymax = -1e9f;
  r->style = style;
  return r;
}

void QoGxMapLineElemFree(void* rec, QoErr& err) {
  err = 0;
  if (!rec) return;
  // The pointer comes untyped, so the code at its head is checked. Anything else is reported and
  // left alone rather than freed as a map line.
  if (static_cast<QoTGxMapLineRec*>(rec)->code != QoGxCode("GMLN")) {
    err = QO_GX_ERR;
    QoErr e;
    QoUtErrorPost(err, "QoGxSeg", __LINE__, 0, e);
    return;
  }
  FreeMapLine(rec, err);
}

QoTGxElement* QoGxAppendMapLine(QoTGxMapLineRec* rec) {
  // Hands the record over. With no segment open it is freed and null comes back, so it must not be
  // used again.
  return rec ? Append(QO_GX_GMLN, rec) : nullptr;
}

QoTGxElement* QoGxAddMapLineGroupElem(QoTList* lines) {
  auto* r = NewRec<QoTGxMapLineGroupRec>("GMLG");
  if (!r) return nullptr;
  // The entries are map lines with arrays of their own; the list has to free these too, however
  // the caller created it.
  if (lines) lines->freeFn = FreeMapLine;
  r->lines = lines;
  return Append(QO_GX_GMLG, r);
}

// The four colour calls make the same element: there is one current colour, so a marker colour
// also holds for the lines and texts that follow.
QoTGxElement* QoGxSetLineColor(int32_t index) { return AddInt(QO_GX_GCOL, "GCOL", index); }
QoTGxElement* QoGxSetMarkerColor(int32_t index) { return AddInt(QO_GX_GCOL, "GCOL", index); }
QoTGxElement* QoGxSetFillColor(int32_t index) { return AddInt(QO_GX_GCOL, "GCOL", index); }
QoTGxElement* QoGxSetTextColor(int32_t index) { return AddInt(QO_GX_GCOL, "GCOL", index); }
QoTGxElement* QoGxSetLineStyle(int32_t index) { return AddInt(QO_GX_GLNS, "GLNS", index); }
QoTGxElement* QoGxSetFillStyle(int32_t index) { return AddInt(QO_GX_GFIS, "GFIS", index); }
QoTGxElement* QoGxSetHighlight(int32_t flag) { return AddInt(QO_GX_GHLS, "GHLS", flag); }
QoTGxElement* QoGxSetLineWidth(double width) {
  if (QoTGxElement* el = Reuse(QO_GX_GLNW)) {
    // Kept as a fraction; rounding to pixels happens when the element is drawn.
    static_cast<QoTGxFloatRec*>(el->data)->value = static_cast<float>(width);
    return el;
  }
  auto* r = NewRec<QoTGxFloatRec>("GLNW");
  if (!r) return nullptr;
  r->value = static_cast<float>(width);
  return Append(QO_GX_GLNW, r);
}

QoTGxElement* QoGxAddOrbitLine(QoTAsCentBody* body, const double* fixed, const double* times,
                               int32_t count, int32_t frame, int32_t flags, int32_t limit) {
  // These two frames need the body for the conversion below, so without one nothing is added.
  const bool inertial = frame == 1 || frame == 3;
  if (!fixed || !times || count < 2 || (inertial && !body)) return nullptr;
  auto* r = NewRec<QoTGxOrbitLineRec>("GORB");
  if (!r) return nullptr;
  r->count = count;
  r->frame = frame;
  r->flags = flags;
  r->limit = limit;
  r->times = CopyDoubles(times, count);
  r->points = CopyDoubles(fixed, 3 * count);
  if (!r->times || !r->points) {
    FreeData(QO_GX_GORB, r);
    return nullptr;
  }
  if (inertial) {
    for (int32_t i = 0; i < count; ++i) {
      QoErr e = 0;
      double out[3];
      // Each point is turned with its own time, as the body rotates along the line. One failure
      // discards the whole element, so no line mixes the two frames.
      QoAsCbFixedToInertial1Pt(body, fixed + 3 * i, nullptr, times[i], out, nullptr, e);
      if (e) {
        FreeData(QO_GX_GORB, r);
        return nullptr;
      }
      std::memcpy(r->points + 3 * i, out, sizeof out);
    }
    r->inertial = 1;
  }
  return Append(QO_GX_GORB, r);
}

// Joins lines whose ends lie closer than the tolerance. It takes the first line left, lengthens it
// with whatever fits at either end, and moves it to the output when nothing more does. The input
// list is used up and the caller's pointer set to the new one.
void QoGxPolylinesJoin(QoTList** lines, double tolerance, QoErr& err) {
  err = 0;
  if (!lines || !*lines) {
    err = QO_GX_ERR;
    return;
  }
  QoTList* in = *lines;
  QoTList* out = QoGxPolylineListNew(err);
  if (!out) return;
  QoErr e;
  // Distances are compared squared, which saves the root. The test is strictly less, so a
  // tolerance of 0 joins nothing.
  double tol2 = tolerance * tolerance;
  auto d2 = [](double x1, double y1, double x2, double y2) {
    return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
  };
  while (in->count > 0) {
    auto* a = static_cast<QoTGxPolyline*>(QoUtListRemoveNthEntry(1, in, e));
    bool joined = true;
    while (joined) {
      joined = false;
      for (int32_t i = 1; i <= in->count; ++i) {
        auto* b = static_cast<QoTGxPolyline*>(QoUtListGetNthEntry(i, in, e));
        int na = a->count, nb = b->count;
        std::vector<double> x, y;
        // Appends a line forwards or backwards and can leave out its first point, which is the
        // joint already present from the other line.
        auto push = [&](const QoTGxPolyline* p, bool rev, bool skipFirst) {
          for (int k = skipFirst ? 1 : 0; k < p->count; ++k) {
            int j = rev ? p->count - 1 - k : k;
            x.push_back(p->x[j]);
            y.push_back(p->y[j]);
          }
        };
        // Four cases, by which ends meet. Lines (0, 0), (1, 0) and (1, 0), (2, 0) fit end to start
        // and give three points; where two starts or two ends meet, the second line is turned
        // round.
        if (d2(a->x[na - 1], a->y[na - 1], b->x[0], b->y[0]) < tol2) {
          push(a, false, false);
          push(b, false, true);
        } else if (d2(a->x[0], a->y[0], b->x[nb - 1], b->y[nb - 1]) < tol2) {
          push(b, false, false);
          push(a, false, true);
        } else if (d2(a->x[0], a->y[0], b->x[0], b->y[0]) < tol2) {
          push(b, true, false);
          push(a, false, true);
        } else if (d2(a->x[na - 1], a->y[na - 1], b->x[nb - 1], b->y[nb - 1]) < tol2) {
          push(a, false, false);
          push(b, true, true);
        } else {
          continue;
        }
        // Only now, as its points were copied into x and y above.
        QoUtListDeleteNthEntry(i, in, e);
        QoMMemFree(a->x, e);
        QoMMemFree(a->y, e);
        a->count = static_cast<int32_t>(x.size());
        a->x = CopyDoubles(x.data(), a->count);
        a->y = CopyDoubles(y.data(), a->count);
        // The line has a new end, so the search starts again from the first entry: one passed over
        // before may fit now.
        joined = true;
        break;
      }
    }
    QoUtListAddEntry(a, out, e);
  }
  QoUtListDelete(in, e);
  *lines = out;
}

int32_t QoGxNextDefaultColor() {
  // Runs from 1 to the count and round again: with 8 colours, 8 is followed by 8 % 8 + 1 = 1. A
  // count of 0 or less gives 1 each time and avoids a division by zero.
  g_colorCurrent = (g_colorCount > 0 ? g_colorCurrent % g_colorCount : 0) + 1;
  return g_colorCurrent;
}
int32_t QoGxGetDefaultColorCount() { return g_colorCount; }
void QoGxSetDefaultColorCount(int32_t n) { g_colorCount = n; }

void QoGxPickSparesFree() {
  QoErr e;
  // The points of a spare record were freed when it was put aside, so only the record is left.
  for (QoTGxPickRecord* r : g_spareRecords) QoMMemFree(r, e);
  g_spareRecords.clear();
  g_spareRecords.shrink_to_fit();
}

void QoGxSegResetForTest() {
  g_nextId = 1;
  g_colorCurrent = 0;
  g_colorCount = 8;
}

QoTGxElement* QoGxAddImageElem(QoTGxImage* image) {
  auto* r = NewRec<QoTGxImageRec>("GIMG");
  // The image is taken over by the call, so it is freed here when no record can hold it; callers
  // do not free it after a null result.
  if (!r) {
    QoErr e;
    QoGxMaImageFree(image, e);
    return nullptr;
  }
  r->image = image;
  return Append(QO_GX_GIMG, r);
}

QoTGxElement* QoGxAddImageListElem(QoTList* images) {
  auto* r = NewRec<QoTGxImageListRec>("GIML");
  // As with a single image, the list goes with the failed call.
  if (!r) {
    QoErr e;
    QoUtListDelete(images, e);
    return nullptr;
  }
  r->images = images;
  return Append(QO_GX_GIML, r);
}
