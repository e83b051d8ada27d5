// The report style sheet's pages, headless through the page framework: outline rows, the
// Content page's edits and button states, the options dialog, the Output and Header pages,
// and the style they save, read back with QoRptLoadStyle.
#include <gtest/gtest.h>

#include "RptWinWorld.h"
#include "graphics/QoGxSeg.h"
#include "pages/reports/QoUiRpContent.h"
#include "pages/reports/QoUiRpGAttr.h"
#include "pages/reports/QoUiRpGDef.h"
#include "pages/reports/QoUiRpStyle.h"
#include "reports/QoRpDataBuild.h"

namespace {

using rptwin::World;

// Three providers of the satellite: time-sampled positions, interval events, and a
// time-sampled provider kept off dynamic displays.
QoWord RpStyleDescribe(QoWord arg, const QoTRpElemDef* defs, size_t n) {
  // The argument word carries a pointer to the request. A null request or one that asks for data
  // (wantData set) is answered with 0, so these services only ever describe their elements and no
  // test needs real samples.
  auto* r = reinterpret_cast<QoTRpDataRequest*>(arg);
  if (!r || r->wantData) return 0;
  QoErr e = 0;
  // The description goes back as a pointer packed in the result word. The nullptr and 0 mean that
  // the elements belong to no group, so a provider built here shows its elements directly as
  // "Provider-Element".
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
  // The third value is -1 here, and the units tests below get "is unitless." for this element. The
  // x, Duration and angle elements carry 0 or more there.
  static const QoTRpElemDef d[] = {{"Tag", 0, -1, 0, nullptr, QO_RP_TEXT}};
  return RpStyleDescribe(arg, d, 1);
}

// Fixture for the style sheet tests: it registers the three providers for Satellite and keeps the
// record the pages edit. The helpers follow the route of a user: save a new style, open a page,
// set widget values, call the matching handler, apply, and read the file back into a separate
// style.
class RpStyle : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    // An ASSERT that fails in the base SetUp returns from that function only. Without this check
    // the code below would go on with a world that was not built.
    if (HasFatalFailure()) return;
    // The names in the first column are what the registry calls below refer to, so "UtPosSvc" must
    // read the same in both places. The table is static and so outlives this call. The count
    // passed with it must equal its rows.
    static const QoTMethod kSvc[] = {{"UtPosSvc", RpStylePosSvc, 0},
                                     {"UtEvSvc", RpStyleEvSvc, 0},
                                     {"UtTagSvc", RpStyleTagSvc, 0},
                                     {"SetBusy", rptwin::BusyH, 0},
                                     {"SetNotBusy", rptwin::NotBusyH, 0}};
    QoErr e = 0;
    QoUtAddClassMethods("Satellite", kSvc, 5, e);
    ASSERT_EQ(e, 0u);
    QoRpDataRegAddService("Satellite", "UtPos", "UtPosSvc", QO_RP_TIME_SAMPLED, e);
    QoRpDataRegAddService("Satellite", "UtEvents", "UtEvSvc", QO_RP_INTERVALS, e);
    // The extra 0x100 is the only difference from the flags of UtPos. It keeps UtTag off the
    // dynamic display's tree, and on the report page it makes UtTag and UtPos need separate
    // sections.
    QoRpDataRegAddService("Satellite", "UtTag", "UtTagSvc", QO_RP_TIME_SAMPLED | 0x100, e);
    // The counter is a global shared by the tests of the program. The tests compare it with
    // exactly 0 or 1, so a count left over from an earlier test must not leak in.
    rptwin::g_busy = 0;
    style = StyleOf();
    ASSERT_NE(style, nullptr);
  }
  // Points at the record the object answers with. The tests clear and fill it in place and do not
  // free it, unlike the styles that Reload returns.
  QoTRptStyle* style = nullptr;

  // The object's Report extension record, the style the sheet edits: a save without a file
  // answers it.
  QoTRptStyle* StyleOf() { return rptwin::StyleOf(sat); }
  // A new empty style of that name saved in the user's folder and loaded into the object.
  void NewStyle(const char* name, int32_t type = 0) {
    QoErr e = 0;
    // Clearing comes first, so nothing set earlier in the record gets into the new file. The name
    // and type must follow it, since a clear after them would wipe them.
    QoRptStyleClear(style, e);
    QoUiRpSetText(style->Name, name);
    style->StyleType = type;
    char* dir = QoRptMakeStyleDir("Satellite", 1, e);
    // Any type other than 0 gives the graph kind, 0 the report kind. Reload picks the suffix by
    // the same rule, so a style made with a graph type has to be reloaded with a nonzero type or
    // another file name is looked for.
    QoTRptStyleRef* ref = QoRptStyleRefNew(dir, name, QoRptKindSuffix(type ? 1 : 0), e);
    ExecFirst(sat.c_str(), QO_LOCAL, "SaveRptStyle", reinterpret_cast<QoWord>(ref), e);
    ASSERT_EQ(e, 0u);
    QoRptStyleRefFree(ref, e);
    QoMMemFree(dir, e);
  }
  // Lays out one page of the sheet for the satellite alone. The tab and page names choose the
  // page, and with it the type of its value block, which each test has to name itself in its cast.
  std::unique_ptr<CQoPropertyPage> Page(const char* tab, const char* page) {
    QoTUiPageDesc d;
    d.tab = tab;
    d.page = page;
    return rptwin::LaidOutPage(d, {sat});
  }
  // Takes the first column of each row. A row without columns gives an empty string, so the result
  // has one entry per row and index i stands for row i + 1.
  static std::vector<std::string> Rows(const QoTUiList& l) {
    std::vector<std::string> r;
    for (const auto& x : l.rows) r.push_back(x.columns.empty() ? "" : x.columns[0]);
    return r;
  }
  // Selects the shown tree rows (of the content or the graph definition page) whose text
  // (without indentation) is among the names, under the provider row of that name; the
  // provider itself with none.
  template <class B>
  static void SelectInTree(B* b, const std::string& provider,
                           const std::vector<std::string>& names) {
    // The rows are walked from top to bottom, and the latest provider row (kind 0) names the owner
    // of the rows under it. This is why "Time" under UtPos can be chosen without also choosing
    // "Time" under UtAngles.
    std::string current;
    for (auto& r : b->providerTree.rows) {
      // A shown row is not at the same index as its node, because the tree hides nodes. The row's
      // user value holds the index into the nodes.
      const QoTUiRpTreeNode& n = b->tree.nodes[static_cast<size_t>(r.user)];
      if (n.kind == 0) current = n.text;
      // The flag is written for every row, so an earlier selection is dropped. A name that the
      // provider does not show selects nothing and raises no error here; the test then fails at
      // its next check.
      r.selected = current == provider &&
                   (names.empty() ? n.kind == 0
                                  : n.kind == 2 && std::find(names.begin(), names.end(), n.text) !=
                                                       names.end());
    }
  }
  static void Pick(QoTUiRpContent* b, const std::string& provider,
                   const std::vector<std::string>& names) {
    SelectInTree(b, provider, names);
    // Setting the flags alone does not run the page's code. This handler reacts to the new
    // selection, for instance by enabling the Add button.
    QoUiRpContentTreeSelected(b);
  }
  // Rows count from 1. Row 0 stands for no selection, which the button table below uses.
  static void Row(QoTUiRpContent* b, int32_t row) { QoUiRpContentSelect(b, row); }
  // The saved file read back.
  QoTRptStyle* Reload(const char* name, int32_t type = 0) {
    QoErr e = 0;
    // A fresh style is filled rather than the object's own record, so the checks see what the file
    // holds and not what the page left in memory. The caller owns the result and frees it with
    // QoRptStyleFree.
    QoTRptStyle* s = QoRptStyleNew(e);
    char* dir = QoRptMakeStyleDir("Satellite", 1, e);
    QoTRptStyleRef* ref = QoRptStyleRefNew(dir, name, QoRptKindSuffix(type ? 1 : 0), e);
    // This is an EXPECT because the ASSERT macros return without a value, which a function that
    // returns a pointer cannot do. A failed load is recorded and the style is still returned.
    EXPECT_NE(QoRptLoadStyle(sat.c_str(), s, ref, e), nullptr);
    QoRptStyleRefFree(ref, e);
    QoMMemFree(dir, e);
    return s;
  }
};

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
    // The section has no list of lines until one is made, so the first pass of the loop creates it
    // and the second reuses it.
    if (!s->Lines) s->Lines = QoRptLineListNew(e);
    QoUtListAddEntry(ln, s->Lines, e);
  }
  QoUtListAddEntry(s, sections, e);
  QoTUiList list;
  // The 5 is the row to make current and the 0 asks for text on the section and line rows. The
  // section has 1 + 2 * (1 + 3) = 9 rows.
  QoUiRpOutlineRows(sections, &list, 5, 0);
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"Section 1", "Line 1", "e11", "e12", "e13",
                                                  "Line 2", "e21", "e22", "e23"}));
  EXPECT_EQ(list.current, 5);
  struct Case {
    int32_t row, s, l, k;
  };
  for (const Case& c :
       {Case{5, 1, 1, 3}, Case{6, 1, 2, 0}, Case{7, 1, 2, 1}, Case{1, 1, 0, 0}, Case{9, 1, 2, 3}}) {
    // The position is worked out from the selected flags of the rows, so the flag of the previous
    // case has to go before the next one is set.
    for (auto& r : list.rows) r.selected = 0;
    list.rows[static_cast<size_t>(c.row - 1)].selected = 1;
    int32_t row = 0, si = 0, li = 0, ki = 0;
    QoUiRpOutlinePosition(sections, list.rows, &row, &si, &li, &ki, 0, e);
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ((std::vector<int32_t>{si, li, ki}), (std::vector<int32_t>{c.s, c.l, c.k}))
        << "row " << c.row;
  }
  // the no-text flag: sections and lines empty, elements named
  QoUiRpOutlineRows(sections, &list, 0, 1);
  EXPECT_EQ(Rows(list),
            (std::vector<std::string>{"", "", "e11", "e12", "e13", "", "e21", "e22", "e23"}));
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
  EXPECT_EQ(list.rows.size(), 8u);
  EXPECT_EQ(list.rows[2].columns[0], "e12");
  // No flag is set by hand here: the 3 passed to the row builder above made row 3 the selected
  // one. The walk counts section (1), line (2), first element (3) and so stops at the unnamed
  // element.
  QoUiRpOutlinePosition(sections, list.rows, &row, &si, &li, &ki, 0, e);
  EXPECT_EQ((std::vector<int32_t>{si, li, ki}), (std::vector<int32_t>{1, 1, 1}));
  // a row past the parts is the list error
  std::vector<QoTUiListItem> many(12);
  many[11].selected = 1;
  QoUiRpOutlinePosition(sections, many, &row, &si, &li, &ki, 0, e);
  EXPECT_EQ(e, 10001u);
  // Without any sections the row comes back as -1, which is different from the 0 of an empty
  // selection.
  QoUiRpOutlinePosition(nullptr, many, &row, &si, &li, &ki, 0, e);
  EXPECT_EQ(row, -1);
  QoUtListDelete(sections, e);
}

