// The pattern-type registry, the three analytic shapes (field of view against closed forms,
// outlines, boundary interpolation) and the Pattern block of the sensor file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "SensorTestText.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"
#include "support/PyxTestPosts.h"

namespace {

constexpr double kPiSnPattern = 3.14159265358979323846;
constexpr double kDegSnPattern = kPiSnPattern / 180.0;

// The order matters: the registry keeps it, and the first test expects Conical, Rectangular,
// SimpleCone.
void RegisterAll() {
  QoErr e = 0;
  QoSnRegisterConical(e);
  QoSnRegisterRectangular(e);
  QoSnRegisterSimpleCone(e);
}

// The type registry and the class preferences are shared by the whole program, so both are reset
// around each test. A test calls Use to give the sensor a pattern, may then edit its data in
// place, and must rebuild the outline itself after such an edit.
class SnPatternTest : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoErr e;
    QoSnPatternTypesFree(e);
    // A point count left over from another test would change the number of points in conic
    // outlines.
    QoSnResetPrefs();
    RegisterAll();
  }
  void TearDown() override {
    QoErr e;
    QoSnPatternFree(sensor.pattern, e);
    sensor.pattern = nullptr;
    // A test that never calls Use has no outline list to delete.
    if (sensor.outlines) QoUtListDelete(sensor.outlines, e);
    sensor.outlines = nullptr;
    QoSnPatternTypesFree(e);
    QoSnResetPrefs();
    PostsTest::TearDown();
  }
  // Gives the sensor a new pattern of the named type with its defaults.
  void* Use(const char* name) {
    QoErr e = 0;
    QoSnPatternFree(sensor.pattern, e);
    sensor.pattern = QoMMemNew<QoTSnPattern>(e);
    sensor.pattern->type = QoSnFindPatternType(name, e);
    EXPECT_NE(sensor.pattern->type, nullptr) << name;
    // Fills in the defaults the tests rely on: a 45 degree simple cone, a conic reaching 90
    // degrees from the axis, and a 90 by 90 degree rectangle.
    sensor.pattern->type->newData(nullptr, &sensor, &sensor.pattern->data, e);
    QoSnBuildPatternOutline(nullptr, reinterpret_cast<QoWord>(&sensor), 0, e);
    // The pattern owns this data, so the pointer is dead after the next call of Use.
    return sensor.pattern->data;
  }
  // Tests a unit direction given by its cone angle from +z and its clock angle from +x towards +y,
  // both in radians. The result is positive inside the field of view and negative outside.
  double Fov(double cone, double clock) {
    const double v[3] = {std::sin(cone) * std::cos(clock), std::sin(cone) * std::sin(clock),
                         std::cos(cone)};
    // Starts nonzero so that the check below proves the callback cleared it.
    QoErr e = 1;
    const double r = sensor.pattern->type->fov(sensor.pattern->data, v, e);
    EXPECT_EQ(e, 0);
    return r;
  }
  // n counts from 1, as the list does
  const QoTSnOutline* Outline(int n) {
    // The list owns the outline, so fetch it again after each rebuild instead of keeping the
    // pointer.
    return static_cast<const QoTSnOutline*>(QoUtListGetNthEntry(n, sensor.outlines, err));
  }
  QoTSensor sensor{};
  QoErr err = 0;
};

