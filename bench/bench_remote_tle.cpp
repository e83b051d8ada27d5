// TLEFILELOAD of a file of 1000 element sets, sent to the scenario's command handler as the
// connection layer sends it; the satellites are unloaded between runs, outside the timing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "time/QoRmtMsg.h"

namespace {

constexpr const char* kApp = "/Application/PYX";
constexpr const char* kSc = "/Application/PYX/Scenario/bench";

int Checksum(const std::string& l) {
  int s = 0;
  for (size_t i = 0; i < 68 && i < l.size(); ++i) s += l[i] == '-' ? 1 : (l[i] >= '0' && l[i] <= '9' ? l[i] - '0' : 0);
  return s % 10;
}

// One command to a handler; answers its status.
int32_t Send(const char* path, const char* command, const std::string& args) {
  std::vector<char> c(command, command + std::strlen(command) + 1), a(args.begin(), args.end());
  a.push_back('\0');
  QoTRmtMsg m{c.data(), a.data(), QO_RMT_FAIL, nullptr, 0, nullptr};
  QoErr e = 0;
  Exec(path, QO_LOCAL, "RemoteMessage", reinterpret_cast<QoWord>(&m), nullptr, e);
  if (m.reply) QoMMemFree(m.reply, e);
  return m.status;
}

struct World {
  std::string tmp, file;
  bool ok = false;
  World() {
    char dir[] = "/tmp/pyxbenchtleXXXXXX";
    tmp = mkdtemp(dir) ? dir : "/tmp";
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    if (QoPyxInit() != 0 || !QoPyxGetApp()) return;
    // the verification set's 28057 under 1000 catalogue numbers
    file = tmp + "/sets.tce";
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return;
    for (int k = 0; k < 1000; ++k) {
      char n[8];
      std::snprintf(n, sizeof n, "%05d", 10000 + k);
      std::string l1 = std::string("1 ") + n + "U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  183";
      std::string l2 = std::string("2 ") + n + "  98.4283 247.6961 0000884  88.1964 271.9322 14.3547808014055";
      std::fprintf(f, "%s%d\n%s%d\n", l1.c_str(), Checksum(l1), l2.c_str(), Checksum(l2));
    }
    std::fclose(f);
    ok = Send(kApp, "NEW", "Scenario bench") == QO_RMT_OK;
  }
  ~World() {
    QoErr e = 0;
    QoPyxStop(e);
    std::filesystem::remove_all(tmp);
  }
  void Clear() {
    QoErr e = 0;
    const std::string slot = std::string(kSc) + "/Satellite";
    int32_t n = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &n, e);
    for (int32_t i = 0; names && i < n; ++i) {
      QoErr ue = 0;
      QoUtUnloadInst((slot + "/" + names[i]).c_str(), ue);
    }
    if (names) QoUtFreeNames(names, n);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void Run(benchmark::State& state, const char* form) {
  World& w = TheWorld();
  if (!w.ok) {
    state.SkipWithError("no scenario");
    return;
  }
  for (auto _ : state) {
    if (Send(kSc, "TLEFILELOAD", w.file + form) != QO_RMT_OK) {
      state.SkipWithError("TLEFILELOAD failed");
      break;
    }
    state.PauseTiming();
    w.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

// Satellites propagated over the scenario's day at the default step.
void BM_TleFileLoad1000(benchmark::State& state) { Run(state, ""); }
BENCHMARK(BM_TleFileLoad1000)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// The same without propagation (PROPOFF).
void BM_TleFileLoad1000PropOff(benchmark::State& state) { Run(state, " PROPOFF"); }
BENCHMARK(BM_TleFileLoad1000PropOff)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
