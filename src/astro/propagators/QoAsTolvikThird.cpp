// Sun and Moon in the long-term predictor: their elements from mean-element polynomials and
// the partials of the averaged third-body disturbing function.
#include <cmath>

#include "astro/propagators/QoAsTolvik.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double Fact(const QoTTolvikRun* run, int32_t n) { return QoAsTolvikFactorial(run, n); }
double Binom(const QoTTolvikRun* run, int32_t a, int32_t b) {
  return QoAsTolvikBinomial(run, a, b);
}
}  // namespace

// Sets the elements held fixed over a run, from polynomials in d, days since Julian date
// 2415020.0, and T, units of 10000 days. The Sun's inclination is the obliquity of the ecliptic,
// about 0.4093 rad, and its node stays zero. The Moon's inclination is to the ecliptic;
// QoAsTolvikSunMoonElements refers it to the equator.
int32_t QoAsTolvikSunMoonEpoch(QoTTolvikRun* run, double* sun, double* moon) {
  const double d = run->StartDate - 2415020.0;
  const double T = d * 0.0001;
  for (int i = 0; i < 7; ++i) sun[i] = moon[i] = 0.0;
  sun[0] = 149600000.0;
  sun[1] = 0.01675104 - 1.1444e-5 * T - 9.4e-9 * T * T;
  sun[2] = 0.4093197474 - 6.21791e-5 * T - 2.1468e-9 * T * T + 1.7977e-10 * T * T * T;
  sun[4] = 4.908229653 + 8.2149855e-7 * d + 5.9167e-7 * T * T + 1.22e-9 * T * T * T;
  moon[0] = 384400.0;
  moon[1] = 0.054900489;
  moon[2] = 0.08980410805;
  return 0;
}

// Carries the epoch elements to date t. For the Sun just the mean anomaly moves, while the Moon's
// angles are all worked out anew. A body that is not asked for leaves its output array untouched.
int32_t QoAsTolvikSunMoonElements(int32_t sunGravity, int32_t moonGravity, int32_t srp, int32_t,
                                  double t, double, const double* sunStart, const double* moonStart,
                                  double* sun, double* moon) {
  const double d = t - 2415020.0;
  const double T = d * 0.0001;
  if (sunGravity == 1 || srp == 1) {
    for (int i = 0; i < 5; ++i) sun[i] = sunStart[i];
    sun[5] = std::fmod(6.256583575 + 0.01720196977 * d - 1.9548e-7 * T * T - 1.22e-9 * T * T * T,
                       kTwoPi);
  }
  if (moonGravity == 1) {
    const double nodeRaw =
        4.523601515 - 0.0009242202942 * d + 2.71748e-6 * T * T + 8.73e-10 * T * T * T;
    // The bracketed polynomials are longitudes, so taking off the node leaves the argument of
    // perigee, and below, taking off node and perigee leaves the mean anomaly.
    const double wRaw =
        (5.835151539 + 0.001944368001 * d - 1.35071e-5 * T * T - 4.538e-9 * T * T * T) - nodeRaw;
    const double mRaw =
        (4.719966572 + 0.22997150294101 * d - 1.4835e-6 * T * T + 6.80678e-10 * T * T * T) -
        nodeRaw - wRaw;
    const double node = std::fmod(nodeRaw, kTwoPi);
    const double w = std::fmod(wRaw, kTwoPi);
    const double M = std::fmod(mRaw, kTwoPi);
    const double im = moonStart[2];
    // The obliquity comes from the Sun's epoch elements, which must be filled even when the Moon
    // acts alone.
    const double eps = sunStart[2];
    moon[0] = moonStart[0];
    moon[1] = moonStart[1];
    // X is minus the cosine of the inclination to the equator. With the node at 0 the result is im
    // + eps, about 0.499 rad; at pi it is eps - im, about 0.320. The clamp keeps rounding from
    // pushing acos out of its range.
    const double X = std::sin(im) * std::sin(eps) * std::cos(node) - std::cos(im) * std::cos(eps);
    moon[2] = kPi - std::acos(X < -1.0 ? -1.0 : (X > 1.0 ? 1.0 : X));
    // The closed forms hold at every node, 0 and 180 degrees included (where the branch
    // forms lose the half-turn of the perigee).
    moon[3] =
        std::atan2(std::sin(im) * std::sin(node),
                   std::sin(im) * std::cos(node) * std::cos(eps) + std::cos(im) * std::sin(eps));
    // w is counted from the ecliptic node, so the arc between the equatorial and the ecliptic node
    // is added; at node pi that arc is a half-turn.
    moon[4] = w + std::atan2(
                      std::sin(eps) * std::sin(node),
                      std::sin(eps) * std::cos(node) * std::cos(im) + std::sin(im) * std::cos(eps));
    moon[5] = M;
  }
  return 0;
}

