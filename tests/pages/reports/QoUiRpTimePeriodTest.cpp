// The custom time periods dialog of the report and graph tools, headless through the page
// framework: intervals inserted, changed, moved and removed, the step and its ephemeris box,
// the large-report question, and what the apply hands to the object's style.
#include <gtest/gtest.h>

#include "RptWinWorld.h"
#include "pages/reports/QoUiRpStyle.h"
#include "pages/reports/QoUiRpTimePeriod.h"

namespace {

using rptwin::World;

class RpTpHost : public CPyxSheetHost {
 public:
  CQoControl* Control(int32_t) override { return nullptr; }
  void EntryError(const std::vector<std::string>&) override {}
  void ShowMessage(const QoTUiMsgLines& m) override { shown.push_back(m.lines); }
  std::vector<std::vector<std::string>> shown;
};

int g_rpTpAsked = 0;
bool g_rpTpAnswer = false;
bool RpTpAsk(const std::vector<std::string>& lines) {
  ++g_rpTpAsked;
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "The specified parameters will generate a large amount of data.");
  return g_rpTpAnswer;
}

class RpTp : public rptwin::StyleWorld {
 protected:
  void SetUp() override {
    StyleWorld::SetUp();
    if (HasFatalFailure()) return;
    QoErr e = 0;
    QoRptStyleClear(style, e);
    QoUiRpSetText(style->Name, "Periods");
    g_rpTpAsked = 0;
    g_rpTpAnswer = false;
    QoUiRpSetAsk(RpTpAsk);
  }
  RpTpHost host;

  // A section of the flags with one line of one element; a step when `step` > 0.
  void AddSection(uint32_t flags, double step = 0, const char* element = "x") {
    QoErr e = 0;
    if (!style->Sections) style->Sections = QoRptSectionListNew(e);
    QoTRptSection* s = QoRptSectionNew(e);
    QoUiRpSetText(s->Name, "Section " + std::to_string(style->Sections->count + 1));
    s->PropMask = flags;
    if (step > 0) {
      s->Granularity = QoMMemNew<double>(e);
      *s->Granularity = step;
    }
    for (int l = 1; l <= 2; ++l) {
      QoTRptLine* ln = QoRptLineNew(e);
      QoUiRpSetText(ln->Name, "Line " + std::to_string(l));
      ln->Elements = QoRptElementListNew(e);
      QoTRptElement* el = QoRptElementNewEmpty(e);
      QoUiRpSetText(el->Name, std::string(element) + std::to_string(l));
      QoUtListAddEntry(el, ln->Elements, e);
      if (!s->Lines) s->Lines = QoRptLineListNew(e);
      QoUtListAddEntry(ln, s->Lines, e);
    }
    QoUtListAddEntry(s, style->Sections, e);
  }
  std::unique_ptr<CQoPropertyPage> Open() {
    QoTUiPageDesc d;
    d.page = "ReportCreateCustom";
    d.flags = QO_UI_PAGE_STANDALONE;
    d.argument = reinterpret_cast<QoWord>(style);
    return rptwin::LaidOutPage(d, {sat}, &host);
  }
  static QoTUiRpTimePeriodPage* B(CQoPropertyPage& p) {
    return static_cast<QoTUiRpTimePeriodPage*>(p.ValueBlock());
  }
  static QoTRptSection* Sec(QoTRptStyle* s, int n) {
    return QoUiRpAt<QoTRptSection>(s->Sections, n - 1);
  }
  static std::vector<std::pair<double, double>> Ivs(const QoTRptSection* s) {
    std::vector<std::pair<double, double>> v;
    for (int32_t i = 0; i < QoUiRpCount(s->Intervals); ++i) {
      auto* iv = QoUiRpAt<QoTUtInterval>(s->Intervals, i);
      v.emplace_back(iv->start, iv->stop);
    }
    return v;
  }
  // Selects the section row of that name in the section list.
  static void PickSection(QoTUiRpTimePeriodPage* b, const std::string& name) {
    for (auto& r : b->sectionList.rows) r.selected = !r.columns.empty() && r.columns[0] == name;
    QoUiRpTpSectionChanged(b);
  }
  static void Fields(QoTUiRpTimePeriodPage* b, double start, double stop) {
    b->start.value = start;
    b->stop.value = stop;
  }
};

