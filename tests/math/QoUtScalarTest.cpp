/*
 * Checks scalar routines (rounding, roots, gamma and error functions, polynomials, segment
 * distance, shortest paths, table lookup) against closed forms, the standard library or small
 * hand-worked cases. The tests share no state. Routines that can fail report through a QoErr
 * reference: 0 on success, and here 3 for a null table, 4 for a null output and 5 for an argument
 * outside the domain. Several tests seed that variable with a nonzero value, so a success has to
 * clear it. The comparison follows the quantity: bitwise for array roots, absolute near ordinary
 * values, and a ratio to the expected value where results become tiny.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "math/QoUtScalar.h"

namespace {

// n is the power of ten kept: -3 rounds to thousandths, 1 to tens. So -145 with n = 1 becomes
// -14.5 tens and goes to -150, while 144 falls to 140. The tolerance is there because results such
// as 2.001 have no exact binary form.
TEST(RoundToPower10, HalvesAwayFromZero) {
  struct Case {
    double v;
    int n;
    double want;
  } cases[] = {{2.0006, -3, 2.001}, {-2.0006, -3, -2.001}, {0, -3, 0},        {149, 1, 150},
               {144, 1, 140},       {-145, 1, -150},       {2.0004, -3, 2.0}, {12.5, 0, 13}};
  for (const auto& c : cases) {
    double out = -1;
    QoErr err = 77;  // a stale error from an earlier call must not survive success
    QoUtRoundToPower10(c.v, c.n, &out, err);
    EXPECT_EQ(err, 0u);
    EXPECT_NEAR(out, c.want, 1e-12) << c.v << " " << c.n;
  }
  QoErr err = 0;
  QoUtRoundToPower10(1.0, 0, nullptr, err);
  EXPECT_EQ(err, 4u);
}

TEST(SafeSqrt, NegativeIsDomainError) {
  QoErr err = 0;
  EXPECT_EQ(QoUtSafeSqrt(-1e-30, err), 0.0);
  EXPECT_EQ(err, 5u);
  EXPECT_EQ(QoUtSafeSqrt(9.0, err), 3.0);
  EXPECT_EQ(err, 0u);
}

// Roots of an array, two at a time and the odd one left: each the library's root bit for bit,
// the domain's edges among them (a negative's NaN, -0, infinity, the smallest subnormal).
TEST(SafeSqrt, AnArrayOfRootsIsTheLibrarysRootOfEach) {
  const double x[] = {9.0,   2.0,    -1.0,         -0.0, 0.0, HUGE_VAL, 4.9406564584124654e-324,
                      1e308, 1e-300, std::nan(""), 7.25};
  constexpr int32_t kN = int32_t(std::size(x));
  for (int32_t n : {0, 1, 2, kN}) {
    double out[kN], same[kN];
    // Refilled for each n, since the in-place call overwrites its own input.
    std::copy(x, x + kN, same);
    QoUtSqrts(x, n, out);
    QoUtSqrts(same, n, same);  // in place
    for (int32_t i = 0; i < n; ++i) {
      const double want = std::sqrt(x[i]);
      // Bytes are compared because == would fail on equal NaNs and would accept +0 for -0.
      EXPECT_EQ(std::memcmp(&out[i], &want, sizeof want), 0) << x[i] << " of " << n;
      EXPECT_EQ(std::memcmp(&same[i], &want, sizeof want), 0) << x[i] << " in place";
    }
  }
}

TEST(Gamma, LanczosLogGamma) {
  // ln Gamma(n) = ln((n-1)!), ln Gamma(1/2) = ln sqrt(pi)
  EXPECT_NEAR(QoUtGammaLn(1.0), 0.0, 1e-9);
  EXPECT_NEAR(QoUtGammaLn(5.0), std::log(24.0), 1e-9);
  EXPECT_NEAR(QoUtGammaLn(0.5), 0.5 * std::log(M_PI), 1e-9);
  // The value is about 359, so this looser absolute bound is still a relative one of roughly
  // 3e-11.
  EXPECT_NEAR(QoUtGammaLn(100.0), std::lgamma(100.0), 1e-8);
}

// For a = 1, the points 1.9 and 2.0 sit just below and at a + 1, the customary place to switch
// between the series and the continued fraction.
TEST(Gamma, IncompleteAgainstClosedForms) {
  QoErr err = 0;
  for (double x : {0.0, 0.1, 1.0, 1.9, 2.0, 5.0, 20.0, 40.0}) {
    // P(1, x) = 1 - e^-x; Q(1, x) = e^-x (relative, deep in the tail too)
    EXPECT_NEAR(QoUtGammaP(1.0, x, err), 1.0 - std::exp(-x), 1e-14) << x;
    EXPECT_EQ(err, 0u);
    // At x = 40 the value is about 4e-18, so an absolute tolerance would accept plain zero; the
    // ratio does not.
    double q = QoUtGammaQ(1.0, x, err);
    EXPECT_NEAR(q / std::exp(-x), 1.0, 1e-12) << x;
    // P(2, x) = 1 - (1 + x) e^-x
    EXPECT_NEAR(QoUtGammaP(2.0, x, err), 1.0 - (1.0 + x) * std::exp(-x), 1e-14) << x;
  }
  // large a converges (needs many more than 100 series terms)
  EXPECT_NEAR(QoUtGammaP(1e4, 1e4, err), 0.5, 0.01);
  EXPECT_EQ(err, 0u);
}

TEST(Gamma, DomainErrors) {
  QoErr err = 0;
  EXPECT_EQ(QoUtGammaP(0.0, 1.0, err), 0.0);
  EXPECT_EQ(err, 5u);
  EXPECT_EQ(QoUtGammaQ(1.0, -1.0, err), 0.0);
  EXPECT_EQ(err, 5u);
  double out = 1, gln = 0;
  QoUtGammaSeries(&out, 2.0, -1.0, &gln, err);
  EXPECT_EQ(err, 5u);
  EXPECT_EQ(out, 0.0);
  // x = 0 belongs to the domain and gives the same 0 as the failed call above, so only err tells
  // the two apart.
  QoUtGammaSeries(&out, 2.0, 0.0, &gln, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(out, 0.0);
  EXPECT_NEAR(gln, 0.0, 1e-12);
  // For whole a, Q(a, x) is e^-x times the sum of x^k / k! for k < a: with a = 3 and x = 10 that
  // is 1 + 10 + 50. gln receives ln Gamma(3) = ln 2.
  QoUtGammaContFrac(&out, 3.0, 10.0, &gln, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(gln, std::log(2.0), 1e-12);
  EXPECT_NEAR(out, std::exp(-10.0) * (1 + 10 + 50), 1e-15);
}

TEST(Erfc, MatchesLibmIntoTheTails) {
  EXPECT_DOUBLE_EQ(QoUtErfc(0.0), 1.0);
  // The range stops at 26, where erfc is near 1e-295; a little past 26.5 it turns subnormal and a
  // relative check loses its meaning.
  for (double x = -5.0; x <= 26.0; x += 0.25) {
    double want = std::erfc(x);
    EXPECT_NEAR(QoUtErfc(x) / want, 1.0, 1e-11) << x;
  }
}

TEST(NormalTail, PublishedValues) {
  EXPECT_DOUBLE_EQ(QoUtNormalTailProb(0.0), 0.5);
  struct Case {
    double x, q;
  } cases[] = {{1.0, 0.15865525393145707},
               {3.0, 1.3498980316300946e-03},
               {5.0, 2.866515718791939e-07},
               {10.0, 7.619853024160527e-24},
               {-2.0, 0.9772498680518208}};
  for (const auto& c : cases) EXPECT_NEAR(QoUtNormalTailProb(c.x) / c.q, 1.0, 1e-11) << c.x;
}

// The last argument is the degree, not the number of coefficients, and c[0] is the constant term:
// {-3, 0, 0, 2} at -2 gives -3 + 2 * (-8) = -19. Degree -1 is the empty sum, 0.
TEST(PolyEval, Horner) {
  double c[] = {1, 1, 1};
  EXPECT_EQ(QoUtPolyEval(2.0, c, 2), 7.0);
  EXPECT_EQ(QoUtPolyEval(123.0, c, 0), 1.0);
  EXPECT_EQ(QoUtPolyEval(2.0, c, -1), 0.0);
  double d[] = {-3, 0, 0, 2};
  EXPECT_EQ(QoUtPolyEval(-2.0, d, 3), -19.0);
}

TEST(PointSegment, ClampsToEnds) {
  EXPECT_DOUBLE_EQ(QoUtPointSegmentDistSq(0, 1, -1, 0, 1, 0), 1.0);
  EXPECT_DOUBLE_EQ(QoUtPointSegmentDistSq(3, 0, -1, 0, 1, 0), 4.0);
  // Both ends coincide, so there is no direction to project on and the result is the squared
  // distance to that single point, 1 + 1.
  EXPECT_DOUBLE_EQ(QoUtPointSegmentDistSq(1, 1, 0, 0, 0, 0), 2.0);
  // steep segment
  EXPECT_DOUBLE_EQ(QoUtPointSegmentDistSq(2, 5, 0, 0, 0.0, 10), 4.0);
  // diagonal: foot at (1, 1)
  EXPECT_NEAR(QoUtPointSegmentDistSq(0, 2, 0, 0, 4, 4), 2.0, 1e-12);
}

TEST(ShortestPath, ThreeNodes) {
  const double H = HUGE_VAL;
  // The direct edge from 0 to 2 costs 5 but the way through 1 costs 2, so node 2 must be improved
  // after it is first reached. The source is its own predecessor.
  double r0[] = {0, 1, 5}, r1[] = {1, 0, 1}, r2[] = {5, 1, 0};
  const double* rows[] = {r0, r1, r2};
  double dist[3];
  int32_t pred[3];
  QoUtShortestPath(rows, 3, 0, nullptr, dist, pred);
  EXPECT_EQ(dist[0], 0);
  EXPECT_EQ(dist[1], 1);
  EXPECT_EQ(dist[2], 2);
  EXPECT_EQ(pred[0], 0);
  EXPECT_EQ(pred[1], 0);
  EXPECT_EQ(pred[2], 1);
  // with a target the answer is still its least cost, not the first path found
  int32_t target = 2;
  QoUtShortestPath(rows, 3, 0, &target, dist, pred);
  EXPECT_EQ(dist[2], 2);
  EXPECT_EQ(pred[2], 1);
  // unreachable node stays at HUGE_VAL
  double s0[] = {0, H}, s1[] = {H, 0};
  const double* rows2[] = {s0, s1};
  QoUtShortestPath(rows2, 2, 0, nullptr, dist, pred);
  EXPECT_EQ(dist[1], HUGE_VAL);
}

// The result is the index of the last entry not above x, held to the nearest end when x is
// outside. The flag marks only that outside case: 20 gives index 2 with flag 0, 25 gives index 2
// with flag 1.
TEST(TableSearch, Bisection) {
  const double t[] = {0, 10, 20};
  struct Case {
    double x;
    int32_t want, flag;
  } cases[] = {{10, 1, 0}, {15, 1, 0}, {20, 2, 0}, {25, 2, 1}, {-1, 0, 1}, {0, 0, 0}, {5, 0, 0}};
  for (const auto& c : cases) {
    int32_t flag = 9;
    QoErr err = 9;
    EXPECT_EQ(QoUtTableSearch(c.x, t, 3, &flag, err), c.want) << c.x;
    EXPECT_EQ(flag, c.flag) << c.x;
    EXPECT_EQ(err, 0u);
  }
  std::vector<double> big(1000);
  // Multiples of 0.5 and 0.25 are exact in binary, so the searches below hit entries and midpoints
  // without rounding.
  for (int i = 0; i < 1000; ++i) big[i] = i * 0.5;
  int32_t flag;
  QoErr err;
  for (int i = 0; i < 999; ++i) {
    EXPECT_EQ(QoUtTableSearch(i * 0.5, big.data(), 1000, &flag, err), i);
    EXPECT_EQ(QoUtTableSearch(i * 0.5 + 0.25, big.data(), 1000, &flag, err), i);
  }
  // Index 0 is also a valid answer, so a caller has to look at err to notice the failure.
  EXPECT_EQ(QoUtTableSearch(1.0, nullptr, 3, &flag, err), 0);
  EXPECT_EQ(err, 3u);
}

TEST(TableScan, AscendingAndDescending) {
  const double d[] = {30, 20, 10};
  const double a[] = {0, 10, 20};
  int32_t flag = 5;
  QoErr err = 5;
  // In a descending table the interval is still named by its first entry: 15 lies between 20 and
  // 10, hence index 1.
  EXPECT_EQ(QoUtTableScan(15, d, 3, &flag, err), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtTableScan(25, d, 3, &flag, err), 0);
  EXPECT_EQ(QoUtTableScan(15, a, 3, &flag, err), 1);
  EXPECT_EQ(QoUtTableScan(10, a, 3, &flag, err), 1);
  // Past the end the scan returns the last index and leaves the flag at 0, unlike QoUtTableSearch,
  // which sets it to 1.
  EXPECT_EQ(QoUtTableScan(99, a, 3, &flag, err), 2);
  EXPECT_EQ(flag, 0);
  // With a single entry there is no interval, and the flag tells whether x equals that entry: 0
  // for 4, 1 for 5.
  const double one[] = {4};
  EXPECT_EQ(QoUtTableScan(4, one, 1, &flag, err), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(QoUtTableScan(5, one, 1, &flag, err), 0);
  EXPECT_EQ(flag, 1);
}

}  // namespace
