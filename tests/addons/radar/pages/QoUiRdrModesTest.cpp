// The radar's Search/Track and SAR pages driven through their callbacks, and the Basic tab
// as a sheet: the Search/Track page takes the System page's unapplied wavelength.
#include <cmath>

#include "RdrPagesWorld.h"

namespace {

using namespace rdrpages;

// Drives the radar pages' callbacks directly, with no widgets, and checks the limits, derived
// values and messages they leave. A test takes a page's value block, sets a selection or typed
// value in it as a user would, then calls the matching handler, which updates the edits and the
// working copy. Applying the page or the sheet carries the working copy to the stored radar, which
// the tests read through R. The sheet tests also need a host; this one finds no controls and drops
// errors and messages.
class NullSheetHost : public CPyxSheetHost {
 public:
  CQoControl* Control(int32_t) override { return nullptr; }
  void EntryError(const std::vector<std::string>&) override {}
  void ShowMessage(const QoTUiMsgLines&) override {}
};

class RdrModesPage : public World {
 protected:
  std::string fac, sat;
  // The base set-up comes first, since the radars are made under its objects. One sits on a
  // facility and one on a satellite, because SAR is refused under a facility.
  void SetUp() override {
    World::SetUp();
    fac = Radar(kCanberra, "rf");
    sat = Radar(kSat1, "rs");
    InternalUnits(fac);
  }
  static QoTUiRdrSTMd* ST(QoTUiPageRec* r) { return Block<QoTUiRdrSTMd>(r); }
  static QoTUiRdrSaMd* SA(QoTUiPageRec* r) { return Block<QoTUiRdrSaMd>(r); }
  // An empty parse result means the text was taken and the edit holds the value. The page has not
  // reacted yet: the input handler or change callback must be called next.
  static bool Takes(QoTUiEdit& e, const char* text) { return QoUiEditParse(e, text).empty(); }
};

// Each limit is tried from both sides. With 1e-6 s and 0.1 m, the PRF ends at 1 / 1e-6 = 1000000,
// the range starts at 299792458 * 1e-6 / 2 = 149.896229, so 149.9 passes and 149.89 does not, and
// the velocity ends at 0.1 / 4e-6 = 25000.
TEST_F(RdrModesPage, ThePrfInputIsLimitedByThePulseWidthAndWavelength) {
  struct Case {
    int32_t subMode;
    double tau, lambda;
    const char *in, *out;  // the last value taken and the first refused
  };
  // range >= c tau / 2; velocity <= lambda / (4 tau), as PRF <= 1 / tau allows
  const Case cases[] = {
      {0, 1e-6, 0.1, "1000000", "1000001"},
      {1, 1e-6, 0.1, "149.9", "149.89"},
      {2, 1e-6, 0.1, "25000", "25000.5"},
  };
  for (const Case& c : cases) {
    R(fac)->system->wavelength = c.lambda;  // the stored one: no System page was visited
    QoTUiPageRec* rec = Init(fac, "BasicSearch/Track");
    QoTUiRdrSTMd* b = ST(rec);
    b->working->pulseWidthMode = 0;
    b->working->pulseWidth = c.tau;
    // The selection must be set before the handler runs: one edit serves all three quantities, and
    // the handler gives it the limits of the chosen one.
    b->subMode.selected = c.subMode;
    QoUiRdrSTMdPrfH(b);
    EXPECT_TRUE(Takes(b->prfIn, c.in)) << c.subMode << " " << c.in;
    EXPECT_FALSE(Takes(b->prfIn, c.out)) << c.subMode << " " << c.out;
    if (c.subMode == 1) {
      EXPECT_NEAR(b->prfIn.minimum, 149.896229, 1e-9);
    }
    if (c.subMode == 2) {
      EXPECT_NEAR(b->prfIn.maximum, 25000.0, 1e-9);
    }
    Free(fac, "BasicSearch/Track", rec);
  }
}

TEST_F(RdrModesPage, AnEntryDerivesTheOtherQuantitiesAndApplyStoresThem) {
  R(fac)->system->wavelength = 0.1;
  // Kept to show that entries reach only the page's working copy: the radar must save this same
  // text until Apply.
  const std::string before = Saved(fac);
  QoTUiPageRec* rec = Init(fac, "BasicSearch/Track");
  QoTUiRdrSTMd* b = ST(rec);
  b->subMode.selected = 0;
  QoUiRdrSTMdPrfH(b);
  ASSERT_TRUE(Takes(b->prfIn, "2000"));
  QoUiRdrSTMdPrfInput(b);
  // Range is c / (2 PRF), here about 74948 m; velocity is PRF * wavelength / 4 = 50 m/s.
  EXPECT_DOUBLE_EQ(b->working->unambigRng, 299792458.0 / 4000.0);
  EXPECT_DOUBLE_EQ(b->working->unambigVel, 2000 * 0.1 / 4);
  EXPECT_EQ(b->prfOut1.label, "Unambiguous Range:");
  EXPECT_DOUBLE_EQ(b->prfOut1.value, b->working->unambigRng);
  // duty factor given: the width follows
  b->pulseMode.selected = 1;
  QoUiRdrSTMdPulseH(b);
  ASSERT_TRUE(Takes(b->pulseIn, "0.01"));
  QoUiRdrSTMdPulseInput(b);
  // The width is the duty factor over the PRF: 0.01 / 2000 = 5e-6 s, which the saved file must
  // show after Apply.
  EXPECT_DOUBLE_EQ(b->working->pulseWidth, 0.01 / 2000);
  EXPECT_EQ(Saved(fac), before);
  EXPECT_EQ(Apply(fac, "BasicSearch/Track", rec), 2 * 65536 + 1);
  Free(fac, "BasicSearch/Track", rec);
  const std::string after = Saved(fac);
  EXPECT_DOUBLE_EQ(Value(after, "PRF"), 2000);
  EXPECT_DOUBLE_EQ(Value(after, "PulseWidth"), 5e-6);
}

TEST_F(RdrModesPage, ContinuousWaveHidesThePulseControlsAndCountsTime) {
  QoTUiPageRec* rec = Init(fac, "BasicSearch/Track");
  QoTUiRdrSTMd* b = ST(rec);
  // An integrator is chosen first so that continuous wave has something to undo: the mode handler
  // must fall back to integrator 0 and clear the gain flag.
  QoUiRdrSTMdIntegrator(b, 2);
  b->mode.selected = 1;
  QoUiRdrSTMdModeH(b);
  for (const QoTUiWidgetState* s : {&b->subMode.state, &b->pulseMode.state, &b->prfIn.state,
                                    &b->prfOut1.state, &b->pulseIn.state, &b->integrator[1].state,
                                    &b->integrator[3].state, &b->gainButton.state, &b->frame.state})
    EXPECT_EQ(s->shown, 0);
  EXPECT_EQ(b->goalMode.items[1].text, "Fixed Time:");
  EXPECT_EQ(b->integrator[0].value, 1);
  EXPECT_EQ(b->working->intGainFlag, 0);
  b->goalMode.selected = 1;
  QoUiRdrSTMdGoalH(b);
  EXPECT_EQ(b->goal.valueKind, QO_UI_EDIT_REAL);
  EXPECT_EQ(b->goal.dimension, 23);
  // back to pulses: whole numbers from 1
  b->mode.selected = 0;
  // The goal handler is not called again, so the mode handler itself must turn the goal edit back
  // from a real time to a whole number.
  QoUiRdrSTMdModeH(b);
  EXPECT_EQ(b->goalMode.items[1].text, "Fixed Pulse Number:");
  EXPECT_EQ(b->prfIn.state.shown, 1);
  // 2.5 is not whole, 0 is below the minimum, and 2147483648 is one more than a signed 32-bit
  // count can hold.
  for (const char* t : {"2.5", "0", "2147483648"}) EXPECT_FALSE(Takes(b->goal, t)) << t;
  ASSERT_TRUE(Takes(b->goal, "7"));
  b->goal.change(b);
  EXPECT_EQ(b->working->goalPulses, 7);
  Free(fac, "BasicSearch/Track", rec);
}

TEST_F(RdrModesPage, IntegratorsNeedTheirValuesOrTheirFile) {
  QoTUiPageRec* rec = Init(fac, "BasicSearch/Track");
  QoTUiRdrSTMd* b = ST(rec);
  QoUiRdrSTMdIntegrator(b, 1);
  EXPECT_EQ(b->efficiency.state.disabled, 0);
  EXPECT_EQ(b->exponent.state.disabled, 1);
  // no pulse count reaches the goal with a zero efficiency or exponent
  for (QoTUiEdit* e : {&b->efficiency, &b->exponent}) {
    EXPECT_FALSE(Takes(*e, "0")) << e->label;
    EXPECT_TRUE(Takes(*e, "0.000001")) << e->label;
    EXPECT_FALSE(Takes(*e, "1.5")) << e->label;
  }
  // the gain-file integrator: an unreadable file keeps it without a table, which Verify refuses
  QoUiRdrSTMdIntegrator(b, 3);
  b->gainButton.directory = root;
  b->gainButton.file = "missing.ig";
  QoUiRdrSTMdGainFile(b);
  EXPECT_EQ(b->integrator[3].value, 1);
  EXPECT_EQ(b->working->gainTable, nullptr);
  // Verify does more than report: it also puts the page back on integrator 0 and clears the gain
  // flag. That is why the gain-file integrator is chosen again before the next file.
  auto* msg = Verify(fac, "BasicSearch/Track", rec);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->lines, std::vector<std::string>{"No Integration Gain File Selected!"});
  EXPECT_EQ(b->integrator[0].value, 1);
  EXPECT_EQ(b->working->intGainFlag, 0);
  // a readable one is taken, and shown by its name
  apptest::WriteFile(
      root + "/g.ig",
      "pyx.v.4.0\nBEGIN IntegrationGain\nBEGIN PulseData\nNUMPOINTS 2\nINTERPOLATE Yes\n"
      "GAINDATA\n1 0.0\n10 9.5\nEND GAINDATA\nEND PulseData\nEND IntegrationGain\n");
  QoUiRdrSTMdIntegrator(b, 3);
  b->gainButton.file = "g.ig";
  QoUiRdrSTMdGainFile(b);
  ASSERT_NE(b->working->gainTable, nullptr);
  EXPECT_EQ(b->gainFile.text, "g.ig");
  EXPECT_EQ(Verify(fac, "BasicSearch/Track", rec), nullptr);
  Apply(fac, "BasicSearch/Track", rec);
  Free(fac, "BasicSearch/Track", rec);
  // Looked at after Free, so the radar must hold a table that outlasts the page.
  ASSERT_NE(R(fac)->searchTrack->gainTable, nullptr);
  EXPECT_EQ(R(fac)->searchTrack->intGainFlag, 3);
}

