// The vehicles' own evaluators beyond the position ones: line of sight and the angles of
// the line of sight, the Sun and Moon, grazing, background, ground-track geometry, the
// time-slip range, and the lighting and ground-track intervals; with their value forms.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsPass.h"
#include "astro/geometry/QoAsSunAngle.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "math/QoUtOptimize.h"
#include "math/QoUtVector.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvLists.h"
#include "objects/access/QoIvOps.h"
#include "objects/vehicles/QoVeConstr.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeEclipse.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoVeConstrnt";
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Callers test this one pointer instead of the two levels above it. It points into the arguments'
// own cache, so nothing is copied.
const QoTIvStateCache* Own(const QoTIvEvalArgs* a) {
  return a && a->own ? &a->own->cache : nullptr;
}
const QoTIvStateCache* Other(const QoTIvEvalArgs* a) {
  return a && a->other ? &a->other->cache : nullptr;
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Mag(const double* a) { return std::sqrt(Dot(a, a)); }
void Cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
// The arctangent of the cross and dot products keeps its digits near 0 and pi, where an arccosine
// goes flat. The vectors need not be of unit length; the answer lies from 0 to pi, and a zero
// vector gives 0.
double Angle(const double* a, const double* b) {
  double x[3];
  Cross(a, b, x);
  return std::atan2(Mag(x), Dot(a, b));
}

// Posts the missing-argument error and answers the same code, so that a caller can set its err and
// return in one statement.
QoErr PostNull(int line) {
  QoErr e;
  QoUtErrorPost(QO_VE_ERR_NULL, kSource, line, 0, e);
  return QO_VE_ERR_NULL;
}

// A vector and its rate of the cache's frame in the inertial axes at the time.
void ToInertial(const QoTIvStateCache* c, double t, const double* p, const double* v, double* pi,
                double* vi) {
  // Frame 0 is the rotating body-fixed frame and needs the conversion at t; in any other frame the
  // vectors are taken as inertial already and copied through.
  if (c->frame != 0) {
    std::memcpy(pi, p, 3 * sizeof(double));
    std::memcpy(vi, v, 3 * sizeof(double));
    return;
  }
  QoErr e = 0;
  QoAsCbFixedToInertial1Pt(c->centralBody, p, v, t, pi, vi, e);
}

// The other object's position: the far end of the line of sight, or for a direction only a
// point ten times the vehicle's distance from the centre along it.
void FarEnd(const QoTIvEvalArgs* a, double* e) {
  // The own cache is used without a test here, so a caller must have checked it first, as both
  // grazing evaluators do.
  const QoTIvStateCache* c = Own(a);
  const QoTIvStateCache* o = Other(a);
  const double scale = o && o->directionOnly ? Mag(c->position) * 10.0 : 1.0;
  for (int i = 0; i < 3; ++i) e[i] = c->position[i] + c->relPosition[i] * scale;
}

// The lookup error is dropped: a body that is not found shows to the caller as a null pointer.
QoTAsCentBody* Named(const char* name) {
  QoErr e = 0;
  return QoAsCbFind(name, e);
}

std::string RestOfLine(FILE* f) { return QoUtStrReadLine(f); }

// Gives " ground  extra" as "GROUND"; text after the first word is ignored, and a blank line gives
// an empty string.
std::string FirstWordUpper(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  const size_t b = s.find_first_of(" \t\r\n", a);
  return QoDbUpper(s.substr(a, b == std::string::npos ? std::string::npos : b - a));
}

}  // namespace

// ---- sampled evaluators

