/*
 * Converts between the quantities that describe an elliptic two-body orbit: its size, its
 * anomalies and the times along it. Results come back by value and failures through err. The size
 * relations meet at the semimajor axis, which the mean motion and the period are built on. The
 * anomalies form a chain from true through eccentric to mean, and the times rest on the mean
 * anomaly. Most functions clear err on entry, directly or through their first call, so a chain
 * must look at err before its next call. Angles are in radians, and lengths, times and mu must
 * share one set of units.
 */
#include "astro/orbits/QoAsOrbitRel.h"

#include <cmath>

#include "core/QoUtError.h"
#include "math/QoUtVector.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
// Newton steps stop once a step changes the anomaly by no more than this.
constexpr double kKeplerTol = 1e-8;

// Shared by the whole process and not synchronised, so set it before other threads read it. The
// value is stored and handed back as given.
int32_t gEquinoctialPrograde = 1;

// Written as the negation of the valid range so that a NaN, which fails both comparisons, counts
// as bad. Leaving out 1 keeps the divisions by 1 - e further down away from zero.
bool BadEcc(double e) { return !(e >= 0.0 && e < 1.0); }

// Whole revolutions of an anomaly, truncated toward zero, and the remainder.
double SplitRevs(double x, double* rest) {
  // Truncation gives the remainder the sign of the input: 7.0 splits into one revolution and
  // 0.717, -7.0 into minus one and -0.717.
  double k = std::trunc(x / kTwoPi);
  *rest = x - kTwoPi * k;
  // This is the angle of the whole revolutions in radians, not their count, so callers can add it
  // straight back to a result.
  return kTwoPi * k;
}

// fmod keeps the sign of its input, so a negative remainder is moved up by one turn: -1 becomes
// 5.283.
double Reduce2Pi(double x) {
  double r = std::fmod(x, kTwoPi);
  return r < 0.0 ? r + kTwoPi : r;
}

// Quadrant rules shared by the eccentric-to-true and true-to-eccentric forms:
// c is the cosine of the answer, x the reduced input angle.
double AnomalyFromCos(double c, double x) {
  QoErr e2 = 0;
  double v = QoUtSafeAcos(c, e2);
  // The arc cosine only covers 0 to pi, so x, which SplitRevs leaves between -2 pi and 2 pi,
  // decides the half turn. A cosine of -0.5 gives 2.094 when x is 1.571, but 4.189 when x is
  // 4.712.
  if (x > kPi) return kTwoPi - v;
  if (x < 0.0) return x < -kPi ? -kTwoPi + v : -v;
  return v;
}

// Altitude sources answer normally above 0, compute but keep the code between
// -R and 0, and refuse at or below -R.
double LenientAlt(double alt, QoErr code, double value, QoErr& err) {
  // A code already set by the calculation takes precedence over the altitude's own.
  if (alt <= 0.0 && err == 0) err = code;
  return value;
}

}  // namespace

void QoAsSetEquinoctialPrograde(int32_t on) { gEquinoctialPrograde = on; }
int32_t QoAsGetEquinoctialPrograde() { return gEquinoctialPrograde; }

// Altitude of apoapsis sources

double QoAsHaToRa(double ha, double R, QoErr& err) {
  err = 0;
  if (ha <= -R) return err = QO_ORB_ERR_HA, 0.0;
  return R + ha;
}

// The apoapsis radius is a(1 + e), hence the division. A bad eccentricity hands back the apoapsis
// radius beside the code, while a bad altitude hands back 0.
double QoAsHaToSma(double ha, double e, double R, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, R + ha;
  if (ha <= -R) return err = QO_ORB_ERR_HA, 0.0;
  return (R + ha) / (1.0 + e);
}

