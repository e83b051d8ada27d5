// Ellipse rings on a spherical body: the central angle and azimuth of every point.
#include <gtest/gtest.h>

#include <cmath>

#include "QoAsSphereTestSupport.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/geometry/QoAsEllipse.h"
#include "core/QoMMem.h"

namespace {

constexpr double kR = 6371000.0;
constexpr double kPi = 3.14159265358979323846;

// Each test gets its own sphere of radius kR, freed again in TearDown, so a surface distance
// divided by kR is the central angle.
class EllipseOnSphere : public ::testing::Test {
 protected:
  void SetUp() override {
    QoAsCbResetForTest();
    cb = QoAsTestSphere("Round", kR, 0.0);
  }
  void TearDown() override {
    QoErr err;
    QoAsCbFree(cb, err);
    QoAsCbResetForTest();
  }
  QoTAsCentBody* cb = nullptr;
};

// Brings an angle into (-pi, pi]. fmod leaves a magnitude below 2 pi, so one turn either way is
// enough: 1.5 pi becomes -0.5 pi, and -pi becomes pi.
double Wrap(double x) {
  x = std::fmod(x, 2 * kPi);
  if (x > kPi) x -= 2 * kPi;
  if (x <= -kPi) x += 2 * kPi;
  return x;
}

struct EllipseCase {
  // Angles in radians; a and b are semi-axes along the surface, in the unit of kR.
  double lat, lon, a, b, bearing;
};

TEST_F(EllipseOnSphere, EveryPointLiesAtItsCentralAngleAndAzimuth) {
  const EllipseCase cases[] = {
      {0.4, 1.0, 300e3, 150e3, 0.7},     {-1.2, -2.5, 50e3, 80e3, -1.9},
      {0.0, 0.0, 200e3, 200e3, 0.0},      // a circle
      {kPi / 2, 0.0, 400e3, 100e3, 0.3},  // on the polar axis
      {-kPi / 2, 0.0, 100e3, 90e3, 2.0},
  };
  // Three degrees, pi / 60, which gives the 120 points expected below.
  const double step = 0.05235987755982989;
  for (const EllipseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon);
    // The centre lies above the surface, at 7e6, yet the ring must come out at radius kR.
    const double centre[3] = {7e6 * std::cos(c.lat) * std::cos(c.lon),
                              7e6 * std::cos(c.lat) * std::sin(c.lon), 7e6 * std::sin(c.lat)};
    double* ring = nullptr;
    int32_t n = 0;
    QoErr err;
    QoAsEllipseBoundary(cb, centre, c.a, c.b, c.bearing, step, &ring, &n, err);
    ASSERT_EQ(err, 0u);
    ASSERT_EQ(n, 120);
    const double u[3] = {centre[0] / 7e6, centre[1] / 7e6, centre[2] / 7e6};
    // local north and east of the centre (longitude 0's at a pole)
    double east[3] = {-u[1], u[0], 0};
    double le = std::hypot(east[0], east[1]);
    if (le < 1e-12) east[0] = 0, east[1] = 1, le = 1;
    for (double& x : east) x /= le;
    const double north[3] = {u[1] * east[2] - u[2] * east[1], u[2] * east[0] - u[0] * east[2],
                             u[0] * east[1] - u[1] * east[0]};
    // 120 points span 119 gaps, because the last point repeats the first.
    const double d = 2 * kPi / 119;
    for (int32_t k = 0; k < n; ++k) {
      const double* p = ring + 3 * k;
      const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      ASSERT_TRUE(std::isfinite(r)) << k;
      EXPECT_NEAR(r, kR, 1e-6);
      const double theta = k * d;
      const double st = std::sin(theta), ct = std::cos(theta);
      // Polar form of the ellipse: theta 0 gives a, a quarter turn gives b. The first case starts
      // at 300e3 / kR, about 0.0471 rad.
      const double rho = c.a * c.b / std::sqrt(c.a * c.a * st * st + c.b * c.b * ct * ct);
      const double cosAng = (p[0] * u[0] + p[1] * u[1] + p[2] * u[2]) / r;
      // Rounding can lift the cosine just above 1, where acos would return NaN.
      EXPECT_NEAR(std::acos(std::fmin(1.0, cosAng)), rho / kR, 1e-9) << k;
      const double tn = p[0] * north[0] + p[1] * north[1] + p[2] * north[2];
      const double te = p[0] * east[0] + p[1] * east[1] + p[2] * east[2];
      // The ring starts opposite the bearing, hence the added pi. Wrapping the difference keeps
      // equal directions a full turn apart from failing.
      EXPECT_NEAR(Wrap(std::atan2(te, tn) - (theta + c.bearing + kPi)), 0.0, 1e-9) << k;
    }
    // the ring closes
    EXPECT_NEAR(std::hypot(ring[0] - ring[357], ring[1] - ring[358], ring[2] - ring[359]), 0.0,
                1e-6);
    // The ring is allocated anew for every case and belongs to the caller.
    QoMMemFree(ring, err);
  }
}

TEST_F(EllipseOnSphere, RefusesWhatCannotMakeARing) {
  const double centre[3] = {kR, 0, 0};
  double* ring = nullptr;
  int32_t n = 0;
  QoErr err;
  QoAsEllipseBoundary(cb, centre, 1e3, 1e3, 0, 0.0, &ring, &n, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  QoAsEllipseBoundary(cb, nullptr, 1e3, 1e3, 0, 0.1, &ring, &n, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  QoAsEllipseBoundary(cb, centre, 1e3, 1e3, 0, 0.1, nullptr, &n, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  // None of the refused calls left a ring behind, so there is nothing to free.
  EXPECT_EQ(ring, nullptr);
}

}  // namespace
