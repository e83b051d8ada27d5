// POINT commands to a sensor over loopback, with the poll driven here: each command is sent,
// the Application polls, the acknowledgement is read back. The two azimuths alternate so
// that every command changes the pointing and notifies.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchRmtWorld.h"

namespace {

using benchrmt::TheWorld;
using benchrmt::World;

bool Setup(World& w) {
  static int ready = -1;
  if (ready >= 0) return ready == 1;
  ready = 0;
  if (w.peer < 0) return false;
  const char* cmds[] = {"NEW / Scenario sc1\n", "NEW / */Facility f1\n",
                        "NEW / */Facility/f1/Sensor s1\n"};
  for (const char* c : cmds)
    if (!w.RoundTrip(c, std::strlen(c), 3)) return false;
  ready = 1;
  return true;
}

void Run(benchmark::State& state, const char* a, const char* b) {
  World& w = TheWorld();
  if (!Setup(w)) {
    state.SkipWithError("no sensor behind a loopback connection");
    return;
  }
  const size_t la = std::strlen(a), lb = std::strlen(b);
  bool odd = false;
  for (auto _ : state) {
    odd = !odd;
    if (!w.RoundTrip(odd ? a : b, odd ? la : lb, 3)) {
      state.SkipWithError("the acknowledgement did not come");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PointFixedAzEl(benchmark::State& s) {
  Run(s, "POINT */Facility/f1/Sensor/s1 Fixed AzEl 10 45\n",
      "POINT */Facility/f1/Sensor/s1 Fixed AzEl 20 45\n");
}
// The same pointing again: parsed and compared, nothing installed.
void BM_PointUnchanged(benchmark::State& s) {
  Run(s, "POINT */Facility/f1/Sensor/s1 Fixed AzEl 10 45\n",
      "POINT */Facility/f1/Sensor/s1 Fixed AzEl 10 45\n");
}

BENCHMARK(BM_PointFixedAzEl);
BENCHMARK(BM_PointUnchanged);

}  // namespace
