/*
 * Turns attitudes held as quaternions, with q1 to q3 the vector part and q4 the scalar, into
 * matrices and axis-angle form, and builds them from matrices and from vectors before and after a
 * turn. One sign convention runs through it: the row-by-row matrix of a quaternion built from a
 * and b carries a onto b, and in a product the right factor acts first. The vector-pair,
 * angular-rate and slew-rate routines are put together from the simpler ones, so a change of sign
 * or order in the product or the matrix reaches them all. No state is kept between calls.
 */
#include "astro/bodies/QoAsQuat.h"

#include <cmath>
#include <vector>

#include "astro/bodies/QoAsCentBody.h"
#include "math/QoUtVector.h"

namespace {

// For unit quaternions the size of this is the cosine of half the turn between them; a negative
// value means they lie on opposite signs of the same kind of attitude.
double Dot4(const QoTAsQuat& a, const QoTAsQuat& b) {
  return a.q1 * b.q1 + a.q2 * b.q2 + a.q3 * b.q3 + a.q4 * b.q4;
}

// Axis and angle without argument checks.
void AxisAngle(const QoTAsQuat& q, double* angle, double* axis) {
  // Rounding can push q4 just past 1, where acos would give NaN.
  double c = q.q4 > 1.0 ? 1.0 : (q.q4 < -1.0 ? -1.0 : q.q4);
  double h = std::acos(c);
  double v[3] = {q.q1, q.q2, q.q3};
  // q and -q are the same attitude, so the vector is reversed and the supplement taken, which
  // keeps the full angle within 0 to pi. With q4 = -0.5, h goes from 120 to 60 degrees and the
  // angle is 120.
  if (h > M_PI / 2) {
    v[0] = -v[0], v[1] = -v[1], v[2] = -v[2];
    h = M_PI - h;
  }
  double s = std::sin(h);
  // After the fold a tiny sine can only mean almost no turn, which has no axis of its own; z
  // stands in.
  if (s > 1e-12) {
    QoErr e;
    for (double& x : v) x /= s;
    QoUtVecNormalize(v, e);
    axis[0] = v[0], axis[1] = v[1], axis[2] = v[2];
  } else {
    axis[0] = 0, axis[1] = 0, axis[2] = 1;
  }
  *angle = 2 * h;
}

// The result is gathered in a local first, so out may be the same object as a or b.
void Product(const QoTAsQuat& a, const QoTAsQuat& b, QoTAsQuat& out) {
  // vector part a4 b + b4 a - a x b, scalar a4 b4 - a . b
  QoTAsQuat r;
  r.q1 = a.q4 * b.q1 + b.q4 * a.q1 - (a.q2 * b.q3 - a.q3 * b.q2);
  r.q2 = a.q4 * b.q2 + b.q4 * a.q2 - (a.q3 * b.q1 - a.q1 * b.q3);
  r.q3 = a.q4 * b.q3 + b.q4 * a.q3 - (a.q1 * b.q2 - a.q2 * b.q1);
  r.q4 = a.q4 * b.q4 - (a.q1 * b.q1 + a.q2 * b.q2 + a.q3 * b.q3);
  out = r;
}

// Index i with x between v[i] and v[i+1] in either order; 0 when none.
int32_t Bracket(double x, const double* v, int32_t n) {
  // The values need not be sorted; the first pair that encloses x wins. The index is at most n -
  // 2, so i + 1 stays a valid element when n is at least 2.
  for (int32_t i = 0; i + 1 < n; ++i) {
    if ((v[i] <= x && x <= v[i + 1]) || (v[i + 1] <= x && x <= v[i])) return i;
  }
  return 0;
}

// Lagrange polynomial through (xs[i], ys[i]), i = 0..order, at x.
double Lagrange(double x, const double* xs, const double* ys, int32_t order) {
  double sum = 0.0;
  for (int32_t i = 0; i <= order; ++i) {
    double term = ys[i];
    for (int32_t j = 0; j <= order; ++j) {
      // Equal abscissae would divide by zero, so their factor is left out. With points (0, 10) and
      // (2, 20), x = 1 gives 5 + 10 = 15.
      if (j != i && xs[i] != xs[j]) term *= (x - xs[j]) / (xs[i] - xs[j]);
    }
    sum += term;
  }
  return sum;
}

}  // namespace

