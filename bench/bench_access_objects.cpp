// Access objects in bulk and at one instant: AllAccess over places and satellites for 7 days
// (the cost should grow linearly with the pairs), loading an access file of 100 blocks, and
// one 1PtAccess of a facility to a LEO satellite (target: 50 us or less).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "../bench/BenchAccessWorld.h"
#include "core/QoDbParser.h"
#include "objects/access/QoIvAccFile.h"
#include "objects/access/QoIvAllAccess.h"
#include "objects/access/QoIvObjConstr.h"
#include "objects/access/QoIvOnePoint.h"

namespace {

using namespace benchacc;

// A circular orbit sampled every 60 s, Earth-fixed; each satellite its own plane.
Tables Orbit(double node) {
  Tables o;
  const double r = 6778137.0, mu = 3.986004418e14, n = std::sqrt(mu / (r * r * r));
  const double inc = 51.6 * kDeg, w = 7.2921159e-5;
  for (double t = 0; t <= kWeek + 1e-9; t += 60) {
    const double u = n * t, th = node - w * t;
    const double xo = r * std::cos(u), yo = r * std::sin(u);
    const double x = xo, y = yo * std::cos(inc), z = yo * std::sin(inc);
    const double vx = -r * n * std::sin(u), vy = r * n * std::cos(u) * std::cos(inc),
                 vz = r * n * std::cos(u) * std::sin(inc);
    const double c = std::cos(th), s = std::sin(th);
    const double X = c * x - s * y, Y = s * x + c * y;
    o.t.push_back(t);
    o.p.insert(o.p.end(), {X, Y, z});
    // the frame turns: v_fixed = R v - w x r
    o.v.insert(o.v.end(), {c * vx - s * vy + w * Y, s * vx + c * vy - w * X, vz});
  }
  return o;
}

void World(int places, int sats) {
  static bool made = false;
  if (!made) {
    made = true;
    Define({QoIvObjConstrMethods, {QoIvAccFileMethods}, {{"AllAccess", QoIvAllAccess, 0}}, false});
  }
  // the objects of this run: places and satellites as asked, no accesses
  for (const char* slot : {"/Access", "/Facility", "/Satellite"})
    UnloadSlot(std::string(kScen) + slot);
  Sats().clear();
  for (int i = 0; i < sats; ++i) Sats().push_back(Orbit((i * 36.0 + (i / 10) * 3.6) * kDeg));
  for (int i = 0; i < places; ++i) Facility("f" + std::to_string(i), -50.0 + 10.0 * i, 20.0 * i, 0);
  for (int i = 0; i < sats; ++i) Satellite("s" + std::to_string(i));
}

// Access between every place and satellite (each pair once).
void BM_AllAccess(benchmark::State& state) {
  const int places = static_cast<int>(state.range(0)), sats = static_cast<int>(state.range(1));
  World(places, sats);
  int32_t listed = 0;
  for (auto _ : state) {
    QoErr e = 0;
    UnloadSlot(std::string(kScen) + "/Access");
    for (int i = 0; i < places; ++i) {
      QoTIvAllAccessRequest req{nullptr, 1, 1, 1};
      const std::string f = std::string(kScen) + "/Facility/f" + std::to_string(i);
      auto* l = reinterpret_cast<QoTList*>(
          ExecFirst(f.c_str(), QO_LOCAL, "AllAccess", reinterpret_cast<QoWord>(&req), e));
      listed += l ? l->count : 0;
      QoUtListDelete(l, e);
    }
  }
  state.counters["pairs"] = places * sats;
  state.counters["listed_per_run"] = benchmark::Counter(listed, benchmark::Counter::kAvgIterations);
  state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(places) * sats,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// The same over one day of the scenario: 10 facilities and 100 satellites.
void BM_AllAccessDay(benchmark::State& state) {
  Span() = 86400.0;
  BM_AllAccess(state);
  Span() = kWeek;
}

std::string FileOf100Blocks() {
  std::string text = "pyx.v.4.0\n";
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j)
      text += "BEGIN Access \n        Scenario/s1/Facility/f" + std::to_string(i) +
              "\n        Scenario/s1/Satellite/s" + std::to_string(j) +
              "\n\n    UpdateOnReference        Yes\n    DupIsDifferent           No\n"
              "    UIOrderReversed          No\n\nEND Access\n\n";
  return text;
}

// Reading 100 blocks, each access computed over the 7 days.
void BM_AccessFileLoad(benchmark::State& state) {
  World(10, 10);
  std::string text = FileOf100Blocks();
  for (auto _ : state) {
    QoErr e = 0;
    UnloadSlot(std::string(kScen) + "/Access");
    FILE* f = fmemopen(text.data(), text.size(), "r");
    std::string word;
    QoDbReadWord(f, word);
    QoIvAccessFileLoad(f, e);
    std::fclose(f);
    if (e) state.SkipWithError("the access file did not load");
  }
}

void BM_OnePointAccess(benchmark::State& state) {
  World(1, 1);
  const std::string f = std::string(kScen) + "/Facility/f0";
  const std::string s = std::string(kScen) + "/Satellite/s0";
  double t = 1000.0;
  int64_t yes = 0;
  for (auto _ : state) {
    QoTIvOnePointRequest req{s.c_str(), 0, t, {}, {}, 0, nullptr, nullptr};
    QoErr e = 0;
    yes += ExecFirst(f.c_str(), QO_LOCAL, "1PtAccess", reinterpret_cast<QoWord>(&req), e);
    t += 37.0;
    if (t > kWeek - 100) t = 1000.0;
  }
  state.counters["in_view_share"] =
      benchmark::Counter(static_cast<double>(yes), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_AllAccess)
    ->Args({1, 10})
    ->Args({10, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_AllAccessDay)
    ->Args({10, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_AccessFileLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_OnePointAccess)->Unit(benchmark::kMicrosecond);

}  // namespace