TEST_F(RdrModesPage, TheBasicTabSheetLendsTheSystemPagesWavelengthAndAppliesBoth) {
  NullSheetHost h;
  // The order of this list fixes the page numbers, and the casts of the value blocks below depend
  // on it.
  CPyxSheet sheet({fac}, "Basic", {{"Basic", "System", 0, 0}, {"Basic", "Search/Track", 0, 0}}, &h);
  ASSERT_TRUE(sheet.Open());
  ASSERT_EQ(sheet.PageCount(), 2u);
  auto* sys = static_cast<QoTUiRdrDefn*>(sheet.Page(0)->ValueBlock());
  auto* st = static_cast<QoTUiRdrSTMd*>(sheet.Page(1)->ValueBlock());
  ASSERT_NE(sys, nullptr);
  ASSERT_NE(st, nullptr);
  sys->working->wavelength = 0.2;
  st->working->pulseWidthMode = 0;
  st->working->pulseWidth = 1e-6;
  st->subMode.selected = 2;
  // No handler is called here, so selecting the page must itself refresh the limits. The velocity
  // ends at 0.2 / 4e-6 = 50000 m/s, which shows that the unapplied wavelength was used.
  sheet.SelectPage(1);
  EXPECT_EQ(QoUiRdrSTMdSystem(st), sys->working);
  EXPECT_NEAR(st->prfIn.maximum, 0.2 / 4e-6, 1e-9);
  ASSERT_TRUE(sheet.Apply());
  EXPECT_DOUBLE_EQ(R(fac)->system->wavelength, 0.2);
  // One Apply must leave both pages' values in step: a PRF of 1000 would give 1000 * 0.2 / 4 = 50
  // m/s.
  EXPECT_DOUBLE_EQ(R(fac)->searchTrack->unambigVel, R(fac)->searchTrack->prf * 0.2 / 4);
  sheet.Close();
}

