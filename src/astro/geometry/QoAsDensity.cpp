/*
 * Computes air density from altitude by four separate models, with the Jacchia ones also using the
 * Sun's direction, solar flux and geomagnetic index. The 1976 and Jacchia 1971 paths interpolate
 * in included tables and correct the result for time and place. The Jacchia-Roberts path first
 * calls the temperature routine, which leaves its limits, profile term and quartic roots in one
 * file-wide state, and then a layer routine that reads that state. A layer routine is therefore
 * valid only straight after a temperature call for the same altitude and inputs. Both Jacchia
 * paths work in g/cm^3 and multiply by 1000 at the end.
 */
#include "astro/geometry/QoAsDensity.h"

#include <cmath>
#include <complex>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Entries are in units of 1e-9 kg/m^3. The altitude step widens upwards: 0.5 km from 86, 1 km from
// 100, 2 km from 300 and 5 km from 500 to 1000.
const double k1976[429] = {
#include "astro/geometry/QoAsDensity1976.inc"
};

// [node][half][c0 .. c4]
const double kJ71Upper[24][2][5] = {
#include "astro/geometry/QoAsDensityJ71.inc"
};
// [node][half][a, b, c] of (a t + b) t + c
const double kJ71Lower[9][2][3] = {QO_JACCHIA71_LOWER_ROWS};

double J71Upper(int node, double t) {
  const double* c = kJ71Upper[node][t <= 1.0 ? 0 : 1];
  return c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * c[4])));
}

double J71Lower(int node, double t) {
  const double* c = kJ71Lower[node][t <= 1.0 ? 0 : 1];
  return (c[0] * t + c[1]) * t + c[2];
}

// Diurnal bulge shared by both Jacchia models.
double LocalExosphericTemperature(double tc, double phi, double delta, double tau) {
  // Both half angles lie between 0 and a quarter turn, so the sine and cosine raised to 2.2 are
  // not negative; a negative base would give NaN.
  const double theta = std::fabs(phi + delta) / 2.0;
  const double eta = std::fabs(phi - delta) / 2.0;
  const double st = std::pow(std::sin(theta), 2.2);
  const double ce = std::pow(std::cos(eta), 2.2);
  // The half angle makes the factor change sign when tau shifts by a full turn, so callers must
  // bring tau into -pi to pi first. At tau = 0 the bulge is 0.3 ce, at plus or minus pi it is 0.3
  // st.
  const double c = std::cos(tau / 2.0);
  return tc * (1.0 + 0.3 * (st + (ce - st) * c * c * c));
}

// Jacchia-Roberts module state: written by the temperature routine, read by the layers.
struct JrState {
  // The meaning of profile depends on altitude: the polynomial l of tinf above 125 km, P(h) below
  // it, and 0 at exactly 125 km.
  double tinf = 0, tx = 0, profile = 0;
  // Real roots r1 and r2 and the complex pair x +/- iy of the temperature quartic. A call above
  // 125 km leaves the earlier values in place.
  double r1 = 0, r2 = 0, x = 0, y = 0;
};
// One shared instance, so another temperature call, from any thread, between a temperature call
// and its layer routine would mix the two evaluations.
JrState g_jr;

constexpr double kG0 = 9.80665;
constexpr double kRgas = 8.31432;
constexpr double kRa = 6356.766;
constexpr double k35p4 = 1500625.0;
constexpr double kAvogadro = 6.022045e23;

// P(125) = 0 and P(90) = -1500625 = -35^4, so tx + (tx - 183) P / 35^4 runs from 183 K at 90 km to
// tx at 125 km.
double PolyP(double z) {
  return -89284375.0 + z * (3542400.0 + z * (-52687.5 + z * (340.5 - 0.8 * z)));
}

const double kMassPoly[7] = {-435093.363387, 28275.5646391, -765.33466108, 11.043387545,
                             -0.08958790995, 0.00038737586, -6.97444e-7};

