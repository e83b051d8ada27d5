// States per second of the SGP4/SDP4 model: 10 000 element sets x 1 440 times (one day at
// a minute), near Earth and deep space apart, in the default (revised) model and in the
// original one. The peers (python3-sgp4, satellite.js) are timed on the same sets and times
// by tools/bench_sgp4_peers.py. Beside them, the cost of turning a day's path at 60 s into
// the Earth-fixed frame: one rotation carried from the epoch, or a rotation at each time at
// UT1, as the driver does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../bench/BenchAllocs.h"
#include "../bench/sgp4_mix.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "platform/PxDirs.h"
#include "time/QoUtDate.h"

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
  QoAsMSGP4SetForm(state.range(0) ? QO_AS_MSGP4_ORIGINAL : QO_AS_MSGP4_REVISED);
  state.SetLabel(state.range(0) ? "original" : "revised (default)");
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
  QoAsMSGP4SetForm(QO_AS_MSGP4_REVISED);
}

void BM_Sgp4NearEarth(benchmark::State& state) {
  static const auto sets = Mix(kSgp4NearEarth, 5);
  Run(state, sets);
}
void BM_Sgp4DeepSpace(benchmark::State& state) {
  static const auto sets = Mix(kSgp4DeepSpace, 4);
  Run(state, sets);
}
BENCHMARK(BM_Sgp4NearEarth)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);
BENCHMARK(BM_Sgp4DeepSpace)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);

// A day's path at 60 s (1 441 states), positions and velocities as the driver turns them;
// arg 0 the rotation carried from the epoch, arg QO_AS_METE_UT1 the one of each time.
void BM_Sgp4PathToFixed(benchmark::State& state) {
  QoErr err = 0;
  const std::string eop = pyx::platform::homeDir() + "/PyxData/CentralBodies/Earth/EOP.dat";
  QoAsReadEopFile(eop.c_str(), err);
  constexpr int n = 1441;
  const double t0 = QoUtDateJDToEpSec(2459000.5, err);
  std::vector<double> times(n), p(3 * n), v(3 * n), fp(3 * n), fv(3 * n);
  for (int i = 0; i < n; ++i) {
    times[i] = t0 + 60.0 * i;
    const double a = 1.1e-3 * 60.0 * i;
    p[3 * i] = 6.8e6 * std::cos(a), p[3 * i + 1] = 6.8e6 * std::sin(a), p[3 * i + 2] = 1e5;
    v[3 * i] = -7.6e3 * std::sin(a), v[3 * i + 1] = 7.6e3 * std::cos(a), v[3 * i + 2] = 10;
  }
  const int32_t form = static_cast<int32_t>(state.range(0));
  state.SetLabel(form ? "per time at UT1" : "from the epoch");
  double* pp = fp.data();
  double* vv = fv.data();
  for (auto _ : state) {
    QoAsMeTeToFixedArray(p.data(), t0, times.data(), n, form, &pp, err);
    QoAsMeTeToFixedArray(v.data(), t0, times.data(), n, form, &vv, err);
    benchmark::DoNotOptimize(fp.data());
    benchmark::DoNotOptimize(fv.data());
  }
  state.counters["states/s"] =
      benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
  QoAsEopFree(err);
}
BENCHMARK(BM_Sgp4PathToFixed)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(QO_AS_METE_UT1);
}  // namespace
