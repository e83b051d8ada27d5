// The high-precision propagator: a one-day run of a 400 km orbit under the EGM96 21x21
// field with the Sun, the Moon, drag (Jacchia-Roberts) and radiation pressure, at 60 s
// output, and the allocations of the integration once the run is set up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "BenchAllocs.h"
#include "astro/propagators/vorl/QoVorl.h"
#include "platform/PxDirs.h"

namespace {

// 5 Jan 2000 0h UTC, seconds since 1970
constexpr double kStart = 946944000.0;
constexpr double kDay = 86400.0;

QoTVorlForceSettings Everything() {
  QoTVorlForceSettings s;
  s.maxDegree = s.maxOrder = 21;
  s.areaMass = 0.01;
  s.srpAreaMass = 0.01;
  s.cd = 2.2;
  s.cr = 1.3;
  s.densityModel = 4;
  s.gravityFile = pyx::platform::homeDir() + "/PyxData/CentralBodies/Earth/EGM96.grv";
  return s;
}

const double kR0[3] = {6778137.0, 0.0, 0.0};
const double kV0[3] = {0.0, 4763.3078885891819, 6009.7988691890896};

bool Ready(benchmark::State& state) {
  QoVorlSetHome(pyx::platform::homeDir().c_str());
  double p[3], v[3];
  if (QoVorlEphemState(2451548.5, 3, 1, p, v) != QO_VORL_OK) {
    state.SkipWithError("no packed ephemeris under data/VORL (made at set-up by scripts/deps.sh)");
    return false;
  }
  return true;
}

void BM_VorlOneDay(benchmark::State& state) {
  if (!Ready(state)) return;
  const QoTVorlForceSettings s = Everything();
  const int32_t n = QoVorlPointCount(kStart, kStart + kDay, 60.0);
  std::vector<double> pos(3 * size_t(n)), vel(3 * size_t(n));
  int64_t accels = 0;
  for (auto _ : state) {
    const int32_t st = QoVorlPropagateCore(kR0, kV0, s, kStart, kStart, kStart + kDay, 60.0, n,
                                           pos.data(), vel.data(), 0);
    if (st != QO_VORL_OK) {
      state.SkipWithError("the run failed");
      return;
    }
    accels += QoVorlAccelCount();
    benchmark::DoNotOptimize(pos.data());
  }
  state.counters["accels_per_s"] = benchmark::Counter(double(accels), benchmark::Counter::kIsRate);
  state.counters["points"] = n;
}
BENCHMARK(BM_VorlOneDay)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The integration alone: after the set-up, 1440 output times of one day.
void BM_VorlIntegrationAllocs(benchmark::State& state) {
  if (!Ready(state)) return;
  QoVorlSetTimeTables();
  const double t0 = QoVorlUtcToTai(kStart);
  if (QoVorlForceSetup(t0, Everything()) != QO_VORL_OK) {
    state.SkipWithError("no gravity file");
    return;
  }
  // one run first so that every lazily built table exists
  QoVorlIntegInit(t0, kR0, kV0);
  double r[3], v[3];
  int32_t st = 0;
  for (int i = 1; i <= 1440; ++i) {
    double T = t0 + 60.0 * i;
    QoVorlIntegrateTo(&T, r, v, &st);
  }
  const long before = g_allocs;
  for (auto _ : state) {
    QoVorlIntegInit(t0, kR0, kV0);
    for (int i = 1; i <= 1440; ++i) {
      double T = t0 + 60.0 * i;
      QoVorlIntegrateTo(&T, r, v, &st);
    }
    benchmark::DoNotOptimize(r);
  }
  CountAllocs(state, before);
}
BENCHMARK(BM_VorlIntegrationAllocs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
