// The geometry library's hot calls: best four of 30 line-of-sight vectors (with the
// allocation count after the first call) and one Lambert solve for a given time.
#include <cmath>
#include <vector>

#include "BenchAllocs.h"
#include "astro/geometry/QoAsDop.h"
#include "astro/geometry/QoAsLambert.h"

namespace {

void BM_DopBestFourOf30(benchmark::State& state) {
  std::vector<double> v;
  for (int k = 0; k < 30; ++k) {
    const double az = 0.7 * k, el = 0.1 + 1.3 * ((k * 37) % 30) / 30.0;
    v.push_back(std::cos(el) * std::cos(az));
    v.push_back(std::cos(el) * std::sin(az));
    v.push_back(-std::sin(el));
  }
  double g = 0;
  QoErr err;
  QoAsDopBestSubset(v.data(), 30, 4, nullptr, &g, nullptr, nullptr, nullptr, nullptr, err);
  const long before = g_allocs;
  for (auto _ : state) {
    QoAsDopBestSubset(v.data(), 30, 4, nullptr, &g, nullptr, nullptr, nullptr, nullptr, err);
    benchmark::DoNotOptimize(g);
  }
  CountAllocs(state, before);
}
BENCHMARK(BM_DopBestFourOf30)->Unit(benchmark::kMillisecond);

void BM_LambertGivenTime(benchmark::State& state) {
  const double r1[3] = {5000e3, 10000e3, 2100e3}, r2[3] = {-14600e3, 2500e3, 7000e3};
  double v[3];
  QoErr err;
  for (auto _ : state) {
    double t = 3600.0;
    benchmark::DoNotOptimize(QoAsLambert(r1, r2, 3.986004418e14, 0, 0, &t, v, err));
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_LambertGivenTime);

}  // namespace
