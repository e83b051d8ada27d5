// The report, graph, strip-chart and dynamic-display tools, headless through the page
// framework: the style list and its selection, rename, add, new, copy and remove against the
// files they leave, the property sheet request, the pre-open checks and the windows opened.
#include <gtest/gtest.h>

#include "RptWinWorld.h"
#include "objects/access/QoIvOps.h"
#include "pages/reports/QoUiRpContent.h"
#include "pages/reports/QoUiRpGDef.h"
#include "pages/reports/QoUiRpGraph.h"
#include "pages/reports/QoUiRpStyle.h"
#include "pages/reports/QoUiRpTool.h"

namespace {

using rptwin::World;
namespace fs = std::filesystem;

int g_rpToolAsked = 0;
bool g_rpToolAnswer = false;
std::vector<std::string> g_rpToolQuestion;
bool RpToolAsk(const std::vector<std::string>& lines) {
  ++g_rpToolAsked;
  g_rpToolQuestion = lines;
  return g_rpToolAnswer;
}

// The property sheet request the tool sends, as the window code would receive it.
std::vector<std::string> g_rpToolSheet;
QoWord RpToolSheetH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTUiSheetRequest*>(arg);
  g_rpToolSheet = {r->className, r->tab, r->title, std::to_string(r->paths ? r->paths->count : -1),
                   r->path ? r->path : "(none)"};
  return data;
}

class RpTool : public rptwin::StyleWorld {
 protected:
  void SetUp() override {
    StyleWorld::SetUp();
    if (HasFatalFailure()) return;
    g_rpToolAsked = 0;
    g_rpToolAnswer = false;
    g_rpToolSheet.clear();
    QoUiRpSetAsk(RpToolAsk);
  }

  std::unique_ptr<CQoPropertyPage> Open(const char* tool) {
    QoTUiPageDesc d;
    d.page = tool;
    d.flags = QO_UI_PAGE_STANDALONE;
    return rptwin::LaidOutPage(d, {sat});
  }
  // Selects the first element x of the group Fixed under Cartesian Position in the provider
  // tree of the content or the graph definition page; whether it was there.
  template <class P>
  static bool PickFixedX(P* b) {
    std::string provider, group;
    bool picked = false;
    for (auto& r : b->providerTree.rows) {
      const QoTUiRpTreeNode& n = b->tree.nodes[static_cast<size_t>(r.user)];
      if (n.kind == 0) provider = n.text;
      if (n.kind == 1) group = n.text;
      r.selected = !picked && n.kind == 2 && provider == "Cartesian Position" && group == "Fixed" &&
                   n.text == "x";
      picked = picked || r.selected;
    }
    return picked;
  }
  // The first column of the sections' outline rows, as the Content page lists them.
  static std::vector<std::string> Outline(QoTList* sections) {
    QoTUiList rows;
    QoUiRpOutlineRows(sections, &rows, 0, 0);
    std::vector<std::string> out;
    for (const auto& r : rows.rows) out.push_back(r.columns[0]);
    return out;
  }
  static QoTUiRpToolData* B(CQoPropertyPage& p) {
    return static_cast<QoTUiRpToolData*>(p.ValueBlock());
  }
  static std::vector<std::string> Names(const QoTUiRpToolData* b) {
    std::vector<std::string> r;
    for (const auto& x : b->styleList.rows) r.push_back(x.columns[0]);
    return r;
  }
  static bool Has(const QoTUiRpToolData* b, const std::string& n) {
    const auto v = Names(b);
    return std::find(v.begin(), v.end(), n) != v.end();
  }
  static std::string Selected(const QoTUiRpToolData* b) {
    for (const auto& x : b->styleList.rows)
      if (x.selected) return x.columns[0];
    return {};
  }
  bool UserFile(const std::string& file) const { return fs::exists(userStyles + "/" + file); }
  QoTRptStyle* Reload(const std::string& dir, const char* name, const char* suffix) {
    QoErr e = 0;
    QoTRptStyle* s = QoRptStyleNew(e);
    QoTRptStyleRef* ref = QoRptStyleRefNew(dir.c_str(), name, suffix, e);
    EXPECT_NE(QoRptLoadStyle(sat.c_str(), s, ref, e), nullptr);
    EXPECT_EQ(e, 0u) << name;
    QoRptStyleRefFree(ref, e);
    return s;
  }
  static void Free(QoTRptStyle* s) {
    QoErr e = 0;
    QoRptStyleFree(s, e);
  }
};