double QoVeLineOfSightEval(double, QoTIvEvalArgs* a) {
  // Answers 1 for a clear line and 0 for a blocked one, by sending a unit ray towards the other
  // object and comparing the distances where it enters (tn) and leaves (tf) the body with the
  // distance rho to the object.
  const QoTIvStateCache* c = Own(a);
  // Without a body nothing can block the view. The limit of 0.1 also keeps the division by rho
  // below away from zero.
  if (!c || !c->centralBody || c->range < 0.1) return 1.0;
  const double rho = c->range;
  const double dir[3] = {c->relPosition[0] / rho, c->relPosition[1] / rho, c->relPosition[2] / rho};
  double tn = 0, tf = 0;
  QoErr e = 0;
  if (!QoAsCbIntersect(c->centralBody, c->position, dir, nullptr, nullptr, &tn, &tf, e)) return 1.0;
  // The ray enters the body beyond the other object, so the body is behind it.
  if (tn > rho) return 1.0;
  // a vehicle on the surface looking outward meets it where it stands: at 0, not beyond
  if (tn >= 0 && tf < 0) return 1.0;
  // An object inside the body's outline counts as visible while it is nearer the entry point than
  // the exit. With tn 1000 and tf 5000, a rho of 1001 gives 1 < 3999 and is seen, as for a site
  // slightly below the near surface; a rho of 4999 gives 3999 < 1 and is blocked. Beyond tf the
  // right side is negative, so that is blocked too.
  if (rho - tn < tf - rho) return 1.0;
  return 0.0;
}

// The rate is the size of p x w over the range squared: a range of 1000 with 5 of speed across the
// line gives 5000 / 1000000 = 0.005 radians per time unit.
double QoVeAngularRateEval(double t, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  if (!c) return 1.0e6;
  // Written as a negated comparison so that a NaN range is caught as well. Objects that nearly
  // coincide have no usable direction and get a very large rate.
  if (!(c->range > 0.001)) return 1.0e6;
  double p[3], w[3], x[3];
  // Turned to inertial axes first, as the rotation of a body-fixed frame would otherwise be
  // counted in the rate.
  ToInertial(c, t, c->relPosition, c->relVelocity, p, w);
  Cross(p, w, x);
  return Mag(x) / (c->range * c->range);
}

double QoVeAzimuthEval(double t, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  if (!c || !c->centralBody) return 0.0;
  double r[3], v[3], p[3], w[3], m[9];
  ToInertial(c, t, c->position, c->velocity, r, v);
  ToInertial(c, t, c->relPosition, c->relVelocity, p, w);
  QoErr e = 0;
  QoAsInertialToLvlhMtx(r, v, m, e);
  // The first two rows of the LVLH matrix span the plane of the angle: a line of sight along the
  // first row gives 0, one along the second gives a quarter turn.
  const double az = QoUtSafeAtan2(Dot(m + 3, p), Dot(m, p), e);
  const auto* lim = static_cast<const QoTIvMinMax*>(a->value);
  // A raw request, or one without limits, gets the plain angle. Otherwise the limits go into the
  // wrapping with a full turn as the period, so the number returned depends on them.
  if (a->raw || !lim) return az;
  return QoUtWrapRangeMargin(0.0, kTwoPi, lim->min, lim->max, az);
}

double QoVeLunarElevationEval(double t, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  // looked up at each call: bodies are made and freed with the scenario, and a kept pointer
  // would outlive them
  QoTAsCentBody* earth = Named("Earth");
  QoTAsCentBody* moon = Named("Moon");
  // Elevations lie between -pi/2 and pi/2, so -2 pi is below every real one and marks a time
  // without an answer: no cache, a body missing, a vehicle at another body or, further down, a
  // failed ephemeris.
  if (!c || !earth || !moon || c->centralBody != earth) return -kTwoPi;
  QoErr e = 0;
  double mi[3], mv[3], mf[3];
  QoAsCbRelEphemeris(moon, t, mi, mv, e);
  if (e) return -kTwoPi;
  // The Moon's position has to be in the same frame as the vehicle's before the two are
  // subtracted.
  if (c->frame == 0)
    QoAsCbInertialToFixed1Pt(earth, mi, nullptr, t, mf, nullptr, e);
  else
    std::memcpy(mf, mi, sizeof mf);
  const double m[3] = {mf[0] - c->position[0], mf[1] - c->position[1], mf[2] - c->position[2]};
  // Measured from the plane at right angles to the position vector: a Moon straight overhead makes
  // an angle of 0 and gives pi/2, one straight below gives -pi/2.
  return kPi / 2 - Angle(c->position, m);
}

