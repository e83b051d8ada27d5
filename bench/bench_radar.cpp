// The radar: GetRadarState at level 8 against a LEO satellite, one state per second of a
// day (the message, which hands out a new state, and the kept state the constraints read),
// and the radar's access to the satellite over a day with five radar value constraints on,
// beside the same access with the radar's line of sight alone. There is no outside peer for
// the radar equation; the line-of-sight access is the measure (target: at most 3 times it).
// The surveillance ranking of five radars' ten targets over a day at 60 s beside the bare
// GetRadarState calls of the same (radar, target, time) triples (target: at most 1.2 times),
// and the six access providers over one access beside one CalcAccessRadarData (at most 1.1):
// each side alone, with its allocations, and both within one run in alternating rounds,
// whose medians, ratios and the providers' allocations per sample row are its counters.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../bench/BenchAccessWorld.h"
#include "../bench/BenchAllocs.h"
#include "addons/comm/rf/QoRf.h"
#include "addons/radar/QoRdrCnst.h"
#include "addons/radar/QoRdrDataPrv.h"
#include "addons/radar/QoRdrObj.h"
#include "addons/radar/QoRdrRcs.h"
#include "addons/radar/QoRdrSurv.h"
#include "core/QoUtObjectState.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvIntrpData.h"
#include "objects/access/QoIvObjConstr.h"
#include "objects/antenna/QoAntenna.h"
#include "reports/QoRpData.h"

namespace {

using namespace benchacc;

const std::string kRadar = std::string(kFac) + "/Radar/rx";

QoTList* ClassList(std::initializer_list<const char*> names) {
  QoErr e = 0;
  QoTList* l = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (const char* c : names) QoUtListAddEntry(const_cast<char*>(c), l, e);
  return l;
}

// The radar's class under the facility, the radar catalogue and registry, and the RCS
// extension on the scenario and the satellite.
void RadarClasses() {
  QoErr err = 0;
  QoAntennaRegisterBuiltinTypes(err);
  QoRfRegisterBuiltinRefractionModels(err);
  int32_t n = 0;
  const QoTMethod* m = QoRdrMethods(&n);
  QoTHandle rdr = QoUtDefineClass("Radar", m, n, err);
  for (auto fn : {QoRdrAccessMethods, QoRdrCnstMethods, QoAntennaRadarMethods}) {
    m = fn(&n);
    QoUtAddClassMethods("Radar", m, n, err);
  }
  m = QoRdrValidVehicleMethods(&n);
  QoUtAddClassMethods("Satellite", m, n, err);
  // surveillance and the access providers
  m = QoRdrVehicleTargetMethods(&n);
  QoUtAddClassMethods("Satellite", m, n, err);
  m = QoRdrSurvClassMethods(&n);
  QoUtAddClassMethods("Satellite", m, n, err);
  QoUtAddClassMethods("Radar", m, n, err);
  m = QoRdrSurvExtMethods(&n);
  QoUtAddClassExt(rdr, "Surveillance", m, n, err);
  m = QoRdrAccessProviderMethods(&n);
  QoUtAddClassMethods("Access", m, n, err);
  QoRdrSurvRegisterBuiltins(err);
  m = QoRdrObjConstrMethods(&n);
  QoUtAddClassExt(rdr, "AccessConstraints", m, n, err);
  m = QoRdrRcsMethods(&n);
  for (const char* c : {"Scenario", "Satellite"})
    QoUtAddClassExt(QoTHandle{QO_HANDLE_CLASS, QoUtGetClassDef(c)}, "RCS", m, n, err);
  static QoTList* mainList = ClassList({"Facility", "Target", "Satellite"});
  static QoTList* sarList = ClassList({"Facility", "Target"});
  QoRdrRegisterCatalogue([](char set) { return set == 'I' ? sarList : mainList; }, err);
  QoRdrRegisterConstraints(err);
  if (err) std::fprintf(stderr, "radar world: classes: error %u\n", err);
}

void World() {
  static bool made = false;
  if (made) return;
  made = true;
  Options o{QoIvObjConstrMethods, {}, {}, false};
  o.more = RadarClasses;
  o.child = "Radar";
  Define(o);
  Facility("fac1", 38.0, -77.0, 100.0);
  Satellite("sat1");
  QoErr err = 0;
  QoUtCreateInst((std::string(kFac) + "/Radar").c_str(), "rx", err);
  auto* r = reinterpret_cast<QoTRadar*>(QoUtGetInstData(kRadar.c_str(), err));
  r->system->antenna = QoAntennaNew("RectangularPattern", nullptr, err);
  auto* d = static_cast<QoTAntRectData*>(r->system->antenna->data);
  d->mainLobeGain = 30;
  d->azAngle = d->elAngle = 12.6;
  r->searchTrack->goalSnr = -70;  // a goal the passes reach in a pulse or two
  // four more sites with radars, and nine more satellites: the surveillance world
  const double sites[4][2] = {{40.0, -80.0}, {35.0, -75.0}, {45.0, -70.0}, {30.0, -85.0}};
  for (int i = 0; i < 4; ++i) {
    const std::string f = "fac" + std::to_string(i + 2);
    Facility(f, sites[i][0], sites[i][1], 0.0);
    const std::string fp = std::string(kScen) + "/Facility/" + f;
    QoUtCreateInst((fp + "/Radar").c_str(), "rx", err);
    auto* q = reinterpret_cast<QoTRadar*>(QoUtGetInstData((fp + "/Radar/rx").c_str(), err));
    q->system->antenna = QoAntennaNew("RectangularPattern", nullptr, err);
    static_cast<QoTAntRectData*>(q->system->antenna->data)->mainLobeGain = 30;
    static_cast<QoTAntRectData*>(q->system->antenna->data)->azAngle = 12.6;
    static_cast<QoTAntRectData*>(q->system->antenna->data)->elAngle = 12.6;
  }
  for (int i = 2; i <= 10; ++i) Satellite("sat" + std::to_string(i));
  if (err) std::fprintf(stderr, "radar world: radar: error %u\n", err);
  Span() = 86400.0;
  Propagate(1.0, Sats().front());
}

void SetLimits(const char* name, double min, int32_t useMin, double max, int32_t useMax) {
  QoTIvMinMax v{min, max, useMin, useMax};
  QoTIvConstraintEdit ed{name, &v, 0};
  QoErr err = 0;
  ExecFirst(kRadar.c_str(), QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&ed), err);
  if (err) std::fprintf(stderr, "radar world: %s: error %u\n", name, err);
}
// A constraint without limits switched on.
void On(const char* name) {
  QoTIvConstraintEdit ed{name, nullptr, 0};
  QoErr err = 0;
  ExecFirst(kRadar.c_str(), QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&ed), err);
  if (err) std::fprintf(stderr, "radar world: %s: error %u\n", name, err);
}
void Del(const char* name) {
  QoErr err = 0;
  QoTIvConstraintEdit ed{name, nullptr, 0};  // the message reads the name of an edit record
  ExecFirst(kRadar.c_str(), QO_LOCAL, "DelConstraint", reinterpret_cast<QoWord>(&ed), err);
}

// The radar's access to the satellite, computed into a free-standing record.
int32_t Search(int64_t* gridPoints) {
  QoErr err = 0;
  QoTList* considered = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = 0;
  iv->stop = 86400.0;
  QoUtListAddEntry(iv, considered, err);
  QoTList* list = QoIvBuildConstraintList(kRadar.c_str(), kSat, err);
  QoTList* stages = QoIvBuildStages(kRadar.c_str(), kSat, list, 1, err);
  QoTIvAccess* rec = nullptr;
  QoIvGridPointCount() = 0;
  QoIvComputeAccess(considered, kRadar.c_str(), kSat, stages, 0, 1, 1, &rec, err);
  const int32_t n = rec && rec->intervals ? rec->intervals->count : -1;
  if (gridPoints) *gridPoints = QoIvGridPointCount();
  if (err) std::fprintf(stderr, "radar search: error %u\n", err);
  QoErr e;
  QoIvAccessFree(rec, e);
  QoUtListDelete(considered, e);
  return n;
}

void Access(benchmark::State& state, bool values) {
  World();
  Del("SrchTrkSinglePulseSNR");
  Del("SrchTrkIntegrationTime");
  Del("SrchTrkDwellTime");
  Del("RefractedElevation");
  Del("SrchTrkIntegratedPulses");
  On("RefractedLineOfSight");
  if (values) {
    SetLimits("SrchTrkSinglePulseSNR", -72, 1, 0, 0);
    SetLimits("SrchTrkIntegrationTime", 0, 0, 1, 1);
    SetLimits("SrchTrkDwellTime", 0, 0, 1, 1);
    SetLimits("RefractedElevation", 0.05, 1, 0, 0);
    SetLimits("SrchTrkIntegratedPulses", 1, 1, 1e6, 1);
  }
  int64_t grid = 0;
  int32_t found = Search(&grid);  // warm-up
  const long before = g_allocs;
  for (auto _ : state) found = Search(&grid);
  CountAllocs(state, before);
  state.counters["intervals"] = found;
  state.counters["grid"] = static_cast<double>(grid);
}
void BM_RadarAccessLineOfSight(benchmark::State& state) { Access(state, false); }
void BM_RadarAccessFiveValues(benchmark::State& state) { Access(state, true); }

