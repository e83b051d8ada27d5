// Application / Scenario tree for the clock tests: the scenario logs the clock's messages
// and answers Units; hooks let a test act inside a cycle.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUiPyxSystem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "platform/PyxEventLoop.h"
#include "support/PyxTestScenario.h"
#include "support/PyxTestTree.h"
#include "time/QoUtAnim.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace animtest {

// Entries hold the message name, its detail where there is one, and " scen" or " app" for the
// receiver, in the order sent. The static lives as long as the program, so entries outlast a test
// until SetUp clears them.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
// CycleH runs it once the cycle is logged; an empty function means no hook. Tests store lambdas
// that capture their locals by reference, so it must not outlive the test that set it.
inline std::function<void(double)>& CycleHook() {
  static std::function<void(double)> h;
  return h;
}
// The jump mark is back to 0 once its cycle is over, so CycleH notes it here while the cycle runs,
// one entry per AnimCycle.
inline std::vector<int32_t>& Jumps() {
  static std::vector<int32_t> j;
  return j;
}
// Tests change this shared record in place. SetUp puts back timeUnit and dateUnit but not
// timeAbbrev, so a test that changes the abbreviation restores it itself.
inline QoTUnitsRec& TheUnits() {
  static char sec[] = "sec";
  static QoTUnitsRec u{3, 40, 305, 60, 80, nullptr, sec, nullptr, nullptr, nullptr};
  return u;
}
inline bool& AnswerUnits() {
  static bool b = true;
  return b;
}

// The block's address becomes the object's data; the scenario's is what SetUp gives the clock as
// its root. UnloadH frees it.
inline QoWord NewH(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoMMemAlloc(1, 16, err));
}
inline QoWord UnloadH(const char*, QoWord data, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}
inline QoWord Logger(const char* path, const char* what) {
  std::string p(path);
  Log().push_back(std::string(what) + (p.find("Scenario") != std::string::npos ? " scen" : " app"));
  return 1;
}
inline QoWord DisplayH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  EXPECT_EQ(arg, reinterpret_cast<QoWord>(QoUtAnimGetAttr()));
  return Logger(path, "UiDisplayAnimTime");
}
// The cast cuts fractions, so 1234.5 logs as "AnimCycle 1234". The hook comes last: what its Pause
// or Stop logs follows this cycle's entry, and the object is not touched after it, so a hook may
// unload the scenario.
inline QoWord CycleH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  double t = *reinterpret_cast<double*>(arg);
  Jumps().push_back(QoUtAnimGetTimeJump());
  Logger(path, ("AnimCycle " + std::to_string(static_cast<long long>(t))).c_str());
  if (CycleHook()) CycleHook()(t);
  return 1;
}
inline QoWord CycleEndH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  return Logger(path, "AnimCycleEnd");
}
inline QoWord StopH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  return Logger(path, "AnimStop");
}
inline QoWord StopCompleteH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  return Logger(path, "AnimStopComplete");
}
inline QoWord InfoH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  return Logger(path, (std::string("Info ") + reinterpret_cast<const char*>(arg)).c_str());
}
// With answers switched off the clock gets a null record and a nonzero error.
inline QoWord UnitsH(const char*, QoWord, QoWord, QoErr& err) {
  err = AnswerUnits() ? 0 : 42;
  return AnswerUnits() ? reinterpret_cast<QoWord>(&TheUnits()) : 0;
}

constexpr const char* kApp = "/Application/PYX";
constexpr const char* kScen = "/Application/PYX/Scenario/s1";

// The object tree with the clock's root on the scenario, on an event loop whose clock
// (and the animation's wall clock) the test steps by hand.
class AnimTree : public ::testing::Test {
 protected:
  static int64_t& NowMs() {
    static int64_t now = 0;
    return now;
  }
  // Seconds on a large base, far from scenario times such as 14400: after 3000 ms it reads
  // 100000003.
  static double Wall() { return 1.0e8 + NowMs() / 1000.0; }

  void SetUp() override {
    QoErr err;
    Log().clear();
    Jumps().clear();
    CycleHook() = nullptr;
    AnswerUnits() = true;
    TheUnits().timeUnit = 40;
    TheUnits().dateUnit = 300;
    NowMs() = 0;
    loop_ = std::make_unique<pyx::PollEventLoop>([] { return NowMs(); });
    pyx::SetCurrentEventLoop(loop_.get());
    QoUtAnimResetForTest();
    QoUtAnimSetNowFn(Wall);
    QoUtUnitsResetForTest();
    QoUtDateResetForTest();
    QoUtDateTextResetForTest();
    QoPyxInitUnits(err);
    ASSERT_EQ(err, 0u);
    QoUtDateSetLocalZone("Z", 0, err);
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application", {{"NEW", NewH, 0},
                              {"UNLOAD", UnloadH, 0},
                              {"UiDisplayAnimTime", DisplayH, 0},
                              {"AnimCycleEnd", CycleEndH, 0},
                              {"AnimStopComplete", StopCompleteH, 0},
                              {"UiSetInfoMsg", InfoH, 0}})
        .StandIn("Scenario", {{"NEW", NewH, 0},
                              {"UNLOAD", UnloadH, 0},
                              {"AnimCycle", CycleH, 0},
                              {"AnimCycleEnd", CycleEndH, 0},
                              {"AnimStop", StopH, 0},
                              {"Units", UnitsH, 0}})
        .Methods("Scenario", QoUtAnimUiMethods);
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
    // The root is the scenario's data, which exists only once Build has made s1.
    QoUtAnimSetRootObject(QoUtGetInstData(kScen, err));
    // Drops whatever building the tree logged, so a test compares against its own messages alone.
    Log().clear();
  }
  void TearDown() override {
    QoUtAnimResetForTest();
    QoUiPyxSystemResetForTest();
    pyxtest::ScenarioBuilder::Remove();
    QoUtUnitsResetForTest();
    QoUtDateTextResetForTest();
    QoUtDateResetForTest();
    // Cleared before the loop is destroyed, so the current-loop pointer is not left on a dead
    // object.
    pyx::SetCurrentEventLoop(nullptr);
    loop_.reset();
    CycleHook() = nullptr;
  }
  // Moves both clocks on and runs what fell due.
  int Advance(int64_t ms) {
    // The clock moves in one jump, so callbacks see the final time. The result is the number of
    // callbacks dispatched: with a 500 ms timer, 499 gives 0 and 1 more gives 1.
    NowMs() += ms;
    return loop_->PumpPending();
  }
  static size_t Count(const std::string& entry) {
    size_t n = 0;
    for (auto& l : Log()) n += l == entry;
    return n;
  }

  std::unique_ptr<pyx::PollEventLoop> loop_;
};

}  // namespace animtest