double QoVeSunElevationEval(double t, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  if (!c || !c->centralBody) return 0.0;
  double r[3], v[3], lvlh[9], f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, m[9];
  ToInertial(c, t, c->position, c->velocity, r, v);
  QoErr e = 0;
  QoAsInertialToLvlhMtx(r, v, lvlh, e);
  // f stays the identity for an inertial cache, so the product below is then the LVLH matrix
  // itself.
  if (c->frame == 0) QoAsCbFixedToInertial(c->centralBody, t, f, e);
  // m is lvlh times f: it takes a vector from the cache's own frame through inertial axes to the
  // local ones, which is why the position can be passed below unconverted.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[3 * i + j] = lvlh[3 * i] * f[j] + lvlh[3 * i + 1] * f[3 + j] + lvlh[3 * i + 2] * f[6 + j];
  return QoAsSunElevation(c->centralBody, c->position, m, t, e);
}

// Works from the other object's cache and the nine-number matrix made by QoVeLocalFramePrepare,
// whose third row (m + 6) serves as the down axis. Without that matrix the answer is 0.
double QoVeGroundElevEval(double, QoTIvEvalArgs* a) {
  const QoTIvStateCache* o = Other(a);
  const auto* m = a ? static_cast<const double*>(a->prepared) : nullptr;
  if (!o || !m || o->range <= 0.1) return 0.0;
  // From the up and horizontal parts of the line of sight: an arcsine of their ratio loses
  // half the digits near the zenith.
  const double up = -Dot(o->relPosition, m + 6);
  double h[3];
  // Since up is minus the projection on the third row, adding it back leaves the horizontal part.
  // For a line of sight (3, 0, -4) and a row (0, 0, 1), up is 4, h is (3, 0, 0) and the elevation
  // is atan2(4, 3), about 53 degrees.
  for (int k = 0; k < 3; ++k) h[k] = o->relPosition[k] + up * m[6 + k];
  return std::atan2(up, Mag(h));
}

double QoVeSunGroundElevEval(double t, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  const QoTIvStateCache* o = Other(a);
  const auto* m = a ? static_cast<const double*>(a->prepared) : nullptr;
  if (!c || !o || !m || !c->centralBody) return 0.0;
  QoErr e = 0;
  double si[3], sf[3];
  QoAsCbSunPos(c->centralBody, t, si, nullptr, e);
  // The Sun is brought into the cache's frame, as the other object's position below is built in
  // that frame.
  if (c->frame == 0)
    QoAsCbInertialToFixed1Pt(c->centralBody, si, nullptr, t, sf, nullptr, e);
  else
    std::memcpy(sf, si, sizeof sf);
  double other[3];
  // The elevation is seen from the other object, so its position is rebuilt as the vehicle's
  // position plus the line of sight.
  for (int i = 0; i < 3; ++i) other[i] = c->position[i] + c->relPosition[i];
  const double u[3] = {sf[0] - other[0], sf[1] - other[1], sf[2] - other[2]};
  const double n = Mag(u);
  if (!(n > 0)) return 0.0;
  // The third row points down, hence the minus: a Sun directly opposite to it gives pi/2.
  return QoUtSafeAsin(-Dot(m + 6, u) / n, e);
}

double QoVeBetaAngleEval(double t, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  if (!c || !c->centralBody) return 0.0;
  double r[3], v[3];
  // The velocity has to be inertial, because one relative to the rotating body would define a
  // different orbit plane.
  ToInertial(c, t, c->position, c->velocity, r, v);
  QoErr e = 0;
  return QoAsBetaAngle(c->centralBody, r, v, t, e);
}

double QoVeGrazingAngleEval(double, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  if (!c || !c->centralBody) return 0.0;
  double end[3];
  FarEnd(a, end);
  QoErr e = 0;
  return QoAsCbGrazeAng(c->centralBody, c->position, end, e);
}

