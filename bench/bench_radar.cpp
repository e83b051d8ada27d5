// The radar: GetRadarState at level 8 against a LEO satellite, one state per second of a
// day (the message, which hands out a new state, and the kept state the constraints read),
// and the radar's access to the satellite over a day with five radar value constraints on,
// beside the same access with the radar's line of sight alone. There is no outside peer for
// the radar equation; the line-of-sight access is the measure (target: at most 3 times it).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "../bench/BenchAccessWorld.h"
#include "../bench/BenchAllocs.h"
#include "addons/comm/rf/QoRf.h"
#include "addons/radar/QoRdrCnst.h"
#include "addons/radar/QoRdrObj.h"
#include "addons/radar/QoRdrRcs.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvIntrpData.h"
#include "objects/access/QoIvObjConstr.h"
#include "objects/antenna/QoAntenna.h"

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
    auto* s = reinterpret_cast<QoTRdrState*>(ExecFirst(kRadar.c_str(), QO_LOCAL, "GetRadarState",
                                                       reinterpret_cast<QoWord>(&req), e));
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

BENCHMARK(BM_GetRadarStateLevel8);
BENCHMARK(BM_KeptRadarStateLevel8);
BENCHMARK(BM_RadarAccessLineOfSight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadarAccessFiveValues)->Unit(benchmark::kMillisecond);

}  // namespace
