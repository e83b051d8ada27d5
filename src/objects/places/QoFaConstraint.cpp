// The access constraints of facilities and targets: their prepared data and evaluators.
#include "objects/places/QoFaConstraint.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsEclipse.h"
#include "astro/geometry/QoAsOrbitDesign.h"
#include "astro/geometry/QoAsSunAngle.h"
#include "core/QoMMem.h"
#include "core/QoUtil.h"
#include "math/QoUtInterp.h"
#include "math/QoUtOptimize.h"
#include "math/QoUtScalar.h"
#include "math/QoUtVector.h"
#include "time/QoUtDate.h"
#include "time/QoUtInterval.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDeg = 57.29577951308232;
constexpr double kSiderealDay = 86164.09054;

// The block QoFaConstraintPrepare built. The evaluators read through it without a test, so
// preparation has to have succeeded.
const QoTFaConstraintData* Prep(const QoTIvEvalArgs* a) {
  return static_cast<const QoTFaConstraintData*>(a->prepared);
}

// Local components of the line of sight.
struct Los {
  // The line of sight twice over: r and v in body-fixed axes, and n, e, d along the rows of the
  // local frame. The third axis points down, so a target above the horizon has a negative d.
  double r[3], v[3], rho, n, e, d;
};

Los LineOfSight(const QoTIvEvalArgs* a) {
  Los l{};
  const QoTIvStateCache& c = a->own->cache;
  std::memcpy(l.r, c.relPosition, sizeof l.r);
  std::memcpy(l.v, c.relVelocity, sizeof l.v);
  // The range is taken from the cache and not computed from r, so the two have to belong to the
  // same instant.
  l.rho = c.range;
  const double* M = Prep(a)->localFrame;
  l.n = M[0] * l.r[0] + M[1] * l.r[1] + M[2] * l.r[2];
  l.e = M[3] * l.r[0] + M[4] * l.r[1] + M[5] * l.r[2];
  l.d = M[6] * l.r[0] + M[7] * l.r[1] + M[8] * l.r[2];
  return l;
}

// One component of x in the local frame, with M stored row by row: row 2 uses elements 6, 7 and 8.
double Row(const double* M, int row, const double* x) {
  return M[3 * row] * x[0] + M[3 * row + 1] * x[1] + M[3 * row + 2] * x[2];
}

// Null when the constraint carries no value, which the callers test before wrapping.
const QoTIvMinMax* Limits(const QoTIvEvalArgs* a) {
  return static_cast<const QoTIvMinMax*>(a->value);
}

// The process-wide lookups of the evaluators that keep them.
struct Kept {
  // One set serves the whole process. A slot remembers a single object by its data word, so
  // evaluations that alternate between two objects repeat the lookup at each change.
  QoTAsCentBody* earth = nullptr;
  QoTAsCentBody* moon = nullptr;
  bool bodiesLooked = false;
  QoWord focalFor = 0;
  double focal = -1;
  QoWord upFor = 0;
  double upPos[3] = {0, 0, 0};
  double up[3] = {0, 0, 0};
  QoWord iqFor = 0;
  double iqConstant = 0, iqCoef = 0;
  bool iqKnown = false;
};

Kept& K() {
  static Kept k;
  return k;
}

// Combines the other object's focal constant with the local vertical at the own site. Returns -1
// when either state or the focal constant is missing.
double GsdValue(const QoTIvEvalArgs* a) {
  if (!a || !a->own || !a->other) return -1;
  Kept& k = K();
  // A negative focal value means not known, so a failed lookup is tried again on the next call
  // instead of being remembered.
  if (k.focalFor != a->otherData || k.focal < 0) {
    k.focalFor = a->otherData;
    k.focal = -1;
    QoErr e = 0;
    char* otherPath = QoUtGetInstPath(a->otherData, e);
    if (otherPath) {
      auto* f = reinterpret_cast<double*>(ExecFirst(otherPath, QO_UPLOCAL, "FocalConstant", 0, e));
      if (!e && f) k.focal = *f;
      QoMMemFree(otherPath, e);
    }
  }
  if (k.focal < 0) return -1;
  const double* own = a->own->cache.position;
  // The vertical depends on position, so an own object that has moved gets it looked up again even
  // though its data word is the same.
  if (k.upFor != a->ownData || std::memcmp(k.upPos, own, sizeof k.upPos) != 0) {
    k.upFor = a->ownData;
    std::memcpy(k.upPos, own, sizeof k.upPos);
    QoErr e = 0;
    char* ownPath = QoUtGetInstPath(a->ownData, e);
    auto* m =
        ownPath
            ? reinterpret_cast<const double*>(ExecFirst(ownPath, QO_UPLOCAL, "CBFToLocal", 0, e))
            : nullptr;
    if (m) {
      // The third row of the matrix is the local down axis in body-fixed components; its negative
      // points up.
      k.up[0] = -m[6], k.up[1] = -m[7], k.up[2] = -m[8];
    } else {
      k.upFor = 0;
    }
    QoMMemFree(ownPath, e);
  }
  double other[3];
  for (int i = 0; i < 3; ++i) other[i] = own[i] + a->own->cache.relPosition[i];
  QoErr e = 0;
  return QoUtElevWeightedRange(k.up, other, own, k.focal, e);
}

}  // namespace

