// The computation on the default scenario: level by level, against a point computed on its
// own, the incremental roads against a full one, cancel, progress and the temporaries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include "CoverageWorld.h"
#include "addons/chains/QoChain.h"
#include "core/QoMMem.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvState.h"
#include "objects/sensors/QoSn.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"
#include "support/PyxTestPosts.h"

namespace {

using namespace cvtest;

// The asset's ComputeCoverage answer for the probe over the coverage interval (target kind 1 for a
// point object, 0 for an area target).
Ivs AssetCoverage(const std::string& asset, const QoTCvDefinition* d, const std::string& probe,
                  int32_t targetKind) {
  QoErr e = 0;
  QoTList* w = nullptr;
  QoCvAddAccess(&w, d->interval->start, d->interval->stop, 0, e);
  QoTCvComputeRequest req{probe.c_str(), 1, 1, 1, w, targetKind, nullptr, nullptr};
  e = 0;
  auto* got = reinterpret_cast<QoTList*>(
      ExecFirst(asset.c_str(), QO_LOCAL, "ComputeCoverage", reinterpret_cast<QoWord>(&req), e));
  EXPECT_EQ(e, 0u);
  Ivs out = Of(got);
  QoUtListDelete(got, e);
  QoUtListDelete(req.constraintCache, e);
  QoUtListDelete(w, e);
  return out;
}

// The accesses of the asset to a target standing at the point, over the coverage interval:
// the whole road for one point, without the region's windows.
Ivs Direct(const std::string& asset, const QoTCvDefinition* d, double lat, double lon) {
  const std::string probe = std::string(kScen) + "/Target/probe";
  QoErr e = 0;
  if (!QoUtGetInstData(probe.c_str(), e) || e) {
    e = 0;
    QoUtCreateInst((std::string(kScen) + "/Target").c_str(), "probe", e);
  }
  const double pos[3] = {lat, lon, 0};
  e = 0;
  ExecFirst(probe.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(pos), e);
  return AssetCoverage(asset, d, probe, 1);
}

// The accesses of the asset to an area target laid on the region as the computation lays its
// own, over the coverage interval, asked on the main road.
Ivs DirectRegion(const std::string& asset, const QoTCvDefinition* d, const QoTCvRegion* r) {
  const std::string probe = std::string(kScen) + "/AreaTarget/probearea";
  QoErr e = 0;
  if (!QoUtGetInstData(probe.c_str(), e) || e) {
    e = 0;
    QoUtCreateInst((std::string(kScen) + "/AreaTarget").c_str(), "probearea", e);
  }
  const double pos[3] = {r->centreLat, r->centreLon, r->centreHeight};
  e = 0;
  ExecFirst(probe.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(pos), e);
  QoTList* corners = QoCvRegionBoundary(r, e);
  EXPECT_EQ(e, 0u);
  e = 0;
  ExecFirst(probe.c_str(), QO_LOCAL, "SetBoundary", reinterpret_cast<QoWord>(corners), e);
  QoUtListDelete(corners, e);
  e = 0;
  ExecFirst(probe.c_str(), QO_LOCAL, "BuildAreaDefinition", 0, e);
  return AssetCoverage(asset, d, probe, 0);
}

TEST_F(CoverageWorld, PointsSeeWhatTheirOwnAccessSees) {
  QoTCvDefinition* d = MakeBand("cov", -30, 30, 6, 6 * 3600);
  ASSERT_NE(d, nullptr);
  const std::string path = kCovSlot + "/cov";
  QoErr err = 0;
  QoCvAddAsset(path.c_str(), d, Data(kSat1), err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_NOTHING));  // never computed: no bit 2
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE));
  EXPECT_EQ(d->grid.computedLevel, d->grid.levelCount);
  EXPECT_TRUE(Temporaries().empty());
  ASSERT_EQ(pcttest::Rec().titles.size(), 1u);
  EXPECT_EQ(pcttest::Rec().titles[0], "Computing accesses for cov");
  bool level0 = false, level1 = false;
  for (const auto& u : pcttest::Rec().updates) {
    level0 = level0 || u.message == "Traversing grid level 0";
    level1 = level1 || u.message == "Traversing grid level 1";
  }
  EXPECT_TRUE(level0 && level1);
  // every point's accesses equal its own whole-interval access, and lie in its region's
  int seen = 0, checked = 0;
  for (int32_t i = 0; i < d->grid.regions->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[i]);
    for (QoTCvPoint* p : Points(r)) {
      const Ivs got = Of(QoCvPointAccesses(p));
      seen += !got.empty();
      for (const auto& iv : got) {
        bool inside = false;
        for (const auto& ri : Of(r->accesses))
          inside = inside || (ri.first <= iv.first + 1e-6 && iv.second <= ri.second + 1e-6);
        EXPECT_TRUE(inside) << iv.first;
      }
      if (checked < 100000) {
        ExpectSame(got, Direct(kSat1, d, p->latitude, p->longitude), 1e-3,
                   "point " + std::to_string(checked));
        ++checked;
      }
    }
  }
  EXPECT_GT(seen, 10);
  EXPECT_GT(checked, 5);
  // nothing to do: returns at once
  pcttest::Rec().titles.clear();
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  EXPECT_TRUE(pcttest::Rec().titles.empty());
}

// A narrow cone over a band whose rows of cells differ in width: the points along the southern
// edge of the northern cells (the first row with fewer longitudes) are seen as long as their own
// access says, not cut to the windows of a region the cone was not found in.
TEST_F(CoverageWorld, ANarrowConeSeesThePointsAlongEveryCellEdge) {
  const std::string sensor = kCbers + "/Sensor/cone";
  QoErr err = 0;
  QoUtCreateInst((kCbers + "/Sensor").c_str(), "cone", err);
  ASSERT_EQ(err, 0u);
  QoTSnPattern want{QoSnFindPatternType("SimpleCone", err), nullptr};
  QoTSnSimpleCone cone{15 * kDeg};
  want.data = &cone;
  EXPECT_EQ(
      ExecFirst(sensor.c_str(), QO_LOCAL, "SetPatternType", reinterpret_cast<QoWord>(&want), err),
      1u);
  QoSnPatternTypeFree(want.type, err);
  QoTCvDefinition* d = MakeBand("narrow", 30, 60, 2, 86400);
  ASSERT_NE(d, nullptr);
  const std::string path = kCovSlot + "/narrow";
  QoCvAddAsset(path.c_str(), d, Data(sensor), err);
  ASSERT_EQ(err, 0u);
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  // the rows of points next to a cell edge, and their neighbours
  int32_t checked = 0, seen = 0;
  for (int32_t i = 0; i < d->grid.regions->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[i]);
    const double rowHalf = (r->maxLat - r->minLat) / 9;
    for (QoTCvPoint* p : Points(r)) {
      if (p->latitude - r->minLat > rowHalf && r->maxLat - p->latitude > rowHalf) continue;
      const Ivs got = Of(QoCvPointAccesses(p));
      seen += !got.empty();
      // the ends as the cone's own search finds them (to its few milliseconds)
      ExpectSame(got, Direct(sensor, d, p->latitude, p->longitude), 5e-3,
                 "point " + std::to_string(p->latitude / kDeg) + " " +
                     std::to_string(p->longitude / kDeg));
      ++checked;
    }
  }
  EXPECT_GT(checked, 300);
  EXPECT_GT(seen, 50);
}

