// The radar's page table and its System page driven through its callbacks.
#include <algorithm>
#include <cstring>
#include <tuple>

#include "RdrPagesWorld.h"
#include "addons/comm/rf/QoRf.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "time/QoUtInterval.h"

namespace {

using namespace rdrpages;

// These tests check the radar's message table, then work the System page as a user would, with one
// facility radar ready and others added where a case needs a transmitter or receivers. Click and
// Pick set a widget and then run its callback, which may refuse and put the widget back. Edits
// collect in the block's working copy; Apply moves them to the radar's system record, and Free
// without Apply drops them. Message boxes land in boxes, while questions land in host.asked and
// get the reply held in host.answer.
class RdrDefnPage : public World {
 protected:
  std::string r1;
  void SetUp() override {
    World::SetUp();
    r1 = Radar(kCanberra, "r1");
    InternalUnits(r1);
  }
  static QoTUiRdrDefn* Defn(QoTUiPageRec* rec) { return Block<QoTUiRdrDefn>(rec); }
  // The callback can reject the new mode and restore the old one, so callers read mode.value again
  // afterwards instead of assuming it is the mode they passed.
  static void Click(QoTUiRdrDefn* b, int32_t mode) {
    b->mode.value = mode;
    QoUiRdrDefnMode(b);
  }
  // Finds the first node with exactly this path, or gives -1. The index also serves for
  // tree.list.rows, which Pick relies on.
  static int32_t TreeRow(const QoTUiRdrDefn* b, const std::string& path) {
    for (size_t i = 0; i < b->tree.nodes.size(); ++i)
      if (b->tree.nodes[i].path == path) return static_cast<int32_t>(i);
    return -1;
  }
  // A failed ASSERT_GE leaves only this helper, not the test that called it. Rows selected earlier
  // are not cleared here.
  static void Pick(QoTUiRdrDefn* b, const std::string& path) {
    const int32_t row = TreeRow(b, path);
    ASSERT_GE(row, 0) << path;
    b->tree.list.rows[size_t(row)].selected = 1;
    QoUiRdrDefnTreeSelect(b);
  }
};

TEST_F(RdrDefnPage, TheTableListsItsEntriesInOrderAndTheStartedProgramAnswersThem) {
  int32_t n = 0;
  const QoTMethod* rows = QoUiRdrPageRows(&n);
  // With 113 rows the last index is 112. The checks below pin rows by position, so a row inserted
  // near the top shifts the later ones as well as the count.
  ASSERT_EQ(n, 113);
  EXPECT_STREQ(rows[0].name, "UiApplyBasicSystem");
  EXPECT_STREQ(rows[6].name, "UiVerifyBasicSearch/Track");
  EXPECT_STREQ(rows[29].name, "UiHelpRfGL");
  EXPECT_EQ(rows[29].flag, 1);
  EXPECT_STREQ(rows[30].name, "UiApplySheetBasic");
  EXPECT_STREQ(rows[77].name, "UiApplySheetConstraints");
  EXPECT_STREQ(rows[112].name, "RadarXmtrTreeValidObj");
  // the shared constraint pages join the radar's own; help keywords of its pages
  QoErr e = 0;
  // This asks the live radar object, not the table above, because the shared pages are answered
  // there too.
  EXPECT_EQ(QoUtHasHandler(r1.c_str(), QO_LOCAL, "UiInitConstraintsBasic", e), 1);
  for (const auto& [msg, key] : std::vector<std::pair<const char*, const char*>>{
           {"UiHelpBasicSystem", "<radar>Radar_System_Properties"},
           {"UiHelpBasicSearch/Track", "<radar>SearchTrack_Radar"},
           {"UiHelpBasicSAR", "<radar>Synthetic_Aperture_Radar_SAR"},
           {"UiHelpGraphicsAccess", "<radar>Radar_Access_Graphics"},
           {"UiHelpConstraintsBistatic", "<radar>Bistatic_Constraints"},
           {"UiHelpConstraintsSearch/Track", "<radar>SearchTrack_Constraints"},
           {"UiHelpConstraintsSAR", "<radar>SAR_Constraints"}}) {
    auto* k = reinterpret_cast<const char*>(ExecFirst(r1.c_str(), QO_LOCAL, msg, 0, e));
    ASSERT_NE(k, nullptr) << msg;
    EXPECT_STREQ(k, key);
  }
  // the Propagation page no tab lists: an empty block, nothing to apply
  QoTUiPageRec* p = Init(r1, "ConstraintsPropagation");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Apply(r1, "ConstraintsPropagation", p), 0);
  Free(r1, "ConstraintsPropagation", p);
}

