// Averaged geopotential of the long-term predictor: Kaula's expansion restricted to zonal
// and resonant tesseral terms, with its inclination and eccentricity functions.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>

#include "astro/propagators/QoAsTolvik.h"

namespace {

// Sums the averaged geopotential and its partial derivatives by degree n, order m and index p. For
// each term the resonance condition fixes q, and the term is the product of a trigonometric part
// in h, k and phi, an eccentricity function and an inclination function, each delivered with its
// derivatives for the product rule. The factor e^|q| is carried by the powers of k + i h and left
// out of the eccentricity function, which keeps the expressions finite for a circular orbit. The
// factorial table in the run record serves both special functions.
double Fact(const QoTTolvikRun* run, int32_t n) { return QoAsTolvikFactorial(run, n); }
double Binom(const QoTTolvikRun* run, int32_t a, int32_t b) {
  return QoAsTolvikBinomial(run, a, b);
}

// Generalised binomial x (x - 1) ... (x - r + 1) / r! for any real x.
double GenBinom(double x, int32_t r) {
  if (r < 0) return 0.0;
  double v = 1.0;
  // Negative x is the normal use here: x = -4, r = 2 gives (-4)(-5) / 2 = 10. For r = 0 the
  // product is empty and the result is 1.
  for (int32_t j = 0; j < r; ++j) v *= (x - j) / (j + 1);
  return v;
}

double IPow(double x, int32_t n) {
  // Power zero gives 1 even for x = 0, so the leading term of each series survives at zero
  // eccentricity.
  double v = 1.0;
  for (int32_t j = 0; j < n; ++j) v *= x;
  return v;
}

}  // namespace

double QoAsTolvikFactorial(const QoTTolvikRun* run, int32_t n) {
  if (n < 0) return 0.0;
  // 170! is the largest factorial a double can hold, so the table must reach index 170.
  if (run && run->FactTable && n <= 170) return run->FactTable[n];
  return std::tgamma(n + 1.0);
}

double QoAsTolvikBinomial(const QoTTolvikRun* run, int32_t a, int32_t b) {
  if (b < 0 || a < 0 || b > a) return 0.0;
  return Fact(run, a) / (Fact(run, b) * Fact(run, a - b));
}

int32_t QoAsTolvikEccPowers(QoTTolvikRun*, int32_t n, double h, double k, double* out) {
  const int32_t N = n < 0 ? -n : n;
  // Needs its own branch: the general path would return z itself for N = 0.
  if (N == 0) {
    out[0] = 1.0;
    out[1] = out[2] = out[3] = 0.0;
    return 0;
  }
  const std::complex<double> z(k, h);
  std::complex<double> zm1 = 1.0;  // z^(N-1)
  for (int32_t j = 1; j < N; ++j) zm1 *= z;
  const std::complex<double> zn = zm1 * z;
  // d z^N / dh = i N z^(N-1)
  out[0] = zn.real();
  out[1] = zn.imag();
  // The k-derivatives need no slots of their own: the real part's equals out[3] and the imaginary
  // part's equals -out[2]. For N = 1 the four values are k, h, 0, 1.
  out[2] = -N * zm1.imag();
  out[3] = N * zm1.real();
  return 0;
}

void QoAsTolvikTrigTerm(int32_t n, int32_t m, int32_t q, double S, double C, const double* A,
                        double* term) {
  // The powers were built with |q|, so s puts the sign of q back. The term is e^|q| times cos(psi
  // - q w) for even n - m and sin(psi - q w) for odd.
  const double s = q >= 0 ? 1.0 : -1.0;
  const bool even = ((n - m) % 2) == 0;
  if (m == 0) {
    if (even) {
      term[0] = A[0];
      term[1] = A[2];
      term[2] = A[3];
    } else {
      term[0] = -s * A[1];
      term[1] = -s * A[3];
      term[2] = s * A[2];
    }
    term[3] = 0.0;
    return;
  }
  if (even) {
    term[0] = C * A[0] + s * S * A[1];
    term[1] = C * A[2] + s * S * A[3];
    term[2] = C * A[3] - s * S * A[2];
    term[3] = s * C * A[1] - S * A[0];
  } else {
    term[0] = S * A[0] - s * C * A[1];
    term[1] = S * A[2] - s * C * A[3];
    term[2] = S * A[3] + s * C * A[2];
    term[3] = C * A[0] + s * S * A[1];
  }
}

