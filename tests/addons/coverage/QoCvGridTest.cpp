// The grid engine and the grid classes: level choice, band and cell division, refinement,
// cell areas against independent references, traversals and their mode tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "CoverageTestGrid.h"
#include "astro/bodies/QoAsCbArea.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "support/PyxTestPosts.h"

namespace {

using namespace cvtest;

TEST(QoCvChooseLevels, RoundsTheRegionSizeToAPowerOfThree) {
  const struct {
    double res, size, wantSize;
    int32_t wantLevels;
  } cases[] = {
      {6, 20, 18, 1},  {1, 20, 27, 3},  {0.1, 20, 2.7, 3},
      {20, 20, 20, 0}, {25, 20, 25, 0}, {6, 10, 6, 0},
  };
  for (const auto& c : cases) {
    double size = c.size * kDeg;
    int32_t levels = -7;
    QoErr err = 0;
    QoCvChooseLevels(c.res * kDeg, 3, &size, &levels, err);
    EXPECT_EQ(err, 0u) << c.res;
    EXPECT_NEAR(size / kDeg, c.wantSize, 1e-9) << c.res;
    EXPECT_EQ(levels, c.wantLevels) << c.res;
  }
  // a resolution the search could never end on is refused
  for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    double size = 20 * kDeg;
    int32_t levels = 0;
    QoErr err = 0;
    QoCvChooseLevels(bad, 3, &size, &levels, err);
    EXPECT_EQ(err, static_cast<QoErr>(QO_CV_ERR_ARG)) << bad;
  }
}

TEST(QoCvBandEdges, AShortSpanStillHasTwoEdges) {
  const struct {
    double a, b, step;
    int32_t count;
  } cases[] = {{0, 1, 6, 2}, {0, 10, 6, 3}, {-81, 81, 18, 10}, {0, 2.9, 6, 2}};
  for (const auto& c : cases) {
    double* edges = nullptr;
    int32_t n = 0;
    QoErr err = 0;
    QoCvLatBandEdges(c.a, c.b, c.step, &edges, &n, err);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(n, c.count) << c.a << " " << c.b;
    EXPECT_DOUBLE_EQ(edges[0], c.a);
    EXPECT_DOUBLE_EQ(edges[n - 1], c.b);
    QoMMemFree(edges, err);
  }
  // a band at a pole still has one cell instead of none
  double* edges = nullptr;
  int32_t n = 0;
  QoErr err = 0;
  QoCvLonCellEdges(kPi / 2, 0, 2 * kPi, 1, 6 * kDeg, &edges, &n, err);
  EXPECT_EQ(n, 2);
  QoMMemFree(edges, err);
}

TEST(QoCvGrid, DefaultGridHasNinePointsPerRegionThenEightyOne) {
  Registries reg;
  Grid g("Global");
  ASSERT_EQ(g.Build(), 0u);
  EXPECT_EQ(g.d.grid.levelCount, 1);
  EXPECT_NEAR(g.d.grid.regionLatSize / kDeg, 18, 1e-9);
  // a band cell, not a cap
  QoTCvRegion* cell = nullptr;
  for (int32_t i = 0; i < g.d.grid.regions->count && !cell; ++i)
    if (g.Region(i)->cornerCount == 4 && std::fabs(g.Region(i)->centreLat) < 0.2)
      cell = g.Region(i);
  ASSERT_NE(cell, nullptr);
  std::vector<QoTCvPoint*> pts = Points(cell);
  ASSERT_EQ(pts.size(), 9u);
  EXPECT_NEAR((pts[3]->latitude - pts[0]->latitude) / kDeg, 6, 1e-9);
  QoErr err = 0;
  QoCvRefineGrid(nullptr, &g.d, err);
  ASSERT_EQ(err, 0u);
  pts = Points(cell);
  ASSERT_EQ(pts.size(), 81u);
  for (QoTCvPoint* p : pts) EXPECT_NEAR(p->halfHeight / kDeg, 1, 1e-9);  // finest level's half size
  // the cell's points tile it: their areas sum to the cell's own
  double sum = 0;
  for (QoTCvPoint* p : pts) sum += p->area;
  EXPECT_NEAR(sum / cell->area, 1, 1e-12);
  EXPECT_NEAR(
      sum / QoAsCbRectArea(g.d.body, cell->minLat, cell->maxLat, cell->minLon, cell->maxLon, 0), 1,
      1e-9);
}

