// The report style sheet's pages, headless through the page framework: outline rows, the
// Content page's edits and button states, the options dialog, the Output and Header pages,
// and the style they save, read back with QoRptLoadStyle.
#include <gtest/gtest.h>

#include "RptWinWorld.h"
#include "reports/QoRpDataBuild.h"
#include "ui/pages/reports/QoUiRpContent.h"
#include "ui/pages/reports/QoUiRpStyle.h"

namespace {

using rptwin::World;

// Three providers of the satellite: time-sampled positions, interval events, and a
// time-sampled provider kept off dynamic displays.
QoWord RpStyleDescribe(QoWord arg, const QoTRpElemDef* defs, size_t n) {
  // The three services only describe their elements. A null request or one that wants data is
  // answered with 0, so these tests can build and edit styles but never produce report rows.
  auto* r = reinterpret_cast<QoTRpDataRequest*>(arg);
  if (!r || r->wantData) return 0;
  QoErr e = 0;
  return reinterpret_cast<QoWord>(qorp::Describe(defs, n, nullptr, 0, e));
}
QoWord RpStylePosSvc(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  static const QoTRpElemDef d[] = {{"Time", 1, 2, 0}, {"x", 0, 0, 0}, {"y", 0, 0, 0}};
  return RpStyleDescribe(arg, d, 3);
}
QoWord RpStyleEvSvc(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  static const QoTRpElemDef d[] = {{"Start", 1, 2, 0}, {"Duration", 0, 1, 0}};
  return RpStyleDescribe(arg, d, 2);
}
QoWord RpStyleTagSvc(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  static const QoTRpElemDef d[] = {{"Tag", 0, -1, 0, nullptr, QO_RP_TEXT}};
  return RpStyleDescribe(arg, d, 1);
}
// Counts the waits still open: SetBusy adds one and SetNotBusy takes one away, so 0 means every
// wait was ended. Both handlers answer the data word they were given.
int g_rpStyleBusy = 0;
QoWord RpStyleBusyH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  ++g_rpStyleBusy;
  return data;
}
QoWord RpStyleNotBusyH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  --g_rpStyleBusy;
  return data;
}

// Fixture on a satellite whose class gets three made-up data providers and counting busy handlers.
// The tests start from a cleared style, open a page through the framework, drive its value block
// by calling the page's own handlers, and read the saved file back into a separate style.
class RpStyle : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    // A fatal assertion inside World::SetUp only leaves that function, so its failure is checked
    // here before the rest relies on the world.
    if (HasFatalFailure()) return;
    static const QoTMethod kSvc[] = {{"UtPosSvc", RpStylePosSvc, 0},
                                     {"UtEvSvc", RpStyleEvSvc, 0},
                                     {"UtTagSvc", RpStyleTagSvc, 0},
                                     {"SetBusy", RpStyleBusyH, 0},
                                     {"SetNotBusy", RpStyleNotBusyH, 0}};
    QoErr e = 0;
    // The 5 is the length of kSvc and has to grow with the table.
    QoUtAddClassMethods("Satellite", kSvc, 5, e);
    ASSERT_EQ(e, 0u);
    QoRpDataRegAddService("Satellite", "UtPos", "UtPosSvc", QO_RP_TIME_SAMPLED, e);
    QoRpDataRegAddService("Satellite", "UtEvents", "UtEvSvc", QO_RP_INTERVALS, e);
    // The same time-sampled kind as UtPos but with the 0x100 bit added. That bit hides it from the
    // Dynamic Display page and also keeps it out of a section that holds UtPos elements.
    QoRpDataRegAddService("Satellite", "UtTag", "UtTagSvc", QO_RP_TIME_SAMPLED | 0x100, e);
    // The counter is a global and outlives a test, so a wait left open by a failed test must not
    // leak into the next one.
    g_rpStyleBusy = 0;
    style = StyleOf();
    ASSERT_NE(style, nullptr);
  }
  // Points at the record held by the satellite, not at a copy. NewStyle clears it in place, so the
  // pointer stays good for the whole test, and the fixture does not free it.
  QoTRptStyle* style = nullptr;

  // The object's Report extension record, the style the sheet edits: a save without a file
  // answers it.
  QoTRptStyle* StyleOf() {
    QoErr e = 0;
    return reinterpret_cast<QoTRptStyle*>(ExecFirst(sat.c_str(), QO_LOCAL, "SaveRptStyle", 0, e));
  }
  // A new empty style of that name saved in the user's folder and loaded into the object.
  void NewStyle(const char* name, int32_t type = 0) {
    QoErr e = 0;
    // Cleared first and named afterwards, since clearing after the name was set would lose it.
    QoRptStyleClear(style, e);
    QoUiRpSetText(style->Name, name);
    style->StyleType = type;
    // The folder string and the style reference both belong to this helper and are released once
    // the save is done. Any type other than 0 picks the file suffix of kind 1, and Reload has to
    // be given the same type to find the file.
    char* dir = QoRptMakeStyleDir("Satellite", 1, e);
    QoTRptStyleRef* ref = QoRptStyleRefNew(dir, name, QoRptKindSuffix(type ? 1 : 0), e);
    ExecFirst(sat.c_str(), QO_LOCAL, "SaveRptStyle", reinterpret_cast<QoWord>(ref), e);
    ASSERT_EQ(e, 0u);
    QoRptStyleRefFree(ref, e);
    QoMMemFree(dir, e);
  }
  // Opens a page on the satellite as the framework does, layout first and then attach. The checks
  // are EXPECT because a function that returns a value cannot use ASSERT. The caller ends the page
  // with Free.
  std::unique_ptr<CQoPropertyPage> Page(const char* tab, const char* page) {
    QoTUiPageDesc d;
    d.tab = tab;
    d.page = page;
    auto p = std::make_unique<CQoPropertyPage>(d, std::vector<std::string>{sat}, nullptr);
    EXPECT_TRUE(p->Layout());
    EXPECT_TRUE(p->Attach());
    return p;
  }
  // The text of the first column of each row; a row without columns counts as an empty text, so
  // positions still match the list.
  static std::vector<std::string> Rows(const QoTUiList& l) {
    std::vector<std::string> r;
    for (const auto& x : l.rows) r.push_back(x.columns.empty() ? "" : x.columns[0]);
    return r;
  }
  // Selects the tree nodes whose text (without indentation) is among the names, under the
  // provider node of that name.
  static void Pick(QoTUiRpContent* b, const std::string& provider, const std::vector<std::string>& names) {
    // Holds the provider whose nodes are being passed: a node of kind 0 starts a new provider and
    // the element nodes of kind 2 after it belong to that one. This is what tells apart elements
    // of the same name under two providers.
    std::string current;
    for (auto& r : b->providerTree.rows) {
      const QoTUiRpTreeNode& n = b->tree.nodes[static_cast<size_t>(r.user)];
      if (n.kind == 0) current = n.text;
      // Every row is written, so a former selection is dropped. With no names given the provider
      // node itself is selected instead of its elements.
      r.selected = current == provider &&
                   (names.empty() ? n.kind == 0 : n.kind == 2 && std::find(names.begin(), names.end(), n.text) != names.end());
    }
    // Setting the flags alone changes nothing else on the page; this handler reacts to the
    // selection, for example by enabling Add.
    QoUiRpContentTreeSelected(b);
  }
  // Rows are counted from 1, and 0 stands for no selection.
  static void Row(QoTUiRpContent* b, int32_t row) { QoUiRpContentSelect(b, row); }
  // The saved file read back.
  QoTRptStyle* Reload(const char* name, int32_t type = 0) {
    QoErr e = 0;
    // A fresh style, apart from the one the satellite holds, so what the tests compare comes from
    // the file. The caller frees it with QoRptStyleFree.
    QoTRptStyle* s = QoRptStyleNew(e);
    char* dir = QoRptMakeStyleDir("Satellite", 1, e);
    QoTRptStyleRef* ref = QoRptStyleRefNew(dir, name, QoRptKindSuffix(type ? 1 : 0), e);
    EXPECT_NE(QoRptLoadStyle(sat.c_str(), s, ref, e), nullptr);
    QoRptStyleRefFree(ref, e);
    QoMMemFree(dir, e);
    return s;
  }
};

