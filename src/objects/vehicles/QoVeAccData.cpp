/*
 * Works out when access between two vehicles may count, by latitude bands, and what the geometry
 * between them is over given access windows. The band half turns ephemeris samples into interval
 * lists through QoVeBandIntervals, then combines those lists by intersection, complement and
 * union. The geometry half runs through EachWindow, which samples a window, brings both ends into
 * one frame and hands the states to a callback that builds records. Angles are radians in memory
 * and degrees in the text block. Returned lists are new and belong to the caller.
 */
#include "objects/vehicles/QoVeAccData.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsRelAER.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtOptimize.h"
#include "math/QoUtVector.h"
#include "objects/access/QoIvState.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "time/QoUtInterval.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kDefaultLat = 1.1868238913561442;  // 68 degrees
// Serves as the open side of the z velocity bands, so that just the bound at zero matters.
constexpr double kHuge = 5.519370365123705e+23;

// The list is sorted by interval and is given the interval free function, so destroying it
// releases its entries too.
QoTList* NewList(QoErr& err) {
  return QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}
void Add(QoTList* l, double a, double b, QoErr& err) {
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  if (!iv) return;
  iv->start = a;
  iv->stop = b;
  QoUtListAddEntry(iv, l, err);
}
// Takes a null list and keeps its error to itself, so clean-up cannot overwrite the error a caller
// is about to return.
void Destroy(QoTList* l) {
  QoErr e = 0;
  if (l) QoUtListDestroy(l, e);
}

void DefaultHalf(QoTVeLatBoundsHalf& h) {
  h = QoTVeLatBoundsHalf{2, -kDefaultLat, kDefaultLat, -kDefaultLat, kDefaultLat, 1};
}

struct Probe {
  QoTVehicle* veh;
  int what;  // 0 geodetic latitude, 1 fixed-frame z velocity
};
// Evaluates the sampled quantity between samples. The crossing search calls it to refine a time,
// so it has to yield the same quantity as the sample array passed beside it.
double ValueAt(double t, void* data) {
  auto* p = static_cast<Probe*>(data);
  double pos[3], vel[3];
  QoErr e = 0;
  QoVePathGetState(t, &p->veh->path, pos, vel, e);
  if (p->what == 1) return vel[2];
  double lla[3];
  e = 0;
  QoAsCb1PtCartToLLA(p->veh->path.ephem.cb, pos, nullptr, lla, nullptr, e);
  return lla[0];
}

const char* DirWord(int32_t d) {
  static const char* const kWords[] = {"Ascending", "Descending", "Both", "None"};
  return d >= 0 && d <= 3 ? kWords[d] : "Both";
}

// An unknown word returns false and leaves d as it was. The loader ignores the result, so such a
// line keeps the earlier direction.
bool ReadDir(FILE* s, int32_t& d) {
  const std::string w = QoVeReadUpperWord(s);
  if (w == "ASCENDING")
    d = 0;
  else if (w == "DESCENDING")
    d = 1;
  else if (w == "BOTH")
    d = 2;
  else if (w == "NONE")
    d = 3;
  else
    return false;
  return true;
}

// Converts degrees to radians, 45 becoming about 0.7854. If no number can be read, the old value
// stays.
void ReadDeg(FILE* s, double& v) {
  double d = 0;
  if (std::fscanf(s, "%lf", &d) == 1) v = d * kDeg;
}

}  // namespace

QoTVeLatBounds* QoVeLatBoundsNew(QoErr& err) {
  err = 0;
  auto* s = QoMMemNew<QoTVeLatBounds>(err);
  if (!s) return nullptr;
  DefaultHalf(s->from);
  s->to = s->from;
  s->toSameAsFrom = 1;
  return s;
}

void QoVeLatBoundsFree(QoTVeLatBounds* s, QoErr& err) {
  err = 0;
  QoMMemFree(s, err);
}

