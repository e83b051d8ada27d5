// Accesses on the grid: events and counts of one list, trimming, parking and restoring,
// merging per asset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include "CoverageTestGrid.h"

namespace {

using namespace cvtest;

QoTList* List(std::initializer_list<std::pair<double, double>> ivs, QoWord owner = 1) {
  QoTList* l = nullptr;
  QoErr e = 0;
  for (const auto& iv : ivs) QoCvAddAccess(&l, iv.first, iv.second, owner, e);
  if (!l) l = QoCvNewAccessList(e);
  return l;
}

std::vector<std::pair<double, double>> Pairs(const QoTList* l) {
  std::vector<std::pair<double, double>> out;
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
    out.emplace_back(iv->start, iv->stop);
  }
  return out;
}

TEST(QoCvEvents, CountsAfterEachEvent) {
  const struct {
    std::vector<std::pair<double, double>> accesses;
    bool window;
    std::vector<std::pair<double, int32_t>> events;  // after the first entry
  } cases[] = {
      {{{0, 100}, {50, 150}}, false, {{0, 1}, {50, 2}, {100, 1}, {150, 0}}},
      {{{0, 100}, {100, 200}}, false, {{0, 1}, {100, 1}, {200, 0}}},  // the seam collapses
      {{{10, 20}}, true, {{0, 0}, {10, 1}, {20, 0}}},                 // window start [0, 200]
      {{}, true, {{0, 0}}},
  };
  const double window[2] = {0, 200};
  for (const auto& c : cases) {
    QoErr e = 0;
    QoTList* l = QoCvNewAccessList(e);
    for (const auto& iv : c.accesses) QoCvAddAccess(&l, iv.first, iv.second, 1, e);
    QoTList* ev = QoCvMakeEvents(l, c.window ? window : nullptr, e);
    ASSERT_NE(ev, nullptr);
    ASSERT_EQ(ev->count, static_cast<int32_t>(c.events.size()) + 1);
    auto* first = static_cast<QoTCvAccessEvent*>(ev->entries[0]);
    EXPECT_EQ(first->kind, 0);
    EXPECT_EQ(first->time, -HUGE_VAL);
    for (size_t i = 0; i < c.events.size(); ++i) {
      auto* x = static_cast<QoTCvAccessEvent*>(ev->entries[i + 1]);
      EXPECT_EQ(x->time, c.events[i].first) << i;
      EXPECT_EQ(x->count, c.events[i].second) << i;
    }
    QoUtListDelete(ev, e);
    QoUtListDelete(l, e);
  }
}

TEST(QoCvCounts, MaximumMinimumAverageAndAt) {
  QoErr e = 0;
  const double window[2] = {0, 200};
  QoTList* two = List({{0, 100}, {50, 150}});
  EXPECT_EQ(QoCvMaxCount(two, HUGE_VAL, window, e), 2);
  EXPECT_EQ(QoCvMinCount(two, window, HUGE_VAL, e), 0);
  EXPECT_EQ(QoCvCountAt(75, two, e), 2);
  EXPECT_EQ(QoCvCountAt(100, two, e), 1);  // an access ends at its stop
  EXPECT_EQ(QoCvCountAt(150, two, e), 0);
  EXPECT_DOUBLE_EQ(QoCvAverageCount(two, window, HUGE_VAL, e), 200.0 / 200);
  QoTList* one = List({{10, 20}});
  EXPECT_DOUBLE_EQ(QoCvAverageCount(one, window, 200, e), 0.05);
  EXPECT_DOUBLE_EQ(QoCvAverageCount(one, window, 15, e), 5.0 / 15);
  // an access beginning 0.0005 s before the stop takes no part in the maximum
  QoTList* late = List({{199.9995, 200}});
  EXPECT_EQ(QoCvMaxCount(late, HUGE_VAL, window, e), 0);
  EXPECT_EQ(QoCvMinCount(late, window, HUGE_VAL, e), 0);
  QoTList* whole = List({{0, 200}});
  EXPECT_EQ(QoCvMinCount(whole, window, HUGE_VAL, e), 1);
  EXPECT_EQ(QoCvMaxCount(nullptr, 0, window, e), 0);
  for (QoTList* l : {two, one, late, whole}) QoUtListDelete(l, e);
}