TEST_F(RpTool, FourToolsTheirKindsAndControls) {
  struct Case {
    const char* tool;
    const char* label;
    const char* button;
    int32_t timePeriodShown;
    const char* help;
    bool graphs;  // the tool lists the shipped satellite graphs, not its reports
  };
  for (const Case& c :
       {Case{"Pyx Report Tool", "Report", "Create...", 1, "Report_Tool", false},
        Case{"Pyx Dynamic Display Tool", "Display", "Open...", 0, "Dynamic_Display_Reports", false},
        Case{"Pyx Graph Tool", "Graph", "Create...", 1, "Graph_Tool", true},
        Case{"Pyx Strip Chart Tool", "Strip Chart", "Open...", 0, "Strip_Charts", true}}) {
    SCOPED_TRACE(c.tool);
    ui.boxes.clear();
    auto p = Open(c.tool);
    QoTUiRpToolData* b = B(*p);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kindLabel.text, c.label);
    EXPECT_EQ(b->windowButton.label, c.button);
    EXPECT_EQ(b->timePeriodButton.state.shown, c.timePeriodShown);
    EXPECT_EQ(b->timePeriodButton.page, "ReportCreateCustom");
    QoErr e = 0;
    auto* kw = reinterpret_cast<const char*>(
        ExecFirst(sat.c_str(), QO_LOCAL, (std::string("UiHelp") + c.tool).c_str(), 0, e));
    ASSERT_NE(kw, nullptr);
    EXPECT_STREQ(kw, c.help);
    // bound in the tool's order
    std::vector<void*> bound;
    for (const QoTUiWidget& w : p->Bindings()) bound.push_back(w.desc);
    EXPECT_EQ(bound, (std::vector<void*>{&b->styleList, &b->windowButton, &b->timePeriodButton,
                                         &b->propertiesButton, &b->addButton, &b->newButton,
                                         &b->removeButton, &b->copyButton, &b->styleName,
                                         &b->changeButton, &b->kindLabel, &b->text}));
    EXPECT_TRUE(ui.boxes.empty());
    const auto names = Names(b);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(Has(b, "Fixed Position"), !c.graphs);
    EXPECT_EQ(Has(b, "Altitude"), c.graphs);
    EXPECT_EQ(Has(b, "Passes"),
              c.tool == std::string("Pyx Report Tool"));  // intervals only: no dynamic display
    // the selection step: seven controls follow the selection
    auto seven = [b] {
      return std::vector<int32_t>{
          b->styleName.state.disabled,        b->changeButton.state.disabled,
          b->removeButton.state.disabled,     b->copyButton.state.disabled,
          b->propertiesButton.state.disabled, b->timePeriodButton.state.disabled,
          b->windowButton.state.disabled};
    };
    EXPECT_EQ(seven(), std::vector<int32_t>(7, 1));
    EXPECT_EQ(b->newButton.state.disabled, 0);
    {
      const char* shipped = c.graphs ? "Altitude" : "Fixed Position";
      QoUiRpToolSelect(b, shipped);
      EXPECT_EQ(seven(), std::vector<int32_t>(7, 0));
      EXPECT_EQ(b->styleName.text, shipped);
      QoUiRpToolSelect(b, "");
      EXPECT_EQ(seven(), std::vector<int32_t>(7, 1));
      EXPECT_EQ(b->styleName.text, "");
    }
    p->Free();
  }
}

TEST_F(RpTool, RenameKeepsTheStyleUntilTheNewFileIsWritten) {
  auto p = Open("Pyx Report Tool");
  QoTUiRpToolData* b = B(*p);
  ASSERT_NE(b, nullptr);
  QoUiRpToolNew(b);
  ASSERT_EQ(Selected(b), "NewStyle");
  ASSERT_TRUE(UserFile("NewStyle.rst"));
  // refused names, and its own name, change nothing
  for (const char* bad : {"", "New_Style", "New.Style"}) {
    SCOPED_TRACE(bad);
    ui.boxes.clear();
    b->styleName.text = bad;
    QoUiRpToolRename(b);
    EXPECT_EQ(ui.boxes,
              (std::vector<std::string>{
                  "Invalid character in Name|Only Alphanumerics, space, and dash allowed"}));
    EXPECT_TRUE(UserFile("NewStyle.rst"));
    EXPECT_EQ(b->styleName.text, "NewStyle");
  }
  b->styleName.text = "NewStyle";
  QoUiRpToolRename(b);
  EXPECT_TRUE(UserFile("NewStyle.rst"));
  EXPECT_EQ(Selected(b), "NewStyle");
  // a save that fails (a file name too long for the folder) keeps the old file and name
  ui.boxes.clear();
  b->styleName.text = std::string(300, 'x');
  QoUiRpToolRename(b);
  EXPECT_TRUE(UserFile("NewStyle.rst"));
  EXPECT_TRUE(Has(b, "NewStyle"));
  EXPECT_EQ(Selected(b), "NewStyle");
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].find("could not be saved"), std::string::npos) << ui.boxes[0];
  // a user's style renamed in its folder
  b->styleName.text = "My Orbit-2";
  QoUiRpToolRename(b);
  EXPECT_FALSE(UserFile("NewStyle.rst"));
  EXPECT_TRUE(UserFile("My_Orbit-2.rst"));
  EXPECT_EQ(Selected(b), "My Orbit-2");
  EXPECT_FALSE(Has(b, "NewStyle"));
  // one of the installation's: its file stays, the new one is the user's, the old name is hidden
  QoUiRpToolSelect(b, "Passes");
  b->styleName.text = "My Passes";
  QoUiRpToolRename(b);
  EXPECT_TRUE(fs::exists(sysStyles + "/Passes.rst"));
  EXPECT_TRUE(UserFile("My_Passes.rst"));
  EXPECT_FALSE(Has(b, "Passes"));
  EXPECT_EQ(Selected(b), "My Passes");
  EXPECT_EQ(style->Name, nullptr);  // cleared after the rename
  p->Free();
}