// Plain assignment is enough because the struct holds no pointers. The swap exchanges the two
// halves and leaves toSameAsFrom as it was.
QoTVeLatBounds* QoVeLatBoundsCopy(const QoTVeLatBounds* s, int32_t swap, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_VE_ERR_NULL;
    return nullptr;
  }
  auto* c = QoMMemNew<QoTVeLatBounds>(err);
  if (!c) return nullptr;
  *c = *s;
  if (swap) std::swap(c->from, c->to);
  return c;
}

// Values the block does not name keep what the struct held before. The two "same" flags are
// cleared by the mere presence of a descending or To keyword and are not set back to 1 here, so
// load into a struct from QoVeLatBoundsNew to have them start at 1.
void QoVeLatBoundsLoad(FILE* s, QoTVeLatBounds* b, QoErr& err) {
  err = 0;
  if (!s || !b) {
    err = QO_VE_ERR_NULL;
    return;
  }
  QoVeReadBlock(s, {"LATBOUNDS"}, [&](const std::string& w) {
    if (w == "FROMASCMINLAT")
      ReadDeg(s, b->from.ascMin);
    else if (w == "FROMASCMAXLAT")
      ReadDeg(s, b->from.ascMax);
    else if (w == "FROMDESCMINLAT")
      ReadDeg(s, b->from.descMin), b->from.sameBounds = 0;
    else if (w == "FROMDESCMAXLAT")
      ReadDeg(s, b->from.descMax), b->from.sameBounds = 0;
    else if (w == "FROMVALIDDIRECTION")
      ReadDir(s, b->from.direction);
    else if (w == "TOASCMINLAT")
      ReadDeg(s, b->to.ascMin), b->toSameAsFrom = 0;
    else if (w == "TOASCMAXLAT")
      ReadDeg(s, b->to.ascMax), b->toSameAsFrom = 0;
    else if (w == "TODESCMINLAT")
      ReadDeg(s, b->to.descMin), b->to.sameBounds = 0, b->toSameAsFrom = 0;
    else if (w == "TODESCMAXLAT")
      ReadDeg(s, b->to.descMax), b->to.sameBounds = 0, b->toSameAsFrom = 0;
    else if (w == "TOVALIDDIRECTION")
      ReadDir(s, b->to.direction), b->toSameAsFrom = 0;
  });
  // Runs after the whole block is read, so the order of its lines does not matter. With
  // FromAscMinLat 10, FromAscMaxLat 40 and no FromDesc lines, the descending band becomes 10 to 40
  // as well.
  if (b->from.sameBounds) {
    b->from.descMin = b->from.ascMin;
    b->from.descMax = b->from.ascMax;
  }
  // The From half must be complete by now, since To may copy it whole. Once one To keyword was
  // seen nothing is copied from From: with ToAscMinLat alone, the upper To bound stays at its
  // value from before the load.
  if (b->toSameAsFrom) {
    b->to = b->from;
  } else if (b->to.sameBounds) {
    b->to.descMin = b->to.ascMin;
    b->to.descMax = b->to.ascMax;
  }
}

