// Local frames and the spherical, planetocentric and planetodetic coordinates.
#include <gtest/gtest.h>

#include <cmath>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "core/QoMMem.h"
#include "math/QoUtVector.h"

namespace {

constexpr double kDeg = M_PI / 180;

// Matrices are nine doubles stored by rows, so element (row, col) is m[3 * row + col]. The
// absolute tolerance suits entries between -1 and 1.
void ExpectRow(const double* m, int row, double x, double y, double z) {
  EXPECT_NEAR(m[3 * row], x, 1e-12) << row;
  EXPECT_NEAR(m[3 * row + 1], y, 1e-12) << row;
  EXPECT_NEAR(m[3 * row + 2], z, 1e-12) << row;
}

// Rebuilds a sphere of radius 1e6 and an oblate Earth for each test, so a test may write into a
// body, as the rotation test does with BaseTransform.
class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    QoAsCbResetForTest();
    QoErr e;
    sphere = QoAsSphereCreateBody("S", nullptr, 1, 1e6, e);
    earth = QoAsOblSphCreateBody("Earth", nullptr, 3.986e14, 6378137, 1 / 298.257223563, e);
  }
  void TearDown() override {
    QoErr e;
    QoAsCbFree(sphere, e);
    QoAsCbFree(earth, e);
    QoAsCbResetForTest();
  }
  QoTAsCentBody* sphere = nullptr;
  QoTAsCentBody* earth = nullptr;
};

