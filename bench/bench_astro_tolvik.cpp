// Atmospheric density calls per model, and one-year long-term predictions at one-day
// samples with the rate evaluations counted: a LEO (zonal field to degree 4, Sun, Moon, drag)
// and a resonant geostationary orbit (tesseral terms to order 4, Sun, Moon).
#include <benchmark/benchmark.h>

#include <cmath>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsDensity.h"
#include "astro/propagators/QoAsTolvik.h"
#include "core/QoMMem.h"
#include "time/QoUtDate.h"

namespace {

const double kPos[3] = {3000e3, 4000e3, 4500e3};
const double kSun[3] = {0.6, 0.8, 0.0};

void BM_Density1976(benchmark::State& state) {
  QoErr err;
  double h = 86e3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(QoAsDensity1976(h, err));
    h = h > 999e3 ? 86e3 : h + 1234.5;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Density1976);

void BM_DensityJacchia71(benchmark::State& state) {
  QoErr err;
  double h = 100e3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(QoAsDensityJacchia71(kPos, h, kSun, 80, 150, 3.0, err));
    h = h > 2400e3 ? 100e3 : h + 7123.0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DensityJacchia71);

void BM_DensityJacchiaRoberts(benchmark::State& state) {
  QoErr err;
  double h = 90e3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(QoAsDensityJacchiaRoberts(kPos, h, kSun, 9000.0, 150.0, 3.0, err));
    h = h > 2400e3 ? 90e3 : h + 7123.0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DensityJacchiaRoberts);

// One year of daily samples; the run's error fails the benchmark, and the rate evaluations
// of the last run are reported ("rate evals", per run).
void TolvikYear(benchmark::State& state, const double* set, bool geo) {
  QoErr err;
  QoAsCbResetForTest();
  QoAsCbBuiltinResetForTest();
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoTAsCentBody* cb = QoAsCbGetDefault(err);
  const double jd0 = QoUtDateEpSecToJD(0.0, err);
  int64_t rateCalls = 0;
  for (auto _ : state) {
    QoTTolvikRun run{};
    run.StartDate = jd0;
    run.ElementEpochDate = jd0;
    run.EqRadius = QoAsCbGetRefDistance(cb, err);
    run.RotationRate = 7.292115146706979e-5;
    run.AtmosRadius = run.EqRadius + 100e3;
    run.MaxDegree = 4;
    // a geostationary orbit turns once a day: the resonant tesseral terms of order 1 to 4
    run.MaxOrder = geo ? 4 : 0;
    run.NP = 1;
    run.NQ = 1;
    run.OsculatingInput = 1;
    run.UseSunGravity = run.UseMoonGravity = 1;
    run.DragMode = geo ? 0 : 2;
    run.DensityModel = 1;
    run.Mass = 1000.0;
    run.DensityFactor = 1.0;
    run.DragCoefficient = 2.2;
    run.DragArea = 5.0;
    run.MaxDragAltitude = 1000.0;
    double* times = static_cast<double*>(QoMMemAlloc(366, sizeof(double), err));
    for (int i = 0; i < 366; ++i) times[i] = 86400.0 * i;
    int32_t count = 366;
    double *pos = nullptr, *vel = nullptr;
    QoErr e = 0;
    QoAsTolvikPropagate(cb, &run, set, &times, &count, &pos, &vel, 0, e);
    benchmark::DoNotOptimize(pos);
    rateCalls = run.RateCalls;
    for (double* p : {times, pos, vel, run.FactTable, run.Zonal, run.TessAmplitude, run.TessPhase})
      if (p) QoMMemFree(p, err);
    if (e || count != 366) {
      state.SkipWithError("the long-term prediction failed or stopped early");
      break;
    }
  }
  state.counters["rate evals"] = static_cast<double>(rateCalls);
}

void BM_TolvikLeoYear(benchmark::State& state) {
  const double set[6] = {7078137.0, 0.001, 1.7, 0.3, 0.2, 0.1};
  TolvikYear(state, set, false);
}
BENCHMARK(BM_TolvikLeoYear)->Unit(benchmark::kMillisecond);

void BM_TolvikResonantGeoYear(benchmark::State& state) {
  const double set[6] = {42164137.0, 0.0002, 0.001, 0.3, 0.2, 0.1};
  TolvikYear(state, set, true);
}
BENCHMARK(BM_TolvikResonantGeoYear)->Unit(benchmark::kMillisecond);

}  // namespace
