// The access search of a facility to a LEO satellite under line of sight, elevation >= 10 deg
// and range <= 1313 km: the search alone over 1, 7 and 28 days of Earth-fixed states (the
// cost should grow linearly, and allocations should not grow with the grid), and the 7-day
// case from the element set (our SGP4 at 60 s, then the search). tools/bench_access_peer.py
// runs this program, times skyfield's find_events plus brentq refinement to 1 ms on the same
// case, and prints both medians and their ratio.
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
#include "time/QoUtInterval.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvAccess.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvIntrpData.h"
#include "objects/access/QoIvOps.h"
#include "objects/places/QoFaConstraint.h"
#include "objects/places/QoFac.h"

namespace {

constexpr const char* kL1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
constexpr const char* kL2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
// The scenario epoch 2008-09-20 12:00:00 UTC, 1540.104 s before the element epoch.
constexpr double kEpochJd = 2454730.0;
constexpr double kElemOffset = -(0.51782528 * 86400.0 - 43200.0);
constexpr double kDeg = 0.017453292519943295;
constexpr const char* kFac = "/Application/PYX/Scenario/s1/Facility/fac1";
constexpr const char* kSat = "/Application/PYX/Scenario/s1/Satellite/sat1";

struct Tables {
  std::vector<double> t, p, v;
};
Tables g_sat;

// Our SGP4 over [0, days] at 60 s, taken to the Earth-fixed frame with the mean sidereal angle.
void Propagate(double days, Tables& out) {
  QoTTle tle{};
  std::strncpy(tle.line1, kL1, 79);
  std::strncpy(tle.line2, kL2, 79);
  QoTTleElem e{};
  QoErr err = 0;
  QoAsMSGP4ParseTle(&tle, &e, err);
  e.epoch = kElemOffset;
  e.second = kElemOffset + days * 86400.0;
  e.third = 60.0;
  int32_t n = QoAsMSGP4GridCount(e.epoch, e.second, e.third);
  out.t.resize(n);
  out.p.resize(3 * n);
  out.v.resize(3 * n);
  QoAsMSGP4Eval(&e, out.t.data(), out.p.data(), out.v.data(), &n, 0, err);
  const double w = QoAsSiderealRate();
  for (int32_t i = 0; i < n; ++i) {
    out.t[i] -= kElemOffset;
    const double g = QoAsGmst(kEpochJd + out.t[i] / 86400.0, err);
    const double c = std::cos(g), s = std::sin(g);
    double* p = &out.p[3 * i];
    double* v = &out.v[3 * i];
    const double x = c * p[0] + s * p[1], y = -s * p[0] + c * p[1];
    const double vx = c * v[0] + s * v[1] + w * y, vy = -s * v[0] + c * v[1] - w * x;
    p[0] = x, p[1] = y, v[0] = vx, v[1] = vy;
  }
  out.t.resize(n);
}

QoWord Dummy(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t word;
  return err = 0, reinterpret_cast<QoWord>(&word);
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord RootPath(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoDbNewText("/Application/PYX/Scenario/s1", err));
}
QoWord SatStates(const char*, QoWord, QoWord, QoErr& err) {
  auto* t = QoMMemNew<QoTIvDynStateData>(err);
  t->posTimes = g_sat.t.data();
  t->positions = g_sat.p.data();
  t->velocities = g_sat.v.data();
  t->posCount = static_cast<int32_t>(g_sat.t.size());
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
  QoErr err = 0;
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoUtObjectInit(err);
  static const QoTMethod app[] = {{"NEW", Dummy, 0}, {"UNLOAD", Zero, 0}};
  QoUtDefineClass("Application", app, 2, err);
  static const QoTMethod scen[] = {{"NEW", Dummy, 0}, {"UNLOAD", Zero, 0}, {"RootPath", RootPath, 0}};
  QoUtDefineClass("Scenario", scen, 3, err);
  int32_t n = 0;
  const QoTMethod* m = QoIvAccessMethods(&n);
  QoUtDefineClass("Access", m, n, err);
  m = QoFaFacilityMethods(&n);
  QoTHandle fac = QoUtDefineClass("Facility", m, n, err);
  m = QoFaAccessMethods(&n);
  QoUtAddClassMethods("Facility", m, n, err);
  static const QoTMethod sat[] = {{"NEW", Dummy, 0}, {"UNLOAD", Zero, 0},
                                  {"DynStateData", SatStates, 0}, {"CentralBody", SatBody, 0}};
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
  if (err) std::fprintf(stderr, "bench world: error %u\n", err);
}

// One computation into a free-standing record: constraint list, stages, tables, search.
int32_t Search(double days, int64_t* gridPoints) {
  QoErr err = 0;
  QoTList* considered = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = 0;
  iv->stop = days * 86400.0;
  QoUtListAddEntry(iv, considered, err);
  QoTList* list = QoIvBuildConstraintList(kFac, kSat, err);
  QoTList* stages = QoIvBuildStages(kFac, kSat, list, 1, err);
  QoTIvAccess* rec = nullptr;
  QoIvGridPointCount() = 0;
  QoIvComputeAccess(considered, kFac, kSat, stages, 0, 1, 1, &rec, err);
  const int32_t n = rec && rec->intervals ? rec->intervals->count : -1;
  if (gridPoints) *gridPoints = QoIvGridPointCount();
  if (err) std::fprintf(stderr, "search: error %u\n", err);
  QoErr e;
  QoIvAccessFree(rec, e);
  QoUtListDelete(considered, e);
  return n;
}

void BM_AccessSearch(benchmark::State& state) {
  const double days = static_cast<double>(state.range(0));
  World();
  Propagate(days, g_sat);
  int64_t grid = 0;
  int32_t found = Search(days, &grid);  // warm-up: buffers and caches
  long before = g_allocs;
  for (auto _ : state) found = Search(days, &grid);
  CountAllocs(state, before);
  state.counters["accesses"] = found;
  state.counters["grid_points"] = static_cast<double>(grid);
  state.counters["allocs_per_grid_point"] = benchmark::Counter(
      static_cast<double>(g_allocs - before) / static_cast<double>(grid > 0 ? grid : 1),
      benchmark::Counter::kAvgIterations);
}

void BM_AccessFromElements(benchmark::State& state) {
  const double days = static_cast<double>(state.range(0));
  World();
  int32_t found = 0;
  for (auto _ : state) {
    Propagate(days, g_sat);
    found = Search(days, nullptr);
  }
  state.counters["accesses"] = found;
}

BENCHMARK(BM_AccessSearch)->Arg(1)->Arg(7)->Arg(28)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessFromElements)->Arg(7)->Unit(benchmark::kMillisecond);

}  // namespace
