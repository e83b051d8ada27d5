// Relative AER sweeps: the status a sweep reports.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QoAsEarthTestSupport.h"
#include "QoAsSphereTestSupport.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/geometry/QoAsRelAER.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "time/QoUtInterval.h"

namespace {

TEST(RelAERSweep, RunningOffTheTargetTableIsNoFailure) {
  // the observer's table reaches past the target's: its last samples hold the end state
  std::vector<double> ot, op, ov, tt, tp;
  for (int k = 0; k <= 10; ++k) {
    ot.push_back(10.0 * k);
    op.insert(op.end(), {7e6, 7500.0 * 10 * k, 0});
    ov.insert(ov.end(), {0, 7500.0, 0});
  }
  for (int k = 0; k <= 5; ++k) {
    tt.push_back(10.0 * k);
    tp.insert(tp.end(), {7.1e6, 7400.0 * 10 * k, 1e3});
  }
  QoTList* out = nullptr;
  QoTAsRelAERExtremes ext;
  QoErr err = 99;
  QoAsRelAERCompute(nullptr, op.data(), ov.data(), ot.data(), 11, tp.data(), tt.data(), 6, &out,
                    &ext, err);
  EXPECT_EQ(err, 0u);
  ASSERT_NE(out, nullptr);
  auto* r = static_cast<QoTAsRelAER*>(QoUtListGetNthEntry(1, out, err));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->count, 11);
  QoUtListDelete(out, err);
}

class RelAERTest : public EarthBodiesTest {
 protected:
  void SetUp() override {
    EarthBodiesTest::SetUp();
    QoErr e;
    QoAsCbResetForTest();
    earth_ = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
    ASSERT_NE(earth_, nullptr);
  }
  static QoTAsRelAER* First(QoTList* out) {
    QoErr e;
    return out ? static_cast<QoTAsRelAER*>(QoUtListGetNthEntry(1, out, e)) : nullptr;
  }
  QoTAsCentBody* earth_ = nullptr;
};

struct SkySite {
  double pos[3];
  std::vector<double> times, tp, tv, az, el, range, rate;
};

std::vector<SkySite> SkyfieldTable() {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/geom/skyfield_aer.txt");
  std::vector<SkySite> sites;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "site") {
      SkySite site;
      int k;
      double lat, lon, alt;
      s >> k >> lat >> lon >> alt >> site.pos[0] >> site.pos[1] >> site.pos[2];
      sites.push_back(site);
    } else if (kind == "sat" && !sites.empty()) {
      SkySite& site = sites.back();
      int k;
      double t, p[3], v[3], az, el, r, rr;
      s >> k >> t >> p[0] >> p[1] >> p[2] >> v[0] >> v[1] >> v[2] >> az >> el >> r >> rr;
      site.times.push_back(t);
      site.tp.insert(site.tp.end(), p, p + 3);
      site.tv.insert(site.tv.end(), v, v + 3);
      site.az.push_back(az);
      site.el.push_back(el);
      site.range.push_back(r);
      site.rate.push_back(rr);
    }
  }
  return sites;
}

