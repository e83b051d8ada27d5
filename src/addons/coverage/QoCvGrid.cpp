// The grid of a coverage definition: regions, their refinement levels and points, the
// level and size choice, the cell areas, the traversals and their callbacks.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "astro/bodies/QoAsCbArea.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

// Builds, refines, measures and searches the grid of points on which coverage is computed. The
// grid is a sorted list of regions, each with levels sorted by number, and a level holds either
// points (kind 1) or sub-regions. QoCvBuildGrid checks the size, drops the old grid, lets the grid
// class generate the new one and computes the areas; QoCvRefineGrid then adds one finer level per
// call. The walkers run through the levels down to a given depth and hand items to a callback,
// whose data pointer collects the result. Angles are radians except at the projection, which takes
// degrees.
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// Deleting the list releases its items through the free function it was created with, so points
// and sub-regions need no separate handling.
void FreeLevel(void* p, QoErr& err) {
  auto* l = static_cast<QoTCvLevel*>(p);
  if (!l) return;
  QoUtListDelete(l->items, err);
  QoMMemFree(l, err);
}
// Keeps levels in ascending order. Several loops stop at the first level deeper than wanted and
// would miss levels in an unsorted list.
int CmpLevel(const void* a, const void* b) {
  const int32_t x = static_cast<const QoTCvLevel*>(a)->number,
                y = static_cast<const QoTCvLevel*>(b)->number;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Converts in place, degrees in and distances out, in the unit of refDistance. Longitudes are not
// shortened with latitude.
void DefaultProject(double* lons, double* lats, int32_t count, double centreLat, double centreLon,
                    double refDistance) {
  for (int32_t i = 0; i < count; ++i) {
    // The difference is taken the short way round: longitude 350 about a centre of 10 gives 340,
    // which becomes -20. Without this a region across the date line would be torn apart.
    double dl = std::fmod(lons[i] - centreLon, 360.0);
    if (dl > 180.0) dl -= 360.0;
    if (dl < -180.0) dl += 360.0;
    lons[i] = refDistance * dl * kDegToRad;
    lats[i] = refDistance * (lats[i] - centreLat) * kDegToRad;
  }
}

// Shared by the whole program and never null: QoCvSetProjection puts the default back when it is
// given null.
QoTCvProjectFn gProject = DefaultProject;

double RefDistance() {
  QoErr e = 0;
  QoTAsCentBody* b = QoAsCbGetDefault(e);
  e = 0;
  const double r = b ? QoAsCbGetRefDistance(b, e) : 6378137.0;
  return r > 0 ? r : 6378137.0;
}

// The location is projected about the region's centre and scaled before the test. The stored
// polygon must have been made with the same projection, centre and scale, or the comparison is
// meaningless.
bool PolygonContains(const QoTCvRegion* r, double lat, double lon) {
  double x = lon * kRadToDeg, y = lat * kRadToDeg;
  QoCvProject(&x, &y, 1, r->centreLat * kRadToDeg, r->centreLon * kRadToDeg, RefDistance());
  const double pt[2] = {x * 0.03490658503988659, y * 0.03490658503988659};
  return QoUtPolygonContains(r->polygon, pt) != 0;
}

// Both ends are inclusive, so a location on a shared edge lies in both neighbours. Longitudes are
// not wrapped and must be in the same range as the region's bounds.
bool BoxContains(const QoTCvRegion* r, double lat, double lon) {
  return lat >= r->minLat && lat <= r->maxLat && lon >= r->minLon && lon <= r->maxLon;
}

// Calls fn for the point levels down to deepest. Levels of sub-regions are passed over, and fn can
// rely on the item list being there.
template <class Fn>
void ForPointLevels(QoTCvRegion* r, int32_t deepest, Fn fn) {
  for (int32_t i = 0; r->levels && i < r->levels->count; ++i) {
    auto* l = static_cast<QoTCvLevel*>(r->levels->entries[i]);
    if (l->number > deepest) break;
    if (l->kind == 1 && l->items) fn(l);
  }
}

}  // namespace

// ---- records
QoTList* QoCvNewRegionList(QoErr& err) {
  // The list owns its regions: deleting it runs QoCvFreeRegion on them. Lists that merely refer to
  // regions use QoUtListNoFree, as in QoCvRegionsAt.
  return QoUtListCreate(QoCvFreeRegion, QoCvCompareRegion, QO_LIST_SORTED, err);
}

QoTCvRegion* QoCvNewRegion(QoErr& err) {
  auto* r = QoMMemNew<QoTCvRegion>(err);
  if (r) r->flags = QO_CV_ACTIVE | QO_CV_COMPUTABLE;
  return r;
}

// Frees the whole tree below the region, since the levels list releases each level with its points
// or sub-regions.
void QoCvFreeRegion(void* p, QoErr& err) {
  auto* r = static_cast<QoTCvRegion*>(p);
  if (!r) return;
  QoMMemFree(r->name, err);
  QoUtListDelete(r->levels, err);
  QoMMemFree(r->corners, err);
  if (r->polygon) QoUtPolygonFree(r->polygon, err);
  QoUtListDelete(r->accesses, err);
  QoUtListDelete(r->pointAccesses, err);
  QoMMemFree(r, err);
}

// Orders by centre latitude, then longitude, comparing exactly. Two regions with the same centre
// count as equal.
int QoCvCompareRegion(const void* a, const void* b) {
  auto* x = static_cast<const QoTCvRegion*>(a);
  auto* y = static_cast<const QoTCvRegion*>(b);
  if (x->centreLat != y->centreLat) return x->centreLat < y->centreLat ? -1 : 1;
  if (x->centreLon != y->centreLon) return x->centreLon < y->centreLon ? -1 : 1;
  return 0;
}

int QoCvComparePoint(const void* a, const void* b) {
  auto* x = static_cast<const QoTCvPoint*>(a);
  auto* y = static_cast<const QoTCvPoint*>(b);
  if (x->latitude != y->latitude) return x->latitude < y->latitude ? -1 : 1;
  if (x->longitude != y->longitude) return x->longitude < y->longitude ? -1 : 1;
  return 0;
}

QoTCvPoint* QoCvNewPoint(double lat, double lon, double hh, double hw, QoErr& err) {
  auto* p = QoMMemNew<QoTCvPoint>(err);
  if (!p) return nullptr;
  p->latitude = lat;
  p->longitude = lon;
  p->halfHeight = hh;
  p->halfWidth = hw;
  p->flags = QO_CV_ACTIVE | QO_CV_COMPUTABLE;
  return p;
}

void QoCvFreePoint(void* p, QoErr& err) {
  auto* pt = static_cast<QoTCvPoint*>(p);
  if (!pt) return;
  err = 0;
  // The point's computed data has to go before the record that refers to it.
  QoCvClearPoint(pt);
  QoMMemFree(pt, err);
}

// ---- sizes
void QoCvChooseLevels(double r, double k, double* size, int32_t* levels, QoErr& err) {
  err = 0;
  if (!size || !levels) return void(err = QO_CV_ERR_RESULT);
  // A factor of 1 or less would never climb from r to the target, so it is refused along with
  // non-finite or non-positive sizes.
  if (!std::isfinite(r) || r <= 0 || !std::isfinite(*size) || *size <= 0 || !std::isfinite(k) ||
      k <= 1)
    return void(err = QO_CV_ERR_ARG);
  double T = *size;
  // The smallest n for which r*k^n reaches t, or 0 if r is already large enough.
  auto find = [&](double t) {
    if (r >= t) return 0;
    int n = 1;
    double v = r * k;
    while (v < t && n < 1100) {
      v *= k;
      ++n;
    }
    return n;
  };
  int n = find(T);
  // At most four levels are allowed, so a larger target is halved until it fits. With r = 1 and k
  // = 3, a size of 100 needs five steps; 50 needs four, and the result is 27 with 3 levels.
  for (int halvings = 0; n > 4 && halvings < 4000; ++halvings) {
    T *= 0.5;
    n = find(T);
  }
  if (n == 0) {
    *size = r;
    *levels = 0;
    return;
  }
  const double p = r * std::pow(k, n - 1), c = r * std::pow(k, n);
  // A tie goes to the coarser size, as the comparison is strict.
  if (T - p < c - T) {
    *size = p;
    *levels = n - 1;
  } else {
    *size = c;
    *levels = n;
  }
}

// Splits a to b into equal bands whose height is as near to step as whole bands allow, and returns
// the edges, one more than the bands. From 0 to 10 with step 3, q is 3.83, which gives 4 edges and
// bands of 3.33. The array comes from QoMMemAlloc, and the caller takes it over.
void QoCvLatBandEdges(double a, double b, double step, double** edges, int32_t* count, QoErr& err) {
  err = 0;
  if (!edges || !count) return void(err = QO_CV_ERR_RESULT);
  if (!(step > 0) || !std::isfinite(a) || !std::isfinite(b)) return void(err = QO_CV_ERR_ARG);
  const double q = (b - a) / step + 0.5;
  // The limit is applied before the cast, because a value beyond the range of int32_t must not be
  // converted.
  int32_t n = q > 1e6 ? 1000001 : static_cast<int32_t>(q) + 1;
  if (n < 2) n = 2;
  auto* out = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  if (!out) return;
  const double s = (b - a) / (n - 1);
  for (int32_t i = 0; i < n; ++i) out[i] = a + i * s;
  // Set exactly, so rounding in a + i * s leaves no gap or overlap at the upper bound.
  out[n - 1] = b;
  *edges = out;
  *count = n;
}

double QoCvCosLat(double lat) { return std::fabs(std::cos(lat)); }

void QoCvLonCellEdges(double lat, double lon0, double lon1, double c0, double s, double** edges,
                      int32_t* count, QoErr& err) {
  err = 0;
  if (!edges || !count) return void(err = QO_CV_ERR_RESULT);
  // Cells widen in longitude towards the poles to keep about the same width on the ground. With c0
  // = 1 and s = 10 degrees, a band at latitude 60 wants 20 degrees, so a full circle gets 18 cells
  // and 19 edges.
  const double w = s * c0 / QoCvCosLat(lat);
  double q = (lon1 - lon0) / w + 0.5;
  if (!std::isfinite(q) || q < 0) q = 0;
  // at least one cell: a band at a pole has an infinite wanted width
  int32_t n = q > 1e6 ? 1000001 : static_cast<int32_t>(q) + 1;
  if (n < 2) n = 2;
  auto* out = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  if (!out) return;
  const double step = (lon1 - lon0) / (n - 1);
  for (int32_t i = 0; i < n; ++i) out[i] = lon0 + i * step;
  out[n - 1] = lon1;
  *edges = out;
  *count = n;
}

// Adds the neighbours of a 3 by 3 block about a location, each cell d by e in size. About (0, 0)
// with d = e = 1 the points lie at -1, 0 and 1, and their cells together fill -1.5 to 1.5.
// withCentre is 0 when the centre is already a point of the grid.
void QoCvAddChildPoints(QoTAsCentBody*, double lat, double lon, double d, double e, QoTList* points,
                        int32_t withCentre, QoErr& err) {
  err = 0;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) {
      if (i == 0 && j == 0 && !withCentre) continue;
      QoTCvPoint* p = QoCvNewPoint(lat + i * d, lon + j * e, d / 2, e / 2, err);
      if (!p) return;
      QoUtListAddEntry(p, points, err);
    }
}

double QoCvReduce2Pi(double lon) {
  // fmod keeps the sign of its argument, so -pi/2 stays negative here and becomes 3 pi/2 on the
  // next line.
  double r = std::fmod(lon, 2 * kPi);
  if (r < 0) r += 2 * kPi;
  return r;
}

// Brings a longitude into -pi to pi, so 3.5 becomes about -2.783. The small tolerance lets a value
// that rounding pushed just past pi be clamped to pi instead of jumping to the other side. The
// loop limits bound the work for huge or infinite input.
double QoCvWrapPi(double lon) {
  for (int i = 0; lon < -kPi - 1e-10 && i < 64; ++i) lon += 2 * kPi;
  for (int i = 0; lon > kPi + 1e-10 && i < 64; ++i) lon -= 2 * kPi;
  if (lon < -kPi) lon = -kPi;
  if (lon > kPi) lon = kPi;
  return lon;
}

// ---- build, refine, free
void QoCvFreeGrid(const char*, QoTCvDefinition* d, QoErr& err) {
  err = 0;
  if (!d) return;
  QoErr e = 0;
  // Both members may name the same list, which must be deleted once.
  if (d->grid.displayRegions && d->grid.displayRegions != d->grid.regions)
    QoUtListDelete(d->grid.displayRegions, e);
  QoUtListDelete(d->grid.regions, e);
  d->grid.displayRegions = d->grid.regions = nullptr;
  d->grid.levelCount = 0;
  d->grid.builtLevel = 0;
  // -1 stands for "no level computed", as 0 is itself a level number.
  d->grid.computedLevel = -1;
  d->grid.totalArea = 0;
  d->grid.workTotal = 0;
  // These point at records that were just freed with the regions.
  d->selectedPoint = nullptr;
  d->selectedRegion = nullptr;
  d->state |= QO_CV_NOTHING | QO_CV_FULL;
}

// Half the physical memory divided by 256 bytes per point, but at most 20 million. With 8 GiB that
// is 4294967296 / 256 = 16777216 points; with 16 GiB the fixed limit applies.
int64_t QoCvMaxGridPoints() {
  // a point's record, its place in its level's list, the allocator's share and a few
  // accesses once computed
  constexpr int64_t kBytesPerPoint = 256;
  constexpr int64_t kMost = 20000000;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  // sysconf reports failure as a negative number, and then the fixed limit is used alone.
  if (pages <= 0 || page <= 0) return kMost;
  const double half = 0.5 * static_cast<double>(pages) * static_cast<double>(page);
  return std::min<int64_t>(kMost, static_cast<int64_t>(half / kBytesPerPoint));
}

// Estimates the number of points without building anything, from the area on a unit sphere divided
// by the size of one cell. A class name not listed here yields 0, which QoCvGridSizeRefusal takes
// as fitting.
double QoCvEstimateGridPoints(const QoTCvDefinition* d, const QoTCvGridClass* cls, const void* rec,
                              double latRes, double lonRes) {
  // Without a class the definition's own class is used together with its own record; the rec
  // argument is replaced, as the two must match.
  if (!cls && d) {
    cls = d->grid.gridClass;
    rec = d->gridClassRec;
  }
  if (!cls || !cls->name) return 0;
  // Written as a negation so that NaN is caught too. The infinite estimate makes the caller refuse
  // the grid.
  if (!(latRes > 0) || !(lonRes > 0)) return HUGE_VAL;
  const std::string name = cls->name;
  const double cell = latRes * lonRes;
  // the solid angle of a latitude band and longitude span
  auto box = [&](double lo, double hi, double lons) {
    lo = std::clamp(lo, -kHalfPi, kHalfPi);
    hi = std::clamp(hi, -kHalfPi, kHalfPi);
    return hi > lo ? std::clamp(lons, 0.0, 2 * kPi) * (std::sin(hi) - std::sin(lo)) : 0.0;
  };
  // At 1 degree by 1 degree a cell is about 0.0003046 steradian, so the whole sphere's 12.566
  // gives about 41253 points.
  if (name == "Global") return 4 * kPi / cell;
  if (name == "LatitudeBounds") {
    auto* r = static_cast<const QoTCvLatBounds*>(rec);
    return (r ? box(r->minLat, r->maxLat, 2 * kPi) : 4 * kPi) / cell;
  }
  if (name == "LongitudeLine") {
    auto* r = static_cast<const QoTCvLonLine*>(rec);
    // Points along one meridian: the longitude resolution plays no part, and 180 degrees at 1
    // degree gives 181 points.
    return (r ? std::fabs(r->maxLat - r->minLat) : kPi) / latRes + 1;
  }
  if (name == "CustomRegions") {
    auto* g = static_cast<const QoTCvCustGrid*>(rec);
    return g ? box(g->minLat, g->maxLat, g->maxLon - g->minLon) / cell : 0;
  }
  return 0;
}

// An empty string means that the grid fits; otherwise the text is the reason to show the user.
std::string QoCvGridSizeRefusal(const QoTCvDefinition* d, const QoTCvGridClass* cls,
                                const void* rec, double latRes, double lonRes) {
  const double n = QoCvEstimateGridPoints(d, cls, rec, latRes, lonRes);
  const int64_t most = QoCvMaxGridPoints();
  if (n <= static_cast<double>(most)) return "";
  char text[256];
  const double deg = std::min(latRes, lonRes) * kRadToDeg;
  // An infinite estimate has no number worth printing, so it gets its own wording.
  if (std::isfinite(n))
    std::snprintf(text, sizeof text,
                  "a resolution of %g deg makes a grid of about %.0f points, more than the %lld "
                  "this computer can hold",
                  deg, n, static_cast<long long>(most));
  else
    std::snprintf(
        text, sizeof text,
        "a resolution of %g deg makes a grid of more points than the %lld this computer can hold",
        deg, static_cast<long long>(most));
  return text;
}

// The size is checked before the old grid is freed, so a refused resolution leaves the existing
// grid and its results in place.
void QoCvBuildGrid(const char* path, QoTCvDefinition* d, QoErr& err) {
  err = 0;
  if (!d) return void(err = QO_CV_ERR_ARG);
  const std::string tooBig =
      QoCvGridSizeRefusal(d, nullptr, nullptr, d->grid.latRes, d->grid.lonRes);
  if (!tooBig.empty()) {
    QoUtErrorPost(QO_CV_ERR_GRID_SIZE, "QoCvGrid.cpp", __LINE__, path, tooBig.c_str());
    return void(err = QO_CV_ERR_GRID_SIZE);
  }
  QoCvFreeGrid(path, d, err);
  d->grid.body = d->body;
  d->grid.regionLatSize = d->grid.regionLonSize = 0.3490658503988659;
  if (!d->grid.gridClass || !d->grid.gridClass->generateFn) return void(err = QO_CV_ERR_ARG);
  d->grid.gridClass->generateFn(d, -1, err);
  // Done before the error check, so both members are consistent even if generating failed. A class
  // that has no separate regions to show shares the one list, which QoCvFreeGrid allows for.
  if (!d->grid.displayRegions) d->grid.displayRegions = d->grid.regions;
  if (err) return;
  double work = 0;
  QoErr e = 0;
  // The amount of work is one unit per active point plus six per region, the same weights that
  // QoCvCountPoint and QoCvCountRegion use.
  QoCvWalkPoints(HUGE_VAL, d->grid.regions, d->grid.builtLevel, QoCvCountPoint, &work, e);
  e = 0;
  work += 6.0 * QoUtListNumEntries(d->grid.regions, e);
  d->grid.workTotal = work;
  QoCvComputeAreas(d, d->grid.builtLevel, err);
}

void QoCvRefineGrid(const char* path, QoTCvDefinition* d, QoErr& err) {
  err = 0;
  if (!d) return void(err = QO_CV_ERR_ARG);
  const int32_t L = d->grid.builtLevel + 1;
  QoCvRefineLevel(d, L, err);
  if (d->grid.levelCount < d->grid.builtLevel) d->grid.levelCount = d->grid.builtLevel;
  // Refining shrinks the cells of the existing points too, so all areas have to be computed again
  // and not just those of the new level.
  if (!err) QoCvComputeAreas(d, d->grid.builtLevel, err);
}

// The list returned still belongs to the region. Null with err 0 means that the region has no such
// level, and kind is then left unset.
QoTList* QoCvLevelItems(const QoTCvRegion* r, int32_t level, int32_t* kind, QoErr& err) {
  err = 0;
  if (!r) return err = QO_CV_ERR_ARG, nullptr;
  for (int32_t i = 0; r->levels && i < r->levels->count; ++i) {
    auto* l = static_cast<QoTCvLevel*>(r->levels->entries[i]);
    if (l->number == level) {
      if (kind) *kind = l->kind;
      return l->items;
    }
  }
  return nullptr;
}

// Each region gets a level L that holds just its new points, at a third of the previous step. The
// first level has 9 points; the second adds 8 about each of them, 72, for 81 in total.
void QoCvRefineLevel(QoTCvDefinition* d, int32_t L, QoErr& err) {
  err = 0;
  if (!d || L < 1) return void(err = QO_CV_ERR_ARG);
  QoTList* regions = d->grid.regions;
  for (int32_t ri = 0; regions && ri < regions->count; ++ri) {
    auto* r = static_cast<QoTCvRegion*>(regions->entries[ri]);
    QoTCvLevel* prev = nullptr;
    bool has = false;
    // the deepest level below L: a region that skipped a refinement (a polar cap, whose
    // steps are 0) has no level L - 1 and keeps skipping, instead of getting new points
    for (int32_t i = 0; r->levels && i < r->levels->count; ++i) {
      auto* l = static_cast<QoTCvLevel*>(r->levels->entries[i]);
      if (l->number == L) has = true;
      if (l->number < L && (!prev || l->number > prev->number)) prev = l;
    }
    // A region that already has level L is left alone, so the call adds no second level of the
    // same number.
    if (has) continue;
    // For a region without levels the region's own size serves as the step: 0.9 leads to 0.3 at
    // level 1 and 0.1 at level 2.
    const QoTCvLevel tmpl{0, d->grid.regionLatSize, d->grid.regionLonSize, 0, nullptr};
    const QoTCvLevel& p = prev ? *prev : tmpl;
    if (p.latStep == 0 && p.lonStep == 0) continue;
    auto* nl = QoMMemNew<QoTCvLevel>(err);
    if (!nl) return;
    nl->number = L;
    nl->latStep = p.latStep / 3;
    nl->lonStep = p.lonStep / 3;
    nl->kind = 1;
    nl->items = QoUtListCreate(QoCvFreePoint, QoCvComparePoint, QO_LIST_SORTED, err);
    const double width =
        r->cornerCount >= 2 ? r->corners[3] - r->corners[1] : d->grid.regionLonSize;
    // Taken from the region's own width, which may differ from region to region: 18 degrees at
    // level 2 gives 2 degrees.
    const double lonSpacing = width / std::pow(3.0, L);
    const bool first = !prev || !prev->items || prev->items->count == 0;
    if (first) {
      QoCvAddChildPoints(d->grid.body, r->centreLat, r->centreLon, nl->latStep, lonSpacing,
                         nl->items, 1, err);
    } else {
      // All earlier point levels are gone through, not just the last, because each holds only the
      // points it added and all of them are parents now.
      ForPointLevels(r, L - 1, [&](QoTCvLevel* lv) {
        const int32_t n = lv->items->count;
        for (int32_t k = 0; k < n && !err; ++k) {
          auto* pt = static_cast<QoTCvPoint*>(lv->items->entries[k]);
          // The parent shrinks to the centre cell of its former 3 by 3 block. If it kept its size,
          // its area would be counted on top of that of its eight neighbours.
          pt->halfHeight = nl->latStep / 2;
          pt->halfWidth = lonSpacing / 2;
          QoCvAddChildPoints(d->grid.body, pt->latitude, pt->longitude, nl->latStep, lonSpacing,
                             nl->items, 0, err);
        }
      });
    }
    if (!r->levels) r->levels = QoUtListCreate(FreeLevel, CmpLevel, QO_LIST_SORTED, err);
    QoUtListAddEntry(nl, r->levels, err);
    if (err) return;
  }
  // Raised after all regions have been dealt with, because the walkers use it as the depth to
  // which the grid is filled.
  d->grid.builtLevel = L;
}

double QoCvCellArea(QoTAsCentBody* body, const QoTCvPoint* p, QoErr& err) {
  err = 0;
  if (!body || !p) return 0.0;
  // A point at a pole stands for a round cap: all longitudes count and its halfWidth is ignored.
  if (std::fabs(std::fabs(p->latitude) - kHalfPi) < 0.001) {
    // the cap about the pole, on the body's ellipsoid: on a sphere this is 2 pi R^2 (1 - cos h),
    // and on an oblate body it keeps the flattening the sphere through the pole would lose
    const double h = p->halfHeight;
    return p->latitude > 0 ? QoAsCbRectArea(body, kHalfPi - h, kHalfPi, 0, 2 * kPi, 0)
                           : QoAsCbRectArea(body, -kHalfPi, -kHalfPi + h, 0, 2 * kPi, 0);
  }
  return QoAsCbRectArea(body, p->latitude - p->halfHeight, p->latitude + p->halfHeight,
                        p->longitude - p->halfWidth, p->longitude + p->halfWidth, 0);
}