// Each region's accesses, in the grid's order.
std::vector<Ivs> RegionAccesses(const QoTCvDefinition* d) {
  std::vector<Ivs> out;
  for (int32_t i = 0; i < d->grid.regions->count; ++i)
    out.push_back(Of(static_cast<QoTCvRegion*>(d->grid.regions->entries[i])->accesses));
  return out;
}

// The accesses of every point, in grid order.
std::vector<Ivs> AllPoints(QoTCvDefinition* d, QoWord owner = 0) {
  std::vector<Ivs> out;
  for (int32_t i = 0; i < d->grid.regions->count; ++i)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[i])))
      out.push_back(Of(QoCvPointAccesses(p), owner));
  return out;
}

void ExpectSameGrid(const std::vector<Ivs>& a, const std::vector<Ivs>& b, double tol,
                    const char* what) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    ExpectSame(a[i], b[i], tol, std::string(what) + " point " + std::to_string(i));
}

// Sat1 is searched on the worker threads; Cbers2, given a constraint on the Sun's place (an
// evaluator workers may not run), on the main thread beside them. Any number of threads
// gives the same grid to the last bit, and it is the grid the points' own accesses give.
// The points of the grid with two accesses or more, each checked to hold them at rest in the
// store alone (none left as a list of its own), or where a point keeps a list, in one run, in
// list order, as the figures of merit walk them.
int32_t PointsInOneRun(const QoTCvDefinition* d) {
  int32_t runs = 0;
  for (int32_t i = 0; i < d->grid.regions->count; ++i)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[i]))) {
      if (!p->accesses && p->store) {
        const QoTList* l = QoCvPointAccesses(p);
        runs += l && l->count >= 2;
        continue;
      }
      if (!p->accesses || p->accesses->count < 2) continue;
      bool one = true;
      for (int32_t k = 1; k < p->accesses->count; ++k)
        one = one && p->accesses->entries[k] ==
                         static_cast<QoTUtInterval*>(p->accesses->entries[k - 1]) + 1;
      EXPECT_TRUE(one) << p->latitude << " " << p->longitude;
      ++runs;
    }
  return runs;
}

TEST_F(CoverageWorld, AnyNumberOfThreadsGivesTheSameGrid) {
  QoTIvMinMax low{-90 * kDeg, 0, 1, 0};
  QoTIvConstraintEdit edit{"SunElevationAngle", &low, 0};
  QoErr err = 0;
  ExecFirst(kCbers.c_str(), QO_LOCAL, "AddConstraint", reinterpret_cast<QoWord>(&edit), err);
  ASSERT_EQ(err, 0u);
  std::vector<std::vector<Ivs>> grids, regions;
  QoTCvDefinition* last = nullptr;
  for (int32_t n : {1, 2, 4, 8}) {
    // eight are asked as a user does, by PYX_JOBS
    if (n == 8) {
      QoCvSetThreadCount(0);
      setenv("PYX_JOBS", "8", 1);
    } else {
      QoCvSetThreadCount(n);
    }
    EXPECT_EQ(QoCvThreadCount(), n);
    const std::string name = "threads" + std::to_string(n);
    QoTCvDefinition* d = MakeBand(name, -40, 40, 6, 6 * 3600);
    ASSERT_NE(d, nullptr);
    const std::string path = kCovSlot + "/" + name;
    QoCvAddAsset(path.c_str(), d, Data(kSat1), err);
    QoCvAddAsset(path.c_str(), d, Data(kCbers), err);
    ASSERT_TRUE(QoCvHoldAssetIntervals(path.c_str(), d, true, err));  // read asset by asset
    QoCvComputeAccesses(path.c_str(), d, nullptr, err);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE));
    grids.push_back(AllPoints(d));
    regions.push_back(RegionAccesses(d));
    last = d;
  }
  unsetenv("PYX_JOBS");
  QoCvSetThreadCount(0);
  EXPECT_GE(QoCvThreadCount(), 1);
  ExpectSameGrid(grids[1], grids[0], 0, "2 threads");
  ExpectSameGrid(grids[2], grids[0], 0, "4 threads");
  ExpectSameGrid(grids[3], grids[0], 0, "8 threads");
  ExpectSameGrid(regions[1], regions[0], 0, "2 threads, regions");
  ExpectSameGrid(regions[2], regions[0], 0, "4 threads, regions");
  ExpectSameGrid(regions[3], regions[0], 0, "8 threads, regions");
  // the regions Sat1's searches on the workers found are those of its own access to an area
  // target laid on the region, and Cbers2's (on the main road) are so too
  int32_t seenRegions = 0;
  for (int32_t i = 0; i < last->grid.regions->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(last->grid.regions->entries[i]);
    if ((r->flags & 3) != 3) continue;
    const Ivs sat1Region = Of(r->accesses, Data(kSat1));
    seenRegions += !sat1Region.empty();
    ExpectSame(sat1Region, DirectRegion(kSat1, last, r), 0, "Sat1 region " + std::to_string(i));
    ExpectSame(Of(r->accesses, Data(kCbers)), DirectRegion(kCbers, last, r), 0,
               "Cbers2 region " + std::to_string(i));
  }
  EXPECT_GT(seenRegions, 3);
  int32_t sat1 = 0, cbers = 0, checked = 0;
  for (int32_t i = 0; i < last->grid.regions->count; ++i)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(last->grid.regions->entries[i]))) {
      sat1 += !Of(QoCvPointAccesses(p), Data(kSat1)).empty();
      cbers += !Of(QoCvPointAccesses(p), Data(kCbers)).empty();
      if (checked++ % 7 == 0) {
        ExpectSame(Of(QoCvPointAccesses(p), Data(kSat1)),
                   Direct(kSat1, last, p->latitude, p->longitude), 1e-3, "Sat1");
        ExpectSame(Of(QoCvPointAccesses(p), Data(kCbers)),
                   Direct(kCbers, last, p->latitude, p->longitude), 1e-3, "Cbers2");
      }
    }
  EXPECT_GT(sat1, 10);
  EXPECT_GT(cbers, 10);
  // at rest each computed point holds its accesses in the store alone, read back in list order
  int32_t sealed = 0;
  for (int32_t i = 0; i < last->grid.regions->count; ++i)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(last->grid.regions->entries[i]))) {
      EXPECT_EQ(p->accesses, nullptr) << p->latitude << " " << p->longitude;
      if (!p->store) continue;
      const QoTList* l = QoCvPointAccesses(p);
      ASSERT_NE(l, nullptr);
      for (int32_t k = 1; k < l->count; ++k)
        EXPECT_LE(static_cast<const QoTUtInterval*>(l->entries[k - 1])->start,
                  static_cast<const QoTUtInterval*>(l->entries[k])->start);
      sealed += l->count >= 2;
    }
  EXPECT_GT(sealed, 10);
}