// Checks the two halves of the outline against each other: the rows made from sections, lines and
// elements, and the walk from a selected row back to its place. The tree here gives 1 + 2 * (1 +
// 3) = 9 rows.
TEST_F(RpStyle, OutlineRowsAndPositions) {
  // one section of two lines of three elements
  QoErr e = 0;
  QoTList* sections = QoRptSectionListNew(e);
  QoTRptSection* s = QoRptSectionNew(e);
  QoUiRpSetText(s->Name, "Section 1");
  for (int l = 1; l <= 2; ++l) {
    QoTRptLine* ln = QoRptLineNew(e);
    QoUiRpSetText(ln->Name, "Line " + std::to_string(l));
    ln->Elements = QoRptElementListNew(e);
    for (int k = 1; k <= 3; ++k) {
      QoTRptElement* el = QoRptElementNewEmpty(e);
      QoUiRpSetText(el->Name, "e" + std::to_string(l) + std::to_string(k));
      QoUtListAddEntry(el, ln->Elements, e);
    }
    // The list is made for the first line only, so the second line joins the same one.
    if (!s->Lines) s->Lines = QoRptLineListNew(e);
    QoUtListAddEntry(ln, s->Lines, e);
  }
  QoUtListAddEntry(s, sections, e);
  QoTUiList list;
  QoUiRpOutlineRows(sections, &list, 5, 0);
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"Section 1", "Line 1", "e11", "e12", "e13", "Line 2", "e21", "e22", "e23"}));
  EXPECT_EQ(list.current, 5);
  struct Case {
    int32_t row, s, l, k;
  };
  for (const Case& c : {Case{5, 1, 1, 3}, Case{6, 1, 2, 0}, Case{7, 1, 2, 1}, Case{1, 1, 0, 0}, Case{9, 1, 2, 3}}) {
    // The rows are used again for each case, so the former selection has to go first.
    for (auto& r : list.rows) r.selected = 0;
    list.rows[static_cast<size_t>(c.row - 1)].selected = 1;
    int32_t row = 0, si = 0, li = 0, ki = 0;
    QoUiRpOutlinePosition(sections, list.rows, &row, &si, &li, &ki, 0, e);
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ((std::vector<int32_t>{si, li, ki}), (std::vector<int32_t>{c.s, c.l, c.k})) << "row " << c.row;
  }
  // the no-text flag: sections and lines empty, elements named
  QoUiRpOutlineRows(sections, &list, 0, 1);
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"", "", "e11", "e12", "e13", "", "e21", "e22", "e23"}));
  // no selection: default-to-first or nothing
  int32_t row = 0, si = 0, li = 0, ki = 0;
  QoUiRpOutlinePosition(sections, list.rows, &row, &si, &li, &ki, 1, e);
  EXPECT_EQ((std::vector<int32_t>{row, si, li, ki}), (std::vector<int32_t>{0, 1, 1, 0}));
  QoUiRpOutlinePosition(sections, list.rows, &row, &si, &li, &ki, 0, e);
  EXPECT_EQ((std::vector<int32_t>{row, si, li, ki}), (std::vector<int32_t>{0, 0, 0, 0}));
  // an unnamed element has no row, yet the position walk counts it: row 3 (showing e12)
  // still stands for the first element
  QoTRptElement* first = QoRptStyleGetElement(sections, 1, 1, 1, e);
  QoUiRpSetText(first->Name, "", true);
  QoUiRpOutlineRows(sections, &list, 3, 0);
  // One fewer than the nine rows before, as only the row of the unnamed element is gone; the
  // element is still in its line.
  EXPECT_EQ(list.rows.size(), 8u);
  EXPECT_EQ(list.rows[2].columns[0], "e12");
  QoUiRpOutlinePosition(sections, list.rows, &row, &si, &li, &ki, 0, e);
  EXPECT_EQ((std::vector<int32_t>{si, li, ki}), (std::vector<int32_t>{1, 1, 1}));
  // a row past the parts is the list error
  std::vector<QoTUiListItem> many(12);
  // Index 11 is row 12, while the section tree has only nine parts to count.
  many[11].selected = 1;
  QoUiRpOutlinePosition(sections, many, &row, &si, &li, &ki, 0, e);
  EXPECT_EQ(e, 10001u);
  QoUiRpOutlinePosition(nullptr, many, &row, &si, &li, &ki, 0, e);
  EXPECT_EQ(row, -1);
  QoUtListDelete(sections, e);
}