TEST(QoCvGrid, GlobalAreasSumToTheBodysSurface) {
  Registries reg;
  QoErr err = 0;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  QoTAsCentBody* sphere = QoAsCbCopy(earth, err);
  ASSERT_NE(sphere, nullptr);
  // an oblate body of no flattening
  const double R = QoAsCbGetRefDistance(sphere, err);
  sphere->ShapeParams[0] = sphere->ShapeParams[1] = sphere->MinRadius = R;
  sphere->ShapeParams[2] = 0;
  ASSERT_NEAR(QoAsCbRadiusDetic(sphere, kPi / 2, 0, err), R, 1e-6);
  for (double res : {6.0, 2.0, 1.0}) {
    Grid s("Global", res, sphere);
    ASSERT_EQ(s.Build(), 0u);
    EXPECT_NEAR(s.d.grid.totalArea / (4 * kPi * R * R), 1, 1e-9) << res;
    EXPECT_NEAR(s.PointArea() / (4 * kPi * R * R), 1, 1e-9) << res;
    Grid w("Global", res, earth);
    ASSERT_EQ(w.Build(), 0u);
    EXPECT_NEAR(w.d.grid.totalArea / 5.100656e14, 1, 1e-4) << res;
    // every point has a cell, the pole points too
    double zero = 0;
    QoCvWalkPoints(
        HUGE_VAL, w.d.grid.regions, 10,
        [](double, void* item, void* data, QoErr& e) {
          e = 0;
          if (!(static_cast<QoTCvPoint*>(item)->area > 0)) *static_cast<double*>(data) += 1;
        },
        &zero, err);
    EXPECT_EQ(zero, 0) << res;
  }
  QoAsCbFree(sphere, err);
}

TEST(QoAsCbRectArea, EqualsTheRhumbPolygonAreaOfGeographicLib) {
  const double table[][5] = {
#include "QoCvAreaReference.inc"
  };
  QoErr err = 0;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  for (const auto& r : table) {
    const double a = QoAsCbRectArea(earth, r[0] * kDeg, r[1] * kDeg, r[2] * kDeg, r[3] * kDeg, 0);
    EXPECT_NEAR(a / r[4], 1, 1e-9) << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
  }
  EXPECT_EQ(QoAsCbRectArea(nullptr, 0, 1, 0, 1, 0), 0.0);
}

struct LineCase {
  double minLat, maxLat, lon;
  std::vector<double> south, north;  // latitudes of each strip's points (degrees)
  int32_t southCorners, northCorners;
};

TEST(QoCvGridClasses, LongitudeLineStripsAndPoints) {
  Registries reg;
  const LineCase cases[] = {
      {-90, 90, 0, {}, {}, 3, 3},
      {-10, 20, -30, {-10, -4}, {2, 8, 14, 20}, 4, 4},
      {10, 30, 0, {10, 10 + 20.0 / 3, 10 + 40.0 / 3, 30}, {}, 4, 0},
  };
  for (const LineCase& c : cases) {
    Grid g("LongitudeLine");
    auto* rec = static_cast<QoTCvLonLine*>(g.d.gridClassRec);
    rec->minLat = c.minLat * kDeg;
    rec->maxLat = c.maxLat * kDeg;
    rec->lon = c.lon * kDeg;
    ASSERT_EQ(g.Build(), 0u);
    EXPECT_NEAR(rec->lon, QoCvReduce2Pi(c.lon * kDeg), 1e-12);
    const int32_t strips = c.north.empty() && c.minLat >= 0 ? 1 : 2;
    ASSERT_EQ(g.d.grid.regions->count, strips) << c.minLat;
    std::vector<double> lats[2];
    for (int32_t s = 0; s < strips; ++s)
      for (QoTCvPoint* p : Points(g.Region(s))) {
        lats[s].push_back(p->latitude / kDeg);
        EXPECT_NEAR(p->longitude, rec->lon, 1e-12);
      }
    if (c.minLat == -90) {
      ASSERT_EQ(lats[0].size(), 16u);
      ASSERT_EQ(lats[1].size(), 15u);
      EXPECT_NEAR(lats[0].back(), 0, 1e-9);  // 0 belongs to the southern strip only
      EXPECT_NEAR(lats[1].front(), 6, 1e-9);
      EXPECT_NEAR(lats[1].back(), 90, 1e-9);
    } else {
      ASSERT_EQ(lats[0].size(), c.south.size());
      for (size_t i = 0; i < c.south.size(); ++i) EXPECT_NEAR(lats[0][i], c.south[i], 1e-9);
      ASSERT_EQ(lats[1].size(), c.north.size());
      for (size_t i = 0; i < c.north.size(); ++i) EXPECT_NEAR(lats[1][i], c.north[i], 1e-9);
    }
    EXPECT_EQ(g.Region(0)->cornerCount, c.southCorners);
    if (strips == 2) {
      EXPECT_EQ(g.Region(1)->cornerCount, c.northCorners);
    }
  }
}