namespace {

// Stores the area of each point and sub-region on the way and returns the sum. An inactive point
// gets its area but does not add to the sum.
double RegionArea(QoTAsCentBody* body, QoTCvRegion* r, int32_t L, QoErr& err) {
  double sum = 0;
  bool subRegions = false;
  for (int32_t i = 0; r->levels && i < r->levels->count; ++i) {
    auto* l = static_cast<QoTCvLevel*>(r->levels->entries[i]);
    if (l->number > L) break;
    for (int32_t k = 0; l->items && k < l->items->count; ++k) {
      if (l->kind == 1) {
        auto* p = static_cast<QoTCvPoint*>(l->items->entries[k]);
        p->area = QoCvCellArea(body, p, err);
        if (p->flags & QO_CV_ACTIVE) sum += p->area;
      } else if (i == 0) {
        subRegions = true;
        auto* s = static_cast<QoTCvRegion*>(l->items->entries[k]);
        s->area = RegionArea(body, s, L, err);
        sum += s->area;
      }
    }
    if (subRegions) break;
  }
  return sum;
}

}  // namespace

void QoCvComputeAreas(QoTCvDefinition* d, int32_t L, QoErr& err) {
  err = 0;
  if (!d) return;
  QoTAsCentBody* body = d->grid.body ? d->grid.body : d->body;
  double total = 0;
  for (int32_t i = 0; d->grid.regions && i < d->grid.regions->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[i]);
    r->area = RegionArea(body, r, L, err);
    total += r->area;
  }
  // A total of 0 leaves the former value standing.
  if (total > 0) d->grid.totalArea = total;
  if (d->grid.displayRegions && d->grid.displayRegions != d->grid.regions)
    for (int32_t i = 0; i < d->grid.displayRegions->count; ++i) {
      auto* r = static_cast<QoTCvRegion*>(d->grid.displayRegions->entries[i]);
      r->area = RegionArea(body, r, L, err);
    }
}

// Drops the results from level F downward and keeps those above it. With F = 2, computedLevel = 3
// and levelCount = 5, T is 4, so levels 2 to 4 are cleared and computedLevel becomes 1. F = 0 also
// drops the lists of the regions themselves.
void QoCvClearAccesses(const char*, QoTCvDefinition* d, int32_t F, QoErr& err) {
  err = 0;
  if (!d) return void(err = QO_CV_ERR_ARG);
  if (F < 0) F = 0;
  const int32_t T = std::min(d->grid.computedLevel + 1, d->grid.levelCount);
  QoErr e = 0;
  for (int32_t i = 0; d->grid.regions && i < d->grid.regions->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[i]);
    if (F == 0) {
      QoUtListDelete(r->accesses, e);
      r->accesses = nullptr;
      QoUtListDelete(r->pointAccesses, e);
      r->pointAccesses = nullptr;
    }
    for (int32_t li = 0; r->levels && li < r->levels->count; ++li) {
      auto* l = static_cast<QoTCvLevel*>(r->levels->entries[li]);
      if (l->number < std::max(F, 1) || l->number > T) continue;
      for (int32_t k = 0; l->items && k < l->items->count; ++k) {
        if (l->kind == 1) {
          QoCvClearPoint(static_cast<QoTCvPoint*>(l->items->entries[k]));
        } else {
          auto* s = static_cast<QoTCvRegion*>(l->items->entries[k]);
          QoUtListDelete(s->accesses, e);
          s->accesses = nullptr;
        }
      }
    }
  }
  d->grid.computedLevel = F - 1;
  // Parked lists are dropped whatever F is, for the assets and for their sub-assets.
  for (int32_t i = 0; d->assets && i < d->assets->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
    QoUtListDelete(a->parked, e);
    a->parked = nullptr;
    for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k) {
      auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
      QoUtListDelete(s->parked, e);
      s->parked = nullptr;
    }
  }
  if (F <= d->grid.levelCount) {
    // Clearing from level 0 replaces the whole state, while a partial clearing just takes away the
    // up-to-date mark.
    if (F == 0)
      d->state = QO_CV_NOTHING;
    else
      d->state &= ~QO_CV_UP_TO_DATE;
  }
}

// ---- traversals
void QoCvWalkRegionPoints(double t, QoTCvRegion* r, int32_t deepest, QoTCvWalkFn fn, void* data,
                          QoErr& err) {
  err = 0;
  if (!r || !fn) return void(err = QO_CV_ERR_ARG);
  ForPointLevels(r, deepest, [&](QoTCvLevel* l) {
    for (int32_t k = 0; k < l->items->count && !err; ++k) {
      auto* p = static_cast<QoTCvPoint*>(l->items->entries[k]);
      if (p->flags & QO_CV_ACTIVE) fn(t, p, data, err);
    }
  });
}

void QoCvWalkPoints(double t, QoTList* regions, int32_t deepest, QoTCvWalkFn fn, void* data,
                    QoErr& err) {
  err = 0;
  if (!regions || !fn) return void(err = QO_CV_ERR_ARG);
  for (int32_t i = 0; i < regions->count; ++i)
    QoCvWalkRegionPoints(t, static_cast<QoTCvRegion*>(regions->entries[i]), deepest, fn, data, err);
}

namespace {

// Visits each sub-region before the ones inside it and ends at the first level that holds points.
void WalkSubRegions(double t, QoTCvRegion* r, int32_t deepest, QoTCvWalkFn fn, void* data,
                    QoErr& err) {
  for (int32_t i = 0; r->levels && i < r->levels->count && !err; ++i) {
    auto* l = static_cast<QoTCvLevel*>(r->levels->entries[i]);
    if (l->number > deepest || l->kind == 1) break;
    for (int32_t k = 0; l->items && k < l->items->count && !err; ++k) {
      auto* s = static_cast<QoTCvRegion*>(l->items->entries[k]);
      fn(t, s, data, err);
      if (!err) WalkSubRegions(t, s, deepest, fn, data, err);
    }
  }
}

}  // namespace

