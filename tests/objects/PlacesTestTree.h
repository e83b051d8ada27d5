// An Application / Scenario / Facility, Target tree for the place tests: stand-ins for the
// Application and the scenario answer what a place asks up the tree (home, database,
// segments, display flags, the last animation time), the real Facility and Target classes
// with their graphics, access and report tables, and a moving "Satellite" whose state
// tables are a straight line.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoPyxInitCb.h"
#include "astro/geometry/QoAsEclipse.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvState.h"
#include "objects/places/QoFaConstraint.h"
#include "objects/places/QoFac.h"
#include "platform/PyxEventLoop.h"
#include "support/PyxTestClasses.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestScenario.h"
#include "support/PyxTestSegments.h"
#include "time/QoUtDate.h"

namespace platest {

constexpr const char* kApp = "/Application/PYX";
constexpr const char* kScen = "/Application/PYX/Scenario/s1";
constexpr const char* kFacSlot = "/Application/PYX/Scenario/s1/Facility";
constexpr const char* kTgtSlot = "/Application/PYX/Scenario/s1/Target";
constexpr double kDeg = 0.017453292519943295;

struct World {
  std::string home;
  std::string database;
  // LastAnimTime gives this value's address only while answerAnimTime is set; otherwise it fails
  // as if the scenario had no such handler.
  double lastAnimTime = 0;
  bool answerAnimTime = false;
  int32_t dspFlags[28] = {1};
  int32_t parentSeg = 0;
  std::vector<std::string> log;
  // the moving object's straight line: position at time 0 and velocity, body-fixed
  double satPos[3] = {0, 0, 0};
  double satVel[3] = {0, 0, 0};
  // Seconds on the time scale of satPos, which holds at time 0 and not at satStart: by default the
  // table covers one day before that moment and two days after it.
  double satStart = -86400, satStop = 2 * 86400;
};
inline World& W() {
  static World w;
  return w;
}

// The word points into the string itself, so it holds only until that string is changed or the
// world is replaced.
inline QoWord Text(const std::string& s) { return reinterpret_cast<QoWord>(s.c_str()); }
inline QoWord Home(const char*, QoWord, QoWord, QoErr& err) { return err = 0, Text(W().home); }
inline QoWord Database(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, Text(W().database);
}
inline QoWord ParentSeg(const char*, QoWord, QoWord, QoErr& err) { return err = 0, W().parentSeg; }
inline QoWord DspFlgs(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(W().dspFlags);
}
inline QoWord LastAnimTime(const char*, QoWord, QoWord, QoErr& err) {
  if (!W().answerAnimTime) return err = QO_ERR_NO_HANDLER, 0;
  return err = 0, reinterpret_cast<QoWord>(&W().lastAnimTime);
}
inline QoWord LogMessage(const char* path, const char* what) {
  W().log.push_back(std::string(what) + " " + path);
  return 0;
}
inline QoWord UpdateGfx(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  return LogMessage(path, "UpdateGfx");
}
// Logs the text in the argument, not the path of the object that received the message, as InfoMsg
// does too; UpdateGfx and Menu log the receiver.
inline QoWord Select(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  return LogMessage(reinterpret_cast<const char*>(arg), "BrowserSelect");
}
inline QoWord InfoMsg(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  return LogMessage(reinterpret_cast<const char*>(arg), "UiSetInfoMsg");
}
inline QoWord Menu(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  return LogMessage(path, "ContextMenu");
}

// A satellite moving along a straight line in the Earth-fixed frame, sampled every 60 s.
struct SatRec {
  int32_t unused;
};
inline constexpr auto SatNew = pyxtest::RecordNew<SatRec>;
inline constexpr auto SatUnload = pyxtest::RecordUnload;
// Builds a new table for each request, which the caller has to free. The path and arguments are
// ignored, so all satellites follow the one line in W(), and a caller that asks for part of the
// states still gets positions and velocities.
inline QoWord SatStates(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  const World& w = W();
  // One more than the number of steps, so that both ends are sampled: the default span of 259200 s
  // gives 4320 steps and 4321 points. A span that is no multiple of 60 is cut to the last whole
  // step.
  const int32_t n = static_cast<int32_t>((w.satStop - w.satStart) / 60.0) + 1;
  auto* t = QoMMemNew<QoTIvDynStateData>(err);
  t->posTimes = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  t->positions = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
  t->velocities = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
  // Marks the three arrays as the table's own, so they are released with it.
  t->ownsPosTimes = t->ownsPositions = t->ownsVelocities = 1;
  for (int32_t i = 0; i < n; ++i) {
    // The time is worked out from the index rather than summed, and may be negative: with a
    // velocity of 1000 m/s the sample at -60 s lies 60 km behind satPos.
    double tt = w.satStart + 60.0 * i;
    t->posTimes[i] = tt;
    for (int k = 0; k < 3; ++k) {
      t->positions[3 * i + k] = w.satPos[k] + w.satVel[k] * tt;
      t->velocities[3 * i + k] = w.satVel[k];
    }
  }
  QoErr e;
  t->centralBody = QoAsCbGetDefault(e);
  t->posCount = n;
  t->order = 3;
  t->frame = 0;
  return reinterpret_cast<QoWord>(t);
}

// The imaging constants a sensor-carrying end answers.
inline QoWord Focal(const char*, QoWord, QoWord, QoErr& err) {
  static double v = 2.0;
  return err = 0, reinterpret_cast<QoWord>(&v);
}
inline QoWord IqConstant(const char*, QoWord, QoWord, QoErr& err) {
  static double v = 10.0;
  return err = 0, reinterpret_cast<QoWord>(&v);
}
inline QoWord IqCoef(const char*, QoWord, QoWord, QoErr& err) {
  static double v = 1.0;
  return err = 0, reinterpret_cast<QoWord>(&v);
}

// A stand-in area target for the polygon conversion.
inline constexpr auto AtNew = pyxtest::RecordNew<SatRec>;

// The number of elements drawn into a segment of the current window.
inline int32_t SegElements(int32_t seg) {
  return static_cast<int32_t>(pyxtest::SegmentElements(seg).size());
}

// SetUp starts from cleared services, makes the Earth, then builds the classes and the scenario
// tree; each test adds its own instances, mostly through Make. A derived fixture runs this SetUp
// before it creates objects and may replace DefineAreaTarget, which is called from within it.
class PlacesTree : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoErr err;
    W() = World{};
    W().home = tmp_.path();
    W().database = tmp_ / "db";
    // Has to come before the Earth is made, since the reset also empties the central bodies.
    ResetServices();
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    ASSERT_EQ(err, 0u);
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application", {{"Home", Home, 0},
                              {"Database", Database, 0},
                              {"BrowserSelect", Select, 0},
                              {"ContextMenu", Menu, 0},
                              {"UiSetInfoMsg", InfoMsg, 0}})
        .StandIn("Scenario", {{"ParentSeg", ParentSeg, 0},
                              {"GetDspFlgs", DspFlgs, 0},
                              {"LastAnimTime", LastAnimTime, 0},
                              {"UpdateGfx", UpdateGfx, 0}})
        .Class("Facility", {QoFaFacilityMethods})
        .Class("Target", {QoFaTargetMethods});
    // Both classes keep a QoTFacility record, so they take the same four tables and differ only in
    // the one given to Class above.
    for (const char* cls : {"Facility", "Target"})
      for (auto* table :
           {QoFaGfxMethods, QoFaAccessMethods, QoFaReportMethods, QoFaCoverageMethods})
        b.Methods(cls, table);
    b.StandIn("Satellite", {{"NEW", SatNew, 0},
                            {"UNLOAD", SatUnload, 0},
                            {"DynStateData", SatStates, 0},
                            {"FocalConstant", Focal, 0},
                            {"IQConstant", IqConstant, 0},
                            {"IQGsdCoef", IqCoef, 0}})
        .Then([&] {
          QoErr e = 0;
          DefineAreaTarget(e);
          ASSERT_EQ(e, 0u);
        })
        .Levels({{"Facility", "Target", "Satellite", "AreaTarget"}});
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
    QoFaRegisterFamily(err);
  }
  // A stand-in area target, enough for the polygon conversion; the area-target tests
  // define the real class here.
  virtual void DefineAreaTarget(QoErr& err) {
    // SatUnload can release the record because AtNew makes the same SatRec; the count passed below
    // must match this table.
    static const QoTMethod at[] = {{"NEW", AtNew, 0}, {"UNLOAD", SatUnload, 0}};
    QoUtDefineClass("AreaTarget", at, 2, err);
  }
  // The tree goes first, while the segments, bodies and constraints its objects may refer to still
  // exist.
  void TearDown() override {
    pyxtest::ScenarioBuilder::Remove();
    ResetServices();
    PostsTest::TearDown();
  }
  static void ResetServices() {
    QoErr e;
    QoGxDeviceFree(e);
    QoGxSegResetForTest();
    QoFaResetForTest();
    QoFaConstraintResetForTest();
    QoAsEclipseForgetSun();
    QoDbDtedFreeAll(nullptr, e);
    QoDbSubObjResetForTest();
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsSetConstResetForTest();
    QoAsEarthValuesResetForTest();
    QoAsJplResetForTest();
    pyx::ResetEventLoopForTest();
  }
  // Every body of the program with the shipped data (the planetary ephemeris when made).
  static void AllBodies() {
    QoErr e;
    // Drops the Earth made in SetUp, so a pointer taken from Earth() before this call must not be
    // used after it.
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    QoPyxInitCentralBodies(PYX_SOURCE_DATA_DIR, nullptr, nullptr);
    QoAsEclipseForgetSun();
    (void)e;
  }

  static std::string Path(const char* slot, const char* name) {
    return std::string(slot) + "/" + name;
  }
  // Latitude and longitude come in degrees and become radians here; altitude passes unchanged. A
  // target's record is a QoTFacility too. The checks are non-fatal, so after a failed creation the
  // code goes on and the result may be null.
  static QoTFacility* Make(const char* slot, const char* name, double latDeg = 0, double lonDeg = 0,
                           double alt = 0) {
    QoErr err;
    QoUtCreateInst(slot, name, err);
    EXPECT_EQ(err, 0u) << name;
    const std::string p = Path(slot, name);
    QoTFacility* fa = Rec(p);
    double lla[3] = {latDeg * kDeg, lonDeg * kDeg, alt};
    ExecFirst(p.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), err);
    EXPECT_EQ(err, 0u);
    return fa;
  }
  static QoTFacility* Rec(const std::string& path) {
    QoErr err;
    return QoFaRec(QoUtGetInstData(path.c_str(), err));
  }
  static QoWord Send(const std::string& path, const char* msg, QoWord arg, QoErr& err) {
    return ExecFirst(path.c_str(), QO_LOCAL, msg, arg, err);
  }
  static QoTAsCentBody* Earth() {
    QoErr e;
    return QoAsCbGetDefault(e);
  }

  pyxtest::TempFolder tmp_;
};

}  // namespace platest
