// The grid classes Global, LatitudeBounds and LongitudeLine: their records, file lines
// and region layouts, and the registration of all four classes.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.5707963267948966;
// Angles in the class records and in the layout code are radians. Degrees appear in the file lines
// and as the default for displayed text, so the readers multiply by kDeg and the writers by
// kRadToDeg.
constexpr double kDeg = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr char kSource[] = "QoCvGridClass";

// The class is recognised by its registered name, which must stay in step with
// QoCvRegisterGridClasses. A definition without a class or a class name counts as not global, so
// the generator then takes the bounds path.
bool IsGlobal(const QoTCvDefinition* d) {
  return d->grid.gridClass && d->grid.gridClass->name &&
         std::strcmp(d->grid.gridClass->name, "Global") == 0;
}

// Builds a region with four corners stored as latitude, longitude pairs, running upper lon1, upper
// lon2, lower lon2, lower lon1. The caller owns the result and gets null if either allocation
// fails.
QoTCvRegion* CellRegion(double lower, double upper, double lon1, double lon2, QoErr& err) {
  QoTCvRegion* r = QoCvNewRegion(err);
  if (!r) return nullptr;
  r->cornerCount = 4;
  r->corners = static_cast<double*>(QoMMemAlloc(8, sizeof(double), err));
  if (!r->corners) {
    // The cleanup reports into its own variable so that err keeps the allocation failure.
    QoErr e = 0;
    QoCvFreeRegion(r, e);
    return nullptr;
  }
  const double c[8] = {upper, lon1, upper, lon2, lower, lon2, lower, lon1};
  std::memcpy(r->corners, c, sizeof c);
  r->centreLat = 0.5 * (lower + upper);
  r->centreLon = 0.5 * (lon1 + lon2);
  r->minLat = lower;
  r->maxLat = upper;
  r->minLon = lon1;
  r->maxLon = lon2;
  return r;
}

// Hands the level to the region's list, which is created on first use, is sorted by level number
// and frees both a level and its point list when deleted. Do not free a level after passing it
// here.
void AddLevel(QoTCvRegion* r, QoTCvLevel* l, QoErr& err) {
  if (!r->levels)
    r->levels = QoUtListCreate(
        [](void* p, QoErr& e) {
          auto* lv = static_cast<QoTCvLevel*>(p);
          QoUtListDelete(lv->items, e);
          QoMMemFree(lv, e);
        },
        [](const void* a, const void* b) {
          const int32_t x = static_cast<const QoTCvLevel*>(a)->number;
          const int32_t y = static_cast<const QoTCvLevel*>(b)->number;
          return x < y ? -1 : x > y ? 1 : 0;
        },
        QO_LIST_SORTED, err);
  QoUtListAddEntry(l, r->levels, err);
}

