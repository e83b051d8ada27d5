// A targeted sensor's attitude table over a day: a nadir-pointing satellite on a circular
// orbit tracking two facilities through their in-views, for an access to the second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsQuat.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvAccess.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvState.h"
#include "objects/places/QoFaConstraint.h"
#include "objects/places/QoFac.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnTarget.h"
#include "objects/sensors/QoSnTypes.h"
#include "time/QoUtInterval.h"

namespace {

// Builds a small object tree holding one satellite, its sensor and two facilities, then times the
// sensor's DynStateData call. Fill computes the satellite's states into one static table, and the
// SatStates method lends that table out when the object system asks for it. Setup runs Fill,
// Define and the facility and sensor calls in that order, since each step uses objects or data
// made by the ones before. The benchmark keeps Setup in a static local, so only the requests and
// the freeing of their results are timed.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kDay = 86400.0;
constexpr double kRho = 6378137.0 + 700000.0;
constexpr double kIncl = 50 * kDeg;
constexpr const char* kScen = "/Application/PYX/Scenario/s1";
constexpr const char* kSat = "/Application/PYX/Scenario/s1/Satellite/sat1";
constexpr const char* kSn = "/Application/PYX/Scenario/s1/Satellite/sat1/Sensor/sn1";
// One turn takes 5926 s, which gives about 14.6 orbits in the day and a speed of kRho * kOmega,
// about 7505 m/s.
const double kOmega = 2 * kPi / 5926.0;
const double kEarthRate = 7.292115e-5;

// Earth-fixed state of an inclined circular orbit, and nadir body axes (x along the track).
void State(double t, double* p, double* v) {
  // The Earth-fixed frame turns forward with the Earth, so an inertial vector is turned back by
  // the same angle, hence the minus sign in g.
  const double u = kOmega * t, g = -kEarthRate * t;
  const double ci = std::cos(kIncl), si = std::sin(kIncl);
  const double x = kRho * std::cos(u), y = kRho * std::sin(u) * ci, z = kRho * std::sin(u) * si;
  const double vx = -kRho * kOmega * std::sin(u), vy = kRho * kOmega * std::cos(u) * ci,
               vz = kRho * kOmega * std::cos(u) * si;
  const double c = std::cos(g), s = std::sin(g);
  p[0] = c * x - s * y, p[1] = s * x + c * y, p[2] = z;
  // Uses the rotated position, so p must be filled first. The frame's own motion, rate x p =
  // (-rate * p[1], rate * p[0], 0), is subtracted, and z is unaffected.
  v[0] = c * vx - s * vy + kEarthRate * p[1];
  v[1] = s * vx + c * vy - kEarthRate * p[0];
  v[2] = vz;
}

// Parallel flat arrays: n times in t go with 3n values in p, v and w and 4n in q. Fill appends to
// all five together, which keeps them in step.
struct Sat {
  std::vector<double> t, p, v, q, w;
};
// SatStates gives out raw pointers into these vectors, so they must not grow once a state table
// has been handed out.
Sat& Table() {
  static Sat s;
  return s;
}

// Appends 1441 samples, from 0 to 86400 s inclusive. It doesn't clear the table first, so a second
// call would repeat the times from 0 and could move the arrays; Setup calls it once.
void Fill() {
  Sat& s = Table();
  for (double t = 0; t <= kDay + 1e-9; t += 60) {
    double p[3], v[3];
    State(t, p, v);
    s.t.push_back(t);
    s.p.insert(s.p.end(), p, p + 3);
    s.v.insert(s.v.end(), v, v + 3);
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    double zb[3] = {-p[0] / r, -p[1] / r, -p[2] / r};
    // y is z cross v. With z pointing down, that is opposite to the direction of p cross v, the
    // normal of the motion.
    double yb[3] = {zb[1] * v[2] - zb[2] * v[1], zb[2] * v[0] - zb[0] * v[2],
                    zb[0] * v[1] - zb[1] * v[0]};
    // The length can't be zero here: on a circular orbit the velocity is at right angles to the
    // radius, so z and v are never parallel.
    const double yn = std::sqrt(yb[0] * yb[0] + yb[1] * yb[1] + yb[2] * yb[2]);
    for (double& a : yb) a /= yn;
    // y cross z completes a right-handed set. Because v is perpendicular to the radius, x comes
    // out along v.
    const double xb[3] = {yb[1] * zb[2] - yb[2] * zb[1], yb[2] * zb[0] - yb[0] * zb[2],
                          yb[0] * zb[1] - yb[1] * zb[0]};
    const double m[9] = {xb[0], xb[1], xb[2], yb[0], yb[1], yb[2], zb[0], zb[1], zb[2]};
    QoTAsQuat q;
    QoErr e = 0;
    QoAsMtxToQuat(m, &q, e);
    s.q.insert(s.q.end(), {q.q1, q.q2, q.q3, q.q4});
    // Nadir pointing turns the body once per orbit about the normal of the motion. The y axis
    // points the other way, so the rate about it is negative.
    s.w.insert(s.w.end(), {0, -kOmega, 0});
  }
}

// The instance data is only a small heap block, because the classes that use this method keep no
// state of their own in it. UnloadH frees the same block.
QoWord NewH(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoMMemNew<int32_t>(err));
}
QoWord UnloadH(const char*, QoWord d, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(d), err);
  return 0;
}
QoWord RootPath(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoDbNewText(kScen, err));
}
QoWord Interval(const char*, QoWord, QoWord, QoErr& err) {
  // Static, because its address is returned and has to stay valid after the call. The span equals
  // that of the state table.
  static QoTUtInterval iv{0, kDay, 0, nullptr};
  return err = 0, reinterpret_cast<QoWord>(&iv);
}
// Each call makes a new header, but its arrays belong to the static table. Whoever disposes of the
// result may free the header, never the arrays. Positions and attitudes share one time array, so
// their counts are equal.
QoWord SatStates(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  Sat& s = Table();
  auto* t = QoMMemNew<QoTIvDynStateData>(err);
  t->posTimes = s.t.data();
  t->positions = s.p.data();
  t->velocities = s.v.data();
  t->posCount = static_cast<int32_t>(s.t.size());
  t->attTimes = s.t.data();
  t->attitudes = s.q.data();
  t->angVels = s.w.data();
  t->attCount = t->posCount;
  t->hasAttitude = 1;
  t->order = 7;
  QoErr e = 0;
  t->centralBody = QoAsCbGetDefault(e);
  return reinterpret_cast<QoWord>(t);
}
QoWord SatBody(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoAsCbGetDefault(err));
}

