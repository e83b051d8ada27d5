// The access benchmarks' world: an Application, a Scenario s1 with its interval, the Access
// class, real facilities with their access constraints, and satellites whose Earth-fixed
// states come from tables the benchmark fills (our SGP4 of a LEO element set, or circular
// orbits). One copy for bench_access, bench_access_objects and bench_access_reports.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../bench/BenchRptWorld.h"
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
#include "objects/places/QoFaConstraint.h"
#include "objects/places/QoFac.h"
#include "time/QoUtInterval.h"

namespace benchacc {

constexpr const char* kL1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
constexpr const char* kL2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
// The scenario epoch 2008-09-20 12:00:00 UTC, 1540.104 s before the element epoch.
constexpr double kEpochJd = 2454730.0;
constexpr double kElemOffset = -(0.51782528 * 86400.0 - 43200.0);
constexpr double kDeg = 0.017453292519943295;
constexpr double kWeek = 7 * 86400.0;
constexpr const char* kApp = "/Application/PYX";
constexpr const char* kScen = "/Application/PYX/Scenario/s1";
constexpr const char* kFac = "/Application/PYX/Scenario/s1/Facility/fac1";
constexpr const char* kSat = "/Application/PYX/Scenario/s1/Satellite/sat1";

struct Tables {
  std::vector<double> t, p, v;
};

// Our SGP4 of the element set over [0, days] at 60 s, taken to the Earth-fixed frame with the
// mean sidereal angle (enough for timing).
inline void Propagate(double days, Tables& out) {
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
  out.p.resize(3 * n);
  out.v.resize(3 * n);
}

// What the world answers: the satellites' tables (by the number after the name's first
// letter, modulo their count; one table serves every satellite) and the scenario's span.
inline std::vector<Tables>& Sats() {
  static std::vector<Tables> s(1);
  return s;
}
inline double& Span() {
  static double span = kWeek;
  return span;
}

using benchrpt::NewH;
using benchrpt::UnloadH;
inline QoWord RootPath(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoDbNewText(kScen, err));
}
inline QoWord BasePath(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoDbNewText(kApp, err));
}
inline QoWord Interval(const char*, QoWord, QoWord, QoErr& err) {
  static QoTUtInterval iv{};
  iv = QoTUtInterval{0, Span(), 0, nullptr};
  return err = 0, reinterpret_cast<QoWord>(&iv);
}
inline QoWord SatStates(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  const size_t k = name && name[0] ? static_cast<size_t>(std::atoi(name + 1)) : 0;
  const Tables& s = Sats()[k % Sats().size()];
  auto* t = QoMMemNew<QoTIvDynStateData>(err);
  if (!t) return 0;
  t->posTimes = const_cast<double*>(s.t.data());
  t->positions = const_cast<double*>(s.p.data());
  t->velocities = const_cast<double*>(s.v.data());
  t->posCount = static_cast<int32_t>(s.t.size());
  t->order = 7;
  t->centralBody = QoAsCbGetDefault(e);
  return reinterpret_cast<QoWord>(t);
}
inline QoWord SatBody(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(QoAsCbGetDefault(err));
}

struct Options {
  const QoTMethod* (*constraintExt)(int32_t*);         // the AccessConstraints extension
  std::vector<const QoTMethod* (*)(int32_t*)> access;  // tables added to the Access class
  std::vector<QoTMethod> scenario;                     // more Scenario methods
  bool range = true;                                   // register the Range constraint
  void (*more)() = nullptr;     // defines more classes and tables before the tree is built
  const char* child = nullptr;  // a class a level below the facilities and satellites
};

