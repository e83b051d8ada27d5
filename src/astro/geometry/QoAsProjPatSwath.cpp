#include "astro/geometry/QoAsProjPatSwath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsPosVel.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "math/QoUtVector.h"

namespace {

constexpr char kSource[] = "QoAsProjPat";
constexpr double kHalfPi = 1.57079632679489661923;
constexpr int32_t kOrder = 5;

void Post(QoErr code, int line, QoErr& err) {
  err = code;
  QoErr e = 0;
  QoUtErrorPost(code, kSource, line, 0, e);
}

double Angle(const double* a, const double* b) {
  QoErr e = 0;
  return QoUtVecAngle(a, b, e);
}

void SetNoPoint(double* p) { p[0] = p[1] = p[2] = QO_AS_SWATH_NO_POINT; }

// The pattern and clock directions of the outline in the sensor frame, in reverse order. They
// live for the process and only grow, so a steady run of swaths allocates nothing for them.
struct Directions {
  std::vector<double> a, b;
};
Directions& Scratch() {
  static Directions d;
  return d;
}

// A state of the parent with its sensor-to-fixed rotation and the boresight in the fixed frame.
struct State {
  double pos[3], vel[3];
  double m[9];
  double bore[3];
};

// The sensor frame in the parent's body frame: columns unit(x), unit(b x x), unit(b).
void SensorFrame(const double* bore, const double* x, double* s) {
  QoErr e = 0;
  double cx[3], cy[3], cz[3];
  QoUtVecNormalizeTo(x, cx, e);
  QoUtVecCross(bore, x, cy, e);
  QoUtVecNormalize(cy, e);
  QoUtVecNormalizeTo(bore, cz, e);
  for (int i = 0; i < 3; ++i) s[3 * i] = cx[i], s[3 * i + 1] = cy[i], s[3 * i + 2] = cz[i];
}

void Orient(State& st, const double* bodyToFixed, const double* s) {
  QoErr e = 0;
  QoUtMatMult(bodyToFixed, s, st.m, e);
  st.bore[0] = st.m[2], st.bore[1] = st.m[5], st.bore[2] = st.m[8];
}

// The parent's body frame is its local-vertical-local-horizontal frame.
void FromLvlh(State& st, const double* s, QoErr& err) {
  double l[9];
  QoErr e = 0;
  QoAsLvlhToInertialMtx(st.pos, st.vel, l, e);
  if (e && !err) err = e;
  Orient(st, l, s);
}

void FromSample(State& st, const double* positions, const double* velocities, int32_t j,
                const double* s, QoErr& err) {
  for (int k = 0; k < 3; ++k) st.pos[k] = positions[3 * j + k], st.vel[k] = velocities[3 * j + k];
  FromLvlh(st, s, err);
}

struct Builder {
  QoTAsCentBody* cb;
  const double* a;  // 3 per index, sensor frame
  const double* b;
  int32_t n;
  double limit;
  double* out;
  int32_t k = 0;
  QoErr err = 0;

  // Appends the point of index i seen from the state; false when the body reported an error.
  bool Put(const State& st, int32_t i) {
    double fa[3], fb[3];
    QoErr e = 0;
    QoUtMatVecMult(st.m, a + 3 * i, fa, e);
    QoUtMatVecMult(st.m, b + 3 * i, fb, e);
    QoErr pe = 0;
    QoAsProjPatSwathPoint(cb, st.pos, fa, fb, st.bore, 1, limit, out + 3 * k, pe);
    ++k;
    if (pe) err = pe;
    return pe == 0;
  }
  // A point of a closed outline's cap that found nothing repeats the one before it.
  void RepeatGap() {
    if (k > 1 && !QoAsProjPatSwathIsPoint(out + 3 * (k - 1)))
      for (int c = 0; c < 3; ++c) out[3 * (k - 1) + c] = out[3 * (k - 2) + c];
  }
  // From index first downward (wrapping) to just above last, then last itself.
  void Cap(const State& st, int32_t first, int32_t last, bool closed, bool stopOnError) {
    for (int32_t i = first;; i = (i - 1 + n) % n) {
      const bool ok = Put(st, i);
      if (closed) RepeatGap();
      if (!ok && stopOnError) return;
      if (i == last) return;
    }
  }
  // The index's points at the samples first .. last, in increasing or decreasing time.
  void Edge(const double* positions, const double* velocities, const double* s, int32_t first,
            int32_t last, int32_t index, bool increasing) {
    State st;
    for (int32_t j = first; j <= last; ++j) {
      const int32_t at = increasing ? j : last - (j - first);
      FromSample(st, positions, velocities, at, s, err);
      Put(st, index);
    }
  }
};

// The state at time t: a sample when t is one, else interpolated between the samples.
void StateAt(double t, int32_t i, const double* positions, const double* velocities,
             const double* times, int32_t m, const double* s, State& st, QoErr& err) {
  if (times[i] == t) {
    FromSample(st, positions, velocities, i, s, err);
    return;
  }
  QoErr e = 0;
  QoAsPosVelInterp(t, times, positions, velocities, m, i, kOrder, st.pos, st.vel, e);
  if (e && !err) err = e;
  FromLvlh(st, s, err);
}

}  // namespace

void QoAsProjPatSwathPoint(QoTAsCentBody* cb, const double* pos, const double* a, const double* b,
                           const double* boresight, int32_t limbOk, double limit, double* point,
                           QoErr& err) {
  err = 0;
  if (!cb || !pos || !a || !boresight || !point) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  const double nadir[3] = {-pos[0], -pos[1], -pos[2]};
  const double off = Angle(nadir, a);
  const double* d = off > kHalfPi && b ? b : a;
  const double t = QoAsProjPatLimbPoint(cb, pos, d, d, point, err);
  if (err) return;
  if (t <= off) {
    // the direction looks past the limb or grazes it
    if (!limbOk) {
      err = QO_AS_SWATH_ERR_PAST_LIMB;
      return;
    }
    if (limit == QO_AS_SWATH_NO_LIMIT || limit == 0.0) return;
    const double los[3] = {point[0] - pos[0], point[1] - pos[1], point[2] - pos[2]};
    if (limit - Angle(boresight, los) <= 0.001) return;
    SetNoPoint(point);
    return;
  }
  double nearPt[3], farPt[3], nearT = 0.0, farT = 0.0;
  if (QoAsCbIntersect(cb, pos, a, nearPt, farPt, &nearT, &farT, err))
    point[0] = nearPt[0], point[1] = nearPt[1], point[2] = nearPt[2];
  else
    SetNoPoint(point);
}

