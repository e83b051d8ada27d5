// Chain computation: 24 satellites in a Walker pattern (bench/chains_walker.tce, written by
// tools/bench_chains_peer.py, loaded with TLEFILELOAD) and eleven sites; the chain
// Sites (any of ten) -> Satellites (at least 2) -> one site over a day and over a week:
// the whole computation (the 264 accesses dropped before each run) and the composition
// alone (accesses kept); and the cost strands of a neighbouring site -> the 24 satellites -> the
// last site over a day. tools/bench_chains_peer.py times the same with skyfield and prints the
// ratios.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchAllocs.h"
#include "BenchChainsWorld.h"
#include "addons/chains/QoChAvailMtx.h"
#include "addons/chains/QoChain.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvState.h"
#include "objects/places/QoFac.h"
#include "time/QoUtInterval.h"

namespace {

using benchch::kApp;
using benchch::kSc;
using benchch::P;
using benchch::Send;

void UnloadSlot(const std::string& slot) {
  QoErr e = 0;
  int32_t n = 0;
  char** names = QoUtGetInstNames(slot.c_str(), &n, e);
  for (int32_t i = 0; names && i < n; ++i) {
    QoErr ue = 0;
    QoUtUnloadInst((slot + "/" + names[i]).c_str(), ue);
  }
  if (names) QoUtFreeNames(names, n);
}

struct World {
  std::string tmp;
  bool ok = false;
  int days = 0;
  World() {
    char dir[] = "/tmp/pyxbenchchXXXXXX";
    tmp = mkdtemp(dir) ? dir : "/tmp";
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("CHAINS30", "1", 1);
    if (QoPyxInit() != 0 || !QoPyxGetApp()) return;
    ok = Send(kApp, "NEW", "Scenario bench") == QO_RMT_OK &&
         Send(kSc, "SETEPOCH", "\"20 Sep 2008 12:00:00.00\"") == QO_RMT_OK;
  }
  ~World() {
    QoErr e = 0;
    QoPyxStop(e);
    std::filesystem::remove_all(tmp);
  }
  // The scenario of that many days, its objects and the two chains.
  bool Span(int d) {
    if (!ok || days == d) return ok;
    for (const char* slot : {"Chain", "Constellation", "Access", "Satellite", "Facility"})
      UnloadSlot(P(slot));
    char period[160];
    std::snprintf(period, sizeof period, "\"20 Sep 2008 12:00:00.00\" \"%d Sep 2008 12:00:00.00\"",
                  20 + d);
    ok = benchch::LoadWalker(period);
    for (int i = 0; ok && i < 11; ++i) ok = benchch::AddSite(i);
    if (!ok || !benchch::AddConstellations()) return false;
    QoErr e = 0;
    Send(P("Constellation/sats").c_str(), "SETCONSTRAINT", "OPERATOR ATLEAST 2");
    QoUtCreateInst(P("Chain").c_str(), "c", e);
    for (const char* m : {"Constellation/sites", "Constellation/sats", "Facility/s10"})
      Send(P("Chain/c").c_str(), "ADDOBJECT", m);
    QoUtCreateInst(P("Chain").c_str(), "relay", e);
    for (const char* m : {"Facility/s5", "Constellation/sats", "Facility/s10"})
      Send(P("Chain/relay").c_str(), "ADDOBJECT", m);
    days = d;
    return ok && e == 0;
  }
  QoTChain* Ch(const char* rel) {
    QoErr e = 0;
    return QoChRec(QoUtGetInstData(P(rel).c_str(), e));
  }
  bool Compute() {
    int32_t force = 1;
    QoErr e = 0;
    ExecFirst(P("Chain/c").c_str(), QO_LOCAL, "ComputeChain", reinterpret_cast<QoWord>(&force), e);
    return e == 0 && Ch("Chain/c")->computed == 1;
  }
};

World& TheWorld() {
  static World w;
  return w;
}

// Every strand, entry and cumulative time of the chain, exactly (hexadecimal floats), to the
// file named by PYX_CHAINS_DUMP followed by the days: a change in the composition can be
// checked against the outputs before it.
void DumpIntervals(FILE* f, const QoTList* l, bool texts) {
  if (!l) {
    std::fprintf(f, " null\n");
    return;
  }
  std::fprintf(f, " %d\n", l->count);
  for (int32_t i = 0; i < l->count; ++i) {
    const auto* v = static_cast<const QoTUtInterval*>(l->entries[i]);
    std::fprintf(f, "  %a %a %d %s\n", v->start, v->stop, v->kind,
                 texts && v->extra ? static_cast<const char*>(v->extra) : "-");
  }
}
void DumpStrand(FILE* f, const QoTChStrand* s, int what) {
  std::fprintf(f, "strand %s member %d\n", s->name ? s->name : "(null)", s->member ? 1 : 0);
  if (what == 0) {  // a step strand: its links and its cumulative times
    for (int32_t j = 0; s->intervals && j < s->intervals->count; ++j) {
      std::fprintf(f, " link %d", j);
      DumpIntervals(f, static_cast<const QoTList*>(s->intervals->entries[j]), false);
    }
    std::fprintf(f, " cumulative");
    DumpIntervals(f, s->second, false);
  } else {
    std::fprintf(f, " times");
    DumpIntervals(f, s->intervals, what == 1);
    for (int32_t j = 0; what == 1 && s->second && j < s->second->count; ++j)
      std::fprintf(f, " object %s\n", static_cast<const char*>(s->second->entries[j]));
  }
}
void Dump(const QoTChain* c, int days) {
  const char* prefix = std::getenv("PYX_CHAINS_DUMP");
  if (!prefix || !c) return;
  FILE* f = std::fopen((std::string(prefix) + "." + std::to_string(days)).c_str(), "w");
  if (!f) return;
  for (int32_t m = 0; c->stepLists && m < c->stepLists->count; ++m) {
    const auto* step = static_cast<const QoTList*>(c->stepLists->entries[m]);
    std::fprintf(f, "step %d %d\n", m, step->count);
    for (int32_t k = 0; k < step->count; ++k)
      DumpStrand(f, static_cast<const QoTChStrand*>(step->entries[k]), 0);
  }
  std::fprintf(f, "complete");
  DumpIntervals(f, c->complete, false);
  std::fprintf(f, "strands %d\n", c->strands->count);
  for (int32_t k = 0; k < c->strands->count; ++k)
    DumpStrand(f, static_cast<const QoTChStrand*>(c->strands->entries[k]), 1);
  std::fprintf(f, "object strands %d\n", c->objectStrands->count);
  for (int32_t k = 0; k < c->objectStrands->count; ++k)
    DumpStrand(f, static_cast<const QoTChStrand*>(c->objectStrands->entries[k]), 2);
  std::fprintf(f, "time ordered");
  DumpIntervals(f, c->timeOrdered, true);
  std::fclose(f);
}

void Counters(benchmark::State& state, QoTChain* c) {
  state.counters["strands"] = c ? c->strands->count : 0;
  state.counters["complete"] = c ? c->complete->count : 0;
}

void BM_ChainWhole(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.Span(static_cast<int>(state.range(0)))) return state.SkipWithError("no scenario");
  for (auto _ : state) {
    state.PauseTiming();
    UnloadSlot(P("Access"));
    state.ResumeTiming();
    if (!w.Compute()) return state.SkipWithError("the chain did not compute");
  }
  Counters(state, w.Ch("Chain/c"));
}
BENCHMARK(BM_ChainWhole)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(3);

