// Quaternions, three-angle attitudes and the attitude integration.
#include <gtest/gtest.h>

#include <cmath>

#include "astro/bodies/QoAsAttitude.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsQuat.h"
#include "core/QoMMem.h"
#include "math/QoUtVector.h"

namespace {

// The flat index 0 to 8 is streamed, so a failure names the entry; the tolerance is absolute,
// which suits rotation matrices, whose entries stay within -1 and 1.
void ExpectMat(const double* a, const double* b, double tol = 1e-12) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

// Turns v by going through QoAsQuatToMtx, so a test that uses this helper checks a quaternion
// under the same frame convention as the matrix tests. The status goes into a local and is
// dropped, which leaves the caller's err as the call under test set it.
void Rotate(const QoTAsQuat& q, const double* v, double* out) {
  double m[9];
  QoErr e;
  QoAsQuatToMtx(&q, m, e);
  QoUtMatVecMult(m, v, out, e);
}

TEST(Quat, MatrixConversionsAndFrameRotations) {
  QoErr err;
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  QoTAsQuat q;
  QoAsMtxToQuat(I, &q, err);
  EXPECT_EQ(q.q1, 0);
  EXPECT_EQ(q.q2, 0);
  EXPECT_EQ(q.q3, 0);
  EXPECT_EQ(q.q4, 1);
  // A half turn about x. The trace is -1, so q4 = sqrt(1 + trace) / 2 = 0 and cannot serve as the
  // divisor for the other parts; the conversion has to start from q1 instead.
  const double halfX[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  QoAsMtxToQuat(halfX, &q, err);
  EXPECT_NEAR(q.q1, 1, 1e-15);
  EXPECT_NEAR(q.q4, 0, 1e-15);
  // (n sin(t/2), cos(t/2)) about each axis is the frame rotation R_k(t)
  const double t = 0.7;
  double m[9], r[9];
  for (int axis = 0; axis < 3; ++axis) {
    double s = std::sin(t / 2);
    QoTAsQuat qa{axis == 0 ? s : 0, axis == 1 ? s : 0, axis == 2 ? s : 0, std::cos(t / 2)};
    QoAsQuatToMtx(&qa, m, err);
    if (axis == 0) QoUtMatRotX(t, r, err);
    if (axis == 1) QoUtMatRotY(t, r, err);
    if (axis == 2) QoUtMatRotZ(t, r, err);
    ExpectMat(m, r);
  }
  // round trips through every pivot, with q4 >= 0
  const QoTAsQuat samples[] = {{0.1, 0.2, 0.3, 0.927},
                               {0.9, 0.1, -0.2, -0.37},
                               {0.1, -0.95, 0.2, 0.2},
                               {-0.05, 0.1, 0.98, -0.1}};
  // Taken by value because the samples are const and each is normalized first. The largest
  // component is q4, q1, q2 and q3 in turn.
  for (QoTAsQuat s : samples) {
    QoAsQuatNormalize(&s, err);
    QoAsQuatToMtx(&s, m, err);
    QoAsMtxToQuat(m, &q, err);
    // q and -q give the same matrix, so the sign is lost on the way. The second sample has q4 =
    // -0.37 and comes back with all four parts negated.
    double sign = s.q4 < 0 ? -1 : 1;
    EXPECT_GE(q.q4, 0);
    EXPECT_NEAR(q.q1, sign * s.q1, 1e-12);
    EXPECT_NEAR(q.q2, sign * s.q2, 1e-12);
    EXPECT_NEAR(q.q3, sign * s.q3, 1e-12);
  }
  // The status tells the two sides apart: 3 for a null input, 4 for a null output.
  QoAsQuatToMtx(nullptr, m, err);
  EXPECT_EQ(err, 3u);
  QoAsQuatToMtx(&q, nullptr, err);
  EXPECT_EQ(err, 4u);
  EXPECT_EQ(QoAsQuatNorm(nullptr, err), 0.0);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

TEST(Quat, ProductIsTheMatrixProduct) {
  QoErr err;
  QoTAsQuat a{0.2, -0.3, 0.1, 0.9}, b{-0.5, 0.1, 0.4, 0.7}, ab;
  QoAsQuatNormalize(&a, err);
  QoAsQuatNormalize(&b, err);
  QoAsQuatMult(&a, &b, &ab, err);
  double ma[9], mb[9], mab[9], prod[9];
  QoAsQuatToMtx(&a, ma, err);
  QoAsQuatToMtx(&b, mb, err);
  QoAsQuatToMtx(&ab, mab, err);
  // Rotations about different axes do not commute, so this pins the order of the arguments as well
  // as the product itself.
  QoUtMatMult(ma, mb, prod, err);
  ExpectMat(mab, prod);
  QoAsQuatMult(nullptr, &b, &ab, err);
  EXPECT_EQ(err, 3u);
  QoAsQuatMult(&a, &b, nullptr, err);
  EXPECT_EQ(err, 4u);
}

TEST(Quat, SlerpAxisAngleAndRates) {
  QoErr err;
  // q1 is a turn of 1 rad about z, since its parts hold the half angle 0.5; halfway along is
  // therefore 0.5 rad.
  QoTAsQuat q0{0, 0, 0, 1}, q1{0, 0, std::sin(0.5), std::cos(0.5)}, out;
  QoAsQuatSlerp(0.5, 0, &q0, &q1, &out, err);
  double angle, axis[3];
  QoAsQuatToAxisAngle(&out, &angle, axis, err);
  EXPECT_NEAR(angle, 0.5, 1e-12);
  EXPECT_NEAR(axis[2], 1, 1e-12);
  // one extra revolution: halfway is the far side
  QoAsQuatSlerp(0.5, 1, &q0, &q1, &out, err);
  QoAsQuatToAxisAngle(&out, &angle, axis, err);
  // Half of 1 + 2 pi is 0.5 + pi, about 3.642 rad. That is past a half turn, so the angle is
  // reported the short way round, about 2.642.
  EXPECT_NEAR(angle, 2 * M_PI - (0.5 + M_PI), 1e-9);
  // q1 = -q0 is the same attitude: linear weights, the second negated -> q0
  QoTAsQuat neg{-0.1, -0.2, -0.3, -std::sqrt(1 - 0.14)}, pos{0.1, 0.2, 0.3, std::sqrt(1 - 0.14)};
  for (double t : {0.0, 0.3, 1.0}) {
    // At t = 0.3 the first part is 0.7 * 0.1 - 0.3 * (-0.1) = 0.1, so the result never leaves pos.
    // Unnegated weights would pass through zero at t = 0.5.
    QoAsQuatSlerp(t, 0, &pos, &neg, &out, err);
    EXPECT_NEAR(out.q1, pos.q1, 1e-12);
    EXPECT_NEAR(out.q4, pos.q4, 1e-12);
  }
  double rate;
  // 1 rad in 2 s gives 0.5 rad/s. A zero interval has no rate and is answered with status 3 below.
  QoAsQuatAngVel(&q0, &q1, 2.0, axis, &rate, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(rate, 0.5, 1e-12);
  EXPECT_NEAR(axis[2], 1, 1e-12);
  QoAsQuatAngVel(&q0, &q1, 0.0, axis, &rate, err);
  EXPECT_EQ(err, 3u);
  QoTAsQuat ident{0, 0, 0, 1};
  // No turn means no axis is defined; callers get angle 0 with z as the axis.
  QoAsQuatToAxisAngle(&ident, &angle, axis, err);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(axis[2], 1);
}

TEST(Quat, VectorAlignment) {
  QoErr err;
  QoTAsQuat q;
  const double a[3] = {1, 2, 3};
  QoAsQuatFromVecToVec(a, a, &q, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(q.q4, 1);
  const double b[3] = {-2, 0.5, 1};
  double r[3];
  QoAsQuatFromVecToVec(a, b, &q, err);
  Rotate(q, a, r);
  double am = QoUtVecMag(a, err), bm = QoUtVecMag(b, err);
  // The two vectors differ in length and a rotation keeps length, so only the directions can be
  // compared.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i] / am, b[i] / bm, 1e-12);
  const double na[3] = {-1, -2, -3};
  // Between opposite vectors the turning axis is not unique. The status says so, yet q is still
  // filled with a valid half turn (q4 = 0) that carries a onto na, so this status does not mean
  // that q is unusable.
  QoAsQuatFromVecToVec(a, na, &q, err);
  EXPECT_EQ(err, QO_AS_ERR_OPPOSITE);
  EXPECT_EQ(q.q4, 0);
  Rotate(q, a, r);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], na[i], 1e-12);

  // two vectors: a onto b exactly, c as near d as it can get
  const double c[3] = {0, 0, 1}, d[3] = {1, 1, 0};
  QoAsQuatFromVecPair(a, b, c, d, &q, err);
  EXPECT_EQ(err, 0u);
  Rotate(q, a, r);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i] / am, b[i] / bm, 1e-12);
  // Once a lies on b, only a turn about b is left free, so c and d are compared by their parts
  // perpendicular to b. Here k = -1.5 / 5.25, about -0.286, and dp is about (0.429, 1.143, 0.286),
  // whose dot product with b is 0.
  double rc[3], dp[3], k = QoUtVecDot(b, d, err) / QoUtVecDot(b, b, err);
  for (int i = 0; i < 3; ++i) dp[i] = d[i] - k * b[i];
  Rotate(q, c, rc);
  double rcp[3], kc = QoUtVecDot(b, rc, err) / QoUtVecDot(b, b, err);
  for (int i = 0; i < 3; ++i) rcp[i] = rc[i] - kc * b[i];
  EXPECT_NEAR(QoUtVecAngle(rcp, dp, err), 0, 1e-9);

  // triples: a known rotation recovered from two pairs, either handedness
  QoTAsQuat truth{0.3, -0.2, 0.5, 0.78};
  QoAsQuatNormalize(&truth, err);
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0.3, -0.4, 0.8};
  double rx[3], ry[3], rz[3];
  Rotate(truth, x, rx), Rotate(truth, y, ry), Rotate(truth, z, rz);
  // A null in the same place on both sides leaves that pair out. z is not passed in, and its 0.8
  // along the third axis makes the check depend on the direction the function must complete
  // itself.
  QoAsQuatFromVecTriples(x, y, nullptr, rx, ry, nullptr, &q, err);
  EXPECT_EQ(err, 0u);
  double chk[3];
  Rotate(q, z, chk);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(chk[i], rz[i], 1e-9);
  QoAsQuatFromVecTriples(y, x, nullptr, ry, rx, nullptr, &q, err);
  Rotate(q, z, chk);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(chk[i], rz[i], 1e-9);
  // y and z are not perpendicular (their dot product is -0.4), so the pairs need not be
  // orthogonal.
  QoAsQuatFromVecTriples(nullptr, y, z, nullptr, ry, rz, &q, err);
  Rotate(q, x, chk);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(chk[i], rx[i], 1e-9);
  // One pair leaves the turn about x undetermined, hence an error and not an arbitrary attitude.
  QoAsQuatFromVecTriples(x, nullptr, nullptr, rx, nullptr, nullptr, &q, err);
  EXPECT_EQ(err, 3u);
}