void QoAsQuatToMtx(const QoTAsQuat* qp, double* m, QoErr& err) {
  err = 0;
  if (!qp) return void(err = QO_ERR_NULL_ARG);
  if (!m) return void(err = QO_ERR_NULL_OUT);
  const QoTAsQuat& q = *qp;
  double a = q.q1, b = q.q2, c = q.q3, d = q.q4;
  // The input is not normalized, so a quaternion off unit length scales the whole matrix by its
  // squared norm. A quarter turn about z, (0, 0, 0.707, 0.707), gives m[1] = 1 and m[3] = -1.
  m[0] = a * a - b * b - c * c + d * d;
  m[1] = 2 * (a * b + c * d);
  m[2] = 2 * (a * c - b * d);
  m[3] = 2 * (a * b - c * d);
  m[4] = -a * a + b * b - c * c + d * d;
  m[5] = 2 * (b * c + a * d);
  m[6] = 2 * (a * c + b * d);
  m[7] = 2 * (b * c - a * d);
  m[8] = -a * a - b * b + c * c + d * d;
}

void QoAsMtxToQuat(const double* A, QoTAsQuat* q, QoErr& err) {
  err = 0;
  if (!A) return void(err = QO_ERR_NULL_ARG);
  if (!q) return void(err = QO_ERR_NULL_OUT);
  // For a rotation matrix, the largest of the trace and the three diagonal elements marks the
  // largest quaternion component. That component is at least one half, so dividing by it stays
  // accurate. The diagonal (1, -1, -1) has trace -1, picks case 1 and gives q1 = 1.
  double T = A[0] + A[4] + A[8];
  int which = 0;
  double best = T;
  if (A[0] > best) which = 1, best = A[0];
  if (A[4] > best) which = 2, best = A[4];
  if (A[8] > best) which = 3, best = A[8];
  if (which == 0) {
    q->q4 = std::sqrt(1 + T) / 2;
    double d = 1 / (4 * q->q4);
    q->q1 = (A[5] - A[7]) * d;
    q->q2 = (A[6] - A[2]) * d;
    q->q3 = (A[1] - A[3]) * d;
    return;
  }
  // Pivot on the largest diagonal element; flip signs so that q4 >= 0.
  double piv, d, q4;
  if (which == 1) {
    piv = std::sqrt(1 + A[0] - A[4] - A[8]) / 2;
    d = 1 / (4 * piv);
    q4 = (A[5] - A[7]) * d;
    // Turning piv and d together reverses all the components, which leaves the attitude unchanged.
    if (q4 < 0) q4 = -q4, piv = -piv, d = -d;
    q->q1 = piv, q->q4 = q4;
    q->q2 = (A[1] + A[3]) * d;
    q->q3 = (A[6] + A[2]) * d;
  } else if (which == 2) {
    piv = std::sqrt(1 + A[4] - A[0] - A[8]) / 2;
    d = 1 / (4 * piv);
    q4 = (A[6] - A[2]) * d;
    if (q4 < 0) q4 = -q4, piv = -piv, d = -d;
    q->q2 = piv, q->q4 = q4;
    q->q1 = (A[1] + A[3]) * d;
    q->q3 = (A[5] + A[7]) * d;
  } else {
    piv = std::sqrt(1 + A[8] - A[0] - A[4]) / 2;
    d = 1 / (4 * piv);
    q4 = (A[1] - A[3]) * d;
    if (q4 < 0) q4 = -q4, piv = -piv, d = -d;
    q->q3 = piv, q->q4 = q4;
    q->q1 = (A[6] + A[2]) * d;
    q->q2 = (A[5] + A[7]) * d;
  }
}

