// The access reports of the 7-day facility-to-satellite case (elevation >= 10 deg, range <=
// 1313 km, our SGP4 at 60 s): "Access Data", "AER Data" at 60 s, "Event Times" and
// "Constraint Data" over the week, each through its message to the access object, and the
// event-times re-evaluation's own allocations per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../bench/BenchAllocs.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvAccess.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvOps.h"
#include "objects/access/QoIvRpt.h"
#include "objects/places/QoFaConstraint.h"
#include "objects/places/QoFac.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"

namespace {

constexpr const char* kL1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
constexpr const char* kL2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
constexpr double kEpochJd = 2454730.0;
constexpr double kElemOffset = -(0.51782528 * 86400.0 - 43200.0);
constexpr double kDeg = 0.017453292519943295;
constexpr double kWeek = 7 * 86400.0;
constexpr const char* kFac = "/Application/PYX/Scenario/s1/Facility/fac1";
constexpr const char* kSat = "/Application/PYX/Scenario/s1/Satellite/sat1";

std::vector<double> g_t, g_p, g_v;
std::string g_access;

// Earth-fixed states of the week at 60 s (mean sidereal rotation is enough for timing).
void Propagate() {
  QoTTle tle{};
  std::strncpy(tle.line1, kL1, 79);
  std::strncpy(tle.line2, kL2, 79);
  QoTTleElem e{};
  QoErr err = 0;
  QoAsMSGP4ParseTle(&tle, &e, err);
  e.epoch = kElemOffset;
  e.second = kElemOffset + kWeek;
  e.third = 60.0;
  int32_t n = QoAsMSGP4GridCount(e.epoch, e.second, e.third);
  g_t.resize(n);
  g_p.resize(3 * n);
  g_v.resize(3 * n);
  QoAsMSGP4Eval(&e, g_t.data(), g_p.data(), g_v.data(), &n, 0, err);
  const double w = QoAsSiderealRate();
  for (int32_t i = 0; i < n; ++i) {
    g_t[i] -= kElemOffset;
    const double g = QoAsGmst(kEpochJd + g_t[i] / 86400.0, err);
    const double c = std::cos(g), s = std::sin(g);
    double* p = &g_p[3 * i];
    double* v = &g_v[3 * i];
    const double x = c * p[0] + s * p[1], y = -s * p[0] + c * p[1];
    const double vx = c * v[0] + s * v[1] + w * y, vy = -s * v[0] + c * v[1] - w * x;
    p[0] = x, p[1] = y, v[0] = vx, v[1] = vy;
  }
  g_t.resize(n);
}

QoWord Dummy(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t word;
  return err = 0, reinterpret_cast<QoWord>(&word);
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord RootPath(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoDbNewText("/Application/PYX/Scenario/s1", err));
}
QoWord Interval(const char*, QoWord, QoWord, QoErr& err) {
  static QoTUtInterval week{0, kWeek, 0, nullptr};
  return err = 0, reinterpret_cast<QoWord>(&week);
}
QoWord SatStates(const char*, QoWord, QoWord, QoErr& err) {
  auto* t = QoMMemNew<QoTIvDynStateData>(err);
  t->posTimes = g_t.data();
  t->positions = g_p.data();
  t->velocities = g_v.data();
  t->posCount = static_cast<int32_t>(g_t.size());
  t->order = 7;
  QoErr e;
  t->centralBody = QoAsCbGetDefault(e);
  return reinterpret_cast<QoWord>(t);
}
QoWord SatBody(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(QoAsCbGetDefault(err));
}

void World() {
  static bool made = false;
  if (made) return;
  made = true;
  Propagate();
  QoErr err = 0;
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoUtObjectInit(err);
  static const QoTMethod app[] = {{"NEW", Dummy, 0}, {"UNLOAD", Zero, 0}};
  QoUtDefineClass("Application", app, 2, err);
  static const QoTMethod scen[] = {
      {"NEW", Dummy, 0}, {"UNLOAD", Zero, 0}, {"RootPath", RootPath, 0}, {"GetInterval", Interval, 0}};
  QoUtDefineClass("Scenario", scen, 4, err);
  int32_t n = 0;
  const QoTMethod* m = QoIvAccessMethods(&n);
  QoUtDefineClass("Access", m, n, err);
  m = QoIvRptMethods(&n);
  QoUtAddClassMethods("Access", m, n, err);
  m = QoFaFacilityMethods(&n);
  QoTHandle fac = QoUtDefineClass("Facility", m, n, err);
  m = QoFaAccessMethods(&n);
  QoUtAddClassMethods("Facility", m, n, err);
  static const QoTMethod sat[] = {
      {"NEW", Dummy, 0}, {"UNLOAD", Zero, 0}, {"DynStateData", SatStates, 0}, {"CentralBody", SatBody, 0}};
  QoTHandle satDef = QoUtDefineClass("Satellite", sat, 4, err);
  m = QoIvExtMethods(&n);
  QoUtAddClassExt(fac, "AccessConstraints", m, n, err);
  QoUtAddClassExt(satDef, "AccessConstraints", m, n, err);
  static QoTList* all = [] {
    QoErr e = 0;
    QoTList* l = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* c : {"Facility", "Satellite"}) QoUtListAddEntry(const_cast<char*>(c), l, e);
    return l;
  }();
  QoTIvEvaluator los{}, el{}, range{};
  los.sampled = QoFaLineOfSight;
  el.sampled = QoFaElevationAngle;
  range.sampled = QoIvRangeEval;
  QoIvRegisterConstraintType("LineOfSight", "Facility", los, 2, 6, QoFaConstraintPrepare,
                             QoFaConstraintCleanup, nullptr, nullptr, nullptr, nullptr, 2, 0.34, 0,
                             1, nullptr, 1, all, err);
  QoIvRegisterConstraintType("ElevationAngle", "Facility", el, 3, 3, QoFaConstraintPrepare,
                             QoFaConstraintCleanup, nullptr, nullptr, QoIvCopyRange, nullptr, 3, 0.34,
                             1, 0, nullptr, 1, all, err);
  QoIvRegisterConstraintType("Range", "Facility", range, 3, 0, nullptr, nullptr, nullptr, nullptr,
                             QoIvCopyRange, nullptr, 1, 0.34, 1, 0, nullptr, 1, all, err);
  QoTHandle top = QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Application", err), err);
  QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Scenario", err), err);
  QoUtCreateGroup(1, err);
  for (const char* c : {"Access", "Facility", "Satellite"}) QoUtAddToGroup(QoUtCreateClass(c, err), err);
  for (int i = 0; i < 3; ++i) QoUtPopGroup(err);
  QoUtBuildClassTree(top, err);
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  QoUtCreateInst("/Application/PYX/Scenario/s1/Facility", "fac1", err);
  QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite", "sat1", err);
  double lla[3] = {38.0 * kDeg, -77.0 * kDeg, 100.0};
  ExecFirst(kFac, QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), err);
  QoTIvMinMax elev{10.0 * kDeg, 0, 1, 0}, rng{0, 1.313e6, 0, 1};
  QoTIvConstraintEdit e1{"ElevationAngle", &elev, 0}, e2{"Range", &rng, 0};
  ExecFirst(kFac, QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&e1), err);
  ExecFirst(kFac, QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&e2), err);
  QoIvGetAccess(kFac, kSat, nullptr, 1, 0, 0, err);
  char slot[256], name[256];
  QoIvAccessPath(kFac, kSat, slot, sizeof slot, name, sizeof name, err);
  g_access = std::string(slot) + "/" + name;
  if (err) std::fprintf(stderr, "bench world: error %u\n", err);
}