// A polar cap of half-size h at the north (sign 1) or south (-1) pole.
QoTCvRegion* PolarCap(QoTCvDefinition* d, double h, int sign, QoErr& err) {
  QoTCvRegion* r = QoCvNewRegion(err);
  if (!r) return nullptr;
  // With h at 9 degrees, the north cap starts at latitude 81 and the south cap ends at -81.
  const double edge = sign > 0 ? kHalfPi - h : h - kHalfPi;
  r->centreLat = sign * kHalfPi;
  r->centreLon = 0;
  r->cornerCount = 20;
  r->corners = static_cast<double*>(QoMMemAlloc(40, sizeof(double), err));
  // The rim is twenty corners on one parallel, pi/10 or 18 degrees of longitude apart, from 0 to
  // 342 degrees. The first corner is not repeated at the end.
  for (int k = 0; r->corners && k < 20; ++k) {
    r->corners[2 * k] = edge;
    r->corners[2 * k + 1] = k * kPi / 10;
  }
  r->minLat = sign > 0 ? edge : -kHalfPi;
  r->maxLat = sign > 0 ? kHalfPi : edge;
  r->minLon = 0;
  r->maxLon = 2 * kPi;
  auto* l = QoMMemNew<QoTCvLevel>(err);
  if (!l) return r;
  l->number = 1;
  l->kind = 1;
  l->items = QoUtListCreate(QoCvFreePoint, QoCvComparePoint, QO_LIST_SORTED, err);
  // Rounds the cap's half-size to a whole number of latitude steps, then stretches the step to
  // fit. With h at 9 degrees and latRes at 3, q is 3.5, n is 3 and spacing is 3 degrees. The
  // quotient is limited before the cast because converting a double too large for int32_t is
  // undefined.
  const double q = h / d->grid.latRes + 0.5;
  const int32_t n = q > 1e6 ? 1000000 : static_cast<int32_t>(q);
  const double spacing = n > 0 ? h / n : h;
  // the pole's own cell is the cap inside the last ring, or the whole cap without rings
  QoTCvPoint* pole = QoCvNewPoint(sign * kHalfPi, 0, n >= 2 ? spacing : h, 0, err);
  if (pole) QoUtListAddEntry(pole, l->items, err);
  if (n >= 2) {
    double* edges = nullptr;
    int32_t count = 0;
    // The rings cover the cap without the pole's own cell. In the example of 9 and 3 degrees, the
    // north rings lie between 81 and 87, and the pole point takes 87 to 90. The south cap mirrors
    // this.
    const double a = sign > 0 ? edge : -kHalfPi + spacing;
    const double b = sign > 0 ? kHalfPi - spacing : edge;
    QoCvLatBandEdges(a, b, spacing, &edges, &count, err);
    for (int32_t i = 0; edges && i + 1 < count && !err; ++i) {
      // A point sits in the middle of its cell and carries the half-height and half-width, so the
      // cells of a ring meet edge to edge.
      const double lat = 0.5 * (edges[i] + edges[i + 1]);
      const double hh = 0.5 * (edges[i + 1] - edges[i]);
      double* lons = nullptr;
      int32_t nl = 0;
      QoCvLonCellEdges(lat, 0, 2 * kPi, d->grid.refCos, d->grid.lonRes, &lons, &nl, err);
      for (int32_t j = 0; lons && j + 1 < nl && !err; ++j) {
        QoTCvPoint* p = QoCvNewPoint(lat, 0.5 * (lons[j] + lons[j + 1]), hh,
                                     0.5 * (lons[j + 1] - lons[j]), err);
        if (p) QoUtListAddEntry(p, l->items, err);
      }
      QoErr e = 0;
      QoMMemFree(lons, e);
    }
    QoErr e = 0;
    QoMMemFree(edges, e);
  }
  AddLevel(r, l, err);
  return r;
}

// Takes the number after a key and returns it in radians, so 45 becomes about 0.785. If no number
// can be read, the fallback comes back unchanged, which lets callers pass the current field value
// to keep it.
double ReadDegrees(FILE* f, const std::string& key, double fallback) {
  double v = 0;
  if (!QoDbReadNumber(f, key, v)) return fallback;
  return v * kDeg;
}

// Builds the file name shown in load errors. A missing directory becomes "." and a missing
// instance name leaves just the extension.
std::string FileOf(const QoTCvGcFileArg* a) {
  QoErr e = 0;
  const char* n = a && a->path ? QoUtGetInstName(a->path, e) : nullptr;
  return std::string(a && a->dir ? a->dir : ".") + "/" + (n ? n : "") + ".cv";
}

// Reads "KEY value" pairs of a class block up to END <block>.
template <class Fn>
void ReadBlock(FILE* f, const char* block, Fn onKey) {
  // The callback gets each key in upper case and must read the value itself. An unknown key's
  // value therefore arrives as the next key, and the Load callbacks ignore it unless it matches
  // one of their names.
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      std::string next;
      // The block argument must be in upper case, since the word after END is compared in that
      // form. An END for another block is passed over together with its name, and the end of the
      // file also stops the loop.
      if (!QoDbReadWord(f, next) || QoDbUpper(next) == block) return;
      continue;
    }
    onKey(u);
  }
}

}  // namespace

// ---- Global and LatitudeBounds
void* QoCvLatBoundsNew(QoTCvDefinition*, QoErr& err) {
  auto* r = QoMMemNew<QoTCvLatBounds>(err);
  if (r) {
    // A new record spans pole to pole, and these values also remain for keys that the file leaves
    // out.
    r->minLat = -kHalfPi;
    r->maxLat = kHalfPi;
  }
  return r;
}
void QoCvLatBoundsFree(void* rec, QoErr& err) { QoMMemFree(rec, err); }
int32_t QoCvLatBoundsDiffers(const void* a, const void* b, QoErr& err) {
  err = 0;
  auto* x = static_cast<const QoTCvLatBounds*>(a);
  auto* y = static_cast<const QoTCvLatBounds*>(b);
  // Two null records are equal, while one null and one real record differ.
  if (!x || !y) return x != y;
  // Save writes six decimals of a degree, a rounding error below 1e-8 radians, so a saved and
  // reloaded record still compares equal within this tolerance.
  return std::fabs(x->minLat - y->minLat) > 1e-6 || std::fabs(x->maxLat - y->maxLat) > 1e-6;
}
void* QoCvLatBoundsCopy(const void* rec, QoErr& err) {
  auto* out = QoMMemNew<QoTCvLatBounds>(err);
  if (out && rec) *out = *static_cast<const QoTCvLatBounds*>(rec);
  return out;
}
void QoCvLatBoundsLoad(FILE* f, const QoTCvGcFileArg* a, QoErr& err) {
  err = 0;
  if (!f || !a || !a->def) return void(err = QO_ERR_DB_ARG);
  auto* r = static_cast<QoTCvLatBounds*>(a->def->gridClassRec);
  ReadBlock(f, "LATITUDEBOUNDS", [&](const std::string& u) {
    // Without a record the words are still consumed up to END, which leaves the file positioned
    // after the block.
    if (!r) return;
    if (u == "MINLATITUDE")
      r->minLat = ReadDegrees(f, u, r->minLat);
    else if (u == "MAXLATITUDE")
      r->maxLat = ReadDegrees(f, u, r->maxLat);
  });
  // Checked after the whole block because the two keys may come in either order. The negated form
  // also rejects NaN.
  if (r && !(r->maxLat > r->minLat)) {
    QoUtErrorPost(QO_CV_ERR_ARG, kSource, __LINE__, FileOf(a).c_str(),
                  "the LatitudeBounds minimum latitude is not below its maximum");
    err = QO_CV_ERR_ARG;
  }
}
void QoCvLatBoundsSave(FILE* f, const QoTCvGcFileArg* a, QoErr& err) {
  err = 0;
  auto* r = a && a->def ? static_cast<QoTCvLatBounds*>(a->def->gridClassRec) : nullptr;
  if (!f || !r) return void(err = QO_ERR_DB_ARG);
  std::fprintf(f, "        MinLatitude          %lf\n", r->minLat * kRadToDeg);
  std::fprintf(f, "        MaxLatitude          %lf\n", r->maxLat * kRadToDeg);
}

// Lays out regions in bands of latitude, then refines them level by level. Global adds a cap at
// each pole and fills the space between, while other classes fill the record's bounds, or pole to
// pole when there is no record. A null region list is created here, and an existing one is added
// to.
void QoCvLatBoundsGenerate(QoTCvDefinition* d, int32_t levels, QoErr& err) {
  err = 0;
  if (!d) return void(err = QO_CV_ERR_ARG);
  QoErr e = 0;
  if (!d->grid.regions) d->grid.regions = QoCvNewRegionList(err);
  // Must be set before PolarCap runs, because the cap's rings read refCos for their longitude
  // cells, as the region bands below do.
  d->grid.refCos = QoCvCosLat(0);
  const bool global = IsGlobal(d);
  double lo = -kHalfPi, hi = kHalfPi;
  if (!global) {
    auto* r = static_cast<QoTCvLatBounds*>(d->gridClassRec);
    if (r) {
      lo = r->minLat;
      hi = r->maxLat;
    }
    if (!(hi > lo)) return void(err = QO_CV_ERR_ARG);
    // A band narrower than one region shrinks the region size to the band. This comes before
    // QoCvChooseLevels, which receives the size by pointer and may change it, so size is read only
    // afterwards.
    if (hi - lo < d->grid.regionLatSize) d->grid.regionLatSize = hi - lo;
  }
  QoCvChooseLevels(d->grid.latRes, 3, &d->grid.regionLatSize, &d->grid.levelCount, err);
  if (err) return;
  d->grid.regionLonSize = d->grid.regionLatSize;
  const double size = d->grid.regionLatSize;
  int32_t id = 1;
  if (global) {
    for (int sign : {1, -1}) {
      // The caps take ids 1 and 2, north first, and the ordinary cells go on from 3. Each cap
      // reaches half a region from its pole, so a size of 18 degrees leaves -81 to 81 for the
      // bands.
      QoTCvRegion* cap = PolarCap(d, size / 2, sign, err);
      if (!cap) return;
      cap->id = id++;
      QoUtListAddEntry(cap, d->grid.regions, err);
    }
    lo = -kHalfPi + size / 2;
    hi = kHalfPi - size / 2;
  }
  double* edges = nullptr;
  int32_t count = 0;
  QoCvLatBandEdges(lo, hi, size, &edges, &count, err);
  if (err) return;
  // Stores the height the bands really have, which may differ from the size asked for. Caps and
  // longitude cells use the earlier value.
  d->grid.regionLatSize = (hi - lo) / (count - 1);
  for (int32_t i = 0; i + 1 < count && !err; ++i) {
    const double lower = edges[i], upper = edges[i + 1];
    double* lons = nullptr;
    int32_t nl = 0;
    QoCvLonCellEdges(0.5 * (lower + upper), 0, 2 * kPi, d->grid.refCos, d->grid.regionLonSize,
                     &lons, &nl, err);
    for (int32_t j = 0; lons && j + 1 < nl && !err; ++j) {
      QoTCvRegion* r = CellRegion(lower, upper, lons[j], lons[j + 1], err);
      if (!r) break;
      r->id = id++;
      QoUtListAddEntry(r, d->grid.regions, err);
    }
    QoMMemFree(lons, e);
  }
  QoMMemFree(edges, e);
  if (err) return;
  // A negative levels builds all the chosen levels. Zero builds none and leaves just the regions,
  // which is what QoCvLayoutCells asks for. Levels are refined in ascending order.
  const int32_t want = levels < 0 ? d->grid.levelCount : levels;
  for (int32_t L = 1; L <= want && !err; ++L) QoCvRefineLevel(d, L, err);
}

// ---- LongitudeLine
void* QoCvLonLineNew(QoTCvDefinition*, QoErr& err) {
  auto* r = QoMMemNew<QoTCvLonLine>(err);
  if (r) {
    r->minLat = -kHalfPi;
    r->maxLat = kHalfPi;
  }
  return r;
}
void QoCvLonLineFree(void* rec, QoErr& err) { QoMMemFree(rec, err); }
int32_t QoCvLonLineDiffers(const void* a, const void* b, QoErr& err) {
  err = 0;
  auto* x = static_cast<const QoTCvLonLine*>(a);
  auto* y = static_cast<const QoTCvLonLine*>(b);
  if (!x || !y) return x != y;
  return std::fabs(x->minLat - y->minLat) > 1e-6 || std::fabs(x->maxLat - y->maxLat) > 1e-6 ||
         std::fabs(x->lon - y->lon) > 1e-6;
}
void* QoCvLonLineCopy(const void* rec, QoErr& err) {
  auto* out = QoMMemNew<QoTCvLonLine>(err);
  if (out && rec) *out = *static_cast<const QoTCvLonLine*>(rec);
  return out;
}
void QoCvLonLineLoad(FILE* f, const QoTCvGcFileArg* a, QoErr& err) {
  err = 0;
  if (!f || !a || !a->def) return void(err = QO_ERR_DB_ARG);
  auto* r = static_cast<QoTCvLonLine*>(a->def->gridClassRec);
  ReadBlock(f, "LONGITUDELINE", [&](const std::string& u) {
    if (!r) return;
    if (u == "MINLATITUDE")
      r->minLat = ReadDegrees(f, u, r->minLat);
    else if (u == "MAXLATITUDE")
      r->maxLat = ReadDegrees(f, u, r->maxLat);
    else if (u == "LONGITUDE")
      r->lon = ReadDegrees(f, u, r->lon);
  });
  // a line whose ends meet has no step: its points would never reach the upper end
  if (r && !(r->minLat < r->maxLat - 1e-5)) {
    QoUtErrorPost(QO_CV_ERR_ARG, kSource, __LINE__, FileOf(a).c_str(),
                  "the LongitudeLine minimum latitude is not below its maximum");
    err = QO_CV_ERR_ARG;
  }
}
void QoCvLonLineSave(FILE* f, const QoTCvGcFileArg* a, QoErr& err) {
  err = 0;
  auto* r = a && a->def ? static_cast<QoTCvLonLine*>(a->def->gridClassRec) : nullptr;
  if (!f || !r) return void(err = QO_ERR_DB_ARG);
  std::fprintf(f, "        MinLatitude          %lf\n", r->minLat * kRadToDeg);
  std::fprintf(f, "        MaxLatitude          %lf\n", r->maxLat * kRadToDeg);
  std::fprintf(f, "        Longitude            %lf\n", r->lon * kRadToDeg);
}

// Places evenly spaced points along one meridian, held in one or two narrow strip regions. The
// level argument is unused, since a line has a single level. The record's longitude is itself
// rewritten in reduced form.
void QoCvLonLineGenerate(QoTCvDefinition* d, int32_t, QoErr& err) {
  err = 0;
  auto* rec = d ? static_cast<QoTCvLonLine*>(d->gridClassRec) : nullptr;
  if (!rec) return void(err = QO_CV_ERR_ARG);
  rec->lon = QoCvReduce2Pi(rec->lon);
  d->grid.levelCount = d->grid.builtLevel = 1;
  d->grid.regionLonSize = 0;
  // A resolution of zero means one degree. Negative and non-finite values are rejected just below.
  if (d->grid.latRes == 0) d->grid.latRes = kDeg;
  if (!(rec->minLat < rec->maxLat - 1e-5) || !(d->grid.latRes > 0) ||
      !std::isfinite(d->grid.latRes))
    return void(err = QO_CV_ERR_ARG);
  if (!d->grid.regions) d->grid.regions = QoCvNewRegionList(err);
  const double lo = rec->minLat, hi = rec->maxLat, lon = rec->lon;
  // Counts points including both ends, with a small allowance so that rounding cannot lose the
  // last one. From -90 to 90 at 1 degree gives 181 points. A 10-degree line at 4 degrees gives q
  // of about 3.5, so 3 points and a step stretched to 5.
  const double q = (hi - lo + 1e-5) / d->grid.latRes + 1;
  int32_t n = q > 1e6 ? 1000000 : static_cast<int32_t>(q);
  if (n < 3) n = 3;
  const double step = (hi - lo) / (n - 1);
  struct Strip {
    double lower, upper;
  } strips[2];
  int ns = 0;
  // Splitting at the equator keeps each strip within one hemisphere, so its outer end is the one
  // nearer a pole.
  if (lo < 0 && 0 <= hi) {
    strips[ns++] = {lo, 0};
    strips[ns++] = {0, hi};
  } else {
    strips[ns++] = {lo, hi};
  }
  // Both counters run on across the strips, so a point on the equator goes to the southern strip
  // and is not repeated in the northern one. At 1 degree from pole to pole, the strips receive 91
  // and 90 points.
  double lat = lo;
  int32_t made = 0;
  for (int s = 0; s < ns && !err; ++s) {
    QoTCvRegion* r = QoCvNewRegion(err);
    if (!r) return;
    const Strip& st = strips[s];
    // The strip reaches one degree either side of the line. These edges are not wrapped, so with
    // lon at 0 the region runs from -1 to 1 degree and minLon stays below maxLon.
    const double w = lon - kDeg, e = lon + kDeg;
    const bool northOuter = std::fabs(st.upper) >= std::fabs(st.lower);
    const double outer = northOuter ? st.upper : st.lower;
    const bool pole = std::fabs(std::fabs(outer) - kHalfPi) < 1e-12;
    // All meridians meet at the pole, so a strip that reaches it is a triangle with its tip there.
    // The corners follow the same turning direction as in CellRegion.
    r->cornerCount = pole ? 3 : 4;
    r->corners = static_cast<double*>(QoMMemAlloc(8, sizeof(double), err));
    if (r->corners) {
      if (pole && northOuter) {
        const double c[6] = {st.upper, lon, st.lower, e, st.lower, w};
        std::memcpy(r->corners, c, sizeof c);
      } else if (pole) {
        const double c[6] = {st.upper, w, st.upper, e, st.lower, lon};
        std::memcpy(r->corners, c, sizeof c);
      } else {
        const double c[8] = {st.upper, w, st.upper, e, st.lower, e, st.lower, w};
        std::memcpy(r->corners, c, sizeof c);
      }
    }
    r->centreLat = 0.5 * (st.lower + st.upper);
    r->centreLon = lon;
    r->minLat = st.lower;
    r->maxLat = st.upper;
    r->minLon = w;
    r->maxLon = e;
    r->id = s + 1;
    auto* l = QoMMemNew<QoTCvLevel>(err);
    if (!l) {
      QoErr fe = 0;
      QoCvFreeRegion(r, fe);
      return;
    }
    l->number = 1;
    l->kind = 1;
    l->latStep = step;
    l->items = QoUtListCreate(QoCvFreePoint, QoCvComparePoint, QO_LIST_SORTED, err);
    // The allowance absorbs the drift from adding step repeatedly, which could otherwise push the
    // last point just past the strip's end.
    while (made < n && lat < st.upper + 1e-5 && !err) {
      // Within 0.01 radians of a pole, about 0.57 degrees, the cell takes the full circle, a
      // half-width of pi. Elsewhere the half-width comes from the first of the cells built for
      // this latitude with a one-degree size.
      double hw = kPi;
      if (std::fabs(std::fabs(lat) - kHalfPi) >= 0.01) {
        double* edges = nullptr;
        int32_t c = 0;
        QoCvLonCellEdges(lat, 0, 2 * kPi, 1.0, kDeg, &edges, &c, err);
        if (edges && c >= 2) hw = 0.5 * (edges[1] - edges[0]);
        QoErr fe = 0;
        QoMMemFree(edges, fe);
      }
      QoTCvPoint* p = QoCvNewPoint(lat, lon, step / 2, hw, err);
      if (p) QoUtListAddEntry(p, l->items, err);
      ++made;
      lat += step;
    }
    AddLevel(r, l, err);
    QoUtListAddEntry(r, d->grid.regions, err);
  }
}