// A satellite from ground sites against skyfield's altaz and range rate, both fed the same
// Earth-fixed states (tools/make_aer_reference.py).
TEST_F(RelAERTest, SatelliteFromGroundSitesAgainstSkyfield) {
  const std::vector<SkySite> sites = SkyfieldTable();
  ASSERT_EQ(sites.size(), 3u);
  QoErr err;
  for (const SkySite& s : sites) {
    SCOPED_TRACE(s.pos[0]);
    const int32_t n = static_cast<int32_t>(s.times.size());
    ASSERT_EQ(n, 24);
    QoTList* out = nullptr;
    QoTAsRelAERExtremes ext;
    QoAsRelAERCompute(nullptr, s.pos, nullptr, nullptr, 1, s.tp.data(), s.times.data(), n, &out,
                      &ext, earth_, err);
    EXPECT_EQ(err, 0u);
    QoTAsRelAER* r = First(out);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->count, n);
    double sums[3] = {0, 0, 0};
    for (int32_t i = 0; i < n; ++i) {
      double daz = r->triples[3 * i] - s.az[i];
      daz -= 2 * M_PI * std::round(daz / (2 * M_PI));
      EXPECT_NEAR(daz, 0.0, 1e-8) << i;
      EXPECT_NEAR(r->triples[3 * i + 1], s.el[i], 1e-8) << i;
      EXPECT_NEAR(r->triples[3 * i + 2], s.range[i], 1e-3) << i;
      EXPECT_EQ(r->times[i], s.times[i]);
      for (int k = 0; k < 3; ++k) sums[k] += r->triples[3 * i + k];
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ext.means[k], sums[k] / n, 1e-9 * std::fabs(sums[k]));
    QoUtListDelete(out, err);
    // the default body is this Earth: the older form agrees
    out = nullptr;
    QoAsRelAERCompute(nullptr, s.pos, nullptr, nullptr, 1, s.tp.data(), s.times.data(), n, &out,
                      nullptr, err);
    ASSERT_NE(First(out), nullptr);
    EXPECT_NEAR(First(out)->triples[1], s.el[0], 1e-8);
    QoUtListDelete(out, err);

    const double still[3] = {0, 0, 0};
    out = nullptr;
    QoAsRelAERRate(nullptr, s.pos, still, nullptr, 1, s.tp.data(), s.tv.data(), s.times.data(), n,
                   &out, nullptr, err);
    EXPECT_EQ(err, 0u);
    r = First(out);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->count, n);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(r->triples[3 * i], 0.0);
      EXPECT_EQ(r->triples[3 * i + 1], 0.0);
      EXPECT_NEAR(r->triples[3 * i + 2], s.rate[i], 1e-5) << i;
    }
    QoUtListDelete(out, err);
  }
}

// A fixed observer's local frame is that of its own body: straight up on a sphere is
// straight up there, which the Earth's ellipsoid at the same point does not say.
TEST_F(RelAERTest, AFixedObserverStandsOnItsOwnBody) {
  QoErr err;
  QoTAsCentBody* ball = QoAsTestSphere("Ball", 3.0e6, 1e13);
  const double lat = 45 * M_PI / 180, lon = 30 * M_PI / 180;
  const double up[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                        std::sin(lat)};
  double site[3], tgt[3];
  for (int k = 0; k < 3; ++k) {
    site[k] = 3.0e6 * up[k];
    tgt[k] = (3.0e6 + 5e5) * up[k];
  }
  const double t = 0;
  QoTList* out = nullptr;
  QoAsRelAERCompute(nullptr, site, nullptr, nullptr, 1, tgt, &t, 1, &out, nullptr, ball, err);
  ASSERT_NE(First(out), nullptr);
  EXPECT_NEAR(First(out)->triples[1], M_PI / 2, 1e-9);
  EXPECT_NEAR(First(out)->triples[2], 5e5, 1e-6);
  QoUtListDelete(out, err);
  out = nullptr;
  QoAsRelAERCompute(nullptr, site, nullptr, nullptr, 1, tgt, &t, 1, &out, nullptr, nullptr, err);
  ASSERT_NE(First(out), nullptr);
  EXPECT_LT(First(out)->triples[1], M_PI / 2 - 1e-3);  // the ellipsoid's normal leans away
  QoUtListDelete(out, err);
  QoAsCbFree(ball, err);
}

