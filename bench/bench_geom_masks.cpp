// A relative AER sweep of 100 000 samples (a moving observer's local-vertical frame, the
// target interpolated at every sample) and a terrain mask on a 3-arc-second tile.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsRelAER.h"
#include "astro/terrain/QoAsDted.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoUtList.h"

namespace {

// Times two geometry routines on input made here by formula, so each run gets the same work.
// Circular fills time, position and velocity arrays for the two orbits of the relative AER sweep.
// For the terrain mask, TileHeader and TileReader are installed as the DEM readers and serve the
// one synthetic tile held by Tile; their bounds, origin and spacing must agree. Both benchmarks
// free their result inside the loop, so that cost is timed too.
constexpr double kPi = 3.141592653589793;
constexpr double kMu = 3.986004418e14;

// The angular rate is sqrt(kMu / r^3) and the speed r * w: r = 7.0e6 gives about 1.078e-3 rad/s
// and 7546 m/s. The orbit is tilted by incl about the x axis. The vectors are resized to n
// samples, with x, y and z of sample k at 3k, 3k + 1 and 3k + 2.
void Circular(double r, double incl, double phase, double step, int n, std::vector<double>& t,
              std::vector<double>& p, std::vector<double>& v) {
  const double w = std::sqrt(kMu / (r * r * r)), s = r * w;
  t.resize(n);
  p.resize(3 * static_cast<size_t>(n));
  v.resize(3 * static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double u = phase + w * k * step;
    t[k] = k * step;
    p[3 * k] = r * std::cos(u);
    p[3 * k + 1] = r * std::sin(u) * std::cos(incl);
    p[3 * k + 2] = r * std::sin(u) * std::sin(incl);
    v[3 * k] = -s * std::sin(u);
    v[3 * k + 1] = s * std::cos(u) * std::cos(incl);
    v[3 * k + 2] = s * std::cos(u) * std::sin(incl);
  }
}

void BM_RelAERSweep100k(benchmark::State& state) {
  const int n = 100000;
  std::vector<double> ot, op, ov, tt, tp, tv;
  Circular(7.0e6, 0.9, 0.0, 1.0, n, ot, op, ov);
  Circular(7.4e6, 1.1, 0.3, 1.0, n, tt, tp, tv);
  QoErr err;
  for (auto _ : state) {
    QoTList* out = nullptr;
    QoTAsRelAERExtremes ext;
    QoAsRelAERCompute(nullptr, op.data(), ov.data(), ot.data(), n, tp.data(), tt.data(), n, &out,
                      &ext, err);
    benchmark::DoNotOptimize(ext.means[2]);
    QoUtListDelete(out, err);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RelAERSweep100k)->Unit(benchmark::kMillisecond);

// A 3-arc-second tile of rolling terrain, 3 by 3 degrees about the site; the reader hands
// out copies of one tile made once, as a reader of a cached file would.
constexpr double kSpacing = 3.0 / 3600.0 * kPi / 180.0;
// 3 degrees at 3 arc seconds is 3600 steps, and one more post closes the far edge.
constexpr int kPosts = 3601;
// Built on the first call and then kept. Heights stay between 400 and 1249, well inside int16_t.
std::vector<int16_t>& Tile() {
  static std::vector<int16_t> posts = [] {
    std::vector<int16_t> p(static_cast<size_t>(kPosts) * kPosts);
    for (int i = 0; i < kPosts; ++i)
      for (int j = 0; j < kPosts; ++j)
        p[static_cast<size_t>(i) * kPosts + j] = static_cast<int16_t>(
            800 + 400 * std::sin(i * 0.01) * std::cos(j * 0.013) + (i * 7 + j * 3) % 50);
    return p;
  }();
  return posts;
}

void TileHeader(const char*, double* b, double* res, QoErr& err) {
  err = 0;
  b[0] = b[1] = -1.5 * kPi / 180;
  b[2] = b[3] = 1.5 * kPi / 180;
  *res = kSpacing;
}

QoTDbDtedGrid* TileReader(const char*, const double*, QoErr& err) {
  QoTDbDtedGrid* g = QoDbDtedGridCreate(kPosts, kPosts, err);
  if (!g) return nullptr;
  g->originLat = g->originLon = -1.5 * kPi / 180;
  g->dLat = g->dLon = kSpacing;
  std::memcpy(g->posts, Tile().data(), Tile().size() * sizeof(int16_t));
  return g;
}

void BM_TerrainMask3ArcSec(benchmark::State& state) {
  QoErr err;
  QoTAsCentBody* cb =
      QoAsCbCreate("Ball", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, err);
  QoAsCbInstallDefaultFuncs(cb, err);
  cb->Gm = kMu;
  cb->RefDistance = cb->MinRadius = 6378137.0;
  QoDbDtedFreeAll(nullptr, err);
  QoDbDtedRegisterFormats(err);
  // Comes after QoDbDtedRegisterFormats, so these two functions are the last ones set for the DEM
  // format.
  QoDbDtedSetReaders(QO_DTED_DEM, TileHeader, TileReader, err);
  // the source list wants a file; the reader makes the terrain
  char path[] = "/tmp/pyx_bench_demXXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  QoDbDtedAddSource(nullptr, QO_DTED_DEM, path, err);
  // Builds the 13 million posts now, so the first timed mask doesn't pay for it.
  Tile();
  for (auto _ : state) {
    double site[3] = {0.1 * kPi / 180, -0.2 * kPi / 180, 0};
    QoTAsDtedMask* m = QoAsDtedComputeMask(cb, site, 10.0, 1, 0, err);
    if (!m) {
      state.SkipWithError("no mask");
      // Leaves the loop and not the function, so the clean-up below still runs.
      break;
    }
    benchmark::DoNotOptimize(m->maxRange);
    QoAsDtedFreeMask(m, err);
  }
  QoDbDtedFreeAll(nullptr, err);
  QoAsCbFree(cb, err);
  unlink(path);
}
BENCHMARK(BM_TerrainMask3ArcSec)->Unit(benchmark::kMillisecond);

}  // namespace
