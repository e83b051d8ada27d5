/*
 * Exercises the calls that work on a default central body instead of taking one as an argument.
 * The first test needs an empty registry at entry: a conversion then creates Earth, and later
 * calls must reuse it and agree with the call that names the body. The second makes the Moon the
 * default, and the third checks azimuth, elevation and range against the surface normal and the
 * topocentric axes.
 */
#include <cmath>

#include "QoAsBodyTestSupport.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "astro/bodies/QoAsTfmMtx.h"

namespace {

class DefaultBodyTest : public BuiltinBodiesTest {
 protected:
  // A null registry counts as zero bodies, so this can be asked before anything has been created.
  static int32_t Bodies() {
    QoErr e;
    QoTList* reg = QoAsCbGetRegistry();
    return reg ? QoUtListNumEntries(reg, e) : 0;
  }
};

TEST_F(DefaultBodyTest, EarthIsMadeOnFirstUseOnly) {
  EXPECT_EQ(Bodies(), 0);
  const double pos[3] = {6378137.0 + 1000.0, 0, 0};
  double lla[3];
  QoErr err;
  QoAsCartToLLADefault(pos, nullptr, lla, nullptr, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(lla[2], 1000.0, 1e-6);
  QoTAsCentBody* earth = QoAsCbFind("Earth", err);
  ASSERT_NE(earth, nullptr);
  EXPECT_EQ(QoAsCbGetDefault(err), earth);
  double direct[3];
  QoAsCb1PtCartToLLA(earth, pos, nullptr, direct, nullptr, err);
  EXPECT_EQ(direct[2], lla[2]);
  const int32_t n = Bodies();
  double back[3];
  QoAsLLAToCartDefault(lla, nullptr, back, nullptr, err);
  EXPECT_EQ(Bodies(), n);  // nothing made the second time
  EXPECT_NEAR(back[0], pos[0], 1e-6);
  EXPECT_NEAR(QoAsCentricRadiusDefault(0.0, err), 6378137.0, 1e-6);
  EXPECT_NEAR(QoAsLclRadAtPosDefault(123.0, pos, err), 6378137.0, 1e-6);
}

TEST_F(DefaultBodyTest, MoonAsDefault) {
  QoErr err;
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  if (!QoAsCbFind("Moon", err)) QoAsMoonCreate(nullptr, err);
  QoAsCbSetDefault("Moon", err);
  ASSERT_EQ(err, 0u);
  // The same radius at latitude 0 and at 0.5 shows that the Moon is treated as a sphere.
  EXPECT_EQ(QoAsCentricRadiusDefault(0.0, err), 1738200.0);
  EXPECT_EQ(QoAsDeticRadiusDefault(0.5, err), 1738200.0);
}

TEST_F(DefaultBodyTest, AerToFixedAlongTheNormal) {
  QoErr err;
  QoTAsCentBody* earth = QoAsDefaultBody(err);
  ASSERT_NE(earth, nullptr);
  const double lat = 0.6, lon = -1.2, range = 5000.0;
  double site[3], off[3], normal[3];
  // At elevation pi/2 the azimuth of 0.3 drops out, leaving range times the surface normal.
  QoAsCbAerToFixed(earth, lat, lon, range, 0.3, 3.141592653589793 / 2, site, off, err);
  ASSERT_EQ(err, 0u);
  QoAsCbSurfNormDetic(earth, lat, lon, normal, err);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(off[k], range * normal[k], 1e-6);
  double lla[3];
  QoAsCb1PtCartToLLA(earth, site, nullptr, lla, nullptr, err);
  EXPECT_NEAR(lla[0], lat, 1e-12);
  EXPECT_NEAR(lla[2], 0.0, 1e-6);
  // north at the horizon: along the topocentric north axis
  QoAsCbAerToFixed(earth, lat, lon, range, 0.0, 0.0, nullptr, off, err);
  double m[9], t[9];
  QoAsTopoMtxDefault(lat, lon, m, err);
  QoAsTopoToFixedMtxDefault(lat, lon, t, err);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(off[k], range * m[k], 1e-6);
    // Column 0 of t must equal row 0 of m: t[0], t[3], t[6] against m[0], m[1], m[2].
    EXPECT_EQ(t[3 * k], m[k]);
  }
}

}  // namespace
