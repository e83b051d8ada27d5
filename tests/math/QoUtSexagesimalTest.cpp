// The small conversions of the query pages and the geometry callers, as one table each:
// grids by their documented steps (and the steps that used to be undefined), hours and
// degrees, the signs of a degree split, and the 16-bit byte swap.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/QoMMem.h"
#include "math/QoUtSexagesimal.h"
#include "math/QoUtTimeGrid.h"

namespace {

struct SexaGridCase {
  double start, stop, step;
  QoErr err;
  std::vector<double> expect;
};

TEST(SexaSmallConversions, MakeGridTable) {
  const SexaGridCase cases[] = {
      {0, 10, 3, 0, {0, 3, 6, 9, 10}},
      {0, 10, 5, 0, {0, 5, 10}},
      {10, 0, -3, 0, {10, 7, 4, 1, 0}},
      // a step whose sign leads away from stop: the direction comes from start and stop
      {0, 10, -5, 0, {0, 5, 10}},
      {10, 0, 3, 0, {10, 7, 4, 1, 0}},
      {0, 10, 0, 3, {}},
      {0, 10, NAN, 3, {}},
  };
  for (const SexaGridCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " to " << c.stop << " by " << c.step);
    double* v = nullptr;
    int32_t n = -1;
    QoErr err = 99;
    QoUtMakeGrid(c.start, c.stop, c.step, &v, &n, err);
    ASSERT_EQ(err, c.err);
    if (c.err) {
      EXPECT_EQ(v, nullptr);
      continue;
    }
    ASSERT_EQ(n, static_cast<int32_t>(c.expect.size()));
    for (int32_t i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(v[i], c.expect[i]) << i;
    EXPECT_EQ(v[n - 1], c.stop);  // exactly stop, not start + k step
    int32_t count = 0;
    QoUtMakeGrid(c.start, c.stop, c.step, nullptr, &count, err);
    EXPECT_EQ(count, n);
    QoMMemFree(v, err);
  }
}

struct SexaSplitCase {
  double degrees;
  bool hours;
  double a, m, s;
};

TEST(SexaSmallConversions, SplitAndJoinTable) {
  const SexaSplitCase cases[] = {
      {22.5, true, 1, 30, 0},                                 // 1 h 30 m 0 s
      {22.5, false, 22, 30, 0}, {-10.5, false, -10, -30, 0},  // the sign in every part
      {-0.5, false, 0, -30, 0}, {-0.2525, false, 0, -15, -9}, {180.0, true, 12, 0, 0},
  };
  for (const SexaSplitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << (c.hours ? " as hours" : " as degrees"));
    double a = 99, m = 99, s = 99;
    QoErr err = 99;
    if (c.hours)
      QoUtDegToHms(c.degrees, &a, &m, &s, err);
    else
      QoUtDegToDms(c.degrees, &a, &m, &s, err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(m, c.m);
    EXPECT_NEAR(s, c.s, 1e-9);
    if (c.a == 0 && c.degrees < 0) {
      EXPECT_TRUE(std::signbit(a)) << "whole part keeps the sign";
    }
    double back = 0;
    const double r =
        c.hours ? QoUtHmsToDeg(a, m, s, &back, err) : QoUtDmsToDeg(a, m, s, &back, err);
    EXPECT_EQ(err, 0u);
    EXPECT_NEAR(r, c.degrees, 1e-12);
    EXPECT_EQ(back, r);
  }
  QoErr err = 99;
  EXPECT_DOUBLE_EQ(QoUtHmsToDeg(1, 30, 0, nullptr, err), 22.5);
  EXPECT_DOUBLE_EQ(QoUtDmsToDeg(10, 30, 36, nullptr, err), 10.51);
}

TEST(SexaSmallConversions, Swap16) {
  EXPECT_EQ(QoUtSwap16(0x1234u), 0x3412u);
  EXPECT_EQ(QoUtSwap16(0xABCD1234u), 0x3412u);  // only the low 16 bits
  EXPECT_EQ(QoUtSwap16(0x00FFu), 0xFF00u);
}

}  // namespace