TEST(QoCvGridClasses, LongitudeLineWhoseEndsMeetIsRefused) {
  Registries reg;
  Grid g("LongitudeLine");
  auto* rec = static_cast<QoTCvLonLine*>(g.d.gridClassRec);
  rec->minLat = rec->maxLat = 10 * kDeg;
  EXPECT_EQ(g.Build(), static_cast<QoErr>(QO_CV_ERR_ARG));  // ends, instead of never
  rec->maxLat = 10 * kDeg + 5e-6;
  EXPECT_EQ(g.Build(), static_cast<QoErr>(QO_CV_ERR_ARG));
}

TEST(QoCvGridClasses, LatitudeBoundsNarrowerThanARegion) {
  Registries reg;
  Grid g("LatitudeBounds");
  auto* rec = static_cast<QoTCvLatBounds*>(g.d.gridClassRec);
  rec->minLat = 10 * kDeg;
  rec->maxLat = 20 * kDeg;
  ASSERT_EQ(g.Build(), 0u);
  EXPECT_EQ(g.d.grid.levelCount, 0);
  EXPECT_NEAR(g.d.grid.regionLatSize / kDeg, 5, 1e-9);  // two 5-degree bands
  std::vector<double> bands;
  for (int32_t i = 0; i < g.d.grid.regions->count; ++i) {
    const double lo = g.Region(i)->minLat / kDeg;
    if (bands.empty() || std::fabs(bands.back() - lo) > 1e-9) bands.push_back(lo);
    EXPECT_NEAR(g.Region(i)->maxLat / kDeg - lo, 5, 1e-9);
  }
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_NEAR(bands[0], 10, 1e-9);
  EXPECT_NEAR(bands[1], 15, 1e-9);
  EXPECT_EQ(g.PointCount(), 0);  // no level: the regions are what is computed
}

TEST(QoCvGrid, RegistryLookupIsCaseBlindByNameOrLabel) {
  Registries reg;
  QoErr err = 0;
  for (const char* key : {"latitude bounds", "LATITUDEBOUNDS", "Latitude Bounds"}) {
    QoTCvGridClass* c = QoCvCopyGridClass(key, err);
    ASSERT_NE(c, nullptr) << key;
    EXPECT_STREQ(c->name, "LatitudeBounds");
    QoCvFreeGridClassCopy(c, err);
  }
  EXPECT_EQ(QoCvCopyGridClass("latitude", err), nullptr);
  QoTCvGridClass* first = QoCvDefaultGridClass(err);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "Global");
  QoCvFreeGridClassCopy(first, err);
  // registering again replaces the flags and callbacks only
  QoCvRegisterPtDefnClass("Target", 1, 0, err);
  QoTList* pts = QoCvGetPtDefnClassList(err);
  EXPECT_EQ(pts->count, 4);
  EXPECT_EQ(QoCvPtDefnSeedRequired("Target", err), 1);
  QoCvPtDefnSeedRequired("Nope", err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_CV_ERR_PTDEFN));
  QoCvRegisterGridClass("global", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        "Whole", err);
  EXPECT_EQ(QoCvGetGridClassList(err)->count, 4);
  QoTCvGridClass* g = QoCvCopyGridClass("whole", err);
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->name, "Global");
  QoCvFreeGridClassCopy(g, err);
  EXPECT_EQ(QoCvIsAssetClass("Satellite"), 1);
  EXPECT_EQ(QoCvIsAssetClass("Facility"), 0);
}

// Marks each visited item in a set.
void Collect(double, void* item, void* data, QoErr& err) {
  err = 0;
  static_cast<std::vector<void*>*>(data)->push_back(item);
}

