// Drag and solar radiation pressure of the long-term predictor: orbit averages over the
// argument of latitude by Gauss-Legendre quadrature.
#include <cmath>

#include "astro/geometry/QoAsDensity.h"
#include "astro/propagators/QoAsTolvik.h"

namespace {
// Computes the orbit-averaged rates that drag and sunlight pressure give the six elements a, h, i,
// k, node and phi. Each rate function copies the elements into the run record, chooses the arc of
// the argument of latitude u where the force acts, and has the Gauss-Legendre routine call the
// matching integrand, which reads its inputs back from that record. For sunlight the shadow search
// must come first, because it bounds the arc and also stores the orbit and Sun directions the
// integrand uses. Codes raised on the way, such as the decay code, are returned to the caller
// unchanged.
constexpr double kPi = 3.14159265358979323846;

// With h = e sin w and k = e cos w, ec equals e cos(u - w) and es equals e sin(u - w), so the true
// anomaly is never formed and a circular orbit needs no special case.
struct AtU {
  double e2, eta, p, ec, es, r, n, su, cu;
};

AtU Geometry(const QoTTolvikRun* run, const double* y, double u) {
  AtU g;
  const double a = y[QO_TOLVIK_A], h = y[QO_TOLVIK_H], k = y[QO_TOLVIK_K];
  g.e2 = h * h + k * k;
  g.eta = std::sqrt(1.0 - g.e2);
  g.p = a * g.eta * g.eta;
  g.su = std::sin(u);
  g.cu = std::cos(u);
  g.ec = h * g.su + k * g.cu;
  g.es = k * g.su - h * g.cu;
  g.r = g.p / (1.0 + g.ec);
  g.n = std::sqrt(run->Gm / (a * a * a));
  return g;
}
}  // namespace

int32_t QoAsTolvikDragIntegrand(void* ctx, double u, double* v) {
  const auto* run = static_cast<const QoTTolvikRun*>(ctx);
  const double* y = run->CurrentElements;
  const AtU g = Geometry(run, y, u);
  const double a = y[QO_TOLVIK_A], h = y[QO_TOLVIK_H], k = y[QO_TOLVIK_K];
  // This is the squared speed in units of Gm / p. The factor (r / a)^2 in B comes from changing
  // the average over time into an integral over u.
  const double w = 1.0 + 2.0 * g.ec + g.e2;
  const double B = std::sqrt(w) * (g.r / a) * (g.r / a);
  const double re = run->EqRadius;
  const double si = std::sin(y[QO_TOLVIK_I]);
  double radius = g.r;
  if (run->DragMode == 1) {
    // Adds the first-order J2 short-period change of a, scaled by r / a. On a circular orbit ar3
    // and eta are 1, so the radius becomes a + 1.5 J2 re^2 / a sin^2 i cos 2u.
    const double ar3 = std::pow(a / g.r, 3.0);
    radius = (g.r / a) *
             (a + (run->J2 * re * re / a) * ((1.0 - 1.5 * si * si) * (ar3 - std::pow(g.eta, -3.0)) +
                                             1.5 * si * si * ar3 * std::cos(2.0 * u)));
  }
  double local = re;
  if (run->EllipsoidEcc2 != 0.0) {
    // sphi is the sine of the geocentric latitude. The surface radius is then re at the equator
    // (sphi = 0) and re sqrt(1 - EllipsoidEcc2) at a pole (sphi = 1).
    const double sphi = si * g.su;
    local = re * std::sqrt((1.0 - run->EllipsoidEcc2) /
                           (1.0 - run->EllipsoidEcc2 * (1.0 - sphi * sphi)));
  }
  const double altitude = (radius - local) * 1000.0;
  QoErr err = 0;
  double rho = run->DensityModel == 0 ? QoAsDensityExponential(run->RefDensity, run->RefHeight,
                                                               run->ScaleHeight, altitude, err)
                                      : QoAsDensity1976(altitude, err);
  // Lengths here are in kilometres while the altitude was passed in metres; 1e9 is the number of
  // cubic metres in a cubic kilometre.
  rho *= run->DensityFactor * 1e9;
  // The four values belong to a, h, k and phi, in that order; the caller spreads them over the
  // six-element layout.
  v[0] = B * w * rho;
  v[1] = (g.su + h) * B * rho;
  v[2] = (g.cu + k) * B * rho;
  v[3] = (1.0 / (1.0 + g.eta) - g.r / (g.eta * a)) * B * g.es * rho;
  return 0;
}