// One long editing session in which each step starts from the rows the former one left, so the row
// numbers below hold only in this order. The edits go to the page's working copy, and the file is
// compared once Apply has saved it.
TEST_F(RpStyle, ContentPageAddsSplitsMovesAndRemoves) {
  NewStyle("Ut Content");
  auto p = Page("Report Style", "Content");
  auto* b = static_cast<QoTUiRpContent*>(p->ValueBlock());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->contentLabel.text, "Report Contents");
  // the tree lists the three providers; Add starts disabled until a tree selection
  std::vector<std::string> providers;
  for (const auto& n : b->tree.nodes)
    if (n.kind == 0) providers.push_back(n.text);
  for (const char* want : {"UtPos", "UtEvents", "UtTag"})
    EXPECT_NE(std::find(providers.begin(), providers.end(), want), providers.end()) << want;
  EXPECT_TRUE(b->addButton.state.disabled);
  // first Add on a new style: Section 1 / Line 1 in tree order
  Pick(b, "UtPos", {"Time", "x"});
  EXPECT_FALSE(b->addButton.state.disabled);
  QoUiRpContentAdd(b);
  // Whatever waits the add began must have been ended by the time it returns.
  EXPECT_EQ(g_rpStyleBusy, 0);
  EXPECT_EQ(Rows(b->contentList), (std::vector<std::string>{"Section 1", "Line 1", "Time", "UtPos-x"}));
  QoErr e = 0;
  QoTRptSection* s1 = QoRptStyleGetSection(b->work->Sections, 1, e);
  ASSERT_NE(s1, nullptr);
  // The empty section took over the kind and the class of the provider whose elements were added;
  // later adds are judged against that kind.
  EXPECT_EQ(s1->PropMask, QO_RP_TIME_SAMPLED);
  EXPECT_STREQ(s1->ClassName, "Satellite");
  // a second time column through an element or line row is dropped ...
  for (int32_t row : {4, 2}) {
    Row(b, row);
    Pick(b, "UtPos", {"Time"});
    QoUiRpContentAdd(b);
    EXPECT_EQ(Rows(b->contentList).size(), 4u) << row;
  }
  // ... through the section row it goes into a new first line
  Row(b, 1);
  Pick(b, "UtPos", {"Time"});
  QoUiRpContentAdd(b);
  EXPECT_EQ(Rows(b->contentList), (std::vector<std::string>{"Section 1", "Line 1", "Time", "Line 2", "Time", "UtPos-x"}));
  // another provider with an element in the middle of a line selected splits the section
  Row(b, 5);
  Pick(b, "UtEvents", {"Duration"});
  QoUiRpContentAdd(b);
  EXPECT_EQ(Rows(b->contentList), (std::vector<std::string>{"Section 1", "Line 1", "Time", "Line 2", "Time", "Section 2",
                                                            "Line 1", "UtEvents-Duration", "Section 3", "Line 1", "UtPos-x"}));
  EXPECT_EQ(QoRptStyleGetSection(b->work->Sections, 2, e)->PropMask, QO_RP_INTERVALS);
  EXPECT_EQ(QoRptStyleGetSection(b->work->Sections, 3, e)->PropMask, QO_RP_TIME_SAMPLED);
  // the button states of the table
  struct St {
    // A row of the eleven now shown, or 0 for none, and the buttons expected to be enabled for it.
    int32_t row;
    bool up, down, remove, units, options;
  };
  for (const St& c : {St{0, false, false, false, false, false}, St{1, false, true, true, true, true},
                      St{9, true, false, true, true, true}, St{2, false, true, true, true, false},
                      St{4, true, false, true, true, false}, St{3, false, true, true, true, true},
                      St{11, false, false, true, true, true}}) {
    Row(b, c.row);
    EXPECT_EQ((std::vector<bool>{!b->upButton.state.disabled, !b->downButton.state.disabled, !b->removeButton.state.disabled,
                                 !b->unitsButton.state.disabled, !b->optionsButton.state.disabled}),
              (std::vector<bool>{c.up, c.down, c.remove, c.units, c.options}))
        << "row " << c.row;
  }
  // the first element of line 2 moved up goes last in line 1 (line 2 keeps no elements)
  Row(b, 5);
  QoUiRpContentMoveUp(b);
  EXPECT_EQ(Rows(b->contentList)[3], "Time");
  EXPECT_EQ(Rows(b->contentList)[4], "Line 2");
  EXPECT_EQ(b->contentList.current, 4);
  // removing the only element of section 2 leaves it with PropMask 0
  const auto rows = Rows(b->contentList);
  // The index is turned into a row counted from 1. After the move the events element is at index
  // 7, so this is row 8, and removing it leaves row 7, its line, selected.
  const int32_t dur = static_cast<int32_t>(std::find(rows.begin(), rows.end(), "UtEvents-Duration") - rows.begin()) + 1;
  Row(b, dur);
  QoUiRpContentRemove(b);
  EXPECT_EQ(QoRptStyleGetSection(b->work->Sections, 2, e)->PropMask, 0u);
  EXPECT_EQ(QoRptStyleGetSection(b->work->Sections, 2, e)->ClassName, nullptr);
  EXPECT_EQ(b->contentList.current, dur - 1);
  // apply saves; reloading gives the working copy's rows
  EXPECT_EQ(p->Apply(), 0);
  // Copied before the page is freed, since b points into that page's value block.
  const std::vector<std::string> shown = Rows(b->contentList);
  p->Free();
  QoTRptStyle* back = Reload("Ut Content");
  QoTUiList l2;
  QoUiRpOutlineRows(back->Sections, &l2, 0, 0);
  EXPECT_EQ(Rows(l2), shown);
  QoRptStyleFree(back, e);
}

