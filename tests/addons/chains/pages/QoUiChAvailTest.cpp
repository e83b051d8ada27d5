// The availability pages of a constellation and their detail sub-panels, with CHAINS30 on:
// the rules chosen for links and nodes, reciprocal links, the sheet that applies both pages
// (or refuses when the members changed meanwhile), and the intervals and latitude bands the
// sub-panels write.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "ChPagesWorld.h"
#include "objects/vehicles/QoVeAccData.h"
#include "time/QoUtInterval.h"

namespace {

using Strings = std::vector<std::string>;

// A sheet window that shows nothing: the verify messages it was asked to show.
class ChAvailHost : public CPyxSheetHost {
 public:
  // No widget is ever handed out: the tests below reach a page through its value block and call
  // its callbacks themselves.
  CQoControl* Control(int32_t) override { return nullptr; }
  void EntryError(const std::vector<std::string>&) override {}
  void ShowMessage(const QoTUiMsgLines& m) override { shown.push_back(m.lines); }
  std::vector<Strings> shown;
};

// Fixture for one constellation with three members. A test opens a page with Open, changes its
// value block through the helpers, which also run the page's callbacks, and then applies or closes
// it. Only one page is held at a time, in rec and name. Sub-panels get a separate record, which
// the test has to free.
class ChAvailPage : public chpages::World {
 protected:
  void SetUp() override {
    chpages::World::SetUp();
    chpages::Chains30() = true;
    // The member order fixes the node numbers used everywhere below: 0 is Sat1, 1 is Cbers2, 2 is
    // Canberra. They index both the rows and the columns of the matrix.
    k = MakeSet("Constellation", "k", {"Satellite/Sat1", "Satellite/Cbers2", "Facility/Canberra"});
  }
  // Overwrites rec without freeing the page it held, so a test that opens a second page must call
  // Close first.
  QoTUiChAvail* Open(const char* page) {
    rec = Init(k, std::string("Constraints") + page);
    name = std::string("Constraints") + page;
    return Block<QoTUiChAvail>(rec);
  }
  // May be called again after a page is closed, because rec is nulled; TearDown relies on this
  // when the test has already closed its page.
  void Close() {
    if (rec) Free(k, name, rec);
    rec = nullptr;
  }
  void TearDown() override {
    // The page goes before the world does, since freeing it sends a message to the constellation
    // k.
    Close();
    chpages::World::TearDown();
  }
  // Takes node numbers, matched against each row's user value, not row positions. On the link page
  // with from node 2, {0, 1} picks both rows; with from node 0, {1} picks the first row, because
  // node 0 is not listed. Rows not named are deselected.
  static void PickCells(QoTUiChAvail* b, const std::vector<int32_t>& nodes) {
    for (QoTUiListItem& r : b->cells.rows)
      r.selected =
          std::find(nodes.begin(), nodes.end(), static_cast<int32_t>(r.user)) != nodes.end();
    QoUiChAvailCellsChanged(b);
  }
  // Here the row index is the node number, as the from list holds every member in order. The
  // current row counts from one, hence node + 1.
  static void PickFrom(QoTUiChAvail* b, int32_t node) {
    for (size_t i = 0; i < b->from.rows.size(); ++i)
      b->from.rows[i].selected = static_cast<int32_t>(i) == node;
    b->from.current = node + 1;
    QoUiChAvailFromChanged(b);
  }
  // Gives an empty string when the selection is outside the items, so a comparison fails instead
  // of reading past the list.
  static std::string ChoiceText(const QoTUiChoice& c) {
    return c.selected >= 0 && c.selected < static_cast<int32_t>(c.items.size())
               ? c.items[c.selected].text
               : "";
  }
  static Strings Items(const QoTUiChoice& c) {
    Strings out;
    for (const QoTUiChoiceItem& i : c.items) out.push_back(i.text);
    return out;
  }
  // A text that is not among the items leaves the selection as it was, but the callback still runs
  // on it.
  static void Choose(QoTUiChAvail* b, const char* type) {
    for (size_t i = 0; i < b->type.items.size(); ++i)
      if (b->type.items[i].text == type) b->type.selected = static_cast<int32_t>(i);
    QoUiChAvailTypeChanged(b);
  }
  static const QoTChAvailType* T(const char* n) { return QoChFindAvailType(n); }
  // A sub-panel of the page, opened and applied as its dialog does.
  template <class P>
  P* Panel(QoTUiChAvail* owner, const std::string& panel, QoTUiPageRec** out) {
    // The owner page's value block travels in the init argument, which ties the panel to the cells
    // picked on that page.
    QoTUiInitArg a{0, reinterpret_cast<QoWord>(owner), 0, nullptr, nullptr, 0};
    QoErr e = 0;
    *out = reinterpret_cast<QoTUiPageRec*>(ExecFirst(
        k.c_str(), QO_LOCAL, ("UiInit" + panel).c_str(), reinterpret_cast<QoWord>(&a), e));
    EXPECT_EQ(e, 0u);
    return *out ? static_cast<P*>((*out)->valueBlock) : nullptr;
  }
  // Applies the panel to the owner page's matrix copy only. The constellation's own record changes
  // later, when the page itself is applied.
  void PanelApply(QoTUiChAvail* owner, const std::string& panel, QoTUiPageRec* r) {
    QoTUiStandaloneArg a{0, reinterpret_cast<QoWord>(owner), r->valueBlock};
    QoErr e = 0;
    ExecFirst(k.c_str(), QO_LOCAL, ("UiApply" + panel).c_str(), reinterpret_cast<QoWord>(&a), e);
    EXPECT_EQ(e, 0u);
  }
  void PanelFree(const std::string& panel, QoTUiPageRec* r) {
    QoErr e = 0;
    ExecFirst(k.c_str(), QO_LOCAL, ("UiFree" + panel).c_str(), reinterpret_cast<QoWord>(r), e);
  }
  std::string k, name;
  QoTUiPageRec* rec = nullptr;
};

TEST_F(ChAvailPage, ListsTheMembersAndTheRulesEachPageOffers) {
  QoTUiChAvail* b = Open("Link Availability");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->page, QO_UI_CH_AVAIL_LINKS);
  EXPECT_EQ(Texts(b->from), (Strings{"Satellite/Sat1", "Satellite/Cbers2", "Facility/Canberra"}));
  EXPECT_EQ(b->from.columns.front().title, "From Resource");
  // the links out of the first member, each with its rule
  EXPECT_EQ(Texts(b->cells), (Strings{"Satellite/Cbers2", "Facility/Canberra"}));
  EXPECT_EQ(b->cells.rows[0].columns[1], "Always Inactive");
  EXPECT_EQ(Items(b->type), (Strings{"Always Active", "Always Inactive", "Access", "Lat Bounds"}));
  EXPECT_EQ(b->reciprocal.value, 1);
  // With Canberra as the from node, its own row drops out and the two satellites remain: a link
  // page never lists a node as its own target.
  PickFrom(b, 2);
  EXPECT_EQ(Texts(b->cells), (Strings{"Satellite/Sat1", "Satellite/Cbers2"}));
  // Switching the rules off greys out the lists, the rule choice and the details button together.
  b->useRules.value = 0;
  QoUiChAvailUseRules(b);
  for (const QoTUiWidgetState* s :
       {&b->from.state, &b->cells.state, &b->type.state, &b->details.state})
    EXPECT_EQ(s->disabled, 1);
  Close();