// Scales the apoapsis radius by (1 - e) / (1 + e) to reach periapsis, then takes R off. R = 6, ha
// = 3 and e = 0.5 give 3 - 6 = -3: a periapsis below the surface is answered without a code.
double QoAsHaToHp(double ha, double e, double R, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  if (ha <= -R) return err = QO_ORB_ERR_HA, -R;
  return (1.0 - e) * (R + ha) / (1.0 + e) - R;
}

double QoAsHaToRp(double ha, double e, double R, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  if (ha <= -R) return err = QO_ORB_ERR_HA, 0.0;
  return (1.0 - e) * (R + ha) / (1.0 + e);
}

// The inputs are checked here because both inner calls clear err, and a code from the first would
// be lost in the second. The altitude code has to come last for the same reason. With R = 6, ha =
// -2, e = 0 and mu = 1 the axis is 4, and the answer is 0.125 together with QO_ORB_ERR_HA.
double QoAsHaToMeanMotion(double ha, double e, double R, double mu, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  if (ha <= -R) return err = QO_ORB_ERR_HA, 0.0;
  double a = QoAsHaToSma(ha, e, R, err);
  double n = QoAsSmaToMeanMotion(a, mu, err);
  return LenientAlt(ha, QO_ORB_ERR_HA, n, err);
}

double QoAsHaToPeriod(double ha, double e, double R, double mu, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  if (ha <= -R) return err = QO_ORB_ERR_HA, 0.0;
  double a = QoAsHaToSma(ha, e, R, err);
  double T = QoAsSmaToPeriod(a, mu, err);
  return LenientAlt(ha, QO_ORB_ERR_HA, T, err);
}

// Radius of apoapsis sources

double QoAsRaToHa(double ra, double R, QoErr& err) {
  err = 0;
  if (ra <= 0.0) return err = QO_ORB_ERR_RA, -R;
  return ra - R;
}

double QoAsRaToSma(double ra, double e, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, ra;
  if (ra <= 0.0) return err = QO_ORB_ERR_RA, 0.0;
  return ra / (1.0 + e);
}

double QoAsRaToHp(double ra, double e, double R, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  if (ra <= 0.0) return err = QO_ORB_ERR_RA, -R;
  return (1.0 - e) * ra / (1.0 + e) - R;
}

double QoAsRaToRp(double ra, double e, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  if (ra <= 0.0) return err = QO_ORB_ERR_RA, 0.0;
  return (1.0 - e) * ra / (1.0 + e);
}

// err is cleared inside QoAsRaToSma and must be tested before the next call, which would clear it
// again and turn a refused radius into an answer.
double QoAsRaToMeanMotion(double ra, double e, double mu, QoErr& err) {
  double a = QoAsRaToSma(ra, e, err);
  if (err) return 0.0;
  return QoAsSmaToMeanMotion(a, mu, err);
}

double QoAsRaToPeriod(double ra, double e, double mu, QoErr& err) {
  double a = QoAsRaToSma(ra, e, err);
  if (err) return 0.0;
  return QoAsSmaToPeriod(a, mu, err);
}

// Altitude of periapsis sources

double QoAsHpToRp(double hp, double R, QoErr& err) {
  err = 0;
  if (hp <= -R) return err = QO_ORB_ERR_HP, 0.0;
  return R + hp;
}

double QoAsHpToSma(double hp, double e, double R, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, R + hp;
  if (hp <= -R) return err = QO_ORB_ERR_HP, 0.0;
  return (R + hp) / (1.0 - e);
}

// The ratio grows steeply as e nears 1: a periapsis radius of 2 gives an apoapsis radius of 6 at e
// = 0.5 and 38 at e = 0.9.
double QoAsHpToHa(double hp, double e, double R, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  if (hp <= -R) return err = QO_ORB_ERR_HP, -R;
  return (1.0 + e) * (R + hp) / (1.0 - e) - R;
}

double QoAsHpToRa(double hp, double e, double R, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  if (hp <= -R) return err = QO_ORB_ERR_HP, 0.0;
  return (1.0 + e) * (R + hp) / (1.0 - e);
}