// The largest count against the event list itself, read as the rule says: the largest count
// of the events at or before the time, leaving out those within 0.001 s of the window's stop.
// The lists hold equal starts, stops on starts, nested and reversed-stop accesses.
TEST(QoCvCounts, LargestCountIsTheEventListsLargest) {
  uint64_t seed = 7;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> accesses;
  };
  std::vector<Case> cases = {
      {"two", {{0, 100}, {50, 150}}}, {"seam", {{0, 100}, {100, 200}}}, {"empty", {}}};
  for (int k = 0; k < 40; ++k) {
    Case c{"random", {}};
    const int n = 1 + static_cast<int>(next() * 60);
    for (int i = 0; i < n; ++i) {
      // whole tens, so that starts and stops meet
      const double s = 10 * std::floor(next() * 20), len = 10 * std::floor(next() * 6);
      c.accesses.emplace_back(s, s + len);
    }
    cases.push_back(c);
  }
  Case nested{"nested", {}};
  for (int i = 0; i < 300; ++i) nested.accesses.emplace_back(i, 1000 - i);
  cases.push_back(nested);
  const double window[2] = {0, 150};
  for (const Case& c : cases)
    for (const double* w : {static_cast<const double*>(nullptr), window})
      for (double t : {-1.0, 0.0, 35.0, 100.0, 149.9995, 150.0, HUGE_VAL}) {
        QoErr e = 0;
        QoTList* l = QoCvNewAccessList(e);
        for (const auto& iv : c.accesses) QoCvAddAccess(&l, iv.first, iv.second, 1, e);
        QoTList* ev = QoCvMakeEvents(l, w, e);
        ASSERT_NE(ev, nullptr);
        int32_t want = 0;
        for (int32_t i = 0; i < ev->count; ++i) {
          auto* x = static_cast<const QoTCvAccessEvent*>(ev->entries[i]);
          if (x->time > t) break;
          if (w && x->time >= w[1] - 0.001) continue;
          want = std::max(want, x->count);
        }
        EXPECT_EQ(QoCvMaxCount(l, t, w, e), c.accesses.empty() ? 0 : want)
            << c.what << " " << c.accesses.size() << " t " << t << (w ? " window" : "");
        QoUtListDelete(ev, e);
        QoUtListDelete(l, e);
      }
}

// The slots the packed runs are cut from: lists of half a block or more take blocks of their
// own size (a region's accesses, a few thousand, leave none unused behind them), smaller ones
// share a block; every block goes with the last of its lists.
TEST(QoCvPacked, LongListsTakeBlocksOfTheirOwnSize) {
  QoErr e = 0;
  const int64_t slots = QoCvPackedSlots(), held = QoCvPackedCount();
  std::vector<QoTList*> lists;
  for (int32_t n : {1500, 1024, 3000, 1500}) {
    lists.push_back(QoCvNewPackedAccessList(n, e));
    ASSERT_NE(lists.back(), nullptr);
  }
  EXPECT_EQ(QoCvPackedSlots() - slots, 1500 + 1024 + 3000 + 1500);
  EXPECT_EQ(QoCvPackedCount() - held, 1500 + 1024 + 3000 + 1500);
  // small lists: one shared block at most beside the blocks held before
  const int64_t before = QoCvPackedSlots();
  for (int32_t k = 0; k < 20; ++k) lists.push_back(QoCvNewPackedAccessList(50, e));
  EXPECT_LE(QoCvPackedSlots() - before, 2048);
  for (QoTList* l : lists) QoUtListDelete(l, e);
  EXPECT_EQ(QoCvPackedCount(), held);
  EXPECT_LE(QoCvPackedSlots() - slots, 2048);  // at most the open block, kept for the next
}

