// Third-body elements and Hansen coefficients, the cylindrical shadow arc and the decay
// test of radiation pressure.
#include <gtest/gtest.h>

#include <cmath>

#include "astro/propagators/QoAsTolvik.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(TolvikThirdBody, HansenZeroFrequencyClosedForms) {
  QoTTolvikRun run{};
  for (double e : {0.0, 0.05, 0.3, 0.7}) {
    double H, dH;
    // X_0^(2,0) = 1 + 3/2 e^2; (1/e) d/de = 3
    QoAsTolvikEccFuncZero(&run, 2, 1, 20, e, &H, &dH);
    EXPECT_NEAR(H, 1.0 + 1.5 * e * e, 1e-13) << e;
    EXPECT_NEAR(dH, 3.0, 1e-11) << e;
    // X_0^(2,2) = 5/2 e^2, over e^2
    QoAsTolvikEccFuncZero(&run, 2, 0, 20, e, &H, &dH);
    EXPECT_NEAR(H, 2.5, 1e-13) << e;
    EXPECT_NEAR(dH, 0.0, 1e-11) << e;
  }
}

TEST(TolvikThirdBody, MoonReferredToTheEquator) {
  QoTTolvikRun run{};
  run.StartDate = 2451545.0;
  double sun0[7], moon0[7], sun[6], moon[6];
  QoAsTolvikSunMoonEpoch(&run, sun0, moon0);
  EXPECT_NEAR(sun0[2], 0.409, 1e-3);  // obliquity
  const double eps = sun0[2], im = moon0[2];
  // The lunar node regresses through every longitude: scan a node period for the dates
  // nearest 0 and 180 degrees, where the equatorial inclination is eps + i and eps - i.
  double best0 = 10, best180 = 10, inc0 = 0, inc180 = 0, shift180 = 0, node180 = 1;
  for (double d = 0; d < 6800; d += 0.25) {
    QoAsTolvikSunMoonElements(0, 1, 0, 1, run.StartDate + d, 0.0, sun0, moon0, sun, moon);
    const double T = (run.StartDate + d - 2415020.0) * 1e-4;
    const double node = std::remainder(
        4.523601515 - 0.0009242202942 * (run.StartDate + d - 2415020.0) + 2.71748e-6 * T * T,
        2 * kPi);
    if (std::fabs(node) < best0) {
      best0 = std::fabs(node);
      inc0 = moon[2];
    }
    if (std::fabs(std::fabs(node) - kPi) < best180) {
      best180 = std::fabs(std::fabs(node) - kPi);
      inc180 = moon[2];
      // the perigee is measured from the equatorial node, half a turn from the ecliptic one
      const double w =
          std::remainder(5.835151539 + 0.001944368001 * (run.StartDate + d - 2415020.0) -
                             (4.523601515 - 0.0009242202942 * (run.StartDate + d - 2415020.0)),
                         2 * kPi);
      shift180 = std::remainder(moon[4] - w, 2 * kPi);
      node180 = std::remainder(moon[3], 2 * kPi);
    }
  }
  EXPECT_NEAR(inc0, eps + im, 1e-3);
  EXPECT_NEAR(inc180, eps - im, 1e-3);
  EXPECT_NEAR(std::fabs(shift180), kPi, 0.05);
  EXPECT_NEAR(node180, 0.0, 0.02);
}

TEST(TolvikShadow, CircularEquatorialArcAndNoShadow) {
  QoTTolvikRun run{};
  const double R = 6378.137, a = 7000.0;
  const double y[6] = {a, 0, 0, 0, 0, 0};
  double first, second;
  int32_t shadow = -1;
  ASSERT_EQ(QoAsTolvikShadowArc(&run, 0.0, 0.0, y, 0.0, 0.0, 0.0, 0.0, R, &first, &second, &shadow),
            0);
  EXPECT_EQ(shadow, 1);
  // in the shadow where cos u < -sqrt(1 - (R / a)^2)
  EXPECT_NEAR(first, kPi - std::asin(R / a), 2e-3);
  EXPECT_NEAR(second, kPi + std::asin(R / a), 2e-3);
  // an orbit plane facing the Sun never enters the cylinder
  const double polar[6] = {a, 0, kPi / 2, 0, kPi / 2, 0};
  ASSERT_EQ(QoAsTolvikShadowArc(&run, 0.0, 0.0, polar, 0.0, kPi / 2, kPi / 2, 0.0, R, &first,
                                &second, &shadow),
            0);
  EXPECT_EQ(shadow, 0);
  // radius down to the atmosphere: decayed
  const double low[6] = {R * 0.999, 0, 0, 0, 0, 0};
  EXPECT_EQ(
      QoAsTolvikShadowArc(&run, 0.0, 0.0, low, 0.0, 0.0, 0.0, 0.0, R, &first, &second, &shadow),
      4014);
}

}  // namespace