// Takes the same order as QoAsHaToMeanMotion: check, compute, and only then mark an altitude at or
// below 0, because QoAsSmaToMeanMotion clears err.
double QoAsHpToMeanMotion(double hp, double e, double R, double mu, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  if (hp <= -R) return err = QO_ORB_ERR_HP, 0.0;
  double a = QoAsHpToSma(hp, e, R, err);
  double n = QoAsSmaToMeanMotion(a, mu, err);
  return LenientAlt(hp, QO_ORB_ERR_HP, n, err);
}

double QoAsHpToPeriod(double hp, double e, double R, double mu, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  if (hp <= -R) return err = QO_ORB_ERR_HP, 0.0;
  double a = QoAsHpToSma(hp, e, R, err);
  double T = QoAsSmaToPeriod(a, mu, err);
  return LenientAlt(hp, QO_ORB_ERR_HP, T, err);
}

// Radius of periapsis sources

double QoAsRpToHp(double rp, double R, QoErr& err) {
  err = 0;
  if (rp <= 0.0) return err = QO_ORB_ERR_RP, -R;
  return rp - R;
}

double QoAsRpToSma(double rp, double e, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, rp;
  if (rp <= 0.0) return err = QO_ORB_ERR_RP, 0.0;
  return rp / (1.0 - e);
}

double QoAsRpToHa(double rp, double e, double R, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  if (rp <= 0.0) return err = QO_ORB_ERR_RP, -R;
  return (1.0 + e) * rp / (1.0 - e) - R;
}

double QoAsRpToRa(double rp, double e, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  if (rp <= 0.0) return err = QO_ORB_ERR_RP, 0.0;
  return (1.0 + e) * rp / (1.0 - e);
}

double QoAsRpToMeanMotion(double rp, double e, double mu, QoErr& err) {
  double a = QoAsRpToSma(rp, e, err);
  if (err) return 0.0;
  return QoAsSmaToMeanMotion(a, mu, err);
}

double QoAsRpToPeriod(double rp, double e, double mu, QoErr& err) {
  double a = QoAsRpToSma(rp, e, err);
  if (err) return 0.0;
  return QoAsSmaToPeriod(a, mu, err);
}

// Semimajor-axis sources

double QoAsSmaToHa(double a, double e, double R, QoErr& err) {
  err = 0;
  if (a < 0.0) return err = QO_ORB_ERR_SMA, 0.0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  return (1.0 + e) * a - R;
}

// The axis is tested before the eccentricity, so QO_ORB_ERR_SMA is reported when both are bad. The
// altitude and radius sources above test the eccentricity first.
double QoAsSmaToRa(double a, double e, QoErr& err) {
  err = 0;
  if (a < 0.0) return err = QO_ORB_ERR_SMA, 0.0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  return (1.0 + e) * a;
}

double QoAsSmaToHp(double a, double e, double R, QoErr& err) {
  err = 0;
  if (a < 0.0) return err = QO_ORB_ERR_SMA, 0.0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  return (1.0 - e) * a - R;
}

double QoAsSmaToRp(double a, double e, QoErr& err) {
  err = 0;
  if (a < 0.0) return err = QO_ORB_ERR_SMA, 0.0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, 0.0;
  return (1.0 - e) * a;
}

// Kepler's third law, n^2 a^3 = mu: an axis of 4 with mu = 1 gives sqrt(1 / 64) = 0.125. The
// caller must pass a positive mu.
double QoAsSmaToMeanMotion(double a, double mu, QoErr& err) {
  err = 0;
  if (a < 0.0) return err = QO_ORB_ERR_SMA, 0.0;
  return std::sqrt(mu / (a * a * a));
}

double QoAsSmaToPeriod(double a, double mu, QoErr& err) {
  err = 0;
  if (a < 0.0) return err = QO_ORB_ERR_SMA, 0.0;
  return kTwoPi * std::sqrt(a * a * a / mu);
}

