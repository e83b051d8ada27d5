// The access reports of the 7-day facility-to-satellite case (elevation >= 10 deg, range <=
// 1313 km, our SGP4 at 60 s): "Access Data", "AER Data" at 60 s, "Event Times" and
// "Constraint Data" over the week, each through its message to the access object, and the
// event-times re-evaluation's own allocations per call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "../bench/BenchAccessWorld.h"
#include "../bench/BenchAllocs.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvOps.h"
#include "objects/access/QoIvRpt.h"
#include "objects/access/QoIvState.h"
#include "reports/QoRpData.h"

namespace {

using namespace benchacc;

std::string g_access;

void World() {
  static bool made = false;
  if (made) return;
  made = true;
  Propagate(7.0, Sats().front());
  Define({QoIvExtMethods, {QoIvRptMethods}, {}, true});
  Limits(Facility("fac1", 38.0, -77.0, 100.0), 10.0, 1.313e6);
  Satellite("sat1");
  QoErr err = 0;
  QoIvGetAccess(kFac, kSat, nullptr, 1, 0, 0, err);
  char slot[256], name[256];
  QoIvAccessPath(kFac, kSat, slot, sizeof slot, name, sizeof name, err);
  g_access = std::string(slot) + "/" + name;
  if (err) std::fprintf(stderr, "bench world: access: error %u\n", err);
}

// One data request of the week through the provider's message; answers the value count, and
// the text when the provider answered a message instead of rows.
int64_t Report(const char* service, std::initializer_list<const char*> names, double* step,
               std::string* said) {
  QoErr e = 0;
  QoTList* iv = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  auto* week = QoMMemNew<QoTUtInterval>(e);
  week->stop = kWeek;
  QoUtListAddEntry(week, iv, e);
  QoTList* el = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (const char* n : names) QoUtListAddEntry(const_cast<char*>(n), el, e);
  QoTRpDataRequest rq{1, iv, step, nullptr, el, {}};
  auto* a = reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(g_access.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&rq), e));
  int64_t values = 0;
  for (int32_t i = 0; a && a->head == 0 && i < a->list->count; ++i) {
    auto* rows = static_cast<QoTList*>(static_cast<QoTUtInterval*>(a->list->entries[i])->extra);
    for (int32_t j = 0; j < rows->count; ++j)
      values += static_cast<QoTRpDataRow*>(rows->entries[j])->count;
  }
  if (said) {
    said->clear();
    if (a && a->head != 0 && a->list && a->list->count > 0 && a->list->entries[0])
      *said = static_cast<const char*>(a->list->entries[0]);
    else if (!a)
      *said = "no answer";
  }
  if (a) QoRpDataAnswerFree(a, 0, e);
  QoUtListDeleteShallow(el, e);
  QoUtListDelete(iv, e);
  return values;
}

void Run(benchmark::State& state, const char* service, std::initializer_list<const char*> names,
         bool stepped) {
  World();
  double step = 60;
  std::string said;
  int64_t values = Report(service, names, stepped ? &step : nullptr, &said);
  if (values == 0) {
    state.SkipWithError(("no rows: " + said).c_str());
    return;
  }
  const long before = g_allocs;
  for (auto _ : state) values = Report(service, names, stepped ? &step : nullptr, nullptr);
  CountAllocs(state, before);
  state.counters["values"] = static_cast<double>(values);
}

void BM_AccessData(benchmark::State& s) {
  Run(s, "InviewData",
      {"Access Number", "Start Time", "Stop Time", "Duration", "Start Constraint",
       "Stop Constraint"},
      false);
}
void BM_AERData60s(benchmark::State& s) {
  Run(s, "InviewAER", {"Time", "Azimuth", "Elevation", "Range", "RangeRate", "Path Delay"}, true);
}
void BM_EventTimes(benchmark::State& s) {
  Run(s, "InviewEventTimes",
      {"Start Time", "Max Elevation", "Max Elev Time", "Min Range", "Min Range Time"}, false);
}
void BM_ConstraintData60s(benchmark::State& s) {
  Run(s, "InviewConstraints", {"Time", "FromElevationAngle", "FromRange"}, true);
}

// What one re-evaluation of the event times' extremum search sends: the first object's AER at
// one instant, the one-interval list and its record reused from call to call, and both ends'
// tables over the access fetched once before the search, in which the facility answers in
// place. "allocs" counts every allocation per call; "answer_allocs" those of the same request
// answered as a list with a list of its own, as each call cost before.
void BM_EventReEvaluation(benchmark::State& state) {
  World();
  QoErr e = 0;
  QoTList* list = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoTUtInterval at{};
  double step = 60.0;
  double t = 39100.0;  // inside the first access
  QoTUtInterval piece{39069.9, 39272.9, 0, nullptr};
  QoUtListAddEntry(&piece, list, e);
  QoTIvDynStateData *own = nullptr, *them = nullptr;
  QoTIvAERPoint point{};
  if (QoIvPairStateData(kFac, kSat, list, &own, &them, e)) point.own = own, point.other = them;
  auto once = [&]() {
    QoUtListClear(list, e);
    at.start = at.stop = t;
    QoUtListAddEntry(&at, list, e);
    point.answered = 0;
    QoTIvGeomRequest frame{kSat, list, &step, &point};
    auto* l = reinterpret_cast<QoTList*>(
        ExecFirst(kFac, QO_UPLOCAL, "CalcAccessAERData", reinterpret_cast<QoWord>(&frame), e));
    const bool got = point.answered || (l && l->count > 0);
    if (l) QoUtListDelete(l, e);
    return got;
  };
  if (!once()) {
    state.SkipWithError("the facility answered no AER at the instant");
    QoUtListDeleteShallow(list, e);
    return;
  }
  // the same request with a list of its own, less what the list alone costs: the answer's share
  auto fresh = [&](bool ask) {
    QoTList* own = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
    QoTUtInterval iv{t, t, 0, nullptr};
    QoUtListAddEntry(&iv, own, e);
    QoTIvGeomRequest frame{kSat, own, &step};
    QoTList* l = ask ? reinterpret_cast<QoTList*>(ExecFirst(kFac, QO_UPLOCAL, "CalcAccessAERData",
                                                            reinterpret_cast<QoWord>(&frame), e))
                     : nullptr;
    if (l) QoUtListDelete(l, e);
    QoUtListDeleteShallow(own, e);
  };
  long a0 = g_allocs;
  fresh(false);
  const long listAllocs = g_allocs - a0;
  a0 = g_allocs;
  fresh(true);
  const long answerAllocs = g_allocs - a0 - listAllocs;
  const long before = g_allocs;
  for (auto _ : state) benchmark::DoNotOptimize(once());
  CountAllocs(state, before);
  state.counters["answer_allocs"] = static_cast<double>(answerAllocs);
  state.counters["in_place"] = point.answered;
  QoUtListDeleteShallow(list, e);
  QoIvStateDataFree(own, e);
  QoIvStateDataFree(them, e);
}

BENCHMARK(BM_AccessData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AERData60s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstraintData60s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventReEvaluation)->Unit(benchmark::kMicrosecond);

}  // namespace