void QoCvWalkRegions(double t, QoTList* regions, int32_t deepest, QoTCvWalkFn fn, void* data,
                     QoErr& err) {
  err = 0;
  if (!regions || !fn || deepest < 0) return void(err = QO_CV_ERR_ARG);
  for (int32_t i = 0; i < regions->count && !err; ++i) {
    auto* r = static_cast<QoTCvRegion*>(regions->entries[i]);
    // A failure on a top region is kept apart: its sub-regions and the following regions are still
    // visited. A failure on a sub-region ends the walk.
    QoErr top = 0;
    fn(t, r, data, top);
    WalkSubRegions(t, r, deepest, fn, data, err);
  }
}

// Tests a list of accesses, sorted by start, against time t. With accesses 10-20 and 30-40 at t =
// 25, mode 1 (in access now) fails, mode 2 (access has begun by t) passes, mode 4 (not in access
// now) passes and mode 5 (none begun yet) fails. A null list fails in all modes, while an empty
// one passes modes 4 and 6.
bool QoCvPassesMode(const QoTList* list, double t, int32_t mode) {
  if (!list) return false;
  const bool empty = list->count == 0;
  auto first = [&] { return static_cast<const QoTUtInterval*>(list->entries[0]); };
  auto inAny = [&] {
    for (int32_t i = 0; i < list->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(list->entries[i]);
      // Later entries start later still, so the search can end here. This relies on the sorting.
      if (iv->start > t) break;
      if (t <= iv->stop) return true;
    }
    return false;
  };
  switch (mode) {
    case 0:
    case 3:
      return !empty;
    case 1:
      return !empty && inAny();
    case 2:
      return !empty && first()->start <= t;
    case 4:
      return !inAny();
    case 5:
      return !empty && first()->start > t;
    case 6:
      return empty;
    default:
      return true;
  }
}

void QoCvWalkRegionPointsAt(double t, int32_t mode, QoTCvRegion* r, int32_t deepest, QoTCvWalkFn fn,
                            void* data, QoErr& err) {
  err = 0;
  if (!r || !fn) return void(err = QO_CV_ERR_ARG);
  // A null list means there are no results to judge by, which is different from an empty list,
  // meaning that no access was found.
  if (!r->accesses) return;
  const bool emptyRegion = r->accesses->count == 0;
  if (emptyRegion && mode != 6) return;
  ForPointLevels(r, deepest, [&](QoTCvLevel* l) {
    for (int32_t k = 0; k < l->items->count && !err; ++k) {
      auto* p = static_cast<QoTCvPoint*>(l->items->entries[k]);
      if (!(p->flags & QO_CV_ACTIVE)) continue;
      const QoTList* accesses = QoCvPointAccesses(p);
      if (!accesses) continue;
      // In mode 6 an empty region passes its points without a look at their own lists, provided
      // that they have one.
      if (emptyRegion || QoCvPassesMode(accesses, t, mode)) fn(t, p, data, err);
    }
  });
}

void QoCvWalkPointsAt(double t, int32_t mode, QoTList* regions, int32_t deepest, QoTCvWalkFn fn,
                      void* data, QoErr& err) {
  err = 0;
  if (!regions || !fn) return void(err = QO_CV_ERR_ARG);
  for (int32_t i = 0; i < regions->count && !err; ++i)
    QoCvWalkRegionPointsAt(t, mode, static_cast<QoTCvRegion*>(regions->entries[i]), deepest, fn,
                           data, err);
}

namespace {

void WalkRegionAt(double t, int32_t mode, QoTCvRegion* r, int32_t deepest, QoTCvWalkFn fn,
                  void* data, QoErr& err, bool visitAll) {
  // Without a list the sub-regions below are not visited either.
  if (!r->accesses) return;
  bool visitSelf = false, walkSubs = true, subsAll = false;
  if (visitAll) {
    visitSelf = true;
  } else if (r->accesses->count == 0) {
    if (mode >= 0 && mode <= 3) return;
    subsAll = true;  // not visited itself; every sub-region with an access list is
  } else if (mode >= 0 && mode <= 5) {
    visitSelf = QoCvPassesMode(r->accesses, t, mode);
  } else if (mode == 6) {
    return;
  }
  if (visitSelf) fn(t, r, data, err);
  if (err || !walkSubs) return;
  for (int32_t i = 0; r->levels && i < r->levels->count && !err; ++i) {
    auto* l = static_cast<QoTCvLevel*>(r->levels->entries[i]);
    if (l->number > deepest || l->kind == 1) break;
    for (int32_t k = 0; l->items && k < l->items->count && !err; ++k)
      WalkRegionAt(t, mode, static_cast<QoTCvRegion*>(l->items->entries[k]), deepest, fn, data, err,
                   subsAll);
  }
}

}  // namespace

void QoCvWalkRegionsAt(double t, int32_t mode, QoTList* regions, int32_t deepest, QoTCvWalkFn fn,
                       void* data, QoErr& err) {
  err = 0;
  if (!regions || !fn) return void(err = QO_CV_ERR_ARG);
  for (int32_t i = 0; i < regions->count && !err; ++i)
    WalkRegionAt(t, mode, static_cast<QoTCvRegion*>(regions->entries[i]), deepest, fn, data, err,
                 false);
}

// ---- membership
void QoCvSetProjection(QoTCvProjectFn fn) { gProject = fn ? fn : DefaultProject; }

// In-place conversion through the current projection. A replacement must take the same degrees and
// overwrite both arrays, since PolygonContains reads its result from them.
void QoCvProject(double* lons, double* lats, int32_t count, double centreLat, double centreLon,
                 double refDistance) {
  gProject(lons, lats, count, centreLat, centreLon, refDistance);
}

int32_t QoCvLocationInRegion(double lat, double lon, const QoTCvRegion* r) {
  if (!r) return 0;
  // The polygon decides alone when there is one; the box serves for regions without a polygon.
  if (r->polygon) return PolygonContains(r, lat, lon) ? 1 : 0;
  return BoxContains(r, lat, lon) ? 1 : 0;
}

