// A facility radar and the satellite of the access reference, against
// tools/make_radar_reference.py (skyfield, numpy, scipy's brentq): range, range rate,
// propagation time, closure, the cone angle from local north (the facility's body x axis)
// and the single-pulse SNR in closed form at 1000 times of the passes, the bistatic angle,
// range sum and SNR with a second facility radar transmitting, and the access with a
// single-pulse SNR limit ending where the script's SNR crosses it.
#include <gtest/gtest.h>

#include "RadarAccessTree.h"

namespace rdrtest {
namespace {

struct Reference {
  double site[3] = {}, xsite[3] = {}, gain = 0, goal = 0;
  struct State {
    double t, range, rate, prop, snr, cone;
  };
  struct Bistatic {
    double t, angle, sum, snr;
  };
  std::vector<State> states;
  std::vector<Bistatic> bistatic;
  std::vector<double> edges;
};

Reference Read() {
  Reference r;
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/radar/radar_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string k;
    s >> k;
    if (k == "SITE")
      s >> r.site[0] >> r.site[1] >> r.site[2];
    else if (k == "XMTSITE")
      s >> r.xsite[0] >> r.xsite[1] >> r.xsite[2];
    else if (k == "GAIN")
      s >> r.gain;
    else if (k == "SNRGOAL")
      s >> r.goal;
    else if (k == "STATE") {
      Reference::State x{};
      s >> x.t >> x.range >> x.rate >> x.prop >> x.snr >> x.cone;
      r.states.push_back(x);
    } else if (k == "BISTATIC") {
      Reference::Bistatic x{};
      s >> x.t >> x.angle >> x.sum >> x.snr;
      r.bistatic.push_back(x);
    } else if (k == "EDGE") {
      double t;
      s >> t;
      r.edges.push_back(t);
    }
  }
  return r;
}

class RadarReference : public RadarTree {};

TEST_F(RadarReference, StatesAndTheSnrAccessAgreeWithTheScript) {
  ASSERT_TRUE(
      ReadEphemeris(std::string(PYX_TEST_DATA_DIR) + "/access/iss_ecf.e", W().sat, nullptr));
  const Reference ref = Read();
  ASSERT_EQ(ref.states.size(), 1000u);
  ASSERT_EQ(ref.bistatic.size(), 1000u);
  ASSERT_EQ(ref.edges.size(), 10u);
  W().interval = {0.0, 86400.0, 0, nullptr};
  const std::string fac = MakeFacility("fac1", ref.site[0], ref.site[1], ref.site[2]);
  const std::string xfac = MakeFacility("fac2", ref.xsite[0], ref.xsite[1], ref.xsite[2]);
  const std::string sat = Make(kSatSlot, "sat1");
  const std::string rx = Make((fac + "/Radar").c_str(), "rx");
  const std::string tx = Make((xfac + "/Radar").c_str(), "tx");
  GiveAntenna(R(rx), ref.gain);
  GiveAntenna(R(tx), ref.gain);

  // the access with SNR >= X ends where the script's SNR crosses X
  SetLimits(rx, "SrchTrkSinglePulseSNR", true, ref.goal, false, 0);
  QoErr err = 0;
  QoTIvAccess* acc = QoIvGetAccess(rx.c_str(), sat.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(acc, nullptr);
  const auto got = Intervals(acc->intervals);
  ASSERT_EQ(got.size() * 2, ref.edges.size());
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, ref.edges[2 * i], 1e-3) << "start " << i;
    EXPECT_NEAR(got[i].second, ref.edges[2 * i + 1], 1e-3) << "stop " << i;
    worst = std::max({worst, std::fabs(got[i].first - ref.edges[2 * i]),
                      std::fabs(got[i].second - ref.edges[2 * i + 1])});
  }
  RecordProperty("worst_edge_error_us", std::to_string(worst * 1e6));

  // the access left the satellite's entry: its states over the whole day
  QoTRadar* r = R(rx);
  QoWord satData = QoUtGetInstData(sat.c_str(), err);
  QoTRdrTarget* t = QoRdrFindTarget(r, satData);
  ASSERT_NE(t, nullptr);
  for (const auto& x : ref.states) {
    QoErr e = 0;
    const QoTRdrState* s = QoRdrTargetState(r, t, x.t, 7, e);
    ASSERT_NE(s, nullptr) << x.t;
    EXPECT_NEAR(s->rcvGeom->range, x.range, 1e-3) << x.t;
    EXPECT_NEAR(s->rcvGeom->rangeRate, x.rate, 1e-3) << x.t;
    EXPECT_NEAR(s->rcvGeom->propTime, x.prop, 1e-11) << x.t;
    EXPECT_NEAR(s->env->closure, -x.rate, 1e-3) << x.t;
    EXPECT_NEAR(s->rcvGeom->coneAngle, x.cone, 1e-9) << x.t;
    EXPECT_NEAR(s->srchTrk->snr1, x.snr, 1e-6) << x.t;
  }

  // bistatic, with the second facility's radar transmitting
  MakeBistatic(rx, tx);
  ASSERT_EQ(r->system->xmtRadar, R(tx));
  EvalArgs args(r, sat);
  QoTList* day = List({{0, 86400}});
  QoTList* out = QoIvNewIntervals(err);
  QoRdrCnstIntervals("RadarAccess", rx.c_str(), day, &args.a, out);
  t = QoRdrFindTarget(r, satData);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->xmtTables, nullptr);
  for (const auto& x : ref.bistatic) {
    QoErr e = 0;
    const QoTRdrState* s = QoRdrTargetState(r, t, x.t, 7, e);
    ASSERT_NE(s, nullptr) << x.t;
    ASSERT_NE(s->xmtGeom, nullptr);
    EXPECT_NEAR(s->rcsGeom->bistaticAngle, x.angle, 1e-9) << x.t;
    EXPECT_NEAR(s->env->rangeSum, x.sum, 2e-3) << x.t;
    EXPECT_NEAR(s->srchTrk->snr1, x.snr, 1e-6) << x.t;
  }
  QoUtListDelete(day, err);
  QoUtListDelete(out, err);
}

}  // namespace
}  // namespace rdrtest
