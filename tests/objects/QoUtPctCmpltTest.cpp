// The percent-complete display: nesting, cancel and the events served meanwhile.
#include <gtest/gtest.h>

#include <vector>

#include "objects/common/QoUtPctCmplt.h"
#include "platform/PxClock.h"
#include "platform/PyxEventLoop.h"

namespace {

int g_updates = 0, g_cancelAt = 0;
int32_t CancelAt(double, const char*, int32_t) { return ++g_updates == g_cancelAt; }
const QoTPctView kView{nullptr, CancelAt, nullptr};

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    QoUtPctCmpltResetForTest();
    g_updates = 0;
  }
  void TearDown() override {
    QoUtPctCmpltResetForTest();
    pyx::SetCurrentEventLoop(nullptr);
  }
};

TEST_F(Progress, ACancelReachesTheEnclosingDisplay) {
  g_cancelAt = 2;
  QoUtPctCmpltSetView(&kView);
  QoErr st = 0;
  QoWord outer = QoUtPctCmpltBegin("outer", 0, st);
  QoUtPctCmpltUpdate(10, "a", outer, st);
  EXPECT_EQ(st, 0u);
  QoWord inner = QoUtPctCmpltBegin("inner", 0, st);
  EXPECT_EQ(QoUtPctCmpltDepth(), 2);
  QoUtPctCmpltUpdate(50, "b", inner, st);
  EXPECT_EQ(st, 1001u);
  QoUtPctCmpltEnd(inner);
  QoUtPctCmpltUpdate(20, "c", outer, st);
  EXPECT_EQ(st, 1001u);
  QoUtPctCmpltEnd(outer);
  EXPECT_EQ(QoUtPctCmpltDepth(), 0);
  // a new display starts uncancelled
  QoWord next = QoUtPctCmpltBegin("next", 0, st);
  EXPECT_EQ(st, 0u);
  QoUtPctCmpltEnd(next);
}

TEST_F(Progress, UpdatesServeTheEventLoop) {
  int64_t now = 0;
  pyx::PollEventLoop loop([&] { return now; });
  pyx::SetCurrentEventLoop(&loop);
  int ticks = 0;
  loop.AddTimer(10, [&](pyx::TimerId) { ++ticks; });
  QoErr st;
  QoWord h = QoUtPctCmpltBegin("t", 0, st);
  now = 15;
  QoUtPctCmpltUpdate(50, "", h, st);
  EXPECT_EQ(ticks, 1);
  QoUtPctCmpltEnd(h);
}

// A computation of many short steps (thousands of satellites loaded, each with a display of
// its own) updates far more often than a person can see: the loop is pumped, and the view
// told to draw, at most every QO_PCT_PUMP_MS, while every update still asks for the cancel.
struct CountingLoop : pyx::PollEventLoop {
  CountingLoop() : pyx::PollEventLoop(nullptr) {}
  int pumps = 0;
  int PumpPending() override {
    ++pumps;
    return pyx::PollEventLoop::PumpPending();
  }
};
int g_flushes = 0, g_asked = 0;
int32_t Asked(double, const char*, int32_t) { return ++g_asked, 0; }
void Flushed() { ++g_flushes; }

TEST_F(Progress, UpdatesPumpTheLoopAtMostOnceAPeriod) {
  CountingLoop loop;
  pyx::SetCurrentEventLoop(&loop);
  static const QoTPctView view{nullptr, Asked, nullptr, Flushed};
  QoUtPctCmpltSetView(&view);
  g_flushes = g_asked = 0;
  struct Step {
    uint64_t at;  // ms
    int pumps;    // in all, after the update at that time
  };
  const Step steps[] = {
      {1000, 1},                        // the first update pumps
      {1000, 1}, {1010, 1}, {1039, 1},  // within the period
      {1040, 2},                        // a period after the last pump
      {1041, 2}, {1079, 2}, {5000, 3},  // long after
      {4000, 4},                        // a clock that went back pumps rather than waiting for it
  };
  int updates = 0;
  for (const Step& s : steps) {
    pyx::platform::setFixedClockForTest(s.at, 0);
    QoErr st = 0;
    // each step one display of its own, as each satellite of a load has
    QoWord h = QoUtPctCmpltBegin("Processing", 0, st);
    QoUtPctCmpltUpdate(50, "step", h, st);
    ++updates;
    QoUtPctCmpltEnd(h);
    EXPECT_EQ(loop.pumps, s.pumps) << "at " << s.at;
  }
  // the view drew just before each pump, and was asked for the cancel at every update
  EXPECT_EQ(g_flushes, loop.pumps);
  EXPECT_EQ(g_asked, updates);
  // a thousand updates within one period: one pump
  pyx::platform::setFixedClockForTest(10000, 0);
  QoErr st = 0;
  QoWord h = QoUtPctCmpltBegin("Processing", 0, st);
  const int before = loop.pumps;
  for (int i = 0; i < 1000; ++i) QoUtPctCmpltUpdate(i / 10.0, "", h, st);
  EXPECT_EQ(loop.pumps - before, 1);
  QoUtPctCmpltEnd(h);
  pyx::platform::clearFixedClockForTest();
}

TEST_F(Progress, EndingTheOuterDisplayClosesTheInnerOnes) {
  QoErr st;
  QoWord outer = QoUtPctCmpltBegin("o", 0, st);
  QoUtPctCmpltBegin("i", 0, st);
  QoUtPctCmpltEnd(outer);
  EXPECT_EQ(QoUtPctCmpltDepth(), 0);
  QoUtPctCmpltEnd(12345);  // unknown handle: nothing
  EXPECT_EQ(QoUtPctCmpltDepth(), 0);
}

}  // namespace
