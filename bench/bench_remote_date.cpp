// CONVERTDATE round trips over loopback with the poll driven here: each iteration sends one
// conversion, polls, and reads back the acknowledgement, the reply header and the date.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchRmtWorld.h"

namespace {

using benchrmt::World;

// The scenario the conversions count from, made once.
World* DateWorld() {
  static bool made = false;
  World& w = benchrmt::TheWorld();
  if (!made && w.peer >= 0) {
    made = true;
    const char* setup[] = {"NEW / Scenario bench\n", "SETEPOCH */ \"1 Jan 2000 00:00:00.00\"\n"};
    for (const char* c : setup)
      if (!w.RoundTrip(c, std::strlen(c), 3)) return nullptr;
  }
  return w.peer >= 0 ? &w : nullptr;
}

void Run(benchmark::State& state, const char* cmd, size_t reply) {
  World* w = DateWorld();
  if (!w) {
    state.SkipWithError("no loopback connection to the interface");
    return;
  }
  const size_t len = std::strlen(cmd);
  for (auto _ : state)
    if (!w->RoundTrip(cmd, len, 3 + 40 + reply)) {
      state.SkipWithError("the answer did not come");
      break;
    }
  state.SetItemsProcessed(state.iterations());
}

// Epoch seconds to "1 Jan 2000 01:00:00.00".
void BM_ConvertDateToGregorian(benchmark::State& s) {
  Run(s, "CONVERTDATE */ EPOCHSEC GREGUTC \"3600\"\n", 22);
}
// A Gregorian date to its Julian date "2451544.541666666667".
void BM_ConvertDateToJulianDate(benchmark::State& s) {
  Run(s, "CONVERTDATE */ GREGUTC JULDATE \"1 Jan 2000 01:00:00.00\"\n", 20);
}

BENCHMARK(BM_ConvertDateToGregorian);
BENCHMARK(BM_ConvertDateToJulianDate);

}  // namespace
