// Statistics of figure-of-merit values per latitude or longitude band, and the values the
// reports collect in latitude-longitude order, on a laid-out grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CoverageTestGrid.h"
#include "addons/coverage/fom/QoFmStats.h"

namespace {

using namespace cvtest;

// The value of a point is its latitude in degrees.
double LatDeg(double, const QoTCvPoint* p, void*, QoErr& err) {
  err = 0;
  return p->latitude / kDeg;
}

// Bands in radians.
QoTList* Bands(const std::vector<std::pair<double, double>>& rads) {
  QoErr e = 0;
  QoTList* l = QoUtListCreate(QoUtIntervalFree, nullptr, QO_LIST_APPEND, e);
  for (auto [a, b] : rads) {
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    *iv = {a, b, QO_INTERVAL_CLOSED, nullptr};
    QoUtListAddEntry(iv, l, e);
  }
  return l;
}
const QoTFmStats& StatsOf(const QoTList* bands, int32_t i) {
  return *static_cast<const QoTFmStats*>(
      static_cast<const QoTUtInterval*>(bands->entries[i])->extra);
}
// The grid's points at its built level in the walk's order.
std::vector<QoTCvPoint*> AllPoints(Grid& g) {
  std::vector<QoTCvPoint*> all;
  for (int32_t r = 0; r < g.d.grid.regions->count; ++r)
    for (QoTCvPoint* p : Points(g.Region(r), g.d.grid.builtLevel)) all.push_back(p);
  return all;
}

TEST(QoFmBandStats, EachPointInOneBandAndNoneOutside) {
  Registries reg;
  Grid g("Global", 6);
  ASSERT_EQ(g.Build(), 0u);
  std::vector<QoTCvPoint*> all = AllPoints(g);
  ASSERT_GT(all.size(), 100u);
  all[0]->flags &= ~QO_CV_ACTIVE;  // an inactive point counts nowhere
  // two bands sharing an edge on a row of points, one without points, one between the others
  double edge = 0;
  for (QoTCvPoint* p : all)
    if (std::fabs(p->latitude - 12 * kDeg) < std::fabs(edge - 12 * kDeg)) edge = p->latitude;
  ASSERT_GT(edge, 5 * kDeg);
  const double edges[4][2] = {
      {0, edge}, {edge, 24 * kDeg}, {89.9 * kDeg, 89.95 * kDeg}, {-50 * kDeg, -20 * kDeg}};
  QoTList* bands = Bands({{edges[0][0], edges[0][1]},
                          {edges[1][0], edges[1][1]},
                          {edges[2][0], edges[2][1]},
                          {edges[3][0], edges[3][1]}});
  QoErr err = 0;
  QoFmBandStats(g.d.grid.regions, g.d.grid.builtLevel, LatDeg, nullptr, 15, 0, bands, err);
  ASSERT_EQ(err, 0u);
  int32_t counted = 0;
  for (int32_t i = 0; i < 4; ++i) {
    int32_t n = 0;
    double mn = HUGE_VAL, mx = -HUGE_VAL, sum = 0;
    for (QoTCvPoint* p : all) {
      const double lat = p->latitude / kDeg, rad = p->latitude;
      if (!(p->flags & QO_CV_ACTIVE)) continue;
      // the first band that holds the latitude takes the point
      int32_t first = -1;
      for (int32_t k = 0; k < 4 && first < 0; ++k)
        if (rad >= edges[k][0] && rad <= edges[k][1]) first = k;
      if (first != i) continue;
      ++n, mn = std::min(mn, lat), mx = std::max(mx, lat), sum += lat;
    }
    const QoTFmStats& s = StatsOf(bands, i);
    EXPECT_EQ(s.count, n) << i;
    EXPECT_EQ(s.minimum, mn) << i;
    EXPECT_EQ(s.maximum, mx) << i;
    if (n) {
      EXPECT_NEAR(s.mean, sum / n, 1e-9) << i;
    }
    counted += s.count;
  }
  EXPECT_GT(StatsOf(bands, 0).count, 0);
  EXPECT_GT(StatsOf(bands, 1).count, 0);
  EXPECT_EQ(StatsOf(bands, 2).count, 0);  // no points: HUGE_VAL and its negative
  EXPECT_EQ(StatsOf(bands, 2).minimum, HUGE_VAL);
  EXPECT_EQ(StatsOf(bands, 2).maximum, -HUGE_VAL);
  EXPECT_LT(counted, static_cast<int32_t>(all.size()) - 1);
  // by longitude, a band over every longitude holds every active point once
  QoTList* lon = Bands({{-181 * kDeg, 361 * kDeg}});
  QoFmBandStats(g.d.grid.regions, g.d.grid.builtLevel, LatDeg, nullptr, 1, 1, lon, err);
  EXPECT_EQ(StatsOf(lon, 0).count, static_cast<int32_t>(all.size()) - 1);
  // again over the same list: the records are replaced, not added to
  QoFmBandStats(g.d.grid.regions, g.d.grid.builtLevel, LatDeg, nullptr, 1, 1, lon, err);
  EXPECT_EQ(StatsOf(lon, 0).count, static_cast<int32_t>(all.size()) - 1);
  QoTList* empty = Bands({});
  QoFmBandStats(g.d.grid.regions, g.d.grid.builtLevel, LatDeg, nullptr, 1, 0, empty, err);
  EXPECT_EQ(err, QO_CV_ERR_ARG);
  QoErr e = 0;
  QoUtListDelete(bands, e);
  QoUtListDelete(lon, e);
  QoUtListDelete(empty, e);
}

// A value that fails at the first point north of 40 degrees whose longitude passes 100.
double LatDegFailingNorth(double, const QoTCvPoint* p, void*, QoErr& err) {
  err = p->latitude > 40 * kDeg && p->longitude > 100 * kDeg ? QO_CV_ERR_RESULT : 0;
  return p->latitude / kDeg + 1e-3 * p->longitude;
}

TEST(QoFmRegionListStats, ValuesOnSeveralThreadsFoldInTheWalksOrderUpToTheFirstFailure) {
  Registries reg;
  Grid g("Global", 3);
  ASSERT_EQ(g.Build(), 0u);
  std::vector<QoTCvPoint*> walk = AllPoints(g);
  ASSERT_GT(walk.size(), 4000u);  // many blocks of points for the threads
  walk[7]->flags &= ~QO_CV_ACTIVE;
  for (QoTFmValueFn fn : {LatDeg, LatDegFailingNorth}) {
    // Welford's fold of a plain walk, stopped at the first failure
    QoTFmStats want{};
    want.mask = 7;
    QoFmStatsReset(&want);
    QoErr wantErr = 0;
    for (QoTCvPoint* p : walk) {
      if (!(p->flags & QO_CV_ACTIVE)) continue;
      const double v = fn(HUGE_VAL, p, nullptr, wantErr);
      if (wantErr) break;
      ++want.count;
      want.minimum = std::min(want.minimum, v);
      want.maximum = std::max(want.maximum, v);
      want.mean += (v - want.mean) / want.count;
    }
    ASSERT_GT(want.count, 100);
    EXPECT_EQ(wantErr != 0, fn == LatDegFailingNorth);
    EXPECT_LT(want.count, static_cast<int32_t>(walk.size()) - (fn == LatDegFailingNorth ? 100 : 0));
    for (int32_t threads : {1, 4}) {
      QoCvSetThreadCount(threads);
      QoTFmStats s{};
      s.mask = 7;
      QoErr err = 0;
      QoFmRegionListStats(HUGE_VAL, g.d.grid.regions, g.d.grid.builtLevel, fn, nullptr, &s, err);
      EXPECT_EQ(err, wantErr) << threads;
      EXPECT_EQ(s.count, want.count) << threads;
      EXPECT_EQ(s.minimum, want.minimum) << threads;
      EXPECT_EQ(s.maximum, want.maximum) << threads;
      EXPECT_EQ(s.mean, want.mean) << threads;  // the same sums in the same order
    }
    QoCvSetThreadCount(0);
  }
}

TEST(QoFmBandStats, ValuesOnSeveralThreadsStopAtEachRegionsFirstFailure) {
  Registries reg;
  Grid g("Global", 3);
  ASSERT_EQ(g.Build(), 0u);
  // two bands, the southern half and the northern: a point fails in some northern regions
  const double edges[2][2] = {{-91 * kDeg, 0}, {1e-9, 91 * kDeg}};
  // as a walk folds: region by region, each up to its first failure, the error the last
  // region's
  QoTFmStats want[2];
  for (QoTFmStats& w : want) {
    w = QoTFmStats{};
    w.mask = 7;
    QoFmStatsReset(&w);
  }
  QoErr wantErr = 0;
  int32_t failed = 0;
  for (int32_t r = 0; r < g.d.grid.regions->count; ++r) {
    wantErr = 0;
    for (QoTCvPoint* p : Points(g.Region(r), g.d.grid.builtLevel)) {
      const int32_t b = p->latitude <= edges[0][1] ? 0 : p->latitude >= edges[1][0] ? 1 : -1;
      if (!(p->flags & QO_CV_ACTIVE) || b < 0) continue;
      const double v = LatDegFailingNorth(HUGE_VAL, p, nullptr, wantErr);
      if (wantErr) break;
      QoTFmStats& w = want[b];
      ++w.count;
      w.minimum = std::min(w.minimum, v);
      w.maximum = std::max(w.maximum, v);
      w.mean += (v - w.mean) / w.count;
    }
    failed += wantErr != 0;
  }
  ASSERT_GT(failed, 0);
  ASSERT_GT(want[1].count, 100);
  for (int32_t threads : {1, 4}) {
    QoCvSetThreadCount(threads);
    QoTList* bands = Bands({{edges[0][0], edges[0][1]}, {edges[1][0], edges[1][1]}});
    QoErr err = 0;
    QoFmBandStats(g.d.grid.regions, g.d.grid.builtLevel, LatDegFailingNorth, nullptr, 7, 0, bands,
                  err);
    EXPECT_EQ(err, wantErr) << threads;
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(StatsOf(bands, i).count, want[i].count) << threads << " " << i;
      EXPECT_EQ(StatsOf(bands, i).minimum, want[i].minimum) << threads << " " << i;
      EXPECT_EQ(StatsOf(bands, i).maximum, want[i].maximum) << threads << " " << i;
      EXPECT_EQ(StatsOf(bands, i).mean, want[i].mean) << threads << " " << i;
    }
    QoErr e = 0;
    QoUtListDelete(bands, e);
  }
  QoCvSetThreadCount(0);
}