// Class handles come first because the constraint extensions are attached to them. The class tree
// is built from the groups next, and instances follow from parent to child: the path of sn1 runs
// through sat1, which runs through s1.
void Define() {
  QoErr err = 0;
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoUtObjectInit(err);
  static const QoTMethod plain[] = {{"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}};
  QoUtDefineClass("Application", plain, 2, err);
  static const QoTMethod scen[] = {{"NEW", NewH, 0},
                                   {"UNLOAD", UnloadH, 0},
                                   {"RootPath", RootPath, 0},
                                   {"GetInterval", Interval, 0}};
  QoUtDefineClass("Scenario", scen, 4, err);
  int32_t n = 0;
  const QoTMethod* m = QoIvAccessMethods(&n);
  QoUtDefineClass("Access", m, n, err);
  m = QoFaFacilityMethods(&n);
  QoTHandle fac = QoUtDefineClass("Facility", m, n, err);
  m = QoFaAccessMethods(&n);
  QoUtAddClassMethods("Facility", m, n, err);
  static const QoTMethod sat[] = {{"NEW", NewH, 0},
                                  {"UNLOAD", UnloadH, 0},
                                  {"DynStateData", SatStates, 0},
                                  {"CentralBody", SatBody, 0}};
  QoTHandle satDef = QoUtDefineClass("Satellite", sat, 4, err);
  m = QoSnMethods(&n);
  QoTHandle snDef = QoUtDefineClass("Sensor", m, n, err);
  QoSnRegisterFamily(err);
  m = QoSnAccessMethods(&n);
  QoUtAddClassMethods("Sensor", m, n, err);
  m = QoIvExtMethods(&n);
  QoUtAddClassExt(fac, "AccessConstraints", m, n, err);
  QoUtAddClassExt(satDef, "AccessConstraints", m, n, err);
  m = QoIvExtEquipmentMethods(&n);
  QoUtAddClassExt(snDef, "AccessConstraints", m, n, err);
  // Made once and kept for the life of the program. The entries are string literals, which must
  // not be freed, hence the no-free function.
  static QoTList* all = [] {
    QoErr e = 0;
    QoTList* l = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* c : {"Facility", "Satellite", "Sensor"})
      QoUtListAddEntry(const_cast<char*>(c), l, e);
    return l;
  }();
  QoTIvEvaluator los{};
  los.sampled = QoFaLineOfSight;
  QoIvRegisterConstraintType("LineOfSight", "Facility", los, 2, 6, QoFaConstraintPrepare,
                             QoFaConstraintCleanup, nullptr, nullptr, nullptr, nullptr, 2, 0.34, 0,
                             1, nullptr, 1, all, err);
  // Four groups are opened, one for each level from Application down to Sensor, and the loop of
  // four pops below balances them.
  QoTHandle top = QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Application", err), err);
  QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Scenario", err), err);
  QoUtCreateGroup(1, err);
  for (const char* c : {"Access", "Facility", "Satellite"})
    QoUtAddToGroup(QoUtCreateClass(c, err), err);
  QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Sensor", err), err);
  for (int i = 0; i < 4; ++i) QoUtPopGroup(err);
  QoUtBuildClassTree(top, err);
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat1", err);
  QoUtCreateInst((std::string(kSat) + "/Sensor").c_str(), "sn1", err);
}

// Needs the scenario made by Define. Takes degrees and passes radians at zero height, so latitude
// 40 goes in as about 0.698. The returned full path is what later lookups use.
std::string Facility(const char* name, double lat, double lon) {
  QoErr err = 0;
  QoUtCreateInst((std::string(kScen) + "/Facility").c_str(), name, err);
  std::string path = std::string(kScen) + "/Facility/" + name;
  double lla[3] = {lat * kDeg, lon * kDeg, 0};
  ExecFirst(path.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), err);
  return path;
}