// On an error the axis comes back unchanged beside the code. Otherwise a = 4 and e = 0.6 give 4 *
// 0.8 = 3.2.
double QoAsSmaToSemiMinor(double a, double e, QoErr& err) {
  err = 0;
  if (a < 0.0) return err = QO_ORB_ERR_SMA, a;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, a;
  return a * std::sqrt(1.0 - e * e);
}

double QoAsSemiMinorToSma(double b, double e, QoErr& err) {
  err = 0;
  if (b < 0.0) return err = QO_ORB_ERR_SEMI_MINOR, b;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, b;
  return b / std::sqrt(1.0 - e * e);
}

// Mean-motion and period sources

double QoAsMeanMotionToSma(double n, double mu, QoErr& err) {
  err = 0;
  if (n <= 0.0) return err = QO_ORB_ERR_MEAN_MOTION, 0.0;
  // mu / n^2 is the cube of the axis, so this undoes QoAsSmaToMeanMotion: 1 / 0.015625 = 64 leads
  // back to 4.
  return std::pow(mu / (n * n), 0.3333333333333333);
}

double QoAsMeanMotionToPeriod(double n, QoErr& err) {
  err = 0;
  if (n <= 0.0) return err = QO_ORB_ERR_MEAN_MOTION, 0.0;
  return kTwoPi / n;
}

// A bad mean motion has to stop here, since QoAsSmaToHa clears err. The eccentricity is left for
// QoAsSmaToHa to check.
double QoAsMeanMotionToHa(double n, double e, double R, double mu, QoErr& err) {
  double a = QoAsMeanMotionToSma(n, mu, err);
  if (err) return 0.0;
  return QoAsSmaToHa(a, e, R, err);
}

double QoAsMeanMotionToRa(double n, double e, double mu, QoErr& err) {
  double a = QoAsMeanMotionToSma(n, mu, err);
  if (err) return 0.0;
  return QoAsSmaToRa(a, e, err);
}

double QoAsMeanMotionToHp(double n, double e, double R, double mu, QoErr& err) {
  double a = QoAsMeanMotionToSma(n, mu, err);
  if (err) return 0.0;
  return QoAsSmaToHp(a, e, R, err);
}

double QoAsMeanMotionToRp(double n, double e, double mu, QoErr& err) {
  double a = QoAsMeanMotionToSma(n, mu, err);
  if (err) return 0.0;
  return QoAsSmaToRp(a, e, err);
}

double QoAsPeriodToSma(double T, double mu, QoErr& err) {
  err = 0;
  if (T <= 0.0) return err = QO_ORB_ERR_PERIOD, 0.0;
  // The factor is 1 / (2 pi), so x is the inverse of the mean motion and x * x * mu the cube of
  // the axis. A period of 50.27 with mu = 1 gives x = 8 and an axis of 4.
  double x = T * 0.15915494309189535;
  return std::pow(x * x * mu, 0.3333333333333333);
}

double QoAsPeriodToMeanMotion(double T, QoErr& err) {
  err = 0;
  if (T <= 0.0) return err = QO_ORB_ERR_PERIOD, 0.0;
  return kTwoPi / T;
}

double QoAsPeriodToHa(double T, double e, double R, double mu, QoErr& err) {
  double a = QoAsPeriodToSma(T, mu, err);
  if (err) return 0.0;
  return QoAsSmaToHa(a, e, R, err);
}

double QoAsPeriodToRa(double T, double e, double mu, QoErr& err) {
  double a = QoAsPeriodToSma(T, mu, err);
  if (err) return 0.0;
  return QoAsSmaToRa(a, e, err);
}

double QoAsPeriodToHp(double T, double e, double R, double mu, QoErr& err) {
  double a = QoAsPeriodToSma(T, mu, err);
  if (err) return 0.0;
  return QoAsSmaToHp(a, e, R, err);
}