TEST_F(RpStyle, DynamicDisplayContentFiltersAndFillsSectionOne) {
  NewStyle("Ut Dyn");
  auto p = Page("Dynamic Display", "Content");
  auto* b = static_cast<QoTUiRpContent*>(p->ValueBlock());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->contentLabel.text, "Display Items");
  EXPECT_FALSE(b->newSectionButton.state.shown);
  EXPECT_FALSE(b->newLineButton.state.shown);
  std::vector<std::string> providers;
  for (const auto& n : b->tree.nodes)
    if (n.kind == 0) providers.push_back(n.text);
  EXPECT_NE(std::find(providers.begin(), providers.end(), "UtPos"), providers.end());
  EXPECT_EQ(std::find(providers.begin(), providers.end(), "UtEvents"), providers.end());  // not time-sampled
  EXPECT_EQ(std::find(providers.begin(), providers.end(), "UtTag"), providers.end());     // flagged 0x100
  Pick(b, "UtPos", {"x"});
  QoUiRpContentAdd(b);
  Pick(b, "UtPos", {"y"});
  for (auto& r : b->contentList.rows) r.selected = 0;
  QoUiRpContentAdd(b);
  // no text on the section and line rows; with nothing selected section 1, line 1
  EXPECT_EQ(Rows(b->contentList), (std::vector<std::string>{"", "", "UtPos-y", "UtPos-x"}));
  p->Free();
}

// The units and options handlers answer 1 when a dialog is to open and 0 when there is none. An
// opened dialog keeps a wait running until QoUiRpContentDialogClosed is called, so each opening
// here is paired with that call.
TEST_F(RpStyle, UnitsAndOptionsDialogsOpenAndEndTheirWait) {
  NewStyle("Ut Units");
  auto p = Page("Report Style", "Content");
  auto* b = static_cast<QoTUiRpContent*>(p->ValueBlock());
  // No element names are given, so the provider node is picked, and adding it brings in its one
  // element, Tag.
  Pick(b, "UtTag", {});
  QoUiRpContentAdd(b);
  Pick(b, "UtPos", {"x"});
  Row(b, 1);
  QoUiRpContentAdd(b);
  // another class of provider through the section row: the section's lines move on
  EXPECT_EQ(Rows(b->contentList),
            (std::vector<std::string>{"Section 1", "Line 1", "UtPos-x", "Section 2", "Line 1", "UtTag-Tag"}));
  // Emptied so that the count below covers only the box of this call.
  ui.boxes.clear();
  Row(b, 6);
  EXPECT_EQ(QoUiRpContentUnits(b), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0], "UtTag-Tag|is unitless.");
  // Row 5 is the line above the Tag element; the message then speaks of all data on that line, not
  // of one element.
  Row(b, 5);
  EXPECT_EQ(QoUiRpContentUnits(b), 0);
  EXPECT_EQ(ui.boxes.back(), "All data on Line 1|is unitless.");
  EXPECT_EQ(g_rpStyleBusy, 0);
  // a distance element opens, titled by its place; the close ends the wait
  Row(b, 3);
  EXPECT_EQ(QoUiRpContentUnits(b), 1);
  EXPECT_EQ(b->unitsButton.title, "Units:  Section 1, Line 1, UtPos-x");
  // The dialog finds what it works on through the button's argument: here the one element
  // selected, with the mark that it was opened from a style page.
  auto* scope = reinterpret_cast<QoTUiRptUnitScope*>(b->unitsButton.argument);
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->elements->count, 1);
  EXPECT_EQ(scope->fromStylePage, 1);
  EXPECT_EQ(g_rpStyleBusy, 1);
  QoUiRpContentDialogClosed(b);
  EXPECT_EQ(g_rpStyleBusy, 0);
  // the options dialog on the element: Scientific (E) with 4 digits, then Fixed Field Width 12
  struct Fmt {
    int32_t kind, notation, digits;
    const char* format;
    int32_t width;  // -1 none
  };
  // Kind 0 takes the notation, so choice 2 with 4 digits gives %.4E and no column width. Kind 1
  // uses the one number twice: 12 becomes both the decimals in %.12f and the column width.
  for (const Fmt& f : {Fmt{0, 2, 4, "%.4E", -1}, Fmt{1, 0, 12, "%.12f", 12}}) {
    Row(b, 3);
    ASSERT_EQ(QoUiRpContentOptions(b), 1);
    EXPECT_EQ(b->optionsButton.title, "Options:  Section 1, Line 1, UtPos-x");
    // The dialog gets the content page's value block as its argument and edits the element
    // selected there. The callback plays the user; the checks after the close show that its values
    // reached the working copy.
    rptwin::RunStandalonePage<QoTUiRptOpt>(sat, "ReportStyleContentOpt", reinterpret_cast<QoWord>(b), [&](QoTUiRptOpt* o) {
      EXPECT_TRUE(o->formatGroup.state.shown);
      EXPECT_FALSE(o->step.state.shown);
      // no statistics allowed: every box disabled
      for (QoTUiCheck* c : {&o->sumMax, &o->sumMin, &o->sumMean, &o->sumTotal, &o->sumStdDev, &o->sumPctOf, &o->sumPctNot,
                            &o->summaryOnly, &o->sumGlobal})
        EXPECT_TRUE(c->state.disabled);
      o->formatKind.selected = f.kind;
      o->notation.selected = f.notation;
      o->digits.value = f.digits;
      return true;
    });
    QoUiRpContentDialogClosed(b);
    QoErr e = 0;
    QoTRptElement* el = QoRptStyleGetElement(b->work->Sections, 1, 1, 1, e);
    ASSERT_NE(el, nullptr);
    EXPECT_STREQ(el->Format, f.format);
    if (f.width < 0) {
      EXPECT_EQ(el->ColumnWidth, nullptr);
    } else {
      ASSERT_NE(el->ColumnWidth, nullptr);
      EXPECT_EQ(*el->ColumnWidth, f.width);
    }
  }
  EXPECT_EQ(g_rpStyleBusy, 0);
  // a section's step: a change under 1e-6 s keeps the Granularity, a real one stores it
  QoErr e = 0;
  QoTRptSection* s1 = QoRptStyleGetSection(b->work->Sections, 1, e);
  // The field is a pointer, so it needs storage before the 30 seconds can be written.
  s1->Granularity = QoMMemNew<double>(e);
  *s1->Granularity = 30.0;
  // 30.0000004 differs from 30 by 4e-7, under the limit, so the stored value stays exactly 30. The
  // second round therefore starts from 30 again, and 45 replaces it.
  for (auto [typed, stored] : {std::pair{30.0000004, 30.0}, std::pair{45.0, 45.0}}) {
    Row(b, 1);
    QoUiRpContentOptions(b);
    rptwin::RunStandalonePage<QoTUiRptOpt>(sat, "ReportStyleContentOpt", reinterpret_cast<QoWord>(b), [&](QoTUiRptOpt* o) {
      EXPECT_TRUE(o->step.state.shown);
      EXPECT_DOUBLE_EQ(o->step.value, *s1->Granularity);
      EXPECT_FALSE(o->formatGroup.state.shown);
      o->step.value = typed;
      return true;
    });
    QoUiRpContentDialogClosed(b);
    EXPECT_EQ(*s1->Granularity, stored);
  }
  p->Free();
}

// Two pages save the same style one after the other, and the file must then hold the fields of
// both. A second pass puts the defaults back and looks at the text of the file.
TEST_F(RpStyle, OutputAndHeaderPagesWriteTheirFields) {
  NewStyle("Ut Out");
  // a script the destination Export Complete names stays as it is
  QoErr e = 0;
  // This destination is not among the four the Output page lists, so the page has no way to show
  // it and must carry its record through the save. It is checked below as destination 5.
  if (QoTRptPostProc* pp = QoRptStyleGetPostProc(style, QO_RPT_DEST_LAYOUT_EXPORT)) {
    pp->Use = 1;
    QoUiRpSetText(pp->ScriptName, "/opt/keep.sh");
  }
  {
    auto p = Page("Report Style", "Output");
    auto* b = static_cast<QoTUiRpDpy*>(p->ValueBlock());
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->textSize.value, 12);
    EXPECT_EQ(b->textSize.minimum, 1);
    EXPECT_EQ(b->textSize.maximum, 100);
    EXPECT_TRUE(b->defaultColors.value);
    EXPECT_TRUE(b->fgColor.state.disabled);
    std::vector<std::string> dests;
    for (const auto& it : b->destination.items) dests.push_back(it.text);
    // The order matters, as the index selected in the list is also the destination number read
    // back below: 1 is Printer and 2 is File Save.
    EXPECT_EQ(dests, (std::vector<std::string>{"Display", "Printer", "File Save", "File Export"}));
    // a script for File Save, Printer with Use but no script, back to File Save
    b->destination.selected = 2;
    // Changing the selection needs this call, which brings up the settings of the chosen
    // destination while those entered for the former one are kept.
    QoUiRpDpyDestination(b);
    b->useScript.value = 1;
    QoUiRpDpyUseScript(b);
    // The button gives folder and file apart. The page shows just post.sh, while the style stores
    // the joined path /usr/local/bin/post.sh.
    b->scriptButton.directory = "/usr/local/bin";
    b->scriptButton.file = "post.sh";
    QoUiRpDpyScriptChosen(b);
    b->destination.selected = 1;
    QoUiRpDpyDestination(b);
    EXPECT_EQ(b->scriptName.text, "");
    // Use without a script does not survive the save: destination 1 reads back with Use 0.
    b->useScript.value = 1;
    QoUiRpDpyUseScript(b);
    b->destination.selected = 2;
    QoUiRpDpyDestination(b);
    EXPECT_EQ(b->scriptName.text, "post.sh");
    b->defaultColors.value = 0;
    QoUiRpDpyDefaultColors(b);
    b->fgColor.selected = 3;
    b->bgColor.selected = 5;
    b->textSize.value = 20;
    EXPECT_EQ(p->Apply(), 0);
    p->Free();
  }
  {
    auto p = Page("Report Style", "Header");
    auto* b = static_cast<QoTUiRptHdr*>(p->ValueBlock());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->headerGroup.text, "Report Header Options");
    EXPECT_TRUE(b->showDescShort.state.shown);
    EXPECT_FALSE(b->ticks.state.shown);
    b->title.text = "A title";
    b->showDescLong.value = 1;
    EXPECT_EQ(p->Apply(), 0);
    p->Free();
  }
  QoTRptStyle* back = Reload("Ut Out");
  // Size and colours are held through pointers, so each is checked for null before its value is
  // read.
  ASSERT_NE(back->TextPointSize, nullptr);
  EXPECT_EQ(*back->TextPointSize, 20);
  ASSERT_NE(back->TextForegroundColor, nullptr);
  EXPECT_EQ(*back->TextForegroundColor, 3);
  EXPECT_EQ(*back->TextBackgroundColor, 5);
  struct Pp {
    int32_t dest, use;
    const char* script;
  };
  for (const Pp& c : {Pp{0, 0, nullptr}, Pp{1, 0, nullptr}, Pp{2, 1, "/usr/local/bin/post.sh"}, Pp{3, 0, nullptr},
                      Pp{5, 1, "/opt/keep.sh"}}) {
    QoTRptPostProc* pp = QoRptStyleGetPostProc(back, c.dest);
    ASSERT_NE(pp, nullptr) << c.dest;
    EXPECT_EQ(pp->Use, c.use) << c.dest;
    if (c.script) EXPECT_STREQ(pp->ScriptName, c.script);
    else EXPECT_TRUE(!pp->ScriptName || !*pp->ScriptName) << c.dest;
  }
  EXPECT_STREQ(back->Title, "A title");
  EXPECT_EQ(back->DescLong, 1);
  QoRptStyleFree(back, e);
  // default colours again and an empty title remove the keywords
  {
    auto p = Page("Report Style", "Output");
    auto* b = static_cast<QoTUiRpDpy*>(p->ValueBlock());
    // The saved colours 3 and 5 make the page open with the default switched off, so setting it
    // again below is a real change.
    EXPECT_FALSE(b->defaultColors.value);
    b->defaultColors.value = 1;
    EXPECT_EQ(p->Apply(), 0);
    p->Free();
    auto h = Page("Report Style", "Header");
    static_cast<QoTUiRptHdr*>(h->ValueBlock())->title.text.clear();
    EXPECT_EQ(h->Apply(), 0);
    h->Free();
  }
  char* dir = QoRptMakeStyleDir("Satellite", 1, e);
  // The blank of the style name is an underscore in the file name. The raw text is read to show
  // that the keywords are gone, not merely written with an empty value.
  const std::string text = Read(std::string(dir) + "/Ut_Out.rst");
  QoMMemFree(dir, e);
  EXPECT_EQ(text.find("TextForegroundColor"), std::string::npos);
  // The tab ends the keyword, so a longer word that begins with Title is not taken for it.
  EXPECT_EQ(text.find("Title\t"), std::string::npos) << text.substr(0, 400);
}

// The Layout page of graphs and strip charts uses the same value block as the report Header page
// but shows other parts of it: the duration only for strip charts, the frequency only for graphs.
TEST_F(RpStyle, GraphLayoutShowsByKindAndStoresRotationValue) {
  struct Case {
    const char* tab;
    bool duration, pointLabels;
  };
  for (const Case& c : {Case{"Graph Style", false, true}, Case{"Strip Chart Style", true, false}}) {
    // Both tabs work on a style of type 1. Each round clears and saves it anew, so the second does
    // not see the values of the first.
    NewStyle("Ut Graph", 1);
    auto p = Page(c.tab, "Layout");
    auto* b = static_cast<QoTUiRptHdr*>(p->ValueBlock());
    ASSERT_NE(b, nullptr) << c.tab;
    EXPECT_EQ(b->headerGroup.text, "Graph Title Options");
    EXPECT_FALSE(b->showDescShort.state.shown);
    EXPECT_EQ(b->duration.state.shown != 0, c.duration) << c.tab;
    EXPECT_EQ(b->frequency.state.shown != 0, c.pointLabels) << c.tab;
    EXPECT_DOUBLE_EQ(b->duration.minimum, 0.0001);
    EXPECT_DOUBLE_EQ(b->duration.maximum, 5.519370365123705e23);
    // ticks off keeps the count; 270 Degrees stores 3
    b->ticks.value = 0;
    QoUiRptHdrTicks(b);
    EXPECT_TRUE(b->numTick.state.disabled);
    // Set while the edit is disabled, and still expected in the file next to Ticks 0.
    b->numTick.value = 20;
    // This is the index in the list, not the stored value; reading back 3 instead of 2 shows that
    // the page translates it.
    b->rotation.selected = 2;
    EXPECT_EQ(p->Apply(), 0);
    p->Free();
    QoTRptStyle* back = Reload("Ut Graph", 1);
    EXPECT_EQ(back->AnnotationRotation, 3);
    EXPECT_EQ(back->Ticks, 0);
    EXPECT_EQ(back->NumTick, 20);
    QoErr e = 0;
    QoRptStyleFree(back, e);
  }
}