void QoVeLatBoundsSave(FILE* s, const QoTVeLatBounds* b, QoErr& err) {
  err = 0;
  if (!s || !b) {
    err = QO_VE_ERR_NULL;
    return;
  }
  // full precision: the degrees go back to the same radians
  auto half = [&](const QoTVeLatBoundsHalf& h, const char* who, const char* pad) {
    std::fprintf(s, "        %sValidDirection %s%s\n", who, pad, DirWord(h.direction));
    if (h.direction == 0 || h.direction == 2) {
      std::fprintf(s, "        %sAscMinLat      %s%.17g\n", who, pad, h.ascMin / kDeg);
      std::fprintf(s, "        %sAscMaxLat      %s%.17g\n", who, pad, h.ascMax / kDeg);
    }
    // Descending bounds are written when they differ from the ascending ones, or when the
    // direction is descending and no ascending lines went out. Reading them back clears
    // sameBounds.
    if (!h.sameBounds || h.direction == 1) {
      std::fprintf(s, "        %sDescMinLat      %s%.17g\n", who, pad, h.descMin / kDeg);
      std::fprintf(s, "        %sDescMaxLat      %s%.17g\n", who, pad, h.descMax / kDeg);
    }
  };
  half(b->from, "From", "");
  const QoTVeLatBoundsHalf& f = b->from;
  const QoTVeLatBoundsHalf& t = b->to;
  // Compares the values and does not consult toSameAsFrom. Equal halves leave out the To lines,
  // and the loader then fills To from From while its flag is still 1.
  const bool same = f.direction == t.direction && f.ascMin == t.ascMin && f.ascMax == t.ascMax &&
                    f.descMin == t.descMin && f.descMax == t.descMax &&
                    f.sameBounds == t.sameBounds;
  if (!same) half(b->to, "To", "  ");
  // The stream's error flag stays set once a write fails, so one test at the end covers the writes
  // above.
  if (std::ferror(s)) err = QO_VE_ERR_FILE;
}

// Walks the crossings of both bounds in time order, tracking whether the value is below, inside or
// above the band. For a band of 10 to 40 and values running straight from 0 at time 0 to 50 at 10
// and back to 0 at 20, the crossings are 2, 8, 12 and 18, giving the spans 2 to 8 and 12 to 18.
QoTList* QoVeBandIntervals(const double* times, const double* values, int32_t count, double minimum,
                           double maximum, QoTUtScalarFn fn, void* fnData, QoErr& err) {
  err = 0;
  QoTList* out = NewList(err);
  // Without samples the answer is an empty list, not null.
  if (!out || !times || !values || count < 1) return out;
  enum { Below, Inside, Above };
  // A value exactly on a bound counts as outside, so the band is open at both ends.
  auto where = [&](double v) { return v <= minimum ? Below : v >= maximum ? Above : Inside; };
  int state = where(values[0]);
  // Stands as the start of the first span when the first sample is already inside the band.
  double opened = times[0];
  if (count >= 2) {
    // every sample gap may hold a crossing: room for all of them
    std::vector<double> minX(count), maxX(count);
    std::vector<int32_t> minD(count), maxD(count);
    int32_t nMin = 0, nMax = 0;
    QoErr ce = 0;
    QoUtOptimizeFindCrossings(times, values, count, 0, count - 1, count, fn, fnData, 3, &minimum,
                              0.1, 1e-8, &nMin, minX.data(), minD.data(), ce);
    // A failed search counts as no crossings of that bound; the other bound is still searched.
    if (ce) nMin = 0;
    ce = 0;
    QoUtOptimizeFindCrossings(times, values, count, 0, count - 1, count, fn, fnData, 3, &maximum,
                              0.1, 1e-8, &nMax, maxX.data(), maxD.data(), ce);
    if (ce) nMax = 0;
    int32_t i = 0, j = 0;
    while (i < nMin || j < nMax) {
      // Merges the two crossing lists and relies on each being in time order. At equal times the
      // upper bound goes first.
      const bool takeMax = j < nMax && (i >= nMin || maxX[j] <= minX[i]);
      const double x = takeMax ? maxX[j++] : minX[i++];
      // From inside, the bound that was crossed tells which side the value leaves to. From
      // outside, a crossing of either bound is taken as entry, so the direction arrays are not
      // needed.
      if (state == Inside) {
        Add(out, opened, x, err);
        state = takeMax ? Above : Below;
      } else {
        opened = x;
        state = Inside;
      }
    }
  }
  // A span still open at the end closes at the last sample. A single inside sample therefore gives
  // a span of zero length.
  if (state == Inside) Add(out, opened, times[count - 1], err);
  return out;
}

// Intersects the latitude band with the legs on which the vehicle moves north or south, told by
// the sign of the fixed-frame z velocity. Direction 3 is not handled here; QoVeLatBoundsCompute
// answers it before calling.
QoTList* QoVeLatBoundsHalf(QoTVehicle* veh, const QoTVeLatBoundsHalf* half, QoErr& err) {
  err = 0;
  if (!veh || !half || veh->path.ephem.count < 1 || !veh->path.ephem.times) {
    err = QO_VE_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoVeAccData", __LINE__, 0, e);
    return nullptr;
  }
  const QoTVeEphem& ep = veh->path.ephem;
  const int32_t n = ep.count;
  std::vector<double> lat(n), vz(n);
  for (int32_t i = 0; i < n; ++i) {
    double lla[3];
    QoErr e = 0;
    QoAsCb1PtCartToLLA(ep.cb, ep.positions + 3 * i, nullptr, lla, nullptr, e);
    lat[i] = lla[0];
    // Missing velocities become zero, which lies outside both the ascending and the descending
    // band because their ends are excluded.
    vz[i] = ep.velocities ? ep.velocities[3 * i + 2] : 0.0;
  }
  Probe latP{veh, 0}, vzP{veh, 1};
  const bool asc = half->direction == 0 || half->direction == 2;
  QoTList* band = QoVeBandIntervals(ep.times, lat.data(), n, asc ? half->ascMin : half->descMin,
                                    asc ? half->ascMax : half->descMax, ValueAt, &latP, err);
  // With one band for both directions the leg makes no difference, so the latitude spans are
  // already the answer.
  if (half->direction == 2 && half->sameBounds) return band;
  QoTList* out = NewList(err);
  QoErr e = 0;
  if (half->direction == 0 || half->direction == 1) {
    QoTList* leg = half->direction == 0
                       ? QoVeBandIntervals(ep.times, vz.data(), n, 0.0, kHuge, ValueAt, &vzP, e)
                       : QoVeBandIntervals(ep.times, vz.data(), n, -kHuge, 0.0, ValueAt, &vzP, e);
    QoUtIntervalListIntersect(band, leg, out, e);
    Destroy(leg);
  } else {
    // separate descending bounds: the ascending legs with the ascending band, the rest with
    // the descending band
    QoTList* up = QoVeBandIntervals(ep.times, vz.data(), n, 0.0, kHuge, ValueAt, &vzP, e);
    QoTList* down = NewList(e);
    // Descending time is whatever is left of the ephemeris span, so the two legs cover it without
    // a gap. If the ascents are 0 to 100 and 300 to 400 in a span of 0 to 400, the descent is 100
    // to 300.
    QoUtIntervalListComplement(up, ep.times[0], ep.times[n - 1], down, e);
    QoTList* dband =
        QoVeBandIntervals(ep.times, lat.data(), n, half->descMin, half->descMax, ValueAt, &latP, e);
    QoTList* a = NewList(e);
    QoTList* b = NewList(e);
    QoUtIntervalListIntersect(band, up, a, e);
    QoUtIntervalListIntersect(dband, down, b, e);
    QoUtIntervalListUnion(a, b, out, e);
    for (QoTList* l : {up, down, dband, a, b}) Destroy(l);
  }
  Destroy(band);
  return out;
}

QoTList* QoVeLatBoundsCompute(QoTVehicle* from, QoTVehicle* to, const QoTVeLatBounds* s,
                              QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_VE_ERR_NULL;
    return nullptr;
  }
  // None on either end rules out all access, so the vehicles are not looked at and an empty list
  // comes back.
  if (s->from.direction == 3 || s->to.direction == 3) return NewList(err);
  QoTList* a = QoVeLatBoundsHalf(from, &s->from, err);
  if (err) return nullptr;
  QoTList* b = QoVeLatBoundsHalf(to, &s->to, err);
  if (err) {
    Destroy(a);
    return nullptr;
  }
  QoTList* out = NewList(err);
  QoUtIntervalListIntersect(a, b, out, err);
  Destroy(a);
  Destroy(b);
  return out;
}

// ---- relative geometry over access windows

namespace {

constexpr char kGeomSource[] = "QoVeAccData";
constexpr double kPi = 3.141592653589793;

// Selects both the frame and the calculation. Fixed keeps the fixed-frame states, the others turn
// them to inertial, and Body also needs the attitude.
enum class Geom { Inertial, Fixed, Body, Rate };

// The states of both ends at the samples of one window, in the frame the answer needs.
struct WindowStates {
  // Flat arrays with three doubles per sample, own end in op and ov, other end in tp and tv. The
  // quaternions take four per sample and are sized for Body alone.
  std::vector<double> times, op, ov, tp, tv, quats;
};

// Returns true when the request must be refused, having posted the error with the caller's line
// number.
bool NullRequest(QoTVehicle* ve, const QoTIvAERRequest* a, int line, QoErr& err) {
  if (ve && a && a->other && a->intervals && a->step) return false;
  QoErr e;
  QoUtErrorPost(QO_VE_ERR_NULL, kGeomSource, line, 0, e);
  err = QO_VE_ERR_NULL;
  return true;
}

// Samples the window at the step and fills both ends' states; false on a failed state.
bool SampleWindow(QoTVehicle* ve, QoTUtInterval* iv, double step, const QoTIvDynStateData* own,
                  const QoTIvDynStateData* them, Geom g, WindowStates& w, QoErr& err) {
  int32_t n = 0;
  double* times = QoUtIntervalSampleTimes(iv, step, &n, err);
  if (!times || err) return false;
  // Copied into the vector and freed at once, so the early returns below have nothing to release.
  w.times.assign(times, times + n);
  QoErr f;
  QoMMemFree(times, f);
  const size_t m = static_cast<size_t>(n);
  w.op.resize(3 * m);
  w.ov.resize(3 * m);
  w.tp.resize(3 * m);
  w.tv.resize(3 * m);
  if (g == Geom::Body) w.quats.resize(4 * m);
  // The caches live for the whole window and carry the light-time solution from one sample to the
  // next, so they are cleared once, before the loop.
  QoTIvStateCache c1, c2;
  QoErr e = 0;
  QoIvStateCacheClear(&c1, e);
  QoIvStateCacheClear(&c2, e);
  QoTAsCentBody* cb = own->centralBody;
  for (size_t i = 0; i < m; ++i) {
    const double t = w.times[i];
    // the search's 0.01 s light-time tolerance would carry the last sample's delay over
    QoIvRelativeStateTol(t, own, them, 1, &c1, &c2, 1e-9, err);
    if (err) return false;
    // The other end's state is the own state plus the relative one. These sums are in the fixed
    // frame, so they must be formed before any conversion to inertial.
    double p[3], v[3], o[3], u[3];
    for (int k = 0; k < 3; ++k) {
      p[k] = c1.position[k];
      v[k] = c1.velocity[k];
      o[k] = p[k] + c1.relPosition[k];
      u[k] = v[k] + c1.relVelocity[k];
    }
    double* op = &w.op[3 * i];
    double* ov = &w.ov[3 * i];
    double* tp = &w.tp[3 * i];
    double* tv = &w.tv[3 * i];
    if (g == Geom::Fixed) {
      std::copy(p, p + 3, op);
      std::copy(v, v + 3, ov);
      std::copy(o, o + 3, tp);
      std::copy(u, u + 3, tv);
    } else {
      QoAsCbFixedToInertial1Pt(cb, p, v, t, op, ov, err);
      if (!err) QoAsCbFixedToInertial1Pt(cb, o, u, t, tp, tv, err);
      if (err) return false;
    }
    if (g == Geom::Body) {
      // Starts as the identity rotation. The attitude call takes the fixed-frame p and v, not the
      // inertial pair just stored.
      QoTAsQuat q{0, 0, 0, 1};
      QoVeAttitudeAt(ve, t, p, v, &q, e);
      double* dq = &w.quats[4 * i];
      dq[0] = q.q1;
      dq[1] = q.q2;
      dq[2] = q.q3;
      dq[3] = q.q4;
    }
  }
  return true;
}

// Extremes and means of a record whose rows were rewritten, seeded from its first row (the
// rewritten angles may be negative).
void Reextreme(QoTAsRelAER* r) {
  if (!r || r->count < 1) return;
  QoTAsRelAERExtremes& x = r->extremes;
  const double* first = r->triples;
  // Each extreme holds a whole row of three values. Seeding matters for signs: with azimuths -0.5
  // and -0.2, a maximum started at 0 would stay there, while one started from the first row
  // reaches -0.2.
  for (double* d : {x.maxAz, x.minAz, x.maxEl, x.minEl, x.maxRange, x.minRange})
    std::copy(first, first + 3, d);
  std::fill(std::begin(x.times), std::end(x.times), r->times[0]);
  double sums[3] = {0, 0, 0};
  for (int32_t i = 0; i < r->count; ++i) {
    QoErr e;
    QoAsRelAERUpdateExtremes(r->triples + 3 * i, r->times[i], &x, e);
    for (int k = 0; k < 3; ++k) sums[k] += r->triples[3 * i + k];
  }
  for (int k = 0; k < 3; ++k) x.means[k] = sums[k] / r->count;
}

// A null list does nothing, so callers can pass on a result that holds no record.
void ForEachRecord(QoTList* l, void (*fn)(QoTAsRelAER*)) {
  if (!l) return;
  QoErr e = 0;
  QoUtListIterate(l, e);
  while (auto* r = static_cast<QoTAsRelAER*>(QoUtListNextEntry(l, e))) fn(r);
}

// Turns the direction into a forward angle and a sideways angle measured from straight down; the
// range stays. Azimuth 90 degrees with elevation -45 gives along 0 and cross 45 degrees. Both
// inputs are read before the row is overwritten, and the extremes are rebuilt because the angles
// changed meaning.
void AlongCrossRows(QoTAsRelAER* r) {
  for (int32_t i = 0; i < r->count; ++i) {
    double* t3 = r->triples + 3 * i;
    const double az = t3[0], el = t3[1];
    QoErr e = 0;
    const double along = QoUtSafeAsin(std::cos(az) * std::cos(el), e);
    const double cross = QoUtSafeAtan2(std::sin(az) * std::cos(el), -std::sin(el), e);
    t3[0] = along;
    t3[1] = cross;
  }
  Reextreme(r);
}

// Samples every window of a geometry request in the frame the answer needs and hands each
// window's states to `fn` (false stops); both state tables are released at the end.
template <class Fn>
void EachWindow(const char* path, QoWord data, QoWord arg, Geom g, QoErr& err, Fn fn) {
  err = 0;
  auto* ve = reinterpret_cast<QoTVehicle*>(data);
  auto* a = reinterpret_cast<const QoTIvAERRequest*>(arg);
  if (NullRequest(ve, a, __LINE__, err)) return;
  QoTIvDynStateData *own, *them;
  // The state tables are released at the end of this function, which is reached only if this call
  // succeeds.
  if (!QoIvPairStateData(path, a->other, a->intervals, &own, &them, err)) return;
  WindowStates w;
  QoErr e = 0;
  // The list itself keeps the iteration position, so fn must not start another pass over the same
  // windows.
  QoUtListIterate(a->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(a->intervals, e))) {
    if (!SampleWindow(ve, iv, *a->step, own, them, g, w, err)) break;
    if (!fn(w, own->centralBody)) break;
  }
  // A separate error variable keeps the release from hiding a failure of the loop.
  QoErr f;
  QoIvStateDataFree(own, f);
  QoIvStateDataFree(them, f);
}

