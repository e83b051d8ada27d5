// An Application / Scenario / Satellite tree for the scenario tests: a stand-in Application
// that answers what the scenario asks of it, the real Scenario class, and a small child
// class that keeps one epoch-relative time in its own file and logs the broadcasts.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "StandInAppTree.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "support/PyxTestClasses.h"
#include "support/PyxTestScenario.h"

namespace sctest {

using objtest::kApp;
using objtest::kEpoch;
using objtest::kScen;
using objtest::Log;
using objtest::Text;

struct App : objtest::StandInApp {
  // Handed out by address for both GetAutoSave and GetSavePrefs, so one change is seen through
  // either method.
  QoTScSavePrefs prefs{};
  bool answerAnim = false;
  QoTAnimAttr anim{};
  QoWord isCst = 0;
  bool answerIsCst = false;
};
inline App& TheApp() { return objtest::The<App>(); }

// What a child satellite keeps: one time from the epoch.
struct Sat {
  // SatEpochUpdate shifts this value, and a negative one makes SatInterval report a cancel.
  double t;
};

using AppHandlers = objtest::StandInHandlers<App, TheApp>;

// With answerAnim off this reports QO_ERR_NO_HANDLER, the same error code as for a method that is
// not there, so tests can try both kinds of Application.
inline QoWord AppAnim(const char*, QoWord, QoWord, QoErr& err) {
  err = TheApp().answerAnim ? QoErr{0} : QoErr{QO_ERR_NO_HANDLER};
  return TheApp().answerAnim ? reinterpret_cast<QoWord>(&TheApp().anim) : 0;
}
inline QoWord AppCb(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Points to a string literal, so the caller must neither change nor free it.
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
  // Lives as long as the process and is not part of App, so the new App made in SetUp does not
  // reset it. A test that depends on its contents should set them itself.
  static QoTGxMapAttributes a{};
  return a;
}
inline QoWord AppMapAttr(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&AppMapAttributes());
}
inline QoWord AppIsCst(const char*, QoWord, QoWord, QoErr& err) {
  err = TheApp().answerIsCst ? QoErr{0} : QoErr{QO_ERR_NO_HANDLER};
  // The question is logged even when it goes unanswered, so tests can count how often it was
  // asked.
  Log().push_back("IsCST");
  return TheApp().isCst;
}

