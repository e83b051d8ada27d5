// Local times: the time of day and the solar day fraction of any year, from closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QoAsEarthTestSupport.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsSunAngle.h"
#include "support/PyxTestTable.h"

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
      {2451544.5, 0, 0},                                  // 2000
      {2451544.5, 15, 3600},    {2451544.5, -90, 64800},  // the day before, six hours behind
      {2415020.5, 45, 10800},                             // 1900: no two-digit epoch text exists
      {2488069.5, -7.5, 84600},                           // 2100
      {2460310.5, 0, 0},                                  // 2024
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utcJd);
    const double p[3] = {6.4e6 * std::cos(c.lonDeg * kDeg), 6.4e6 * std::sin(c.lonDeg * kDeg), 1e5};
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

// The Sun elevation of sites and the beta angle of orbits over a year, against the table
// that tools/make_sun_angle_reference.py made with ERFA (same Sun corrections, the
// program's EOP.dat for UT1 and the pole).
class SunAngleReference : public EarthBodiesTest {};

TEST_F(SunAngleReference, ElevationAndBetaAgainstErfa) {
  QO_AS_NEED_GENERATED_FILE(QoAsDe405Path());
  setenv("PYX_JPL_EPH_FILE", QoAsDe405Path().c_str(), 1);
  QoErr err;
  QoAsReadEopFile(
      (std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies/Earth/EOP.dat").c_str(), err);
  ASSERT_EQ(err, 0u);
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  ASSERT_NE(earth, nullptr);
  int els = 0, betas = 0;
  double worst = 0;
  for (const std::string& line :
       pyxtest::TableLines(PYX_TEST_DATA_DIR "/geom/sun_angle_reference.txt")) {
    std::istringstream s(line);
    std::string kind;
    double jd;
    s >> kind >> jd;
    const double t = EpSec(jd);
    if (kind == "el") {
      double lla[3], want;
      s >> lla[0] >> lla[1] >> lla[2] >> want;
      lla[0] *= kDeg;
      lla[1] *= kDeg;
      double r[3], M[9];
      QoAsCb1PtLLAToCart(earth, lla, nullptr, r, nullptr, err);
      QoAsCbLclTopoMtx(earth, lla[0], lla[1], M, err);
      const double got = QoAsSunElevation(earth, r, M, t, err);
      ASSERT_EQ(err, 0u) << line;
      EXPECT_NEAR(got, want, 2e-6) << line;
      worst = std::max(worst, std::fabs(got - want));
      ++els;
    } else {
      double r[3], v[3], want;
      s >> r[0] >> r[1] >> r[2] >> v[0] >> v[1] >> v[2] >> want;
      const double got = QoAsBetaAngle(earth, r, v, t, err);
      ASSERT_EQ(err, 0u) << line;
      EXPECT_NEAR(got, want, 2e-6) << line;
      worst = std::max(worst, std::fabs(got - want));
      ++betas;
    }
  }
  EXPECT_EQ(els, 200);
  EXPECT_EQ(betas, 120);
  std::ostringstream w;
  w << std::scientific << worst;
  RecordProperty("worst", w.str());
}

}  // namespace
