/*
 * Converts between rotation matrices, quaternions and three-angle attitudes, and integrates the
 * rotation of a rigid body under an optional torque. Two angle conventions stand side by side: the
 * yaw-pitch-roll routines find an angle by its axis, the Euler routines by its place in the
 * sequence. The code is read differently too: QoAsMtxToEuler takes 123 as the product Rx Ry Rz,
 * while QoAsEulerRotMtx and QoAsMtxToEulerAny take it as Rz Ry Rx, first digit applied first. The
 * integration runs a seven-number state, quaternion then body rate, through QoAsAttitudeDeriv and
 * splits the stored points into separate arrays.
 */
#include "astro/bodies/QoAsAttitude.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtInteg.h"
#include "math/QoUtVector.h"

namespace {

constexpr const char* kSource = "QoAsAttitude";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// Takes the sine or cosine of the middle angle. The tolerance of 1e-9 on it means an angle within
// about 4.5e-5 rad of the singular position, and a value that rounding pushed slightly past 1
// still counts.
bool GimbalLock(double x) { return std::fabs(std::fabs(x) - 1) <= 1e-9; }

// The three axis digits of a sequence code (1 x, 2 y, 3 z), as 0-based indices.
void Digits(int32_t code, int* d) {
  // Code 321 gives 2, 1, 0. A digit 0 gives -1, for which AxisRot returns the identity.
  d[0] = code / 100 % 10 - 1;
  d[1] = code / 10 % 10 - 1;
  d[2] = code % 10 - 1;
}

// Permutations of the three axes only, so each of yaw, pitch and roll is used exactly once.
bool IsYprCode(int32_t code) {
  switch (code) {
    case 123:
    case 132:
    case 213:
    case 231:
    case 312:
    case 321:
      return true;
    default:
      return false;
  }
}

void AxisRot(int axis, double t, double* m) {
  QoErr e;
  if (axis == 0)
    QoUtMatRotX(t, m, e);
  else if (axis == 1)
    QoUtMatRotY(t, m, e);
  else if (axis == 2)
    QoUtMatRotZ(t, m, e);
  else
    QoUtMatIdentity(m, e);
}

// Signed angle about unit axis e from v to w, both taken in the plane normal to e.
double AngleAbout(int axis, const double* v, const double* w) {
  // Zeroing the axis component projects both vectors; the lengths cancel in atan2, so they need
  // not be unit. For axis 2, (1,0,5) and (0,1,5) give cross 1 and dot 0, hence +90 degrees.
  double vp[3] = {v[0], v[1], v[2]}, wp[3] = {w[0], w[1], w[2]};
  vp[axis] = 0, wp[axis] = 0;
  double c[3];
  QoErr e;
  QoUtVecCross(vp, wp, c, e);
  return std::atan2(c[axis], QoUtVecDot(vp, wp, e));
}

}  // namespace

bool QoAsIsEulerSequence(int32_t code) {
  switch (code) {
    case 121:
    case 123:
    case 131:
    case 132:
    case 212:
    case 213:
    case 231:
    case 232:
    case 312:
    case 313:
    case 321:
    case 323:
      return true;
    default:
      return false;
  }
}