TEST(QoCvGrid, PointWalkModesFollowTheRegionsAccessesFirst) {
  Registries reg;
  Grid g("LatitudeBounds");
  auto* rec = static_cast<QoTCvLatBounds*>(g.d.gridClassRec);
  rec->minLat = 0;
  rec->maxLat = 18 * kDeg;
  ASSERT_EQ(g.Build(), 0u);
  ASSERT_GE(g.d.grid.regions->count, 2);
  QoErr err = 0;
  QoTCvRegion* seen = g.Region(0);
  QoTCvRegion* empty = g.Region(1);
  QoCvAddAccess(&seen->accesses, 100, 200, 1, err);
  empty->accesses = QoCvNewAccessList(err);  // computed and never seen
  std::vector<QoTCvPoint*> sp = Points(seen), ep = Points(empty);
  ASSERT_EQ(sp.size(), 9u);
  for (QoTCvPoint* p : sp) p->accesses = QoCvNewAccessList(err);
  for (QoTCvPoint* p : ep) p->accesses = QoCvNewAccessList(err);
  QoCvAddAccess(&sp[0]->accesses, 100, 150, 1, err);
  QoCvAddAccess(&sp[1]->accesses, 160, 200, 1, err);
  const struct {
    int32_t mode;
    double t;
    size_t seenVisits, emptyVisits;
  } cases[] = {
      {0, 0, 2, 0},   {1, 120, 1, 0}, {1, 155, 0, 0}, {2, 150, 1, 0},
      {4, 120, 8, 0}, {5, 120, 1, 0}, {6, 0, 7, 9},   {9, 0, 9, 0},
  };
  for (const auto& c : cases) {
    std::vector<void*> got;
    QoCvWalkPointsAt(c.t, c.mode, g.d.grid.regions, 5, Collect, &got, err);
    size_t inSeen = 0, inEmpty = 0;
    for (void* v : got) {
      inSeen += std::count(sp.begin(), sp.end(), v);
      inEmpty += std::count(ep.begin(), ep.end(), v);
    }
    EXPECT_EQ(inSeen, c.seenVisits) << "mode " << c.mode << " at " << c.t;
    EXPECT_EQ(inEmpty, c.emptyVisits) << "mode " << c.mode << " at " << c.t;
  }
  // a region without an access list is never walked
  std::vector<void*> got;
  QoCvWalkRegionsAt(0, 9, g.d.grid.regions, 5, Collect, &got, err);
  EXPECT_EQ(got.size(), 0u);  // regions with lists are not visited themselves in other modes
  got.clear();
  QoCvWalkRegionsAt(150, 1, g.d.grid.regions, 5, Collect, &got, err);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], seen);
  QoCvWalkPoints(0, nullptr, 1, Collect, &got, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_CV_ERR_ARG));
}

TEST(QoCvGrid, ClearingAccessesFromLevelZeroOrTwo) {
  Registries reg;
  Grid g("Global", 2);
  ASSERT_EQ(g.Build(), 0u);
  ASSERT_EQ(g.d.grid.levelCount, 2);
  QoErr err = 0;
  g.d.grid.computedLevel = 2;
  QoTCvRegion* r = g.Region(5);
  QoCvAddAccess(&r->accesses, 0, 10, 1, err);
  std::vector<QoTCvPoint*> pts = Points(r);
  for (QoTCvPoint* p : pts) QoCvAddAccess(&p->accesses, 0, 5, 1, err);
  g.d.state = QO_CV_UP_TO_DATE | QO_CV_ASSETS_CHANGED;
  QoCvClearAccesses(nullptr, &g.d, 2, err);
  EXPECT_EQ(g.d.state, static_cast<uint32_t>(QO_CV_ASSETS_CHANGED));
  EXPECT_EQ(g.d.grid.computedLevel, 1);
  EXPECT_NE(r->accesses, nullptr);
  size_t kept = 0;
  for (QoTCvPoint* p : Points(r)) kept += p->accesses != nullptr;
  EXPECT_EQ(kept, 9u);  // level 1 points keep theirs
  QoCvClearAccesses(nullptr, &g.d, 0, err);
  EXPECT_EQ(g.d.state, static_cast<uint32_t>(QO_CV_NOTHING));
  EXPECT_EQ(r->accesses, nullptr);
  EXPECT_EQ(g.d.grid.computedLevel, -1);
}