double QoAsQuatNorm(const QoTAsQuat* q, QoErr& err) {
  err = 0;
  if (!q) return err = QO_AS_ERR_NULL_ARG, 0.0;
  return std::sqrt(Dot4(*q, *q));
}

double QoAsQuatNormalize(QoTAsQuat* q, QoErr& err) {
  // The value returned is the length before scaling.
  double n = QoAsQuatNorm(q, err);
  if (err) return 0.0;
  // A zero quaternion carries no attitude; it is left as it is.
  if (n > 0) {
    q->q1 /= n, q->q2 /= n, q->q3 /= n, q->q4 /= n;
  }
  return n;
}

void QoAsQuatMult(const QoTAsQuat* a, const QoTAsQuat* b, QoTAsQuat* out, QoErr& err) {
  err = 0;
  if (!a || !b) return void(err = QO_ERR_NULL_ARG);
  if (!out) return void(err = QO_ERR_NULL_OUT);
  Product(*a, *b, *out);
  QoErr e;
  // Scaling back to unit length keeps rounding from building up over a chain of products.
  QoAsQuatNormalize(out, e);
}

void QoAsQuatSlerp(double t, int32_t n, const QoTAsQuat* q0, const QoTAsQuat* q1, QoTAsQuat* out,
                   QoErr& err) {
  err = 0;
  if (!q0 || !q1) return void(err = QO_ERR_NULL_ARG);
  if (!out) return void(err = QO_ERR_NULL_OUT);
  double c = Dot4(*q0, *q1);
  double w0, w1;
  // Nearly equal attitudes make sin w vanish, so plain linear weights replace the sines and n has
  // no effect. This branch also takes a dot product rounded above 1, which acos could not.
  if (1 - std::fabs(c) >= 1e-10) {
    // Each step of n adds pi to the quaternion angle, one more full turn of the attitude, and t =
    // 1 still ends at q1 up to sign. With w = 45 degrees, n = 0 and t = 0.5 both weights are
    // 0.541.
    double w = std::acos(std::fabs(c)), s = std::sin(w), f = (w + n * M_PI) * t;
    w1 = std::sin(f) / s;
    w0 = std::sin(w - f) / s;
  } else {
    w0 = 1 - t;
    w1 = t;
  }
  // The angle came from the absolute dot product, so q1 must be taken with the sign nearer to q0
  // to follow the shorter way.
  if (c < 0) w1 = -w1;
  QoTAsQuat r{w1 * q1->q1 + w0 * q0->q1, w1 * q1->q2 + w0 * q0->q2, w1 * q1->q3 + w0 * q0->q3,
              w1 * q1->q4 + w0 * q0->q4};
  *out = r;
}

void QoAsQuatToAxisAngle(const QoTAsQuat* q, double* angle, double* axis, QoErr& err) {
  err = 0;
  if (!q) return void(err = QO_ERR_NULL_ARG);
  if (!angle || !axis) return void(err = QO_ERR_NULL_OUT);
  AxisAngle(*q, angle, axis);
}

void QoAsQuatAngVel(const QoTAsQuat* q0, const QoTAsQuat* q1, double dt, double* axis, double* rate,
                    QoErr& err) {
  err = 0;
  if (!q0 || !q1 || dt <= 0) return void(err = QO_ERR_NULL_ARG);
  if (!axis || !rate) return void(err = QO_ERR_NULL_OUT);
  // For a unit quaternion the conjugate is the inverse, so the product is the turn that leads from
  // q0 to q1. Its angle is at most pi, so a motion of more than half a turn within dt is reported
  // as the shorter one.
  QoTAsQuat conj{-q0->q1, -q0->q2, -q0->q3, q0->q4}, r;
  Product(*q1, conj, r);
  double angle;
  AxisAngle(r, &angle, axis);
  *rate = angle / dt;
}

