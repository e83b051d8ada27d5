// An Application / Scenario / Satellite tree for the scenario tests: a stand-in Application
// that answers what the scenario asks of it, the real Scenario class, and a small child
// class that keeps one epoch-relative time in its own file and logs the broadcasts.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/scenario/QoScAnim.h"
#include "objects/scenario/QoScFile.h"
#include "objects/scenario/QoScen.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestScenario.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnitsCatalog.h"

namespace sctest {

constexpr const char* kApp = "/Application/PYX";
constexpr const char* kScen = "/Application/PYX/Scenario/s1";
constexpr const char* kEpoch = "1 Jul 2007 12:00:00.000";

// The whole state behind the Application's answers. Handlers return pointers into it, so a change
// made by a test is seen at the next request, and also through a pointer already handed out.
struct App {
  std::string database;
  std::string epoch = kEpoch;
  QoTUnitsRec units{};
  QoTScSavePrefs prefs{};
  // While false, AnimAttr reports that no handler exists, which lets a test take the path of an
  // application without animation settings.
  bool answerAnim = false;
  QoTAnimAttr anim{};
  QoWord isCst = 0;
  // Chooses between an answer and the no-handler error for IsCST; the value in isCst is returned
  // in both cases.
  bool answerIsCst = false;
};
// An inline function with a local static gives one App for the whole program, even when several
// test sources include this header.
inline App& TheApp() {
  static App a;
  return a;
}

inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// What a child satellite keeps: one time from the epoch.
struct Sat {
  double t;
};

// Passes the address of the string's own text, without a copy. The string must outlive the answer
// and stay unchanged meanwhile, so the handlers pass members of the static App and not
// temporaries.
inline QoWord Text(const std::string& s) { return reinterpret_cast<QoWord>(s.c_str()); }

inline QoWord AppNew(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&TheApp());
}
inline QoWord AppUnload(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
inline QoWord AppDatabase(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return Text(TheApp().database);
}
inline QoWord AppEpoch(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return Text(TheApp().epoch);
}
inline QoWord AppUnits(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&TheApp().units);
}
inline QoWord AppAnim(const char*, QoWord, QoWord, QoErr& err) {
  err = TheApp().answerAnim ? QoErr{0} : QoErr{QO_ERR_NO_HANDLER};
  return TheApp().answerAnim ? reinterpret_cast<QoWord>(&TheApp().anim) : 0;
}
inline QoWord AppCb(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>("Earth");
}
inline QoWord AppPrefs(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&TheApp().prefs);
}
inline QoWord AppAutoSaveInit(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  Log().push_back("AutoSaveInit");
  return 0;
}
inline QoTGxMapAttributes& AppMapAttributes() {
  static QoTGxMapAttributes a{};
  return a;
}
inline QoWord AppMapAttr(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&AppMapAttributes());
}
// The request is logged whether or not it is answered, so a test can tell a question that was
// refused from one that was not asked.
inline QoWord AppIsCst(const char*, QoWord, QoWord, QoErr& err) {
  err = TheApp().answerIsCst ? QoErr{0} : QoErr{QO_ERR_NO_HANDLER};
  Log().push_back("IsCST");
  return TheApp().isCst;
}