// A point whose one constraint is its line of sight is searched on the samples the satellite's
// screen holds for all points, each crossing refined on the satellite's tables: one such search
// for every point of a region the satellite sees, the points' accesses those of their own whole
// road to a microsecond; none once Sat1 has a range constraint besides.
TEST_F(CoverageWorld, ALineOfSightAloneIsSearchedOnTheScreenSamples) {
  QoCvSetThreadCount(2);
  QoErr err = 0;
  // a band of 40 degrees either side over six hours with Sat1 its asset, computed afresh
  auto computed = [&](const char* name) -> QoTCvDefinition* {
    const std::string path = kCovSlot + "/" + name;
    QoTCvDefinition* g = MakeBand(name, -40, 40, 6, 6 * 3600);
    if (!g) return nullptr;
    QoCvAddAsset(path.c_str(), g, Data(kSat1), err);
    QoCvLaneCounts() = {};
    QoCvComputeAccesses(path.c_str(), g, nullptr, err);
    return err ? nullptr : g;
  };
  QoTCvDefinition* d = computed("sampled");
  ASSERT_NE(d, nullptr) << err;
  int64_t searched = 0;
  int32_t seen = 0, checked = 0;
  for (int32_t i = 0; i < d->grid.regions->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[i]);
    for (QoTCvPoint* p : Points(r)) {
      searched += r->accesses && r->accesses->count > 0 && (p->flags & 3) == 3;
      const Ivs got = Of(QoCvPointAccesses(p));
      seen += !got.empty();
      if (checked++ % 3 == 0)
        ExpectSame(got, Direct(kSat1, d, p->latitude, p->longitude), 1e-6, "point");
    }
  }
  EXPECT_GT(seen, 10);
  EXPECT_EQ(QoCvLaneCounts().sampled, searched);
  // a second constraint (a range within 3000 km) takes Sat1 to the search on its own grid
  QoTIvMinMax near{0, 3.0e6, 0, 1};
  QoTIvConstraintEdit edit{"Range", &near, 0};
  ExecFirst(kSat1.c_str(), QO_LOCAL, "AddConstraint", reinterpret_cast<QoWord>(&edit), err);
  ASSERT_EQ(err, 0u);
  QoTCvDefinition* within = computed("ranged");
  ASSERT_NE(within, nullptr) << err;
  EXPECT_GT(QoCvLaneCounts().worker, 0);
  EXPECT_EQ(QoCvLaneCounts().sampled, 0);
  // the same points, seen no longer than without the range and some of them less
  auto seenFor = [](const QoTCvDefinition* g) {
    std::vector<double> out;
    for (int32_t i = 0; i < g->grid.regions->count; ++i)
      for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(g->grid.regions->entries[i]))) {
        out.push_back(0);
        for (const auto& iv : Of(QoCvPointAccesses(p))) out.back() += iv.second - iv.first;
      }
    return out;
  };
  const std::vector<double> all = seenFor(d), near3000 = seenFor(within);
  ASSERT_EQ(all.size(), near3000.size());
  int32_t shorter = 0;
  for (size_t k = 0; k < all.size(); ++k) {
    EXPECT_LE(near3000[k], all[k] + 1e-6) << k;
    shorter += near3000[k] < all[k] - 1;
  }
  EXPECT_GT(shorter, 5);
  QoCvSetThreadCount(0);
}

// A constellation of Sat1 and Cbers2 as the one asset: each member is a lane of its own on the
// workers at every pass, none on the main road, and every point searched has its answers taken
// on the workers, none on the main thread. Any number of threads gives the same grid to the
// last bit, and the members' accesses (the order of the points' lists too) are those the two
// satellites give assigned one by one.
TEST_F(CoverageWorld, AConstellationAssetSearchesItsMembersOnTheWorkers) {
  const std::string con = std::string(kScen) + "/Constellation/con";
  QoErr err = 0;
  QoUtCreateInst((std::string(kScen) + "/Constellation").c_str(), "con", err);
  ASSERT_EQ(err, 0u);
  for (const char* member : {"Satellite/Sat1", "Satellite/Cbers2"}) {
    QoTChIpcArg add{0, 0, member};
    EXPECT_NE(ExecFirst(con.c_str(), QO_LOCAL, "AddObjectToChainIPC",
                        reinterpret_cast<QoWord>(&add), err),
              0);
    ASSERT_EQ(err, 0u) << member;
  }
  auto run = [&](const std::string& name, int32_t threads, const std::vector<std::string>& assets) {
    QoCvSetThreadCount(threads);
    QoTCvDefinition* d = MakeBand(name, -40, 40, 6, 6 * 3600);
    EXPECT_NE(d, nullptr);
    const std::string path = kCovSlot + "/" + name;
    QoErr e = 0;
    for (const std::string& a : assets) QoCvAddAsset(path.c_str(), d, Data(a), e);
    EXPECT_TRUE(QoCvHoldAssetIntervals(path.c_str(), d, true, e));  // read member by member
    QoCvLaneCounts() = {};
    QoCvComputeAccesses(path.c_str(), d, nullptr, e);
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE));
    return d;
  };
  std::vector<std::vector<Ivs>> grids, regions;
  QoTCvDefinition* last = nullptr;
  for (int32_t n : {1, 2, 4}) {
    QoTCvDefinition* d = run("con" + std::to_string(n), n, {con});
    ASSERT_NE(d, nullptr);
    const QoTCvLaneCount c = QoCvLaneCounts();
    EXPECT_EQ(c.mainRoad, 0) << n << " threads";
    // the regions' pass, then the points of every region seen
    EXPECT_GT(c.worker, 3) << n << " threads";
    EXPECT_EQ(c.member, 2 * c.worker) << n << " threads";
    int64_t searched = 0, seen = 0;
    for (int32_t i = 0; i < d->grid.regions->count; ++i) {
      auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[i]);
      for (QoTCvPoint* p : Points(r)) {
        const bool asked = r->accesses && r->accesses->count > 0 && (p->flags & 3) == 3;
        searched += asked;
        const QoTList* l = QoCvPointAccesses(p);
        seen += asked && l && l->count > 0;
      }
    }
    EXPECT_GT(searched, 20) << n << " threads";
    EXPECT_EQ(c.taken, searched) << n << " threads";
    // no asset of the main road made their lists: each point seen stored from what its worker
    // took (one seen by none is stored empty with the others)
    EXPECT_GT(seen, 20) << n << " threads";
    EXPECT_EQ(c.stored, seen) << n << " threads";
    EXPECT_GT(PointsInOneRun(d), 10) << n << " threads";
    grids.push_back(AllPoints(d));
    regions.push_back(RegionAccesses(d));
    last = d;
  }
  ExpectSameGrid(grids[1], grids[0], 0, "2 threads");
  ExpectSameGrid(grids[2], grids[0], 0, "4 threads");
  ExpectSameGrid(regions[1], regions[0], 0, "2 threads, regions");
  ExpectSameGrid(regions[2], regions[0], 0, "4 threads, regions");
  QoTCvDefinition* single = run("single", 2, {kSat1, kCbers});
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(QoCvLaneCounts().member, 0);
  EXPECT_EQ(QoCvLaneCounts().mainRoad, 0);
  QoCvSetThreadCount(0);
  const std::vector<Ivs> sat1 = AllPoints(last, Data(kSat1)), cbers = AllPoints(last, Data(kCbers));
  ExpectSameGrid(sat1, AllPoints(single, Data(kSat1)), 0, "Sat1");
  ExpectSameGrid(cbers, AllPoints(single, Data(kCbers)), 0, "Cbers2");
  ExpectSameGrid(grids[0], AllPoints(single), 0, "both");
  size_t seen = 0;
  for (const Ivs& p : sat1) seen += !p.empty();
  for (const Ivs& p : cbers) seen += !p.empty();
  EXPECT_GT(seen, 20u);
}

