// Chain report providers over the satellites of bench/bench_chains.cpp (24 in a Walker
// pattern, bench/chains_walker.tce) and its ten first sites:
//   Angle Between of tle-40001 -> tle-40002 -> tle-40009 (the angle at tle-40002) over 7 days
//   at 60 s with both limits on (95 and 125 deg), beside tools/bench_chain_reports_peer.py,
//   which does the same with numpy and brentq and prints both medians and the ratio;
//   Base Object Data of the chain Sites (any of ten) -> Satellites at 10 s over 1, 7 and 28
//   days: the time per sample plus strand interval stays flat as the span grows, unless the
//   allocator hands the last answer's memory back to the kernel between calls (faults_per_sample
//   shows it: each fault of fresh memory costs tens of microseconds on this kind of machine).
// Each reports its samples and the allocations and page faults per sample of its timed work.
#include <stdlib.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchAllocs.h"
#include "BenchChainsWorld.h"
#include "addons/chains/QoChain.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvExt.h"
#include "objects/places/QoFac.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"

namespace {

using benchch::kSc;
using benchch::P;
using benchch::Send;

constexpr double kDay = 86400.0;
// the limits of the angle between, as the peer has them
constexpr double kMinAngle = 95.0, kMaxAngle = 125.0;

// A report data request over [0, days] at the step for these elements, owning its lists.
struct Request {
  QoTRpDataRequest rq{};
  QoTList* intervals = nullptr;
  QoTList* elements = nullptr;
  double step;
  Request(double days, double stepSeconds, const char* group, const std::vector<const char*>& names)
      : step(stepSeconds) {
    QoErr e = 0;
    intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    iv->start = 0;
    iv->stop = days * kDay;
    QoUtListAddEntry(iv, intervals, e);
    elements = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* n : names) QoUtListAddEntry(const_cast<char*>(n), elements, e);
    rq = {1, intervals, &step, group, elements, {}};
  }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  ~Request() {
    QoErr e = 0;
    QoUtListDelete(intervals, e);
    QoUtListDelete(elements, e);
  }
};

struct World {
  std::string tmp;
  bool ok = false;
  World() {
    char dir[] = "/tmp/pyxbenchchrXXXXXX";
    tmp = mkdtemp(dir) ? dir : "/tmp";
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    if (QoPyxInit() != 0 || !QoPyxGetApp()) return;
    ok = Send(benchch::kApp, "NEW", "Scenario bench") == QO_RMT_OK &&
         Send(kSc, "SETEPOCH", "\"20 Sep 2008 12:00:00.00\"") == QO_RMT_OK &&
         benchch::LoadWalker("\"20 Sep 2008 12:00:00.00\" \"18 Oct 2008 12:00:00.00\"");  // 28 days
    for (int i = 0; ok && i < 10; ++i) ok = benchch::AddSite(i);
    if (!ok || !(ok = benchch::AddConstellations())) return;
    QoErr e = 0;
    QoUtCreateInst(P("Chain").c_str(), "base", e);
    for (const char* m : {"Constellation/sites", "Constellation/sats"})
      Send(P("Chain/base").c_str(), "ADDOBJECT", m);
    QoUtCreateInst(P("Chain").c_str(), "tri", e);
    for (const char* m : {"Satellite/tle-40001", "Satellite/tle-40002", "Satellite/tle-40009"})
      Send(P("Chain/tri").c_str(), "ADDOBJECT", m);
    const std::string tri = P("Chain/tri");
    ok = Send(tri.c_str(), "SETCONSTRAINT", "MAXANGLEBETWEEN ON") == QO_RMT_OK &&
         Send(tri.c_str(), "SETCONSTRAINT", "MAXANGLEBETWEEN " + std::to_string(kMaxAngle)) ==
             QO_RMT_OK &&
         Send(tri.c_str(), "MINANGLEBETWEENON", "") == QO_RMT_OK &&
         Send(tri.c_str(), "SETMINANGLEBETWEEN", std::to_string(kMinAngle)) == QO_RMT_OK && e == 0;
    ok = ok && Compute("Chain/tri") && Compute("Chain/base");
  }
  ~World() {
    QoErr e = 0;
    QoPyxStop(e);
    std::filesystem::remove_all(tmp);
  }
  QoTChain* Ch(const char* rel) {
    QoErr e = 0;
    return QoChRec(QoUtGetInstData(P(rel).c_str(), e));
  }
  bool Compute(const char* rel) {
    int32_t force = 1;
    QoErr e = 0;
    ExecFirst(P(rel).c_str(), QO_LOCAL, "ComputeChain", reinterpret_cast<QoWord>(&force), e);
    return e == 0 && Ch(rel)->computed == 1;
  }
};

World& TheWorld() {
  static World w;
  return w;
}