// A packed list is one run in the list's order with the same fields, and every operation on
// the grid's accesses goes on as on the list made element by element: deleting, trimming,
// parking and restoring, merging, freeing; packed, its slots are as many as its entries. Once every
// list is gone the store holds none of them.
TEST(QoCvPacked, OneRunInListOrderThatEveryOperationKeeps) {
  QoErr e = 0;
  const int64_t heldBefore = QoCvPackedCount();
  QoTCvAsset a{}, b{};
  a.object = 11;
  b.object = 22;
  QoTList* assets = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(&a, assets, e);
  QoUtListAddEntry(&b, assets, e);
  auto fill = [](QoTCvPoint& p) {
    QoErr fe = 0;
    // added out of order, two owners, one pair to merge
    const std::tuple<double, double, QoWord> adds[] = {
        {300, 400, 11}, {10, 20, 22}, {100, 200, 11}, {150, 250, 11}, {500, 600, 22}, {5, 8, 11}};
    for (const auto& [s, t, o] : adds) QoCvAddAccess(&p.accesses, s, t, o, fe);
  };
  auto fields = [](const QoTCvPoint& p) {
    std::vector<std::tuple<double, double, QoWord>> out;
    for (int32_t i = 0; p.accesses && i < p.accesses->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(p.accesses->entries[i]);
      out.emplace_back(iv->start, iv->stop, reinterpret_cast<QoWord>(iv->extra));
    }
    return out;
  };
  auto oneRun = [](const QoTList* l) {
    for (int32_t i = 1; i < l->count; ++i)
      if (l->entries[i] != static_cast<QoTUtInterval*>(l->entries[i - 1]) + 1) return false;
    return true;
  };
  QoTCvPoint plain{}, packed{};
  fill(plain);
  fill(packed);
  QoCvPackAccesses(packed.accesses, e);
  EXPECT_EQ(e, 0u);
  EXPECT_TRUE(oneRun(packed.accesses));
  EXPECT_FALSE(oneRun(plain.accesses));  // the heap's order is not the list's
  EXPECT_EQ(fields(packed), fields(plain));
  EXPECT_EQ(QoCvPackedCount(), heldBefore + 6);
  // the slots cut to the entries: the list grew past them by doubling
  EXPECT_GT(plain.accesses->capacity, 6);
  EXPECT_EQ(packed.accesses->capacity, 6);
  const double span[2] = {9, 550};
  const std::pair<const char*, std::function<void(QoTCvPoint&)>> steps[] = {
      {"trim", [&](QoTCvPoint& p) { QoCvTrimAccesses(0, &p, const_cast<double*>(span), e); }},
      {"park", [&](QoTCvPoint& p) { QoCvParkAccesses(0, &p, &b, e); }},
      {"merge", [&](QoTCvPoint& p) { QoCvMergeAccessesPerAsset(0, &p, assets, e); }},
      {"restore", [&](QoTCvPoint& p) { QoCvRestoreAccesses(0, &p, &b, e); }},
      {"delete", [&](QoTCvPoint& p) { QoCvDeleteAssetAccesses(0, &p, &a, e); }},
  };
  for (const auto& [what, step] : steps) {
    step(plain);
    step(packed);
    EXPECT_EQ(fields(packed), fields(plain)) << what;
  }
  EXPECT_EQ(fields(packed),
            (std::vector<std::tuple<double, double, QoWord>>{{10, 20, 22}, {500, 550, 22}}));
  // packing a packed list again changes nothing, and a view is never packed
  QoCvPackAccesses(packed.accesses, e);
  EXPECT_EQ(packed.accesses->capacity, packed.accesses->count);
  void* first = packed.accesses->entries[0];
  QoCvPackAccesses(packed.accesses, e);
  EXPECT_EQ(packed.accesses->entries[0], first);
  QoTList* view = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  QoUtListAddEntry(plain.accesses->entries[1], view, e);
  QoUtListAddEntry(plain.accesses->entries[0], view, e);
  void* viewFirst = view->entries[0];
  QoCvPackAccesses(view, e);
  EXPECT_EQ(view->entries[0], viewFirst);
  QoUtListDelete(view, e);
  for (QoTCvAsset* x : {&a, &b}) QoUtListDelete(x->parked, e);
  QoUtListDelete(a.availability, e);
  QoUtListDelete(b.availability, e);
  QoUtListDelete(plain.accesses, e);
  QoUtListDelete(packed.accesses, e);
  QoUtListDelete(assets, e);
  EXPECT_EQ(QoCvPackedCount(), heldBefore);
}

