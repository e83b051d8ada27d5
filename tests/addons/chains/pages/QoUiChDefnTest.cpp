// The Definition page of chains and constellations driven through its callbacks: what the
// page shows, the edits its buttons make, and what an apply does to the object (its members,
// its file, its referrers); a page freed without apply changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ChPagesWorld.h"

namespace {

using Strings = std::vector<std::string>;

// Edits the Definition page of chains and constellations as a user would and compares the page,
// the object, its file and its referrers. Open keeps the page record and path for ApplyPage and
// Close, so one page is open at a time. Pick and PickRows set a selection and then run the
// matching callback, which updates the buttons. Edits stay in the page's block until ApplyPage;
// Close alone discards them.
class ChDefnPage : public chpages::World {
 protected:
  using Page = QoTUiChDefn;
  // Does not close an earlier page, so a loop must call Close before the next Open.
  Page* Open(const std::string& path) {
    rec_ = Init(path, "BasicDefinition");
    path_ = path;
    return Block_();
  }
  Page* Block_() { return Block<QoTUiChDefn>(rec_); }
  int32_t ApplyPage() { return Apply(path_, "BasicDefinition", rec_); }
  // Clearing rec_ makes a second call harmless, which TearDown relies on after a test that has
  // already closed its page.
  void Close() {
    if (rec_) Free(path_, "BasicDefinition", rec_);
    rec_ = nullptr;
  }
  // Also frees the page when a fatal assertion ended the test early, and does so while the world
  // still exists.
  void TearDown() override {
    Close();
    chpages::World::TearDown();
  }
  // Ticks the tree's nodes of these objects (and only those), as a click does.
  static void Pick(Page* b, const Strings& rels) {
    for (QoTUiObjTreeNode* t : QoUiObjTreeNodes(b->tree.nodes)) {
      // A tree node's user value is its index in b->nodes, where the relative path is kept.
      const QoTUiChNode& n = b->nodes[static_cast<size_t>(t->user)];
      t->selected = std::find(rels.begin(), rels.end(), n.rel) != rels.end();
    }
    QoUiChDefnTreeChanged(b);
  }
  // Rows are counted from 0 in their current order, so the numbers must be worked out again after
  // each move or removal. The given rows replace the earlier selection.
  static void PickRows(Page* b, const std::vector<int>& rows) {
    for (size_t i = 0; i < b->members.rows.size(); ++i)
      b->members.rows[i].selected =
          std::find(rows.begin(), rows.end(), static_cast<int>(i)) != rows.end();
    QoUiChDefnListChanged(b);
  }
  // A hidden button counts as not enabled, whatever its disabled flag says.
  static bool Enabled(const QoTUiButton& b) { return b.state.shown && !b.state.disabled; }
  // A chain that holds the set and looks computed: a notification of the set clears its flag.
  std::string Watch(const std::string& set) {
    // Cuts the scenario path and the slash after it, as MakeSet takes members relative to the
    // scenario.
    const std::string rel = set.substr(std::string(objpages::kSc).size() + 1);
    std::string w = MakeSet("Chain", "watch", {rel, "Facility/Kourou"});
    // With automatic computing left on, a notification could compute the chain again and hide that
    // the flag was cleared.
    Rec(w)->autoCompute = 0;
    Rec(w)->computed = 1;
    return w;
  }
  // Null while no page is open.
  QoTUiPageRec* rec_ = nullptr;
  std::string path_;
};

TEST_F(ChDefnPage, ShowsTheTreeTheMembersAndTheButtonsOfEachClass) {
  const std::string c = MakeSet("Chain", "c", {"Facility/Canberra", "Satellite/Sat1"});
  const std::string k = MakeSet("Constellation", "k", {"Facility/Madrid"});
  MakeSet("Constellation", "other", {});
  struct Case {
    std::string path;
    const char* caption;
    Strings rows;
    bool moveShown;
  } cases[] = {{c, "Chain Objects", {"Facility/Canberra", "Satellite/Sat1"}, true},
               {k, "Constellation Objects", {"Facility/Madrid"}, false}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.path);
    Page* b = Open(t.path);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ordered, t.path == c ? 1 : 0);
    EXPECT_EQ(b->caption.text, t.caption);
    EXPECT_EQ(Texts(b->members), t.rows);
    // Nothing is selected yet, so none of the four can act.
    for (const QoTUiButton* btn : {&b->add, &b->remove, &b->up, &b->down})
      EXPECT_FALSE(Enabled(*btn));
    EXPECT_EQ(b->up.state.shown, t.moveShown ? 1 : 0);
    EXPECT_EQ(b->down.state.shown, t.moveShown ? 1 : 0);
    EXPECT_EQ(b->add.label, kQoUiChIconAdd);
    // the tree: objects that take part in access and constellations, never chains nor itself
    Strings rels;
    for (const QoTUiChNode& n : b->nodes) rels.push_back(n.rel);
    for (const char* want : {"Facility/Canberra", "Facility/Svalbard", "Target/Greenwich",
                             "Satellite/Cbers2", "Constellation/other"})
      EXPECT_NE(std::find(rels.begin(), rels.end(), want), rels.end()) << want;
    for (const std::string& own : {std::string("Chain/c"), std::string("Chain/watch")})
      EXPECT_EQ(std::find(rels.begin(), rels.end(), own), rels.end());
    // The opened object must be missing from its own tree, while Constellation/other shows that
    // constellations as such are listed.
    EXPECT_EQ(
        std::find(rels.begin(), rels.end(), t.path.substr(std::string(objpages::kSc).size() + 1)),
        rels.end());
    ASSERT_FALSE(b->nodes.empty());
    EXPECT_EQ(b->nodes.front().expanded, 1);
    Close();
  }
  using pagekit::Help;
  EXPECT_EQ(Help(c, "UiHelpBasic"), "Definition_Properties_of_Chains");
  EXPECT_EQ(Help(k, "UiHelpBasic"), "Constellation_Properties");
  EXPECT_EQ(Help(c, "HELPFILE"), "QoChain.hlp");
  EXPECT_EQ(Help(k, "HELPFILE"), "Constellation_Properties");
}