double QoVeGrazingAltEval(double, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  if (!c || !c->centralBody) return 0.0;
  double end[3], point[3];
  FarEnd(a, end);
  QoErr e = 0;
  int32_t between = 1;
  // The grazing altitude is the answer when the call leaves between set, which is also its
  // starting value.
  const double alt = QoAsCbGrazeAlt(c->centralBody, c->position, end, point, &between, e);
  if (between) return alt;
  // When the grazing point is not between the ends, the lowest place on the line is one of them:
  // ends at 500 and 700 give 500. For a direction only, the second end is the point made by
  // FarEnd.
  double l1[3], l2[3];
  QoAsCb1PtCartToLLA(c->centralBody, c->position, nullptr, l1, nullptr, e);
  QoAsCb1PtCartToLLA(c->centralBody, end, nullptr, l2, nullptr, e);
  return std::min(l1[2], l2[2]);
}

double QoVeBackgroundEval(double, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  if (!c || !c->centralBody || !a->value) return 1.0;
  // A value of 1 asks for space and any other for ground, matching the 0 and 1 that
  // QoVeBackgroundRead stores.
  const int32_t space = *static_cast<const int32_t*>(a->value) == 1 ? 1 : 0;
  double other[3];
  for (int i = 0; i < 3; ++i) other[i] = c->position[i] + c->relPosition[i];
  QoErr e = 0;
  return QoAsCbObstruct(c->centralBody, c->position, other, 1, space, e);
}

// Solves a right spherical triangle on the ground below the two ends. out holds, in order, the
// distance along the track, the straight range, the ground distance, the distance across the track
// and the size of the azimuth in radians. They stay 0 when the LVLH matrix cannot be made.
void QoVeTargetingGeometry(QoTAsCentBody* cb, const double* pos, const double* vel,
                           const double* los, double out[5], QoErr& err) {
  err = 0;
  for (int i = 0; i < 5; ++i) out[i] = 0.0;
  if (!cb || !pos || !vel || !los || !out) return void(err = PostNull(__LINE__));
  double m[9];
  QoAsInertialToLvlhMtx(pos, vel, m, err);
  if (err) return;
  const double other[3] = {pos[0] + los[0], pos[1] + los[1], pos[2] + los[2]};
  double l1[3], l2[3];
  QoErr e = 0;
  QoAsCb1PtCartToLLA(cb, pos, nullptr, l1, nullptr, e);
  QoAsCb1PtCartToLLA(cb, other, nullptr, l2, nullptr, e);
  // One sphere stands for the body, with the mean of its radii below the two ends, so that the
  // triangle formulas apply.
  const double R =
      0.5 * (QoAsCbRadiusDetic(cb, l1[0], l1[1], e) + QoAsCbRadiusDetic(cb, l2[0], l2[1], e));
  auto ground = [&](const double* lla, double* g) {
    g[0] = R * std::cos(lla[0]) * std::cos(lla[1]);
    g[1] = R * std::cos(lla[0]) * std::sin(lla[1]);
    g[2] = R * std::sin(lla[0]);
  };
  double g1[3], g2[3];
  ground(l1, g1);
  ground(l2, g2);
  const double d[3] = {g2[0] - g1[0], g2[1] - g1[1], g2[2] - g1[2]};
  // Azimuth of the chord between the two ground points, measured from the first LVLH row towards
  // the second.
  const double az = std::atan2(Dot(m + 3, d), Dot(m, d));
  const double c = Angle(g1, g2);
  // Across the track: sin x = sin c sin az, where c is the ground arc as an angle.
  const double x = QoUtSafeAsin(std::sin(c) * std::sin(az), e);
  double down = c * R;
  // Along the track: sin(down) = tan x / tan az. Close to 0 or pi both tangents vanish, so the
  // whole arc c R stands instead. With c = 0.1, az = 30 degrees and R = 6378, x is about 0.0499,
  // which makes 318.5 across and 552.8 along out of a ground distance of 637.8.
  if (!(std::fabs(az) <= 1e-8 || kPi - std::fabs(az) <= 1e-8))
    down = QoUtSafeAsin(std::tan(x) / std::tan(az), e) * R;
  // Targeting picks its answers by these positions, so a change of order must be made there and in
  // its callers too.
  out[0] = down;
  out[1] = Mag(los);
  out[2] = c * R;
  out[3] = std::fabs(x) * R;
  out[4] = std::fabs(az);
}