// Gathers what the evaluators need once, so that they need not ask for it at each time step. A
// facility or target is read straight from its record; another class is asked by messages, with
// the error cleared between them so that one missing answer does not spoil the next.
void* QoFaConstraintPrepare(QoWord ownData, QoWord, QoErr& err) {
  err = 0;
  auto* p = static_cast<QoTFaConstraintData*>(QoMMemAlloc(1, sizeof(QoTFaConstraintData), err));
  if (!p) return nullptr;
  QoErr e = 0;
  char* path = QoUtGetInstPath(ownData, e);
  const char* cls = path ? QoUtGetClassName(path, e) : nullptr;
  if (cls && (std::strcmp(cls, "Facility") == 0 || std::strcmp(cls, "Target") == 0)) {
    QoTFacility* fa = QoFaRec(ownData);
    std::memcpy(p->localFrame, fa->localFrame, sizeof p->localFrame);
    // The mask is borrowed, not copied: it has to outlive this block, and QoFaConstraintCleanup
    // does not free it.
    p->mask = fa->mask;
    p->position[0] = fa->latitude, p->position[1] = fa->longitude, p->position[2] = fa->altitude;
    // Lets QoFaAzElMaskValue tell a mask that failed to load from a site that has none.
    p->maskExpected = fa->maskMode != QO_FA_MASK_NONE;
  } else if (path) {
    p->mask = reinterpret_cast<QoTAzElMask*>(ExecFirst(path, QO_UPLOCAL, "AzElMask", 0, e));
    e = 0;
    if (auto* m = reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "CBFToLocal", 0, e)))
      std::memcpy(p->localFrame, m, sizeof p->localFrame);
    e = 0;
    if (auto* lla = reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "Position", 0, e)))
      std::memcpy(p->position, lla, sizeof p->position);
  }
  QoMMemFree(path, e);
  return p;
}

void QoFaConstraintCleanup(void* prepared, QoErr& err) {
  err = 0;
  QoMMemFree(prepared, err);
}

// Gives the sine of the elevation, which has the sign of the elevation without needing an arcsine:
// d = -500 at range 1000 gives 0.5, or 30 degrees. At zero range a tiny positive number counts as
// just above the horizon.
double QoFaLineOfSight(double, QoTIvEvalArgs* a) {
  Los l = LineOfSight(a);
  if (l.rho == 0) return 1e-12;
  return -l.d / l.rho;
}

double QoFaElevationAngle(double, QoTIvEvalArgs* a) {
  Los l = LineOfSight(a);
  QoErr e = 0;
  return l.rho > 0 ? QoUtSafeAsin(-l.d / l.rho, e) : 0.0;
}

// The time derivative of asin(-d/rho). With n = 3, d = -4, rho = 5 and a climb of 1 per second, rv
// is 4 and vD is -1, so (-0.64 + 1) / 3 gives 0.12 rad/s.
double QoFaElevationRate(double, QoTIvEvalArgs* a) {
  Los l = LineOfSight(a);
  if (!(l.rho > 0)) return 0.0;
  const double* M = Prep(a)->localFrame;
  double rv = l.r[0] * l.v[0] + l.r[1] * l.v[1] + l.r[2] * l.v[2];
  double vD = Row(M, 2, l.v);
  // Equals rho squared less d squared, the squared horizontal distance; the factored form loses
  // less precision near the zenith. Straight overhead it is zero, and the rate is reported as 0.
  double q = (l.rho + l.d) * (l.rho - l.d);
  if (!(q > 0)) return 0.0;
  return ((rv / l.rho) * (l.d / l.rho) - vD) / std::sqrt(q);
}

