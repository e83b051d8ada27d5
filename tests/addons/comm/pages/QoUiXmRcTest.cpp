// The transmitter's and receiver's Definition pages and the receiver's Comm constraints,
// through the page messages as the framework sends them, read back from the objects.
#include <cmath>

#include "CommPagesWorld.h"
#include "addons/comm/pages/QoUiCoGL.h"
#include "addons/comm/pages/QoUiCommPages.h"
#include "addons/comm/pages/QoUiPolyEdit.h"
#include "addons/comm/rf/QoRf.h"
#include "objects/access/QoIvState.h"

namespace {

using namespace commpages;

// Covers how the Definition and constraint pages turn choices into enabled fields, labels, limits
// and finally object values. The transmitter page reuses one set of fields for two kinds of
// transmitter, so its rules handler swaps labels, ranges and values when the kind changes. Details
// pages edit lists and prototypes held by the open Definition page, and the object sees those
// edits only when that page is applied. For this reason tests apply and free a tool page before
// the page beneath it.
class XmRcPages : public World {
 protected:
  // Gives the first item with this text, or -1, so that Pick can fail with the name that was
  // missing.
  static int32_t IndexOf(const QoTUiChoice& c, const std::string& text) {
    for (size_t i = 0; i < c.items.size(); ++i)
      if (c.items[i].text == text) return static_cast<int32_t>(i);
    return -1;
  }
  // Moves only the selection. The page's rules have to be run afterwards wherever the test looks
  // at fields that depend on the choice.
  static void Pick(QoTUiChoice& c, const std::string& text) {
    const int32_t i = IndexOf(c, text);
    ASSERT_GE(i, 0) << text;
    QoUiChoiceSetIndex(&c, i);
  }
  // Null means that the receiver has no constraint of that name, which several tests expect. The
  // cast fits only constraints that hold a minimum and a maximum.
  static const QoTIvMinMax* Limits(const char* name) {
    const QoTIvObjConstraint* c = Entry(kRcvr, name);
    return c ? static_cast<const QoTIvMinMax*>(c->value) : nullptr;
  }
  // Empty text means accepted, and in that case the parser has also stored the number in the
  // field. A refusal gives its last line, the one with the valid range.
  static std::string Refusal(QoTUiEdit& f, const char* text) {
    const auto lines = QoUiEditParse(f, text);
    return lines.empty() ? "" : lines.back();
  }
};

TEST_F(XmRcPages, ReTransmitterRelabelsAndLimitsTheFirstField) {
  QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
  auto* b = Block<QoTUiXmDefn>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->firstLabel.text, "Frequency:");
  EXPECT_EQ(b->first.value, 14.5e9);
  EXPECT_EQ(b->rateLabel.state.shown, 1);
  EXPECT_EQ(b->freqCoeff.state.disabled, 1);
  // From here on the first field means flux density instead of frequency, with its own label,
  // range and value.
  b->kind.value = QO_UI_XM_REXMTR;
  QoUiXmDefnRules(b);
  EXPECT_EQ(b->firstLabel.text, "Sat. Flux Density:");
  EXPECT_EQ(b->secondLabel.text, "Sat. EIRP:");
  EXPECT_EQ(b->thirdLabel.text, "Sat. Output Power:");
  EXPECT_EQ(b->first.value, -90.0);
  EXPECT_EQ(b->dataRate.state.shown, 0);
  EXPECT_EQ(b->freqCoeff.state.disabled, 0);
  EXPECT_EQ(b->modulation.state.disabled, 1);
  EXPECT_NE(Refusal(b->first, "2000").find("Valid range is"), std::string::npos);
  // The refused 2000 left the former value in place.
  EXPECT_EQ(b->first.value, -90.0);
  // Both texts are accepted, and each replaces the field's value, so the flux density ends at 750.
  // The later checks count on that order.
  EXPECT_EQ(Refusal(b->first, "-1000"), "");
  EXPECT_EQ(Refusal(b->first, "750"), "");
  // back to a source: the frequency comes back, the flux density waits in its slot
  b->kind.value = QO_UI_XM_SOURCE;
  QoUiXmDefnRules(b);
  EXPECT_EQ(b->firstLabel.text, "Frequency:");
  EXPECT_EQ(b->first.value, 14.5e9);
  b->kind.value = QO_UI_XM_REXMTR;
  QoUiXmDefnRules(b);
  EXPECT_EQ(b->first.value, 750.0);
  EXPECT_EQ(Apply(kXmtr, "BasicDefinition", rec), QoUiUpdRefNotify(2) | QoUiUpdGfx);
  EXPECT_EQ(Xmtr()->isSource, 0);
  // Both meanings of the shared field are written: 750 as flux density from the field, and 14.5e9
  // as frequency from the slot that was waiting.
  EXPECT_EQ(Xmtr()->satFluxDensity, 750.0);
  EXPECT_EQ(Xmtr()->frequency, 14.5e9);
  Free(kXmtr, "BasicDefinition", rec);
}