double QoAsPeriodToRp(double T, double e, double mu, QoErr& err) {
  double a = QoAsPeriodToSma(T, mu, err);
  if (err) return 0.0;
  return QoAsSmaToRp(a, e, err);
}

double QoAsRaRpToEcc(double rp, double ra, QoErr& err) {
  err = 0;
  if (ra < 0.0) return err = QO_ORB_ERR_RA, 0.0;
  if (rp < 0.0) return err = QO_ORB_ERR_RP, 0.0;
  // Dividing (ra - rp) / (ra + rp) through by ra leaves this one ratio: rp = 1 and ra = 3 give q =
  // 1/3 and an eccentricity of 0.5.
  double q = rp / ra;
  if (q > 1.0) {
    // the radii were given the wrong way round
    q = 1.0 / q;
    // The eccentricity of the swapped pair is still returned beside the code: rp = 3 and ra = 1
    // also give 0.5. A negative rp sets the same code but returns 0.
    err = QO_ORB_ERR_RP;
  }
  return (1.0 - q) / (1.0 + q);
}

// Anomalies

double QoAsEccToMeanAnom(double E, double e, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, E;
  double x;
  double revs = SplitRevs(E, &x);
  // Kepler's equation on the reduced angle, with the revolutions put back: E = 7 and e = 0.1 give
  // 0.717 - 0.066 + 6.283 = 6.934.
  return x - e * std::sin(x) + revs;
}

// The cosine alone loses the half turn, so AnomalyFromCos restores it from the reduced input. For
// E = 1.571 and e = 0.5 the cosine is -0.5 and the true anomaly 2.094.
double QoAsEccToTrueAnom(double E, double e, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, E;
  double x;
  double revs = SplitRevs(E, &x);
  double c = std::cos(x);
  return AnomalyFromCos((c - e) / (1.0 - e * c), x) + revs;
}

// The inverse of QoAsEccToTrueAnom, with the signs of e swapped: 2.094 at e = 0.5 gives a cosine
// of 0 and so 1.571.
double QoAsTrueToEccAnom(double nu, double e, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, nu;
  double x;
  double revs = SplitRevs(nu, &x);
  double c = std::cos(x);
  return AnomalyFromCos((c + e) / (1.0 + e * c), x) + revs;
}

double QoAsTrueToMeanAnom(double nu, double e, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, nu;
  double E = QoAsTrueToEccAnom(nu, e, err);
  return QoAsEccToMeanAnom(E, e, err);
}

double QoAsMeanToEccAnom(double M, double e, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, M;
  double x;
  double revs = SplitRevs(M, &x);
  // An infinite or NaN input leaves x as NaN, and a NaN step would never pass the tolerance test
  // below.
  if (!std::isfinite(x)) return err = QO_ORB_ERR_NO_CONVERGE, M;
  double sx = std::sin(x);
  // A starting guess near the root saves steps: M = 1 and e = 0.1 start at 1.08855, while the root
  // is 1.08860.
  double E = x + e * sx / (1.0 + sx - std::sin(x + e));
  // Near e = 1 the starter can land far off and Newton's steps wander; a second
  // run from +-pi (where the iteration is known to settle) takes over then.
  for (int run = 0; run < 2; ++run) {
    // Each run gets half of the limit, so both together stay within QO_ORB_KEPLER_MAX_STEPS.
    for (int i = 0; i < QO_ORB_KEPLER_MAX_STEPS / 2; ++i) {
      // With e below 1 the divisor is at least 1 - e and cannot reach zero.
      double step = (E - e * std::sin(E) - x) / (1.0 - e * std::cos(E));
      E -= step;
      if (std::fabs(step) <= kKeplerTol) return E + revs;
    }
    E = x < 0.0 ? -kPi : kPi;
  }
  err = QO_ORB_ERR_NO_CONVERGE;
  return E + revs;
}