// The rows are north, east and down in body-fixed axes: +z, +y and -x at latitude and longitude
// zero. On a pole the longitude passed in settles which way north points, so longitude 0 gives -x
// at the north pole and +x at the south pole.
TEST_F(Frames, NorthEastDown) {
  QoErr err;
  double m[9];
  QoAsCbLclTopoMtx(sphere, 0, 0, m, err);
  ASSERT_EQ(err, 0u);
  ExpectRow(m, 0, 0, 0, 1);
  ExpectRow(m, 1, 0, 1, 0);
  ExpectRow(m, 2, -1, 0, 0);
  QoAsCbLclTopoMtx(sphere, M_PI / 2, 0, m, err);
  ExpectRow(m, 0, -1, 0, 0);
  ExpectRow(m, 1, 0, 1, 0);
  ExpectRow(m, 2, 0, 0, -1);
  QoAsCbLclTopoMtx(sphere, -M_PI / 2, 0, m, err);
  ExpectRow(m, 0, 1, 0, 0);
  double t[9], prod[9];
  // The product is the identity only if both calls get the same latitude and longitude.
  QoAsCbLclTopoMtx(earth, 0.6, -2.0, m, err);
  QoAsCbTopoToFixedMtx(earth, 0.6, -2.0, t, err);
  QoUtMatMult(m, t, prod, err);
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(prod[i], I[i], 1e-12);
  QoAsCbLclTopoMtx(nullptr, 0, 0, m, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

// With r along +x and v along +y the orbit normal is +z. The rows are then +y along the motion, -z
// against the normal and -x towards the centre, which keeps the set right-handed.
TEST_F(Frames, LocalVerticalAndPerifocal) {
  QoErr err;
  const double r[3] = {7e6, 0, 0}, v[3] = {0, 7500, 0};
  double m[9], t[9];
  QoAsInertialToLvlhMtx(r, v, m, err);
  ASSERT_EQ(err, 0u);
  ExpectRow(m, 0, 0, 1, 0);
  ExpectRow(m, 1, 0, 0, -1);
  ExpectRow(m, 2, -1, 0, 0);
  QoAsLvlhToInertialMtx(r, v, t, err);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(t[3 * i + j], m[3 * j + i]);
  // Inputs that define no orbit plane: a vector too short to give a direction, or a velocity along
  // or against the position, where the cross product vanishes. The output then falls back to the
  // identity, so err has to be looked at.
  struct Bad {
    double r[3], v[3];
    QoErr err;
  } bad[] = {{{0, 0, 1e-9}, {0, 1, 0}, QO_AS_ERR_SHORT_POS},
             {{7e6, 0, 0}, {0, 1e-9, 0}, QO_AS_ERR_SHORT_VEL},
             {{7e6, 0, 0}, {10, 0, 0}, QO_AS_ERR_POS_VEL_PARALLEL},
             {{7e6, 0, 0}, {-10, 0, 0}, QO_AS_ERR_POS_VEL_PARALLEL}};
  for (const Bad& b : bad) {
    QoAsInertialToLvlhMtx(b.r, b.v, m, err);
    EXPECT_EQ(err, b.err);
    ExpectRow(m, 0, 1, 0, 0);
    ExpectRow(m, 1, 0, 1, 0);
  }
  QoAsInertialToLvlhMtx(nullptr, v, m, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  QoAsInertialToLvlhMtx(r, v, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);

  QoAsPerifocalMtx(0, 0, 0, m, err);
  ExpectRow(m, 0, 1, 0, 0);
  ExpectRow(m, 2, 0, 0, 1);
  const double w = 0.4, i = 1.1, O = -2.3;
  QoAsPerifocalMtx(w, i, O, m, err);
  QoAsInertialToPerifocalMtx(w, i, O, t, err);
  double prod[9];
  QoUtMatMult(m, t, prod, err);
  ExpectRow(prod, 0, 1, 0, 0);
  ExpectRow(prod, 1, 0, 1, 0);
  ExpectRow(prod, 2, 0, 0, 1);
  // R3(-O) R1(-i) R3(-w)
  double r3o[9], r1i[9], r3w[9], ref[9];
  // The rightmost factor acts first: a vector turns by w about z, then by i about x, then by O
  // about z.
  QoUtMatRotZ(-O, r3o, err), QoUtMatRotX(-i, r1i, err), QoUtMatRotZ(-w, r3w, err);
  QoUtMatMult(r3o, r1i, prod, err);
  QoUtMatMult(prod, r3w, ref, err);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(m[k], ref[k], 1e-12);
  QoAsPerifocalMtx(w, i, O, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
}

// Swapping the bodies makes a different pair, and asking for (earth, sphere) pushes out (sphere,
// earth). The order of calls therefore matters: (earth, sphere) is the last pair computed before
// BaseTransform is changed, so repeating it returns the old numbers, while (sphere, earth) is
// worked out again and picks up the 99.
TEST_F(Frames, RotationBetweenBodiesIsCachedPerOrderedPair) {
  QoErr err;
  QoUtMatRotZ(0.3, sphere->BaseTransform, err);
  QoUtMatRotX(-0.2, earth->BaseTransform, err);
  double ab[9], ba[9], prod[9];
  QoAsCbCacheParentRot(sphere, earth, ab, err);
  QoAsCbCacheParentRot(earth, sphere, ba, err);
  QoUtMatMult(ab, ba, prod, err);
  ExpectRow(prod, 0, 1, 0, 0);
  ExpectRow(prod, 1, 0, 1, 0);
  // a repeated request is a copy of the cache: the body's matrix is not read again
  sphere->BaseTransform[0] = 99;
  QoAsCbCacheParentRot(earth, sphere, prod, err);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(prod[i], ba[i]);
  QoAsCbCacheParentRot(sphere, earth, prod, err);
  EXPECT_NE(prod[0], ab[0]);  // a new pair is recomputed
  QoAsCbCacheParentRot(nullptr, earth, prod, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  QoAsCbCacheParentRot(sphere, earth, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);

  // The angle is that of the line from the second point to the first, above the plane normal to
  // up. Coinciding points give no such line, hence the error.
  double a[3] = {0, 0, 10}, b[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  EXPECT_NEAR(QoAsElevationAngle(a, b, up, err), M_PI / 2, 1e-12);
  double side[3] = {10, 0, 0};
  EXPECT_NEAR(QoAsElevationAngle(side, b, up, err), 0, 1e-12);
  QoAsElevationAngle(b, b, up, err);
  EXPECT_EQ(err, 6u);
}

// The triple is latitude, longitude, radius. On the pole longitude is undefined and becomes 0, yet
// sideways motion must not be lost: 100 m/s at 7e6 m gives 100 / 7e6, about 1.43e-5 rad/s, as the
// second rate.
TEST_F(Frames, SphericalCoordinatesWithRates) {
  QoErr err;
  double sph[3], rates[3];
  const double pole[3] = {0, 0, 7e6}, v[3] = {100, 0, 0};
  QoAsCartToSpherical(pole, nullptr, sph, nullptr, err);
  EXPECT_EQ(sph[0], M_PI / 2);
  EXPECT_EQ(sph[1], 0);
  EXPECT_EQ(sph[2], 7e6);
  QoAsCartToSpherical(pole, v, sph, rates, err);
  EXPECT_EQ(sph[1], 0);
  EXPECT_NEAR(rates[1], 100 / 7e6, 1e-18);
  QoAsCartToSpherical(pole, v, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NOTHING_ASKED);
  QoAsCartToSpherical(nullptr, v, sph, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  // Besides a general point, these are the places where angles degenerate: both poles, just short
  // of longitude 180 degrees, and the centre, where the velocity must survive although the
  // position has no direction.
  const double cases[][6] = {{1e6, -2e6, 3e6, 10, 20, -30},
                             {0, 0, 7e6, 100, 50, -3},
                             {0, 0, -7e6, -5, 8, 2},
                             {-3e6, 1e-3, 0, 0, 0, 9},
                             {0, 0, 0, 3, 4, 12}};
  for (const auto& c : cases) {
    double p[3], vv[3];
    QoAsCartToSpherical(c, c + 3, sph, rates, err);
    ASSERT_EQ(err, 0u);
    QoAsSphericalToCart(sph, rates, p, vv, err);
    ASSERT_EQ(err, 0u);
    for (int i = 0; i < 3; ++i) {
      // The tolerance scales with the component but has a floor: 3e6 m allows 0.03 m, a zero
      // component 1e-8 m.
      EXPECT_NEAR(p[i], c[i], 1e-8 * std::max(1.0, std::fabs(c[i])));
      EXPECT_NEAR(vv[i], c[3 + i], 1e-9);
    }
  }
  // array forms, with output allocation
  double *s = nullptr, *r = nullptr, *pos = nullptr, *vel = nullptr;
  QoAsCartToSphericalArray(&cases[0][0], &cases[0][3], 1, 3, &s, &r, err);
  ASSERT_EQ(err, 0u);
  QoAsSphericalToCartArray(s, r, 1, 3, &pos, &vel, err);
  EXPECT_NEAR(pos[2], 3e6, 1e-6);
  EXPECT_NEAR(vel[2], -30, 1e-9);
  QoAsSphericalToCartArray(s, nullptr, 1, 3, &pos, &vel, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  QoAsSphericalToCartArray(s, r, 1, 1, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  QoAsCartToSphericalArray(&cases[0][0], nullptr, 1, 0, &s, &r, err);
  EXPECT_EQ(err, QO_AS_ERR_NOTHING_ASKED);
  for (double* a : {s, r, pos, vel}) QoMMemFree(a, err);
  const double below[3] = {0, 0, -1};
  EXPECT_EQ(QoAsCentricLatitude(below, err), -M_PI / 2);
  const double some[3] = {1, 1, 1};
  EXPECT_NEAR(QoAsCentricLatitude(some, err), std::atan(1 / std::sqrt(2.0)), 1e-15);
}

TEST_F(Frames, CentricAndDeticLatitudes) {
  QoErr err;
  double d[3] = {45 * kDeg, 20 * kDeg, 123}, c[3], back[3];
  QoAsCbDeticToCentric(earth, d, c, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR((d[0] - c[0]) / kDeg, 0.19242, 1e-4);
  EXPECT_NEAR(c[1], d[1], 1e-15);
  EXPECT_EQ(c[2], 123);
  EXPECT_EQ(d[0], 45 * kDeg);  // the input stays as it was
  QoAsCbCentricToDetic(earth, c, back, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(back[0], d[0], 1e-10);
  EXPECT_NEAR(back[1], d[1], 1e-14);
  EXPECT_EQ(back[2], 123);
  // the height of the point at a given distance from the centre
  double p[3], surf[3] = {0.7, -1.3, 0};
  QoAsCb1PtLLAToCart(earth, surf, nullptr, p, nullptr, err);
  double R = QoUtVecMag(p, err);
  EXPECT_NEAR(QoAsCbAltOfRadius(earth, 0.7, -1.3, R, err), 0, 1e-6);
  // The local vertical leans about 0.0033 rad from the line to the centre here, so added radius
  // and added height differ slightly and the tolerance is wider than on the surface.
  EXPECT_NEAR(QoAsCbAltOfRadius(earth, 0.7, -1.3, R + 1000, err), 1000, 0.1);
  EXPECT_EQ(QoAsCbAltOfRadius(nullptr, 0, 0, 1, err), 0.0);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

}  // namespace