TEST_F(XmRcPages, SourceFieldsAreStoredInTheirUnits) {
  QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
  auto* b = Block<QoTUiXmDefn>(rec);
  // The page works in thousands of bits per second and the object in bits per second, so 1000 is
  // stored as 1e6.
  b->dataRate.value = 1000;  // kbps
  b->first.value = 12.0e9;
  Pick(b->polarization, "Right Hand Circular");
  b->polAngle.value = 0.5;
  QoUiXmDefnRules(b);
  // Circular polarization has no angle. The field is greyed with 0.5 still in it, and Apply stores
  // 0 instead.
  EXPECT_EQ(b->polAngle.state.disabled, 1);
  Apply(kXmtr, "BasicDefinition", rec);
  EXPECT_EQ(Xmtr()->dataRate, 1e6);
  EXPECT_EQ(Xmtr()->frequency, 12.0e9);
  EXPECT_EQ(Xmtr()->polarization, 2);
  EXPECT_EQ(Xmtr()->polAngle, 0.0);  // the angle only for linear polarization
  Free(kXmtr, "BasicDefinition", rec);
}

TEST_F(XmRcPages, ExternalModulationWithoutAFileIsRefused) {
  QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
  auto* b = Block<QoTUiXmDefn>(rec);
  // A first pass with the page untouched, so the refusal further down can only come from the
  // modulation picked in between.
  EXPECT_EQ(Verify(kXmtr, "BasicDefinition", rec), nullptr);
  EXPECT_EQ(b->file.state.disabled, 1);
  Pick(b->modulation, "External");
  QoUiXmDefnRules(b);
  EXPECT_EQ(b->file.state.disabled, 0);
  EXPECT_EQ(b->browse.state.disabled, 0);
  EXPECT_EQ(Lines(Verify(kXmtr, "BasicDefinition", rec)),
            std::vector<std::string>{"Missing modulation data file"});
  // Another modulation lifts the demand for a file, although the file field is still empty.
  Pick(b->modulation, "QPSK");
  QoUiXmDefnRules(b);
  EXPECT_EQ(Verify(kXmtr, "BasicDefinition", rec), nullptr);
  Apply(kXmtr, "BasicDefinition", rec);
  ASSERT_NE(Xmtr()->modulation, nullptr);
  EXPECT_STREQ(Xmtr()->modulation->name, "QPSK");
  Free(kXmtr, "BasicDefinition", rec);
}