// The estimate of a computation's memory grows with the points, the objects searched and the
// days; the store a computed study holds is what its points' stores hold, within the estimate,
// and the estimate's share of each point's accesses to an object over a day within twice it.
// A computation whose estimate is more than the computer's memory is refused before anything
// changes, the reason naming the estimate, the sizes and the memory.
// The regions' searches of a plain asset refine their crossings by the quick interpolation of
// its table, and the points' screens copy the samples kept over the interval: every region
// searched for both satellites goes that road, no screen sample is interpolated again, and the
// grid and the regions are those of the search's own road and of screens interpolated from
// the tables (as over a longer interval), to the last bit.
TEST_F(CoverageWorld, QuickRegionsAndCopiedScreensGiveTheVeryAccessesOfTheSlowRoads) {
  QoCvSetThreadCount(2);
  auto run = [&](const std::string& name) {
    QoTCvDefinition* d = BandOfBoth(name, -40, 40, 6, 6 * 3600);
    EXPECT_NE(d, nullptr);
    QoErr e = 0;
    QoCvLaneCounts() = {};
    if (d) QoCvComputeAccesses((kCovSlot + "/" + name).c_str(), d, nullptr, e);
    EXPECT_EQ(e, 0u) << name;
    return d;
  };
  QoTCvDefinition* quick = run("quick");
  ASSERT_NE(quick, nullptr);
  const QoTCvLaneCount fast = QoCvLaneCounts();
  int64_t regions = 0;
  for (int32_t i = 0; i < quick->grid.regions->count; ++i)
    regions += (static_cast<QoTCvRegion*>(quick->grid.regions->entries[i])->flags & 3) == 3;
  EXPECT_GT(regions, 3);
  EXPECT_EQ(fast.quickRegions, 2 * regions);
  EXPECT_GT(fast.copied, 1000);
  EXPECT_EQ(fast.interpolated, 0);
  QoCvSetQuickRegionsForTest(false);
  QoCvSetKeptSamplesForTest(0);
  QoTCvDefinition* slow = run("slow");
  QoCvSetQuickRegionsForTest(true);
  QoCvSetKeptSamplesForTest(-1);
  QoCvSetThreadCount(0);
  ASSERT_NE(slow, nullptr);
  const QoTCvLaneCount plain = QoCvLaneCounts();
  EXPECT_EQ(plain.quickRegions, 0);
  EXPECT_EQ(plain.copied, 0);
  EXPECT_EQ(plain.interpolated, fast.copied);
  EXPECT_EQ(plain.sampled, fast.sampled);
  ExpectSameGrid(AllPoints(slow), AllPoints(quick), 0, "points");
  ExpectSameGrid(RegionAccesses(slow), RegionAccesses(quick), 0, "regions");
  size_t seen = 0;
  for (const Ivs& p : AllPoints(quick)) seen += !p.empty();
  EXPECT_GT(seen, 20u);
}

TEST_F(CoverageWorld, AComputationThatCannotFitInMemoryIsRefusedWithItsEstimate) {
  pyxtest::CapturePosts(false);
  QoErr err = 0;
  QoTCvDefinition* d = BandOfBoth("fits", -30, 30, 6, 86400);
  ASSERT_NE(d, nullptr);
  const std::string path = kCovSlot + "/fits";
  const QoTCvMemoryEstimate m = QoCvEstimateMemory(d);
  EXPECT_EQ(m.objects, 2);
  EXPECT_NEAR(m.days, 1, 1e-12);
  EXPECT_NEAR(m.points, 360.0 * 60 / 36, 60);  // a 6 degree band of 60 degrees
  d->interval->stop = d->interval->start + 2 * 86400;
  const QoTCvMemoryEstimate twice = QoCvEstimateMemory(d);
  d->interval->stop = d->interval->start + 86400;
  EXPECT_GT(twice.bytes, m.bytes);
  // computed, the points hold their accesses in the store alone: its bytes, each point's; as
  // their step functions alone, and (a second study) with each asset's intervals, which the
  // estimate gives more to
  QoTCvDefinition* held = BandOfBoth("held", -30, 30, 6, 86400);
  ASSERT_NE(held, nullptr);
  const std::string heldPath = kCovSlot + "/held";
  ASSERT_TRUE(QoCvHoldAssetIntervals(heldPath.c_str(), held, true, err));
  const QoTCvMemoryEstimate withAssets = QoCvEstimateMemory(held);
  EXPECT_GT(withAssets.perPad, m.perPad);
  for (const auto& [study, at, estimate] :
       {std::make_tuple(d, path, m), std::make_tuple(held, heldPath, withAssets)}) {
    const std::string what = at;
    QoCvComputeAccesses(at.c_str(), study, nullptr, err);
    ASSERT_EQ(err, 0u) << what;
    EXPECT_EQ(study->stepsOnly, study == d ? 1 : 0) << what;
    int64_t intervals = 0, expected = 0, sealed = 0;
    for (int32_t i = 0; i < study->grid.regions->count; ++i)
      for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(study->grid.regions->entries[i]))) {
        EXPECT_EQ(p->accesses, nullptr) << what;
        if (!p->store) continue;
        intervals += QoCvPointAccesses(p)->count;
        expected += p->storeSize;
        ++sealed;
      }
    EXPECT_GT(intervals, 100) << what;
    int64_t points = 0;
    EXPECT_EQ(QoCvRestStoreBytes(study, &points), expected) << what;
    EXPECT_EQ(points, sealed) << what;
    EXPECT_EQ(QoCvStoreBytes(study), expected) << what;
    // what the estimate gives a point's accesses to an object (of two) over a day (of one)
    // holds the store's bytes for each, with what the search holds beside them, and is less
    // than twice them
    const double perPad = static_cast<double>(expected) / (static_cast<double>(sealed) * 2 * 1);
    EXPECT_LT(perPad, estimate.perPad) << what;
    EXPECT_GT(2 * perPad, estimate.perPad) << what;
    EXPECT_LT(static_cast<double>(QoCvStoreBytes(study)), estimate.bytes) << what;
  }
  // a computer of half the estimate refuses the same study
  QoTCvDefinition* big = BandOfBoth("big", -30, 30, 6, 86400);
  ASSERT_NE(big, nullptr);
  const std::string bigPath = kCovSlot + "/big";
  QoCvSetMachineMemoryForTest(m.bytes / 2);
  const std::string reason = QoCvMemoryRefusal(big);
  pyxtest::Posts().clear();
  QoCvComputeAccesses(bigPath.c_str(), big, nullptr, err);
  QoCvSetMachineMemoryForTest(0);
  EXPECT_EQ(err, QO_CV_ERR_GRID_SIZE);
  EXPECT_EQ(big->grid.computedLevel, -1);
  EXPECT_EQ(big->state, static_cast<uint32_t>(QO_CV_NOTHING));
  EXPECT_TRUE(Temporaries().empty());
  char want[160];
  std::snprintf(want, sizeof want,
                "(%.0f points, 2 assets, 1 days), more than the %.0f MB of this computer", m.points,
                std::ceil(m.bytes / 2 / 1e6));
  EXPECT_NE(reason.find("the computation needs about "), std::string::npos) << reason;
  EXPECT_NE(reason.find(want), std::string::npos) << reason;
  EXPECT_TRUE(pyxtest::Posted(reason)) << reason;
  EXPECT_TRUE(QoCvMemoryRefusal(big).empty());
}

