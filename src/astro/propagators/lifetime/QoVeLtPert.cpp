/*
 * Works out the changes per orbit caused by sunlight pressure, the Earth's zonal harmonics, the
 * Moon and the Sun, each written to its own row of the shared rate table. The shadow routine has
 * to come first in a step: it stores the sines and cosines of the angles, the Sun's direction in
 * orbit axes and the shadow limits that the others read. The lunar routine must precede the solar
 * one, which scales the factor the Moon left behind. The zonal routine can also shift the state's
 * time, so its place in the order affects the Moon's position.
 */
#include <cmath>

#include "astro/propagators/lifetime/QoVeLt.h"

namespace {

// Signed test against a shadow cylinder of radius 1 behind the Earth: positive in sunlight, zero
// on the edge, negative in shadow. th is the Sun's direction in the orbit plane and b2 the squared
// length of its in-plane part, which must be above zero.
struct ShadowFn {
  double p, e, th, b2;
  double operator()(double nu) const {
    const double q = 1.0 + e * std::cos(nu);
    double r = (p * p - q * q) / (p * p * b2);
    if (r < 0.0) r = 0.0;  // below the surface: no distance off the axis
    return std::cos(nu - th) + std::sqrt(r);
  }
};

double Interp(double lo, double hi, double slo, double shi) {
  const double den = slo - shi;
  // Straight-line zero crossing. Values 0.2 at 0 and -0.1 at 1 give 0.667; equal end values would
  // divide by zero, so lo is returned.
  return den != 0.0 ? lo + (hi - lo) * slo / den : lo;
}

// Perigee axis, the axis 90 degrees ahead in the plane, and the orbit normal.
void Axes(const QoTVeLtState& s, double* P, double* Q, double* W) {
  // Uses the stored sines and cosines, so these must belong to the current w, O and i.
  P[0] = s.cw * s.cO - s.sw * s.sO * s.ci;
  P[1] = s.cw * s.sO + s.sw * s.cO * s.ci;
  P[2] = s.sw * s.si;
  Q[0] = -s.sw * s.cO - s.cw * s.sO * s.ci;
  Q[1] = -s.sw * s.sO + s.cw * s.cO * s.ci;
  Q[2] = s.cw * s.si;
  W[0] = s.sO * s.si;
  W[1] = -s.cO * s.si;
  W[2] = s.ci;
}

// Row of changes per orbit from a third body of factor F with unit direction (P, Q, W).
void ThirdBodyRow(const QoTVeLtState& s, double F, double bP, double bQ, double bW, double* row) {
  const double e2 = s.e * s.e, ome2 = 1.0 - e2;
  const double de = -5.0 * F * s.e * bP * bQ;
  row[QO_LT_E] = de;
  // A third body leaves the semi-major axis unchanged here, so p = a (1 - e^2) can move just
  // through e.
  row[QO_LT_P] = -2.0 * s.e * s.p * de / ome2;
  // Divides by sin i, which is why the inclination is kept off 0 and pi where it is set.
  const double dO = F * (bW / s.si) * ((1.0 + 4.0 * e2) * bP * s.sw / ome2 + bQ * s.cw);
  row[QO_LT_O] = dO;
  // The turn of the node is taken out of the perigee angle through cos i.
  row[QO_LT_W] = (4.0 * bP * bP - bQ * bQ - 1.0) * F - s.ci * dO;
  row[QO_LT_I] = F * bW * ((1.0 + 4.0 * e2) * bP * s.cw / ome2 - bQ * s.sw);
}

}  // namespace

