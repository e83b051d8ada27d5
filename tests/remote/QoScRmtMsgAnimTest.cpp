// The scenario's animation commands over a loopback connection, checked on the clock.
#include <gtest/gtest.h>

#include <string>

#include "RmtScenarioWorld.h"
#include "graphics/QoGxMapWin.h"

namespace {

using rmttest::Reply;
using rmttest::ScenarioRemote;

// Sends animation commands over a loopback connection and checks both the reply and the clock,
// which is read directly through its own functions. The clock is shared by the whole program, so
// every test calls Clock before its first command to start from a known, paused state. Tests with
// independent rows call it again for each row; the others carry the clock's state from one command
// to the next, so their order matters. Connection settings such as units are separate from the
// clock and are not put back by Clock.
constexpr int32_t N = QO_ANIM_NORMAL, RT = QO_ANIM_REALTIME, LOOP = QO_ANIM_LOOP,
                  END = QO_ANIM_STOP_AT_END, HS = QO_ANIM_HIGHSPEED, XRT = QO_ANIM_XREALTIME;

class Anim : public ScenarioRemote {
 protected:
  // A paused clock over 0..3600 s of the scenario with the given mode bits and refresh.
  void Clock(int32_t mode, double refresh = 0.5) {
    // Clears what an earlier test or row left behind before this scenario is put on the clock.
    QoUtAnimResetForTest();
    QoUtAnimSetRootObject(reinterpret_cast<QoWord>(Scenario()));
    QoUtAnimSetStartTime(0);
    QoUtAnimSetEndTime(3600);
    QoUtAnimSetTimeStep(60);
    QoUtAnimSetMode(mode);
    QoUtAnimSetRefreshDelta(refresh);
    // Moves the current time to the start, so it has to follow the setting of the start time.
    QoUtAnimReset();
  }
};

// The mode bits each command leaves, whether it is acknowledged, and whether the clock runs.
TEST_F(Anim, ModeBitsOfTheSubCommands) {
  // START drops the old mode but keeps HS. LOOP and END stand in place of N, so N | RT | LOOP with
  // NORMAL END leaves END alone, while REALTIME takes no LOOP and leaves RT alone. A NACK does not
  // promise an unchanged mode: START FROB LOOP stays paused, yet N | RT | HS has become LOOP | HS.
  // SETMODE only trades N and HS: HIGHSPEED adds HS to N, and NORMAL turns RT | HS into N | RT.
  struct Case {
    int32_t before;
    const char* cmd;
    const char* ack;
    int32_t after;
    int32_t state;
  } cases[] = {
      {N | HS, "START", "ACK", N | HS, QO_ANIM_RUNNING},
      {N, "START REVERSE", "ACK", N, QO_ANIM_RUNNING},
      {N | END, "START REALTIME LOOP", "ACK", RT, QO_ANIM_RUNNING},
      {N | RT | LOOP, "START NORMAL END", "ACK", END, QO_ANIM_RUNNING},
      {N | LOOP, "START XREALTIME", "ACK", XRT, QO_ANIM_RUNNING},
      {N, "START END", "ACK", END, QO_ANIM_RUNNING},
      {N | END, "START LOOP", "ACK", LOOP, QO_ANIM_RUNNING},
      {N | HS, "START FROB", "NACK", N | HS, QO_ANIM_PAUSED},
      {N | RT | HS, "START FROB LOOP", "NACK", LOOP | HS, QO_ANIM_PAUSED},
      {N, "SETMODE HIGHSPEED", "ACK", N | HS, QO_ANIM_PAUSED},
      {RT | HS, "SETMODE NORMAL", "ACK", N | RT, QO_ANIM_PAUSED},
      {N, "SETMODE", "NACK", N, QO_ANIM_PAUSED},
      {N, "SETMODE FAST", "NACK", N, QO_ANIM_PAUSED},
      {RT, "TIMESTEP INCREASE", "ACK", RT, QO_ANIM_PAUSED},
      {N, "REALTIMEOFFSET INCREASE", "ACK", N, QO_ANIM_PAUSED},
      {N, "XREALTIMEMULTIPLIER DECREASE", "ACK", N, QO_ANIM_PAUSED},
      {N, "TIMESTEP 30", "ACK", N, QO_ANIM_PAUSED},
      {N, "PAUSE", "ACK", N, QO_ANIM_PAUSED},
      {N, "RESET", "ACK", N, QO_ANIM_PAUSED},
      {N, "FROB", "NACK", N, QO_ANIM_PAUSED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    Clock(c.before);
    EXPECT_EQ(Say(std::string("ANIMATE */ ") + c.cmd + "\n"), c.ack);
    EXPECT_EQ(QoUtAnimGetMode(), c.after);
    EXPECT_EQ(QoUtAnimGetState(), c.state);
    EXPECT_DOUBLE_EQ(QoUtAnimGetRefreshDelta(), 0.5);  // START puts the refresh period back
    // Some rows leave the clock running; it is stopped before the next row sets it up.
    QoUtAnimPause();
  }
}

// The steps that INCREASE and DECREASE take, each in its own mode whatever the clock's is.
TEST_F(Anim, IncreaseAndDecreaseStepTheirOwnValue) {
  Clock(RT);
  QoUtAnimSetXRealTimeMult(4);
  ASSERT_EQ(Say("ANIMATE */ TIMESTEP INCREASE\n"), "ACK");
  // The size of the step is left open; only its direction is checked.
  EXPECT_GT(QoUtAnimGetTimeStep(), 60);
  // The clock is in real-time mode, yet TIMESTEP must not have moved the real-time offset.
  EXPECT_DOUBLE_EQ(QoUtAnimGetRealTimeOffset(), 0);
  ASSERT_EQ(Say("ANIMATE */ REALTIMEOFFSET INCREASE\n"), "ACK");
  EXPECT_DOUBLE_EQ(QoUtAnimGetRealTimeOffset(), 1);
  ASSERT_EQ(Say("ANIMATE */ REALTIMEOFFSET DECREASE\n"), "ACK");
  ASSERT_EQ(Say("ANIMATE */ REALTIMEOFFSET DECREASE\n"), "ACK");
  // From 1 down through 0 to -1: the offset may be negative.
  EXPECT_DOUBLE_EQ(QoUtAnimGetRealTimeOffset(), -1);
  ASSERT_EQ(Say("ANIMATE */ XREALTIMEMULTIPLIER INCREASE\n"), "ACK");
  EXPECT_DOUBLE_EQ(QoUtAnimGetXRealTimeMult(), 8);
  // Whatever a step needs, the clock's own mode must be in effect afterwards.
  EXPECT_EQ(QoUtAnimGetMode(), RT);
}

// Values in the connection's time unit; the multiplier is a plain factor.
TEST_F(Anim, ValuesInTheConnectionsTimeUnit) {
  // MIN turns -2 into -120 seconds and HOUR turns 0.5 into 1800, but MIN leaves the multiplier 2
  // as 2. The smallest step accepted lies above 0.00001 and no higher than 0.0001 seconds. An
  // offset may be negative; a multiplier must be greater than zero. A refused row keeps 60, 0 and
  // 1.
  struct Case {
    const char* units;
    const char* cmd;
    const char* ack;
    double step, offset, mult;
  } cases[] = {
      {"SEC", "TIMESTEP 1", "ACK", 1, 0, 1},
      {"MIN", "TIMESTEP 1", "ACK", 60, 0, 1},
      {"SEC", "TIMESTEP 0.00001", "NACK", 60, 0, 1},
      {"SEC", "TIMESTEP 0.0001", "ACK", 0.0001, 0, 1},
      {"SEC", "TIMESTEP abc", "NACK", 60, 0, 1},
      {"SEC", "TIMESTEP", "NACK", 60, 0, 1},
      {"MIN", "REALTIMEOFFSET -2", "ACK", 60, -120, 1},
      {"HOUR", "REALTIMEOFFSET 0.5", "ACK", 60, 1800, 1},
      {"MIN", "XREALTIMEMULTIPLIER 2", "ACK", 60, 0, 2},
      {"SEC", "XREALTIMEMULTIPLIER 0", "NACK", 60, 0, 1},
      {"SEC", "XREALTIMEMULTIPLIER -3", "NACK", 60, 0, 1},
      {"SEC", "XREALTIMEMULTIPLIER x", "NACK", 60, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.units) + " " + c.cmd);
    Clock(N);
    // Clock does not set the multiplier, so rows that leave it alone need a known value here.
    QoUtAnimSetXRealTimeMult(1);
    // The unit stays with the connection from row to row, so each row states its own.
    ASSERT_EQ(Say(std::string("SETUNITS / ") + c.units + "\n"), "ACK");
    EXPECT_EQ(Say(std::string("ANIMATE */ ") + c.cmd + "\n"), c.ack);
    EXPECT_DOUBLE_EQ(QoUtAnimGetTimeStep(), c.step);
    EXPECT_DOUBLE_EQ(QoUtAnimGetRealTimeOffset(), c.offset);
    EXPECT_DOUBLE_EQ(QoUtAnimGetXRealTimeMult(), c.mult);
  }
}

// SETTIME takes a quoted date or a bare number; a date that does not convert is refused and
// the clock keeps its time.
TEST_F(Anim, SetTimeAndGetAnimTime) {
  Clock(N);
  EXPECT_EQ(Say("ANIMATE */ SETTIME \"1 Jan 2000 00:30:00.00\"\n"), "ACK");
  // The scenario's time 0 is 1 Jan 2000 00:00, so half past midnight is 1800 seconds.
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 1800);
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_PAUSED);
  EXPECT_EQ(Say("GETANIMTIME */\n"), Reply("GETANIMTIME", "\"1 Jan 2000 00:30:00.00\""));
  EXPECT_EQ(Say("ANIMATE */ SETTIME \"not a date\"\n"), "NACK");
  EXPECT_EQ(Say("ANIMATE */ SETTIME \"1 Foo 2000 00:00:00.00\"\n"), "NACK");
  EXPECT_EQ(Say("ANIMATE */ SETTIME\n"), "NACK");
  // impossible calendar fields are no date either (not rolled into the next month or day)
  EXPECT_EQ(Say("ANIMATE */ SETTIME \"32 Jan 2000 00:00:00.00\"\n"), "NACK");
  EXPECT_EQ(Say("ANIMATE */ SETTIME \"1 Jan 2000 25:00:00.00\"\n"), "NACK");
  // Five refusals have passed since the time was set, and none of them moved it.
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 1800);
  // From here on the connection reads and writes times as epoch seconds, which is why GETANIMTIME
  // below answers with a number and not a date.
  ASSERT_EQ(Say("SETUNITS / EPOCHSEC\n"), "ACK");
  EXPECT_EQ(Say("ANIMATE */ SETTIME 2700\n"), "ACK");
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 2700);
  // This one is a well-formed number and is refused for its size.
  EXPECT_EQ(Say("ANIMATE */ SETTIME \"99999999999\"\n"), "NACK");
  // with epoch seconds a word is no time (it once read as 0)
  EXPECT_EQ(Say("ANIMATE */ SETTIME \"junk\"\n"), "NACK");
  EXPECT_EQ(Say("ANIMATE */ SETTIME \"12abc\"\n"), "NACK");
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 2700);
  EXPECT_EQ(Say("GETANIMTIME */\n"), Reply("GETANIMTIME", "\"2700.000000\""));
  // The clock has not run in this test, so the rate is zero. Both commands give it, each under its
  // own command word.
  EXPECT_EQ(Say("ANIMFRAMERATE */\n"), Reply("ANIMFRAMERATE", "0.0\n"));
  EXPECT_EQ(Say("ANIMATE */ FRAMERATE\n"), Reply("ANIMATE", "0.0\n"));
}

