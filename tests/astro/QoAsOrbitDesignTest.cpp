// Orbit design numerics: two-body limits, each inversion against its defining equation,
// and the sun-synchronous and repeat-ground-trace designs.
#include <gtest/gtest.h>

#include <cmath>

#include "QoAsEarthTestSupport.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsOrbitDesign.h"

namespace {

// All inputs are SI: m^3/s^2, metres and rad/s. These constants go to the functions as arguments.
// The node longitude test at the end instead compares against the Earth body's own J2, 1.08263e-3,
// which differs from kJ2 in the sixth digit.
constexpr double kMu = 3.986004418e14;
constexpr double kJ2 = 1.08262668e-3;
constexpr double kR = 6378137.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRate = 7.292115854530769e-5;

// With J2 zero the two drift rates must be exactly zero, so they are compared with EXPECT_EQ. The
// four inversions get a relative tolerance instead, about 7 micrometres at 6.9e6 m.
TEST(OrbitDesign, WithoutJ2EveryRateIsTheTwoBodyOne) {
  QoErr err;
  for (double a : {6.9e6, 2.6e7, 4.2e7}) {
    // For a = 6.9e6 m this is about 1.1015e-3 rad/s, a period of about 5704 s.
    const double nk = std::sqrt(kMu / (a * a * a));
    const double e = 0.1, i = 0.9;
    EXPECT_DOUBLE_EQ(QoAsMeanMotionJ2(a, e, i, kMu, 0, kR, err), nk);
    EXPECT_EQ(QoAsPerigeeRateJ2(a, e, i, kMu, 0, kR, err), 0.0);
    EXPECT_EQ(QoAsNodeRateJ2(a, e, i, kMu, 0, kR, err), 0.0);
    EXPECT_DOUBLE_EQ(QoAsNodalMeanMotionJ2(a, e, i, kMu, 0, kR, err), nk);
    EXPECT_DOUBLE_EQ(QoAsAnomPeriodJ2(a, e, i, kMu, 0, kR, err), 2 * kPi / nk);
    EXPECT_DOUBLE_EQ(QoAsPeriodJ2(a, e, i, kMu, 0, kR, err), 2 * kPi / nk);
    const double T = 2 * kPi / nk;
    EXPECT_NEAR(QoAsSmaFromPeriodJ2(T, e, i, kMu, 0, kR, err), a, 1e-12 * a);
    EXPECT_NEAR(QoAsSmaFromAnomPeriodJ2(T, e, i, kMu, 0, kR, err), a, 1e-12 * a);
    EXPECT_NEAR(QoAsSmaFromMeanMotionJ2(nk, e, i, kMu, 0, kR, err), a, 1e-12 * a);
    EXPECT_NEAR(QoAsSmaFromNodalMeanMotionJ2(nk, e, i, kMu, 0, kR, err), a, 1e-12 * a);
    EXPECT_EQ(err, 0u);
  }
}

TEST(OrbitDesign, CriticalInclinationStopsThePerigee) {
  QoErr err;
  // The perigee rate carries the factor 2 - 2.5 sin^2 i, which vanishes at sin^2 i = 0.8.
  const double ic = std::asin(std::sqrt(0.8));
  EXPECT_NEAR(ic * 180 / kPi, 63.4349, 1e-4);
  // The rate's scale on this orbit is about 6.6e-8 rad/s, so 1e-20 passes only when that factor
  // cancels almost to rounding.
  EXPECT_NEAR(QoAsPerigeeRateJ2(2.66e7, 0.74, ic, kMu, kJ2, kR, err), 0.0, 1e-20);
  // With the perigee at rest, node to node and perigee to perigee take the same time, so the two
  // periods must agree.
  EXPECT_NEAR(QoAsPeriodJ2(2.66e7, 0.74, ic, kMu, kJ2, kR, err),
              QoAsAnomPeriodJ2(2.66e7, 0.74, ic, kMu, kJ2, kR, err), 1e-9);
}

// Each inversion's semi-major axis is put back into the forward function, which must return the
// goal. The inclinations include both equatorial ends, 0 and pi, and a retrograde 1.7.
TEST(OrbitDesign, InversionsSatisfyTheirEquations) {
  QoErr err;
  for (double i : {0.0, 0.5, 1.7, kPi}) {
    for (double e : {0.0, 0.3}) {
      SCOPED_TRACE(testing::Message() << i << " " << e);
      // The two-body axes for these goals are about 6906 km and 7137 km, both above the surface,
      // where J2 is a small correction.
      const double n = 1.1e-3, T = 6000.0;
      double a = QoAsSmaFromMeanMotionJ2(n, e, i, kMu, kJ2, kR, err);
      ASSERT_EQ(err, 0u);
      EXPECT_NEAR(QoAsMeanMotionJ2(a, e, i, kMu, kJ2, kR, err), n, 1e-12 * n);
      a = QoAsSmaFromNodalMeanMotionJ2(n, e, i, kMu, kJ2, kR, err);
      EXPECT_NEAR(QoAsNodalMeanMotionJ2(a, e, i, kMu, kJ2, kR, err), n, 1e-12 * n);
      a = QoAsSmaFromAnomPeriodJ2(T, e, i, kMu, kJ2, kR, err);
      EXPECT_NEAR(QoAsAnomPeriodJ2(a, e, i, kMu, kJ2, kR, err), T, 1e-12 * T);
      a = QoAsSmaFromPeriodJ2(T, e, i, kMu, kJ2, kR, err);
      EXPECT_NEAR(QoAsPeriodJ2(a, e, i, kMu, kJ2, kR, err), T, 1e-12 * T);
      EXPECT_EQ(err, 0u);
    }
  }
}

TEST(OrbitDesign, TimingAlongTheDriftingOrbit) {
  QoErr err;
  const double a = 7.2e6, e = 0.05, i = 1.1;
  // The perturbed mean motion and the perigee drift are taken once here and used below to rebuild
  // the timing equations independently.
  const double nbar = QoAsMeanMotionJ2(a, e, i, kMu, kJ2, kR, err);
  const double wdot = QoAsPerigeeRateJ2(a, e, i, kMu, kJ2, kR, err);
  for (double t : {0.0, 1234.5, 86400.0 * 3}) {
    // 4.0 lies past half a turn and -1.0 is negative, so the wrapping of the angle is exercised
    // too.
    for (double u : {0.3, 4.0, -1.0}) {
      const double x = QoAsMeanAnomOffsetJ2(t, u, a, e, i, kMu, kJ2, kR, err);
      ASSERT_EQ(err, 0u);
      EXPECT_NEAR(x, nbar * QoAsPerigeeTimeJ2(t, u, a, e, i, kMu, kJ2, kR, err), 1e-9);
      // the time at the argument of latitude solves its own equation
      const double tu = QoAsTimeAtArgLatJ2(x, u, a, e, i, kMu, kJ2, kR, err);
      ASSERT_EQ(err, 0u);
      // fmod keeps the sign of its argument, so a negative angle needs a turn added: -1.0 becomes
      // about 5.283.
      double uu = std::fmod(u, 2 * kPi);
      if (uu < 0) uu += 2 * kPi;
      // By the time tu the perigee has moved by wdot * tu, so the true anomaly is the argument of
      // latitude less the moved part. That makes the equation implicit in tu.
      const double M = [&] {
        QoErr e2;
        const double nu = uu - wdot * tu;
        // mean anomaly of a true anomaly, by the eccentric anomaly
        const double E = 2 * std::atan(std::sqrt((1 - e) / (1 + e)) * std::tan(0.5 * nu));
        (void)e2;
        return E - e * std::sin(E);
      }();
      const double rhs = x / nbar + M / nbar;
      // The arctangent gives an anomaly within half a turn of zero, so the two sides may differ by
      // whole revolutions. The remainder over one period, roughly 6080 s here, takes those out.
      EXPECT_NEAR(std::remainder(tu - rhs, 2 * kPi / nbar), 0.0, 1e-6);
    }
  }
  EXPECT_DOUBLE_EQ(QoAsMeanAnomFromTimeJ2(100.0, a, e, i, kMu, kJ2, kR, err), 100.0 * nbar);
  EXPECT_DOUBLE_EQ(QoAsTimeFromMeanAnomJ2(2.0, a, e, i, kMu, kJ2, kR, err), 2.0 / nbar);
}

TEST(OrbitDesign, SunSynchronousDesigns) {
  QoErr err;
  // One turn of the node per tropical year, about 1.991e-7 rad/s.
  const double rate = 2 * kPi / (365.2421897 * 86400.0);
  const double a = kR + 800e3;
  // cos i = -rate / (q n), where q n is about 1.331e-6 rad/s at 800 km. That gives about -0.15,
  // hence 98.6 degrees.
  const double i = QoAsSunSyncIncl(a, 0.0, kMu, kJ2, kR, rate, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(i * 180 / kPi, 98.6, 0.05);
  EXPECT_NEAR(QoAsNodeRateJ2(a, 0.0, i, kMu, kJ2, kR, err), rate, 1e-12 * rate);
  // The inverse returns an altitude, not a semi-major axis, so kR is added before the rate is
  // checked.
  const double alt = QoAsSunSyncAlt(i, 0.0, kMu, kJ2, kR, rate, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(alt, 800e3, 1e-3);
  EXPECT_NEAR(QoAsNodeRateJ2(kR + alt, 0.0, i, kMu, kJ2, kR, err), rate, 1e-12 * rate);
  // a prograde orbit regresses: no positive rate
  QoAsSunSyncAlt(0.5, 0.0, kMu, kJ2, kR, rate, err);
  EXPECT_EQ(err, QO_AS_ERR_NO_SUN_SYNC);
  // A rate a hundred times larger would need a cosine of about -15, which no inclination has.
  QoAsSunSyncIncl(a, 0.0, kMu, kJ2, kR, 100 * rate, err);
  EXPECT_EQ(err, QO_AS_ERR_NO_SUN_SYNC);
  QoAsSunSyncAlt(4.0, 0.0, kMu, kJ2, kR, rate, err);
  EXPECT_EQ(err, QO_AS_ERR_INCL_RANGE);
  QoAsSunSyncIncl(a, 1.0, kMu, kJ2, kR, rate, err);
  EXPECT_EQ(err, QO_AS_ERR_ECC_RANGE);
}

// The caller gives the revolutions and a rough number per day. The function settles on whole days,
// solves for the axis and writes the exact number per day back through the pointer, so each case
// passes a copy.
TEST(OrbitDesign, RepeatGroundTraceClosesInWholeNodalDays) {
  QoErr err;
  struct Case {
    int32_t revs;
    double perDay, incl;
  } cases[] = {{43, 14.33, 1.7}, {15, 15.0, 0.9}, {233, 14.56, 1.71}};
  for (const Case& c : cases) {
    double r = c.perDay;
    const double a =
        QoAsRepeatGroundTrackSma(c.revs, 0.001, c.incl, &r, kMu, kJ2, kR, kEarthRate, err);
    ASSERT_EQ(err, 0u);
    // The whole days of the cycle: 43 / 14.33 is just over 3 and gives 3, and 233 / 14.56 gives
    // 16.
    const double k = std::trunc(c.revs / c.perDay);
    const double T = QoAsPeriodJ2(a, 0.001, c.incl, kMu, kJ2, kR, err);
    const double odot = QoAsNodeRateJ2(a, 0.001, c.incl, kMu, kJ2, kR, err);
    // The time the Earth takes to turn once relative to the drifting node. The trace closes when
    // revs nodal periods fill exactly k of these.
    const double nodalDay = 2 * kPi / (kEarthRate - odot);
    EXPECT_NEAR(c.revs * T / (k * nodalDay), 1.0, 1e-12) << c.revs;
    EXPECT_NEAR(r, c.revs / k * (1 - odot / kEarthRate), 1e-9);
  }
  double r = 15.0;
  QoAsRepeatGroundTrackSma(0, 0.0, 1.0, &r, kMu, kJ2, kR, kEarthRate, err);
  EXPECT_EQ(err, QO_AS_ERR_FEW_REVS);
  // 14 revolutions at 15 a day truncate to zero whole days, which leaves no cycle to close.
  QoAsRepeatGroundTrackSma(14, 0.0, 1.0, &r, kMu, kJ2, kR, kEarthRate, err);
  EXPECT_EQ(err, QO_AS_ERR_REVS_PER_DAY);
  QoAsRepeatGroundTrackSma(30, 1.0, 1.0, &r, kMu, kJ2, kR, kEarthRate, err);
  EXPECT_EQ(err, QO_AS_ERR_ECC_RANGE);
}

TEST(OrbitDesign, GoalsNoOrbitHasStopWithAnError) {
  QoErr err;
  // below the body the J2 term overwhelms the mean motion and Newton's steps wander
  const double a = QoAsSmaFromMeanMotionJ2(1.0, 0.0, 0.0, kMu, 2e3, kR, err);
  // Either limit may end the search, so both codes pass. The two-body axis for 1 rad/s is only
  // about 74 km.
  EXPECT_TRUE(err == QO_AS_ERR_ITER_LIMIT || err == QO_AS_ERR_SMA_LIMIT) << err << " " << a;
  QoAsSmaFromPeriodJ2(0.0, 0.0, 0.0, kMu, kJ2, kR, err);
  EXPECT_EQ(err, QO_AS_ERR_PERIOD);
  QoAsSmaFromMeanMotionJ2(0.0, 0.0, 0.0, kMu, kJ2, kR, err);
  EXPECT_EQ(err, QO_AS_ERR_MEAN_MOTION);
  QoAsPeriodFromMeanMotion(-1.0, err);
  EXPECT_EQ(err, QO_AS_ERR_MEAN_MOTION);
  QoAsMeanMotionFromPeriod(0.0, err);
  EXPECT_EQ(err, QO_AS_ERR_PERIOD);
}

// The tests above pass mu, J2 and radius as plain numbers; this one needs a real central body,
// hence the fixture.
class NodeLongitude : public EarthBodiesTest {};

// A node longitude and its right ascension, both ways, with the node's drift taken from the
// body's own J2, mu and radius.
TEST_F(NodeLongitude, BetweenRightAscensionAndLongitudeWithTheBodysDrift) {
  QoErr err;
  QoAsCbResetForTest();
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  ASSERT_NE(earth, nullptr);
  const double epoch = EpSec(2459000.3), a = 7.1e6, e = 0.001, i = 98 * kPi / 180;
  // the closed form of the drift, with the Earth's built-in constants
  const double j2 = 1.08263e-3, p = a * (1 - e * e), q = 1.5 * j2 * (kR / p) * (kR / p);
  const double nbar = std::sqrt(kMu / (a * a * a)) *
                      (1 + q * std::sqrt(1 - e * e) * (1 - 1.5 * std::sin(i) * std::sin(i)));
  // cos i is negative at 98 degrees, so the drift is eastward: about 0.952 degrees a day, within
  // the 0.05 allowed further down.
  const double odot = -q * nbar * std::cos(i);
  for (double lon : {0.3, 2.0, 5.9}) {
    SCOPED_TRACE(lon);
    const double raan = QoAsRaanForNodeLonJ2(earth, 1, epoch, lon, 0.0, a, e, i, err);
    EXPECT_EQ(err, 0u);
    EXPECT_NEAR(QoAsCbConvNodeAngle(earth, raan, epoch, 0.0, 1, epoch, err), lon, 1e-9);
    EXPECT_NEAR(QoAsNodeLonForRaanJ2(earth, 1, epoch, raan, 0.0, a, e, i, err), lon, 1e-9);
    const double dt = 3 * 86400.0;
    const double later = QoAsRaanForNodeLonJ2(earth, 1, epoch, lon, dt, a, e, i, err);
    // Three days of drift move the right ascension by about 0.05 rad for the same node longitude.
    EXPECT_NEAR(later - raan, odot * dt, 1e-12);
    // the drift is added to the right ascension and taken from the longitude: the two
    // agree to the tilt of the equator of date against the J2000 one
    EXPECT_NEAR(QoAsNodeLonForRaanJ2(earth, 1, epoch, later, dt, a, e, i, err),
                QoAsCbConvNodeAngle(earth, later, epoch, 0.0, 1, epoch, err) - odot * dt, 1e-12);
    EXPECT_NEAR(QoAsNodeLonForRaanJ2(earth, 1, epoch, later, dt, a, e, i, err), lon, 1e-6);
  }
  // the drift of a sun-synchronous orbit is about a degree a day eastward
  EXPECT_NEAR(odot * 86400 * 180 / kPi, 0.9856, 0.05);
  QoAsRaanForNodeLonJ2(earth, 1, epoch, 1.0, 0.0, a, 1.5, i, err);
  EXPECT_EQ(err, QO_AS_ERR_ECC_RANGE);
  // Cleared so that the post checked below can only come from the call with a null body.
  QoAsPosts().clear();
  EXPECT_EQ(QoAsNodeLonForRaanJ2(nullptr, 1, epoch, 1.0, 0.0, a, e, i, err), 0.0);
  EXPECT_EQ(err, 1000u);
  EXPECT_TRUE(Posted(1000, "QoAsOrbitDesign"));
}

}  // namespace
