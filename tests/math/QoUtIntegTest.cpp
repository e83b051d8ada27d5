/*
 * Tests a Gauss-Legendre integrator and an adaptive Runge-Kutta-Fehlberg solver against problems
 * with known solutions. The solver first runs from the start time to the beginning of the output
 * range, then stores points up to its end, either at a fixed spacing or, with spacing 0, at each
 * step it takes. It returns the number of points and hands over arrays of times and states, which
 * Result frees. Further tests cover stopping from a callback, refused arguments and equations on
 * which the step can no longer advance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/QoMMem.h"
#include "math/QoUtInteg.h"

namespace {

// The integrand travels through the user pointer as a function address, so the lambdas given to GL
// must not capture anything. Starting err at 9 proves that success writes 0.
double GL(double (*f)(double), double a, double b) {
  QoErr err = 9;
  double r = QoUtIntegGaussLegendre(
      [](double x, void* ud) { return reinterpret_cast<double (*)(double)>(ud)(x); }, a, b,
      reinterpret_cast<void*>(f), err);
  EXPECT_EQ(err, 0u);
  return r;
}

TEST(GaussLegendre, KnownIntegrals) {
  EXPECT_NEAR(GL([](double x) { return std::sin(x); }, 0, M_PI), 2.0, 1e-9);
  EXPECT_NEAR(GL([](double x) { return std::exp(x); }, 0, 1), M_E - 1, 1e-9);
  EXPECT_NEAR(GL([](double x) { return 1 / (1 + x * x); }, 0, 1), M_PI / 4, 1e-9);
  // a polynomial of degree 19 is integrated exactly (up to the ten-digit weights)
  EXPECT_NEAR(GL([](double x) { return 20 * std::pow(x, 19); }, 0, 1), 1.0, 1e-9);
  // The antiderivative x^3 / 3 gives (-1 - 8) / 3 = -3, so swapped limits must flip the sign.
  EXPECT_NEAR(GL([](double x) { return x * x; }, 2, -1), -3.0, 1e-9);  // reversed limits
  EXPECT_EQ(GL([](double x) { return x; }, 3, 3), 0.0);
}

// Two-body motion in the plane, mu = 1: state (x, y, vx, vy).
int32_t TwoBody(double, const double* s, void* ud, double* d) {
  // The evaluation counter is optional; a null ud turns it off.
  if (ud) ++*static_cast<long*>(ud);
  double r2 = s[0] * s[0] + s[1] * s[1];
  double r3 = r2 * std::sqrt(r2);
  d[0] = s[2];
  d[1] = s[3];
  d[2] = -s[0] / r3;
  d[3] = -s[1] / r3;
  return 0;
}

// Kepler's solution from periapsis of the orbit a = 1, e = 0.5 (period 2 pi).
void Kepler(double t, double* s) {
  const double e = 0.5;
  double M = std::fmod(t, 2 * M_PI), E = M;
  // Newton's method solves E - e * sin(E) = M for the eccentric anomaly. With a = 1 and mu = 1 the
  // mean motion is 1, so M is simply the time reduced to one period.
  for (int i = 0; i < 50; ++i) E -= (E - e * std::sin(E) - M) / (1 - e * std::cos(E));
  double b = std::sqrt(1 - e * e), den = 1 - e * std::cos(E);
  s[0] = std::cos(E) - e;
  s[1] = b * std::sin(E);
  s[2] = -std::sin(E) / den;
  s[3] = b * std::cos(E) / den;
}

// Use a fresh Result for each run that succeeds: the destructor frees just the arrays it holds at
// the end, so a second run into the same one would lose the first pair.
struct Result {
  int32_t count = 0;
  double* t = nullptr;
  double* y = nullptr;
  QoErr err = 0;
  ~Result() {
    QoErr e;
    QoMMemFree(t, e);
    QoMMemFree(y, e);
  }
};

TEST(RKF78, TwoBodyOrbitOnAGrid) {
  double s0[4];
  Kepler(0, s0);
  Result r;
  const double T = 2 * M_PI;
  r.count = QoUtIntegRKF78(0, s0, 4, TwoBody, nullptr, nullptr, 1, 1e-13, 0, 5 * T, T / 8, &r.t,
                           &r.y, r.err);
  EXPECT_EQ(r.err, 0u);
  // Five periods at eight points each make 40 intervals and so 41 points. States lie one after
  // another, with component c of point i at 4 * i + c.
  ASSERT_EQ(r.count, 41);
  double maxErr = 0;
  for (int i = 0; i < r.count; ++i) {
    EXPECT_NEAR(r.t[i], i * T / 8, 1e-12);
    double want[4];
    Kepler(r.t[i], want);
    for (int c = 0; c < 4; ++c) maxErr = std::max(maxErr, std::fabs(r.y[4 * i + c] - want[c]));
  }
  EXPECT_LT(maxErr, 1e-9);
  // The comparison is exact on purpose: the last grid time has to be the end time itself, not a
  // sum of rounded steps.
  EXPECT_EQ(r.t[40], 5 * T);
}

TEST(RKF78, TwoBodyEveryStepGrowsTheArrays) {
  double s0[4];
  Kepler(0, s0);
  Result r;
  const double T = 2 * M_PI;
  r.count = QoUtIntegRKF78(0, s0, 4, TwoBody, nullptr, nullptr, 1, 1e-15, 0, 40 * T, 0, &r.t, &r.y,
                           r.err);
  EXPECT_EQ(r.err, 0u);
  ASSERT_GT(r.count, 600);  // beyond the first 512 points
  for (int i = 1; i < r.count; ++i) ASSERT_GT(r.t[i], r.t[i - 1]);
  EXPECT_EQ(r.t[r.count - 1], 40 * T);
  double want[4];
  Kepler(40 * T, want);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(r.y[4 * (r.count - 1) + c], want[c], 1e-8) << c;
}

// The solution is exp(-t * t), so starting from 1 at time 0 the value at time 1 is exp(-1).
int32_t Gauss(double t, const double* y, void*, double* d) {
  d[0] = -2 * t * y[0];
  return 0;
}

TEST(RKF78, TimeDependentErrorShrinksWithTolerance) {
  double prev = 1;
  for (double tol : {1e-6, 1e-9, 1e-12}) {
    double y0 = 1;
    Result r;
    r.count =
        QoUtIntegRKF78(0, &y0, 1, Gauss, nullptr, nullptr, 1, tol, 0, 1, 0, &r.t, &r.y, r.err);
    ASSERT_GT(r.count, 1);
    double e = std::fabs(r.y[r.count - 1] - std::exp(-1.0));
    EXPECT_LT(e, 100 * tol) << tol;
    EXPECT_LE(e, prev) << tol;
    prev = e;
  }
  EXPECT_LT(prev, 1e-12);
}

int32_t Grow(double, const double* y, void*, double* d) {
  d[0] = y[0];
  return 0;
}

TEST(RKF78, PhasesAndGrid) {
  double y0 = 1;
  {  // t1 = t2: one point in both modes
    for (double h : {0.0, 0.5}) {
      Result r;
      r.count =
          QoUtIntegRKF78(0, &y0, 1, Grow, nullptr, nullptr, 1, 1e-12, 2, 2, h, &r.t, &r.y, r.err);
      ASSERT_EQ(r.count, 1);
      EXPECT_EQ(r.t[0], 2.0);
      // The output range is the single time 2, but the solver still has to integrate from 0 to get
      // there.
      EXPECT_NEAR(r.y[0], std::exp(2.0), 1e-10);
    }
  }
  {  // t0 = t1 skips the first phase
    Result r;
    r.count =
        QoUtIntegRKF78(1, &y0, 1, Grow, nullptr, nullptr, 1, 1e-12, 1, 3, 1, &r.t, &r.y, r.err);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.y[0], 1.0);
    EXPECT_NEAR(r.y[2], std::exp(2.0), 1e-10);
  }
  {  // the last grid time at or before t2; t2 is reached but not stored
    Result r;
    r.count =
        QoUtIntegRKF78(0, &y0, 1, Grow, nullptr, nullptr, 1, 1e-12, 0, 2.5, 1, &r.t, &r.y, r.err);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.t[2], 2.0);
  }
  {  // a grid whose count (0.3 / 0.1 = 2.9999...) rounds below the whole number
    Result r;
    r.count =
        QoUtIntegRKF78(0, &y0, 1, Grow, nullptr, nullptr, 1, 1e-12, 0, 0.3, 0.1, &r.t, &r.y, r.err);
    // Cutting 2.9999... down to 2 would lose the last point. That point must also be exactly 0.3,
    // whereas 3 * 0.1 in doubles is slightly more.
    ASSERT_EQ(r.count, 4);
    EXPECT_EQ(r.t[3], 0.3);
    EXPECT_NEAR(r.y[3], std::exp(0.3), 1e-12);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.t[i], i * 0.1);
  }
  {  // integration backwards on a grid
    Result r;
    // Backwards, the step carries the sign of the direction: from -0.5 to -2 by -0.5 gives -0.5,
    // -1, -1.5 and -2.
    r.count = QoUtIntegRKF78(0, &y0, 1, Grow, nullptr, nullptr, 1, 1e-12, -0.5, -2, -0.5, &r.t,
                             &r.y, r.err);
    ASSERT_EQ(r.count, 4);
    EXPECT_EQ(r.t[3], -2.0);
    EXPECT_NEAR(r.y[0], std::exp(-0.5), 1e-12);
    EXPECT_NEAR(r.y[3], std::exp(-2.0), 1e-12);
  }
}

// A nonzero return tells the solver to stop. The counter is the same user pointer that the
// derivative function receives, so that function must leave it alone for the count to hold.
int32_t StopAtThird(double, const double*, void* ud) { return ++*static_cast<int*>(ud) == 3; }

int32_t CountingGrow(double t, const double* y, void* ud, double* d) { return Grow(t, y, ud, d); }

TEST(RKF78, CallbackEveryKthPointAndStop) {
  double y0 = 1;
  int calls = 0;
  Result r;
  r.count = QoUtIntegRKF78(0, &y0, 1, CountingGrow, &calls, StopAtThird, 2, 1e-12, 0, 10, 0.5, &r.t,
                           &r.y, r.err);
  // A stop asked for by the callback is a normal end and not an error. With every second point
  // passed on, the calls see points 2, 4 and 6, and point 6 lies at 6 * 0.5 = 3.
  EXPECT_EQ(r.err, 0u);
  EXPECT_EQ(calls, 3);
  // point 0 plus six appended points; the sixth was the third passed on
  EXPECT_EQ(r.count, 7);
  EXPECT_EQ(r.t[6], 3.0);
}

TEST(RKF78, ArgumentErrors) {
  double y0 = 1;
  // One Result can serve all these calls because refused arguments leave both pointers null. The
  // codes are 3 for a null input, 4 for a null output and 5 for a bad value, such as a step
  // pointing away from the end time or a zero tolerance.
  Result r;
  EXPECT_EQ(
      QoUtIntegRKF78(0, nullptr, 1, Grow, nullptr, nullptr, 1, 1e-9, 0, 1, 0, &r.t, &r.y, r.err),
      0);
  EXPECT_EQ(r.err, 3u);
  QoUtIntegRKF78(0, &y0, 1, nullptr, nullptr, nullptr, 1, 1e-9, 0, 1, 0, &r.t, &r.y, r.err);
  EXPECT_EQ(r.err, 3u);
  QoUtIntegRKF78(0, &y0, 1, Grow, nullptr, nullptr, 1, 1e-9, 0, 1, 0, nullptr, &r.y, r.err);
  EXPECT_EQ(r.err, 4u);
  EXPECT_EQ(
      QoUtIntegRKF78(0, &y0, 1, Grow, nullptr, nullptr, 1, 1e-9, 0, 1, -0.1, &r.t, &r.y, r.err), 0);
  EXPECT_EQ(r.err, 5u);
  EXPECT_EQ(r.t, nullptr);
  EXPECT_EQ(r.y, nullptr);
  QoUtIntegRKF78(0, &y0, 1, Grow, nullptr, nullptr, 1, 0.0, 0, 1, 0, &r.t, &r.y, r.err);
  EXPECT_EQ(r.err, 5u);
}

// The derivative turns to NaN past 0.5, so no step that crosses it can pass the error test however
// small it gets.
int32_t NaNDerivative(double t, const double*, void*, double* d) {
  d[0] = t > 0.5 ? std::nan("") : 1.0;
  return 0;
}

// The solution -log(1 - t) grows without limit towards 1, so the range up to 2 cannot be crossed.
int32_t Blowup(double t, const double*, void*, double* d) {
  d[0] = 1.0 / (1.0 - t);
  return 0;
}

TEST(RKF78, StepsThatCannotAdvanceStop) {
  double y0 = 0;
  for (auto fn : {NaNDerivative, Blowup}) {
    Result r;
    r.count = QoUtIntegRKF78(0, &y0, 1, fn, nullptr, nullptr, 1, 1e-10, 0, 2, 0, &r.t, &r.y, r.err);
    EXPECT_EQ(r.err, 20u);
    ASSERT_GE(r.count, 1);  // the points up to the trouble are kept
    EXPECT_LT(r.t[r.count - 1], 1.0);
    for (int i = 0; i < r.count; ++i) EXPECT_TRUE(std::isfinite(r.y[i]));
  }
}

TEST(RKF78, StageCoefficientsAreConsistent) {
  // a seventh-degree polynomial in t integrates exactly in one step (nodes and weights)
  double work[15][1];
  // The stepper takes its scratch space from the caller, here 15 rows of one value each for a
  // single equation.
  double* w[15];
  for (int i = 0; i < 15; ++i) w[i] = work[i];
  double t = 0, y = 0, h = 0.25;
  QoUtIntegRKF78Step(
      &t, &y, &h, 1,
      [](double tt, const double*, void*, double* d) {
        d[0] = 7 * std::pow(tt, 6);
        return 0;
      },
      nullptr, 1e-6, w);
  // Reaching exactly 0.25 shows that the first step was accepted at its full size. The exact
  // solution is t^7, about 6.1e-5 here.
  EXPECT_EQ(t, 0.25);
  EXPECT_NEAR(y, std::pow(0.25, 7), 1e-16);
}

}  // namespace