namespace {

// Works out all five numbers and answers the one at which, an index from 0 to 4.
double Targeting(const QoTIvEvalArgs* a, int which) {
  const QoTIvStateCache* c = Own(a);
  if (!c || !c->centralBody) return 0.0;
  double out[5];
  QoErr e = 0;
  QoVeTargetingGeometry(c->centralBody, c->position, c->velocity, c->relPosition, out, e);
  return out[which];
}

}  // namespace

double QoVeCrossRangeEval(double, QoTIvEvalArgs* a) { return Targeting(a, 3); }
double QoVeInTrackRangeEval(double, QoTIvEvalArgs* a) { return Targeting(a, 0); }
double QoVeSquintEval(double, QoTIvEvalArgs* a) { return Targeting(a, 4); }

// ---- the time-slip range

void QoVeTimeSlipSamples(double start, double stop, std::vector<double>& times) {
  times.clear();
  // A window that is empty, inverted or NaN leaves the list empty.
  const double window = stop - start;
  if (!(window > 0)) return;
  // A window of 300 gets a step of 30 and 11 samples. A window of 1000 gets steps of 60 up to 960
  // and then the stop itself, 18 samples.
  const double step = window < 600.0 ? window / 10.0 : 60.0;
  times.reserve(static_cast<size_t>(window / step + 2));
  // counted rather than summed, so that the last step lands on the stop
  const auto n = static_cast<int64_t>(std::floor(window / step + 1e-9));
  for (int64_t k = 0; k <= n; ++k) times.push_back(start + static_cast<double>(k) * step);
  // The tolerance avoids a second sample practically on top of the stop.
  if (stop - times.back() > 0.001) times.push_back(stop);
}

namespace {

// Travels through the optimizer's untyped argument to SlipRange, which writes each sample's state
// into the two caches held here.
struct SlipFrame {
  const QoTIvEvalArgs* args;
  QoTIvStateCache own, other;
  bool failed;
};

// Recomputes the relative state at t and answers its range. It fills the table of samples and is
// also handed to the local search, so both see the same function.
double SlipRange(double t, void* p) {
  auto* s = static_cast<SlipFrame*>(p);
  QoErr e = 0;
  QoIvRelativeState(t, s->args->own->stateData, s->args->other->stateData, s->args->fromFlag,
                    &s->own, &s->other, e);
  if (e) s->failed = true;
  return s->own.range;
}

}  // namespace

double QoVeTimeSlipRangeEval(double t, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  if (!c) return 0.0;
  auto* v = static_cast<QoTVeTimeSlip*>(a->value);
  // Without the offsets or the state data of both objects, the answer is the range at t itself;
  // the same holds below for a window with no length.
  if (!v || !a->own->stateData || !a->other || !a->other->stateData) return c->range;
  if (!(v->stopOffset - v->startOffset > 0)) return c->range;
  // the search's caches stay as they are: the samples run on copies
  SlipFrame f{a, a->own->cache, a->other->cache, false};
  static std::vector<double> times, ranges;
  QoVeTimeSlipSamples(t + v->startOffset, t + v->stopOffset, times);
  ranges.resize(times.size());
  for (size_t i = 0; i < times.size(); ++i) ranges[i] = SlipRange(times[i], &f);
  const int32_t mode = v->findMode ? QO_OPT_MINIMUM : QO_OPT_MAXIMUM;
  const int32_t n = static_cast<int32_t>(times.size());
  double bestX = t, bestY = c->range, before = t, after = t;
  QoErr e = 0;
  // A raw request also finds where the range crosses the threshold around the extremum and stores
  // the times in the value record, so this branch changes the caller's value.
  if (a->raw) {
    before = after = times.back();
    QoUtOptimizeLocalSearch(times.data(), ranges.data(), n, mode, SlipRange, &f, 5, &v->threshold,
                            &before, &after, &bestX, &bestY, e);
    // For a maximum the crossings are not kept: both collapse onto the time of the extremum.
    if (mode == QO_OPT_MAXIMUM) before = after = bestX;
    // An extremum that misses the threshold by less than 0.1 counts as touching it: with a
    // threshold of 100 and a minimum of 100.05, both crossings are set to the time of that
    // minimum.
    const bool shortOf = mode == QO_OPT_MAXIMUM
                             ? bestY < v->threshold && v->threshold - bestY < 0.1
                             : bestY > v->threshold && bestY - v->threshold < 0.1;
    if (shortOf) before = after = bestX;
    // Stored as offsets from t, like the start and stop offsets of the window.
    v->extremumTime = bestX - t;
    v->crossBefore = before - t;
    v->crossAfter = after - t;
    return bestY;
  }
  QoUtOptimizeLocalSearch(times.data(), ranges.data(), n, mode, SlipRange, &f, 5, nullptr, nullptr,
                          nullptr, &bestX, &bestY, e);
  // The sign carries the test. For an extremum of 120 and a threshold of 100, testing a minimum
  // gives 20 and testing a maximum gives -20, so a positive number means the test is met.
  return v->testMode ? bestY - v->threshold : v->threshold - bestY;
}

