/*
 * Works on plain numbers and the caller's arrays, and each routine with an error parameter clears
 * it on entry before it can set it. The normal tail rests on erfc, and erfc on the incomplete
 * gamma with a = 0.5, where GammaPQ picks the series or the continued fraction and takes the
 * complement when the other tail is wanted. The two table searches share one argument check, which
 * also clears their range flag. The rest stand alone: rounding, roots, a polynomial, a segment
 * distance and least-cost paths.
 */
#include "math/QoUtScalar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Full double precision: a looser stop leaves erfc and the normal tail
// visibly wrong far out in the tails.
constexpr double kGammaEps = 1e-15;
// Put in place of a vanishing denominator in the continued fraction; its reciprocal, 1e300, is
// still finite.
constexpr double kGammaFpMin = 1e-300;

// For example a = 100 allows 100 + 200 = 300 terms; the cap of 1e6 keeps the cast within int.
int GammaIterations(double a) {
  // the series needs about sqrt(a) terms near x = a
  return 100 + static_cast<int>(std::min(20.0 * std::sqrt(std::fabs(a)), 1e6));
}

// ln Gamma(a) for the incomplete gamma: the library's lgamma holds full
// precision where the six-term Lanczos sum stops at about 1e-10.
double LnGamma(double a) { return std::lgamma(a); }

// Shared checks of the table searches: clears the flag, answers false on a bad table.
bool TableArgs(const double* t, int32_t n, int32_t* outOfRange, QoErr& err) {
  // The flag pointer is tested first because it is written before the table is looked at.
  err = 0;
  if (!outOfRange) {
    err = QO_ERR_NULL_OUT;
    return false;
  }
  *outOfRange = 0;
  if (!t) {
    err = QO_ERR_NULL_ARG;
    return false;
  }
  if (n < 1) {
    err = QO_ERR_BAD_COUNT;
    return false;
  }
  return true;
}

}  // namespace

// For example 1250 with n = 2 gives 12.5 hundreds, i = 12 and f = 0.5, so 1300; -1250 gives -1300.
void QoUtRoundToPower10(double value, int32_t n, double* out, QoErr& err) {
  err = 0;
  if (!out) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  double p = std::pow(10.0, n);
  double i = 0.0;
  double f = std::modf(value / p, &i);
  // Zero is answered without the quotient, which would be 0 / 0 for an n so low that p underflows
  // to 0.
  if (value == 0.0) {
    *out = 0.0;
  } else if (value > 0.0) {
    *out = (f >= 0.5 ? i + 1.0 : i) * p;
  } else {
    *out = (f <= -0.5 ? i - 1.0 : i) * p;
  }
}

#if defined(__x86_64__)
namespace {
// Four roots an instruction where the processor has the wider registers; returns where it
// stopped.
__attribute__((target("avx2"))) int32_t SqrtsWide(const double* x, int32_t n, double* out) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, _mm256_sqrt_pd(_mm256_loadu_pd(x + i)));
  return i;
}
}  // namespace
#endif

void QoUtSqrts(const double* x, int32_t n, double* out) {
  // Each loop goes on where the last stopped: with AVX2 and n = 11, eight roots go by fours, two
  // as a pair and one alone.
  int32_t i = 0;
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) i = SqrtsWide(x, n, out);
#endif
#if defined(__SSE2__)
  // the square root instruction is correctly rounded, as the library's root is
  for (; i + 2 <= n; i += 2) _mm_storeu_pd(out + i, _mm_sqrt_pd(_mm_loadu_pd(x + i)));
#endif
  for (; i < n; ++i) out[i] = std::sqrt(x[i]);
}

double QoUtSafeSqrt(double x, QoErr& err) {
  err = 0;
  // A NaN fails this test and comes back as NaN with err 0.
  if (x < 0.0) {
    err = QO_ERR_DOMAIN;
    return 0.0;
  }
  return std::sqrt(x);
}