TEST_F(RdrDefnPage, TheTransmitterAnswerSaysWhatTheRadarIs) {
  const std::string r2 = Radar(kSat1, "r2");
  // With r2 receiving from r1, the loop covers both kinds: r1 answers monostatic with transmitter
  // 0, and r2 answers 0 with the address of r1's radar as its transmitter.
  QoRdrSetTransmitter(r2.c_str(), R(r2), r1.c_str(), R(r1));
  for (const auto& [path, mono, xmt] : std::vector<std::tuple<std::string, int32_t, QoWord>>{
           {r1, 1, 0}, {r2, 0, reinterpret_cast<QoWord>(R(r1))}}) {
    QoErr e = 0;
    auto* a = reinterpret_cast<QoTUiRdrXmtrValid*>(
        ExecFirst(path.c_str(), QO_LOCAL, "RadarXmtrTreeValidObj", 0, e));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->radar, R(path));
    EXPECT_EQ(a->monostatic, mono);
    EXPECT_EQ(a->xmtRadar, xmt);
    // The answer belongs to the asker, so each pass frees its own.
    QoMMemFree(a, e);
  }
}

TEST_F(RdrDefnPage, BistaticNeedsAnotherMonostaticRadarAndWarnsItsReceivers) {
  // alone: nothing to transmit for it
  QoTUiPageRec* rec = Init(r1, "BasicSystem");
  ASSERT_NE(rec, nullptr);
  Click(Defn(rec), 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), std::vector<std::string>{"No monostatic Radars presently available!"});
  // A refused click must undo both halves, the widget and the working copy, or the two would
  // disagree at Apply.
  EXPECT_EQ(Defn(rec)->mode.value, 0);
  EXPECT_EQ(Defn(rec)->working->monostatic, 1);
  Free(r1, "BasicSystem", rec);

  // six radars receive from r1, and r0 could transmit for it
  const std::string r0 = Radar(objpages::P("Facility/Madrid"), "r0");
  std::vector<std::string> users;
  // The question has six lines, and the title and "More ..." take two. That leaves four for six
  // receivers, so the list has to be cut.
  for (int i = 0; i < 6; ++i) {
    users.push_back(Radar(objpages::P("Facility/Goldstone"), "u" + std::to_string(i)));
    QoRdrSetTransmitter(users.back().c_str(), R(users.back()), r1.c_str(), R(r1));
  }
  rec = Init(r1, "BasicSystem");
  QoTUiRdrDefn* b = Defn(rec);
  EXPECT_EQ(TreeRow(b, r0), 1) << "the facility, then its radar";
  EXPECT_EQ(TreeRow(b, users[0]), -1) << "receivers transmit for nobody";
  EXPECT_EQ(b->tree.list.state.disabled, 1) << "a monostatic radar's tree is off";
  // The reply is set before the click because the question is asked and answered inside the mode
  // callback.
  host.answer = false;  // Cancel
  Click(b, 1);
  ASSERT_EQ(host.asked.size(), 1u);
  const std::vector<std::string>& lines = host.asked[0];
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "These Bistatic Radars use this Radar as their Xmtr:");
  EXPECT_EQ(lines[5], "More ...");
  // Only membership is checked, so the test does not depend on the order in which receivers are
  // listed.
  EXPECT_NE(std::find(users.begin(), users.end(), lines[1]), users.end());
  EXPECT_EQ(b->mode.value, 0);
  EXPECT_EQ(b->working->monostatic, 1);
  EXPECT_EQ(b->edits[QO_UI_RDR_POWER].state.disabled, 0);
  // OK: bistatic, with the transmit fields the transmitter's
  host.answer = true;
  Click(b, 1);
  EXPECT_EQ(b->working->monostatic, 0);
  EXPECT_EQ(b->tree.list.state.disabled, 0);
  EXPECT_EQ(b->edits[QO_UI_RDR_POWER].state.disabled, 1);
  EXPECT_EQ(b->edits[QO_UI_RDR_WAVE].editable, 0);
  Free(r1, "BasicSystem", rec);
  EXPECT_EQ(R(r1)->system->monostatic, 1) << "closed without apply";
}