template <typename T>
T Horner(const double* c, int n, T z) {
  T v = c[n - 1];
  for (int i = n - 2; i >= 0; --i) v = v * z + c[i];
  return v;
}

// Species of the diffusion layers: N2, Ar, He, O2, O.
const double kMass[5] = {28.0134, 39.948, 4.0026, 31.9988, 15.9994};
// Weights in the species order of kMass; index 2, helium, is the one the layer routines treat
// specially.
const double kMu100[5] = {0.7811, 0.0093432, 6.1471e-6, 0.161778, 0.095544};
// Coefficients, lowest power first, of log10 of the number density at 125 km as a polynomial in
// tinf. Short rows end in 0 so that one seven-term evaluation serves all species.
const double kLogN125[5][7] = {
    {10.93155, 0.001186783, -1.677341e-6, 1.420228e-9, -7.139785e-13, 1.969715e-16, -2.296182e-20},
    {8.049405, 0.002382822, -3.391366e-6, 2.909714e-9, -1.481702e-12, 4.1276e-16, -4.837461e-20},
    {7.646886, -0.0004383486, 4.694319e-7, -2.894886e-10, 9.451989e-14, -1.270838e-17, 0},
    {9.924237, 0.001600311, -2.274761e-6, 1.938454e-9, -9.782183e-13, 2.69845e-16, -3.131808e-20},
    {10.97083, 6.118742e-5, -1.165003e-7, 9.239354e-11, -3.490739e-14, 5.116298e-18, 0}};
constexpr double kMassH = 1.00797;

}  // namespace

double QoAsDensityExponential(double refDensity, double refAltitude, double scaleHeight,
                              double altitude, QoErr& err) {
  err = 0;
  // Avoids a division by zero, which at the reference altitude itself would be 0 / 0.
  if (scaleHeight == 0.0) scaleHeight = 1e-5;
  return refDensity * std::exp((refAltitude - altitude) / scaleHeight);
}

double QoAsDensity1976(double altitude, QoErr& err) {
  err = 0;
  const double h = altitude / 1000.0;
  // Written as a negated comparison so that a NaN altitude is also rejected here instead of
  // reaching the table index.
  if (!(h >= 86.0)) {
    err = QO_AS_DENSITY_TOO_LOW;
    return 0.0;
  }
  if (h > 1000.0) {
    err = QO_AS_DENSITY_TOO_HIGH;
    return 0.0;
  }
  if (h == 1000.0) return k1976[428] * 1e-9;
  double x;
  if (h < 100.0)
    x = (h - 86.0) / 0.5;
  else if (h < 300.0)
    x = 28.0 + (h - 100.0);
  else if (h < 500.0)
    x = 228.0 + (h - 300.0) / 2.0;
  else
    x = 328.0 + (h - 500.0) / 5.0;
  // x is the fractional table index: 400 km gives 228 + 100 / 2 = 278, exactly entry 278, and
  // 86.25 km gives 0.5, halfway between entries 0 and 1.
  int j = static_cast<int>(x);
  // Just below 1000 km the sum can round up to 428. Clamping keeps j + 1 inside the table, and f
  // becomes 1, which yields the last entry.
  if (j > 427) j = 427;
  const double f = x - j;
  return (k1976[j] + f * (k1976[j + 1] - k1976[j])) * 1e-9;
}