TEST_F(XmRcPages, TheChosenModulationFileIsReadAtApply) {
  const std::string good = install + "/two.mod", missing = install + "/none.mod";
  // A small table of two points, 0 with 0.2 and 3 with 0.1, which is where the expected count of 2
  // comes from.
  apptest::WriteFile(
      good, "NUMBEROFSIGNALS 2 EQUALLYLIKELY No NUMBEROFPOINTS 2 0 0.2 3 0.1 END Modulation\n");
  // A file that cannot be read does not stop Apply. The modulation is still set and keeps the file
  // name, but its table has no points.
  struct Case {
    std::string file;
    int32_t points;  // the table the modulation gets
  } cases[] = {{good, 2}, {missing, 0}};
  for (const Case& c : cases) {
    QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
    auto* b = Block<QoTUiXmDefn>(rec);
    Pick(b->modulation, "External");
    QoUiXmDefnRules(b);
    // Plays the answer of the file dialog. The full path is split, the page shows only the last
    // part, and the refresh flag tells the framework to redraw the field.
    ASSERT_EQ(QoUiFileChosen(b->browse, {c.file}, b), 1);
    EXPECT_EQ(b->file.text, c.file.substr(c.file.rfind('/') + 1));
    EXPECT_EQ(b->file.state.refresh, 1);
    EXPECT_EQ(Verify(kXmtr, "BasicDefinition", rec), nullptr);
    Apply(kXmtr, "BasicDefinition", rec);
    Free(kXmtr, "BasicDefinition", rec);
    const QoTCoMod* m = Xmtr()->modulation;
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "External");
    ASSERT_NE(m->table, nullptr);
    EXPECT_EQ(std::string(m->table->fileName), c.file);
    EXPECT_EQ(m->table->n, c.points) << c.file;
  }
  // reopened, the page shows the file the modulation names
  QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
  EXPECT_EQ(Block<QoTUiXmDefn>(rec)->file.text, "none.mod");
  Free(kXmtr, "BasicDefinition", rec);
}

TEST_F(XmRcPages, ModelRulesSwitchTheFieldsAndTheAntennaSection) {
  QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
  auto* b = Block<QoTUiXmDefn>(rec);
  // Simple asks for the finished figure, EIRP here and G/T on the receiver. Medium asks for the
  // gain and a second figure, and Complex takes the gain from an antenna, which opens the antenna
  // section.
  struct Case {
    const char* model;
    int eirp, gain, power, antenna;  // 1 enabled
  } cases[] = {{"Simple", 1, 0, 0, 0}, {"Medium", 0, 1, 1, 0}, {"Complex", 0, 0, 1, 1}};
  for (const Case& c : cases) {
    // The models are tried one after another on the same open page, so fields also have to close
    // again when the model moves on.
    Pick(b->model, c.model);
    QoUiXmDefnRules(b);
    EXPECT_EQ(!b->second.state.disabled, c.eirp) << c.model;
    EXPECT_EQ(!b->gain.state.disabled, c.gain) << c.model;
    EXPECT_EQ(!b->third.state.disabled, c.power) << c.model;
    EXPECT_EQ(!b->ant.type.state.disabled, c.antenna) << c.model;
    EXPECT_EQ(!b->ant.details.state.disabled, c.antenna) << c.model;
  }
  Free(kXmtr, "BasicDefinition", rec);
  // the receiver's
  rec = Init(kRcvr, "BasicDefinition");
  auto* r = Block<QoTUiRcDefn>(rec);
  struct RcCase {
    const char* model;
    int gt, gain, nf, antenna;
  } rc[] = {{"Simple", 1, 0, 0, 0}, {"Medium", 0, 1, 1, 0}, {"Complex", 0, 0, 1, 1}};
  for (const RcCase& c : rc) {
    Pick(r->model, c.model);
    QoUiRcDefnRules(r);
    EXPECT_EQ(!r->gt.state.disabled, c.gt) << c.model;
    EXPECT_EQ(!r->gain.state.disabled, c.gain) << c.model;
    EXPECT_EQ(!r->noiseFigure.state.disabled, c.nf) << c.model;
    EXPECT_EQ(!r->ant.type.state.disabled, c.antenna) << c.model;
  }
  // With autoscale on, the bandwidth is not the user's to set, and clearing the box gives the
  // field back.
  r->autoscale.value = 1;
  QoUiRcDefnRules(r);
  EXPECT_EQ(r->bandwidth.state.disabled, 1);
  r->autoscale.value = 0;
  QoUiRcDefnRules(r);
  EXPECT_EQ(r->bandwidth.state.disabled, 0);
  Free(kRcvr, "BasicDefinition", rec);
}