TEST_F(RpTool, NewCopyAndRemoveWriteOnlyTheUsersFiles) {
  auto p = Open("Pyx Graph Tool");
  QoTUiRpToolData* b = B(*p);
  ASSERT_NE(b, nullptr);
  QoUiRpToolNew(b);
  QoUiRpToolNew(b);
  // beside the shipped satellite graphs
  EXPECT_EQ(Names(b), (std::vector<std::string>{"Altitude", "Beta Angle", "Eclipse",
                                                "Latitude Longitude", "NewStyle", "NewStyle1"}));
  EXPECT_EQ(Selected(b), "NewStyle1");
  QoTRptStyle* s = Reload(userStyles, "NewStyle1", ".rsg");
  EXPECT_EQ(s->StyleType, 1);
  EXPECT_EQ(s->Date, 1);
  EXPECT_EQ(s->ShowName, 1);
  EXPECT_EQ(s->DescShort, 0);
  EXPECT_EQ(s->NumTick, 12);
  EXPECT_EQ(s->NumGridX, 12);
  EXPECT_EQ(s->NumGridY, 12);
  EXPECT_EQ(s->NumAnnotations, 3);
  EXPECT_DOUBLE_EQ(s->ViewableDuration, 3600.0);
  EXPECT_EQ(s->AnnotationRotation, 1);
  Free(s);
  p->Free();

  // a copy of one of the installation's report styles goes into the user's folder
  auto r = Open("Pyx Report Tool");
  b = B(*r);
  QoUiRpToolSelect(b, "Fixed Position");
  QoUiRpToolCopy(b);
  EXPECT_TRUE(UserFile("Fixed_Position1.rst"));
  EXPECT_EQ(Selected(b), "Fixed Position1");
  EXPECT_EQ(style->Name, nullptr);
  // remove hides it from every report tool of the class; the file stays
  QoUiRpToolSelect(b, "Fixed Position");
  QoUiRpToolRemove(b);
  EXPECT_FALSE(Has(b, "Fixed Position"));
  EXPECT_EQ(Selected(b), "");
  EXPECT_TRUE(fs::exists(sysStyles + "/Fixed_Position.rst"));
  auto d = Open("Pyx Dynamic Display Tool");
  EXPECT_FALSE(Has(B(*d), "Fixed Position"));
  EXPECT_TRUE(Has(B(*d), "Fixed Position1"));
  d->Free();
  r->Free();
}

TEST_F(RpTool, AddAsksAboutTheProgramsAStyleRuns) {
  const std::string outside = install + "/../outside";
  fs::create_directories(outside);
  // one of the installation's styles, made to run a program after every file save
  {
    QoErr e = 0;
    QoTRptStyle* s = Reload(sysStyles, "Fixed Position", ".rst");
    QoUiRpSetText(s->Name, "Scripted");
    QoTRptPostProc* pp = QoRptStyleGetPostProc(s, 3);
    ASSERT_NE(pp, nullptr);
    pp->Use = 1;
    QoUiRpSetText(pp->ScriptName, "/usr/bin/touch");
    QoTRptStyleRef* ref = QoRptStyleRefNew(outside.c_str(), "Scripted", ".rst", e);
    QoRptSaveStyle(sat.c_str(), s, ref, e);
    ASSERT_EQ(e, 0u);
    QoRptStyleRefFree(ref, e);
    Free(s);
  }
  struct Case {
    bool keep;
    const char* listed;
    int32_t use;
  };
  for (const Case& c : {Case{false, "Scripted", 0}, Case{true, "Scripted1", 1}}) {
    SCOPED_TRACE(c.keep);
    g_rpToolAsked = 0;
    g_rpToolAnswer = c.keep;
    auto p = Open("Pyx Report Tool");
    QoTUiRpToolData* b = B(*p);
    b->addButton.directory = outside;
    b->addButton.file = outside + "/Scripted.rst";
    QoUiRpToolAdd(b);
    EXPECT_EQ(g_rpToolAsked, 1);
    ASSERT_GE(g_rpToolQuestion.size(), 3u);
    EXPECT_EQ(g_rpToolQuestion[1], "/usr/bin/touch");
    EXPECT_EQ(Selected(b), c.listed);
    QoTRptStyle* s = Reload(userStyles, c.listed, ".rst");
    QoTRptPostProc* pp = QoRptStyleGetPostProc(s, 3);
    ASSERT_NE(pp, nullptr);
    EXPECT_EQ(pp->Use, c.use);
    EXPECT_STREQ(pp->ScriptName, "/usr/bin/touch");  // the name stays, only its use goes
    Free(s);
    EXPECT_EQ(style->Name, nullptr);
    p->Free();
  }
}