double QoFaAzimuthAngle(double, QoTIvEvalArgs* a) {
  Los l = LineOfSight(a);
  QoErr e = 0;
  // Measured from north towards east, in -pi to pi. With limits present the angle is wrapped by
  // whole turns with regard to them, since a permitted range may run across north.
  double az = QoUtSafeAtan2(l.e, l.n, e);
  if (a->raw || !Limits(a)) return az;
  return QoUtWrapRangeMargin(0, kTwoPi, Limits(a)->min, Limits(a)->max, az);
}

double QoFaAzimuthRate(double, QoTIvEvalArgs* a) {
  Los l = LineOfSight(a);
  const double* M = Prep(a)->localFrame;
  // The squared horizontal distance divides the cross product of horizontal position and velocity.
  // With n = 3, e = 4 and 1 per second eastwards, the rate is 3/25 = 0.12 rad/s. Overhead there is
  // no azimuth, and the result is 0.
  double h = l.n * l.n + l.e * l.e;
  if (h == 0) return 0.0;
  return (Row(M, 1, l.v) * l.n - Row(M, 0, l.v) * l.e) / h;
}

double QoFaAltitude(double, QoTIvEvalArgs* a) {
  const QoTIvStateCache& o = a->other->cache;
  double lla[3] = {0, 0, 0};
  QoErr e = 0;
  // Without a central body the altitude stays at the 0 set above.
  if (o.centralBody) QoAsCb1PtCartToLLA(o.centralBody, o.position, nullptr, lla, nullptr, e);
  return lla[2];
}

double QoFaApparentTime(double t, QoTIvEvalArgs* a) {
  QoTAsCentBody* cb = a->own->cache.centralBody;
  double s[3], sf[3];
  QoErr e = 0;
  QoAsCbSunPos(cb, t, s, nullptr, e);
  QoAsCbInertialToFixed1Pt(cb, s, nullptr, t, sf, nullptr, e);
  double sunLon = std::atan2(sf[1], sf[0]);
  // Noon is where the site shares the Sun's longitude, so the angle starts at 180 degrees. A site
  // 15 degrees east of it gives 195, wrapped to -165; at 240 seconds per degree that is -39600,
  // and adding a day gives 46800 seconds, or 13:00.
  double deg = 180.0 + (Prep(a)->position[1] - sunLon) * kDeg;
  while (deg > 180.0) deg -= 360.0;
  while (deg < -180.0) deg += 360.0;
  double value = deg * 240.0;
  if (a->raw || !Limits(a)) return value < 0 ? value + 86400.0 : value;
  return QoUtWrapRangeMargin(0, 86400.0, Limits(a)->min, Limits(a)->max, value);
}

double QoFaSunElevationAngle(double t, QoTIvEvalArgs* a) {
  QoErr e = 0;
  return QoAsSunElevation(a->own->cache.centralBody, a->own->cache.position, Prep(a)->localFrame, t,
                          e);
}

double QoFaLunarElevationAngle(double t, QoTIvEvalArgs* a) {
  Kept& k = K();
  if (!k.bodiesLooked) {
    // Set before the lookups, so a body that is not found is not searched for again.
    k.bodiesLooked = true;
    QoErr e = 0;
    k.earth = QoAsCbFind("Earth", e);
    e = 0;
    k.moon = QoAsCbFind("Moon", e);
  }
  QoTAsCentBody* cb = a->own->cache.centralBody;
  // Minus a full turn lies below any real elevation and marks the cases without an answer, among
  // them sites on a body other than the Earth.
  if (!k.earth || !k.moon || cb != k.earth) return -kTwoPi;
  double mi[3], mf[3];
  QoErr e = 0;
  QoAsCbRelEphemeris(k.moon, t, mi, nullptr, e);
  QoAsCbInertialToFixed1Pt(cb, mi, nullptr, t, mf, nullptr, e);
  const double* p = a->own->cache.position;
  // The direction is taken from the site and not from the Earth's centre, because the Moon is near
  // enough for the two to differ.
  double m[3] = {mf[0] - p[0], mf[1] - p[1], mf[2] - p[2]};
  double len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  if (!(len > 0)) return -kTwoPi;
  return QoUtSafeAsin(-Row(Prep(a)->localFrame, 2, m) / len, e);
}