TEST_F(XmRcPages, ComplexToSimpleFreesTheAntennaAndItsContours) {
  QoErr e = 0;
  // This fixture does not create the graphics record itself, and the grid and contour checks below
  // need one.
  ExecFirst(kXmtr.c_str(), QO_LOCAL, "InitGfx", 0, e);
  ASSERT_NE(Xmtr()->gfx, nullptr);
  QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
  auto* b = Block<QoTUiXmDefn>(rec);
  Pick(b->model, "Complex");
  Pick(b->ant.type, "Parabolic");
  // Without this call the panel would still hold the type it opened with, and Apply would build
  // that one.
  QoUiAntPanelChoose(&b->ant);
  Apply(kXmtr, "BasicDefinition", rec);
  Free(kXmtr, "BasicDefinition", rec);
  ASSERT_EQ(Xmtr()->model, QO_XM_COMPLEX);
  ASSERT_NE(Xmtr()->antenna, nullptr);
  EXPECT_STREQ(Xmtr()->antenna->type->name, "Parabolic");
  ASSERT_NE(Xmtr()->gfx->grid, nullptr);
  EXPECT_NE(Xmtr()->gfx->grid->gain, nullptr);  // the pattern was sampled
  // A hand-made contour list gives the change of model something to free. The list is created with
  // the matching free function, so deleting the list also releases its entries.
  Xmtr()->gfx->contourTypes = QoUtListCreate(QoAntennaContourTypeFree, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(QoAntennaContourTypeNew(0, e), Xmtr()->gfx->contourTypes, e);

  rec = Init(kXmtr, "BasicDefinition");
  b = Block<QoTUiXmDefn>(rec);
  EXPECT_EQ(b->ant.type.items[size_t(b->ant.type.selected)].text, "Parabolic");
  Pick(b->model, "Simple");
  Apply(kXmtr, "BasicDefinition", rec);
  Free(kXmtr, "BasicDefinition", rec);
  // The grid and the contours describe the antenna's pattern, so they go together with it. A
  // pointer left behind here would outlive the antenna it was made from.
  EXPECT_EQ(Xmtr()->model, QO_XM_SIMPLE);
  EXPECT_EQ(Xmtr()->antenna, nullptr);
  EXPECT_EQ(Xmtr()->gfx->grid, nullptr);
  EXPECT_EQ(Xmtr()->gfx->contourTypes, nullptr);
}

TEST_F(XmRcPages, ReTransmitterCoefficientsComeFromTheEditorLists) {
  QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
  auto* b = Block<QoTUiXmDefn>(rec);
  // The coefficient editors are open only for a re-transmitter, so the kind is switched before
  // they are used.
  b->kind.value = QO_UI_XM_REXMTR;
  QoUiXmDefnRules(b);
  EXPECT_EQ(b->freqCoeff.page, "PolyEdit");
  EXPECT_EQ(b->freqCoeff.title, "Frequency Coefficient Editor - Tx1");
  EXPECT_EQ(b->backoff.title, "Backoff Coefficient Editor - Tx1");
  // The page's list starts with the object's two coefficients, lowest order first.
  EXPECT_EQ(QoUiPolyToVector(b->freqList), (std::vector<double>{-7.0e8, 1.0}));
  // the editor empties the backoff list and adds three to the frequency list
  QoTUiPageRec* ed = OpenTool(kXmtr, "PolyEdit", b->backoff.argument);
  auto* pe = Block<QoTUiPolyEdit>(ed);
  QoUiPolyEditRemove(pe);  // two rows, none selected: nothing goes
  ASSERT_EQ(pe->list.rows.size(), 2u);
  pe->list.rows[0].selected = 1;
  QoUiPolyEditRemove(pe);
  QoUiPolyEditRemove(pe);  // the only row goes without a selection
  ASSERT_TRUE(pe->list.rows.empty());
  ApplyTool(kXmtr, "PolyEdit", ed, b->backoff.argument);
  Free(kXmtr, "PolyEdit", ed);
  ed = OpenTool(kXmtr, "PolyEdit", b->freqCoeff.argument);
  pe = Block<QoTUiPolyEdit>(ed);
  pe->value.value = 1.23456789e-3;
  QoUiPolyEditAdd(pe);
  ApplyTool(kXmtr, "PolyEdit", ed, b->freqCoeff.argument);
  Free(kXmtr, "PolyEdit", ed);
  Apply(kXmtr, "BasicDefinition", rec);
  Free(kXmtr, "BasicDefinition", rec);
  // The order is the number of coefficients less one: an empty list gives -1, and three
  // coefficients give 2.
  EXPECT_EQ(Xmtr()->pwrXferOrder, -1);
  ASSERT_EQ(Xmtr()->freqShiftOrder, 2);
  // The new coefficient was added at the end, so it is the one for order 2, and it arrives in full
  // precision.
  EXPECT_EQ(Xmtr()->freqShiftCoeff[2], 1.23456789e-3);
}

TEST_F(XmRcPages, GainLossTotalsFollowTheEditorAndReachTheObjects) {
  QoTUiPageRec* rec = Init(kRcvr, "BasicDefinition");
  auto* b = Block<QoTUiRcDefn>(rec);
  EXPECT_EQ(b->preRcvDetails.page, "CoGL");
  EXPECT_EQ(b->preRcvDetails.title, "Pre-Receive Gains & Losses - Rx1");
  EXPECT_EQ(b->preDemodDetails.title, "Pre-Demodulation Gains & Losses - Rx1");
  QoTUiPageRec* ed = OpenTool(kRcvr, "CoGL", b->preDemodDetails.argument);
  auto* gl = Block<QoTUiCoGL>(ed);
  gl->name.text = "LNA";
  gl->value.value = -1.23456;
  QoUiCoGLAdd(gl);
  ApplyTool(kRcvr, "CoGL", ed, b->preDemodDetails.argument);
  Free(kRcvr, "CoGL", ed);
  // The framework would call this once the editor is done. It recomputes the total shown on the
  // page from the edited list, so the test has to call it before reading that total.
  b->preDemodDetails.after(b);  // the editor closed
  EXPECT_EQ(b->preDemodTotal.value, -1.23456);
  Apply(kRcvr, "BasicDefinition", rec);
  Free(kRcvr, "BasicDefinition", rec);
  ASSERT_NE(Rcvr()->preDemodGainLoss, nullptr);
  ASSERT_EQ(Rcvr()->preDemodGainLoss->count, 1);
  // The entry and the total both keep -1.23456, and neither is rounded to the four decimals that
  // the editor shows.
  EXPECT_EQ(static_cast<const QoTRfGainLoss*>(Rcvr()->preDemodGainLoss->entries[0])->value,
            -1.23456);
  EXPECT_EQ(Rcvr()->preDemodTotal, -1.23456);
}

TEST_F(XmRcPages, BandChoiceFillsTheFrequencyRowAndApplySetsOnlyTickedRows) {
  QoTUiPageRec* rec = Init(kRcvr, "ConstraintsComm");
  auto* b = Block<QoTUiRcCnstr>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->band.items[size_t(b->band.selected)].text, "Custom");
  // Custom comes last and puts the full range of 0 to 1e12 back, so it also shows that a named
  // band leaves no trace.
  struct Band {
    const char* name;
    double lo, hi;
  } bands[] = {{"L", 0.39e9, 1.55e9},
               {"Ku", 11.2e9, 14.5e9},
               {"V", 46.0e9, 56.0e9},
               {"Custom", 0.0, 1.0e12}};
  for (const Band& x : bands) {
    Pick(b->band, x.name);
    QoUiRcCnstrBand(b);
    EXPECT_EQ(b->rows[0].minVal.value, x.lo) << x.name;
    EXPECT_EQ(b->rows[0].maxVal.value, x.hi) << x.name;
    EXPECT_EQ(b->rows[0].minOn.value, 0) << x.name;  // the boxes stay as they were
  }
  // The loop ended on Custom, so Ku is chosen again to give the row limits that can be recognised
  // in the object.
  Pick(b->band, "Ku");
  QoUiRcCnstrBand(b);
  Apply(kRcvr, "ConstraintsComm", rec);
  // The limits were filled in, but without a ticked box they remain a proposal, and no constraint
  // is created.
  EXPECT_EQ(Limits("Frequency"), nullptr);  // no box ticked
  b->rows[0].minOn.value = b->rows[0].maxOn.value = 1;
  // Row 7 is the bit error rate. Its maximum is not edited here, so the value found at the end is
  // the one the page offered.
  b->rows[7].maxOn.value = 1;
  QoUiCnstrRowEnable(&b->rows[0]);
  // Applying does not close the page, so the same record is applied a second time, now with boxes
  // ticked.
  EXPECT_EQ(Apply(kRcvr, "ConstraintsComm", rec), QoUiUpdRefNotify(16) | QoUiUpdGfx);
  Free(kRcvr, "ConstraintsComm", rec);
  const QoTIvMinMax* f = Limits("Frequency");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->min, 11.2e9);
  EXPECT_EQ(f->max, 14.5e9);
  ASSERT_NE(Limits("BitErrorRate"), nullptr);
  EXPECT_EQ(Limits("BitErrorRate")->max, 1.0e-6);
}