  b = Open("Resource Availability");
  // This page shows the diagonal of the matrix, one cell per member, so all three are listed, and
  // their default rule is active where that of links is inactive.
  EXPECT_EQ(Texts(b->cells), (Strings{"Satellite/Sat1", "Satellite/Cbers2", "Facility/Canberra"}));
  EXPECT_EQ(b->cells.rows[0].columns[1], "Always Active");
  EXPECT_EQ(Items(b->type), (Strings{"Always Active", "Always Inactive", "Intervals"}));
  EXPECT_EQ(Items(b->defaultIn), (Strings{"Always Inactive", "Access"}));
  EXPECT_EQ(ChoiceText(b->defaultIn), "Access");
  // the default link rules of the picked nodes
  PickCells(b, {1, 2});
  // Item 0 is Always Inactive. The callback writes it to the diagonal cells of the picked nodes 1
  // and 2; node 0 keeps Access, and so does the default for incoming links.
  b->defaultOut.selected = 0;
  QoUiChAvailDefaultOutChanged(b);
  EXPECT_EQ(b->matrix->cells[1][1].defaultOut, T("Always Inactive"));
  EXPECT_EQ(b->matrix->cells[2][2].defaultOut, T("Always Inactive"));
  EXPECT_EQ(b->matrix->cells[0][0].defaultOut, T("Access"));
  EXPECT_EQ(b->matrix->cells[1][1].defaultIn, T("Access"));
}