TEST_F(RpStyle, ContentPageAddsSplitsMovesAndRemoves) {
  NewStyle("Ut Content");
  auto p = Page("Report Style", "Content");
  // The cast is not checked at run time, so the type must be the one that belongs to the tab and
  // page opened on the line above.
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
  // A single Add places every selected tree row. On an empty style it also makes the section and
  // line that hold them. "Time" is shown without its provider while x becomes "UtPos-x".
  QoUiRpContentAdd(b);
  EXPECT_EQ(rptwin::g_busy, 0);
  EXPECT_EQ(Rows(b->contentList),
            (std::vector<std::string>{"Section 1", "Line 1", "Time", "UtPos-x"}));
  QoErr e = 0;
  QoTRptSection* s1 = QoRptStyleGetSection(b->work->Sections, 1, e);
  ASSERT_NE(s1, nullptr);
  // The section takes its class and its data kind from the first provider put in it. Later adds
  // are compared with these two fields to decide whether an element fits or needs another section.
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
  EXPECT_EQ(Rows(b->contentList),
            (std::vector<std::string>{"Section 1", "Line 1", "Time", "Line 2", "Time", "UtPos-x"}));
  // another provider with an element in the middle of a line selected splits the section
  Row(b, 5);
  Pick(b, "UtEvents", {"Duration"});
  QoUiRpContentAdd(b);
  EXPECT_EQ(
      Rows(b->contentList),
      (std::vector<std::string>{"Section 1", "Line 1", "Time", "Line 2", "Time", "Section 2",
                                "Line 1", "UtEvents-Duration", "Section 3", "Line 1", "UtPos-x"}));
  EXPECT_EQ(QoRptStyleGetSection(b->work->Sections, 2, e)->PropMask, QO_RP_INTERVALS);
  EXPECT_EQ(QoRptStyleGetSection(b->work->Sections, 3, e)->PropMask, QO_RP_TIME_SAMPLED);
  // the button states of the table
  struct St {
    int32_t row;
    bool up, down, remove, units, options;
  };
  for (const St& c :
       {St{0, false, false, false, false, false}, St{1, false, true, true, true, true},
        St{9, true, false, true, true, true}, St{2, false, true, true, true, false},
        St{4, true, false, true, true, false}, St{3, false, true, true, true, true},
        St{11, false, false, true, true, true}}) {
    Row(b, c.row);
    EXPECT_EQ((std::vector<bool>{!b->upButton.state.disabled, !b->downButton.state.disabled,
                                 !b->removeButton.state.disabled, !b->unitsButton.state.disabled,
                                 !b->optionsButton.state.disabled}),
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
  // The row is looked up instead of written as a number, so this step does not depend on the moves
  // above. The 1 turns the index into a row number.
  const int32_t dur = static_cast<int32_t>(
                          std::find(rows.begin(), rows.end(), "UtEvents-Duration") - rows.begin()) +
                      1;
  Row(b, dur);
  QoUiRpContentRemove(b);
  // With the last element gone, the data kind and class are reset, so the empty section can take a
  // provider of any class again. The selection goes to the row above.
  EXPECT_EQ(QoRptStyleGetSection(b->work->Sections, 2, e)->PropMask, 0u);
  EXPECT_EQ(QoRptStyleGetSection(b->work->Sections, 2, e)->ClassName, nullptr);
  EXPECT_EQ(b->contentList.current, dur - 1);
  // apply saves; reloading gives the working copy's rows
  EXPECT_EQ(p->Apply(), 0);
  const std::vector<std::string> shown = Rows(b->contentList);
  p->Free();
  QoTRptStyle* back = Reload("Ut Content");
  QoTUiList l2;
  QoUiRpOutlineRows(back->Sections, &l2, 0, 0);
  EXPECT_EQ(Rows(l2), shown);
  QoRptStyleFree(back, e);
}

// The dynamic display uses the same value block as the report's Content page, but lists only
// time-sampled providers without the 0x100 flag and gives the user no way to make sections or
// lines.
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
  EXPECT_EQ(std::find(providers.begin(), providers.end(), "UtEvents"),
            providers.end());  // not time-sampled
  EXPECT_EQ(std::find(providers.begin(), providers.end(), "UtTag"),
            providers.end());  // flagged 0x100
  Pick(b, "UtPos", {"x"});
  QoUiRpContentAdd(b);
  Pick(b, "UtPos", {"y"});
  for (auto& r : b->contentList.rows) r.selected = 0;
  QoUiRpContentAdd(b);
  // no text on the section and line rows; with nothing selected section 1, line 1
  EXPECT_EQ(Rows(b->contentList), (std::vector<std::string>{"", "", "UtPos-y", "UtPos-x"}));
  p->Free();
}

TEST_F(RpStyle, UnitsAndOptionsDialogsOpenAndEndTheirWait) {
  NewStyle("Ut Units");
  auto p = Page("Report Style", "Content");
  auto* b = static_cast<QoTUiRpContent*>(p->ValueBlock());
  // An empty name list selects the provider row itself, and adding it brings in all of its
  // elements, here just Tag.
  Pick(b, "UtTag", {});
  QoUiRpContentAdd(b);
  Pick(b, "UtPos", {"x"});
  // The two providers share the class and differ only in the 0x100 flag, yet they may not share a
  // section. Adding through row 1 puts UtPos-x in front and pushes the Tag line into Section 2, at
  // rows 4 to 6.
  Row(b, 1);
  QoUiRpContentAdd(b);
  // another class of provider through the section row: the section's lines move on
  EXPECT_EQ(Rows(b->contentList), (std::vector<std::string>{"Section 1", "Line 1", "UtPos-x",
                                                            "Section 2", "Line 1", "UtTag-Tag"}));
  // The box list collects every message shown, with its lines joined by "|". It is emptied so that
  // the count below covers only the units calls.
  ui.boxes.clear();
  Row(b, 6);
  // A result of 0 means that the dialog must not open. Nobody will call the close handler in that
  // case, so the function has to end its own wait, which the busy check below confirms.
  EXPECT_EQ(QoUiRpContentUnits(b), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0], "UtTag-Tag|is unitless.");
  Row(b, 5);
  EXPECT_EQ(QoUiRpContentUnits(b), 0);
  EXPECT_EQ(ui.boxes.back(), "All data on Line 1|is unitless.");
  EXPECT_EQ(rptwin::g_busy, 0);
  // a distance element opens, titled by its place; the close ends the wait
  Row(b, 3);
  EXPECT_EQ(QoUiRpContentUnits(b), 1);
  EXPECT_EQ(b->unitsButton.title, "Units:  Section 1, Line 1, UtPos-x");
  // The button passes the scope to the dialog as a pointer packed in its argument. The scope lists
  // the elements whose units are to change, and for an element row that is just the one.
  auto* scope = reinterpret_cast<QoTUiRptUnitScope*>(b->unitsButton.argument);
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->elements->count, 1);
  EXPECT_EQ(scope->fromStylePage, 1);
  EXPECT_EQ(rptwin::g_busy, 1);
  // A call that returned 1 leaves the busy count at 1 until this handler runs. Each opening that
  // succeeds needs one close, or the program would stay marked as busy.
  QoUiRpContentDialogClosed(b);
  EXPECT_EQ(rptwin::g_busy, 0);
  // the options dialog on the element: Scientific (E) with 4 digits, then Fixed Field Width 12
  struct Fmt {
    int32_t kind, notation, digits;
    const char* format;
    int32_t width;  // -1 none
  };
  // Kind 0 with notation 2 and 4 digits builds "%.4E" and leaves the column width unset. Kind 1
  // takes the number as the field width, so 12 gives both "%.12f" and a ColumnWidth of 12. The
  // second round starts from the format that the first one stored.
  for (const Fmt& f : {Fmt{0, 2, 4, "%.4E", -1}, Fmt{1, 0, 12, "%.12f", 12}}) {
    Row(b, 3);
    ASSERT_EQ(QoUiRpContentOptions(b), 1);
    EXPECT_EQ(b->optionsButton.title, "Options:  Section 1, Line 1, UtPos-x");
    // The dialog gets the content page's block as its argument, so its edits reach that page's
    // working copy. The checks below read b->work for this reason; nothing has been applied to the
    // object's style yet.
    rptwin::RunStandalonePage<QoTUiRptOpt>(
        sat, "ReportStyleContentOpt", reinterpret_cast<QoWord>(b), [&](QoTUiRptOpt* o) {
          EXPECT_TRUE(o->formatGroup.state.shown);
          EXPECT_FALSE(o->step.state.shown);
          // no statistics allowed: every box disabled
          for (QoTUiCheck* c : {&o->sumMax, &o->sumMin, &o->sumMean, &o->sumTotal, &o->sumStdDev,
                                &o->sumPctOf, &o->sumPctNot, &o->summaryOnly, &o->sumGlobal})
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
  EXPECT_EQ(rptwin::g_busy, 0);
  // a section's step: a change under 1e-6 s keeps the Granularity, a real one stores it
  QoErr e = 0;
  QoTRptSection* s1 = QoRptStyleGetSection(b->work->Sections, 1, e);
  // The step is an optional value held by pointer. It is created here so that the dialog has a
  // stored 30 to start from and to compare with the typed value.
  s1->Granularity = QoMMemNew<double>(e);
  *s1->Granularity = 30.0;
  // The first pair differs by 0.0000004, which is below the limit, so the stored value must remain
  // exactly 30. The second starts from that 30 and differs by 15, so 45 is stored.
  for (const auto& step : {std::pair{30.0000004, 30.0}, std::pair{45.0, 45.0}}) {
    const double typed = step.first, stored = step.second;
    Row(b, 1);
    QoUiRpContentOptions(b);
    rptwin::RunStandalonePage<QoTUiRptOpt>(sat, "ReportStyleContentOpt",
                                           reinterpret_cast<QoWord>(b), [&](QoTUiRptOpt* o) {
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

// The dynamic display's Output tab: only the text size and the colours; the scripts a style
// names stay as they are through its apply.
TEST_F(RpStyle, TheDynamicDisplayOutputTabSetsOnlySizeAndColours) {
  NewStyle("Ut Dyn Out");
  QoErr e = 0;
  QoTRptPostProc* pp = QoRptStyleGetPostProc(style, 0);
  ASSERT_NE(pp, nullptr);
  // The script is set for destination 0 in the object's record before the page opens. The page
  // hides the script widgets, so the test can tell whether its apply still writes them.
  pp->Use = 1;
  QoUiRpSetText(pp->ScriptName, "/opt/shown.sh");
  {
    // NewStyle saved the file before the script was set. Saving again brings the file and the
    // record to the same state, so a script missing at the end can only have been lost by the
    // page.
    char* dir = QoRptMakeStyleDir("Satellite", 1, e);
    QoTRptStyleRef* ref = QoRptStyleRefNew(dir, "Ut Dyn Out", ".rst", e);
    ExecFirst(sat.c_str(), QO_LOCAL, "SaveRptStyle", reinterpret_cast<QoWord>(ref), e);
    ASSERT_EQ(e, 0u);
    QoRptStyleRefFree(ref, e);
    QoMMemFree(dir, e);
  }
  auto p = Page("Dynamic Display", "Output");
  auto* b = static_cast<QoTUiRpDpy*>(p->ValueBlock());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->textSize.value, 12);
  for (const QoTUiWidgetState* on :
       {&b->textSize.state, &b->defaultColors.state, &b->fgColor.state, &b->bgColor.state})
    EXPECT_TRUE(on->shown);
  for (const QoTUiWidgetState* off :
       {&b->ppLabel.state, &b->destLabel.state, &b->destination.state, &b->useScript.state,
        &b->scriptLabel.state, &b->scriptName.state, &b->scriptButton.state})
    EXPECT_FALSE(off->shown);
  b->textSize.value = 30;
  b->defaultColors.value = 0;
  // Changing the check's value does not run its handler. The handler is called as a click would,
  // before the two colours are chosen, since the colour menus are disabled while the default
  // colours are on.
  QoUiRpDpyDefaultColors(b);
  b->fgColor.selected = 2;
  b->bgColor.selected = 4;
  b->useScript.value = 0;  // hidden: not the user's to change here
  EXPECT_EQ(p->Apply(), 0);
  p->Free();
  QoTRptStyle* back = Reload("Ut Dyn Out");
  // Size and colours are held by pointer and stay null when the file has no such keyword, so they
  // are tested before they are read.
  ASSERT_NE(back->TextPointSize, nullptr);
  EXPECT_EQ(*back->TextPointSize, 30);
  ASSERT_TRUE(back->TextForegroundColor && back->TextBackgroundColor);
  EXPECT_EQ(*back->TextForegroundColor, 2);
  EXPECT_EQ(*back->TextBackgroundColor, 4);
  QoTRptPostProc* kept = QoRptStyleGetPostProc(back, 0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Use, 1);
  EXPECT_STREQ(kept->ScriptName, "/opt/shown.sh");
  QoRptStyleFree(back, e);
}

TEST_F(RpStyle, OutputAndHeaderPagesWriteTheirFields) {
  NewStyle("Ut Out");
  // a script the destination Export Complete names stays as it is
  QoErr e = 0;
  // This destination is not among the four that the page lists, so the user cannot reach it there.
  // The mark is set only in the object's record, after the save in NewStyle, and the first apply
  // has to carry it into the file, where it is read back as destination 5.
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
    EXPECT_EQ(dests, (std::vector<std::string>{"Display", "Printer", "File Save", "File Export"}));
    // a script for File Save, Printer with Use but no script, back to File Save
    b->destination.selected = 2;
    // One set of script widgets serves all the destinations. Changing the destination has to store
    // what is shown for the old one and load the new one, which is why "post.sh" disappears for
    // Printer and returns for File Save.
    QoUiRpDpyDestination(b);
    b->useScript.value = 1;
    QoUiRpDpyUseScript(b);
    b->scriptButton.directory = "/usr/local/bin";
    b->scriptButton.file = "post.sh";
    // The chooser gives directory and file separately. The page shows only "post.sh", while the
    // saved style holds the joined path "/usr/local/bin/post.sh".
    QoUiRpDpyScriptChosen(b);
    b->destination.selected = 1;
    QoUiRpDpyDestination(b);
    EXPECT_EQ(b->scriptName.text, "");
    b->useScript.value = 1;
    // Use is switched on for Printer without naming a script. The table below expects Use 0 for
    // destination 1, so the mark does not last without a script.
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
    // The Header page is opened after the Output page has applied and been freed. Both write the
    // same style, so the reload below also shows that the second save keeps what the first one
    // stored.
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
  ASSERT_NE(back->TextPointSize, nullptr);
  EXPECT_EQ(*back->TextPointSize, 20);
  ASSERT_NE(back->TextForegroundColor, nullptr);
  EXPECT_EQ(*back->TextForegroundColor, 3);
  EXPECT_EQ(*back->TextBackgroundColor, 5);
  struct Pp {
    int32_t dest, use;
    const char* script;
  };
  // Destinations 0 and 3 were not touched, 1 had Use without a script, 2 got the chosen script,
  // and 5 was set in the record and is not listed on the page.
  for (const Pp& c : {Pp{0, 0, nullptr}, Pp{1, 0, nullptr}, Pp{2, 1, "/usr/local/bin/post.sh"},
                      Pp{3, 0, nullptr}, Pp{5, 1, "/opt/keep.sh"}}) {
    QoTRptPostProc* pp = QoRptStyleGetPostProc(back, c.dest);
    ASSERT_NE(pp, nullptr) << c.dest;
    EXPECT_EQ(pp->Use, c.use) << c.dest;
    if (c.script)
      EXPECT_STREQ(pp->ScriptName, c.script);
    else
      EXPECT_TRUE(!pp->ScriptName || !*pp->ScriptName) << c.dest;
  }
  EXPECT_STREQ(back->Title, "A title");
  EXPECT_EQ(back->DescLong, 1);
  QoRptStyleFree(back, e);
  // default colours again and an empty title remove the keywords
  {
    auto p = Page("Report Style", "Output");
    auto* b = static_cast<QoTUiRpDpy*>(p->ValueBlock());
    EXPECT_FALSE(b->defaultColors.value);
    // The handler is not called this time and the colour menus keep their old choices. Apply must
    // go by the check alone and drop both colour keywords.
    b->defaultColors.value = 1;
    EXPECT_EQ(p->Apply(), 0);
    p->Free();
    auto h = Page("Report Style", "Header");
    static_cast<QoTUiRptHdr*>(h->ValueBlock())->title.text.clear();
    EXPECT_EQ(h->Apply(), 0);
    h->Free();
  }
  char* dir = QoRptMakeStyleDir("Satellite", 1, e);
  // The raw text is read to show that the keywords themselves are gone. The blank in the style
  // name becomes an underscore in the file name, so "Ut Out" is found as "Ut_Out.rst".
  const std::string text = Read(std::string(dir) + "/Ut_Out.rst");
  QoMMemFree(dir, e);
  EXPECT_EQ(text.find("TextForegroundColor"), std::string::npos);
  // The tab after "Title" ends the keyword, so a longer keyword that merely begins with Title does
  // not match.
  EXPECT_EQ(text.find("Title\t"), std::string::npos) << text.substr(0, 400);
}

TEST_F(RpStyle, GraphLayoutShowsByKindAndStoresRotationValue) {
  struct Case {
    const char* tab;
    bool duration, pointLabels;
  };
  // The Layout page shares its value block with the report's Header page and shows other parts of
  // it depending on the tab. The style is made anew in each round, so the second tab does not
  // start from the values the first one saved.
  for (const Case& c : {Case{"Graph Style", false, true}, Case{"Strip Chart Style", true, false}}) {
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
    b->numTick.value = 20;
    // The stored rotation is not the index in the list: the third choice, index 2, is saved as 3.
    // Writing the index straight into the style would select a different angle.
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
  // NewStyle is left out on purpose: the record gets a name, but no file of that name is saved by
  // the test, so the page finds the style missing from the list when it applies.
  QoRptStyleClear(style, e);
  QoUiRpSetText(style->Name, "Ut Gone");
  auto p = Page("Report Style", "Header");
  auto* b = static_cast<QoTUiRptHdr*>(p->ValueBlock());
  b->title.text = "kept";
  ui.boxes.clear();
  EXPECT_TRUE(p->Verify());
  EXPECT_EQ(p->Apply(), 0);
  p->Free();
  // Exactly one message may come from verify and apply together. It has to say why the style was
  // saved again and name the folder that it went to.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].find("was not in the style list"), std::string::npos) << ui.boxes[0];
  EXPECT_NE(ui.boxes[0].find(userStyles), std::string::npos) << ui.boxes[0];
  QoTRptStyle* back = Reload("Ut Gone");
  EXPECT_STREQ(back->Title, "kept");
  QoRptStyleFree(back, e);
}

TEST_F(RpStyle, HelpKeywordsOfTheReportPagesAndTools) {
  struct Case {
    const char* msg;
    const char* keyword;
  };
  // The message is "UiHelp" followed by the tab and page names run together, with the blanks
  // inside the tab name kept: "Report Style" and "Output" give "UiHelpReport StyleOutput". Several
  // messages may lead to the same keyword.
  for (const Case& c :
       {Case{"UiHelpPyx Dynamic Display Tool", "Dynamic_Display_Reports"},
        Case{"UiHelpReportDynText", "Dynamic_Display_Reports"},
        Case{"UiHelpPyx Strip Chart Tool", "Strip_Charts"},
        Case{"UiHelpReportDynGrph", "Strip_Charts"},
        Case{"UiHelpPyx Graph Tool", "Graph_Tool"},
        Case{"UiHelpGraphCreateData", "Graph_Tool"},
        Case{"UiHelpPyx Report Tool", "Report_Tool"},
        Case{"UiHelpReportCreateData", "Report_Tool"},
        Case{"UiHelpGraphDataEditAttributes", "Defining_Graph_Attributes"},
        Case{"UiHelpReport Style", "Report_Properties"},
        Case{"UiHelpReportStyleContentUnit", "Setting_Report_and_Graph_Units"},
        Case{"UiHelpDynamic DisplayContent", "Dynamic_Display_Properties"},
        Case{"UiHelpReportStyleContentOpt", "Options_Button"},
        Case{"UiHelpGraphStyleContentOpt", "Options_Button"},
        Case{"UiHelpReport StyleOutput", "Report_Output_Settings"},
        Case{"UiHelpDynamic DisplayOutput", "Report_Output_Settings"},
        Case{"UiHelpReport StyleHeader", "Report_Header"},
        Case{"UiHelpGraph StyleLayout", "Graph_Layout"},
        Case{"UiHelpStrip Chart StyleLayout", "Strip_Chart_Layout"},
        Case{"UiHelpReportCreateCustom", "Changing_Time_Periods_for_Reports_Graphs"}}) {
    // The error starts as 1, so the check for 0 passes only if the call really set it.
    QoErr e = 1;
    auto* k = reinterpret_cast<const char*>(ExecFirst(sat.c_str(), QO_LOCAL, c.msg, 0, e));
    EXPECT_EQ(e, 0u) << c.msg;
    ASSERT_NE(k, nullptr) << c.msg;
    EXPECT_STREQ(k, c.keyword) << c.msg;
  }
}

// ---- the graph and strip-chart Content page
// Satellite providers for graphs: angles over time (one element kept off graphs by its
// mark), pass intervals in a group, and a provider for reports only; a facility offers
// azimuths so that two classes can be selected.
QoWord RpGDefAnglesSvc(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Hidden has the same values as Azimuth, so when a graph tree shows Azimuth but not Hidden, only
  // the mark set below can be the reason.
  static const QoTRpElemDef d[] = {{"Time", 1, 2, 0},
                                   {"Azimuth", 0, 3, 0},
                                   {"Latitude", 0, 19, 0},
                                   {"Range", 0, 0, 0},
                                   {"Hidden", 0, 3, 0}};
  QoWord a = RpStyleDescribe(arg, d, 5);
  // Index 4 is Hidden, the last entry of the table above; the number must change if entries are
  // added before it. For a data request there is no description and the result is 0, so it is
  // tested first.
  if (a) QoUiRpAt<QoTRpDataElem>(reinterpret_cast<QoTRpDataResult*>(a)->list, 4)->last = 0x10;
  return a;
}
QoWord RpGDefPassSvc(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // The request check is repeated here because the shared helper cannot pass a group. With the
  // group, the elements get three-part names such as "UtPasses-Pass-Stop".
  auto* r = reinterpret_cast<QoTRpDataRequest*>(arg);
  if (!r || r->wantData) return 0;
  static const QoTRpElemDef d[] = {{"Start", 0, 2, 0}, {"Stop", 0, 2, 0}};
  static const char* const g[] = {"Pass"};
  QoErr e = 0;
  return reinterpret_cast<QoWord>(qorp::Describe(d, 2, g, 1, e));
}
QoWord RpGDefRepSvc(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  static const QoTRpElemDef d[] = {{"Time", 1, 2, 0}, {"Elevation", 0, 3, 0}};
  return RpStyleDescribe(arg, d, 2);
}

// Adds graph providers and a facility to the report fixture. The providers of the base stay
// registered, so UtPos, UtEvents and UtTag appear in these trees too where the graph type allows
// them.
class RpGDef : public RpStyle {
 protected:
  void SetUp() override {
    RpStyle::SetUp();
    if (HasFatalFailure()) return;
    static const QoTMethod kSvc[] = {{"UtAngSvc", RpGDefAnglesSvc, 0},
                                     {"UtPassSvc", RpGDefPassSvc, 0},
                                     {"UtRepSvc", RpGDefRepSvc, 0}};
    QoErr e = 0;
    QoUtAddClassMethods("Satellite", kSvc, 3, e);
    ASSERT_EQ(e, 0u);
    QoRpDataRegAddService("Satellite", "UtAngles", "UtAngSvc", QO_RP_TIME_SAMPLED, e);
    QoRpDataRegAddService("Satellite", "UtPasses", "UtPassSvc", QO_RP_INTERVALS, e);
    QoRpDataRegAddService("Satellite", "UtRepOnly", "UtRepSvc",
                          QO_RP_TIME_SAMPLED | QO_RP_REPORTS_ONLY, e);
    // Methods are registered per class, so the facility needs its own busy handlers. Without them
    // the busy count would not follow what pages do on a facility.
    static const QoTMethod kBusy[] = {{"SetBusy", rptwin::BusyH, 0},
                                      {"SetNotBusy", rptwin::NotBusyH, 0}};
    QoUtAddClassMethods("Facility", kBusy, 2, e);
    QoUtCreateInst((std::string(cattest::kSc) + "/Facility").c_str(), "fac", e);
    ASSERT_EQ(e, 0u);
    fac = std::string(cattest::kSc) + "/Facility/fac";
  }
  std::string fac;
  // The facility's angles over time.
  void FacilityAngles() {
    // Uses the satellite's service under a second class, so both classes offer an Azimuth. This is
    // separate from SetUp because the Time XY test needs a facility that has no "Time" anywhere.
    static const QoTMethod kSvc[] = {{"UtAngSvc", RpGDefAnglesSvc, 0}};
    QoErr e = 0;
    QoUtAddClassMethods("Facility", kSvc, 1, e);
    QoRpDataRegAddService("Facility", "UtFacAngles", "UtAngSvc", QO_RP_TIME_SAMPLED, e);
    ASSERT_EQ(e, 0u);
  }

  std::unique_ptr<CQoPropertyPage> GraphPage(const char* tab,
                                             std::vector<std::string> objects = {}) {
    if (objects.empty()) objects = {sat};
    QoTUiPageDesc d;
    d.tab = tab;
    d.page = "Content";
    d.flags = QO_UI_PAGE_ONE_RECORD;  // the sheet's pages edit the first object's style
    return rptwin::LaidOutPage(d, objects);
  }
  static QoTUiRpGDef* G(CQoPropertyPage& p) { return static_cast<QoTUiRpGDef*>(p.ValueBlock()); }
  // The shown tree rows, without indentation.
  static std::vector<std::string> Shown(const QoTUiRpGDef* b) {
    std::vector<std::string> r;
    // The text comes from the node and not from the row's column, because the column may also
    // carry an indentation or a class name such as "UtFacAngles (Facility)".
    for (const auto& x : b->providerTree.rows)
      r.push_back(b->tree.nodes[static_cast<size_t>(x.user)].text);
    return r;
  }
  // Selects shown tree rows: element names under the provider (the provider itself with none).
  static void PickG(QoTUiRpGDef* b, const std::string& provider,
                    const std::vector<std::string>& names) {
    SelectInTree(b, provider, names);
    QoUiRpGDefTreeSelected(b);
  }
  // Rows count from 1, and a smaller number clears the selection. The flags have to be set before
  // the handler runs, and fn must be the handler of the same list: x, y and y2 each have their
  // own.
  static void SelectRow(QoTUiList& l, int32_t row, QoTUiChangeFn fn, QoTUiRpGDef* b) {
    for (auto& r : l.rows) r.selected = 0;
    if (row >= 1) l.rows[static_cast<size_t>(row - 1)].selected = 1;
    fn(b);
  }
  // A graph style is always addressed as two sections of two lines here: (1, 1) is x, (1, 2) is y
  // and (2, 2) is y2. Line (2, 1) receives a copy of x on apply, so x is read from (1, 1) in the
  // working copy.
  static QoTRptLine* LineOf(QoTRptStyle* w, int32_t s, int32_t l) {
    QoErr e = 0;
    return QoRptStyleGetLine(w->Sections, s, l, e);
  }
  // A missing line gives -1, so it cannot be mistaken for an axis that exists and is empty (0).
  static int32_t N(QoTRptStyle* w, int32_t s, int32_t l) {
    QoTRptLine* ln = LineOf(w, s, l);
    return ln ? QoUiRpCount(ln->Elements) : -1;
  }
};

TEST_F(RpGDef, TypesAndTheTreeEachServes) {
  NewStyle("Ut Types", QO_UI_GRAPH_XY);
  auto p = GraphPage("Graph Style");
  QoTUiRpGDef* b = G(*p);
  ASSERT_NE(b, nullptr);
  std::vector<std::string> items;
  for (const auto& it : b->type.items) items.push_back(it.text);
  EXPECT_EQ(items, (std::vector<std::string>{"Time XY", "XY", "Interval", "Polar", "Polar90"}));
  EXPECT_EQ(b->type.selected, 1);
  // two sections of two lines in the working copy
  EXPECT_EQ(QoUiRpCount(b->work->Sections), 2);
  EXPECT_EQ((std::vector<int32_t>{N(b->work, 1, 1), N(b->work, 1, 2), N(b->work, 2, 1),
                                  N(b->work, 2, 2)}),
            (std::vector<int32_t>{0, 0, 0, 0}));
  // The rows are read again at each call, since a change of type changes which nodes the tree
  // shows.
  auto has = [&](const std::string& t) {
    const auto v = Shown(b);
    return std::find(v.begin(), v.end(), t) != v.end();
  };
  struct Case {
    int32_t type;
    const char* x;
    const char* y;
    std::vector<std::string> in, out;
    bool logs;
  };
  const Case cases[] = {
      {QO_UI_GRAPH_XY,
       "x",
       "y",
       {"UtPos", "UtAngles", "Range", "Azimuth", "Time"},
       {"UtPasses", "UtRepOnly", "Hidden"},
       true},
      {QO_UI_GRAPH_TIMEXY,
       "x",
       "y",
       {"UtPos", "UtAngles", "Range"},
       {"UtPasses", "UtRepOnly", "Hidden"},
       true},
      {QO_UI_GRAPH_INTERVAL,
       "x",
       "y",
       {"UtPasses", "UtEvents", "Pass", "Start", "Stop"},
       {"UtPos", "UtAngles"},
       false},
      // polar: only angle, latitude and longitude elements and the providers that have them
      {QO_UI_GRAPH_POLAR,
       "r",
       "Theta",
       {"UtAngles", "Azimuth", "Latitude"},
       {"UtPos", "Range", "Time", "Hidden"},
       false},
      {QO_UI_GRAPH_POLAR90,
       "r",
       "Theta",
       {"UtAngles", "Azimuth"},
       {"UtPos", "UtPasses", "Range"},
       false},
  };
  for (const Case& c : cases) {
    // The types are switched on the same open page, one after the other, so each case also checks
    // that nothing of the previous type stays behind in the labels, buttons and tree.
    QoUiRpGDefSetType(b, c.type);
    EXPECT_EQ(b->work->StyleType, c.type);
    EXPECT_EQ(b->xLabel.text, c.x) << c.type;
    EXPECT_EQ(b->yLabel.text, c.y) << c.type;
    for (const auto& n : c.in) EXPECT_TRUE(has(n)) << c.type << " " << n;
    for (const auto& n : c.out) EXPECT_FALSE(has(n)) << c.type << " " << n;
    EXPECT_EQ(!b->yLog.state.disabled, c.logs) << c.type;
    const bool polar = c.type == QO_UI_GRAPH_POLAR || c.type == QO_UI_GRAPH_POLAR90;
    EXPECT_EQ(b->y2List.state.disabled != 0, polar) << c.type;
    EXPECT_EQ(b->y2Title.state.disabled != 0, polar) << c.type;
    // only Time XY selects a node: the first time, which it put on x
    std::vector<std::string> selected;
    for (const auto& r : b->providerTree.rows)
      if (r.selected) selected.push_back(b->tree.nodes[static_cast<size_t>(r.user)].text);
    EXPECT_EQ(selected, c.type == QO_UI_GRAPH_TIMEXY ? std::vector<std::string>{"Time"}
                                                     : std::vector<std::string>{})
        << c.type;
  }
  p->Free();
}

TEST_F(RpGDef, TimeXYTakesTimeAsXOrAsksForAType) {
  // a class whose providers offer "Time": it goes on x by itself
  NewStyle("Ut Time", QO_UI_GRAPH_TIMEXY);
  {
    auto p = GraphPage("Graph Style");
    QoTUiRpGDef* b = G(*p);
    ASSERT_NE(b, nullptr);
    // Nobody has added anything yet: opening the page on a Time XY style already puts the time
    // element on x in the working copy, marked as the independent variable.
    ASSERT_EQ(N(b->work, 1, 1), 1);
    QoTRptElement* x = QoUiRpAt<QoTRptElement>(LineOf(b->work, 1, 1)->Elements, 0);
    EXPECT_STREQ(x->Name, "Time");
    EXPECT_EQ(x->IsIndepVar, 1);
    EXPECT_EQ(Rows(b->xList), (std::vector<std::string>{"Time"}));
    EXPECT_FALSE(b->providerTree.state.disabled);
    // the x row of a Time XY graph is not removed
    SelectRow(b->xList, 1, QoUiRpGDefXSelected, b);
    EXPECT_TRUE(b->xRemove.state.disabled);
    EXPECT_TRUE(b->optionsButton.state.disabled);
    // The handler is called although its button is disabled. It has to refuse by itself, because a
    // Time XY graph must keep its time on x.
    QoUiRpGDefXRemove(b);
    EXPECT_EQ(N(b->work, 1, 1), 1);
    p->Free();
  }
  // only the facility: no "Time" anywhere in its tree
  static const QoTMethod kNoTime[] = {{"UtPassSvc", RpGDefPassSvc, 0}};
  QoErr e = 0;
  QoUtAddClassMethods("Facility", kNoTime, 1, e);
  QoRpDataRegAddService("Facility", "UtFacPass", "UtPassSvc", QO_RP_INTERVALS, e);
  // the facility's shipped providers muted (the tree skips a provider without a service):
  // only the pass intervals are left, and no "Time"
  auto* reg =
      reinterpret_cast<QoTList*>(ExecFirst(fac.c_str(), QO_UPLOCAL, "AppDataRegistry", 0, e));
  for (int32_t i = 0; i < QoUiRpCount(reg); ++i) {
    auto* c = QoUiRpAt<QoTRpDataClass>(reg, i);
    // Only the providers of the class Facility are muted; entries for other classes in the
    // registry are left alone.
    if (!c->name || std::string(c->name) != "Facility") continue;
    for (int32_t k = 0; k < QoUiRpCount(c->providers); ++k) {
      auto* pr = QoUiRpAt<QoTRpDataProvider>(c->providers, k);
      // The service name is emptied in place. The test's own provider is spared by its service
      // name, and one without a service is passed over.
      if (pr->service && std::string(pr->service) != "UtPassSvc") pr->service[0] = 0;
    }
  }
  {
    // the facility's own style, listed in its user folder
    auto* fs =
        reinterpret_cast<QoTRptStyle*>(ExecFirst(fac.c_str(), QO_LOCAL, "SaveRptStyle", 0, e));
    ASSERT_NE(fs, nullptr);
    // NewStyle works on the satellite's record, so the facility's style is named and saved by hand
    // with the same steps.
    QoUiRpSetText(fs->Name, "Ut NoTime");
    fs->StyleType = QO_UI_GRAPH_TIMEXY;
    char* dir = QoRptMakeStyleDir("Facility", 1, e);
    QoTRptStyleRef* ref = QoRptStyleRefNew(dir, "Ut NoTime", ".rsg", e);
    ExecFirst(fac.c_str(), QO_LOCAL, "SaveRptStyle", reinterpret_cast<QoWord>(ref), e);
    ASSERT_EQ(e, 0u);
    QoRptStyleRefFree(ref, e);
    QoMMemFree(dir, e);
  }
  {
    auto p = GraphPage("Graph Style", {fac});
    QoTUiRpGDef* b = G(*p);
    ASSERT_NE(b, nullptr);
    // A Time XY graph cannot exist without a time, so the page adds a sixth item as a prompt and
    // selects it (index 5). Until a real type is chosen the tree and the adds stay closed.
    ASSERT_EQ(b->type.items.size(), 6u);
    EXPECT_EQ(b->type.items.back().text, "Select Type");
    EXPECT_EQ(b->type.selected, 5);
    EXPECT_TRUE(b->providerTree.state.disabled);
    EXPECT_EQ(N(b->work, 1, 1), 0);
    EXPECT_TRUE(b->yAdd.state.disabled);
    // "Select Type" passes verify
    EXPECT_TRUE(p->Verify());
    // choosing a type drops the item and opens the tree
    b->type.selected = 2;
    QoUiRpGDefType(b);
    EXPECT_EQ(b->type.items.size(), 5u);
    EXPECT_FALSE(b->providerTree.state.disabled);
    EXPECT_EQ(b->work->StyleType, QO_UI_GRAPH_INTERVAL);
    EXPECT_EQ(b->xTitle.text, "Time");
    p->Free();
  }
}

TEST_F(RpGDef, AddsRefusalsIntervalPairsAndRemoves) {
  NewStyle("Ut Axes", QO_UI_GRAPH_XY);
  // The facility's provider has to be registered before the page opens, because the tree is built
  // from the providers known at that time.
  FacilityAngles();
  auto p = GraphPage("Graph Style", {sat, fac});
  QoTUiRpGDef* b = G(*p);
  ASSERT_NE(b, nullptr);
  // the provider nodes carry their class when two classes are selected
  bool facNode = false;
  for (const auto& r : b->providerTree.rows)
    facNode = facNode || r.columns[0] == "UtFacAngles (Facility)";
  EXPECT_TRUE(facNode);
  // x: an element node only, one at a time
  PickG(b, "UtAngles", {});
  EXPECT_TRUE(b->xAdd.state.disabled);
  // With two elements selected the refusal comes from the Add handler as a message, and the axis
  // stays empty.
  PickG(b, "UtAngles", {"Range", "Azimuth"});
  ui.boxes.clear();
  QoUiRpGDefXAdd(b);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"There can only be one|independent variable!"}));
  EXPECT_EQ(N(b->work, 1, 1), 0);
  PickG(b, "UtAngles", {"Range"});
  EXPECT_FALSE(b->xAdd.state.disabled);
  // An axis x holds one element. After this add its button closes, even though an element node is
  // still selected.
  QoUiRpGDefXAdd(b);
  EXPECT_EQ(Rows(b->xList), (std::vector<std::string>{"UtAngles-Range"}));
  EXPECT_EQ(b->xTitle.text, "Range");
  EXPECT_TRUE(b->xAdd.state.disabled);
  EXPECT_EQ(QoUiRpAt<QoTRptElement>(LineOf(b->work, 1, 1)->Elements, 0)->IsIndepVar, 1);
  // y from two classes at once is refused and changes nothing
  for (auto& r : b->providerTree.rows) {
    const QoTUiRpTreeNode& n = b->tree.nodes[static_cast<size_t>(r.user)];
    r.selected = n.kind == 2 && n.text == "Azimuth";
  }
  QoUiRpGDefTreeSelected(b);
  ui.boxes.clear();
  QoUiRpGDefYAdd(b);
  EXPECT_EQ(ui.boxes,
            (std::vector<std::string>{"There can only be data|from one class per axis."}));
  EXPECT_EQ(N(b->work, 1, 2), 0);
  EXPECT_EQ(rptwin::g_busy, 0);
  // y from the satellite: line style 2, width 2, colours from the default cycle
  PickG(b, "UtAngles", {"Azimuth", "Latitude"});
  QoUiRpGDefYAdd(b);
  EXPECT_EQ(rptwin::g_busy, 0);
  ASSERT_EQ(N(b->work, 1, 2), 2);
  std::vector<int32_t> colours;
  for (int32_t k = 0; k < 2; ++k) {
    QoTRptElement* el = QoUiRpAt<QoTRptElement>(LineOf(b->work, 1, 2)->Elements, k);
    EXPECT_EQ((std::vector<int32_t>{el->LineStyle, el->LineWidth, el->PointStyle, el->PointSize,
                                    el->NameInTitle, el->IsIndepVar}),
              (std::vector<int32_t>{2, 2, 1, 4, 1, 0}));
    colours.push_back(el->LineColor);
    colours.push_back(el->PointColor);
  }
  // four successive colours of the cycle: the next one follows them
  const int32_t next = QoGxNextDefaultColor();
  EXPECT_NE(colours[0], colours[1]);
  EXPECT_NE(colours[3], next);
  EXPECT_EQ(Rows(b->yList), (std::vector<std::string>{"UtAngles-Azimuth", "UtAngles-Latitude"}));
  EXPECT_EQ(b->yList.current, 2);
  QoErr e = 0;
  // This pointer is used again at the end of the test. That relies on the type change below
  // emptying the section and not replacing it.
  QoTRptSection* s1 = QoRptStyleGetSection(b->work->Sections, 1, e);
  EXPECT_STREQ(s1->ClassName, "Satellite");
  EXPECT_EQ(s1->PropMask, QO_RP_TIME_SAMPLED);
  // y selected: its remove and both dialogs; the facility's node cannot go on this y axis
  SelectRow(b->yList, 1, QoUiRpGDefYSelected, b);
  EXPECT_FALSE(b->yRemove.state.disabled);
  EXPECT_TRUE(b->xRemove.state.disabled);
  EXPECT_FALSE(b->unitsButton.state.disabled);
  EXPECT_FALSE(b->optionsButton.state.disabled);
  // The class rule holds per section: y belongs to the satellite by now, while section 2 has no
  // class yet, so the same node is refused on y and accepted on y2. With y closed to it, the tree
  // has no double-click action either.
  PickG(b, "UtFacAngles", {"Azimuth"});
  EXPECT_TRUE(b->yAdd.state.disabled);
  EXPECT_FALSE(b->y2Add.state.disabled);
  EXPECT_EQ(b->providerTree.doubleClick, nullptr);
  // the facility on y2
  QoUiRpGDefY2Add(b);
  ASSERT_EQ(N(b->work, 2, 2), 1);
  EXPECT_STREQ(QoRptStyleGetSection(b->work->Sections, 2, e)->ClassName, "Facility");
  // verify passes; apply copies x into section 2 and keeps the titles and log checks
  b->yTitle.text = "Angles";
  b->y2Title.text = "";
  b->yLog.value = 1;
  {
    // A hand-made page record carries the block to the verify method, whose name is "UiVerify"
    // with the tab and page names behind it. Null means no complaint; otherwise the message lines
    // are printed with the failure.
    QoTUiPageRec rec{0, b, 0, 0, 0};
    auto* m = reinterpret_cast<const QoTUiMsgLines*>(ExecFirst(
        sat.c_str(), QO_LOCAL, "UiVerifyGraph StyleContent", reinterpret_cast<QoWord>(&rec), e));
    EXPECT_EQ(m, nullptr) << (m && !m->lines.empty() ? m->lines[0] + " " + m->lines.back() : "");
  }
  EXPECT_TRUE(p->Verify());
  EXPECT_EQ(p->Apply(), 0);
  {
    QoTRptStyle* back = Reload("Ut Axes", 1);
    EXPECT_EQ(back->StyleType, QO_UI_GRAPH_XY);
    EXPECT_EQ(back->YLog10, 1);
    EXPECT_EQ(back->Y2Log10, 0);
    // Only y2 was filled by the user in section 2. The x element and its title there come from the
    // copy made on apply.
    ASSERT_EQ(N(back, 2, 1), 1);
    EXPECT_STREQ(QoUiRpAt<QoTRptElement>(LineOf(back, 2, 1)->Elements, 0)->Name, "UtAngles-Range");
    EXPECT_STREQ(LineOf(back, 2, 1)->Title, "Range");
    EXPECT_STREQ(LineOf(back, 1, 2)->Title, "Angles");
    EXPECT_EQ(LineOf(back, 2, 2)->Title, nullptr);
    EXPECT_EQ(N(back, 1, 2), 2);
    QoRptStyleFree(back, e);
  }
  // removing y2's only element frees its section for any class
  SelectRow(b->y2List, 1, QoUiRpGDefY2Selected, b);
  // The three lists share one selection for the buttons: with y2 chosen, the remove button of y
  // has to close.
  EXPECT_TRUE(b->yRemove.state.disabled);
  QoUiRpGDefY2Remove(b);
  EXPECT_EQ(N(b->work, 2, 2), 0);
  EXPECT_EQ(QoRptStyleGetSection(b->work->Sections, 2, e)->PropMask, 0u);
  EXPECT_EQ(QoRptStyleGetSection(b->work->Sections, 2, e)->ClassName, nullptr);
  EXPECT_TRUE(b->unitsButton.state.disabled);
  EXPECT_TRUE(b->optionsButton.state.disabled);
  // x removed: its add opens again for a selected element node
  PickG(b, "UtAngles", {"Range"});
  SelectRow(b->xList, 1, QoUiRpGDefXSelected, b);
  EXPECT_FALSE(b->xRemove.state.disabled);
  EXPECT_TRUE(b->optionsButton.state.disabled);
  QoUiRpGDefXRemove(b);
  EXPECT_EQ(N(b->work, 1, 1), 0);
  EXPECT_FALSE(b->xAdd.state.disabled);
  // a type change empties every axis and title
  QoUiRpGDefSetType(b, QO_UI_GRAPH_INTERVAL);
  EXPECT_EQ((std::vector<int32_t>{N(b->work, 1, 1), N(b->work, 1, 2), N(b->work, 2, 2)}),
            (std::vector<int32_t>{0, 0, 0}));
  EXPECT_TRUE(b->yList.rows.empty());
  EXPECT_EQ(b->xTitle.text, "Time");
  EXPECT_EQ(b->yTitle.text, "");
  EXPECT_EQ(b->yLog.value, 0);
  EXPECT_TRUE(b->yLog.state.disabled);
  // Interval: one row per pair, its text cut at the last "-"; titled by the group
  PickG(b, "UtPasses", {});
  QoUiRpGDefYAdd(b);
  ASSERT_EQ(N(b->work, 1, 2), 2);
  EXPECT_EQ(Rows(b->yList), (std::vector<std::string>{"UtPasses-Pass"}));
  QoTRptElement* start = QoUiRpAt<QoTRptElement>(LineOf(b->work, 1, 2)->Elements, 0);
  QoTRptElement* stop = QoUiRpAt<QoTRptElement>(LineOf(b->work, 1, 2)->Elements, 1);
  EXPECT_EQ((std::vector<int32_t>{start->LineStyle, start->LineWidth, start->PointStyle,
                                  start->PointSize}),
            (std::vector<int32_t>{2, 2, 7, 10}));
  // An interval uses one colour for its line and its points, unlike the y elements above, which
  // took two each.
  EXPECT_EQ(start->LineColor, start->PointColor);
  EXPECT_STREQ(start->Title, "Pass");
  EXPECT_STREQ(stop->Name, "UtPasses-Pass-Stop");
  // no units on an interval's row; removing the row removes both elements
  SelectRow(b->yList, 1, QoUiRpGDefYSelected, b);
  EXPECT_TRUE(b->unitsButton.state.disabled);
  EXPECT_FALSE(b->optionsButton.state.disabled);
  // Row 1 stands for elements 1 and 2 of the line, so this one removal takes the count from 2 to 0
  // and also resets the section's data kind.
  QoUiRpGDefYRemove(b);
  EXPECT_EQ(N(b->work, 1, 2), 0);
  EXPECT_EQ(s1->PropMask, 0u);
  p->Free();
}

TEST_F(RpGDef, VerifyMessagesByType) {
  struct Case {
    int32_t type;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {QO_UI_GRAPH_TIMEXY, {"There must be at least one", "Y/Y2 element in the style."}},
      {QO_UI_GRAPH_INTERVAL, {"There must be at least one", "Y/Y2 element in the style."}},
      {QO_UI_GRAPH_XY,
       {"There must be one X element and at", "least one Y/Y2 element in the style."}},
      {QO_UI_GRAPH_POLAR,
       {"There must be one r element and at", "least one Theta element in the style."}},
      {QO_UI_GRAPH_POLAR90,
       {"There must be one r element and at", "least one Theta element in the style."}},
  };
  NewStyle("Ut Verify", QO_UI_GRAPH_XY);
  auto p = GraphPage("Graph Style");
  QoTUiRpGDef* b = G(*p);
  ASSERT_NE(b, nullptr);
  for (const Case& c : cases) {
    // Changing the type empties the axes, so each case verifies a style without user data. For
    // Time XY the x element is already there, which is why its message asks only for Y or Y2.
    QoUiRpGDefSetType(b, c.type);
    QoErr e = 0;
    QoTUiPageRec rec{0, b, 0, 0, 0};
    auto* m = reinterpret_cast<const QoTUiMsgLines*>(ExecFirst(
        sat.c_str(), QO_LOCAL, "UiVerifyGraph StyleContent", reinterpret_cast<QoWord>(&rec), e));
    ASSERT_NE(m, nullptr) << c.type;
    EXPECT_EQ(m->lines, c.lines) << c.type;
  }
  // XY with y but without x still fails; with both it passes
  QoUiRpGDefSetType(b, QO_UI_GRAPH_XY);
  PickG(b, "UtAngles", {"Azimuth"});
  QoUiRpGDefYAdd(b);
  EXPECT_FALSE(p->Verify());
  // This selection replaces the one of Azimuth, so x gets Range while Azimuth stays on y. Verify
  // then passes without any message to answer.
  PickG(b, "UtAngles", {"Range"});
  QoUiRpGDefXAdd(b);
  EXPECT_TRUE(p->Verify());
  p->Free();
}

TEST_F(RpGDef, PolarStylesCloseY2AndFixTheirUnits) {
  NewStyle("Ut Polar", QO_UI_GRAPH_POLAR);
  auto p = GraphPage("Graph Style");
  QoTUiRpGDef* b = G(*p);
  ASSERT_NE(b, nullptr);
  // opened as polar: the y2 axis is closed as after a switch
  for (const QoTUiWidgetState* s : {&b->y2Label.state, &b->y2Title.state, &b->y2List.state,
                                    &b->y2Add.state, &b->y2Remove.state, &b->y2Log.state})
    EXPECT_TRUE(s->disabled);
  PickG(b, "UtAngles", {"Azimuth"});
  EXPECT_TRUE(b->y2Add.state.disabled);
  // As with the disabled remove of x above, the handler is called directly: y2 must stay empty on
  // a polar graph even if the button does not stop the call.
  QoUiRpGDefY2Add(b);
  EXPECT_EQ(N(b->work, 2, 2), 0);
  // Azimuth is still selected in the tree from the refused y2 add, and now goes to the r axis,
  // which a polar graph keeps in the x list.
  QoUiRpGDefXAdd(b);
  PickG(b, "UtAngles", {"Latitude"});
  QoUiRpGDefYAdd(b);
  EXPECT_EQ(Rows(b->xList), (std::vector<std::string>{"UtAngles-Azimuth"}));
  SelectRow(b->yList, 1, QoUiRpGDefYSelected, b);
  ui.boxes.clear();
  // Latitude does have a unit, but a polar graph fixes it to degrees. The call therefore tells the
  // user, returns 0 and ends its wait without a dialog.
  EXPECT_EQ(QoUiRpGDefUnits(b), 0);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{
                          "UtAngles-Latitude unit type is|fixed to degrees for this graph type."}));
  EXPECT_EQ(rptwin::g_busy, 0);
  p->Free();
}

TEST_F(RpGDef, UnitsAndOptionsEndTheirWait) {
  NewStyle("Ut GUnits", QO_UI_GRAPH_XY);
  auto p = GraphPage("Graph Style");
  QoTUiRpGDef* b = G(*p);
  ASSERT_NE(b, nullptr);
  PickG(b, "UtAngles", {"Azimuth"});
  QoUiRpGDefYAdd(b);
  SelectRow(b->yList, 1, QoUiRpGDefYSelected, b);
  // As on the Content page, 1 means that the dialog opens and the wait lasts until the close
  // handler runs.
  ASSERT_EQ(QoUiRpGDefUnits(b), 1);
  EXPECT_EQ(b->unitsButton.title, "Units:  UtAngles-Azimuth");
  auto* scope = reinterpret_cast<QoTUiRptUnitScope*>(b->unitsButton.argument);
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->elements->count, 1);
  EXPECT_NE(scope, QoUiRpStyleUnitScope());  // a scope of its own
  EXPECT_EQ(rptwin::g_busy, 1);
  QoUiRpGDefDialogClosed(b);
  EXPECT_EQ(rptwin::g_busy, 0);
  // the options dialog edits the element itself
  ASSERT_EQ(QoUiRpGDefOptions(b), 1);
  EXPECT_EQ(b->optionsButton.title, "Options:  UtAngles-Azimuth");
  EXPECT_EQ(rptwin::g_busy, 1);
  // The argument comes from the button, as the options call set it, and not from the page block as
  // on the Content page.
  rptwin::RunStandalonePage<QoTUiRpGraphOptPage>(
      sat, "GraphStyleContentOpt", b->optionsButton.argument, [](QoTUiRpGraphOptPage* o) {
        o->title.text = "Az";
        return true;
      });
  QoUiRpGDefDialogClosed(b);
  EXPECT_EQ(rptwin::g_busy, 0);
  EXPECT_STREQ(QoUiRpAt<QoTRptElement>(LineOf(b->work, 1, 2)->Elements, 0)->Title, "Az");
  // a unitless element: told, nothing opens, no wait left behind
  PickG(b, "UtTag", {"Tag"});
  QoUiRpGDefYAdd(b);
  ASSERT_EQ(Rows(b->yList), (std::vector<std::string>{"UtAngles-Azimuth", "UtTag-Tag"}));
  SelectRow(b->yList, 2, QoUiRpGDefYSelected, b);
  ui.boxes.clear();
  EXPECT_EQ(QoUiRpGDefUnits(b), 0);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"UtTag-Tag|is unitless."}));
  EXPECT_EQ(rptwin::g_busy, 0);
  p->Free();
}