// The target entry of the satellite, made by an access.
QoTRdrTarget* Entry() {
  World();
  On("RefractedLineOfSight");
  Search(nullptr);
  QoErr e = 0;
  auto* r = reinterpret_cast<QoTRadar*>(QoUtGetInstData(kRadar.c_str(), e));
  return QoRdrFindTarget(r, QoUtGetInstData(kSat, e));
}

void BM_GetRadarStateLevel8(benchmark::State& state) {
  QoTRdrTarget* t = Entry();
  QoErr e = 0;
  QoTRdrStateReq req{0, t ? t->target : 0, 8};
  double sum = 0;
  const long before = g_allocs;
  for (auto _ : state) {
    req.time = std::fmod(req.time + 1.0, 86400.0);
    auto* s = reinterpret_cast<QoTRdrState*>(
        ExecFirst(kRadar.c_str(), QO_LOCAL, "GetRadarState", reinterpret_cast<QoWord>(&req), e));
    if (s) {
      sum += s->srchTrk->snr1;
      QoRdrStateFree(s, e);
    }
  }
  CountAllocs(state, before);
  benchmark::DoNotOptimize(sum);
}

void BM_KeptRadarStateLevel8(benchmark::State& state) {
  QoTRdrTarget* t = Entry();
  QoErr e = 0;
  auto* r = reinterpret_cast<QoTRadar*>(QoUtGetInstData(kRadar.c_str(), e));
  double time = 0, sum = 0;
  QoRdrTargetState(r, t, time, 8, e);  // the blocks exist from here on
  const long before = g_allocs;
  for (auto _ : state) {
    time = std::fmod(time + 1.0, 86400.0);
    if (const QoTRdrState* s = QoRdrTargetState(r, t, time, 8, e)) sum += s->srchTrk->snr1;
  }
  CountAllocs(state, before);
  benchmark::DoNotOptimize(sum);
}

// ---- surveillance and the access providers

std::vector<std::string> Radars() {
  std::vector<std::string> out = {kRadar};
  for (int i = 2; i <= 5; ++i)
    out.push_back(std::string(kScen) + "/Facility/fac" + std::to_string(i) + "/Radar/rx");
  return out;
}

struct DayRequest {
  QoTUtInterval day{0, 86400.0, 0, nullptr};
  QoTList* intervals = nullptr;
  QoTList* elements = nullptr;
  double step = 60;
  QoTRpDataRequest rq{};
  explicit DayRequest(std::initializer_list<const char*> names) {
    QoErr e = 0;
    intervals = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
    QoUtListAddEntry(&day, intervals, e);
    elements = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* n : names) QoUtListAddEntry(const_cast<char*>(n), elements, e);
    rq = {1, intervals, &step, nullptr, elements, {}};
  }
  ~DayRequest() {
    QoErr e = 0;
    QoUtListDeleteShallow(intervals, e);
    QoUtListDeleteShallow(elements, e);
  }
};

// Every radar ranks all its targets by the single-pulse SNR.
void Surveillance() {
  World();
  On("RefractedLineOfSight");
  QoErr e = 0;
  for (const std::string& r : Radars()) {
    QoTInst* inst = QoObjResolveInst(r.c_str(), e);
    for (int32_t k = 0; inst && inst->exts && k < inst->exts->count; ++k) {
      auto* x = static_cast<QoTExtInst*>(inst->exts->entries[k]);
      if (!x->ext || std::string(x->ext->name) != "Surveillance") continue;
      auto* s = reinterpret_cast<QoTRdrSurvExt*>(x->data);
      s->useAll = 1;
      QoRdrSurvSetCriterion(s, "SearchTrack SNR1", 0, e);
    }
  }
}