// Eccentricity function of the orbit average, with the factor e^|l - 2p| left out. dH is the
// derivative by e divided by e, so nothing is divided by e at a circular orbit. For l = 2, p = 1
// the sum is 1 + 9 b2 + 9 b2^2 + b2^3, which over (1 + b2)^3 gives 1 + 1.5 e^2. e must be below 1,
// since eta is a divisor.
int32_t QoAsTolvikEccFuncZero(QoTTolvikRun* run, int32_t l, int32_t p, int32_t nk, double e,
                              double* H, double* dH) {
  const int32_t pp = p < l - p ? p : l - p;
  const double eta = std::sqrt(1.0 - e * e);
  const double beta = e / (1.0 + eta);
  const double b2 = beta * beta;
  // The second binomial vanishes past d = 2 pp + 1, so the series is complete unless nk cuts it
  // short.
  const int32_t dmax = (2 * pp + 1) < nk ? (2 * pp + 1) : nk;
  double sum = 0.0, dsum = 0.0;
  for (int32_t d = 0; d <= dmax; ++d) {
    const double c = Binom(run, 2 * l - 2 * pp + 1, l - d + 1) * Binom(run, 2 * pp + 1, d);
    sum += c * std::pow(b2, d);
    // The constant term is left out because at e = 0 it would multiply zero by an infinite power.
    if (d > 0) dsum += c * d * std::pow(b2, d - 1);
  }
  const int32_t N = l - 2 * pp;
  const double sgn = (N % 2 == 0) ? 1.0 : -1.0;
  const double S1 = sgn * std::pow(1.0 + eta, -N);
  const double S2 = std::pow(1.0 + b2, -(l + 1));
  *H = S1 * S2 * sum;
  const double db2 = 2.0 / (eta * (1.0 + eta) * (1.0 + eta));
  const double deta = -1.0 / eta;
  const double dS1 = sgn * -N * std::pow(1.0 + eta, -N - 1) * deta;
  const double dS2 = -(l + 1) * std::pow(1.0 + b2, -(l + 2)) * db2;
  *dH = dS1 * S2 * sum + S1 * dS2 * sum + S1 * S2 * dsum * db2;
  return 0;
}

