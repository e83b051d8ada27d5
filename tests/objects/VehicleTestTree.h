// An Application / Scenario / vehicle tree for the vehicle tests: a stand-in Application that
// answers the propagator list and what the vehicles ask of it, the real Scenario class and
// the real vehicle classes, and a small "TestProp" propagator row whose element set is
// {start, stop, step, rate} and whose path runs along x at `rate` metres per second.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "StandInAppTree.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsEclipse.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "support/PyxTestScenario.h"
#include "support/PyxTestText.h"

namespace vetest {

using objtest::kApp;
using objtest::kEpoch;
using objtest::kScen;
using objtest::Log;
using objtest::Text;

struct TestSet {
  double start, stop, step, rate;
};

// The first two count calls since SetUp; cancel is an input, which a test sets to make the next
// propagations stop as if the user had cancelled.
struct Counters {
  int frees = 0;
  int propagations = 0;
  bool cancel = false;
};
inline Counters& Count() {
  static Counters c;
  return c;
}

// Fills the set passed in, or a new one when *data is null, so values missing from the text keep
// what they had. Reading stops at "End TestProp" in any letter case, or at the end of the file,
// which is not an error.
inline QoErr TestLoad(FILE* f, void** data, QoErr& err) {
  err = 0;
  if (!*data) *data = QoMMemNew<TestSet>(err);
  auto* s = static_cast<TestSet*>(*data);
  std::string w;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      // The word after End is consumed by this test. An End of some other block is passed over and
      // reading goes on.
      if (QoDbNextWord(f, w) && QoDbUpper(w) == "TESTPROP") break;
      continue;
    }
    double v = 0;
    // A word without a number after it is skipped, and the text that did not match becomes the
    // next word. In "Foo Start 5", Foo fails on the S, and Start then takes the 5.
    if (std::fscanf(f, "%lf", &v) != 1) continue;
    if (u == "START")
      s->start = v;
    else if (u == "STOP")
      s->stop = v;
    else if (u == "STEP")
      s->step = v;
    else if (u == "RATE")
      s->rate = v;
  }
  return err;
}
// Writes the four values alone, without the closing line that TestLoad looks for. Seventeen digits
// let each double read back exactly.
inline QoErr TestSave(FILE* f, const void* data, QoErr& err) {
  err = 0;
  auto* s = static_cast<const TestSet*>(data);
  std::fprintf(f, "    Start               %.17g\n    Stop                %.17g\n", s->start,
               s->stop);
  std::fprintf(f, "    Step                %.17g\n    Rate                %.17g\n", s->step,
               s->rate);
  return 0;
}
inline void TestFree(void* data, QoErr& err) {
  ++Count().frees;
  QoMMemFree(data, err);
}
// Orders sets by start alone, so two sets with the same start compare equal whatever their other
// values are. This order decides where a new set lands in a path's list.
inline int TestCompare(const void* a, const void* b) {
  const double x = static_cast<const TestSet*>(a)->start, y = static_cast<const TestSet*>(b)->start;
  return x < y ? -1 : x > y ? 1 : 0;
}
// Gives the list a block of its own, so the copy and the original can each be freed once. If the
// allocation fails, the caller receives null.
inline void TestCopy(const void* data, void** copy, QoErr& err) {
  auto* c = QoMMemNew<TestSet>(err);
  if (c) *c = *static_cast<const TestSet*>(data);
  *copy = c;
}
inline void TestPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err) {
  err = 0;
  // Counted before the checks, so a cancelled run or one that gives no points still shows as a
  // call.
  ++Count().propagations;
  // Returns before the path is touched, which lets tests check that a cancelled update keeps the
  // old points.
  if (Count().cancel) {
    err = QO_VE_ERR_CANCELLED;
    return;
  }
  auto* s = static_cast<TestSet*>(path->propData);
  if (!s) return;
  // Without a requested interval the set's own span is used; with one, the set's start and stop
  // play no part.
  const double a = requested ? requested->start : s->start;
  const double b = requested ? requested->stop : s->stop;
  // A step of zero or less would divide by zero or run backwards, so it is taken as 60 seconds.
  const double step = s->step > 0 ? s->step : 60.0;
  // An inverted span is not an error: err stays 0 and no points are installed. A span of zero
  // length passes and gives one point.
  if (b < a) return;
  // The cast cuts the fraction, so the last point does not pass the stop: 0 to 100 with a step of
  // 60 gives points at 0 and 60 only.
  const int32_t n = static_cast<int32_t>((b - a) / step) + 1;
  auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  auto* p = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
  auto* v = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
  for (int32_t i = 0; i < n; ++i) {
    t[i] = a + i * step;
    // Three numbers are stored for each point, x first. With a rate of 2 the point at 120 has x =
    // 7000240.
    p[3 * i] = 7.0e6 + s->rate * t[i];
    v[3 * i] = s->rate;
  }
  // The three arrays are handed to the path here and must not be freed afterwards in this
  // function.
  QoVePathInstallEphem(path, n, t, p, v, err);
}