// When the solver fails, its eccentric anomaly is returned beside the code, so the answer is a
// true anomaly only if err is 0.
double QoAsMeanToTrueAnom(double M, double e, QoErr& err) {
  err = 0;
  if (BadEcc(e)) return err = QO_ORB_ERR_ECC, M;
  double E = QoAsMeanToEccAnom(M, e, err);
  if (err) return E;
  return QoAsEccToTrueAnom(E, e, err);
}

// Times

double QoAsMeanAnomToTimeSincePeriapsis(double M, double a, double mu, QoErr& err) {
  err = 0;
  // Here an axis from 0 up to 1e-8 is refused too, whereas the size relations above refuse only
  // negative ones.
  if (a < 1e-8) return err = QO_ORB_ERR_SMA, 0.0;
  // The root is the time taken per radian of mean anomaly. Revolutions and sign carry through:
  // with a = 4 and mu = 1, M = 7 gives 56 and M = -1 gives -8.
  return M * std::sqrt(a * a * a / mu);
}

double QoAsEccAnomToTimeSincePeriapsis(double E, double a, double e, double mu, QoErr& err) {
  err = 0;
  if (a < 1e-8) return err = QO_ORB_ERR_SMA, 0.0;
  double M = QoAsEccToMeanAnom(E, e, err);
  if (err) return 0.0;
  return QoAsMeanAnomToTimeSincePeriapsis(M, a, mu, err);
}

double QoAsTimeSincePeriapsis(double nu, double a, double e, double mu, QoErr& err) {
  err = 0;
  if (a < 1e-8) return err = QO_ORB_ERR_SMA, 0.0;
  double M = QoAsTrueToMeanAnom(nu, e, err);
  if (err) return 0.0;
  return QoAsMeanAnomToTimeSincePeriapsis(M, a, mu, err);
}

// The node lies at true anomaly -w. The orbit is symmetric about periapsis, so going from the node
// to periapsis takes as long as going from periapsis to w, and the two times add. With e = 0, a =
// 4, mu = 1, nu = 1 and w = 0.5 that is 8 + 4 = 12. The sum is not reduced to one period.
double QoAsTimePastAN(double nu, double w, double a, double e, double mu, QoErr& err) {
  double t = QoAsTimeSincePeriapsis(nu, a, e, mu, err);
  if (err) return 0.0;
  double tw = QoAsTimeSincePeriapsis(Reduce2Pi(w), a, e, mu, err);
  return t + tw;
}

double QoAsEccAnomToTimePastAN(double E, double w, double a, double e, double mu, QoErr& err) {
  double nu = QoAsEccToTrueAnom(E, e, err);
  if (err) return 0.0;
  return QoAsTimePastAN(nu, w, a, e, mu, err);
}

double QoAsMeanAnomToTimePastAN(double M, double w, double a, double e, double mu, QoErr& err) {
  double nu = QoAsMeanToTrueAnom(M, e, err);
  if (err) return 0.0;
  return QoAsTimePastAN(nu, w, a, e, mu, err);
}

double QoAsTimeSincePeriapsisToMeanAnom(double tp, double a, double mu, QoErr& err) {
  err = 0;
  if (a < 1e-8) return err = QO_ORB_ERR_SMA, 0.0;
  // Dividing three times avoids forming the cube of the axis, which is much larger than the
  // numbers around it.
  return tp * std::sqrt(((mu / a) / a) / a);
}

double QoAsTimeSincePeriapsisToEccAnom(double tp, double a, double e, double mu, QoErr& err) {
  double M = QoAsTimeSincePeriapsisToMeanAnom(tp, a, mu, err);
  if (err) return 0.0;
  return QoAsMeanToEccAnom(M, e, err);
}

double QoAsTimeSincePeriapsisToTrueAnom(double tp, double a, double e, double mu, QoErr& err) {
  double M = QoAsTimeSincePeriapsisToMeanAnom(tp, a, mu, err);
  if (err) return 0.0;
  return QoAsMeanToTrueAnom(M, e, err);
}

