/*
 * Builds sampled routes and corner turns from short waypoint lists and checks them against plain
 * geometry, a reference table and the expected error codes. A test fills the fixture's waypoint
 * list and passes it to the builder, which returns time, position and velocity arrays and also
 * writes times, accelerations or turn points back into the same waypoints, so the checks read both
 * sides. The sample arrays are owned by a small guard struct, the turn points by the waypoints,
 * which the fixture releases at the end. The turn granularity is read from the environment once
 * and kept, so a change of the variable counts only after a reset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/geometry/QoAsArcRoute.h"
#include "astro/geometry/QoAsGreatArc.h"
#include "core/QoMMem.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;
constexpr double kR = 6378137.0;

// Angles go in as degrees and are stored in radians. The index starts at -1, so an index of 0 or
// more found later in a built route was put there by the builder. The fields not set here, such as
// time and the turn pointers, start at zero.
QoTAsArcWaypoint Wp(double latDeg, double lonDeg, double alt, double speed, double radius = 0,
                    int32_t mode = 0) {
  QoTAsArcWaypoint w{};
  w.lat = latDeg * kDeg;
  w.lon = lonDeg * kDeg;
  w.alt = alt;
  w.speed = speed;
  w.turnMode = mode;
  w.turnRadius = radius;
  w.index = -1;
  return w;
}

double Norm(const double* v) { return std::hypot(v[0], v[1], v[2]); }

// Owns the three arrays a build hands out: n times, and 3 * n doubles each for positions and
// velocities, sample j starting at 3 * j. The members start null because a failed build leaves
// nothing to free. Copying a Route would free the arrays twice, so it is passed around by its
// members only.
struct Route {
  double* t = nullptr;
  double* p = nullptr;
  double* v = nullptr;
  int32_t n = 0;
  ~Route() {
    QoErr e;
    QoMMemFree(t, e);
    QoMMemFree(p, e);
    QoMMemFree(v, e);
  }
};

// Two bodies of equal radius, one a sphere and one flattened by 1/298.257: the sphere makes
// expected values easy to write down, the flattened one shows whether the changing radius is
// followed.
class ArcRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable is cleared before the reset, so that the next read finds no setting from the
    // calling shell or an earlier test and falls back to 2 degrees.
    unsetenv("QRV_GA_TURN_GRAN_DEG");
    QoAsArcRouteResetForTest();
    QoErr err;
    cb_ = QoAsSphereCreateBody("Ball", nullptr, 3.986e14, kR, err);
    oblate_ = QoAsOblSphCreateBody("Squash", nullptr, 3.986e14, kR, 1 / 298.257223563, err);
  }
  void TearDown() override {
    QoErr err;
    // The builder allocates turn points inside the waypoints themselves, so they must be released
    // before the vector goes. A test that replaces wps_ after building turns would lose them.
    for (QoTAsArcWaypoint& w : wps_) QoAsArcWaypointFreeTurns(&w, err);
    QoAsCbFree(cb_, err);
    QoAsCbFree(oblate_, err);
    unsetenv("QRV_GA_TURN_GRAN_DEG");
    QoAsArcRouteResetForTest();
  }
  // Body-fixed position of a waypoint. The error is dropped, so a failed conversion shows up only
  // as a wrong position in the caller's check.
  void Pos(QoTAsCentBody* cb, const QoTAsArcWaypoint& w, double* p) {
    const double lla[3] = {w.lat, w.lon, w.alt};
    QoErr err;
    QoAsCb1PtLLAToCart(cb, lla, nullptr, p, nullptr, err);
  }
  QoTAsCentBody* cb_ = nullptr;
  QoTAsCentBody* oblate_ = nullptr;
  std::vector<QoTAsArcWaypoint> wps_;
};

TEST_F(ArcRoute, OneLegWithoutTurns) {
  wps_ = {Wp(10, 20, 1000, 250), Wp(12, 25, 1000, 250)};
  Route r;
  QoErr err;
  // The two points are about 5.3 degrees apart, so steps of at most 0.2 degrees need some 27
  // intervals, well above the two samples asserted below.
  const double gran = 0.2 * kDeg;
  QoAsArcBuildRoute(oblate_, wps_.data(), 2, 0, &r.t, &r.p, &r.v, gran, 100.0, &r.n, err);
  ASSERT_EQ(err, 0u);
  ASSERT_GT(r.n, 2);
  double a[3], b[3];
  Pos(oblate_, wps_[0], a);
  Pos(oblate_, wps_[1], b);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(r.p[k], a[k], 1e-6);
    EXPECT_NEAR(r.p[3 * (r.n - 1) + k], b[k], 1e-6);
  }
  // Neighbouring samples are compared in pairs, so the loop ends one short and the last velocity
  // gets its own check after it.
  for (int j = 0; j + 1 < r.n; ++j) {
    EXPECT_LE(QoAsArcAngle(r.p + 3 * j, r.p + 3 * j + 3), gran + 1e-12);
    EXPECT_GT(r.t[j + 1], r.t[j]);
    EXPECT_NEAR(Norm(r.v + 3 * j), 250.0, 1e-6);
  }
  EXPECT_NEAR(Norm(r.v + 3 * (r.n - 1)), 250.0, 1e-6);
  const double l1[3] = {wps_[0].lat, wps_[0].lon, 1000}, l2[3] = {wps_[1].lat, wps_[1].lon, 1000};
  double len = QoAsArcLength(oblate_, l1, l2, nullptr, nullptr);
  EXPECT_EQ(r.t[0], 100.0);
  EXPECT_NEAR(r.t[r.n - 1] - 100.0, len / 250.0, 1e-3);
  // The build also writes the times into the waypoints: the start time of 100 s goes to the first,
  // the last sample's time to the second. Both are compared exactly because they are the same
  // numbers.
  EXPECT_EQ(wps_[0].time, 100.0);
  EXPECT_EQ(wps_[1].time, r.t[r.n - 1]);
  // the velocity lies along the track (within half a sample step), horizontal
  double d[3] = {r.p[3] - r.p[0], r.p[4] - r.p[1], r.p[5] - r.p[2]};
  // The chord between two samples lags the starting velocity by half a step: 0.1 degree is 0.00175
  // rad, whose cosine falls short of 1 by 1.5e-6, inside the tolerance.
  double cosang = (d[0] * r.v[0] + d[1] * r.v[1] + d[2] * r.v[2]) / (Norm(d) * Norm(r.v));
  EXPECT_NEAR(cosang, 1.0, 1e-5);
}

// A route along a meridian of the flattened Earth, 10 N to 80 N at 100 m/s: the arc it draws
// is the meridian, a geodesic, so its length and the point reached at each time are those
// of GeodSolve (tools/make_route_meridian_reference.py) to a metre: the length counts the
// radius changing below the arc (21 km over the way), not the radius alone.
TEST_F(ArcRoute, AMeridianRoutesLengthAndTimingAreTheGeodesics) {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/astro/route_meridian.txt");
  double s12 = 0;
  std::vector<std::pair<double, double>> at;  // distance, latitude (deg)
  for (std::string line; std::getline(in, line);) {
    // Each line is tried against both patterns and the count of converted numbers decides which
    // one matched; other lines are passed over. If the file cannot be opened, s12 stays 0 and the
    // list empty, and the assertions below stop the test.
    double a = 0, b = 0, c = 0;
    if (std::sscanf(line.c_str(), "length %lf %lf %lf", &a, &b, &c) == 3) s12 = c;
    if (std::sscanf(line.c_str(), "at %lf %lf", &a, &b) == 2) at.emplace_back(a, b);
  }
  ASSERT_GT(s12, 7.7e6);
  ASSERT_EQ(at.size(), 15u);
  const double l1[3] = {10 * kDeg, 0, 0}, l2[3] = {80 * kDeg, 0, 0};
  EXPECT_NEAR(QoAsArcLength(oblate_, l1, l2, nullptr, nullptr), s12, 1.0);
  // the default granularity of a great-arc vehicle (0.01 rad) and finer and coarser ones
  for (const double gran : {0.2 * kDeg, 0.01, 1.0 * kDeg, 5.0 * kDeg}) {
    // Fresh waypoints for each granularity, since a build writes its results into them.
    wps_ = {Wp(10, 0, 0, 100), Wp(80, 0, 0, 100)};
    Route r;
    QoErr err;
    QoAsArcBuildRoute(oblate_, wps_.data(), 2, 0, &r.t, &r.p, &r.v, gran, 0.0, &r.n, err);
    ASSERT_EQ(err, 0u);
    // At 100 m/s the final time multiplied by 100 is the length flown, which must not depend on
    // how coarsely the arc is sampled.
    EXPECT_NEAR(r.t[r.n - 1] * 100.0, s12, 1.0) << gran;
    // The interval found by one query is handed to the next as the place to start looking.
    int32_t hint = 0;
    for (const auto& [dist, lat] : at) {
      double p[3], v[3], lla[3];
      hint = QoAsArcRouteState(oblate_, dist / 100.0, r.t, r.p, r.v, r.n, hint, p, v, err);
      ASSERT_EQ(err, 0u);
      QoAsCb1PtCartToLLA(oblate_, p, nullptr, lla, nullptr, err);
      // a metre of meridian is some 1.57e-7 rad of latitude
      EXPECT_NEAR(lla[0] / kDeg, lat, 1.0 / 111e3) << gran << " at " << dist;
      EXPECT_NEAR(lla[1], 0.0, 1e-12);
    }
  }
}

TEST_F(ArcRoute, InsideTurnOnARightAngle) {
  const double R = 5000.0;
  // east along the equator, then north: a 90-degree corner at (0, 1)
  wps_ = {Wp(0, 0, 10000, 100), Wp(0, 1, 10000, 100, R, 0), Wp(1, 1, 10000, 100)};
  QoTAsArcWaypoint* route = nullptr;
  int32_t n = 0;
  QoErr err;
  QoAsArcBuildTurns(cb_, wps_.data(), 3, &route, &n, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(wps_[1].turnCentre, nullptr);
  double o[3];
  Pos(cb_, *wps_[1].turnCentre, o);
  // route: first waypoint, the arc, last waypoint; about 45 arc points at 2 degrees
  const int arc = n - 2;
  // A 90-degree turn at the default 2 degrees has 45 steps and so 46 points; one more or less is
  // allowed for rounding at the ends.
  EXPECT_NEAR(arc, 90 / 2 + 1, 1);
  std::vector<double> pts(3 * arc);
  for (int j = 0; j < arc; ++j) {
    Pos(cb_, route[j + 1], &pts[3 * j]);
    double d[3] = {pts[3 * j] - o[0], pts[3 * j + 1] - o[1], pts[3 * j + 2] - o[2]};
    EXPECT_NEAR(Norm(d), R, 0.5) << j;
    // For an inside turn the original waypoint lies off the arc, so its index goes to the middle
    // point: with 46 points that is j = 23. The others keep -1.
    EXPECT_EQ(route[j + 1].index, j == arc / 2 ? 1 : -1);
  }
  // The bound j + 2 < arc leaves out the closing step, so only the steps before it must be exactly
  // 2 degrees.
  for (int j = 0; j + 2 < arc; ++j) {
    double a[3], b[3];
    for (int k = 0; k < 3; ++k) {
      a[k] = pts[3 * j + k] - o[k];
      b[k] = pts[3 * j + 3 + k] - o[k];
    }
    EXPECT_NEAR(QoAsArcAngle(a, b), 2 * kDeg, 1e-4) << j;
  }
  // tangent to both legs: entry on the first leg, exit on the second
  EXPECT_NEAR(wps_[1].turnEntry->lat, 0.0, 1e-9);
  EXPECT_NEAR(wps_[1].turnExit->lon, 1 * kDeg, 1e-6);
  // The circle touches each leg at R * tan(45 degrees) = R before the corner, so the entry lies
  // 5000 m short of it, measured at the flight radius kR + 10000.
  EXPECT_NEAR((1 * kDeg - wps_[1].turnEntry->lon) * (kR + 10000), R, 5.0);
  QoErr e2;
  QoMMemFree(route, e2);
}

TEST_F(ArcRoute, TurnGranularityFromTheEnvironment) {
  struct Case {
    const char* value;
    double deg;
  };
  // Zero, negative, non-numeric, NaN and very small values all fall back to 2 degrees. The 0.5
  // case must stay last, because the check after the loop expects its value to be still held.
  const Case cases[] = {{"5", 5.0},   {"0", 2.0},    {"-3", 2.0}, {"garbage", 2.0},
                        {"nan", 2.0}, {"1e-9", 2.0}, {"0.5", 0.5}};
  for (const Case& c : cases) {
    setenv("QRV_GA_TURN_GRAN_DEG", c.value, 1);
    QoAsArcRouteResetForTest();
    EXPECT_EQ(QoAsArcTurnGranularity(), c.deg) << c.value;
  }
  // read once: a later change of the variable is not seen
  setenv("QRV_GA_TURN_GRAN_DEG", "7", 1);
  EXPECT_EQ(QoAsArcTurnGranularity(), 0.5);
  setenv("QRV_GA_TURN_GRAN_DEG", "10", 1);
  QoAsArcRouteResetForTest();
  // With 10-degree steps the same corner takes 90 / 10 + 1 = 10 points, which shows that the
  // setting reaches the turn builder.
  wps_ = {Wp(0, 0, 10000, 100), Wp(0, 1, 10000, 100, 5000, 0), Wp(1, 1, 10000, 100)};
  QoTAsArcWaypoint* route = nullptr;
  int32_t n = 0;
  QoErr err;
  QoAsArcBuildTurns(cb_, wps_.data(), 3, &route, &n, err);
  EXPECT_NEAR(n - 2, 90 / 10 + 1, 1);
  QoMMemFree(route, err);
}

// A turn that does not fit is left out without dropping the waypoint: the route still has three
// points, the corner keeps its index and no centre is allocated.
TEST_F(ArcRoute, ShortLegsGetNoTurn) {
  // legs of about 1.1 km, shorter than R / tan(45 deg) = 5 km
  wps_ = {Wp(0, 0, 0, 10), Wp(0, 0.01, 0, 10, 5000, 0), Wp(0.01, 0.01, 0, 10)};
  QoTAsArcWaypoint* route = nullptr;
  int32_t n = 0;
  QoErr err;
  QoAsArcBuildTurns(cb_, wps_.data(), 3, &route, &n, err);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(route[1].index, 1);
  EXPECT_EQ(wps_[1].turnCentre, nullptr);
  QoMMemFree(route, err);
}

// With turn mode 1 the circle begins at the waypoint instead of cutting the corner, so the first
// arc point coincides with it and carries its index, not the middle one.
TEST_F(ArcRoute, OverflightTurnStartsAtTheWaypoint) {
  const double R = 3000.0;
  wps_ = {Wp(0, 0, 10000, 100), Wp(0, 1, 10000, 100, R, 1), Wp(1, 1, 10000, 100)};
  QoTAsArcWaypoint* route = nullptr;
  int32_t n = 0;
  QoErr err;
  QoAsArcBuildTurns(cb_, wps_.data(), 3, &route, &n, err);
  ASSERT_EQ(err, 0u);
  ASSERT_GT(n, 3);
  EXPECT_EQ(route[1].index, 1);
  EXPECT_NEAR(route[1].lat, wps_[1].lat, 1e-9);
  EXPECT_NEAR(route[1].lon, wps_[1].lon, 1e-9);
  // the exit leaves the circle along the tangent towards the next waypoint
  double o[3], e[3], c[3];
  Pos(cb_, *wps_[1].turnCentre, o);
  Pos(cb_, *wps_[1].turnExit, e);
  Pos(cb_, wps_[2], c);
  double oe[3] = {e[0] - o[0], e[1] - o[1], e[2] - o[2]};
  double ec[3] = {c[0] - e[0], c[1] - e[1], c[2] - e[2]};
  EXPECT_NEAR(Norm(oe), R, 1.0);
  // Tangency means that the radius to the exit point is perpendicular to the way on to the next
  // waypoint, so their normalised dot product is zero.
  EXPECT_NEAR((oe[0] * ec[0] + oe[1] * ec[1] + oe[2] * ec[2]) / (Norm(oe) * Norm(ec)), 0.0, 1e-3);
  QoMMemFree(route, err);
}

TEST_F(ArcRoute, TurnedRouteKeepsSpeedAndRadius) {
  const double R = 4000.0, v = 120.0;
  wps_ = {Wp(0, 0, 5000, v), Wp(0, 0.5, 5000, v, R, 0), Wp(0.5, 0.5, 5000, v)};
  Route r;
  QoErr err;
  QoAsArcBuildRoute(cb_, wps_.data(), 3, 0, &r.t, &r.p, &r.v, 0.05 * kDeg, 0.0, &r.n, err);
  ASSERT_EQ(err, 0u);
  double o[3];
  Pos(cb_, *wps_[1].turnCentre, o);
  int onCircle = 0;
  for (int j = 0; j < r.n; ++j) {
    EXPECT_NEAR(Norm(r.v + 3 * j), v, 1e-6) << j;
    if (j) {
      EXPECT_GT(r.t[j], r.t[j - 1]);
    }
    double d[3] = {r.p[3 * j] - o[0], r.p[3 * j + 1] - o[1], r.p[3 * j + 2] - o[2]};
    // The turn's points are about 140 m apart while the legs are sampled every 5.6 km or so, hence
    // samples this close to the circle come almost wholly from the turn. Its 46 or so points leave
    // some margin over the 40 required.
    if (std::fabs(Norm(d) - R) < 1.0) ++onCircle;
  }
  EXPECT_GE(onCircle, 40);
  // states between the samples keep the speed
  int32_t hint = 0;
  for (double t = 1.0; t < r.t[r.n - 1]; t += 37.3) {
    double p[3], vel[3];
    hint = QoAsArcRouteState(cb_, t, r.t, r.p, r.v, r.n, hint, p, vel, err);
    ASSERT_EQ(err, 0u);
    // The returned hint names the interval that holds t, with the left end included and the right
    // end not; hint + 1 must therefore be a valid sample.
    EXPECT_LE(r.t[hint], t);
    EXPECT_GT(r.t[hint + 1], t);
    EXPECT_NEAR(Norm(vel), v, 1e-3);
  }
  EXPECT_GT(wps_[1].time, 0.0);
  EXPECT_LT(wps_[1].time, wps_[2].time);
}

TEST_F(ArcRoute, AccelerationFromSpeeds) {
  wps_ = {Wp(0, 0, 0, 100), Wp(0, 1, 0, 200)};
  Route r;
  QoErr err;
  QoAsArcBuildRoute(cb_, wps_.data(), 2, 1, &r.t, &r.p, &r.v, 0.1 * kDeg, 0.0, &r.n, err);
  ASSERT_EQ(err, 0u);
  // With constant acceleration the leg takes 2 * s / (v0 + v1): s is 111319 m, so 742.1 s, and the
  // acceleration is 100 / 742.1 = 0.135 m/s2.
  const double s = kR * kDeg;
  EXPECT_NEAR(wps_[0].accel, (200.0 - 100.0) / (2 * s / 300.0), 1e-9);
  EXPECT_NEAR(wps_[1].time, 2 * s / 300.0, 1e-3);
  EXPECT_NEAR(Norm(r.v), 100.0, 1e-6);
  EXPECT_NEAR(Norm(r.v + 3 * (r.n - 1)), 200.0, 1e-3);
  // between two samples the speed changes linearly with time
  double t = (r.t[3] + r.t[4]) / 2, p[3], vel[3];
  QoAsArcRouteState(cb_, t, r.t, r.p, r.v, r.n, 0, p, vel, err);
  EXPECT_NEAR(Norm(vel), (Norm(r.v + 9) + Norm(r.v + 12)) / 2, 1e-6);
  // A time outside the route gives an error but still fills in the nearest end sample: the first
  // before the start, the last after the end.
  QoAsArcRouteState(cb_, -5.0, r.t, r.p, r.v, r.n, 0, p, vel, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_BEFORE_DATA));
  EXPECT_EQ(p[0], r.p[0]);
  QoAsArcRouteState(cb_, 1e9, r.t, r.p, r.v, r.n, 0, p, vel, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_AFTER_DATA));
  EXPECT_EQ(p[2], r.p[3 * (r.n - 1) + 2]);
  QoAsArcRouteState(cb_, 1.0, nullptr, r.p, r.v, r.n, 0, p, vel, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_ARG));
}

TEST_F(ArcRoute, StoppingShortIsAnError) {
  wps_ = {Wp(0, 0, 0, 10), Wp(0, 1, 0, 10)};
  // From 10 m/s the way to standstill is 10 * 10 / (2 * 0.01) = 5000 m. Method 0 uses the
  // acceleration as given, so the end is out of reach and the outputs must stay empty.
  wps_[0].accel = -0.01;  // stops after 5 km of a 111 km leg
  Route r;
  QoErr err;
  QoAsArcBuildRoute(cb_, wps_.data(), 2, 0, &r.t, &r.p, &r.v, 0.1 * kDeg, 0.0, &r.n, err);
  EXPECT_EQ(err, QO_AS_ERR_GEOMETRY);
  EXPECT_EQ(r.n, 0);
  EXPECT_EQ(r.t, nullptr);
  EXPECT_EQ(wps_[0].time, 0.0);  // no waypoint changed
}

TEST_F(ArcRoute, SpeedsFromTimesWithTurns) {
  // The speeds are left at zero because method 2 derives them from the times set below.
  wps_ = {Wp(0, 0, 0, 0), Wp(0, 0.5, 0, 0, 4000, 0), Wp(0.5, 0.5, 0, 0)};
  wps_[0].time = 0;
  wps_[1].time = 600;
  wps_[2].time = 1200;
  Route r;
  QoErr err;
  QoAsArcBuildRoute(cb_, wps_.data(), 3, 2, &r.t, &r.p, &r.v, 0.05 * kDeg, 0.0, &r.n, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(r.t[r.n - 1], 1200.0, 1e-6);
  for (int j = 1; j < r.n; ++j) EXPECT_GE(r.t[j], r.t[j - 1]);
  // Half a degree is 55660 m, or 92.8 m/s over 600 s. The turn cuts the corner by about 860 m on
  // each side, which lowers the speed by some 1.4 m/s, hence the wide tolerance.
  EXPECT_NEAR(wps_[0].speed, kR * 0.5 * kDeg / 600, 5.0);
  EXPECT_EQ(wps_[1].time, 600.0);
  // method 2 with times that do not increase cannot be flown
  wps_[2].time = 300;
  // A second Route, since building into the first would overwrite pointers it still has to free.
  Route r2;
  QoAsArcBuildRoute(cb_, wps_.data(), 3, 2, &r2.t, &r2.p, &r2.v, 0.05 * kDeg, 0.0, &r2.n, err);
  EXPECT_EQ(err, QO_AS_ERR_GEOMETRY);
}

TEST_F(ArcRoute, BadArguments) {
  Route r;
  QoErr err;
  QoAsArcBuildRoute(cb_, nullptr, 2, 0, &r.t, &r.p, &r.v, 0.1, 0, &r.n, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_ARG));
  wps_ = {Wp(0, 0, 0, 10)};
  // A single waypoint makes no leg and is reported with the same code as a null list.
  QoAsArcBuildRoute(cb_, wps_.data(), 1, 0, &r.t, &r.p, &r.v, 0.1, 0, &r.n, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_ARG));
  wps_ = {Wp(0, 0, 0, 10), Wp(0, 1, 0, 10)};
  // Method 4 is not a known one; it has a code of its own and leaves the count at zero.
  QoAsArcBuildRoute(cb_, wps_.data(), 2, 4, &r.t, &r.p, &r.v, 0.1, 0, &r.n, err);
  EXPECT_EQ(err, QO_AS_ERR_ROUTE_METHOD);
  EXPECT_EQ(r.n, 0);
  // the spline method keeps the times: a leg of 1 degree in no time cannot be run
  QoAsArcBuildRoute(cb_, wps_.data(), 2, QO_AS_ROUTE_CUBIC_SPLINE, &r.t, &r.p, &r.v, 0.1, 0, &r.n,
                    err);
  EXPECT_EQ(err, QO_AS_ERR_GEOMETRY);
  EXPECT_EQ(r.n, 0);
}

}  // namespace
