// Figures of merit over a Global 1-degree grid whose points hold a day of accesses of 24
// assets (made here, the same for every run): each type's static value over the grid, one
// satisfaction step of four figures of merit, and the DOP geometry per point and sample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchAllocs.h"
#include "BenchCoverageGrid.h"
#include "addons/coverage/QoCov.h"
#include "addons/coverage/fom/QoFmDop.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "addons/coverage/fom/QoFom.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "graphics/QoGxSeg.h"

namespace {

using benchcov::kDay;

struct World {
  QoTCvDefinition d{};
  std::vector<QoTCvPoint*> points;
  World() {
    QoErr e = 0;
    QoCvRegisterAll(e);
    benchcov::BuildDayGrid(d, points, [](int a) { return static_cast<QoWord>(a); });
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
  // the sum of the values over the grid, which tools/bench_fom_peer.py checks its own against
  {
    QoErr e = 0;
    double check = 0;
    for (QoTCvPoint* p : w.points) check += fn(HUGE_VAL, p, data, e);
    state.counters["value_sum"] = check;
  }
  for (auto _ : state) {
    QoErr e = 0;
    for (QoTCvPoint* p : w.points) sum += fn(HUGE_VAL, p, data, e);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["points"] = static_cast<double>(w.points.size());
  state.counters["points_per_s"] = benchmark::Counter(
      static_cast<double>(w.points.size()), benchmark::Counter::kIsIterationInvariantRate);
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
// time-dependent rule tested at every point, and each one's satisfied points drawn into its
// animation segment (recycled, as the animation layer is).
void BM_AnimationStepFourFoms(benchmark::State& state) {
  World& w = W();
  const QoTFmSatisfyTest tests[4] = {
      {3, 1.0, QoFmSmpCovValueAt, nullptr, 1, 1},
      {2, 2.0, QoFmNAssetValueAt, &gNAsset, 1, 2},
      {4, 600.0, QoFmRevisitValueAt, &gMax, 1, 4},
      {1, 0.0, QoFmAccDurValueAt, nullptr, 1, 8},
  };
  int32_t segs[4];
  QoTFmDrawRequest reqs[4];
  for (int k = 0; k < 4; ++k) {
    segs[k] = QoGxSegNewId();
    reqs[k] = {
        tests[k].type,    1,       tests[k].threshold, tests[k].fn,
        QoFmAccessFilter, nullptr, tests[k].data,      {0, 3 + k, 2, 200, 0, nullptr, w.d.body}};
  }
  double t = 1000;
  long before = 0;
  for (auto _ : state) {
    QoErr e = 0;
    QoCvGridApply(&w.d, w.d.grid.computedLevel, QoCvMarkPointStatus, nullptr, nullptr, e);
    for (int k = 0; k < 4; ++k) {
      for (QoTCvPoint* p : w.points) QoFmSatisfyPoint(t, p, &tests[k], nullptr, nullptr, e);
      QoGxSegRecycle(segs[k]);
      QoGxSegOpen(segs[k]);
      QoFmDraw(&reqs[k], t, tests[k].statusBit, nullptr, 0, &w.d.grid, e);
      QoGxSegClose(segs[k]);
    }
    t += 60;
    if (t > kDay) t = 1000;
    if (before == 0) before = g_allocs;
  }
  CountAllocs(state, before);
}
BENCHMARK(BM_AnimationStepFourFoms)->Unit(benchmark::kMillisecond);

// The static DOP over 2000 grid points seen by 24 assets: each asset in view of a point four
// hours in every ten (some nine at a time), 289 samples over the day at 300 s with the assets
// spread over a sphere at GPS height; point-samples per second, over all in view and over
// the best four.
struct DopWorld {
  QoTFmDefinition fm{};
  void* defn = nullptr;
  std::vector<QoTCvPoint> pts;
  std::vector<double> times;
  DopWorld() {
    QoErr e = 0;
    defn = QoFmDopNew(&fm, e);
    World& w = W();
    const size_t stride = w.points.size() / 2000;
    for (size_t i = 0; i < 2000; ++i) {
      QoTCvPoint p = *w.points[i * stride];
      p.accesses = QoCvNewAccessList(e);
      for (int a = 1; a <= 24; ++a)
        for (double t0 = -36000.0 + 3600.0 * ((a * 7 + i) % 10); t0 < kDay; t0 += 36000.0)
          QoCvAddAccess(&p.accesses, std::max(0.0, t0), std::min(kDay, t0 + 14400.0), a, e);
      pts.push_back(p);
    }
    for (double t = 0; t <= kDay; t += 300) times.push_back(t);
    std::vector<QoWord> ids;
    std::vector<double> now, sampled;
    uint64_t seed = 99;
    auto next = [&] {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (int a = 1; a <= 24; ++a) {
      ids.push_back(a);
      now.insert(now.end(), {2.656e7, 0, 0});
      for (size_t k = 0; k < times.size(); ++k) {
        const double z = 2 * next() - 1, phi = 2 * 3.141592653589793 * next(),
                     r = std::sqrt(1 - z * z);
        sampled.insert(sampled.end(),
                       {2.656e7 * r * std::cos(phi), 2.656e7 * r * std::sin(phi), 2.656e7 * z});
      }
    }
    QoFmDopSetAssets(defn, ids.data(), now.data(), 24);
    QoFmDopSetSamples(defn, times.data(), static_cast<int32_t>(times.size()), sampled.data());
  }
};

DopWorld& Dw() {
  static DopWorld w;
  return w;
}

void DopStatic(benchmark::State& state, int32_t method) {
  DopWorld& w = Dw();
  static_cast<QoTFmDopDefn*>(w.defn)->computeMethod = method;
  static_cast<QoTFmDopDefn*>(w.defn)->staticStat = QO_FM_STAT_AVG;
  double sum = 0;
  long before = 0;
  for (auto _ : state) {
    QoErr e = 0;
    for (QoTCvPoint& p : w.pts) sum += QoFmDopStaticValue(HUGE_VAL, &p, w.defn, e);
    if (before == 0) before = g_allocs;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["point_samples_per_s"] =
      benchmark::Counter(static_cast<double>(w.pts.size() * w.times.size()),
                         benchmark::Counter::kIsIterationInvariantRate);
  CountAllocs(state, before);
}
void BM_DopStaticOverDetermined(benchmark::State& s) { DopStatic(s, 0); }
void BM_DopStaticBestFour(benchmark::State& s) { DopStatic(s, 1); }
BENCHMARK(BM_DopStaticOverDetermined)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DopStaticBestFour)->Unit(benchmark::kMillisecond);

// The time-dependent DOP, one sample at each of the 2000 points in turn.
void BM_DopValueAtOverDetermined(benchmark::State& state) {
  DopWorld& w = Dw();
  static_cast<QoTFmDopDefn*>(w.defn)->computeMethod = 0;
  double sum = 0;
  long before = 0;
  for (auto _ : state) {
    QoErr e = 0;
    for (QoTCvPoint& p : w.pts) sum += QoFmDopValueAt(40000, &p, w.defn, e);
    if (before == 0) before = g_allocs;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["point_samples_per_s"] = benchmark::Counter(
      static_cast<double>(w.pts.size()), benchmark::Counter::kIsIterationInvariantRate);
  CountAllocs(state, before);
}
BENCHMARK(BM_DopValueAtOverDetermined);

}  // namespace
