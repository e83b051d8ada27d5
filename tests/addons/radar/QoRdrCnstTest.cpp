// The radar access constraints on a small tree: availability by mode, the radar's lists,
// the interval constraints (target entries, transmitter access, whole path components),
// the values without a state, the pulse-count limits, the remote setters, and the
// transmitter access with and without force and its change notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "RadarAccessTree.h"

namespace rdrtest {
namespace {

class RadarConstraints : public RadarTree {
 protected:
  std::string fac, sat, rx;
  void SetUp() override {
    RadarTree::SetUp();
    W().sat = Line(std::array<double, 3>{7.0e6, 0, 0}.data(),
                   std::array<double, 3>{0, 7.5e3, 0}.data(), 0, 86400, 60);
    fac = MakeFacility("f1", 0, 0, 0);
    sat = Make(kSatSlot, "sat1");
    rx = Make((fac + "/Radar").c_str(), "rx");
  }
  // The setter's status for a command text.
  static QoErr Set(const std::string& radar, const char* setter, const char* text) {
    std::string buf = text;
    QoTRmtCnstrCmd cmd{0, nullptr, buf.data()};
    QoErr e = 0;
    ExecFirst(radar.c_str(), QO_LOCAL, setter, reinterpret_cast<QoWord>(&cmd), e);
    return e;
  }
  static const QoTIvMinMax* Limits(const std::string& radar, const char* name) {
    QoErr e;
    auto* l = reinterpret_cast<QoTList*>(ExecFirst(radar.c_str(), QO_LOCAL, "Constraints", 0, e));
    for (int32_t i = 0; l && i < l->count; ++i) {
      auto* c = static_cast<const QoTIvObjConstraint*>(l->entries[i]);
      if (std::strcmp(c->name, name) == 0) return static_cast<const QoTIvMinMax*>(c->value);
    }
    return nullptr;
  }
};

TEST_F(RadarConstraints, AvailabilityByMode) {
  QoTRadar* r = R(rx);
  struct Case {
    const char* what;
    void (*setup)(QoTRadar*);
    bool againstFacility;
    std::vector<const char*> offered, withheld;
  };
  const Case cases[] = {
      {"monostatic, goal SNR",
       [](QoTRadar*) {},
       false,
       {"RdrXmtTgtAccess", "RadarAccess", "RefractedElevation", "RefractedLineOfSight",
        "SrchTrkSinglePulseSNR", "SrchTrkIntegratedPulses", "SrchTrkIntegrationTime",
        "SrchTrkDwellTime", "SrchTrkClearDoppler", "SrchTrkUnambigRange", "SrchTrkUnambigDoppler"},
       {"RdrXmtRdrAccess", "BistaticAngle", "RefractedXmtrElevation", "RefractedXmtrLineOfSight",
        "SrchTrkIntegratedSNR", "SrchTrkMLCFilter", "SrchTrkSLCFilter", "SarSNR"}},
      {"fixed pulses, filters on",
       [](QoTRadar* x) {
         x->searchTrack->intGainMode = 1;
         x->searchTrack->mlcFilter = x->searchTrack->slcFilter = 1;
       },
       false,
       {"SrchTrkIntegratedSNR", "SrchTrkMLCFilter", "SrchTrkSLCFilter"},
       {"SrchTrkIntegratedPulses", "SrchTrkIntegrationTime"}},
      {"search/track off",
       [](QoTRadar* x) { x->searchTrack->enabled = 0; },
       false,
       {"RadarAccess"},
       {"SrchTrkSinglePulseSNR", "SrchTrkDwellTime", "SrchTrkUnambigRange"}},
      {"SAR mode 0 against a facility",
       [](QoTRadar* x) {
         x->sar->enabled = 1;
         x->sar->sarMode = 0;
       },
       true,
       {"SarSNR", "SarCNR", "SarSCR", "SarSigN", "SarPTCR", "SarAreaRate", "SarIntTime"},
       {"SarAzRes"}},
      {"SAR mode 1 against a facility",
       [](QoTRadar* x) {
         x->sar->enabled = 1;
         x->sar->sarMode = 1;
       },
       true,
       {"SarAzRes"},
       {"SarIntTime"}},
      {"SAR against a satellite",
       [](QoTRadar* x) { x->sar->enabled = 1; },
       false,
       {"SrchTrkSinglePulseSNR"},
       {"SarSNR", "SarAzRes", "SarIntTime", "SarAreaRate"}},
      {"bistatic",
       [](QoTRadar* x) { x->system->monostatic = 0; },
       false,
       {"RdrXmtRdrAccess", "BistaticAngle", "RefractedXmtrElevation", "RefractedXmtrLineOfSight"},
       {}},
  };
  const std::string other = MakeFacility("f2", 10, 10, 0);
  for (const Case& c : cases) {
    QoErr ne = 0;
    QoRdrSrchTrkFree(r->searchTrack, ne);
    r->searchTrack = QoRdrSrchTrkNew(r->system, ne);
    r->sar->enabled = 0;
    r->system->monostatic = 1;
    c.setup(r);
    const auto avail = Available(rx, c.againstFacility ? other : sat);
    for (const char* n : c.offered) EXPECT_TRUE(Has(avail, n)) << c.what << ": " << n;
    for (const char* n : c.withheld) EXPECT_FALSE(Has(avail, n)) << c.what << ": " << n;
  }
  // a mode switched off takes its constraints off the list the next time it is read
  r->system->monostatic = 0;
  SetLimits(rx, "BistaticAngle", true, 0.1, false, 0);
  EXPECT_TRUE(Has(Listed(rx), "BistaticAngle"));
  r->system->monostatic = 1;
  EXPECT_FALSE(Has(Listed(rx), "BistaticAngle"));
  EXPECT_TRUE(Has(Listed(rx), "RadarAccess"));  // on by default
}

TEST_F(RadarConstraints, RemAndAddMoveTheRadarConstraints) {
  SetLimits(rx, "SrchTrkSinglePulseSNR", true, 3, false, 0);
  const size_t before = Listed(rx).size();
  QoErr e;
  auto* moved =
      reinterpret_cast<QoTList*>(ExecFirst(rx.c_str(), QO_LOCAL, "RemRadarConstraints", 0, e));
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(Has(Names(moved), "SrchTrkSinglePulseSNR"));
  EXPECT_TRUE(Has(Names(moved), "RadarAccess"));
  EXPECT_TRUE(Listed(rx).empty());
  ExecFirst(rx.c_str(), QO_LOCAL, "AddRadarConstraints", reinterpret_cast<QoWord>(moved), e);
  EXPECT_EQ(Listed(rx).size(), before);
  ASSERT_NE(Limits(rx, "SrchTrkSinglePulseSNR"), nullptr);
  EXPECT_EQ(Limits(rx, "SrchTrkSinglePulseSNR")->min, 3);
}

TEST_F(RadarConstraints, RadarAccessMakesTheTargetEntry) {
  QoTRadar* r = R(rx);
  GiveAntenna(r, 30);
  QoErr e;
  EvalArgs args(r, sat);
  QoTIvEvalArgs& a = args.a;
  const QoWord satData = a.otherData;
  QoTIvMinMax lim{10, 0, 1, 0};
  a.value = &lim;
  // no state yet: a value constraint lies outside its limits, a flag is 0
  EXPECT_EQ(QoRdrCnstValue("SrchTrkSinglePulseSNR", 100, &a), 9.0);
  lim = {0, 50, 0, 1};
  EXPECT_EQ(QoRdrCnstValue("SrchTrkSinglePulseSNR", 100, &a), 51.0);
  lim = {0, 0, 0, 0};
  EXPECT_EQ(QoRdrCnstValue("SrchTrkSinglePulseSNR", 100, &a), -200.0);
  EXPECT_EQ(QoRdrCnstValue("SrchTrkUnambigDoppler", 100, &a), 0.0);
  QoTList* in = List({{0, 600}, {1200, 1800}});
  QoTList* out = QoIvNewIntervals(e);
  QoRdrCnstIntervals("RadarAccess", rx.c_str(), in, &a, out);
  EXPECT_EQ(Intervals(out), Intervals(in));
  QoTRdrTarget* t = QoRdrFindTarget(r, satData);
  ASSERT_NE(t, nullptr);
  // now the state answers, once per sample time and level
  const double v = QoRdrCnstValue("SrchTrkSinglePulseSNR", 100, &a);
  EXPECT_GT(v, -200.0);
  const QoTRdrState* kept = QoRdrTargetState(r, t, 100, 7, e);
  EXPECT_EQ(kept->srchTrk->snr1, v);
  EXPECT_EQ(QoRdrTargetState(r, t, 100, 5, e), kept);  // level 7 holds level 5
  // a second access replaces the entry
  QoRdrCnstIntervals("RadarAccess", rx.c_str(), in, &a, out);
  EXPECT_EQ(r->targets->count, 1);
  // an empty input allows nothing and keeps the entry
  QoTList* none = QoIvNewIntervals(e);
  QoRdrCnstIntervals("RadarAccess", rx.c_str(), none, &a, out);
  EXPECT_EQ(out->count, 0);

  // 10 pulses pass limits 9.9 .. 10.9 (truncated to 9 .. 10), fail 10.1 .. 12
  t = QoRdrFindTarget(r, satData);
  QoTRdrMemo& m = t->memo[7];
  QoRdrTargetState(r, t, 500, 7, e);
  ASSERT_TRUE(m.valid && m.state.srchTrk);
  m.state.srchTrk->pulsesIntegrated = 10;
  struct Case {
    double min, max;
    double want;
  };
  for (const Case& c : {Case{9.9, 10.9, 1}, Case{10.1, 12, 1}, Case{11.2, 12, 0}, Case{1, 9.99, 0},
                        Case{10, 10, 1}}) {
    lim = {c.min, c.max, 1, 1};
    EXPECT_EQ(QoRdrCnstValue("SrchTrkIntegratedPulses", 500, &a), c.want) << c.min << " " << c.max;
  }
  QoUtListDelete(in, e);
  QoUtListDelete(out, e);
  QoUtListDelete(none, e);
}

TEST_F(RadarConstraints, TransmitterAccessTestsWholePathComponents) {
  // the transmitter rides sat10; the target sat1's path is a prefix of it in text only
  const std::string sat10 = Make(kSatSlot, "sat10");
  const std::string tx = Make((sat10 + "/Radar").c_str(), "tx");
  MakeBistatic(rx, tx);
  QoTRadar* r = R(rx);
  ASSERT_EQ(r->system->xmtRadar, R(tx));
  QoErr e;
  QoTList* in = List({{0, 600}});
  QoTList* out = QoIvNewIntervals(e);
  for (auto [target, allowed] : {std::pair{sat, true}, {sat10, false}}) {
    EvalArgs args(r, target);
    QoRdrCnstIntervals("RdrXmtTgtAccess", rx.c_str(), in, &args.a, out);
    EXPECT_EQ(out->count > 0, allowed) << target;
    if (allowed) {
      EXPECT_EQ(Intervals(out), Intervals(in));
    }
  }
  // the transmitter got its radar constraints back
  EXPECT_TRUE(Has(Listed(tx), "RadarAccess"));
  // a target that refuses the radar gets nothing: search/track off
  R(rx)->searchTrack->enabled = 0;
  EvalArgs args(r, sat);
  QoTIvEvalArgs& a = args.a;
  QoRdrCnstIntervals("RdrXmtTgtAccess", rx.c_str(), in, &a, out);
  EXPECT_EQ(out->count, 0);

  // RdrXmtRdrAccess: the stored transmitter intervals; none stored gives 5001
  R(rx)->searchTrack->enabled = 1;
  QoTList* stored = QoRdrXmtAccessTimes(rx.c_str(), r, 0, e);
  ASSERT_NE(stored, nullptr);
  QoRdrCnstIntervals("RdrXmtRdrAccess", rx.c_str(), in, &a, out);
  EXPECT_EQ(Intervals(out), Intervals(stored));
  QoUtListDestroy(r->xmtAccess, e);
  r->xmtAccess = nullptr;
  pyxtest::Posts().clear();
  QoRdrCnstIntervals("RdrXmtRdrAccess", rx.c_str(), in, &a, out);
  EXPECT_EQ(out->count, 0);
  EXPECT_TRUE(PostedCode(5001));
  pyxtest::Posts().clear();
  QoTList* none = QoIvNewIntervals(e);
  r->system->monostatic = 1;
  QoRdrCnstIntervals("RdrXmtRdrAccess", rx.c_str(), none, &a, out);
  EXPECT_TRUE(PostedCode(5001));
  QoRdrCnstIntervals("RdrXmtRdrAccess", rx.c_str(), in, &a, out);
  EXPECT_EQ(Intervals(out), Intervals(in));  // a monostatic radar allows its input
  QoUtListDelete(in, e);
  QoUtListDelete(out, e);
  QoUtListDelete(none, e);
}

TEST_F(RadarConstraints, TransmitterAccessWithAndWithoutForce) {
  const std::string tx = Make((sat + "/Radar").c_str(), "tx");
  W().satAvailable = {{0, 3000, 0, nullptr}};
  MakeBistatic(rx, tx);  // resolving computes the transmitter access once
  QoTRadar* r = R(rx);
  ASSERT_NE(r->xmtAccess, nullptr);
  EXPECT_EQ(r->xmtAccessValid, 1);
  using Spans = std::vector<std::pair<double, double>>;
  EXPECT_EQ(Intervals(r->xmtAccess), (Spans{{0, 3000}}));
  // the transmitter's carrier is available for less now
  W().satAvailable = {{0, 1000, 0, nullptr}};
  QoErr e;
  QoTList* same = QoRdrXmtAccessTimes(rx.c_str(), r, 0, e);
  EXPECT_EQ(Intervals(same), (Spans{{0, 3000}}));  // still valid: kept
  QoTList* again = QoRdrXmtAccessTimes(rx.c_str(), r, 1, e);
  EXPECT_EQ(Intervals(again), (Spans{{0, 1000}}));  // forced: computed anew
  // a monostatic radar holds none
  r->system->monostatic = 1;
  EXPECT_EQ(QoRdrXmtAccessTimes(rx.c_str(), r, 0, e), nullptr);
  EXPECT_EQ(r->xmtAccess, nullptr);
}

TEST_F(RadarConstraints, SettersAndTheirNotice) {
  // the satellite refers to the radar, so it hears its notices
  QoErr e;
  QoUtAddReferrer(sat.c_str(), rx.c_str(), 0, e);
  struct Case {
    const char* setter;
    const char* text;
    QoErr status;
    const char* name;
    double min, max;
    int32_t minOn, maxOn;
  };
  constexpr double d2r = 3.14159265358979323846 / 180;
  const Case cases[] = {
      {"SetRdrSTConstraintIPC", "  MinSinglePulse 12", 0, "SrchTrkSinglePulseSNR", 12, 200, 1, 0},
      {"SetRdrSTConstraintIPC", "MAXSINGLEPULSE 40", 0, "SrchTrkSinglePulseSNR", 12, 40, 1, 1},
      {"SetRdrSTConstraintIPC", "MINREFELEV 100", 15003, nullptr, 0, 0, 0, 0},
      {"SetRdrSTConstraintIPC", "MINREFELEV 5", 0, "RefractedElevation", 5 * d2r,
       3.14159265358979323846 / 2, 1, 0},
      {"SetRdrSTConstraintIPC", "MINPULSEINT 2.5", 15003, nullptr, 0, 0, 0, 0},
      {"SetRdrSTConstraintIPC", "NOSUCHWORD 1", 15001, nullptr, 0, 0, 0, 0},
      {"SetRdrSTConstraintIPC", "MINSINGLEPULSE", 15002, nullptr, 0, 0, 0, 0},
      {"SetRdrSTConstraintIPC", "", 15002, nullptr, 0, 0, 0, 0},
      {"SetRdrBiSConstraintIPC", "MINBISTATICANGLE 10", QoErr(-1), nullptr, 0, 0, 0,
       0},  // monostatic
  };
  for (const Case& c : cases) {
    Notices().clear();
    EXPECT_EQ(Set(rx, c.setter, c.text), c.status) << c.text;
    // the notice goes out on success only
    EXPECT_EQ(std::count(Notices().begin(), Notices().end(), 16), c.status == 0 ? 1 : 0) << c.text;
    if (!c.name) continue;
    const QoTIvMinMax* v = Limits(rx, c.name);
    ASSERT_NE(v, nullptr) << c.text;
    EXPECT_NEAR(v->min, c.min, 1e-12) << c.text;
    EXPECT_NEAR(v->max, c.max, 1e-12) << c.text;
    EXPECT_EQ(v->useMin, c.minOn) << c.text;
    EXPECT_EQ(v->useMax, c.maxOn) << c.text;
  }
  // a keyword that begins with a table keyword is taken as it
  R(rx)->sar->enabled = 1;
  EXPECT_EQ(Set(rx, "SetRdrSARConstraintIPC", "MINSNRXYZ 7"), 0u);
  ASSERT_NE(Limits(rx, "SarSNR"), nullptr);
  EXPECT_EQ(Limits(rx, "SarSNR")->min, 7);
  // switches add and delete
  R(rx)->searchTrack->mlcFilter = 1;
  EXPECT_EQ(Set(rx, "SetRdrSTConstraintIPC", "MLCFILTER on"), 0u);
  EXPECT_TRUE(Has(Listed(rx), "SrchTrkMLCFilter"));
  EXPECT_EQ(Set(rx, "SetRdrSTConstraintIPC", "MLCFILTER OFF"), 0u);
  EXPECT_FALSE(Has(Listed(rx), "SrchTrkMLCFilter"));
  // both limits off deletes the constraint
  Set(rx, "SetRdrSTConstraintIPC", "MINSINGLEPULSE OFF");
  Set(rx, "SetRdrSTConstraintIPC", "MAXSINGLEPULSE OFF");
  EXPECT_FALSE(Has(Listed(rx), "SrchTrkSinglePulseSNR"));
}

TEST_F(RadarConstraints, TransmitterConstraintsChangeReachTheReceiversReferrers) {
  const std::string tx = Make((sat + "/Radar").c_str(), "tx");
  MakeBistatic(rx, tx);
  QoErr e;
  // the satellite listens to the receiver
  const std::string other = Make(kSatSlot, "listener");
  QoUtAddReferrer(other.c_str(), rx.c_str(), 0, e);
  W().satAvailable = {{0, 3000, 0, nullptr}};
  QoRdrXmtAccessTimes(rx.c_str(), R(rx), 1, e);
  W().satAvailable = {{0, 1000, 0, nullptr}};
  Notices().clear();
  EXPECT_EQ(Set(tx, "SetRdrSTConstraintIPC", "MINSINGLEPULSE 3"), 0u);
  // the receiver recomputed its transmitter access and passed event 16 on
  using Spans = std::vector<std::pair<double, double>>;
  EXPECT_EQ(Intervals(R(rx)->xmtAccess), (Spans{{0, 1000}}));
  EXPECT_NE(std::find(Notices().begin(), Notices().end(), 16), Notices().end());
}

}  // namespace
}  // namespace rdrtest