TEST_F(RdrDefnPage, LeavingBistaticWithoutATransmitterRestoresTheStoredOne) {
  const std::string r0 = Radar(objpages::P("Facility/Madrid"), "r0");
  const std::string other = Radar(objpages::P("Facility/Kourou"), "x");
  // r1 starts out receiving from the second radar, x; r0 stays free to be chosen later.
  QoRdrSetTransmitter(r1.c_str(), R(r1), other.c_str(), R(other));
  QoTUiPageRec* rec = Init(r1, "BasicSystem");
  QoTUiRdrDefn* b = Defn(rec);
  EXPECT_EQ(b->tree.nodes[size_t(TreeRow(b, other))].ticked, 1)
      << "the stored transmitter is ticked";
  // the page loses its choice (as a freshly made bistatic choice would have none)
  QoErr e = 0;
  // The path is memory owned by the working copy, so it is freed before its pointer is cleared.
  // xmtRadar only refers to another radar and is just set to null. The power of 10 gives the
  // restore a changed value to put back.
  QoMMemFree(b->working->bistaticXmtr, e);
  b->working->bistaticXmtr = nullptr;
  b->working->xmtRadar = nullptr;
  b->working->peakPower = 10;
  // Verify reports the missing choice and also copies the stored transmitter and its values back,
  // which is why the second call returns null.
  auto* msg = Verify(r1, "BasicSystem", rec);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->lines, (std::vector<std::string>{"No Bistatic Xmtr Selected.",
                                                  "Original Xmtr Property Restored."}));
  EXPECT_EQ(b->working->xmtRadar, R(other));
  ASSERT_NE(b->working->bistaticXmtr, nullptr);
  EXPECT_EQ(std::string(b->working->bistaticXmtr), other);
  EXPECT_DOUBLE_EQ(b->working->peakPower, R(r1)->system->peakPower);
  EXPECT_EQ(Verify(r1, "BasicSystem", rec), nullptr) << "restored: the page may be left";
  // choosing r0 and applying moves the reference
  Pick(b, r0);
  EXPECT_EQ(b->working->xmtRadar, R(r0));
  EXPECT_EQ(Apply(r1, "BasicSystem", rec), 2 * 65536 + 1);
  EXPECT_EQ(R(r1)->system->xmtRadar, R(r0));
  EXPECT_EQ(std::string(R(r1)->system->bistaticXmtr), r0);
  // The kSc prefix and the separator after it are cut off, so the search is for the path relative
  // to it.
  EXPECT_NE(Saved(r1).find(
                objpages::P("Facility/Madrid/Radar/r0").substr(std::strlen(objpages::kSc) + 1)),
            std::string::npos);
  Free(r1, "BasicSystem", rec);
}

TEST_F(RdrDefnPage, AnUnchangedTransmitterStillRecomputesItsIntervals) {
  const std::string r0 = Radar(objpages::P("Facility/Madrid"), "r0");
  QoRdrSetTransmitter(r1.c_str(), R(r1), r0.c_str(), R(r0));
  QoErr e = 0;
  // a stale list the apply must not keep
  QoTList* stale = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  // The interval is handed to the list, whose free function then releases it along with the list.
  auto* iv = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), e));
  // The start of -12345 is a marker, easy to recognise if the old list survives.
  iv->start = -12345.0;
  iv->stop = -12000.0;
  QoUtListAddEntry(iv, stale, e);
  // The old list is destroyed before its pointer is overwritten, as nothing else here would free
  // it.
  if (R(r1)->xmtAccess) QoUtListDestroy(R(r1)->xmtAccess, e);
  R(r1)->xmtAccess = stale;
  // The flag claims that the stale list is current, so Apply has to recompute without relying on
  // it.
  R(r1)->xmtAccessValid = 1;
  QoTUiPageRec* rec = Init(r1, "BasicSystem");
  Apply(r1, "BasicSystem", rec);
  Free(r1, "BasicSystem", rec);
  const QoTList* now = R(r1)->xmtAccess;
  // A null or empty list passes too; only the marker interval may not remain.
  for (int32_t i = 0; now && i < now->count; ++i)
    EXPECT_NE(static_cast<const QoTUtInterval*>(now->entries[i])->start, -12345.0);
  // the Constraints tab's own apply leaves the intervals to be made again
  R(r1)->xmtAccessValid = 1;
  // This message is for the whole tab and carries no page record. The flag was set to 1 just
  // before, so the 0 comes from this call.
  ExecFirst(r1.c_str(), QO_LOCAL, "UiApplySheetConstraints", 0, e);
  EXPECT_EQ(R(r1)->xmtAccessValid, 0);
}

