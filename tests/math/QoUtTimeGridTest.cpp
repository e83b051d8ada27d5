// The shared time grid: counts, the exact last entry and the direction of the step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/QoMMem.h"
#include "math/QoUtTimeGrid.h"

namespace {

struct GridCase {
  double t0, t1, step;
  std::vector<double> expect;
};

TEST(TimeGrid, TableOfSpans) {
  const GridCase cases[] = {
      {0, 601, 60, {0, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 601}},
      {0, 600, 60, {0, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600}},
      {10, 0, 3, {10, 7, 4, 1, 0}},  // the step follows the span's sign
      {10, 0, -3, {10, 7, 4, 1, 0}},
      {0, 2, -0.5, {0, 0.5, 1, 1.5, 2}},
      {5, 5, 1, {5}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t0 << " " << c.t1 << " " << c.step);
    double* t = nullptr;
    int32_t n = 0;
    QoErr err;
    QoUtTimeGrid(c.t0, c.t1, c.step, &t, &n, err);
    ASSERT_EQ(err, 0u);
    ASSERT_EQ(n, static_cast<int32_t>(c.expect.size()));
    for (int32_t i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(t[i], c.expect[i]) << i;
    EXPECT_EQ(t[n - 1], c.t1);
    int32_t only = 0;
    QoUtTimeGrid(c.t0, c.t1, c.step, nullptr, &only, err);
    EXPECT_EQ(only, n);
    QoMMemFree(t, err);
  }
}

TEST(TimeGrid, LongSpansDoNotDrift) {
  double* t = nullptr;
  int32_t n = 0;
  QoErr err;
  QoUtTimeGrid(1e9 + 0.3, 1e9 + 0.3 + 86400.0 * 10, 0.1, &t, &n, err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(n, 8640001);
  EXPECT_NEAR(t[n - 2], 1e9 + 0.3 + 86400.0 * 10 - 0.1, 1e-6);
  EXPECT_NEAR(t[n / 2], 1e9 + 0.3 + 86400.0 * 5, 1e-6);
  QoMMemFree(t, err);
}

TEST(TimeGrid, RefusesWhatCannotBeAGrid) {
  double* t = nullptr;
  int32_t n = -7;
  QoErr err;
  QoUtTimeGrid(0, 10, 0.0, &t, &n, err);
  EXPECT_EQ(err, 3u);
  QoUtTimeGrid(0, NAN, 1.0, &t, &n, err);
  EXPECT_EQ(err, 3u);
  QoUtTimeGrid(0, 10, 1.0, nullptr, nullptr, err);
  EXPECT_EQ(err, 4u);
  QoUtTimeGrid(0, 1e300, 1e-300, &t, &n, err);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(n, -7);
}

}  // namespace
