/*
 * Finds the velocity at the first of two positions on a conic arc that leads to the second. The
 * two distances, the angle between them and the chord lead to the parameter p, in closed form for
 * the two special arcs and by iterating on x and y when the time is given. Lagrange's f and g then
 * turn p into the velocity. Each pass of the iteration needs the continued fractions xi and K: a
 * forward recurrence picks the depth, then a bottom-up evaluation gives the value.
 */
#include "astro/geometry/QoAsLambert.h"

#include <cmath>

#include "astro/geometry/QoAsGeomErrors.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"

namespace {
constexpr char kSource[] = "QoAsLambert";
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kMaxPasses = 20;
constexpr int32_t kXiMaxLevels = 20;
constexpr int32_t kKMaxPairs = 10;
constexpr double kFracTol = 1e-10;

// Posts through an error variable of its own, so the code already set for the caller stays as it
// is.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// Partial numerators of xi's tail: (9/7) eta, then n^2 / ((2n)^2 - 1) eta for n = 4, 5, ...
double XiTerm(int32_t level, double eta) {
  if (level == 1) return 9.0 / 7.0 * eta;
  const double n = level + 2;
  return n * n / (4.0 * n * n - 1.0) * eta;
}

// Partial numerators of K: 4/27 u, then the pairs of n = 1, 2, ...
double KTerm(int32_t level, double u) {
  if (level == 1) return 4.0 / 27.0 * u;
  const int32_t n = level / 2;
  if (level % 2 == 0)
    return 2.0 * (3 * n + 1) * (6 * n - 1) / (9.0 * (4 * n - 1) * (4 * n + 1)) * u;
  return 2.0 * (3 * n + 2) * (6 * n + 1) / (9.0 * (4 * n + 1) * (4 * n + 3)) * u;
}

// a1 / (1 + a2 / (1 + ... a_depth)), evaluated from the bottom up.
template <class Term>
double Tail(int32_t depth, double arg, Term term) {
  // Depth 0 leaves the tail at 0; depth 2 gives a1 / (1 + a2).
  double v = 0.0;
  for (int32_t k = depth; k >= 1; --k) v = term(k, arg) / (1.0 + v);
  return v;
}

// The depth at which the forward recurrence of the convergents changes the value by less
// than the tolerance, at most maxDepth.
template <class Term>
int32_t Depth(int32_t maxDepth, double arg, Term term) {
  // convergents of a1 / (1 + a2 / (1 + ...)): A_k = A_{k-1} + a_k A_{k-2}, B likewise
  double aPrev = 0.0, bPrev = 1.0;
  double a = term(1, arg), b = 1.0;
  double value = a / b;
  for (int32_t k = 2; k <= maxDepth; ++k) {
    const double ak = term(k, arg);
    const double aNext = a + ak * aPrev;
    const double bNext = b + ak * bPrev;
    aPrev = a;
    bPrev = b;
    a = aNext;
    b = bNext;
    // A convergent that cannot be divided out is not used; the depth before it is the answer.
    if (b == 0.0 || !std::isfinite(a) || !std::isfinite(b)) return k - 1;
    const double next = a / b;
    if (std::fabs(next - value) < kFracTol) return k;
    value = next;
  }
  return maxDepth;
}

double XiFrom(double x, double tail) {
  const double sq = std::sqrt(1.0 + x);
  const double eta = (sq - 1.0) / (sq + 1.0);
  // At x = 0 both eta and the tail are 0, and xi is 16 / 3.2 = 5.
  return 8.0 * (sq + 1.0) / (3.0 + 1.0 / (5.0 + eta + tail));
}

double Eta(double x) {
  const double sq = std::sqrt(1.0 + x);
  return (sq - 1.0) / (sq + 1.0);
}
}  // namespace

