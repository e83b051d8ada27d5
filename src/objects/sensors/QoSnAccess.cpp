/*
 * Computes the numbers that access constraints compare for a sensor: field of view, ground sample
 * distance and image quality, mask clearance, and Sun and Moon angle from the boresight. For the
 * first four, a prepare function allocates a block before the search, the value functions read it
 * with the cached state at every time, and QoSnPreparedFree releases it. The field-of-view and
 * mask blocks are filled by a message to the sensor's own object, whose init method lends pointers
 * into the live record. The block therefore must not outlive that sensor's pattern or mask.
 */
#include "objects/sensors/QoSnAccess.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/terrain/QoAsDted.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtil.h"
#include "math/QoUtVector.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnExtern.h"
#include "objects/sensors/QoSnSched.h"
#include "objects/sensors/QoSnSpin.h"
#include "objects/sensors/QoSnTarget.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

QoTSensor* Rec(QoWord data) { return reinterpret_cast<QoTSensor*>(data); }

}  // namespace

void QoSnBodyRotation(const QoTIvStateCache* c, double* b, double time) {
  QoErr e = 0;
  QoIvBodyRotation(c, time, b, e);
}

// Turns e into sensor axes and hands the direction to the pattern's own test. The caller must pass
// the length of e as len, since the division by it makes v a unit vector. A sensor without a
// usable pattern gives -1.0.
double QoSnFovOfDirection(const QoTSnFovData* fov, const double* b, const double* e, double len) {
  double v[3];
  if (len <= 0.1) {
    // too close to tell a direction: tested as on the boresight
    v[0] = v[1] = 0.0;
    v[2] = 1.0;
  } else {
    // The rows of b are the sensor axes, so each dot product is one sensor-frame component.
    for (int i = 0; i < 3; ++i)
      v[i] = (b[3 * i] * e[0] + b[3 * i + 1] * e[1] + b[3 * i + 2] * e[2]) / len;
    // Handedness 0 mirrors the Y axis, which matters for patterns that are not symmetric about it.
    if (fov->handedness == 0) v[1] = -v[1];
  }
  const QoTSnPattern* p = fov->pattern;
  if (!p || !p->type || !p->type->fov || !p->data) return -1.0;
  QoErr err = 0;
  return p->type->fov(p->data, v, err);
}

QoWord QoSnFovAccessInit(const char*, QoWord sensor, QoWord arg, QoErr& err) {
  err = 0;
  const QoTSensor* sn = Rec(sensor);
  auto* fov = reinterpret_cast<QoTSnFovData*>(arg);
  if (!sn || !fov) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  // The pattern is borrowed, not copied. Returning arg gives the sender a nonzero answer on
  // success.
  fov->handedness = sn->orient.handedness;
  fov->pattern = sn->pattern;
  return arg;
}

// The block comes back even when the message fails and err is set, so the caller still has to free
// it.
void* QoSnFovPrepare(QoWord ownData, QoWord, QoErr& err) {
  err = 0;
  auto* fov = QoMMemNew<QoTSnFovData>(err);
  if (!fov) return nullptr;
  QoErr e = 0;
  char* path = QoUtGetInstPath(ownData, e);
  if (path)
    ExecFirst(path, QO_UPLOCAL, "SnFovAccessInit", reinterpret_cast<QoWord>(fov), err);
  else
    err = QO_SN_ERR_NULL;
  QoMMemFree(path, e);
  return fov;
}

// Takes the matrix from the other object and the three constants from the sensor. A failed read
// does not set err: a constant that cannot be read becomes 0.0, and a zero focal constant later
// makes QoSnGsdValue answer 1.0e10.
void* QoSnGsdPrepare(QoWord ownData, QoWord otherData, QoErr& err) {
  err = 0;
  auto* g = QoMMemNew<QoTSnGsdData>(err);
  if (!g) return nullptr;
  QoErr e = 0;
  char* other = QoUtGetInstPath(otherData, e);
  char* own = QoUtGetInstPath(ownData, e);
  if (other) {
    e = 0;
    const auto* m =
        reinterpret_cast<const double*>(ExecFirst(other, QO_UPLOCAL, "CBFToLocal", 0, e));
    if (!e && m) std::memcpy(g->cbfToLocal, m, sizeof g->cbfToLocal);
  }
  if (own) {
    const struct {
      const char* msg;
      double* to;
    } reads[] = {
        {"FocalConstant", &g->focal}, {"IQConstant", &g->iqConstant}, {"IQGsdCoef", &g->iqGsdCoef}};
    for (const auto& r : reads) {
      e = 0;
      const auto* v = reinterpret_cast<const double*>(ExecFirst(own, QO_UPLOCAL, r.msg, 0, e));
      *r.to = !e && v ? *v : 0.0;
    }
  }
  QoMMemFree(other, e);
  QoMMemFree(own, e);
  return g;
}