// Each case: the object and its members, what the user does on the page, the rows it then
// shows, the members after the apply, and whether the object's referrers were told (only
// a change tells them).
TEST_F(ChDefnPage, EditsAndTheirApply) {
  struct Case {
    const char* name;
    const char* cls;
    Strings members;
    // Runs on the open page before the apply. An ASSERT inside it leaves only the lambda, and the
    // checks after it still run.
    std::function<void(Page*)> act;
    // What the page lists before the apply. It differs from the members afterwards in the
    // constellation reordering case, where the object keeps its old order.
    Strings rows;
    Strings after;
    bool notified;
  };
  const std::vector<Case> cases = {
      {"a constellation added to a constellation adds its members",
       "Constellation",
       {"Facility/Goldstone"},
       [](Page* b) {
         Pick(b, {"Constellation/inner"});
         ASSERT_TRUE(Enabled(b->add));
         QoUiChDefnAdd(b);
         EXPECT_FALSE(Enabled(b->add));  // a constellation disables it again
         EXPECT_TRUE(Selected(b->tree).empty());
       },
       {"Facility/Goldstone", "Facility/Canberra", "Facility/Madrid"},
       {"Facility/Goldstone", "Facility/Canberra", "Facility/Madrid"},
       true},
      {"a member already listed keeps add disabled",
       "Chain",
       {"Facility/Canberra", "Satellite/Sat1"},
       [](Page* b) {
         Pick(b, {"Facility/Canberra"});
         EXPECT_FALSE(Enabled(b->add));
         // One listed object in the selection is enough to disable add, even beside a new one.
         Pick(b, {"Facility/Canberra", "Facility/Madrid"});
         EXPECT_FALSE(Enabled(b->add));
         QoUiChDefnTreeDoubleClick(b);  // does nothing either
         Pick(b, {"Facility/Madrid"});
         EXPECT_TRUE(Enabled(b->add));
         QoUiChDefnAdd(b);
         EXPECT_FALSE(Enabled(b->add));  // now listed
         QoUiChDefnAdd(b);               // and not listed twice
       },
       {"Facility/Canberra", "Satellite/Sat1", "Facility/Madrid"},
       {"Facility/Canberra", "Satellite/Sat1", "Facility/Madrid"},
       true},
      {"reordering counts for a chain",
       "Chain",
       {"Facility/Canberra", "Satellite/Sat1", "Facility/Madrid"},
       [](Page* b) {
         // Madrid moves from row 2 to row 1 and Sat1 slides down.
         PickRows(b, {2});
         ASSERT_TRUE(Enabled(b->up));
         QoUiChDefnUp(b);
       },
       {"Facility/Canberra", "Facility/Madrid", "Satellite/Sat1"},
       {"Facility/Canberra", "Facility/Madrid", "Satellite/Sat1"},
       true},
      {"the first row moved up goes to the end, the last moved down to the front",
       "Chain",
       {"Facility/Canberra", "Satellite/Sat1", "Facility/Madrid"},
       [](Page* b) {
         PickRows(b, {0});
         QoUiChDefnUp(b);  // Sat1 Madrid Canberra
         PickRows(b, {1});
         QoUiChDefnDown(b);  // Sat1 Canberra Madrid
         // Madrid is now last. Moving it down shifts the others by one and gives Madrid, Sat1,
         // Canberra; exchanging the two ends would give Madrid, Canberra, Sat1.
         PickRows(b, {2});
         QoUiChDefnDown(b);  // Madrid Sat1 Canberra
       },
       {"Facility/Madrid", "Satellite/Sat1", "Facility/Canberra"},
       {"Facility/Madrid", "Satellite/Sat1", "Facility/Canberra"},
       true},
      {"reordering does not count for a constellation",
       "Constellation",
       {"Facility/Canberra", "Facility/Madrid"},
       [](Page* b) { std::swap(b->members.rows[0], b->members.rows[1]); },
       {"Facility/Madrid", "Facility/Canberra"},
       {"Facility/Canberra", "Facility/Madrid"},
       false},
      {"two adjacent rows removed",
       "Chain",
       {"Facility/Canberra", "Facility/Madrid", "Satellite/Sat1", "Target/Greenwich"},
       [](Page* b) {
         // Neighbouring rows test the index shift: once row 1 is gone, Sat1 moves from row 2 to
         // row 1, and a removal that simply went on to row 2 would take Greenwich instead.
         PickRows(b, {1, 2});
         EXPECT_TRUE(Enabled(b->remove));
         EXPECT_FALSE(Enabled(b->up));  // moves take one row
         QoUiChDefnRemove(b);
         EXPECT_FALSE(Enabled(b->remove));
         EXPECT_FALSE(Selected(b->tree).empty());  // the first node, for the next add
       },
       {"Facility/Canberra", "Target/Greenwich"},
       {"Facility/Canberra", "Target/Greenwich"},
       true},
      {"a constellation's removal tells its referrers",
       "Constellation",
       {"Facility/Canberra", "Facility/Madrid"},
       [](Page* b) {
         PickRows(b, {0});
         // A double click on the list removes the selected row, as the remove button does.
         QoUiChDefnListDoubleClick(b);
       },
       {"Facility/Madrid"},
       {"Facility/Madrid"},
       true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // a fresh pair of objects per case
    const std::string inner =
        MakeSet("Constellation", "inner", {"Facility/Canberra", "Facility/Madrid"});
    const std::string p = MakeSet(t.cls, "edited", t.members);
    // Made before the page opens and marked computed, so a cleared flag can be put down to the
    // apply.
    const std::string w = Watch(p);
    Page* b = Open(p);
    ASSERT_NE(b, nullptr);
    t.act(b);
    EXPECT_EQ(Texts(b->members), t.rows);
    EXPECT_EQ(ApplyPage(), 0);
    EXPECT_EQ(Members(p), t.after);
    EXPECT_EQ(Rec(w)->computed == 0, t.notified);
    // the file says the same
    const std::string file = Saved(p);
    // For a chain each search starts where the last member was found, so members out of order are
    // not found. For a constellation it stays 0 and any order passes.
    size_t at = 0;
    for (const std::string& m : t.after) {
      const size_t found = file.find(m, at);
      EXPECT_NE(found, std::string::npos) << m << " in\n" << file;
      // Moving to a failed search's position would make every later member fail too.
      if (found != std::string::npos && std::string(t.cls) == "Chain")
        at = found;  // in member order
    }
    Close();
    QoErr e = 0;
    // The watching chain goes first, then the set it holds, then the inner constellation, so the
    // next case can reuse the names.
    for (const std::string& o : {w, p, inner}) QoUtUnloadInst(o.c_str(), e);
  }
}

TEST_F(ChDefnPage, ClosedWithoutApplyChangesNothing) {
  const std::string c = MakeSet("Chain", "c", {"Facility/Canberra", "Satellite/Sat1"});
  // The whole file text is kept, so any change to it would show, not just one in the members.
  const std::string before = Saved(c);
  Page* b = Open(c);
  Pick(b, {"Facility/Madrid"});
  QoUiChDefnAdd(b);
  PickRows(b, {0});
  // Takes out Canberra, the first row; the added Madrid stays at the end.
  QoUiChDefnRemove(b);
  EXPECT_EQ(Texts(b->members), (Strings{"Satellite/Sat1", "Facility/Madrid"}));
  // No apply has run, so the edits end with the page.
  Close();
  EXPECT_EQ(Members(c), (Strings{"Facility/Canberra", "Satellite/Sat1"}));
  EXPECT_EQ(Saved(c), before);
}

TEST_F(ChDefnPage, ATreeObjectRemovedOrRenamedSinceTheTreeWasMadeIsReported) {
  const std::string k = MakeSet("Constellation", "k", {});
  // Both facilities must exist before the page opens, because the tree is made then.
  const std::string doomed = Make(Obj("Facility", "Doomed"));
  const std::string moved = Make(Obj("Facility", "Moved"));
  Page* b = Open(k);
  QoErr e = 0;
  QoUtUnloadInst(doomed.c_str(), e);
  ASSERT_EQ(e, 0u);
  // The tree still holds the node of the unloaded facility, so it can be ticked; the tree callback
  // is what reports it.
  Pick(b, {"Facility/Doomed"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (Strings{"The instance of this object has been removed. Cancel the",
                               "constellation definition property sheet and display a new one."}));
  QoUiChDefnAdd(b);  // nothing of it is added
  EXPECT_TRUE(Texts(b->members).empty());
  QoUtRenameInst(moved.c_str(), "Elsewhere", e);
  ASSERT_EQ(e, 0u);
  // Ticked by its old name, which the tree still shows. Doomed is unticked by the same call, so
  // only one more box appears.
  Pick(b, {"Facility/Moved"});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].front(), "The instance of this object has been renamed. Cancel the");
}

