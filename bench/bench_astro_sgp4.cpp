// States per second of the SGP4/SDP4 model: 10 000 element sets x 1 440 times (one day at
// a minute), near Earth and deep space apart. The peers (python3-sgp4, satellite.js) are
// timed on the same sets and times by tools/bench_sgp4_peers.py.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "../bench/BenchAllocs.h"
#include "../bench/sgp4_mix.h"
#include "astro/propagators/QoAsMSGP4_90.h"

namespace {
constexpr int kSets = 10000;
constexpr int kTimes = 1440;

std::vector<QoTTleElem> Mix(const char* const (*bases)[2], int nb) {
  std::vector<QoTTleElem> sets(kSets);
  std::string l1, l2;
  for (int k = 0; k < kSets; ++k) {
    Sgp4MixSet(bases[k % nb], k, l1, l2);
    QoTTle t{};
    strncpy(t.line1, l1.c_str(), 79);
    strncpy(t.line2, l2.c_str(), 79);
    QoErr err = 0;
    QoAsMSGP4ParseTle(&t, &sets[k], err);
    sets[k].epoch = 0.0;
    sets[k].second = (kTimes - 1) * 60.0;
    sets[k].third = 60.0;
  }
  return sets;
}

void Run(benchmark::State& state, const std::vector<QoTTleElem>& sets) {
  std::vector<double> t(kTimes), r(3 * kTimes), v(3 * kTimes);
  long before = g_allocs;
  long states = 0;
  for (auto _ : state) {
    before = g_allocs;
    for (const QoTTleElem& e : sets) {
      int32_t n = kTimes;
      QoErr err = 0;
      QoAsMSGP4Eval(&e, t.data(), r.data(), v.data(), &n, 0, err);
      states += n;
    }
    benchmark::DoNotOptimize(r.data());
  }
  CountAllocs(state, before);
  state.counters["states/s"] = benchmark::Counter(static_cast<double>(states),
                                                  benchmark::Counter::kIsRate);
}

void BM_Sgp4NearEarth(benchmark::State& state) {
  static const auto sets = Mix(kSgp4NearEarth, 5);
  Run(state, sets);
}
void BM_Sgp4DeepSpace(benchmark::State& state) {
  static const auto sets = Mix(kSgp4DeepSpace, 4);
  Run(state, sets);
}
BENCHMARK(BM_Sgp4NearEarth)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Sgp4DeepSpace)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
