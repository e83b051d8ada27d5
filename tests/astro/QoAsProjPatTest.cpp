/*
 * Checks the outline builders' point lists, the normalising of clock ranges and two pointing-angle
 * conversions against values worked out by hand. Tables are written in degrees and multiplied by
 * kDeg, because the functions take and return radians. The number of points is a setting that
 * outlives a call, and the circle, rim and radial counts expected here follow from its value of
 * 91, that is 90 segments to a full turn.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "astro/geometry/QoAsProjPat.h"
#include "core/QoMMem.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// Holds one outline across several builds. It starts zeroed because a builder releases the
// previous points array before storing a new one, so the destructor has only the last array to
// free.
struct Outline {
  QoTSnOutline o{};
  ~Outline() {
    QoErr e;
    QoMMemFree(o.points, e);
  }
};

// Every builder must leave the point count where it found it for the next test.
class ProjPatTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves a test early, so a count of 21 or 10000 cannot reach the next
  // test.
  void TearDown() override {
    QoErr e;
    QoAsProjPatSetNumPts(91, e);
  }
};

TEST_F(ProjPatTest, PointCountKeepsOnlyTenToTenThousand) {
  // Starting at 1 shows that the call itself writes the 0 checked later.
  QoErr e = 1;
  EXPECT_EQ(QoAsProjPatGetNumPts(e), 91);
  const struct {
    // Row order matters: a refused value keeps the one before it, so 9 leaves 10, while 10001 and
    // 0 leave 10000, all without an error.
    int32_t set, kept;
  } cases[] = {{10, 10}, {9, 10}, {10000, 10000}, {10001, 10000}, {0, 10000}};
  for (auto c : cases) {
    QoAsProjPatSetNumPts(c.set, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(QoAsProjPatGetNumPts(e), c.kept) << c.set;
  }
}

TEST_F(ProjPatTest, CircleHasFourDegreeStepsAndRepeatsItsFirstPoint) {
  Outline c;
  QoErr e = 1;
  QoAsProjPatCircleOutline(30 * kDeg, &c.o, e);
  ASSERT_EQ(e, 0);
  ASSERT_EQ(c.o.count, 91);
  for (int k = 0; k < 91; ++k) {
    EXPECT_NEAR(c.o.points[k].clock, 4.0 * k * kDeg, 1e-12);
    EXPECT_DOUBLE_EQ(c.o.points[k].cone, 30 * kDeg);
    EXPECT_NEAR(c.o.points[k].sinClock, std::sin(4.0 * k * kDeg), 1e-15);
  }
  // The last clock is 360 degrees, not wrapped to 0, so the closing point matches the first only
  // to rounding.
  EXPECT_NEAR(c.o.points[90].cosClock, c.o.points[0].cosClock, 1e-15);
  EXPECT_NEAR(c.o.points[90].sinClock, c.o.points[0].sinClock, 1e-14);
  // rebuilding frees the old array and follows the new count
  QoAsProjPatSetNumPts(21, e);
  QoAsProjPatCircleOutline(10 * kDeg, &c.o, e);
  EXPECT_EQ(c.o.count, 21);
  EXPECT_NEAR(c.o.points[1].clock, 18 * kDeg, 1e-12);
}

TEST_F(ProjPatTest, SectorAndAnnularSectorWalkApexRimAndBack) {
  Outline s;
  QoErr e = 1;
  // 5 degree cone over 90 degrees: 22 rim and 10 radial segments (floor 1 raised to 10)
  QoAsProjPatSectorOutline(5 * kDeg, 0.0, 90 * kDeg, &s.o, e);
  ASSERT_EQ(e, 0);
  ASSERT_EQ(s.o.count, 43);
  EXPECT_EQ(s.o.points[0].cone, 0.0);
  // Points 0 to 10 go out along the first edge, 10 to 32 round the rim, and 32 to 42 back to the
  // apex at the closing clock.
  EXPECT_NEAR(s.o.points[10].cone, 5 * kDeg, 1e-15);
  EXPECT_NEAR(s.o.points[32].clock, 90 * kDeg, 1e-15);
  EXPECT_NEAR(s.o.points[42].cone, 0.0, 1e-15);
  EXPECT_NEAR(s.o.points[42].clock, 90 * kDeg, 1e-15);
  // a narrow sector still gets 4 rim segments
  QoAsProjPatSectorOutline(5 * kDeg, 0.0, 1 * kDeg, &s.o, e);
  EXPECT_EQ(s.o.count, 4 + 20 + 1);

  Outline a;
  QoAsProjPatAnnularSectorOutline(10 * kDeg, 20 * kDeg, -30 * kDeg, 30 * kDeg, &a.o, e);
  ASSERT_EQ(e, 0);
  // m = floor(90 * 60 / 360) = 15, r = floor(90 * 10 / 360) = 2 raised to 10
  ASSERT_EQ(a.o.count, 2 * (15 + 10) + 1);
  // Points 0 to 10 go outward, 10 to 25 along the outer rim, 25 to 35 inward, and 35 to 50 back
  // along the inner rim.
  EXPECT_NEAR(a.o.points[0].cone, 10 * kDeg, 1e-15);
  EXPECT_NEAR(a.o.points[0].clock, -30 * kDeg, 1e-15);
  EXPECT_NEAR(a.o.points[10].cone, 20 * kDeg, 1e-15);
  EXPECT_NEAR(a.o.points[25].clock, 30 * kDeg, 1e-15);
  EXPECT_NEAR(a.o.points[50].cone, a.o.points[0].cone, 1e-15);
  EXPECT_NEAR(a.o.points[50].clock, a.o.points[0].clock, 1e-15);
}

TEST_F(ProjPatTest, ClockRangeNormalisation) {
  const struct {
    // A start above its end drops by a full turn, so 300 to 30 becomes -60 to 30; equal ends mean
    // the whole circle.
    double a, b, wa, wb;
  } cases[] = {
      {-30, 30, -30, 30}, {300, 30, -60, 30}, {350, 10, -10, 10},     {0, 0, 0, 360},
      {0, 360, 0, 360},   {10, 90, 10, 90},   {720 + 20, 45, 20, 45},
  };
  for (auto c : cases) {
    double r[2] = {c.a * kDeg, c.b * kDeg};
    QoErr e = 1;
    QoAsProjPatNormClockRange(r, e);
    EXPECT_EQ(e, 0);
    EXPECT_NEAR(r[0], c.wa * kDeg, 1e-12) << c.a << " " << c.b;
    EXPECT_NEAR(r[1], c.wb * kDeg, 1e-12) << c.a << " " << c.b;
  }
}

TEST_F(ProjPatTest, ConicDispatcherChoosesTheShape) {
  const struct {
    double inner, outer, a, b;
    int32_t count;
    // Tells the shapes apart where counts cannot: a circle starts on its rim, a sector at cone 0,
    // an annular sector on its inner edge.
    double firstCone;
  } cases[] = {
      {0, 30, 0, 360, 91, 30},         // full circle
      {10, 20, 0, 360, 91, 20},        // a ring's outer circle only: the inner is the caller's
      {0, 30, 0, 90, 22 + 20 + 1, 0},  // sector from the apex
      {1e-7, 30, 1e-7, 90, 43, 0},     // snapped to a sector
      {10, 20, 350, 10, 2 * (5 + 10) + 1, 10},  // wrapped annular sector
  };
  for (auto c : cases) {
    Outline o;
    QoErr e = 1;
    QoAsProjPatConicOutline(c.inner * kDeg, c.outer * kDeg, c.a * kDeg, c.b * kDeg, &o.o, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(o.o.count, c.count) << c.inner << " " << c.a << " " << c.b;
    ASSERT_GT(o.o.count, 0);
    EXPECT_NEAR(o.o.points[0].cone, c.firstCone * kDeg, 1e-12);
  }
}

TEST_F(ProjPatTest, PointingAngleHelpers) {
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double from[3] = {1, 1, 1};
  const double to[3] = {1, 0, 2};  // (0, -1, 1) from `from`
  double az = 0, z = 0;
  QoErr e = 1;
  QoAsProjPatVectorAzEl(from, to, id, &az, &z, e);
  EXPECT_EQ(e, 0);
  // The horizontal part lies along -y, and azimuth is expected as 270 rather than -90 degrees.
  EXPECT_NEAR(az, 270 * kDeg, 1e-12);
  EXPECT_NEAR(z, 45 * kDeg, 1e-12);
  const double up[3] = {1.05, 1.0, 5.0};
  QoAsProjPatVectorAzEl(from, up, id, &az, nullptr, e);
  // The offset is 0.05 across for 4 up, nearly vertical, and yields this marker instead of an
  // azimuth.
  EXPECT_EQ(az, -9999999999.0);

  const struct {
    // Here az is only a label for the sign combination, not an angle.
    double a, b, az;
  } quads[] = {{10, 20, -1}, {10, -20, -2}, {-10, -20, -3}, {-10, 20, -4}};
  const double d = 3.5786e7;
  for (auto q : quads) {
    double a = 0, el = 0;
    QoAsProjPatXYToAzEl(d, q.a * kDeg, q.b * kDeg, &a, &el, e);
    // The second angle gives u and the first v, both from magnitudes, so phi is about 25.85
    // degrees in every row and the label places it: 25.85, 154.15, 205.85 or 334.15.
    const double u = d * std::tan(20 * kDeg), v = d * std::tan(10 * kDeg);
    const double phi = std::atan(v / u), r = std::hypot(u, v);
    EXPECT_NEAR(el, std::asin(r / std::hypot(r, d)) - kPi / 2, 1e-12);
    const double want = q.az == -1   ? phi
                        : q.az == -2 ? kPi - phi
                        : q.az == -3 ? phi + kPi
                                     : 2 * kPi - phi;
    EXPECT_NEAR(a, want, 1e-12) << q.a << " " << q.b;
  }
  double a = 1, el = 1;
  QoAsProjPatXYToAzEl(d, 0, 0, &a, &el, e);
  // With no offset v / u would be 0 / 0; azimuth is exactly 0 and elevation points straight down.
  EXPECT_EQ(a, 0.0);
  EXPECT_NEAR(el, -kPi / 2, 1e-15);
}

}  // namespace
