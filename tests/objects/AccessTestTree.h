// An Application / Scenario tree for the access tests: the real Access class and Facility
// with the AccessConstraints extension, and a test "Satellite" (with a "Sensor" under it)
// whose states come from a table the test sets: until the vehicles answer their own state
// tables, it answers DynStateData from the fixture ephemeris or from a hand-made table.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvAccess.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvIntrpData.h"
#include "objects/access/QoIvOps.h"
#include "objects/places/QoFaConstraint.h"
#include "objects/places/QoFac.h"
#include "support/PyxTestClasses.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestScenario.h"
#include "time/QoUtInterval.h"

namespace ivtest {

// Gives each access test a fresh object tree whose scenario and satellites answer from one shared
// World record, which the test edits through W(). SetUp resets that record and the libraries'
// global state, creates the Earth, then lets a builder define the classes, run the virtual hooks
// and register the constraint types. Tests then create objects, set limits and send messages, with
// tables made by Line or ReadEphemeris and interval lists compared as plain pairs. TearDown
// removes the tree before it resets the global state again.
constexpr const char* kScen = "/Application/PYX/Scenario/s1";
constexpr const char* kFacSlot = "/Application/PYX/Scenario/s1/Facility";
constexpr const char* kSatSlot = "/Application/PYX/Scenario/s1/Satellite";
constexpr const char* kAccSlot = "/Application/PYX/Scenario/s1/Access";
// Radians per degree: 45 * kDeg is about 0.785.
constexpr double kDeg = 0.017453292519943295;
inline double kPi() { return 3.14159265358979323846; }

// Looks through all the collected posts, so neither the order nor the number of posts matters.
inline bool PostedCode(QoErr code) {
  for (const auto& p : pyxtest::Posts())
    if (p.code == code) return true;
  return false;
}

// A table the test satellites answer; arrays lent (never freed through the answer).
struct Table {
  // Flat arrays: sample i has its time in times[i] and its position in pos[3i] to pos[3i+2], and
  // vel is laid out likewise but may be empty. att and angVel are read only when attTimes has
  // entries.
  std::vector<double> times, pos, vel, attTimes, att, angVel, special;
  int32_t order = 7;
  int32_t frame = 0;
  int32_t directionOnly = 0;
  int32_t hasAttitude = 0;        // 1: the attitudes turn the fixed frame
  QoTAsCentBody* body = nullptr;  // null: the default body
};

// The satellites share one Table, so any two of them are at the same place at the same time.
struct World {
  Table sat;  // answered by every Satellite
  // Raised by each DynStateData answer, so a test can tell whether states were asked for again.
  int dynStateCalls = 0;
  std::string rootAnswer;  // empty: the scenario's own path
  QoTUtInterval interval{0, 86400, 0, nullptr};
  // When false, GetInterval answers QO_ERR_NO_HANDLER, as if the scenario had no such method.
  bool answerInterval = true;
  std::vector<QoTUtInterval> satAvailable;  // empty: no limit
};
inline World& W() {
  static World w;
  return w;
}

inline QoWord RootPath(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(
      QoDbNewText(W().rootAnswer.empty() ? kScen : W().rootAnswer, err));
}
inline QoWord GetInterval(const char*, QoWord, QoWord, QoErr& err) {
  if (!W().answerInterval) return err = QO_ERR_NO_HANDLER, 0;
  // Lends the record's own interval, so a later change by the test is visible through the pointer.
  return err = 0, reinterpret_cast<QoWord>(&W().interval);
}

struct SatRec {
  int32_t unused;
};
inline constexpr auto SatNew = pyxtest::RecordNew<SatRec>;
inline constexpr auto SatUnload = pyxtest::RecordUnload;
inline QoWord SatStates(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  ++W().dynStateCalls;
  Table& s = W().sat;
  auto* t = QoMMemNew<QoTIvDynStateData>(err);
  t->posTimes = s.times.data();
  t->positions = s.pos.data();
  t->velocities = s.vel.empty() ? nullptr : s.vel.data();
  t->posCount = static_cast<int32_t>(s.times.size());
  if (!s.attTimes.empty()) {
    t->attTimes = s.attTimes.data();
    t->attitudes = s.att.data();
    t->angVels = s.angVel.data();
    t->attCount = static_cast<int32_t>(s.attTimes.size());
  }
  t->extraTimes = s.special.empty() ? nullptr : s.special.data();
  t->extraCount = static_cast<int32_t>(s.special.size());
  QoErr e;
  t->centralBody = s.body ? s.body : QoAsCbGetDefault(e);
  t->order = s.order;
  t->frame = s.frame;
  t->directionOnly = s.directionOnly;
  t->hasAttitude = s.hasAttitude;
  return reinterpret_cast<QoWord>(t);
}
inline QoWord SatBody(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e;
  return reinterpret_cast<QoWord>(W().sat.body ? W().sat.body : QoAsCbGetDefault(e));
}
inline QoWord SatAvailable(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (W().satAvailable.empty()) return 0;
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  for (const QoTUtInterval& iv : W().satAvailable) {
    auto* c = QoMMemNew<QoTUtInterval>(err);
    *c = iv;
    QoUtListAddEntry(c, l, err);
  }
  return reinterpret_cast<QoWord>(l);
}

// Reads the states of an EphemerisEcfTimePosVel block, and the exact mid-step states the
// generator wrote as comments ("# MID t x y z").
inline bool ReadEphemeris(const std::string& file, Table& t,
                          std::vector<std::vector<double>>* mids) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  bool points = false;
  // Cleared only after the file has opened, so a failed open leaves the caller's table as it was.
  // This also puts order and the other settings back to their defaults.
  t = Table{};
  while (std::getline(in, line)) {
    // rfind at position 0 is a prefix test. "# MID 30 1 2 3" loses its first five characters and
    // yields {30, 1, 2, 3}.
    if (line.rfind("# MID", 0) == 0 && mids) {
      std::istringstream s(line.substr(5));
      std::vector<double> m(4);
      s >> m[0] >> m[1] >> m[2] >> m[3];
      mids->push_back(m);
    } else if (line.find("EphemerisEcfTimePosVel") != std::string::npos) {
      points = true;
    } else if (line.find("END Ephemeris") != std::string::npos) {
      break;
    } else if (points && !line.empty()) {
      std::istringstream s(line);
      double v[7];
      for (double& x : v) s >> x;
      // Lines without seven leading numbers are skipped; this also drops "# MID" comments when the
      // caller passes no mids.
      if (!s) continue;
      t.times.push_back(v[0]);
      for (int k = 0; k < 3; ++k) t.pos.push_back(v[1 + k]);
      for (int k = 0; k < 3; ++k) t.vel.push_back(v[4 + k]);
    }
  }
  // A file that opens but holds no samples counts as a failure too.
  return !t.times.empty();
}