TEST_F(SnPatternTest, RegistryIsCaseBlindKeepsOrderAndReplacesOnReRegistration) {
  QoErr e = 1;
  QoTSnPatternType* first = QoSnFirstPatternType(e);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "Conical");
  EXPECT_STREQ(first->displayName, "Complex Conic");
  // The registry returns a copy, which the caller frees.
  QoSnPatternTypeFree(first, e);
  QoTSnPatternType* t = QoSnFindPatternType("simplecone", e);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "SimpleCone");
  EXPECT_EQ(t->flag, 1);
  QoSnPatternTypeFree(t, e);
  // With types registered, an unknown name sets 7006 and posts nothing. Once the registry is empty
  // the code is 7005 and a message is posted.
  EXPECT_EQ(QoSnFindPatternType("Oval", e), nullptr);
  EXPECT_EQ(e, 7006);
  EXPECT_TRUE(pyxtest::Posts().empty());

  // again under another spelling: operations and display name change, the entry count does not
  QoSnAddPatternType("SIMPLECONE", 1, nullptr, QoSnRectFov, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, "Plain Cone", e);
  // The list belongs to the caller. A count of 3 with SimpleCone still last shows that the new
  // registration replaced the entry in its place.
  QoTList* all = QoSnPatternTypeList(e);
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->count, 3);
  const char* order[] = {"Conical", "Rectangular", "SimpleCone"};
  for (int i = 0; i < 3; ++i)
    EXPECT_STREQ(static_cast<QoTSnPatternType*>(all->entries[i])->name, order[i]);
  auto* cone = static_cast<QoTSnPatternType*>(all->entries[2]);
  EXPECT_STREQ(cone->displayName, "Plain Cone");
  // The rectangle's test was registered for the cone on purpose: it is a pointer that differs from
  // the cone's own, so finding it proves the operations were replaced.
  EXPECT_EQ(cone->fov, QoSnRectFov);
  QoUtListDelete(all, e);

  QoSnPatternTypesFree(e);
  EXPECT_EQ(QoSnFindPatternType("Conical", e), nullptr);
  EXPECT_EQ(e, 7005);
  EXPECT_EQ(pyxtest::FirstPosts().size(), 1u);
  EXPECT_EQ(QoSnFirstPatternType(e), nullptr);
  EXPECT_EQ(e, 7005);
}

TEST_F(SnPatternTest, FieldOfViewMatchesClosedForms) {
  // The meaning of p depends on the type, and its angles are in degrees. A NAN in want skips the
  // value check, and a sign of 0 skips the sign check.
  struct Case {
    const char* type;
    double p[4];  // simple: cone; conic: inner, outer, min, max clock; rect: up-down, side-to-side
    double cone, clock;  // the direction tested (degrees)
    double want;         // radians; NAN: only the sign is checked
    int sign;
  };
  const double n = NAN;
  // Worked rectangle rows: with up-down 90 and side-to-side 10, a direction 40 degrees off axis at
  // clock 0 gives min(5 - 40, 45 - 0) = -35 degrees. With 60 by 80, 30 degrees off axis at clock
  // 90 gives min(40 - 0, 30 - 30) = 0, right on the edge.
  const Case cases[] = {
      {"SimpleCone", {45}, 30, 77, 15 * kDegSnPattern, 1},
      {"SimpleCone", {45}, 60, 200, -15 * kDegSnPattern, -1},
      {"SimpleCone", {10}, 0, 0, 10 * kDegSnPattern, 1},
      // full conic without inner cone: v.z - cos outer
      {"Conical",
       {0, 30, 0, 360},
       20,
       123,
       std::cos(20 * kDegSnPattern) - std::cos(30 * kDegSnPattern),
       1},
      // ring: (cos inner - v.z)(v.z - cos outer)
      {"Conical",
       {10, 30, 0, 360},
       20,
       5,
       (std::cos(10 * kDegSnPattern) - std::cos(20 * kDegSnPattern)) *
           (std::cos(20 * kDegSnPattern) - std::cos(30 * kDegSnPattern)),
       1},
      {"Conical", {10, 30, 0, 360}, 5, 5, n, -1},
      {"Conical", {10, 30, 0, 360}, 35, 5, n, -1},
      // wrapped clock range: clock 0 inside, clock 180 outside
      {"Conical", {0, 30, 350, 10}, 20, 0, n, 1},
      {"Conical", {0, 30, 350, 10}, 20, 180, n, -1},
      {"Conical", {0, 30, 350, 10}, 40, 0, n, -1},
      {"Conical", {5, 30, 20, 80}, 20, 50, n, 1},
      {"Conical", {5, 30, 20, 80}, 2, 50, n, -1},
      // rectangle: min(s/2 - |atan2(x, z)|, u/2 - |atan2(y, z)|)
      {"Rectangular", {10, 90}, 40, 0, 5 * kDegSnPattern, 1},
      {"Rectangular", {90, 10}, 40, 0, -35 * kDegSnPattern, -1},
      {"Rectangular", {90, 90}, 0, 0, 45 * kDegSnPattern, 1},
      {"Rectangular", {60, 80}, 30, 90, 0 * kDegSnPattern, 0},
  };
  for (const Case& c : cases) {
    void* d = Use(c.type);
    if (std::string(c.type) == "SimpleCone") {
      static_cast<QoTSnSimpleCone*>(d)->cone = c.p[0] * kDegSnPattern;
    } else if (std::string(c.type) == "Conical") {
      // A full turn is stored as exactly 2 pi rather than as the product 360 * kDegSnPattern. The
      // last two members start at 0, so QoSnConicDerive has to run before the field of view is
      // tested.
      auto* k = static_cast<QoTSnConic*>(d);
      *k = QoTSnConic{c.p[0] * kDegSnPattern,
                      c.p[1] * kDegSnPattern,
                      c.p[2] * kDegSnPattern,
                      c.p[3] == 360 ? 2 * kPiSnPattern : c.p[3] * kDegSnPattern,
                      0,
                      0};
      QoSnConicDerive(k);
    } else {
      auto* r = static_cast<QoTSnRect*>(d);
      r->upDown = c.p[0] * kDegSnPattern;
      r->sideToSide = c.p[1] * kDegSnPattern;
      // Brings the derived half angle into line with the new sides.
      QoSnRectHalfAngle(r, err);
    }
    const double v = Fov(c.cone * kDegSnPattern, c.clock * kDegSnPattern);
    SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.cone) + "/" +
                 std::to_string(c.clock));
    if (!std::isnan(c.want)) {
      EXPECT_NEAR(v, c.want, 1e-12);
    }
    // A direction on the boundary can land on either side of zero through rounding, so sign 0
    // checks neither.
    if (c.sign > 0) {
      EXPECT_GT(v, 0.0);
    } else if (c.sign < 0) {
      EXPECT_LT(v, 0.0);
    }
  }
}

