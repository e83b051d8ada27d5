// The angle between: the series over an interval from three tables, and the value at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "addons/chains/QoChAngle.h"
#include "support/PyxTestPosts.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A cubic path in each axis: what an order-3 or higher Lagrange interpolation gives back.
void Cubic(double t, double out[3]) {
  out[0] = 7e6 + 20.0 * t - 0.01 * t * t + 1e-5 * t * t * t;
  out[1] = -3e6 + 5.0 * t + 0.02 * t * t - 2e-6 * t * t * t;
  out[2] = 1e6 - 40.0 * t + 1e-6 * t * t * t;
}

struct Table {
  std::vector<double> t, p;
  void Add(double time, const double q[3]) {
    t.push_back(time);
    p.insert(p.end(), q, q + 3);
  }
  int32_t n() const { return static_cast<int32_t>(t.size()); }
};

// The angle at P2 from the definition, by atan2 of the cross and dot products.
double Angle(const double* a, const double* b, const double* c) {
  double u[3], v[3];
  for (int i = 0; i < 3; ++i) u[i] = a[i] - b[i], v[i] = c[i] - b[i];
  const double cx = u[1] * v[2] - u[2] * v[1], cy = u[2] * v[0] - u[0] * v[2],
               cz = u[0] * v[1] - u[1] * v[0];
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz),
                    u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
}

class QoChAngle : public pyxtest::PostsTest {};

TEST_F(QoChAngle, SeriesFromThreeTables) {
  // P1 on a cubic path with 6 samples, P2 fixed (one sample), P3 the base with 41 samples
  Table a, b, c;
  for (int k = 0; k <= 5; ++k) {
    double q[3];
    Cubic(80.0 * k, q);
    a.Add(80.0 * k, q);
  }
  const double fixed[3] = {6.4e6, 0, 0};
  b.Add(0, fixed);
  for (int k = 0; k <= 40; ++k) {
    const double q[3] = {7e6 * std::cos(0.001 * k * 10), 7e6 * std::sin(0.001 * k * 10), 1e5};
    c.Add(10.0 * k, q);
  }
  const QoTUtInterval iv{15.5, 305.25, 0, nullptr};
  QoTChAngleSeries s{};
  QoErr err = 0;
  QoChAngleBetweenSeries(&iv, a.p.data(), a.t.data(), a.n(), b.p.data(), b.t.data(), b.n(),
                         c.p.data(), c.t.data(), c.n(), &s, err);
  ASSERT_EQ(err, 0u);
  // the interval's ends and the base times strictly inside, once each
  ASSERT_EQ(s.count, 2 + 29);
  EXPECT_EQ(s.times[0], 15.5);
  EXPECT_EQ(s.times[1], 20.0);
  EXPECT_EQ(s.times[s.count - 1], 305.25);
  for (int32_t k = 0; k < s.count; ++k) {
    double p1[3], p3[3];
    Cubic(s.times[k], p1);
    const double ang = 0.001 * s.times[k];
    const double q3[3] = {7e6 * std::cos(ang), 7e6 * std::sin(ang), 1e5};
    std::copy(q3, q3 + 3, p3);
    // the cubic is given back exactly; the circle only at its samples
    const bool onSample = k > 0 && k < s.count - 1;
    if (!onSample) continue;
    EXPECT_NEAR(s.angles[k], Angle(p1, fixed, p3), 1e-12) << s.times[k];
    EXPECT_NEAR(s.range1[k], std::hypot(p1[0] - fixed[0], p1[1] - fixed[1], p1[2] - fixed[2]),
                1e-6);
  }
  QoChAngleSeriesFree(&s);

  // an interval on two base times: those, no doubled ends
  const QoTUtInterval on{100.0, 300.0, 0, nullptr};
  QoChAngleBetweenSeries(&on, a.p.data(), a.t.data(), a.n(), b.p.data(), b.t.data(), b.n(),
                         c.p.data(), c.t.data(), c.n(), &s, err);
  ASSERT_EQ(s.count, 21);
  EXPECT_EQ(s.times[0], 100.0);
  EXPECT_EQ(s.times[1], 110.0);
  EXPECT_EQ(s.times[20], 300.0);
  QoChAngleSeriesFree(&s);
}

TEST_F(QoChAngle, CollinearAndRefusals) {
  const double p1[3] = {-1e6, 0, 0}, p2[3] = {0, 0, 0}, p3[3] = {2e6, 0, 0};
  const double t[1] = {0};
  const QoTUtInterval iv{0, 0, 0, nullptr};
  QoTChAngleSeries s{};
  QoErr err = 0;
  QoChAngleBetweenSeries(&iv, p1, t, 1, p2, t, 1, p3, t, 1, &s, err);
  ASSERT_EQ(s.count, 1);
  EXPECT_DOUBLE_EQ(s.angles[0], kPi);
  EXPECT_EQ(s.range1[0], 1e6);
  EXPECT_EQ(s.range2[0], 2e6);
  QoChAngleSeriesFree(&s);
  // tables that do not cover the interval: told, and the series made all the same
  const double two[6] = {1e6, 0, 0, 1e6, 1, 0}, tt[2] = {0, 10};
  const QoTUtInterval longer{0, 20, 0, nullptr};
  QoChAngleBetweenSeries(&longer, two, tt, 2, p2, t, 1, p3, t, 1, &s, err);
  EXPECT_EQ(err, 1000u);
  EXPECT_EQ(s.count, 3);  // 0 (a base time), 10, and the stop
  EXPECT_EQ(pyxtest::Posts().front().code, 1000u);
  QoChAngleSeriesFree(&s);
  QoChAngleBetweenSeries(&iv, nullptr, t, 1, p2, t, 1, p3, t, 1, &s, err);
  EXPECT_EQ(err, 1000u);
  EXPECT_EQ(s.count, 0);
  // at one time: a single sample as it is, a table interpolated
  const QoTChAngleTables tb{{2, 1, 1}, {tt, t, t}, {two, p2, p3}};
  // an arccos near 1 carries about 1e-11 rad here
  EXPECT_NEAR(QoChAngleBetweenAt(5.0, &tb, err), std::atan2(0.5, 1e6), 1e-10);
  EXPECT_NEAR(QoChAngleOf(p2, p2, p3, nullptr, nullptr), 0.0, 0.0);  // a zero range gives 0
}

}  // namespace
