// State lookups in a one-day ephemeris table at 60 s (every second of the day in order, and
// the same number of times in random order; Lagrange order 5 and 1), and the two-body and J2
// propagation of one orbit over a day at 10 s. The lookups must allocate nothing.
#include <cmath>
#include <random>
#include <vector>

#include "BenchAllocs.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/propagators/QoAsJ2Prop.h"
#include "astro/propagators/QoAsTwoBody.h"
#include "core/QoMMem.h"

namespace {

// Two kinds of work are timed: interpolation in a precomputed table, and propagation that makes
// its own output arrays. Lookups builds the table once, warms up, then runs a caller's list of
// times through it, carrying the hint from call to call. The propagation benchmarks share the
// orbit and the time grid from DayAt10s, and free the returned arrays inside the loop, so
// allocation is part of their cost.
constexpr double kMu = 3.986004418e14;
constexpr double kJ2 = 1.08262668e-3;
constexpr double kRe = 6378137.0;
constexpr int kLookups = 86400;
const QoTAsClassical kOrbit{6878137.0, 0.001, 1.7, 0.3, 0.2, 0.1};

struct Table {
  std::vector<double> t, p, v;
  Table() {
    std::vector<double> grid;
    // Both ends are included, giving 1441 nodes from 0 to 86400 s, so every lookup time lies
    // within the table.
    for (int i = 0; i <= 1440; ++i) grid.push_back(60.0 * i);
    double *pos = nullptr, *vel = nullptr;
    QoErr err;
    QoAsJ2Ephem(&kOrbit, 0.0, grid.data(), 1441, kMu, kJ2, kRe, &pos, &vel, nullptr, -1, err);
    t = grid;
    // The propagator hands back arrays through the null pointers; they are copied into vectors and
    // released with QoMMemFree, which must stay after the copies.
    p.assign(pos, pos + 3 * 1441);
    v.assign(vel, vel + 3 * 1441);
    QoMMemFree(pos, err);
    QoMMemFree(vel, err);
  }
};

void Lookups(benchmark::State& state, const std::vector<double>& times) {
  static const Table tab;
  const int32_t order = static_cast<int32_t>(state.range(0));
  double pos[3], vel[3], sum = 0;
  // Each lookup returns the hint for the next. In sequential order it comes from the same or the
  // neighbouring interval; in random order it usually comes from an unrelated one.
  int32_t hint = 0;
  QoErr err;
  // one warm-up pass sizes the interpolation weights
  for (double t : times)
    hint = QoAsPosVelInterp(t, tab.t.data(), tab.p.data(), tab.v.data(), 1441, hint, order, pos,
                            vel, err);
  // Summed over all iterations; the counter below divides by the lookups per pass and by the
  // iterations, so one allocation per lookup would read 1.
  long allocs = 0;
  for (auto _ : state) {
    const long before = g_allocs;
    for (double t : times) {
      hint = QoAsPosVelInterp(t, tab.t.data(), tab.p.data(), tab.v.data(), 1441, hint, order, pos,
                              vel, err);
      sum += pos[0];
    }
    allocs += g_allocs - before;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(times.size()));
  // per lookup, counted around the lookups only
  state.counters["allocs"] =
      benchmark::Counter(double(allocs) / double(times.size()), benchmark::Counter::kAvgIterations);
}

void BM_PosVelInterpSequential(benchmark::State& state) {
  static std::vector<double> times = [] {
    std::vector<double> t;
    // The half second keeps the times off the table nodes, so each one needs real interpolation;
    // 60 consecutive lookups fall in each interval.
    for (int i = 0; i < kLookups; ++i) t.push_back(i + 0.5);
    return t;
  }();
  Lookups(state, times);
}
BENCHMARK(BM_PosVelInterpSequential)->Arg(5)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PosVelInterpRandom(benchmark::State& state) {
  static std::vector<double> times = [] {
    // The fixed seed gives the same sequence of times in every run.
    std::mt19937_64 g(42);
    std::uniform_real_distribution<double> d(0.0, 86400.0);
    std::vector<double> t;
    for (int i = 0; i < kLookups; ++i) t.push_back(d(g));
    return t;
  }();
  Lookups(state, times);
}
BENCHMARK(BM_PosVelInterpRandom)->Arg(5)->Arg(1)->Unit(benchmark::kMillisecond);

std::vector<double> DayAt10s() {
  std::vector<double> t;
  // The end of the day is included, so there are 8641 times and the last state starts at index 3 *
  // 8640, the element the benchmarks read.
  for (int i = 0; i <= 8640; ++i) t.push_back(10.0 * i);
  return t;
}

void BM_TwoBodyDay10s(benchmark::State& state) {
  const std::vector<double> t = DayAt10s();
  double R[3], V[3];
  QoErr err;
  // The two-body propagator takes a Cartesian state, so the elements are converted once outside
  // the timing; the J2 one takes the elements directly.
  QoAsClassicalToCart(&kOrbit, kMu, R, V, nullptr, err);
  for (auto _ : state) {
    double *pos = nullptr, *vel = nullptr;
    QoAsTwoBodyProp(R, V, 0.0, t.data(), static_cast<int32_t>(t.size()), kMu, &pos, &vel, nullptr,
                    err);
    benchmark::DoNotOptimize(pos[3 * 8640]);
    QoMMemFree(pos, err);
    QoMMemFree(vel, err);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_TwoBodyDay10s)->Unit(benchmark::kMillisecond);

void BM_J2Day10s(benchmark::State& state) {
  const std::vector<double> t = DayAt10s();
  QoErr err;
  for (auto _ : state) {
    double *pos = nullptr, *vel = nullptr;
    QoAsJ2Ephem(&kOrbit, 0.0, t.data(), static_cast<int32_t>(t.size()), kMu, kJ2, kRe, &pos, &vel,
                nullptr, -1, err);
    benchmark::DoNotOptimize(pos[3 * 8640]);
    QoMMemFree(pos, err);
    QoMMemFree(vel, err);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_J2Day10s)->Unit(benchmark::kMillisecond);

}  // namespace