QoWord AccessGeometry(const char* path, QoWord data, QoWord arg, Geom g, QoErr& err) {
  QoTList* result = nullptr;
  EachWindow(path, data, arg, g, err, [&](WindowStates& w, QoTAsCentBody* cb) {
    const int32_t n = static_cast<int32_t>(w.times.size());
    // A window without samples adds no record but does not end the run.
    if (n < 1) return true;
    QoTList* part = nullptr;
    switch (g) {
      // Both cases share one call; the difference lies in the frame of the states that
      // SampleWindow stored.
      case Geom::Inertial:
      case Geom::Fixed:
        QoAsRelAERCompute(nullptr, w.op.data(), w.ov.data(), w.times.data(), n, w.tp.data(),
                          w.times.data(), n, &part, nullptr, cb, err);
        break;
      case Geom::Body:
        QoAsRelAERBodyFixed(nullptr, w.op.data(), w.quats.data(), w.times.data(), n, w.tp.data(),
                            w.times.data(), n, &part, nullptr, err);
        // Rewritten before it joins the result, so each record goes through this once. A second
        // pass would flip the elevations back.
        ForEachRecord(part, QoVeBodyFrameRows);
        break;
      case Geom::Rate:
        QoAsRelAERRate(nullptr, w.op.data(), w.ov.data(), w.times.data(), n, w.tp.data(),
                       w.tv.data(), w.times.data(), n, &part, nullptr, err);
        break;
    }
    result = QoAsRelAERListAppend(result, part, err);
    return true;
  });
  return reinterpret_cast<QoWord>(result);
}