TEST_F(RdrDefnPage, FieldsStoreTheirValuesInTheirUnitsAndRefuseOutOfRange) {
  QoTUiPageRec* rec = Init(r1, "BasicSystem");
  QoTUiRdrDefn* b = Defn(rec);
  // A full copy of the saved text, so that any early write to the radar shows up, not just one in
  // the fields edited here.
  const std::string before = Saved(r1);
  // frequency mode: 1 GHz is a wavelength of c / 1e9
  b->freqMode.selected = 1;
  QoUiRdrDefnFreqMode(b);
  EXPECT_EQ(b->edits[QO_UI_RDR_WAVE].label, "Frequency:");
  struct Entry {
    int field;
    const char* text;
    bool taken;
  };
  // The entries run in order on one page, and later ones overwrite earlier ones: power takes 0,
  // then -20, and refuses 301, so it must end at -20.
  const Entry entries[] = {
      {QO_UI_RDR_WAVE, "1000000000", true},
      {QO_UI_RDR_LINE_LOSS, "1", false},  // a loss is not a gain
      {QO_UI_RDR_LINE_LOSS, "-3", true},
      {QO_UI_RDR_OHMIC, "-101", false},
      {QO_UI_RDR_POWER, "0", true},  // 1 W
      {QO_UI_RDR_POWER, "-20", true},
      {QO_UI_RDR_POWER, "301", false},
      {QO_UI_RDR_NOISE, "-1", false},
      {QO_UI_RDR_LINE_TEMP, "-5", false},
      {QO_UI_RDR_ANT_TEMP, "300", true},
  };
  for (const Entry& x : entries) {
    const std::vector<std::string> refused = QoUiEditParse(b->edits[x.field], x.text);
    EXPECT_EQ(refused.empty(), x.taken) << x.field << " " << x.text;
    if (!x.taken) {
      ASSERT_FALSE(refused.empty());
      EXPECT_NE(refused.back().find("Valid range is"), std::string::npos);
    }
    // The callback runs after refused text as well, which shows that a refusal leaves the working
    // copy as it was.
    QoUiRdrDefnEdit(b);
  }
  // 299792458 / 1000000000 gives 0.299792458 m: the field shows a frequency, but the working copy
  // holds a wavelength.
  EXPECT_NEAR(b->working->wavelength, 0.299792458, 1e-15);
  EXPECT_DOUBLE_EQ(b->working->rcvTranLineLoss, -3);
  EXPECT_DOUBLE_EQ(b->working->peakPower, -20);
  EXPECT_EQ(Saved(r1), before) << "nothing reaches the radar before Apply";
  EXPECT_EQ(Apply(r1, "BasicSystem", rec), QoUiUpdRefNotify(2));
  Free(r1, "BasicSystem", rec);
  const std::string after = Saved(r1);
  // This number went through the saved text, so the tolerance is wider than for the working copy.
  EXPECT_NEAR(Value(after, "Wavelength"), 0.299792458, 1e-6);
  EXPECT_DOUBLE_EQ(Value(after, "PeakPower"), -20);
  // reopened: the frequency form
  rec = Init(r1, "BasicSystem");
  EXPECT_EQ(Defn(rec)->edits[QO_UI_RDR_WAVE].label, "Frequency:");
  // The value is turned from wavelength back into frequency, so it is compared within 0.001 Hz
  // rather than exactly.
  EXPECT_NEAR(Defn(rec)->edits[QO_UI_RDR_WAVE].value, 1e9, 1e-3);
  Free(r1, "BasicSystem", rec);
}

TEST_F(RdrDefnPage, TheGainsAndLossesDialogSetsTheTotal) {
  QoTUiPageRec* rec = Init(r1, "BasicSystem");
  QoTUiRdrDefn* b = Defn(rec);
  EXPECT_EQ(b->details.page, "RfGL");
  ASSERT_EQ(QoUiRdrDefnBeforeDetails(b), 1);
  EXPECT_EQ(b->details.title, "Post-Transmit Gains & Losses - r1");
  // what the dialog leaves in the page's list
  auto** list = reinterpret_cast<QoTList**>(b->details.argument);
  QoErr e = 0;
  // The pointer may be null when no gains are stored yet. The new list has no compare function and
  // keeps entries in the order they are added.
  if (!*list) *list = QoUtListCreate(QoRfGainLossFree, nullptr, QO_LIST_APPEND, e);
  for (double v : {-1.5, 3.0}) {
    auto* g = static_cast<QoTRfGainLoss*>(QoMMemAlloc(1, sizeof(QoTRfGainLoss), e));
    g->description = QoUtFileNewText("x");
    g->value = v;
    QoUtListAddEntry(g, *list, e);
  }
  // The total is summed again from the list: -1.5 + 3.0 = 1.5. It is not editable, so it cannot
  // drift from the rows.
  QoUiRdrDefnAfterDetails(b);
  EXPECT_DOUBLE_EQ(b->total.value, 1.5);
  EXPECT_EQ(b->total.editable, 0);
  Apply(r1, "BasicSystem", rec);
  Free(r1, "BasicSystem", rec);
  EXPECT_DOUBLE_EQ(R(r1)->system->postXmtGainLossTotal, 1.5);
  ASSERT_NE(R(r1)->system->postXmtGainLoss, nullptr);
  // The rows must reach the radar together with their total, not the total alone.
  EXPECT_EQ(R(r1)->system->postXmtGainLoss->count, 2);
}

}  // namespace