// Returns how far the line of sight stands above the mask, negative when hidden. The mask height
// is interpolated between the two points around the azimuth. In raw mode the result is the
// azimuth, not an elevation.
double QoFaAzElMaskValue(double, QoTIvEvalArgs* a) {
  const QoTFaConstraintData* p = Prep(a);
  const QoTAzElMask* m = p->mask;
  Los l = LineOfSight(a);
  QoErr e = 0;
  double el = l.rho > 0 ? QoUtSafeAsin(-l.d / l.rho, e) : 0.0;
  double az = std::atan2(l.e, l.n);
  if (az < 0) az += kTwoPi;
  if (a->raw) return az;
  // A mask that should be there but could not be read passes nothing.
  if (!m || m->count < 1) return p->maskExpected ? -1.0 : 1.0;
  const QoTAzElMaskPoint* pts = m->points;
  const int32_t n = m->count;
  // The bracketing pair; outside the points the ring closes from the last point back to the
  // first, a turn on.
  const QoTAzElMaskPoint *lo, *hi;
  double azLo, azHi, azAt = az;
  int32_t k = 0;
  while (k < n && pts[k].azimuth <= az) ++k;
  // Otherwise the azimuth lies before the first point or beyond the last. With points at 10 and
  // 350 degrees, azimuth 5 is moved to 365 and falls between 350 and 370, three quarters of the
  // way along.
  if (k > 0 && k < n) {
    lo = &pts[k - 1], hi = &pts[k];
    azLo = lo->azimuth, azHi = hi->azimuth;
  } else {
    lo = &pts[n - 1], hi = &pts[0];
    azLo = lo->azimuth, azHi = hi->azimuth + kTwoPi;
    if (k == 0) azAt = az + kTwoPi;
  }
  double e1 = lo->elevation, e2 = hi->elevation;
  const bool exempt = a->other && a->other->cache.exempt;
  auto reaches = [&](const QoTAzElMaskPoint* q) {
    // The last entry stands for the farthest one, so a profile has to run by rising range.
    return q->count > 0 && q->ranges && q->ranges[q->count - 1] >= l.rho;
  };
  // The profiles count if both reach as far as the other end; otherwise the points' single
  // elevations stay in use for both, so the two kinds are not mixed.
  if (l.rho <= m->maxRange && !exempt && reaches(lo) && reaches(hi)) {
    // Only the obstructions nearer than the other end can hide it.
    auto nearer = [&](const QoTAzElMaskPoint* q, double fallback) {
      double v = fallback;
      bool any = false;
      // The last nearer entry in the profile wins. With ranges 1, 5 and 20 km, elevations 2, 4 and
      // 7 degrees and the other end at 10 km, the result is 4 degrees. With no nearer entry it is
      // straight down, which hides nothing.
      for (int32_t j = 0; j < q->count; ++j)
        if (q->ranges[j] < l.rho) v = q->elevations[j], any = true;
      return any ? v : -kPi / 2;
    };
    e1 = nearer(lo, e1);
    e2 = nearer(hi, e2);
  }
  double maskEl = e1;
  // Equal azimuths leave no span to interpolate over, so e1 is used as it stands.
  if (azHi != azLo) QoUtInterpLinear(azAt, azLo, e1, azHi, e2, &maskEl, e);
  return el - maskEl;
}