TEST_F(RpTool, PropertiesTimePeriodsAndWindowsOfTheSelectedStyle) {
  static const QoTMethod kSheet[] = {{"UiDpyPropSheet", RpToolSheetH, 0}};
  QoErr e = 0;
  QoUtAddClassMethods("Scenario", kSheet, 1, e);
  ASSERT_EQ(e, 0u);
  auto p = Open("Pyx Report Tool");
  QoTUiRpToolData* b = B(*p);
  ASSERT_NE(b, nullptr);
  QoUiRpToolSelect(b, "Fixed Position");
  QoUiRpToolProperties(b);
  EXPECT_EQ(g_rpToolSheet,
            (std::vector<std::string>{"Report", "Report Style",
                                      "Report Style Properties - Fixed Position", "1", "(none)"}));
  EXPECT_STREQ(style->Name, "Fixed Position");  // loaded for the sheet

  // the time periods: a style with time-dependent sections opens, titled by this tool
  ui.boxes.clear();
  EXPECT_EQ(QoUiRpToolTimePeriodCheck(b), 1);
  EXPECT_EQ(b->timePeriodButton.title, "Report Time Periods - Fixed Position");
  EXPECT_TRUE(ui.boxes.empty());
  // a second tool keeps a title of its own
  {
    auto other = Open("Pyx Report Tool");
    QoTUiRpToolData* o = B(*other);
    QoUiRpToolSelect(o, "Fixed Position");
    QoUiRpToolCopy(o);
    ASSERT_EQ(Selected(o), "Fixed Position1");
    EXPECT_EQ(QoUiRpToolTimePeriodCheck(o), 1);
    EXPECT_EQ(o->timePeriodButton.title, "Report Time Periods - Fixed Position1");
    EXPECT_EQ(b->timePeriodButton.title, "Report Time Periods - Fixed Position");
    other->Free();
  }
  QoUiRpToolNew(b);  // no sections
  EXPECT_EQ(QoUiRpToolTimePeriodCheck(b), 0);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"The style NewStyle has no|time dependencies!"}));

  // the window: an empty style is refused, a listed one opens with its title
  ui.boxes.clear();
  QoUiRpToolOpenWindow(b);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"The style \"NewStyle\"|has no contents!"}));
  EXPECT_TRUE(Windows().empty());
  QoUiRpToolSelect(b, "Fixed Position");
  QoUiRpToolOpenWindow(b);
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_EQ(Rec(Windows().back()) != nullptr, true);
  EXPECT_EQ(b->windowTitle, "Report:  sat - Fixed Position");
  p->Free();
}