TEST_F(RpTp, ReportSectionsEditedOneAtATime) {
  AddSection(QO_RP_TIME_SAMPLED);  // no step: the ephemeris times
  AddSection(QO_RP_INTERVALS);     // intervals without a step
  AddSection(0x8);                 // not time dependent
  auto p = Open();
  QoTUiRpTimePeriodPage* b = B(*p);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->title.text, "Section Intervals");
  EXPECT_EQ(QoUiRpTpSectionIndex(), 1);
  // the controls in the dialog's binding order
  std::vector<void*> bound;
  for (const QoTUiWidget& w : p->Bindings()) bound.push_back(w.desc);
  EXPECT_EQ(bound, (std::vector<void*>{&b->sectionList, &b->upButton, &b->removeButton,
                                       &b->downButton, &b->insertButton, &b->changeButton,
                                       &b->intervalList, &b->start, &b->stop, &b->granularity,
                                       &b->stepLabel, &b->step, &b->title, &b->useEphemeris}));
  // the object's period as the only interval; the ephemeris box checked, the step disabled
  ASSERT_EQ(b->intervalList.rows.size(), 1u);
  EXPECT_EQ(b->intervalList.rows[0].selected, 1);
  EXPECT_EQ(Ivs(Sec(b->work, 1)), (std::vector<std::pair<double, double>>{{t0, t1}}));
  EXPECT_EQ(b->useEphemeris.state.shown, 1);
  EXPECT_EQ(b->useEphemeris.value, 1);
  EXPECT_EQ(b->step.state.disabled, 1);
  EXPECT_EQ(b->removeButton.state.disabled, 1);  // one row
  EXPECT_EQ(b->upButton.state.disabled, 1);
  EXPECT_EQ(b->downButton.state.disabled, 1);
  EXPECT_EQ(b->changeButton.state.disabled, 0);

  // insert with the ends the wrong way round: swapped, after the selected row
  Fields(b, t0 + 7200, t0 + 3600);
  QoUiRpTpInsert(b);
  EXPECT_EQ(Ivs(Sec(b->work, 1)),
            (std::vector<std::pair<double, double>>{{t0, t1}, {t0 + 3600, t0 + 7200}}));
  EXPECT_EQ(b->intervalList.rows[1].selected, 1);
  EXPECT_EQ(b->removeButton.state.disabled, 0);
  EXPECT_EQ(b->upButton.state.disabled, 0);
  EXPECT_EQ(b->downButton.state.disabled, 1);
  // one equal within 1e-6 s at both ends is not inserted again, nor changed to
  Fields(b, t0 + 3600 + 5e-7, t0 + 7200 - 5e-7);
  QoUiRpTpInsert(b);
  QoUiRpTpSelectInterval(b, 1);
  Fields(b, t0 + 3600 + 5e-7, t0 + 7200 - 5e-7);
  QoUiRpTpChange(b);
  EXPECT_EQ(Ivs(Sec(b->work, 1)),
            (std::vector<std::pair<double, double>>{{t0, t1}, {t0 + 3600, t0 + 7200}}));
  // change of row 1, swapped too; then down, up, remove
  Fields(b, t0 + 600, t0 + 60);
  QoUiRpTpChange(b);
  EXPECT_EQ(Ivs(Sec(b->work, 1)),
            (std::vector<std::pair<double, double>>{{t0 + 60, t0 + 600}, {t0 + 3600, t0 + 7200}}));
  QoUiRpTpSelectInterval(b, 1);
  QoUiRpTpDown(b);
  EXPECT_EQ(Ivs(Sec(b->work, 1)),
            (std::vector<std::pair<double, double>>{{t0 + 3600, t0 + 7200}, {t0 + 60, t0 + 600}}));
  EXPECT_EQ(b->intervalList.rows[1].selected, 1);
  EXPECT_EQ(b->downButton.state.disabled, 1);
  EXPECT_EQ(b->upButton.state.disabled, 0);
  QoUiRpTpUp(b);
  EXPECT_EQ(Ivs(Sec(b->work, 1)),
            (std::vector<std::pair<double, double>>{{t0 + 60, t0 + 600}, {t0 + 3600, t0 + 7200}}));
  EXPECT_EQ(b->upButton.state.disabled, 1);
  QoUiRpTpSelectInterval(b, 2);
  QoUiRpTpRemove(b);
  EXPECT_EQ(Ivs(Sec(b->work, 1)), (std::vector<std::pair<double, double>>{{t0 + 60, t0 + 600}}));
  EXPECT_EQ(b->intervalList.rows[0].selected, 1);
  EXPECT_EQ(b->removeButton.state.disabled, 1);

  // clear the ephemeris box and type a step: section 1 keeps it when section 2 is shown
  b->useEphemeris.value = 0;
  QoUiRpTpUseEphemeris(b);
  EXPECT_EQ(b->step.state.disabled, 0);
  b->step.value = 30;
  b->granularity.value = 1;
  PickSection(b, "Section 2");
  EXPECT_EQ(QoUiRpTpSectionIndex(), 2);
  ASSERT_NE(Sec(b->work, 1)->Granularity, nullptr);
  EXPECT_DOUBLE_EQ(*Sec(b->work, 1)->Granularity, 30);
  EXPECT_EQ(Sec(b->work, 1)->ShowIntervals, 1);
  EXPECT_EQ(Ivs(Sec(b->work, 2)), (std::vector<std::pair<double, double>>{{t0, t1}}));
  EXPECT_EQ(b->step.state.shown, 0);  // intervals only: no step
  EXPECT_EQ(b->useEphemeris.state.shown, 0);
  // a section without time dependency
  PickSection(b, "Section 3");
  ASSERT_EQ(b->intervalList.rows.size(), 1u);
  EXPECT_EQ(b->intervalList.rows[0].columns, (std::vector<std::string>{"Not Time Dependent", ""}));
  EXPECT_EQ(Sec(b->work, 3)->Intervals, nullptr);
  QoUiRpTpSelectInterval(b, 1);
  EXPECT_EQ(b->changeButton.state.disabled, 1);

  // verify and apply: the object's style takes the copy's sections; the copy is the page's
  ASSERT_TRUE(p->Verify());
  EXPECT_EQ(Sec(style, 1)->Intervals, nullptr);  // nothing before the apply
  p->Apply();
  EXPECT_EQ(Ivs(Sec(style, 1)), (std::vector<std::pair<double, double>>{{t0 + 60, t0 + 600}}));
  ASSERT_NE(Sec(style, 1)->Granularity, nullptr);
  EXPECT_DOUBLE_EQ(*Sec(style, 1)->Granularity, 30);
  EXPECT_EQ(Ivs(Sec(style, 2)), (std::vector<std::pair<double, double>>{{t0, t1}}));
  EXPECT_EQ(Sec(style, 3)->Intervals, nullptr);
  p->Free();
  EXPECT_EQ(g_rpTpAsked, 0);
}