TEST_F(ChDefnPage, AConstellationsMatrixFollowsTheRowsAndGoesToTheObject) {
  // Set before the constellation and its page are made; SetUp starts each test with it off.
  chpages::Chains30() = true;
  const std::string k = MakeSet("Constellation", "k", {"Facility/Canberra", "Facility/Madrid"});
  Page* b = Open(k);
  ASSERT_NE(b->matrix.cells, nullptr);
  EXPECT_EQ(b->matrix.size, 2);
  // a rule set before the page opened stays with its node
  b->matrix.cells[1][1].type = QoChFindAvailType("Always Inactive");
  // The rows are now Canberra, Madrid, Goldstone, Kourou, and the matrix grows from 2 to 4 with
  // them.
  Pick(b, {"Facility/Goldstone", "Facility/Kourou"});
  QoUiChDefnAdd(b);
  EXPECT_EQ(b->matrix.size, 4);
  PickRows(b, {0});
  // Without Canberra, Madrid moves from row 1 to row 0, and its rule must move from cell [1][1] to
  // [0][0].
  QoUiChDefnRemove(b);
  ASSERT_EQ(b->matrix.size, 3);
  EXPECT_EQ(b->matrix.cells[0][0].type, QoChFindAvailType("Always Inactive"));  // Madrid's
  ApplyPage();
  EXPECT_EQ(Members(k), (Strings{"Facility/Madrid", "Facility/Goldstone", "Facility/Kourou"}));
  const QoTChain* ch = Rec(k);
  ASSERT_EQ(ch->matrixSize, 3);
  // The apply carries the matrix along with the members, so the rule sits at Madrid's place in the
  // object too.
  EXPECT_EQ(ch->matrix[0][0].type, QoChFindAvailType("Always Inactive"));
  EXPECT_NE(Saved(k).find("MatrixSize\t\t3"), std::string::npos);
}