TEST(QoCvGrid, ApplyToEntryFindsTheAssetOfTheKeyAndCallsBack) {
  QoErr err = 0;
  QoTList* assets = QoCvNewAssetList(err);
  for (QoWord object : {QoWord{0x100}, QoWord{0x200}, QoWord{0x300}})
    QoUtListAddEntry(QoCvNewAsset(object, "x", QO_CV_ASSET_ACTIVE, err), assets, err);
  struct Seen {
    int calls = 0;
    double time = 0;
    void* item = nullptr;
  } seen;
  auto note = [](double t, void* item, void* data, QoErr& e) {
    e = 0;
    auto* s = static_cast<Seen*>(data);
    ++s->calls;
    s->time = t;
    s->item = item;
  };
  const QoWord key[2] = {0x200, QO_CV_ASSET_ACTIVE};
  void* found = QoCvApplyToEntry(key, assets, 42.5, note, &seen, err);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(static_cast<QoTCvAsset*>(found)->object, QoWord{0x200});
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.time, 42.5);
  EXPECT_EQ(seen.item, found);
  // without a callback the entry is only found; a key no entry has finds nothing
  EXPECT_EQ(QoCvApplyToEntry(key, assets, 0, nullptr, nullptr, err), found);
  const QoWord missing[2] = {0x250, 0};
  EXPECT_EQ(QoCvApplyToEntry(missing, assets, 1, note, &seen, err), nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(QoCvApplyToEntry(key, nullptr, 0, note, &seen, err), nullptr);
  EXPECT_EQ(err, static_cast<QoErr>(QO_CV_ERR_ARG));
  QoUtListDelete(assets, err);
}

TEST(QoCvGrid, StatusBitsComeFromTheWholeWord) {
  QoTCvDefinition d{};
  uint32_t all = 0;
  for (int i = 0; i < 32; ++i) {
    const uint32_t bit = QoCvGetStatusBit(&d);
    EXPECT_EQ(bit, 1u << i);
    all |= bit;
  }
  EXPECT_EQ(all, 0xFFFFFFFFu);
  EXPECT_EQ(QoCvGetStatusBit(&d), 0u);  // past the word: none, and the caller posts
  EXPECT_EQ(QoCvReturnStatusBit(&d, 4), 0xFFFFFFFBu);
  EXPECT_EQ(QoCvReturnStatusBit(&d, 4), 4u);  // not taken: answered as it is
  EXPECT_EQ(QoCvGetStatusBit(&d), 4u);
}

}  // namespace

namespace {

// The LATLON resolution lays rows of equal latitude steps; along a row the longitude step
// widens as one over the cosine of the latitude of the row's region band, so that cells keep
// about equal areas. Counted here from that rule alone for the default grid (6 degrees): a
// point at each pole for the cap of half a band, then bands of 18 degrees from 81 S to 81 N,
// each of round(360 cos(centre) / 18) cells holding three rows of three points.
TEST(QoCvGrid, LatLonResolutionLaysEqualAngleRowsOfWideningLongitudeSteps) {
  cvtest::Registries reg;
  cvtest::Grid g("Global", 6);
  ASSERT_EQ(g.Build(), 0u);
  std::map<long, std::vector<double>> rows;  // milli-degrees of latitude -> longitudes
  for (int32_t i = 0; i < g.d.grid.regions->count; ++i)
    for (QoTCvPoint* p : cvtest::Points(g.Region(i)))
      rows[std::lround(p->latitude / cvtest::kDeg * 1000)].push_back(p->longitude / cvtest::kDeg);
  std::map<long, size_t> want{{-90000, 1}, {90000, 1}};
  size_t total = 2;
  for (int b = 0; b < 9; ++b) {
    const double centre = -72 + 18 * b;
    const auto cells = static_cast<size_t>(std::lround(360 * std::cos(centre * cvtest::kDeg) / 18));
    for (int k = -1; k <= 1; ++k) want[std::lround((centre + 6 * k) * 1000)] = 3 * cells;
    total += 9 * cells;
  }
  size_t count = 0;
  std::map<long, size_t> got;
  for (const auto& [lat, lons] : rows) got[lat] = lons.size(), count += lons.size();
  EXPECT_EQ(count, total);
  EXPECT_EQ(count, 1136u);
  EXPECT_EQ(got, want);
  // the first row past the south pole sits at 78 S, one resolution step above the cap's
  // edge at 81 S; its points are evenly spread, 20 degrees apart, the first at 10 E
  const std::vector<double>& first = rows.at(-78000);
  ASSERT_EQ(first.size(), 18u);
  std::vector<double> lons = first;
  std::sort(lons.begin(), lons.end());
  for (size_t j = 0; j < lons.size(); ++j) EXPECT_NEAR(lons[j], 10 + 20.0 * j, 1e-9) << j;
  // at the equator the step is the resolution itself
  std::vector<double> eq = rows.at(0);
  std::sort(eq.begin(), eq.end());
  ASSERT_EQ(eq.size(), 60u);
  for (size_t j = 0; j < eq.size(); ++j) EXPECT_NEAR(eq[j], 3 + 6.0 * j, 1e-9) << j;
}

}  // namespace