// Decomposes a, or a times b when b is given. The angle of the middle digit comes from an arcsine
// and so stays within 90 degrees of zero; the other two come from quotients of elements sharing
// its cosine. At gimbal lock only their combination is defined, so the angle of the last digit is
// set to 0 and the first takes the whole turn.
void QoAsMtxToEuler(const double* a, const double* b, int32_t code, double* out, QoErr& err) {
  err = 0;
  if (!a) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!out) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  double M[9];
  if (b)
    QoUtMatMult(a, b, M, err);
  else
    memcpy(M, a, sizeof M);
  // Indices here are 1-based, row first, over the row-major array.
  auto m = [&](int r, int c) { return M[3 * (r - 1) + (c - 1)]; };
  QoErr e;
  auto asin_ = [&](double x) { return QoUtSafeAsin(x, e); };
  auto atan2_ = [&](double y, double x) { return QoUtSafeAtan2(y, x, e); };
  double yaw, pitch, roll, x;
  switch (code) {
    case 123:
      // A pure yaw of 90 degrees has m(1,1) = 0, m(1,2) = 1 and m(1,3) = 0, so pitch is 0 and yaw
      // is atan2(1, 0) = 90 degrees.
      x = -m(1, 3), pitch = asin_(x);
      if (GimbalLock(x))
        yaw = 0, roll = atan2_(-m(3, 2), m(2, 2));
      else
        yaw = atan2_(m(1, 2), m(1, 1)), roll = atan2_(m(2, 3), m(3, 3));
      break;
    case 132:
      x = m(1, 2), yaw = asin_(x);
      if (GimbalLock(x))
        pitch = 0, roll = atan2_(m(2, 3), m(3, 3));
      else
        pitch = atan2_(-m(1, 3), m(1, 1)), roll = atan2_(-m(3, 2), m(2, 2));
      break;
    case 213:
      x = m(2, 3), roll = asin_(x);
      if (GimbalLock(x))
        yaw = 0, pitch = atan2_(m(3, 1), m(1, 1));
      else
        yaw = atan2_(-m(2, 1), m(2, 2)), pitch = atan2_(-m(1, 3), m(3, 3));
      break;
    case 231:
      x = -m(2, 1), yaw = asin_(x);
      if (GimbalLock(x))
        roll = 0, pitch = atan2_(-m(1, 3), m(3, 3));
      else
        roll = atan2_(m(2, 3), m(2, 2)), pitch = atan2_(m(3, 1), m(1, 1));
      break;
    case 312:
      x = -m(3, 2), roll = asin_(x);
      if (GimbalLock(x))
        pitch = 0, yaw = atan2_(-m(2, 1), m(1, 1));
      else
        pitch = atan2_(m(3, 1), m(3, 3)), yaw = atan2_(m(1, 2), m(2, 2));
      break;
    case 321:
      x = m(3, 1), pitch = asin_(x);
      if (GimbalLock(x))
        roll = 0, yaw = atan2_(m(1, 2), m(2, 2));
      else
        yaw = atan2_(-m(2, 1), m(1, 1)), roll = atan2_(-m(3, 2), m(3, 3));
      break;
    default:
      // The code is refused without a posted message, and out keeps its old contents.
      err = QO_AS_ERR_BAD_SEQUENCE;
      return;
  }
  out[0] = yaw, out[1] = pitch, out[2] = roll;
}

void QoAsEulerToQuat(const double* base, const double* angles, int32_t code, QoTAsQuat* q,
                     QoErr& err) {
  err = 0;
  if (!angles) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!q) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  // Other codes would pick an angle twice and drop another.
  if (!IsYprCode(code)) {
    err = QO_AS_ERR_BAD_SEQUENCE;
    return;
  }
  int d[3];
  Digits(code, d);
  QoTAsQuat part[3];
  for (int k = 0; k < 3; ++k) {
    int axis = d[k];
    // angle about x is roll (index 2), about y pitch (1), about z yaw (0)
    double t = angles[2 - axis];
    // The turn axis is a column of base, or a coordinate axis without one. Base columns must be
    // unit vectors, or the partial quaternion is not of unit length.
    double col[3] = {1, 0, 0};
    if (base)
      col[0] = base[axis], col[1] = base[3 + axis], col[2] = base[6 + axis];
    else
      col[0] = axis == 0, col[1] = axis == 1, col[2] = axis == 2;
    double s = std::sin(t / 2);
    // Vector part first, scalar last: a yaw of 90 degrees without a base gives (0, 0, 0.7071,
    // 0.7071).
    part[k] = {col[0] * s, col[1] * s, col[2] * s, std::cos(t / 2)};
  }
  QoTAsQuat tmp;
  QoAsQuatMult(&part[0], &part[1], &tmp, err);
  if (!err) QoAsQuatMult(&tmp, &part[2], q, err);
}

void QoAsEulerToMtx(const double* base, const double* angles, int32_t code, double* m, QoErr& err) {
  err = 0;
  if (!m) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  // A null angles pointer or a bad code is caught by QoAsEulerToQuat, and m is then not written.
  QoTAsQuat q;
  QoAsEulerToQuat(base, angles, code, &q, err);
  if (!err) QoAsQuatToMtx(&q, m, err);
}

