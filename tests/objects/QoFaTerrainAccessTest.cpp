// A facility whose az-el mask comes from the terrain: DTED cells written by GDAL
// (tests/data/terrain, tools/make_terrain_fixtures.py) under the scenario's central body,
// the mask made when the facility is placed, and access to a satellite that rises and
// sets behind the ridge east of the site following the mask's elevation.
#include <cmath>
#include <string>

#include "AccessTestTree.h"
#include "astro/terrain/QoDbDted.h"

namespace ivtest {
namespace {

std::string Dmed() { return std::string(PYX_TEST_DATA_DIR) + "/terrain/nima/DMED"; }

class TerrainAccess : public AccessTree {
 protected:
  void SetUp() override {
    AccessTree::SetUp();
    QoErr err;
    QoDbDtedFreeAll(nullptr, err);
    QoDbDtedRegisterFormats(err);
    QoDbDtedAddSource(QoAsCbGetDefault(err), QO_DTED_NIMA, Dmed().c_str(), err);
    ASSERT_EQ(err, 0u);
  }
  void TearDown() override {
    QoErr err;
    QoDbDtedFreeAll(nullptr, err);
    AccessTree::TearDown();
  }
  void RegisterTypes() override {
    AccessTree::RegisterTypes();
    QoErr e = 0;
    QoIvRegisterConstraintType("AzElMask", "Facility", Sampled(QoFaAzElMaskValue), 2, 3,
                               QoFaConstraintPrepare, QoFaConstraintCleanup, nullptr, nullptr,
                               nullptr, nullptr, 5, 0.068, 1, 0, nullptr, 1,
                               Classes({"Facility", "Target", "Satellite", "Sensor"}), e);
    ASSERT_EQ(e, 0u);
  }

  // The site's north-east-up axes on the body, from its geodetic latitude and longitude.
  static void Axes(double lat, double lon, double n[3], double e[3], double u[3]) {
    const double sl = std::sin(lat), cl = std::cos(lat), so = std::sin(lon), co = std::cos(lon);
    n[0] = -sl * co, n[1] = -sl * so, n[2] = cl;
    e[0] = -so, e[1] = co, e[2] = 0;
    u[0] = cl * co, u[1] = cl * so, u[2] = sl;
  }
  // The mask's elevation at an azimuth, linear between its points (the whole-mask value: the
  // satellite is far beyond the terrain's range).
  static double MaskAt(const QoTAzElMask* m, double az) {
    for (int k = 0; k + 1 < m->count; ++k) {
      const QoTAzElMaskPoint &a = m->points[k], &b = m->points[k + 1];
      if (az >= a.azimuth && az <= b.azimuth)
        return a.elevation +
               (b.elevation - a.elevation) * (az - a.azimuth) / (b.azimuth - a.azimuth);
    }
    return m->points[m->count - 1].elevation;
  }
};

TEST_F(TerrainAccess, TheFacilitysTerrainMaskGovernsAccess) {
  QoErr err;
  // the facility in terrain mask mode, lifted onto the terrain: placing it makes the mask
  const std::string fac = Make(kFacSlot, "gs");
  auto* fa = reinterpret_cast<QoTFacility*>(QoUtGetInstData(fac.c_str(), err));
  ASSERT_NE(fa, nullptr);
  fa->maskMode = QO_FA_MASK_TERRAIN;
  fa->useTerrain = 1;
  const double lat = 45.5 * kDeg, lon = 10.45 * kDeg;
  double lla[3] = {lat, lon, 0};
  ExecFirst(fac.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), err);
  ASSERT_EQ(err, 0u);
  const QoTAzElMask* m = fa->mask;
  ASSERT_NE(m, nullptr) << "no terrain mask from the cells";
  ASSERT_EQ(m->count, 361);
  // the ridge 0.1 degrees east stands high, the plain to the west hardly at all
  EXPECT_GT(m->points[90].elevation, 0.1);
  EXPECT_LT(m->points[270].elevation, 0.02);
  // the site stands on the terrain the cells give there (the mask's tile starts on another
  // post than a point query's, so the 0.0001-spacing shift weighs other posts: 0.1 mm)
  double here[3] = {lat, lon, 0};
  QoAsCbTerrainHeight(fa->centralBody, here, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(fa->altitude, here[2], 1e-3);
  EXPECT_GT(here[2], 100.0);

  // a satellite 2000 km out sweeping from azimuth 40 to 140 degrees, up to 16 degrees
  // above the horizon and down again, over 2000 s
  const double T = 2000;
  double n[3], e[3], u[3];
  Axes(lat, lon, n, e, u);
  Table& t = W().sat;
  t = Table{};
  t.order = 7;
  auto dir = [&](double s, double out[3]) {
    const double az = (40 + 100 * s / T) * kDeg,
                 el = 16 * kDeg * std::sin(kPi() * s / T) - 2 * kDeg;
    for (int k = 0; k < 3; ++k)
      out[k] = std::cos(el) * (std::cos(az) * n[k] + std::sin(az) * e[k]) + std::sin(el) * u[k];
  };
  for (double s = 0; s <= T + 1e-9; s += 10) {
    double d[3], d1[3], d2[3];
    dir(s, d);
    dir(s - 0.5, d1);
    dir(s + 0.5, d2);
    t.times.push_back(s);
    for (int k = 0; k < 3; ++k) t.pos.push_back(fa->fixedPos[k] + 2.0e6 * d[k]);
    for (int k = 0; k < 3; ++k) t.vel.push_back(2.0e6 * (d2[k] - d1[k]));
  }
  W().interval = {0.0, T, 0, nullptr};
  QoTIvConstraintEdit on{"AzElMask", nullptr, 0};
  ExecFirst(fac.c_str(), QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&on), err);
  ASSERT_EQ(err, 0u);
  const std::string sat = Make(kSatSlot, "sat1");
  QoTIvAccess* acc = QoIvGetAccess(fac.c_str(), sat.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(acc, nullptr);
  const auto got = Intervals(acc->intervals);
  ASSERT_EQ(got.size(), 1u);

  // the satellite's elevation less the mask's, from the sampled path
  auto margin = [&](double s) {
    double d[3];
    dir(s, d);
    const double el = std::asin(d[0] * u[0] + d[1] * u[1] + d[2] * u[2]);
    double az = std::atan2(d[0] * e[0] + d[1] * e[1] + d[2] * e[2],
                           d[0] * n[0] + d[1] * n[1] + d[2] * n[2]);
    if (az < 0) az += 2 * kPi();
    return el - MaskAt(m, az);
  };
  // both edges lie where the path crosses the mask, and the mask, not the horizon, sets them:
  // over the ridge the satellite is above the horizon long before it clears the terrain
  for (double edge : {got[0].first, got[0].second}) {
    EXPECT_NEAR(margin(edge), 0.0, 2e-4) << "edge at " << edge;
  }
  EXPECT_LT(margin(got[0].first - 5), 0.0);
  EXPECT_GT(margin(got[0].first + 5), 0.0);
  EXPECT_GT(margin(got[0].second - 5), 0.0);
  EXPECT_LT(margin(got[0].second + 5), 0.0);
  const double horizonRise = T / kPi() * std::asin(2.0 / 16.0);
  EXPECT_GT(got[0].first - horizonRise, 100.0) << "the rise follows the ridge, not the horizon";
  for (double s = got[0].first + 5; s < got[0].second - 5; s += 20) EXPECT_GT(margin(s), 0.0) << s;
}

}  // namespace
}  // namespace ivtest