// Jacchia 1971 base density from the node tables. Against the model itself (its defining
// equations integrated, tools/make_jacchia71_tables.py) the nodes hold within 1 % from 90 to
// 2400 km and 650 to 2100 K, except 1000 km at 1000 K (-2.3 %) and 1700 to 1900 km at
// 2100 K (-1.1 %); at 2500 km they are off by -12 % at 1000 K, +2.9 % at 800 K and -2 to
// -5 % from 1200 to 2100 K. The cause is not the interpolation between nodes but the rows
// that the model's description gives, which the tables keep as given: each is two
// polynomials in T / 1000 that meet at 1000 K, and near that seam (and at the top node,
// where the density falls steepest) they stray from the model; every row fitted here keeps
// within 1.2 %.
double QoAsJacchia71BaseDensity(double h, double temperature) {
  if (h > 2500.0) return 0.0;
  const double t = temperature / 1000.0;
  double a, b, c, f;
  if (h >= 250.0) {
    // The nearest 100 km node becomes the centre, so f stays within half a step. 250 km rounds to
    // 3, which makes 200 km the lowest node used.
    int i = static_cast<int>(std::lround(h / 100.0));
    f = h / 100.0 - i;
    // Above 2400 km there is no node beyond 2500 km to serve as the upper neighbour, so the centre
    // stays at 2400 km and f grows to 1 at the top.
    if (i > 24 || (i == 24 && h > 2400.0)) {
      i = 24;
      f = (h - 2400.0) / 100.0;
    }
    // upper node k is (k + 2) x 100 km
    a = J71Upper(i - 3, t);
    b = J71Upper(i - 2, t);
    c = J71Upper(i - 1, t);
  } else {
    long j = std::lround((h - 70.0) / 20.0);
    // Clamped so that both neighbours exist among the nine lower nodes. At 240 km, j = 8.5 rounds
    // to 9, is held at 8 (230 km), and f = 0.5.
    if (j < 2) j = 2;
    if (j > 8) j = 8;
    f = (h - 70.0) / 20.0 - static_cast<double>(j);
    // lower node k is 90 + 20 k km; centre 70 + 20 j km is node j - 1
    a = J71Lower(static_cast<int>(j) - 2, t);
    b = J71Lower(static_cast<int>(j) - 1, t);
    c = J71Lower(static_cast<int>(j), t);
  }
  // A parabola in the logarithm of density through three equally spaced nodes: f = -1 gives a, 0
  // gives b and 1 gives c. All three must be positive.
  return b * std::pow(c / a, f / 2.0) * std::pow(a * c / (b * b), f * f / 2.0) * 1e-17;
}