// Targeting geometry of one sample from the fixed-frame states of both ends.
void TargetingSample(QoTAsCentBody* cb, const double* p, const double* v, const double* o,
                     double* out, QoErr& err) {
  double m[9];
  // The local axes are built from the fixed-frame position and velocity, so forward follows the
  // motion over the turning body.
  QoAsInertialToLvlhMtx(p, v, m, err);
  if (err) return;
  QoErr e = 0;
  const double rp = QoUtVecMag(p, e), ro = QoUtVecMag(o, e);
  // A zero position has no direction and could not be scaled to a unit vector below.
  if (rp <= 0.0 || ro <= 0.0) return void(err = QO_VE_ERR_NULL);
  double up[3], uo[3];
  for (int k = 0; k < 3; ++k) {
    up[k] = p[k] / rp;
    uo[k] = o[k] / ro;
  }
  // the ground points at the mean of the two surface radii
  const double radius =
      0.5 * (QoAsCbRadiusCentric(cb, std::asin(up[2]), std::atan2(up[1], up[0]), e) +
             QoAsCbRadiusCentric(cb, std::asin(uo[2]), std::atan2(uo[1], uo[0]), e));
  double d[3], l[3];
  // The chord between the two ground points, turned into the local axes. Its horizontal part gives
  // the azimuth from the forward direction.
  for (int k = 0; k < 3; ++k) d[k] = radius * (uo[k] - up[k]);
  QoUtMatVecMult(m, d, l, e);
  const double az = std::atan2(l[1], l[0]);
  const double c = QoUtSafeAcos(QoUtVecDot(up, uo, e), e);
  // Right spherical triangle with the central angle c as hypotenuse: sin x = sin c sin az gives
  // the cross-track angle.
  const double x = QoUtSafeAsin(std::sin(c) * std::sin(az), e);
  const double a = std::fabs(az);
  double down = c * radius;
  // The other leg follows from sin(down) = tan x / tan az. For c = 0.1, az = 45 degrees and radius
  // 6378, down-track is about 452 and cross-track about 451 of a ground range of 638. Near 0 or pi
  // both tangents vanish, so the full ground range set above is kept.
  if (a > 1e-8 && kPi - a > 1e-8) down = QoUtSafeAsin(std::tan(x) / std::tan(az), e) * radius;
  // Slant range uses the real positions, unlike the ground distances, which use the points on the
  // mean radius.
  double rel[3] = {o[0] - p[0], o[1] - p[1], o[2] - p[2]};
  out[0] = down;
  out[1] = QoUtVecMag(rel, e);
  out[2] = c * radius;
  out[3] = std::fabs(x) * radius;
  // The magnitude alone is stored, so the row does not tell left from right.
  out[4] = a;
}

}  // namespace

