// Message sending and path resolution over a tree of 1000 objects:
// /Application/PYX/Scenario/s1 with 100 satellites of 9 sensors each.
// "allocs" counts heap allocations per iteration (all of them, C and C++).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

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

void Count(benchmark::State& state, long before) {
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(g_allocs - before), benchmark::Counter::kAvgIterations);
}

void BM_ExecFirstLocal(benchmark::State& state) {
  TheTree();
  QoErr err;
  ExecFirst(kTarget.c_str(), QO_LOCAL, "Ping", 0, err);  // warm the caches
  long before = g_allocs;
  for (auto _ : state) benchmark::DoNotOptimize(ExecFirst(kTarget.c_str(), QO_LOCAL, "Ping", 0, err));
  Count(state, before);
  if (err) state.SkipWithError("send failed");
}
BENCHMARK(BM_ExecFirstLocal);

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

}  // namespace