// The pre-open checks of the four tools: each titles its window and its time periods dialog
// by its kind; the dynamic display refuses a style without time-varying sections, the strip
// chart opens such a style without that check.
TEST_F(RpTool, EachToolTitlesItsWindowAndRefusesWhatItCannotShow) {
  // a report style of no mask at all is offered to the dynamic display but varies with nothing
  std::string noMask = FixedPosition({{"Name\t\tFixed Position", "Name\t\tNo Mask"}});
  noMask.erase(noMask.find("\tPropMask\t\t2\n"), std::string("\tPropMask\t\t2\n").size());
  Write(sysStyles + "/No_Mask.rst", noMask);
  // graph styles: one sampled in time, one of intervals only
  Write(sysStyles + "/Sampled.rsg", FixedPosition({{"Name\t\tFixed Position", "Name\t\tSampled"},
                                                   {"StyleType\t\t0", "StyleType\t\t1"}}));
  Write(sysStyles + "/Spans.rsg", FixedPosition({{"Name\t\tFixed Position", "Name\t\tSpans"},
                                                 {"StyleType\t\t0", "StyleType\t\t1"},
                                                 {"PropMask\t\t2", "PropMask\t\t4"}}));
  struct Case {
    const char* tool;
    const char* style;
    int32_t opens;
    const char* title;   // the window's, when it opens
    const char* box;     // the refusal, when it does not
    const char* period;  // the time periods dialog's title ("": hidden for the tool)
    const char* sheet;   // the style's property sheet
  };
  static const QoTMethod kSheet[] = {{"UiDpyPropSheet", RpToolSheetH, 0}};
  QoErr e = 0;
  QoUtAddClassMethods("Scenario", kSheet, 1, e);
  ASSERT_EQ(e, 0u);
  const Case cases[] = {
      {"Pyx Report Tool", "Fixed Position", 1, "Report:  sat - Fixed Position", "",
       "Report Time Periods - Fixed Position", "Report Style"},
      {"Pyx Dynamic Display Tool", "Fixed Position", 1, "Dynamic Display:  sat - Fixed Position",
       "", "", "Dynamic Display"},
      {"Pyx Dynamic Display Tool", "No Mask", 0, "",
       "The style \"No Mask\" has|no time varying elements!", "", "Dynamic Display"},
      {"Pyx Graph Tool", "Sampled", 1, "Graph:  sat - Sampled", "", "Graph Time Periods - Sampled",
       "Graph Style"},
      {"Pyx Strip Chart Tool", "Spans", 1, "Strip Chart:  sat - Spans", "", "",
       "Strip Chart Style"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " / " + c.style);
    auto p = Open(c.tool);
    QoTUiRpToolData* b = B(*p);
    ASSERT_TRUE(Has(b, c.style)) << ::testing::PrintToString(Names(b));
    QoUiRpToolSelect(b, c.style);
    ui.boxes.clear();
    EXPECT_EQ(QoUiRpToolWindowCheck(b), c.opens);
    if (c.opens) {
      EXPECT_EQ(b->windowTitle, c.title);
      EXPECT_TRUE(ui.boxes.empty()) << ::testing::PrintToString(ui.boxes);
    } else {
      EXPECT_EQ(ui.boxes, std::vector<std::string>{c.box});
    }
    EXPECT_EQ(b->timePeriodButton.state.shown, *c.period ? 1 : 0);
    if (*c.period) {
      ASSERT_EQ(QoUiRpToolTimePeriodCheck(b), 1);
      EXPECT_EQ(b->timePeriodButton.title, c.period);
    }
    g_rpToolSheet.clear();
    QoUiRpToolProperties(b);
    EXPECT_EQ(
        g_rpToolSheet,
        (std::vector<std::string>{
            "Report", c.sheet, std::string(c.sheet) + " Properties - " + c.style, "1", "(none)"}));
    p->Free();
  }
}

// A listed style whose file has gone since the list was made is said to be missing by the
// Properties button, the time periods and the window, each in its own words; an object
// without a time period (a satellite never propagated) is said to lack the data. Nothing
// opens, no title is set, and the wait cursor is back.
TEST_F(RpTool, AMissingStyleOrTimePeriodIsSaidAndNothingOpens) {
  static const QoTMethod kSheet[] = {{"UiDpyPropSheet", RpToolSheetH, 0}};
  static const QoTMethod kBusy[] = {{"SetBusy", rptwin::BusyH, 0},
                                    {"SetNotBusy", rptwin::NotBusyH, 0}};
  QoErr e = 0;
  QoUtAddClassMethods("Scenario", kSheet, 1, e);
  QoUtAddClassMethods("Satellite", kBusy, 2, e);
  ASSERT_EQ(e, 0u);
  rptwin::g_busy = 0;
  Write(sysStyles + "/Vanishing.rst",
        FixedPosition({{"Name\t\tFixed Position", "Name\t\tVanishing"}}));
  auto p = Open("Pyx Report Tool");
  QoTUiRpToolData* b = B(*p);
  ASSERT_TRUE(Has(b, "Vanishing")) << ::testing::PrintToString(Names(b));
  QoUiRpToolSelect(b, "Vanishing");
  fs::remove(sysStyles + "/Vanishing.rst");
  const std::string periodTitle = b->timePeriodButton.title, windowTitle = b->windowTitle;

  ui.boxes.clear();
  QoUiRpToolProperties(b);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"The style \"Vanishing\"|could not be located!"}));
  EXPECT_TRUE(g_rpToolSheet.empty()) << "no sheet asked for";
  ui.boxes.clear();
  EXPECT_EQ(QoUiRpToolTimePeriodCheck(b), 0);
  EXPECT_EQ(ui.boxes,
            (std::vector<std::string>{"The report style \"Vanishing\"|could not be located!"}));
  EXPECT_EQ(b->timePeriodButton.title, periodTitle);
  ui.boxes.clear();
  EXPECT_EQ(QoUiRpToolWindowCheck(b), 0);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"The style \"Vanishing\"|could not be located!"}));
  EXPECT_EQ(b->windowTitle, windowTitle);
  ui.boxes.clear();
  QoUiRpToolOpenWindow(b);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"The style \"Vanishing\"|could not be located!"}));
  EXPECT_TRUE(Windows().empty());
  EXPECT_EQ(style->Name, nullptr);
  EXPECT_EQ(rptwin::g_busy, 0);
  p->Free();

  // the style is there, the object's time period is not
  QoUtCreateInst((std::string(cattest::kSc) + "/Satellite").c_str(), "bare", e);
  ASSERT_EQ(e, 0u);
  QoTUiPageDesc d;
  d.page = "Pyx Report Tool";
  d.flags = QO_UI_PAGE_STANDALONE;
  CQoPropertyPage bare(d, {std::string(cattest::kSc) + "/Satellite/bare"}, nullptr);
  ASSERT_TRUE(bare.Layout());
  ASSERT_TRUE(bare.Attach());
  QoTUiRpToolData* bb = B(bare);
  ASSERT_TRUE(Has(bb, "Fixed Position"));
  QoUiRpToolSelect(bb, "Fixed Position");
  ui.boxes.clear();
  EXPECT_EQ(QoUiRpToolTimePeriodCheck(bb), 0);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Data unavailable|for bare!"}));
  EXPECT_EQ(bb->timePeriodButton.title, "");
  EXPECT_EQ(rptwin::g_busy, 0);
  bare.Free();
}