double QoAsDensityJacchia71(const double* position, double altitude, const double* sunUnit,
                            int32_t dayNumber, int32_t f107, double kp, QoErr& err) {
  err = 0;
  const double r =
      std::sqrt(position[0] * position[0] + position[1] * position[1] + position[2] * position[2]);
  const double s = position[2] / r;
  const double phi = std::asin(s);
  double alpha = std::atan2(position[1], position[0]);
  if (alpha < 0.0) alpha += 2.0 * kPi;
  const double delta = std::asin(sunUnit[2]);
  const double alphaSun = std::atan2(sunUnit[1], sunUnit[0]);
  const double h = altitude / 1000.0;
  if (h > 2500.0) {
    err = QO_AS_DENSITY_TOO_HIGH;
    return 0.0;
  }
  // Tested after the upper limit; the negated form also sends a NaN altitude to this error.
  if (!(h >= 100.0)) {
    err = QO_AS_DENSITY_TOO_LOW;
    return 0.0;
  }
  // Night-time minimum exospheric temperature in kelvin; a flux of 150 gives 379 + 486 = 865 K.
  const double tc = 379.0 + 3.24 * f107;
  double hour = alpha - alphaSun;
  if (hour < 0.0) hour += 2.0 * kPi;
  double tau = hour - 0.6457718 + 0.10472 * std::sin(hour + 0.75049158);
  while (tau > kPi + 1e-10) tau -= 2.0 * kPi;
  while (tau < -kPi - 1e-10) tau += 2.0 * kPi;
  // The loops tolerate 1e-10 beyond a half turn, so the clamp removes that excess before the half
  // angle is taken.
  if (tau > kPi) tau = kPi;
  if (tau < -kPi) tau = -kPi;
  const double tl = LocalExosphericTemperature(tc, phi, delta, tau);
  double dT, dlogG;
  // Up to 200 km geomagnetic activity raises both temperature and density; above that it acts
  // through temperature alone, but more strongly. For kp = 4 the rise is about 57 K below and 114
  // K above.
  if (h <= 200.0) {
    dT = 14.0 * kp + 0.02 * std::exp(kp);
    dlogG = 0.012 * kp + 1.2e-5 * std::exp(kp);
  } else {
    dT = 28.0 * kp + 0.03 * std::exp(kp);
    dlogG = 0.0;
  }
  const double T = tl + dT;
  // Phase of the year in radians, 0 on day 1.
  const double d = (dayNumber - 1) * 0.017202791208627003;
  double dlogLT = 0.0;
  if (h <= 200.0)
    dlogLT = 0.014 * (h - 90.0) * std::exp(-0.0013 * (h - 90.0) * (h - 90.0)) * std::sin(d + 1.72) *
             s * std::fabs(s);
  const double dp = d + 0.19111 * (std::pow(1.0 + std::sin(d + 6.0353477), 1.65) - 1.569);
  const double g =
      0.02835 + 0.3817 * (1.0 + 0.4671 * std::sin(dp + 4.1364297)) * std::sin(2.0 * dp + 4.2586028);
  const double fsa = (0.06328 + 5.876e-7 * std::pow(h, 2.331)) * std::exp(-0.002868 * h);
  const double dlogSA = fsa * g;
  const double rho0 = QoAsJacchia71BaseDensity(h, T);
  const double t = T / 1000.0;
  const double nHe =
      std::pow(10.0, 6.927 + t * (-3.282 + t * (3.073 + t * (-1.347 + t * 0.2271)))) *
      std::exp(4.7206 * (1.0 - h / T) / ((1.0 + T / 6356.766) * (1.0 + h / 6356.766)));
  // The sign follows the Sun's declination, so helium increases in the winter hemisphere.
  // 0.3535534 is the cube of sin 45 degrees, which makes the term vanish at the equator. At zero
  // declination the choice of sign has no effect.
  const double sgn = delta > 0.0 ? 0.5 : -0.5;
  const double sh = std::sin(0.7854 - phi * sgn);
  const double dlogHe = 0.65 * 2.444432548206043 * std::fabs(delta) * (sh * sh * sh - 0.3535534);
  return (rho0 * std::pow(10.0, dlogLT + dlogG) * std::pow(10.0, dlogSA) +
          (std::pow(10.0, dlogHe) - 1.0) * nHe * 6.646e-24) *
         1000.0;
}

// Synthetic division from the highest power down, dropping the remainder. For 2 - 3x + x^2 and
// root 1, the carry goes 1, then -3 + 1 = -2, giving x - 2. The two arrays must not overlap,
// because quotient[i - 1] is written before coef[i - 1] is read.
void QoAsPolyDeflate(const double* coef, int32_t count, double root, double* quotient) {
  if (count < 2) return;
  double carry = coef[count - 1];
  quotient[count - 2] = carry;
  for (int32_t i = count - 2; i >= 1; --i) {
    carry = coef[i] + carry * root;
    quotient[i - 1] = carry;
  }
}

// Each start is iterated on the full polynomial, so two starts may reach the same root; callers
// wanting distinct roots deflate in between. A failure sets err but the remaining starts are still
// processed.
void QoAsPolyComplexRoots(const double* coef, int32_t count, double* roots, int32_t rootCount,
                          QoErr& err) {
  err = 0;
  // Newton converges in a handful of steps from the starts used here; a start that wanders
  // must not hang the drag evaluation.
  constexpr int kMaxSteps = 200;
  for (int32_t k = 0; k < rootCount; ++k) {
    std::complex<double> z(roots[2 * k], roots[2 * k + 1]);
    bool done = false;
    for (int step = 0; step < kMaxSteps && !done; ++step) {
      std::complex<double> v = coef[count - 1], dv = 0.0;
      for (int32_t i = count - 2; i >= 0; --i) {
        // The derivative must be updated before the value, as it needs v from the previous step.
        dv = dv * z + v;
        v = v * z + coef[i];
      }
      // A zero derivative gives no Newton step; leaving with done unset reports the error.
      if (dv == 0.0) break;
      const std::complex<double> next = z - v / dv;
      double change = std::fabs((next.real() - z.real()) / next.real());
      if (next.imag() != 0.0) change += std::fabs((next.imag() - z.imag()) / next.imag());
      z = next;
      // A NaN change passes the negated comparison but does not count as convergence, so it ends
      // in the iteration limit error.
      if (!(change > 1e-14)) done = !std::isnan(change);
    }
    roots[2 * k] = z.real();
    roots[2 * k + 1] = z.imag();
    if (!done) err = QO_AS_ERR_ITER_LIMIT;
  }
}