int64_t RankAll(const DayRequest& d) {
  int64_t entries = 0;
  QoErr e = 0;
  for (const std::string& r : Radars()) {
    auto* list = reinterpret_cast<QoTList*>(
        ExecFirst(r.c_str(), QO_LOCAL, "SurvDataList", reinterpret_cast<QoWord>(&d.rq), e));
    for (int32_t i = 0; list && i < list->count; ++i)
      entries += static_cast<const QoTRdrSurvItem*>(list->entries[i])->entries->count;
    QoRdrSurvFreeList(list);
  }
  return entries;
}

void BM_SurvDataList5Radars10Targets(benchmark::State& state) {
  Surveillance();
  DayRequest d({});
  int64_t entries = RankAll(d);  // warm-up: the accesses exist from here on
  const long before = g_allocs;
  for (auto _ : state) entries = RankAll(d);
  CountAllocs(state, before);
  state.counters["states"] = static_cast<double>(entries);
}

// The same (radar, target, time) triples, each a bare GetRadarState.
void BM_BareRadarStates5Radars10Targets(benchmark::State& state) {
  Surveillance();
  DayRequest d({});
  RankAll(d);
  struct Triple {
    std::string radar;
    QoTRdrStateReq req;
  };
  std::vector<Triple> triples;
  QoErr e = 0;
  for (const std::string& r : Radars()) {
    for (int j = 1; j <= 10; ++j) {
      const std::string sat = std::string(kScen) + "/Satellite/sat" + std::to_string(j);
      QoTIvAccessRequest req{sat.c_str(), 1, 1, 0, nullptr};
      char* acc = reinterpret_cast<char*>(
          ExecFirst(r.c_str(), QO_LOCAL, "Access", reinterpret_cast<QoWord>(&req), e));
      auto* times =
          acc ? reinterpret_cast<QoTList*>(ExecFirst(acc, QO_LOCAL, "AccessTimes", 0, e)) : nullptr;
      for (double t = 0; times && t <= 86400.0; t += 60.0)
        if (QoUtIntervalListContains(t, times, e))
          triples.push_back({r, {t, QoUtGetInstData(sat.c_str(), e), 8}});
      QoMMemFree(acc, e);
    }
  }
  double sum = 0;
  const long before = g_allocs;
  for (auto _ : state) {
    for (const Triple& t : triples) {
      auto* s = reinterpret_cast<QoTRdrState*>(ExecFirst(t.radar.c_str(), QO_LOCAL, "GetRadarState",
                                                         reinterpret_cast<QoWord>(&t.req), e));
      if (s) {
        sum += s->srchTrk->snr1;
        QoRdrStateFree(s, e);
      }
    }
  }
  CountAllocs(state, before);
  state.counters["states"] = static_cast<double>(triples.size());
  benchmark::DoNotOptimize(sum);
}

std::string AccessPath() {
  World();
  On("RefractedLineOfSight");
  QoTIvAccessRequest req{kSat, 1, 1, 0, nullptr};
  QoErr e = 0;
  char* acc = reinterpret_cast<char*>(
      ExecFirst(kRadar.c_str(), QO_LOCAL, "Access", reinterpret_cast<QoWord>(&req), e));
  std::string out = acc ? acc : "";
  QoMMemFree(acc, e);
  return out;
}

void Forget() {
  QoErr e = 0;
  QoRdrInvalidateSamples(kRadar.c_str(),
                         reinterpret_cast<QoTRadar*>(QoUtGetInstData(kRadar.c_str(), e)), 0, e);
}

const char* const kServices[] = {"InviewRadarGeometry",    "InviewRadarAntenna",
                                 "InviewRadarEnvironment", "InviewRadarRCS",
                                 "InviewRadarSearchTrack", "InviewRadarSAR"};

// One report's worth of the six providers: the kept states forgotten, every answer made and
// freed. Answers the pieces and the sample rows of the answers.
__attribute__((noinline)) int64_t SixProvidersOnce(const std::string& acc, const DayRequest& d,
                                                   int64_t* samples) {
  QoErr e = 0;
  int64_t pieces = 0, rows = 0;
  Forget();
  for (const char* s : kServices) {
    auto* a = reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(acc.c_str(), QO_LOCAL, s, reinterpret_cast<QoWord>(&d.rq), e));
    if (a && a->head == 0) {
      pieces += a->list->count;
      for (int32_t p = 0; p < a->list->count; ++p) {
        auto* r = static_cast<const QoTList*>(
            static_cast<const QoTUtInterval*>(a->list->entries[p])->extra);
        if (r && r->count) rows += static_cast<const QoTRpDataRow*>(r->entries[0])->count;
      }
    }
    if (a) QoRpDataAnswerFree(a, 0, e);
  }
  if (samples) *samples = rows;
  return pieces;
}