// An installation style edited on the sheet is saved as the user's copy; that copy is the one
// every tool lists, loads and opens from then on, and the installation's file stays as it was.
TEST_F(RpTool, TheUsersSavedCopyOfAnInstallationStyleIsTheOneListedAndOpened) {
  const std::string shipped = Read(sysStyles + "/Fixed_Position.rst");
  {
    auto t = Open("Pyx Report Tool");
    QoTUiRpToolData* b = B(*t);
    QoUiRpToolSelect(b, "Fixed Position");
    QoUiRpToolProperties(b);  // loads it for the sheet
    ASSERT_STREQ(style->Name, "Fixed Position");
    QoTUiPageDesc d;
    d.tab = "Report Style";
    d.page = "Header";
    CQoPropertyPage h(d, {sat}, nullptr);
    ASSERT_TRUE(h.Layout());
    ASSERT_TRUE(h.Attach());
    static_cast<QoTUiRptHdr*>(h.ValueBlock())->title.text = "Edited by the user";
    h.Apply();
    h.Free();
    t->Free();
  }
  ASSERT_TRUE(UserFile("Fixed_Position.rst"));
  EXPECT_EQ(Read(sysStyles + "/Fixed_Position.rst"), shipped);
  for (const char* tool : {"Pyx Report Tool", "Pyx Dynamic Display Tool"}) {
    SCOPED_TRACE(tool);
    auto t = Open(tool);
    QoTUiRpToolData* b = B(*t);
    const auto names = Names(b);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Fixed Position"), 1);
    QoUiRpToolSelect(b, "Fixed Position");
    QoUiRpToolProperties(b);
    ASSERT_NE(style->Title, nullptr);
    EXPECT_STREQ(style->Title, "Edited by the user");
    t->Free();
  }
  // the window opened from the tool shows the edited header
  auto t = Open("Pyx Report Tool");
  QoUiRpToolSelect(B(*t), "Fixed Position");
  QoUiRpToolOpenWindow(B(*t));
  ASSERT_EQ(Windows().size(), 1u);
  auto* rec = Rec(Windows().back());
  ASSERT_TRUE(rec && rec->style && rec->style->Title);
  EXPECT_STREQ(rec->style->Title, "Edited by the user");
  t->Free();
}