// ---- interval evaluators

double QoVeLightingEval(const char* path, QoTList* considered, QoTIvEvalArgs* a, QoTList* result) {
  // The answer is the set of intervals added to result; the number returned is 0 on every path and
  // says nothing of success.
  if (!path || !considered || !a || !a->value || !result) return 0.0;
  QoErr e = 0;
  auto* ecl = reinterpret_cast<QoTVeEclipse*>(ExecFirst(path, QO_LOCAL, "GetEclipseInfo", 0, e));
  if (!ecl) return 0.0;
  bool sun = false, umbra = false, penumbra = false;
  // Each code names one or two of the three light states, and result becomes the union of their
  // lists. An unknown code leaves result as it was.
  switch (*static_cast<const int32_t*>(a->value)) {
    case 1:
      umbra = true;
      break;
    case 2:
      umbra = penumbra = true;
      break;
    case 3:
      penumbra = true;
      break;
    case 4:
      penumbra = sun = true;
      break;
    case 5:
      sun = true;
      break;
    case 6:
      umbra = sun = true;
      break;
    default:
      return 0.0;
  }
  const QoTList* named[3] = {sun ? ecl->lists[QO_VE_ECL_SUNLIGHT] : nullptr,
                             umbra ? ecl->lists[QO_VE_ECL_UMBRA] : nullptr,
                             penumbra ? ecl->lists[QO_VE_ECL_PENUMBRA] : nullptr};
  bool first = true;
  for (const QoTList* l : named) {
    if (!l) continue;
    // The first list present is copied in interval by interval; a later one is merged with result
    // as both input and output. States not chosen and lists that are absent are null and skipped.
    if (first) {
      for (int32_t i = 0; i < l->count; ++i) {
        const QoTUtInterval* iv = QoIvIntervalAt(l, i);
        QoIvAddInterval(result, iv->start, iv->stop, e);
      }
      first = false;
    } else {
      QoUtIntervalListUnion(result, l, result, e);
    }
  }
  return 0.0;
}

double QoVeGroundTrackEval(const char* path, QoTList* considered, QoTIvEvalArgs* a,
                           QoTList* result) {
  if (!path || !considered || !a || !a->value || !result) return 0.0;
  const int32_t sel = *static_cast<const int32_t*>(a->value);
  // 1 stands for ascending and 2 for descending, as QoVeGroundTrackRead stores them; the number is
  // passed on unchanged as the node flag.
  if (sel != 1 && sel != 2) return 0.0;
  QoErr e = 0;
  auto* passes = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "PassList", 0, e));
  if (!passes) return 0.0;
  QoTAsPassDisplay d{};
  d.scheme = 0;
  d.nodeFlag = sel;
  QoTList* shown = QoIvNewIntervals(e);
  if (!shown) return 0.0;
  QoAsPassDisplayIntervals(&d, passes, shown, e);
  // one stretch per leg: pieces that meet are joined
  QoTList* legs = QoIvNewIntervals(e);
  for (int32_t i = 0; i < shown->count; ++i) {
    const QoTUtInterval* iv = QoIvIntervalAt(shown, i);
    if (legs->count > 0) {
      auto* last = static_cast<QoTUtInterval*>(legs->entries[legs->count - 1]);
      // Pieces join when the times are exactly equal, and only with the piece just before, so this
      // relies on the order of the list. 0-50, 50-80 and 90-100 become 0-80 and 90-100, the first
      // stretched in place.
      if (iv->start == last->stop) {
        last->stop = iv->stop;
        continue;
      }
    }
    QoIvAddInterval(legs, iv->start, iv->stop, e);
  }
  // Joined first and cut to the considered intervals afterwards, so that an edge of those
  // intervals is not mistaken for the end of a leg.
  QoUtIntervalListIntersect(legs, considered, result, e);
  // The two working lists are freed here; the pass list came from the command and is left alone.
  QoUtListDelete(legs, e);
  QoUtListDelete(shown, e);
  return 0.0;
}