// Each case: the from node, the cells picked, the rule chosen, whether the rules are
// reciprocal, and the rule of every cell afterwards (row by row, 0 for the diagonal).
TEST_F(ChAvailPage, RulesChosenForLinks) {
  struct Case {
    const char* name;
    int32_t from;
    std::vector<int32_t> to;
    const char* rule;
    bool reciprocal;
    std::vector<std::vector<const char*>> after;
  } cases[] = {
      {"reciprocal: A -> B Access also sets B -> A",
       0,
       {1},
       "Access",
       true,
       {{nullptr, "Access", "Always Inactive"},
        {"Access", nullptr, "Always Inactive"},
        {"Always Inactive", "Always Inactive", nullptr}}},
      {"not reciprocal: the reverse link keeps its rule",
       0,
       {1},
       "Access",
       false,
       {{nullptr, "Access", "Always Inactive"},
        {"Always Inactive", nullptr, "Always Inactive"},
        {"Always Inactive", "Always Inactive", nullptr}}},
      {"two cells at once",
       2,
       {0, 1},
       "Always Active",
       true,
       {{nullptr, "Always Inactive", "Always Active"},
        {"Always Inactive", nullptr, "Always Active"},
        {"Always Active", "Always Active", nullptr}}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    QoTUiChAvail* b = Open("Link Availability");
    b->reciprocal.value = t.reciprocal ? 1 : 0;
    PickFrom(b, t.from);
    PickCells(b, t.to);
    // In the last case, from 2 to {0, 1}, this sets cells [2][0] and [2][1] and, being reciprocal,
    // [0][2] and [1][2]. The links between nodes 0 and 1 stay inactive.
    Choose(b, t.rule);
    for (const QoTUiListItem& r : b->cells.rows)
      if (r.selected) {
        EXPECT_EQ(r.columns[1], t.rule);
      }
    EXPECT_EQ(Apply(k, name, rec), QoUiUpdRefNotify(2));
    // The page is freed before the record is read, so the checks below see what the object holds
    // by itself and not the page's copy.
    Close();
    const QoTChain* ch = Rec(k);
    ASSERT_EQ(ch->matrixSize, 3);
    // The diagonal is skipped: it holds the nodes' own rules, and the table has a null name there
    // that must not reach the type lookup.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (i != j) {
          EXPECT_EQ(ch->matrix[i][j].type, T(t.after[i][j])) << i << " " << j;
        }
    // back to the defaults for the next case
    QoChFreeMatrix(Rec(k));
  }
}