// An access's windows are titled by its two objects (class and name each) in the order the
// access shows them, not by its own object name.
TEST_F(RpTool, AnAccessWindowIsTitledByItsTwoObjects) {
  QoErr e = 0;
  QoTIvAccess* acc = nullptr;
  const std::string access = FacilityAccess(acc);
  ASSERT_NE(acc, nullptr);
  const std::string name = access.substr(access.rfind('/') + 1);
  auto* accStyle =
      reinterpret_cast<QoTRptStyle*>(ExecFirst(access.c_str(), QO_LOCAL, "SaveRptStyle", 0, e));
  ASSERT_NE(accStyle, nullptr);
  static const QoTMethod kSheet[] = {{"UiDpyPropSheet", RpToolSheetH, 0}};
  QoUtAddClassMethods("Scenario", kSheet, 1, e);
  ASSERT_EQ(e, 0u);
  struct Case {
    int32_t reversed;
    const char* title;
  };
  for (const Case& c : {Case{0, "Report:  Facility-fac-To-Satellite-sat - Access"},
                        Case{1, "Report:  Satellite-sat-To-Facility-fac - Access"}}) {
    SCOPED_TRACE(c.reversed);
    acc->uiOrderReversed = c.reversed;
    QoTUiPageDesc d;
    d.page = "Pyx Report Tool";
    d.flags = QO_UI_PAGE_STANDALONE;
    CQoPropertyPage p(d, {access}, nullptr);
    ASSERT_TRUE(p.Layout());
    ASSERT_TRUE(p.Attach());
    auto* b = B(p);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(Has(b, "Access")) << ::testing::PrintToString(Names(b));
    QoUiRpToolSelect(b, "Access");
    ui.boxes.clear();
    ASSERT_EQ(QoUiRpToolWindowCheck(b), 1) << ::testing::PrintToString(ui.boxes);
    EXPECT_EQ(b->windowTitle, c.title);
    EXPECT_EQ(b->windowTitle.find(name), std::string::npos);  // never the access's own handle name
    // the style's sheet is asked for the access itself
    g_rpToolSheet.clear();
    QoUiRpToolProperties(b);
    ASSERT_EQ(g_rpToolSheet.size(), 5u);
    EXPECT_EQ(g_rpToolSheet[1], "Report Style");
    EXPECT_EQ(g_rpToolSheet[4], access);
    p.Free();
  }
  // The section options of a sampled section appended to lines: an access keeps one section
  // per instance (the choice disabled); the satellite's own section keeps what it holds.
  for (const std::string& object : {access, sat}) {
    SCOPED_TRACE(object);
    const bool isAccess = object == access;
    QoTUiPageDesc td;
    td.page = "Pyx Report Tool";
    td.flags = QO_UI_PAGE_STANDALONE;
    CQoPropertyPage tool(td, {object}, nullptr);
    ASSERT_TRUE(tool.Layout());
    ASSERT_TRUE(tool.Attach());
    QoUiRpToolSelect(B(tool), isAccess ? "Access" : "Fixed Position");
    QoUiRpToolProperties(B(tool));  // loads it for the sheet
    QoTUiPageDesc d;
    d.tab = "Report Style";
    d.page = "Content";
    CQoPropertyPage page(d, {object}, nullptr);
    ASSERT_TRUE(page.Layout());
    ASSERT_TRUE(page.Attach());
    auto* c = static_cast<QoTUiRpContent*>(page.ValueBlock());
    ASSERT_NE(c, nullptr);
    QoTRptSection* sec = QoRptStyleGetSection(c->work->Sections, 1, e);
    ASSERT_NE(sec, nullptr);
    sec->PropMask = QO_RP_TIME_SAMPLED;
    sec->ExpandMethod = 1;
    QoUiRpContentSelect(c, 1);
    ASSERT_EQ(QoUiRpContentOptions(c), 1);
    rptwin::RunStandalonePage<QoTUiRptOpt>(
        object, "ReportStyleContentOpt", reinterpret_cast<QoWord>(c), [&](QoTUiRptOpt* o) {
          EXPECT_TRUE(o->expandMethod.state.shown);
          EXPECT_EQ(o->expandMethod.selected, isAccess ? 0 : 1);
          EXPECT_EQ(o->expandMethod.state.disabled, isAccess ? 1 : 0);
          return false;
        });
    QoUiRpContentDialogClosed(c);
    page.Free();
    tool.Free();
  }
}

TEST_F(RpTool, AStyleBuiltThroughThePagesOpensFromTheTool) {
  auto t = Open("Pyx Report Tool");
  QoTUiRpToolData* tool = B(*t);
  ASSERT_NE(tool, nullptr);
  QoUiRpToolNew(tool);
  ASSERT_EQ(Selected(tool), "NewStyle");
  QoUiRpToolProperties(tool);  // loads it for the sheet
  ASSERT_STREQ(style->Name, "NewStyle");
  // the sheet's Content page: one element of the object's own providers
  QoTUiPageDesc d;
  d.tab = "Report Style";
  d.page = "Content";
  CQoPropertyPage page(d, {sat}, nullptr);
  ASSERT_TRUE(page.Layout());
  ASSERT_TRUE(page.Attach());
  auto* c = static_cast<QoTUiRpContent*>(page.ValueBlock());
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(PickFixedX(c));
  QoUiRpContentTreeSelected(c);
  QoUiRpContentAdd(c);
  ASSERT_TRUE(page.Verify());
  page.Apply();
  const std::vector<std::string> shown = Outline(c->work->Sections);
  page.Free();
  // read back, it is the working copy
  QoTRptStyle* back = Reload(userStyles, "NewStyle", ".rst");
  EXPECT_EQ(Outline(back->Sections), shown);
  QoErr e = 0;
  QoTRptElement* el = QoRptStyleGetElement(back->Sections, 1, 1, 1, e);
  ASSERT_NE(el, nullptr);
  EXPECT_STREQ(el->Service, "CartPos");
  EXPECT_STREQ(el->Element, "x");
  const std::string title = el->Title ? el->Title : "x";
  Free(back);
  // the window opened from the tool shows the new column
  QoUiRpToolSelect(tool, "NewStyle");
  QoUiRpToolOpenWindow(tool);
  ASSERT_EQ(Windows().size(), 1u);
  auto* rec = Rec(Windows().back());
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->text.text, nullptr);
  const std::string text = rec->text.text;
  EXPECT_NE(text.find(title), std::string::npos) << text.substr(0, 400);
  QoTRptElement* shownEl = QoRptStyleGetElement(rec->style->Sections, 1, 1, 1, e);
  ASSERT_NE(shownEl, nullptr);
  EXPECT_STREQ(shownEl->Service, "CartPos");
  EXPECT_STREQ(shownEl->Type, "Fixed");
  EXPECT_STREQ(shownEl->Element, "x");
  t->Free();
}