// Finds the true anomalies at which the orbit enters and leaves the shadow. It narrows down a
// window around the point opposite the Sun, then scans forward for the entry and backward for the
// exit. Without a shadow both results stay at -1.0e6, and their zero difference tells the pressure
// routine that the whole orbit is lit.
int32_t QoVeLtShadow() {
  QoTVeLtState& s = QoVeLtGetState();
  // The scan step of 4 degrees and the tolerance of 1 degree are set on the first orbit and kept
  // in the state afterwards.
  if (s.orbit <= 0) {
    s.shadowStep = 4.0 * s.deg2rad;
    s.shadowTol = 1.0 * s.deg2rad;
  }
  s.cw = std::cos(s.w);
  s.sw = std::sin(s.w);
  s.cO = std::cos(s.O);
  s.sO = std::sin(s.O);
  s.ci = std::cos(s.i);
  s.si = std::sin(s.i);
  const double L = s.sunLon;
  const double sun[3] = {std::cos(L), std::sin(L) * s.cosEps, std::sin(L) * s.sinEps};
  double P[3], Q[3], W[3];
  Axes(s, P, Q, W);
  s.sP = sun[0] * P[0] + sun[1] * P[1] + sun[2] * P[2];
  s.sQ = sun[0] * Q[0] + sun[1] * Q[1] + sun[2] * Q[2];
  s.sW = sun[0] * W[0] + sun[1] * W[1] + sun[2] * W[2];
  s.shadowEntry = s.shadowExit = -1.0e6;

  const double p = s.p, e = s.e;
  const double b2 = s.sP * s.sP + s.sQ * s.sQ;
  // Shadow requires |sW| * p < 1 + e cos(nu), that is h < e cos(nu). With h >= e no point of the
  // orbit can meet it.
  const double h = std::fabs(s.sW) * p - 1.0;
  const double sb = std::sqrt(b2);
  // Half-angle form of atan2(sQ, sP). Its denominator is zero when the Sun lies exactly opposite
  // perigee, and pi is used then.
  const double th = sb + s.sP > 0.0 ? 2.0 * std::atan(s.sQ / (sb + s.sP)) : s.pi;
  const double A = th + s.pi;
  if (h - e >= 0.0 || b2 <= 0.0) return 0;
  const ShadowFn S{p, e, th, b2};

  // Taken at perigee distance, where the shadow looks widest, so D is an upper limit for its
  // half-width. A negative square means perigee below the surface and gives a quarter turn.
  double X2 = (p * p - (1.0 + e) * (1.0 + e)) / (p * p * b2);
  double X = std::sqrt(X2 < 0.0 ? 0.0 : X2);
  if (std::fabs(X) > 1.0) X = QoVeLtSign(1.0, X);
  const double D = std::acos(X);
  double lo, hi;
  // With h <= -e the plane condition holds all round the orbit. Otherwise it holds just within g
  // of perigee, and the window is cut to that range.
  if (h + e <= 0.0) {
    lo = A - D;
    hi = A + D;
  } else {
    const double g = std::acos(h / e);
    const double q = std::asin(std::fabs(s.sW));
    // A lies between 0 and pi for negative th, so the perigee range is centred on 0. Otherwise A
    // is at least pi and the range is moved to 2 pi.
    if (th < 0.0) {
      if (q + g - A <= 0.0) return 0;
      lo = QoVeLtMax(A - D, -g);
      hi = QoVeLtMin(A + D, g);
    } else {
      if (q + g + th - s.pi <= 0.0) return 0;
      lo = QoVeLtMax(s.twoPi - g, A - D);
      hi = QoVeLtMin(g + s.twoPi, A + D);
    }
  }
  if (hi - lo <= 0.0) return 0;
  const double step = s.shadowStep, tol = s.shadowTol;

  // entry: first step into shadow going forward
  double prev = lo, sPrev = S(lo), nu = lo, sNu = sPrev;
  double entry = 0.0;
  bool found = false;
  while (nu < hi) {
    nu += step;
    sNu = S(nu);
    if (sNu == 0.0) {
      entry = nu;
      found = true;
      break;
    }
    if (sNu < 0.0) {
      double a = prev, b = nu, sa = sPrev, sb2 = sNu;
      // Halves the bracket down to the tolerance and leaves the rest to one linear interpolation,
      // as the exit search does too.
      while (b - a > tol) {
        const double m = 0.5 * (a + b), sm = S(m);
        if (sm >= 0.0) {
          a = m;
          sa = sm;
        } else {
          b = m;
          sb2 = sm;
        }
      }
      entry = Interp(a, b, sa, sb2);
      found = true;
      break;
    }
    prev = nu;
    sPrev = sNu;
  }
  if (!found) return 0;

  // exit: first step into shadow going back from the end
  double up = hi, sUp = S(hi), last = sUp;
  double exitNu = 0.0;
  bool exact = false;
  double a = entry, b = hi, sa = last, sb2 = sUp;
  nu = hi;
  bool bracketed = false;
  for (;;) {
    nu -= step;
    // Stepping back must not pass the entry, or the scan would run into the sunlit part before it.
    if (nu - entry <= 0.0) break;
    const double sv = S(nu);
    last = sv;
    if (sv == 0.0) {
      exitNu = nu;
      exact = true;
      break;
    }
    if (sv < 0.0) {
      a = nu;
      sa = sv;
      b = up;
      sb2 = sUp;
      bracketed = true;
      break;
    }
    up = nu;
    sUp = sv;
  }
  if (!exact) {
    // No dark sample was met on the way back, so the exit lies between the entry and the last lit
    // sample, and that pair becomes the bracket.
    if (!bracketed) {
      a = entry;
      sa = last;
      b = up;
      sb2 = sUp;
    }
    while (b - a > tol) {
      const double m = 0.5 * (a + b), sm = S(m);
      if (sm == 0.0) {
        a = b = m;
        sa = sb2 = 0.0;
        break;
      }
      if (sm > 0.0) {
        b = m;
        sb2 = sm;
      } else {
        a = m;
        sa = sm;
      }
    }
    exitNu = a == b ? a : Interp(a, b, sa, sb2);
  }

  // Puts the entry in [0, 2 pi) and the exit at or after it, even past a full turn. Entry -10 and
  // exit 20 degrees become 350 and 380.
  entry = QoVeLtDmod(entry, s.twoPi);
  if (entry < 0.0) entry += s.twoPi;
  const double span = exitNu - entry;
  double ex = entry + QoVeLtDmod(span, s.twoPi);
  if (span < 0.0) ex += s.twoPi;
  s.shadowEntry = entry;
  s.shadowExit = ex;
  return 0;
}

