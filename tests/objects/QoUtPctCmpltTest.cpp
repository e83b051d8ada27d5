// The percent-complete display: nesting, cancel and the events served meanwhile.
#include <gtest/gtest.h>

#include "objects/common/QoUtPctCmplt.h"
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