inline const QoTVePropFns& TestFns() {
  // Filled by position: load, save, propagate, free, compare, copy. Exchanging entries of
  // different signatures would not compile, but the order is the only thing that tells their
  // roles.
  static const QoTVePropFns f{TestLoad, TestSave, TestPropagate, TestFree, TestCompare, TestCopy};
  return f;
}

struct App : objtest::StandInApp {
  // Points at rows that the registry owns; the list itself belongs to the fixture, which creates
  // it in SetUp and deletes it in TearDown.
  QoTList* rows = nullptr;
  std::vector<QoTPropagator> owned;
  void* savePrefs = nullptr;  // answered to GetSavePrefs when set
};
inline App& TheApp() { return objtest::The<App>(); }
inline std::vector<std::string>& Messages() {
  static std::vector<std::string> m;
  return m;
}
inline int32_t RecordMessage(int severity, int, int, QoErr, const char*, int, const char* text) {
  Messages().push_back(std::string(1, "DQIWE"[severity < 0 || severity > 4 ? 4 : severity]) + " " +
                       (text ? text : ""));
  return 0;
}
inline bool Said(const std::string& part) {
  for (const auto& m : Messages())
    if (m.find(part) != std::string::npos) return true;
  return false;
}

using AppHandlers = objtest::StandInHandlers<App, TheApp>;
inline QoWord AppSavePrefs(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(TheApp().savePrefs);
}
inline QoWord AppRows(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(TheApp().rows);
}
inline QoWord Logged(const char* path, const char* what) {
  Log().push_back(std::string(what) + " " + path);
  return 0;
}
inline QoWord LogClearAnim(const char* p, QoWord, QoWord, QoErr& err) {
  return err = 0, Logged(p, "ClearAnimGfx");
}
inline QoWord LogDraw(const char* p, QoWord, QoWord, QoErr& err) {
  return err = 0, Logged(p, "DrawGfx");
}
inline QoWord LogRecalc(const char* p, QoWord, QoWord, QoErr& err) {
  return err = 0, Logged(p, "RecalcDisplayTm");
}