int32_t QoAsTolvikDragRates(QoTTolvikRun* run, const double* y, double* rates) {
  // The integrand sees only CurrentElements, so the copy must precede the quadrature. Clearing
  // rates here also means rates and y must be different arrays, and it leaves the inclination and
  // node rates at zero, since drag sets neither.
  for (int i = 0; i < 6; ++i) {
    run->CurrentElements[i] = y[i];
    rates[i] = 0.0;
  }
  const double a = y[QO_TOLVIK_A], h = y[QO_TOLVIK_H], k = y[QO_TOLVIK_K];
  const double e = std::sqrt(h * h + k * k);
  // the same decay test as radiation pressure: a drag-only orbit must not fly on below
  // the atmosphere
  if ((1.0 - e) * a <= run->AtmosRadius) return QO_TOLVIK_DECAYED;
  const double re = run->EqRadius;
  // Perigee already lies above the drag ceiling, so the cleared rates are the answer.
  if (run->MaxDragAltitude < (1.0 - e) * a - re) return 0;
  double lo = -kPi, hi = kPi;
  if (run->MaxDragAltitude < (1.0 + e) * a - re) {
    const double w = std::atan2(h, k);
    // Solves r = re + MaxDragAltitude for the cosine of the true anomaly. With a = 10000, e = 0.3,
    // re = 6400 and a ceiling of 1600, p is 9100 and c = (9100 / 8000 - 1) / 0.3 = 0.458, so drag
    // acts within about 62.7 degrees of perigee. Here e cannot be zero: a circular orbit above the
    // ceiling has returned already. The clamp keeps rounding from pushing acos out of its domain.
    double c = (a * (1.0 - e * e) / (re + run->MaxDragAltitude) - 1.0) / e;
    c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    const double nuStar = std::acos(c);
    lo = w - nuStar;
    hi = w + nuStar;
  }
  double I[4];
  if (int32_t code =
          QoAsTolvikGaussLegendre(lo, hi, run->DragIntervals, 4, QoAsTolvikDragIntegrand, run, I))
    return code;
  const double n = std::sqrt(run->Gm / (a * a * a));
  // The division is by the full 2 pi even when the arc is shorter, because the rest of the
  // revolution contributes zero drag to the average.
  const double F =
      n * run->DragCoefficient * run->DragArea / run->Mass * a / ((1.0 - e * e) * 2.0 * kPi);
  rates[0] = -I[0] * F * a / (1.0 - e * e);
  rates[1] = -I[1] * F;
  rates[3] = -I[2] * F;
  rates[5] = -I[3] * F / run->Rho;
  return 0;
}

int32_t QoAsTolvikShadowRadius(double u, double p, double e, double w, double R, double* rootFactor,
                               double* radius) {
  const double r = p / (1.0 + e * std::cos(u - w));
  *radius = r;
  // The square root of q is the cosine of the angle whose sine is R / r. At r = 2R it is 0.866, so
  // the shadow starts 150 degrees away from the Sun's direction. A radius at or below R has no
  // such angle and counts as decayed.
  const double q = 1.0 - (R / r) * (R / r);
  if (q <= 0.0) {
    *rootFactor = 0.0;
    return QO_TOLVIK_DECAYED;
  }
  *rootFactor = std::sqrt(q);
  return 0;
}