double QoAsJacchiaRobertsTemperature(const double* position, const double* sun, double kp,
                                     double nightTemperature, double h, double sunDeclination,
                                     double latitude, QoErr& err) {
  err = 0;
  // On the polar axis, or with the Sun over a pole, the hour angle is undefined: take the
  // point as under the Sun's meridian.
  const double pxy = std::hypot(position[0], position[1]);
  const double sxy = std::hypot(sun[0], sun[1]);
  double hour = 0.0;
  if (pxy > 0.0 && sxy > 0.0) {
    double c = (position[0] * sun[0] + position[1] * sun[1]) / (pxy * sxy);
    // Rounding can push the cosine slightly past 1, where acos would return NaN.
    c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    hour = std::acos(c);
    // acos loses the side, so the cross product restores it: positive when the point lies east of
    // the Sun's meridian.
    if (sun[0] * position[1] - position[0] * sun[1] < 0.0) hour = -hour;
  }
  double tau = hour - 0.64577182325 + 0.10471975512 * std::sin(hour + 0.75049157836);
  // One turn is enough, since hour lies within a half turn and the offsets add at most about 0.75
  // rad.
  if (tau > kPi)
    tau -= 2.0 * kPi;
  else if (tau < -kPi)
    tau += 2.0 * kPi;
  const double tl = LocalExosphericTemperature(nightTemperature, latitude, sunDeclination, tau);
  // The switch at 200 km must agree with the one in QoAsJacchiaRobertsCorrection: exactly 200 km
  // takes the upper form here and no density term there.
  const double tinf =
      h >= 200.0 ? tl + 28.0 * kp + 0.03 * std::exp(kp) : tl + 14.0 * kp + 0.02 * std::exp(kp);
  const double tx = 371.6678 + 0.0518806 * tinf - 294.3505 * std::exp(-0.0021622 * tinf);
  g_jr.tinf = tinf;
  g_jr.tx = tx;
  if (h > 125.0) {
    const double l =
        10314.45 +
        tinf * (2.34123 + tinf * (0.001579202 + tinf * (-1.252487e-6 + tinf * 2.462708e-10)));
    g_jr.profile = l;
    // The exponent is 0 at 125 km, giving tx, and the temperature then rises towards tinf. This
    // branch needs no roots and cannot fail.
    return tinf - (tinf - tx) * std::exp(-((tx - 183.0) / (tinf - tx)) * (h - 125.0) * l /
                                         (35.0 * (6356.766 + h)));
  }
  if (h == 125.0) {
    g_jr.profile = 0.0;
  } else {
    g_jr.profile = PolyP(h);
  }
  // roots of Q(x) = P(x) + 35^4 Tx / (Tx - 183)
  double q[5] = {-89284375.0 + k35p4 * tx / (tx - 183.0), 3542400.0, -52687.5, 340.5, -0.8};
  // A start on the real axis stays on it, so this search can find only a real root. Dividing each
  // root out keeps the next search from returning to it.
  double root[2] = {125.0, 0.0};
  QoAsPolyComplexRoots(q, 5, root, 1, err);
  if (err) return 0.0;
  const double r1 = root[0];
  double cubic[4];
  QoAsPolyDeflate(q, 5, r1, cubic);
  root[0] = 200.0;
  root[1] = 0.0;
  QoAsPolyComplexRoots(cubic, 4, root, 1, err);
  if (err) return 0.0;
  const double r2 = root[0];
  double quad[3];
  QoAsPolyDeflate(cubic, 4, r2, quad);
  // The remaining quadratic is started off the real axis so that Newton can reach the complex
  // pair.
  root[0] = 10.0;
  root[1] = 125.0;
  QoAsPolyComplexRoots(quad, 3, root, 1, err);
  if (err) return 0.0;
  g_jr.r1 = r1;
  g_jr.r2 = r2;
  g_jr.x = root[0];
  // Either member of the pair may be found; the integral expects the one with positive imaginary
  // part.
  g_jr.y = std::fabs(root[1]);
  // Comes after the root search because the density routine for 100 to 125 km needs the roots at
  // 125 km too.
  if (h == 125.0) return tx;
  return tx + (tx - 183.0) * g_jr.profile / k35p4;
}