inline QoWord SatNew(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoMMemNew<Sat>(err));
}
inline QoWord SatUnload(const char*, QoWord data, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}
inline std::string SatFile(const char* dir, const char* path) {
  QoErr e;
  return std::string(dir) + "/" + QoUtGetInstName(path, e) + ".sa";
}
inline QoWord SatLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  std::ifstream in(SatFile(req->dir, path));
  std::string key;
  // The file holds a word and a number; the word is read but not checked. If either is missing the
  // load reports 16, and a file that cannot be opened leaves the time as it was.
  if (!(in >> key >> reinterpret_cast<Sat*>(data)->t)) err = 16;
  return data;
}
inline QoWord SatSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  double t = reinterpret_cast<Sat*>(data)->t;
  // Seventeen significant digits are enough for a double to read back as the same value, so a test
  // can compare times exactly after a save and a load.
  QoDbSaveFile(
      SatFile(req->dir, path).c_str(), [&](FILE* f, QoErr&) { std::fprintf(f, "Time %.17g\n", t); },
      err);
  return 0;
}
inline QoWord SatEpochUpdate(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  // The scenario sends the shift as a pointer to seconds, and it is added: a time of 100 with a
  // shift of 3600 becomes 3700.
  reinterpret_cast<Sat*>(data)->t += *reinterpret_cast<const double*>(arg);
  Log().push_back("EpochUpdate");
  return 0;
}
inline QoWord SatPre(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  Log().push_back("PreIntervalUpdate");
  return 0;
}
// A satellite whose time is negative cancels, as its own progress display would.
inline QoWord SatInterval(const char*, QoWord data, QoWord arg, QoErr& err) {
  auto* iv = reinterpret_cast<const QoTScInterval*>(arg);
  // Both ends are cut to whole seconds, so an interval from 0 to 86400.5 is logged as
  // "IntervalUpdate 0 86400".
  Log().push_back("IntervalUpdate " + std::to_string(static_cast<long long>(iv->start)) + " " +
                  std::to_string(static_cast<long long>(iv->stop)));
  err = reinterpret_cast<Sat*>(data)->t < 0 ? QoErr{QO_PCT_CANCELLED} : QoErr{0};
  return 0;
}
inline QoWord SatPost(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  Log().push_back("PostIntervalUpdate");
  return 0;
}
inline QoWord SatAnimCycle(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  Log().push_back("AnimCycle " +
                  std::to_string(reinterpret_cast<const QoTAnimCycleData*>(arg)->time));
  return 1;
}
inline QoWord AccessRecompute(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  Log().push_back("Recompute");
  return 0;
}
// Shared by the Scenario's ScenarioDopCompute and two Satellite messages, so a log line "Dop"
// tells that one of them arrived but not which.
inline QoWord DopMessage(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  Log().push_back("Dop");
  return 0;
}