// A straight line (body-fixed) sampled every step seconds over [t0, t1].
inline Table Line(const double p0[3], const double v[3], double t0, double t1, double step) {
  Table t;
  t.order = 1;
  // Adding step repeatedly gathers rounding error, and the small slack keeps the last sample. From
  // 0 to 0.3 by 0.1, the sum reaches 0.30000000000000004 and would otherwise be left out.
  for (double x = t0; x <= t1 + 1e-9; x += step) {
    t.times.push_back(x);
    // p0 is the position at time 0, not at t0: with t0 = 100 the first sample lies at p0 + 100 v.
    for (int k = 0; k < 3; ++k) t.pos.push_back(p0[k] + v[k] * x);
    for (int k = 0; k < 3; ++k) t.vel.push_back(v[k]);
  }
  return t;
}

// The evaluator starts value-initialised and is given only its sampled form; IntervalFn does the
// same with the interval form.
inline QoTIvEvaluator Sampled(QoTIvSampledFn fn) {
  QoTIvEvaluator e{};
  e.sampled = fn;
  return e;
}
inline QoTIvEvaluator IntervalFn(QoTIvIntervalFn fn) {
  QoTIvEvaluator e{};
  e.interval = fn;
  return e;
}

inline std::vector<std::pair<double, double>> Intervals(const QoTList* l) {
  std::vector<std::pair<double, double>> out;
  // A null list ends the loop at once and gives an empty vector.
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
    out.emplace_back(iv->start, iv->stop);
  }
  return out;
}
inline QoTList* List(std::initializer_list<std::pair<double, double>> ivs) {
  QoErr e = 0;
  // A sorted list, so the pairs may be given in any order. It owns its entries, and the caller
  // owns the list.
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  for (auto [a, b] : ivs) {
    auto* c = QoMMemNew<QoTUtInterval>(e);
    c->start = a;
    c->stop = b;
    QoUtListAddEntry(c, l, e);
  }
  return l;
}