// One plain free serves these blocks because the pattern, mask and sensor they point to belong to
// the sensor record.
void QoSnPreparedFree(void* prepared, QoErr& err) { QoMMemFree(prepared, err); }

double QoSnFovValue(double time, QoTIvEvalArgs* a) {
  const auto* fov = static_cast<const QoTSnFovData*>(a->prepared);
  if (!fov) return -1.0;
  const QoTIvStateCache& c = a->own->cache;
  double b[9];
  QoSnBodyRotation(&c, b, time);
  return QoSnFovOfDirection(fov, b, c.relPosition, c.range);
}

double QoSnGsdValue(double, QoTIvEvalArgs* a) {
  const auto* g = static_cast<const QoTSnGsdData*>(a->prepared);
  if (!g || g->focal == 0.0) return 1.0e10;
  const QoTIvStateCache& c = a->own->cache;
  // The third row of the matrix is the local Z axis in fixed coordinates; its negative is used as
  // up.
  const double up[3] = {-g->cbfToLocal[6], -g->cbfToLocal[7], -g->cbfToLocal[8]};
  const double other[3] = {c.position[0] + c.relPosition[0], c.position[1] + c.relPosition[1],
                           c.position[2] + c.relPosition[2]};
  QoErr e = 0;
  return QoUtElevWeightedRange(up, c.position, other, g->focal, e);
}

// Quality falls by iqGsdCoef for every tenfold growth of the GSD. At 1 m the logarithm is about
// 1.595, so the result is iqConstant - 1.595 * iqGsdCoef.
double QoSnImageQualityValue(double time, QoTIvEvalArgs* a) {
  const auto* g = static_cast<const QoTSnGsdData*>(a ? a->prepared : nullptr);
  const double gsd = QoSnGsdValue(time, a);
  if (!g || !(gsd > 0.0)) return -1.0;
  // the coefficients are for the GSD in inches
  return g->iqConstant - g->iqGsdCoef * std::log10(gsd * 39.370078740000004);
}

// A nonzero request wins. Otherwise the base step, 20 degrees or about 6.67 for a type with flag
// 0, shrinks in proportion to the half angle below 45 degrees, with a floor of 0.5 degree. An
// analytic cone of 22.5 degrees gets 10 degrees; a sensor without a pattern gets the floor.
double QoSnAngularStep(const QoTSensor* sn, double requested) {
  if (requested != 0.0) return requested;
  const QoTSnPattern* p = sn ? sn->pattern : nullptr;
  const double base = p && p->type && p->type->flag == 0 ? 0.11635528666666667 : 0.34906586;
  QoErr e = 0;
  const double h =
      p && p->type && p->type->halfAngle && p->data ? p->type->halfAngle(p->data, e) : 0.0;
  if (h >= kPi / 4.0) return base;
  const double s = h * base * 1.2732395447351628;
  return s < 0.008726646 ? 0.008726646 : s;
}

QoWord QoSnAemAccessInit(const char*, QoWord sensor, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(sensor);
  auto* d = reinterpret_cast<QoTSnAemData*>(arg);
  if (!sn || !d) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  // Without loaded mask data the mask and axis fields are left untouched.
  if (sn->mask && sn->mask->data) {
    d->boresightAxis = sn->mask->boresightAxis;
    d->mask = sn->mask->data;
  }
  d->sensor = sn;
  d->handedness = sn->orient.handedness;
  return arg;
}

void* QoSnAzElMaskPrepare(QoWord ownData, QoWord, QoErr& err) {
  err = 0;
  auto* d = QoMMemNew<QoTSnAemData>(err);
  if (!d) return nullptr;
  QoErr e = 0;
  char* path = QoUtGetInstPath(ownData, e);
  if (path)
    ExecFirst(path, QO_UPLOCAL, "SnAEMAccessInit", reinterpret_cast<QoWord>(d), err);
  else
    err = QO_SN_ERR_NULL;
  QoMMemFree(path, e);
  return d;
}

namespace {

// The entry of a point's range table for range r: that of the last range below r, the
// first entry when none is below it.
double TableElevation(const QoTAzElMaskPoint& p, double r) {
  // The table is a step function and needs ascending ranges and at least one entry. With ranges
  // 100, 200, 300, r = 250 picks the second entry, while r = 200 still picks the first because the
  // comparison is strict.
  int32_t k = 0;
  while (k + 1 < p.count && p.ranges[k + 1] < r) ++k;
  return p.elevations[k];
}

}  // namespace

// Interpolates linearly in azimuth between the two neighbouring points, which must be sorted by
// ascending azimuth. No mask or no points means elevation 0.
double QoSnMaskElevation(const QoTAzElMask* m, double az, double range) {
  if (!m || m->count < 1) return 0.0;
  const int32_t n = m->count;
  const QoTAzElMaskPoint* p = m->points;
  int32_t i1 = 0;
  while (i1 < n && !(p[i1].azimuth > az)) ++i1;
  const QoTAzElMaskPoint* a;
  const QoTAzElMaskPoint* b;
  double az0, az1;
  if (i1 > 0 && i1 < n) {
    a = &p[i1 - 1];
    b = &p[i1];
    az0 = a->azimuth;
    az1 = b->azimuth;
  } else {
    // past the last point or before the first: the gap that closes the circle
    a = &p[n - 1];
    b = &p[0];
    az0 = a->azimuth;
    // With points at 10 and 350 degrees, azimuth 5 becomes 365 in a gap from 350 to 370, so the
    // weight of the second point is 0.75.
    az1 = b->azimuth + 2.0 * kPi;
    if (az < az0) az += 2.0 * kPi;
  }
  double e0 = a->elevation, e1 = b->elevation;
  // The range tables count only when both neighbours cover the range; otherwise both ends use
  // their plain elevations, so the two kinds are not mixed.
  if (range <= m->maxRange && a->count > 0 && b->count > 0 && range <= a->ranges[a->count - 1] &&
      range <= b->ranges[b->count - 1]) {
    e0 = TableElevation(*a, range);
    e1 = TableElevation(*b, range);
  }
  // Points at both 0 and 2 pi leave a closing gap of zero width, which would divide by zero.
  if (!(az1 > az0)) return e0;
  return e0 + (e1 - e0) * (az - az0) / (az1 - az0);
}

double QoSnAzElMaskValue(double time, QoTIvEvalArgs* a) {
  const auto* d = static_cast<const QoTSnAemData*>(a->prepared);
  if (!d || !d->mask || !d->sensor) return 1.0;
  QoErr e = 0;
  // This rewrites the orientation in the shared sensor record, so it must run before the
  // quaternion is read below. No pointing at this time gives 1.0, as a missing mask does.
  if (!QoSnUpdateAtTime(d->sensor, &time, e)) return 1.0;
  const QoTIvStateCache& c = a->own->cache;
  const QoTAsQuat& sq = d->sensor->orient.o.quat;
  // The conjugate undoes the sensor's turn from its parent, mounting included, leaving the
  // parent's body axes, in which the mask angles are taken.
  const QoTAsQuat conj{-sq.q1, -sq.q2, -sq.q3, sq.q4};
  const QoTAsQuat att{c.attitude[0], c.attitude[1], c.attitude[2], c.attitude[3]};
  QoTAsQuat parent;
  QoAsQuatMult(&conj, &att, &parent, e);
  double m[9];
  QoAsQuatToMtx(&parent, m, e);
  double v[3];
  for (int i = 0; i < 3; ++i)
    v[i] = m[3 * i] * c.relPosition[0] + m[3 * i + 1] * c.relPosition[1] +
           m[3 * i + 2] * c.relPosition[2];
  const double R = c.range > 0.0 ? c.range : 1.0;
  const double s = d->handedness == 0 ? -1.0 : 1.0;
  // Rounding can push the ratio slightly past 1, where asin would return NaN.
  auto clampAsin = [](double x) { return std::asin(x > 1.0 ? 1.0 : x < -1.0 ? -1.0 : x); };
  double el, az;
  // The chosen axis is the pole of the mask. Azimuth runs from Y towards Z, from Z towards X, or
  // from X towards Y; handedness enters only in the Z case.
  if (d->boresightAxis == 0) {
    el = clampAsin(v[0] / R);
    az = std::atan2(v[2], v[1]);
  } else if (d->boresightAxis == 1) {
    el = clampAsin(v[1] / R);
    az = std::atan2(v[0], v[2]);
  } else {
    el = clampAsin(s * v[2] / R);
    az = std::atan2(v[1], v[0]);
  }
  // The mask lookup expects azimuths from 0 to 2 pi, so -90 degrees becomes 270.
  if (az < 0.0) az += 2.0 * kPi;
  // the elevation above the mask, whether a limit is set or not: the azimuth is no margin
  return el - QoSnMaskElevation(d->mask, az, c.range);
}

