// A Walker constellation of 10 planes of 10 satellites made from a J2 seed: each run saves
// the seed, creates and loads the 100 copies and propagates each over the seed's half day.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "astro/bodies/QoAsCbEarth.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVeWalker.h"
#include "time/QoUtDate.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

// Times the making of a Walker constellation from one seed satellite. World sets up, once per
// process, what the creation needs: units, dates, the Earth, the propagator rows, an application
// whose methods answer from g_app, and a class tree of application, scenario and satellite. It
// then gives the seed its orbit and propagates it through IntervalUpdate. The benchmark itself
// just calls QoVeWalkerCreate and records how many copies came back.
constexpr const char* kScen = "/Application/PYX/Scenario/s1";
constexpr const char* kSeed = "/Application/PYX/Scenario/s1/Satellite/seed";
constexpr const char* kEpoch = "1 Jul 2007 12:00:00.000";

// The data behind the application instance. The App handlers return addresses inside it, not
// copies, so it is global and its strings must not change while a caller still holds one.
struct App {
  std::string database;
  std::string epoch = kEpoch;
  QoTUnitsRec units{};
  QoTList* rows = nullptr;
} g_app;

QoWord W(const void* p) { return reinterpret_cast<QoWord>(p); }
QoWord AppNew(const char*, QoWord, QoWord, QoErr& e) { return e = 0, W(&g_app); }
QoWord AppUnload(const char*, QoWord, QoWord, QoErr& e) { return e = 0, 0; }
QoWord AppDatabase(const char*, QoWord, QoWord, QoErr& e) {
  return e = 0, W(g_app.database.c_str());
}
QoWord AppEpoch(const char*, QoWord, QoWord, QoErr& e) { return e = 0, W(g_app.epoch.c_str()); }
QoWord AppUnits(const char*, QoWord, QoWord, QoErr& e) { return e = 0, W(&g_app.units); }
QoWord AppRows(const char*, QoWord, QoWord, QoErr& e) { return e = 0, W(g_app.rows); }
// Answers with 0 and no error, so a query for save preferences succeeds but finds none.
QoWord AppNone(const char*, QoWord, QoWord, QoErr& e) { return e = 0, 0; }

void World() {
  static bool made = false;
  if (made) return;
  made = true;
  QoErr err = 0;
  static std::string dir =
      (std::filesystem::temp_directory_path() / "pyxbenchwalkerXXXXXX").string();
  ::mkdtemp(dir.data());
  // Must follow mkdtemp, which replaces the X's of dir in place; taken earlier, the copy would
  // hold the bare template and name no folder.
  g_app.database = dir;
  QoDbUnitsCopy(&g_app.units, nullptr, err);
  QoPyxInitUnits(err);
  QoUtDateSetLocalZone("Z", 0, err);
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoVeRegisterOrbitRows(err);
  // The list borrows its entries from QoVePropagatorRows, so it is created with a free function
  // that leaves them alone.
  g_app.rows = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  for (const QoTPropagator& r : QoVePropagatorRows())
    QoUtListAddEntry(const_cast<QoTPropagator*>(&r), g_app.rows, err);
  QoVeRegisterFamily(err);
  QoUtObjectInit(err);
  static const QoTMethod app[] = {{"NEW", AppNew, 0},           {"UNLOAD", AppUnload, 0},
                                  {"Database", AppDatabase, 0}, {"Epoch", AppEpoch, 0},
                                  {"Units", AppUnits, 0},       {"Propagators", AppRows, 0},
                                  {"GetSavePrefs", AppNone, 0}};
  QoUtDefineClass("Application", app, sizeof app / sizeof app[0], err);
  int32_t n = 0;
  const QoTMethod* m = QoScenMethods(&n);
  QoUtDefineClass("Scenario", m, n, err);
  m = QoVeSatelliteMethods(&n);
  QoUtDefineClass("Satellite", m, n, err);
  QoTHandle top = QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Application", err), err);
  QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Scenario", err), err);
  QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Satellite", err), err);
  // One pop for each of the three nested groups opened above.
  for (int i = 0; i < 3; ++i) QoUtPopGroup(err);
  QoUtBuildClassTree(top, err);
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "seed", err);
  auto* seed = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(kSeed, err));
  auto* s = new QoTVeOrbitElem();
  // Start and epoch are the same instant, and the stop is 12 hours later: 43200 s, or 720 steps of
  // 60 s.
  s->startTime = s->epoch = kEpoch;
  s->stopTime = "2 Jul 2007 00:00:00.000";
  s->perigeeRad = 7078137.0;
  // Semi-major axis from perigee, a = rp / (1 - e): 7078137 / 0.999 is about 7085222 m. Changing
  // the eccentricity means changing the 0.999 too.
  s->semiMajorAxis = 7078137.0 / 0.999;
  s->eccentricity = 0.001;
  s->inclination = 0.925;
  s->timeStep = 60;
  QoVePathSetProp(&seed->path, QO_VE_PATH_ORBIT, "J2Perturbation", s, 1, err);
  // Sent after the propagator and its elements are set, since the update works from them.
  ExecFirst(kSeed, QO_LOCAL, "IntervalUpdate", 0, err);
}

void BM_Walker10x10J2CreatedAndPropagated(benchmark::State& state) {
  World();
  int32_t made = 0;
  for (auto _ : state) {
    QoErr err = 0;
    // Ten by ten copies spread over 6.283185307179586 rad, a full turn.
    QoTList* l = QoVeWalkerCreate(kSeed, 10, 10, 0, 1, 0, 6.283185307179586, 0, err);
    // -1 marks a failed creation, so the counter tells it apart from an empty list.
    made = l ? l->count : -1;
    if (l) QoUtListDeleteShallow(l, err);
  }
  state.counters["copies"] = made;
}
BENCHMARK(BM_Walker10x10J2CreatedAndPropagated)->Unit(benchmark::kMillisecond);

}  // namespace