// The composition from the links of the last computation, as the peer composes its links.
void BM_ChainComposition(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.Span(static_cast<int>(state.range(0))) || !w.Compute())
    return state.SkipWithError("no scenario");
  QoTChain* c = w.Ch("Chain/c");
  const std::string path = P("Chain/c");
  const long before = g_allocs;
  QoErr e = 0;
  for (auto _ : state)
    if (!QoChComposeSteps(path.c_str(), c, 0.0, 86400.0 * static_cast<double>(state.range(0)), e))
      return state.SkipWithError("the chain did not compose");
  CountAllocs(state, before);
  Counters(state, c);
  Dump(c, static_cast<int>(state.range(0)));
}

// A recomputation of the computed chain: the accesses found again, then the composition.
void BM_ChainRecompute(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.Span(1) || !w.Compute()) return state.SkipWithError("no scenario");
  for (auto _ : state)
    if (!w.Compute()) return state.SkipWithError("the chain did not compute");
  Counters(state, w.Ch("Chain/c"));
}
BENCHMARK(BM_ChainRecompute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainComposition)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_CostStrands(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.Span(1)) return state.SkipWithError("no scenario");
  QoTChain* relay = w.Ch("Chain/relay");
  QoErr e = 0;
  QoChComputeCostStrands(P("Chain/relay").c_str(), relay, e);  // the accesses, before
  for (auto _ : state) {
    QoChFreeCostResults(relay);
    QoChComputeCostStrands(P("Chain/relay").c_str(), relay, e);
  }
  state.counters["cost_strands"] = relay->costStrands ? relay->costStrands->count : 0;
}
BENCHMARK(BM_CostStrands)->Unit(benchmark::kMillisecond);

}  // namespace