// SETVALUES applies what converts and always ends with a reset to the start.
TEST_F(Anim, SetValues) {
  // The arguments are start, step, refresh and an optional end. A refresh of 0.05 is raised to
  // 0.1, and a missing end keeps 3600. With only two values nothing is applied. Otherwise a NACK
  // can leave part of the work done: a step of 0 still sets start 1200 and refresh 0.2, and a bad
  // start holds back step and refresh but not the end, 6000.
  struct Case {
    const char* args;
    const char* ack;
    double start, step, refresh, end;
  } cases[] = {
      {"\"1 Jan 2000 00:10:00.00\" 30 0.25 \"1 Jan 2000 02:00:00.00\"", "ACK", 600, 30, 0.25, 7200},
      {"\"1 Jan 2000 00:20:00.00\" 15 0.05", "ACK", 1200, 15, 0.1, 3600},
      {"\"1 Jan 2000 00:20:00.00\" 15", "NACK", 0, 60, 0.5, 3600},
      {"\"1 Jan 2000 00:20:00.00\" 0 0.2", "NACK", 1200, 60, 0.2, 3600},
      {"\"bad\" 15 0.2 \"1 Jan 2000 01:40:00.00\"", "NACK", 0, 60, 0.5, 6000},
      {"\"1 Jan 2000 00:20:00.00\" 15 0.2 \"bad\"", "NACK", 1200, 15, 0.2, 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Clock(N);
    // Puts the time away from any start in the table; without this, rows whose start is 0 would
    // pass even if no reset took place.
    QoUtAnimSetTime(999);
    EXPECT_EQ(Say(std::string("ANIMATE */ SETVALUES ") + c.args + "\n"), c.ack);
    EXPECT_DOUBLE_EQ(QoUtAnimGetStartTime(), c.start);
    EXPECT_DOUBLE_EQ(QoUtAnimGetTimeStep(), c.step);
    EXPECT_DOUBLE_EQ(QoUtAnimGetRefreshDelta(), c.refresh);
    EXPECT_DOUBLE_EQ(QoUtAnimGetEndTime(), c.end);
    EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), c.start);  // reset
  }
}

