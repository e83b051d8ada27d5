// A lifetime run of a 400 km circular orbit to decay with the default settings.
#include <benchmark/benchmark.h>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/propagators/lifetime/QoVeLt.h"
#include "core/QoUtList.h"

namespace {

// Times whole QoVeLtCompute runs that start at a radius of 6778137 m, 400 km above 6378137 m. The
// flux table and the Earth body are made once and shared by the passes, while the list is created
// and destroyed inside the timed loop, so its cost counts.
void BM_LifetimeRun400km(benchmark::State& state) {
  QoErr e = 0;
  QoTAsCentBody* earth = QoAsCbMakeWgs84Earth(e);
  static QoTVeLtFluxTable flux{};
  flux.startYear = 1999;
  flux.startMonth = 1;
  flux.count = 250;
  // Entry 0 is January 1999 and entry 249 is October 2019 (249 / 12 = 20, 249 % 12 + 1 = 10),
  // which puts the run's start in 2000 inside the table.
  for (int k = 0; k < 250; ++k) {
    flux.year[k] = 1999 + k / 12;
    flux.month[k] = k % 12 + 1;
    flux.f107Upper[k] = 200.0;
    flux.f107Nominal[k] = 150.0;
    flux.apUpper[k] = 30.0;
    flux.apNominal[k] = 15.0;
  }
  uint32_t orbits = 0;
  for (auto _ : state) {
    QoTList* h = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
    uint32_t status = 0;
    double decay = 0, life = 0;
    QoVeLtCompute(&orbits, &decay, &life, h, 6778137.0, 0.0, 0.0, 0.0, 0.497418836818, 2000, 1, 1,
                  0, 0, 0.0, 99999, 10, 1, 0, 1, 1.0, 15.43, 1000.0, 2.0, 13.65, 0, 0, &flux, 0.0,
                  65000.0, earth, &status);
    benchmark::DoNotOptimize(life);
    QoUtListDestroy(h, e);
  }
  state.counters["orbits"] = orbits;
  state.counters["orbits_per_s"] = benchmark::Counter(
      static_cast<double>(orbits) * state.iterations(), benchmark::Counter::kIsRate);
  QoAsCbFree(earth, e);
}
BENCHMARK(BM_LifetimeRun400km)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