double QoAsTolvikShadowFunc(double u, double A, double B, double C) {
  // A cos u + B sin u is the cosine of the angle between satellite and Sun. With C from the shadow
  // radius, the sum is negative inside the cylinder and zero on its edge.
  return A * std::cos(u) + B * std::sin(u) + C;
}

namespace {

struct Shadow {
  double A, B, p, e, w, R;
  int32_t G(double u, double* g) const {
    double root, r;
    if (int32_t code = QoAsTolvikShadowRadius(u, p, e, w, R, &root, &r)) return code;
    *g = QoAsTolvikShadowFunc(u, A, B, root);
    return 0;
  }
  // Exact u-derivative of G; the last term comes from r changing along an eccentric orbit and
  // vanishes when e is zero.
  int32_t Slope(double u, double* d) const {
    double root, r;
    if (int32_t code = QoAsTolvikShadowRadius(u, p, e, w, R, &root, &r)) return code;
    *d = B * std::cos(u) - A * std::sin(u) + e * R * R * std::sin(u - w) / (r * p * root);
    return 0;
  }
};

// Zero of fn on [b, c] by the reverse-communication finder; *status is its end status.
template <typename Fn>
int32_t FindZero(Fn fn, double b, double c, double* root, int32_t* status) {
  double x = 0.0, fx = 0.0;
  *status = 0;
  QoAsTolvikZero(&x, fx, &b, &c, 0.001, 0.001, status);
  // A negative status asks for the function value at x, which goes back in fx on the next call.
  // The finder moves b and c as it works, and b holds the result at the end.
  while (*status < 0) {
    if (int32_t code = fn(x, &fx)) return code;
    QoAsTolvikZero(&x, fx, &b, &c, 0.001, 0.001, status);
  }
  *root = b;
  return 0;
}

// Walks from `from` in steps of `step` until g changes sign, then halves the last step to
// 1e-4 rad; used when the zero finder had no bracket or did not converge.
int32_t ScanRoot(const Shadow& s, double from, double step, int count, double* root) {
  double u0 = from, g0;
  if (int32_t code = s.G(u0, &g0)) return code;
  // If the sign never changes, the result is the far end of the walk, with code 0. With 360
  // half-degree steps each way from umin, that makes the shadow a whole revolution and the lit arc
  // empty.
  for (int i = 1; i <= count; ++i) {
    const double u1 = from + i * step;
    double g1;
    if (int32_t code = s.G(u1, &g1)) return code;
    if ((g0 < 0.0) != (g1 < 0.0)) {
      double lo = u0, hi = u1, glo = g0;
      // step may be negative, so hi can lie below lo and the width needs fabs. A half-degree step
      // takes seven halvings.
      while (std::fabs(hi - lo) > 1e-4) {
        const double mid = 0.5 * (lo + hi);
        double gm;
        if (int32_t code = s.G(mid, &gm)) return code;
        if ((gm < 0.0) == (glo < 0.0)) {
          lo = mid;
          glo = gm;
        } else {
          hi = mid;
        }
      }
      *root = 0.5 * (lo + hi);
      return 0;
    }
    u0 = u1;
    g0 = g1;
  }
  *root = from + count * step;
  return 0;
}

}  // namespace