TEST_F(RdrModesPage, SarIsOffUnderAFacilityAndItsLimitsFollowTheOtherGroups) {
  // Set in the stored radar, not on the page, to show that opening the page clears it with no
  // Apply.
  R(fac)->sar->enabled = 1;
  QoTUiPageRec* rec = Init(fac, "BasicSAR");
  EXPECT_EQ(R(fac)->sar->enabled, 0) << "turned off in the radar itself";
  QoTUiRdrSaMd* b = SA(rec);
  b->enabled.value = 1;
  QoUiRdrSaMdEnabledH(b);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), (std::vector<std::string>{"A SAR Radar must be a child of an",
                                                    " Aircraft, Missile, or Satellite "}));
  EXPECT_EQ(b->enabled.value, 0);
  b->enabled.value = 1;  // left ticked anyway
  // Verify catches a box ticked without its handler: it returns the refusal and clears the working
  // flag, so Apply leaves SAR off.
  auto* msg = Verify(fac, "BasicSAR", rec);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->lines.size(), 2u);
  EXPECT_EQ(b->working->enabled, 0);
  EXPECT_EQ(Apply(fac, "BasicSAR", rec), 0);
  Free(fac, "BasicSAR", rec);

  InternalUnits(sat);
  rec = Init(sat, "BasicSAR");
  b = SA(rec);
  b->enabled.value = 1;
  QoUiRdrSaMdEnabledH(b);
  EXPECT_EQ(b->working->enabled, 1);
  struct Case {
    int32_t prfMode, rangeMode, pcrMode;
    double ratio, width, bandwidth, prf, rngBroad;
    QoTUiEdit QoTUiRdrSaMd::*field;
    double lo, hi;
  };
  const double c = 299792458.0;
  const Case cases[] = {
      // pulse width 1e-5 s: PRF up to 100 kHz
      {0, 1, 1, 1000, 1e-5, 1e7, 1000, 1.2, &QoTUiRdrSaMd::prfIn, 1e-6, 100000.0},
      // ratio 1000 at 10 MHz: tau 1e-4 s, a resolution of at most 1.2 tau c / 2
      {0, 0, 0, 1000, 1e-4, 1e7, 1000, 1.2, &QoTUiRdrSaMd::rangeIn, 1e-6, 1.2 * 1e-4 * c * 0.5},
      // chirp rates from B PRF
      {0, 1, 3, 1000, 1e-4, 1e7, 1000, 1.2, &QoTUiRdrSaMd::pcrIn, 1.0e10, 1e300},
  };
  for (const Case& x : cases) {
    QoTRdrSar* s = b->working;
    s->prfMode = x.prfMode;
    s->rangeResMode = x.rangeMode;
    s->pcrMode = x.pcrMode;
    s->pulseCompRatio = x.ratio;
    s->pulseWidth = x.width;
    s->rngBroadFactor = x.rngBroad;
    s->prf = x.prf;
    s->bandwidth = x.bandwidth;
    // Resolution and chirp rate are derived from the row so that the working copy agrees with
    // itself before the recompute: 1.2 * c / (2 * 1e7) is about 18 m.
    s->rangeResolution = x.rngBroad * c / (2 * x.bandwidth);
    s->rangeChirp = x.bandwidth / x.width;
    b->prfMode.selected = x.prfMode;
    b->rangeMode.selected = x.rangeMode;
    b->pcrMode.selected = x.pcrMode;
    QoUiRdrSaMdRecompute(b);
    const QoTUiEdit& f = b->*x.field;
    // The tolerance scales with the limit, since the limits run from 1e-6 to 1e300 and no fixed
    // one would fit.
    EXPECT_NEAR(f.minimum, x.lo, x.lo * 1e-9) << f.label;
    EXPECT_NEAR(f.maximum, x.hi, x.hi * 1e-9) << f.label;
    if (x.field == &QoTUiRdrSaMd::rangeIn) {
      EXPECT_NEAR(f.maximum, 17987.5, 0.1) << "about 18 km";
    }
  }
  // a new bandwidth moves the chirp-rate limit of the pulse group at once
  b->rangeMode.selected = 1;
  b->rangeMode.change(b);
  ASSERT_TRUE(Takes(b->rangeIn, "20000000"));
  QoUiRdrSaMdInput(b);
  // The limit is bandwidth times PRF. At the loop's last PRF of 1000 it rises from 1e10 to 2e10,
  // though only the range group's input handler was called.
  EXPECT_NEAR(b->pcrIn.minimum, 2e7 * b->working->prf, 1);
  EXPECT_EQ(b->pcrOut[0].editable, 0);
  EXPECT_EQ(Apply(sat, "BasicSAR", rec), 0);
  Free(sat, "BasicSAR", rec);
  EXPECT_EQ(R(sat)->sar->enabled, 1);
  EXPECT_DOUBLE_EQ(R(sat)->sar->bandwidth, 2e7);
}

}  // namespace