double QoAsJacchiaRobertsLayerIntegral(double hIn, bool withMass) {
  // The layer is thin beside the distance of the roots, so the partial-fraction terms cancel
  // to a millionth of their size: work in extended precision and form every ratio as 1 plus
  // a small difference.
  using R = long double;
  using C = std::complex<R>;
  const R h = hIn;
  const R z0 = withMass ? 90.0L : 100.0L;
  const R r1 = g_jr.r1, r2 = g_jr.r2, x = g_jr.x, y = g_jr.y;
  const R ra = kRa;
  const C w(x, y);
  auto num = [&](C z) {
    if (!withMass) return C(1.0L);
    C v = kMassPoly[6];
    for (int i = 5; i >= 0; --i) v = v * z + static_cast<R>(kMassPoly[i]);
    return v;
  };
  auto dnum = [&](R z) {
    if (!withMass) return R(0);
    R d = 0;
    for (int i = 6; i >= 1; --i) d = d * z + i * static_cast<R>(kMassPoly[i]);
    return d;
  };
  // the sextic denominator (Ra + z)^2 (z - r1)(z - r2)((z - x)^2 + y^2)
  const R a0 = -ra;
  const R q0 = (a0 - x) * (a0 - x) + y * y;
  const R pi0 = (a0 - r1) * (a0 - r2) * q0;
  const R dpi0 = (a0 - r2) * q0 + (a0 - r1) * q0 + (a0 - r1) * (a0 - r2) * 2 * (a0 - x);
  const R n0 = num(C(a0)).real();
  // B is the integrand without its double pole, taken at -Ra, and A is the derivative of that same
  // expression there.
  const R B = n0 / pi0;                                    // of 1 / (z + Ra)^2
  const R A = (dnum(a0) * pi0 - n0 * dpi0) / (pi0 * pi0);  // of 1 / (z + Ra)
  const R c1 =
      num(C(r1)).real() / ((r1 + ra) * (r1 + ra) * (r1 - r2) * ((r1 - x) * (r1 - x) + y * y));
  const R c2 =
      num(C(r2)).real() / ((r2 + ra) * (r2 + ra) * (r2 - r1) * ((r2 - x) * (r2 - x) + y * y));
  // Residue at x + iy. The other pole's residue is its conjugate, so both are handled together
  // below as one real expression.
  const C rw = num(w) / ((w + ra) * (w + ra) * (w - r1) * (w - r2) * (w - std::conj(w)));
  // With the mass polynomial the fraction has equal degrees above and below, so a constant equal
  // to the leading coefficient remains and integrates to lead x dz.
  const R lead = withMass ? kMassPoly[6] : 0.0;  // numerator and denominator both sextic
  const R dz = h - z0;
  R f = A * std::log1p(dz / (ra + z0)) + B * dz / ((ra + h) * (ra + z0));
  f += c1 * std::log1p(dz / (z0 - r1));
  f += c2 * std::log1p(dz / (z0 - r2));
  // The logarithm is of a squared distance, which already holds the factor 2 of the conjugate
  // pair; the arctangent term needs it written out. The single atan2 gives the difference of the
  // two end angles directly.
  f += rw.real() * std::log1p(dz * (h + z0 - 2 * x) / ((z0 - x) * (z0 - x) + y * y));
  f -= 2 * rw.imag() * std::atan2(y * dz, (h - x) * (z0 - x) + y * y);
  f += lead * dz;
  return static_cast<double>(f);
}