TEST_F(Anim, StepsWhilePaused) {
  Clock(N);
  EXPECT_EQ(Say("ANIMATE */ STEP FORWARD\n"), "ACK");
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 60);
  // STEP without a word goes forward.
  EXPECT_EQ(Say("ANIMATE */ STEP\n"), "ACK");
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 120);
  EXPECT_EQ(Say("ANIMATE */ STEP REVERSE\n"), "ACK");
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 60);
  EXPECT_EQ(Say("ANIMATE */ STEP SIDEWAYS\n"), "NACK");
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 60);
  EXPECT_EQ(Say("ANIMATE */ FASTER\n"), "ACK");
  EXPECT_GT(QoUtAnimGetTimeStep(), 60);
  EXPECT_EQ(Say("ANIMATE */ SLOWER\n"), "ACK");
  // SLOWER exactly undoes one FASTER, whatever the size of that step is.
  EXPECT_DOUBLE_EQ(QoUtAnimGetTimeStep(), 60);
}

// A scenario without map windows refuses every ANIMATE and leaves the clock alone; the
// connection goes on being served.
TEST_F(Anim, WithoutMapWindowsEveryAnimateFails) {
  Clock(N);
  QoTGxMapSystem* sys = Scenario()->mapSystem;
  ASSERT_NE(sys, nullptr);
  // The loop relies on each removal lowering the count and moving the next map into first place.
  while (sys->count > 0) {
    QoErr e = 0;
    QoGxMapRemove(sys->maps[0], e);
  }
  // The clock is set up once for the whole list, so a change made by one command would also show
  // in the checks after it. The empty word stands for ANIMATE with no sub-command.
  for (const char* sub :
       {"START", "PAUSE", "RESET", "SETMODE HIGHSPEED", "SETTIME \"1 Jan 2000 00:01:00.00\"",
        "SETVALUES \"1 Jan 2000 00:01:00.00\" 10 0.2", "STEP", "FASTER", "SLOWER", "TIMESTEP 5",
        "REALTIMEOFFSET 5", "XREALTIMEMULTIPLIER 5", "FRAMERATE", ""}) {
    SCOPED_TRACE(sub);
    EXPECT_EQ(Say(std::string("ANIMATE */ ") + sub + "\n"), "NACK");
    EXPECT_EQ(QoUtAnimGetMode(), N);
    EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_PAUSED);
    EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), 0);
    EXPECT_DOUBLE_EQ(QoUtAnimGetTimeStep(), 60);
  }
  // The two queries need no map window and are still answered.
  EXPECT_EQ(Say("ANIMFRAMERATE */\n"), Reply("ANIMFRAMERATE", "0.0\n"));
  EXPECT_EQ(Say("GETANIMTIME */\n"), Reply("GETANIMTIME", "\"1 Jan 2000 00:00:00.00\""));
}

}  // namespace