// PYX_JOBS sets the count when it is a whole number of at least one; anything else leaves
// the processors the process may run on, and a count set by the program comes before both.
TEST(CoverageThreads, PyxJobsIsFollowedWhenItIsACount) {
  unsetenv("PYX_JOBS");
  QoCvSetThreadCount(0);
  const int32_t cores = QoCvThreadCount();
  EXPECT_GE(cores, 1);
  const struct {
    const char* jobs;
    int32_t want;
  } cases[] = {{"3", 3},     {"1", 1},      {"0", cores}, {"-2", cores},
               {"x", cores}, {"3x", cores}, {"", cores}};
  for (const auto& c : cases) {
    setenv("PYX_JOBS", c.jobs, 1);
    EXPECT_EQ(QoCvThreadCount(), c.want) << "PYX_JOBS=\"" << c.jobs << "\"";
  }
  setenv("PYX_JOBS", "3", 1);
  QoCvSetThreadCount(2);
  EXPECT_EQ(QoCvThreadCount(), 2);
  QoCvSetThreadCount(0);
  unsetenv("PYX_JOBS");
}

// A study none of whose figures of merit reads which asset an access is of keeps each point's
// step function alone, in fewer bytes, the same to the byte on one thread and on four, with the
// same figures to the bit as the study kept with its assets' intervals. A figure of merit that
// counts accesses, defined after, has the grid computed again with them: the points then hold
// what the other study holds; so does one of access durations read from its file (counted as it
// is read, the grid computed again once it is in place). An asset left out of a grid of step
// functions clears it, to be
// computed again (with each asset's intervals, to park the one left out).
TEST_F(CoverageWorld, AStudyWhoseFiguresReadNoAssetKeepsStepFunctionsAlone) {
  QoErr err = 0;
  std::vector<QoTCvDefinition*> steps;
  for (int32_t n : {1, 4}) {
    QoCvSetThreadCount(n);
    const std::string name = "steps" + std::to_string(n);
    steps.push_back(BandOfBoth(name, -40, 40, 6, 6 * 3600));
    ASSERT_NE(steps.back(), nullptr);
    QoCvComputeAccesses((kCovSlot + "/" + name).c_str(), steps.back(), nullptr, err);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(steps.back()->stepsOnly, 1);
  }
  QoCvSetThreadCount(0);
  QoTCvDefinition* kept = BandOfBoth("kept", -40, 40, 6, 6 * 3600);
  const std::string keptPath = kCovSlot + "/kept";
  ASSERT_TRUE(QoCvHoldAssetIntervals(keptPath.c_str(), kept, true, err));
  QoCvComputeAccesses(keptPath.c_str(), kept, nullptr, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(kept->stepsOnly, 0);
  QoTCvDefinition* d = steps[0];
  const double from = d->interval->start, to = d->interval->stop;
  int64_t seen = 0;
  for (int32_t i = 0; i < d->grid.regions->count; ++i) {
    const std::vector<QoTCvPoint*>
        one = Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[i])),
        four = Points(static_cast<QoTCvRegion*>(steps[1]->grid.regions->entries[i])),
        held = Points(static_cast<QoTCvRegion*>(kept->grid.regions->entries[i]));
    ASSERT_EQ(one.size(), held.size());
    ASSERT_EQ(four.size(), held.size());
    for (size_t k = 0; k < one.size(); ++k) {
      const std::string what = "region " + std::to_string(i) + " point " + std::to_string(k);
      ASSERT_EQ(one[k]->storeSize, four[k]->storeSize) << what;
      if (one[k]->store) {
        EXPECT_EQ(std::memcmp(one[k]->store, four[k]->store, one[k]->storeSize), 0) << what;
      }
      EXPECT_EQ(one[k]->accesses, nullptr) << what;
      if (!one[k]->store) continue;
      EXPECT_FALSE(QoCvStoreHoldsAssets(one[k])) << what;
      EXPECT_TRUE(QoCvStoreHoldsAssets(held[k])) << what;
      seen += QoCvPointAccesses(held[k])->count > 0;
      ExpectSameFigures(held[k], one[k], from, to, what);
    }
  }
  EXPECT_GT(seen, 20);
  const int64_t stepBytes = QoCvRestStoreBytes(d), assetBytes = QoCvRestStoreBytes(kept);
  EXPECT_LT(stepBytes * 20, assetBytes * 19);
  EXPECT_GT(stepBytes * 2, assetBytes);
  // a figure of merit that counts the accesses: computed again with the assets' intervals
  const std::string path = kCovSlot + "/steps1", fom = path + "/FigureOfMerit/count";
  QoUtCreateInst((path + "/FigureOfMerit").c_str(), "count", err);
  ASSERT_EQ(err, 0u);
  auto* fm = reinterpret_cast<QoTFmDefinition*>(Data(fom));
  ASSERT_NE(fm, nullptr);
  QoFmSetType(fom.c_str(), fm, "NumberOfAccesses", nullptr, err);
  EXPECT_EQ(d->assetFoms, 1);
  EXPECT_EQ(d->stepsOnly, 0);
  EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE));
  ExpectSameGrid(AllPoints(d, Data(kSat1)), AllPoints(kept, Data(kSat1)), 0, "Sat1");
  ExpectSameGrid(AllPoints(d, Data(kCbers)), AllPoints(kept, Data(kCbers)), 0, "Cbers2");
  EXPECT_EQ(QoCvRestStoreBytes(d), assetBytes);
  QoFmSetType(fom.c_str(), fm, "RevisitTime", nullptr, err);
  EXPECT_EQ(d->assetFoms, 0);
  // read from its file onto a grid computed again as step functions: counted, and the grid
  // computed with the assets' intervals once the figure is in place
  QoFmSetType(fom.c_str(), fm, "AccessDuration", nullptr, err);
  const std::string dir = root + "/fom";
  std::filesystem::create_directories(dir);
  QoTDbSaveRequest save{fom.c_str(), dir.c_str(), 0, 0, 1, 0, 0};
  ExecFirst(fom.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), err);
  ASSERT_EQ(err, 0u);
  QoUtUnloadInst(fom.c_str(), err);
  EXPECT_EQ(d->assetFoms, 0);
  d->state = QO_CV_NOTHING;
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  EXPECT_EQ(d->stepsOnly, 1);
  QoUtCreateInst((path + "/FigureOfMerit").c_str(), "count", err);
  QoTLoadRequest load{fom.c_str(), dir.c_str(), 1, 0};
  ExecFirst(fom.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(d->assetFoms, 1);
  ExecFirst(fom.c_str(), QO_LOCAL, "LOADPP", 0, err);
  EXPECT_EQ(d->stepsOnly, 0);
  ExpectSameGrid(AllPoints(d, Data(kCbers)), AllPoints(kept, Data(kCbers)), 0, "Cbers2 again");
  // an asset left out of a grid of step functions
  QoTCvDefinition* out = steps[1];
  const std::string outPath = kCovSlot + "/steps4";
  QoCvDeactivateAsset(outPath.c_str(), out, Data(kCbers), err);
  EXPECT_EQ(out->grid.computedLevel, -1);
  EXPECT_EQ(out->state, static_cast<uint32_t>(QO_CV_NOTHING));
  EXPECT_EQ(QoCvRestStoreBytes(out), 0);
  QoCvComputeAccesses(outPath.c_str(), out, nullptr, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(out->stepsOnly, 0);
  ExpectSameGrid(AllPoints(out), AllPoints(kept, Data(kSat1)), 0, "Cbers2 left out");
}

TEST_F(CoverageWorld, AnAddedAssetAndAGrownIntervalEqualAFullComputation) {
  QoTCvDefinition* inc = MakeBand("inc", -20, 20, 6, 4 * 3600);
  QoTCvDefinition* full = MakeBand("full", -20, 20, 6, 4 * 3600);
  const std::string incPath = kCovSlot + "/inc", fullPath = kCovSlot + "/full";
  QoErr err = 0;
  QoCvAddAsset(incPath.c_str(), inc, Data(kSat1), err);
  // read asset by asset, and merged so at the points
  ASSERT_TRUE(QoCvHoldAssetIntervals(incPath.c_str(), inc, true, err));
  ASSERT_TRUE(QoCvHoldAssetIntervals(fullPath.c_str(), full, true, err));
  QoCvComputeAccesses(incPath.c_str(), inc, nullptr, err);
  ASSERT_EQ(err, 0u);
  const std::vector<Ivs> sat1Before = AllPoints(inc, Data(kSat1));
  // one more asset: only it is computed
  QoCvAddAsset(incPath.c_str(), inc, Data(kCbers), err);
  EXPECT_EQ(inc->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE | QO_CV_ASSETS_CHANGED));
  auto* added = QoCvFindAsset(incPath.c_str(), inc, Data(kCbers), err);
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added->status & QO_CV_ASSET_NEEDS, 0u);
  QoCvComputeAccesses(incPath.c_str(), inc, nullptr, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(added->status & QO_CV_ASSET_NEEDS, 0u);
  ExpectSameGrid(AllPoints(inc, Data(kSat1)), sat1Before, 0, "kept");
  QoCvAddAsset(fullPath.c_str(), full, Data(kSat1), err);
  QoCvAddAsset(fullPath.c_str(), full, Data(kCbers), err);
  QoCvComputeAccesses(fullPath.c_str(), full, nullptr, err);
  ASSERT_EQ(err, 0u);
  ExpectSameGrid(AllPoints(inc, Data(kCbers)), AllPoints(full, Data(kCbers)), 1e-6, "added");
  // grown by an hour at the end: only the hour, merged at the seam
  QoTCvTimePeriod grown{inc->interval->start, inc->interval->stop + 3600, nullptr, nullptr};
  const int32_t changed = QoCvSetCoverageInterval(incPath.c_str(), inc, &grown, err);
  EXPECT_EQ(changed, 1);
  EXPECT_NE(inc->state & QO_CV_INTERVAL_GREW, 0u);
  QoTCvComputeRange range{0, inc->grid.levelCount, nullptr};
  const double span[2] = {grown.stop - 3600, grown.stop};
  range.span = span;
  QoCvComputeAccesses(incPath.c_str(), inc, &range, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(inc->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE));
  full->interval->stop += 3600;
  QoCvClearAccesses(fullPath.c_str(), full, 0, err);
  QoCvComputeAccesses(fullPath.c_str(), full, nullptr, err);
  ExpectSameGrid(AllPoints(inc), AllPoints(full), 1e-3, "grown");
  // the same ends again: nothing changes
  QoTCvTimePeriod same{inc->interval->start, inc->interval->stop, nullptr, nullptr};
  EXPECT_EQ(QoCvSetCoverageInterval(incPath.c_str(), inc, &same, err), 0);
  EXPECT_EQ(inc->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE));
  // moved without overlap: a full recomputation is due
  QoTCvTimePeriod later{inc->interval->stop + 10, inc->interval->stop + 20, nullptr, nullptr};
  EXPECT_EQ(QoCvSetCoverageInterval(incPath.c_str(), inc, &later, err), 1);
  // a full recomputation is due; in manual update that clears what there was
  EXPECT_EQ(inc->state, static_cast<uint32_t>(QO_CV_NOTHING));
  EXPECT_EQ(static_cast<QoTCvRegion*>(inc->grid.regions->entries[0])->accesses, nullptr);
}