double QoAsLambertXi(double x, QoErr& err) {
  err = 0;
  const double eta = Eta(x);
  int32_t depth = 0;
  // With a first term below the tolerance the tail is left out altogether.
  if (std::fabs(XiTerm(1, eta)) >= kFracTol) depth = Depth(kXiMaxLevels, eta, XiTerm);
  return XiFrom(x, Tail(depth, eta, XiTerm));
}

double QoAsLambertXiN(double x, int32_t levels, QoErr& err) {
  err = 0;
  const double eta = Eta(x);
  return XiFrom(x, Tail(levels < 0 ? 0 : levels, eta, XiTerm));
}

double QoAsLambertK(double u, QoErr& err) {
  err = 0;
  int32_t depth = 0;
  // The limit of 21 levels is the leading term and ten pairs.
  if (std::fabs(KTerm(1, u)) >= kFracTol) depth = Depth(2 * kKMaxPairs + 1, u, KTerm);
  return (1.0 / 3.0) / (1.0 + Tail(depth, u, KTerm));
}

double QoAsLambertKN(double u, int32_t levels, QoErr& err) {
  err = 0;
  // the leading term and `levels` pairs below it
  const int32_t depth = levels < 0 ? 1 : 2 * levels + 1;
  return (1.0 / 3.0) / (1.0 + Tail(depth, u, KTerm));
}

