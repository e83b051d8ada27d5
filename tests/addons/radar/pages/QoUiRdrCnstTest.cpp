// The radar's Search/Track, SAR and Bistatic constraint pages and its Access graphics page,
// driven through their callbacks.
#include <cmath>

#include "RdrPagesWorld.h"
#include "objects/access/QoIvState.h"

namespace {

using namespace rdrpages;

// These tests drive constraint and graphics pages on two radars, one under a facility and one
// under a satellite. A case opens a page with Init, takes its typed block with Block, and writes
// widget values straight into that block. Writing a value runs nothing, so a test calls the change
// callback itself where dependent fields must follow. Apply carries the block to the radar, and
// Free ends the record, so a block pointer has to be fetched again after the next Init. Results
// are then read from the radar's constraint entries, its gfx record or its saved text.
class RdrCnstPage : public World {
 protected:
  std::string fac, sat;
  void SetUp() override {
    World::SetUp();
    fac = Radar(kCanberra, "rc");
    sat = Radar(kSat1, "rs");
    InternalUnits(fac);
  }
  // Returns null when the radar has no such entry, so callers assert on the pointer before reading
  // it. The cast is unchecked: use it only for constraints whose value is a QoTIvMinMax.
  static const QoTIvMinMax* Bounds(const std::string& path, const char* name) {
    const QoTIvObjConstraint* c = Entry(path, name);
    return c ? static_cast<const QoTIvMinMax*>(c->value) : nullptr;
  }
};

TEST_F(RdrCnstPage, SearchTrackRowsShowTheirDefaultsAndWholePulses) {
  QoTUiPageRec* rec = Init(fac, "ConstraintsSearch/Track");
  auto* b = Block<QoTUiRdrSTCn>(rec);
  ASSERT_NE(b, nullptr);
  const QoTUiCnstrRow& snr = b->rows[0];
  EXPECT_EQ(snr.minOn.value, 0);
  EXPECT_EQ(snr.maxOn.value, 0);
  EXPECT_DOUBLE_EQ(snr.minVal.value, 16.0);
  EXPECT_DOUBLE_EQ(snr.maxVal.value, 200.0);
  EXPECT_EQ(snr.minVal.state.disabled, 1) << "a field follows its check box";
  // integrated pulses: only the maximum, 40
  QoTUiCnstrRow& pulses = b->rows[2];
  EXPECT_EQ(pulses.maxVal.valueKind, QO_UI_EDIT_INT);
  // The row opens at 512; the 40 stored later is typed in further down.
  EXPECT_DOUBLE_EQ(pulses.maxVal.value, 512);
  // An empty result means the text was taken. Zero and a fraction must both come back with refusal
  // lines.
  EXPECT_FALSE(QoUiEditParse(pulses.maxVal, "0").empty());
  EXPECT_FALSE(QoUiEditParse(pulses.maxVal, "4.5").empty());
  // Ticking the box is only an assignment; the callback, given the whole block, is what enables
  // the edit field.
  pulses.maxOn.value = 1;
  pulses.maxOn.change(b);
  EXPECT_EQ(pulses.maxVal.state.disabled, 0);
  ASSERT_TRUE(QoUiEditParse(pulses.maxVal, "40").empty());
  b->checks[3].value = 1;  // unambiguous range
  EXPECT_EQ(Entry(fac, "SrchTrkIntegratedPulses"), nullptr) << "nothing before Apply";
  EXPECT_EQ(Apply(fac, "ConstraintsSearch/Track", rec), 16 * 65536 + 1 + 2);
  Free(fac, "ConstraintsSearch/Track", rec);
  const QoTIvMinMax* mm = Bounds(fac, "SrchTrkIntegratedPulses");
  ASSERT_NE(mm, nullptr);
  EXPECT_DOUBLE_EQ(mm->max, 40.0);
  EXPECT_EQ(mm->useMax, 1);
  // Only the maximum was ticked, so the stored entry has its minimum flag clear.
  EXPECT_EQ(mm->useMin, 0);
  EXPECT_NE(Entry(fac, "SrchTrkUnambigRange"), nullptr);
  EXPECT_NE(Saved(fac).find("SrchTrkIntegratedPulses"), std::string::npos);
  // reopened: the whole maximum; unticked and applied: removed
  rec = Init(fac, "ConstraintsSearch/Track");
  b = Block<QoTUiRdrSTCn>(rec);
  EXPECT_DOUBLE_EQ(b->rows[2].maxVal.value, 40);
  EXPECT_EQ(b->checks[3].value, 1);
  // Unticking has to delete both entries, not keep them with their flags cleared, hence the null
  // checks after Apply.
  b->checks[3].value = 0;
  b->rows[2].maxOn.value = 0;
  Apply(fac, "ConstraintsSearch/Track", rec);
  Free(fac, "ConstraintsSearch/Track", rec);
  EXPECT_EQ(Entry(fac, "SrchTrkIntegratedPulses"), nullptr);
  EXPECT_EQ(Entry(fac, "SrchTrkUnambigRange"), nullptr);
}

TEST_F(RdrCnstPage, SarConstraintsOfAFacilityRadarStayAlone) {
  // SAR under a facility: the rows off when the radar does not offer them; Apply leaves them
  QoTUiPageRec* rec = Init(fac, "ConstraintsSAR");
  auto* b = Block<QoTUiRdrSaCn>(rec);
  ASSERT_NE(b, nullptr);
  QoErr e = 0;
  QoTList* avail =
      reinterpret_cast<QoTList*>(ExecFirst(fac.c_str(), QO_LOCAL, "GetAvailConstraints", 0, e));
  bool offered = false;
  // A null list skips the loop and leaves offered false, so the disabled checks below run in that
  // case too.
  for (int32_t i = 0; avail && i < avail->count; ++i)
    offered =
        offered ||
        std::string(static_cast<const QoTIvConstraintType*>(avail->entries[i])->name) == "SarSNR";
  // The list is released here, once the names have been compared; only the bool is used
  // afterwards.
  if (avail) QoUtListDeleteShallow(avail, e);
  if (!offered) {
    EXPECT_EQ(b->rows[0].minOn.state.disabled, 1);
    EXPECT_EQ(b->rows[0].minVal.state.disabled, 1);
  }
  // The assignment bypasses the disabled state, so this shows that a tick on this radar's row
  // still stores nothing.
  b->rows[0].minOn.value = 1;
  EXPECT_EQ(Apply(fac, "ConstraintsSAR", rec), 16 * 65536 + 1 + 2);
  Free(fac, "ConstraintsSAR", rec);
  EXPECT_EQ(Entry(fac, "SarSNR"), nullptr);
  // a satellite's radar with SAR on takes them
  R(sat)->sar->enabled = 1;
  rec = Init(sat, "ConstraintsSAR");
  b = Block<QoTUiRdrSaCn>(rec);
  EXPECT_EQ(b->rows[6].minOn.label, "Minimum Sar AzRes:");
  b->rows[0].minOn.value = 1;
  // The flag is cleared by hand so the row can be used whatever the radar offers. The row callback
  // then runs with the box already ticked.
  b->rows[0].minOn.state.disabled = 0;
  QoUiRdrSaCnRowEnable(b);
  b->rows[0].minVal.value = 5;
  Apply(sat, "ConstraintsSAR", rec);
  Free(sat, "ConstraintsSAR", rec);
  const QoTIvMinMax* mm = Bounds(sat, "SarSNR");
  ASSERT_NE(mm, nullptr);
  EXPECT_EQ(mm->useMin, 1);
  EXPECT_DOUBLE_EQ(mm->min, 5);
}

TEST_F(RdrCnstPage, AMonostaticRadarsBistaticPageIsOffAndResetsItsChecks) {
  // the radar was bistatic when the sheet opened; the System page made it monostatic since
  QoRdrSetTransmitter(fac.c_str(), R(fac), sat.c_str(), R(sat));
  QoErr e = 0;
  // The entry is added while the radar is still bistatic, which gives the last Apply something to
  // remove.
  QoUiObjSetConstraint(fac.c_str(), "RdrXmtRdrAccess", nullptr, e);
  ASSERT_NE(Entry(fac, "RdrXmtRdrAccess"), nullptr);
  QoTUiPageRec* rec = Init(fac, "ConstraintsBistatic");
  auto* b = Block<QoTUiRdrBiCn>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->xmtAccess.value, 1);
  EXPECT_EQ(b->xmtAccess.state.disabled, 0);
  // The radar changes underneath the open page. The tab-select message that follows is what brings
  // the widgets in line with it.
  QoRdrSetMonostatic(fac.c_str(), R(fac));
  ExecFirst(fac.c_str(), QO_LOCAL, "UiTabSelectConstraintsBistatic", reinterpret_cast<QoWord>(rec),
            e);
  for (const QoTUiWidgetState* s :
       {&b->xmtAccess.state, &b->angle.minOn.state, &b->angle.maxOn.state,
        &b->refrac.row.minOn.state, &b->refrac.lineOfSight.state, &b->angle.minVal.state})
    EXPECT_EQ(s->disabled, 1);
  auto* msg = Verify(fac, "ConstraintsBistatic", rec);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->lines, (std::vector<std::string>{"Radar Definition Has Changed.",
                                                  "Bistatic Constraints Will Be Reset!"}));
  // Verify has a side effect: it reports the change and clears the tick in the same call. The
  // second Verify therefore finds nothing to reset, and Apply then drops the entry.
  EXPECT_EQ(b->xmtAccess.value, 0);
  EXPECT_EQ(Verify(fac, "ConstraintsBistatic", rec), nullptr) << "cleared: the page may be left";
  EXPECT_EQ(Apply(fac, "ConstraintsBistatic", rec), 16 * 65536 + 1 + 2);
  Free(fac, "ConstraintsBistatic", rec);
  EXPECT_EQ(Entry(fac, "RdrXmtRdrAccess"), nullptr);
  // bistatic: the angle row is the user's
  QoRdrSetTransmitter(sat.c_str(), R(sat), fac.c_str(), R(fac));
  // The roles are now swapped: the satellite's radar receives from the facility's, which was made
  // monostatic above.
  rec = Init(sat, "ConstraintsBistatic");
  b = Block<QoTUiRdrBiCn>(rec);
  EXPECT_EQ(b->angle.maxOn.state.disabled, 0);
  // The angle is held in radians: the maximum opens at pi, 180 degrees, and the test stores pi /
  // 2, 90 degrees.
  EXPECT_DOUBLE_EQ(b->angle.maxVal.value, M_PI);
  b->angle.maxOn.value = 1;
  b->angle.maxOn.change(b);
  b->angle.maxVal.value = M_PI / 2;
  b->xmtAccess.value = 1;
  EXPECT_EQ(Verify(sat, "ConstraintsBistatic", rec), nullptr);
  Apply(sat, "ConstraintsBistatic", rec);
  Free(sat, "ConstraintsBistatic", rec);
  ASSERT_NE(Bounds(sat, "BistaticAngle"), nullptr);
  EXPECT_DOUBLE_EQ(Bounds(sat, "BistaticAngle")->max, M_PI / 2);
  EXPECT_NE(Entry(sat, "RdrXmtRdrAccess"), nullptr);
}

TEST_F(RdrCnstPage, TheAccessGraphicsPageDrawsBistaticLinesOnlyForABistaticRadar) {
  // Opening the page is enough to give the radar its gfx record, which outlives Free. The test can
  // then preset values before the second Init.
  QoTUiPageRec* rec = Init(fac, "GraphicsAccess");
  Free(fac, "GraphicsAccess", rec);
  ASSERT_NE(R(fac)->gfx, nullptr) << "made for the page";
  R(fac)->gfx->showXmtTgt = 1;
  R(fac)->gfx->xmtTgtWidth = 2.7;
  rec = Init(fac, "GraphicsAccess");
  auto* b = Block<QoTUiRdrGfxPage>(rec);
  ASSERT_NE(b, nullptr);
  for (const QoTUiRdrGfxGroup* g : {&b->xmtTgt, &b->xmtRdr}) {
    EXPECT_EQ(g->show.state.disabled, 1);
    EXPECT_EQ(g->show.value, 0);
    EXPECT_EQ(g->color.state.disabled, 1);
    EXPECT_EQ(g->labels[2].state.disabled, 1);
  }
  // The preset width 2.7 shows as the item "3", and Apply writes that choice back, so the radar
  // ends with 3.0.
  EXPECT_EQ(b->xmtTgt.width.items[size_t(b->xmtTgt.width.selected)].text, "3");
  EXPECT_EQ(b->xmtTgt.labels[1].text, "Line Style:");
  EXPECT_EQ(Apply(fac, "GraphicsAccess", rec), 32) << "one animation cycle, no notification";
  Free(fac, "GraphicsAccess", rec);
  // showXmtTgt was preset to 1, so the 0 proves that Apply writes the page's cleared box back.
  EXPECT_EQ(R(fac)->gfx->showXmtTgt, 0);
  EXPECT_EQ(R(fac)->gfx->showXmtRdr, 0);
  EXPECT_DOUBLE_EQ(R(fac)->gfx->xmtTgtWidth, 3.0);
  // bistatic: the boxes are the user's, and their fields follow them
  QoRdrSetTransmitter(sat.c_str(), R(sat), fac.c_str(), R(fac));
  rec = Init(sat, "GraphicsAccess");
  b = Block<QoTUiRdrGfxPage>(rec);
  EXPECT_EQ(b->xmtRdr.show.state.disabled, 0);
  b->xmtRdr.show.value = 1;
  b->xmtRdr.show.change(b);
  EXPECT_EQ(b->xmtRdr.style.state.disabled, 0);
  b->xmtRdr.style.selected = 2;
  b->lineColor.selected = 3;
  Apply(sat, "GraphicsAccess", rec);
  Free(sat, "GraphicsAccess", rec);
  EXPECT_EQ(R(sat)->gfx->showXmtRdr, 1);
  EXPECT_EQ(R(sat)->gfx->lineColor, 3);
}

}  // namespace