// The local-vertical frame of a moving observer, by hand: x along the velocity, z down to
// the centre, y against the orbit normal.
TEST_F(RelAERTest, LocalVerticalFrameOfAMovingObserver) {
  QoErr err;
  const double op[3] = {7e6, 0, 0}, ov[3] = {0, 7.5e3, 0}, t = 0;
  struct Case {
    double d[3], az, el;
  } const cases[] = {
      {{0, 1000, 0}, 0, 0},             // ahead
      {{0, -1000, 0}, M_PI, 0},         // behind
      {{1000, 0, 0}, 0, M_PI / 2},      // above
      {{-1000, 0, 0}, 0, -M_PI / 2},    // below
      {{0, 0, 1000}, 1.5 * M_PI, 0},    // along the orbit normal
      {{0, 1000, -1000}, M_PI / 4, 0},  // ahead and against the normal
      {{1000, 1000, 0}, 0, M_PI / 4},
  };
  for (const Case& c : cases) {
    double tp[3] = {op[0] + c.d[0], op[1] + c.d[1], op[2] + c.d[2]};
    QoTList* out = nullptr;
    QoAsRelAERCompute(nullptr, op, ov, &t, 1, tp, &t, 1, &out, nullptr, err);
    QoTAsRelAER* r = First(out);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->triples[0], c.az, 1e-12) << c.d[0] << " " << c.d[1] << " " << c.d[2];
    EXPECT_NEAR(r->triples[1], c.el, 1e-12);
    EXPECT_NEAR(r->triples[2], std::sqrt(c.d[0] * c.d[0] + c.d[1] * c.d[1] + c.d[2] * c.d[2]),
                1e-9);
    QoUtListDelete(out, err);
  }
}

// Body axes of the observer, by hand: a quarter turn about z between two table entries, its
// half-way attitude by slerp, and a time before the attitude table (1058 posted, the
// sweep goes on).
TEST_F(RelAERTest, BodyAxesOfTheObserverSlerpedBetweenItsEntries) {
  QoErr err;
  const double h = std::sqrt(0.5);
  const double ot[3] = {0, 10, 20}, op[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  const double oq[12] = {0, 0, 0, 1, 0, 0, h, h, 0, 0, h, h};
  const double tt = 5, tp[3] = {1000, 1000, 0};
  QoTList* out = nullptr;
  QoAsRelAERBodyFixed(nullptr, op, oq, ot, 3, tp, &tt, 1, &out, nullptr, err);
  QoTAsRelAER* r = First(out);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->count, 3);
  EXPECT_NEAR(r->triples[0], M_PI / 4, 1e-12);  // the table's own attitudes
  EXPECT_NEAR(r->triples[3], 7 * M_PI / 4, 1e-12);
  EXPECT_NEAR(r->triples[6], 7 * M_PI / 4, 1e-12);
  EXPECT_NEAR(r->triples[2], std::sqrt(2.0) * 1000, 1e-9);
  QoUtListDelete(out, err);

  QoTList* windows = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  for (auto w : {std::pair{5.0, 5.0}, std::pair{-5.0, 2.0}}) {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = w.first, iv->stop = w.second;
    QoUtListAddEntry(iv, windows, err);
  }
  out = nullptr;
  QoAsPosts().clear();
  QoAsRelAERBodyFixed(windows, op, oq, ot, 3, tp, &tt, 1, &out, nullptr, err);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(QoUtListNumEntries(out, err), 2);
  r = static_cast<QoTAsRelAER*>(QoUtListGetNthEntry(1, out, err));
  ASSERT_EQ(r->count, 3);  // -5, the table time 0, and 2
  EXPECT_EQ(r->times[0], -5.0);
  EXPECT_TRUE(Posted(1058, "QoAsRelAER"));
  r = static_cast<QoTAsRelAER*>(QoUtListGetNthEntry(2, out, err));
  ASSERT_EQ(r->count, 1);
  EXPECT_NEAR(r->triples[0], 0.0, 1e-12);  // half way: the body's x axis points at it
  EXPECT_NEAR(r->triples[1], 0.0, 1e-12);
  QoUtListDelete(out, err);
  QoUtListDelete(windows, err);
  QoAsRelAERBodyFixed(nullptr, op, nullptr, ot, 3, tp, &tt, 1, &out, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

}  // namespace
