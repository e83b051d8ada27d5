// Message sending and path resolution over a tree of 1000 objects:
// /Application/PYX/Scenario/s1 with 100 satellites of 9 sensors each.
// "allocs" counts heap allocations per iteration (all of them, C and C++).
// A send is set against two floors on the same tree: a hash-map lookup of the full path
// plus an indirect call, and that lookup plus one of the message by name (letter case
// folded) before the call. The run ends with the medians and their ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "BenchAllocs.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"

namespace {

struct Rec {
  long id;
};

QoWord NewH(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoMMemNew<Rec>(err));
}
QoWord UnloadH(const char*, QoWord data, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}
QoWord PingH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return ++reinterpret_cast<Rec*>(data)->id;
}

const QoTMethod kMethods[] = {{"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}, {"Ping", PingH, 0}};
const char kScen[] = "/Application/PYX/Scenario/s1";
const std::string kTarget = std::string(kScen) + "/Satellite/sat050/Sensor/sen4";

// Builds the tree once for the whole program.
struct Tree {
  Tree() {
    QoErr err;
    QoUtObjectInit(err);
    for (const char* c : {"Application", "Scenario", "Satellite", "Sensor"})
      QoUtDefineClass(c, kMethods, 3, err);
    QoTHandle top = QoUtCreateGroup(1, err);
    for (const char* c : {"Application", "Scenario", "Satellite", "Sensor"}) {
      QoUtAddToGroup(QoUtCreateClass(c, err), err);
      QoUtCreateGroup(1, err);
    }
    for (int i = 0; i < 8; ++i) QoUtPopGroup(err);
    QoUtBuildClassTree(top, err);
    QoUtCreateInst("/Application", "PYX", err);
    QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
    char name[32];
    for (int s = 0; s < 100; ++s) {
      std::snprintf(name, sizeof name, "sat%03d", s);
      QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), name, err);
      std::string sensors = std::string(kScen) + "/Satellite/" + name + "/Sensor";
      for (int k = 0; k < 9; ++k) {
        std::snprintf(name + 16, 16, "sen%d", k);
        QoUtCreateInst(sensors.c_str(), name + 16, err);
      }
    }
    if (QoUtGetNumInst((std::string(kScen) + "/Satellite").c_str(), err) != 100) std::abort();
  }
};
Tree& TheTree() {
  static Tree t;
  return t;
}

// The floors' own tree: every object by full path, each with a handler of its own and
// its class's method table by upper-case name.
using Handler = QoWord (*)(const char*, QoWord, QoWord, QoErr&);
struct FloorObj {
  std::string path;
  Rec rec{0};
  Handler ping = nullptr;
  const std::unordered_map<std::string_view, Handler>* methods = nullptr;
};
struct Floor {
  std::unordered_map<std::string_view, Handler> methods{
      {"NEW", NewH}, {"UNLOAD", UnloadH}, {"PING", PingH}};
  std::vector<std::unique_ptr<FloorObj>> all;
  std::unordered_map<std::string_view, FloorObj*> byPath;  // keys point into the objects
  void Add(const std::string& path) {
    all.push_back(std::make_unique<FloorObj>());
    FloorObj* o = all.back().get();
    o->path = path;
    o->ping = PingH;
    o->methods = &methods;
    byPath[o->path] = o;
  }
  Floor() {
    Add("/Application/PYX");
    Add(kScen);
    char name[64];
    for (int s = 0; s < 100; ++s) {
      std::snprintf(name, sizeof name, "%s/Satellite/sat%03d", kScen, s);
      std::string sat = name;
      Add(sat);
      for (int k = 0; k < 9; ++k) Add(sat + "/Sensor/sen" + std::to_string(k));
    }
  }
  const FloorObj* Find(const char* path) const {
    auto it = byPath.find(std::string_view(path));
    return it == byPath.end() ? nullptr : it->second;
  }
  // The path and then the message by name, letter case folded as a send does.
  QoWord Send(const char* path, const char* msg, QoErr& err) const {
    const FloorObj* o = Find(path);
    char upper[64];
    size_t n = std::strlen(msg);
    if (!o || n >= sizeof upper) return 0;
    for (size_t i = 0; i < n; ++i)
      upper[i] = (msg[i] >= 'a' && msg[i] <= 'z') ? static_cast<char>(msg[i] - 32) : msg[i];
    auto m = o->methods->find(std::string_view(upper, n));
    if (m == o->methods->end()) return 0;
    return m->second(o->path.c_str(), reinterpret_cast<QoWord>(&o->rec), 0, err);
  }
};
Floor& TheFloor() {
  static Floor f;
  return f;
}

void Count(benchmark::State& state, long before) {
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocs - before),
                                                benchmark::Counter::kAvgIterations);
}

void BM_ExecFirstLocal(benchmark::State& state) {
  TheTree();
  QoErr err;
  ExecFirst(kTarget.c_str(), QO_LOCAL, "Ping", 0, err);  // warm the caches
  long before = g_allocs;
  for (auto _ : state)
    benchmark::DoNotOptimize(ExecFirst(kTarget.c_str(), QO_LOCAL, "Ping", 0, err));
  Count(state, before);
  if (err) state.SkipWithError("send failed");
}
BENCHMARK(BM_ExecFirstLocal)->MinTime(0.2);