namespace {

using namespace rdrpages;

// The System page of a sheet binds the antenna section under its own control ids, after the
// edits and before the total; the sheet's apply stores the section's antenna on the radar.
TEST_F(RdrModesPage, TheSystemPageBindsTheAntennaSectionUnderItsControlIds) {
  NullSheetHost h;
  CPyxSheet sheet({fac}, "Basic", {{"Basic", "System", 0, 0}}, &h);
  ASSERT_TRUE(sheet.Open());
  CQoPropertyPage* page = sheet.Page(0);
  auto* sys = static_cast<QoTUiRdrDefn*>(page->ValueBlock());
  ASSERT_NE(sys, nullptr);
  const QoTUiBindingList& l = page->Bindings();
  // Returns a pointer into the page's own list, or null for an unknown id, so the difference of
  // two results is their distance in bindings.
  auto at = [&l](int32_t id) -> const QoTUiWidget* {
    for (const QoTUiWidget& w : l)
      if (w.id == id) return &w;
    return nullptr;
  };
  struct Ctl {
    int32_t id, kind;
    const void* desc;
  };
  const QoTUiOrient& o = sys->ant.orient;
  // The rows stand in binding order, which is not the order of the ids: 21600 comes before 21577.
  const Ctl ctls[] = {
      {21588, QO_UI_STATIC, &sys->ant.typeLabel},
      {21571, QO_UI_CHOICE, &sys->ant.type},
      {21572, QO_UI_DIALOG_BUTTON, &sys->ant.details},
      {21589, QO_UI_STATIC, &o.methodLabel},
      {21573, QO_UI_CHOICE, &o.method},
      {21590, QO_UI_STATIC, &o.labels[0]},
      {21574, QO_UI_EDIT, &o.fields[0]},
      {21591, QO_UI_STATIC, &o.labels[1]},
      {21575, QO_UI_EDIT, &o.fields[1]},
      {21592, QO_UI_STATIC, &o.labels[2]},
      {21576, QO_UI_EDIT, &o.fields[2]},
      {21593, QO_UI_STATIC, &o.labels[3]},
      {21600, QO_UI_EDIT, &o.fields[3]},
      {21577, QO_UI_CHOICE, &o.sequence},
  };
  const QoTUiWidget* first = at(21588);
  ASSERT_NE(first, nullptr);
  for (size_t i = 0; i < std::size(ctls); ++i) {
    const QoTUiWidget* w = at(ctls[i].id);
    ASSERT_NE(w, nullptr) << ctls[i].id;
    EXPECT_EQ(w - first, static_cast<ptrdiff_t>(i)) << ctls[i].id << " in the section's order";
    EXPECT_EQ(w->Kind(), ctls[i].kind) << ctls[i].id;
    // Compared by address: a binding must point at the descriptor inside this page's block, not at
    // a copy.
    EXPECT_EQ(w->desc, ctls[i].desc) << ctls[i].id;
  }
  EXPECT_LT(at(21599), first) << "after the edits";
  EXPECT_GT(at(21584), first) << "before the total";
  EXPECT_EQ(at(21580)->desc, &sys->details);
  ASSERT_NE(sys->ant.current, nullptr);
  const std::string type = sys->ant.current->type->name;
  ASSERT_TRUE(sheet.Apply());
  EXPECT_EQ(sheet.LastMask(), 2 * 65536 + 1) << "the section's own mask is not used";
  sheet.Close();
  ASSERT_NE(R(fac)->system->antenna, nullptr);
  EXPECT_EQ(R(fac)->system->antenna->type->name, type);
}

}  // namespace