int32_t QoCvPointInRegion(const QoTCvPoint* p, const QoTCvRegion* r, QoErr& err) {
  err = 0;
  if (!p || !r) return err = QO_CV_ERR_ARG, 0;
  return QoCvLocationInRegion(p->latitude, p->longitude, r);
}

// Returns the outline as triples of latitude, longitude and height. For a grid cell the edges are
// cut into short pieces, and edges along a parallel are moved slightly so that great circles drawn
// between the points stay inside the cell. Other regions yield just their corners.
QoTList* QoCvRegionBoundary(const QoTCvRegion* r, QoErr& err) {
  err = 0;
  if (!r) return err = QO_CV_ERR_ARG, nullptr;
  QoTList* out = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  if (!out) return nullptr;
  const int32_t n = r->cornerCount;
  auto lat = [r](int32_t k) { return r->corners[2 * k]; };
  auto lon = [r](int32_t k) { return r->corners[2 * k + 1]; };
  auto add = [&](double la, double lo) {
    auto* c = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
    if (!c) return false;
    c[0] = la;
    c[1] = lo;
    c[2] = r->pointHeight;
    QoUtListAddEntry(c, out, err);
    return !err;
  };
  // custom regions are the polygons they were drawn as
  const bool cell = !(r->flags & QO_CV_CUSTOM) && !r->polygon && n >= 3 && r->corners;
  constexpr double kPiece = 2 * kDegToRad;
  // the edge from corner k: its pieces and, along a parallel, the latitude they are set at
  struct Edge {
    int32_t pieces = 1;
    double lat = 0;
    bool along = false;
  };
  std::vector<Edge> edges(static_cast<size_t>(std::max(n, 0)));
  const double inside = 0.5 * (r->minLat + r->maxLat);
  for (int32_t k = 0; cell && k < n; ++k) {
    const int32_t j = (k + 1) % n;
    double dl = lon(j) - lon(k);
    while (dl > kPi) dl -= 2 * kPi;
    while (dl < -kPi) dl += 2 * kPi;
    Edge& e = edges[static_cast<size_t>(k)];
    e.lat = lat(k);
    const double dphi = lat(j) - lat(k);
    e.along = std::fabs(dphi) <= 1e-12;
    // Pieces are at most 2 degrees long: 20 degrees give 10 and 21 degrees give 11. The small
    // subtraction keeps a rounding error from turning an exact 10 into 11.
    e.pieces = std::max(
        1, static_cast<int32_t>(std::ceil(std::fabs(e.along ? dl : dphi) / kPiece - 1e-9)));
    if (!e.along || std::fabs(dl) < 1e-12) continue;
    // a great circle between two points of a parallel runs poleward of it: that is into the
    // cell when the cell lies on the parallel's pole side
    if ((inside - lat(k)) * lat(k) > 0) {
      // h is half the longitude of one piece. A great circle between two points of equal latitude
      // is highest midway, where its tangent is tan(lat) / cos(h), so lowering the ends by cos(h)
      // makes it just touch the parallel. At latitude 60 with h = 1 degree the points go to about
      // 59.9962.
      const double h = 0.5 * std::fabs(dl) / e.pieces;
      e.lat = std::atan(std::tan(lat(k)) * std::cos(h));
    }
  }
  for (int32_t k = 0; k < n && !err; ++k) {
    const Edge& e = edges[static_cast<size_t>(k)];
    // Adding n keeps the index from going negative at the first corner, whose preceding edge is
    // the last one.
    const Edge& before = edges[static_cast<size_t>((k + n - 1) % n)];
    // a corner set out with the parallel edges it starts or ends
    double la = lat(k);
    // A corner belongs to two edges. It takes the moved latitude nearest the equator, so that it
    // joins the pieces of the parallel without a step.
    if (cell && e.along && std::fabs(e.lat) < std::fabs(la)) la = e.lat;
    if (cell && before.along && std::fabs(before.lat) < std::fabs(la)) la = before.lat;
    if (!add(la, lon(k))) break;
    if (!cell) continue;
    const int32_t j = (k + 1) % n;
    double dl = lon(j) - lon(k);
    while (dl > kPi) dl -= 2 * kPi;
    while (dl < -kPi) dl += 2 * kPi;
    const double dphi = lat(j) - lat(k);
    for (int32_t i = 1; i < e.pieces && !err; ++i)
      if (!add(e.along ? e.lat : lat(k) + dphi * i / e.pieces, lon(k) + dl * i / e.pieces)) break;
  }
  // A partly built outline is not handed out; the caller gets null and the error.
  if (err) {
    QoErr de = 0;
    QoUtListDelete(out, de);
    return nullptr;
  }
  return out;
}

void QoCvRegionsAt(QoTList* regions, const double* ll, QoTList** result, QoErr& err) {
  err = 0;
  if (!regions || !ll) return void(err = QO_CV_ERR_ARG);
  if (!result) return void(err = QO_CV_ERR_RESULT);
  for (int32_t i = 0; i < regions->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(regions->entries[i]);
    if (!QoCvLocationInRegion(ll[0], ll[1], r)) continue;
    // Made at the first match, so *result must be null or a list before the call, and it stays
    // untouched when nothing matches. The entries remain the grid's property, hence the list that
    // does not free them.
    if (!*result) *result = QoUtListCreate(QoUtListNoFree, QoCvCompareRegion, QO_LIST_SORTED, err);
    QoUtListAddEntry(r, *result, err);
  }
}

void* QoCvApplyToEntry(const QoWord* key, QoTList* list, double t, QoTCvWalkFn fn, void* data,
                       QoErr& err) {
  err = 0;
  if (!key || !list) return err = QO_CV_ERR_ARG, nullptr;
  // a zeroed record as large as any the lists hold, the key in its third and fourth words
  static_assert(offsetof(QoTCvAsset, object) == 2 * sizeof(QoWord),
                "the asset's object is its third word");
  static_assert(sizeof(QoTCvRegion) <= 64 * sizeof(QoWord), "the key record holds a region");
  QoWord record[64] = {};
  record[2] = key[0];
  record[3] = key[1];
  int32_t at = -1;
  QoErr e = 0;
  // The search uses the list's own comparison, so the key must lie in the record where that
  // comparison reads it.
  void* entry = QoUtListFindEntry(record, list, &at, e);
  // Not finding the entry is no error: null is returned with err at 0, and fn is not called.
  if (!entry || e) return nullptr;
  if (fn) fn(t, entry, data, err);
  return entry;
}