TEST(Quat, AttitudeAtSlewRate) {
  QoErr err;
  // samples turning about z at 0.01 rad/s away from the reference at t = 0
  QoTAsQuat samples[11];
  double times[11];
  for (int i = 0; i < 11; ++i) {
    times[i] = 10.0 * (i + 1);
    // Angle over time is 0.418 / 40 = 0.01045 at i = 3 and 0.532 / 50 = 0.01064 at i = 4, so the
    // rate 0.0105 asked for below falls between 40 s and 50 s.
    double ang = 0.01 * times[i] + 0.002 * i * i;  // the rate seen from t = 0 grows
    samples[i] = {0, 0, std::sin(ang / 2), std::cos(ang / 2)};
  }
  QoTAsQuat ref{0, 0, 0, 1}, out;
  double axis[3], rate, time;
  QoAsQuatAtSlewRate(samples, &ref, times, 11, 0.0, 0.0, 1.0, 0.0105, 3, axis, &rate, &time, &out,
                     err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(rate, 0.0105, 2e-4);
  EXPECT_GT(time, 10);
  EXPECT_LT(time, 110);
  // Only the argument before the 0.0105 differs from the first call: 0.001 is below every rate in
  // the table, the smallest being 0.01, and the search ends with status 43.
  QoAsQuatAtSlewRate(samples, &ref, times, 11, 0.0, 0.0, 0.001, 0.0105, 3, axis, &rate, &time, &out,
                     err);
  EXPECT_EQ(err, 43u);
  // With a single sample there is nothing to interpolate between, so its own time comes back
  // although its rate is far from 0.5.
  QoAsQuatAtSlewRate(samples, &ref, times, 1, 0.0, 0.0, 1.0, 0.5, 3, axis, &rate, &time, &out, err);
  EXPECT_EQ(time, times[0]);
  QoAsQuatAtSlewRate(nullptr, &ref, times, 1, 0, 0, 1, 0.5, 3, axis, &rate, &time, &out, err);
  EXPECT_EQ(err, 3u);
  QoAsQuatAtSlewRate(samples, &ref, times, 1, 0, 0, 1, 0.5, 3, nullptr, &rate, &time, &out, err);
  EXPECT_EQ(err, 4u);
}

TEST(Attitude, YawPitchRollRoundTripsForEverySequence) {
  QoErr err;
  const double angles[3] = {0.4, -0.3, 1.1};
  for (int32_t code : {123, 132, 213, 231, 312, 321}) {
    double m[9], back[3];
    QoAsEulerToMtx(nullptr, angles, code, m, err);
    ASSERT_EQ(err, 0u) << code;
    // the factors in code order: R_d1 R_d2 R_d3
    int d[3] = {code / 100, code / 10 % 10, code % 10};
    double prod[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 3; ++k) {
      // The angles are stored as yaw, pitch, roll whatever the code: axis 3 takes angles[0], axis
      // 2 angles[1] and axis 1 angles[2]. The code changes only the order of the factors.
      double r[9], t = angles[3 - d[k]];
      if (d[k] == 1) QoUtMatRotX(t, r, err);
      if (d[k] == 2) QoUtMatRotY(t, r, err);
      if (d[k] == 3) QoUtMatRotZ(t, r, err);
      QoUtMatPostMult(prod, r, err);
    }
    ExpectMat(m, prod);
    QoAsMtxToEuler(m, nullptr, code, back, err);
    ASSERT_EQ(err, 0u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], angles[i], 1e-12) << code << " " << i;
  }
  // gimbal lock for 321 at pitch pi/2: roll becomes 0, yaw takes the rest
  const double lock[3] = {0.2, M_PI / 2, 0.3};
  double m[9], back[3];
  QoAsEulerToMtx(nullptr, lock, 321, m, err);
  QoAsMtxToEuler(m, nullptr, 321, back, err);
  EXPECT_EQ(back[2], 0.0);
  // The tolerance is loose because the sine is flat at pi/2: a rounding error of 1e-16 in the
  // matrix entry becomes about 1e-8 in the angle.
  EXPECT_NEAR(back[1], M_PI / 2, 1e-7);
  double again[9];
  QoAsEulerToMtx(nullptr, back, 321, again, err);
  ExpectMat(again, m, 1e-7);
  QoTAsQuat q;
  const double zero[3] = {0, 0, 0};
  QoAsEulerToQuat(nullptr, zero, 312, &q, err);
  EXPECT_EQ(q.q4, 1);
  EXPECT_EQ(q.q1, 0);
  QoAsMtxToEuler(m, nullptr, 111, back, err);
  EXPECT_EQ(err, QO_AS_ERR_BAD_SEQUENCE);
  QoAsMtxToEuler(m, nullptr, 321, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  QoAsEulerToQuat(nullptr, zero, 122, &q, err);
  EXPECT_EQ(err, QO_AS_ERR_BAD_SEQUENCE);
}

TEST(Attitude, EulerAnglesRoundTripForAllTwelveSequences) {
  QoErr err;
  for (int32_t code : {121, 123, 131, 132, 212, 213, 231, 232, 312, 313, 321, 323}) {
    bool symmetric = code / 100 == code % 10;
    // With equal outer axes the middle angle is recovered between 0 and pi, otherwise between
    // -pi/2 and pi/2. A value outside its range would come back as a different triple for the same
    // matrix.
    const double angles[3] = {0.7, symmetric ? 1.2 : -0.4, -2.1};
    double m[9], back[3];
    QoAsEulerRotMtx(angles, code, m, err);
    QoAsMtxToEulerAny(m, code, back, err);
    ASSERT_EQ(err, 0u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], angles[i], 1e-12) << code << " " << i;
    QoTAsQuat q;
    QoAsEulerRotQuat(angles, code, &q, err);
    double mq[9];
    QoAsQuatToMtx(&q, mq, err);
    ExpectMat(mq, m);
    // at gimbal lock t3 = 0 and the matrix is kept
    const double locked[3] = {0.5, symmetric ? 0.0 : M_PI / 2, 0.25};
    QoAsEulerRotMtx(locked, code, m, err);
    // At lock the outer turns share one axis and only their combination survives. For 313, (0.5,
    // 0, 0.25) comes back as (0.75, 0, 0), so the matrices are compared and not the angles.
    QoAsMtxToEulerAny(m, code, back, err);
    EXPECT_EQ(back[2], 0.0) << code;
    double again[9];
    QoAsEulerRotMtx(back, code, again, err);
    ExpectMat(again, m, 1e-7);
  }
  double m[9];
  QoAsMtxToEulerAny(m, 124, m, err);
  EXPECT_EQ(err, QO_AS_ERR_BAD_SEQUENCE);
  QoAsEulerRotMtx(nullptr, 123, m, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

TEST(Attitude, TorqueFreeSpinAboutAPrincipalAxis) {
  QoErr err = 12345;
  const double inertia[9] = {10, 0, 0, 0, 20, 0, 0, 0, 30};
  const QoTAsQuat q0{0, 0, 0, 1};
  const double w0[3] = {0, 0.1, 0};
  int32_t n = 0;
  double* times = nullptr;
  double* rates = nullptr;
  QoTAsQuat* quats = nullptr;
  QoAsAttitudeIntegrate(0, 60, 10, 0, &q0, w0, inertia, nullptr, nullptr, &n, &times, &quats,
                        &rates, err);
  EXPECT_EQ(err, 12345u);  // success leaves the status as it was
  // Both ends are included: 0, 10, ... 60 makes seven samples.
  ASSERT_EQ(n, 7);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(rates[3 * i + 1], 0.1, 1e-12);
    EXPECT_NEAR(rates[3 * i], 0, 1e-12);
    // Half of 0.1 rad/s times t. At 60 s it is 3.0 and the cosine is negative, so q4 must follow
    // the motion through zero and not be flipped back to positive.
    double half = 0.05 * times[i];
    EXPECT_NEAR(std::fabs(quats[i].q2), std::sin(half), 1e-9) << i;
    EXPECT_NEAR(quats[i].q4, std::cos(half), 1e-9);
  }
  // The integration allocates the output arrays and the caller owns them; each is released
  // separately.
  QoMMemFree(times, err), QoMMemFree(quats, err), QoMMemFree(rates, err);

  // a constant torque about x spins the body up at torque / inertia
  QoTAsTorqueFn torque = [](double, const QoTAsQuat*, const double*, void* data, double* out) {
    out[0] = *static_cast<double*>(data), out[1] = 0, out[2] = 0;
  };
  double tx = 2.0;
  const double still[3] = {0, 0, 0};
  err = 0;
  QoAsAttitudeIntegrate(0, 5, 5, 0, &q0, still, inertia, torque, &tx, &n, &times, &quats, &rates,
                        err);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(n, 2);
  // 2.0 / 10 * 5 s = 1.0 rad/s; index 3 is the x rate of the second sample.
  EXPECT_NEAR(rates[3], 1.0, 1e-10);
  QoMMemFree(times, err), QoMMemFree(quats, err), QoMMemFree(rates, err);

  // The zero on the diagonal leaves the inertia without an inverse, which the equations of motion
  // need.
  const double singular[9] = {1, 0, 0, 0, 0, 0, 0, 0, 1};
  err = 0;
  QoAsAttitudeIntegrate(0, 5, 5, 0, &q0, still, singular, nullptr, nullptr, &n, &times, &quats,
                        nullptr, err);
  EXPECT_EQ(err, 8u);
  QoAsAttitudeIntegrate(0, 5, 5, 0, nullptr, still, inertia, nullptr, nullptr, &n, &times, &quats,
                        nullptr, err);
  EXPECT_EQ(err, 3u);
  QoAsAttitudeIntegrate(0, 5, 5, 0, &q0, still, inertia, nullptr, nullptr, &n, nullptr, &quats,
                        nullptr, err);
  EXPECT_EQ(err, 4u);
  // an output step pointing away from the stop time is the integrator's error
  err = 0;
  // Both still hold addresses freed above. Clearing them keeps the frees below valid even if the
  // failing call leaves them unset.
  times = nullptr, quats = nullptr;
  QoAsAttitudeIntegrate(0, 5, -1, 0, &q0, still, inertia, nullptr, nullptr, &n, &times, &quats,
                        nullptr, err);
  EXPECT_EQ(err, 5u);
  QoMMemFree(times, err), QoMMemFree(quats, err);
}

// The first and last digit may match, as in 121; only neighbours must differ, and each digit must
// be 1, 2 or 3.
TEST(Attitude, OnlyTheTwelveSequencesWithNoAxisTwiceInARowAreEulerSequences) {
  for (int32_t code : {121, 123, 131, 132, 212, 213, 231, 232, 312, 313, 321, 323})
    EXPECT_TRUE(QoAsIsEulerSequence(code)) << code;
  // an axis twice in a row, an axis that is none, too few or too many digits
  for (int32_t code : {111, 112, 122, 133, 331, 124, 401, 0, 12, 1213, -123})
    EXPECT_FALSE(QoAsIsEulerSequence(code)) << code;
}

}  // namespace