// The world, the sensor and its in-views, made once for every run of the benchmark.
struct Setup {
  QoTList* windows = nullptr;
  QoWord other = 0;
  int32_t inviews = 0;
  Setup() {
    // The table has to be complete before any satellite exists that could be asked for its states.
    Fill();
    Define();
    const std::string f1 = Facility("fac1", 40, 10), f2 = Facility("fac2", 42, 14);
    QoErr err = 0;
    QoTSensor* sn = reinterpret_cast<QoTSensor*>(QoUtGetInstData(kSn, err));
    QoTSnPattern cone{QoSnFindPatternType("SimpleCone", err), nullptr};
    cone.type->newData(kSn, sn, &cone.data, err);
    ExecFirst(kSn, QO_LOCAL, "SetPatternType", reinterpret_cast<QoWord>(&cone), err);
    cone.type->freeData(cone.data, err);
    QoSnPatternTypeFree(cone.type, err);
    QoTSnPointing want{QoSnFindPointingMethod("Targeted", err), nullptr};
    QoSnPtTargetedNew(kSn, sn, &want.data, err);
    auto* d = static_cast<QoTSnPtTargeted*>(want.data);
    d->assigned = QoSnNewTargetList(err);
    // Skipping the scenario path and its slash leaves a relative name such as Facility/fac1. The
    // targets are added in the order fac1, fac2.
    for (const std::string& f : {f1, f2})
      QoUtListAddEntry(
          QoSnNewTarget(f.c_str() + std::strlen(kScen) + 1, QoUtGetInstData(f.c_str(), err), err),
          d->assigned, err);
    ExecFirst(kSn, QO_LOCAL, "SetPointingMethod", reinterpret_cast<QoWord>(&want), err);
    QoSnPtTargetedFree(want.data, err);
    QoSnPointingMethodFree(want.method, err);
    // The local pointing data has been freed by now, so the in-views are read from the sensor's
    // own pointing.
    const auto* bound = static_cast<const QoTSnPtTargeted*>(sn->orient.pointing->data);
    inviews = bound->inviews ? bound->inviews->count : 0;
    windows = reinterpret_cast<QoTList*>(ExecFirst(kSn, QO_LOCAL, "AvailableTimes", 0, err));
    other = QoUtGetInstData(f2.c_str(), err);
  }
};

// Both counters describe the set-up or the last pass only: samples is overwritten each time and is
// 0 if the call returned no table.
void BM_TargetedDynStateDataDay(benchmark::State& state) {
  static Setup w;
  int64_t samples = 0;
  for (auto _ : state) {
    QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_VEL | QO_IV_STATE_ATT, w.windows, w.other, 0,
                         0.0};
    QoErr err = 0;
    auto* t = reinterpret_cast<QoTIvDynStateData*>(
        ExecFirst(kSn, QO_LOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), err));
    samples = t ? t->attCount : 0;
    QoErr e = 0;
    // The arrays go before the header, since their pointers are read from it. The extra times are
    // freed only when the table says it owns them.
    if (t) {
      QoMMemFree(t->attTimes, e);
      QoMMemFree(t->attitudes, e);
      QoMMemFree(t->angVels, e);
      if (t->ownsExtraTimes) QoMMemFree(t->extraTimes, e);
      QoMMemFree(t, e);
    }
  }
  state.counters["inviews"] = w.inviews;
  state.counters["samples"] = static_cast<double>(samples);
}

}  // namespace

BENCHMARK(BM_TargetedDynStateDataDay)->Unit(benchmark::kMillisecond);