void QoAsProjPatSwath(double start, double stop, int32_t startCap, int32_t stopCap,
                      const QoTSnOutline* outline, double limit, const double* boresight,
                      const double* xAxis, const double* positions, const double* velocities,
                      const double* times, int32_t m, double** points, int32_t* count, QoErr& err) {
  err = 0;
  if (points) *points = nullptr;
  if (count) *count = 0;
  if (!outline || !outline->points || outline->count < 1 || !boresight || !xAxis || !positions ||
      !velocities || !times)
    return Post(QO_AS_ERR_NULL_ARG, __LINE__, err);
  if (!points || !count) return Post(QO_AS_ERR_NULL_OUT, __LINE__, err);
  if (m < 1) return;
  QoErr e = 0;
  QoTAsCentBody* cb = QoAsCbGetDefault(e);
  if (!cb) {
    err = e ? e : QO_AS_ERR_NULL_ARG;
    return;
  }

  // The interval against the ephemeris.
  if (start > times[m - 1] || stop < times[0] || stop < start) return;
  start = std::max(start, times[0]);
  stop = std::min(stop, times[m - 1]);
  int32_t oor = 0;
  const int32_t i0 = QoUtTableSearch(start, times, m, &oor, e);
  const int32_t i1 = QoUtTableSearch(stop, times, m, &oor, e);
  const int32_t first = i0 + 1;
  const int32_t last = times[i1] == stop ? i1 - 1 : i1;
  const int32_t inner = std::max(0, last - first + 1);

  double s[9];
  SensorFrame(boresight, xAxis, s);
  const int32_t n = outline->count;
  Directions& dirs = Scratch();
  if (dirs.a.size() < 3 * static_cast<size_t>(n)) dirs.a.resize(3 * n), dirs.b.resize(3 * n);
  for (int32_t i = 0; i < n; ++i) {
    const QoTSnOutlinePt& p = outline->points[n - 1 - i];
    double* a = &dirs.a[3 * i];
    double* b = &dirs.b[3 * i];
    a[0] = p.sinCone * p.cosClock, a[1] = p.sinCone * p.sinClock, a[2] = p.cosCone;
    b[0] = p.cosClock, b[1] = p.sinClock, b[2] = 0.0;
  }

  const size_t capacity = static_cast<size_t>(n) + 2 * static_cast<size_t>(inner) + 4;
  auto* out = static_cast<double*>(QoMMemAlloc(capacity, 3 * sizeof(double), err));
  if (!out) return;
  Builder bld{cb, dirs.a.data(), dirs.b.data(), n, limit, out};

  // The extreme points across the track, from a reference state moving along +y over the
  // equator: the largest and the smallest latitude the pattern reaches.
  State ref;
  ref.pos[0] = 1.01 * cb->RefDistance, ref.pos[1] = 0.0, ref.pos[2] = 0.0;
  ref.vel[0] = 0.0, ref.vel[1] = 1.0, ref.vel[2] = 0.0;
  const double lvlhRef[9] = {0, 0, -1, 1, 0, 0, 0, -1, 0};
  Orient(ref, lvlhRef, s);
  int32_t imax = 0, imin = 0;
  double maxLat = -std::numeric_limits<double>::infinity();
  double minLat = std::numeric_limits<double>::infinity();
  for (int32_t i = 0; i < n; ++i) {
    bld.k = 0;
    bld.Put(ref, i);
    if (!QoAsProjPatSwathIsPoint(out)) continue;
    double lla[3];
    QoErr le = 0;
    QoAsCb1PtCartToLLA(cb, out, nullptr, lla, nullptr, le);
    if (le) continue;
    if (lla[0] >= maxLat) maxLat = lla[0], imax = i;
    if (lla[0] <= minLat) minLat = lla[0], imin = i;
  }
  bld.k = 0;
  bld.err = 0;

  State a, z;
  StateAt(start, i0, positions, velocities, times, m, s, a, bld.err);
  StateAt(stop, i1, positions, velocities, times, m, s, z, bld.err);
  if (startCap && stopCap) {
    bld.Cap(a, imin, imax, true, false);
    bld.Edge(positions, velocities, s, first, last, imax, true);
    bld.Cap(z, imax, imin, true, true);
    bld.Edge(positions, velocities, s, first, last, imin, false);
    for (int c = 0; c < 3; ++c) out[3 * bld.k + c] = out[c];
    ++bld.k;
  } else if (startCap) {
    bld.Put(z, imin);
    bld.Edge(positions, velocities, s, first, last, imin, false);
    bld.Cap(a, imin, imax, false, false);
    bld.Edge(positions, velocities, s, first, last, imax, true);
    bld.Put(z, imax);
  } else if (stopCap) {
    bld.Put(a, imax);
    bld.Edge(positions, velocities, s, first, last, imax, true);
    bld.Cap(z, imax, imin, false, true);
    bld.Edge(positions, velocities, s, first, last, imin, false);
    bld.Put(a, imin);
  } else {
    bld.Put(a, imax);
    bld.Edge(positions, velocities, s, first, last, imax, true);
    bld.Put(z, imax);
    bld.Put(a, imin);
    bld.Edge(positions, velocities, s, first, last, imin, true);
    bld.Put(z, imin);
  }
  err = bld.err;
  *points = out;
  *count = bld.k;
}