TEST_F(CoverageWorld, ShrinkingTheIntervalTrimsPointsRegionsAndParkedAccesses) {
  QoTCvDefinition* d = MakeBand("cov", -20, 20, 6, 6 * 3600);
  const std::string path = kCovSlot + "/cov";
  QoErr err = 0;
  QoCvAddAsset(path.c_str(), d, Data(kSat1), err);
  QoCvAddAsset(path.c_str(), d, Data(kCbers), err);
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  QoCvDeactivateAsset(path.c_str(), d, Data(kCbers), err);
  const double cut0 = d->interval->start + 3600, cut1 = d->interval->start + 2 * 3600;
  QoTCvTimePeriod inner{cut0, cut1, nullptr, nullptr};
  QoCvSetCoverageInterval(path.c_str(), d, &inner, err);
  auto within = [&](const QoTList* l) {
    for (const auto& iv : Of(l)) {
      EXPECT_GE(iv.first, cut0);
      EXPECT_LE(iv.second, cut1);
    }
  };
  for (int32_t i = 0; i < d->grid.regions->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[i]);
    within(r->accesses);
    for (QoTCvPoint* p : Points(r)) within(QoCvPointAccesses(p));
  }
  auto* c = QoCvFindAsset(path.c_str(), d, Data(kCbers), err);
  ASSERT_NE(c, nullptr);
  within(c->parked);
}