// One data request of the week through the provider's message; answers the value count.
int64_t Report(const char* service, std::initializer_list<const char*> names, double* step) {
  QoErr e = 0;
  QoTList* iv = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  auto* week = QoMMemNew<QoTUtInterval>(e);
  week->stop = kWeek;
  QoUtListAddEntry(week, iv, e);
  QoTList* el = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (const char* n : names) QoUtListAddEntry(const_cast<char*>(n), el, e);
  QoTRpDataRequest rq{1, iv, step, nullptr, el, {}};
  auto* a = reinterpret_cast<QoTRpDataAnswer*>(
      ExecFirst(g_access.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&rq), e));
  int64_t values = 0;
  for (int32_t i = 0; a && a->head == 0 && i < a->list->count; ++i) {
    auto* rows = static_cast<QoTList*>(static_cast<QoTUtInterval*>(a->list->entries[i])->extra);
    for (int32_t j = 0; j < rows->count; ++j) values += static_cast<QoTRpDataRow*>(rows->entries[j])->count;
  }
  if (a) QoRpDataAnswerFree(a, 0, e);
  QoUtListDeleteShallow(el, e);
  QoUtListDelete(iv, e);
  return values;
}

void Run(benchmark::State& state, const char* service, std::initializer_list<const char*> names, bool stepped) {
  World();
  double step = 60;
  int64_t values = Report(service, names, stepped ? &step : nullptr);
  for (auto _ : state) values = Report(service, names, stepped ? &step : nullptr);
  state.counters["values"] = static_cast<double>(values);
}

void BM_AccessData(benchmark::State& s) {
  Run(s, "InviewData", {"Access Number", "Start Time", "Stop Time", "Duration", "Start Constraint", "Stop Constraint"},
      false);
}
void BM_AERData60s(benchmark::State& s) {
  Run(s, "InviewAER", {"Time", "Azimuth", "Elevation", "Range", "RangeRate", "Path Delay"}, true);
}
void BM_EventTimes(benchmark::State& s) {
  Run(s, "InviewEventTimes", {"Start Time", "Max Elevation", "Max Elev Time", "Min Range", "Min Range Time"}, false);
}
void BM_ConstraintData60s(benchmark::State& s) {
  Run(s, "InviewConstraints", {"Time", "FromElevationAngle", "FromRange"}, true);
}

BENCHMARK(BM_AccessData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AERData60s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstraintData60s)->Unit(benchmark::kMillisecond);

}  // namespace
