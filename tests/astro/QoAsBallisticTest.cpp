// Ballistic arcs: the closed forms on a body that does not turn, the modes checked
// against each other on the turning Earth, and the sampled arc's end on the surface.
#include <gtest/gtest.h>

#include <cmath>

#include "QoAsBodyTestSupport.h"
#include "QoAsSphereTestSupport.h"
#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsBallistic.h"
#include "astro/geometry/QoAsLambert.h"
#include "core/QoMMem.h"
#include "math/QoUtTimeGrid.h"

namespace {

constexpr double kMu = 3.986004418e14;
constexpr double kRAsBallistic = 6378137.0;
constexpr double kPiAsBallistic = 3.14159265358979323846;

double NormAsBallistic(const double* v) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Distance between two points, or the size of the difference of two velocities.
double Gap(const double* a, const double* b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return NormAsBallistic(d);
}

// A spherical body without rotation.
class StillSphere : public ::testing::Test {
 protected:
  // The registry is emptied before the body is made and again after it is freed, so each test gets
  // a new sphere and may change its fields freely.
  void SetUp() override {
    QoAsCbResetForTest();
    cb = QoAsTestSphere("Ball", kRAsBallistic, kMu);
  }
  void TearDown() override {
    QoErr err;
    QoAsCbFree(cb, err);
    QoAsCbResetForTest();
  }
  // Goal and result in one: the caller sets the field its mode works from, such as flight for the
  // time mode, and the solver fills in the others. The zero defaults let a test start from an
  // empty Shot.
  struct Shot {
    double flight = 0, apogee = 0, speed = 0, r0[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    QoErr err = 0;
  };
  // The Shot is taken by value, so the caller's goal stays as it was and can be compared with, or
  // reused after, the returned result.
  Shot Solve(const double* from, const double* to, int32_t mode, Shot s) {
    QoAsBallisticSolve(cb, from, to, 0.0, &s.flight, &s.apogee, &s.speed, 0, mode, s.r0, s.v,
                       s.err);
    return s;
  }
  QoTAsCentBody* cb = nullptr;
};

TEST_F(StillSphere, MinimumEnergyShotMatchesTheClosedForm) {
  const double from[3] = {kRAsBallistic, 0, 0};
  for (double deg : {10.0, 45.0, 90.0, 150.0}) {
    SCOPED_TRACE(deg);
    const double phi = deg * kPiAsBallistic / 180.0;
    const double to[3] = {kRAsBallistic * std::cos(phi), kRAsBallistic * std::sin(phi), 0};
    const Shot s = Solve(from, to, QO_AS_BALLISTIC_MIN_ENERGY, {});
    ASSERT_EQ(s.err, 0u);
    // The least speed between two points of equal radius obeys v^2 = mu / R * 2 * sh / (1 + sh),
    // with sh the sine of half the angle. At 90 degrees sh is 0.7071, the factor 0.828 and the
    // speed about 7195 m/s.
    const double sh = std::sin(0.5 * phi);
    EXPECT_NEAR(s.speed * s.speed, kMu / kRAsBallistic * 2.0 * sh / (1.0 + sh),
                1e-9 * kMu / kRAsBallistic);
    EXPECT_NEAR(NormAsBallistic(s.v), s.speed, 1e-9 * s.speed);
    EXPECT_GT(s.apogee, 0.0);
    // the same time given back gives the same arc
    Shot g;
    // Only the flight time is passed on, so the time mode has to find the velocity and apogee
    // again by itself.
    g.flight = s.flight;
    const Shot t = Solve(from, to, QO_AS_BALLISTIC_TIME, g);
    ASSERT_EQ(t.err, 0u);
    EXPECT_LT(Gap(t.v, s.v), 1e-6 * s.speed);
    EXPECT_NEAR(t.apogee, s.apogee, 1e-3);
  }
}

TEST_F(StillSphere, SpeedAndApogeeModesHitTheirGoals) {
  const double from[3] = {kRAsBallistic, 0, 0};
  const double phi = 0.6;
  const double to[3] = {kRAsBallistic * std::cos(phi), 0, kRAsBallistic * std::sin(phi)};
  const Shot least = Solve(from, to, QO_AS_BALLISTIC_MIN_ENERGY, {});
  ASSERT_EQ(least.err, 0u);

  Shot below;
  // Two per cent below the least speed no arc joins the points, so the solver must refuse and not
  // return the nearest possible shot.
  below.speed = 0.98 * least.speed;
  EXPECT_EQ(Solve(from, to, QO_AS_BALLISTIC_SPEED, below).err, QO_AS_ERR_SPEED_SMALL);

  Shot fast;
  fast.speed = least.speed + 150.0;
  const Shot f = Solve(from, to, QO_AS_BALLISTIC_SPEED, fast);
  ASSERT_EQ(f.err, 0u);
  EXPECT_GT(f.flight, 0.0);
  // The speed mode is checked through the time mode: an arc flown in the time it reported must
  // have the speed that was asked for.
  Shot timed;
  timed.flight = f.flight;
  const Shot check = Solve(from, to, QO_AS_BALLISTIC_TIME, timed);
  ASSERT_EQ(check.err, 0u);
  EXPECT_NEAR(check.speed, fast.speed, 0.002);
  EXPECT_NEAR(check.apogee, f.apogee, 0.01);

  Shot high;
  high.apogee = least.apogee + 200e3;
  const Shot h = Solve(from, to, QO_AS_BALLISTIC_APOGEE, high);
  ASSERT_EQ(h.err, 0u);
  // The same goal is used again with another time; its other fields are still zero because Solve
  // worked on a copy.
  timed.flight = h.flight;
  const Shot hc = Solve(from, to, QO_AS_BALLISTIC_TIME, timed);
  EXPECT_NEAR(hc.apogee, high.apogee, 0.1);
  EXPECT_NEAR(hc.speed, h.speed, 1e-6);
}

TEST_F(StillSphere, MinimumEccentricityReportsATooShortBound) {
  const double from[3] = {kRAsBallistic, 0, 0}, to[3] = {0, kRAsBallistic, 0};
  Shot bound;
  // One minute is far too short for a quarter of the way round. The arc of least eccentricity is a
  // circle here, with a time of about 1267 s and a speed of about 7905 m/s, and it is returned
  // together with the error.
  bound.flight = 60.0;
  const Shot s = Solve(from, to, QO_AS_BALLISTIC_MIN_ECC, bound);
  EXPECT_EQ(s.err, QO_AS_ERR_FLIGHT_SHORT);
  // the quarter circle between equal radii
  EXPECT_NEAR(s.flight,
              0.5 * kPiAsBallistic * std::sqrt(kRAsBallistic * kRAsBallistic * kRAsBallistic / kMu),
              0.1);
  EXPECT_NEAR(NormAsBallistic(s.v), std::sqrt(kMu / kRAsBallistic), 1e-6);
}

TEST_F(StillSphere, OppositePointsStopWithLambertsError) {
  // the plane of a shot to the antipode is undefined: no velocity is invented
  const double from[3] = {kRAsBallistic, 0, 0}, to[3] = {-kRAsBallistic, 0, 0};
  Shot s;
  s.flight = 2000.0;
  // A marker value: since both modes must fail before writing a velocity, the 7 and the zeros have
  // to come back unchanged.
  s.v[0] = 7.0;
  for (int32_t mode : {QO_AS_BALLISTIC_TIME, QO_AS_BALLISTIC_MIN_ENERGY}) {
    const Shot r = Solve(from, to, mode, s);
    EXPECT_EQ(r.err, QO_AS_ERR_LAMBERT_PLANE) << mode;
    EXPECT_EQ(r.v[0], 7.0);
    EXPECT_EQ(r.v[1], 0.0);
  }
}

TEST_F(StillSphere, SampledArcEndsOnTheSurfaceAtTheImpactTime) {
  const double from[3] = {kRAsBallistic, 0, 0};
  const double phi = 0.3;
  const double to[3] = {kRAsBallistic * std::cos(phi), kRAsBallistic * std::sin(phi), 0};
  Shot g;
  g.flight = 900.0;
  const Shot s = Solve(from, to, QO_AS_BALLISTIC_TIME, g);
  ASSERT_EQ(s.err, 0u);
  // a first guess below the surface makes the search find it
  cb->MinRadius = kRAsBallistic - 20e3;
  for (int32_t mode : {1, 3}) {
    SCOPED_TRACE(mode);
    double end = 0.0, impact[3] = {0, 0, 0};
    double *pos = nullptr, *vel = nullptr, *times = nullptr;
    int32_t n = 0;
    QoErr err;
    // A return of 1 means that the arc reached the surface; the end time and impact point are then
    // filled in. The three arrays belong to the caller and are freed in each pass of the loop.
    EXPECT_EQ(QoAsBallisticEphem(cb, 0.0, &end, 60.0, s.r0, s.v, impact, mode, &pos, &vel, &times,
                                 &n, err),
              1);
    ASSERT_EQ(err, 0u);
    ASSERT_GT(n, 2);
    EXPECT_NEAR(end, 900.0, 1e-3);
    // The impact is added as a last sample at its own time, while the one before it lies on the 60
    // s grid, at 60 * (n - 2). The exact comparison rules out a grid built by adding up rounded
    // steps.
    EXPECT_EQ(times[n - 1], end);
    EXPECT_LT(times[n - 2], end);
    EXPECT_EQ(times[n - 2], 60.0 * (n - 2));
    EXPECT_LT(times[n - 2], end);
    EXPECT_NEAR(NormAsBallistic(pos + 3 * (n - 1)), kRAsBallistic, 0.01);
    EXPECT_NEAR(NormAsBallistic(impact), kRAsBallistic, 0.01);
    EXPECT_LT(Gap(impact, to), 0.05);
    // No sample may lie below the ground, apart from a centimetre left by the search.
    for (int32_t i = 0; i < n; ++i)
      EXPECT_GE(NormAsBallistic(pos + 3 * i), kRAsBallistic - 0.01) << i;
    QoMMemFree(pos, err);
    QoMMemFree(vel, err);
    QoMMemFree(times, err);
  }
  // other modes end at the point symmetric to the launch: here the impact itself
  double end = 0.0, impact[3] = {0, 0, 0};
  double* times = nullptr;
  int32_t n = 0;
  QoErr err;
  // Null position and velocity pointers ask for the times alone. Launch and target have the same
  // radius, so the symmetric point is the target and the 900 s must come back.
  EXPECT_EQ(QoAsBallisticEphem(cb, 0.0, &end, 60.0, s.r0, s.v, impact, 7, nullptr, nullptr, &times,
                               &n, err),
            1);
  EXPECT_NEAR(end, 900.0, 1e-6);
  EXPECT_NEAR(times[n - 1], 900.0, 1e-3);
  QoMMemFree(times, err);
}

TEST_F(StillSphere, ArcThatNeverComesDownEndsPastTheSymmetricPoint) {
  // launched at periapsis above the surface: one revolution and 0.1 rad more
  const double r = kRAsBallistic + 500e3;
  // One per cent above circular speed, straight across the radius, makes the start the lowest
  // point. At 500 km the arc stays clear of the surface, so the return is 0.
  const double r0[3] = {r, 0, 0}, v0[3] = {0, 1.01 * std::sqrt(kMu / r), 0};
  double end = 0.0, impact[3];
  double* times = nullptr;
  int32_t n = 0;
  QoErr err;
  EXPECT_EQ(QoAsBallisticEphem(cb, 100.0, &end, 300.0, r0, v0, impact, 1, nullptr, nullptr, &times,
                               &n, err),
            0);
  ASSERT_EQ(err, 0u);
  // the period and the time from periapsis to 0.1 rad, by Kepler's equation
  const double e = 1.01 * 1.01 - 1.0, a = r / (1.0 - e);
  // The half-angle formula turns the true anomaly of 0.1 rad into the eccentric anomaly, which is
  // why the tangent takes 0.05.
  const double E = 2.0 * std::atan(std::sqrt((1 - e) / (1 + e)) * std::tan(0.05));
  const double n0 = std::sqrt(kMu / (a * a * a));
  // The start time of 100 s is taken off because the end is an absolute time. The first term is a
  // full period of about 5850 s, the second the extra 0.1 rad.
  EXPECT_NEAR(end - 100.0, 2.0 * kPiAsBallistic / n0 + (E - e * std::sin(E)) / n0, 1e-6);
  EXPECT_EQ(times[n - 1], end);
  QoMMemFree(times, err);
}

TEST_F(StillSphere, ApoapsisModeStopsThereWithoutTheSurfaceSearch) {
  // Climbing at 2000 m/s and moving across at 4000 m/s, the arc peaks near 285 km, comfortably
  // above the 100 km asserted below.
  const double r0[3] = {kRAsBallistic, 0, 0}, v0[3] = {2000.0, 4000.0, 0};
  double end = 0.0, impact[3];
  double* pos = nullptr;
  int32_t n = 0;
  QoErr err;
  EXPECT_EQ(
      QoAsBallisticEphem(cb, 0.0, &end, 30.0, r0, v0, impact, 4, &pos, nullptr, nullptr, &n, err),
      0);
  ASSERT_EQ(err, 0u);
  // radial velocity is zero at apoapsis: r.v there vanishes
  const double* last = pos + 3 * (n - 1);
  // Half the height gained over the last step, in metres and not a rate. If the arc ran on well
  // past its top, the last sample would be lower than the one before and this would turn clearly
  // negative.
  const double vr = 0.5 * (NormAsBallistic(last) - NormAsBallistic(pos + 3 * (n - 2)));
  EXPECT_GT(vr, -1.0);  // still rising or level
  EXPECT_GT(NormAsBallistic(last), kRAsBallistic + 100e3);
  QoMMemFree(pos, err);
}

class TurningEarth : public BuiltinBodiesTest {};

TEST_F(TurningEarth, ModesAgreeAndTheArcLandsOnTheImpactPoint) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  ASSERT_NE(earth, nullptr);
  // Latitude and longitude in radians with zero height, so both ends lie on the ellipsoid.
  const double lla0[3] = {0.5, 0.2, 0}, lla1[3] = {0.3, 0.9, 0};
  double from[3], to[3];
  QoAsCb1PtLLAToCart(earth, lla0, nullptr, from, nullptr, err);
  QoAsCb1PtLLAToCart(earth, lla1, nullptr, to, nullptr, err);
  const double t0 = 8.0e8;
  double flight = 0, apogee = 0, speed = 0, r0[3], v[3];
  QoAsBallisticSolve(earth, from, to, t0, &flight, &apogee, &speed, 0, 4, r0, v, err);
  ASSERT_EQ(err, 0u);
  // The flight time found by mode 4 is the goal for mode 1, and both must give the same launch
  // velocity although the target moves with the Earth meanwhile.
  double flight1 = flight, apogee1 = 0, speed1 = 0, r1[3], v1[3];
  QoAsBallisticSolve(earth, from, to, t0, &flight1, &apogee1, &speed1, 0, 1, r1, v1, err);
  ASSERT_EQ(err, 0u);
  EXPECT_LT(Gap(v, v1), 1e-3);
  EXPECT_NEAR(speed1, speed, 1e-3);

