// Round trips of remote commands over loopback, with the poll driven here: a command is sent,
// the Application polls once, the answer (and its acknowledgement) is read back.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchRmtWorld.h"

namespace {

using benchrmt::TheWorld;
using benchrmt::World;

void Run(benchmark::State& state, const char* cmd, size_t expect) {
  World& w = TheWorld();
  if (w.peer < 0) {
    state.SkipWithError("no loopback connection to the interface");
    return;
  }
  const size_t len = std::strlen(cmd);
  for (auto _ : state)
    if (!w.RoundTrip(cmd, len, expect)) {
      state.SkipWithError("the answer did not come");
      break;
    }
  state.SetItemsProcessed(state.iterations());
}

// "Pyx is alive" and the acknowledgement.
void BM_RoundTripPing(benchmark::State& s) { Run(s, "ZEPCONTROL / PING\n", 12 + 3); }
// The acknowledgement, the 40-byte header and "ZEPv4.0".
void BM_RoundTripGetIpcVersion(benchmark::State& s) { Run(s, "GETIPCVERSION /\n", 3 + 40 + 7); }

BENCHMARK(BM_RoundTripPing);
BENCHMARK(BM_RoundTripGetIpcVersion);

}  // namespace