// ---- callbacks
void QoCvCountPoint(double, void*, void* data, QoErr& err) {
  err = 0;
  *static_cast<double*>(data) += 1;
}
void QoCvCountRegion(double, void*, void* data, QoErr& err) {
  err = 0;
  *static_cast<double*>(data) += 6;
}
void QoCvSumPointArea(double, void* item, void* data, QoErr& err) {
  err = 0;
  *static_cast<double*>(data) += static_cast<QoTCvPoint*>(item)->area;
}
void QoCvCountActivePoint(double, void* item, void* data, QoErr& err) {
  err = 0;
  if (static_cast<QoTCvPoint*>(item)->flags & QO_CV_ACTIVE) ++*static_cast<int32_t*>(data);
}
void QoCvCollectPoint(double, void* item, void* data, QoErr& err) {
  err = 0;
  static_cast<std::vector<QoTCvPoint*>*>(data)->push_back(static_cast<QoTCvPoint*>(item));
}
// The first point is taken whatever n->least holds, so only n->nearest has to be null at the
// start. On a tie the earlier point stays.
void QoCvNearestPoint(double, void* item, void* data, QoErr& err) {
  err = 0;
  auto* n = static_cast<QoTCvNearest*>(data);
  auto* p = static_cast<QoTCvPoint*>(item);
  QoErr e = 0;
  const double dist =
      QoAsCbDistanceDetic(n->body, n->latitude, n->longitude, p->latitude, p->longitude, e);
  if (!n->nearest || dist < n->least) {
    n->least = dist;
    n->nearest = p;
  }
}
// Adds the area of a point that one asset sees at t (kind 1) or has begun to see by t (kind 2).
// The early return counts the point once, even when several accesses of that asset match.
void QoCvSumAreaSeenByAsset(double t, void* item, void* data, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTCvAreaSeen*>(data);
  const QoTList* accesses = QoCvPointAccesses(static_cast<QoTCvPoint*>(item));
  for (int32_t i = 0; accesses && i < accesses->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(accesses->entries[i]);
    if (reinterpret_cast<QoWord>(iv->extra) != s->asset) continue;
    if ((s->kind == 1 && iv->start <= t && t <= iv->stop) || (s->kind == 2 && iv->start <= t)) {
      s->sum += static_cast<QoTCvPoint*>(item)->area;
      return;
    }
  }
}

namespace {

// The bits of which choose what is gathered: 1 the minimum, 2 the maximum, 4 or 8 the sum, and 8
// also the squares. The count rises for each value in any case, and a count of 0 lets the first
// value set the extremes.
void AddDuration(QoTCvDurStats* s, double v, QoErr& err) {
  if (s->durations) {
    // The exception is turned into an error code, and the value is then left out of the statistics
    // as well.
    try {
      s->durations->push_back(v);
    } catch (const std::bad_alloc&) {
      err = QO_ERR_NO_MEMORY;
      return;
    }
  }
  if (s->count == 0 || v < s->minimum) s->minimum = (s->which & 1) ? v : s->minimum;
  if (s->count == 0 || v > s->maximum) s->maximum = (s->which & 2) ? v : s->maximum;
  if (s->which & 12) s->sum += v;
  if (s->which & 8) s->sumSquares += v * v;
  ++s->count;
}

}  // namespace

// Measures the times without access inside the window. For a window of 0 to 100 and accesses
// 10-30, 20-40 and 60-70 the gaps are 10, 20 and 30; the overlap gives -10 and is passed over. A
// point without accesses contributes emptyGap.
void QoCvGapStats(double, void* item, void* data, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTCvDurStats*>(data);
  const QoTList* accesses = QoCvPointAccesses(static_cast<QoTCvPoint*>(item));
  if (!accesses || accesses->count == 0) {
    AddDuration(s, s->emptyGap, err);
    return;
  }
  double latest = s->window[0];
  for (int32_t i = 0; i < accesses->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(accesses->entries[i]);
    const double gap = iv->start - latest;
    if (gap > 0) AddDuration(s, gap, err);
    // The maximum matters when a short access lies within a longer one, whose later end must
    // remain in force.
    latest = std::max(latest, iv->stop);
  }
  if (s->window[1] - latest > 0) AddDuration(s, s->window[1] - latest, err);
}

// Each access counts by itself, so two that overlap are not merged, unlike in UnionLength.
void QoCvDurationStats(double, void* item, void* data, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTCvDurStats*>(data);
  const QoTList* accesses = QoCvPointAccesses(static_cast<QoTCvPoint*>(item));
  for (int32_t i = 0; accesses && i < accesses->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(accesses->entries[i]);
    AddDuration(s, iv->stop - iv->start, err);
  }
}

void QoCvMarkPointStatus(double, void* item, void* data, QoErr& err) {
  err = 0;
  auto* p = static_cast<QoTCvPoint*>(item);
  // The bits travel in the pointer value itself and are not read through it. Null therefore means
  // 0 and resets the status; other values are added to the bits already set.
  const auto bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
  if (bits == 0)
    p->status = 0;
  else
    p->status |= bits;
}

void QoCvIfPointStatus(double t, void* item, void* data, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTCvIfStatus*>(data);
  // Asks for the exact set of bits, and a wanted value of 0 matches no point.
  if (s->value != 0 && static_cast<QoTCvPoint*>(item)->status == s->value)
    s->fn(t, item, s->data, err);
}

void QoCvIfPointSeenIn(double t, void* item, void* data, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTCvIfSeen*>(data);
  const QoTList* accesses = QoCvPointAccesses(static_cast<QoTCvPoint*>(item));
  for (int32_t i = 0; accesses && i < accesses->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(accesses->entries[i]);
    // Strict on both sides, so merely touching is not enough: for a span of 10 to 20 an access of
    // 5-10 fails and one of 5-11 passes. fn is called once for a point, at its first match.
    if (iv->start < s->span[1] && iv->stop > s->span[0]) {
      s->fn(t, item, s->data, err);
      return;
    }
  }
}
