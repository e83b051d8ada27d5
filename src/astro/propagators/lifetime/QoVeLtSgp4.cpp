/*
 * Estimates in closed form how long an orbit lasts before it decays, without stepping it through
 * time. Mean motion in revolutions per day gives a semi-major axis in Earth radii; a polynomial
 * built on that axis is then divided by a drag term proportional to bstar. The result is in
 * seconds, and status qualifies it.
 */
#include <cmath>

#include "astro/propagators/lifetime/QoVeLt.h"

double QoVeLtSgp4Lifetime(double n, double e, double incDeg, double bstar, int32_t* status) {
  constexpr double kXke = 0.07436691613317341;
  constexpr double kXke2 = 0.005530438215158447;
  constexpr double kS = 1.012229261;
  constexpr double kQ0s = 0.006584986699999851;
  const double n0 = n * 0.004363323129985824;
  const double a = std::pow(kXke / n0, 2.0 / 3.0);
  const double d = a - kS;
  const double eta = a * e / d;
  // Negated so that NaN is refused too. At 15.5 revolutions per day a is about 1.0653 and d about
  // 0.0531, so an eccentricity above roughly 0.0499 ends here.
  if (!(eta * eta < 1.0)) {
    *status = 1;
    return 0.0;
  }
  const double eta2 = eta * eta;
  const double beta = std::sqrt(1.0 - eta2);
  const double w = std::sqrt(a * kXke2);
  const double z = (w - std::sqrt(0.005534773603101445)) / w;
  const double q4 = kQ0s * kQ0s * kQ0s * kQ0s;
  const double C = q4 * bstar;
  const double a2 = a * a, a3 = a2 * a, a4 = a3 * a;
  const double z2 = z * z, z3 = z2 * z, z4 = z3 * z, z5 = z4 * z, z6 = z5 * z, z7 = z6 * z,
               z8 = z7 * z, z9 = z8 * z;
  const double d2 = d * d, d3 = d2 * d, d4 = d3 * d;
  const double Nm = 60.0 * w *
                    (d4 * z - 4.0 * a * d3 * z2 + (4.0 / 3.0) * a * (7.0 * a - kS) * d2 * z3 -
                     2.0 * a2 * d * (7.0 * a - 3.0366877830000005) * z4 +
                     a2 * (1.2295296921895276 + 14.0 * a2 - 12.146751132000002 * a) * z5 -
                     (4.0 / 3.0) * a3 * (7.0 * a - kS) * z6 +
                     (4.0 / 7.0) * a3 * (7.0 * a - kS) * z7 - a4 * z8 + a4 * z9 / 9.0);
  const double ci = std::cos(incDeg * M_PI / 180.0);
  const double b7 = std::pow(beta, 7.0);
  const double Dm =
      (C * kXke2 / b7) *
      ((eta2 * eta + 4.0 * eta) * e + e * e * (3.0 * eta2 + 0.75) + 1.5 * eta2 + 1.0 -
       ((1.5 * ci * ci - 0.5) * (-0.000811962 / a) / (d * beta * beta)) *
           (24.0 * eta2 + 3.0 * eta2 * eta2 + 8.0 - 5.0 * (4.0 + 3.0 * eta2) * eta * e));
  // Status 2 marks 200 years of 365.25 days or more, or NaN; the value is still returned.
  const double life = Nm / Dm;
  *status = life < 6311520000.0 ? 0 : 2;
  return life;
}
