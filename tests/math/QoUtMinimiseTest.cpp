/*
 * Runs the minimiser, its line search and a table-backed objective on functions whose minima are
 * known in closed form. Each objective takes the point and a user-data pointer, which carries a
 * call counter in some tests and the table in another. A positive return is the number of
 * evaluations and a negative one a failed line search, while the point, the value and the
 * iteration count come back through pointers. The fixture resets the minimiser's state after each
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/QoUtMinimise.h"

namespace {

struct Count {
  int calls = 0;
};

// Least value 0 at (1, -2). The second axis is ten times steeper, so from (4, 3) the gradient (6,
// 100) does not point along the line to the minimum. A null ud skips the counting, which lets a
// test call it for a reference value.
double Bowl(const double* x, void* ud) {
  if (ud) ++static_cast<Count*>(ud)->calls;
  return (x[0] - 1) * (x[0] - 1) + 10 * (x[1] + 2) * (x[1] + 2);
}

// The slope exp(x0) - 2 vanishes at x0 = ln 2, where the value is 2 - 2 ln 2.
double Smooth(const double* x, void*) { return std::exp(x[0]) - 2 * x[0] + x[1] * x[1]; }

class Minimise : public testing::Test {
 protected:
  void TearDown() override { QoUtMinimiseResetForTest(); }
};

TEST_F(Minimise, FindsTheMinimumOfABowl) {
  double x[2] = {4, 3}, fv = 99;
  int32_t it = 0;
  Count c;
  int32_t evals = QoUtMinimise(Bowl, nullptr, x, &c, 2, 1e-6, 1e-10, 0, 500, &fv, &it);
  EXPECT_GT(evals, 0);
  // The returned count must include the evaluations spent on gradients as well as those of the
  // line searches.
  EXPECT_EQ(evals, c.calls);
  EXPECT_GT(it, 0);
  EXPECT_NEAR(x[0], 1.0, 1e-6);
  EXPECT_NEAR(x[1], -2.0, 1e-6);
  EXPECT_NEAR(fv, 0.0, 1e-10);
}

TEST_F(Minimise, NonQuadratic) {
  double x[2] = {-1, 0.7}, fv = 0;
  int32_t it = 0;
  EXPECT_GT(QoUtMinimise(Smooth, nullptr, x, nullptr, 2, 1e-7, 1e-10, 0, 500, &fv, &it), 0);
  EXPECT_NEAR(x[0], std::log(2.0), 1e-6);
  EXPECT_NEAR(x[1], 0.0, 1e-6);
  EXPECT_NEAR(fv, 2 - 2 * std::log(2.0), 1e-12);
}

TEST_F(Minimise, AlreadyAtTheMinimumAndEvaluateOnly) {
  double x[2] = {1, -2}, fv = 5;
  int32_t it = 7;
  Count c;
  // Two evaluations per coordinate and one more, 5 for n = 2, are enough to see that no step is
  // needed.
  EXPECT_EQ(QoUtMinimise(Bowl, nullptr, x, &c, 2, 1e-6, 1e-8, 0, 50, &fv, &it), 2 * 2 + 1);
  EXPECT_EQ(it, 0);
  EXPECT_EQ(fv, 0.0);
  double y[2] = {3, 3};
  c.calls = 0;
  // The 1 after the tolerances asks for the value only: one call, and y stays as it was.
  EXPECT_EQ(QoUtMinimise(Bowl, nullptr, y, &c, 2, 1e-6, 1e-8, 1, 50, &fv, &it), 1);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(y[0], 3.0);
  EXPECT_EQ(fv, Bowl(y, nullptr));
}

TEST_F(Minimise, IterationLimit) {
  double x[2] = {4, 3}, fv = 0;
  int32_t it = 0;
  // Running into the limit of 2 iterations is no failure: the return stays positive, and only the
  // iteration count tells.
  EXPECT_GT(QoUtMinimise(Bowl, nullptr, x, nullptr, 2, 1e-12, 1e-10, 0, 2, &fv, &it), 0);
  EXPECT_EQ(it, 2);
}

// A gradient of the wrong sign: the search direction only climbs.
int32_t Uphill(QoTUtObjectiveFn f, double* x, void* ud, double fx, int32_t n, double* g) {
  int32_t k = QoUtMinimiseGradient(f, x, ud, fx, n, g);
  for (int32_t i = 0; i < n; ++i) g[i] = -g[i];
  return k;
}

double Slope(const double* x, void*) { return -x[0]; }

TEST_F(Minimise, LineSearchFailures) {
  double x[2] = {4, 3}, fv = 0;
  int32_t it = 0;
  EXPECT_EQ(QoUtMinimise(Bowl, Uphill, x, nullptr, 2, 1e-6, 1e-8, 0, 50, &fv, &it), -1);
  double p[2] = {4, 3}, t = 0, np[2], nv = 0;
  double up[2] = {1, 0};
  // Along (1, 0) from (4, 3) the value is (3 + t)^2 + 250, which rises from t = 0 on.
  EXPECT_EQ(QoUtMinimiseLineSearch(p, nullptr, 2, up, Bowl(p, nullptr), Bowl, 1e-8, &t, np, &nv),
            -1);
  // a slope that falls for ever
  double s[1] = {0};
  // The minimiser answers -1 here too, although the line search called directly on this slope
  // gives -2.
  EXPECT_EQ(QoUtMinimise(Slope, nullptr, s, nullptr, 1, 1e-6, 1e-8, 0, 50, &fv, &it), -1);
  double one[1] = {1}, s0[1] = {0};
  EXPECT_EQ(QoUtMinimiseLineSearch(s0, nullptr, 1, one, 0, Slope, 1e-8, &t, np, &nv), -2);
}

TEST_F(Minimise, LineSearchAlongAParabola) {
  // F(t) = (3 - 2t - 1)^2 + 10 (0 + 2)^2 along d = (-2, 0): minimum at t = 1
  double p[2] = {3, -2}, d[2] = {-2, 0}, t = 0, np[2], nv = 0;
  int32_t evals =
      QoUtMinimiseLineSearch(p, nullptr, 2, d, Bowl(p, nullptr), Bowl, 1e-10, &t, np, &nv);
  EXPECT_GT(evals, 0);
  EXPECT_NEAR(t, 1.0, 1e-8);
  EXPECT_NEAR(np[0], 1.0, 1e-8);
  EXPECT_NEAR(nv, 0.0, 1e-12);
  // far away: the bracket is found by expansion
  double q[2] = {1001, -2}, dq[2] = {-1, 0};
  // Along this line the value is (1000 - t)^2.
  QoUtMinimiseLineSearch(q, nullptr, 2, dq, Bowl(q, nullptr), Bowl, 1e-10, &t, np, &nv);
  EXPECT_NEAR(t, 1000.0, 1e-5);
}

TEST_F(Minimise, TabulatedFunction) {
  std::vector<double> xs, ys;
  for (int i = 0; i <= 10; ++i) {
    xs.push_back(i);
    ys.push_back((i - 3.3) * (i - 3.3));
  }
  QoTUtTableFunction tab{0, 10, 2.0, xs.data(), ys.data(), 11, 2};
  double x = -5;
  // Below the range the end sample answers, times the factor 2.0: 2 * 3.3^2 = 21.78.
  EXPECT_EQ(QoUtTableFunctionValue(&x, &tab), 2 * ys[0]);
  x = 12;
  EXPECT_EQ(QoUtTableFunctionValue(&x, &tab), 2 * ys[10]);
  for (double v : {0.0, 0.4, 3.3, 7.5, 9.9, 10.0}) {
    x = v;
    EXPECT_NEAR(QoUtTableFunctionValue(&x, &tab), 2 * (v - 3.3) * (v - 3.3), 1e-10) << v;
  }
  // as an objective of the minimiser
  double p[1] = {5}, fv = 0;
  int32_t it = 0;
  EXPECT_GT(
      QoUtMinimise(QoUtTableFunctionValue, nullptr, p, &tab, 1, 1e-7, 1e-10, 0, 100, &fv, &it), 0);
  EXPECT_NEAR(p[0], 3.3, 1e-6);
}

}  // namespace