// ---- prepare and cleanup of the ground elevations

void* QoVeLocalFramePrepare(QoWord, QoWord otherData, QoErr& err) {
  err = 0;
  QoErr e = 0;
  char* path = QoUtGetInstPath(otherData, e);
  if (!path) return nullptr;
  // The matrix is asked of the other object, or of one above it that answers the command. If none
  // does, null is returned and the ground elevation evaluators answer 0.
  auto* m = reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "CBFToLocal", 0, e));
  QoErr fe;
  QoMMemFree(path, fe);
  if (!m) return nullptr;
  // The evaluators get a copy of their own, which QoVeLocalFrameCleanup frees, so the command's
  // answer is not held between calls.
  auto* copy = static_cast<double*>(QoMMemAlloc(9, sizeof(double), err));
  if (copy) std::memcpy(copy, m, 9 * sizeof(double));
  return copy;
}

void QoVeLocalFrameCleanup(void* prepared, QoErr& err) {
  err = 0;
  QoMMemFree(prepared, err);
}

// ---- value forms

namespace {

// Turns the first word of the line into base or base + 1. The two choices must be given in upper
// case, because the word is raised to it before the comparison. The caller owns the number
// returned.
void* ReadChoice(const QoTDbExtLoadRequest* ctx, const char* zero, const char* one, int32_t base,
                 QoErr& err) {
  err = 0;
  if (!ctx || !ctx->stream) return err = PostNull(__LINE__), nullptr;
  const std::string w = FirstWordUpper(RestOfLine(ctx->stream));
  // A word that names neither choice would be saved as the first one and change the
  // result; the entry keeps its text instead (the constraint list holds it pending).
  if (w != zero && w != one) {
    QoErr e;
    // Posted twice: once for the place in the source, once with the text that shows the word found
    // and the words expected.
    QoUtErrorPost(QO_IV_ERR_VALUE, kSource, __LINE__, 0, e);
    const std::string text = "Unknown word \"" + w + "\"; expected " + zero + " or " + one;
    QoUtErrorPost(QO_IV_ERR_VALUE, text.c_str(), 0, 0, e);
    return err = QO_IV_ERR_VALUE, nullptr;
  }
  auto* v = static_cast<int32_t*>(QoMMemAlloc(1, sizeof(int32_t), err));
  if (!v) return nullptr;
  *v = w == zero ? base : base + 1;
  return v;
}

char* PrintChoice(void* value, const char* zero, const char* one, int32_t base, QoErr& err) {
  err = 0;
  if (!value) return err = PostNull(__LINE__), nullptr;
  const int32_t v = *static_cast<const int32_t*>(value);
  // The reverse of ReadChoice, so base must be the same in both. A number that is neither choice
  // prints as empty text.
  return QoDbNewText(v == base ? zero : v == base + 1 ? one : "", err);
}

}  // namespace