TEST(QoCvTrim, PointAccessesAndParkedOnesTouchingTheSpan) {
  QoErr e = 0;
  QoTCvPoint p{};
  p.accesses = List({{100, 200}, {150, 350}, {400, 500}});
  const double span[2] = {200, 300};
  QoCvTrimAccesses(0, &p, const_cast<double*>(span), e);
  EXPECT_EQ(Pairs(p.accesses), (std::vector<std::pair<double, double>>{{200, 300}}));
  QoTCvAsset a{};
  a.object = 1;
  a.parked = List({{100, 200}, {50, 90}});
  QoTList* assets = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(&a, assets, e);
  QoCvTrimParked(assets, span, e);
  EXPECT_EQ(Pairs(a.parked), (std::vector<std::pair<double, double>>{{200, 200}}));
  QoUtListDelete(assets, e);
  QoUtListDelete(a.parked, e);
  QoUtListDelete(p.accesses, e);
}

TEST(QoCvBins, AProbeFindsTheBinThatHoldsIt) {
  QoTCvBin bins[3] = {
      {0, QO_CV_BIN_MARK, 0, 10}, {1, QO_CV_BIN_MARK, 10, 20}, {2, QO_CV_BIN_MARK, 20, 30}};
  QoErr e = 0;
  QoTList* l = QoUtListCreate(QoUtListNoFree, QoCvCompareBins, QO_LIST_SORTED, e);
  for (QoTCvBin& b : bins) QoUtListAddEntry(&b, l, e);
  const struct {
    double v;
    int32_t index;
  } cases[] = {{0, 0}, {9.999, 0}, {10, 1}, {25, 2}};
  for (const auto& c : cases) {
    QoTCvBin probe{0, c.v, 0, 0};
    auto* got = static_cast<QoTCvBin*>(QoUtListGetEntry(&probe, l, e));
    ASSERT_NE(got, nullptr) << c.v;
    EXPECT_EQ(got->index, c.index) << c.v;
  }
  QoUtListDelete(l, e);
}

// A definition over a latitude band with two assets whose accesses the tests place by hand.
struct AssetGrid : public ::testing::Test {
  Registries reg;
  Grid g{"LatitudeBounds"};
  QoTCvAsset* a = nullptr;
  QoTCvAsset* b = nullptr;
  void SetUp() override {
    auto* rec = static_cast<QoTCvLatBounds*>(g.d.gridClassRec);
    rec->minLat = 0;
    rec->maxLat = 18 * kDeg;
    ASSERT_EQ(g.Build(), 0u);
    QoErr e = 0;
    g.d.assets = QoCvNewAssetList(e);
    a = QoCvNewAsset(11, nullptr, QO_CV_ASSET_ACTIVE | QO_CV_ASSET_COMPUTABLE, e);
    b = QoCvNewAsset(22, nullptr, QO_CV_ASSET_ACTIVE | QO_CV_ASSET_COMPUTABLE, e);
    QoUtListAddEntry(a, g.d.assets, e);
    QoUtListAddEntry(b, g.d.assets, e);
    g.d.grid.computedLevel = g.d.grid.levelCount;
    g.d.state = QO_CV_UP_TO_DATE;  // as after a computation
    QoTCvRegion* r = g.Region(0);
    QoCvAddAccess(&r->accesses, 0, 100, 11, e);
    QoCvAddAccess(&r->accesses, 50, 150, 22, e);
    for (QoTCvPoint* p : Points(r)) {
      QoCvAddAccess(&p->accesses, 10, 20, 11, e);
      QoCvAddAccess(&p->accesses, 15, 30, 22, e);
    }
  }
};

