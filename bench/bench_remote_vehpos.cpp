// A vehicle's path streamed point by point over loopback: 10 000 SETPOSITIONECF commands per
// iteration into a fresh satellite, each acknowledged before the next is sent, the poll driven
// here. Items are points.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchRmtWorld.h"

namespace {

using benchrmt::TheWorld;
using benchrmt::World;

constexpr int kPoints = 10000;

// `batched`: the connection's graphics are off (BATCHGRAPHICS ON), so no point redraws the
// vehicle; with them on every point redraws its whole ground track, as a viewer needs.
void Stream(benchmark::State& state, bool batched) {
  World& w = TheWorld();
  // the scenario is made once for every repetition
  static const bool ready = w.peer >= 0 && w.RoundTrip("NEW / Scenario sc\n", 18, 3) &&
                            w.RoundTrip("SETUNITS / EPOCHSEC\n", 20, 3);
  if (!ready) {
    state.SkipWithError("no loopback connection to the interface");
    return;
  }
  if (!w.RoundTrip(batched ? "BATCHGRAPHICS */ ON\n" : "BATCHGRAPHICS */ OFF\n", batched ? 20 : 21,
                   3)) {
    state.SkipWithError("the graphics switch was refused");
    return;
  }
  char cmd[160];
  static int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string make = "NEW / */Satellite v" + std::to_string(run) + "\n";
    const bool made = w.RoundTrip(make.c_str(), make.size(), 3);
    state.ResumeTiming();
    if (!made) {
      state.SkipWithError("the satellite was not made");
      break;
    }
    for (int i = 0; i < kPoints; ++i) {
      const int n =
          std::snprintf(cmd, sizeof cmd,
                        "SETPOSITIONECF */Satellite/v%d \"%d\" 7000000 %d 0 0 7500 0\n", run, i, i);
      if (!w.RoundTrip(cmd, static_cast<size_t>(n), 3)) {
        state.SkipWithError("a point was refused");
        return;
      }
    }
    ++run;
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_SetPositionEcf(benchmark::State& state) { Stream(state, false); }
void BM_SetPositionEcfBatched(benchmark::State& state) { Stream(state, true); }

BENCHMARK(BM_SetPositionEcf)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_SetPositionEcfBatched)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace
