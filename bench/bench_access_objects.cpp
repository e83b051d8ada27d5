// Access objects in bulk and at one instant: AllAccess over places and satellites for 7 days
// (the cost should grow linearly with the pairs), loading an access file of 100 blocks, and
// one 1PtAccess of a facility to a LEO satellite (target: 50 us or less).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvAccFile.h"
#include "objects/access/QoIvAccess.h"
#include "objects/access/QoIvAllAccess.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvObjConstr.h"
#include "objects/access/QoIvOnePoint.h"
#include "objects/access/QoIvOps.h"
#include "objects/places/QoFaConstraint.h"
#include "objects/places/QoFac.h"
#include "time/QoUtInterval.h"

namespace {

constexpr const char* kApp = "/Application/PYX";
constexpr const char* kScen = "/Application/PYX/Scenario/s1";
constexpr double kDeg = 0.017453292519943295;
constexpr double kSpan = 7 * 86400.0;

// A circular orbit sampled every 60 s, Earth-fixed; each satellite its own plane.
struct Tables {
  std::vector<double> t, p, v;
};
std::vector<Tables> g_sats;

Tables Orbit(double node) {
  Tables o;
  const double r = 6778137.0, mu = 3.986004418e14, n = std::sqrt(mu / (r * r * r));
  const double inc = 51.6 * kDeg, w = 7.2921159e-5;
  for (double t = 0; t <= kSpan + 1e-9; t += 60) {
    const double u = n * t, th = node - w * t;
    const double xo = r * std::cos(u), yo = r * std::sin(u);
    const double x = xo, y = yo * std::cos(inc), z = yo * std::sin(inc);
    const double vx = -r * n * std::sin(u), vy = r * n * std::cos(u) * std::cos(inc), vz = r * n * std::cos(u) * std::sin(inc);
    const double c = std::cos(th), s = std::sin(th);
    const double X = c * x - s * y, Y = s * x + c * y;
    o.t.push_back(t);
    o.p.insert(o.p.end(), {X, Y, z});
    // the frame turns: v_fixed = R v - w x r
    o.v.insert(o.v.end(), {c * vx - s * vy + w * Y, s * vx + c * vy - w * X, vz});
  }
  return o;
}

QoWord Dummy(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t word;
  return err = 0, reinterpret_cast<QoWord>(&word);
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord RootPath(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoDbNewText(kScen, err));
}
QoWord BasePath(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoDbNewText(kApp, err));
}
QoWord Interval(const char*, QoWord, QoWord, QoErr& err) {
  static QoTUtInterval iv{0, kSpan, 0, nullptr};
  return err = 0, reinterpret_cast<QoWord>(&iv);
}
QoWord SatNew(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoMMemNew<int64_t>(err));
}
QoWord SatUnload(const char*, QoWord data, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}
QoWord SatStates(const char* path, QoWord, QoWord, QoErr& err) {
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  const Tables& s = g_sats[static_cast<size_t>(std::atoi(name + 1)) % g_sats.size()];
  auto* t = QoMMemNew<QoTIvDynStateData>(err);
  t->posTimes = const_cast<double*>(s.t.data());
  t->positions = const_cast<double*>(s.p.data());
  t->velocities = const_cast<double*>(s.v.data());
  t->posCount = static_cast<int32_t>(s.t.size());
  t->order = 7;
  t->centralBody = QoAsCbGetDefault(e);
  return reinterpret_cast<QoWord>(t);
}
QoWord SatBody(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoAsCbGetDefault(err));
}

void UnloadSlot(const std::string& slot) {
  QoErr e = 0;
  int32_t n = 0;
  char** names = QoUtGetInstNames(slot.c_str(), &n, e);
  for (int32_t i = 0; names && i < n; ++i) QoUtUnloadInst((slot + "/" + names[i]).c_str(), e);
  if (names) QoUtFreeNames(names, n);
}

