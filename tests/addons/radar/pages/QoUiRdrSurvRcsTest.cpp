// The Surveillance page and the RCS page of the objects radars look at, driven through
// their callbacks.
#include <cmath>

#include "RdrPagesWorld.h"
#include "addons/radar/QoRdrGfx.h"
#include "core/QoUtFile.h"
#include "support/PyxTestTree.h"

namespace {

using namespace rdrpages;

// Checks which objects and criteria the Surveillance page offers and stores, and how the RCS
// page's choices switch its fields. As in the radar page tests, a value is set in the page's block
// and its handler called, after which the control states and the working copy are checked. What
// was stored is read separately, through Surv and Rcs, so a test can tell a page's unapplied state
// from the object's own data. Message boxes raised by a page are collected in boxes.
class RdrSurvRcsPage : public World {
 protected:
  std::string fac;
  void SetUp() override {
    World::SetUp();
    fac = Radar(kCanberra, "rv");
    InternalUnits(fac);
  }
  // Applies the block through the object's own command instead of the page's Apply. The argument
  // is passed as an address and lives on the stack, so it is good only for the length of this
  // call.
  static int32_t ApplyAlone(const std::string& path, QoTUiPageRec* rec) {
    QoTUiStandaloneArg arg{0, 0, rec->valueBlock};
    QoErr e = 0;
    return static_cast<int32_t>(ExecFirst(path.c_str(), QO_LOCAL, "UiApplySurveillance",
                                          reinterpret_cast<QoWord>(&arg), e));
  }
  static QoTRdrSurvExt* Surv(const std::string& path) {
    QoErr e = 0;
    return reinterpret_cast<QoTRdrSurvExt*>(
        ExecFirst(path.c_str(), QO_LOCAL, "GetSurvCriteria", 0, e));
  }
  static QoTRdrRcsExt* Rcs(const std::string& path) {
    return reinterpret_cast<QoTRdrRcsExt*>(pyxtest::ExtData(path, "RCS"));
  }
};

TEST_F(RdrSurvRcsPage, ARadarWithBothModesOffHasNoCriteria) {
  // Both modes must be off before Init, which gathers the criteria and raises the message box when
  // it finds none.
  R(fac)->searchTrack->enabled = 0;
  R(fac)->sar->enabled = 0;
  QoTUiPageRec* rec = Init(fac, "Surveillance");
  auto* b = Block<QoTUiRdrSurvPage>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->criteria.items.empty());
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(),
            (std::vector<std::string>{"No Criteria Available!", "Are all radar modes disabled?"}));
  EXPECT_EQ(b->enabled.state.disabled, 1);
  EXPECT_EQ(b->criteria.state.shown, 0);
  for (const QoTUiWidgetState* s : {&b->useAll.state, &b->tree.list.state, &b->chosen.state,
                                    &b->add.state, &b->remove.state, &b->report.state})
    EXPECT_EQ(s->disabled, 1);
  EXPECT_EQ(ApplyAlone(fac, rec), 0);
  Free(fac, "Surveillance", rec);
  EXPECT_EQ(Surv(fac)->criterion, nullptr);
}

TEST_F(RdrSurvRcsPage, TheSatellitePicksItsRadarsOnceAndUseAllKeepsNoList) {
  QoTUiPageRec* rec = Init(kSat1, "Surveillance");
  auto* b = Block<QoTUiRdrSurvPage>(rec);
  ASSERT_NE(b, nullptr);
  ASSERT_FALSE(b->criteria.items.empty());
  b->enabled.value = 1;
  QoUiRdrSurvEnableH(b);
  // The node count stands for "not found": the assertion after the loop stops the test before the
  // value could be used to index the rows.
  size_t row = b->tree.nodes.size();
  for (size_t i = 0; i < b->tree.nodes.size(); ++i)
    if (b->tree.nodes[i].path == fac) row = i;
  ASSERT_LT(row, b->tree.nodes.size()) << "the radar is offered";
  // A parent comes right before its first child in the tree, so the node above the radar is its
  // facility, shown but not open to choice.
  EXPECT_EQ(b->tree.nodes[row - 1].usable, 0) << "its facility only leads to it";
  b->tree.list.rows[row].selected = 1;
  QoUiRdrSurvTreeSelect(b);
  EXPECT_EQ(b->add.state.disabled, 0);
  QoUiRdrSurvAdd(b);
  ASSERT_EQ(b->chosen.rows.size(), 1u);
  EXPECT_EQ(b->chosen.rows[0].columns[0], "Facility/Canberra/Radar/rv");
  // ticked again: already listed, so nothing to add
  b->tree.list.rows[row].selected = 1;
  // Being ticked is not enough to turn Add on: the handler also compares the row with those
  // already chosen, which keeps duplicates out of the list.
  QoUiRdrSurvTreeSelect(b);
  EXPECT_EQ(b->add.state.disabled, 1);
  EXPECT_EQ(ApplyAlone(kSat1, rec), 0);
  QoTRdrSurvExt* x = Surv(kSat1);
  ASSERT_NE(x->criterion, nullptr);
  EXPECT_EQ(std::string(x->criterion->name), b->criteria.items[size_t(b->criteria.selected)].text);
  EXPECT_EQ(x->enabled, 1);
  ASSERT_NE(x->objects, nullptr);
  ASSERT_EQ(x->objects->count, 1);
  EXPECT_STREQ(static_cast<const char*>(x->objects->entries[0]), "Facility/Canberra/Radar/rv");
  EXPECT_NE(Saved(kSat1).find("Facility/Canberra/Radar/rv"), std::string::npos);
  // Use All: everything to pick is off, and no list is kept
  b->useAll.value = 1;
  QoUiRdrSurvUseAllH(b);
  EXPECT_EQ(b->tree.list.state.disabled, 1);
  EXPECT_EQ(b->add.state.disabled, 1);
  // The same record is applied a second time, over the one-entry list stored before, so Use All
  // must drop that list and not just ignore it.
  ApplyAlone(kSat1, rec);
  Free(kSat1, "Surveillance", rec);
  EXPECT_EQ(Surv(kSat1)->useAll, 1);
  EXPECT_EQ(Surv(kSat1)->objects, nullptr);
  // removing the only row leaves nothing to remove
  rec = Init(kSat1, "Surveillance");
  b = Block<QoTUiRdrSurvPage>(rec);
  // The row is put in by hand because the stored list is gone after Use All, so the reopened page
  // has none to show.
  b->chosen.rows.push_back({{"Facility/Canberra/Radar/rv"}, 0, 1, Data(fac)});
  QoUiRdrSurvRemove(b);
  EXPECT_TRUE(b->chosen.rows.empty());
  EXPECT_EQ(b->remove.state.disabled, 1);
  Free(kSat1, "Surveillance", rec);
}