int32_t QoAsTolvikShadowArc(QoTTolvikRun* run, double sunRa, double sunDec, const double* y,
                            double e, double i, double node, double w, double R, double* first,
                            double* second, int32_t* shadow) {
  const double S[3] = {std::cos(sunRa) * std::cos(sunDec), std::sin(sunRa) * std::cos(sunDec),
                       std::sin(sunDec)};
  // QoAsTolvikSrpIntegrand reads these seven values by index, with the Sun vector stored in the
  // order y, z, x; both places must change together.
  double* sg = run->ShadowGeometry;
  sg[0] = std::sin(node);
  sg[1] = std::cos(node);
  sg[2] = std::sin(i);
  sg[3] = std::cos(i);
  sg[4] = S[1];
  sg[5] = S[2];
  sg[6] = S[0];
  Shadow s;
  // A and B are the Sun direction projected on the node direction and on the in-plane direction 90
  // degrees ahead of it.
  s.A = S[0] * sg[1] + S[1] * sg[0];
  s.B = S[0] * -sg[0] * sg[3] + S[1] * sg[1] * sg[3] + S[2] * sg[2];
  s.p = (1.0 - e * e) * y[QO_TOLVIK_A];
  s.e = e;
  s.w = w;
  s.R = R;
  *first = *second = 0.0;
  *shadow = 0;
  int kmin = 0;
  double gmin = 0.0;
  // Twelve samples 30 degrees apart locate the deepest point roughly, so the slope search below
  // gets a bracket one sample wide on each side.
  for (int k = 0; k < 12; ++k) {
    double g;
    if (int32_t code = s.G(k * kPi / 6.0, &g)) return code;
    if (k == 0 || g < gmin) {
      gmin = g;
      kmin = k;
    }
  }
  const double uk = kmin * kPi / 6.0;
  double umin;
  int32_t status;
  if (int32_t code = FindZero([&](double u, double* d) { return s.Slope(u, d); }, uk - kPi / 6.0,
                              uk + kPi / 6.0, &umin, &status))
    return code;
  if (status != 1 && status != 2) {
    // no bracket of the slope or no convergence: take the least g of a dense scan
    umin = uk;
    for (int j = -60; j <= 60; ++j) {
      const double u = uk + j * (kPi / 6.0) / 60.0;
      double g;
      if (int32_t code = s.G(u, &g)) return code;
      if (g < gmin) {
        gmin = g;
        umin = u;
      }
    }
  }
  double gAtMin;
  if (int32_t code = s.G(umin, &gAtMin)) return code;
  // If even the deepest point is not inside the cylinder, the orbit is fully lit and shadow stays
  // 0.
  if (!(gAtMin < 0.0)) return 0;
  auto g = [&](double u, double* v) { return s.G(u, v); };
  double r1, r2;
  // Entry is sought in the quarter turn before the deepest point and exit in the quarter turn
  // after it, so first is below second and either may lie outside 0 to 2 pi.
  if (int32_t code = FindZero(g, umin - kPi / 2.0, umin, &r1, &status)) return code;
  if (status != 1 && status != 2) {
    if (int32_t code = ScanRoot(s, umin, -kPi / 360.0, 360, &r1)) return code;
  }
  if (int32_t code = FindZero(g, umin, umin + kPi / 2.0, &r2, &status)) return code;
  if (status != 1 && status != 2) {
    if (int32_t code = ScanRoot(s, umin, kPi / 360.0, 360, &r2)) return code;
  }
  *first = r1;
  *second = r2;
  *shadow = 1;
  return 0;
}

