// The sensor's field-of-view constraint on state caches against the angle off the boresight,
// the GSD worked example and the attitude sampling step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "SensorTestText.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoPyxInitCb.h"
#include "astro/terrain/QoAsDted.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvOps.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnPointing.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"
#include "support/PyxTestPosts.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

class SnAccessTest : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoErr e;
    QoSnPatternTypesFree(e);
    QoSnRegisterConical(e);
    QoSnRegisterRectangular(e);
    QoSnRegisterSimpleCone(e);
  }
  void TearDown() override {
    QoErr e;
    QoSnPatternFree(pattern, e);
    QoSnPatternTypesFree(e);
    PostsTest::TearDown();
  }
  void* Use(const char* name) {
    QoErr e = 0;
    QoSnPatternFree(pattern, e);
    pattern = QoMMemNew<QoTSnPattern>(e);
    pattern->type = QoSnFindPatternType(name, e);
    pattern->type->newData(nullptr, nullptr, &pattern->data, e);
    return pattern->data;
  }
  QoTSnPattern* pattern = nullptr;
};

TEST_F(SnAccessTest, FieldOfViewOfANadirPatternFollowsTheAngleOffTheBoresight) {
  const double R = 6378137.0, h = 700000.0;
  const double sat[3] = {R + h, 0, 0};
  const double nadir[3] = {-1, 0, 0};
  const double east[3] = {0, 1, 0};
  const QoTAsQuat q = AxesWithZ(nadir, east);  // sensor +x east, +y south, +z down
  struct Case {
    const char* type;
    double lat, lon;  // ground point, degrees
    int handedness;
  };
  const Case cases[] = {
      {"SimpleCone", 0, 0, 1},  {"SimpleCone", 3, 0, 1},   {"SimpleCone", 0, 5, 0},
      {"SimpleCone", -4, 2, 1}, {"SimpleCone", 20, 0, 1},  {"Rectangular", 1, 2, 1},
      {"Rectangular", 1, 2, 0}, {"Rectangular", -6, 3, 1}, {"Conical", 2, -2, 1},
  };
  for (const Case& c : cases) {
    void* d = Use(c.type);
    if (std::string(c.type) == "SimpleCone") static_cast<QoTSnSimpleCone*>(d)->cone = 20 * kDeg;
    if (std::string(c.type) == "Rectangular") {
      auto* r = static_cast<QoTSnRect*>(d);
      r->upDown = 30 * kDeg;
      r->sideToSide = 50 * kDeg;
      QoErr re = 0;
      QoSnRectHalfAngle(r, re);
    }
    if (std::string(c.type) == "Conical") {
      auto* k = static_cast<QoTSnConic*>(d);
      *k = QoTSnConic{5 * kDeg, 25 * kDeg, 0, 2 * kPi, 0, 0};
      QoSnConicDerive(k);
    }
    const double g[3] = {R * std::cos(c.lat * kDeg) * std::cos(c.lon * kDeg),
                         R * std::cos(c.lat * kDeg) * std::sin(c.lon * kDeg),
                         R * std::sin(c.lat * kDeg)};
    QoTIvObjState own{};
    QoTIvStateCache& cache = own.cache;
    for (int i = 0; i < 3; ++i) {
      cache.position[i] = sat[i];
      cache.relPosition[i] = g[i] - sat[i];
    }
    cache.range = std::sqrt(cache.relPosition[0] * cache.relPosition[0] +
                            cache.relPosition[1] * cache.relPosition[1] +
                            cache.relPosition[2] * cache.relPosition[2]);
    cache.attitude[0] = q.q1;
    cache.attitude[1] = q.q2;
    cache.attitude[2] = q.q3;
    cache.attitude[3] = q.q4;
    cache.attFrame = 1;
    QoTSnFovData fov{c.handedness, pattern};
    QoTIvEvalArgs args{};
    args.own = &own;
    args.prepared = &fov;
    const double v = QoSnFovValue(0.0, &args);
    // independent: the ground direction in sensor axes (x east, y south, z down)
    const double u[3] = {cache.relPosition[0] / cache.range, cache.relPosition[1] / cache.range,
                         cache.relPosition[2] / cache.range};
    double s[3] = {u[1], -u[2], -u[0]};
    if (c.handedness == 0) s[1] = -s[1];
    const double off = std::acos(s[2]);
    double want;
    if (std::string(c.type) == "SimpleCone")
      want = 20 * kDeg - off;
    else if (std::string(c.type) == "Rectangular")
      want = std::min(25 * kDeg - std::fabs(std::atan2(s[0], s[2])),
                      15 * kDeg - std::fabs(std::atan2(s[1], s[2])));
    else
      want = (std::cos(5 * kDeg) - s[2]) * (s[2] - std::cos(25 * kDeg));
    EXPECT_NEAR(v, want, 1e-12) << c.type << " " << c.lat << " " << c.lon << " " << c.handedness;
  }
  // closer than 0.1 m: tested as on the boresight, the pattern's largest value
  Use("SimpleCone");
  QoTSnFovData fov{1, pattern};
  const double b[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double tiny[3] = {0.05, 0, 0};
  EXPECT_DOUBLE_EQ(QoSnFovOfDirection(&fov, b, tiny, 0.05), kPi / 4);
}

TEST_F(SnAccessTest, GsdWorkedExample) {
  // target at (R, 0, 0), local frame rows north, east, down; the sensor 500 km away at 30 deg
  const double R = 6378137.0, rho = 500000.0;
  QoTSnGsdData g{};
  const double m[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  for (int i = 0; i < 9; ++i) g.cbfToLocal[i] = m[i];
  g.focal = 1.0e-6;
  QoTIvObjState own{};
  const double dir[3] = {std::sin(30 * kDeg), std::cos(30 * kDeg), 0};  // up, east
  for (int i = 0; i < 3; ++i) {
    own.cache.position[i] = (i == 0 ? R : 0.0) + rho * dir[i];
    own.cache.relPosition[i] = -rho * dir[i];
  }
  own.cache.range = rho;
  QoTIvEvalArgs args{};
  args.own = &own;
  args.prepared = &g;
  EXPECT_NEAR(QoSnGsdValue(0, &args), 0.5 * std::sqrt(2.0), 1e-9);
  // the image-quality number takes the GSD in inches
  g.iqConstant = 8.0;
  g.iqGsdCoef = 1.5;
  EXPECT_NEAR(QoSnImageQualityValue(0, &args),
              8.0 - 1.5 * std::log10(0.5 * std::sqrt(2.0) / 0.0254), 1e-9);
  g.focal = -1.0e-6;  // a GSD that is not positive has no quality
  EXPECT_EQ(QoSnImageQualityValue(0, &args), -1.0);
  g.focal = 0;
  EXPECT_EQ(QoSnGsdValue(0, &args), 1.0e10);
}

TEST_F(SnAccessTest, AngularStepFromThePattern) {
  QoTSensor sn{};
  struct {
    double cone, requested, want;
  } cases[] = {
      {45, 0, 0.34906586},  // wide: the base step
      {30, 0, 30 * kDeg * 0.34906586 * 1.2732395447351628},
      {1, 0, 0.008726646},  // raised to half a degree
      {1, 0.1, 0.1},        // a given step is kept
  };
  for (auto c : cases) {
    static_cast<QoTSnSimpleCone*>(Use("SimpleCone"))->cone = c.cone * kDeg;
    sn.pattern = pattern;
    EXPECT_NEAR(QoSnAngularStep(&sn, c.requested), c.want, 1e-15) << c.cone;
  }
  sn.pattern = nullptr;
  // the custom type's base: only the flag matters
  QoErr e;
  QoTSnPatternType custom{};
  custom.flag = 0;
  custom.halfAngle = [](const void*, QoErr& err) { return err = 0, kPi / 2; };
  QoTSnPattern p{&custom, &custom};
  sn.pattern = &p;
  EXPECT_NEAR(QoSnAngularStep(&sn, 0), 0.11635528666666667, 1e-15);
  (void)e;
}

// Plain mask at 30, 120, 300 degrees with elevations 10, 20, 40; the second point carries a
// range table in a full mask.
struct MaskFixture {
  QoTAzElMaskPoint pts[3]{};
  double ranges[2] = {1000, 5000};
  double elevs[2] = {1 * kDeg, 3 * kDeg};
  QoTAzElMask mask{};
  MaskFixture() {
    const double az[3] = {30, 120, 300}, el[3] = {10, 20, 40};
    for (int i = 0; i < 3; ++i) {
      pts[i].azimuth = az[i] * kDeg;
      pts[i].elevation = el[i] * kDeg;
    }
    mask.points = pts;
    mask.count = 3;
    mask.maxRange = 200000;
  }
};

TEST(SnMask, ElevationInterpolatesAndWrapsBetweenLastAndFirst) {
  MaskFixture f;
  const struct {
    double az, want;
  } cases[] = {
      {30, 10},
      {75, 15},
      {120, 20},
      {210, 30},
      {330, 40 + (10 - 40) * 30.0 / 90.0},  // past the last point: towards the first
      {0, 40 + (10 - 40) * 60.0 / 90.0},    // before the first: the same gap
      {15, 40 + (10 - 40) * 75.0 / 90.0},
  };
  for (auto c : cases)
    EXPECT_NEAR(QoSnMaskElevation(&f.mask, c.az * kDeg, 1e6), c.want * kDeg, 1e-12) << c.az;
  // range tables: used only when both points of the pair have one and the range lies within
  f.pts[0].count = f.pts[1].count = 2;
  f.pts[0].ranges = f.pts[1].ranges = f.ranges;
  f.pts[0].elevations = f.pts[1].elevations = f.elevs;
  EXPECT_NEAR(QoSnMaskElevation(&f.mask, 75 * kDeg, 3000), 1 * kDeg,
              1e-12);  // last range below 3000
  EXPECT_NEAR(QoSnMaskElevation(&f.mask, 75 * kDeg, 5000), 1 * kDeg,
              1e-12);  // 5000 is not below 5000
  EXPECT_NEAR(QoSnMaskElevation(&f.mask, 75 * kDeg, 6000), 15 * kDeg, 1e-12);   // beyond the tables
  EXPECT_NEAR(QoSnMaskElevation(&f.mask, 210 * kDeg, 3000), 30 * kDeg, 1e-12);  // one point without
}

TEST(SnMask, ConstraintAnswersElevationAboveTheMaskWithoutALimit) {
  MaskFixture f;
  QoErr e = 0;
  QoSnPointingMethodsFree(e);
  QoSnRegisterFixed(e);
  QoTSensor sn{};
  sn.orient.handedness = 1;
  sn.orient.o.mounting = QoTAsQuat{0, 0, 0, 1};
  QoTSnPointing* b = QoMMemNew<QoTSnPointing>(e);
  b->method = QoSnFindPointingMethod("Fixed", e);
  QoSnPtFixedNew(nullptr, &sn, &b->data, e);
  sn.orient.pointing = b;
  QoSnPtFixedActivate(&sn, b->data, e);
  QoTSnAemData d{2, &f.mask, &sn, 1};
  QoTIvObjState own{};
  own.cache.attitude[3] = 1.0;  // parent and sensor axes agree
  QoTIvEvalArgs args{};
  args.own = &own;
  args.prepared = &d;
  const struct { double az, el; } dirs[] = {{75, 5}, {75, 25}, {330, 20}, {0, 35}};
  for (auto c : dirs) {
    const double r = 1e5;
    own.cache.relPosition[0] = r * std::cos(c.el * kDeg) * std::cos(c.az * kDeg);
    own.cache.relPosition[1] = r * std::cos(c.el * kDeg) * std::sin(c.az * kDeg);
    own.cache.relPosition[2] = r * std::sin(c.el * kDeg);
    own.cache.range = r;
    const double want = c.el * kDeg - QoSnMaskElevation(&f.mask, c.az * kDeg, r);
    EXPECT_NEAR(QoSnAzElMaskValue(0, &args), want, 1e-12) << c.az << " " << c.el;
  }
  // below the mask is negative: the constraint can fail
  own.cache.relPosition[2] = -1e4;
  EXPECT_LT(QoSnAzElMaskValue(0, &args), 0.0);
  d.mask = nullptr;
  EXPECT_EQ(QoSnAzElMaskValue(0, &args), 1.0);
  QoSnPointingFree(b, e);
  QoSnPointingMethodsFree(e);
}

TEST(SnExclusion, LunarExclusionIsPiAwayFromTheEarthWhateverTheLimit) {
  QoAsCbResetForTest();
  QoAsCbBuiltinResetForTest();
  QoPyxInitCentralBodies(PYX_SOURCE_DATA_DIR, nullptr, nullptr);
  QoErr e = 0;
  QoTAsCentBody* moon = QoAsCbFind("Moon", e);
  ASSERT_NE(moon, nullptr);
  ASSERT_NE(QoAsCbFind("Earth", e), nullptr);
  QoTIvObjState own{};
  double att[4] = {0, 0, 0, 1};
  own.attitudes = att;
  own.cache.centralBody = moon;
  own.cache.attitude[3] = 1;
  own.cache.attFrame = 1;
  QoTIvEvalArgs args{};
  args.own = &own;
  for (double limit : {0.0, 0.5, 3.0}) {
    args.value = &limit;
    EXPECT_DOUBLE_EQ(QoSnLunarExclusionValue(0, &args), kPi) << limit;
  }
  args.value = nullptr;
  EXPECT_DOUBLE_EQ(QoSnLunarExclusionValue(0, &args), kPi);
  EXPECT_EQ(QoSnSunExclusionValue(0, nullptr), -1.0);
  QoAsCbResetForTest();
  QoAsCbBuiltinResetForTest();
}

TEST_F(SnAccessTest, HorizonCrossingIsTheMarginOfTheLimbNearestTheBoresight) {
  // from twice the equatorial radius, looking in the equator's plane: the limb lies 30 degrees
  // off nadir, and the nearest limb point is that far from the boresight less its tilt
  QoErr e = 0;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
  ASSERT_NE(earth, nullptr);
  const double a = earth->RefDistance;
  void* d = Use("SimpleCone");
  static_cast<QoTSnSimpleCone*>(d)->cone = 25 * kDeg;
  QoTSnFovData fov{1, pattern};
  struct Case {
    double tiltDeg, want;  // boresight tilt from nadir in the equator's plane
  } cases[] = {{0, 25 - 30}, {10, 25 - 20}, {28, 25 - 2}, {45, 25 - 15}, {-10, 25 - 20}};
  for (const Case& c : cases) {
    QoTIvObjState own{};
    own.cache.position[0] = 2 * a;
    own.cache.centralBody = earth;
    own.cache.attFrame = 1;
    const double t = c.tiltDeg * kDeg;
    const double bore[3] = {-std::cos(t), std::sin(t), 0}, up[3] = {0, 0, 1};
    const QoTAsQuat q = AxesWithZ(bore, up);
    own.cache.attitude[0] = q.q1, own.cache.attitude[1] = q.q2;
    own.cache.attitude[2] = q.q3, own.cache.attitude[3] = q.q4;
    QoTIvEvalArgs args{};
    args.own = &own;
    args.prepared = &fov;
    EXPECT_NEAR(QoSnHorizonValue(0, &args), c.want * kDeg, 1e-9) << c.tiltDeg;
  }
  QoAsCbResetForTest();
}

}  // namespace
