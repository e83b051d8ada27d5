/*
 * Computes how an orbit drifts under a body's J2 to first order, and solves those rates backwards
 * for orbits with a wanted motion. The perturbed mean motion is the base: it checks a and e, and
 * the perigee, node and period functions build on it and pass its error on. The inverse functions
 * hand one of these forward functions to a shared Newton loop. Timing, sun-synchronous and
 * repeating orbits iterate on the same rates, and the last functions apply the node drift to a
 * body's own constants. Angles are in radians, and a, R and mu must share one length unit.
 */
#include "astro/geometry/QoAsOrbitDesign.h"

#include <cmath>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsGeomErrors.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "core/QoUtError.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kTol = 1e-12;
// Newton's steps settle in a handful of passes; the cap only stops a goal no orbit has.
constexpr int kMaxPasses = 200;

// The negated comparisons also turn away NaN. On success err is left alone, so the caller has to
// clear it first.
bool Check(double a, double e, QoErr& err) {
  if (!(a > 0)) return err = QO_AS_ERR_SMA_LIMIT, false;
  if (!(e >= 0 && e < 1)) return err = QO_AS_ERR_ECC_RANGE, false;
  return true;
}

// The common factor of the J2 rates, with p the semi-latus rectum. For J2 = 0.00108263, R = 6378
// km and p = 7000 km it is about 0.00135.
double Q(double a, double e, double j2, double R) {
  double p = a * (1 - e * e);
  return 1.5 * j2 * (R / p) * (R / p);
}

// fmod keeps the sign of its argument, so -pi/2 stays negative and needs the added turn to become
// 3 pi/2.
double Reduce(double u) {
  double r = std::fmod(u, kTwoPi);
  return r < 0 ? r + kTwoPi : r;
}

using Forward = double (*)(double, double, double, double, double, double, QoErr&);

// a from a goal g of a forward function, from the start a0; mean motions step down, periods
// up.
double Invert(Forward f, double g, double a, bool period, double e, double i, double mu, double j2,
              double R, QoErr& err) {
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const double v = f(a, e, i, mu, j2, R, err);
    if (err) return 0;
    // The error is relative to the goal, which the callers have checked to be positive.
    if (!(std::fabs(g - v) / g > kTol)) return a;
    // The step uses the two-body slope, n going as a^-1.5 and the period as a^1.5. A mean motion
    // 3% short of the goal lowers a by 2%. J2 changes the slope only slightly, so the loop still
    // closes in.
    a = period ? a + 2 * a * (g - v) / (3 * v) : a - 2 * a * (g - v) / (3 * v);
  }
  err = QO_AS_ERR_ITER_LIMIT;
  return a;
}

}  // namespace

// The J2 term vanishes where sin^2 i = 2/3, near 54.7 degrees; below that inclination the motion
// is faster than Kepler's, for positive J2.
double QoAsMeanMotionJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err) {
  err = 0;
  if (!Check(a, e, err)) return 0;
  double nk = std::sqrt(mu / (a * a * a)), s = std::sin(i);
  return nk * (1 + Q(a, e, j2, R) * std::sqrt(1 - e * e) * (1 - 1.5 * s * s));
}

// The rate is zero at the critical inclination, where sin^2 i = 0.8 (about 63.4 degrees), and
// negative between there and its supplement, for positive J2.
double QoAsPerigeeRateJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err) {
  double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  double s = std::sin(i);
  return Q(a, e, j2, R) * nbar * (2 - 2.5 * s * s);
}

// With positive J2 the node moves backwards for i below 90 degrees and forwards above, which is
// why sun-synchronous orbits are retrograde.
double QoAsNodeRateJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err) {
  double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  return -Q(a, e, j2, R) * nbar * std::cos(i);
}

double QoAsNodalMeanMotionJ2(double a, double e, double i, double mu, double j2, double R,
                             QoErr& err) {
  double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  double s = std::sin(i);
  return nbar * (1 + Q(a, e, j2, R) * (2 - 2.5 * s * s));
}

double QoAsAnomPeriodJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err) {
  double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  return kTwoPi / nbar;
}

// Time from node to node: the argument of latitude advances at the mean motion plus the perigee
// rate. This is 2 pi over the nodal mean motion.
double QoAsPeriodJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err) {
  double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  double wdot = QoAsPerigeeRateJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  return kTwoPi / (nbar + wdot);
}