// ---- layout for custom regions
void QoCvLayoutCells(QoTCvDefinition* d, double minLat, double maxLat, QoErr& err) {
  err = 0;
  QoTCvGridClass* own = d->grid.gridClass;
  void* ownRec = d->gridClassRec;
  // Global is chosen only if both ends lie within 0.1 radians, about 5.7 degrees, of the poles.
  // Limits of -88 and 88 thus cover the whole globe and ignore the exact bounds, while -90 to 80
  // becomes a band.
  const bool band = maxLat <= kHalfPi - 0.1 || minLat >= -(kHalfPi - 0.1);
  QoTCvGridClass* tmp = QoCvCopyGridClass(band ? "LatitudeBounds" : "Global", err);
  QoTCvLatBounds rec{minLat, maxLat};
  d->grid.gridClass = tmp;
  // The record lives on this stack frame, so every path must reach the restoring lines below. An
  // early return would leave the definition pointing at dead memory.
  d->gridClassRec = &rec;
  if (tmp)
    QoCvLatBoundsGenerate(d, 0, err);
  else
    err = QO_CV_ERR_ARG;
  QoErr e = 0;
  QoCvFreeGridClassCopy(tmp, e);
  d->grid.gridClass = own;
  d->gridClassRec = ownRec;
}

void QoCvRegisterGridClasses(QoErr& err) {
  // Global registers no record functions because its generator never reads a record. Registration
  // stops at the first error, and the classes already added are not withdrawn.
  QoCvRegisterGridClass("Global", nullptr, QoCvLatBoundsGenerate, nullptr, nullptr, nullptr,
                        nullptr, nullptr, "Global", err);
  if (err) return;
  QoCvRegisterGridClass("LatitudeBounds", QoCvLatBoundsNew, QoCvLatBoundsGenerate,
                        QoCvLatBoundsFree, QoCvLatBoundsDiffers, QoCvLatBoundsCopy,
                        QoCvLatBoundsLoad, QoCvLatBoundsSave, "Latitude Bounds", err);
  if (err) return;
  QoCvRegisterGridClass("LongitudeLine", QoCvLonLineNew, QoCvLonLineGenerate, QoCvLonLineFree,
                        QoCvLonLineDiffers, QoCvLonLineCopy, QoCvLonLineLoad, QoCvLonLineSave,
                        "Longitude Line", err);
  if (err) return;
  QoCvRegisterGridClass("CustomRegions", QoCvCustGridNew, QoCvCustGridGenerate, QoCvCustGridFree,
                        QoCvCustGridDiffers, QoCvCustGridCopy, QoCvCustGridLoad, QoCvCustGridSave,
                        "Custom Regions", err);
}