// Approximates the square of mean over actual Sun distance, and so scales the sunlight pressure.
// It runs from about 0.967 to 1.034 over the year.
double QoVeLtSunDistanceFactor() {
  const QoTVeLtState& s = QoVeLtGetState();
  const double M = (356.93904 + 0.98560027 * s.T) * s.deg2rad;
  const double k = 0.033478 * std::cos(M);
  return 0.9994396 + k * (1.0 + 1.25 * k);
}

// Integrates the pressure over the sunlit part of the orbit in closed form; the B terms are the
// integrals between the shadow limits. A zero area-to-mass factor leaves the row at zero.
int32_t QoVeLtSolarPressureRates() {
  QoTVeLtState& s = QoVeLtGetState();
  double* row = s.rates[QO_LT_SRP];
  for (int c = 0; c < 5; ++c) row[c] = 0.0;
  if (s.csr == 0.0) return 0;
  const double e = s.e, e2 = e * e, ome2 = 1.0 - e2;
  // Ratio of sunlight pressure to gravity at distance R. The lengths in R and gm are in cm, so the
  // units cancel.
  const double K = s.R * s.R * s.csr * s.psun / s.gm * QoVeLtSunDistanceFactor();
  const double Kp = s.p * s.p * K;
  const double o15 = std::pow(ome2, 1.5);
  double B00, B08, B10, B18, B20, B28;
  // Practically no shadow: the integrals over a complete turn replace the differences, which would
  // come out as zero instead of a full orbit.
  if (std::fabs(s.shadowExit - s.shadowEntry) <= 0.003) {
    B18 = 3.0 * s.pi / o15;
    B08 = -e * B18 / ome2;
    B00 = B10 = B28 = 0.0;
    B20 = B18;
  } else {
    const double c1 = std::cos(s.shadowEntry), s1 = std::sin(s.shadowEntry);
    const double c2 = std::cos(s.shadowExit), s2 = std::sin(s.shadowExit);
    const double d1 = 2.0 * (1.0 + e * c1) * (1.0 + e * c1);
    const double d2 = 2.0 * (1.0 + e * c2) * (1.0 + e * c2);
    const double f = std::sqrt((1.0 - e) / (1.0 + e));
    // Converts true to eccentric anomaly. At apogee 1 + cos is zero, so pi is put in directly.
    double E1 = 1.0 + c1 <= 0.0 ? s.pi : 2.0 * std::atan(f * s1 / (1.0 + c1));
    const double E2 = 1.0 + c2 <= 0.0 ? s.pi : 2.0 * std::atan(f * s2 / (1.0 + c2));
    // The lit arc runs from the exit E2 round to the entry E1. Adding a turn makes its length
    // positive; when the limits meet, E1 - E2 = 2 pi and B30 becomes the 3 pi / o15 of the
    // unshaded case.
    if (E2 - E1 >= 0.0) E1 += s.twoPi;
    const double B30 = (E1 - E2) * 1.5 / o15;
    B00 = (e * c2 + 2.0) * c2 / d2 - (e * c1 + 2.0) * c1 / d1;
    B08 = ((e * (1.0 + 2.0 * e2) * c1 + e2 + 2.0) * s1 / d1) / (ome2 * ome2) - e * B30 / ome2 -
          ((e * (1.0 + 2.0 * e2) * c2 + e2 + 2.0) * s2 / d2) / (ome2 * ome2);
    B10 = s1 * s1 / d1 - s2 * s2 / d2;
    B18 = B30 - ((3.0 * e - (1.0 - 4.0 * e2) * c1) * s1 / d1) / ome2 +
          ((3.0 * e - (1.0 - 4.0 * e2) * c2) * s2 / d2) / ome2;
    B20 = B18 - 2.0 * (s1 * c1 / d1 - s2 * c2 / d2);
    B28 = B10 - 1.0 / d1 + 1.0 / d2;
  }
  const double B38 = s.cw * B00 + s.sw * B08;
  const double B40 = s.cw * B08 - s.sw * B00;
  row[QO_LT_P] = 2.0 * (s.sP * B00 - s.sQ * B08) * s.p * Kp;
  row[QO_LT_E] = (s.sP * B10 - s.sQ * B18) * Kp;
  // e and sin i are divisors here, so both must stay away from zero.
  row[QO_LT_W] = ((s.sP * B20 - s.sQ * B28) / e + s.sW * (s.ci / s.si) * B38) * Kp;
  row[QO_LT_O] = -B38 * Kp * s.sW / s.si;
  row[QO_LT_I] = -B40 * Kp * s.sW;
  return 0;
}