int32_t QoAsLambert(const double* r1, const double* r2, double mu, int32_t mode, int32_t longWay,
                    double* flightTime, double* velocity, QoErr& err) {
  err = 0;
  if (!velocity || !flightTime) {
    err = QO_AS_ERR_GEOM_NULL_OUT;
    Post(err, __LINE__);
    return 0;
  }
  if (!r1 || !r2 || !(mu > 0.0) || (mode == QO_AS_LAMBERT_GIVEN_TIME && !(*flightTime > 0.0))) {
    // a zero or negative flight time has no arc; the iteration would divide by zero
    err = QO_AS_ERR_GEOM_NULL;
    Post(err, __LINE__);
    return 0;
  }
  QoErr e = 0;
  const double m1 = std::sqrt(r1[0] * r1[0] + r1[1] * r1[1] + r1[2] * r1[2]);
  const double m2 = std::sqrt(r2[0] * r2[0] + r2[1] * r2[1] + r2[2] * r2[2]);
  if (m1 < 1e-8 || m2 < 1e-8) {
    err = QO_AS_ERR_GEOM_SHORT_POS;
    Post(err, __LINE__);
    return 0;
  }
  const double cosT = (r1[0] * r2[0] + r1[1] * r2[1] + r1[2] * r2[2]) / (m1 * m2);
  const double dTheta = QoUtSafeAcos(cosT, e);
  const double d[3] = {r2[0] - r1[0], r2[1] - r1[1], r2[2] - r1[2]};
  const double c = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double s = 0.5 * (m1 + m2 + c);
  const double sinHalf = std::sin(0.5 * dTheta);

  double p = 0.0;
  int32_t passes = 1;
  QoErr status = 0;
  if (mode == QO_AS_LAMBERT_GIVEN_TIME) {
    const double t = *flightTime;
    // The square of lambda is 1 - c / s. Two unit radii at 90 degrees give c = 1.4142, s = 1.7071
    // and lambda = 0.4142.
    const double lambda = std::sqrt(m1 * m2) * std::cos(0.5 * dTheta) / s;
    const double opl = 1.0 + lambda;
    const double m = 8.0 * mu * t * t / (s * s * s * std::pow(opl, 6));
    const double l = std::pow((1.0 - lambda) / opl, 2);
    const double tq = std::tan(0.25 * dTheta);
    // x stands for the squared tangent of a quarter of the eccentric anomaly difference. The start
    // puts the transfer angle in its place, which is exact for a circular arc.
    double x = tq * tq;
    double y = 0.0;
    bool settled = false;
    for (passes = 1; passes <= kMaxPasses; ++passes) {
      const double xi = QoAsLambertXi(x, e);
      const double D = (4.0 * x + xi * (3.0 + x)) * (1.0 + 2.0 * x + l);
      const double h1 = (l + x) * (l + x) * (1.0 + 3.0 * x + xi) / D;
      const double h2 = m * (x - l + xi) / D;
      // B, u and K give the positive root of y^3 - (1 + h1) y^2 - h2 = 0 without a cubic solver.
      // With h2 = 0, K is 1/3 and y is 1 + h1.
      const double B = 27.0 * h2 / (4.0 * std::pow(1.0 + h1, 3));
      const double sqB = std::sqrt(1.0 + B);
      const double u = B / (2.0 * (sqB + 1.0));
      const double K = QoAsLambertK(u, e);
      y = (1.0 + h1) / 3.0 * (2.0 + sqB / (1.0 + 2.0 * u * K * K));
      // The larger root of (l + x)(1 + x) = m / y^2, which closes the loop from y back to x.
      const double xNew = std::sqrt(0.25 * (1.0 - l) * (1.0 - l) + m / (y * y)) - 0.5 * (1.0 + l);
      // Near x = 0, a parabolic arc, the change is scaled by 1e-10 instead of xNew, which may be
      // zero.
      const double change = std::fabs(xNew) <= 1e-10 ? (xNew - x) * 1e10 : (xNew - x) / xNew;
      x = xNew;
      if (std::fabs(change) <= 1e-10) {
        settled = true;
        break;
      }
    }
    if (!settled) {
      // the last pass's arc is still written, so a caller can see what was reached
      passes = kMaxPasses;
      status = QO_AS_ERR_ITER_LIMIT;
    }
    p = 2.0 * m1 * m2 * y * y * (1.0 + x) * (1.0 + x) * sinHalf * sinHalf / (m * s * opl * opl);
  } else {
    double a;
    if (mode == QO_AS_LAMBERT_MIN_ENERGY) {
      a = 0.5 * s;
      p = m1 * m2 * (1.0 - cosT) / c;
    } else {
      a = 0.5 * (m1 + m2);
      const double ecc = std::fabs(m2 - m1) / c;
      p = (1.0 - ecc * ecc) * a;
    }
    // Lagrange's time equation. Least energy has s / (2a) = 1, so alpha is pi; the clamps keep
    // rounding from pushing a root or arcsine out of its domain.
    const double alpha = 2.0 * std::asin(std::sqrt(std::fmin(1.0, s / (2.0 * a))));
    const double beta = 2.0 * std::asin(std::sqrt(std::fmax(0.0, (s - c) / (2.0 * a))));
    const double root = std::sqrt(a * a * a / mu);
    double t = root * (alpha - beta - (std::sin(alpha) - std::sin(beta)));
    // The long way covers the rest of the same ellipse, so its time is the full period less the
    // short one.
    if (longWay) t = 2.0 * kPi * root - t;
    *flightTime = t;
  }

  // opposite or coincident directions leave the plane of the arc undefined
  if (std::fabs(dTheta - kPi) <= 1e-8 || dTheta <= 1e-8 || !(p > 0.0) || !std::isfinite(p)) {
    // In modes 1 and 2 the flight time has already been written here. Coincident points make p 0/0
    // in those modes, which the test on p catches too.
    err = QO_AS_ERR_LAMBERT_PLANE;
    Post(err, __LINE__);
    return 0;
  }
  // On a unit circle with mu = 1 and a 90 degree arc, p = 1 gives f = 0 and g = 1, so the velocity
  // equals r2.
  const double f = 1.0 - m2 * (1.0 - cosT) / p;
  const double g = m1 * m2 * std::sin(dTheta) / std::sqrt(mu * p);
  const double sign = longWay ? -1.0 : 1.0;
  for (int k = 0; k < 3; ++k) velocity[k] = sign * (r2[k] - f * r1[k]) / g;
  if (status) {
    err = status;
    Post(err, __LINE__);
    return 0;
  }
  return passes;
}