// Fixture that owns the process-wide services for one test. SetUp and TearDown mirror each other,
// and anything new that keeps static state needs its reset in both, or one test's state reaches
// the next.
class ScenarioTree : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoErr err;
    Log().clear();
    // Overwrites the units record without freeing it, which is sound because TearDown has released
    // the previous one. The database folder and the units are filled in just after for the same
    // reason.
    TheApp() = App{};
    TheApp().database = tmp_.path();
    QoDbUnitsCopy(&TheApp().units, nullptr, err);
    ResetServices();
    QoPyxInitUnits(err);
    QoUtDateSetLocalZone("Z", 0, err);
    // The Application names Earth as its central body, so Earth must exist before a scenario is
    // created. The assertion stops the test here and not later in a less clear place.
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    ASSERT_EQ(err, 0u);
    // Static because the builder is given a function that hands out this table's address, and a
    // function without captures can name it only if it is static.
    static const QoTMethod dop[] = {{"ScenarioDopCompute", DopMessage, 0}};
    pyxtest::ScenarioBuilder b;
    // Database and Msgp4DB both lead to the test's temporary folder, and GetAutoSave and
    // GetSavePrefs share one preferences record, so changing prefs affects both answers.
    b.StandIn("Application", {{"NEW", AppNew, 0},
                              {"UNLOAD", AppUnload, 0},
                              {"Database", AppDatabase, 0},
                              {"Msgp4DB", AppDatabase, 0},
                              {"Epoch", AppEpoch, 0},
                              {"Units", AppUnits, 0},
                              {"AnimAttr", AppAnim, 0},
                              {"CentralBodyName", AppCb, 0},
                              {"GetAutoSave", AppPrefs, 0},
                              {"GetSavePrefs", AppPrefs, 0},
                              {"AutoSaveInit", AppAutoSaveInit, 0},
                              {"IsCST", AppIsCst, 0},
                              {"MapAttr", AppMapAttr, 0}})
        .Class("Scenario", {QoScenMethods, QoScGfxMethods, QoScMapCtrlMethods,
                            [](int32_t* n) { return *n = 1, dop; }})
        .StandIn("Satellite", {{"NEW", SatNew, 0},
                               {"UNLOAD", SatUnload, 0},
                               {"LOAD", SatLoad, 0},
                               {"SAVE", SatSave, 0},
                               {"EpochUpdate", SatEpochUpdate, 0},
                               {"PreIntervalUpdate", SatPre, 0},
                               {"IntervalUpdate", SatInterval, 0},
                               {"PostIntervalUpdate", SatPost, 0},
                               {"AnimCycle", SatAnimCycle, 0},
                               {"SetDopRefOpModeScenProp", DopMessage, 0},
                               {"SetDopRefOpModeNormal", DopMessage, 0}})
        .StandIn("Access",
                 {{"NEW", SatNew, 0}, {"UNLOAD", SatUnload, 0}, {"Recompute", AccessRecompute, 0}})
        .Levels({{"Satellite", "Access"}})
        .WithoutScenario();
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
  }
  void TearDown() override {
    // The objects go first, while the services, Earth and the units they may use still exist; the
    // units record is freed near the end.
    pyxtest::ScenarioBuilder::Remove();
    QoErr err;
    ResetServices();
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsSetConstResetForTest();
    QoAsEarthValuesResetForTest();
    QoDbUnitsRecFree(&TheApp().units, err);
    PostsTest::TearDown();
  }
  // Used before and after a test, so it has to work when nothing has been set up yet. Errors are
  // ignored for that reason.
  static void ResetServices() {
    QoErr e;
    QoGxMapSystemFree(e);
    QoGxDeviceFree(e);
    QoGxMapSetImageWriter(nullptr);
    QoScResetForTest();
    QoScFileResetForTest();
    QoScAnimResetForTest();
    QoUtPctCmpltResetForTest();
    QoUtAnimResetForTest();
    QoUtDateResetForTest();
    QoUtDateTextResetForTest();
    QoDbDtedFreeAll(nullptr, e);
    QoDbSubObjResetForTest();
  }

  // A new scenario s1, with its map graphics when asked.
  QoTScenario* MakeScenario(bool gfx = false) {
    QoErr err;
    QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
    EXPECT_EQ(err, 0u);
    // Sent after creation because the message needs an existing object; its result is not checked
    // here.
    if (gfx) ExecFirst(kScen, QO_LOCAL, "InitGfx", 0, err);
    return Scen();
  }
  // Looks the record up afresh at each call, so it follows a scenario that was unloaded and made
  // again, where a kept pointer would not.
  static QoTScenario* Scen() {
    QoErr err;
    return reinterpret_cast<QoTScenario*>(QoUtGetInstData(kScen, err));
  }
  static Sat* MakeSat(const char* name, double t) {
    QoErr err;
    std::string slot = std::string(kScen) + "/Satellite";
    QoUtCreateInst(slot.c_str(), name, err);
    EXPECT_EQ(err, 0u);
    auto* s = reinterpret_cast<Sat*>(QoUtGetInstData((slot + "/" + name).c_str(), err));
    // Set after creation, directly in the record. The returned pointer is good until the satellite
    // is unloaded, when SatUnload frees it.
    s->t = t;
    return s;
  }
  // Loads s1 from the folder as the Application's LoadScen does.
  QoErr LoadScenario(const std::string& dir, bool gfx = false) {
    MakeScenario(gfx);
    QoErr err = 0, e;
    QoTLoadRequest req{kScen, dir.c_str(), 0, 0};
    ExecFirst(kScen, QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
    // The second phase runs below the scenario first and then on the scenario itself, once all
    // files are read. Its errors go to a separate variable, so the caller gets the result of LOAD
    // alone.
    Exec(kScen, QO_DOWN, "LoadPP", 0, nullptr, e);
    ExecFirst(kScen, QO_LOCAL, "LoadPP", 0, e);
    return err;
  }
  // The scenario must already exist. The folder may differ from the database folder, and shortSave
  // travels in the request unchanged.
  QoErr Save(const std::string& dir, QoWord shortSave = 0) {
    QoErr err = 0;
    QoTDbSaveRequest req{kScen, dir.c_str(), 0, 0, shortSave, 0};
    ExecFirst(kScen, QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
    return err;
  }
  static void Unload() {
    QoErr err;
    QoUtUnloadInst(kScen, err);
  }
  static double Seconds(const char* date) {
    QoErr e;
    return QoScDateSeconds(date, e);
  }
  // Compares whole entries: asking for "IntervalUpdate" does not count "IntervalUpdate 0 600", so
  // the numbers must be part of the question.
  static size_t Count(const std::string& entry) {
    size_t n = 0;
    for (const auto& l : Log()) n += l == entry;
    return n;
  }

  pyxtest::TempFolder tmp_;
};

}  // namespace sctest