namespace {
// a from a mean motion (two-body start) or a period (QoAsPeriodToSma's start and error).
double FromMotion(Forward f, double n, double e, double i, double mu, double j2, double R,
                  QoErr& err) {
  err = 0;
  if (!(n > 0)) return err = QO_AS_ERR_MEAN_MOTION, 0;
  if (!(e >= 0 && e < 1)) return err = QO_AS_ERR_ECC_RANGE, 0;
  // The start is the two-body semi-major axis, from n^2 a^3 = mu.
  return Invert(f, n, std::cbrt(mu / (n * n)), false, e, i, mu, j2, R, err);
}

double FromPeriod(Forward f, double T, double e, double i, double mu, double j2, double R,
                  QoErr& err) {
  err = 0;
  const double a0 = QoAsPeriodToSma(T, mu, err);
  // Whatever code the conversion reports is replaced by the period error.
  if (err) return err = QO_AS_ERR_PERIOD, 0;
  if (!(e >= 0 && e < 1)) return err = QO_AS_ERR_ECC_RANGE, 0;
  return Invert(f, T, a0, true, e, i, mu, j2, R, err);
}
}  // namespace

double QoAsSmaFromMeanMotionJ2(double n, double e, double i, double mu, double j2, double R,
                               QoErr& err) {
  return FromMotion(QoAsMeanMotionJ2, n, e, i, mu, j2, R, err);
}

double QoAsSmaFromNodalMeanMotionJ2(double n, double e, double i, double mu, double j2, double R,
                                    QoErr& err) {
  return FromMotion(QoAsNodalMeanMotionJ2, n, e, i, mu, j2, R, err);
}

double QoAsSmaFromAnomPeriodJ2(double T, double e, double i, double mu, double j2, double R,
                               QoErr& err) {
  return FromPeriod(QoAsAnomPeriodJ2, T, e, i, mu, j2, R, err);
}

double QoAsSmaFromPeriodJ2(double T, double e, double i, double mu, double j2, double R,
                           QoErr& err) {
  return FromPeriod(QoAsPeriodJ2, T, e, i, mu, j2, R, err);
}

double QoAsPeriodFromMeanMotion(double n, QoErr& err) {
  err = 0;
  if (!(n > 0)) return err = QO_AS_ERR_MEAN_MOTION, 0;
  return kTwoPi / n;
}
// The relation 2 pi / n holds for either kind of motion: a nodal mean motion gives a nodal period.
double QoAsPeriodFromNodalMeanMotion(double n, QoErr& err) {
  return QoAsPeriodFromMeanMotion(n, err);
}
double QoAsMeanMotionFromPeriod(double T, QoErr& err) {
  err = 0;
  if (!(T > 0)) return err = QO_AS_ERR_PERIOD, 0;
  return kTwoPi / T;
}
double QoAsNodalMeanMotionFromPeriod(double T, QoErr& err) {
  return QoAsMeanMotionFromPeriod(T, err);
}

namespace {
// Clears err and asks for a of at least 1e-8, a stricter floor than the rate functions have.
bool TimingArgs(double a, double e, QoErr& err) {
  err = 0;
  if (!(a >= 1e-8)) return err = QO_AS_ERR_SMA_LIMIT, false;
  if (!(e >= 0 && e < 1)) return err = QO_AS_ERR_ECC_RANGE, false;
  return true;
}
}  // namespace

double QoAsMeanAnomFromTimeJ2(double t, double a, double e, double i, double mu, double j2,
                              double R, QoErr& err) {
  if (!TimingArgs(a, e, err)) return 0;
  return QoAsMeanMotionJ2(a, e, i, mu, j2, R, err) * t;
}

double QoAsTimeFromMeanAnomJ2(double x, double a, double e, double i, double mu, double j2,
                              double R, QoErr& err) {
  if (!TimingArgs(a, e, err)) return 0;
  const double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
  return err ? 0 : x / nbar;
}

// Takes the perigee to lie at the node at time 0, so at t its argument is wdot t and the true
// anomaly is u - wdot t. The negated anomaly goes into the conversion, so adding M takes away the
// mean anomaly run since perigee. What remains, up to whole turns, is the mean motion times the
// time of perigee.
double QoAsMeanAnomOffsetJ2(double t, double u, double a, double e, double i, double mu, double j2,
                            double R, QoErr& err) {
  if (!TimingArgs(a, e, err)) return 0;
  const double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  const double wdot = QoAsPerigeeRateJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  const double M = QoAsTrueToMeanAnom(wdot * t - Reduce(u), e, err);
  return err ? 0 : nbar * t + M;
}

double QoAsPerigeeTimeJ2(double t, double u, double a, double e, double i, double mu, double j2,
                         double R, QoErr& err) {
  const double x = QoAsMeanAnomOffsetJ2(t, u, a, e, i, mu, j2, R, err);
  if (err) return 0;
  const double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
  return err ? 0 : x / nbar;
}