double QoAsJacchiaRobertsDensity90To100(double h, double temperature) {
  const double tx = g_jr.tx;
  // Positive although pressure falls with height: the temperature is -0.8 (tx - 183) / 35^4 times
  // the monic quartic, and that minus sign cancels the one of the barometric law.
  const double k = kG0 * kRa * kRa * k35p4 / (0.8 * kRgas * (tx - 183.0));
  const double m = Horner(kMassPoly, 7, h);
  // At 90 km the mass is 28.82678, the temperature 183 K and the integral 0, so this joins the
  // constant 3.46e-9 used at and below 90 km.
  return 3.46e-9 * m * 183.0 / (28.82678 * temperature) *
         std::exp(k * QoAsJacchiaRobertsLayerIntegral(h, true));
}

double QoAsJacchiaRobertsDensity100To125(double h, double temperature) {
  const double tinf = g_jr.tinf, tx = g_jr.tx;
  const double k = kG0 * kRa * kRa * k35p4 / (0.8 * kRgas * (tx - 183.0));
  // Temperature at 100 km in closed form: P(100) = -1419375, and divided by 35^4 that is
  // -0.94585589.
  const double t100 = tx - 0.94585589 * (tx - 183.0);
  const double c[7] = {1.985549e-11, -1.83349e-15, 1.711735e-18, -1.021474e-21,
                       3.727894e-25, -7.73411e-29, 7.026942e-33};
  const double rho100 = Horner(c, 7, tinf);
  const double f = QoAsJacchiaRobertsLayerIntegral(h, false);
  double sum = 0.0;
  for (int i = 0; i < 5; ++i) {
    double term = kMu100[i] * kMass[i] * std::exp(kMass[i] * k * f);
    // Helium alone carries the thermal diffusion exponent -0.38, as in the layer above 125 km.
    if (i == 2) term *= std::pow(t100 / temperature, -0.38);
    sum += term;
  }
  return rho100 * t100 / temperature * sum;
}

double QoAsJacchiaRobertsDensityAbove125(double h, double temperature, double temperature500,
                                         double sunDeclination, double latitude) {
  const double tinf = g_jr.tinf, tx = g_jr.tx, l = g_jr.profile;
  const double T = temperature;
  auto gamma = [&](double m) {
    // 6481.766 is the Earth radius used here plus 125 km, the base of this layer.
    return m * kG0 * kRa * kRa * (tinf - tx) * 35.0 / (kRgas * l * tinf * (tx - 183.0) * 6481.766);
  };
  double rho = 0.0;
  for (int i = 0; i < 5; ++i) {
    const double gi = gamma(kMass[i]);
    const double alpha = i == 2 ? -0.38 : 0.0;
    const double n = std::pow(10.0, Horner(kLogN125[i], 7, tinf));
    // At the layer's base T equals tx, both powers are 1 and the species keeps its 125 km density.
    double r = kMass[i] * n / kAvogadro * std::pow(tx / T, 1.0 + alpha + gi) *
               std::pow((tinf - T) / (tinf - tx), gi);
    // Zero declination would give 0 / 0 in the sine's argument; the factor would be 1 there
    // anyway.
    if (i == 2 && sunDeclination != 0.0) {
      const double ad = std::fabs(sunDeclination);
      const double sn = std::sin(kPi / 4.0 - latitude * sunDeclination / (2.0 * ad));
      r *= std::pow(10.0, (4.9914 / kPi) * ad * (sn * sn * sn - 0.35355));
    }
    rho += r;
  }
  // Hydrogen enters only above 500 km and is scaled from the temperature at that height, not from
  // tx.
  if (h > 500.0) {
    const double lt = std::log10(temperature500);
    const double nh = std::pow(10.0, 73.13 - (39.4 - 5.5 * lt) * lt);
    const double gh = gamma(kMassH);
    rho += kMassH * nh / kAvogadro * std::pow(temperature500 / T, 1.0 + gh) *
           std::pow((tinf - T) / (tinf - temperature500), gh);
  }
  return rho;
}