void QoAsEulerRotMtx(const double* angles, int32_t code, double* m, QoErr& err) {
  err = 0;
  if (!angles) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!m) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  // The code is not checked against QoAsIsEulerSequence here; a digit outside 1 to 3 makes its
  // angle count for nothing.
  int d[3];
  Digits(code, d);
  double r1[9], r2[9], r3[9], tmp[9];
  AxisRot(d[0], angles[0], r1);
  AxisRot(d[1], angles[1], r2);
  AxisRot(d[2], angles[2], r3);
  // The product is R3 R2 R1, so the first angle acts first on a column vector.
  QoUtMatMult(r2, r1, tmp, err);
  QoUtMatMult(r3, tmp, m, err);
}

void QoAsEulerRotQuat(const double* angles, int32_t code, QoTAsQuat* q, QoErr& err) {
  double m[9];
  QoAsEulerRotMtx(angles, code, m, err);
  if (err) return;
  if (!q) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  QoAsMtxToQuat(m, q, err);
}

// Inverse of QoAsEulerRotMtx. It solves the middle angle from one matrix element, then finds the
// outer two as angles between vectors, which serves all twelve sequences without a case for each.
void QoAsMtxToEulerAny(const double* M, int32_t code, double* out, QoErr& err) {
  err = 0;
  if (!M) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!out) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  if (!QoAsIsEulerSequence(code)) {
    err = QO_AS_ERR_BAD_SEQUENCE;
    return;
  }
  int d[3];
  Digits(code, d);
  int i = d[0], j = d[1], k = d[2];
  QoErr e;
  double t2, x;
  if (i == k) {
    // With a repeated axis, as in 313, the diagonal element is cos(t2), so t2 lies in 0 to pi and
    // lock is at either end.
    x = M[4 * i];
    t2 = QoUtSafeAcos(x, e);
  } else {
    // M[k][i] = +-sin(t2), the sign being that of the permutation (i, j, k).
    double sign = ((j - i + 3) % 3 == 1) ? 1.0 : -1.0;
    // For 123 the element is M[6] with sign +1; for 321 it is M[2] with sign -1. Here t2 lies
    // within 90 degrees of zero.
    x = sign * M[3 * k + i];
    t2 = QoUtSafeAsin(x, e);
  }
  double r2[9];
  AxisRot(j, t2, r2);
  if (GimbalLock(x)) {
    // t3 = 0: M = R_j(t2) R_i(t1), so R_j(t2)^T M is the rotation about axis i.
    double r1[9], rt[9];
    QoUtMatTranspose(r2, rt, e);
    QoUtMatMult(rt, M, r1, e);
    int a = (i + 1) % 3, b = (i + 2) % 3;
    out[0] = std::atan2(r1[3 * a + b], r1[3 * a + a]);
    out[1] = t2;
    out[2] = 0.0;
    return;
  }
  // Row k of M is R_i(t1)^T R_j(t2)^T e_k: t1 turns R_j(t2)^T e_k onto it about axis i.
  double ek[3] = {0, 0, 0}, ei[3] = {0, 0, 0}, v[3], u[3];
  ek[k] = 1, ei[i] = 1;
  QoUtMatTransVecMult(ek, r2, v, e);
  out[0] = AngleAbout(i, v, M + 3 * k);
  // Column i of M is R_k(t3) R_j(t2) e_i; R_k(t3) turns vectors by -t3 about axis k.
  QoUtMatVecMult(r2, ei, u, e);
  double col[3] = {M[i], M[3 + i], M[6 + i]};
  out[1] = t2;
  out[2] = -AngleAbout(k, u, col);
}

// Integration

int32_t QoAsAttitudeDeriv(double t, const double* y, void* data, double* dy) {
  auto* ctx = static_cast<QoTAsAttitudeCtx*>(data);
  // The integrator's intermediate states drift off unit length, so the kinematics and the torque
  // callback get a normalised copy. The quaternion must not be zero.
  double n = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2] + y[3] * y[3]);
  QoTAsQuat q{y[0] / n, y[1] / n, y[2] / n, y[3] / n};
  const double* w = y + 4;
  double qv[3] = {q.q1, q.q2, q.q3}, wxq[3];
  QoErr e;
  QoUtVecCross(w, qv, wxq, e);
  // At the identity attitude with a rate of 0.1 about z this gives (0, 0, 0.05), and the scalar
  // part has derivative 0.
  for (int i = 0; i < 3; ++i) dy[i] = 0.5 * (q.q4 * w[i] - wxq[i]);
  dy[3] = -0.5 * QoUtVecDot(w, qv, e);
  double Iw[3], h[3], torque[3] = {0, 0, 0};
  QoUtMatVecMult(ctx->inertia, w, Iw, e);
  QoUtVecCross(Iw, w, h, e);
  if (ctx->torque) ctx->torque(t, &q, w, ctx->torqueData, torque);
  for (int i = 0; i < 3; ++i) h[i] += torque[i];
  QoUtMatVecMult(ctx->inverse, h, dy + 4, e);
  return 0;
}

void QoAsAttitudeNormalizeState(double* y) {
  double n = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2] + y[3] * y[3]);
  // A zero quaternion is left as it is instead of being divided by zero; the rates are not
  // touched.
  if (n > 0)
    for (int i = 0; i < 4; ++i) y[i] /= n;
}

void QoAsAttitudeIntegrate(double start, double stop, double step, double epoch,
                           const QoTAsQuat* q0, const double* w0, const double* inertia,
                           QoTAsTorqueFn torque, void* torqueData, int32_t* count, double** times,
                           QoTAsQuat** quats, double** rates, QoErr& err) {
  if (!q0 || !w0 || !inertia) return void(err = QO_ERR_NULL_ARG);
  if (!count || !times || !quats) return void(err = QO_ERR_NULL_OUT);
  QoTAsAttitudeCtx ctx{};
  memcpy(ctx.inertia, inertia, sizeof ctx.inertia);
  QoErr e;
  QoUtMatInvert(inertia, ctx.inverse, e);
  // A singular inertia matrix has no motion to integrate.
  if (e) {
    err = e;
    return;
  }
  ctx.torque = torque;
  ctx.torqueData = torqueData;
  // The caller's q0 may be of any nonzero length; it stays unchanged because the state is a copy.
  double y0[7] = {q0->q1, q0->q2, q0->q3, q0->q4, w0[0], w0[1], w0[2]};
  QoAsAttitudeNormalizeState(y0);
  double* t = nullptr;
  double* states = nullptr;
  // The context lives on this stack frame, which is enough because the derivative is called only
  // during the integration.
  int32_t n = QoUtIntegRKF78(epoch, y0, 7, QoAsAttitudeDeriv, &ctx, nullptr, 1, 1e-14, start, stop,
                             step, &t, &states, e);
  QoErr ae;
  auto* q = n > 0 ? static_cast<QoTAsQuat*>(QoMMemAlloc(n, sizeof(QoTAsQuat), ae)) : nullptr;
  double* w =
      (n > 0 && rates) ? static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), ae)) : nullptr;
  // Nothing has been handed to the caller yet, so every array is released here and the outputs
  // stay untouched.
  if (n > 0 && (!q || (rates && !w))) {
    QoMMemFree(q, ae), QoMMemFree(w, ae), QoMMemFree(t, ae), QoMMemFree(states, ae);
    err = QO_ERR_NO_MEMORY;
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    // Each stored point takes seven doubles: four of quaternion, renormalised before the copy,
    // then three of rate.
    double* s = states + 7 * i;
    QoAsAttitudeNormalizeState(s);
    q[i] = {s[0], s[1], s[2], s[3]};
    if (w) memcpy(w + 3 * i, s + 4, 3 * sizeof(double));
  }
  QoMMemFree(states, ae);
  *count = n;
  *times = t;
  *quats = q;
  if (rates) *rates = w;
  // The points stored before an integrator failure are kept and the failure told.
  if (e) err = e;
}