void QoAsQuatFromVecToVec(const double* a, const double* b, QoTAsQuat* q, QoErr& err) {
  err = 0;
  if (!a || !b) return void(err = QO_ERR_NULL_ARG);
  if (!q) return void(err = QO_ERR_NULL_OUT);
  QoErr e;
  double n[3];
  QoUtVecCross(a, b, n, e);
  QoUtVecNormalize(n, e);
  // Parallel vectors have no cross product to serve as axis; the cases below handle them.
  if (e == 0) {
    double t = QoUtVecAngle(a, b, e);
    double s = std::sin(t / 2);
    *q = {-s * n[0], -s * n[1], -s * n[2], std::cos(t / 2)};
    return;
  }
  if (QoUtVecDot(a, b, e) >= 0) {
    *q = {0, 0, 0, 1};
    return;
  }
  // For opposite vectors a half turn about an axis perpendicular to a will do, and the scalar part
  // is 0. For a = (1, 0, 0), u is (0, 5, -11) and the axis lies along (0, 11, 5). The quaternion
  // is written even though err is set.
  double u[3] = {3 * a[2] + 2 * a[1], 5 * a[0] - 7 * a[2], 13 * a[1] - 11 * a[0]};
  QoUtVecCross(a, u, n, e);
  QoUtVecNormalize(n, e);
  *q = {n[0], n[1], n[2], 0};
  err = QO_AS_ERR_OPPOSITE;
}

void QoAsQuatFromVecPair(const double* a, const double* b, const double* c, const double* d,
                         QoTAsQuat* q, QoErr& err) {
  err = 0;
  if (!a || !b) return void(err = QO_ERR_NULL_ARG);
  if (!q) return void(err = QO_ERR_NULL_OUT);
  QoTAsQuat first;
  QoErr e;
  QoAsQuatFromVecToVec(a, b, &first, e);
  if (!c || !d) {
    *q = first;
    return;
  }
  // Removing the parts along a and b leaves only what a turn about b can align, so a still lands
  // on b exactly while c comes as near to d as it can.
  double ka = QoUtVecDot(a, c, e) / QoUtVecDot(a, a, e);
  double kb = QoUtVecDot(b, d, e) / QoUtVecDot(b, b, e);
  double cp[3], dp[3], cpp[3], m[9];
  for (int i = 0; i < 3; ++i) cp[i] = c[i] - ka * a[i], dp[i] = d[i] - kb * b[i];
  QoAsQuatToMtx(&first, m, e);
  QoUtMatVecMult(m, cp, cpp, e);
  QoTAsQuat second;
  QoAsQuatFromVecToVec(cpp, dp, &second, e);
  // The axis chosen for opposite vectors is arbitrary and could tip b away, so the half turn is
  // made about b itself.
  if (e == QO_AS_ERR_OPPOSITE) {
    double bm = QoUtVecMag(b, e);
    second = {b[0] / bm, b[1] / bm, b[2] / bm, 0};
  }
  QoAsQuatMult(&second, &first, q, e);
}

void QoAsQuatFromVecTriples(const double* a, const double* b, const double* c, const double* d,
                            const double* e, const double* f, QoTAsQuat* q, QoErr& err) {
  bool ad = a && d, be = b && e, cf = c && f;
  if (ad + be + cf < 2) return void(err = QO_ERR_NULL_ARG);
  if (!q) return void(err = QO_ERR_NULL_OUT);
  auto diff = [](const double* x, const double* y, double* out) {
    for (int i = 0; i < 3; ++i) out[i] = x[i] - y[i];
  };
  double u[3], v[3], n[3];
  // A rotation changes a vector only at right angles to its axis, so the cross product of two
  // differences lies along the axis. When all three pairs are given, only the first two are used.
  if (ad && be) {
    diff(a, d, u), diff(b, e, v);
  } else if (ad) {
    diff(c, f, u), diff(a, d, v);
  } else {
    diff(b, e, u), diff(c, f, v);
  }
  QoErr s;
  QoUtVecCross(u, v, n, s);
  if (QoUtVecMag(n, s) < 1e-13) {
    *q = {0, 0, 0, 1};
    return;
  }
  QoUtVecUnitCross(u, v, n, s);
  // Both vectors of the pair are reduced by the before vector's component along
  // the axis, which a rotation about that axis keeps.
  const double* x = ad ? a : b;
  const double* y = ad ? d : e;
  double k = QoUtVecDot(x, n, s);
  double xr[3], yr[3], xy[3];
  for (int i = 0; i < 3; ++i) xr[i] = x[i] - k * n[i], yr[i] = y[i] - k * n[i];
  double t = QoUtVecAngle(xr, yr, s);
  // The axis comes out of the difference vectors with either sign; the turn is
  // the one that carries the before vector onto the after vector.
  QoUtVecCross(xr, yr, xy, s);
  if (QoUtVecDot(xy, n, s) < 0) t = -t;
  // Example: x going to y and y to -x gives differences (1, -1, 0) and (1, 1, 0), the axis z, an
  // angle of 90 degrees and the quaternion (0, 0, -0.707, 0.707).
  double sn = std::sin(t / 2);
  *q = {-sn * n[0], -sn * n[1], -sn * n[2], std::cos(t / 2)};
  err = 0;
}