int32_t QoAsTolvikSrpIntegrand(void* ctx, double u, double* v) {
  const auto* run = static_cast<const QoTTolvikRun*>(ctx);
  const double* y = run->CurrentElements;
  const AtU g = Geometry(run, y, u);
  const double a = y[QO_TOLVIK_A], h = y[QO_TOLVIK_H], k = y[QO_TOLVIK_K];
  const double* sg = run->ShadowGeometry;
  const double sO = sg[0], cO = sg[1], si = sg[2], ci = sg[3];
  const double Sx = sg[6], Sy = sg[4], Sz = sg[5];
  // Radial, transverse and orbit-normal unit vectors; SR, ST and SN are the Sun direction's
  // components along them.
  const double Rv[3] = {g.cu * cO - g.su * sO * ci, g.cu * sO + g.su * cO * ci, g.su * si};
  const double Tv[3] = {-g.su * cO - g.cu * sO * ci, -g.su * sO + g.cu * cO * ci, g.cu * si};
  const double Wv[3] = {si * sO, -si * cO, ci};
  const double SR = Sx * Rv[0] + Sy * Rv[1] + Sz * Rv[2];
  const double ST = Sx * Tv[0] + Sy * Tv[1] + Sz * Tv[2];
  const double SN = Sx * Wv[0] + Sy * Wv[1] + Sz * Wv[2];
  const double n = g.n, eta = g.eta, r = g.r, p = g.p, ec = g.ec, es = g.es;
  const double K = 1.0 / (a * a * n * eta);
  const double cot = ci / si;
  const double rho = run->Rho;
  v[0] = 2.0 * (a / r) * (a / r) * eta * eta * ((es * r * r / p) * SR + r * ST) / (n * a);
  v[1] = (g.su * (ec + 2.0) + h) * r * ST * K - g.cu * SR * eta / (n * a) -
         cot * K * r * g.su * SN * k;
  // The ST parts cancel when the cross product is expanded, leaving K r cos u SN.
  v[2] = cot * r * ST * K - (K / si) * (Sy * Rv[0] - Sx * Rv[1]) * r;
  v[3] =
      g.su * SR * eta / (n * a) + (cot * r * g.su * SN * h + (g.cu * (ec + 2.0) + k) * r * ST) * K;
  v[4] = K * r * g.su * SN / si;
  // The (rho - ci) / si term, once divided by rho, adds the whole node rate v[4] to phi and takes
  // off cos i times that rate over rho.
  v[5] = (((rho - ci) / si) * K * r * g.su * SN + es * (ec + 2.0) * r * ST * K / (1.0 + eta) -
          (ec * eta * a / (1.0 + eta) + 2.0 * r) * SR / (a * a * n)) /
         rho;
  // This is dM / du, which turns an average over time into an integral over u.
  const double scale = (r / a) * (r / a) / eta;
  for (int j = 0; j < 6; ++j) v[j] *= scale;
  return 0;
}

int32_t QoAsTolvikSrpRates(QoTTolvikRun* run, const double* y, const double* sun, double* rates) {
  for (int i = 0; i < 6; ++i) {
    run->CurrentElements[i] = y[i];
    rates[i] = 0.0;
  }
  double Mb = sun[5], E, sE, cE;
  QoAsTolvikKepler(&Mb, sun[1], &E, &sE, &cE);
  // The Sun's set is read as e, inclination, node, argument of perigee and mean anomaly from index
  // 1 on. The half-angle form keeps the true anomaly in the same half turn as E.
  const double nu = 2.0 * std::atan(std::sqrt((1.0 + sun[1]) / (1.0 - sun[1])) * std::tan(E / 2.0));
  const double u = nu + sun[4];
  const double eps = sun[2];
  const double dec = std::asin(std::sin(u) * std::sin(eps));
  const double ra = std::atan2(std::cos(eps) * std::sin(u), std::cos(u)) + sun[3];
  const double h = y[QO_TOLVIK_H], k = y[QO_TOLVIK_K];
  const double e = std::sqrt(h * h + k * k);
  const double w = e == 0.0 ? 0.0 : std::atan2(h, k);
  double first, second;
  int32_t shadow;
  if (int32_t code = QoAsTolvikShadowArc(run, ra, dec, y, e, y[QO_TOLVIK_I], y[QO_TOLVIK_NODE], w,
                                         run->AtmosRadius, &first, &second, &shadow))
    return code;
  double lo = 0.0, hi = 2.0 * kPi;
  if (shadow) {
    // The lit arc runs from shadow exit to the next entry. Entry 2.6 and exit 3.7 give 3.7 to
    // 8.88, a length of 2 pi - 1.1.
    lo = second;
    hi = first + 2.0 * kPi;
  }
  double J[6];
  if (int32_t code =
          QoAsTolvikGaussLegendre(lo, hi, run->SrpIntervals, 6, QoAsTolvikSrpIntegrand, run, J))
    return code;
  const double f = run->SrpFactor * run->SrpArea / (run->Mass * 2.0 * kPi);
  // The integrand uses the direction towards the Sun, while the pressure pushes away from it,
  // hence the minus sign.
  for (int i = 0; i < 6; ++i) rates[i] = -J[i] * f;
  return 0;
}