TEST_F(AssetGrid, DeactivateThenActivateRestoresTheAccesses) {
  QoErr e = 0;
  QoTCvRegion* r = g.Region(0);
  const auto before = Pairs(r->accesses);
  QoCvDeactivateAsset(nullptr, &g.d, 11, e);
  EXPECT_EQ(Pairs(r->accesses), (std::vector<std::pair<double, double>>{{50, 150}}));
  EXPECT_EQ(a->status & QO_CV_ASSET_ACTIVE, 0u);
  ASSERT_NE(a->parked, nullptr);
  EXPECT_EQ(a->parked->count, 1 + static_cast<int32_t>(Points(r).size()));
  QoCvActivateAsset(nullptr, &g.d, 11, e);
  EXPECT_EQ(Pairs(r->accesses), before);
  for (QoTCvPoint* p : Points(r)) {
    ASSERT_EQ(p->accesses->count, 2);
    EXPECT_EQ(reinterpret_cast<QoWord>(static_cast<QoTUtInterval*>(p->accesses->entries[0])->extra),
              11);
  }
  EXPECT_EQ(a->parked->count, 0);
  QoCvFindAsset(nullptr, &g.d, 99, e);
  EXPECT_EQ(e, static_cast<QoErr>(QO_CV_ERR_ASSET));
}

TEST_F(AssetGrid, MergingPerAssetJoinsOnlyOneAssetsAccesses) {
  QoErr e = 0;
  QoTCvPoint* p = Points(g.Region(0))[0];
  QoCvAddAccess(&p->accesses, 20, 40, 11, e);  // touches and overlaps asset 11's [10, 20]
  QoCvMergeAccessesPerAsset(0, p, g.d.assets, e);
  std::vector<std::pair<double, double>> a11, a22;
  for (int32_t i = 0; i < p->accesses->count; ++i) {
    auto* iv = static_cast<QoTUtInterval*>(p->accesses->entries[i]);
    (reinterpret_cast<QoWord>(iv->extra) == 11 ? a11 : a22).emplace_back(iv->start, iv->stop);
  }
  EXPECT_EQ(a11, (std::vector<std::pair<double, double>>{{10, 40}}));
  EXPECT_EQ(a22, (std::vector<std::pair<double, double>>{{15, 30}}));
}

TEST_F(AssetGrid, ApplyingAListWithoutAnAssetRemovesItsAccessesAndTwiceChangesNothing) {
  QoErr e = 0;
  QoTList* list = QoCvNewAssetList(e);
  QoUtListAddEntry(QoCvNewAsset(22, nullptr, QO_CV_ASSET_ACTIVE, e), list, e);
  // the objects of this test have no path: their entries are skipped, and so nothing is added
  EXPECT_EQ(QoCvApplyAssetList(nullptr, &g.d, list, e), 1);
  EXPECT_EQ(g.d.assets->count, 0);
  for (QoTCvPoint* p : Points(g.Region(0))) EXPECT_EQ(p->accesses->count, 0);
  EXPECT_EQ(QoCvApplyAssetList(nullptr, &g.d, list, e), 0);
  QoUtListDelete(list, e);
}

