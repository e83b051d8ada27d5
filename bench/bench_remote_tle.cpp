// TLEFILELOAD of a file of 1000 element sets, sent to the scenario's command handler as the
// connection layer sends it; the satellites are unloaded between runs, outside the timing.
// Then the catalogue-like mix (bench/sgp4_mix.h: two near-Earth sets to one deep-space one,
// all of one epoch) loaded with PROPON 60 over a day, beside the model's own time for the same
// states: the load's cost above the model is what it costs to make the satellites. The mix
// at 600, 5 000 and 20 000 sets shows whether a satellite costs the same in a catalogue, and
// the removal of all of them (the counter unload_us_per_sat, CPU) whether it stays linear.
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../bench/BenchRemote.h"
#include "../bench/bench_peer.h"
#include "../bench/sgp4_mix.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtObject.h"

namespace {

constexpr const char* kApp = "/Application/PYX";
constexpr const char* kSc = "/Application/PYX/Scenario/bench";
constexpr const char* kDay = "\"25 Jun 2006 12:00:00.00\" \"26 Jun 2006 12:00:00.00\"";

using benchrmt::Send;
using benchrmt::TleChecksum;

// The mix's set k under catalogue number 20000 + k, every one at epoch 06176.5; without the
// fast-decaying 28350, whose orbit ends within the day.
void MixSet(int k, std::string& l1, std::string& l2) {
  static const int kNear[] = {0, 1, 2, 4};
  const bool deep = k % 3 == 2;
  if (deep)
    Sgp4MixSet(kSgp4DeepSpace[(k / 3) % 4], k, l1, l2);
  else
    Sgp4MixSet(kSgp4NearEarth[kNear[(k - k / 3) % 4]], k, l1, l2);
  char n[8];
  std::snprintf(n, sizeof n, "%05d", 20000 + k % 80000);
  l1.replace(2, 5, n);
  l2.replace(2, 5, n);
  l1.replace(18, 14, "06176.50000000");
  l1.resize(68);
  l2.resize(68);
  l1 += static_cast<char>('0' + TleChecksum(l1));
  l2 += static_cast<char>('0' + TleChecksum(l2));
}

struct World {
  std::string tmp, file;
  std::map<int, std::string> mix;  // the mix's file of each count
  std::vector<QoTTleElem> sets600;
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
      std::string l1 =
          std::string("1 ") + n + "U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  183";
      std::string l2 =
          std::string("2 ") + n + "  98.4283 247.6961 0000884  88.1964 271.9322 14.3547808014055";
      std::fprintf(f, "%s%d\n%s%d\n", l1.c_str(), TleChecksum(l1), l2.c_str(), TleChecksum(l2));
    }
    std::fclose(f);
    for (const int count : {600, 5000, 20000}) {
      const std::string name = mix[count] = tmp + "/mix" + std::to_string(count) + ".tce";
      FILE* m = std::fopen(name.c_str(), "w");
      if (!m) return;
      std::string l1, l2;
      for (int k = 0; k < count; ++k) {
        MixSet(k, l1, l2);
        std::fprintf(m, "%s\n%s\n", l1.c_str(), l2.c_str());
        if (count == 600) {
          QoTTle t{};
          std::strncpy(t.line1, l1.c_str(), sizeof t.line1 - 1);
          std::strncpy(t.line2, l2.c_str(), sizeof t.line2 - 1);
          QoTTleElem e{};
          QoErr pe = 0;
          QoAsMSGP4ParseTle(&t, &e, pe);
          e.epoch = 0.0;  // the scenario's day starts at the sets' epoch
          e.second = 86400.0;
          e.third = 60.0;
          sets600.push_back(e);
        }
      }
      std::fclose(m);
    }
    ok = Send(kApp, "NEW", "Scenario bench") == QO_RMT_OK &&
         Send(kSc, "SETEPOCH", "\"25 Jun 2006 12:00:00.00\"") == QO_RMT_OK &&
         Send(kSc, "SETTIMEPERIOD", kDay) == QO_RMT_OK;
  }
  ~World() {
    QoErr e = 0;
    QoPyxStop(e);
    std::filesystem::remove_all(tmp);
  }
  // Unloads every satellite; answers the CPU seconds it took.
  double Clear() {
    timespec t0{}, t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    QoErr e = 0;
    const std::string slot = std::string(kSc) + "/Satellite";
    int32_t n = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &n, e);
    for (int32_t i = 0; names && i < n; ++i) {
      QoErr ue = 0;
      QoUtUnloadInst((slot + "/" + names[i]).c_str(), ue);
    }
    if (names) QoUtFreeNames(names, n);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    return static_cast<double>(t1.tv_sec - t0.tv_sec) +
           1e-9 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void Run(benchmark::State& state, const std::string& file, const std::string& form, int count) {
  World& w = TheWorld();
  if (!w.ok) {
    state.SkipWithError("no scenario");
    return;
  }
  long long allocs = 0;
  double unload = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    if (Send(kSc, "TLEFILELOAD", file + form) != QO_RMT_OK) {
      state.SkipWithError("TLEFILELOAD failed");
      break;
    }
    allocs += pyx_bench::Allocs() - before;
    state.PauseTiming();
    unload += w.Clear();
    state.ResumeTiming();
  }
  pyx_bench::Finish(state, allocs, count);
  const double sats = static_cast<double>(state.iterations()) * count;
  state.counters["unload_us_per_sat"] = sats > 0 ? 1e6 * unload / sats : 0.0;
}