// Gives the angle between the line of sight and the direction to the point where its azimuthal
// plane meets the geostationary ring. Unless raw, the limit is subtracted, so positive means
// outside the excluded zone.
double QoFaGeoExclusion(double, QoTIvEvalArgs* a) {
  QoTAsCentBody* cb = a->own->cache.centralBody;
  QoErr e = 0;
  // J2 is the negative of the degree 2, order 0 coefficient. Without that coefficient the radius
  // is computed with J2 = 0.
  double j2 = -QoAsCbGravCoef(cb, 0, 2, 0, 0, e);
  if (e) j2 = 0, e = 0;
  double R = cb->RefDistance;
  double geo = QoAsSmaFromPeriodJ2(kSiderealDay, 0.0, 0.0, cb->Gm, j2, R, e);
  const double* p = a->own->cache.position;
  const double* r = a->own->cache.relPosition;
  double A = r[0] * r[0] + r[1] * r[1];
  double B = p[0] * r[0] + p[1] * r[1];
  // Seen along the pole, p + t r must lie on a circle of radius geo. With p = (3, 0), r = (4, 0)
  // and geo = 7, A is 16, B is 12 and disc is 784, so t = (28 - 12) / 16 = 1, and 3 + 4 = 7 as
  // required.
  double disc = B * B - (p[0] * p[0] + p[1] * p[1] - geo * geo) * A;
  if (!(A > 0) || disc < 0) return 0.0;
  double t = (std::sqrt(disc) - B) / A;
  // The vector from the site to the ring; its third component brings the height back to the
  // equatorial plane.
  double g[3] = {t * r[0], t * r[1], -p[2]};
  double gl = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  double rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  double angle = gl > 0 && rl > 0
                     ? QoUtSafeAcos((g[0] * r[0] + g[1] * r[1] + g[2] * r[2]) / (gl * rl), e)
                     : 0.0;
  if (a->raw || !a->value) return angle;
  return angle - *static_cast<const double*>(a->value);
}

double QoFaGsd(double, QoTIvEvalArgs* a) { return GsdValue(a); }

// Falls with the logarithm of the ground sample: constant 10 and coefficient 3 give 10 at a sample
// of 1. Missing coefficients or a sample that is not positive give -1.
double QoFaImageQuality(double, QoTIvEvalArgs* a) {
  if (!a || !a->own) return -1;
  Kept& k = K();
  if (k.iqFor != a->otherData || !k.iqKnown) {
    k.iqFor = a->otherData;
    k.iqKnown = false;
    QoErr e = 0;
    char* otherPath = QoUtGetInstPath(a->otherData, e);
    if (otherPath) {
      auto* c = reinterpret_cast<double*>(ExecFirst(otherPath, QO_UPLOCAL, "IQConstant", 0, e));
      QoErr e2 = 0;
      auto* g = reinterpret_cast<double*>(ExecFirst(otherPath, QO_UPLOCAL, "IQGsdCoef", 0, e2));
      // Both answers are needed; with one missing, iqKnown stays false and the next call asks
      // again.
      if (!e && !e2 && c && g) k.iqConstant = *c, k.iqCoef = *g, k.iqKnown = true;
      QoMMemFree(otherPath, e);
    }
  }
  if (!k.iqKnown) return -1;
  double gsd = GsdValue(a);
  if (!(gsd > 0)) return -1;
  return k.iqConstant - k.iqCoef * std::log(gsd);
}