TEST_F(ChAvailPage, CellsWithDifferentRulesShowNotEqualAndDetailsOnlyForARuleWithAPanel) {
  QoTUiChAvail* b = Open("Link Availability");
  // Without reciprocal links, the edits below touch row 0 of the matrix alone.
  b->reciprocal.value = 0;
  PickCells(b, {1});
  Choose(b, "Lat Bounds");
  // Lat Bounds has a detail panel, so the button is enabled, and its page name is the rule's name
  // followed by Details.
  EXPECT_EQ(b->details.state.disabled, 0);
  EXPECT_EQ(b->details.page, "Lat BoundsDetails");
  // Cell [0][1] now has Lat Bounds while [0][2] still has Always Inactive. With no common rule to
  // show, a temporary item is selected and there is no single panel to open.
  PickCells(b, {1, 2});
  EXPECT_EQ(ChoiceText(b->type), "Not Equal");
  EXPECT_EQ(b->details.state.disabled, 1);
  Choose(b, "Not Equal");  // changes nothing
  EXPECT_EQ(b->matrix->cells[0][1].type, T("Lat Bounds"));
  Choose(b, "Access");
  EXPECT_EQ(b->matrix->cells[0][1].type, T("Access"));
  EXPECT_EQ(b->matrix->cells[0][1].data, nullptr);  // the Lat Bounds data went with its rule
  EXPECT_EQ(b->matrix->cells[0][2].type, T("Access"));
  EXPECT_EQ(Items(b->type).size(), 4u);  // the temporary item is gone
  EXPECT_EQ(b->details.state.disabled, 1);
}

TEST_F(ChAvailPage, TheSheetAppliesBothPagesOrRefusesWhenTheMembersChanged) {
  // Declared before any sheet because each sheet is given a pointer to it; the sheets end with
  // their inner blocks, so the host outlives them.
  ChAvailHost host;
  // Makes a new sheet over the same constellation for each block. The order of the pages matters:
  // the casts below take page 0 as links and page 1 as nodes.
  auto sheet = [&] {
    return std::make_unique<CPyxSheet>(
        std::vector<std::string>{k}, "Constraints",
        std::vector<QoTUiPageDesc>{{"Constraints", "Link Availability", 0, 0},
                                   {"Constraints", "Resource Availability", 0, 0}},
        &host);
  };
  {
    auto s = sheet();
    ASSERT_TRUE(s->Open());
    ASSERT_EQ(s->PageCount(), 2u);
    auto* link = static_cast<QoTUiChAvail*>(s->Page(0)->ValueBlock());
    auto* node = static_cast<QoTUiChAvail*>(s->Page(1)->ValueBlock());
    EXPECT_EQ(link->matrix, node->matrix);  // one copy for the sheet
    // No from node is picked, so the first member is in force and this edit goes to cell [0][2];
    // the node edit goes to [1][1].
    PickCells(link, {2});
    Choose(link, "Access");
    PickCells(node, {1});
    Choose(node, "Always Inactive");
    s->Close();  // closed without apply: the object keeps its matrix
    const QoTChain* ch = Rec(k);
    EXPECT_EQ(ch->matrix[0][2].type, T("Always Inactive"));
    EXPECT_EQ(ch->matrix[1][1].type, T("Always Active"));
  }
  {
    auto s = sheet();
    ASSERT_TRUE(s->Open());
    auto* link = static_cast<QoTUiChAvail*>(s->Page(0)->ValueBlock());
    auto* node = static_cast<QoTUiChAvail*>(s->Page(1)->ValueBlock());
    PickCells(link, {2});
    Choose(link, "Access");
    PickCells(node, {1});
    Choose(node, "Always Inactive");
    // One apply covers both pages. As they share a matrix, neither can overwrite the other's edit
    // with an older copy.
    ASSERT_TRUE(s->Apply());
    const QoTChain* ch = Rec(k);
    EXPECT_EQ(ch->matrix[0][2].type, T("Access"));
    // The reciprocal box is on by default, so the edit of [0][2] also reached [2][0].
    EXPECT_EQ(ch->matrix[2][0].type, T("Access"));
    EXPECT_EQ(ch->matrix[1][1].type, T("Always Inactive"));  // the other page's edit kept
    const std::string file = Saved(k);
    EXPECT_NE(file.find("MatrixSize\t\t3"), std::string::npos) << file;
    EXPECT_NE(file.find("122 0 2\n"), std::string::npos) << file;  // row 0: node, link, Access

    // a member added elsewhere while the sheet is open: refused, nothing applied
    QoTChIpcArg a{0, 0, "Facility/Madrid"};
    QoErr e = 0;
    // The message goes straight to the object, past the sheet, whose matrix still describes three
    // members while the constellation now has four.
    ExecFirst(k.c_str(), QO_LOCAL, "AddObjectToChainIPC", reinterpret_cast<QoWord>(&a), e);
    ASSERT_EQ(e, 0u);
    // Editing the outdated copy still works; the mismatch is only noticed when the sheet is
    // applied.
    PickCells(link, {1});
    Choose(link, "Always Active");
    EXPECT_FALSE(s->Apply());
    // One message for the whole sheet, although two pages share the outdated matrix.
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], (Strings{"Unable to apply the constraints.  The",
                                      "Constellation definition has been altered."}));
    EXPECT_EQ(ch->matrix[0][1].type, T("Always Inactive"));
    s->Close();
  }
}