// Satellites propagated over the scenario's day at the default step.
void BM_TleFileLoad1000(benchmark::State& state) { Run(state, TheWorld().file, "", 1000); }
BENCHMARK(BM_TleFileLoad1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same without propagation (PROPOFF).
void BM_TleFileLoad1000PropOff(benchmark::State& state) {
  Run(state, TheWorld().file, " PROPOFF", 1000);
}
BENCHMARK(BM_TleFileLoad1000PropOff)->Unit(benchmark::kMillisecond)->Iterations(3);

// The mix at a minute over the day, 1441 states a satellite, as 600, 5 000 and 20 000 sets
// (a catalogue): the cost a satellite should stay the same.
void BM_TleFileLoadMixPropOn60(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Run(state, TheWorld().mix[count], std::string(" PROPON 60 ") + kDay, count);
}
BENCHMARK(BM_TleFileLoadMixPropOn60)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TleFileLoadMixPropOn60)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_TleFileLoadMixPropOn60)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);

// The model alone for the same sets and times, into tables kept between sets.
void BM_ModelSameStatesMix600(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("no scenario");
  const int32_t room = QoAsMSGP4GridCount(0.0, 86400.0, 60.0);
  std::vector<double> t(room), r(3 * static_cast<size_t>(room)), v(3 * static_cast<size_t>(room));
  long long allocs = 0, states = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    for (const QoTTleElem& e : w.sets600) {
      int32_t n = room;
      QoErr err = 0;
      QoAsMSGP4StateAt(&e, t.data(), r.data(), v.data(), &n, err);
      states += n;
    }
    benchmark::DoNotOptimize(r.data());
    allocs += pyx_bench::Allocs() - before;
  }
  state.counters["states"] =
      benchmark::Counter(static_cast<double>(states), benchmark::Counter::kAvgIterations);
  pyx_bench::Finish(state, allocs, 600);
}
BENCHMARK(BM_ModelSameStatesMix600)->Unit(benchmark::kMillisecond)->Iterations(2);

const bool kPairs =
    pyx_bench::AddPair("TLEFILELOAD 600, PROPON 60, a day",
                       "BM_TleFileLoadMixPropOn60/600/iterations:2", "the model's own time",
                       "BM_ModelSameStatesMix600/iterations:2") &&
    pyx_bench::AddPair("TLEFILELOAD 5000, PROPON 60, a day",
                       "BM_TleFileLoadMixPropOn60/5000/iterations:1/repeats:3",
                       "the model's own time", "BM_ModelSameStatesMix600/iterations:2") &&
    pyx_bench::AddPair("TLEFILELOAD 20000, PROPON 60, a day",
                       "BM_TleFileLoadMixPropOn60/20000/iterations:1/repeats:1",
                       "the model's own time", "BM_ModelSameStatesMix600/iterations:2") &&
    pyx_bench::AddPair("a set of 20000 against one of 600",
                       "BM_TleFileLoadMixPropOn60/20000/iterations:1/repeats:1", "the load of 600",
                       "BM_TleFileLoadMixPropOn60/600/iterations:2");

}  // namespace