double QoAsJacchiaRobertsCorrection(double h, double time, double latitude, double kp) {
  const double phiY = (time + 2440588.0 - 2436204.5) / 365.2422;
  const double tauSA =
      phiY + 0.09544 * (std::pow((1.0 + std::sin(2.0 * kPi * phiY + 6.035)) / 2.0, 1.65) - 0.5);
  const double G = 0.02835 + (0.3817 + 0.17829 * std::sin(2.0 * kPi * tauSA + 4.137)) *
                                 std::sin(4.0 * kPi * tauSA + 4.259);
  const double dlogSA = (0.06328 + 5.876e-7 * std::pow(h, 2.331)) * std::exp(-0.002868 * h) * G;
  const double sl = std::sin(latitude);
  // Needs no upper cut-off: at 200 km the exponential is already about 1.5e-7. The signed square
  // of the sine gives the two hemispheres opposite effects.
  const double dlogLT = 0.014 * (h - 90.0) * std::exp(-0.0013 * (h - 90.0) * (h - 90.0)) *
                        std::sin(2.0 * kPi * phiY + 1.72) * sl * std::fabs(sl);
  const double dlogG = h < 200.0 ? 0.012 * kp + 1.2e-5 * std::exp(kp) : 0.0;
  return std::pow(10.0, dlogG + dlogLT + dlogSA);
}

double QoAsDensityJacchiaRoberts(const double* position, double altitude, const double* sun,
                                 double time, double f107, double kp, QoErr& err) {
  err = 0;
  const double h = altitude / 1000.0;
  if (h > 2500.0) return 0.0;
  const double tc = 379.0 + 3.24 * f107;
  const double e = 1.0 - 0.0033528133297;
  // Turns the geocentric direction into geodetic latitude through the squared axis ratio; 45
  // degrees becomes about 45.19. atan2 also covers the poles.
  const double phi = std::atan2(position[2], e * e * std::hypot(position[0], position[1]));
  const double delta = std::atan2(sun[2], std::hypot(sun[0], sun[1]));
  double rho;
  if (h <= 90.0) {
    rho = 3.46e-9;
  } else if (h < 100.0) {
    const double t = QoAsJacchiaRobertsTemperature(position, sun, kp, tc, h, delta, phi, err);
    if (err) return 0.0;
    rho = QoAsJacchiaRobertsDensity90To100(h, t);
  } else if (h <= 125.0) {
    const double t = QoAsJacchiaRobertsTemperature(position, sun, kp, tc, h, delta, phi, err);
    if (err) return 0.0;
    rho = QoAsJacchiaRobertsDensity100To125(h, t);
  } else {
    // The 500 km call must come first, because the second call has to leave the state for h.
    // Between 125 and 200 km the two differ in tinf. Neither call reaches the root finder, so err
    // stays 0.
    const double t500 =
        QoAsJacchiaRobertsTemperature(position, sun, kp, tc, 500.0, delta, phi, err);
    const double t = QoAsJacchiaRobertsTemperature(position, sun, kp, tc, h, delta, phi, err);
    rho = QoAsJacchiaRobertsDensityAbove125(h, t, t500, delta, phi);
  }
  return rho * QoAsJacchiaRobertsCorrection(h, time, phi, kp) * 1000.0;
}
