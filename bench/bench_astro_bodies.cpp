// Planetodetic conversion of 1 000 000 points on the three shapes, through the
// per-point slot and the array slot, and the way back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/bodies/QoAsTriEllps.h"
#include "core/QoMMem.h"

namespace {

// Times both directions of a body's geodetic conversion on a sphere, an oblate spheroid and a
// triaxial ellipsoid. The benchmarks share one set of points, built on first use, and the
// benchmark argument picks the shape. Each one creates its body before the timed loop and frees it
// afterwards, so only conversions are timed. The results go into a sum or to DoNotOptimize, which
// keeps the compiler from dropping the work.
constexpr int kPoints = 1000000;

const std::vector<double>& Points() {
  static const std::vector<double> pts = [] {
    // The fixed seed repeats the same points from run to run, so timings stay comparable.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> lat(-M_PI / 2, M_PI / 2), lon(-M_PI, M_PI),
        alt(-1e4, 4e7);
    std::vector<double> v(3 * kPoints);
    for (int i = 0; i < kPoints; ++i) {
      double r = 6378137 + alt(rng), la = lat(rng), lo = lon(rng);
      // The latitude drawn here is measured from the centre, so on a flattened shape the geodetic
      // latitude generally differs from it.
      v[3 * i] = r * std::cos(la) * std::cos(lo);
      v[3 * i + 1] = r * std::cos(la) * std::sin(lo);
      v[3 * i + 2] = r * std::sin(la);
    }
    return v;
  }();
  return pts;
}

// The caller owns the body and releases it with QoAsCbFree. A shape other than 0 or 1 gives the
// triaxial one.
QoTAsCentBody* Body(int shape) {
  QoErr e;
  if (shape == 0) return QoAsSphereCreateBody("Sphere", nullptr, 3.986e14, 6378137, e);
  if (shape == 1)
    return QoAsOblSphCreateBody("Earth", nullptr, 3.986e14, 6378137, 1 / 298.257223563, e);
  return QoAsTriEllpsCreateBody("Tri", nullptr, 3.986e14, 6378172, 6378102, 6356752, e);
}

void BM_CartToLLA(benchmark::State& state) {
  const std::vector<double>& pts = Points();
  QoTAsCentBody* cb = Body(static_cast<int>(state.range(0)));
  double sum = 0;
  for (auto _ : state) {
    QoErr err;
    double lla[3];
    for (int i = 0; i < kPoints; ++i) {
      QoAsCb1PtCartToLLA(cb, &pts[3 * i], nullptr, lla, nullptr, err);
      sum += lla[2];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  QoErr e;
  QoAsCbFree(cb, e);
}
BENCHMARK(BM_CartToLLA)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CartToLLAArray(benchmark::State& state) {
  const std::vector<double>& pts = Points();
  QoTAsCentBody* cb = Body(static_cast<int>(state.range(0)));
  QoErr err;
  double* lla = static_cast<double*>(QoMMemAlloc(3 * kPoints, sizeof(double), err));
  for (auto _ : state) {
    // The buffer pointer is passed by address, so its value after the loop is the one to free.
    QoAsCbCartToLLA(cb, pts.data(), nullptr, kPoints, QO_AS_ARRAY_POS, &lla, nullptr, err);
    benchmark::DoNotOptimize(lla[3 * kPoints - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  QoMMemFree(lla, err);
  QoAsCbFree(cb, err);
}
BENCHMARK(BM_CartToLLAArray)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LLAToCart(benchmark::State& state) {
  const std::vector<double>& pts = Points();
  QoTAsCentBody* cb = Body(static_cast<int>(state.range(0)));
  QoErr err;
  std::vector<double> lla(3 * kPoints);
  // Filling the input with the same body before the loop keeps the forward conversion out of the
  // timing.
  for (int i = 0; i < kPoints; ++i)
    QoAsCb1PtCartToLLA(cb, &pts[3 * i], nullptr, &lla[3 * i], nullptr, err);
  double sum = 0;
  for (auto _ : state) {
    double p[3];
    for (int i = 0; i < kPoints; ++i) {
      QoAsCb1PtLLAToCart(cb, &lla[3 * i], nullptr, p, nullptr, err);
      sum += p[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  QoAsCbFree(cb, err);
}
BENCHMARK(BM_LLAToCart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
