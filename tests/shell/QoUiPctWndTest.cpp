// The percent-complete window's logic behind a recording view: what is opened, drawn and
// closed for nested displays, and the Cancel button reaching the computation as 1001.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/common/QoUtPctCmplt.h"
#include "shell/QoUiPctWnd.h"

namespace {

struct Recorder : CPctWndView {
  std::vector<std::string> calls;
  void Open(int32_t d, const std::string& t) override {
    calls.push_back("open " + std::to_string(d) + " " + t);
  }
  void Show(int32_t d, int32_t p, const std::string& m) override {
    calls.push_back("show " + std::to_string(d) + " " + std::to_string(p) + " " + m);
  }
  void Close(int32_t d) override { calls.push_back("close " + std::to_string(d)); }
};

class PctWnd : public ::testing::Test {
 protected:
  void TearDown() override { QoUtPctCmpltResetForTest(); }
  Recorder view;
};

TEST_F(PctWnd, DrawsOnlyWhatChangedAndClampsThePercent) {
  CPctWnd wnd(&view);
  QoErr st = 0;
  QoWord h = QoUtPctCmpltBegin("Computing access", 0, st);
  EXPECT_EQ(st, 0u);
  struct Case {
    double percent;
    const char* message;
    const char* drawn;  // null: nothing redrawn
  };
  const Case cases[] = {
      {10.2, "Sat1", "show 1 10 Sat1"}, {10.9, "Sat1", nullptr},  // same whole percent, same text
      {10.9, "Sat2", "show 1 10 Sat2"}, {250, "Sat2", "show 1 100 Sat2"},
      {-3, "Sat2", "show 1 0 Sat2"},    {std::nan(""), "Sat2", nullptr},
  };
  for (const Case& c : cases) {
    view.calls.clear();
    QoUtPctCmpltUpdate(c.percent, c.message, h, st);
    EXPECT_EQ(st, 0u);
    if (c.drawn)
      EXPECT_EQ(view.calls, std::vector<std::string>{c.drawn}) << c.percent;
    else
      EXPECT_TRUE(view.calls.empty()) << c.percent;
  }
  view.calls.clear();
  QoUtPctCmpltEnd(h);
  EXPECT_EQ(view.calls, std::vector<std::string>{"close 1"});
}

TEST_F(PctWnd, NestedWindowsAndTheCancelReachBothLevels) {
  CPctWnd wnd(&view);
  QoErr st = 0;
  QoWord outer = QoUtPctCmpltBegin("Chain", 0, st);
  QoWord inner = QoUtPctCmpltBegin("Access", 0, st);
  EXPECT_EQ(view.calls,
            (std::vector<std::string>{"open 1 Chain", "show 1 0 ", "open 2 Access", "show 2 0 "}));
  QoUtPctCmpltUpdate(40, "", inner, st);
  EXPECT_EQ(st, 0u);
  // the button: the next update of either level answers 1001
  wnd.OnCancel();
  QoUtPctCmpltUpdate(41, "", inner, st);
  EXPECT_EQ(st, QO_PCT_CANCELLED);
  QoUtPctCmpltUpdate(50, "", outer, st);
  EXPECT_EQ(st, QO_PCT_CANCELLED);
  // ending the outer closes the inner first
  view.calls.clear();
  QoUtPctCmpltEnd(outer);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"close 2", "close 1"}));
  // a later computation starts uncancelled
  QoWord again = QoUtPctCmpltBegin("Coverage", 0, st);
  EXPECT_EQ(st, 0u);
  QoUtPctCmpltUpdate(5, "", again, st);
  EXPECT_EQ(st, 0u);
  QoUtPctCmpltEnd(again);
}

TEST_F(PctWnd, WindowsOpenWhenTheShellGoesAreClosed) {
  QoErr st = 0;
  {
    CPctWnd wnd(&view);
    QoUtPctCmpltBegin("Long", 0, st);
    view.calls.clear();
  }
  EXPECT_EQ(view.calls, std::vector<std::string>{"close 1"});
  // no view is left behind to call
  view.calls.clear();
  QoWord h = QoUtPctCmpltBegin("After", 0, st);
  QoUtPctCmpltUpdate(3, "", h, st);
  EXPECT_TRUE(view.calls.empty());
}

}  // namespace
