// Coverage computation on the started program's default scenario: a Global grid over a
// Walker constellation made from Sat1 (6 planes), computed level by level, against the
// naive road (every point's access over the whole interval, no region windows).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "BenchAllocs.h"
#include "addons/coverage/QoCov.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxStartScen.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVeWalker.h"

namespace {

constexpr const char* kScen = "/Application/PYX/Scenario/Default";
constexpr double kDeg = 0.017453292519943295;
const std::string kSlot = std::string(kScen) + "/CoverageDefinition";

struct World {
  bool ok = false;
  std::vector<QoWord> sats;  // the Walker copies, 24
  World() {
    char dir[] = "/tmp/pyxbenchcovXXXXXX";
    const std::string tmp = mkdtemp(dir) ? dir : "/tmp";
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    if (QoPyxInit() != 0) return;
    QoErr err = 0;
    QoPyxStartScenario(err);
    if (err) return;
    const std::string seed = std::string(kScen) + "/Satellite/Sat1";
    QoTList* l = QoVeWalkerCreate(seed.c_str(), 6, 4, 0, 1, 0, 6.283185307179586, 0, err);
    for (int32_t i = 0; l && i < l->count; ++i) sats.push_back(reinterpret_cast<QoWord>(l->entries[i]));
    if (l) QoUtListDeleteShallow(l, err);
    ok = sats.size() == 24;
  }
};

World& W() {
  static World w;
  return w;
}

int gCount = 0;

// A new Global definition at the resolution with the first n satellites, manual update,
// over [start, start + span]; built, not computed.
std::string Make(double resDeg, int n, double span) {
  const std::string name = "b" + std::to_string(gCount++);
  QoErr err = 0;
  QoUtCreateInst(kSlot.c_str(), name.c_str(), err);
  const std::string path = kSlot + "/" + name;
  auto* d = reinterpret_cast<QoTCvDefinition*>(QoUtGetInstData(path.c_str(), err));
  d->updateMode = 0;
  d->grid.latRes = d->grid.lonRes = resDeg * kDeg;
  d->useScenarioInterval = 0;
  d->interval->stop = d->interval->start + span;
  QoCvBuildGrid(path.c_str(), d, err);
  for (int i = 0; i < n; ++i) QoCvAddAsset(path.c_str(), d, W().sats[i], err);
  return path;
}

QoTCvDefinition* Def(const std::string& path) {
  QoErr e = 0;
  return reinterpret_cast<QoTCvDefinition*>(QoUtGetInstData(path.c_str(), e));
}

double Points(QoTCvDefinition* d) {
  double n = 0;
  QoErr e = 0;
  QoCvWalkPoints(HUGE_VAL, d->grid.regions, d->grid.builtLevel, QoCvCountPoint, &n, e);
  return n;
}

// args: resolution (tenths of a degree), satellites, span (hours), threads (0: the processors
// the process may run on, 2 under taskset -c 0,1)
void BM_CoverageCompute(benchmark::State& state) {
  if (!W().ok) return state.SkipWithError("the program or the constellation did not start");
  const double res = state.range(0) / 10.0;
  const int n = static_cast<int>(state.range(1));
  const double span = state.range(2) * 3600.0;
  QoCvSetThreadCount(static_cast<int32_t>(state.range(3)));
  state.counters["threads"] = QoCvThreadCount();
  const std::string path = Make(res, n, span);
  QoTCvDefinition* d = Def(path);
  double points = 0;
  for (auto _ : state) {
    QoErr err = 0;
    QoCvClearAccesses(path.c_str(), d, 0, err);
    QoCvComputeAccesses(path.c_str(), d, nullptr, err);
    if (err) return state.SkipWithError("the computation failed");
    points = Points(d);
  }
  state.counters["points"] = points;
  state.counters["point_asset_days"] = benchmark::Counter(points * n * span / 86400.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  QoCvSetThreadCount(0);
  QoErr e = 0;
  QoUtUnloadInst(path.c_str(), e);
}
BENCHMARK(BM_CoverageCompute)
    ->Args({50, 24, 24, 1})
    ->Args({50, 24, 24, 0})
    ->Args({20, 12, 24, 0})
    ->Args({20, 24, 24, 0})
    ->Args({20, 24, 12, 0})
    ->Args({10, 24, 24, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The peer: the naive road on the same grid, every point asked over the whole interval, on
// the main thread (the messages of the asking keep it there).
void BM_CoverageNaive(benchmark::State& state) {
  if (!W().ok) return state.SkipWithError("the program or the constellation did not start");
  const double res = state.range(0) / 10.0;
  const int n = static_cast<int>(state.range(1));
  const double span = state.range(2) * 3600.0;
  const std::string path = Make(res, n, span);
  QoTCvDefinition* d = Def(path);
  const std::string probe = std::string(kScen) + "/Target/naiveprobe";
  QoErr err = 0;
  QoUtCreateInst((std::string(kScen) + "/Target").c_str(), "naiveprobe", err);
  for (auto _ : state) {
    QoTList* w = nullptr;
    QoCvAddAccess(&w, d->interval->start, d->interval->stop, 0, err);
    std::vector<QoTList*> caches(n, nullptr);
    long found = 0;
    for (int32_t r = 0; r < d->grid.regions->count; ++r) {
      auto* reg = static_cast<QoTCvRegion*>(d->grid.regions->entries[r]);
      for (int32_t li = 0; reg->levels && li < reg->levels->count; ++li) {
        auto* lv = static_cast<QoTCvLevel*>(reg->levels->entries[li]);
        for (int32_t k = 0; lv->kind == 1 && k < lv->items->count; ++k) {
          auto* p = static_cast<QoTCvPoint*>(lv->items->entries[k]);
          const double pos[3] = {p->latitude, p->longitude, 0};
          ExecFirst(probe.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(pos), err);
          for (int s = 0; s < n; ++s) {
            const std::string sat = [&] {
              QoErr e = 0;
              char* sp = QoUtGetInstPath(W().sats[s], e);
              std::string out = sp ? sp : "";
              QoMMemFree(sp, e);
              return out;
            }();
            QoTCvComputeRequest req{probe.c_str(), 1, 1, 1, w, 1, caches[s], nullptr};
            auto* got = reinterpret_cast<QoTList*>(
                ExecFirst(sat.c_str(), QO_LOCAL, "ComputeCoverage", reinterpret_cast<QoWord>(&req), err));
            caches[s] = req.constraintCache;
            found += got ? got->count : 0;
            QoUtListDelete(got, err);
          }
        }
      }
    }
    for (QoTList* c : caches) QoUtListDelete(c, err);
    QoUtListDelete(w, err);
    benchmark::DoNotOptimize(found);
  }
  QoUtUnloadInst(probe.c_str(), err);
  QoUtUnloadInst(path.c_str(), err);
}
BENCHMARK(BM_CoverageNaive)->Args({50, 24, 24})->Unit(benchmark::kSecond)->Iterations(1);

// Allocations of the level pass per point and asset, once the grid and caches exist; the
// same over 6 h and 24 h (four times the steps) when no step allocates. arg: span (hours)
void BM_CoverageAllocsPerPointAsset(benchmark::State& state) {
  if (!W().ok) return state.SkipWithError("the program or the constellation did not start");
  const std::string path = Make(10.0, 4, state.range(0) * 3600.0);
  QoTCvDefinition* d = Def(path);
  QoErr err = 0;
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  double per = 0;
  for (auto _ : state) {
    QoCvClearAccesses(path.c_str(), d, 0, err);
    const long before = g_allocs;
    QoCvComputeAccesses(path.c_str(), d, nullptr, err);
    per = static_cast<double>(g_allocs - before) / (Points(d) * 4);
  }
  state.counters["allocs_per_point_asset"] = per;
  QoUtUnloadInst(path.c_str(), err);
}
BENCHMARK(BM_CoverageAllocsPerPointAsset)->Arg(6)->Arg(24)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