// Runs a floor's send on the target path, counting allocations as the sends do.
template <class Fn>
void RunFloor(benchmark::State& state, Fn send) {
  const Floor& f = TheFloor();
  QoErr err;
  long before = g_allocs;
  for (auto _ : state) {
    const char* p = kTarget.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(send(f, p, err));
  }
  Count(state, before);
}

void BM_FloorHashCall(benchmark::State& state) {
  RunFloor(state, [](const Floor& f, const char* p, QoErr& err) {
    const FloorObj* o = f.Find(p);
    benchmark::DoNotOptimize(o);
    return o->ping(o->path.c_str(), reinterpret_cast<QoWord>(&o->rec), 0, err);
  });
}
BENCHMARK(BM_FloorHashCall)->MinTime(0.2);

void BM_FloorResolveByName(benchmark::State& state) {
  RunFloor(state, [](const Floor& f, const char* p, QoErr& err) { return f.Send(p, "Ping", err); });
}
BENCHMARK(BM_FloorResolveByName)->MinTime(0.2);

void BM_ExecDown(benchmark::State& state) {
  TheTree();
  QoErr err;
  Exec(kScen, QO_DOWN, "ping", 0, nullptr, err);
  long before = g_allocs;
  for (auto _ : state) benchmark::DoNotOptimize(Exec(kScen, QO_DOWN, "ping", 0, nullptr, err));
  Count(state, before);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ExecDown);

void BM_ParsePathWarm(benchmark::State& state) {
  TheTree();
  QoErr err;
  QoTStack* st = QoUtStackCreate(sizeof(QoTHandle), err);
  QoUtParsePath(kTarget.c_str(), st, err);
  long before = g_allocs;
  for (auto _ : state) {
    QoUtParsePath(kTarget.c_str(), st, err);
    benchmark::DoNotOptimize(st->count);
  }
  Count(state, before);
  QoUtStackDelete(st, err);
}
BENCHMARK(BM_ParsePathWarm);

void BM_ParsePathCold(benchmark::State& state) {
  TheTree();
  QoErr err;
  QoTStack* st = QoUtStackCreate(sizeof(QoTHandle), err);
  long before = g_allocs;
  for (auto _ : state) {
    QoUtClearPathCache();
    QoUtParsePath(kTarget.c_str(), st, err);
    benchmark::DoNotOptimize(st->count);
  }
  Count(state, before);
  QoUtStackDelete(st, err);
}
BENCHMARK(BM_ParsePathCold);

// Keeps the medians (and allocation counts) of the runs for the closing comparison.
class Collect : public benchmark::ConsoleReporter {
 public:
  struct Median {
    double ns = 0;     // wall time
    double cpuNs = 0;  // the thread's own time: what a loaded machine does not add to
    double allocs = 0;
  };
  std::map<std::string, Median> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.error_occurred || !(median || r.repetitions <= 1)) continue;
      Median& m = medians[r.run_name.function_name];
      m.ns = r.GetAdjustedRealTime() * NsPer(r.time_unit);
      m.cpuNs = r.GetAdjustedCPUTime() * NsPer(r.time_unit);
      auto a = r.counters.find("allocs");
      m.allocs = a == r.counters.end() ? 0 : a->second.value;
    }
  }
  static double NsPer(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1;
    }
  }
};

void PrintComparison(const Collect& c) {
  auto send = c.medians.find("BM_ExecFirstLocal");
  if (send == c.medians.end()) return;
  std::printf(
      "\nExecFirst Local on a 1000-object tree: median %.1f ns, %.0f allocations per send\n",
      send->second.ns, send->second.allocs);
  const std::pair<const char*, const char*> floors[] = {
      {"BM_FloorHashCall", "floor: hash-map lookup + indirect call"},
      {"BM_FloorResolveByName", "floor: path and message by name + call"}};
  for (const auto& [name, label] : floors) {
    auto f = c.medians.find(name);
    if (f == c.medians.end() || f->second.ns <= 0) continue;
    std::printf("  %-48s median %6.1f ns   send / floor %.2f   (CPU time: %6.1f ns, %.2f)\n", label,
                f->second.ns, send->second.ns / f->second.ns, f->second.cpuNs,
                f->second.cpuNs > 0 ? send->second.cpuNs / f->second.cpuNs : 0.0);
  }
}

}  // namespace

// Medians need repetitions; without any asked for, the runs repeat interleaved.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool asked = false;
  for (int i = 1; i < argc; ++i)
    asked = asked || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  static char reps[] = "--benchmark_repetitions=7";
  static char only[] = "--benchmark_display_aggregates_only=true";
  static char mix[] = "--benchmark_enable_random_interleaving=true";
  if (!asked) args.insert(args.end(), {reps, only, mix});
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintComparison(reporter);
  benchmark::Shutdown();
  return 0;
}
