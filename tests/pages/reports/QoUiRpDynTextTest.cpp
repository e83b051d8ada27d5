// The dynamic display: the scroll rules, the lines and their labels, the values following
// the clock through the object's dynamic data, and one self-referral per object.
#include <gtest/gtest.h>

#include "RptWinWorld.h"
#include "core/QoUtObjectState.h"
#include "pages/reports/QoUiRpDynText.h"

namespace {

using rptwin::World;
namespace fs = std::filesystem;

double g_now = 0;
double Now() { return g_now; }
int32_t NoJump() { return 0; }
const QoTAnimClockFns kClock{Now, NoJump};

class RpDynText : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    if (HasFatalFailure()) return;
    g_now = t0 + 300;
    QoDbExtSetAnimClock(&kClock);
  }
  void TearDown() override {
    QoUiCloseRequestedWindows();
    QoDbExtSetAnimClock(nullptr);
    World::TearDown();
  }
  // A change notice as every handler of the object receives it, its dynamic data among them.
  void Notice(int32_t event) {
    QoTRefNotify n{event, 0, Data(sat)};
    QoErr e = 0;
    Exec(sat.c_str(), QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&n), nullptr, e);
  }
  // What the engine's export of the style gives over [t, t]: the value fields of its row.
  std::vector<std::string> ReportAt(const QoTRptStyle* style, double t) {
    QoErr e = 0;
    QoTRptStyle* s = QoRptStyleCopy(style, e);
    for (int32_t i = 0; i < s->Sections->count; ++i) {
      auto* sec = static_cast<QoTRptSection*>(s->Sections->entries[i]);
      if (sec->Intervals)
        QoUtListClear(sec->Intervals, e);
      else
        sec->Intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
      auto* iv = QoMMemNew<QoTUtInterval>(e);
      iv->start = iv->stop = t;
      QoUtListAddEntry(iv, sec->Intervals, e);
    }
    QoRptStyleClearData(s, 1, e);
    QoTList* req = QoRptProcessElements(s, static_cast<QoWord>(-1), e);
    QoRptCallServices(req, e);
    QoRptFillElements(s, req, static_cast<QoWord>(-1), e);
    QoUtListDelete(req, e);
    QoRptConvertElements(s, static_cast<QoWord>(-1), e);
    QoRptExportOptionsResetForTest();
    auto* lines = reinterpret_cast<QoTList*>(
        QoRptOutput(sat.c_str(), s, QO_RPT_OUT_LINES, 0, nullptr, 0, &e));
    std::vector<std::string> fields;
    if (lines && lines->count >= 2) {
      std::string row = static_cast<const char*>(lines->entries[1]);
      size_t at = 0;
      while (at <= row.size()) {
        size_t c = row.find(',', at);
        if (c == std::string::npos) c = row.size();
        std::string f = row.substr(at, c - at);
        if (f.size() >= 2 && f.front() == '"') f = f.substr(1, f.size() - 2);
        fields.push_back(f);
        at = c + 1;
      }
    }
    if (lines) QoUtListDelete(lines, e);
    QoRptStyleFree(s, e);
    return fields;
  }
};

TEST(RpDynScroll, TheScrollRules) {
  struct Case {
    int32_t lines, visible, first, action, delta, want;
  } cases[] = {
      {10, 3, 0, QO_UI_SCROLL_LINE_UP, 0, 0},   {10, 3, 3, QO_UI_SCROLL_LINE_UP, 0, 2},
      {10, 3, 6, QO_UI_SCROLL_LINE_DOWN, 0, 7}, {10, 3, 7, QO_UI_SCROLL_LINE_DOWN, 0, 7},
      {10, 3, 2, QO_UI_SCROLL_PAGE_UP, 0, 0},   {10, 3, 5, QO_UI_SCROLL_PAGE_UP, 0, 2},
      {10, 3, 5, QO_UI_SCROLL_PAGE_DOWN, 0, 7}, {10, 3, 1, QO_UI_SCROLL_PAGE_DOWN, 0, 4},
      {10, 3, 1, QO_UI_SCROLL_THUMB, 100, 7},   {10, 3, 5, QO_UI_SCROLL_THUMB, -100, 0},
      {10, 3, 1, QO_UI_SCROLL_THUMB, 2, 3},     {10, 3, 5, QO_UI_SCROLL_TOP, 0, 0},
      {10, 3, 1, QO_UI_SCROLL_BOTTOM, 0, 7},    {2, 3, 0, QO_UI_SCROLL_BOTTOM, 0, 0},
      {2, 3, 0, QO_UI_SCROLL_PAGE_DOWN, 0, 0},  {10, 3, 4, QO_UI_SCROLL_END, 0, 4},
  };
  for (const Case& c : cases) {
    QoTUiDynScroll s{c.first, c.visible, c.lines};
    EXPECT_EQ(QoUiDynScrollDo(s, c.action, c.delta), c.want != c.first)
        << c.action << " from " << c.first;
    EXPECT_EQ(s.first, c.want) << c.action << " from " << c.first;
  }
  // a resize keeps the last page full
  QoTUiDynScroll s{8, 2, 10};
  QoUiDynScrollResize(s, 45, 10);
  EXPECT_EQ(s.visible, 4);
  EXPECT_EQ(s.first, 6);
  QoUiDynScrollResize(s, 500, 10);
  EXPECT_EQ(s.visible, 10);
  EXPECT_EQ(s.first, 0);
}

