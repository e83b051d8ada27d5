// J2000 to Earth-fixed rotation and planetary ephemeris positions over a sweep of times.
#include <benchmark/benchmark.h>

#include <string>

#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "astro/bodies/QoAsJpl.h"
#include "platform/PxDirs.h"
#include "time/QoUtDate.h"

namespace {

constexpr int kTimes = 100000;

// 100 000 times 60 s apart (about 69 days), as a propagated ephemeris would ask.
void BM_J2000ToFixed(benchmark::State& state) {
  QoErr err;
  std::string eop = pyx::platform::homeDir() + "/PyxData/CentralBodies/Earth/EOP.dat";
  QoAsReadEopFile(eop.c_str(), err);
  double t0 = QoUtDateJDToEpSec(2458000.5, err);
  double m[9];
  for (auto _ : state) {
    QoAsJTfmMtxResetForTest();
    for (int i = 0; i < kTimes; ++i) {
      QoAsEarthInertialToFixedMtx(t0 + 60.0 * i, 106, m, nullptr, nullptr, nullptr, err);
      benchmark::DoNotOptimize(m[0]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTimes);
}
BENCHMARK(BM_J2000ToFixed)->Unit(benchmark::kMillisecond);

// Moon about the Earth and Mars about the Sun at 100 000 times one hour apart.
void BM_DePositions(benchmark::State& state) {
  QoErr err;
  std::string de = pyx::platform::homeDir() + "/PyxData/Astro/PlanetEphem/lendian/plneph.403";
  int32_t size;
  QoAsJplOpen(de.c_str(), &size, err);
  if (err) {
    state.SkipWithError("no planetary ephemeris file");
    return;
  }
  double pos[3], vel[3];
  int32_t inside;
  for (auto _ : state) {
    for (int i = 0; i < kTimes; ++i) {
      double jed = 2451545.0 + i / 24.0;
      QoAsJplGetPosVel(jed, i & 1 ? QO_JPL_MOON : QO_JPL_MARS, i & 1 ? QO_JPL_EARTH : QO_JPL_SUN,
                       pos, vel, &inside, err);
      benchmark::DoNotOptimize(pos[0]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTimes);
}
BENCHMARK(BM_DePositions)->Unit(benchmark::kMillisecond);

}  // namespace
