// The access search of a facility to a LEO satellite under line of sight, elevation >= 10 deg
// and range <= 1313 km: the search alone over 1, 7 and 28 days of Earth-fixed states (the
// cost should grow linearly, and allocations should not grow with the grid), and the 7-day
// case from the element set (our SGP4 at 60 s, then the search). tools/bench_access_peer.py
// runs this program, times skyfield's find_events plus brentq refinement to 1 ms on the same
// case, and prints both medians and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "../bench/BenchAccessWorld.h"
#include "../bench/BenchAllocs.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvIntrpData.h"

namespace {

using namespace benchacc;

void World() {
  static bool made = false;
  if (made) return;
  made = true;
  Define({QoIvExtMethods, {}, {}, true});
  Limits(Facility("fac1", 38.0, -77.0, 100.0), 10.0, 1.313e6);
  Satellite("sat1");
}

// One computation into a free-standing record: constraint list, stages, tables, search.
int32_t Search(double days, int64_t* gridPoints) {
  QoErr err = 0;
  QoTList* considered = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = 0;
  iv->stop = days * 86400.0;
  QoUtListAddEntry(iv, considered, err);
  QoTList* list = QoIvBuildConstraintList(kFac, kSat, err);
  QoTList* stages = QoIvBuildStages(kFac, kSat, list, 1, err);
  QoTIvAccess* rec = nullptr;
  QoIvGridPointCount() = 0;
  QoIvComputeAccess(considered, kFac, kSat, stages, 0, 1, 1, &rec, err);
  const int32_t n = rec && rec->intervals ? rec->intervals->count : -1;
  if (gridPoints) *gridPoints = QoIvGridPointCount();
  if (err) std::fprintf(stderr, "search: error %u\n", err);
  QoErr e;
  QoIvAccessFree(rec, e);
  QoUtListDelete(considered, e);
  return n;
}

void BM_AccessSearch(benchmark::State& state) {
  const double days = static_cast<double>(state.range(0));
  World();
  Span() = days * 86400.0;
  Propagate(days, Sats().front());
  int64_t grid = 0;
  int32_t found = Search(days, &grid);  // warm-up: buffers and caches
  long before = g_allocs;
  for (auto _ : state) found = Search(days, &grid);
  CountAllocs(state, before);
  state.counters["accesses"] = found;
  state.counters["grid_points"] = static_cast<double>(grid);
  state.counters["allocs_per_grid_point"] = benchmark::Counter(
      static_cast<double>(g_allocs - before) / static_cast<double>(grid > 0 ? grid : 1),
      benchmark::Counter::kAvgIterations);
}

void BM_AccessFromElements(benchmark::State& state) {
  const double days = static_cast<double>(state.range(0));
  World();
  int32_t found = 0;
  Span() = days * 86400.0;
  for (auto _ : state) {
    Propagate(days, Sats().front());
    found = Search(days, nullptr);
  }
  state.counters["accesses"] = found;
}

BENCHMARK(BM_AccessSearch)->Arg(1)->Arg(7)->Arg(28)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessFromElements)->Arg(7)->Unit(benchmark::kMillisecond);

}  // namespace
