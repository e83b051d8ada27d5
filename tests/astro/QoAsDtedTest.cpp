// Terrain masks on synthetic tiles installed as the terrain readers, and the ring where a
// mask's lines of sight reach an altitude, on a sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "QoAsEarthTestSupport.h"
#include "QoAsSphereTestSupport.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/terrain/QoAsDted.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoMMem.h"

namespace {

constexpr double kPiAsDted = 3.141592653589793;
constexpr double kDeg = kPiAsDted / 180;
constexpr double kR = 6378137.0;
constexpr double kPsi0 = 4.759988869075445e-06;

// The synthetic terrain: 3 x 3 degrees of posts around a centre, heights from a function.
struct Synthetic {
  double lat0 = 0, lon0 = 0, spacing = 0.01 * kDeg;
  std::function<int16_t(double lat, double lon)> height = [](double, double) { return 0; };
};
Synthetic g_terrain;

void SynthHeader(const char*, double* b, double* res, QoErr& err) {
  err = 0;
  b[0] = g_terrain.lat0 - 1.5 * kDeg, b[1] = g_terrain.lon0 - 1.5 * kDeg;
  b[2] = g_terrain.lat0 + 1.5 * kDeg, b[3] = g_terrain.lon0 + 1.5 * kDeg;
  *res = g_terrain.spacing;
}

QoTDbDtedGrid* SynthReader(const char*, const double*, QoErr& err) {
  err = 0;
  const int n = static_cast<int>(std::lround(3 * kDeg / g_terrain.spacing)) + 1;
  QoTDbDtedGrid* g = QoDbDtedGridCreate(n, n, err);
  g->originLat = g_terrain.lat0 - 1.5 * kDeg;
  g->originLon = g_terrain.lon0 - 1.5 * kDeg;
  g->dLat = g->dLon = g_terrain.spacing;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      g->posts[i * n + j] =
          g_terrain.height(g->originLat + i * g->dLat, g->originLon + j * g->dLon);
  return g;
}

// Range and elevation of a terrain point seen from radius r0, as the walk forms them.
void RangeElev(double psi, double h, double r0, double* range, double* elev) {
  const double r = kR + h;
  *range = std::sqrt(r * r + r0 * r0 - 2 * r0 * r * std::cos(psi));
  *elev = std::asin((r * std::cos(psi) - r0) / *range);
}

class MaskTest : public EarthTest {
 protected:
  void SetUp() override {
    EarthTest::SetUp();
    QoErr err;
    QoAsCbResetForTest();
    QoDbDtedFreeAll(nullptr, err);
    QoDbDtedRegisterFormats(err);
    QoDbDtedSetReaders(QO_DTED_DEM, SynthHeader, SynthReader, err);
    cb = QoAsTestSphere("Ball", kR, 3.986004418e14);
  }
  void TearDown() override {
    QoErr err;
    QoAsCbFree(cb, err);
    QoDbDtedFreeAll(nullptr, err);
    QoAsCbResetForTest();
    g_terrain = Synthetic{};
    EarthTest::TearDown();
  }
  void Install() {
    QoErr err;
    // any readable file: the stand-in readers make the terrain
    QoDbDtedAddSource(nullptr, QO_DTED_DEM,
                      (std::string(PYX_TEST_DATA_DIR) + "/astro2/terrain_fine.dem").c_str(), err);
    ASSERT_EQ(err, 0u);
  }
  QoTAsCentBody* cb = nullptr;
};

TEST_F(MaskTest, FlatTerrainKeepsOnlyTheFirstPointOfEveryAzimuth) {
  g_terrain.lat0 = 10 * kDeg;
  g_terrain.lon0 = 20 * kDeg;
  Install();
  QoErr err;
  for (int32_t coarse : {0, 1}) {
    SCOPED_TRACE(coarse);
    double site[3] = {10 * kDeg, 20 * kDeg + 2 * kPiAsDted, 0};
    QoTAsDtedMask* m = QoAsDtedComputeMask(cb, site, 0.0, 0, coarse, err);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(err, 0u);
    EXPECT_NEAR(site[1], 20 * kDeg, 1e-12);  // brought into -pi .. pi in the caller's record
    const int32_t n = coarse ? 72 : 360;
    ASSERT_EQ(m->count, n + 1);
    EXPECT_EQ(m->points[0].azimuth, 0.0);
    EXPECT_NEAR(m->points[n].azimuth, 2 * kPiAsDted, 1e-9);
    for (int32_t k = 0; k <= n; ++k) {
      const QoTAzElMaskPoint& p = m->points[k];
      EXPECT_NEAR(p.azimuth, k * 2 * kPiAsDted / n, 1e-12);
      ASSERT_EQ(p.count, 1) << k;
      EXPECT_EQ(p.elevation, 0.0);
      EXPECT_EQ(p.elevations[0], 0.0);
      EXPECT_NEAR(p.ranges[0], kPsi0 * kR, 1e-3);
    }
    // the walk reaches 1.2 degrees / cos(latitude), less the last part step
    const double far = 1.2 * kDeg / std::cos(10 * kDeg) * kR;
    EXPECT_LT(m->maxRange, far + 1);
    EXPECT_GT(m->maxRange, far - 2 * (coarse ? 2 : 1) * g_terrain.spacing * kR);
    QoAsDtedFreeMask(m, err);
  }
}

TEST_F(MaskTest, ARidgeToTheEastRaisesTheHorizonThere) {
  // one column of posts 0.1 degrees east of the site, 2000 m high
  g_terrain.height = [](double, double lon) {
    return std::fabs(lon - 0.1 * kDeg) < 1e-9 ? int16_t(2000) : int16_t(0);
  };
  Install();
  QoErr err;
  double site[3] = {0, 0, 0};
  // below half a metre the first point's elevation is taken as 0
  const double sensor = 0.3;
  QoTAsDtedMask* m = QoAsDtedComputeMask(cb, site, sensor, 0, 0, err);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->count, 361);
  const double r0 = kR + sensor;
  // Along the equator the walk samples psi0 + k s, s the post spacing held to 30 arc
  // seconds; the bilinear posts make a ramp of one spacing each side of the ridge (heights
  // are read 0.0001 spacings west of the point).
  const double s = std::fmin(g_terrain.spacing, 30.0 / 3600 * kDeg);
  auto ramp = [](double psi) {
    const double lon = psi - 0.0001 * g_terrain.spacing;
    return 2000 * std::fmax(0.0, 1 - std::fabs(lon - 0.1 * kDeg) / g_terrain.spacing);
  };
  double d9, e9, d10, e10;
  RangeElev(kPsi0 + 11 * s, ramp(kPsi0 + 11 * s), r0, &d9, &e9);
  RangeElev(kPsi0 + 12 * s, ramp(kPsi0 + 12 * s), r0, &d10, &e10);
  ASSERT_EQ(ramp(kPsi0 + 10 * s), 0.0);
  const QoTAzElMaskPoint& east = m->points[90];
  EXPECT_NEAR(east.azimuth, kPiAsDted / 2, 1e-12);
  ASSERT_EQ(east.count, 3);
  double d0, e0;
  RangeElev(kPsi0, 0, r0, &d0, &e0);
  EXPECT_NEAR(east.ranges[0], d0, 1e-6);
  EXPECT_EQ(east.elevations[0], 0.0);
  EXPECT_NEAR(east.ranges[1], d9, 1e-3);
  EXPECT_NEAR(east.elevations[1], e9, 1e-9);
  EXPECT_NEAR(east.ranges[2], d10, 1e-3);
  EXPECT_NEAR(east.elevations[2], e10, 1e-9);
  EXPECT_EQ(east.elevation, east.elevations[2]);
  // rising profile near east; nothing rises to the west, north or south
  for (int32_t k : {80, 85, 95, 100}) {
    const QoTAzElMaskPoint& p = m->points[k];
    EXPECT_GE(p.count, 2) << k;
    for (int32_t j = 1; j < p.count; ++j) EXPECT_GT(p.elevations[j], p.elevations[j - 1]);
    EXPECT_GT(p.elevation, 0.04) << k;
  }
  for (int32_t k : {0, 180, 270, 360}) EXPECT_EQ(m->points[k].count, 1) << k;
  QoAsDtedFreeMask(m, err);
}