// Answers through result, to which it adds the intervals of the chosen lighting; the return value
// is 0 throughout.
double QoFaLightingIntervals(const char* path, QoTList* considered, QoTIvEvalArgs* a,
                             QoTList* result) {
  if (!path || !considered || !a || !a->value || !result) return 0;
  const int32_t option = *static_cast<const int32_t*>(a->value);
  QoErr e = 0;
  auto* ecf = reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "ECFPosition", 0, e));
  e = 0;
  auto* cb = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_UPLOCAL, "CentralBody", 0, e));
  if (!ecf || !cb) return 0;
  double pos[3] = {ecf[0], ecf[1], ecf[2]}, lla[3];
  QoAsCb1PtCartToLLA(cb, pos, nullptr, lla, nullptr, e);
  // Lifts a site that is lower to 1 m above the reference surface, so the shadow test does not
  // start on or below it.
  if (lla[2] < 1.0) {
    lla[2] = 1.0;
    QoAsCb1PtLLAToCart(cb, lla, nullptr, pos, nullptr, e);
  }
  std::vector<int32_t> kinds;
  // The options run from darkness to light: umbra, umbra or penumbra, penumbra, sunlight or
  // penumbra, sunlight, and last umbra or sunlight without penumbra. Another value adds nothing.
  switch (option) {
    case 1:
      kinds = {QO_AS_UMBRA};
      break;
    case 2:
      kinds = {QO_AS_UMBRA, QO_AS_PENUMBRA};
      break;
    case 3:
      kinds = {QO_AS_PENUMBRA};
      break;
    case 4:
      kinds = {QO_AS_SUNLIGHT, QO_AS_PENUMBRA};
      break;
    case 5:
      kinds = {QO_AS_SUNLIGHT};
      break;
    case 6:
      kinds = {QO_AS_UMBRA, QO_AS_SUNLIGHT};
      break;
    default:
      return 0;
  }
  QoTList* all = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  QoUtListIterate(considered, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(considered, e))) {
    int32_t n = 0;
    QoErr se = 0;
    double* times = QoUtIntervalSampleTimes(iv, 180.0, &n, se);
    if (!times) continue;
    std::vector<double> ps(3 * static_cast<size_t>(n));
    // The eclipse computation takes one position per time, so the fixed site is repeated for all
    // samples.
    for (int32_t i = 0; i < n; ++i) std::memcpy(&ps[3 * i], pos, sizeof pos);
    QoTList* ecl = QoAsEclipseCompute(times, ps.data(), n, cb, se);
    for (int32_t kind : kinds) {
      QoTList* sel = nullptr;
      QoErr ke = 0;
      if (ecl) QoAsEclipseSelect(ecl, kind, &sel, ke);
      if (!sel) continue;
      // The union joins what the kinds give separately, so an interval that passes from penumbra
      // into sunlight stays in one piece under option 4.
      QoUtIntervalListUnion(all, sel, all, ke);
      QoUtListDelete(sel, ke);
    }
    QoUtListDelete(ecl, se);
    QoMMemFree(times, se);
  }
  QoUtListIterate(all, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(all, e))) {
    QoErr ce = 0;
    // all was created with a function that frees its entries, so result gets copies that outlast
    // the delete below.
    if (QoTUtInterval* c = QoUtIntervalCopy(iv, ce)) QoUtListAddEntry(c, result, ce);
  }
  QoUtListDelete(all, e);
  return 0;
}

// Lays out a window of local time for each day of the considered span and intersects the windows
// with it.
double QoFaLocalTimeIntervals(const char* path, QoTList* considered, QoTIvEvalArgs* a,
                              QoTList* result) {
  if (!path || !a || !a->value || !considered || !result) return 0;
  const QoTIvMinMax* lim = Limits(a);
  QoErr e = 0;
  auto* off = reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "LocalTimeOffset", 0, e));
  const double offset = off ? *off : 0.0;
  auto* first = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, considered, e));
  auto* last = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(0, considered, e));
  if (!first || !last) return 0;
  const double t0 = first->start, end = last->stop;
  const double width = lim->max - lim->min;
  double s = QoUtDateEpSecToSecOfDay(t0 + offset, e);
  // The start of the window on the local day of t0. With s = 50000 and limits 28800 to 36000 it
  // lies 21200 seconds back and has already closed, so a day is added and the first window opens
  // 65200 seconds after t0.
  double w0 = t0 - (s - lim->min);
  if (!(lim->max > s)) w0 += 86400.0;
  QoTList* windows = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  // Windows follow daily until one starts a day or less before the end.
  for (double w = w0;; w += 86400.0) {
    auto* iv = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), e));
    if (!iv) break;
    iv->start = w;
    iv->stop = w + width;
    QoUtListAddEntry(iv, windows, e);
    if (w >= end - 86400.0) break;
  }
  // Windows that began the day before the first one may still reach into the span.
  if (w0 - 86400.0 + width > t0) {
    // With limits 79200 to 93600 and a start at 3600 local, w0 is t0 + 75600. The window of the
    // day before runs from t0 - 10800 to t0 + 3600 and would be lost without this step.
    auto* iv = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), e));
    if (iv) {
      iv->start = w0 - 86400.0;
      iv->stop = w0 - 86400.0 + width;
      QoUtListAddEntry(iv, windows, e);
    }
  }
  // Clips the windows, which may begin before the span or run past it, to the considered
  // intervals.
  QoUtIntervalListIntersect(windows, considered, result, e);
  QoUtListDelete(windows, e);
  return 0;
}

// Replaces all slots at once, so values remembered from earlier objects cannot carry over into the
// next evaluation.
void QoFaConstraintResetForTest() { K() = Kept{}; }