TEST_F(XmRcPages, AllBoxesClearedRemovesTheEightConstraints) {
  const char* names[] = {"Frequency", "Doppler", "FluxDensity", "RcvdIsoPwr",
                         "C/No",      "C/N",     "Eb/No",       "BitErrorRate"};
  QoTUiPageRec* rec = Init(kRcvr, "ConstraintsComm");
  auto* b = Block<QoTUiRcCnstr>(rec);
  // One ticked side is enough for a constraint to exist, so only the minimum is switched on.
  for (QoTUiCnstrRow& r : b->rows) r.minOn.value = 1;
  Apply(kRcvr, "ConstraintsComm", rec);
  Free(kRcvr, "ConstraintsComm", rec);
  // Makes sure that the constraints are really there. Without this, the removal below could pass
  // on a receiver that never had them.
  for (const char* n : names) EXPECT_NE(Limits(n), nullptr) << n;
  rec = Init(kRcvr, "ConstraintsComm");
  b = Block<QoTUiRcCnstr>(rec);
  for (QoTUiCnstrRow& r : b->rows) {
    EXPECT_EQ(r.minOn.value, 1);
    // Both sides have to be cleared, because a constraint with one side still ticked stays.
    r.minOn.value = r.maxOn.value = 0;
  }
  const int32_t mask = Apply(kRcvr, "ConstraintsComm", rec);
  Free(kRcvr, "ConstraintsComm", rec);
  // The notification code sits in the upper sixteen bits of the mask. The shift drops the lower
  // flags, so the test does not depend on them.
  EXPECT_EQ(mask >> 16, 16);
  for (const char* n : names) EXPECT_EQ(Limits(n), nullptr) << n;
}

