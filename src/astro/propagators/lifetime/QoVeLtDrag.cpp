/*
 * Works out how much air drag changes five orbit elements during one orbit, and holds the density
 * model and the monthly solar flux table behind it. The rate routine samples the orbit in true
 * anomaly and asks for a density at each sample; above 90 km that density needs flux values looked
 * up by date. Flux rows go from a file to a caller's table and are then copied into the shared
 * state, which must happen before such a density is asked for. The solar pressure and zonal rows
 * of the same step must also be ready, because the drag loop reads them.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "astro/propagators/lifetime/QoVeLt.h"

namespace {

// Heights in km that pair index by index with lowLnRho in the state, so both need the same 22
// entries in the same order. The spacing drops from 10 km to 2 km above 60 km.
constexpr double kLowKm[22] = {0,  10, 20, 30, 40, 50, 60, 62, 64, 66, 68,
                               70, 72, 74, 76, 78, 80, 82, 84, 86, 88, 90};
// Equals 1 / 8.31432. Mass in g/mol times height in km equals kg times m, so the exponents below
// need no further unit factor.
constexpr double kGasC = 0.12027441811236517;
constexpr double kAmu = 1.6604207174013752e-24;
constexpr double kDeg = M_PI / 180.0;

// Temperature in kelvin against height in km, joined at 125 km. At d = 0 both branches give Tx
// with slope Gx, so the curve has no step or kink there. Dt must not be zero, since the upper
// branch divides by it.
struct Profile {
  double Tx, Gx, a3, a4, Tinf, Dt;
  double T(double z) const {
    const double d = z - 125.0;
    if (z <= 125.0) return Tx + Gx * d + a3 * d * d * d + a4 * d * d * d * d;
    return Tx + Dt * std::atan(Gx * d * (1.0 + 4.5e-6 * std::pow(d, 2.5)) / Dt);
  }
};

double Gravity(double z) {
  const double k = 1.0 + z / 6356.766;
  return 9.80665 / (k * k);
}

// Mean molecular mass in g/mol as a polynomial about 100 km. It is used between 90 and 105 km,
// where the air is treated as mixed; for example it gives 28.878 at 90 km.
double MeanMass(double z) {
  const double y = z - 100.0;
  return 28.15204 - 0.085586 * y + 1.284e-4 * y * y - 1.0056e-5 * y * y * y -
         1.021e-5 * y * y * y * y + 1.5044e-6 * y * y * y * y * y +
         9.9826e-8 * y * y * y * y * y * y;
}

// Interval halving on [a, b] from the end values fa and fb.
template <class F>
double Integral(F f, double a, double b, double fa, double fb) {
  // Simpson's rule with the divisor 3 left to the end. B holds the end values plus twice the old
  // interior points, times the step. (S + B) / 4 turns it into the same sum for half the step, so
  // just the new odd points are evaluated in each round.
  double B = (fa + fb) * (b - a) / 2.0;
  double prev = 0.0, S = 0.0;
  for (int k = 1; k <= 10; ++k) {
    const int n = 1 << k;
    const double h = (b - a) / n;
    double odd = 0.0;
    for (int j = 1; j < n; j += 2) odd += f(a + j * h);
    S = B + 4.0 * h * odd;
    // Stops once the sum changes by at most one part in 10000, or after 1024 intervals. The >=
    // matters when a equals b: S is then 0 and the first round ends with 0. With b below a the
    // result is negative, which the hydrogen term relies on.
    if (std::fabs(S) * 0.0001 >= std::fabs(S - prev)) break;
    B = (S + B) / 4.0;
    prev = S;
  }
  return S / 3.0;
}

// Barometric density in g/cm3 for mixed air, integrated up from 90 km. The leading constant
// already contains the 183 K that the profile has at 90 km, so at z = 90 the result is 6.3318e-07
// / 183 = 3.46e-9.
double Rho90To105(const Profile& pr, double z, double Mz) {
  auto f = [&](double x) { return MeanMass(x) * Gravity(x) / pr.T(x); };
  // The constant is MeanMass(90) * Gravity(90), about 28.878 * 9.5347, so the lower end value
  // needs no polynomial.
  const double I = Integral(f, 90.0, z, 275.3452931614156 / pr.T(90.0), f(z));
  return 6.3318e-07 * Mz * std::exp(-kGasC * I) / (28.878 * pr.T(z));
}

}  // namespace

// Fills both the nominal and the chosen columns. Option 1 chooses the mean of upper and nominal,
// other options the upper value. With option 0 the chosen columns are filled too, but the monthly
// lookup then reads the nominal ones.
int32_t QoVeLtLoadFlux(int32_t fluxOption, const QoTVeLtFluxTable* flux) {
  QoTVeLtState& s = QoVeLtGetState();
  s.fluxYear = flux->startYear;
  s.fluxMonth = flux->startMonth;
  // Clamped to the size of the state arrays, so a negative or oversized count cannot drive the
  // copy loop out of bounds.
  s.fluxCount = flux->count < 0                    ? 0
                : flux->count > QO_VE_LT_FLUX_ROWS ? QO_VE_LT_FLUX_ROWS
                                                   : flux->count;
  for (int32_t k = 0; k < s.fluxCount; ++k) {
    s.fNominal[k] = flux->f107Nominal[k];
    s.apNominal[k] = flux->apNominal[k];
    if (fluxOption == 1) {
      s.fChosen[k] = (flux->f107Upper[k] + flux->f107Nominal[k]) / 2.0;
      s.apChosen[k] = (flux->apUpper[k] + flux->apNominal[k]) / 2.0;
    } else {
      s.fChosen[k] = flux->f107Upper[k];
      s.apChosen[k] = flux->apUpper[k];
    }
  }
  return 0;
}

// Interpolates linearly between monthly values that are taken to hold at 0h on the 15th. Both
// outputs are zero when the status is not 0.
int32_t QoVeLtMonthlyFlux(double T, double* f, double* ap) {
  const QoTVeLtState& s = QoVeLtGetState();
  // T counts days from 0h on 31 December 1957, so 1 January 1958 is T = 1.
  const double jd = T + 2436203.5;
  int32_t Y, M, D, h, mi;
  double sec;
  QoVeLtJdToDate(jd, &Y, &M, &D, &h, &mi, &sec);
  const int32_t m = 12 * (Y - s.fluxYear) + M - s.fluxMonth;
  int32_t r1, r2, y1, m1, y2, m2;
  // Before the 15th the bracket is the previous and the current month, otherwise the current and
  // the next. For a table starting in January, 10 March of that year gives m = 2, r1 = 1, r2 = 2,
  // hence the one-based rows 2 and 3, February and March.
  if (D < 15) {
    r1 = m - 1;
    r2 = m;
    y1 = M == 1 ? Y - 1 : Y;
    m1 = M == 1 ? 12 : M - 1;
    y2 = Y;
    m2 = M;
  } else {
    r1 = m;
    r2 = m + 1;
    y1 = Y;
    m1 = M;
    y2 = M == 12 ? Y + 1 : Y;
    m2 = M == 12 ? 1 : M + 1;
  }
  int32_t k1 = r1 + 1, k2 = r2 + 1;
  const int32_t N = s.fluxCount;
  if (k2 > N) {
    // months past the table repeat its last 132 months (one solar cycle)
    if (k1 > N) k1 -= 132 * (1 + (k1 - N - 1) / 132);
    // Each index wraps by itself onto the last 132 rows. With N = 240, row 241 becomes 109, row
    // 372 becomes 240 and row 373 becomes 109 again.
    k2 -= 132 * (1 + (k2 - N - 1) / 132);
  }
  // Catches dates before the 15th of the first table month, and tables too short for the wrap:
  // with N = 100, row 101 wraps to -31.
  if (k1 < 1 || k2 < 1 || k1 > N || k2 > N) {
    *f = 0.0;
    *ap = 0.0;
    return QO_LT_FLUX_SHORT;
  }
  const double* fa = s.fluxOption == 0 ? s.fNominal : s.fChosen;
  const double* aa = s.fluxOption == 0 ? s.apNominal : s.apChosen;
  const double j1 = QoVeLtDateToJd(y1, m1, 15, 0, 0, 0);
  const double j2 = QoVeLtDateToJd(y2, m2, 15, 0, 0, 0);
  const double x = (jd - j1) / (j2 - j1);
  *f = fa[k1 - 1] + x * (fa[k2 - 1] - fa[k1 - 1]);
  *ap = aa[k1 - 1] + x * (aa[k2 - 1] - aa[k1 - 1]);
  return 0;
}

// Density in g/cm3 at one point of the orbit. p is in units of R and q is 1 + e cos(nu), so p / q
// is the distance. Below 90 km it interpolates a fixed table and needs no flux; above, it builds a
// temperature profile from flux, time and Sun position and integrates upwards. A failed flux
// lookup returns 0 with a nonzero status, so callers must test the status.
double QoVeLtDensity(double cosNu, double sinNu, double q, double p, double inc, double argPer,
                     double node, int32_t* status) {
  const QoTVeLtState& s = QoVeLtGetState();
  *status = 0;
  const double sinPhi = std::sin(inc) * (std::cos(argPer) * sinNu + std::sin(argPer) * cosNu);
  const double r = p * s.R / q;
  // Radius of the flattened Earth at this latitude: R at the equator and about 0.99663 R at the
  // poles. The height is measured from there, and 1.0e-5 turns cm into km.
  const double Rphi = s.R * std::sqrt(0.99327733 / (1.0 - 0.00672267 * (1.0 - sinPhi * sinPhi)));
  const double z = (r - Rphi) * 1.0e-5;
  if (z < 90.0) {
    if (z <= 0.0) return std::exp(s.lowLnRho[0]);  // under the table: its ground value
    // The limit of 21 keeps k on a real segment. For z = 61 the search stops at k = 7, between 60
    // and 62 km, and x = 0.5 gives the geometric mean of the two densities.
    int k = 1;
    while (k < 21 && kLowKm[k] <= z) ++k;
    const double x = (z - kLowKm[k - 1]) / (kLowKm[k] - kLowKm[k - 1]);
    return std::exp(s.lowLnRho[k - 1] + x * (s.lowLnRho[k] - s.lowLnRho[k - 1]));
  }
  double F = 0.0, Ap = 0.0;
  if (QoVeLtMonthlyFlux(s.T, &F, &Ap) != 0) {
    *status = QO_LT_FLUX_SHORT;
    return 0.0;
  }
  const double nu = std::atan2(sinNu, cosNu);
  // Solves r = a (1 - e cos E) for cos E. p and q come from the caller's moving elements, while
  // s.a and s.e are those at the start of the step, so the ratio can leave [-1, 1] and must be
  // clamped before acos. s.e must not be zero.
  double cE = (1.0 - (p / q) / s.a) / s.e;
  if (cE > 1.0) cE = 1.0;
  if (cE < -1.0) cE = -1.0;
  const double E = std::acos(cE);
  double Mp = E - s.e * std::sin(E);
  // acos yields just the half from 0 to pi, so the sign of the true anomaly tells whether the
  // point lies before or after perigee.
  if (nu < 0.0) Mp = -Mp;
  // s.T is taken as the time of a perigee passage, and the mean anomaly shifts it to the time at
  // this point.
  const double t = s.T + Mp * s.period / (2.0 * M_PI);
  const double d = std::trunc(t), f = t - d;
  // Greenwich sidereal angle in radians. Day 2558 is 1 January 1965, and 6.3003874 rad is the
  // Earth's turn against the stars in one day.
  const double G = (100.43735 + 0.98561 * (d - 2558.0)) * kDeg + 6.3003874 * f;
  const double dO = node - G;
  const double u = argPer + nu;
  const double ci = std::cos(inc);
  const double x = std::cos(u) * std::cos(dO) - std::sin(u) * ci * std::sin(dO);
  const double y = std::sin(u) * ci * std::cos(dO) + std::cos(u) * std::sin(dO);
  double lam = std::atan(y / x);
  if (x <= 0.0 && y > 0.0)
    lam += M_PI;
  else if (x <= 0.0 && y <= 0.0)
    lam -= M_PI;
  const double phi =
      std::atan(std::sin(inc) * std::sin(u) /
                std::sqrt(std::cos(u) * std::cos(u) + ci * ci * std::sin(u) * std::sin(u)));
  // Angle from local noon. At longitude 0 and f = 0.5 it comes to about 0.009 rad, nearly noon.
  double H = lam - M_PI + 6.3003874 * f;
  if (H < 0.0) H += 2.0 * M_PI;
  const double ls = 0.0172028 * (t - 1097.0) - 1.4062711 +
                    0.033451 * std::sin(0.01720197 * (t - 1097.0) - 0.0496208);
  const double dec = std::asin(std::sin(ls) * s.sinEps);

  double tau = H - 37.0 * kDeg + 6.0 * kDeg * std::sin(H + 43.0 * kDeg);
  // Brings tau into [-pi, pi]; 4.0 becomes about -2.28, for example. cos(tau / 2) changes sign
  // when a full turn is left over, which would turn the daytime term negative.
  if (tau >= 0.0)
    tau -= 2.0 * M_PI * std::trunc((tau + M_PI) / (2.0 * M_PI));
  else
    tau -= 2.0 * M_PI * std::trunc((tau - M_PI) / (2.0 * M_PI));
  const double Tc = 383.0 + 3.32 * F;
  // The absolute values keep the bases of the 2.5 powers from going negative, which would give
  // NaN.
  const double th = std::fabs(phi + dec) / 2.0, et = std::fabs(phi - dec) / 2.0;
  const double sth = std::pow(std::sin(th), 2.5);
  const double A = 1.0 + 0.31 * sth;
  const double ct = std::cos(tau / 2.0);
  const double Tl = Tc * A * (1.0 + 0.31 * (std::pow(std::cos(et), 2.5) - sth) / A * ct * ct * ct);
  const double jd = s.T + 2436203.5;
  int32_t Y, Mo, Dd, hh, mm;
  double ss;
  QoVeLtJdToDate(jd, &Y, &Mo, &Dd, &hh, &mm, &ss);
  const double Phi = (jd - QoVeLtDateToJd(Y, 1, 1, 0, 0, 0)) * 0.002737909255830788;
  const double ts =
      Phi +
      0.1145 * (std::pow(0.5 * (1.0 + std::sin(2.0 * M_PI * Phi + 342.3 * kDeg)), 2.16) - 0.5);
  const double dTs = 2.41 + F * (0.349 + 0.206 * std::sin(2.0 * M_PI * ts + 226.5 * kDeg)) *
                                std::sin(4.0 * M_PI * ts + 247.6 * kDeg);
  // Geomagnetic heating in kelvin; Ap = 10 gives 10 + 55.07 = 65.07.
  const double dTg = Ap + 100.0 * (1.0 - std::exp(-0.08 * Ap));
  const double Tinf = Tl + dTg + dTs;

  Profile pr;
  pr.Tinf = Tinf;
  pr.Tx = 444.3807 + 0.02385 * Tinf - 392.8292 * std::exp(-0.0021357 * Tinf);
  pr.Gx = 0.054285714285714284 * (pr.Tx - 183.0);
  // a4 and a3 solve two conditions at 90 km, a temperature of 183 K and a slope of zero. Changing
  // 183, 90 or 125 means deriving these constants again.
  pr.a4 = (pr.Tx - 183.0 - 23.333333333333332 * pr.Gx) * 1.9991670137442734e-06;
  pr.a3 = 46.666666666666664 * pr.a4 - 0.00027210884353741496 * pr.Gx;
  // atan tends to pi / 2, so this factor makes the profile level off at Tinf.
  pr.Dt = 2.0 * (Tinf - pr.Tx) / M_PI;

  double rho;
  double nHe = 0.0;
  if (z <= 105.0) {
    rho = Rho90To105(pr, z, MeanMass(z));
  } else {
    // MeanMass(105) as a constant; it has to follow any change of the polynomial.
    constexpr double M105 = 27.725942781249998;
    const double rho105 = Rho90To105(pr, 105.0, M105);
    const double n105 = rho105 * 2.172178615355448e+22;
    // Number densities at 105 km of N2, O2, O, Ar and He, in the order of mass and alpha. The five
    // shares add up to about 1.
    const double base[5] = {n105 * M105 * 0.02697168508287293, n105 * 0.1580080832548667,
                            n105 * 0.08522494604627084, n105 * M105 * 0.0003226174033149172,
                            n105 * M105 * 4.45096685082873e-07};
    constexpr double mass[5] = {28.0134, 31.9988, 15.9994, 39.948, 4.0026};
    constexpr double alpha[5] = {0, 0, 0, 0, -0.38};
    auto g = [&](double x) { return Gravity(x) / pr.T(x); };
    const double T105 = pr.T(105.0), Tz = pr.T(z);
    const double I = Integral(g, 105.0, z, 9.490534484111123 / T105, g(z));
    rho = 0.0;
    for (int k = 0; k < 5; ++k) {
      // Above 105 km each gas thins out according to its own mass, so the light ones prevail
      // higher up.
      const double n =
          base[k] * std::pow(T105 / Tz, 1.0 + alpha[k]) * std::exp(-kGasC * mass[k] * I);
      if (k == 4) nHe = n;
      rho += n * mass[k] * kAmu;
    }
    if (z > 125.0) {
      const double T500 = pr.T(500.0);
      const double lt = std::log10(T500);
      const double nH500 = std::pow(10.0, 73.13 - 39.4 * lt + 5.5 * lt * lt);
      // Hydrogen is anchored at 500 km. Below that height the integral is negative, so the
      // exponent raises the count on the way down.
      const double IH = Integral(g, 500.0, z, g(500.0), g(z));
      const double nH = nH500 * (T500 / Tz) * std::exp(-kGasC * 1.00797 * IH);
      rho += nH * 1.00797 * kAmu;
    }
  }
  // The factor z - 90 makes this seasonal term vanish at 90 km, and the exponential has almost
  // removed it at 160 km, so the cut-off leaves little jump. sgn gives the hemispheres opposite
  // signs.
  if (z <= 160.0) {
    const double sgn = phi > 0.0 ? 1.0 : phi < 0.0 ? -1.0 : 0.0;
    const double sp = std::sin(phi);
    rho = std::pow(10.0, std::log10(rho) + 0.014 * (z - 90.0) *
                                               std::exp(-0.0013 * (z - 90.0) * (z - 90.0)) *
                                               std::sin(1.72 + 6.28216584 * Phi) * sp * sp * sgn);
  }
  if (z > 500.0) {
    double xh = phi / 2.0;
    if (dec < 0.0) xh = -xh;
    const double sx = std::sin(xh + 0.7854);
    const double dHe = 1.5888893514322335 * std::fabs(dec) * (sx * sx * sx - 0.35356);
    // Helium counts below one per cm3 are raised to one before the correction is applied.
    const double LHe = QoVeLtMax(std::log10(nHe), 0.0);
    // rho already contains the helium, so just the difference is added.
    rho += (std::pow(10.0, LHe + dHe) - std::pow(10.0, LHe)) * 4.0026 * kAmu;
  }
  return rho;
}

// Integrates the drag changes over one orbit, arc by arc, and updates local copies of the elements
// after each arc so that later arcs see the decayed orbit. The state's own elements stay
// untouched; the result is the drag row. A flux failure is returned at once and leaves the row
// partly filled.
int32_t QoVeLtDragRates() {
  QoTVeLtState& s = QoVeLtGetState();
  double* row = s.rates[QO_LT_DRAG];
  for (int c = 0; c < 5; ++c) row[c] = 0.0;
  if (std::fabs(s.B) <= 1.0e-8) return 0;
  const int32_t N = s.quadArcs < 1 ? 1 : s.quadArcs;
  const double Dn = 2.0 * M_PI / N;
  double p = s.p, e = s.e, i = s.i, w = s.w, O = s.O;
  double ci = std::cos(i), si = std::sin(i);
  double Ip = 0, Ie = 0, Iw = 0, IO = 0, Ii = 0;
  double pIp = 0, pIe = 0, pIw = 0, pIO = 0, pIi = 0;
  const double R = s.R, B = s.B;
  double Bf = 2.0 * B * R * p;
  double D[5];
  // A share of the other two rows moves the local elements in each arc. It stays out of the drag
  // row, because QoVeLtAdvance adds those rows itself.
  for (int c = 0; c < 5; ++c) D[c] = (s.rates[QO_LT_SRP][c] + s.rates[QO_LT_ZONAL][c]) / 6.0;
  const double sqGm = std::sqrt(3.986135e+20);
  // Starting at apogee puts perigee, where the air is densest, in the middle of the sweep.
  double start = -M_PI;
  for (int32_t arc = 0; arc < N; ++arc) {
    const double ome2 = 1.0 - e * e;
    const double pR15 = std::pow(p * R, 1.5);
    // Ratio of the Earth's rotation to the orbital motion, including cos i; Kc is the same without
    // it.
    const double K = 7.2722e-05 * ci * pR15 / sqGm;
    const double Kc = 7.2722e-05 * pR15 / sqGm;
    for (int g = 0; g < 9; ++g) {
      const double nu = start + s.gaussX[g] * Dn, wt = s.gaussW[g];
      const double c = std::cos(nu), sn = std::sin(nu);
      const double q = 1.0 + e * c;
      int32_t st = 0;
      const double rho = QoVeLtDensity(c, sn, q, p, i, w, O, &st);
      if (st != 0) return st;
      const double q2 = q * q, q4 = q2 * q2;
      // Speed in units of sqrt(gm / p), since 2q - (1 - e^2) = 1 + 2e cos(nu) + e^2.
      const double V = std::sqrt(2.0 * q - ome2);
      const double g1 = rho * V / q2;
      const double a1 = rho * K / (V * q2) + rho * (V * K - K * K / V) / q4;
      const double a2 = rho * K *
                        (2.0 * (e + c) / q2 + ((1.0 + c * c) * V * e + 2.0 * c) / (2.0 * q4) -
                         ((1.0 + c * c) * e + 2.0 * c) * K / q4);
      const double a3 = rho * K * (sn / q2) * (1.0 / V + V * (q + 1.0) / (2.0 * q2));
      const double a4 = (V - K / V) / q4;
      const double u = w + nu;
      const double ra = s.rotatingAtm;
      double gm = 1.0;
      if (s.gamma != 0.0) {
        const double su = std::sin(u);
        const double Wr = std::sqrt(V * V - 2.0 * K +
                                    (1.0 - si * si * su * su) * (p * R) * (p * R) * (p * R) *
                                        5.288489284e-09 / (3.986135e+20 * q2));
        const double Dg = 2.0 * q2 - K * (q + 1.0);
        const double Gg = sn * rho * B * p * R / (q4 * e);
        gm = 1.0 / (Wr * Dg * Gg + 1.0);
      }
      Ip += (g1 - ra * a1) * wt * gm;
      Ie += (g1 * (e + c) - ra * a2) * wt * gm;
      double dIw = (g1 * sn - ra * a3) * wt * gm;
      if (e != 0.0) dIw *= 1.0 - 2.0 * p * B * R * rho / e;
      Iw += dIw;
      IO += -0.25 * std::sin(2.0 * u) * a4 * rho * Kc * gm * ra * wt;
      Ii += -0.5 * std::cos(u) * std::cos(u) * a4 * si * rho * Kc * gm * ra * wt;
    }
    // The sums run on over the arcs, so the previous total is subtracted to get this arc's part,
    // which is scaled with the current p and Bf.
    double dp = -(Ip - pIp) * p * Bf * Dn;
    double de = -(Ie - pIe) * Bf * Dn;
    double dw = e != 0.0 ? -(Iw - pIw) * Bf * Dn / e : 0.0;
    double dO = (IO - pIO) * Bf * Dn;
    double di = (Ii - pIi) * Bf * Dn;
    pIp = Ip;
    pIe = Ie;
    pIw = Iw;
    pIO = IO;
    pIi = Ii;
    // Trims the drag part so that p ends at exactly 1 instead of going below it; the eccentricity
    // gets the same treatment at 0.
    if (p + dp + D[QO_LT_P] <= 1.0) dp = 1.0 - p - D[QO_LT_P];
    if (e + de + D[QO_LT_E] < 0.0) de = -e - D[QO_LT_E];
    e += de + D[QO_LT_E];
    if (e < 1.0e-8) e = 1.0e-8;
    p += dp + D[QO_LT_P];
    // An angle change of more than five turns in one arc is dropped.
    if (std::fabs(dw) > 10.0 * M_PI) dw = 0.0;
    if (std::fabs(dO) > 10.0 * M_PI) dO = 0.0;
    if (std::fabs(di) > 10.0 * M_PI) di = 0.0;
    w += dw + D[QO_LT_W];
    O += dO + D[QO_LT_O];
    i += di + D[QO_LT_I];
    w = QoVeLtSign(1.0, w) * QoVeLtDmod(std::fabs(w), 2.0 * M_PI);
    O = QoVeLtSign(1.0, O) * QoVeLtDmod(std::fabs(O), 2.0 * M_PI);
    i = QoVeLtSign(1.0, i) * QoVeLtDmod(std::fabs(i), 2.0 * M_PI);
    Bf = 2.0 * B * R * p;
    ci = std::cos(i);
    si = std::sin(i);
    row[QO_LT_P] += dp;
    row[QO_LT_E] += de;
    row[QO_LT_W] += dw;
    row[QO_LT_O] += dO;
    row[QO_LT_I] += di;
    // The left term is p / (1 + e) - 1, the perigee height in radii. Once it reaches the decay
    // height the sweep ends early and the row keeps the arcs done so far.
    if ((p - 1.0 - e) / (1.0 + e) - s.hd <= 0.0) return 0;
    start += Dn;
  }
  return 0;
}

// Reads a header of seven integers and then one row per month. On a short file the complete rows
// are kept and count is cut to them, but err is still set.
void QoVeLtReadFluxFile(const char* fileName, QoTVeLtFluxTable* table, QoErr& err) {
  err = 0;
  if (!table) {
    err = QO_LT_FLUX_ERROR;
    return;
  }
  FILE* f = fileName && *fileName ? std::fopen(fileName, "rb") : nullptr;
  if (!f) {
    err = QO_LT_FLUX_ERROR;
    return;
  }
  int32_t h[7];
  if (std::fscanf(f, "%d %d %d %d %d %d %d", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5], &h[6]) !=
      7) {
    std::fclose(f);
    err = QO_LT_FLUX_ERROR;
    return;
  }
  table->startYear = h[0];
  table->startMonth = h[1];
  table->endYear = h[2];
  table->endMonth = h[3];
  table->extra1 = h[4];
  table->extra2 = h[5];
  table->count = h[6];
  // a start year whose 250th month has no year number cannot be a table
  if (h[1] < 1 || h[1] > 12 || h[0] > INT32_MAX - 21) {
    std::fclose(f);
    table->count = 0;  // a refused table holds no rows, whatever its header claimed
    err = QO_LT_FLUX_ERROR;
    return;
  }
  if (table->count > QO_VE_LT_FLUX_ROWS) {
    table->count = QO_VE_LT_FLUX_ROWS;
    if (h[1] + 10 > 12) {
      table->endMonth = h[1] - 2;
      table->endYear = h[0] + 21;
    } else {
      table->endMonth = h[1] + 10;
      table->endYear = h[0] + 20;
    }
  }
  // Month number in 64 bits, so a large year from the file cannot overflow the product. Row k must
  // be month first + k.
  const int64_t first = int64_t{h[1]} + 12 * int64_t{h[0]};
  for (int32_t k = 0; k < table->count; ++k) {
    int32_t y = 0, m = 0;
    double c[4] = {0, 0, 0, 0};
    if (std::fscanf(f, "%d %d %lf %lf %lf %lf", &y, &m, &c[0], &c[1], &c[2], &c[3]) != 6) {
      // a table shorter than its count cannot be used
      err = QO_LT_FLUX_ERROR;
      table->count = k;
      break;
    }
    table->year[k] = y;
    table->month[k] = m;
    table->f107Upper[k] = c[0];
    table->f107Nominal[k] = c[1];
    table->apUpper[k] = c[2];
    table->apNominal[k] = c[3];
    // A row out of sequence sets the error, yet it is stored and reading goes on.
    if (int64_t{m} + 12 * int64_t{y} != first + k) err = QO_LT_FLUX_ERROR;
  }
  if (table->count < 0) table->count = 0;
  std::fclose(f);
}