class AccessTree : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoErr err;
    W() = World{};
    // Also done before the test, so that state left by earlier code in the same process cannot
    // leak in. It must come before the Earth is created, since it resets the central bodies.
    Reset();
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    ASSERT_EQ(err, 0u);
    pyxtest::ScenarioBuilder b;
    // The lambdas call the hooks through this, so a derived fixture's overrides are used.
    // MoreMethods is queued before RegisterTypes, so constraint types can refer to classes it
    // defines.
    b.StandIn("Application")
        .StandIn("Scenario", {{"RootPath", RootPath, 0},
                              {"GetInterval", GetInterval, 0},
                              {"AccessClasses", QoIvAccessClassesHandler, 0}})
        .Class("Access", {QoIvAccessMethods})
        .Class("Facility", {QoFaFacilityMethods, QoFaAccessMethods})
        .StandIn("Satellite", {{"NEW", SatNew, 0},
                               {"UNLOAD", SatUnload, 0},
                               {"DynStateData", SatStates, 0},
                               {"CentralBody", SatBody, 0},
                               {"AvailableTimes", SatAvailable, 0}})
        .Class("Sensor", {[this](int32_t* n) { return SensorMethods(n); }})
        .Extension("Facility", "AccessConstraints", [this](int32_t* n) { return PlainExt(n); })
        .Extension("Satellite", "AccessConstraints", [this](int32_t* n) { return PlainExt(n); })
        .Extension("Sensor", "AccessConstraints", [this](int32_t* n) { return EquipmentExt(n); })
        .Then([this] { MoreMethods(); })
        .Then([this] { RegisterTypes(); });
    // The Radar level is named only on request, because the class exists only if a derived
    // MoreMethods defines it.
    if (WithRadar())
      b.Levels({{"Access", "Facility", "Satellite"}, {"Sensor", "Radar"}});
    else
      b.Levels({{"Access", "Facility", "Satellite"}, {"Sensor"}});
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
  }
  void TearDown() override {
    // Instances are removed while the constraint types and bodies they may use still exist.
    pyxtest::ScenarioBuilder::Remove();
    Reset();
    PostsTest::TearDown();
  }
  // Runs both before and after each test, so every call here has to cope with nothing being left
  // to reset.
  static void Reset() {
    QoErr e;
    QoIvFreeConstraintTypes(e);
    QoIvExtReset();
    QoIvStagesResetForTest();
    QoFaResetForTest();
    QoFaConstraintResetForTest();
    QoAsCbResetForTest();
    QoAsEarthValuesResetForTest();
    // Taken by reference so that the null is stored in the vector; a later Reset then does not
    // free the same list twice. The class lists go after the constraint types registered with
    // them.
    for (QoTList*& l : Lists()) {
      QoUtListDeleteShallow(l, e);
      l = nullptr;
    }
  }
  // Holds the lists made by Classes so they outlive the registered types; Reset releases them.
  static std::vector<QoTList*>& Lists() {
    static std::vector<QoTList*> l;
    return l;
  }
  static QoTList* Classes(std::initializer_list<const char*> names) {
    QoErr e = 0;
    // The entries are the caller's own pointers, typically literals, hence the no-free function.
    // The names must live as long as the list.
    QoTList* l = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* c : names) QoUtListAddEntry(const_cast<char*>(c), l, e);
    Lists().push_back(l);
    return l;
  }
  // The extension's tables, and methods added to the classes before the tree is built.
  virtual const QoTMethod* PlainExt(int32_t* n) { return QoIvExtMethods(n); }
  virtual const QoTMethod* EquipmentExt(int32_t* n) { return QoIvExtEquipmentMethods(n); }
  // Sensors reuse the satellites' NEW and UNLOAD; an override must also set *n to the number of
  // its rows.
  virtual const QoTMethod* SensorMethods(int32_t* n) {
    static const QoTMethod sensor[] = {{"NEW", SatNew, 0}, {"UNLOAD", SatUnload, 0}};
    *n = 2;
    return sensor;
  }
  virtual void MoreMethods() {}
  // A "Radar" class beside the sensor (defined by MoreMethods).
  virtual bool WithRadar() const { return false; }
  // The rows of the catalogue the tests use.
  virtual void RegisterTypes() {
    QoErr e = 0;
    // One list serves all five rows below, so adding a class here changes every type at once.
    QoTList* all = Classes({"Facility", "Target", "Satellite", "Sensor"});
    // The four nulls after the cleanup function are where other rows put their read, print, copy
    // and free functions; this type has none.
    QoIvRegisterConstraintType("LineOfSight", "Facility", Sampled(QoFaLineOfSight), 2, 6,
                               QoFaConstraintPrepare, QoFaConstraintCleanup, nullptr, nullptr,
                               nullptr, nullptr, 2, 0.34, 0, 1, nullptr, 1, all, e);
    QoIvRegisterConstraintType("ElevationAngle", "Facility", Sampled(QoFaElevationAngle), 3, 3,
                               QoFaConstraintPrepare, QoFaConstraintCleanup, QoIvReadAngleRange,
                               QoIvPrintAngleRange, QoIvCopyRange, nullptr, 3, 0.34, 1, 0, nullptr,
                               1, all, e);
    QoIvRegisterConstraintType("Range", "Facility", Sampled(QoIvRangeEval), 3, 0, nullptr, nullptr,
                               QoIvReadRange, QoIvPrintRange, QoIvCopyRange, nullptr, 1, 0.34, 1, 0,
                               nullptr, 1, all, e);
    // Types are registered per class, so Range needs a second row before satellites can use it.
    QoIvRegisterConstraintType("Range", "Satellite", Sampled(QoIvRangeEval), 3, 0, nullptr, nullptr,
                               QoIvReadRange, QoIvPrintRange, QoIvCopyRange, nullptr, 1, 0.34, 1, 0,
                               nullptr, 1, all, e);
    // The only row with an interval evaluator instead of a sampled one, and the only one that
    // supplies a free function.
    QoIvRegisterConstraintType("Intervals", "Facility", IntervalFn(QoIvIntervalsEval), 0, 5,
                               nullptr, nullptr, QoIvReadIntervals, QoIvPrintIntervals,
                               QoIvCopyIntervals, QoIvFreeIntervals, 10, 0.34, 1, 0, nullptr, 0,
                               all, e);
    ASSERT_EQ(e, 0u);
  }

  static std::string Make(const char* slot, const char* name) {
    QoErr err;
    QoUtCreateInst(slot, name, err);
    EXPECT_EQ(err, 0u) << name;
    // The path is returned even when creation fails; the failed EXPECT marks the test but does not
    // stop it.
    return std::string(slot) + "/" + name;
  }
  static std::string MakeFacility(const char* name, double latDeg, double lonDeg, double alt) {
    std::string p = Make(kFacSlot, name);
    QoErr err;
    // Angles go out in radians and alt unchanged: a latitude of 40 becomes about 0.698.
    double lla[3] = {latDeg * kDeg, lonDeg * kDeg, alt};
    ExecFirst(p.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), err);
    EXPECT_EQ(err, 0u);
    return p;
  }
  // Sets a constraint of an object with a limit pair (a copy is kept).
  static void SetLimits(const std::string& path, const char* name, bool useMin, double min,
                        bool useMax, double max) {
    // The record holds both limits first and then both switches, unlike the parameters. A maximum
    // of 2e6 alone becomes {0, 2e6, 0, 1} when min is passed as 0.
    QoTIvMinMax v{min, max, useMin ? 1 : 0, useMax ? 1 : 0};
    QoTIvConstraintEdit ed{name, &v, 0};
    QoErr err;
    ExecFirst(path.c_str(), QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&ed), err);
    EXPECT_EQ(err, 0u) << name;
  }
};

// A facility at 0 deg, 0 deg and a test satellite on a line past it, once over the day.
class FacSatTree : public AccessTree {
 protected:
  void SetUp() override {
    AccessTree::SetUp();
    const double p[3] = {7e6, 0, 0}, v[3] = {0, 7e3, 0};
    W().sat = Line(p, v, -100, 86500, 60);
    fac_ = MakeFacility("fac1", 0, 0, 0);
    sat_ = Make(kSatSlot, "sat1");
  }
  std::string fac_, sat_;
};

}  // namespace ivtest