TEST_F(SnPatternTest, HalfAnglesAndRectangleRepair) {
  Use("SimpleCone");
  EXPECT_DOUBLE_EQ(sensor.pattern->type->halfAngle(sensor.pattern->data, err), kPiSnPattern / 4);
  Use("Conical");
  EXPECT_DOUBLE_EQ(sensor.pattern->type->halfAngle(sensor.pattern->data, err), kPiSnPattern / 2);
  auto* r = static_cast<QoTSnRect*>(Use("Rectangular"));
  // The corner of a 90 by 90 degree rectangle lies along (1, 1, 1), as both half sides have a
  // tangent of 1. Its angle from the axis is acos(1 / sqrt(3)), about 54.74 degrees.
  EXPECT_NEAR(r->halfAngle, std::acos(1 / std::sqrt(3.0)), 1e-15);
  EXPECT_NEAR(r->halfAngle / kDegSnPattern, 54.7356, 1e-4);
  // Zero and negative sides are raised to 1e-8 radians in the data itself, so the exact
  // comparisons below hold.
  r->upDown = 0;
  r->sideToSide = -1;
  QoSnRectHalfAngle(r, err);
  EXPECT_EQ(r->upDown, 1e-8);
  EXPECT_EQ(r->sideToSide, 1e-8);
}