// The sampling those providers read, once.
__attribute__((noinline)) int64_t CalcOnce(const QoTRdrAccessDataReq& req) {
  QoErr e = 0;
  Forget();
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(kRadar.c_str(), QO_LOCAL, "CalcAccessRadarData",
                                                 reinterpret_cast<QoWord>(&req), e));
  int64_t states = 0;
  for (int32_t i = 0; l && i < l->count; ++i)
    states += static_cast<const QoTRdrSampleSet*>(l->entries[i])->count;
  if (l) QoUtListDeleteShallow(l, e);
  return states;
}

DayRequest& ProviderRequest(double step) {
  static DayRequest d({"Access Number", "Time", "Range Sum", "Rcvr Range", "Rcvr Ant Gain",
                       "System Temp", "RCS", "S/T SNR1", "S/T Integrated SNR", "SAR SNR"});
  d.step = step;
  return d;
}

// With PYX_RADAR_DUMP naming a file, every element each of the six providers describes, asked
// of the access over the day at 60 s and 10 s, written out piece by piece, row by row and
// value by value: two builds' files compare equal when their answers are the same.
void DumpAnswers(const std::string& acc) {
  static bool done = false;
  const char* file = std::getenv("PYX_RADAR_DUMP");
  if (done || !file || !*file) return;
  done = true;
  FILE* out = std::fopen(file, "w");
  if (!out) {
    std::fprintf(stderr, "cannot write the radar dump %s\n", file);
    return;
  }
  for (double step : {60.0, 10.0}) {
    for (const char* s : kServices) {
      QoErr e = 0;
      DayRequest d({});
      d.step = step;
      d.rq.wantData = 0;
      auto* desc = reinterpret_cast<QoTRpDataResult*>(
          ExecFirst(acc.c_str(), QO_LOCAL, s, reinterpret_cast<QoWord>(&d.rq), e));
      for (int32_t i = 0; desc && desc->list && i < desc->list->count; ++i)
        QoUtListAddEntry(static_cast<QoTRpDataElem*>(desc->list->entries[i])->name, d.elements, e);
      d.rq.wantData = 1;
      Forget();
      auto* a = reinterpret_cast<QoTRpDataResult*>(
          ExecFirst(acc.c_str(), QO_LOCAL, s, reinterpret_cast<QoWord>(&d.rq), e));
      std::fprintf(out, "%s step %g elements %d: %s\n", s, step, d.elements->count,
                   !a        ? "no answer"
                   : a->head ? "message"
                             : "pieces");
      if (a && a->head == 0) {
        for (int32_t p = 0; p < a->list->count; ++p) {
          auto* iv = static_cast<const QoTUtInterval*>(a->list->entries[p]);
          auto* rows = static_cast<const QoTList*>(iv->extra);
          std::fprintf(out, " piece %.17g %.17g kind %d rows %d\n", iv->start, iv->stop, iv->kind,
                       rows ? rows->count : -1);
          for (int32_t r = 0; rows && r < rows->count; ++r) {
            auto* row = static_cast<const QoTRpDataRow*>(rows->entries[r]);
            std::fprintf(out, "  %s type %d count %d label %s:", row->name ? row->name : "(none)",
                         row->valueType, row->count, row->label ? row->label : "(none)");
            for (int32_t i = 0; row->values && i < row->count; ++i) {
              if (row->valueType == QO_RP_REAL)
                std::fprintf(out, " %.17g", static_cast<const double*>(row->values)[i]);
              else if (row->valueType == QO_RP_INTEGER)
                std::fprintf(out, " %d", static_cast<const int32_t*>(row->values)[i]);
              else {
                const char* t = static_cast<char* const*>(row->values)[i];
                std::fprintf(out, " [%s]", t ? t : "(null)");
              }
            }
            std::fprintf(out, "\n");
          }
        }
      }
      if (a) QoRpDataAnswerFree(a, 0, e);
      if (desc) QoRpDataAnswerFree(desc, 1, e);
    }
  }
  std::fclose(out);
}

