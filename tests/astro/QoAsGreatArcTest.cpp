/*
 * Checks the great arc between two points on a sphere and on an oblate body: rotating a vector,
 * sampling the arc, measuring its length, finding a point part of the way along, and the related
 * surface areas and radii. Endpoints are given as latitude, longitude and altitude or as Cartesian
 * positions, and samples come back as a flat array of Cartesian triples. A null array pointer asks
 * for allocation, and the caller then frees the result. Many results are converted back to
 * altitude, since on the oblate body equal height does not mean equal radius.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/geometry/QoAsGreatArc.h"
#include "core/QoMMem.h"

namespace {

constexpr double kPiAsGreatArc = 3.141592653589793;
constexpr double kRAsGreatArc = 6378137.0;

// The sphere allows closed-form answers, and the oblate body shows where flattening matters. After
// a failed assertion in SetUp the test body is skipped but TearDown still runs, so both pointers
// need a defined value from the start.
class GreatArc : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr err;
    sphere_ = QoAsSphereCreateBody("Ball", nullptr, 3.986e14, kRAsGreatArc, err);
    ASSERT_EQ(err, 0u);
    oblate_ =
        QoAsOblSphCreateBody("Squash", nullptr, 3.986e14, kRAsGreatArc, 1 / 298.257223563, err);
    ASSERT_EQ(err, 0u);
  }
  void TearDown() override {
    QoErr err;
    QoAsCbFree(sphere_, err);
    QoAsCbFree(oblate_, err);
  }
  QoTAsCentBody* sphere_ = nullptr;
  QoTAsCentBody* oblate_ = nullptr;
};

TEST(ArcRotate, TurnsRightHanded) {
  const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  double out[3];
  QoErr err;
  QoAsArcRotateVec(z, x, kPiAsGreatArc / 2, out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(out[0], 0, 1e-15);
  EXPECT_NEAR(out[1], 1, 1e-15);
  QoAsArcRotateVec(nullptr, x, 1, out, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_ARG));
  QoAsArcRotateVec(z, x, 1, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_OUT));
}

TEST_F(GreatArc, SampleCountsAndSpacing) {
  struct Case {
    double angle, spacing;
    int32_t count;
  };
  // The count is the angle over the spacing, rounded up, plus one. 0.1 / 0.03 = 3.33 gives 4
  // intervals and 5 points; 1.0 / 0.1 is a whole 10 and must give 11, with no extra sample from
  // rounding. An arc shorter than the spacing still gets its two ends.
  const Case cases[] = {{0.1, 0.03, 5}, {0.5, 0.25, 3}, {0.02, 0.03, 2}, {1.0, 0.1, 11}};
  for (const Case& c : cases) {
    const double lla1[3] = {0.2, 0.1, 1000.0};
    QoErr err;
    // the second point `c.angle` away along the meridian
    const double m2[3] = {0.2 + c.angle, 0.1, 0.0};
    double* pts = nullptr;
    int32_t n = 0;
    QoAsArcSampleLLA(sphere_, lla1, m2, 0, c.spacing, &pts, &n, 0, err);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(n, c.count) << c.angle << " " << c.spacing;
    double first[3], last[3];
    QoAsCb1PtLLAToCart(sphere_, lla1, nullptr, first, nullptr, err);
    QoAsCb1PtLLAToCart(sphere_, m2, nullptr, last, nullptr, err);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(pts[k], first[k], 1e-6);
      EXPECT_NEAR(pts[3 * (n - 1) + k], last[k], 1e-6);
    }
    for (int j = 0; j + 1 < n; ++j)
      EXPECT_LE(QoAsArcAngle(pts + 3 * j, pts + 3 * j + 3), c.spacing + 1e-12);
    QoMMemFree(pts, err);
  }
}

TEST_F(GreatArc, CallerArrayMustHaveRoom) {
  const double lla1[3] = {0, 0, 0}, lla2[3] = {0, 0.1, 0};
  double buf[3 * 5];
  double* pts = buf;
  int32_t n = 0;
  QoErr err;
  // Five samples are needed and there is room for four. The call fails and leaves the pointer
  // alone, but n still reports 5, so a caller can learn the size and try again.
  QoAsArcSample(sphere_, lla1, lla2, 0.03, &pts, &n, 4, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_OUT));
  EXPECT_EQ(n, 5);
  EXPECT_EQ(pts, buf);
  QoAsArcSample(sphere_, lla1, lla2, 0.03, &pts, &n, 5, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(pts, buf);
  // Elements 12 and 13 are x and y of the fifth and last sample, whose longitude must be that of
  // the second point.
  EXPECT_NEAR(std::atan2(buf[13], buf[12]), 0.1, 1e-12);
  // a zero spacing asks for endless samples: refused
  double* none = nullptr;
  QoAsArcSample(sphere_, lla1, lla2, 0.0, &none, &n, 0, err);
  EXPECT_NE(err, 0u);
  EXPECT_EQ(none, nullptr);
  QoAsArcSample(sphere_, nullptr, lla2, 0.1, &none, &n, 0, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_ARG));
}

TEST_F(GreatArc, GroundFlagDropsAltitudes) {
  const double lla1[3] = {0.1, 0.2, 5000}, lla2[3] = {0.3, 0.5, 9000};
  double* pts = nullptr;
  int32_t n = 0;
  QoErr err;
  QoAsArcSampleLLA(oblate_, lla1, lla2, 1, 0.05, &pts, &n, 0, err);
  ASSERT_EQ(err, 0u);
  for (int j = 0; j < n; ++j) {
    double lla[3];
    QoAsCb1PtCartToLLA(oblate_, pts + 3 * j, nullptr, lla, nullptr, err);
    EXPECT_NEAR(lla[2], 0.0, 1e-6);
  }
  QoMMemFree(pts, err);
}

TEST_F(GreatArc, SampleCartOnTheSurface) {
  const double p1[3] = {kRAsGreatArc + 1e5, 0, 0}, p2[3] = {0, 0, kRAsGreatArc * 2};
  for (QoTAsCentBody* cb : {sphere_, oblate_}) {
    double* pts = nullptr;
    int32_t n = 0;
    QoErr err;
    QoAsArcSampleCart(cb, p1, p2, 1, 0.1, &pts, &n, err);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(n, 17);  // pi/2 at 0.1: 15 whole steps, the end and the remainder
    for (int j = 0; j < n; ++j) {
      double lla[3];
      QoAsCb1PtCartToLLA(cb, pts + 3 * j, nullptr, lla, nullptr, err);
      EXPECT_NEAR(lla[2], 0.0, 1e-3) << j;
    }
    QoMMemFree(pts, err);
    // without the flag the radius changes linearly
    QoAsArcSampleCart(cb, p1, p2, 0, 0.1, &pts, &n, err);
    EXPECT_EQ(pts[0], p1[0]);
    EXPECT_EQ(pts[3 * (n - 1) + 2], p2[2]);
    // Elements 24 to 26 are sample 8 of 0 to 16, the middle one. Its radius is halfway between the
    // ends, 1.5 times the body radius plus 50 km, or 9617205.5 m.
    double mid = std::hypot(pts[24], pts[25], pts[26]);
    EXPECT_NEAR(mid, p1[0] + 8.0 / 16 * (p2[2] - p1[0]), 1e-6);
    QoMMemFree(pts, err);
  }
}

TEST_F(GreatArc, ArcLengths) {
  const double h = 10000.0;
  const double lla1[3] = {0.1, 0.2, h}, lla2[3] = {0.5, 1.0, h};
  double p1[3], p2[3];
  QoErr err;
  QoAsCb1PtLLAToCart(sphere_, lla1, nullptr, p1, nullptr, err);
  QoAsCb1PtLLAToCart(sphere_, lla2, nullptr, p2, nullptr, err);
  double angle = QoAsArcAngle(p1, p2);
  // the quadrature's 10-digit nodes and weights bound the agreement
  EXPECT_NEAR(QoAsArcLength(sphere_, lla1, lla2, nullptr, nullptr), (kRAsGreatArc + h) * angle,
              1e-3);
  // Ready-made Cartesian endpoints must give the same length as leaving them null.
  EXPECT_NEAR(QoAsArcLength(sphere_, lla1, lla2, p1, p2), (kRAsGreatArc + h) * angle, 1e-3);
  // straight up: the difference of the radii
  const double up[3] = {0.1, 0.2, h + 5000};
  EXPECT_NEAR(QoAsArcLength(sphere_, lla1, up, nullptr, nullptr), 5000.0, 1e-6);
  // a climb lengthens the path: exact spiral length on a sphere
  const double lla3[3] = {0.5, 1.0, h + 50000};
  double c = 50000 / angle, r0 = kRAsGreatArc + h;
  // On a sphere the radius grows evenly with the angle, r = r0 + c * s, so the length is the
  // integral of sqrt(r^2 + c^2) over s. F is its antiderivative. The angle found above still
  // applies, because raising the end point does not change its direction.
  auto F = [&](double s) {
    double r = r0 + c * s, q = std::sqrt(r * r + c * c);
    return (r * q + c * c * std::log(r + q)) / (2 * c);
  };
  EXPECT_NEAR(QoAsArcLength(sphere_, lla1, lla3, nullptr, nullptr), F(angle) - F(0), 2e-3);
}

TEST_F(GreatArc, PointAtFraction) {
  const double lla1[3] = {0.0, 0.0, 0.0}, lla2[3] = {0.0, 1.0, 2000.0};
  double p1[3], p2[3], axis[3], angle, lla[3], pos[3];
  QoErr err;
  QoAsCb1PtLLAToCart(oblate_, lla1, nullptr, p1, nullptr, err);
  QoAsCb1PtLLAToCart(oblate_, lla2, nullptr, p2, nullptr, err);
  // Only the Cartesian ends are given; the places for latitude and longitude are null. Both lie on
  // the equator, so the axis is +z and the angle equals the 1 rad of longitude. A quarter of the
  // way gives longitude 0.25 and altitude 500 m.
  QoAsArcPointAtFraction(oblate_, 0.25, 1, nullptr, p1, nullptr, p2, axis, &angle, lla, pos, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(angle, 1.0, 1e-12);
  EXPECT_NEAR(axis[2], 1.0, 1e-15);
  EXPECT_NEAR(lla[1], 0.25, 1e-12);
  EXPECT_NEAR(lla[2], 500.0, 1e-6);
  double back[3];
  QoAsCb1PtCartToLLA(oblate_, pos, nullptr, back, nullptr, err);
  EXPECT_NEAR(back[2], 500.0, 1e-6);
}

TEST_F(GreatArc, SurfaceMeasures) {
  QoErr err;
  // The limits are south, north, west and east. Dividing by the expected area makes the tolerance
  // relative.
  double area = QoAsCbSurfaceArea(sphere_, -kPiAsGreatArc / 2, kPiAsGreatArc / 2, -kPiAsGreatArc,
                                  kPiAsGreatArc, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(area / (4 * kPiAsGreatArc * kRAsGreatArc * kRAsGreatArc), 1.0, 1e-9);
  // a small rectangle near the equator: width times height
  double small = QoAsCbSurfaceArea(sphere_, 0, 0.001, 0, 0.002, err);
  EXPECT_NEAR(small / (kRAsGreatArc * kRAsGreatArc * 0.001 * 0.002), 1.0, 1e-6);
  const double pole[3] = {0, 0, 7e6}, eq[3] = {7e6, 0, 0};
  // The result is the radius of the surface in the direction of the position, not the 7e6 m of the
  // position itself: the equatorial radius times (1 - f) at the pole, about 6356752 m.
  EXPECT_NEAR(QoAsCbLclRadAtPos(oblate_, pole, err), kRAsGreatArc * (1 - 1 / 298.257223563), 1e-6);
  EXPECT_NEAR(QoAsCbLclRadAtPos(oblate_, eq, err), kRAsGreatArc, 1e-6);
  EXPECT_EQ(QoAsCbLclRadAtPos(oblate_, nullptr, err), 0.0);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_ARG));
}

}  // namespace