// The rows of every piece of an answer (one list, or sets of lists).
int64_t Samples(const QoTRpDataResult* a, int64_t* pieceCount = nullptr) {
  if (pieceCount) *pieceCount = 0;
  if (!a || a->head == 2) return 0;
  int64_t n = 0;
  auto count = [&](const QoTList* pieces) {
    if (pieceCount && pieces) *pieceCount += pieces->count;
    for (int32_t p = 0; pieces && p < pieces->count; ++p) {
      auto* rows =
          static_cast<const QoTList*>(static_cast<const QoTUtInterval*>(pieces->entries[p])->extra);
      if (rows && rows->count) n += static_cast<const QoTRpDataRow*>(rows->entries[0])->count;
    }
  };
  if (a->head == 1)
    for (int32_t s = 0; s < a->list->count; ++s)
      count(static_cast<const QoTRpDataSet*>(a->list->entries[s])->list);
  else
    count(a->list);
  return n;
}

void Free(QoTRpDataResult* a) {
  QoErr e = 0;
  if (a) QoRpDataAnswerFree(a, 0, e);
}

QoTRpDataResult* Ask(const char* rel, const char* service, const Request& r) {
  QoErr e = 0;
  return reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(P(rel).c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&r.rq), e));
}

// Times the provider's answers to the request (the freeing outside the timing): the samples
// of an answer, and the allocations per sample of the timed work, as counters.
// The process's minor page faults so far: memory the kernel hands over afresh, which on this
// kind of virtual machine costs far more than the allocation that asked for it.
long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

int64_t TimeAnswers(benchmark::State& state, const char* rel, const char* service,
                    const Request& r) {
  int64_t samples = 0, pieces = 0;
  long allocs = 0, faults = 0;
  for (auto _ : state) {
    const long before = g_allocs, faulted = MinorFaults();
    QoTRpDataResult* a = Ask(rel, service, r);
    allocs += g_allocs - before;
    faults += MinorFaults() - faulted;
    state.PauseTiming();
    samples = Samples(a, &pieces);
    Free(a);
    state.ResumeTiming();
  }
  const double all = static_cast<double>(state.iterations() * samples);
  state.counters["samples"] = static_cast<double>(samples);
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["allocs_per_piece"] =
      pieces ? static_cast<double>(allocs) / static_cast<double>(state.iterations() * pieces) : 0.0;
  state.counters["allocs_per_sample"] = samples ? static_cast<double>(allocs) / all : 0.0;
  state.counters["faults_per_sample"] = samples ? static_cast<double>(faults) / all : 0.0;
  return samples;
}

// Args: 1 with "Strand Name", a text row whose entries share one text in the row's pool (0: the
// numbers alone), and the step. What allocates is each piece's own blocks (its interval, row
// list and rows) and each limit crossing's refinement, never a sample: halving the step leaves
// the allocations per piece as they are.
void BM_AngleBetween(benchmark::State& state) {
  if (!TheWorld().ok) return state.SkipWithError("no scenario");
  std::vector<const char*> names{"Time", "Angle", "Range 1", "Range 2"};
  if (state.range(0)) names.push_back("Strand Name");
  Request r(7, static_cast<double>(state.range(1)), "Granularity Determined", names);
  Free(Ask("Chain/tri", "AngleBetween", r));  // warm
  if (TimeAnswers(state, "Chain/tri", "AngleBetween", r) == 0) state.SkipWithError("no rows");
}
BENCHMARK(BM_AngleBetween)->ArgsProduct({{1, 0}, {60, 30}})->Unit(benchmark::kMillisecond);

// Args: days, and 1 with "Access Objects" (a text in the row's pool where the set of objects
// changes, shared by the samples after it) or 0 without it (the counts alone).
void BM_BaseObjectData(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("no scenario");
  const double days = static_cast<double>(state.range(0));
  std::vector<const char*> names{"Time", "Number Of Accesses"};
  if (state.range(1)) names.push_back("Access Objects");
  Request r(days, 10, nullptr, names);
  const int64_t samples = TimeAnswers(state, "Chain/base", "BaseObjectData", r);
  if (samples == 0) return state.SkipWithError("no rows");
  // the strands' intervals that reach into the span
  int64_t intervals = 0;
  QoTChain* c = w.Ch("Chain/base");
  for (int32_t s = 0; c->strands && s < c->strands->count; ++s) {
    const QoTList* l = static_cast<const QoTChStrand*>(c->strands->entries[s])->intervals;
    for (int32_t i = 0; l && i < l->count; ++i)
      intervals += static_cast<const QoTUtInterval*>(l->entries[i])->start <= days * kDay;
  }
  state.counters["intervals"] = static_cast<double>(intervals);
  state.counters["s_per_sample_plus_interval"] = benchmark::Counter(
      static_cast<double>(samples + intervals) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BaseObjectData)->ArgsProduct({{1, 7, 28}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace
