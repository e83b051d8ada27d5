// The long-term predictor's numerical tools on problems with known answers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/propagators/QoAsTolvikNum.h"
#include "core/QoMMem.h"

namespace {

// Checks an integrator, a root finder, a quadrature rule, a Kepler solver and small helpers
// against closed forms or tabulated values. In the integrator tests an Ode object holds the work
// arrays, tolerances and flag of one integration, and passing it again with the same y and t
// continues from the last output. The integrator and the quadrature call back into functions given
// here, whose first argument is a context pointer. The root finder works the other way round: it
// returns the next x and the test evaluates the function. Reference() supplies the tabulated rows
// for the quadrature and Kepler tests.
constexpr double kPiAsTolvikNum = 3.14159265358979323846;

// Flag 1 starts an integration and 2 reports that the output was reached; handing the 2 back
// continues it. The work arrays carry over between calls, so each integration needs its own
// object, sized for its number of equations.
struct Ode {
  std::vector<double> work;
  int32_t iwork[5] = {0, 0, 0, 0, 0};
  double relerr = 1e-10, abserr = 1e-10;
  int32_t flag = 1;
  explicit Ode(int n) : work(QoAsTolvikWorkSize(n), 0.0) {}
};

int32_t Decay(void*, double, const double* y, double* yp) {
  yp[0] = -y[0];
  return 0;
}
int32_t Oscillator(void*, double, const double* y, double* yp) {
  yp[0] = y[1];
  yp[1] = -y[0];
  return 0;
}
// The state is x, y, vx, vy with mu = 1. The rates divide by r cubed, so the path must not pass
// through the origin.
int32_t Kepler2D(void*, double, const double* y, double* yp) {
  const double r = std::hypot(y[0], y[1]);
  const double r3 = r * r * r;
  yp[0] = y[2];
  yp[1] = y[3];
  yp[2] = -y[0] / r3;
  yp[3] = -y[1] / r3;
  return 0;
}

TEST(TolvikIntegrator, ExactSolutionsAtSuccessiveOutputs) {
  {
    Ode o(1);
    double y = 1.0, t = 0.0;
    for (int i = 1; i <= 10; ++i) {
      EXPECT_EQ(QoAsTolvikOde(Decay, nullptr, 1, &y, &t, 0.5 * i, &o.relerr, &o.abserr, &o.flag,
                              o.work.data(), o.iwork),
                0);
      ASSERT_EQ(o.flag, 2);
      // Equality is exact: t must come back as the requested output itself, not as the end of some
      // internal step.
      EXPECT_EQ(t, 0.5 * i);
      EXPECT_NEAR(y, std::exp(-0.5 * i), 1e-9);
    }
  }
  {
    // From (1, 0) the solution is cos t and -sin t, sampled at quarter turns so that each
    // component passes through zero and its extremes.
    Ode o(2);
    double y[2] = {1.0, 0.0}, t = 0.0;
    for (int i = 1; i <= 20; ++i) {
      QoAsTolvikOde(Oscillator, nullptr, 2, y, &t, i * kPiAsTolvikNum / 2.0, &o.relerr, &o.abserr,
                    &o.flag, o.work.data(), o.iwork);
      ASSERT_EQ(o.flag, 2);
      EXPECT_NEAR(y[0], std::cos(t), 1e-8);
      EXPECT_NEAR(y[1], -std::sin(t), 1e-8);
    }
  }
  {
    // e = 0.5, a = 1, mu = 1: after every period the state is back at periapsis
    Ode o(4);
    const double e = 0.5;
    // The periapsis speed follows from the energy equation: for e = 0.5 it is sqrt(1.5 / 0.5) =
    // 1.732 at r = 0.5. With a = 1 and mu = 1 the period is 2 pi.
    double y[4] = {1.0 - e, 0.0, 0.0, std::sqrt((1.0 + e) / (1.0 - e))}, t = 0.0;
    for (int rev = 1; rev <= 3; ++rev) {
      QoAsTolvikOde(Kepler2D, nullptr, 4, y, &t, 2.0 * kPiAsTolvikNum * rev, &o.relerr, &o.abserr,
                    &o.flag, o.work.data(), o.iwork);
      if (o.flag == 4) {  // more than the step limit per call: carry on
        // The state and t stay where the step limit left them, so flag 2 resumes from there. Only
        // one retry is made; a second stop fails the assertion below.
        o.flag = 2;
        QoAsTolvikOde(Kepler2D, nullptr, 4, y, &t, 2.0 * kPiAsTolvikNum * rev, &o.relerr, &o.abserr,
                      &o.flag, o.work.data(), o.iwork);
      }
      ASSERT_EQ(o.flag, 2);
      EXPECT_NEAR(y[0], 1.0 - e, 1e-7);
      EXPECT_NEAR(y[1], 0.0, 1e-7);
      EXPECT_NEAR(y[3], std::sqrt((1.0 + e) / (1.0 - e)), 1e-7);
    }
  }
}

TEST(TolvikIntegrator, NegativeFlagStopsExactlyAtTheOutput) {
  Ode o(1);
  // A negative flag starts the integration with the stop at the output, yet success is still
  // reported as a positive 2.
  o.flag = -1;
  double y = 1.0, t = 0.0;
  QoAsTolvikOde(Decay, nullptr, 1, &y, &t, 2.0, &o.relerr, &o.abserr, &o.flag, o.work.data(),
                o.iwork);
  EXPECT_EQ(o.flag, 2);
  EXPECT_NEAR(y, std::exp(-2.0), 1e-9);
}

// The solution is drawn to cos t with a time constant of 1e-4, so over a span of 100 stability,
// not accuracy, limits the step.
int32_t Stiff(void*, double t, const double* y, double* yp) {
  yp[0] = -1e4 * (y[0] - std::cos(t));
  return 0;
}
// The rates are filled in even when the code is nonzero; 77 only has to be recognisable when it
// comes back.
int32_t FailsLate(void*, double t, const double* y, double* yp) {
  yp[0] = -y[0];
  return t > 0.5 ? 77 : 0;
}

TEST(TolvikIntegrator, FlagsThreeToSix) {
  // These two are shared by the blocks below, so each later block sets t and y again before it
  // starts.
  double y = 1.0, t = 0.0;
  {  // too many steps: a long run of a quickly turning oscillator
    Ode o(2);
    double yy[2] = {1.0, 0.0};
    QoAsTolvikOde(Oscillator, nullptr, 2, yy, &t, 1e4, &o.relerr, &o.abserr, &o.flag, o.work.data(),
                  o.iwork);
    // The span is about 1590 turns, more than one call's step limit allows. t must have moved
    // forward without reaching the output.
    EXPECT_EQ(o.flag, 4);
    EXPECT_GT(t, 0.0);
    EXPECT_LT(t, 1e4);
  }
  {  // stiff: the step stays tiny at low order
    Ode o(1);
    o.relerr = o.abserr = 1e-6;
    t = 0.0;
    y = 0.0;
    QoAsTolvikOde(Stiff, nullptr, 1, &y, &t, 100.0, &o.relerr, &o.abserr, &o.flag, o.work.data(),
                  o.iwork);
    EXPECT_EQ(o.flag, 5);
  }
  {  // tolerance below the machine precision: raised and reported
    Ode o(1);
    o.relerr = 1e-20;
    // With no absolute tolerance the relative one stands alone, and 1e-20 is far below the double
    // rounding level of about 2e-16. The raised value is written back through the pointer.
    o.abserr = 0.0;
    t = 0.0;
    y = 1.0;
    QoAsTolvikOde(Decay, nullptr, 1, &y, &t, 1.0, &o.relerr, &o.abserr, &o.flag, o.work.data(),
                  o.iwork);
    EXPECT_EQ(o.flag, 3);
    EXPECT_GT(o.relerr, 1e-20);
  }
  struct Bad {
    int32_t neqn;
    double tout, rel, abs;
    int32_t flag;
  };
  // In order: no equations, an output equal to the start time, a negative tolerance, both
  // tolerances zero, and two flags outside the accepted values.
  for (const Bad& b :
       {Bad{0, 1.0, 1e-8, 1e-8, 1}, Bad{1, 0.0, 1e-8, 1e-8, 1}, Bad{1, 1.0, -1e-8, 1e-8, 1},
        Bad{1, 1.0, 0.0, 0.0, 1}, Bad{1, 1.0, 1e-8, 1e-8, 0}, Bad{1, 1.0, 1e-8, 1e-8, 7}}) {
    Ode o(1);
    o.relerr = b.rel;
    o.abserr = b.abs;
    o.flag = b.flag;
    t = 0.0;
    y = 1.0;
    QoAsTolvikOde(Decay, nullptr, b.neqn, &y, &t, b.tout, &o.relerr, &o.abserr, &o.flag,
                  o.work.data(), o.iwork);
    EXPECT_EQ(o.flag, 6) << b.neqn << " " << b.flag;
  }
  {  // a continuation from a time other than the last output
    Ode o(1);
    t = 0.0;
    y = 1.0;
    QoAsTolvikOde(Decay, nullptr, 1, &y, &t, 1.0, &o.relerr, &o.abserr, &o.flag, o.work.data(),
                  o.iwork);
    ASSERT_EQ(o.flag, 2);
    // The saved history belongs to t = 1, so a continuation that claims to start at 0.5 is
    // refused.
    t = 0.5;
    QoAsTolvikOde(Decay, nullptr, 1, &y, &t, 2.0, &o.relerr, &o.abserr, &o.flag, o.work.data(),
                  o.iwork);
    EXPECT_EQ(o.flag, 6);
  }
  {  // the rate function's code is passed up, the flag kept
    Ode o(1);
    t = 0.0;
    y = 1.0;
    EXPECT_EQ(QoAsTolvikOde(FailsLate, nullptr, 1, &y, &t, 1.0, &o.relerr, &o.abserr, &o.flag,
                            o.work.data(), o.iwork),
              77);
    // The flag does not show this failure, so a caller has to look at the return value as well.
    EXPECT_EQ(o.flag, 1);
  }
}

// Only the third element, the inclination in radians, changes: it falls by one per unit of time.
int32_t Drift(void*, double, const double*, double* yp) {
  for (int i = 0; i < 6; ++i) yp[i] = i == 2 ? -1.0 : 0.0;
  return 0;
}

TEST(TolvikIntegrator, InclinationKeptOffThePoles) {
  Ode o(6);
  double y[6] = {7000.0, 0.0, 0.0, 0.0, 0.0, 0.0}, t = 0.0;
  QoAsTolvikIntegrate(Drift, nullptr, 6, y, &t, 1e-9, &o.relerr, &o.abserr, &o.flag, o.work.data(),
                      o.iwork);
  EXPECT_EQ(o.flag, 2);
  // clamped to 1e-5 degree before the step, then carried on by the rates
  EXPECT_NEAR(y[2], 1.7453292519943297e-07 - 1e-9, 1e-15);
}

struct ZeroCase {
  const char* name;
  double (*f)(double);
  double b, c;
  int32_t status;
};

// The call with status 0 opens the search on [b, c]; while the status is negative the finder wants
// f at x. The limit of 2000 evaluations only keeps the test from looping for ever, and reaching it
// leaves a negative status that fails the check.
TEST(TolvikZero, EndStatuses) {
  // The line through (0, -1) and (3, 2) meets zero at exactly 1, which suits the exact case. The
  // pole changes sign without a root, and (x - 1)^2 + 1 never falls below 1. In the last case,
  // halving a bracket of 2e300 down to 1e-12 would take over a thousand steps.
  const ZeroCase cases[] = {
      {"root", [](double x) { return x * x - 2.0; }, 0.0, 2.0, 1},
      {"exact", [](double x) { return x - 1.0; }, 0.0, 3.0, 2},
      {"pole", [](double x) { return 1.0 / (x - 1.0); }, 0.0, 3.0, 3},
      {"no sign change", [](double x) { return (x - 1.0) * (x - 1.0) + 1.0; }, 0.0, 3.0, 4},
      {"too many", [](double x) { return x > 1e-300 ? 1.0 : -1.0; }, -1e300, 1e300, 5},
  };
  for (const ZeroCase& k : cases) {
    double x = 0.0, b = k.b, c = k.c, fx = 0.0;
    int32_t status = 0;
    int evaluations = 0;
    QoAsTolvikZero(&x, fx, &b, &c, 1e-12, 0.0, &status);
    while (status < 0 && evaluations < 2000) {
      fx = k.f(x);
      ++evaluations;
      QoAsTolvikZero(&x, fx, &b, &c, 1e-12, 0.0, &status);
    }
    EXPECT_EQ(status, k.status) << k.name;
    if (k.status == 1) {
      EXPECT_NEAR(b, std::sqrt(2.0), 1e-11);
    }
    if (k.status == 2) {
      EXPECT_EQ(b, 1.0);
    }
  }
}

// Returns the numbers of each line whose first word is kind. A file that cannot be opened gives no
// rows, so the callers assert the row count first.
std::vector<std::vector<double>> Reference(const char* kind) {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/astro/tolvik_numerics.txt");
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string k;
    s >> k;
    if (k != kind) continue;
    std::vector<double> row;
    double v;
    while (s >> v) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

struct Recorder {
  std::vector<double> x;
};
// On evaluation n only integrand n is 1, so the integral of integrand n is the weight of node n.
// The count is read before x is stored, which keeps r->x[n] and the weight at the same index.
int32_t Record(void* ctx, double x, double* values) {
  auto* r = static_cast<Recorder*>(ctx);
  for (int j = 0; j < 16; ++j) values[j] = j == static_cast<int>(r->x.size()) ? 1.0 : 0.0;
  r->x.push_back(x);
  return 0;
}
int32_t Powers(void*, double x, double* values) {
  for (int d = 0; d < 16; ++d) values[d] = std::pow(x, d);
  return 0;
}

TEST(TolvikGaussLegendre, NodesWeightsAndExactness) {
  // tests/data/astro/tolvik_numerics.txt: numpy's leggauss(8)
  const auto gl = Reference("gl");
  ASSERT_EQ(gl.size(), 8u);
  Recorder r;
  double w[16];
  // One sub-interval of [-1, 1] has half-length 1, so the weights come out unscaled and can be
  // compared with the table directly.
  QoAsTolvikGaussLegendre(-1.0, 1.0, 1, 16, Record, &r, w);
  ASSERT_EQ(r.x.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    bool found = false;
    // The nodes are searched for by value, so the order in which the rule visits them does not
    // matter.
    for (const auto& row : gl) {
      if (std::fabs(row[0] - r.x[i]) < 1e-14) {
        found = true;
        EXPECT_NEAR(w[i], row[1], 1e-14);
      }
    }
    EXPECT_TRUE(found) << r.x[i];
  }
  double q[16];
  // exact to degree 15 on two sub-intervals of [-1, 2]
  QoAsTolvikGaussLegendre(-1.0, 2.0, 2, 16, Powers, nullptr, q);
  for (int d = 0; d <= 15; ++d) {
    // For d = 1 this is (4 - 1) / 2 = 1.5. It is nonzero for each d, as 2^(d+1) exceeds 1, so the
    // ratio below is defined.
    const double exact = (std::pow(2.0, d + 1) - std::pow(-1.0, d + 1)) / (d + 1);
    EXPECT_NEAR(q[d] / exact, 1.0, 1e-13) << d;
  }
}

TEST(TolvikKepler, AgainstScipy) {
  // tests/data/astro/tolvik_numerics.txt: scipy brentq on E - e sin E = M (M in [-pi, pi])
  const auto rows = Reference("kepler");
  ASSERT_EQ(rows.size(), 48u);
  for (const auto& row : rows) {
    double m = row[0], E, s, c;
    ASSERT_EQ(QoAsTolvikKepler(&m, row[1], &E, &s, &c), 0) << row[0] << " " << row[1];
    EXPECT_NEAR(E, row[2], 1e-12) << row[0] << " " << row[1];
    EXPECT_NEAR(s, std::sin(E), 1e-12);
    EXPECT_NEAR(c, std::cos(E), 1e-12);
    // The mean anomaly is passed by address and comes back reduced to within half a turn of zero;
    // row[0] keeps the original.
    EXPECT_NEAR(m, std::remainder(row[0], 2.0 * kPiAsTolvikNum), 1e-12);
  }
  // E, s and c start with wrong values, so the exact checks show that the solver writes all three
  // at M = 0.
  double m = 0.0, E = 1, s = 1, c = 0;
  QoAsTolvikKepler(&m, 0.7, &E, &s, &c);
  EXPECT_EQ(E, 0.0);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(c, 1.0);
  double mp = 0.5, mn = -0.5, ep, en, sp, sn;
  QoAsTolvikKepler(&mp, 0.9, &ep, &sp, &c);
  QoAsTolvikKepler(&mn, 0.9, &en, &sn, &c);
  // Equality without a tolerance: negating M must mirror the solution exactly.
  EXPECT_EQ(en, -ep);
  EXPECT_EQ(sn, -sp);
}

// The first argument selects the conversion: 1 is M to E, 2 M to true anomaly, 3 E to M, 4 E to
// true anomaly, 5 true anomaly to M and 6 true anomaly to E. Codes 1 and 2 need a Kepler solve,
// hence their looser 1e-9.
TEST(TolvikAnomaly, ConversionsRoundTripAndRefuse) {
  for (double e : {0.0, 0.2, 0.95}) {
    for (double nu : {0.3, 2.5, -1.0}) {
      double M, E, back;
      ASSERT_EQ(QoAsTolvikConvAnomaly(5, nu, e, &M), 0);
      ASSERT_EQ(QoAsTolvikConvAnomaly(2, M, e, &back), 0);
      EXPECT_NEAR(back, nu, 1e-9) << e << " " << nu;
      ASSERT_EQ(QoAsTolvikConvAnomaly(6, nu, e, &E), 0);
      ASSERT_EQ(QoAsTolvikConvAnomaly(4, E, e, &back), 0);
      EXPECT_NEAR(back, nu, 1e-12);
      ASSERT_EQ(QoAsTolvikConvAnomaly(3, E, e, &back), 0);
      EXPECT_NEAR(back, M, 1e-12);
      ASSERT_EQ(QoAsTolvikConvAnomaly(1, M, e, &back), 0);
      EXPECT_NEAR(back, E, 1e-9);
    }
  }
  double out = 42.0;
  // At e = 1 the elliptic relations no longer hold, so the conversion returns -1.
  EXPECT_EQ(QoAsTolvikConvAnomaly(2, 1.0, 1.0, &out), -1);
  // a Kepler solve that does not converge is not an anomaly
  EXPECT_EQ(QoAsTolvikConvAnomaly(2, NAN, 0.1, &out), -1);
  EXPECT_EQ(QoAsTolvikConvAnomaly(1, NAN, 0.1, &out), -1);
}

TEST(TolvikSmallTools, RoundSignAngleFactorials) {
  struct R {
    double x;
    int32_t n;
  };
  // Halves round away from zero, so -0.5 gives -1 and not 0.
  for (const R& r : {R{2.5, 3}, R{-2.5, -3}, R{0.0, 0}, R{1.49, 1}, R{-1.49, -1}, R{-0.5, -1}}) {
    EXPECT_EQ(QoAsTolvikRound(&r.x), r.n) << r.x;
  }
  // The result has the size of the first argument and the sign of the second, with zero counted as
  // positive.
  EXPECT_EQ(QoAsTolvikISign(-4, 3), 4);
  EXPECT_EQ(QoAsTolvikISign(4, -3), -4);
  EXPECT_EQ(QoAsTolvikISign(4, 0), 4);
  EXPECT_EQ(QoAsTolvikAngle2Pi(1.0), 1.0);
  EXPECT_NEAR(QoAsTolvikAngle2Pi(-1.0), 2.0 * kPiAsTolvikNum - 1.0, 1e-15);
  EXPECT_NEAR(QoAsTolvikAngle2Pi(2.0 * kPiAsTolvikNum + 1.0), 1.0, 1e-15);
  // 170 is the last factorial a double can hold; 171! would be about 1.2e309. The caller owns the
  // table and frees it with QoMMemFree.
  double* f = QoAsTolvikFactTable(170);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f[0], 1.0);
  EXPECT_EQ(f[10], 3628800.0);
  EXPECT_TRUE(std::isfinite(f[170]));
  EXPECT_NEAR(f[170] / 7.257415615307999e306, 1.0, 1e-14);
  int32_t k = 7;
  // This is 10! / 7! = 720. k is also an output: it moves up from 7 to 10, so a caller that still
  // needs the old value must keep a copy.
  EXPECT_EQ(QoAsTolvikFactRatio(10, &k), 8.0 * 9.0 * 10.0);
  EXPECT_EQ(k, 10);
  QoErr err;
  QoMMemFree(f, err);
}

}  // namespace