TEST_F(MaskTest, TerrainAltitudeAndSitesOutOfReach) {
  g_terrain.height = [](double, double) { return int16_t(150); };
  Install();
  QoErr err;
  double site[3] = {0.2 * kDeg, -0.3 * kDeg, 7};
  QoTAsDtedMask* m = QoAsDtedComputeMask(cb, site, 2.0, 1, 1, err);
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(site[2], 150.0, 1e-9);
  EXPECT_NEAR(m->siteAlt, 152.0, 1e-9);
  EXPECT_EQ(m->count, 73);
  QoAsDtedFreeMask(m, err);
  // Near the pole: no mask, and a status that says so.
  double polar[3] = {88.5 * kDeg, 0, 0};
  EXPECT_EQ(QoAsDtedComputeMask(cb, polar, 0.0, 0, 0, err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NO_TERRAIN);
  // No terrain over the site.
  double away[3] = {30 * kDeg, 40 * kDeg, 0};
  EXPECT_EQ(QoAsDtedComputeMask(cb, away, 0.0, 0, 0, err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NO_TERRAIN);
  QoAsPosts().clear();
  EXPECT_EQ(QoAsDtedComputeMask(nullptr, site, 0.0, 0, 0, err), nullptr);
  EXPECT_EQ(err, 3u);
  EXPECT_TRUE(Posted(3, "QoAsDted"));
}

// ---------------------------------------------------------------- mask at an altitude

class MaskAltTest : public MaskTest {
 protected:
  // Body-fixed direction of (azimuth, elevation) at the site, as local north-east-down.
  void Dir(const double* site, double az, double el, double* u) {
    double T[9];
    QoErr err;
    QoAsCbTopoToFixedMtx(cb, site[0], site[1], T, err);
    const double l[3] = {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), -std::sin(el)};
    for (int i = 0; i < 3; ++i) u[i] = T[3 * i] * l[0] + T[3 * i + 1] * l[1] + T[3 * i + 2] * l[2];
  }
  // The point before its 10 m raise along the vertical of the sphere.
  static void Lower(const double* p, double* q) {
    const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (int c = 0; c < 3; ++c) q[c] = p[c] * (n - 10.0) / n;
  }
  double Alt(const double* p) {
    double lla[3];
    QoErr err;
    QoAsCb1PtCartToLLA(cb, p, nullptr, lla, nullptr, err);
    return lla[2];
  }
};

// Without profiles, on a sphere: the point at distance d along the line with
// (R + h)^2 = R^2 + d^2 + 2 R d sin e, raised 10 m along the vertical below 9000 m.
TEST_F(MaskAltTest, ProfilelessRingOnASphereMatchesTheClosedForm) {
  const double site[3] = {25 * kDeg, -60 * kDeg, 0};
  QoTAzElMaskPoint pts[6];
  for (int i = 0; i < 6; ++i)
    pts[i] = {i * 60 * kDeg, (i == 2 ? -3.0 : i * 1.5) * kDeg, nullptr, nullptr, 0};
  double F[3];
  QoErr err;
  QoAsCb1PtLLAToCart(cb, site, nullptr, F, nullptr, err);
  for (double h : {500.0, 8999.0, 9000.0, 300000.0}) {
    SCOPED_TRACE(h);
    double* ring = QoAsMaskAltPoints(cb, site, pts, 6, h, err);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(err, 0u);
    for (int i = 0; i < 6; ++i) {
      const double e = pts[i].elevation < 0 ? 0 : pts[i].elevation;
      const double d =
          -kR * std::sin(e) + std::sqrt(kR * kR * std::sin(e) * std::sin(e) + (2 * kR + h) * h);
      double u[3], want[3];
      Dir(site, pts[i].azimuth, e, u);
      for (int c = 0; c < 3; ++c) want[c] = F[c] + d * u[c];
      const double raise = h < 9000 ? 10.0 : 0.0;
      const double scale = (kR + h + raise) / (kR + h);
      // the altitude is met to 1 cm: along a grazing line that is a few metres of range
      const double slope = (kR * std::sin(e) + d) / (kR + h);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(ring[3 * i + c], want[c] * scale, 0.011 / slope + 1e-6) << i;
      EXPECT_NEAR(Alt(ring + 3 * i), h + raise, 0.011) << i;
    }
    QoMMemFree(ring, err);
  }
}

// The profile walk: a segment crossing h, no sample low enough (the walk stops at the
// first one), and a site above h, where no point of the line reaches it.
TEST_F(MaskAltTest, ProfilesAndLinesThatNeverReachTheAltitude) {
  const double site[3] = {0, 0, 0};
  double F[3];
  QoErr err;
  QoAsCb1PtLLAToCart(cb, site, nullptr, F, nullptr, err);
  // samples east at central angles psi and heights a, as range and elevation
  auto sample = [&](double psi, double a, double* range, double* elev) {
    RangeElev(psi, a, kR, range, elev);
  };
  double r1[2], e1[2], r2[2], e2[2];
  sample(5000 / kR, 50, &r1[0], &e1[0]);   // below h = 100
  sample(9000 / kR, 400, &r1[1], &e1[1]);  // above
  sample(5000 / kR, 200, &r2[0], &e2[0]);  // both above h
  sample(9000 / kR, 900, &r2[1], &e2[1]);
  QoTAzElMaskPoint pts[2] = {{kPiAsDted / 2, e1[1], r1, e1, 2}, {kPiAsDted / 2, e2[1], r2, e2, 2}};
  QoAsPosts().clear();
  double* ring = QoAsMaskAltPoints(cb, site, pts, 2, 100.0, err);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(err, 0u);
  // 1: on the chord from the low sample to the high one
  double P0[3], P1[3], u[3];
  Dir(site, kPiAsDted / 2, e1[0], u);
  for (int c = 0; c < 3; ++c) P0[c] = F[c] + r1[0] * u[c];
  Dir(site, kPiAsDted / 2, e1[1], u);
  for (int c = 0; c < 3; ++c) P1[c] = F[c] + r1[1] * u[c];
  EXPECT_NEAR(Alt(ring), 110.0, 0.011);
  double low[3], a[3], b[3];
  Lower(ring, low);
  for (int c = 0; c < 3; ++c) {
    a[c] = low[c] - P0[c];
    b[c] = P1[c] - P0[c];
  }
  const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const double bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
  const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
  EXPECT_LT(std::sqrt(std::fmax(aa - ab * ab / bb, 0.0)), 1e-3);
  EXPECT_GT(ab / bb, 0.0);
  EXPECT_LT(ab / bb, 1.0);
  // 2: the line from the site towards the first sample, where it passes h
  Dir(site, kPiAsDted / 2, e2[0], u);
  Lower(ring + 3, low);
  double q[3];
  for (int c = 0; c < 3; ++c) q[c] = low[c] - F[c];
  const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  EXPECT_NEAR(Alt(ring + 3), 110.0, 0.011);
  EXPECT_NEAR((q[0] * u[0] + q[1] * u[1] + q[2] * u[2]) / qn, 1.0, 1e-10);
  EXPECT_LT(qn, r2[0]);
  QoMMemFree(ring, err);

  // 3: the site stands above h: no point of its lines reaches h ahead; it says so.
  const double high[3] = {0, 0, 2000};
  QoTAzElMaskPoint flat = {0.3, 0.0, nullptr, nullptr, 0};
  QoAsPosts().clear();
  ring = QoAsMaskAltPoints(cb, high, &flat, 1, 1000.0, err);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NO_CONVERGE);
  EXPECT_TRUE(Posted(QO_AS_ERR_NO_CONVERGE, "QoAsDted"));
  EXPECT_NEAR(Alt(ring), 2010.0, 0.011);
  QoMMemFree(ring, err);
}

}  // namespace