TEST_F(XmRcPages, HelpKeywordsOfTheClassesPages) {
  // The prefix depends on the class as well as on the page: ConstraintsBasic has it for a
  // transmitter but not for a facility. Some pages of the comm classes, such as BasicOptions and
  // the antenna parameters, go without it.
  struct Case {
    std::string path, page, keyword;
  } cases[] = {
      {kXmtr, "BasicDefinition", "<comm>Transmitter_Definition"},
      {kRcvr, "BasicDefinition", "<comm>Receiver_Definition"},
      {kRcvr, "ConstraintsComm", "<comm>Comm_Constraints"},
      {kXmtr, "ConstraintsBasic", "<comm>Basic_Constraints"},
      {kRcvr, "ConstraintsSun", "<comm>Sun_Constraints"},
      {kXmtr, "ConstraintsTemporal", "<comm>Temporal_Constraints"},
      {kRcvr, "BasicOptions", "Environmental_Options"},
      {kXmtr, "GraphicsContour", "<comm>Contour_Properties"},
      {kRcvr, "GraphicsPattern", "<comm>Pattern_Settings"},
      {kXmtr, "GraphicsBoresight", "<comm>Boresight_Graphics_Options"},
      {kXmtr, "Parabolic", "Gaussian_Parabolic__Square_Horn_"},
      {kRcvr, "External", "External_Antenna_Parameters"},
      {objpages::kCanberra, "ConstraintsBasic", "Basic_Constraints"},
  };
  for (const Case& c : cases) EXPECT_EQ(Help(c.path, c.page), c.keyword) << c.path << " " << c.page;
}

}  // namespace