// Writes the perigee, node and inclination changes from the zonal terms; p and e get none. J is
// 1.5 times the second harmonic, and the terms ending in 3, 4 and 5 come from the higher ones. It
// uses the sines and cosines left by QoVeLtShadow.
int32_t QoVeLtZonalRates() {
  QoTVeLtState& s = QoVeLtGetState();
  double* row = s.rates[QO_LT_ZONAL];
  const double p = s.p, e = s.e, e2 = e * e, ome2 = 1.0 - e2;
  const double si = s.si, c = s.ci, s2 = si * si, s4 = s2 * s2;
  const double Sw = s.sw, Cw = s.cw, Sw2 = Sw * Sw;
  const double Kz = 3.0 * s.pi / (p * p * p);
  const double J = s.j2x15, C3 = s.c3, C4 = s.c4, C5 = s.c5, pi = s.pi;
  const double cs = c / si;
  const double O3 = 0.25 * Kz * C3 * e * Sw * cs * (15.0 * s2 - 4.0);
  const double O4 = -(Kz * C4 / (14.0 * p)) * c *
                    ((6.0 - 7.0 * s2 + 4.0 * (3.0 - 7.0 * s2) * Sw2) * e2 + 2.0 * (4.0 - 7.0 * s2));
  const double O5 =
      (2.5 * Kz * C5 * e / (p * p)) *
      ((1.640625 * (3.0 + 4.0 * Sw2) * s4 + 0.75 - 1.75 * (3.0 + 2.0 * Sw2) * s2) * e2 + 1.0 -
       10.5 * s2 + 13.125 * s4) *
      cs * Sw;
  double dO = -2.0 * pi * J * c / (p * p) + O3 + O4 + O5;
  const double W3 = -(Kz * C3 / e) * (e2 * (4.0 - 5.0 * s2) + 1.0 - 1.25 * s2) * Sw * si - c * O3;
  const double W4 = (pi * C4 / (p * p * p * p)) *
                        ((1.875 * (1.0 + 4.0 * Sw2) * s4 + 1.2857142857142858 -
                          6.428571428571429 * (Sw2 + 0.5) * s2) *
                             e2 +
                         1.7142857142857142 - 0.42857142857142855 * (17.0 + 6.0 * Sw2) * s2 +
                         3.0 * (Sw2 + 2.0) * s4) -
                    c * O4;
  const double W5 =
      1.25 * (Kz / (p * p * e)) * C5 * si * Sw *
          ((3.9375 * (3.0 + 4.0 * Sw2) * s4 + 9.0 - 7.0 * (3.0 + 2.0 * Sw2) * s2) * e2 * e2 +
           (7.875 * (Sw2 + 6.083333333333333) * s4 + 20.5 - 7.0 * (Sw2 + 9.5) * s2) * e2 -
           (7.0 * s2 - 2.0) + 5.25 * s4) -
      c * O5;
  // The leading term vanishes at sin^2 i = 0.8, an inclination of about 63.4 degrees, and changes
  // sign there. The smaller terms then decide how perigee moves.
  double dw = (pi / (p * p)) * J * (4.0 - 5.0 * s2) + W3 + W4 + W5;
  double di = 0.0;
  // Adds the terms in the square of J. Without this option the inclination change is zero.
  if (s.gravityOption != 0) {
    const double Q2 = pi * J * J, A2 = 1.0 - 2.0 * Sw2, B2 = 2.0 * Sw * Cw, r1 = 1.0 + e * Cw;
    const double p4 = p * p * p * p;
    const double dO2 = (Q2 / p4) * c *
                       (((2.5 * A2 - 0.416666666) * s2 - 0.333333333 - 1.16666666 * A2) * e2 +
                        2.66666666 * (2.0 - 5.0 * s2) * e * Cw + 1.0 - 6.66666666 * s2);
    dO += dO2;
    dw += (Q2 / p4) *
              ((((16.0 + 5.0 * Cw * Cw - 20.0 * s2) * s2 - 4.0 * Cw * Cw) * e +
                ((7.66666666 - 3.33333333 * s2) * s2 - 4.0) / e) *
                   Cw +
               ((1.25 * A2 - 11.875) * s2 + 3.83333333 * A2 + 8.16666666) * s2 + 1.0 - 4.0 * A2 +
               (((3.125 * A2 - 0.520833333) * s2 - 0.833333333 - 2.91666666 * A2) * s2 +
                0.833333333) *
                   e2) -
          c * dO2;
    di += (Q2 / p4) * (si * c / 2.0) *
          ((2.33333333 - 2.5 * s2) * B2 * e2 + 2.66666666 * e * Sw * (2.5 * s2 - 2.0));
    const double dT = (s.P1 * J / std::sqrt(p)) *
                      ((2.5 * s2 - 2.0) / (r1 * r1) - r1 * r1 * r1 / std::pow(ome2, 2.5));
    // Writes to the shared time, not to a rate row. The shift covers the orbits of the whole step,
    // and the Moon and drag routines that follow, as well as the advance, start from the moved
    // time. Calling this routine twice in a step would shift it twice.
    s.T += s.orbitsPerStep * dT;
  }
  row[QO_LT_P] = 0.0;
  row[QO_LT_E] = 0.0;
  row[QO_LT_W] = dw;
  row[QO_LT_O] = dO;
  row[QO_LT_I] = di;
  return 0;
}

