// Figures of merit over a Global 1-degree grid whose points hold a day of accesses of 24
// assets (made here, the same for every run): each type's static value over the grid, one
// satisfaction step of four figures of merit, and the DOP geometry per point and sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchAllocs.h"
#include "addons/coverage/QoCov.h"
#include "addons/coverage/fom/QoFmDop.h"
#include "addons/coverage/fom/QoFom.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kDay = 86400;

struct World {
  QoTCvDefinition d{};
  std::vector<QoTCvPoint*> points;
  World() {
    QoErr e = 0;
    QoCvRegisterAll(e);
    d.body = QoAsCbGetDefault(e);
    d.grid.gridClass = QoCvCopyGridClass("Global", e);
    d.grid.latRes = d.grid.lonRes = 1 * kDeg;
    d.grid.regionLatSize = d.grid.regionLonSize = 20 * kDeg;
    d.grid.computedLevel = -1;
    QoCvBuildGrid(nullptr, &d, e);
    uint64_t seed = 12345;
    auto next = [&] {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    QoCvWalkPoints(
        HUGE_VAL, d.grid.regions, d.grid.builtLevel,
        [](double, void* item, void* data, QoErr& err) {
          err = 0;
          static_cast<std::vector<QoTCvPoint*>*>(data)->push_back(static_cast<QoTCvPoint*>(item));
        },
        &points, e);
    // about four passes of each of 24 assets a day, 5 to 15 minutes each
    for (QoTCvPoint* p : points) {
      p->accesses = QoCvNewAccessList(e);
      for (int a = 1; a <= 24; ++a)
        for (int k = 0; k < 4; ++k) {
          if (next() < 0.5) continue;
          const double start = next() * (kDay - 900);
          QoCvAddAccess(&p->accesses, start, start + 300 + 600 * next(), a, e);
        }
    }
    d.grid.computedLevel = d.grid.builtLevel;
  }
};

World& W() {
  static World w;
  return w;
}

const QoTUtInterval kWindow{0, kDay, 0, nullptr};

void Static(benchmark::State& state, QoTFmValueFn fn, void* data) {
  World& w = W();
  double sum = 0;
  for (auto _ : state) {
    QoErr e = 0;
    for (QoTCvPoint* p : w.points) sum += fn(HUGE_VAL, p, data, e);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["points"] = static_cast<double>(w.points.size());
  state.counters["points_per_s"] = benchmark::Counter(static_cast<double>(w.points.size()), benchmark::Counter::kIsIterationInvariantRate);
}

QoTFmCountDefn Count() {
  QoTFmCountDefn c{};
  c.interval = kWindow;
  c.spanDays = 1;
  return c;
}
QoTFmStatDefn gMax{QO_FM_STAT_MAX, kWindow}, gAvg{QO_FM_STAT_AVG, kWindow};
QoTFmIntervalDefn gIv{kWindow};
QoTFmTimeDefn gPct{QO_FM_TIME_PERCENT, kWindow, kDay};
QoTFmNAssetDefn gNAsset{kWindow, QO_FM_STAT_MAX};
QoTFmCountDefn gCount = Count();

void BM_SimpleCoverage(benchmark::State& s) { Static(s, QoFmSmpCovStaticValue, nullptr); }
void BM_NAssetCoverage(benchmark::State& s) { Static(s, QoFmNAssetStaticValue, &gNAsset); }
void BM_CoverageTime(benchmark::State& s) { Static(s, QoFmCovTimeStaticValue, &gPct); }
void BM_RevisitTime(benchmark::State& s) { Static(s, QoFmRevisitStaticValue, &gMax); }
void BM_AccessDuration(benchmark::State& s) { Static(s, QoFmAccDurStaticValue, &gAvg); }
void BM_NumberOfAccesses(benchmark::State& s) { Static(s, QoFmNumAccStaticValue, &gCount); }
void BM_NumberOfGaps(benchmark::State& s) { Static(s, QoFmNumGapStaticValue, &gCount); }
void BM_TimeAverageGap(benchmark::State& s) { Static(s, QoFmAvgGapStaticValue, &gIv); }
void BM_ResponseTime(benchmark::State& s) { Static(s, QoFmRspTimeStaticValue, &gAvg); }
BENCHMARK(BM_SimpleCoverage);
BENCHMARK(BM_NAssetCoverage);
BENCHMARK(BM_CoverageTime);
BENCHMARK(BM_RevisitTime);
BENCHMARK(BM_AccessDuration);
BENCHMARK(BM_NumberOfAccesses);
BENCHMARK(BM_NumberOfGaps);
BENCHMARK(BM_TimeAverageGap);
BENCHMARK(BM_ResponseTime);

// One animation step of four figures of merit: the status words cleared, each one's
// time-dependent rule tested at every point.
void BM_SatisfactionStepFourFoms(benchmark::State& state) {
  World& w = W();
  const QoTFmSatisfyTest tests[4] = {
      {3, 1.0, QoFmSmpCovValueAt, nullptr, 1, 1},
      {2, 2.0, QoFmNAssetValueAt, &gNAsset, 1, 2},
      {4, 600.0, QoFmRevisitValueAt, &gMax, 1, 4},
      {1, 0.0, QoFmAccDurValueAt, nullptr, 1, 8},
  };
  double t = 1000;
  long before = 0;
  for (auto _ : state) {
    QoErr e = 0;
    QoCvGridApply(&w.d, w.d.grid.computedLevel, QoCvMarkPointStatus, nullptr, nullptr, e);
    for (const QoTFmSatisfyTest& test : tests)
      for (QoTCvPoint* p : w.points) QoFmSatisfyPoint(t, p, &test, nullptr, nullptr, e);
    t += 60;
    if (t > kDay) t = 1000;
    if (before == 0) before = g_allocs;
  }
  CountAllocs(state, before);
}
BENCHMARK(BM_SatisfactionStepFourFoms);

// The DOP of a point with eight assets in view, OverDetermined: point-samples per second.
void BM_DopOverDetermined(benchmark::State& state) {
  QoErr e = 0;
  QoTFmDefinition fm{};
  void* defn = QoFmDopNew(&fm, e);
  std::vector<double> pos;
  std::vector<QoWord> ids;
  for (int k = 0; k < 8; ++k) {
    const double az = k * 45 * kDeg, el = (15 + 8 * k) * kDeg, r = 2.0e7;
    pos.insert(pos.end(), {6378137.0 + r * std::sin(el), r * std::cos(el) * std::sin(az), r * std::cos(el) * std::cos(az)});
    ids.push_back(k + 1);
  }
  QoFmDopSetAssets(defn, ids.data(), pos.data(), 8);
  QoTCvPoint p{};
  for (QoWord a : ids) QoCvAddAccess(&p.accesses, 0, kDay, a, e);
  double sum = 0;
  long before = 0;
  for (auto _ : state) {
    sum += QoFmDopValueAt(1000, &p, defn, e);
    if (before == 0) before = g_allocs;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["point_samples_per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  CountAllocs(state, before);
  QoUtListDelete(p.accesses, e);
  QoFmDopFree(defn, e);
}
BENCHMARK(BM_DopOverDetermined);

}  // namespace