TEST_F(RpTool, AGraphStyleBuiltOnItsContentPageOpensFromTheGraphTool) {
  auto t = Open("Pyx Graph Tool");
  QoTUiRpToolData* tool = B(*t);
  ASSERT_NE(tool, nullptr);
  QoUiRpToolNew(tool);
  ASSERT_EQ(Selected(tool), "NewStyle");
  QoUiRpToolProperties(tool);
  ASSERT_STREQ(style->Name, "NewStyle");
  QoTUiPageDesc d;
  d.tab = "Graph Style";
  d.page = "Content";
  d.flags = QO_UI_PAGE_ONE_RECORD;
  CQoPropertyPage page(d, {sat}, nullptr);
  ASSERT_TRUE(page.Layout());
  ASSERT_TRUE(page.Attach());
  auto* g = static_cast<QoTUiRpGDef*>(page.ValueBlock());
  ASSERT_NE(g, nullptr);
  // a Time XY graph: the time is on x already; one position element on y
  ASSERT_EQ(QoUiRpGDefTypeValue(g), QO_UI_GRAPH_TIMEXY);
  ASSERT_EQ(g->xList.rows.size(), 1u);
  ASSERT_TRUE(PickFixedX(g));
  QoUiRpGDefTreeSelected(g);
  QoUiRpGDefYAdd(g);
  ASSERT_EQ(g->yList.rows.size(), 1u);
  g->yTitle.text = "Fixed x";
  ASSERT_TRUE(page.Verify());
  page.Apply();
  // read back, it is the working copy (titles written by the apply)
  QoTRptStyle* back = Reload(userStyles, "NewStyle", ".rsg");
  EXPECT_EQ(back->StyleType, QO_UI_GRAPH_TIMEXY);
  EXPECT_EQ(Outline(back->Sections), Outline(g->work->Sections));
  QoErr e = 0;
  QoTRptLine* yLine = QoRptStyleGetLine(back->Sections, 1, 2, e);
  ASSERT_NE(yLine, nullptr);
  EXPECT_STREQ(yLine->Title, "Fixed x");
  QoTRptElement* el = QoRptStyleGetElement(back->Sections, 1, 2, 1, e);
  ASSERT_NE(el, nullptr);
  const QoTRptElement* worked = QoRptStyleGetElement(g->work->Sections, 1, 2, 1, e);
  ASSERT_NE(worked, nullptr);
  EXPECT_STREQ(el->Service, "CartPos");
  EXPECT_STREQ(el->Element, "x");
  EXPECT_EQ((std::vector<int32_t>{el->LineStyle, el->LineWidth, el->LineColor, el->PointColor,
                                  el->PointStyle, el->PointSize}),
            (std::vector<int32_t>{worked->LineStyle, worked->LineWidth, worked->LineColor,
                                  worked->PointColor, worked->PointStyle, worked->PointSize}));
  const std::string name = el->Name ? el->Name : "";
  Free(back);
  page.Free();
  // the graph window opened from the tool draws the new series
  QoUiRpToolSelect(tool, "NewStyle");
  QoUiRpToolOpenWindow(tool);
  ASSERT_EQ(Windows().size(), 1u);
  auto* rec = static_cast<QoTUiRpGraphData*>(Windows().back()->Record());
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->chart, nullptr);
  ASSERT_NE(rec->chart->labels1, nullptr);
  std::vector<std::string> labels;
  for (char** l = rec->chart->labels1; *l; ++l) labels.push_back(*l);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_NE(labels[0].find('x'), std::string::npos) << labels[0];
  QoTRptElement* drawn = QoRptStyleGetElement(rec->style->Sections, 1, 2, 1, e);
  ASSERT_NE(drawn, nullptr);
  EXPECT_STREQ(drawn->Name, name.c_str());
  ASSERT_NE(rec->chart->set1, nullptr);
  t->Free();
}

}  // namespace