double QoAsTimeSincePeriapsisToTimePastAN(double tp, double w, double a, double e, double mu,
                                          QoErr& err) {
  double tw = QoAsTimeSincePeriapsis(Reduce2Pi(w), a, e, mu, err);
  if (err) return 0.0;
  return tp + tw;
}

// Undoes QoAsTimeSincePeriapsisToTimePastAN, so 12 in the example of QoAsTimePastAN returns to 8.
// For a point between the node and periapsis the answer is negative, and the anomalies derived
// from it are negative too.
double QoAsTimePastANToTimeSincePeriapsis(double tan, double w, double a, double e, double mu,
                                          QoErr& err) {
  double tw = QoAsTimeSincePeriapsis(Reduce2Pi(w), a, e, mu, err);
  if (err) return 0.0;
  return tan - tw;
}

double QoAsTimePastANToEccAnom(double tan, double w, double a, double e, double mu, QoErr& err) {
  double tp = QoAsTimePastANToTimeSincePeriapsis(tan, w, a, e, mu, err);
  if (err) return 0.0;
  return QoAsTimeSincePeriapsisToEccAnom(tp, a, e, mu, err);
}

double QoAsTimePastANToMeanAnom(double tan, double w, double a, double e, double mu, QoErr& err) {
  double tp = QoAsTimePastANToTimeSincePeriapsis(tan, w, a, e, mu, err);
  if (err) return 0.0;
  return QoAsTimeSincePeriapsisToMeanAnom(tp, a, mu, err);
}

double QoAsTimePastANToTrueAnom(double tan, double w, double a, double e, double mu, QoErr& err) {
  double tp = QoAsTimePastANToTimeSincePeriapsis(tan, w, a, e, mu, err);
  if (err) return 0.0;
  return QoAsTimeSincePeriapsisToTrueAnom(tp, a, e, mu, err);
}

// Equinoctial Kepler's equation

double QoAsEquinoctialKepler(double lambda, double h, double k, QoErr& err) {
  err = 0;
  // Outside h^2 + k^2 < 1 the left side is not monotonic and Newton's method
  // need not settle: refuse rather than iterate.
  if (!std::isfinite(lambda) || !std::isfinite(h) || !std::isfinite(k) || h * h + k * k >= 1.0)
    return err = QoUtErrorRaise(QoErrModule::Orbits, QO_ORB_ERR_NO_CONVERGE), lambda;
  // lambda is a close start: the root differs from it by at most sqrt(h^2 + k^2), which is below 1
  // here. With h = k = 0 the first step is 0 and lambda itself is the answer.
  double F = lambda;
  for (int i = 0; i < QO_ORB_KEPLER_MAX_STEPS; ++i) {
    double sF = std::sin(F), cF = std::cos(F);
    double step = (F + h * cF - k * sF - lambda) / (1.0 - h * sF - k * cF);
    // The last, smallest step is kept too: it is what brings F to full precision.
    F -= step;
    if (std::fabs(step) <= kKeplerTol) return F;
  }
  err = QO_ORB_ERR_NO_CONVERGE;
  return F;
}

double QoAsRepeatOrbitSma(int32_t k, double* revs, double unitRate, double mu, QoErr& err) {
  err = 0;
  if (!revs) return err = QO_ORB_ERR_NULL_ARG, 0.0;
  if (*revs < 0.0) return err = QO_ORB_ERR_REVS, 0.0;
  // k of 0 or below asks for no fraction, as k = 1 does.
  double frac = k > 1 ? 1.0 / k : 0.0;
  *revs = std::floor(*revs) + frac;
  return QoAsMeanMotionToSma(unitRate * *revs, mu, err);
}