// Finds when the argument of latitude u is reached after a perigee passage at t0. The perigee
// moves meanwhile, so the time stands on both sides of the equation. The first guess leaves that
// drift out and each pass puts in the latest time; the perigee rate is small beside the mean
// motion, so the corrections shrink quickly.
double QoAsTimeAtArgLatIter(double t0, double u, double a, double e, double i, double mu, double j2,
                            double R, QoErr& err) {
  if (!TimingArgs(a, e, err)) return 0;
  const double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  const double wdot = QoAsPerigeeRateJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  u = Reduce(u);
  double t = t0 + QoAsTrueToMeanAnom(u, e, err) / nbar;
  if (err) return 0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const double tn = t0 + QoAsTrueToMeanAnom(u - wdot * t, e, err) / nbar;
    if (err) return 0;
    // Below 1000 s the test is an absolute 1e-9 s, since a relative one might not settle for a
    // time near zero.
    const bool done = std::fabs(tn - t) / std::fmax(std::fabs(tn), 1000.0) <= kTol;
    t = tn;
    if (done) return t;
  }
  err = QO_AS_ERR_ITER_LIMIT;
  return t;
}

// Goes back from the offset of QoAsMeanAnomOffsetJ2: x / nbar is the time of perigee the iteration
// starts from.
double QoAsTimeAtArgLatJ2(double x, double u, double a, double e, double i, double mu, double j2,
                          double R, QoErr& err) {
  if (!TimingArgs(a, e, err)) return 0;
  const double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  return QoAsTimeAtArgLatIter(x / nbar, u, a, e, i, mu, j2, R, err);
}

namespace {
// |a - b| relative to a, where a may be 0 (an equatorial answer).
bool Settled(double next, double prev) {
  const double scale = std::fabs(next) > 0 ? std::fabs(next) : 1.0;
  return std::fabs(next - prev) / scale <= kTol;
}
}  // namespace

double QoAsSunSyncIncl(double a, double e, double mu, double j2, double R, double rate,
                       QoErr& err) {
  err = 0;
  if (!(a > 0)) return err = QO_AS_ERR_SMA_LIMIT, 0;
  if (!(e >= 0 && e < 1)) return err = QO_AS_ERR_ECC_RANGE, 0;
  const double p = a * (1 - e * e);
  const double pr2 = (p / R) * (p / R);
  // Solves the node rate for cos i, first with the two-body mean motion. With Earth's J2 and
  // radius, a rate of 1.991e-7 rad/s and a circular orbit 800 km up, c is about -0.15 and i about
  // 98.6 degrees.
  double c = rate * pr2 / (-1.5 * j2 * std::sqrt(mu / (a * a * a)));
  if (!(std::fabs(c) <= 1)) return err = QO_AS_ERR_NO_SUN_SYNC, 0;
  double i = std::acos(c);
  for (int pass = 0;; ++pass) {
    if (pass == kMaxPasses) return err = QO_AS_ERR_ITER_LIMIT, i;
    const double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
    if (err) return 0;
    // The perturbed mean motion itself depends on i, so the cosine is worked out again until the
    // inclination settles.
    c = rate * pr2 / (-1.5 * j2 * nbar);
    if (!(std::fabs(c) <= 1)) break;
    const double next = std::acos(c);
    const bool done = Settled(next, i);
    i = next;
    if (done) break;
  }
  if (!(std::fabs(c) <= 1)) return err = QO_AS_ERR_NO_SUN_SYNC, 0;
  return std::acos(c);
}

double QoAsSunSyncAlt(double i, double e, double mu, double j2, double R, double rate, QoErr& err) {
  err = 0;
  if (!(i >= 0 && i <= kPi)) return err = QO_AS_ERR_INCL_RANGE, 0;
  if (!(e >= 0 && e < 1)) return err = QO_AS_ERR_ECC_RANGE, 0;
  const double w = 1 - e * e;
  // X is a^3.5 for two-body motion, hence the power 2/7 below. A negative X means that the node
  // drifts against the wanted rate at this inclination.
  const double X = -1.5 * j2 * std::sqrt(mu) * std::cos(i) * R * R / (w * w * rate);
  if (!(X >= 0) || !std::isfinite(X)) return err = QO_AS_ERR_NO_SUN_SYNC, 0;
  double a = std::pow(X, 2.0 / 7.0);
  const double Y = X / std::sqrt(mu);
  for (int pass = 0;; ++pass) {
    if (pass == kMaxPasses) return err = QO_AS_ERR_ITER_LIMIT, a - R;
    const double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
    if (err) return 0;
    // The node rate asks for a^2 = nbar Y. Taking that root alone would overshoot, each error
    // coming back at about -3/4 of its size; the mean with the old a cuts it to about 1/8.
    const double next = 0.5 * (std::sqrt(nbar * Y) + a);
    const bool done = Settled(next, a);
    a = next;
    if (done) break;
  }
  // The altitude is still returned with this error, here negative. It is measured from the
  // semi-major axis, not from perigee.
  if (a < R) err = QO_AS_ERR_NO_SUN_SYNC;
  return a - R;
}