// Lanczos sum for x > 0. The incomplete gamma below does not use it but takes LnGamma.
double QoUtGammaLn(double x) {
  static const double c[6] = {76.18009172947146,  -86.50532032941678,   24.01409824083091,
                              -1.231739572450155, 0.001208650973866179, -5.395239384953e-06};
  double t = x + 5.5;
  double s = 1.000000000190015;
  for (int k = 0; k < 6; ++k) s += c[k] / (x + k + 1);
  return std::log(2.5066282746310007 * s / x) - (t - (x + 0.5) * std::log(t));
}

// P(a, x) as exp(-x) x^a / Gamma(a) times the sum of x^n / (a (a+1) ... (a+n)). For a = 1, x = 1
// the sum 1 + 1/2 + 1/6 + ... tends to 1.71828, and P to 0.63212.
void QoUtGammaSeries(double* out, double a, double x, double* gln, QoErr& err) {
  err = 0;
  if (!out) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  double lg = LnGamma(a);
  if (gln) *gln = lg;
  // Tested before the domain, so x = 0 gives 0 without an error whatever a is; it also keeps
  // log(0) out of the result.
  if (x == 0.0) {
    *out = 0.0;
    return;
  }
  if (x < 0.0 || a <= 0.0) {
    *out = 0.0;
    err = QO_ERR_DOMAIN;
    return;
  }
  double ap = a;
  double del = 1.0 / a;
  double sum = del;
  int itmax = GammaIterations(a);
  for (int n = 0; n < itmax; ++n) {
    ap += 1.0;
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * kGammaEps) {
      *out = sum * std::exp(-x + a * std::log(x) - lg);
      return;
    }
  }
  *out = sum * std::exp(-x + a * std::log(x) - lg);
  // The sum reached so far is stored all the same, so the caller gets a value with the error.
  err = QO_ERR_NO_CONVERGE;
}

// Q(a, x) by Lentz's method: c and d carry the ratios of successive numerators and denominators,
// and h is the running product of d * c.
void QoUtGammaContFrac(double* out, double a, double x, double* gln, QoErr& err) {
  err = 0;
  if (!out) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  double lg = LnGamma(a);
  if (gln) *gln = lg;
  // Unlike the series, x = 0 is an error here; GammaPQ sends such an x to the series.
  if (x <= 0.0 || a <= 0.0) {
    *out = 0.0;
    err = QO_ERR_DOMAIN;
    return;
  }
  double b = x + 1.0 - a;
  double c = 1.0 / kGammaFpMin;
  double d = 1.0 / b;
  double h = d;
  int itmax = GammaIterations(a);
  int i = 1;
  for (; i <= itmax; ++i) {
    double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < kGammaFpMin) d = kGammaFpMin;
    c = b + an / c;
    if (std::fabs(c) < kGammaFpMin) c = kGammaFpMin;
    d = 1.0 / d;
    double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < kGammaEps) break;
  }
  *out = std::exp(-x + a * std::log(x) - lg) * h;
  // The break leaves i at itmax or below, so a larger i means the factors never settled at 1.
  if (i > itmax) err = QO_ERR_NO_CONVERGE;
}

namespace {
// P(a, x) or Q(a, x): the series below a + 1, the continued fraction above.
double GammaPQ(double a, double x, bool upper, QoErr& err) {
  err = 0;
  if (x < 0.0 || a <= 0.0) {
    err = QO_ERR_DOMAIN;
    return 0.0;
  }
  double r = 0.0;
  // Each method converges quickly on its own side of a + 1. Above it Q comes straight from the
  // fraction, so a tiny tail is not lost in 1 - P.
  if (x < a + 1.0) {
    QoUtGammaSeries(&r, a, x, nullptr, err);
    return upper ? 1.0 - r : r;
  }
  QoUtGammaContFrac(&r, a, x, nullptr, err);
  return upper ? r : 1.0 - r;
}
}  // namespace

double QoUtGammaP(double a, double x, QoErr& err) { return GammaPQ(a, x, false, err); }

double QoUtGammaQ(double a, double x, QoErr& err) { return GammaPQ(a, x, true, err); }

// A negative x uses erfc(x) = 1 + P(0.5, x^2), since squaring loses the sign. The error is
// dropped.
double QoUtErfc(double x) {
  QoErr err = 0;
  return x >= 0.0 ? QoUtGammaQ(0.5, x * x, err) : 1.0 + QoUtGammaP(0.5, x * x, err);
}