int32_t QoAsTolvikInclFunc(QoTTolvikRun* run, int32_t n, int32_t m, int32_t p, double sinI,
                           double cosI, double* F, double* dF) {
  // The sum cancels heavily at high degree near 0 and pi: carry it in extended precision.
  using R = long double;
  auto pw = [](R x, int32_t j) {
    R v = 1;
    for (int32_t q = 0; q < j; ++q) v *= x;
    return v;
  };
  const R si = sinI, ci = cosI;
  const int32_t k = (n - m) / 2;
  R f = 0, df = 0;
  const int32_t tmax = p < k ? p : k;
  for (int32_t t = 0; t <= tmax; ++t) {
    R ratio;  // (2n - 2t)! / (n - t)!
    // Beyond 170 the single factorials overflow although their ratio may not, so the ratio is then
    // obtained directly.
    if (2 * n - 2 * t <= 170) {
      ratio = static_cast<R>(Fact(run, 2 * n - 2 * t)) / Fact(run, n - t);
    } else {
      int32_t kk = n - t;
      ratio = QoAsTolvikFactRatio(2 * n - 2 * t, &kk);
    }
    // For n = 2, m = 0, p = 1: t = 0 has coef 12 / (2 * 16) = 0.375 and inner 2, t = 1 has coef
    // 0.5 and inner -1, so F = 0.75 sin^2 i - 0.5.
    const R coef = ratio / (static_cast<R>(Fact(run, t)) * Fact(run, n - m - 2 * t) *
                            std::ldexp(1.0L, 2 * n - 2 * t));
    const int32_t a = n - m - 2 * t;  // power of sin i
    for (int32_t s = 0; s <= m; ++s) {
      R inner = 0;
      for (int32_t c = 0; c <= a + s; ++c) {
        const double b2 = Binom(run, m - s, p - t - c);
        // A zero binomial marks an index outside the valid range of c, so the loop bounds can stay
        // simple.
        if (b2 == 0.0) continue;
        inner += static_cast<R>(Binom(run, a + s, c)) * b2 * (((c - k) % 2 == 0) ? 1 : -1);
      }
      if (inner == 0) continue;
      const R w = coef * Binom(run, m, s) * inner;
      const R sa = pw(si, a), cs = pw(ci, s);
      f += w * sa * cs;
      // d/di of sin^a cos^s
      R d = 0;
      if (a > 0) d += a * pw(si, a - 1) * ci * cs;
      if (s > 0) d -= s * pw(ci, s - 1) * si * sa;
      df += w * d;
    }
  }
  *F = static_cast<double>(f);
  *dF = static_cast<double>(df);
  return 0;
}