TEST_F(ChAvailPage, TheIntervalsPanelWritesANodesIntervals) {
  QoTUiChAvail* b = Open("Resource Availability");
  // Two nodes are picked so that one panel apply has to write the same intervals to both.
  PickCells(b, {0, 2});
  Choose(b, "Intervals");
  ASSERT_EQ(b->details.state.disabled, 0);
  ASSERT_EQ(b->details.page, "IntervalsDetails");
  QoTUiPageRec* pr = nullptr;
  auto* p = Panel<QoTUiChIntvl>(b, "IntervalsDetails", &pr);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->intervals.empty());
  // typed in reverse, kept in order
  p->start.value = 500;
  p->stop.value = 450;
  QoUiChIntvlAdd(p);
  ASSERT_EQ(p->intervals.size(), 1u);
  EXPECT_EQ(p->intervals[0], std::make_pair(450.0, 500.0));
  // from a file: a line whose first word is negative is skipped, as is any other word's
  const std::string f = root + "/times.txt";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // it is read. Two of the four lines are kept, and they join the typed interval in order of start
  // time: 100, 300, 450.
  std::ofstream(f) << "-5 10\n100 200\nnote 1 2\n300 400\n";
  ASSERT_TRUE(QoUiChIntvlReadFile(p, f));
  EXPECT_EQ(p->intervals,
            (std::vector<std::pair<double, double>>{{100, 200}, {300, 400}, {450, 500}}));
  // A file that cannot be opened returns false and raises a box; the three intervals already in
  // the panel stay.
  EXPECT_FALSE(QoUiChIntvlReadFile(p, root + "/none.txt"));
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), (Strings{"Unable to open the intervals file", root + "/none.txt"}));
  // replace the selected one
  p->list.rows[1].selected = 1;
  // Row 1 is 300 to 400. Selecting it copies both times to the fields, so changing the stop alone
  // and replacing gives 300 to 350.
  QoUiChIntvlSelect(p);
  EXPECT_DOUBLE_EQ(p->start.value, 300);
  p->stop.value = 350;
  QoUiChIntvlReplace(p);
  EXPECT_EQ(p->intervals[1], std::make_pair(300.0, 350.0));
  // The panel is applied before it is freed, because p and its intervals are gone afterwards; the
  // matrix cells checked next keep lists of their own.
  PanelApply(b, "IntervalsDetails", pr);
  PanelFree("IntervalsDetails", pr);
  for (int n : {0, 2}) {
    const auto* l = static_cast<const QoTList*>(b->matrix->cells[n][n].data);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->count, 3) << n;
  }
  // Only now do the intervals reach the constellation, and through it the saved file.
  Apply(k, name, rec);
  const std::string file = Saved(k);
  EXPECT_NE(
      file.find(
          "MatrixEntryData 2 2\nBegin Intervals\n100.000000\t200.000000\n300.000000\t350.000000\n"),
      std::string::npos)
      << file;
}