void* QoVeBackgroundRead(const QoTDbExtLoadRequest* c, QoErr& err) {
  return ReadChoice(c, "GROUND", "SPACE", 0, err);
}
char* QoVeBackgroundPrint(void* v, const QoTDbExtSaveRequest*, QoErr& err) {
  return PrintChoice(v, "Ground", "Space", 0, err);
}
// Base 1 here, unlike the background's 0, because QoVeGroundTrackEval takes 1 and 2.
void* QoVeGroundTrackRead(const QoTDbExtLoadRequest* c, QoErr& err) {
  return ReadChoice(c, "ASCENDING", "DESCENDING", 1, err);
}
char* QoVeGroundTrackPrint(void* v, const QoTDbExtSaveRequest*, QoErr& err) {
  return PrintChoice(v, "Ascending", "Descending", 1, err);
}

void* QoVeTimeSlipRead(const QoTDbExtLoadRequest* ctx, QoErr& err) {
  err = 0;
  if (!ctx || !ctx->stream) return err = PostNull(__LINE__), nullptr;
  const std::string line = RestOfLine(ctx->stream);
  auto* v = static_cast<QoTVeTimeSlip*>(QoMMemAlloc(1, sizeof(QoTVeTimeSlip), err));
  if (!v) return nullptr;
  // What holds when the line has no mode words: find the minimum, test against a maximum.
  v->findMode = 1;
  v->testMode = 0;
  // Receives the number of characters read by the three numbers, through %n, which sscanf does not
  // count in its answer; hence the comparison with 3. The finite test is needed since %lf also
  // accepts "inf" and "nan".
  int used = 0;
  // the three numbers are the constraint: words in their place would stand as offsets of 0
  if (std::sscanf(line.c_str(), "%lf %lf %lf%n", &v->startOffset, &v->stopOffset, &v->threshold,
                  &used) != 3 ||
      !std::isfinite(v->startOffset) || !std::isfinite(v->stopOffset) ||
      !std::isfinite(v->threshold)) {
    QoErr e;
    QoMMemFree(v, e);
    QoUtErrorPost(QO_IV_ERR_VALUE, kSource, __LINE__, 0, e);
    const std::string text =
        "TimeSlipRange needs a start offset, a stop offset and a threshold, each a finite "
        "number: " +
        line;
    QoUtErrorPost(QO_IV_ERR_VALUE, text.c_str(), 0, 0, e);
    return err = QO_IV_ERR_VALUE, nullptr;
  }
  // The mode words may come in any order and case after the numbers. "-60 60 100 findmaximum
  // TestMinimum" stops at used = 10, then gives findMode 0 and testMode 1. If both words of a pair
  // appear, the one tested first wins.
  const std::string rest = QoDbUpper(line.substr(static_cast<size_t>(used)));
  if (rest.find("FINDMAXIMUM") != std::string::npos)
    v->findMode = 0;
  else if (rest.find("FINDMINIMUM") != std::string::npos)
    v->findMode = 1;
  if (rest.find("TESTMINIMUM") != std::string::npos)
    v->testMode = 1;
  else if (rest.find("TESTMAXIMUM") != std::string::npos)
    v->testMode = 0;
  return v;
}

char* QoVeTimeSlipPrint(void* value, const QoTDbExtSaveRequest*, QoErr& err) {
  err = 0;
  if (!value) return err = PostNull(__LINE__), nullptr;
  auto* v = static_cast<const QoTVeTimeSlip*>(value);
  char buf[256];
  // Same order and words as QoVeTimeSlipRead takes, with both modes written out even when they are
  // the defaults. %lf keeps six decimals.
  std::snprintf(buf, sizeof buf, "%lf %lf %lf %s %s", v->startOffset, v->stopOffset, v->threshold,
                v->findMode ? "FindMinimum" : "FindMaximum",
                v->testMode ? "TestMinimum" : "TestMaximum");
  return QoDbNewText(buf, err);
}

void QoVeTimeSlipCopy(const void* source, void** dest, QoErr& err) {
  err = 0;
  if (!source || !dest) return void(err = PostNull(__LINE__));
  // An existing record is overwritten in place and a null one is allocated. The whole record is
  // copied, including the extremum and crossing offsets left by a raw evaluation.
  if (!*dest) *dest = QoMMemAlloc(1, sizeof(QoTVeTimeSlip), err);
  if (*dest) std::memcpy(*dest, source, sizeof(QoTVeTimeSlip));
}