int32_t QoAsTolvikEccFunc(QoTTolvikRun* run, int32_t n, int32_t p, int32_t q, int32_t nk, double e,
                          double* G, double* dG) {
  const int32_t aq = q < 0 ? -q : q;
  const double e2 = e * e;
  if (q == 2 * p - n) {
    // zero-frequency terms in closed form
    const int32_t pp = p < n - p ? p : n - p;
    *G = 0.0;
    *dG = 0.0;
    // With pp = 0 the sum is empty and the function is exactly zero.
    if (pp == 0) return 0;
    const int32_t dmax = (pp - 1) < nk ? (pp - 1) : nk;
    double sum = 0.0, dsum = 0.0;
    for (int32_t d = 0; d <= dmax; ++d) {
      // For n = 2, p = 1, q = 0 only d = 0 remains with c = 1, giving G = (1 - e^2)^-1.5 and dG =
      // 3 (1 - e^2)^-2.5.
      const double c = Fact(run, n - 1) /
                       (Fact(run, d) * Fact(run, n - 2 * pp + d) * Fact(run, 2 * pp - 1 - 2 * d));
      sum += c * IPow(e2 / 4.0, d);
      if (d > 0) dsum += c * d / 2.0 * IPow(e2 / 4.0, d - 1);
    }
    const double scale = std::ldexp(1.0, -aq);
    const double base = std::pow(1.0 - e2, -(n - 0.5));
    *G = base * scale * sum;
    *dG = scale * ((2.0 * n - 1.0) * std::pow(1.0 - e2, -(n + 0.5)) * sum + base * dsum);
    return 0;
  }
  const double eta = std::sqrt(1.0 - e2);
  const double beta = e / (1.0 + eta);
  const double b2 = beta * beta;
  int32_t pp = p, qq = q;
  // Uses the symmetry that (n, p, q) and (n, n - p, -q) have the same value, so the series only
  // handles the lower half of p. The sign and B below depend on |q| alone and are unaffected.
  if (p > n / 2) {
    pp = n - p;
    qq = -q;
  }
  const double wf = (n - 2 * pp + qq) / 2.0;  // w = wf (1 + eta)
  const double w = wf * (1.0 + eta);
  double S = 0.0, dSdw = 0.0, dSdb2 = 0.0;
  // nk cuts a series in powers of beta^2. At e = 0.6, eta is 0.8 and beta is 1/3, so each further
  // power brings a factor of 1/9.
  for (int32_t j = 0; j <= nk; ++j) {
    const int32_t h1 = qq > 0 ? j + qq : j;
    const int32_t h2 = qq > 0 ? j : j - qq;
    double P = 0.0, dP = 0.0, Q = 0.0, dQ = 0.0;
    double rf = 1.0;  // r!
    for (int32_t r = 0; r <= (h1 > h2 ? h1 : h2); ++r) {
      if (r > 0) rf *= r;
      const double wr = IPow(w, r);
      const double wrm1 = r > 0 ? r * IPow(w, r - 1) : 0.0;  // d w^r / dw
      const double sign = (r % 2 == 0) ? 1.0 : -1.0;
      if (r <= h1) {
        const double c = GenBinom(2.0 * pp - 2.0 * n, h1 - r);
        P += c * sign * wr / rf;
        dP += c * sign * wrm1 / rf;
      }
      if (r <= h2) {
        const double c = GenBinom(-2.0 * pp, h2 - r);
        Q += c * wr / rf;
        dQ += c * wrm1 / rf;
      }
    }
    const double bj = IPow(b2, j);
    S += P * Q * bj;
    dSdw += (dP * Q + P * dQ) * bj;
    if (j > 0) dSdb2 += j * P * Q * IPow(b2, j - 1);
  }
  const double sgn = (aq % 2 == 0) ? 1.0 : -1.0;
  const double A = std::pow(1.0 + b2, n);
  // beta^|q| divided by e^|q| is (1 + eta)^-|q|, which is how the promised division is done
  // without dividing by e.
  const double B = std::pow(1.0 + eta, -aq);
  *G = sgn * A * B * S;
  // (1/e) d/de of beta^2, eta and w, all finite at e = 0
  const double db2 = 2.0 / (eta * (1.0 + eta) * (1.0 + eta));
  const double deta = -1.0 / eta;
  const double dw = wf * deta;
  const double dA = n * std::pow(1.0 + b2, n - 1) * db2;
  const double dB = -aq * std::pow(1.0 + eta, -aq - 1) * deta;
  *dG = sgn * (dA * B * S + A * dB * S + A * B * (dSdb2 * db2 + dSdw * dw));
  return 0;
}

