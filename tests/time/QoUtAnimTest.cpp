/*
 * Checks the animation clock: its settings, its stepping and the messages it sends. The plain
 * TESTs have no object tree and reset the clock themselves, while the others run on AnimTree with
 * the scenario as root. There a run takes one of two forms: a timer that ticks as Advance moves
 * the time, or the high-speed loop, which keeps QoUtAnimRun from returning until a hook or a
 * dispatched timer pauses, stops or switches the clock. Each tick that makes a cycle reaches the
 * logging handlers, and the tests compare the log, the jump marks and the clock's time. Unless set
 * otherwise, the step is 60 and the time runs from 0 to 14400.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AnimTestTree.h"

using namespace animtest;
using Strings = std::vector<std::string>;

namespace {

// The four messages of one whole cycle in their order: the display first, then the scenario's
// cycle, then the end of it, told to the scenario before the application.
const Strings kCycle(int64_t t) {
  return {"UiDisplayAnimTime app", "AnimCycle " + std::to_string(t) + " scen", "AnimCycleEnd scen",
          "AnimCycleEnd app"};
}
Strings Cat(std::initializer_list<Strings> parts) {
  Strings out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

TEST(AnimClock, DefaultsAndSetters) {
  QoUtAnimResetForTest();
  const QoTAnimAttr* c = QoUtAnimGetAttr();
  EXPECT_EQ(c->timeStep, 60);
  EXPECT_EQ(c->refreshDelta, 1.0);
  EXPECT_EQ(c->xRealTime, 1.0);
  EXPECT_EQ(c->mode, QO_ANIM_HIGHSPEED);
  EXPECT_EQ(c->state, QO_ANIM_STOPPED);
  EXPECT_EQ(c->endTime, 14400);
  EXPECT_EQ(c->startTime, 0);

  // Values below 0.1 are raised rather than refused: 0.05 answers 1 and reads back as 0.1. The
  // step and the multiplier, by contrast, answer 0 to a value of zero or less and keep the old
  // one.
  EXPECT_EQ(QoUtAnimSetRefreshDelta(0.05), 1);
  EXPECT_EQ(QoUtAnimGetRefreshDelta(), 0.1);
  EXPECT_EQ(QoUtAnimSetTimeStep(-5), 0);
  EXPECT_EQ(QoUtAnimSetTimeStep(0), 0);
  EXPECT_EQ(QoUtAnimGetTimeStep(), 60);
  EXPECT_EQ(QoUtAnimSetXRealTimeMult(0), 0);
  EXPECT_EQ(QoUtAnimGetXRealTimeMult(), 1.0);
  // The setter answers the root it replaces, so 42 comes back on the next call. It is no real
  // object, and is cleared before anything could be sent to it.
  EXPECT_EQ(QoUtAnimSetRootObject(42), 0);
  EXPECT_EQ(QoUtAnimSetRootObject(0), 42);

  // null restores the defaults but leaves the texts alone
  QoUtAnimSetStartTimeStr("100");
  QoUtAnimSetTimeStep(5);
  QoUtAnimSetState(2);
  QoUtAnimSetAttr(nullptr);
  EXPECT_EQ(QoUtAnimGetTimeStep(), 60);
  EXPECT_EQ(QoUtAnimGetState(), 0);
  ASSERT_NE(QoUtAnimGetStartTimeStr(), nullptr);
  EXPECT_STREQ(QoUtAnimGetStartTimeStr(), "100");
  QoUtAnimFreeStartTimeStr();
  EXPECT_EQ(QoUtAnimGetStartTimeStr(), nullptr);
  QoUtAnimResetForTest();
}

TEST(AnimClock, SetAttrKeepsTextsOfItsOwn) {
  QoUtAnimResetForTest();
  QoErr e;
  // Copies the record with its text pointers, which are then replaced by texts the test allocates
  // with the library's allocator, because they are released with QoMMemFree below.
  QoTAnimAttr rec = *QoUtAnimGetAttr();
  rec.startTimeText = static_cast<char*>(QoMMemAlloc(8, 1, e));
  std::strcpy(rec.startTimeText, "3600");
  rec.endTimeText = static_cast<char*>(QoMMemAlloc(8, 1, e));
  std::strcpy(rec.endTimeText, "7200");
  rec.timeStep = 30;
  rec.refreshDelta = 0.01;
  rec.currentTime = 99;
  EXPECT_EQ(QoUtAnimSetAttr(&rec), 1);
  // A different address shows that the clock copied the text instead of keeping the caller's
  // pointer, so the caller may free its own.
  EXPECT_NE(QoUtAnimGetStartTimeStr(), rec.startTimeText);
  // the scenario frees its copy (as its unload does); the clock's texts stay readable
  QoMMemFree(rec.startTimeText, e);
  QoMMemFree(rec.endTimeText, e);
  EXPECT_STREQ(QoUtAnimGetStartTimeStr(), "3600");
  EXPECT_STREQ(QoUtAnimGetEndTimeStr(), "7200");
  EXPECT_EQ(QoUtAnimGetTimeStep(), 30);
  EXPECT_EQ(QoUtAnimGetRefreshDelta(), 0.1);
  EXPECT_EQ(QoUtAnimGetTime(), 99);
  // loading a second record replaces (and frees) the clock's texts
  QoTAnimAttr none = rec;
  // The copied pointers lead to texts already freed above, so both are nulled before the record
  // reaches the clock, which would otherwise read them.
  none.startTimeText = nullptr;
  none.endTimeText = nullptr;
  QoUtAnimSetAttr(&none);
  EXPECT_EQ(QoUtAnimGetStartTimeStr(), nullptr);
  QoUtAnimResetForTest();
}

TEST(AnimClock, StepUpAndDownWalkTheTable) {
  struct Case {
    double from;
    bool up;
    double to;
  };
  // Within the table a step moves to the neighbouring entry: 60 goes up to 180, and 45, which is
  // no entry, down to 30. Beyond its top of 3600 the step doubles or halves, 3600 to 7200 and 5000
  // to 2500, with 3.1536e7 as the ceiling, so 2e7 does not reach 4e7. At or below 0.01, going down
  // changes nothing.
  const Case cases[] = {{60, true, 180},     {3600, true, 7200},    {2e7, true, 3.1536e7},
                        {0.001, true, 0.01}, {7200, false, 3600},   {45, false, 30},
                        {0.01, false, 0.01}, {0.005, false, 0.005}, {5000, false, 2500},
                        {3600, false, 1800}, {1, true, 3}};
  for (const Case& c : cases) {
    QoUtAnimResetForTest();
    QoUtAnimSetMode(QO_ANIM_NORMAL);
    // Written straight into the record, so that the case starts from exactly this value.
    QoUtAnimGetAttr()->timeStep = c.from;
    EXPECT_EQ(c.up ? QoUtAnimTimeStepUp() : QoUtAnimTimeStepDown(), 1);
    EXPECT_DOUBLE_EQ(QoUtAnimGetTimeStep(), c.to) << c.from << (c.up ? " up" : " down");
  }
  int32_t n = 0;
  const double* table = QoUtAnimStepTable(&n);
  ASSERT_EQ(n, 14);
  EXPECT_EQ(table[0], 0.01);
  EXPECT_EQ(table[13], 3600);

  // real time moves the offset, x real time the multiplier; the step stays
  QoUtAnimResetForTest();
  QoUtAnimSetMode(QO_ANIM_REALTIME);
  QoUtAnimTimeStepUp();
  QoUtAnimTimeStepUp();
  QoUtAnimTimeStepDown();
  // Two steps up and one down leave one step's gain: the offset goes from 0 to 1 here, and the
  // multiplier from 1 to 2 below.
  EXPECT_EQ(QoUtAnimGetRealTimeOffset(), 1.0);
  EXPECT_EQ(QoUtAnimGetTimeStep(), 60);
  QoUtAnimSetMode(QO_ANIM_XREALTIME);
  QoUtAnimTimeStepUp();
  QoUtAnimTimeStepUp();
  QoUtAnimTimeStepDown();
  EXPECT_EQ(QoUtAnimGetXRealTimeMult(), 2.0);
  EXPECT_EQ(QoUtAnimGetTimeStep(), 60);
  QoUtAnimResetForTest();
}

TEST(AnimClock, ListToArray) {
  QoErr e;
  QoTList* list = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  void* array = reinterpret_cast<void*>(1);
  // Starts at a wrong value to show that an empty list, besides giving error 20, sets the count to
  // 0.
  int32_t count = 7;
  QoUtListToArray(list, 8, &array, &count, e);
  EXPECT_EQ(e, 20u);
  EXPECT_EQ(count, 0);
  double a = 1.5, b = -2.5;
  // The list holds the addresses of a and b. The array made from it holds the doubles themselves,
  // in list order, and belongs to the caller, who frees it.
  QoUtListAddEntry(&a, list, e);
  QoUtListAddEntry(&b, list, e);
  // An element size of 0 is refused with the same error as an empty list; null arguments below
  // give 3 instead.
  QoUtListToArray(list, 0, &array, &count, e);
  EXPECT_EQ(e, 20u);
  QoUtListToArray(list, sizeof(double), &array, &count, e);
  ASSERT_EQ(e, 0u);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(static_cast<double*>(array)[0], 1.5);
  EXPECT_EQ(static_cast<double*>(array)[1], -2.5);
  QoMMemFree(array, e);
  QoUtListToArray(nullptr, 8, &array, &count, e);
  EXPECT_EQ(e, 3u);
  QoUtListToArray(list, 8, nullptr, &count, e);
  EXPECT_EQ(e, 3u);
  // The shallow delete fits entries that live on the stack and must not be freed.
  QoUtListDeleteShallow(list, e);
}

TEST_F(AnimTree, NormalModeRunsOnItsTimerPausesStepsAndStops) {
  QoUtAnimSetMode(QO_ANIM_NORMAL);
  // Half a second makes the timer's period 500 ms, hence no tick at 499 and the first one a
  // millisecond later.
  QoUtAnimSetRefreshDelta(0.5);
  EXPECT_EQ(QoUtAnimRun(), 1);
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_RUNNING);
  EXPECT_NE(QoUtAnimGetTimerId(), 0u);
  EXPECT_EQ(loop_->TimerCount(), 1u);
  EXPECT_EQ(Advance(499), 0);  // the period is the refresh delta
  EXPECT_EQ(Advance(1), 1);
  Advance(500);
  EXPECT_EQ(Log(), Cat({kCycle(60), kCycle(120)}));
  EXPECT_EQ(QoUtAnimGetAttr()->frameCount, 2);
  EXPECT_DOUBLE_EQ(QoUtAnimGetFrameRate(), 2.0);  // two frames in one wall second
  EXPECT_EQ(QoUtAnimPlayForward(), 0);            // already running

  Log().clear();
  EXPECT_EQ(QoUtAnimPause(), 1);
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_PAUSED);
  EXPECT_EQ(QoUtAnimGetTimerId(), 0u);
  EXPECT_EQ(loop_->TimerCount(), 0u);
  // Pause repeats the cycle at the time reached, 120, without moving on, and then sends the
  // display message once more.
  EXPECT_EQ(Log(), Cat({kCycle(120), {"UiDisplayAnimTime app"}}));
  EXPECT_EQ(QoUtAnimGetFrameRate(), 0);
  // Ten periods pass without effect, because pausing removed the timer.
  Advance(5000);
  EXPECT_EQ(QoUtAnimGetTime(), 120);

  Log().clear();
  EXPECT_EQ(QoUtAnimStep(), 1);
  // Direction 1 runs backwards: the first step went from 120 up to 180, and the next two come back
  // to 120 and 60.
  QoUtAnimSetDirection(1);
  EXPECT_EQ(QoUtAnimStep(), 1);
  EXPECT_EQ(QoUtAnimStep(), 1);
  EXPECT_EQ(Log(), Cat({kCycle(180), kCycle(120), kCycle(60)}));

  Log().clear();
  // Stop returns the time to the start time. A start of 10 tells that apart from a time merely set
  // to 0.
  QoUtAnimSetStartTime(10);
  EXPECT_EQ(QoUtAnimStop(), 1);
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_STOPPED);
  EXPECT_EQ(QoUtAnimGetTime(), 10);
  // Unlike Pause, Stop sends no cycle: the scenario hears AnimStop and the application
  // AnimStopComplete.
  EXPECT_EQ(Log(), (Strings{"AnimStop scen", "AnimStopComplete app"}));
  // A stopped clock refuses to stop, pause or step, yet still accepts a refresh.
  EXPECT_EQ(QoUtAnimStop(), 0);
  EXPECT_EQ(QoUtAnimPause(), 0);
  EXPECT_EQ(QoUtAnimStep(), 0);
  EXPECT_EQ(QoUtAnimStepForward(), 0);
  EXPECT_EQ(QoUtAnimRefresh(), 1);
}

TEST_F(AnimTree, ReverseRunAndPlayOperationsKeepOtherModeBits) {
  // The loop bit and the bits of 0x1200 must come through each play call unchanged; only the bits
  // that choose how time advances are replaced.
  QoUtAnimSetMode(QO_ANIM_REALTIME | QO_ANIM_LOOP | 0x1200);
  QoUtAnimSetTime(1000);
  // Lies beyond the times reached here, the wall clock's 1e8 included, so the loop bit finds no
  // end to jump back from.
  QoUtAnimGetAttr()->endTime = 1e12;
  // in real-time mode PlayReverse is PlayRealTime
  EXPECT_EQ(QoUtAnimPlayReverse(), 1);
  EXPECT_EQ(QoUtAnimGetDirection(), 0);
  EXPECT_EQ(QoUtAnimGetMode(), QO_ANIM_REALTIME | QO_ANIM_LOOP | 0x1200);
  QoUtAnimPause();
  QoUtAnimSetTime(1000);
  QoUtAnimSetMode(QO_ANIM_LOOP | 0x1200 | QO_ANIM_REALTIME);
  // Clears the bit in the record itself, leaving no way of advancing chosen. PlayReverse then
  // really reverses, and adds QO_ANIM_NORMAL on its own.
  QoUtAnimGetAttr()->mode &= ~QO_ANIM_REALTIME;
  EXPECT_EQ(QoUtAnimPlayReverse(), 1);
  EXPECT_EQ(QoUtAnimGetDirection(), 1);
  EXPECT_EQ(QoUtAnimGetMode(), QO_ANIM_LOOP | 0x1200 | QO_ANIM_NORMAL);
  Log().clear();
  Advance(1000);
  // One tick of the default step backwards: 1000 - 60 = 940.
  EXPECT_EQ(QoUtAnimGetTime(), 940);
  // x real time in reverse: refresh delta x multiplier per tick
  QoUtAnimPause();
  EXPECT_EQ(QoUtAnimPlayXRealTime(), 1);
  EXPECT_EQ(QoUtAnimGetMode(), QO_ANIM_LOOP | 0x1200 | QO_ANIM_XREALTIME);
  // The direction is still reverse, so one tick takes off refresh delta times multiplier, 1 x 10,
  // and 940 becomes 930.
  QoUtAnimSetXRealTimeMult(10);
  Advance(1000);
  EXPECT_EQ(QoUtAnimGetTime(), 930);
}

TEST_F(AnimTree, RealTimeAndXRealTimeFollowTheWallClock) {
  QoUtAnimSetMode(QO_ANIM_NORMAL);
  // Cancels the wall clock's base: three seconds on, 1.0e8 + 3 plus this offset gives 503.
  QoUtAnimSetRealTimeOffset(-1.0e8 + 500);
  EXPECT_EQ(QoUtAnimPlayRealTime(), 1);
  EXPECT_EQ(QoUtAnimGetMode(), QO_ANIM_REALTIME);
  Advance(3000);  // three ticks but each reads the wall clock: no bounds in real time
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 503);
  EXPECT_EQ(Count("AnimCycle 503 scen"), 1u);
  QoUtAnimPause();

  QoUtAnimSetTime(100);
  QoUtAnimSetXRealTimeMult(60);
  EXPECT_EQ(QoUtAnimPlayXRealTime(), 1);
  EXPECT_EQ(QoUtAnimGetMode(), QO_ANIM_XREALTIME);
  Advance(1000);
  // One wall second at 60 times real time adds 60 to 100. The four seconds below add 240 in a
  // single tick and give 400.
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 160);
  Advance(4000);  // missed ticks do not add up: the time is read from the wall clock
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 400);
}

TEST_F(AnimTree, LoopJumpsToTheStartAndMarksTheCycle) {
  QoUtAnimSetMode(QO_ANIM_NORMAL | QO_ANIM_LOOP);
  // The first tick would reach 14440, past the end at 14400, so the time becomes the start, 0, and
  // that cycle carries the jump mark. The next tick is an ordinary one to 60.
  QoUtAnimSetTime(14400 - 20);
  QoUtAnimRun();
  Advance(1000);
  EXPECT_EQ(QoUtAnimGetTime(), 0);
  Advance(1000);
  EXPECT_EQ(QoUtAnimGetTime(), 60);
  EXPECT_EQ(Jumps(), (std::vector<int32_t>{1, 0}));
  QoUtAnimPause();
  QoUtAnimSetDirection(1);
  // Comes after Pause, whose own cycle records a mark as well.
  Jumps().clear();
  QoUtAnimRun();
  Advance(1000);
  Advance(1000);
  EXPECT_EQ(QoUtAnimGetTime(), 14400);
  // Going back from 60, the first tick lands exactly on the start, which is still in range and no
  // jump. The second would pass below it and goes to the end instead.
  EXPECT_EQ(Jumps(), (std::vector<int32_t>{0, 1}));
}

TEST_F(AnimTree, StopAtEndStopsWithoutACycle) {
  QoUtAnimSetMode(QO_ANIM_NORMAL | QO_ANIM_STOP_AT_END);
  QoUtAnimSetTime(14400 - 20);
  QoUtAnimRun();
  Advance(1000);
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_STOPPED);
  // The time keeps the value that passed the end, 14380 + 60, and does not return to the start as
  // it does after QoUtAnimStop. The run below therefore goes on from 14440 to 14500.
  EXPECT_EQ(QoUtAnimGetTime(), 14440);
  EXPECT_EQ(QoUtAnimGetTimerId(), 0u);
  EXPECT_EQ(loop_->TimerCount(), 0u);
  EXPECT_EQ(Count("AnimCycle 14440 scen"), 0u);
  // neither bit: the time runs on past the end
  QoUtAnimSetMode(QO_ANIM_NORMAL);
  QoUtAnimRun();
  Advance(1000);
  EXPECT_EQ(QoUtAnimGetTime(), 14500);
  EXPECT_EQ(Count("AnimCycle 14500 scen"), 1u);
}

TEST_F(AnimTree, ResetMarksOneCycleAsAJump) {
  QoUtAnimSetMode(QO_ANIM_NORMAL);
  QoUtAnimSetStartTime(300);
  QoUtAnimSetTime(900);
  QoUtAnimRun();
  EXPECT_EQ(QoUtAnimReset(), 1);
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_PAUSED);
  EXPECT_EQ(QoUtAnimGetTime(), 300);
  EXPECT_EQ(loop_->TimerCount(), 0u);
  EXPECT_EQ(Jumps(), (std::vector<int32_t>{1}));
  // The mark holds during the reset's own cycle, where the handler saw 1, and is cleared before
  // the call returns.
  EXPECT_EQ(QoUtAnimGetTimeJump(), 0);
  QoUtAnimSetMode(QO_ANIM_REALTIME);
  QoUtAnimSetRealTimeOffset(5);
  QoUtAnimReset();
  // In real-time mode a reset takes the wall clock plus the offset instead of the start time of
  // 300.
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 1.0e8 + 5);
}

TEST_F(AnimTree, HighSpeedPumpsAndTicksUntilPaused) {
  // a timer of the loop fires in the middle of the run: the pump dispatches it
  int fired = 0;
  loop_->AddTimer(100, [&](pyx::TimerId) { ++fired; });
  // Each cycle moves the clock by 40 ms, so after three of them the 100 ms timer is due while the
  // run is still going. Pause's own cycle at 300 calls this hook again; that nested Pause adds no
  // further cycle, which the count of two below confirms.
  CycleHook() = [&](double t) {
    NowMs() += 40;
    if (t >= 300) QoUtAnimPause();  // the user's Pause arrives nested in the loop
  };
  ASSERT_EQ(QoUtAnimGetMode(), QO_ANIM_HIGHSPEED);
  EXPECT_EQ(QoUtAnimRun(), 1);  // returns when the loop ends
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_PAUSED);
  EXPECT_EQ(QoUtAnimGetTime(), 300);
  EXPECT_EQ(QoUtAnimGetTimerId(), 0u);
  EXPECT_EQ(Count("AnimCycle 60 scen"), 1u);
  EXPECT_EQ(Count("AnimCycle 300 scen"), 2u);  // the tick, then Pause's own cycle
  // The five ticks from 60 to 300 count as frames; the cycle that Pause adds does not.
  EXPECT_EQ(QoUtAnimGetAttr()->frameCount, 5);
  EXPECT_GE(fired, 1);
}

TEST_F(AnimTree, HighSpeedKeepsAQuitForTheMainLoop) {
  CycleHook() = [&](double t) {
    // The quit arrives in the middle of the run, which nevertheless goes on to 240. It stays
    // pending with its code, and the loop's own Run answers 3 for it afterwards.
    if (t == 120) loop_->Quit(3);
    if (t >= 240) QoUtAnimStop();
  };
  QoUtAnimRun();
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_STOPPED);
  // One cycle at 240, not two, because stopping sends none of its own.
  EXPECT_EQ(Count("AnimCycle 240 scen"), 1u);
  EXPECT_TRUE(loop_->QuitPending());
  loop_->AddTimer(10, [](pyx::TimerId) {});
  EXPECT_EQ(loop_->Run(), 3);
}

TEST_F(AnimTree, ScenarioUnloadedInsideTheHighSpeedLoopStopsTheClock) {
  QoErr err;
  QoTAnimAttr rec = *QoUtAnimGetAttr();
  // Gives the clock a start text that it must copy, since the hook frees this one while the clock
  // is still running.
  rec.startTimeText = static_cast<char*>(QoMMemAlloc(4, 1, err));
  std::strcpy(rec.startTimeText, "0");
  QoUtAnimSetAttr(&rec);
  CycleHook() = [&](double t) {
    if (t == 180) {
      // nested work unloads the scenario, which frees its copy of the record's texts
      QoMMemFree(rec.startTimeText, err);
      // The unload happens inside the scenario's own cycle handler. When control returns to the
      // high-speed loop its root is gone, and the loop has to notice that before it sends anything
      // more.
      QoUtUnloadInst(kScen, err);
    }
  };
  QoUtAnimRun();
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_STOPPED);
  EXPECT_EQ(QoUtAnimGetRootObject(), 0);
  EXPECT_STREQ(QoUtAnimGetStartTimeStr(), "0");
  // With the root cleared, each of these calls answers 0 instead of sending to the unloaded
  // scenario.
  EXPECT_EQ(QoUtAnimCycle(), 0);
  EXPECT_EQ(QoUtAnimSendStop(), 0);
  EXPECT_EQ(QoUtAnimShowStepInfo(), 0);
}

TEST_F(AnimTree, LeavingHighSpeedWhileRunningGoesOnWithATimer) {
  CycleHook() = [&](double t) {
    if (t == 120) QoUtAnimSetMode(QO_ANIM_NORMAL);
  };
  // Returns although the clock is still running: the switch at 120 ends the loop and a timer takes
  // over, whose first tick gives 180.
  QoUtAnimRun();
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_RUNNING);
  EXPECT_NE(QoUtAnimGetTimerId(), 0u);
  CycleHook() = nullptr;
  Advance(1000);
  EXPECT_EQ(QoUtAnimGetTime(), 180);

  // and the other way: switched to high speed while the timer runs
  CycleHook() = [&](double t) {
    if (t == 240) QoUtAnimSetMode(QO_ANIM_HIGHSPEED);
    if (t >= 420) QoUtAnimPause();
  };
  Advance(1000);
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_PAUSED);
  EXPECT_EQ(QoUtAnimGetTime(), 420);
  EXPECT_EQ(loop_->TimerCount(), 0u);

  // high speed switched off by work the pump dispatched (no tick follows it)
  CycleHook() = [&](double) { NowMs() += 40; };
  loop_->AddTimer(100, [&](pyx::TimerId id) {
    QoUtAnimSetMode(QO_ANIM_NORMAL);
    // Timers of the loop repeat, so this one removes itself and leaves just the clock's own
    // running.
    loop_->RemoveTimer(id);
  });
  QoUtAnimRun();
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_RUNNING);
  ASSERT_NE(QoUtAnimGetTimerId(), 0u);
  // How many cycles ran before the switch is not fixed by the test, so the next tick is checked as
  // one step of 60 from here.
  double before = QoUtAnimGetTime();
  Advance(1000);
  EXPECT_EQ(QoUtAnimGetTime(), before + 60);
}

TEST_F(AnimTree, NoRootCannotCycleAndARunningClockStops) {
  QoUtAnimSetRootObject(0);
  EXPECT_EQ(QoUtAnimCycle(), 0);
  EXPECT_EQ(QoUiAnimTimerStart(1000, QoUtAnimTimerProc), 0u);
  EXPECT_EQ(loop_->TimerCount(), 0u);
  // a timer that was running when the root went away
  QoErr err;
  QoUtAnimSetRootObject(QoUtGetInstData(kScen, err));
  QoUtAnimSetMode(QO_ANIM_NORMAL);
  QoUtAnimRun();
  // Taking the root away leaves the timer in place. Its next tick finds no root, stops the clock
  // and removes the timer, and no message goes out.
  QoUtAnimSetRootObject(0);
  Advance(1000);
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_STOPPED);
  EXPECT_EQ(loop_->TimerCount(), 0u);
  EXPECT_TRUE(Log().empty());
}

TEST_F(AnimTree, StepInfoInTheScenarioTimeUnit) {
  // In this unit 60 seconds make one, so a step of 90 shows as 1.50 and an offset of -30 as -0.50.
  // The multiplier has no unit and is shown as it is.
  TheUnits().timeUnit = 41;
  static char min[] = "min";
  // Kept for the end of the test, because SetUp does not restore the abbreviation.
  char* old = TheUnits().timeAbbrev;
  TheUnits().timeAbbrev = min;
  QoUtAnimSetMode(QO_ANIM_NORMAL);
  QoUtAnimSetTimeStep(90);
  EXPECT_EQ(QoUtAnimShowStepInfo(), 1);
  QoUtAnimSetMode(QO_ANIM_XREALTIME);
  QoUtAnimShowStepInfo();
  QoUtAnimSetMode(QO_ANIM_REALTIME);
  QoUtAnimSetRealTimeOffset(-30);
  QoUtAnimShowStepInfo();
  // Without a units record the call still answers 1 but shows nothing, so the log ends at three
  // entries.
  AnswerUnits() = false;
  EXPECT_EQ(QoUtAnimShowStepInfo(), 1);
  EXPECT_EQ(Log(), (Strings{"Info Time Step: 1.50 min app", "Info X Real Time Mulitplier: 1.00 app",
                            "Info Real Time Offset: -0.50 min app"}));
  TheUnits().timeAbbrev = old;
}

TEST_F(AnimTree, UiAnimMessages) {
  QoErr err;
  // The lambda writes to the test's own err, so each check of err concerns the latest Send.
  // Arguments travel as a word: a text or a double by its address, a switch such as the loop by
  // its value.
  auto Send = [&](const char* msg, QoWord arg = 0) {
    QoWord r = ExecFirst(kScen, QO_LOCAL, msg, arg, err);
    return r;
  };
  QoWord data = QoUtGetInstData(kScen, err);
  // The messages that change something answer with the scenario's data; the ones that ask answer
  // with the value or its address.
  EXPECT_EQ(Send("UiAnimSetNormalMode"), data);
  EXPECT_EQ(Send("UiAnimSetTimeStep", reinterpret_cast<QoWord>("increase")), data);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(*reinterpret_cast<double*>(Send("UiAnimTimeStep")), 180);
  Send("UiAnimSetTimeStep", reinterpret_cast<QoWord>("Decrease"));
  // The words are taken in any case: "increase" led from 60 to 180, and the two decreases lead
  // back over 60 to 30. Other text that is no number gives error 28 and leaves the step alone.
  Send("UiAnimSetTimeStep", reinterpret_cast<QoWord>("DECREASE"));
  EXPECT_EQ(QoUtAnimGetTimeStep(), 30);
  Send("UiAnimSetTimeStep", reinterpret_cast<QoWord>("fast"));
  EXPECT_EQ(err, 28u);
  EXPECT_EQ(QoUtAnimGetTimeStep(), 30);
  // numbers are in the scenario's time unit
  TheUnits().timeUnit = 41;
  Send("UiAnimSetTimeStep", reinterpret_cast<QoWord>("2"));
  // Two units of 60 seconds; the refresh delta of 0.5 below likewise becomes 30.
  EXPECT_EQ(QoUtAnimGetTimeStep(), 120);
  Send("UiAnimSetRefreshDelta", reinterpret_cast<QoWord>("0.5"));
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(*reinterpret_cast<double*>(Send("UiAnimRefreshDelta")), 30);
  Send("UiAnimSetRefreshDelta", reinterpret_cast<QoWord>(""));
  EXPECT_EQ(err, 28u);
  // A number of 200 digits must be read without error, whatever its length.
  std::string longText(200, '7');
  Send("UiAnimSetTimeStep", reinterpret_cast<QoWord>(longText.c_str()));
  EXPECT_EQ(err, 0u);
  TheUnits().timeUnit = 40;

  // Undoes the huge step just set, since the step near the end of this test expects 60.
  QoUtAnimSetTimeStep(60);

  Send("UiAnimRealTime");
  // The high-speed bit has been set since the reset in SetUp, and choosing normal mode added its
  // own bit without clearing it. X real time below replaces the real-time bit, and normal mode
  // later drops it again, with high speed kept throughout.
  EXPECT_EQ(Send("UiAnimMode"), QO_ANIM_NORMAL | QO_ANIM_HIGHSPEED | QO_ANIM_REALTIME);
  Send("UiAnimXRealTime");
  Send("UiAnimSetHighSpeed");
  Send("UiAnimSetLoop", 1);
  EXPECT_EQ(Send("UiAnimMode"),
            QO_ANIM_NORMAL | QO_ANIM_XREALTIME | QO_ANIM_HIGHSPEED | QO_ANIM_LOOP);
  Send("UiAnimSetLoop", 0);
  Send("UiAnimSetNormalMode");
  EXPECT_EQ(Send("UiAnimMode"), QO_ANIM_NORMAL | QO_ANIM_HIGHSPEED);
  double x = 4;
  Send("UiAnimSetRealTimeX", reinterpret_cast<QoWord>(&x));
  EXPECT_EQ(QoUtAnimGetXRealTimeMult(), 4);
  double t = 1234;
  Send("UiAnimSetTimeSec", reinterpret_cast<QoWord>(&t));
  EXPECT_EQ(*reinterpret_cast<double*>(Send("UiAnimTime")), 1234);
  EXPECT_EQ(*reinterpret_cast<double*>(Send("UiAnimStartTime")), 0);
  EXPECT_EQ(*reinterpret_cast<double*>(Send("UiAnimEndTime")), 14400);
  Send("UiAnimReverse");
  EXPECT_EQ(Send("UiAnimDirection"), 1);
  Send("UiAnimForward");
  EXPECT_EQ(Send("UiAnimDirection"), 0);

  // Reset takes the scenario as the root when the clock has none
  QoUtAnimSetRootObject(0);
  Send("UiAnimReset");
  EXPECT_EQ(QoUtAnimGetRootObject(), data);
  EXPECT_EQ(Send("UiAnimState"), QO_ANIM_PAUSED);
  // Drops the high-speed bit. With it, UiAnimStart would enter the high-speed loop, and no hook is
  // set here that could end it.
  QoUtAnimSetMode(QO_ANIM_NORMAL);
  Send("UiAnimStart");
  EXPECT_EQ(Send("UiAnimState"), QO_ANIM_RUNNING);
  Send("UiAnimPause");
  Send("UiAnimStep");
  // Reset put the time back to the start, 0, and the single step adds 60.
  EXPECT_EQ(QoUtAnimGetTime(), 60);
  Send("UiAnimStop");
  EXPECT_EQ(Send("UiAnimState"), QO_ANIM_STOPPED);
  EXPECT_EQ(*reinterpret_cast<double*>(Send("UiAnimGetFrameRate")), 0);
}

TEST_F(AnimTree, UiAnimDateTextsInTheScenarioDateUnit) {
  QoErr err;
  auto Send = [&](const char* msg, const char* text) {
    return ExecFirst(kScen, QO_LOCAL, msg, reinterpret_cast<QoWord>(text), err);
  };
  TheUnits().dateUnit = 305;  // Gregorian UTC
  // Gives the end time a text beforehand, so the message has to replace one and not merely fill an
  // empty place.
  QoUtAnimSetEndTimeStr("old");
  Send("UiAnimSetEndTime", "1 Jan 1990 00:00:00.00");
  ASSERT_EQ(err, 0u);
  double jan1990 = QoUtAnimGetEndTime();
  Send("UiAnimSetStartTime", "1 Jan 1990 01:00:00.00");
  ASSERT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(QoUtAnimGetStartTime() - jan1990, 3600);
  // The stored text is the converted time written as a number, not the date as it was sent, so
  // atof gives the time back.
  EXPECT_DOUBLE_EQ(std::atof(QoUtAnimGetStartTimeStr()), QoUtAnimGetStartTime());
  EXPECT_DOUBLE_EQ(std::atof(QoUtAnimGetEndTimeStr()), jan1990);
  Send("UiAnimSetTime", "1 Jan 1990 00:00:30.00");
  ASSERT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime() - jan1990, 30);

  // a text that is no date returns the conversion's error and changes nothing
  std::string before = QoUtAnimGetEndTimeStr();
  Send("UiAnimSetEndTime", "the day after");
  EXPECT_NE(err, 0u);
  EXPECT_EQ(QoUtAnimGetEndTime(), jan1990);
  EXPECT_EQ(QoUtAnimGetEndTimeStr(), before);
  Send("UiAnimSetTime", "soon");
  EXPECT_NE(err, 0u);
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime() - jan1990, 30);
  // epoch seconds are taken as they are
  TheUnits().dateUnit = 300;
  Send("UiAnimSetTime", "1234.5");
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtAnimGetTime(), 1234.5);
  // Without the scenario's units the text cannot be converted, so the message reports an error and
  // the time stays at 1234.5.
  AnswerUnits() = false;
  Send("UiAnimSetTime", "99");
  EXPECT_NE(err, 0u);
  EXPECT_EQ(QoUtAnimGetTime(), 1234.5);
}