// Formats a labelled angle for display. With a null path, -pi/2 under "Min. Latitude" gives "Min.
// Latitude: -90.0000 (deg)". With a path, the object's current unit set can replace both value and
// abbreviation. Text beyond 127 characters is cut off.
std::string QoCvAngleText(const char* path, const char* what, double rad) {
  QoErr e = 0;
  auto* set =
      path ? reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e)) : nullptr;
  double v = rad * kRadToDeg;
  std::string abbrev = "deg";
  if (set && !e) {
    QoErr ue = 0;
    const int32_t to = QoUtUnitsGetUnitInSet(3, set, ue);
    const int32_t from = QoUtUnitsGetInternalUnit(3, ue);
    double out = rad;
    if (!ue && to >= 0) QoUtUnitsConvert(&rad, from, &out, to, ue);
    if (!ue && std::isfinite(out)) v = out;
    char* a = QoUtUnitsGetSetAbbrev(3, set, ue);
    // Copied into the string before the buffer is freed below.
    if (a && *a) abbrev = a;
    QoErr fe = 0;
    QoMMemFree(a, fe);
  }
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s: %.4f (%s)", what, v, abbrev.c_str());
  return buf;
}

namespace {

// Packs the texts into a list in the given order and returns its pointer as a QoWord, which is 0
// if the list could not be created.
QoWord Lines(const std::vector<std::string>& lines, QoErr& err) {
  QoTList* out = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  for (const std::string& l : lines)
    if (out) QoUtListAddEntry(QoDbNewText(l, err), out, err);
  return reinterpret_cast<QoWord>(out);
}

std::string Title(const QoTCvDefinition* d) {
  return std::string(d->grid.gridClass && d->grid.gridClass->label ? d->grid.gridClass->label
                                                                   : "") +
         " Coverage";
}

QoWord LatBoundsInfo(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  auto* r = d ? static_cast<QoTCvLatBounds*>(d->gridClassRec) : nullptr;
  // The bounds come from the record, so a definition without one yields no text. TitleInfo needs
  // no record, which is why Global can use it.
  if (!r) return 0;
  return Lines({Title(d), QoCvAngleText(path, "Min. Latitude", r->minLat),
                QoCvAngleText(path, "Max. Latitude", r->maxLat)},
               err);
}
QoWord LonLineInfo(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  auto* r = d ? static_cast<QoTCvLonLine*>(d->gridClassRec) : nullptr;
  if (!r) return 0;
  return Lines(
      {Title(d), QoCvAngleText(path, "Min. Latitude", r->minLat),
       QoCvAngleText(path, "Max. Latitude", r->maxLat), QoCvAngleText(path, "Longitude", r->lon)},
      err);
}
QoWord TitleInfo(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  return d ? Lines({Title(d)}, err) : 0;
}

// Each name is a class's display label followed directly by "GenInfo", so "Latitude Bounds" gives
// "Latitude BoundsGenInfo". Changing a label in QoCvRegisterGridClasses means changing its entry
// here.
constexpr QoTMethod kInfo[] = {
    {"GlobalGenInfo", TitleInfo, 0},
    {"Latitude BoundsGenInfo", LatBoundsInfo, 0},
    {"Longitude LineGenInfo", LonLineInfo, 0},
    {"Custom RegionsGenInfo", TitleInfo, 0},
};

}  // namespace

// Returns the static table itself, so the caller must not free it. A null count is accepted.
const QoTMethod* QoCvGridClassInfoMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kInfo));
  return kInfo;
}