TEST_F(RpStyle, AnUnlistedStyleIsSavedInTheUserFolderAndTold) {
  // a style whose file went away: the page's edits are not lost
  QoErr e = 0;
  // Unlike NewStyle nothing is saved here, so the style has a name but no file or list entry.
  QoRptStyleClear(style, e);
  QoUiRpSetText(style->Name, "Ut Gone");
  auto p = Page("Report Style", "Header");
  auto* b = static_cast<QoTUiRptHdr*>(p->ValueBlock());
  b->title.text = "kept";
  ui.boxes.clear();
  EXPECT_TRUE(p->Verify());
  EXPECT_EQ(p->Apply(), 0);
  p->Free();
  // Verify and Apply together may tell the user only once, and the box has to name the folder the
  // style went to.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].find("was not in the style list"), std::string::npos) << ui.boxes[0];
  EXPECT_NE(ui.boxes[0].find(userStyles), std::string::npos) << ui.boxes[0];
  QoTRptStyle* back = Reload("Ut Gone");
  EXPECT_STREQ(back->Title, "kept");
  QoRptStyleFree(back, e);
}

// Each help message is UiHelp followed by a window, page or tab name, blanks included, and the
// answer is the keyword of its help topic. Several messages share a topic.
TEST_F(RpStyle, HelpKeywordsOfTheReportPagesAndTools) {
  struct Case {
    const char* msg;
    const char* keyword;
  };
  for (const Case& c : {Case{"UiHelpPyx Dynamic Display Tool", "Dynamic_Display_Reports"},
                        Case{"UiHelpReportDynText", "Dynamic_Display_Reports"},
                        Case{"UiHelpPyx Strip Chart Tool", "Strip_Charts"}, Case{"UiHelpReportDynGrph", "Strip_Charts"},
                        Case{"UiHelpPyx Graph Tool", "Graph_Tool"}, Case{"UiHelpGraphCreateData", "Graph_Tool"},
                        Case{"UiHelpPyx Report Tool", "Report_Tool"}, Case{"UiHelpReportCreateData", "Report_Tool"},
                        Case{"UiHelpGraphDataEditAttributes", "Defining_Graph_Attributes"},
                        Case{"UiHelpReport Style", "Report_Properties"},
                        Case{"UiHelpReportStyleContentUnit", "Setting_Report_and_Graph_Units"},
                        Case{"UiHelpDynamic DisplayContent", "Dynamic_Display_Properties"},
                        Case{"UiHelpReportStyleContentOpt", "Options_Button"},
                        Case{"UiHelpGraphStyleContentOpt", "Options_Button"},
                        Case{"UiHelpReport StyleOutput", "Report_Output_Settings"},
                        Case{"UiHelpDynamic DisplayOutput", "Report_Output_Settings"},
                        Case{"UiHelpReport StyleHeader", "Report_Header"}, Case{"UiHelpGraph StyleLayout", "Graph_Layout"},
                        Case{"UiHelpStrip Chart StyleLayout", "Strip_Chart_Layout"},
                        Case{"UiHelpReportCreateCustom", "Changing_Time_Periods_for_Reports_Graphs"}}) {
    // Starts at 1 so that the check for 0 proves the call set it.
    QoErr e = 1;
    auto* k = reinterpret_cast<const char*>(ExecFirst(sat.c_str(), QO_LOCAL, c.msg, 0, e));
    EXPECT_EQ(e, 0u) << c.msg;
    ASSERT_NE(k, nullptr) << c.msg;
    EXPECT_STREQ(k, c.keyword) << c.msg;
  }
}

}  // namespace