double QoAsRepeatGroundTrackSma(int32_t revs, double e, double i, double* revsPerDay, double mu,
                                double j2, double R, double w, QoErr& err) {
  err = 0;
  if (!revsPerDay) return err = QO_AS_ERR_GEOM_NULL, 0;
  if (revs < 1) return err = QO_AS_ERR_FEW_REVS, 0;
  if (!(e >= 0 && e < 1)) return err = QO_AS_ERR_ECC_RANGE, 0;
  const double r = *revsPerDay;
  if (!(revs >= r)) return err = QO_AS_ERR_REVS_PER_DAY, 0;
  // Whole days in the repeat cycle: 43 revolutions at 14.3 a day last 3.007 days, so k is 3. The
  // check above keeps k from being 0.
  const double k = std::trunc(revs / r);
  double n = w * r;
  double a = QoAsSmaFromNodalMeanMotionJ2(n, e, i, mu, j2, R, err);
  if (err) return 0;
  for (int pass = 0;; ++pass) {
    if (pass == kMaxPasses) {
      err = QO_AS_ERR_ITER_LIMIT;
      break;
    }
    const double odot = QoAsNodeRateJ2(a, e, i, mu, j2, R, err);
    if (err) return 0;
    // For the track to close, revs nodal periods must equal k turns of the body relative to the
    // drifting node: n k / revs = w - odot. The drift depends on a, so n and a are refined in
    // turn.
    n = w / (odot / n + k / revs);
    const double next = QoAsSmaFromNodalMeanMotionJ2(n, e, i, mu, j2, R, err);
    if (err) return 0;
    const bool done = Settled(next, a);
    a = next;
    if (done) break;
  }
  *revsPerDay = n / w;
  return a;
}

namespace {

// The node's drift over dt with the body's own constants.
double BodyNodeDrift(QoTAsCentBody* cb, double dt, double a, double e, double i, QoErr& err) {
  // Errors from reading the body's constants stay in this local variable; only the rate's own
  // error reaches the caller.
  QoErr e2 = 0;
  const double j2 = -QoAsCbGravCoef(cb, 0, 2, 0, 0, e2);
  // a body without a degree-2 zonal drifts as a point mass
  const double J2 = e2 ? 0.0 : j2;
  const double R = QoAsCbGetRefDistance(cb, e2);
  const double odot = QoAsNodeRateJ2(a, e, i, QoAsCbGetGm(cb, e2), J2, R, err);
  return err ? 0.0 : odot * dt;
}

// The node angle turned between the body's system (code, epoch) and its Fixed system, the
// drift over dt added on the inertial side.
double NodeAngle(bool toRaan, QoTAsCentBody* cb, int32_t code, double epoch, double angle,
                 double dt, double a, double e, double i, int line, QoErr& err) {
  err = 0;
  if (!cb) {
    err = QO_AS_ERR_NULL_ARG;
    QoErr pe;
    QoUtErrorPost(err, "QoAsOrbitDesign", line, 0, pe);
    return 0;
  }
  const double drift = BodyNodeDrift(cb, dt, a, e, i, err);
  if (err) return 0;
  const double turned = toRaan ? QoAsCbConvNodeAngleInv(cb, angle, epoch, 0.0, code, epoch, err)
                               : QoAsCbConvNodeAngle(cb, angle, epoch, 0.0, code, epoch, err);
  if (err) return 0;
  // The opposite signs let the two directions undo each other where the turn is a plain shift of
  // angle. The sum is not reduced to one turn.
  return toRaan ? turned + drift : turned - drift;
}

}  // namespace

double QoAsRaanForNodeLonJ2(QoTAsCentBody* cb, int32_t code, double epoch, double nodeLon,
                            double dt, double a, double e, double i, QoErr& err) {
  // The line is passed from here so that a posted error points to the public function and not to
  // the shared helper.
  return NodeAngle(true, cb, code, epoch, nodeLon, dt, a, e, i, __LINE__, err);
}

double QoAsNodeLonForRaanJ2(QoTAsCentBody* cb, int32_t code, double epoch, double raan, double dt,
                            double a, double e, double i, QoErr& err) {
  return NodeAngle(false, cb, code, epoch, raan, dt, a, e, i, __LINE__, err);
}