void World(int places, int sats) {
  static bool made = false;
  QoErr err = 0;
  if (!made) {
    made = true;
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    QoUtObjectInit(err);
    static const QoTMethod app[] = {{"NEW", Dummy, 0}, {"UNLOAD", Zero, 0}, {"BasePath", BasePath, 0}};
    QoUtDefineClass("Application", app, 3, err);
    static const QoTMethod scen[] = {{"NEW", Dummy, 0},          {"UNLOAD", Zero, 0},
                                     {"RootPath", RootPath, 0},  {"GetInterval", Interval, 0},
                                     {"AllAccess", QoIvAllAccess, 0}};
    QoUtDefineClass("Scenario", scen, 5, err);
    int32_t n = 0;
    const QoTMethod* m = QoIvAccessMethods(&n);
    QoUtDefineClass("Access", m, n, err);
    m = QoIvAccFileMethods(&n);
    QoUtAddClassMethods("Access", m, n, err);
    m = QoFaFacilityMethods(&n);
    QoTHandle fac = QoUtDefineClass("Facility", m, n, err);
    m = QoFaAccessMethods(&n);
    QoUtAddClassMethods("Facility", m, n, err);
    static const QoTMethod sat[] = {{"NEW", SatNew, 0}, {"UNLOAD", SatUnload, 0},
                                    {"DynStateData", SatStates, 0}, {"CentralBody", SatBody, 0}};
    QoTHandle satDef = QoUtDefineClass("Satellite", sat, 4, err);
    m = QoIvObjConstrMethods(&n);
    QoUtAddClassExt(fac, "AccessConstraints", m, n, err);
    QoUtAddClassExt(satDef, "AccessConstraints", m, n, err);
    static QoTList* all = [] {
      QoErr e = 0;
      QoTList* l = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
      for (const char* c : {"Facility", "Satellite"}) QoUtListAddEntry(const_cast<char*>(c), l, e);
      return l;
    }();
    QoTIvEvaluator los{}, el{};
    los.sampled = QoFaLineOfSight;
    el.sampled = QoFaElevationAngle;
    QoIvRegisterConstraintType("LineOfSight", "Facility", los, 2, 6, QoFaConstraintPrepare,
                               QoFaConstraintCleanup, nullptr, nullptr, nullptr, nullptr, 2, 0.34,
                               0, 1, nullptr, 1, all, err);
    QoIvRegisterConstraintType("ElevationAngle", "Facility", el, 3, 3, QoFaConstraintPrepare,
                               QoFaConstraintCleanup, QoIvReadAngleRange, QoIvPrintAngleRange,
                               QoIvCopyRange, nullptr, 3, 0.34, 1, 0, nullptr, 1, all, err);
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
  }
  // the objects of this run: places and satellites as asked, no accesses
  for (const char* slot : {"/Access", "/Facility", "/Satellite"}) UnloadSlot(std::string(kScen) + slot);
  g_sats.clear();
  for (int i = 0; i < sats; ++i) g_sats.push_back(Orbit(i * 36.0 * kDeg));
  for (int i = 0; i < places; ++i) {
    const std::string name = "f" + std::to_string(i);
    QoUtCreateInst((std::string(kScen) + "/Facility").c_str(), name.c_str(), err);
    double lla[3] = {(-50.0 + 10.0 * i) * kDeg, (20.0 * i) * kDeg, 0};
    ExecFirst((std::string(kScen) + "/Facility/" + name).c_str(), QO_LOCAL, "SetPos",
              reinterpret_cast<QoWord>(lla), err);
  }
  for (int i = 0; i < sats; ++i)
    QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), ("s" + std::to_string(i)).c_str(), err);
  if (err) std::fprintf(stderr, "bench world: error %u\n", err);
}

// Access between every place and satellite (each pair once).
void BM_AllAccess(benchmark::State& state) {
  const int places = static_cast<int>(state.range(0)), sats = static_cast<int>(state.range(1));
  World(places, sats);
  int32_t listed = 0;
  for (auto _ : state) {
    QoErr e = 0;
    UnloadSlot(std::string(kScen) + "/Access");
    for (int i = 0; i < places; ++i) {
      QoTIvAllAccessRequest req{nullptr, 1, 1, 1};
      const std::string f = std::string(kScen) + "/Facility/f" + std::to_string(i);
      auto* l = reinterpret_cast<QoTList*>(ExecFirst(f.c_str(), QO_LOCAL, "AllAccess", reinterpret_cast<QoWord>(&req), e));
      listed += l ? l->count : 0;
      QoUtListDelete(l, e);
    }
  }
  state.counters["pairs"] = places * sats;
  state.counters["listed_per_run"] = benchmark::Counter(listed, benchmark::Counter::kAvgIterations);
}

std::string FileOf100Blocks() {
  std::string text = "pyx.v.4.0\n";
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j)
      text += "BEGIN Access \n        Scenario/s1/Facility/f" + std::to_string(i) +
              "\n        Scenario/s1/Satellite/s" + std::to_string(j) +
              "\n\n    UpdateOnReference        Yes\n    DupIsDifferent           No\n"
              "    UIOrderReversed          No\n\nEND Access\n\n";
  return text;
}

// Reading 100 blocks, each access computed over the 7 days.
void BM_AccessFileLoad(benchmark::State& state) {
  World(10, 10);
  std::string text = FileOf100Blocks();
  for (auto _ : state) {
    QoErr e = 0;
    UnloadSlot(std::string(kScen) + "/Access");
    FILE* f = fmemopen(text.data(), text.size(), "r");
    std::string word;
    QoDbReadWord(f, word);
    QoIvAccessFileLoad(f, e);
    std::fclose(f);
    if (e) state.SkipWithError("the access file did not load");
  }
}

void BM_OnePointAccess(benchmark::State& state) {
  World(1, 1);
  const std::string f = std::string(kScen) + "/Facility/f0";
  const std::string s = std::string(kScen) + "/Satellite/s0";
  double t = 1000.0;
  int64_t yes = 0;
  for (auto _ : state) {
    QoTIvOnePointRequest req{s.c_str(), 0, t, {}, {}, 0, nullptr, nullptr};
    QoErr e = 0;
    yes += ExecFirst(f.c_str(), QO_LOCAL, "1PtAccess", reinterpret_cast<QoWord>(&req), e);
    t += 37.0;
    if (t > kSpan - 100) t = 1000.0;
  }
  state.counters["in_view_share"] = benchmark::Counter(static_cast<double>(yes), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_AllAccess)->Args({1, 10})->Args({10, 10})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_AccessFileLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_OnePointAccess)->Unit(benchmark::kMicrosecond);

}  // namespace
