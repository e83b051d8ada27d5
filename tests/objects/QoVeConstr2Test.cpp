// The vehicles' line-of-sight, angle, grazing, background, ground-track geometry and
// time-slip evaluators on geometries with closed-form answers; the lighting union; the
// value texts; and the types each vehicle class is offered.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "objects/VehicleTestTree.h"
#include "objects/access/QoIvCatalogue.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvLists.h"
#include "objects/vehicles/QoVeConstr.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/paths/QoVeEclipse.h"
#include "objects/vehicles/paths/QoVePass.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "support/PyxTestEphemeris.h"

using namespace vetest;

namespace {

constexpr double kDegVeConstr2 = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;
constexpr double kOmega = 7.292115e-5;  // WGS84 rotation rate

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Mag(const double* a) { return std::sqrt(Dot(a, a)); }
// The unsigned angle between two vectors, 0 to pi. Taking atan2 of the cross and dot products
// stays accurate near 0 and pi, where an arc cosine loses half its digits, and the vectors need
// not be of unit length.
double Angle(const double* a, const double* b) {
  const double x[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  return std::atan2(Mag(x), Dot(a, b));
}

// The evaluators are called directly, without an access search. Set() fills the two object states
// and the argument record they read, and a test then changes single fields before the call. The
// states and arguments are members because args_ points into them.
class Constr2 : public VehicleTree {
 protected:
  QoTAsCentBody* Earth() {
    QoErr e = 0;
    return QoAsCbFind("Earth", e);
  }
  // The vehicle's state, the other object's place and the line of sight between them.
  void Set(QoTAsCentBody* cb, const double* pos, const double* vel, const double* other,
           int32_t frame = 0) {
    // Both states and the arguments are rebuilt from nothing, so anything a test adds, such as
    // relVelocity, stateData, value, prepared or raw = 0, must be put in after Set() and is gone
    // after the next one.
    own_ = QoTIvObjState{};
    other_ = QoTIvObjState{};
    QoTIvStateCache& c = own_.cache;
    c.centralBody = cb;
    c.frame = frame;
    for (int k = 0; k < 3; ++k) {
      c.position[k] = pos[k];
      c.velocity[k] = vel ? vel[k] : 0.0;
      // The line of sight runs from the vehicle to the other object. The other state gets the
      // negated vector and the same range, so the two records agree with each other.
      c.relPosition[k] = other[k] - pos[k];
    }
    c.range = Mag(c.relPosition);
    QoTIvStateCache& o = other_.cache;
    o.centralBody = cb;
    o.frame = frame;
    for (int k = 0; k < 3; ++k) o.position[k] = other[k], o.relPosition[k] = -c.relPosition[k];
    o.range = c.range;
    args_ = QoTIvEvalArgs{};
    args_.own = &own_;
    args_.other = &other_;
    // With raw set the evaluator gives the quantity itself. With raw 0 it gives the margin against
    // the limits in `value`, as the azimuth and time-slip tests use it.
    args_.raw = 1;
  }
  // The same time goes into the Sun's place and into the turn to body-fixed axes. Two different
  // times would rotate the direction away from the one the evaluators work out.
  void SunFixed(double t, double* s) {
    QoErr e = 0;
    double si[3];
    QoAsCbSunPos(Earth(), t, si, nullptr, e);
    QoAsCbInertialToFixed1Pt(Earth(), si, nullptr, t, s, nullptr, e);
  }
  // A spherical body of radius R, freed with the fixture.
  QoTAsCentBody* Ball(double R) {
    // The body is put on the list before anyone looks at it, so TearDown finds it even if the test
    // stops early. The tests assert that the returned pointer is not null.
    QoErr err = 0;
    balls_.push_back(QoAsSphereCreateBody("Ball", nullptr, 3.986e14, R, err));
    return balls_.back();
  }
  // The balls are freed while the tree still stands; the base class comes down after them.
  void TearDown() override {
    QoErr e;
    for (QoTAsCentBody* b : balls_) QoAsCbFree(b, e);
    VehicleTree::TearDown();
  }
  QoTIvObjState own_{}, other_{};
  QoTIvEvalArgs args_{};
  std::vector<QoTAsCentBody*> balls_;
};

// Visibility is compared exactly, as 1 or 0. The cases separate the segment from the endless line:
// from 3R to 2R the line would go on to meet the sphere, but the target lies before it, so it is
// seen.
TEST_F(Constr2, LineOfSightOnTheBodyAndAroundIt) {
  QoTAsCentBody* ball = Ball(6.4e6);
  ASSERT_NE(ball, nullptr);
  // The first is the Earth's equatorial radius, so that the first case stands exactly on the
  // surface. The ball has a radius of its own. The grazing case passes the centre at 0.99 R, just
  // inside the sphere, and must be blocked.
  const double a = 6378137.0, R = 6.4e6;
  const struct {
    const char* what;
    QoTAsCentBody* cb;
    double pos[3], other[3];
    double visible;
  } cases[] = {
      // standing on the surface and looking straight up: the surface met at 0 is under foot
      {"Earth, on the surface, up", Earth(), {a, 0, 0}, {a + 1e6, 0, 0}, 1},
      {"sphere, on the surface, up", ball, {R, 0, 0}, {R + 1e6, 0, 0}, 1},
      {"through the body", ball, {2 * R, 0, 0}, {-2 * R, 0, 0}, 0},
      {"beside the body", ball, {2 * R, 0, 0}, {2 * R, 3 * R, 0}, 1},
      {"short of the body", ball, {3 * R, 0, 0}, {2 * R, 0, 0}, 1},
      {"grazing past the body", ball, {2 * R, 0.99 * R, 0}, {-2 * R, 0.99 * R, 0}, 0},
      {"both at one point", ball, {2 * R, 0, 0}, {2 * R + 0.05, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    Set(c.cb, c.pos, nullptr, c.other);
    EXPECT_EQ(QoVeLineOfSightEval(0, &args_), c.visible) << c.what;
  }
}

TEST_F(Constr2, AngularRateAndAzimuthOfTheLineOfSight) {
  const double pos[3] = {7e6, 0, 0}, vel[3] = {0, 7500, 0};
  // inertial states: the rate is the plain |rho x rho'| / rho^2
  double other[3] = {7e6 + 1000, 0, 0};
  Set(Earth(), pos, vel, other, 1);
  // Set() leaves the relative velocity at 0. With 1000 m along x and 10 m/s along y the rate is
  // 1000 * 10 / 1000^2 = 0.01 rad/s.
  own_.cache.relVelocity[1] = 10;
  EXPECT_NEAR(QoVeAngularRateEval(0, &args_), 0.01, 1e-15);
  // body-fixed: the body's turn adds its rate about the pole
  own_.cache.frame = 0;
  // The line of sight lies along x, so the turn about z adds 1000 * kOmega along y, in the same
  // sense as the 10 m/s. The two rates therefore add up directly.
  EXPECT_NEAR(QoVeAngularRateEval(100, &args_), 0.01 + kOmega, 1e-9);
  // At half a millimetre the quotient has no meaning, and the evaluator answers with a fixed
  // 1.0e6.
  own_.cache.range = 0.0005;
  EXPECT_EQ(QoVeAngularRateEval(0, &args_), 1.0e6);
  // along the velocity 0, toward the orbit normal's opposite side +-90 degrees
  const struct {
    double dir[3];
    double az;
  } cases[] = {{{0, 1, 0}, 0}, {{0, 0, -1}, kPi / 2}, {{0, 0, 1}, -kPi / 2}, {{0, -1, 0.0}, kPi}};
  // The vehicle is on +x moving along +y, so the orbit normal is +z. A target toward -z has
  // azimuth +90 degrees and one toward +z has -90.
  for (const auto& c : cases) {
    for (int k = 0; k < 3; ++k) other[k] = pos[k] + 1e5 * c.dir[k];
    Set(Earth(), pos, vel, other, 1);
    // Straight behind, +pi and -pi are the same direction, and rounding may give either one. The
    // size is compared for all four cases, and the sign just for the other three.
    EXPECT_NEAR(std::fabs(QoVeAzimuthEval(0, &args_)), std::fabs(c.az), 1e-12) << c.az;
    if (c.az != kPi) {
      EXPECT_NEAR(QoVeAzimuthEval(0, &args_), c.az, 1e-12);
    }
  }
  // the margin inside [80, 100] degrees of an azimuth of 90 is 10 degrees
  for (int k = 0; k < 3; ++k) other[k] = pos[k] + 1e5 * cases[1].dir[k];
  // The loop left `other` at the last direction, so the 90-degree case is set up again. From 90
  // degrees both limits, 80 and 100, are 10 degrees away.
  Set(Earth(), pos, vel, other, 1);
  QoTIvMinMax lim{80 * kDegVeConstr2, 100 * kDegVeConstr2, 1, 1};
  args_.value = &lim;
  args_.raw = 0;
  EXPECT_NEAR(QoVeAzimuthEval(0, &args_), 10 * kDegVeConstr2, 1e-12);
}

// The orbits are built on the Sun's own direction at t, so the expected angles are exact whatever
// the date's Sun is. Beta is the Sun's angle above the orbit plane, positive on the side of the
// normal r x v.
TEST_F(Constr2, BetaAndSunElevationAgainstTheSunsDirection) {
  const double t = 3.0e6;
  QoErr e = 0;
  double s[3];
  QoAsCbSunPos(Earth(), t, s, nullptr, e);
  const double n = Mag(s);
  const double sh[3] = {s[0] / n, s[1] / n, s[2] / n};
  // u perpendicular to the Sun's direction, w = sun x u completes the frame
  double u[3] = {-sh[1], sh[0], 0};
  // u has no z part and is perpendicular to the Sun's direction by construction. Once it is of
  // unit length, w is too, since it is the product of two perpendicular unit vectors.
  const double un = Mag(u);
  for (double& x : u) x /= un;
  const double w[3] = {sh[1] * u[2] - sh[2] * u[1], sh[2] * u[0] - sh[0] * u[2],
                       sh[0] * u[1] - sh[1] * u[0]};
  const double r = 7e6, v = 7500;
  // With the place along u and the velocity along w the normal is u x w, the Sun's direction, so
  // beta is 90 degrees. In the tilted case the normal's part along the Sun is sin 30 degrees, so
  // beta is 30.
  const struct {
    const char* what;
    double pos[3], vel[3];
    double beta;
  } cases[] = {
      {"normal toward the Sun",
       {r * u[0], r * u[1], r * u[2]},
       {v * w[0], v * w[1], v * w[2]},
       kPi / 2},
      {"normal away from the Sun",
       {r * u[0], r * u[1], r * u[2]},
       {-v * w[0], -v * w[1], -v * w[2]},
       -kPi / 2},
      {"Sun in the plane", {r * sh[0], r * sh[1], r * sh[2]}, {v * u[0], v * u[1], v * u[2]}, 0},
      {"tilted 30 degrees",
       {r * u[0], r * u[1], r * u[2]},
       {v * (std::cos(kPi / 6) * sh[0] + std::sin(kPi / 6) * w[0]),
        v * (std::cos(kPi / 6) * sh[1] + std::sin(kPi / 6) * w[1]),
        v * (std::cos(kPi / 6) * sh[2] + std::sin(kPi / 6) * w[2])},
       kPi / 6},
  };
  // The other object has to be somewhere for Set(), but no expected value depends on it.
  const double far[3] = {1e8, 0, 0};
  for (const auto& c : cases) {
    Set(Earth(), c.pos, c.vel, far, 1);
    // the angle comes from an arc cosine: near the pole it holds about 1e-8
    EXPECT_NEAR(QoVeBetaAngleEval(t, &args_), c.beta, 5e-8) << c.what;
  }
  // the Sun's elevation over the vehicle's local horizontal: the zenith under the Sun, and
  // the angle from the radius elsewhere, whatever the velocity
  double sf[3];
  SunFixed(t, sf);
  const double m = Mag(sf);
  const double vel[3] = {0, 0, 7000};
  // A turn of 0 puts the vehicle right under the Sun, at an elevation of 90 degrees. At 150
  // degrees the Sun is below the local horizontal, so negative elevations are covered as well.
  for (double turn : {0.0, 40.0, 90.0, 150.0}) {
    const double c = std::cos(turn * kDegVeConstr2), sn = std::sin(turn * kDegVeConstr2);
    // rotate the sub-solar direction about the pole
    const double dir[3] = {c * sf[0] / m - sn * sf[1] / m, sn * sf[0] / m + c * sf[1] / m,
                           sf[2] / m};
    const double pos[3] = {7e6 * dir[0], 7e6 * dir[1], 7e6 * dir[2]};
    Set(Earth(), pos, vel, far, 0);
    // The direction starts at the vehicle and not at the Earth's centre, so the small parallax of
    // the 7000 km radius is part of the expected value.
    const double d[3] = {sf[0] - pos[0], sf[1] - pos[1], sf[2] - pos[2]};
    EXPECT_NEAR(QoVeSunElevationEval(t, &args_), kPi / 2 - Angle(pos, d), 1e-9) << turn;
  }
}

TEST_F(Constr2, GroundElevationsSeenFromTheOtherObject) {
  QoErr e = 0;
  const double t = 2.0e6;
  double sf[3];
  SunFixed(t, sf);
  // a site under the Sun, its local matrix as the prepare hook would hand it over
  double lla[3];
  QoAsCb1PtCartToLLA(Earth(), sf, nullptr, lla, nullptr, e);
  // Dropping the height to 0 leaves the foot of the surface normal through the Sun. The Sun then
  // stands in the site's zenith, which is what the second expectation below relies on.
  lla[2] = 0;
  double site[3], M[9];
  QoAsCb1PtLLAToCart(Earth(), lla, nullptr, site, nullptr, e);
  QoAsCbLclTopoMtx(Earth(), lla[0], lla[1], M, e);
  for (double el : {90.0, 30.0, 5.0, -10.0}) {
    const double c = std::cos(el * kDegVeConstr2), s = std::sin(el * kDegVeConstr2);
    double veh[3];
    // The first row of M is used as a horizontal direction and the third row as pointing down,
    // hence the minus sign. At 90 degrees the vehicle is 1000 km straight up along -M[6..8], and
    // at -10 it is below the site's horizon.
    for (int k = 0; k < 3; ++k) veh[k] = site[k] + 1e6 * (c * M[k] - s * M[6 + k]);
    Set(Earth(), veh, nullptr, site);
    args_.prepared = M;
    EXPECT_NEAR(QoVeGroundElevEval(t, &args_), el * kDegVeConstr2, 1e-9) << el;
    // The Sun's elevation belongs to the site alone, so it stays at 90 degrees while the vehicle
    // moves through the elevations.
    EXPECT_NEAR(QoVeSunGroundElevEval(t, &args_), kPi / 2, 1e-7) << el;
  }
  // nothing to measure at the other object itself, or without its matrix
  Set(Earth(), site, nullptr, site);
  args_.prepared = M;
  EXPECT_EQ(QoVeGroundElevEval(t, &args_), 0.0);
  // Without the matrix there is no local vertical to measure from, and the evaluator gives 0
  // instead of reading through the null pointer.
  args_.prepared = nullptr;
  EXPECT_EQ(QoVeSunGroundElevEval(t, &args_), 0.0);
}

// On a sphere the answers follow from plane geometry. The vehicle at 2R sees the limb asin(R / 2R)
// = 30 degrees from the nadir, so a line of sight at 45 degrees clears it by 15.
TEST_F(Constr2, GrazingAngleAltitudeAndBackgroundOnASphere) {
  const double R = 6.4e6;
  QoTAsCentBody* ball = Ball(R);
  ASSERT_NE(ball, nullptr);
  const double A[3] = {2 * R, 0, 0};
  // 45 degrees from the nadir, the limb 30 degrees from it
  const double at45[3] = {2 * R - R, R, 0};
  Set(ball, A, nullptr, at45);
  EXPECT_NEAR(QoVeGrazingAngleEval(0, &args_), 15 * kDegVeConstr2, 1e-12);
  // a direction only reaches ten distances out along the line of sight
  other_.cache.directionOnly = 1;
  // Makes relPosition a unit vector, as a direction without a distance has it. The range field is
  // left alone, so all three parts are divided by the same number.
  for (int k = 0; k < 3; ++k) own_.cache.relPosition[k] /= own_.cache.range;
  EXPECT_NEAR(QoVeGrazingAngleEval(0, &args_), 15 * kDegVeConstr2, 1e-12);
  // The first line passes the centre at 2R * 3/5 = 1.2R, between its ends, which gives a height of
  // 0.2R. In the other two cases the nearest point is the vehicle itself at 2R, so the height is
  // R.
  const struct {
    const char* what;
    double other[3];
    double alt;
  } alts[] = {
      {"closest between the ends", {-2 * R, 3 * R, 0}, 0.2 * R},
      {"moving away: the nearer end", {3 * R, R, 0}, R},
      {"the other end lower", {2 * R, 0.5 * R, 0}, R},
  };
  for (const auto& c : alts) {
    Set(ball, A, nullptr, c.other);
    EXPECT_NEAR(QoVeGrazingAltEval(0, &args_), c.alt, 1e-6) << c.what;
  }
  // The selection codes the evaluator reads through `value`: 0 asks for the ground behind the
  // target and 1 for space.
  int32_t ground = 0, space = 1;
  const struct {
    const char* what;
    double pos[3], other[3];
    int32_t* selection;
    double allowed;
  } bg[] = {
      {"space behind, ground wanted", {2 * R, 0, 0}, {3 * R, 0.5 * R, 0}, &ground, 0},
      {"space behind, space wanted", {2 * R, 0, 0}, {3 * R, 0.5 * R, 0}, &space, 1},
      {"ground behind, ground wanted", {3 * R, 0.2 * R, 0}, {2 * R, 0, 0}, &ground, 1},
      {"ground behind, space wanted", {3 * R, 0.2 * R, 0}, {2 * R, 0, 0}, &space, 0},
      // on one line with the centre the ray beyond the target decides
      {"straight up, space wanted", {2 * R, 0, 0}, {3 * R, 0, 0}, &space, 1},
      {"straight up, ground wanted", {2 * R, 0, 0}, {3 * R, 0, 0}, &ground, 0},
      {"straight down, ground wanted", {3 * R, 0, 0}, {2 * R, 0, 0}, &ground, 1},
      {"straight down, space wanted", {3 * R, 0, 0}, {2 * R, 0, 0}, &space, 0},
      {"through the body, space wanted", {2 * R, 0, 0}, {-3 * R, 0, 0}, &space, 0},
      {"through the body, ground wanted", {2 * R, 0, 0}, {-3 * R, 0, 0}, &ground, 0},
  };
  // The background is what the ray meets after passing the target. From (3R, 0.2R) through (2R, 0)
  // it passes the centre at about 0.39R and meets the ground. With the body between the two
  // objects the target is hidden, so neither selection is allowed.
  for (const auto& c : bg) {
    Set(ball, c.pos, nullptr, c.other);
    // Set after Set(), which clears the arguments.
    args_.value = c.selection;
    EXPECT_EQ(QoVeBackgroundEval(0, &args_), c.allowed) << c.what;
  }
}

TEST_F(Constr2, GroundTrackGeometryOfAPointAheadAbeamAndAside) {
  QoErr e = 0;
  // at the equator over longitude 0, heading north: the track is the meridian
  const double lla0[3] = {0, 0, 5e5};
  double pos[3];
  QoAsCb1PtLLAToCart(Earth(), lla0, nullptr, pos, nullptr, e);
  const double vel[3] = {0, 0, 7000};
  const struct {
    const char* what;
    double lat, lon;  // degrees, on the surface
    // A value of -1 marks the cases where the squint has no simple closed form. For these it is
    // compared with the evaluator alone.
    double squint;
  } cases[] = {
      {"straight ahead", 10, 0, 0},
      {"abeam to the east", 0, 10, kPi / 2},
      {"ahead and aside", 10, 10, -1},
      {"behind and aside", -20, 5, -1},
  };
  for (const auto& c : cases) {
    const double lla[3] = {c.lat * kDegVeConstr2, c.lon * kDegVeConstr2, 0};
    double p[3];
    QoAsCb1PtLLAToCart(Earth(), lla, nullptr, p, nullptr, e);
    Set(Earth(), pos, vel, p);
    own_.cache.velocity[2] = vel[2];
    double out[5];
    // out holds, in order, the distance along the track, the slant range, the distance over the
    // ground, the distance across the track and the squint. The expectations below take them in
    // that order.
    QoVeTargetingGeometry(Earth(), pos, vel, own_.cache.relPosition, out, e);
    ASSERT_EQ(e, 0u);
    // The angles become lengths through the mean of the Earth's radii under the vehicle and under
    // the target. A single radius for both would miss the millimetre tolerance for targets off the
    // equator.
    const double R =
        0.5 * (QoAsCbRadiusDetic(Earth(), 0, 0, e) + QoAsCbRadiusDetic(Earth(), lla[0], lla[1], e));
    // right spherical triangle on the meridian: the foot of the perpendicular and its leg
    const double cross = std::asin(std::cos(lla[0]) * std::sin(lla[1]));
    // atan2 keeps the sign, so a target behind gives a negative distance along the track: latitude
    // -20 and longitude 5 give about -20.07 degrees. The distance across the track is compared
    // without a sign.
    const double down = std::atan2(std::tan(lla[0]), std::cos(lla[1]));
    const double ground = std::acos(std::cos(lla[0]) * std::cos(lla[1]));
    EXPECT_NEAR(out[0], down * R, 1e-3) << c.what;
    EXPECT_NEAR(out[1], own_.cache.range, 1e-9) << c.what;
    EXPECT_NEAR(out[2], ground * R, 1e-3) << c.what;
    EXPECT_NEAR(out[3], std::fabs(cross) * R, 1e-3) << c.what;
    if (c.squint >= 0) {
      EXPECT_NEAR(out[4], c.squint, 1e-9) << c.what;
    }
    // The three evaluators must hand out the matching entries of the same geometry, so they are
    // compared with out[] and not worked out again.
    EXPECT_NEAR(QoVeInTrackRangeEval(0, &args_), out[0], 1e-9) << c.what;
    EXPECT_NEAR(QoVeCrossRangeEval(0, &args_), out[3], 1e-9) << c.what;
    EXPECT_NEAR(QoVeSquintEval(0, &args_), out[4], 1e-12) << c.what;
  }
}

TEST_F(Constr2, LunarElevationOnlyAboutTheEarth) {
  PYX_NEED_PLANET_EPHEMERIS();  // the Moon's place
  QoErr err = 0;
  QoTAsCentBody* ball = Ball(6.4e6);
  const double pos[3] = {7e6, 0, 0}, far[3] = {1e8, 0, 0};
  Set(ball, pos, nullptr, far);
  // About another body there is no lunar elevation. The answer is -2 pi, below any real elevation,
  // so it cannot be mistaken for one.
  EXPECT_EQ(QoVeLunarElevationEval(0, &args_), -2 * kPi);
  // about the Earth: at the zenith under the Moon, and below the horizon by the parallax a
  // quarter turn away
  QoTAsCentBody* moon = QoAsCbFind("Moon", err);
  // The Moon may already be among the bodies, and it is created just when the search does not find
  // it.
  if (!moon) moon = QoAsMoonCreate(nullptr, err);
  ASSERT_NE(moon, nullptr);
  const double t = 1.5e6;
  double mi[3], mv[3], mf[3];
  QoAsCbRelEphemeris(moon, t, mi, mv, err);
  QoAsCbInertialToFixed1Pt(Earth(), mi, nullptr, t, mf, nullptr, err);
  const double m = Mag(mf);
  // The vehicle is on the line from the Earth's centre to the Moon, so the Moon is in its zenith
  // whatever the distance.
  const double over[3] = {7e6 * mf[0] / m, 7e6 * mf[1] / m, 7e6 * mf[2] / m};
  Set(Earth(), over, nullptr, far);
  EXPECT_NEAR(QoVeLunarElevationEval(t, &args_), kPi / 2, 1e-9);
  // Perpendicular to the Moon's direction. Centre, vehicle and Moon form a right triangle with
  // legs of 7e6 m and m, so the Moon is atan(7e6 / m) below the horizontal, about one degree.
  double side[3] = {-mf[1], mf[0], 0};
  const double sm = Mag(side);
  for (double& x : side) x *= 7e6 / sm;
  Set(Earth(), side, nullptr, far);
  EXPECT_NEAR(QoVeLunarElevationEval(t, &args_), -std::atan(7e6 / m), 1e-12);
}

// ---- the time-slip range

TEST_F(Constr2, TimeSlipSamplesTenthsOfShortWindowsAndMinutesOfLongOnes) {
  // The step is a tenth of the window but at most 60 s. For 300 s it is 30 and gives 11 samples.
  // For 1000 s it is 60, which gives 17 samples from 0 to 960 and one more at the stop itself, 18
  // in all.
  const struct {
    double start, stop;
    size_t count;
    double step;
  } cases[] = {{0, 300, 11, 30}, {-900, 900, 31, 60}, {0, 1000, 18, 60}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    std::vector<double> t;
    QoVeTimeSlipSamples(c.start, c.stop, t);
    ASSERT_EQ(t.size(), c.count) << c.stop - c.start;
    // The window of no length gives no samples, and the checks below read the first two.
    if (t.empty()) continue;
    EXPECT_EQ(t.front(), c.start);
    EXPECT_NEAR(t[1] - t[0], c.step, 1e-12);
    EXPECT_NEAR(t.back(), c.stop, 1e-9);
  }
}

// The other object passes the vehicle on a straight line: the range is
// sqrt(d^2 + (v (t - t0))^2), least at t0, crossing a threshold T at t0 +- sqrt(T^2 - d^2) / v.
TEST_F(Constr2, TimeSlipFindsTheClosestApproachAndItsThresholdCrossings) {
  // The least range is 1000 m, reached at t0 = 5000 s, and the other object moves at 10 m/s.
  const double d = 1000, v = 10, t0 = 5000;
  // Two samples are enough, since the motion is a straight line and the order below is 1. The
  // moving object's y runs from -50000 to 50000 m and passes 0 at t0.
  std::vector<double> times = {0, 10000}, still = {7e6, 0, 0, 7e6, 0, 0};
  std::vector<double> moving = {7e6 + d, -v * t0, 0, 7e6 + d, v * (10000 - t0), 0};
  QoTIvDynStateData a{}, b{};
  for (QoTIvDynStateData* s : {&a, &b}) {
    s->posTimes = times.data();
    s->posCount = 2;
    s->order = 1;
    s->centralBody = Earth();
  }
  a.positions = still.data();
  b.positions = moving.data();
  // Evaluated 100 s after the closest approach, so the extremum must be found at an offset of -100
  // from t and not at an absolute time.
  const double t = t0 + 100;
  // The cached places must agree with the tables at t: 100 s after t0 the other object is at y =
  // 1000 m, and the current range is about 1414 m.
  const double pos[3] = {7e6, 0, 0}, other[3] = {7e6 + d, v * 100, 0};
  Set(Earth(), pos, nullptr, other);
  own_.stateData = &a;
  other_.stateData = &b;
  args_.fromFlag = 1;
  const double before = own_.cache.range;
  // A window of 600 s to either side of t and a threshold of 2000 m. findMode is 1, the least
  // range, and testMode is 0. The three zeros between are filled in by the evaluator and checked
  // below.
  QoTVeTimeSlip slip{-600, 600, 2000, 0, 0, 0, 1, 0};
  args_.value = &slip;
  EXPECT_NEAR(QoVeTimeSlipRangeEval(t, &args_), d, 1e-3);
  // sqrt(2000^2 - 1000^2) / 10 is about 173.2 s, so the threshold is crossed at offsets of about
  // -273.2 and 73.2.
  const double half = std::sqrt(2000.0 * 2000.0 - d * d) / v;
  EXPECT_NEAR(slip.extremumTime, -100, 1e-3);
  EXPECT_NEAR(slip.crossBefore, -100 - half, 1e-3);
  EXPECT_NEAR(slip.crossAfter, -100 + half, 1e-3);
  // the search's own states are left as they were
  EXPECT_EQ(own_.cache.range, before);
  // test mode: the margins of the least range against the threshold
  args_.raw = 0;
  // With testMode 1 the margin is range less threshold, 1000 - 2000 = -1000, a range that must not
  // fall below the threshold. With 0 it is the other way round, +1000.
  slip.testMode = 1;
  EXPECT_NEAR(QoVeTimeSlipRangeEval(t, &args_), d - 2000, 1e-3);
  slip.testMode = 0;
  EXPECT_NEAR(QoVeTimeSlipRangeEval(t, &args_), 2000 - d, 1e-3);
  // the greatest range of the window, at its far end
  slip.findMode = 0;
  args_.raw = 1;
  // At +600 s the object is 700 s past t0, 7000 m along its line. At -600 s it is 500 s before it,
  // 5000 m away, so the greatest range is at the late end.
  EXPECT_NEAR(QoVeTimeSlipRangeEval(t, &args_), std::hypot(d, v * 700), 1e-3);
  EXPECT_NEAR(slip.extremumTime, 600, 1e-6);
  // an empty window or no record: the current range
  slip.stopOffset = slip.startOffset;
  EXPECT_EQ(QoVeTimeSlipRangeEval(t, &args_), before);
  args_.value = nullptr;
  EXPECT_EQ(QoVeTimeSlipRangeEval(t, &args_), before);
}

// ---- lighting

TEST_F(Constr2, LightingTakesTheUnionOfTheNamedLists) {
  QoTVehicle* sat = Make("Satellite", "sat");
  QoErr err = 0;
  QoVeEclipseNew(sat, err);
  // Builds an interval list and hands it to the vehicle's eclipse record. The test does not free
  // it afterwards.
  auto fill = [&](int which, std::initializer_list<std::pair<double, double>> ivs) {
    QoTList* l = QoIvNewIntervals(err);
    for (auto [x, y] : ivs) QoIvAddInterval(l, x, y, err);
    sat->eclipse->lists[which] = l;
  };
  fill(QO_VE_ECL_SUNLIGHT, {{0, 100}, {130, 300}});
  fill(QO_VE_ECL_PENUMBRA, {{100, 110}, {120, 130}});
  fill(QO_VE_ECL_UMBRA, {{110, 120}});
  fill(QO_VE_ECL_EVENTS, {{0, 300}});  // computed: nothing is worked out again
  const std::string path = PathOf("Satellite", "sat");
  // Selection 2 joins penumbra and umbra: 100-110, 110-120 and 120-130 become one interval,
  // 100-130. Selection 6 joins sunlight and umbra, which do not touch, so three intervals remain.
  // Selection 0 names no list and gives nothing.
  const struct {
    int32_t selection;
    std::vector<std::pair<double, double>> expected;
  } cases[] = {
      {1, {{110, 120}}},
      {2, {{100, 130}}},
      {3, {{100, 110}, {120, 130}}},
      {4, {{0, 110}, {120, 300}}},  // touching intervals merged
      {5, {{0, 100}, {130, 300}}},
      {6, {{0, 100}, {110, 120}, {130, 300}}},
      {0, {}},
  };
  QoTList* considered = QoIvNewIntervals(err);
  QoIvAddInterval(considered, 50, 60, err);  // not applied here
  for (const auto& c : cases) {
    QoTList* result = QoIvNewIntervals(err);
    QoTIvEvalArgs a{};
    int32_t sel = c.selection;
    a.value = &sel;
    QoVeLightingEval(path.c_str(), considered, &a, result);
    std::vector<std::pair<double, double>> got;
    for (int32_t i = 0; i < result->count; ++i)
      got.emplace_back(QoIvIntervalAt(result, i)->start, QoIvIntervalAt(result, i)->stop);
    // Compared exactly, since a union copies the interval ends and does no arithmetic on them.
    EXPECT_EQ(got, c.expected) << c.selection;
    QoUtListDelete(result, err);
  }
  QoUtListDelete(considered, err);
}

// ---- ground track

QoWord TestPassList(const char*, QoWord data, QoWord, QoErr& err) {
  // Stands in for the class's own PassList answer. The vehicle comes in as the data word, and the
  // pass list goes back the same way, or 0 if the vehicle has no pass definition yet.
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  return veh && veh->path.passDefn ? reinterpret_cast<QoWord>(veh->path.passDefn->passList) : 0;
}

// A circular orbit whose ascending node is at 0: its latitude is asin(sin i sin(n t)) in
// either frame, so the northbound legs run from 3/4 to 5/4 of a revolution, and so on.
TEST_F(Constr2, GroundTrackKeepsTheNorthOrSouthboundLegs) {
  QoErr err = 0;
  // the class answers its pass list itself once it has the message; until then the test does
  int32_t rows = 0;
  const QoTMethod* table = QoVeSatelliteMethods(&rows);
  bool answers = false;
  // Looks for the message in the satellite's own method table, so that the test's method is added
  // just when the class has none.
  for (int32_t i = 0; i < rows; ++i) answers |= std::strcmp(table[i].name, "PassList") == 0;
  if (!answers) {
    static const QoTMethod m[] = {{"PassList", TestPassList, 0}};
    QoUtAddClassMethods("Satellite", m, 1, err);
  }
  QoTVehicle* sat = Make("Satellite", "gt");
  // The mean motion of a circular orbit of 7000 km, which gives a period T of about 5830 s.
  const double r = 7.0e6, n = std::sqrt(3.986004418e14 / (r * r * r)), inc = 50 * kDegVeConstr2;
  const double T = 2 * kPi / n;
  // Samples every 30 s over nearly three revolutions. The last sample falls a little before 3T but
  // after 11T/4, so the final northbound leg ends at `end`, as the expected intervals say.
  const int32_t count = static_cast<int32_t>(3 * T / 30) + 1;
  // Taken from the library's allocator because the three arrays are installed in the path below.
  // The test does not free them itself.
  auto* t = static_cast<double*>(QoMMemAlloc(count, sizeof(double), err));
  auto* p = static_cast<double*>(QoMMemAlloc(3 * count, sizeof(double), err));
  auto* v = static_cast<double*>(QoMMemAlloc(3 * count, sizeof(double), err));
  for (int32_t i = 0; i < count; ++i) {
    t[i] = 30.0 * i;
    // u is the angle from the ascending node, which is on the inertial x axis at time 0.
    const double u = n * t[i];
    const double pi[3] = {r * std::cos(u), r * std::sin(u) * std::cos(inc),
                          r * std::sin(u) * std::sin(inc)};
    const double vi[3] = {-r * n * std::sin(u), r * n * std::cos(u) * std::cos(inc),
                          r * n * std::cos(u) * std::sin(inc)};
    // Each sample is turned to body-fixed axes at its own time. The ephemeris is stored in that
    // frame, and the turn about the pole leaves the latitudes alone.
    QoAsCbInertialToFixed1Pt(Earth(), pi, vi, t[i], p + 3 * i, v + 3 * i, err);
  }
  const double end = t[count - 1];
  // The order matters: the propagator is set first, then the ephemeris is installed, then the pass
  // definition is made, and the passes are worked out last, from the ephemeris already in the
  // path.
  QoVePathSetProp(&sat->path, QO_VE_PATH_ORBIT, "TestProp", NewSet(0, end, 30, 0), 1, err);
  QoVePathInstallEphem(&sat->path, count, t, p, v, err);
  QoVePassDefnInit(&sat->path, err);
  QoVePathCalcPasses(&sat->path, err);
  ASSERT_EQ(err, 0u);
  const std::string path = PathOf("Satellite", "gt");
  // Latitude goes with sin(n t), which rises up to T/4, falls until 3T/4 and rises again until
  // 5T/4. Selection 1 takes the rising legs and 2 the falling ones. Selection 3 is neither and
  // gives nothing.
  const struct {
    int32_t selection;
    std::vector<std::pair<double, double>> expected;
  } cases[] = {
      {1, {{0, T / 4}, {3 * T / 4, 5 * T / 4}, {7 * T / 4, 9 * T / 4}, {11 * T / 4, end}}},
      {2, {{T / 4, 3 * T / 4}, {5 * T / 4, 7 * T / 4}, {9 * T / 4, 11 * T / 4}}},
      {3, {}},
  };
  QoTList* considered = QoIvNewIntervals(err);
  QoIvAddInterval(considered, 0, end, err);
  for (const auto& c : cases) {
    QoTList* result = QoIvNewIntervals(err);
    QoTIvEvalArgs a{};
    int32_t sel = c.selection;
    a.value = &sel;
    QoVeGroundTrackEval(path.c_str(), considered, &a, result);
    // Asserted before the loop, which indexes the expected list by the result's count.
    ASSERT_EQ(result->count, static_cast<int32_t>(c.expected.size())) << c.selection;
    for (int32_t i = 0; i < result->count; ++i) {
      // The samples are 30 s apart, so a hundredth of a second can be met only if the turning
      // points are interpolated between them.
      EXPECT_NEAR(QoIvIntervalAt(result, i)->start, c.expected[i].first, 0.01)
          << c.selection << " " << i;
      EXPECT_NEAR(QoIvIntervalAt(result, i)->stop, c.expected[i].second, 0.01)
          << c.selection << " " << i;
    }
    QoUtListDelete(result, err);
  }
  // only what the search still considers
  QoTList* part = QoIvNewIntervals(err);
  // T to 1.1T lies wholly within the northbound leg from 0.75T to 1.25T. The result must therefore
  // be this interval itself and not the leg.
  QoIvAddInterval(part, T, 1.1 * T, err);
  QoTList* result = QoIvNewIntervals(err);
  QoTIvEvalArgs a{};
  int32_t sel = 1;
  a.value = &sel;
  QoVeGroundTrackEval(path.c_str(), part, &a, result);
  ASSERT_EQ(result->count, 1);
  EXPECT_NEAR(QoIvIntervalAt(result, 0)->start, T, 1e-9);
  EXPECT_NEAR(QoIvIntervalAt(result, 0)->stop, 1.1 * T, 1e-9);
  for (QoTList* l : {considered, part, result}) QoUtListDelete(l, err);
}

// ---- value texts

TEST_F(Constr2, ValueTextsReadBack) {
  QoErr err = 0;
  // Writes the text to a file and gives the reader that open file, as a load would. The error
  // stays in the shared err for the caller, and whoever calls frees the value.
  auto readWith = [&](void* (*read)(const QoTDbExtLoadRequest*, QoErr&), const std::string& text) {
    Write(File("v.txt"), text + "\n");
    FILE* f = std::fopen(File("v.txt").c_str(), "rb");
    QoTDbExtLoadRequest req{nullptr, nullptr, f, 0};
    void* v = read(&req, err);
    std::fclose(f);
    return v;
  };
  // Reading ignores the case of the word, while printing gives one fixed spelling, so what is
  // saved does not depend on how it was typed.
  const struct {
    void* (*read)(const QoTDbExtLoadRequest*, QoErr&);
    char* (*print)(void*, const QoTDbExtSaveRequest*, QoErr&);
    const char* text;
    int32_t code;
    const char* printed;
  } words[] = {
      {QoVeBackgroundRead, QoVeBackgroundPrint, "space", 1, "Space"},
      {QoVeBackgroundRead, QoVeBackgroundPrint, "Ground", 0, "Ground"},
      {QoVeGroundTrackRead, QoVeGroundTrackPrint, "ascending", 1, "Ascending"},
      {QoVeGroundTrackRead, QoVeGroundTrackPrint, "DESCENDING", 2, "Descending"},
  };
  for (const auto& w : words) {
    auto* v = static_cast<int32_t*>(readWith(w.read, w.text));
    EXPECT_EQ(err, 0u) << w.text;
    ASSERT_NE(v, nullptr) << w.text;
    EXPECT_EQ(*v, w.code) << w.text;
    char* s = w.print(v, nullptr, err);
    EXPECT_STREQ(s, w.printed) << w.text;
    // The printed text and the value read both come from the library's allocator, and the caller
    // frees them.
    QoMMemFree(s, err);
    QoMMemFree(v, err);
  }
  // A word that names no choice is refused, so that the constraint list keeps the entry
  // as written instead of saving it as the first choice.
  const struct {
    void* (*read)(const QoTDbExtLoadRequest*, QoErr&);
    const char* text;
  } unknown[] = {{QoVeBackgroundRead, "Sky"},
                 {QoVeBackgroundRead, ""},
                 {QoVeGroundTrackRead, "sideways"},
                 {QoVeGroundTrackRead, "Ascend"}};
  // The refused words include an empty line and "Ascend", the beginning of a valid word: the match
  // must cover the whole word. Besides the null result, both err and the post carry the code 2013.
  for (const auto& w : unknown) {
    pyxtest::Posts().clear();
    EXPECT_EQ(readWith(w.read, w.text), nullptr) << w.text;
    EXPECT_EQ(err, 2013u) << w.text;
    ASSERT_FALSE(pyxtest::Posts().empty()) << w.text;
    EXPECT_EQ(pyxtest::Posts().front().code, 2013u) << w.text;
  }
  // the time slip's three numbers, as the limits' numbers: a word or a missing one in their
  // place is refused with the text, not taken as offsets of 0
  for (const char* text : {"-300 450.5 abc", "-300 FindMaximum", "", "nan 1 2"}) {
    pyxtest::Posts().clear();
    EXPECT_EQ(readWith(QoVeTimeSlipRead, text), nullptr) << text;
    EXPECT_EQ(err, 2013u) << text;
    EXPECT_TRUE(pyxtest::Posted(std::string("each a finite number: ") + text)) << text;
  }
  auto* slip = static_cast<QoTVeTimeSlip*>(readWith(QoVeTimeSlipRead, "-300 450.5 12000"));
  ASSERT_NE(slip, nullptr);
  EXPECT_EQ(slip->findMode, 1);  // without the words: FindMinimum, TestMaximum
  EXPECT_EQ(slip->testMode, 0);
  slip->findMode = 0;
  slip->testMode = 1;
  char* s = QoVeTimeSlipPrint(slip, nullptr, err);
  // The numbers are printed with six decimals. The values used here are exact in that form, so the
  // reading below can be compared without a tolerance.
  EXPECT_STREQ(s, "-300.000000 450.500000 12000.000000 FindMaximum TestMinimum");
  auto* back = static_cast<QoTVeTimeSlip*>(readWith(QoVeTimeSlipRead, s));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->startOffset, -300);
  EXPECT_EQ(back->stopOffset, 450.5);
  EXPECT_EQ(back->threshold, 12000);
  EXPECT_EQ(back->findMode, 0);
  EXPECT_EQ(back->testMode, 1);
  void* copy = nullptr;
  QoVeTimeSlipCopy(back, &copy, err);
  // Compared byte by byte, so the fields that the search fills in have to be copied as well as the
  // settings.
  EXPECT_EQ(std::memcmp(copy, back, sizeof(QoTVeTimeSlip)), 0);
  for (void* p : {static_cast<void*>(slip), static_cast<void*>(back), copy, static_cast<void*>(s)})
    QoMMemFree(p, err);
  pyxtest::Posts().clear();
  // A null value or a null request gives 4000 and not the 2013 of an unreadable text, so callers
  // can tell the two apart.
  EXPECT_EQ(QoVeTimeSlipPrint(nullptr, nullptr, err), nullptr);
  EXPECT_EQ(err, 4000u);
  EXPECT_EQ(QoVeBackgroundRead(nullptr, err), nullptr);
  EXPECT_EQ(err, 4000u);
}

// ---- what each class is offered

bool VehicleClass(const char* cls) {
  for (const char* v :
       {"Aircraft", "GroundVehicle", "LaunchVehicle", "Missile", "Satellite", "Ship"})
    if (std::strcmp(v, cls) == 0) return true;
  return false;
}

TEST_F(Constr2, EveryVehicleClassGetsItsCatalogue) {
  QoErr err = 0;
  QoIvRegisterCommonTypes(nullptr, VehicleClass, err);
  ASSERT_EQ(err, 0u);
  QoVeRegisterConstraints(nullptr, err);
  ASSERT_EQ(err, 0u);
  const struct {
    const char* cls;
    int32_t count;
  } cases[] = {{"Satellite", 32}, {"LaunchVehicle", 32}, {"Missile", 32},
               {"Aircraft", 29},  {"Ship", 24},          {"GroundVehicle", 24}};
  for (const auto& c : cases) {
    QoTList* types = QoIvConstraintTypesOf(c.cls);
    ASSERT_NE(types, nullptr) << c.cls;
    EXPECT_EQ(types->count, c.count) << c.cls;
    // The count alone would not notice one type registered in place of another, so each catalogue
    // name is also looked up for its class.
    for (const std::string& n : QoIvCatalogueNames(c.cls, false))
      EXPECT_NE(QoIvFindConstraintType(c.cls, n.c_str()), nullptr) << c.cls << " " << n;
  }
  for (const char* cls : {"Ship", "GroundVehicle"})
    for (const char* n :
         {"Altitude", "ExclusionZone", "GrazingAngle", "GrazingAlt", "GroundElevAngle"})
      EXPECT_EQ(QoIvFindConstraintType(cls, n), nullptr) << cls << " " << n;
  for (const char* n : {"Background", "BetaAngle", "GroundTrack"})
    EXPECT_EQ(QoIvFindConstraintType("Aircraft", n), nullptr) << n;
  // the rows as the catalogue gives them
  const QoTIvConstraintType* los = QoIvFindConstraintType("Ship", "LineOfSight");
  ASSERT_NE(los, nullptr);
  EXPECT_EQ(los->kind, 1);
  EXPECT_EQ(los->keepBoth, 0);
  EXPECT_EQ(los->defaultPresent, 1);
  EXPECT_DOUBLE_EQ(los->step, 0.17);
  const QoTIvConstraintType* slip = QoIvFindConstraintType("Satellite", "TimeSlipRange");
  ASSERT_NE(slip, nullptr);
  EXPECT_EQ(slip->printer, QoVeTimeSlipPrint);
  EXPECT_EQ(slip->priority, 8);
  const QoTIvConstraintType* gel = QoIvFindConstraintType("Aircraft", "GroundElevAngle");
  ASSERT_NE(gel, nullptr);
  EXPECT_EQ(gel->prepare, QoVeLocalFramePrepare);
  EXPECT_EQ(QoIvFindConstraintType("Missile", "GroundTrack")->kind, 0);
  // The types were found by class name alone, so they live outside the fixture and have to be
  // given back here, or they would remain for the tests that follow.
  QoIvFreeConstraintTypes(err);
}

}  // namespace
