// Local times: the time of day and the solar day fraction of any year, from closed forms.
#include "astro/geometry/QoAsSunAngle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "QoAsEarthTestSupport.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

class LocalTime : public EarthTest {};

TEST_F(LocalTime, TimeOfDayAndDayFraction) {
  QoErr err;
  const double p15[3] = {std::cos(15 * kDeg), std::sin(15 * kDeg), 0};
  // one second before UTC midnight, an hour east
  const double midnight = EpSec(2451544.5);
  EXPECT_NEAR(QoAsLocalTimeOfDay(midnight - 1.0, p15, 0, err), 3599.0, 1e-4);
  struct Case {
    double utcJd, lonDeg, secOfDay;
  } const cases[] = {
      {2451544.5, 0, 0},          // 2000
      {2451544.5, 15, 3600},
      {2451544.5, -90, 64800},    // the day before, six hours behind
      {2415020.5, 45, 10800},     // 1900: no two-digit epoch text exists
      {2488069.5, -7.5, 84600},   // 2100
      {2460310.5, 0, 0},          // 2024
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utcJd);
    const double p[3] = {6.4e6 * std::cos(c.lonDeg * kDeg), 6.4e6 * std::sin(c.lonDeg * kDeg),
                         1e5};
    for (double extra : {0.0, 4321.25}) {
      const double t = EpSec(c.utcJd) + extra;
      const double want = std::fmod(c.secOfDay + extra, 86400.0) / 86400.0;
      EXPECT_NEAR(QoAsLocalSolarDayFraction(p, t, err), want, 1e-9 + 1e-4 / 86400);
      EXPECT_EQ(err, 0u);
    }
  }
  EXPECT_EQ(QoAsLocalSolarDayFraction(nullptr, 123.0, err), 123.0);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

}  // namespace