void QoAsLatitudeCrossings(double lat, double e, double incl, double w, double* nuAsc,
                           double* nuDesc, int32_t* flag, QoErr& err) {
  if (incl < 0.0 || incl > kPi) {
    err = QO_ORB_ERR_INCL;
    return;
  }
  if (!nuAsc && !nuDesc) {
    err = QO_ORB_ERR_NULL_OUT;
    return;
  }
  double wr = Reduce2Pi(w);
  // The highest latitude an orbit reaches is its inclination, or the supplement of it for a
  // retrograde orbit: 120 degrees reaches 60.
  double dmax = incl > kPi / 2 ? kPi - incl : incl;
  if (lat >= dmax || lat <= -dmax) {
    // At or beyond the extreme latitude the two crossings merge into the northernmost or
    // southernmost point, a quarter or three quarters of a turn past the node. These angles are
    // not reduced, so w = 3 gives -1.429 in the north.
    double nu = lat >= dmax ? kPi / 2 - wr : 3 * kPi / 2 - wr;
    if (nuAsc) *nuAsc = nu;
    if (nuDesc) *nuDesc = nu;
    if (flag) *flag = 1;
    return;
  }
  if (flag) *flag = 0;
  if (std::fabs(incl - kPi / 2) <= 1e-10) {
    // Polar orbit: the argument of latitude is the latitude going up and its
    // supplement coming down.
    if (nuAsc) *nuAsc = Reduce2Pi(lat - wr);
    if (nuDesc) *nuDesc = Reduce2Pi(kPi - lat - wr);
    return;
  }
  // From here sin(lat) = sin(incl) * sin(w + nu) is squared and rewritten as a quadratic in
  // tan(nu) with the coefficients A, B and C. Squaring drops the sign of the latitude, which the
  // candidate loop has to restore.
  double t = std::tan(lat);
  t *= t;
  double cw = std::cos(wr), sw = std::sin(wr), ci = std::cos(incl), si = std::sin(incl);
  double A = (ci * ci * cw * cw + sw * sw) * t - si * si * cw * cw;
  double B = -2.0 * (t + 1.0) * si * si * sw * cw;
  double C = (sw * sw * ci * ci + cw * cw) * t - si * si * sw * sw;
  double D = B * B - 4.0 * A * C;
  // At the equator D is zero and rounding can leave it a hair below: that is a
  // double root, not a missing crossing.
  if (D < 0.0 && D > -1e-12) D = 0.0;
  if (std::fabs(A) <= 1e-14 || D < 0.0) {
    err = QO_ORB_ERR_NO_CROSSING;
    return;
  }
  if (nuAsc) *nuAsc = 0.0;
  if (nuDesc) *nuDesc = 0.0;
  double sd = std::sqrt(D);
  double x1 = std::atan((sd - B) / (2.0 * A)), x2 = std::atan((-B - sd) / (2.0 * A));
  // A tangent repeats after half a turn, so each root stands for two anomalies. For an inclination
  // of 60 degrees, w = 0 and a latitude of 30 degrees, the roots are -35.26 and 35.26 degrees and
  // the other two candidates 144.74 and 215.26.
  const double cands[4] = {x1, x2, x1 + kPi, x2 + kPi};
  bool gotAsc = false, gotDesc = false;
  for (double c : cands) {
    double nu = Reduce2Pi(c);
    double cn = std::cos(nu), sn = std::sin(nu);
    // Drops candidates in the wrong hemisphere. In the example -35.26 degrees goes, which leaves
    // 35.26 going up and 144.74 coming down.
    if ((sw * cn + cw * sn) * si * lat < 0.0) continue;
    // This has the sign of the velocity along the polar axis, and so tells a rising candidate from
    // a falling one.
    double rate = ((cn + e) * cw - sn * sw) * si;
    if (rate >= 0.0 && nuAsc) {
      *nuAsc = nu;
      gotAsc = true;
    } else if (rate <= 0.0 && nuDesc) {
      *nuDesc = nu;
      gotDesc = true;
    }
    // Stops once the requested outputs are filled; an output passed as null does not hold the loop
    // up.
    if ((!nuAsc || gotAsc) && (!nuDesc || gotDesc)) break;
  }
}