void BM_SixRadarProviders(benchmark::State& state) {
  const std::string acc = AccessPath();
  DayRequest& d = ProviderRequest(static_cast<double>(state.range(0)));
  int64_t pieces = 0, rows = 0;
  DumpAnswers(acc);
  SixProvidersOnce(acc, d, &rows);  // warm
  QoRdrResetSampledStateCount();
  const long before = g_allocs;
  for (auto _ : state) pieces = SixProvidersOnce(acc, d, &rows);
  CountAllocs(state, before);
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["rows"] = static_cast<double>(rows);
  // every provider reads the one sampling: the states computed an iteration
  state.counters["states"] = static_cast<double>(QoRdrSampledStateCount()) /
                             static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

QoTRdrAccessDataReq CalcRequest(const std::string& acc, double* step) {
  QoErr e = 0;
  auto* times = reinterpret_cast<QoTList*>(ExecFirst(acc.c_str(), QO_LOCAL, "AccessTimes", 0, e));
  return {kSat, times, step};
}

void BM_OneCalcAccessRadarData(benchmark::State& state) {
  const std::string acc = AccessPath();
  double step = static_cast<double>(state.range(0));
  const QoTRdrAccessDataReq req = CalcRequest(acc, &step);
  int64_t states = CalcOnce(req);
  const long before = g_allocs;
  for (auto _ : state) states = CalcOnce(req);
  CountAllocs(state, before);
  state.counters["states"] = static_cast<double>(states);
}

double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double WallNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Both sides within one run: each iteration times a round of each, the side that goes first
// alternating, each round a few reports long; the counters are the medians of the rounds (CPU
// time of this thread and wall time), their ratios, and the allocations the six providers make
// beyond the sampling, per sample row of their answers.
void BM_SixProvidersVsOneCalc(benchmark::State& state) {
  const std::string acc = AccessPath();
  DayRequest& d = ProviderRequest(static_cast<double>(state.range(0)));
  double step = d.step;
  const QoTRdrAccessDataReq req = CalcRequest(acc, &step);
  constexpr int kReports = 20;  // a round
  int64_t rows = 0;
  SixProvidersOnce(acc, d, &rows);
  CalcOnce(req);
  std::vector<double> sixCpu, calcCpu, sixWall, calcWall;
  long sixAllocs = 0, calcAllocs = 0;
  bool sixFirst = true;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const bool six = (side == 0) == sixFirst;
      const long a0 = g_allocs;
      const double c0 = CpuNow(), w0 = WallNow();
      for (int k = 0; k < kReports; ++k) {
        if (six)
          SixProvidersOnce(acc, d, &rows);
        else
          CalcOnce(req);
      }
      const double c = (CpuNow() - c0) / kReports, w = (WallNow() - w0) / kReports;
      (six ? sixCpu : calcCpu).push_back(c);
      (six ? sixWall : calcWall).push_back(w);
      (six ? sixAllocs : calcAllocs) += g_allocs - a0;
    }
    sixFirst = !sixFirst;
  }
  const double n = static_cast<double>(std::max<int64_t>(1, state.iterations())) * kReports;
  const double sc = Median(sixCpu), cc = Median(calcCpu), sw = Median(sixWall),
               cw = Median(calcWall);
  state.counters["six_cpu_us"] = 1e6 * sc;
  state.counters["calc_cpu_us"] = 1e6 * cc;
  state.counters["ratio_cpu"] = cc > 0 ? sc / cc : 0;
  state.counters["six_wall_us"] = 1e6 * sw;
  state.counters["calc_wall_us"] = 1e6 * cw;
  state.counters["ratio_wall"] = cw > 0 ? sw / cw : 0;
  state.counters["six_allocs"] = static_cast<double>(sixAllocs) / n;
  state.counters["calc_allocs"] = static_cast<double>(calcAllocs) / n;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["answer_allocs_per_row"] =
      rows ? static_cast<double>(sixAllocs - calcAllocs) / n / static_cast<double>(rows) : 0;
}

BENCHMARK(BM_GetRadarStateLevel8);
BENCHMARK(BM_KeptRadarStateLevel8);
BENCHMARK(BM_RadarAccessLineOfSight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadarAccessFiveValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurvDataList5Radars10Targets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRadarStates5Radars10Targets)->Unit(benchmark::kMillisecond);
// the step in seconds: the providers' own work is per piece and element, the states' per sample
BENCHMARK(BM_SixRadarProviders)->Arg(60)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCalcAccessRadarData)->Arg(60)->Arg(10)->Unit(benchmark::kMillisecond);
// the ratio of the two within one run, rounds alternating
BENCHMARK(BM_SixProvidersVsOneCalc)->Arg(60)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