TEST_F(SnPatternTest, OutlineCounts) {
  Use("SimpleCone");
  ASSERT_EQ(sensor.outlines->count, 1);
  // 91 points make 90 steps of 4 degrees, and the last point closes the circle on the first.
  EXPECT_EQ(Outline(1)->count, 91);
  EXPECT_NEAR(Outline(1)->points[1].clock, 4 * kDegSnPattern, 1e-15);

  auto* k = static_cast<QoTSnConic*>(Use("Conical"));
  *k = QoTSnConic{10 * kDegSnPattern, 30 * kDegSnPattern, 0, 2 * kPiSnPattern, 0, 0};
  // The data was edited in place, so the outline is stale until this call.
  QoSnBuildPatternOutline(nullptr, reinterpret_cast<QoWord>(&sensor), 0, err);
  ASSERT_EQ(sensor.outlines->count, 2);  // a ring: outer circle first
  EXPECT_NEAR(Outline(1)->points[0].cone, 30 * kDegSnPattern, 1e-15);
  EXPECT_NEAR(Outline(2)->points[0].cone, 10 * kDegSnPattern, 1e-15);
  // Without an inner cone there is no hole, and the second circle disappears.
  k->inner = 0;
  QoSnBuildPatternOutline(nullptr, reinterpret_cast<QoWord>(&sensor), 0, err);
  ASSERT_EQ(sensor.outlines->count, 1);
  EXPECT_EQ(Outline(1)->count, 91);

  // Sides in degrees and the expected number of points. For 90 by 90, two edges carry 31 points
  // each, corners included, and the other two carry 29 without corners, so 2 * (31 + 29) = 120
  // with no corner counted twice.
  struct {
    double ud, ss;
    int32_t count;
  } rects[] = {
      {90, 90, 2 * (31 + 29)},  // n_s = 1 + 30, n_u = 30 - 1
      {10, 20, 2 * (11 + 9)},   // both raised to their least
      {180, 60, 121},           // half-space fans
      {60, 180, 121},
  };
  for (auto c : rects) {
    auto* r = static_cast<QoTSnRect*>(Use("Rectangular"));
    r->upDown = c.ud * kDegSnPattern;
    r->sideToSide = c.ss * kDegSnPattern;
    // The half angle is refreshed before the outline is built from the new sides.
    QoSnRectHalfAngle(r, err);
    QoSnBuildPatternOutline(nullptr, reinterpret_cast<QoWord>(&sensor), 0, err);
    ASSERT_EQ(sensor.outlines->count, 1);
    const QoTSnOutline* o = Outline(1);
    EXPECT_EQ(o->count, c.count) << c.ud << " x " << c.ss;
    // every outline point lies on the boundary: the test is zero there (the fans' ends lie
    // in the plane z = 0, where the plane angles are not defined)
    for (int32_t i = 0; i < o->count; ++i) {
      const QoTSnOutlinePt& p = o->points[i];
      if (p.cosCone < 1e-9) continue;
      // Rebuilds the direction from the sines and cosines stored with the point, so those are
      // checked along with the position.
      const double v[3] = {p.sinCone * p.cosClock, p.sinCone * p.sinClock, p.cosCone};
      EXPECT_NEAR(QoSnRectFov(r, v, err), 0.0, 1e-9) << i;
    }
  }
}

// The class preference sets the number of points for conic outlines. A value outside the accepted
// range falls back to 91.
TEST_F(SnPatternTest, ClassPointCountDrivesConicOutlinesOnlyWhenInRange) {
  QoErr e = 0;
  auto* k = static_cast<QoTSnConic*>(Use("Conical"));
  *k = QoTSnConic{0, 30 * kDegSnPattern, 0, 2 * kPiSnPattern, 1, 0};
  // With 256 as the first argument below, the third value becomes the point count.
  const int32_t values[3] = {0, 0, 37};
  QoSnSetPrefs(256, values, e);
  QoSnBuildPatternOutline(nullptr, reinterpret_cast<QoWord>(&sensor), 0, e);
  EXPECT_EQ(Outline(1)->count, 37);
  // The builder changes the projection code's shared count while it works. If it were not put
  // back, outlines of other types would change size too.
  EXPECT_EQ(QoAsProjPatGetNumPts(e), 91);  // restored
  const int32_t five[3] = {0, 0, 5};
  QoSnSetPrefs(256, five, e);
  QoSnBuildPatternOutline(nullptr, reinterpret_cast<QoWord>(&sensor), 0, e);
  EXPECT_EQ(Outline(1)->count, 91);
  // the simple cone never follows it
  QoSnSetPrefs(256, values, e);
  // Use builds the outline while the count of 37 is in force, so 91 here shows that the simple
  // cone ignores it.
  Use("SimpleCone");
  EXPECT_EQ(Outline(1)->count, 91);
}

TEST_F(SnPatternTest, BoundaryInterpolation) {
  Use("SimpleCone");
  double out[3];
  QoErr e = 1;
  sensor.pattern->type->interp(sensor.outlines, 5, 0, 1, 0.5, out, e);  // the index is not used
  EXPECT_EQ(e, 0);
  // Neighbouring points lie 4 degrees of clock apart, so half way between the first two is 2
  // degrees. The cone angle stays at 45.
  EXPECT_NEAR(std::atan2(out[1], out[0]), 2 * kDegSnPattern, 1e-15);
  EXPECT_NEAR(out[2], std::cos(kPiSnPattern / 4), 1e-15);

  auto* k = static_cast<QoTSnConic*>(Use("Conical"));
  *k = QoTSnConic{0, 30 * kDegSnPattern, 0, kPiSnPattern / 2, 1, 0};
  QoSnBuildPatternOutline(nullptr, reinterpret_cast<QoWord>(&sensor), 0, e);
  // Fetched after the rebuild, since the earlier outline is gone. The same applies to the
  // rectangle below.
  const QoTSnOutline* o = Outline(1);
  sensor.pattern->type->interp(sensor.outlines, 0, 0, 1, 0.5, out, e);
  EXPECT_EQ(e, 0);
  // Half way between two points, the cone angle is the mean of theirs.
  EXPECT_NEAR(std::acos(out[2]), (o->points[0].cone + o->points[1].cone) / 2, 1e-12);

  Use("Rectangular");
  o = Outline(1);
  // A fraction of 0 must give the first of the two points unchanged.
  sensor.pattern->type->interp(sensor.outlines, 0, 3, 4, 0.0, out, e);
  EXPECT_EQ(e, 0);
  EXPECT_NEAR(out[2], o->points[3].cosCone, 1e-15);

  // indices out of range, and two opposite directions
  const struct {
    const char* type;
    int32_t index, i, j;
  } bad[] = {{"SimpleCone", 0, -1, 0}, {"SimpleCone", 0, 90, 91},  {"Conical", 1, 0, 1},
             {"Conical", 0, 0, 1000},  {"Rectangular", 0, 0, 120}, {"Rectangular", -1, 0, 1}};
  // Point indices run from 0 to count - 1. The simple cone has 91 points and the default rectangle
  // 120, so 91 and 120 are each one too far. The default conic has a single outline, so outline
  // index 1 fails as well.
  for (auto b : bad) {
    Use(b.type);
    e = 0;
    // A marker value: a failed call must leave the output as it was.
    out[0] = 42;
    sensor.pattern->type->interp(sensor.outlines, b.index, b.i, b.j, 0.5, out, e);
    EXPECT_EQ(e, -1) << b.type << " " << b.i << " " << b.j;
    EXPECT_EQ(out[0], 42);
  }
  // Cone 90 degrees at clocks 0 and 180 gives the directions +x and -x. They cancel at the
  // midpoint, which leaves no direction to return.
  QoTSnOutline opposite{};
  opposite.count = 2;
  QoTSnOutlinePt pts[2];
  QoAsProjPatSetPoint(kPiSnPattern / 2, 0, &pts[0]);
  QoAsProjPatSetPoint(kPiSnPattern / 2, kPiSnPattern, &pts[1]);
  opposite.points = pts;
  // The outline and its points live on the stack, so the list must not free its entries.
  QoTList* l = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(&opposite, l, e);
  QoSnRectInterp(l, 0, 0, 1, 0.5, out, e);
  EXPECT_EQ(e, -1);
  QoUtListDelete(l, e);
}

TEST_F(SnPatternTest, SetPatternTypeReplacesDataOrInstanceOnlyOnChange) {
  QoErr e = 0;
  Use("SimpleCone");
  // Kept for its address. The same address after the first set call shows that the outline was not
  // rebuilt.
  const QoTSnOutline* before = Outline(1);
  QoTSnPattern want{QoSnFindPatternType("SimpleCone", e), nullptr};
  // Equal to the default cone of 45 degrees, so the call finds nothing to change and returns 0.
  QoTSnSimpleCone same{kPiSnPattern / 4};
  want.data = &same;
  EXPECT_EQ(QoSnSetPatternType(nullptr, reinterpret_cast<QoWord>(&sensor),
                               reinterpret_cast<QoWord>(&want), e),
            0);
  EXPECT_EQ(Outline(1), before);
  QoTSnSimpleCone wider{60 * kDegSnPattern};
  want.data = &wider;
  EXPECT_EQ(QoSnSetPatternType(nullptr, reinterpret_cast<QoWord>(&sensor),
                               reinterpret_cast<QoWord>(&want), e),
            1);
  EXPECT_NE(sensor.pattern->data, &wider);  // a copy
  EXPECT_DOUBLE_EQ(static_cast<QoTSnSimpleCone*>(sensor.pattern->data)->cone, 60 * kDegSnPattern);
  // A changed cone also rebuilds the outline, with no separate call needed.
  EXPECT_DOUBLE_EQ(Outline(1)->points[0].cone, 60 * kDegSnPattern);
  // Frees the looked-up type alone, as the data it was paired with is on the stack.
  QoSnPatternTypeFree(want.type, e);

  QoTSnPattern other{QoSnFindPatternType("Rectangular", e), nullptr};
  QoTSnRect r{kPiSnPattern / 3, kPiSnPattern / 4, 0};
  other.data = &r;
  EXPECT_EQ(QoSnSetPatternType(nullptr, reinterpret_cast<QoWord>(&sensor),
                               reinterpret_cast<QoWord>(&other), e),
            1);
  EXPECT_STREQ(sensor.pattern->type->name, "Rectangular");
  // different types are never compared
  QoTSnPattern cone{QoSnFindPatternType("SimpleCone", e), &wider};
  // The result is 0 although the types differ, so 0 does not mean that two patterns are equal.
  // Compare the types before relying on it.
  EXPECT_EQ(QoSnPatternDiffers(sensor.pattern, &cone, e), 0);
  // an unknown type leaves the pattern as it was
  cone.type->name[0] = 'X';
  // The name was changed in the test's own copy, so the lookup by name fails with 7006 before
  // anything in the sensor is replaced.
  EXPECT_EQ(QoSnSetPatternType(nullptr, reinterpret_cast<QoWord>(&sensor),
                               reinterpret_cast<QoWord>(&cone), e),
            0);
  EXPECT_EQ(e, 7006);
  EXPECT_STREQ(sensor.pattern->type->name, "Rectangular");
  QoSnPatternTypeFree(cone.type, e);
  QoSnPatternTypeFree(other.type, e);
}

TEST_F(SnPatternTest, PatternBlockRoundTripAliasAndUnknownType) {
  QoErr e = 0;
  auto* k = static_cast<QoTSnConic*>(Use("Conical"));
  *k = QoTSnConic{
      5 * kDegSnPattern, 33.25 * kDegSnPattern, 350 * kDegSnPattern, 10 * kDegSnPattern, 0, 0};
  // Saving and loading share this context, so the block is read back into the same sensor.
  QoTSnFileCtx ctx{&sensor, nullptr, nullptr};
  FILE* f = std::tmpfile();
  QoSnSavePattern(f, &ctx, e);
  EXPECT_EQ(e, 0);
  const std::string saved = SensorStreamText(f);
  // Angles are stored in radians but written in degrees, here with twelve decimals. The test
  // angles are short decimals, which survive the printing exactly.
  EXPECT_NE(saved.find("\nBEGIN Pattern\n\n    BEGIN Conical\n\n        InnerConeAngle         "
                       "5.000000000000e+00\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("\n    END Conical\n\nEND Pattern\n"), std::string::npos);
  // Drops the pattern so that what is checked after loading must come from the file.
  QoSnPatternFree(sensor.pattern, e);
  sensor.pattern = nullptr;
  std::rewind(f);
  std::string w;
  char buf[64];
  ASSERT_EQ(std::fscanf(f, "%63s %63s", buf, buf),
            2);  // BEGIN Pattern, as the section parser leaves it
  QoSnLoadPattern(f, &ctx, e);
  EXPECT_EQ(e, 0);
  ASSERT_NE(sensor.pattern, nullptr);
  auto* back = static_cast<QoTSnConic*>(sensor.pattern->data);
  EXPECT_NEAR(back->outer, 33.25 * kDegSnPattern, 1e-14);
  EXPECT_NEAR(back->minClock, 350 * kDegSnPattern, 1e-14);
  // The cosine was 0 in the data that was saved, so a correct value here shows that loading works
  // it out from the angle.
  EXPECT_NEAR(back->cosInner, std::cos(5 * kDegSnPattern), 1e-14);
  std::fclose(f);

  // "Rectangle" is the Rectangular type; a type of another spelling loads; an unknown one is
  // reported and the rest of the block still loads.
  f = std::tmpfile();
  // The line with # is skipped, so the zero on the next line counts and is raised to 1e-8. The
  // longer keyword SideToSideAngleXY still sets the side-to-side angle to 20 degrees.
  std::fputs(
      "  BEGIN Oval\n Radius 4\n END Oval\n"
      "  BEGIN Rectangle\n # UpDownAngle 1\n UpDownAngle 0\n SideToSideAngleXY 20\n END Rectangle\n"
      "END Pattern\nBEGIN Optics\n",
      f);
  std::rewind(f);
  QoSnLoadPattern(f, &ctx, e);
  EXPECT_STREQ(sensor.pattern->type->name, "Rectangular");
  auto* r = static_cast<QoTSnRect*>(sensor.pattern->data);
  EXPECT_EQ(r->upDown, 1e-8);
  EXPECT_NEAR(r->sideToSide, 20 * kDegSnPattern, 1e-15);
  EXPECT_TRUE(pyxtest::Posted("Unknown Sensor Type: Oval"));
  // The next word must be the start of the following section. Reading further would swallow the
  // header of the Optics block.
  ASSERT_TRUE(std::fscanf(f, "%63s", buf) == 1);
  EXPECT_STREQ(buf, "BEGIN");  // stops right after its own END
  std::fclose(f);

  f = std::tmpfile();
  std::fputs(" BEGIN simplecone\n ConeAngleX 3\n ConeAngle 12.5\n END SimpleCone\nEND Pattern\n",
             f);
  std::rewind(f);
  QoSnLoadPattern(f, &ctx, e);
  // The file says "simplecone", but the loaded pattern carries the registered spelling.
  EXPECT_STREQ(sensor.pattern->type->name, "SimpleCone");
  EXPECT_NEAR(static_cast<QoTSnSimpleCone*>(sensor.pattern->data)->cone, 12.5 * kDegSnPattern,
              1e-15);
  std::fclose(f);
}

TEST_F(SnPatternTest, WildAnglesInTheFileKeepTheDefaultsAndTheOutlinesBounded) {
  // before, an infinite or enormous clock angle made the outline builder loop for ever, and an
  // infinite cone angle overflowed its point count
  QoErr e = 0;
  Use("Conical");
  QoTSnFileCtx ctx{&sensor, nullptr, nullptr};
  // Infinite, NaN and very large angles, among them the finite 400000 degrees. Each is dropped and
  // the default stays, while an ordinary value in the same block, such as the inner cone of 5,
  // does not stop the load.
  const char* blocks[] = {
      " BEGIN Conical\n InnerConeAngle 5\n OuterConeAngle inf\n MinClockAngle 1e300\n"
      " MaxClockAngle -inf\n END Conical\nEND Pattern\n",
      " BEGIN Conical\n OuterConeAngle 1e300\n MinClockAngle nan\n MaxClockAngle 400000\n END "
      "Conical\nEND Pattern\n",
      " BEGIN Rectangle\n UpDownAngle 1e300\n SideToSideAngle inf\n END Rectangle\nEND Pattern\n",
      " BEGIN SimpleCone\n ConeAngle -nan\n END SimpleCone\nEND Pattern\n",
  };
  for (const char* text : blocks) {
    FILE* f = std::tmpfile();
    std::fputs(text, f);
    std::rewind(f);
    QoSnLoadPattern(f, &ctx, e);
    std::fclose(f);
    ASSERT_NE(sensor.pattern, nullptr) << text;
    void* d = sensor.pattern->data;
    const std::string type = sensor.pattern->type->name;
    // The comparisons are exact because a rejected value must leave the default untouched, not a
    // clamped or rounded one.
    if (type == "Conical") {
      const auto* k = static_cast<const QoTSnConic*>(d);
      EXPECT_EQ(k->outer, kPiSnPattern / 2) << text;
      EXPECT_EQ(k->minClock, 0.0) << text;
      EXPECT_EQ(k->maxClock, 2 * kPiSnPattern) << text;
    } else if (type == "Rectangular") {
      EXPECT_EQ(static_cast<const QoTSnRect*>(d)->upDown, kPiSnPattern / 2);
      EXPECT_EQ(static_cast<const QoTSnRect*>(d)->sideToSide, kPiSnPattern / 2);
    } else {
      EXPECT_EQ(static_cast<const QoTSnSimpleCone*>(d)->cone, kPiSnPattern / 4);
    }
    // Calls the type's outline operation directly on a list of its own, which frees the outlines
    // when it is deleted and leaves the sensor's list alone.
    QoTList* l = QoUtListCreate(QoSnOutlineFree, nullptr, QO_LIST_APPEND, e);
    sensor.pattern->type->outline(d, l, e);
    ASSERT_GE(l->count, 1);
    const int32_t n = static_cast<const QoTSnOutline*>(l->entries[0])->count;
    EXPECT_GT(n, 0);
    // A loose upper bound: normal outlines here have about 91 to 120 points, so reaching 1000
    // would mean that a wild angle got through to the point count.
    EXPECT_LT(n, 1000) << text;
    QoUtListDelete(l, e);
  }
}

}  // namespace