TEST_F(RdrSurvRcsPage, AnotherCriterionDropsTheObjectsItCannotRank) {
  R(fac)->sar->enabled = 1;  // both modes' criteria offered
  QoTRdrSurvExt* x = Surv(fac);
  QoErr e = 0;
  // The object list is built in the stored data before the page opens, so Init has to turn its
  // entry into a chosen row.
  x->objects = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(QoUtFileNewText("Satellite/Sat1"), x->objects, e);
  int32_t n = 0;
  const QoTRdrGetter* g = QoRdrGetters(&n);
  std::string srchTrk, sar;
  for (int32_t i = 0; i < n; ++i) {
    // Keeps the first name of each kind, as later ones find the string filled. The test thus needs
    // no fixed criterion names.
    std::string& first = g[i].sar ? sar : srchTrk;
    if (first.empty()) first = g[i].name;
  }
  ASSERT_FALSE(sar.empty());
  ASSERT_FALSE(srchTrk.empty());
  // The stored criterion must be a search/track one before Init; the satellite is then a valid
  // target and its row is still there when the criterion changes.
  QoRdrSurvSetCriterion(x, srchTrk.c_str(), Data(fac), e);
  QoTUiPageRec* rec = Init(fac, "Surveillance");
  auto* b = Block<QoTUiRdrSurvPage>(rec);
  ASSERT_EQ(b->chosen.rows.size(), 1u) << "a satellite is a search/track target";
  int32_t sarItem = -1;
  for (size_t i = 0; i < b->criteria.items.size(); ++i)
    if (b->criteria.items[i].text == sar) sarItem = static_cast<int32_t>(i);
  ASSERT_GE(sarItem, 0);
  b->criteria.selected = sarItem;
  b->criteria.change(b);
  EXPECT_TRUE(b->chosen.rows.empty()) << "no SAR target";
  EXPECT_EQ(b->remove.state.disabled, 1);
  Free(fac, "Surveillance", rec);
}

// The report opener below is a lambda that captures nothing, so it records its calls through this
// function's static vector. The vector outlives a test, hence the clear at the start.
std::vector<std::string>& RdrSurvReports() {
  static std::vector<std::string> r;
  return r;
}

TEST_F(RdrSurvRcsPage, TheReportButtonWritesThePageFirst) {
  RdrSurvReports().clear();
  QoUiRdrSetReportOpener([](const std::string& path, const char* style) {
    RdrSurvReports().push_back(path + " " + style);
  });
  QoTUiPageRec* rec = Init(kSat1, "Surveillance");
  auto* b = Block<QoTUiRdrSurvPage>(rec);
  ASSERT_GE(b->criteria.items.size(), 2u);
  // The second item is picked so that the stored criterion can be matched to a choice made on the
  // page; this needs two items or more.
  b->criteria.selected = 1;
  b->criteria.change(b);
  b->report.change(b);
  // The opener is set outside the page record and would outlast it, so it is taken back before the
  // results are checked.
  QoUiRdrSetReportOpener(nullptr);
  ASSERT_EQ(RdrSurvReports().size(), 1u);
  EXPECT_EQ(RdrSurvReports()[0], kSat1 + " Surveillance");
  ASSERT_NE(Surv(kSat1)->criterion, nullptr);
  EXPECT_EQ(std::string(Surv(kSat1)->criterion->name), b->criteria.items[1].text)
      << "before any Apply";
  Free(kSat1, "Surveillance", rec);
}

