// Orbital geometry services of the places: ephemeris interpolation, local time offsets,
// relative azimuth-elevation-range, the J2 period inversion, and mask rings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/geometry/QoAsOrbitDesign.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/geometry/QoAsRelAER.h"
#include "astro/geometry/QoAsSunAngle.h"
#include "astro/terrain/QoAsDted.h"
#include "core/QoMMem.h"
#include "time/QoUtInterval.h"

namespace {

constexpr double kDegAsGeometry = 0.017453292519943295;

// The two environment variables belong to the whole process. The interpolation test sets
// POSVELEXTRAP without clearing it, so the next SetUp has to unset it before other tests
// interpolate with the default behaviour at the table's ends.
class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QoAsPosVelResetForTest();
    unsetenv("POSVELINTERP");
    unsetenv("POSVELEXTRAP");
  }
  void TearDown() override {
    QoAsPosVelResetForTest();
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsEarthValuesResetForTest();
  }
};

TEST_F(GeometryTest, InterpolationHitsSamplesAndHandlesTheEnds) {
  // x = t^3 sampled at 0..9: order 3 reproduces it exactly
  std::vector<double> t, p;
  for (int i = 0; i < 10; ++i) {
    t.push_back(i);
    for (int k = 0; k < 3; ++k) p.push_back(std::pow(i, 3) * (k + 1));
  }
  double out[3];
  QoErr err;
  // The cached index is only a starting hint. Values outside 0 to 9, such as -1 and 10, must still
  // lead to interval 4 for t = 4.5.
  for (int cached : {-1, 0, 5, 9, 10}) {
    int32_t i =
        QoAsPosVelInterp(4.5, t.data(), p.data(), nullptr, 10, cached, 3, out, nullptr, err);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(err, 0u);
    EXPECT_NEAR(out[1], 2 * std::pow(4.5, 3), 1e-9);
  }
  // The last sample time still belongs to the table: it returns the sample itself, 9^3 = 729,
  // without an error.
  QoAsPosVelInterp(9.0, t.data(), p.data(), nullptr, 10, 0, 3, out, nullptr, err);
  EXPECT_EQ(out[0], 729.0);
  EXPECT_EQ(err, 0u);
  QoAsPosVelInterp(-10.0, t.data(), p.data(), nullptr, 10, 0, 3, out, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_BEFORE_TABLE);
  EXPECT_EQ(out[0], 0.0);
  QoAsPosVelInterp(12.0, t.data(), p.data(), nullptr, 10, 0, 3, out, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_AFTER_TABLE);
  // two samples: a straight line whatever the order
  QoAsPosVelInterp(0.25, t.data(), p.data(), nullptr, 2, 0, 7, out, nullptr, err);
  // Two samples can carry only order 1, whatever order is asked for. The line from 0 to 1 gives
  // 0.25, where the cubic itself would give about 0.016.
  EXPECT_NEAR(out[0], 0.25, 1e-15);
  // with POSVELEXTRAP the ends extrapolate, at most that far
  setenv("POSVELEXTRAP", "5", 1);
  // The reset is needed for the new value of the variable to take effect after the calls above.
  QoAsPosVelResetForTest();
  QoAsPosVelInterp(11.0, t.data(), p.data(), nullptr, 10, 0, 3, out, nullptr, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(out[0], 1331.0, 1e-6);
  // The time is held at 5 beyond the last sample: 20 becomes 9 + 5 = 14, and 14^3 = 2744.
  QoAsPosVelInterp(20.0, t.data(), p.data(), nullptr, 10, 0, 3, out, nullptr, err);
  EXPECT_NEAR(out[0], 2744.0, 1e-6);
  QoAsPosVelInterp(4.0, nullptr, p.data(), nullptr, 10, 0, 3, out, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

// Without zones the offset is 240 s per degree of longitude, so 90 degrees gives 21600 s. With
// zones the longitude is rounded to the nearest multiple of 15 degrees and each step is an hour;
// halves go away from zero, so 7.5 gives 3600 and -7.5 gives -3600.
TEST_F(GeometryTest, LocalTimeOffsetsByZoneAndExactly) {
  struct Case {
    double lonDeg;
    int32_t zone;
    double want;
  } const cases[] = {{7.4, 1, 0}, {7.5, 1, 3600},  {22.5, 1, 7200}, {-7.5, 1, -3600},
                     {0, 1, 0},   {180, 1, 43200}, {90, 0, 21600},  {-45, 0, -10800}};
  for (const Case& c : cases) {
    double p[3] = {std::cos(c.lonDeg * kDegAsGeometry), std::sin(c.lonDeg * kDegAsGeometry), 0};
    QoErr err;
    EXPECT_NEAR(QoAsLocalTimeOffset(p, c.zone, err), c.want, 1e-9) << c.lonDeg;
  }
  QoErr err;
  // An offset of -1 s also belongs to a real longitude, so err and not the return value tells a
  // failure.
  EXPECT_EQ(QoAsLocalTimeOffset(nullptr, 0, err), -1.0);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  // a damaged position (NaN) has no longitude and so no zone
  const double nan = std::nan("");
  const double lost[3] = {nan, 1.0, 0.0};
  for (int zone : {0, 1}) {
    EXPECT_EQ(QoAsLocalTimeOffset(lost, zone, err), -1.0);
    EXPECT_EQ(err, QO_AS_ERR_NO_DIRECTION);
  }
}

TEST_F(GeometryTest, AzimuthElevationRangeInANorthEastDownFrame) {
  const double ned[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double o[3] = {0, 0, 0};
  // The third axis points down, so a target at negative z has positive elevation. Azimuth runs
  // from north through east over 0 to 2 pi: (-3, -3) gives 225 degrees rather than -135. Straight
  // up or down it is undefined and comes out as 0.
  struct Case {
    double t[3], az, el, range;
  } const cases[] = {{{0, 0, -10}, 0, M_PI / 2, 10},
                     {{0, 0, 10}, 0, -M_PI / 2, 10},
                     {{0, 5, 0}, M_PI / 2, 0, 5},
                     {{-3, -3, 0}, 1.25 * M_PI, 0, std::sqrt(18.0)}};
  for (const Case& c : cases) {
    double tri[3];
    QoErr err;
    QoAsAzElRange(o, ned, c.t, tri, err);
    EXPECT_NEAR(tri[0], c.az, 1e-12);
    EXPECT_NEAR(tri[1], c.el, 1e-12);
    EXPECT_NEAR(tri[2], c.range, 1e-12);
  }
  // two objects 5 cm apart closing at 3 m/s
  const double a[3] = {0, 0, 0}, va[3] = {0, 0, 0}, b[3] = {0.05, 0, 0}, vb[3] = {-3, 0, 0};
  double tri[3];
  QoErr err;
  QoAsRelAERRangeRate(a, va, b, vb, tri, err);
  EXPECT_EQ(tri[2], -3.0);
}

TEST_F(GeometryTest, SweepWindowsSampleTheirEndsOnce) {
  QoErr err;
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  const double obs[3] = {6378137.0, 0, 0};
  std::vector<double> t = {0, 10, 20, 30}, p;
  // The target flies 1000 m above the observer and moves sideways at 100 m/s. Such a straight
  // track interpolates exactly, so ranges at times between the samples can be worked out by hand.
  for (double x : t) p.insert(p.end(), {6378137.0 + 1000, 100 * x, 0});
  // The sorted list puts the windows in order of time whatever the order of insertion, which is
  // what the result numbers below rely on. Entries count from 1.
  QoTList* windows = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  for (auto w : {std::pair{12.0, 18.0}, std::pair{20.0, 25.0}, std::pair{13.0, 13.0000005},
                 std::pair{-9.0, -1.0}}) {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = w.first, iv->stop = w.second;
    QoUtListAddEntry(iv, windows, err);
  }
  QoTList* out = nullptr;
  QoTAsRelAERExtremes ext;
  QoAsRelAERCompute(windows, obs, nullptr, nullptr, 1, p.data(), t.data(), 4, &out, &ext, err);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(QoUtListNumEntries(out, err), 3);  // the window before the table makes none
  auto* r = static_cast<QoTAsRelAER*>(QoUtListGetNthEntry(1, out, err));
  EXPECT_EQ(r->count, 2);  // 12 and 18 only
  r = static_cast<QoTAsRelAER*>(QoUtListGetNthEntry(2, out, err));
  EXPECT_EQ(r->count, 1);  // a window shorter than a microsecond
  r = static_cast<QoTAsRelAER*>(QoUtListGetNthEntry(3, out, err));
  EXPECT_EQ(r->count, 2);  // 20 (a table time, once) and 25
  EXPECT_EQ(r->times[0], 20.0);
  EXPECT_NEAR(r->triples[2], std::hypot(1000.0, 2000.0), 1e-6);
  // The closest sample is the earliest one, at t = 12: 1000 m up and 1200 m across, about 1562 m.
  // Index 2 of the triple is the range, and times[4] holds the moment of this minimum.
  EXPECT_NEAR(ext.minRange[2], 1000 * std::hypot(1.0, 1.2), 1e-6);
  EXPECT_EQ(ext.times[4], 12.0);
  QoUtListDelete(out, err);
  QoUtListDelete(windows, err);
}

TEST_F(GeometryTest, TheGeostationaryRadiusFromTheSiderealDay) {
  QoErr err;
  const double mu = 3.986004418e14, R = 6378137.0;
  // With a zero J2 term the result must be Kepler's third law, a = cbrt(mu T^2 / (4 pi^2)), about
  // 42164 km for this period.
  double a = QoAsSmaFromPeriodJ2(86164.09054, 0, 0, mu, 0, R, err);
  EXPECT_NEAR(a, std::cbrt(mu * 86164.09054 * 86164.09054 / (4 * M_PI * M_PI)), 1e-3);
  const double twoBody = a;
  a = QoAsSmaFromPeriodJ2(86164.09054, 0, 0, mu, 1.08262668e-3, R, err);
  // the oblateness speeds the orbit up: the same period lies a few kilometres further out
  EXPECT_GT(a - twoBody, 1000.0);
  EXPECT_LT(a - twoBody, 5000.0);
  // Feeding the radius back into the forward formula must return the period it was solved from.
  EXPECT_NEAR(QoAsPeriodJ2(a, 0, 0, mu, 1.08262668e-3, R, err), 86164.09054, 1e-6);
  QoAsSmaFromPeriodJ2(0, 0, 0, mu, 0, R, err);
  EXPECT_EQ(err, QO_AS_ERR_PERIOD);
  // An eccentricity of 1 is a parabola, which has no period to invert.
  QoAsSmaFromPeriodJ2(5000, 1.0, 0, mu, 0, R, err);
  EXPECT_EQ(err, QO_AS_ERR_ECC_RANGE);
}

TEST_F(GeometryTest, MaskRingsLieAtTheirAltitude) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  ASSERT_NE(earth, nullptr);
  std::vector<QoTAzElMaskPoint> pts(8);
  // The point at azimuth 135 degrees looks 2 degrees below the horizontal. A straight line leaving
  // that way first sinks almost 4 km on a body of this size before it climbs, and the ring must
  // take the far crossing at the asked altitude.
  for (int i = 0; i < 8; ++i)
    pts[i] = {i * 45 * kDegAsGeometry, i == 3 ? -2 * kDegAsGeometry : 0.0, nullptr, nullptr, 0};
  const double site[3] = {30 * kDegAsGeometry, 10 * kDegAsGeometry, 0};
  for (double h : {5000.0, 20000.0}) {
    // The ring holds three Cartesian coordinates per mask point and belongs to the caller, who
    // frees it.
    double* ring = QoAsMaskAltPoints(earth, site, pts.data(), 8, h, err);
    ASSERT_NE(ring, nullptr);
    for (int i = 0; i < 8; ++i) {
      double lla[3];
      QoAsCb1PtCartToLLA(earth, ring + 3 * i, nullptr, lla, nullptr, err);
      // The lower ring is expected 10 m above the altitude asked for, 5010 m for 5000, while the
      // ring at 20000 m gets no such margin.
      EXPECT_NEAR(lla[2], h < 9000 ? h + 10 : h, 0.05) << i;
    }
    QoMMemFree(ring, err);
  }
  EXPECT_EQ(QoAsIsFullCircle(0, 2 * M_PI), 1);
  EXPECT_EQ(QoAsIsFullCircle(0, M_PI), 0);
  // Only the difference of the two angles counts, not where the circle starts.
  EXPECT_EQ(QoAsIsFullCircle(1e-7, 2 * M_PI + 1e-7), 1);
}

}  // namespace