double QoUtNormalTailProb(double x) { return 0.5 * QoUtErfc(x / std::sqrt(2.0)); }

// Horner's rule from the top; n is the degree, so c holds n + 1 values. For c = {1, 2, 3} and x =
// 2, r goes 3, 8, 17.
double QoUtPolyEval(double x, const double* c, int32_t n) {
  if (n < 0 || !c) return 0.0;
  double r = c[n];
  for (int32_t k = n - 1; k >= 0; --k) r = r * x + c[k];
  return r;
}

double QoUtPointSegmentDistSq(double px, double py, double x1, double y1, double x2, double y2) {
  double dx = x2 - x1, dy = y2 - y1;
  double len2 = dx * dx + dy * dy;
  double fx = x1, fy = y1;
  // A segment of zero length keeps its first end as the nearest point and avoids dividing by 0.
  // Otherwise t is clamped to the ends: from (5, 1) to the segment (0, 0)-(3, 0), t = 15 / 9
  // becomes 1 and the result is 5.
  if (len2 > 0.0) {
    double t = ((px - x1) * dx + (py - y1) * dy) / len2;
    t = std::clamp(t, 0.0, 1.0);
    fx = x1 + t * dx;
    fy = y1 + t * dy;
  }
  double ex = px - fx, ey = py - fy;
  return ex * ex + ey * ey;
}

// Bad arguments return with dist and pred untouched. A node that cannot be reached ends with dist
// HUGE_VAL and its pred unwritten, so test dist before following pred.
void QoUtShortestPath(const double* const* rows, int32_t n, int32_t start, const int32_t* target,
                      double* dist, int32_t* pred) {
  (void)target;  // the full relaxation is needed for the target's least cost too
  if (!rows || !dist || !pred || n <= 0 || start < 0 || start >= n) return;
  for (int32_t i = 0; i < n; ++i) dist[i] = HUGE_VAL;
  dist[start] = 0.0;
  pred[start] = start;
  // A least path has at most n - 1 links, so n passes suffice; the bound also ends the loop when
  // negative costs form a cycle.
  for (int32_t pass = 0; pass < n; ++pass) {
    bool changed = false;
    for (int32_t u = 0; u < n; ++u) {
      if (dist[u] == HUGE_VAL || !rows[u]) continue;
      for (int32_t v = 0; v < n; ++v) {
        if (v == u) continue;
        double cost = rows[u][v];
        if (cost == HUGE_VAL) continue;
        if (dist[v] == HUGE_VAL || dist[u] + cost < dist[v]) {
          dist[v] = dist[u] + cost;
          pred[v] = u;
          changed = true;
        }
      }
    }
    if (!changed) break;
  }
}

int32_t QoUtTableSearch(double x, const double* t, int32_t n, int32_t* outOfRange, QoErr& err) {
  if (!TableArgs(t, n, outOfRange, err)) return 0;
  if (x < t[0]) {
    *outOfRange = 1;
    return 0;
  }
  if (x > t[n - 1]) {
    *outOfRange = 1;
    return n - 1;
  }
  int32_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    int32_t mid = (lo + hi) / 2;
    if (x == t[mid]) {
      lo = mid;
      break;
    }
    if (x < t[mid]) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  // The loop never compares x with the last entry: in {1, 2, 3}, x = 3 leaves lo = 1, and this
  // test moves it to 2.
  if (n > 1 && lo + 1 < n && x == t[lo + 1]) return lo + 1;
  return lo;
}

int32_t QoUtTableScan(double x, const double* t, int32_t n, int32_t* outOfRange, QoErr& err) {
  if (!TableArgs(t, n, outOfRange, err)) return 0;
  if (n == 1) {
    if (x != t[0]) *outOfRange = 1;
    return 0;
  }
  for (int32_t i = 0; i < n - 1; ++i) {
    if (x == t[i]) return i;
    if (x > t[i] && x < t[i + 1]) return i;
    // The descending case: in {9, 6, 3}, x = 7 lies between the first two entries and gives 0.
    if (x < t[i] && x > t[i + 1]) return i;
  }
  return n - 1;
}
