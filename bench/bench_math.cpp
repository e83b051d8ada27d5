// Numerics on the hot paths: RKF 7(8) steps on a two-body orbit.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/QoMMem.h"
#include "math/QoUtInteg.h"

namespace {

int32_t TwoBody(double, const double* s, void*, double* d) {
  double r2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
  double r3 = r2 * std::sqrt(r2);
  d[0] = s[3];
  d[1] = s[4];
  d[2] = s[5];
  d[3] = -s[0] / r3;
  d[4] = -s[1] / r3;
  d[5] = -s[2] / r3;
  return 0;
}

// One attempted step of an eccentric (e = 0.5) orbit, restarting every period.
void BM_RKF78Step_TwoBody(benchmark::State& state) {
  double work[QO_RKF78_WORK_ARRAYS][6];
  double* w[QO_RKF78_WORK_ARRAYS];
  for (int i = 0; i < QO_RKF78_WORK_ARRAYS; ++i) w[i] = work[i];
  const double s0[6] = {0.5, 0, 0, 0, std::sqrt(3.0), 0};
  double y[6], t = 0, h = 0.05;
  for (int i = 0; i < 6; ++i) y[i] = s0[i];
  for (auto _ : state) {
    QoUtIntegRKF78Step(&t, y, &h, 6, TwoBody, nullptr, 1e-12, w);
    if (t > 2 * M_PI) {
      t = 0;
      h = 0.05;
      for (int i = 0; i < 6; ++i) y[i] = s0[i];
    }
    benchmark::DoNotOptimize(y);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RKF78Step_TwoBody)->Repetitions(9)->ReportAggregatesOnly(true);

// A whole integration over ten periods with output at every accepted step.
void BM_RKF78_TwoBodyTenPeriods(benchmark::State& state) {
  const double s0[6] = {0.5, 0, 0, 0, std::sqrt(3.0), 0};
  for (auto _ : state) {
    double* t = nullptr;
    double* y = nullptr;
    QoErr err = 0;
    int32_t n =
        QoUtIntegRKF78(0, s0, 6, TwoBody, nullptr, nullptr, 1, 1e-12, 0, 20 * M_PI, 0, &t, &y, err);
    benchmark::DoNotOptimize(n);
    QoMMemFree(t, err);
    QoMMemFree(y, err);
  }
}
BENCHMARK(BM_RKF78_TwoBodyTenPeriods)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