// The asset list as the pages apply it, on a grid of step functions in automatic update: an
// asset left out has the grid computed again at once, the accesses those of the other asset
// alone (as a grid of that asset computes them); taken back, those of both. An asset unloaded
// from the scenario has it computed again without it.
TEST_F(CoverageWorld, AnAssetListAppliedToAStepFunctionGridComputesItAgain) {
  QoErr err = 0;
  QoTCvDefinition* d = BandOfBoth("paged", -30, 30, 6, 4 * 3600);
  QoTCvDefinition* one = MakeBand("one", -30, 30, 6, 4 * 3600);
  ASSERT_TRUE(d && one);
  const std::string path = kCovSlot + "/paged", onePath = kCovSlot + "/one";
  QoCvAddAsset(onePath.c_str(), one, Data(kSat1), err);
  for (const auto& [def, at] : {std::make_pair(d, path), std::make_pair(one, onePath)}) {
    QoCvComputeAccesses(at.c_str(), def, nullptr, err);
    ASSERT_EQ(err, 0u) << at;
  }
  ASSERT_EQ(d->stepsOnly, 1);
  const std::vector<Ivs> both = AllPoints(d);
  d->updateMode = 1;
  const auto apply = [&](bool cbersActive) {
    auto* list = reinterpret_cast<QoTList*>(
        QoCvGetAssetList(path.c_str(), reinterpret_cast<QoWord>(d), 0, err));
    ASSERT_NE(list, nullptr);
    for (int32_t i = 0; i < list->count; ++i) {
      auto* a = static_cast<QoTCvAsset*>(list->entries[i]);
      if (a->object != Data(kCbers)) continue;
      if (cbersActive)
        a->status |= QO_CV_ASSET_ACTIVE;
      else
        a->status &= ~QO_CV_ASSET_ACTIVE;
    }
    EXPECT_EQ(QoCvApplyAssetList(path.c_str(), d, list, err), 1);
    QoErr e = 0;
    QoUtListDelete(list, e);
    EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE));
    EXPECT_EQ(d->grid.computedLevel, d->grid.levelCount);
  };
  apply(false);
  ExpectSameGrid(AllPoints(d), AllPoints(one), 0, "Cbers2 left out");
  apply(true);
  ExpectSameGrid(AllPoints(d), both, 0, "Cbers2 taken back");
  size_t more = 0;
  const std::vector<Ivs> alone = AllPoints(one);
  for (size_t k = 0; k < both.size(); ++k) more += both[k].size() > alone[k].size();
  EXPECT_GT(more, 20u);
  // computed again as step functions, then the asset unloaded: computed again without it
  QoCvClearAccesses(path.c_str(), d, 0, err);
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  ASSERT_EQ(d->stepsOnly, 1);
  QoUtUnloadInst(kCbers.c_str(), err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(d->assets->count, 1);
  EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE));
  EXPECT_EQ(d->grid.computedLevel, d->grid.levelCount);
  EXPECT_TRUE(Temporaries().empty());
  ExpectSameGrid(AllPoints(d), alone, 0, "Cbers2 unloaded");
}

// A grid of step functions holds each asset's first start and last stop exactly, as computed
// over its interval. Its interval shrunk, it is computed again over the new one in automatic
// update: each point's store is then the one a definition computed over that interval holds, to
// the byte. In manual update it is to be computed: cleared, nothing left to answer from.
TEST_F(CoverageWorld, AStepFunctionGridShrunkIsComputedAsOverItsNewInterval) {
  QoErr err = 0;
  QoTCvDefinition* shrunk = BandOfBoth("shrunk", -40, 40, 6, 6 * 3600);
  QoTCvDefinition* manual = BandOfBoth("manual", -40, 40, 6, 6 * 3600);
  QoTCvDefinition* fresh = BandOfBoth("fresh", -40, 40, 6, 6 * 3600);
  ASSERT_TRUE(shrunk && manual && fresh);
  const std::string shrunkPath = kCovSlot + "/shrunk", manualPath = kCovSlot + "/manual",
                    freshPath = kCovSlot + "/fresh";
  const double cut0 = shrunk->interval->start + 3600 + 0.25, cut1 = cut0 + 3 * 3600;
  for (const auto& [d, at] :
       {std::make_pair(shrunk, shrunkPath), std::make_pair(manual, manualPath)}) {
    QoCvComputeAccesses(at.c_str(), d, nullptr, err);
    ASSERT_EQ(err, 0u) << at;
    ASSERT_EQ(d->stepsOnly, 1) << at;
  }
  shrunk->updateMode = 1;
  QoTCvTimePeriod inner{cut0, cut1, nullptr, nullptr};
  EXPECT_EQ(QoCvSetCoverageInterval(shrunkPath.c_str(), shrunk, &inner, err), 1);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(shrunk->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE));
  EXPECT_EQ(shrunk->stepsOnly, 1);
  EXPECT_EQ(QoCvSetCoverageInterval(manualPath.c_str(), manual, &inner, err), 1);
  EXPECT_EQ(manual->state, static_cast<uint32_t>(QO_CV_NOTHING));
  EXPECT_EQ(manual->grid.computedLevel, -1);
  EXPECT_EQ(QoCvRestStoreBytes(manual), 0);
  fresh->interval->start = cut0, fresh->interval->stop = cut1;
  QoCvComputeAccesses(freshPath.c_str(), fresh, nullptr, err);
  ASSERT_EQ(err, 0u);
  int64_t both = 0;
  for (int32_t i = 0; i < fresh->grid.regions->count; ++i) {
    const std::vector<QoTCvPoint*> got = Points(
                                       static_cast<QoTCvRegion*>(shrunk->grid.regions->entries[i])),
                                   want = Points(
                                       static_cast<QoTCvRegion*>(fresh->grid.regions->entries[i]));
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
      const std::string what = "region " + std::to_string(i) + " point " + std::to_string(k);
      ASSERT_EQ(got[k]->storeSize, want[k]->storeSize) << what;
      if (!want[k]->store) continue;
      EXPECT_EQ(std::memcmp(got[k]->store, want[k]->store, want[k]->storeSize), 0) << what;
      ExpectSameFigures(got[k], want[k], cut0, cut1, what);
      both += QoCvPointAccesses(want[k])->count > 1;
    }
  }
  EXPECT_GT(both, 20);
}

TEST_F(CoverageWorld, CancelInLevelTwoKeepsLevelsZeroAndOne) {
  QoTCvDefinition* d = MakeBand("cov", -10, 10, 2, 2 * 3600);
  ASSERT_EQ(d->grid.levelCount, 2);
  const std::string path = kCovSlot + "/cov";
  QoErr err = 0;
  QoCvAddAsset(path.c_str(), d, Data(kSat1), err);
  // cancel at the first update that reports level 2
  pcttest::Install();
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  int at = 0;
  for (size_t i = 0; i < pcttest::Rec().updates.size(); ++i)
    if (pcttest::Rec().updates[i].message == "Traversing grid level 2")
      at = static_cast<int>(i) + 2;
  ASSERT_GT(at, 0);
  QoCvClearAccesses(path.c_str(), d, 0, err);
  pcttest::Install(at);
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_PCT_CANCELLED));
  EXPECT_EQ(d->grid.computedLevel, 1);
  EXPECT_NE(d->state & QO_CV_CANCELLED, 0u);
  EXPECT_EQ(d->state & QO_CV_UP_TO_DATE, 0u);
  EXPECT_TRUE(Temporaries().empty());
  int level1 = 0, level2 = 0;
  for (int32_t i = 0; i < d->grid.regions->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[i]);
    int32_t kind = 0;
    for (int L : {1, 2})
      if (QoTList* items = QoCvLevelItems(r, L, &kind, err))
        for (int32_t k = 0; k < items->count; ++k)
          (L == 1 ? level1 : level2) +=
              QoCvPointAccesses(static_cast<QoTCvPoint*>(items->entries[k])) != nullptr;
  }
  EXPECT_GT(level1, 0);
  EXPECT_EQ(level2, 0);
}