TEST(QoFmBandStats, CollectedValuesInLatitudeThenLongitudeOrder) {
  Registries reg;
  Grid g("Global", 20);
  ASSERT_EQ(g.Build(), 0u);
  QoErr err = 0;
  QoTList* list = QoUtListCreate(QoFmLatLonFree, QoFmLatLonCompare, QO_LIST_SORTED, err);
  QoTFmCollect c{LatDeg, nullptr, list};
  QoCvWalkPoints(HUGE_VAL, g.d.grid.regions, g.d.grid.builtLevel, QoFmCollectValue, &c, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(list->count, static_cast<int32_t>(g.PointCount(g.d.grid.builtLevel)));
  for (int32_t i = 1; i < list->count; ++i) {
    auto* a = static_cast<const QoTFmPointValue*>(list->entries[i - 1]);
    auto* b = static_cast<const QoTFmPointValue*>(list->entries[i]);
    EXPECT_EQ(b->value, b->point->latitude / kDeg);
    const bool sameRow = std::fabs(a->point->latitude - b->point->latitude) <= 1e-9;
    EXPECT_TRUE(sameRow ? a->point->longitude < b->point->longitude
                        : a->point->latitude < b->point->latitude)
        << i;
  }
  // two points 1e-10 rad apart count as one place
  QoTCvPoint p{}, q{};
  p.latitude = 0.3;
  q.latitude = 0.3 + 1e-10;
  q.longitude = 1e-10;
  QoTFmPointValue a{1, &p}, b{2, &q};
  EXPECT_EQ(QoFmLatLonCompare(&a, &b), 0);
  q.longitude = 1e-8;
  EXPECT_EQ(QoFmLatLonCompare(&a, &b), -1);
  QoUtListDelete(list, err);
}

}  // namespace