TEST_F(RpDynText, ShowsALabelledLinePerElementAndFollowsTheClock) {
  CQoUiRpDynT* w = OpenDyn();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Title(), "Dynamic Display:  sat - Fixed Position");
  QoTUiRpDynTextData* rec = w->Data();
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->rows.size(), 7u);
  size_t widest = 0;
  for (const auto& [label, value] : rec->rows) {
    ASSERT_GE(label.size(), 3u);
    EXPECT_EQ(label.substr(label.size() - 3), ":  ") << label;
    widest = std::max(widest, label.size());
  }
  // a unit in parentheses when the units name one
  EXPECT_TRUE(rec->rows[1].first == "x:  " || rec->rows[1].first.substr(0, 3) == "x (")
      << rec->rows[1].first;
  EXPECT_EQ(static_cast<size_t>(rec->widestLabel), widest);
  // the menu: one item, the units dialog
  ASSERT_EQ(rec->menu->items.size(), 1u);
  EXPECT_EQ(rec->menu->items[0].label, "Units...");
  EXPECT_EQ(rec->menu->items[0].sub->page, "ReportStyleContentUnit");
  EXPECT_EQ(w->Menus()[0].items[0].label, "&Units...\tCtrl-U");
  QoErr e = 0;
  auto* help =
      reinterpret_cast<const char*>(ExecFirst(sat.c_str(), QO_LOCAL, "UiHelpReportDynText", 0, e));
  ASSERT_NE(help, nullptr);
  EXPECT_STREQ(help, "Dynamic_Display_Reports");
  // ten cycles, each a change notice of the satellite: the lines show the report at that time
  for (int k = 0; k < 10; ++k) {
    g_now = t0 + 600 + 97.5 * k;
    Notice(k % 2 ? 16 : 2);
    const std::vector<std::string> want = ReportAt(rec->style, g_now);
    ASSERT_EQ(want.size(), 7u) << k;
    for (size_t i = 0; i < 7; ++i)
      EXPECT_EQ(rec->rows[i].second, want[i]) << k << " " << rec->rows[i].first;
  }
  // other notices change nothing
  const int32_t before = rec->updates;
  Notice(1);
  EXPECT_EQ(rec->updates, before);
}

// Every display of an object hears each notice once, however many are open; the object's
// referral to itself goes with its last display.
TEST_F(RpDynText, OneSelfReferralPerObject) {
  CQoUiRpDynT* a = OpenDyn();
  CQoUiRpDynT* b = OpenDyn();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(QoUiRpDynTextSelfReferrals(Data(sat)), 2);
  EXPECT_EQ(SelfReferrals(), 1);
  const int32_t ua = a->Data()->updates, ub = b->Data()->updates;
  Notice(2);
  EXPECT_EQ(a->Data()->updates, ua + 1);
  EXPECT_EQ(b->Data()->updates, ub + 1);
  ASSERT_TRUE(a->Command(IdOf(a, "Close")));
  EXPECT_EQ(QoUiRpDynTextSelfReferrals(Data(sat)), 1);
  EXPECT_EQ(SelfReferrals(), 1);
  const int32_t ub2 = b->Data()->updates;
  Notice(2);
  EXPECT_EQ(b->Data()->updates, ub2 + 1);
  ASSERT_TRUE(b->Command(IdOf(b, "Close")));
  EXPECT_EQ(QoUiRpDynTextSelfReferrals(Data(sat)), 0);
  EXPECT_EQ(SelfReferrals(), 0);
  EXPECT_TRUE(Windows().empty());
  Notice(2);  // reaches nothing freed
}

}  // namespace