TEST_F(RpTp, GraphSectionsTakeTheSameIntervalsAndStep) {
  style->StyleType = 1;
  AddSection(QO_RP_TIME_SAMPLED, 60, "y");
  AddSection(QO_RP_TIME_SAMPLED, 120, "z");
  AddSection(0, 0, "w");  // an unused section stays as it is
  auto p = Open();
  QoTUiRpTimePeriodPage* b = B(*p);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->title.text, "Graph Intervals");
  EXPECT_EQ(b->upButton.state.shown, 0);
  EXPECT_EQ(b->granularity.state.shown, 0);
  // one row per y element of the time-dependent sections, the first selected
  ASSERT_EQ(b->sectionList.rows.size(), 2u);
  EXPECT_EQ(b->sectionList.rows[0].columns[0], "y2");
  EXPECT_EQ(b->sectionList.rows[0].selected, 1);
  EXPECT_EQ(b->sectionList.rows[1].columns[0], "z2");
  EXPECT_EQ(b->useEphemeris.value, 0);  // both have a step
  EXPECT_DOUBLE_EQ(b->step.value, 60);
  Fields(b, t0 + 100, t0 + 200);
  QoUiRpTpInsert(b);
  QoUiRpTpSelectInterval(b, 1);
  QoUiRpTpRemove(b);
  b->step.value = 10;
  ASSERT_TRUE(p->Verify());
  p->Apply();
  for (int s : {1, 2}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(Ivs(Sec(style, s)), (std::vector<std::pair<double, double>>{{t0 + 100, t0 + 200}}));
    ASSERT_NE(Sec(style, s)->Granularity, nullptr);
    EXPECT_DOUBLE_EQ(*Sec(style, s)->Granularity, 10);
  }
  EXPECT_EQ(Sec(style, 3)->Intervals, nullptr);
  p->Free();
}

TEST_F(RpTp, LargeReportsAskFirst) {
  // Σ trunc((stop - start) / step) over the intervals of the section, against 100000
  struct Case {
    const char* name;
    double length;   // seconds, one interval, step 1 s
    bool ephemeris;  // the ephemeris box on: no step, no estimate
    bool answer;
    int asked;
    bool passes;
  };
  for (const Case& c : {Case{"exactly the limit", 100000.5, false, false, 0, true},
                        Case{"one row more, No", 100001.0, false, false, 1, false},
                        Case{"one row more, Yes", 100001.0, false, true, 1, true},
                        Case{"ephemeris times", 500000.0, true, false, 0, true}}) {
    SCOPED_TRACE(c.name);
    QoErr e = 0;
    QoRptStyleClear(style, e);
    QoUiRpSetText(style->Name, "Periods");
    AddSection(QO_RP_TIME_SAMPLED, 1.0);
    g_rpTpAsked = 0;
    g_rpTpAnswer = c.answer;
    host.shown.clear();
    auto p = Open();
    QoTUiRpTimePeriodPage* b = B(*p);
    ASSERT_NE(b, nullptr);
    Fields(b, t0 + c.length, t0);  // swapped at verify too
    b->useEphemeris.value = c.ephemeris ? 1 : 0;
    b->step.value = 1.0;
    EXPECT_EQ(p->Verify(), c.passes);
    EXPECT_EQ(g_rpTpAsked, c.asked);
    if (!c.passes) {
      EXPECT_EQ(host.shown,
                (std::vector<std::vector<std::string>>{{"Changes have not been made."}}));
    }
    EXPECT_EQ(Ivs(Sec(b->work, 1)), (std::vector<std::pair<double, double>>{{t0, t0 + c.length}}));
    EXPECT_EQ(Sec(b->work, 1)->Granularity == nullptr, c.ephemeris);
    p->Free();
  }
}

}  // namespace