TEST_F(ChDefnPage, ARowWhoseObjectWentAwayBeforeTheApplyIsLeftOutWithItsNode) {
  chpages::Chains30() = true;
  const std::string k = MakeSet("Constellation", "k", {"Facility/Canberra"});
  const std::string late = Make(Obj("Facility", "Late"));
  Page* b = Open(k);
  Pick(b, {"Facility/Late", "Facility/Madrid"});
  QoUiChDefnAdd(b);
  ASSERT_EQ(b->matrix.size, 3);
  // The rows are Canberra, Late, Madrid, so Madrid's own cell is [2][2].
  b->matrix.cells[2][2].type = QoChFindAvailType("Always Inactive");  // Madrid's rule
  QoErr e = 0;
  // Unloaded after it was added but before the apply, so the page still lists a row without an
  // object.
  QoUtUnloadInst(late.c_str(), e);
  ApplyPage();
  EXPECT_EQ(Members(k), (Strings{"Facility/Canberra", "Facility/Madrid"}));
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().front().find("Facility/Late"), std::string::npos);
  const QoTChain* ch = Rec(k);
  ASSERT_EQ(ch->matrixSize, 2);
  // Dropping Late takes out row and column 1, which brings Madrid's rule from [2][2] to [1][1].
  // Had only the member been dropped, the rule would no longer match its node.
  EXPECT_EQ(ch->matrix[1][1].type, QoChFindAvailType("Always Inactive"));
}

}  // namespace