void QoAsQuatAtSlewRate(const QoTAsQuat* samples, const QoTAsQuat* ref, const double* times,
                        int32_t n, double refTime, double lowRate, double highRate,
                        double wantedRate, int32_t order, double* axis, double* rate, double* time,
                        QoTAsQuat* out, QoErr& err) {
  if (!samples || !ref || !times || n <= 0) return void(err = QO_ERR_NULL_ARG);
  if (!axis || !rate || !time || !out) return void(err = QO_ERR_NULL_OUT);
  std::vector<double> rates(static_cast<size_t>(n));
  double hi = 0.0, lo = 1e30;
  QoErr e;
  for (int32_t i = 0; i < n; ++i) {
    double ang = 2 * QoUtSafeAcos(Dot4(samples[i], *ref), e);
    // An angle over half a turn is replaced by the shorter way round: a dot product of -0.5 gives
    // 240 degrees, taken as 120.
    if (ang > M_PI) ang = 2 * M_PI - ang;
    double dt = std::fabs(refTime - times[i]);
    // A sample at the reference time itself turns without limit.
    rates[i] = dt > 0 ? ang / dt : (ang > 0 ? 1e30 : 0.0);
    if (rates[i] > hi) hi = rates[i];
    if (rates[i] < lo) lo = rates[i];
  }
  // Held within the rates found, so that some neighbouring pair of samples encloses it.
  double r = wantedRate;
  if (r > hi) r = hi;
  if (r < lo) r = lo;
  err = 0;
  if (n < 2) {
    *out = samples[0];
    *time = times[0];
  } else {
    // The time is interpolated as a function of the rate, through m + 1 samples around the
    // bracket, moved to stay inside the array. With n = 5, m = 3 and k = 3 the start goes from 2
    // to 1, using samples 1 to 4.
    int32_t m = order < 1 ? 1 : order;
    if (n < m + 1) m = n - 1;
    int32_t k = Bracket(r, rates.data(), n);
    int32_t s = k - m / 2;
    if (s < 0) s = 0;
    if (s > n - m - 1) s = n - m - 1;
    *time = Lagrange(r, rates.data() + s, times + s, m);
    // The attitude comes from the enclosing pair alone; samples at equal times give the first of
    // them.
    double span = times[k + 1] - times[k];
    double frac = span != 0 ? (*time - times[k]) / span : 0.0;
    QoAsQuatSlerp(frac, 0, &samples[k], &samples[k + 1], out, e);
  }
  // The rate is worked out again from the interpolated attitude, so it can differ from the wanted
  // one. A time equal to refTime is refused there and falls to the defaults below.
  QoAsQuatAngVel(out, ref, std::fabs(refTime - *time), axis, rate, e);
  if (e) {
    axis[0] = 0, axis[1] = 0, axis[2] = 1;
    *rate = 0.0;
  }
  // The outputs stay filled in when the rate is outside the limits; only the code tells the
  // caller.
  if (*rate < lowRate || *rate > highRate) err = 43;
}