// A propagator block read into a record (`into`, or a new one) from the text, and the text a
// record writes; the reader and the writer must succeed.
using BlockLoad = QoErr (*)(FILE*, void**, QoErr&);
using BlockSave = QoErr (*)(FILE*, const void*, QoErr&);
template <class T>
T* LoadBlock(BlockLoad load, const std::string& text, T* into = nullptr) {
  pyxtest::TextStream in(text);
  void* rec = into;
  QoErr err = 0;
  EXPECT_EQ(load(in.f, &rec, err), 0u);
  return static_cast<T*>(rec);
}
inline std::string SaveBlock(BlockSave save, const void* record) {
  pyxtest::TextStream out;
  QoErr err = 0;
  EXPECT_EQ(save(out.f, record, err), 0u);
  return out.Text();
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// cares must check for the file itself.
inline std::string Slurp(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Replaces an existing file. The temporary stream closes at the end of the statement, so the text
// is complete on disk before the next line of a test reads it.
inline void Write(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

class VehicleTree : public objtest::StandInAppTree {
 protected:
  using AddRows = void (*)(QoErr&);
  VehicleTree() = default;
  // A tree whose fixture adds propagator rows, in order, once the tree stands.
  explicit VehicleTree(std::initializer_list<AddRows> rows) : rows_(rows) {}

  void SetUp() override {
    PostsTest::SetUp();
    QoErr err;
    Log().clear();
    Messages().clear();
    Count() = Counters{};
    QoUtMsgSetHandler(0, 0, RecordMessage);
    TheApp().epoch = kEpoch;
    StartWorld(TheApp(), ResetServices);
    if (HasFatalFailure()) return;
    // The rows as start-up adds them, TestProp among them.
    QoVePropagatorRowsResetForTest();
    QoVeRegisterPropagator("TestProp", 2, TestFns(), err);
    ASSERT_EQ(err, 0u);
    TheApp().rows = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    for (const QoTPropagator& r : QoVePropagatorRows())
      QoUtListAddEntry(const_cast<QoTPropagator*>(&r), TheApp().rows, err);
    QoVeRegisterFamily(err);
    static const QoTMethod gfx[] = {{"ClearAnimGfx", LogClearAnim, 0},
                                    {"DrawGfx", LogDraw, 0},
                                    {"RecalcDisplayTm", LogRecalc, 0}};
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application", AppHandlers::Methods(
                                 {{"Propagators", AppRows, 0}, {"GetSavePrefs", AppSavePrefs, 0}}))
        .Class("Scenario", {QoScenMethods});
    struct Cls {
      const char* name;
      const QoTMethod* (*methods)(int32_t*);
    };
    const Cls classes[] = {{"Satellite", QoVeSatelliteMethods},
                           {"Aircraft", QoVeAircraftMethods},
                           {"Ship", QoVeShipMethods},
                           {"GroundVehicle", QoVeGroundVehicleMethods},
                           {"LaunchVehicle", QoVeLaunchVehicleMethods},
                           {"Missile", QoVeMissileMethods},
                           {"Vehicle", QoVeGenericMethods}};
    for (const Cls& c : classes) b.Class(c.name, {c.methods}, {std::begin(gfx), std::end(gfx)});
    b.Tree([this] { BuildClasses(); });
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
    for (size_t k = 0; k < rows_.size(); ++k) {
      rows_[k](err);
      ASSERT_EQ(err, 0u) << "propagator rows " << k;
    }
  }
  void TearDown() override {
    pyxtest::ScenarioBuilder::Remove();
    QoErr err;
    if (TheApp().rows) QoUtListDeleteShallow(TheApp().rows, err);
    TheApp().rows = nullptr;
    TheApp().savePrefs = nullptr;
    QoVePropagatorRowsResetForTest();
    EndWorld(TheApp(), ResetServices);
    QoUtMsgResetForTest();
    PostsTest::TearDown();
  }

  // The class tree; a fixture may define classes of its own and hang them below a vehicle.
  virtual void BuildClasses() {
    pyxtest::BuildClassChain({{"Application"},
                              {"Scenario"},
                              {"Satellite", "Aircraft", "Ship", "GroundVehicle", "LaunchVehicle",
                               "Missile", "Vehicle"}});
  }

  // A new object of a vehicle class under the scenario, and its record.
  static QoTVehicle* Make(const std::string& cls, const std::string& name) {
    QoErr err;
    const std::string slot = std::string(kScen) + "/" + cls;
    QoUtCreateInst(slot.c_str(), name.c_str(), err);
    EXPECT_EQ(err, 0u) << cls << " " << name;
    return Rec(slot + "/" + name);
  }
  static QoTVehicle* Rec(const std::string& path) {
    QoErr err;
    return reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path.c_str(), err));
  }
  static std::string PathOf(const std::string& cls, const std::string& name) {
    return std::string(kScen) + "/" + cls + "/" + name;
  }
  // A satellite on a J2 orbit (its propagator rows registered) from the epoch for ten minutes,
  // every 60 s: the perigee radius, eccentricity and inclination given, node 0.3, argument of
  // perigee 0.2, true anomaly 0.1 (rad); its ephemeris made.
  static QoTVehicle* J2Satellite(const std::string& name, double perigeeRad, double ecc,
                                 double inc) {
    QoTVehicle* v = Make("Satellite", name);
    auto* s = new QoTVeOrbitElem();
    s->startTime = s->epoch = kEpoch;
    s->stopTime = "1 Jul 2007 12:10:00.000";
    s->perigeeRad = perigeeRad;
    s->eccentricity = ecc;
    s->semiMajorAxis = perigeeRad / (1.0 - ecc);
    s->inclination = inc;
    s->raan = 0.3;
    s->argOfPerigee = 0.2;
    s->trueAnomaly = 0.1;
    s->timeStep = 60;
    QoErr err = 0;
    QoVePathSetProp(&v->path, QO_VE_PATH_ORBIT, "J2Perturbation", s, 1, err);
    EXPECT_EQ(err, 0u);
    ExecFirst(PathOf("Satellite", name).c_str(), QO_LOCAL, "IntervalUpdate", 0, err);
    EXPECT_EQ(err, 0u);
    EXPECT_GT(v->path.ephem.count, 0);
    return v;
  }
  // The Sun made and linked to the bodies, for the tests of the Earth's shadow: the Moon, made
  // with the Earth, is taken out of its shadowing bodies (it has no ephemeris here).
  static void SunWithoutMoon() {
    QoErr err = 0;
    QoAsEclipseForgetSun();
    QoAsSunCreate(nullptr, err);
    QoAsCbLinkBodies(err);
    QoTAsCentBody* earth = QoAsCbFind("Earth", err);
    if (QoTAsCentBody* moon = QoAsCbFind("Moon", err); moon && earth && earth->RelatedBodiesSelf)
      QoUtListRemoveEntry(moon, earth->RelatedBodiesSelf, err);
  }
  static TestSet* NewSet(double start, double stop, double step, double rate) {
    QoErr err;
    auto* s = QoMMemNew<TestSet>(err);
    *s = TestSet{start, stop, step, rate};
    return s;
  }
  QoErr Load(const std::string& cls, const std::string& name) {
    return LoadFrom(PathOf(cls, name), tmp_.path());
  }
  QoErr Save(const std::string& cls, const std::string& name) {
    return SaveInto(PathOf(cls, name), tmp_.path());
  }
  std::string File(const std::string& name) const { return tmp_.path() + "/" + name; }

 private:
  std::vector<AddRows> rows_;
};

// An element-set line cut or padded to 68 columns, with its check sum in column 69.
inline std::string WithSum(std::string line) {
  line.resize(68, ' ');
  return line + std::to_string(QoAsMSGP4CheckSum(line.c_str()));
}

}  // namespace vetest