// The classes, the constraint types, the class tree, the Application and the Scenario.
inline void Define(const Options& o) {
  QoErr err = 0;
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoUtObjectInit(err);
  static const QoTMethod app[] = {
      {"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}, {"BasePath", BasePath, 0}};
  QoUtDefineClass("Application", app, 3, err);
  static std::vector<QoTMethod> scen;
  scen = {{"NEW", NewH, 0},
          {"UNLOAD", UnloadH, 0},
          {"RootPath", RootPath, 0},
          {"GetInterval", Interval, 0}};
  scen.insert(scen.end(), o.scenario.begin(), o.scenario.end());
  QoUtDefineClass("Scenario", scen.data(), static_cast<int32_t>(scen.size()), err);
  int32_t n = 0;
  const QoTMethod* m = QoIvAccessMethods(&n);
  QoUtDefineClass("Access", m, n, err);
  for (auto table : o.access) {
    m = table(&n);
    QoUtAddClassMethods("Access", m, n, err);
  }
  m = QoFaFacilityMethods(&n);
  QoTHandle fac = QoUtDefineClass("Facility", m, n, err);
  m = QoFaAccessMethods(&n);
  QoUtAddClassMethods("Facility", m, n, err);
  static const QoTMethod sat[] = {{"NEW", NewH, 0},
                                  {"UNLOAD", UnloadH, 0},
                                  {"DynStateData", SatStates, 0},
                                  {"CentralBody", SatBody, 0}};
  QoTHandle satDef = QoUtDefineClass("Satellite", sat, 4, err);
  m = o.constraintExt(&n);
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
                             QoFaConstraintCleanup, QoIvReadAngleRange, QoIvPrintAngleRange,
                             QoIvCopyRange, nullptr, 3, 0.34, 1, 0, nullptr, 1, all, err);
  if (o.more) o.more();
  if (o.range)
    QoIvRegisterConstraintType("Range", "Facility", range, 3, 0, nullptr, nullptr, nullptr, nullptr,
                               QoIvCopyRange, nullptr, 1, 0.34, 1, 0, nullptr, 1, all, err);
  QoTHandle top = QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Application", err), err);
  QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Scenario", err), err);
  QoUtCreateGroup(1, err);
  for (const char* c : {"Access", "Facility", "Satellite"})
    QoUtAddToGroup(QoUtCreateClass(c, err), err);
  int levels = 3;
  if (o.child) {
    QoUtCreateGroup(1, err);
    QoUtAddToGroup(QoUtCreateClass(o.child, err), err);
    ++levels;
  }
  for (int i = 0; i < levels; ++i) QoUtPopGroup(err);
  QoUtBuildClassTree(top, err);
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  if (err) std::fprintf(stderr, "bench world: error %u\n", err);
}

// A facility at a geodetic place (degrees, metres); its path.
inline std::string Facility(const std::string& name, double latDeg, double lonDeg, double alt) {
  QoErr err = 0;
  QoUtCreateInst((std::string(kScen) + "/Facility").c_str(), name.c_str(), err);
  std::string path = std::string(kScen) + "/Facility/" + name;
  double lla[3] = {latDeg * kDeg, lonDeg * kDeg, alt};
  ExecFirst(path.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), err);
  if (err) std::fprintf(stderr, "bench world: facility %s: error %u\n", name.c_str(), err);
  return path;
}

inline std::string Satellite(const std::string& name) {
  QoErr err = 0;
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), name.c_str(), err);
  if (err) std::fprintf(stderr, "bench world: satellite %s: error %u\n", name.c_str(), err);
  return std::string(kScen) + "/Satellite/" + name;
}

// Elevation at least minElDeg and, when maxRange > 0, range at most maxRange metres.
inline void Limits(const std::string& fac, double minElDeg, double maxRange) {
  QoErr err = 0;
  QoTIvMinMax elev{minElDeg * kDeg, 0, 1, 0}, rng{0, maxRange, 0, 1};
  QoTIvConstraintEdit e1{"ElevationAngle", &elev, 0}, e2{"Range", &rng, 0};
  ExecFirst(fac.c_str(), QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&e1), err);
  if (maxRange > 0)
    ExecFirst(fac.c_str(), QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&e2), err);
  if (err) std::fprintf(stderr, "bench world: limits of %s: error %u\n", fac.c_str(), err);
}

// Removes every object of a class slot.
inline void UnloadSlot(const std::string& slot) {
  QoErr e = 0;
  int32_t n = 0;
  char** names = QoUtGetInstNames(slot.c_str(), &n, e);
  for (int32_t i = 0; names && i < n; ++i) QoUtUnloadInst((slot + "/" + names[i]).c_str(), e);
  if (names) QoUtFreeNames(names, n);
}

}  // namespace benchacc