TEST_F(RdrSurvRcsPage, TheCrossSectionPageFollowsItsChoices) {
  // the scenario: no inherited box
  QoTUiPageRec* rec = Init(objpages::kSc, "BasicRCS");
  auto* b = Block<QoTUiRdrRcsPage>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->inherited.state.shown, 0);
  EXPECT_EQ(b->working->inherited, 0);
  b->constant.value = 7.5;
  b->constant.change(b);
  EXPECT_EQ(Apply(objpages::kSc, "BasicRCS", rec), 2 * 65536 + 1);
  Free(objpages::kSc, "BasicRCS", rec);
  EXPECT_DOUBLE_EQ(Rcs(objpages::kSc)->constantValue, 7.5);

  // a facility that inherits: every field off
  rec = Init(kCanberra, "BasicRCS");
  b = Block<QoTUiRdrRcsPage>(rec);
  ASSERT_EQ(b->inherited.value, 1);
  for (const QoTUiWidgetState* s : {&b->source.state, &b->constant.state, &b->fileButton.state,
                                    &b->limited.state, &b->limitAngle.state, &b->clutter.state})
    EXPECT_EQ(s->disabled, 1);
  b->inherited.value = 0;
  QoUiRdrRcsInheritedH(b);
  EXPECT_EQ(b->constant.state.disabled, 0);
  EXPECT_EQ(b->clutter.state.disabled, 0) << "a facility can be a SAR target";
  EXPECT_EQ(b->limitAngle.state.disabled, 1) << "until the limit is ticked";
  b->limited.value = 1;
  QoUiRdrRcsLimitH(b);
  EXPECT_EQ(b->limitAngle.state.disabled, 0);
  EXPECT_DOUBLE_EQ(b->limitAngle.maximum, M_PI);
  // Pi radians is 180 degrees; 181 degrees would be about 3.159 rad, past the maximum.
  EXPECT_FALSE(QoUiEditParse(b->limitAngle, "181").empty());
  // the file radio without a file cannot be left
  b->source.value = 1;
  QoUiRdrRcsSourceH(b);
  EXPECT_EQ(b->fileButton.state.disabled, 0);
  EXPECT_EQ(b->constant.state.disabled, 1);
  // Verify both reports the missing file and puts the page back on the constant, so the file
  // source must be chosen again before each later try.
  auto* msg = Verify(kCanberra, "BasicRCS", rec);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->lines, std::vector<std::string>{"No Aspect File Selected!"});
  EXPECT_EQ(b->source.value, 0);
  EXPECT_EQ(b->working->useConstant, 1);
  // an unreadable file: back to the constant; a real one: the table
  b->source.value = 1;
  QoUiRdrRcsSourceH(b);
  b->fileButton.directory = root;
  b->fileButton.file = "missing.rcs";
  // A file that cannot be read returns the page to the constant at once, without waiting for
  // Verify.
  QoUiRdrRcsFileH(b);
  EXPECT_EQ(b->working->useConstant, 1);
  EXPECT_EQ(b->working->table, nullptr);
  b->source.value = 1;
  QoUiRdrRcsSourceH(b);
  b->fileButton.directory = std::string(PYX_TEST_DATA_DIR) + "/radar";
  b->fileButton.file = "curve.rcs";
  QoUiRdrRcsFileH(b);
  ASSERT_NE(b->working->table, nullptr);
  EXPECT_EQ(b->fileText.text, "curve.rcs");
  EXPECT_EQ(Verify(kCanberra, "BasicRCS", rec), nullptr);
  Apply(kCanberra, "BasicRCS", rec);
  Free(kCanberra, "BasicRCS", rec);
  EXPECT_EQ(Rcs(kCanberra)->inherited, 0);
  EXPECT_EQ(Rcs(kCanberra)->useConstant, 0);
  // Read after Free: the table must belong to the facility's data by now, not to the closed page.
  ASSERT_NE(Rcs(kCanberra)->table, nullptr);
  EXPECT_NE(Saved(kCanberra).find("curve.rcs"), std::string::npos);

  // a satellite is no SAR target: no clutter coefficient
  rec = Init(kSat1, "BasicRCS");
  b = Block<QoTUiRdrRcsPage>(rec);
  // Inheritance is turned off so that the clutter field could be enabled; it stays off because of
  // the object's class alone. The change is never applied, so the stored flag remains 1.
  b->inherited.value = 0;
  QoUiRdrRcsInheritedH(b);
  EXPECT_EQ(b->clutter.state.disabled, 1);
  Free(kSat1, "BasicRCS", rec);
  EXPECT_EQ(Rcs(kSat1)->inherited, 1) << "closed without apply";
}

}  // namespace
