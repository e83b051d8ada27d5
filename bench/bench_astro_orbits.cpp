// Cartesian <-> classical element conversion of 1 000 000 states, and fixed <->
// inertial conversion of 100 000 Earth states through the body's slots.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/orbits/QoAsConvElm.h"
#include "core/QoMMem.h"
#include "time/QoUtDate.h"

namespace {

constexpr double kMu = 3.986004418e14;
constexpr int kStates = 1000000;
constexpr int kFixed = 100000;

// States spread over eccentricity, inclination and anomaly.
void MakeStates(int n, std::vector<double>& r, std::vector<double>& v) {
  r.resize(3 * n);
  v.resize(3 * n);
  for (int k = 0; k < n; ++k) {
    QoTAsClassical c{6.8e6 + 1e3 * (k % 1000), 0.7 * (k % 97) / 97.0, 3.1 * (k % 89) / 89.0,
                     0.01 * k, 0.003 * k, 0.007 * k};
    QoErr err;
    QoAsClassicalToCart(&c, kMu, &r[3 * k], &v[3 * k], nullptr, err);
  }
}

void BM_CartToClassical(benchmark::State& state) {
  std::vector<double> r, v;
  MakeStates(kStates, r, v);
  std::vector<double> out(6 * kStates);
  double* held = out.data();
  QoErr err;
  for (auto _ : state) {
    QoAsCartToClassicalArray(r.data(), v.data(), kMu, kStates, &held, err);
    benchmark::DoNotOptimize(held[5]);
  }
  state.SetItemsProcessed(state.iterations() * kStates);
}
BENCHMARK(BM_CartToClassical)->Unit(benchmark::kMillisecond);

void BM_ClassicalToCart(benchmark::State& state) {
  std::vector<double> r, v;
  MakeStates(kStates, r, v);
  std::vector<double> el(6 * kStates);
  double* held = el.data();
  QoErr err;
  QoAsCartToClassicalArray(r.data(), v.data(), kMu, kStates, &held, err);
  double* pos = r.data();
  double* vel = v.data();
  for (auto _ : state) {
    QoAsClassicalToCartArray(el.data(), kMu, kStates, 3, &pos, &vel, nullptr, err);
    benchmark::DoNotOptimize(pos[0]);
  }
  state.SetItemsProcessed(state.iterations() * kStates);
}
BENCHMARK(BM_ClassicalToCart)->Unit(benchmark::kMillisecond);

struct EarthStates {
  QoTAsCentBody* earth = nullptr;
  std::vector<double> r, v, t;
  EarthStates() {
    QoErr err;
    earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    MakeStates(kFixed, r, v);
    t.resize(kFixed);
    const double t0 = QoUtDateJDToEpSec(2458000.5, err);
    for (int k = 0; k < kFixed; ++k) t[k] = t0 + 60.0 * k;
  }
};

using EarthArrayFn = void (*)(QoTAsCentBody*, const double*, const double*, const double*, int32_t,
                             int32_t, double**, double**, QoErr&);

void RunEarthArray(benchmark::State& state, EarthArrayFn fn) {
  EarthStates s;
  std::vector<double> po(3 * kFixed), vo(3 * kFixed);
  double* p = po.data();
  double* v = vo.data();
  QoErr err;
  for (auto _ : state) {
    fn(s.earth, s.r.data(), s.v.data(), s.t.data(), kFixed, 3, &p, &v, err);
    benchmark::DoNotOptimize(p[0]);
  }
  state.SetItemsProcessed(state.iterations() * kFixed);
}

void BM_FixedToInertial(benchmark::State& state) { RunEarthArray(state, QoAsCbFixedToInertialArray); }
BENCHMARK(BM_FixedToInertial)->Unit(benchmark::kMillisecond);

void BM_InertialToFixed(benchmark::State& state) { RunEarthArray(state, QoAsCbInertialToFixedArray); }
BENCHMARK(BM_InertialToFixed)->Unit(benchmark::kMillisecond);

}  // namespace
