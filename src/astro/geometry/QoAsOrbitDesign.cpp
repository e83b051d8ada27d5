#include "astro/geometry/QoAsOrbitDesign.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

bool Check(double a, double e, QoErr& err) {
  if (!(a > 0)) return err = QO_AS_ERR_SMA_LIMIT, false;
  if (!(e >= 0 && e < 1)) return err = QO_AS_ERR_ECC_RANGE, false;
  return true;
}

double Q(double a, double e, double j2, double R) {
  double p = a * (1 - e * e);
  return 1.5 * j2 * (R / p) * (R / p);
}

}  // namespace

double QoAsMeanMotionJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err) {
  err = 0;
  if (!Check(a, e, err)) return 0;
  double nk = std::sqrt(mu / (a * a * a)), s = std::sin(i);
  return nk * (1 + Q(a, e, j2, R) * std::sqrt(1 - e * e) * (1 - 1.5 * s * s));
}

double QoAsPerigeeRateJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err) {
  double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  double s = std::sin(i);
  return Q(a, e, j2, R) * nbar * (2 - 2.5 * s * s);
}

double QoAsPeriodJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err) {
  double nbar = QoAsMeanMotionJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  double wdot = QoAsPerigeeRateJ2(a, e, i, mu, j2, R, err);
  if (err) return 0;
  return kTwoPi / (nbar + wdot);
}

double QoAsSmaFromPeriodJ2(double T, double e, double i, double mu, double j2, double R,
                           QoErr& err) {
  err = 0;
  if (!(T > 0)) return err = QO_AS_ERR_PERIOD, 0;
  if (!(e >= 0 && e < 1)) return err = QO_AS_ERR_ECC_RANGE, 0;
  double a = std::cbrt(mu * T * T / (kTwoPi * kTwoPi));
  // The relative error falls quadratically; the cap only guards against a goal no orbit has.
  for (int pass = 0; pass < 200; ++pass) {
    double f = QoAsPeriodJ2(a, e, i, mu, j2, R, err);
    if (err) return 0;
    if (!(std::fabs(T - f) / T > 1e-12)) break;
    a = a + 2 * a * (T - f) / (3 * f);
  }
  return a;
}