// The Access class uses the same NEW and UNLOAD handlers, so its instances hold a Sat record too.
inline constexpr auto SatNew = pyxtest::RecordNew<Sat>;
inline constexpr auto SatUnload = pyxtest::RecordUnload;
inline std::string SatFile(const char* dir, const char* path) {
  QoErr e;
  return std::string(dir) + "/" + QoUtGetInstName(path, e) + ".sa";
}
// The file is one word and one number. The word is read but not compared. A missing file and an
// unreadable number both end in error 16, since a stream that did not open fails on the first
// read.
inline QoWord SatLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  std::ifstream in(SatFile(req->dir, path));
  std::string key;
  if (!(in >> key >> reinterpret_cast<Sat*>(data)->t)) err = 16;
  return data;
}
// Seventeen significant digits are enough for a double to come back exactly, so a test may compare
// a saved and reloaded time for equality.
inline QoWord SatSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  double t = reinterpret_cast<Sat*>(data)->t;
  QoDbSaveFile(
      SatFile(req->dir, path).c_str(), [&](FILE* f, QoErr&) { std::fprintf(f, "Time %.17g\n", t); },
      err);
  return 0;
}
// The argument points to a shift in the time's own unit, which is added: a time of 100 with a
// shift of -60 becomes 40.
inline QoWord SatEpochUpdate(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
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
  // Times are cut to whole seconds to keep the entries easy to match: 0 to 600.5 is logged as
  // IntervalUpdate 0 600. The entry is written before the cancel is decided, so a cancelling
  // satellite appears in the log as well.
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
// Serves one Scenario method and two Satellite methods with the same entry, so a count of Dop adds
// up the calls to all three.
inline QoWord DopMessage(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  Log().push_back("Dop");
  return 0;
}

class ScenarioTree : public objtest::StandInAppTree {
 protected:
  void SetUp() override {
    // Goes to PostsTest directly because the world is started below with this file's own App and
    // its longer list of resets.
    PostsTest::SetUp();
    Log().clear();
    // The log and the App are renewed before StartWorld, so nothing a former test set can affect
    // the start.
    TheApp() = App{};
    StartWorld(TheApp(), ResetServices);
    // A fatal assertion leaves only the function it is in, so a failed start has to be checked for
    // here before the classes are built.
    if (HasFatalFailure()) return;
    // Static because the class keeps using the table after SetUp returns, and because the lambda
    // below, which captures nothing, can then name it. The lambda sets the count to 1 and returns
    // the table.
    static const QoTMethod dop[] = {{"ScenarioDopCompute", DopMessage, 0}};
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application", AppHandlers::Methods({{"AnimAttr", AppAnim, 0},
                                                   {"CentralBodyName", AppCb, 0},
                                                   {"GetAutoSave", AppPrefs, 0},
                                                   {"GetSavePrefs", AppPrefs, 0},
                                                   {"AutoSaveInit", AppAutoSaveInit, 0},
                                                   {"IsCST", AppIsCst, 0},
                                                   {"MapAttr", AppMapAttr, 0}}))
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
    // Takes things down in the reverse order of SetUp: the classes first, then the world they ran
    // in, then the base fixture.
    pyxtest::ScenarioBuilder::Remove();
    EndWorld(TheApp(), ResetServices);
    PostsTest::TearDown();
  }
  // The shared services, and the image writer, the animation and the terrain.
  static void ResetServices() {
    // Static so that it can be passed as a plain function to StartWorld and EndWorld, and so runs
    // both before and after a test.
    QoErr e;
    StandInAppTree::ResetServices();
    QoGxMapSetImageWriter(nullptr);
    QoUtAnimResetForTest();
    QoDbDtedFreeAll(nullptr, e);
  }

  // A new scenario s1, with its map graphics when asked.
  QoTScenario* MakeScenario(bool gfx = false) {
    QoErr err;
    QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
    EXPECT_EQ(err, 0u);
    if (gfx) ExecFirst(kScen, QO_LOCAL, "InitGfx", 0, err);
    return Scen();
  }
  static QoTScenario* Scen() {
    QoErr err;
    return reinterpret_cast<QoTScenario*>(QoUtGetInstData(kScen, err));
  }
  // Needs s1 to exist, since the new satellite is created under it. The time is written straight
  // into the record, so nothing is logged for it here, and the pointer is good until the satellite
  // is unloaded.
  static Sat* MakeSat(const char* name, double t) {
    QoErr err;
    std::string slot = std::string(kScen) + "/Satellite";
    QoUtCreateInst(slot.c_str(), name, err);
    EXPECT_EQ(err, 0u);
    auto* s = reinterpret_cast<Sat*>(QoUtGetInstData((slot + "/" + name).c_str(), err));
    s->t = t;
    return s;
  }
  // Loads s1 from the folder as the Application's LoadScen does.
  QoErr LoadScenario(const std::string& dir, bool gfx = false) {
    // The scenario must exist before its file can be read into it. LoadPP then goes to the objects
    // below before the scenario itself, even after a failed load. Only the error of the load is
    // returned.
    MakeScenario(gfx);
    const QoErr err = LoadFrom(kScen, dir);
    QoErr e;
    Exec(kScen, QO_DOWN, "LoadPP", 0, nullptr, e);
    ExecFirst(kScen, QO_LOCAL, "LoadPP", 0, e);
    return err;
  }
  QoErr Save(const std::string& dir, QoWord shortSave = 0) {
    return SaveInto(kScen, dir, shortSave);
  }
  static void Unload() {
    QoErr err;
    QoUtUnloadInst(kScen, err);
  }
  static double Seconds(const char* date) {
    QoErr e;
    return QoScDateSeconds(date, e);
  }
  // Compares whole entries, so IntervalUpdate alone does not count IntervalUpdate 0 600: the times
  // have to be given too.
  static size_t Count(const std::string& entry) {
    size_t n = 0;
    for (const auto& l : Log()) n += l == entry;
    return n;
  }
};

}  // namespace sctest