// Places the Moon from mean elements at time T, turns its direction into orbit axes and fills the
// Moon row.
int32_t QoVeLtLunarRates() {
  QoTVeLtState& s = QoVeLtGetState();
  const double T = s.T;
  const double Om = 3.7949497 - 0.00092421914 * T + 2.7185822e-14 * T * T;
  const double wm = 5.5295486 + 0.0028685814 * T - 1.6226455e-13 * T * T;
  const double Mm =
      QoVeLtDmod(3.8 + 0.228 * T, s.twoPi) + 2.7113928e-5 * T + 1.2025605e-13 * T * T + 0.0113663;
  const double em = 0.0549, im = 0.089802;
  const double E0 = Mm + em * std::sin(Mm) + 0.5 * em * em * std::sin(2.0 * Mm);
  // One Newton step on Kepler's equation after a second-order series; with an eccentricity of
  // 0.0549 that is enough without a loop.
  const double E = E0 + (Mm - E0 + em * std::sin(E0)) / (1.0 - em * std::cos(E0));
  const double den = 1.0 - em * std::cos(E);
  const double cnu = (std::cos(E) - em) / den;
  const double snu = std::sqrt(1.0 - em * em) * std::sin(E) / den;
  // Distance in Earth radii, between about 57.0 and 63.6, the same unit as p.
  const double rm = den * 60.27;
  const double ce = s.cosEps, se = s.sinEps;
  const double cim = std::cos(im), sim = std::sin(im);
  const double cn = ce * cim - se * sim * std::cos(Om);
  // The Moon's orbit is tilted to the equator by between about 18 and 29 degrees, so sn stays well
  // above zero as a divisor.
  const double sn = std::sqrt(1.0 - cn * cn);
  const double F1 = (std::cos(Om) * ce * sim + se * cim) / sn;
  const double F2 = sim * std::sin(Om) / sn;
  const double G1 = (std::cos(wm) * cim * std::cos(Om) * se - std::sin(wm) * std::sin(Om) * se +
                     std::cos(wm) * ce * sim) /
                    sn;
  const double G2 = (std::sin(wm) * cim * std::cos(Om) * se + std::cos(wm) * std::sin(Om) * se +
                     std::sin(wm) * ce * sim) /
                    sn;
  const double H1 = G1 * cnu - G2 * snu;
  const double H2 = G2 * cnu + G1 * snu;
  const double m[3] = {H1 * F1 - cn * F2 * H2, cn * F1 * H2 + H1 * F2, H2 * sn};
  double P[3], Q[3], W[3];
  Axes(s, P, Q, W);
  s.mP = m[0] * P[0] + m[1] * P[1] + m[2] * P[2];
  s.mQ = m[0] * Q[0] + m[1] * Q[1] + m[2] * Q[2];
  s.mW = m[0] * W[0] + m[1] * W[1] + m[2] * W[2];
  const double ratio = s.p / rm;
  // Stored in the state because QoVeLtSolarRates derives the Sun's factor from it. 9.42477796 is 3
  // pi, and 0.0123 is the Moon's mass in Earth masses.
  s.fm = ratio * ratio * ratio * std::pow(1.0 - s.e * s.e, -2.5) * 0.0123 * 9.42477796;
  ThirdBodyRow(s, s.fm, s.mP, s.mQ, s.mW, s.rates[QO_LT_MOON]);
  return 0;
}

int32_t QoVeLtSolarRates() {
  QoTVeLtState& s = QoVeLtGetState();
  const double k = 60.5 / 23440.0;
  // Swaps the Moon's mass for the Sun's and scales by the cube of the distance ratio, which makes
  // the Sun's factor about 0.466 of the Moon's. The lunar routine must therefore have run in this
  // step.
  const double Fs = s.fm * (333432.0 / 0.0123) * k * k * k;
  ThirdBodyRow(s, Fs, s.sP, s.sQ, s.sW, s.rates[QO_LT_SUN]);
  return 0;
}