TEST_F(CoverageWorld, ASeedWithoutAnObjectFailsAndLeavesNothing) {
  QoTCvDefinition* d = MakeBand("cov", -10, 10, 6, 3600);
  const std::string path = kCovSlot + "/cov";
  QoErr err = 0;
  QoCvAddAsset(path.c_str(), d, Data(kSat1), err);
  // a satellite answers no MovablePath
  EXPECT_EQ(QoCvSetSeed(path.c_str(), d, Data(kCbers), err), 1);
  EXPECT_NE(d->state & QO_CV_PTDEFN_CHANGED, 0u);
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_CV_ERR_MOVABLE));
  EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_NOTHING));
  EXPECT_TRUE(Temporaries().empty());
  EXPECT_TRUE(pyxtest::Posted("cannot be found"));
  EXPECT_EQ(QoCvSetSeed(path.c_str(), d, Data(kCbers), err), 0);  // the same seed again
}

TEST_F(CoverageWorld, ASeedFacilityBelowTheHorizonIsCopiedAndSeesRegionsAsLow) {
  const std::string fac = std::string(kScen) + "/Facility/Canberra";
  QoTIvMinMax mm{-5 * kDeg, 0, 1, 0};
  QoTIvConstraintEdit edit{"ElevationAngle", &mm, 0};
  QoErr err = 0;
  const char* los = "LineOfSight";
  ExecFirst(fac.c_str(), QO_LOCAL, "DelConstraint", reinterpret_cast<QoWord>(&los), err);
  ExecFirst(fac.c_str(), QO_LOCAL, "AddConstraint", reinterpret_cast<QoWord>(&edit), err);
  ASSERT_EQ(err, 0u);
  QoTCvDefinition* d = MakeBand("cov", -40, -20, 6, 6 * 3600);
  const std::string path = kCovSlot + "/cov";
  QoCvAddAsset(path.c_str(), d, Data(kSat1), err);
  ASSERT_EQ(QoCvSetSeed(path.c_str(), d, Data(fac), err), 1);
  EXPECT_STREQ(d->ptDefnClass, "Facility");
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  EXPECT_TRUE(Exists(fac));  // the user's object kept its name
  EXPECT_TRUE(Temporaries().empty());
  // a point's accesses are those of a facility with the seed's constraint at the point
  const std::string probe = std::string(kScen) + "/Facility/probe";
  QoUtCreateInst((std::string(kScen) + "/Facility").c_str(), "probe", err);
  ExecFirst(probe.c_str(), QO_LOCAL, "DelConstraint", reinterpret_cast<QoWord>(&los), err);
  ExecFirst(probe.c_str(), QO_LOCAL, "AddConstraint", reinterpret_cast<QoWord>(&edit), err);
  int checked = 0, longer = 0;
  for (int32_t i = 0; i < d->grid.regions->count && checked < 8; i += 3) {
    auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[i]);
    QoTCvPoint* p = Points(r)[4];
    const double pos[3] = {p->latitude, p->longitude, 0};
    ExecFirst(probe.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(pos), err);
    QoTList* w = nullptr;
    QoCvAddAccess(&w, d->interval->start, d->interval->stop, 0, err);
    QoTCvComputeRequest req{probe.c_str(), 1, 1, 1, w, 1, nullptr, nullptr};
    auto* got = reinterpret_cast<QoTList*>(
        ExecFirst(kSat1.c_str(), QO_LOCAL, "ComputeCoverage", reinterpret_cast<QoWord>(&req), err));
    ExpectSame(Of(QoCvPointAccesses(p)), Of(got), 1e-3, "seeded point");
    const Ivs at0 = Direct(kSat1, d, p->latitude, p->longitude);
    double a = 0, b = 0;
    for (const auto& iv : Of(QoCvPointAccesses(p))) a += iv.second - iv.first;
    for (const auto& iv : at0) b += iv.second - iv.first;
    longer += a > b + 1;
    QoUtListDelete(got, err);
    QoUtListDelete(req.constraintCache, err);
    QoUtListDelete(w, err);
    ++checked;
  }
  EXPECT_GT(checked, 3);
  (void)longer;
  // the temporaries: the facility's copy beside it, and an area target that sees as low
  QoCvMakeTempObjects(path.c_str(), d, 1, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(std::string(d->tempPointPath), std::string(kScen) + "/Facility/CanberraxxcOvTeMp");
  EXPECT_TRUE(QoCvIsTempObject(Data(d->tempPointPath)));
  EXPECT_FALSE(QoCvIsTempObject(Data(fac)));
  ASSERT_NE(d->tempAreaPath, nullptr);
  auto* el = reinterpret_cast<QoTIvObjConstraint*>(ExecFirst(
      d->tempAreaPath, QO_LOCAL, "GetConstraint", reinterpret_cast<QoWord>("ElevationAngle"), err));
  ASSERT_NE(el, nullptr);
  auto* lim = static_cast<QoTIvMinMax*>(el->value);
  EXPECT_NEAR(lim->min, -5 * kDeg, 1e-12);
  EXPECT_EQ(ExecFirst(d->tempAreaPath, QO_LOCAL, "GetConstraint",
                      reinterpret_cast<QoWord>("LineOfSight"), err),
            0);
  const std::string copy = d->tempPointPath, area = d->tempAreaPath;
  QoCvRemoveTempObjects(path.c_str(), d, err);
  EXPECT_FALSE(Exists(copy));
  EXPECT_FALSE(Exists(area));
  EXPECT_TRUE(Exists(fac));
}

TEST_F(CoverageWorld, UnloadingTheScenarioPutsTheDefinitionInModeFour) {
  QoTCvDefinition* d = MakeBand("cov", -10, 10, 6, 3600);
  const std::string path = kCovSlot + "/cov";
  QoErr err = 0;
  d->updateMode = 1;
  QoCvAddAsset(path.c_str(), d, Data(kSat1), err);
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  // the satellite going away removes the asset
  QoUtUnloadInst(kCbers.c_str(), err);
  QoUtUnloadInst(kSat1.c_str(), err);
  EXPECT_EQ(d->assets->count, 0);
  QoTRefNotify rn{QO_REF_UNLOAD, 0, Data(kScen)};
  ExecFirst(path.c_str(), QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&rn), err);
  EXPECT_EQ(d->updateMode, 4);
}

}  // namespace