TEST_F(RpGDef, StripChartsListTimeStylesAndAnUnlistedOneIsSavedAndTold) {
  // a strip chart of a Time XY style keeps its type
  NewStyle("Ut Strip", QO_UI_GRAPH_TIMEXY);
  {
    auto p = GraphPage("Strip Chart Style");
    QoTUiRpGDef* b = G(*p);
    ASSERT_NE(b, nullptr);
    // The tab name alone makes the page a strip chart. The type menu is closed there, so the style
    // keeps the type it came with.
    EXPECT_EQ(b->stripMode, 1);
    EXPECT_TRUE(b->type.state.disabled);
    PickG(b, "UtAngles", {"Azimuth"});
    QoUiRpGDefYAdd(b);
    ui.boxes.clear();
    EXPECT_TRUE(p->Verify());
    EXPECT_EQ(p->Apply(), 0);
    p->Free();
    QoTRptStyle* back = Reload("Ut Strip", 1);
    EXPECT_EQ(N(back, 1, 2), 1);
    // The x element in the file is the time that the page placed by itself; the test only added
    // Azimuth to y.
    EXPECT_EQ(N(back, 1, 1), 1);
    QoErr e = 0;
    QoRptStyleFree(back, e);
  }
  // a graph style whose file went away is saved into the user's folder, and the user told
  QoErr e = 0;
  QoRptStyleClear(style, e);
  QoUiRpSetText(style->Name, "Ut GGone");
  // The type is set after the clear, and before the page opens, since the page reads it to choose
  // its tree and to put the time on x.
  style->StyleType = QO_UI_GRAPH_TIMEXY;
  auto p = GraphPage("Graph Style");
  QoTUiRpGDef* b = G(*p);
  PickG(b, "UtAngles", {"Azimuth"});
  QoUiRpGDefYAdd(b);
  ui.boxes.clear();
  EXPECT_TRUE(p->Verify());
  EXPECT_EQ(p->Apply(), 0);
  p->Free();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].find("was not in the style list"), std::string::npos) << ui.boxes[0];
  QoTRptStyle* back = Reload("Ut GGone", 1);
  EXPECT_EQ(back->StyleType, QO_UI_GRAPH_TIMEXY);
  EXPECT_EQ(N(back, 1, 2), 1);
  QoRptStyleFree(back, e);
}

TEST_F(RpGDef, HelpKeywords) {
  for (auto [msg, keyword] :
       {std::pair{"UiHelpGraph StyleContent", "Graph_Type_Options"},
        std::pair{"UiHelpStrip Chart StyleContent", "Strip_Chart_Properties"}}) {
    QoErr e = 1;
    auto* k = reinterpret_cast<const char*>(ExecFirst(sat.c_str(), QO_LOCAL, msg, 0, e));
    EXPECT_EQ(e, 0u) << msg;
    ASSERT_NE(k, nullptr) << msg;
    EXPECT_STREQ(k, keyword);
  }
}

}  // namespace