namespace {

// The body at inertial position `inertial` (relative to the sensor's central body): its angle
// from the boresight, less the limit (0 when unset).
double BoresightAngle(double time, const QoTIvEvalArgs* a, const double* inertial) {
  const QoTIvStateCache& c = a->own->cache;
  const double limit = a->value ? *static_cast<const double*>(a->value) : 0.0;
  double i2f[9], b[9];
  QoErr e = 0;
  // The cached sensor position is body-fixed, so the body's position must be turned into that
  // frame before the two are subtracted.
  QoAsCbInertialToFixed(c.centralBody, time, i2f, e);
  double fixed[3];
  for (int i = 0; i < 3; ++i)
    fixed[i] =
        i2f[3 * i] * inertial[0] + i2f[3 * i + 1] * inertial[1] + i2f[3 * i + 2] * inertial[2];
  QoSnBodyRotation(&c, b, time);
  const double d[3] = {fixed[0] - c.position[0], fixed[1] - c.position[1],
                       fixed[2] - c.position[2]};
  double v[3];
  for (int i = 0; i < 3; ++i) v[i] = b[3 * i] * d[0] + b[3 * i + 1] * d[1] + b[3 * i + 2] * d[2];
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(len > 0.0)) return -limit;
  // The boresight is sensor Z. An angle of 0.8 rad with a limit of 0.5 gives 0.3; a negative
  // result means the body is inside the limit.
  return QoUtSafeAcos(v[2] / len, e) - limit;
}

}  // namespace

// Without attitude data the general Sun exclusion takes over. A missing central body or a failed
// Sun position gives -1.0.
double QoSnSunExclusionValue(double time, QoTIvEvalArgs* a) {
  if (!a || !a->own) return -1.0;
  if (!a->own->attitudes) return QoIvSunExclusion(time, a);
  if (!a->own->cache.centralBody) return -1.0;
  double pos[3], vel[3];
  QoErr e = 0;
  QoAsCbSunPos(a->own->cache.centralBody, time, pos, vel, e);
  if (e) return -1.0;
  return BoresightAngle(time, a, pos);
}

// Unlike the Sun case, a failed lookup or ephemeris gives pi, a large positive margin.
double QoSnLunarExclusionValue(double time, QoTIvEvalArgs* a) {
  if (!a || !a->own) return -1.0;
  QoErr e = 0;
  QoTAsCentBody* earth = QoAsCbFind("Earth", e);
  e = 0;
  QoTAsCentBody* moon = QoAsCbFind("Moon", e);
  // away from the Earth the Moon is no one's exclusion
  if (!earth || !moon || a->own->cache.centralBody != earth) return kPi;
  if (!a->own->attitudes) return QoIvLunarExclusion(time, a);
  double pos[3], vel[3];
  e = 0;
  QoAsCbRelEphemeris(moon, time, pos, vel, e);
  if (e) return kPi;
  return BoresightAngle(time, a, pos);
}

namespace {
// The sensor's access table, in its order; the targeted, external and spinning methods' rows
// come with those methods.
const QoTMethod kAccess[] = {
    {"AvailableTimes", QoSnAvailableTimes, 0},
    {"DynStateData", QoSnDynStateData, 0},
    {"CalcAccessBFAERData", QoSnCalcAccessBFAERData, 0},
    {"SnToAtAccessInit", QoSnToAtAccessInit, 0},
    {"SnFovAccessInit", QoSnFovAccessInit, 0},
    {"SnAEMAccessInit", QoSnAemAccessInit, 0},
    {"FixedDynStateData", QoSnFixedDynStateData, 0},
    {"ExternalAvailableTimes", QoSnExternalAvailableTimes, 0},
    {"SpinningDynStateData", QoSnSpinningDynStateData, 0},
    {"ScheduleAvailableTimes", QoSnScheduleAvailableTimes, 0},
    {"TargetedAvailableTimes", QoSnTargetedAvailableTimes, 0},
    {"TargetedDynStateData", QoSnTargetedDynStateData, 0},
};
}  // namespace

// The table is static and must not be freed; count may be null.
const QoTMethod* QoSnAccessMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kAccess / sizeof kAccess[0]);
  return kAccess;
}