// A change of the points' accesses (an asset parked and restored, merged per asset, trimmed to a
// span, dropped) reads a point kept in the store as it reads its list, and leaves it in the
// store: the same intervals in the same order, with their kinds and owners, their times to the
// microsecond the store holds and each asset's first start and last stop to the bit.
TEST(AssetGridStore, ChangesOfStoredPointsAreThoseOfTheirLists) {
  struct Fixture : AssetGrid {
    void TestBody() override {}
    using AssetGrid::SetUp;
  };
  using Entry = std::tuple<double, double, int32_t, QoWord>;
  using Snapshot = std::vector<std::vector<Entry>>;
  const struct {
    const char* what;
    std::function<void(Fixture&)> change;
  } cases[] = {
      {"nothing", [](Fixture&) {}},
      {"parked and restored",
       [](Fixture& f) {
         QoErr e = 0;
         QoCvDeactivateAsset(nullptr, &f.g.d, 11, e);
         QoCvActivateAsset(nullptr, &f.g.d, 11, e);
       }},
      {"parked",
       [](Fixture& f) {
         QoErr e = 0;
         QoCvDeactivateAsset(nullptr, &f.g.d, 22, e);
       }},
      {"merged per asset",
       [](Fixture& f) {
         QoErr e = 0;
         QoCvGridApply(&f.g.d, f.g.d.grid.levelCount, QoCvMergeAccessesPerAsset, nullptr,
                       f.g.d.assets, e);
       }},
      {"trimmed",
       [](Fixture& f) {
         QoErr e = 0;
         const double span[2] = {12.5, 25.000000001};
         QoCvGridApply(&f.g.d, f.g.d.grid.levelCount, QoCvTrimAccesses, nullptr,
                       const_cast<double*>(span), e);
       }},
      {"dropped",
       [](Fixture& f) {
         QoErr e = 0;
         QoCvGridApply(&f.g.d, f.g.d.grid.levelCount, QoCvDeleteAssetAccesses, nullptr, f.a, e);
       }},
  };
  for (const auto& c : cases) {
    Snapshot got[2];
    for (int sealed = 0; sealed < 2; ++sealed) {
      Fixture f;
      f.SetUp();
      ASSERT_FALSE(::testing::Test::HasFatalFailure()) << c.what;
      QoErr e = 0;
      // times no coarser grid holds, an interval of another kind and one shared by both assets
      QoTCvPoint* first = Points(f.g.Region(0))[0];
      QoCvAddAccess(&first->accesses, 18.123456789012, 40.5e-7 + 25, 11, e);
      QoCvAddAccess(&first->accesses, 15, 30, 11, e);
      QoCvAddAccess(&first->accesses, 29.9999996, 31.0000004123, 22, e);
      auto* last =
          static_cast<QoTUtInterval*>(first->accesses->entries[first->accesses->count - 1]);
      last->kind = QO_INTERVAL_OPEN_STOP;
      if (sealed) QoCvSealGrid(&f.g.d);
      c.change(f);
      for (QoTCvPoint* p : Points(f.g.Region(0))) {
        EXPECT_EQ(p->accesses == nullptr, sealed == 1) << c.what;
        EXPECT_EQ(p->store != nullptr, sealed == 1) << c.what;
        got[sealed].emplace_back();
        const QoTList* l = QoCvPointAccesses(p);
        for (int32_t i = 0; l && i < l->count; ++i) {
          auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
          got[sealed].back().emplace_back(iv->start, iv->stop, iv->kind,
                                          reinterpret_cast<QoWord>(iv->extra));
        }
      }
    }
    ASSERT_EQ(got[1].size(), got[0].size()) << c.what;
    for (size_t k = 0; k < got[0].size(); ++k) {
      const std::vector<Entry>&a = got[0][k], &b = got[1][k];
      ASSERT_EQ(a.size(), b.size()) << c.what << " point " << k;
      std::vector<std::tuple<QoWord, double, double>> spans[2];
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(std::get<0>(b[i]), std::get<0>(a[i]), 0.5e-6) << c.what << " point " << k;
        EXPECT_NEAR(std::get<1>(b[i]), std::get<1>(a[i]), 0.5e-6) << c.what << " point " << k;
        EXPECT_EQ(std::get<2>(b[i]), std::get<2>(a[i])) << c.what << " point " << k;
        EXPECT_EQ(std::get<3>(b[i]), std::get<3>(a[i])) << c.what << " point " << k;
      }
      // each asset's first start and last stop
      for (int side = 0; side < 2; ++side)
        for (const Entry& x : side ? b : a) {
          auto& v = spans[side];
          auto at = std::find_if(v.begin(), v.end(),
                                 [&](const auto& s) { return std::get<0>(s) == std::get<3>(x); });
          if (at == v.end())
            v.emplace_back(std::get<3>(x), std::get<0>(x), std::get<1>(x));
          else
            *at = {std::get<3>(x), std::min(std::get<1>(*at), std::get<0>(x)),
                   std::max(std::get<2>(*at), std::get<1>(x))};
        }
      EXPECT_EQ(spans[1], spans[0]) << c.what << " point " << k;
    }
    EXPECT_FALSE(got[0].empty()) << c.what;
  }
}

}  // namespace