  double end = 0.0, impact[3];
  double* times = nullptr;
  int32_t n = 0;
  EXPECT_EQ(QoAsBallisticEphem(earth, t0, &end, 60.0, r0, v, impact, 1, nullptr, nullptr, &times,
                               &n, err),
            1);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(end - t0, flight, 0.5);
  // The impact comes back in the coordinates of the target, so the two can be subtracted directly.
  // Five metres allow for the half second permitted in the end time check only in part, so this is
  // the stricter one.
  EXPECT_LT(Gap(impact, to), 5.0);
  double lla[3];
  QoAsCb1PtCartToLLA(earth, impact, nullptr, lla, nullptr, err);
  EXPECT_NEAR(lla[2], 0.0, 0.01);
  QoMMemFree(times, err);
}

TEST_F(TurningEarth, LaunchFromASiteIsCutAtTheStopTime) {
  QoErr err;
  double* times = nullptr;
  double* pos = nullptr;
  int32_t n = 0;
  const double t0 = 8.0e8;
  // a steep shot: up for several minutes
  EXPECT_EQ(QoAsBallisticFromLaunch(t0, t0 + 125.0, 60.0, 0.4, 1.0, 3000.0, 1.0, 1.2, &pos, nullptr,
                                    &times, &n, err),
            0);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(times[0], t0);
  EXPECT_EQ(times[2], t0 + 120.0);
  EXPECT_EQ(times[3], t0 + 125.0);
  // the launch lies on the surface, the cut point above it
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  double rf[3], lla[3];
  // The samples are inertial, so each must be turned into the body's frame at its own time before
  // a latitude or height can be read; the start uses t0, the cut point at offset 9 uses t0 + 125.
  QoAsCbInertialToFixed1Pt(earth, pos, nullptr, t0, rf, nullptr, err);
  QoAsCb1PtCartToLLA(earth, rf, nullptr, lla, nullptr, err);
  EXPECT_NEAR(lla[0], 0.4, 1e-9);
  EXPECT_NEAR(lla[2], 0.0, 1e-6);
  QoAsCbInertialToFixed1Pt(earth, pos + 9, nullptr, t0 + 125.0, rf, nullptr, err);
  QoAsCb1PtCartToLLA(earth, rf, nullptr, lla, nullptr, err);
  EXPECT_GT(lla[2], 100e3);
  QoMMemFree(times, err);
  QoMMemFree(pos, err);

  // without a stop before it the arc runs to the ground
  EXPECT_EQ(QoAsBallisticFromLaunch(t0, t0 + 1e5, 60.0, 0.4, 1.0, 3000.0, 1.0, 1.2, nullptr,
                                    nullptr, &times, &n, err),
            1);
  ASSERT_EQ(err, 0u);
  EXPECT_GT(times[n - 1], t0 + 300.0);
  QoMMemFree(times, err);
}

}  // namespace