void QoVeBodyFrameRows(QoTAsRelAER* r) {
  if (!r) return;
  for (int32_t i = 0; i < r->count; ++i) {
    double* t3 = r->triples + 3 * i;
    // Azimuths above pi wrap to the negative side, 270 degrees becoming -90. The small margin
    // keeps a value that exceeds pi by rounding from jumping to -pi; the clamp then trims it.
    if (t3[0] > kPi + 1e-10) t3[0] -= 2 * kPi;
    t3[0] = std::clamp(t3[0], -kPi, kPi);
    t3[1] = -t3[1];
  }
  Reextreme(r);
}

QoWord QoVeCalcAccessAERData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return AccessGeometry(path, data, arg, Geom::Inertial, err);
}
QoWord QoVeCalcAccessCBFAERData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return AccessGeometry(path, data, arg, Geom::Fixed, err);
}
QoWord QoVeCalcAccessBFAERData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return AccessGeometry(path, data, arg, Geom::Body, err);
}
QoWord QoVeCalcAccessAERRate(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return AccessGeometry(path, data, arg, Geom::Rate, err);
}
QoWord QoVeCalcAccessAlgCrsRngData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoWord l = AccessGeometry(path, data, arg, Geom::Inertial, err);
  // Works in place on the inertial records, so the list handed back is the one AccessGeometry
  // built.
  ForEachRecord(reinterpret_cast<QoTList*>(l), AlongCrossRows);
  return l;
}

// Serves as the free function of the targeting list and also clears rows that never reached it.
// The arrays go before the row that points to them.
void QoVeTargetingRowFree(void* p, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTVeTargetingRow*>(p);
  if (!r) return;
  QoErr e;
  QoMMemFree(r->values, e);
  QoMMemFree(r->times, e);
  QoMMemFree(r, e);
}

QoWord QoVeCalcAccessTargetingData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTList* result = nullptr;
  EachWindow(path, data, arg, Geom::Fixed, err, [&](WindowStates& w, QoTAsCentBody* cb) {
    const int32_t n = static_cast<int32_t>(w.times.size());
    QoErr e = 0;
    auto* row = QoMMemNew<QoTVeTargetingRow>(err);
    if (!row) return false;
    // Allocates room for at least one sample, so an empty window still yields a row, with count 0,
    // and the rows stay in step with the windows.
    row->values =
        static_cast<double*>(QoMMemAlloc(5 * static_cast<size_t>(n ? n : 1), sizeof(double), err));
    row->times = static_cast<double*>(QoMMemAlloc(n ? n : 1, sizeof(double), err));
    row->count = n;
    if (err) {
      QoVeTargetingRowFree(row, e);
      return false;
    }
    std::copy(w.times.begin(), w.times.end(), row->times);
    for (int32_t i = 0; i < n && !err; ++i)
      TargetingSample(cb, &w.op[3 * i], &w.ov[3 * i], &w.tp[3 * i], row->values + 5 * i, err);
    // Created with the first good row, so the result stays null if no window gets that far. Append
    // order keeps the rows in window order.
    if (!result && !err)
      result = QoUtListCreate(QoVeTargetingRowFree, nullptr, QO_LIST_APPEND, err);
    // The row is not in the list yet, so it must be freed here. Rows from earlier windows remain
    // in the result, which is returned along with the error.
    if (err || !result) {
      QoVeTargetingRowFree(row, e);
      return false;
    }
    QoUtListAddEntry(row, result, err);
    return true;
  });
  return reinterpret_cast<QoWord>(result);
}