void QoAsTolvikGeopotential(QoTTolvikRun* run, const double* y, double* out) {
  // Clears the result before y is read, so out must not be the same array as y.
  for (int i = 0; i < 6; ++i) out[i] = 0.0;
  const int32_t N = run->MaxDegree, M = run->MaxOrder;
  // the terms above the field's degree are zero (the gravity tables stop there)
  const int32_t D = std::min(N > M ? N : M, run->FieldDegree > 0 ? run->FieldDegree : INT32_MAX);
  const double a = y[QO_TOLVIK_A], h = y[QO_TOLVIK_H], k = y[QO_TOLVIK_K];
  const double e = std::sqrt(h * h + k * k);
  const double si = std::sin(y[QO_TOLVIK_I]), ci = std::cos(y[QO_TOLVIK_I]);
  const double phi = y[QO_TOLVIK_PHI];
  const double mu = run->Gm, re = run->EqRadius;
  const int32_t np = run->NP, nq = run->NQ;
  for (int32_t n = 2; n <= D; ++n) {
    double A0 = 0, A1 = 0, A2 = 0, A3 = 0, Aphi = 0;
    // Only orders that are multiples of np can resonate; with np = 0 the step n + 1 leaves just
    // the zonal term.
    for (int32_t m = 0; m <= n; m += (np > 0 ? np : n + 1)) {
      if (m == 0 && n > N) continue;
      if (m > 0 && n > M) continue;
      double K, psi = 0.0;
      if (m == 0) {
        K = run->Zonal ? -run->Zonal[n] : 0.0;
      } else {
        // Packed by degree from order 1: (2,1) is slot 1, (2,2) slot 2 and (3,1) slot 3.
        const int32_t idx = (n - 1) * n / 2 - 1 + m;
        K = run->TessAmplitude ? run->TessAmplitude[idx] : 0.0;
        psi = m * (phi - (run->TessPhase ? run->TessPhase[idx] : 0.0));
      }
      if (K == 0.0) continue;
      const double sp = std::sin(psi), cp = std::cos(psi);
      double S0 = 0, S1 = 0, S2 = 0, S3 = 0, S4 = 0;
      for (int32_t p = 0; p <= n; ++p) {
        // The division is exact because m is a multiple of np. With np = 2, nq = 1, n = m = 2, p =
        // 0 gives q = -1 and p = 1 gives q = 1. Zonal terms get q = 2p - n and so take the closed
        // form.
        const int32_t q = (np > 0 ? (nq * m) / np : 0) + 2 * p - n;
        if ((q < 0 ? -q : q) > run->IQMax) continue;
        double A[4], T[4], G, Gd, F, Fd;
        QoAsTolvikEccPowers(run, q, h, k, A);
        QoAsTolvikTrigTerm(n, m, q, sp, cp, A, T);
        QoAsTolvikEccFunc(run, n, p, q, run->NK, e, &G, &Gd);
        QoAsTolvikInclFunc(run, n, m, p, si, ci, &F, &Fd);
        S0 += T[0] * G * F;
        // Since de/dh = h / e, the (1/e) dG/de returned in Gd times h is dG/dh; the k line works
        // the same way.
        S1 += (T[1] * G + Gd * T[0] * h) * F;
        S2 += Fd * T[0] * G;
        S3 += (T[2] * G + Gd * T[0] * k) * F;
        S4 += T[3] * G * F;
      }
      A0 += S0 * K;
      A1 += S1 * K;
      A2 += S2 * K;
      A3 += S3 * K;
      // psi contains m times phi, hence the extra factor m.
      Aphi += m * K * S4;
    }
    const double r = std::pow(re / a, n);
    out[0] += (n + 1) * A0 * r;
    out[1] += A1 * r;
    out[2] += A2 * r;
    out[3] += A3 * r;
    out[4] += Aphi * r;
  }
  // The power a^-(n+1) gives the factor -(n + 1) / a; the (n + 1) was applied inside the loop.
  out[0] = -(mu / a) * out[0] / a;
  for (int i = 1; i <= 4; ++i) out[i] *= mu / a;
  // Slot 4 only held the phi sum so that one loop could scale it. The potential depends on the
  // node through phi alone, so the node's own partial is zero.
  out[5] = out[4];
  out[4] = 0.0;
}