// Gives the partials by a, h, inclination, k and node in the order of the state. The body's
// functions are tabulated once per degree, summed over hh and j into C0 to C3, then multiplied by
// the satellite's own inclination and eccentricity functions.
void QoAsTolvikThirdBody(QoTTolvikRun* run, int32_t L, const int32_t* limits, int32_t nk, double gm,
                         const double* y, const double* body, double* out) {
  for (int i = 0; i < 6; ++i) out[i] = 0.0;
  // Fb and Gb have room for degree 10 at most.
  if (L > 10) L = 10;
  const double a = y[QO_TOLVIK_A], h = y[QO_TOLVIK_H], k = y[QO_TOLVIK_K];
  const double e = std::sqrt(h * h + k * k);
  const double si = std::sin(y[QO_TOLVIK_I]), ci = std::cos(y[QO_TOLVIK_I]);
  const double node = y[QO_TOLVIK_NODE];
  const double ab = body[0], eb = body[1], ib = body[2], nodeB = body[3], wB = body[4],
               mB = body[5];
  const double sib = std::sin(ib), cib = std::cos(ib);
  const double r = a / ab;
  double rl = r;
  // F_lmh(i') for m, h = 0 .. l, and G_lhj(e') e'^|j|, tabulated per degree
  double Fb[11][11];
  double Gb[11][2 * 40 + 1];
  for (int32_t l = 2; l <= L; ++l) {
    // Raised before the skip below, so that rl stays r^l after a degree with a negative limit.
    rl *= r;
    const int32_t nl = limits[l - 2];
    if (nl < 0) continue;
    const int32_t jn = nl < 40 ? nl : 40;
    double A0 = 0, A1 = 0, A2 = 0, A3 = 0, AO = 0;
    for (int32_t m = 0; m <= l; ++m) {
      for (int32_t hh = 0; hh <= l; ++hh) {
        double F, dF;
        QoAsTolvikInclFunc(run, l, m, hh, sib, cib, &F, &dF);
        Fb[m][hh] = F;
      }
    }
    for (int32_t hh = 0; hh <= l; ++hh) {
      for (int32_t j = -jn; j <= jn; ++j) {
        double G, dG;
        QoAsTolvikEccFunc(run, l, hh, j, 4, eb, &G, &dG);
        Gb[hh][j + 40] = G * std::pow(eb, j < 0 ? -j : j);
      }
    }
    for (int32_t m = 0; m <= l; ++m) {
      // For l = 2 the factor is 1, 1/3 and 1/12 at m = 0, 1 and 2.
      const double kappa = m == 0 ? 1.0 : 2.0 * Fact(run, l - m) / Fact(run, l + m);
      double B0 = 0, B1 = 0, B2 = 0, B3 = 0, B4 = 0;
      for (int32_t p = 0; p <= l; ++p) {
        // With this q, l - 2p + q is zero and the satellite's mean anomaly drops out of the angle,
        // which is what averaging leaves.
        const int32_t q = 2 * p - l;
        double E[4];
        QoAsTolvikEccPowers(run, q, h, k, E);
        double C0 = 0, C1 = 0, C2 = 0, C3 = 0;
        for (int32_t hh = 0; hh <= l; ++hh) {
          double D0 = 0, D1 = 0, D2 = 0, D3 = 0;
          for (int32_t j = -jn; j <= jn; ++j) {
            const double psi = m * (node - nodeB) - (l - 2 * hh) * wB - (l - 2 * hh + j) * mB;
            double T[4];
            // cos(psi - q omega): the even-parity row of a nonzero order
            QoAsTolvikTrigTerm(2, 2, q, std::sin(psi), std::cos(psi), E, T);
            const double g = Gb[hh][j + 40];
            D0 += T[0] * g;
            D1 += T[1] * g;
            D2 += T[2] * g;
            D3 += T[3] * g;
          }
          C0 += D0 * Fb[m][hh];
          C1 += D1 * Fb[m][hh];
          C2 += D2 * Fb[m][hh];
          C3 += D3 * Fb[m][hh];
        }
        double F, dF, H, Hd;
        QoAsTolvikInclFunc(run, l, m, p, si, ci, &F, &dF);
        QoAsTolvikEccFuncZero(run, l, p, nk, e, &H, &Hd);
        B0 += C0 * H * F;
        // Product rule: e^2 = h^2 + k^2, so H changes with h by Hd h. The line for B3 does the
        // same with k.
        B1 += (C1 * H + C0 * Hd * h) * F;
        B2 += C0 * dF * H;
        B3 += (C2 * H + C0 * Hd * k) * F;
        B4 += C3 * H * F;
      }
      A0 += B0 * kappa;
      A1 += B1 * kappa;
      A2 += B2 * kappa;
      A3 += B3 * kappa;
      // The node enters psi multiplied by m, hence the factor.
      AO += m * B4 * kappa;
    }
    out[0] += l * A0 * rl;
    out[1] += A1 * rl;
    out[2] += A2 * rl;
    out[3] += A3 * rl;
    out[4] += AO * rl;
  }
  out[0] /= a;
  for (int i = 0; i < 5; ++i) out[i] *= gm / ab;
  // The average over the orbit has no dependence on the resonance angle.
  out[5] = 0.0;
}