TEST_F(ChAvailPage, TheLatBoundsPanelRefusesEqualLatitudesAndWritesReciprocalLinks) {
  QoTUiChAvail* b = Open("Link Availability");
  PickCells(b, {1});
  Choose(b, "Lat Bounds");
  QoTUiPageRec* pr = nullptr;
  auto* p = Panel<QoTUiChLatBnds>(b, "Lat BoundsDetails", &pr);
  ASSERT_NE(p, nullptr);
  // One degree in the unit the latitude fields hold.
  const double d = objpages::kDeg;
  // The two ends get separate limits here, so that the reverse link can be told apart from the
  // forward one.
  p->toSameAsFrom.value = 0;
  p->from.direction.selected = 0;  // ascending
  // Both limits are 10 degrees. The minimum has to be strictly below the maximum, so an equal pair
  // is refused with the same message as a reversed one.
  p->from.ascMin.value = p->from.ascMax.value = 10 * d;
  QoErr e = 0;
  // The verify message returns the address of its message lines as a word, or zero when there is
  // nothing to report, as the second call shows.
  auto* msg = reinterpret_cast<const QoTUiMsgLines*>(
      ExecFirst(k.c_str(), QO_LOCAL, "UiVerifyLat BoundsDetails", reinterpret_cast<QoWord>(pr), e));
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->kind, 2);
  EXPECT_EQ(msg->lines,
            (Strings{"Invalid Latitude Range", "Min. Latitude is greater than Max. Latitude"}));
  p->from.ascMax.value = 20 * d;
  // For a descending pass the descMin and descMax fields count, so the limits of -30 and -5
  // degrees go there.
  p->to.direction.selected = 1;  // descending
  p->to.sameBounds.value = 0;
  p->to.descMin.value = -30 * d;
  p->to.descMax.value = -5 * d;
  EXPECT_EQ(
      ExecFirst(k.c_str(), QO_LOCAL, "UiVerifyLat BoundsDetails", reinterpret_cast<QoWord>(pr), e),
      0);
  // A single apply fills two cells, [0][1] and its reverse [1][0], each with its own data.
  PanelApply(b, "Lat BoundsDetails", pr);
  PanelFree("Lat BoundsDetails", pr);
  const auto* v = static_cast<const QoTVeLatBounds*>(b->matrix->cells[0][1].data);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->from.direction, 0);
  EXPECT_DOUBLE_EQ(v->from.ascMin, 10 * d);
  EXPECT_DOUBLE_EQ(v->to.descMin, -30 * d);
  // the reverse link: the same rule seen from the other end
  const auto* r = static_cast<const QoTVeLatBounds*>(b->matrix->cells[1][0].data);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(b->matrix->cells[1][0].type, T("Lat Bounds"));
  // The ends trade places. Ascending 10 to 20 degrees was the from end of link 0 to 1 and is the
  // to end of link 1 to 0; descending -30 to -5 moves to the from end.
  EXPECT_EQ(r->to.direction, 0);
  EXPECT_DOUBLE_EQ(r->to.ascMax, 20 * d);
  EXPECT_EQ(r->from.direction, 1);
  EXPECT_DOUBLE_EQ(r->from.descMax, -5 * d);
  Apply(k, name, rec);
  const std::string file = Saved(k);
  EXPECT_NE(file.find("MatrixEntryData 1 0\nBegin LatBounds\n"), std::string::npos) << file;
}

}  // namespace
