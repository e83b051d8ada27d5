// The computation against an independent reference (tools/make_coverage_reference.py): a
// latitude band laid out by the grid rules and, per point, the intervals in which each of
// three element-set satellites (skyfield's SGP4, Earth-fixed states loaded as point lists)
// is above the point's geodetic horizon, sampled every second and refined to 1 ms.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "CoverageWorld.h"
#include "addons/coverage/fom/QoFom.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"

namespace {

using namespace cvtest;

const std::string kDir = std::string(PYX_TEST_DATA_DIR) + "/coverage";
// The satellites' states between their 10 s points come from the vehicles' interpolation,
// whose error at these steps moves an edge by up to a quarter second; the points' own
// roads agree with the coverage road to 1 ms (PointsSeeWhatTheirOwnAccessSees).
constexpr double kEdge = 0.3;

struct Ref {
  double span = 0, lo = 0, hi = 0, res = 0;
  std::vector<std::string> sats;
  struct Point {
    double lat, lon;
    std::vector<Ivs> perSat;
    std::vector<double> foms;  // from the 1 s samples alone
  };
  std::vector<Point> points;
};

Ref Read() {
  Ref r;
  std::ifstream in(kDir + "/coverage_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "SPAN")
      s >> r.span;
    else if (key == "BAND")
      s >> r.lo >> r.hi >> r.res;
    else if (key == "SAT")
      r.sats.emplace_back(), s >> r.sats.back();
    else if (key == "POINT") {
      Ref::Point p{};
      s >> p.lat >> p.lon;
      p.perSat.resize(r.sats.size());
      r.points.push_back(p);
    } else if (key == "ACCESS") {
      int k = 0;
      double a = 0, b = 0;
      s >> k >> a >> b;
      r.points.back().perSat[k].emplace_back(a, b);
    } else if (key == "FOM") {
      double v = 0;
      while (s >> v) r.points.back().foms.push_back(v);
    }
  }
  return r;
}

TEST_F(CoverageWorld, PointsAndAccessesMeetTheReference) {
  const Ref ref = Read();
  ASSERT_EQ(ref.sats.size(), 3u);
  ASSERT_GT(ref.points.size(), 500u);
  QoTCvDefinition* d = MakeBand("ref", ref.lo, ref.hi, ref.res, ref.span);
  ASSERT_NE(d, nullptr);
  const std::string path = kCovSlot + "/ref";
  QoErr err = 0;
  std::vector<QoWord> sats;
  for (const std::string& name : ref.sats) {
    const std::string sat = std::string(kScen) + "/Satellite/" + name;
    QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), name.c_str(), err);
    ASSERT_EQ(err, 0u);
    const std::string file = name + ".e";
    QoTVeEphemFileArg arg{kDir.c_str(), file.c_str()};
    ExecFirst(sat.c_str(), QO_LOCAL, "LoadPyxPLEphem", reinterpret_cast<QoWord>(&arg), err);
    ASSERT_EQ(err, 0u) << name;
    sats.push_back(Data(sat));
    QoCvAddAsset(path.c_str(), d, sats.back(), err);
  }
  const double t0 = d->interval->start;
  ASSERT_TRUE(QoCvHoldAssetIntervals(path.c_str(), d, true, err));  // checked asset by asset
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  size_t i = 0;
  double worst = 0;
  for (int32_t r = 0; r < d->grid.regions->count; ++r)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[r]))) {
      ASSERT_LT(i, ref.points.size());
      const Ref::Point& want = ref.points[i];
      EXPECT_NEAR(p->latitude, want.lat, 1e-12) << i;
      EXPECT_NEAR(p->longitude, want.lon, 1e-12) << i;
      for (size_t s = 0; s < sats.size(); ++s) {
        Ivs got = Of(QoCvPointAccesses(p), sats[s]);
        for (auto& iv : got) iv = {iv.first - t0, iv.second - t0};
        ExpectSame(got, want.perSat[s], kEdge, "point " + std::to_string(i) + " " + ref.sats[s]);
        for (size_t k = 0; k < std::min(got.size(), want.perSat[s].size()); ++k)
          worst = std::max({worst, std::fabs(got[k].first - want.perSat[s][k].first),
                            std::fabs(got[k].second - want.perSat[s][k].second)});
      }
      ++i;
    }
  EXPECT_EQ(i, ref.points.size());
  RecordProperty("worst_edge_ms", std::to_string(worst * 1e3));
  // the figures of merit of each point against the ones its samples give
  const QoTUtInterval w{t0, t0 + ref.span, 0, nullptr};
  QoTFmTimeDefn percent{QO_FM_TIME_PERCENT, w, ref.span};
  QoTFmCountDefn count{};
  count.interval = w;
  count.spanDays = ref.span / 86400;
  QoTFmStatDefn maxStat{QO_FM_STAT_MAX, w}, avgStat{QO_FM_STAT_AVG, w};
  QoTFmIntervalDefn iv{w};
  QoTFmNAssetDefn nasset{w, QO_FM_STAT_MAX};
  i = 0;
  for (int32_t r = 0; r < d->grid.regions->count; ++r)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[r]))) {
      const std::vector<double>& f = ref.points[i].foms;
      ASSERT_EQ(f.size(), 8u);
      const double gaps = f[2];
      const std::string at = "point " + std::to_string(i);
      EXPECT_NEAR(QoFmCovTimeStaticValue(HUGE_VAL, p, &percent, err), f[0],
                  100.0 * 2 * (gaps + 1) / ref.span)
          << at;
      EXPECT_EQ(QoFmNumAccStaticValue(HUGE_VAL, p, &count, err), f[1]) << at;
      EXPECT_EQ(QoFmNumGapStaticValue(HUGE_VAL, p, &count, err), f[2]) << at;
      EXPECT_NEAR(QoFmRevisitStaticValue(HUGE_VAL, p, &maxStat, err), f[3], 2.0) << at;
      EXPECT_NEAR(QoFmRevisitStaticValue(HUGE_VAL, p, &avgStat, err), f[4], 2.0) << at;
      EXPECT_NEAR(QoFmRspTimeStaticValue(HUGE_VAL, p, &maxStat, err), f[5], 2.0) << at;
      EXPECT_NEAR(QoFmAvgGapStaticValue(HUGE_VAL, p, &iv, err), f[6],
                  4.0 + 4.0 * gaps / ref.span + 0.01)
          << at;
      EXPECT_EQ(QoFmNAssetStaticValue(HUGE_VAL, p, &nasset, err), f[7]) << at;
      ++i;
    }
}

}  // namespace
