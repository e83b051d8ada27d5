// A vehicle's tables for the access search: state tables with attitude samples over a day,
// and reading a PyxPL ephemeris file of 100 000 points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "astro/bodies/QoAsCbEarth.h"
#include "core/QoMMem.h"
#include "objects/access/QoIvState.h"
#include "objects/vehicles/QoVeAccessStates.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"

namespace {

// Times two services of a vehicle: building state tables with position and attitude for a day, and
// loading a large ephemeris text file. Both start from NewVehicle, which gives a circular orbit
// and an attitude law. The first benchmark asks for tables over one interval and frees each
// answer; the second writes its input file, loads it repeatedly into the same vehicle and removes
// it at the end.
QoTAsCentBody* Earth() {
  static QoTAsCentBody* cb = [] {
    QoErr e = 0;
    return QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
  }();
  return cb;
}

// A day of a circular orbit every 10 s (fixed frame), following its velocity.
QoTVehicle* NewVehicle() {
  QoErr e = 0;
  auto* v = QoMMemNew<QoTVehicle>(e);
  v->path.kind = QO_VE_PATH_ORBIT;
  v->path.ephem.cb = Earth();
  v->path.ephem.blocking = 20;
  constexpr int kPoints = 8641;
  double* arr[3];
  // Index 0 is the times, with one double a point; 1 and 2 are positions and velocities, with
  // three doubles a point.
  for (int k = 0; k < 3; ++k)
    arr[k] = static_cast<double*>(QoMMemAlloc(k ? 3 * kPoints : kPoints, sizeof(double), e));
  const double radius = 7.0e6, n = std::sqrt(3.986004418e14 / std::pow(radius, 3));
  const double tilt[2] = {std::cos(0.9), std::sin(0.9)};
  for (int i = 0; i < kPoints; ++i) {
    const double at = 10.0 * i, c = std::cos(n * at), s = std::sin(n * at);
    const double pos[3] = {radius * c, radius * s * tilt[0], radius * s * tilt[1]};
    const double vel[3] = {-radius * n * s, radius * n * c * tilt[0], radius * n * c * tilt[1]};
    arr[0][i] = at;
    std::copy(pos, pos + 3, arr[1] + 3 * i);
    std::copy(vel, vel + 3, arr[2] + 3 * i);
  }
  QoVePathInstallEphem(&v->path, kPoints, arr[0], arr[1], arr[2], e);
  auto* az = QoMMemNew<QoTVeAzimuthParams>(e);
  az->cosAz = 1;
  v->attitude.type = ECIVVLH;
  v->attitude.params = az;
  return v;
}

void BM_DynStateDataWithAttitudeOverADay(benchmark::State& state) {
  QoTVehicle* v = NewVehicle();
  QoErr e = 0;
  QoTList* ivs = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->start = 0;
  // Equal to the time of the last sample, 10 x 8640, so the request covers the ephemeris exactly
  // and does not reach past it.
  iv->stop = 86400;
  QoUtListAddEntry(iv, ivs, e);
  QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_ATT, ivs, 0, 0, 0.0};
  int64_t samples = 0;
  for (auto _ : state) {
    auto* t = reinterpret_cast<QoTIvDynStateData*>(
        QoVeDynStateData("/bench", reinterpret_cast<QoWord>(v), reinterpret_cast<QoWord>(&req), e));
    // Read before the table is freed. Without an answer the count keeps its last value, which is 0
    // if no call has succeeded.
    if (t) samples = t->attCount;
    // Freed inside the loop, so the timing covers making and releasing a table, and memory does
    // not grow with the iterations.
    QoIvStateDataFree(t, e);
  }
  state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_DynStateDataWithAttitudeOverADay)->Unit(benchmark::kMillisecond);

void BM_ReadPyxPLFileOf100000Points(benchmark::State& state) {
  const std::string file = "/tmp/pyx_bench_vehsvc_100k.e";
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    std::fprintf(
        f, "pyx.v.4.0\nBEGIN Ephemeris\nNumberOfEphemerisPoints 100000\nEphemerisEcfTimePosVel\n");
    // A line holds the time, three position and three velocity values. The 17 significant digits
    // of %.16e are enough to carry a double through text unchanged, and the changing x and y keep
    // the lines from being identical.
    for (int i = 0; i < 100000; ++i)
      std::fprintf(f, "%.16e %.16e %.16e %.16e %.16e %.16e %.16e\n", 10.0 * i, 7e6 + i, 1e5 - i,
                   2e6, 1.0, -1.0, 7500.0);
    std::fprintf(f, "END Ephemeris\n");
    std::fclose(f);
  }
  QoTVehicle* v = NewVehicle();
  // Folder and name are given apart here, and together they must spell the same path as the file
  // written above.
  QoTVeEphemFileArg arg{"/tmp", "pyx_bench_vehsvc_100k.e"};
  for (auto _ : state) {
    QoErr e = 0;
    QoVeLoadPyxPLEphem(nullptr, reinterpret_cast<QoWord>(v), reinterpret_cast<QoWord>(&arg), e);
    benchmark::DoNotOptimize(v->path.ephem.count);
  }
  std::remove(file.c_str());
}
BENCHMARK(BM_ReadPyxPLFileOf100000Points)->Unit(benchmark::kMillisecond);

}  // namespace
