// The radar state: blocks by level, the geometry failures, noise, the radar equation,
// pulse integration, velocity folding and the SAR performance limits.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "RadarScene.h"
#include "addons/radar/QoRdr.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "support/PyxTestPosts.h"

namespace {

// Builds a small fixed scene on the stack and compares the radar computations with closed-form
// values worked out by hand. Some tests run the full chain through QoRdrComputeState, where a
// level number picks the result blocks. The others skip the geometry and fill an environment or
// performance struct by hand, so that one stage can be checked alone. Blocks from a successful
// compute call are released with QoRdrStateClear before the state is used again. Expected figures
// rest on the defaults set by the QoRdr...New functions, so changing a default moves results in
// several tests.
constexpr double kPi = 3.14159265358979323846;
double Db(double x) { return 10 * std::log10(x); }

// A fixed radar and a fixed target 100 km above it along the radar's body z axis.
struct Scene {
  double radarPos[3] = {6378137.0, 0, 0};
  double targetPos[3] = {6378137.0, 0, 1.0e5};
  double xmtPos[3] = {6378137.0, 1.0e5, 0};
  double ident[4] = {0, 0, 0, 1};
  QoTIvDynStateData radarTab{}, targetTab{}, xmtTab{};
  QoTRadar radar{}, xmt{};
  Scene() {
    QoErr e;
    // The tables are given pointers to the scene's own position arrays, and the Failures test
    // moves the target after construction and expects the table to follow. A Scene must therefore
    // stay where it was built: a copy would hold tables that point into the old object.
    for (auto [d, p] : {std::pair{&radarTab, radarPos}, {&targetTab, targetPos}, {&xmtTab, xmtPos}})
      rdrtest::FixedTable(d, p, ident);
    for (QoTRadar* r : {&radar, &xmt}) {
      r->system = QoRdrSystemNew(e);
      // The search and track block is created from the system block, so the system has to exist
      // first.
      r->searchTrack = QoRdrSrchTrkNew(r->system, e);
      r->sar = QoRdrSarNew(e);
    }
    // GiveAntenna creates its antenna by type name, so the built-in types are registered before
    // any test body runs.
    QoAntennaRegisterBuiltinTypes(e);
  }
  ~Scene() {
    QoErr e;
    for (QoTRadar* r : {&radar, &xmt}) {
      QoRdrSystemFree(r->system, e);
      QoRdrSrchTrkFree(r->searchTrack, e);
      QoRdrSarFree(r->sar, e);
    }
    QoAntennaFreeTypes(e);
  }
  // A rectangular pattern wide enough to hold the whole sky in its main lobe.
  void GiveAntenna(QoTRadar* r, double gain) {
    // The cast below holds only for the data of a rectangular pattern, so the type name and the
    // struct must change together. The ASSERT leaves this helper alone, not the calling test,
    // which would go on without an antenna. The gain is in dB and the angles are in radians.
    QoErr e;
    r->system->antenna = QoAntennaNew("RectangularPattern", nullptr, e);
    ASSERT_NE(r->system->antenna, nullptr);
    auto* d = static_cast<QoTAntRectData*>(r->system->antenna->data);
    d->mainLobeGain = gain;
    d->azAngle = d->elAngle = 2 * kPi;
  }
  // The transmitter pointer is borrowed from the same scene; xmt is a plain member and must never
  // be freed through the receiver's system.
  void MakeBistatic() {
    radar.system->monostatic = 0;
    radar.system->xmtRadar = &xmt;
  }
};

class RadarState : public pyxtest::PostsTest {};

TEST_F(RadarState, BlocksByLevel) {
  struct Case {
    int level;
    bool bistatic;
    // rcvGeom xmtGeom rcsGeom rcvGain xmtGain env sar srchTrk
    const char* blocks;
  };
  // Each string has one digit per block, in the order of the got array below. Levels are not
  // simply cumulative: 1 asks for the transmitter geometry alone, which leaves a monostatic radar
  // with nothing, and 7 gives search and track without the SAR block that 6 gives.
  const Case cases[] = {
      {0, false, "10000000"}, {1, false, "00000000"}, {2, false, "10000000"},
      {3, false, "10100000"}, {4, false, "10110000"}, {5, false, "10110100"},
      {6, false, "10110110"}, {7, false, "10110101"}, {8, false, "10110111"},
      {0, true, "10000000"},  {1, true, "01000000"},  {2, true, "11000000"},
      {4, true, "11111000"},  {8, true, "11111111"},
  };
  for (const Case& k : cases) {
    // A new scene for each case keeps the bistatic switch of one case from leaking into the next.
    Scene s;
    s.GiveAntenna(&s.radar, 10);
    s.GiveAntenna(&s.xmt, 10);
    if (k.bistatic) s.MakeBistatic();
    QoTRdrState st{};
    QoErr e;
    // The transmitter table is passed in the monostatic cases too, so they also show that its
    // presence alone does not produce transmitter blocks.
    QoRdrComputeState(&s.radar, 0, 0, &s.radarTab, &s.targetTab, &s.xmtTab, k.level, &st, e);
    ASSERT_EQ(e, 0u) << k.level;
    const void* got[] = {st.rcvGeom, st.xmtGeom, st.rcsGeom, st.rcvGain,
                         st.xmtGain, st.env,     st.sar,     st.srchTrk};
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(got[i] != nullptr, k.blocks[i] == '1') << "level " << k.level << " block " << i;
    EXPECT_EQ(st.rcsResult != nullptr, st.rcsGeom != nullptr);
    QoRdrStateClear(&st, e);
  }
}

TEST_F(RadarState, GeometryAndRadarEquation) {
  Scene s;
  s.GiveAntenna(&s.radar, 30);
  QoTRdrState st{};
  QoErr e;
  QoRdrComputeState(&s.radar, 0, 0, &s.radarTab, &s.targetTab, nullptr, 7, &st, e);
  ASSERT_EQ(e, 0u);
  EXPECT_NEAR(st.rcvGeom->range, 1e5, 1e-6);
  EXPECT_NEAR(st.rcvGeom->propTime, 1e5 / 299792458.0, 1e-15);
  EXPECT_NEAR(st.rcvGeom->coneAngle, kPi / 2, 1e-12);  // the target is off the body x axis
  EXPECT_NEAR(st.rcvGeom->rangeRate, 0, 1e-9);
  EXPECT_EQ(st.rcvGeom->angleRate, 0);  // on the target's own z axis: no division by 0
  EXPECT_NEAR(st.rcvGain->gain, 30, 1e-9);
  EXPECT_NEAR(st.env->rangeSum, 2e5, 1e-6);
  // the radar equation in closed form: 40 dBW, 30 dBi twice, 0 dBsm, lambda 0.1 m
  const double lambda = 0.1, R = 1e5;
  // The wavelength gives -20 dB, (4 pi)^3 gives -32.98 and R^4 gives -200, so the signal is 100 -
  // 252.98 = -152.98 dBW.
  const double signal = 40 + 60 + 0 + Db(lambda * lambda / (std::pow(4 * kPi, 3) * std::pow(R, 4)));
  EXPECT_NEAR(st.env->signalPower, signal, 1e-9);
  // 10^0.1 is about 1.259, so the receiver adds 290 x 0.259 = 75.1 K to the 290 K, 365.1 K in all.
  const double tsys = 290 + 290 * (std::pow(10, 0.1) - 1);
  EXPECT_NEAR(st.env->systemTemp, tsys, 1e-9);
  // The noise is -228.60 + 25.62 + 70 = -132.98 dBW in a 1e7 Hz band, which leaves a single-pulse
  // ratio of about -20 dB.
  EXPECT_NEAR(st.srchTrk->snr1, signal - (-228.601209 + Db(tsys) + Db(1e7)), 1e-9);
  QoRdrStateClear(&st, e);

  // bistatic: range sum and bistatic angle (the transmitter sees the target from the side)
  s.GiveAntenna(&s.xmt, 20);
  s.MakeBistatic();
  QoRdrComputeState(&s.radar, 0, 0, &s.radarTab, &s.targetTab, &s.xmtTab, 5, &st, e);
  ASSERT_EQ(e, 0u);
  EXPECT_NEAR(st.env->rangeSum, 1e5 + std::sqrt(2.0) * 1e5, 1e-6);
  // Seen from the target the receiver lies straight down and the transmitter equally far down and
  // sideways, hence 45 degrees between the two paths.
  EXPECT_NEAR(st.rcsGeom->bistaticAngle, kPi / 4, 1e-12);
  EXPECT_NEAR(st.xmtGain->gain, 20, 1e-9);
  const double Rt = std::sqrt(2.0) * 1e5;
  EXPECT_NEAR(st.env->signalPower,
              40 + 20 + 30 + Db(lambda * lambda / (std::pow(4 * kPi, 3) * Rt * Rt * R * R)), 1e-9);
  QoRdrStateClear(&st, e);
}

TEST_F(RadarState, Failures) {
  {
    Scene s;
    std::memcpy(s.targetPos, s.radarPos, sizeof s.targetPos);
    // At 5 cm apart the line of sight is refused with 4004, even at level 0.
    s.targetPos[2] += 0.05;
    QoTRdrState st{};
    QoErr e;
    QoRdrComputeState(&s.radar, 0, 0, &s.radarTab, &s.targetTab, nullptr, 0, &st, e);
    EXPECT_EQ(e, 4004u);
    EXPECT_EQ(st.rcvGeom, nullptr);
  }
  {
    Scene s;  // no antenna
    QoTRdrState st{};
    QoErr e;
    // Level 3 needs no gain, so a missing antenna is no error until level 4.
    QoRdrComputeState(&s.radar, 0, 0, &s.radarTab, &s.targetTab, nullptr, 3, &st, e);
    EXPECT_EQ(e, 0u);
    QoRdrStateClear(&st, e);
    QoRdrComputeState(&s.radar, 0, 0, &s.radarTab, &s.targetTab, nullptr, 4, &st, e);
    EXPECT_EQ(e, 4006u);
    // The receiver geometry is part of a successful level 4 result, yet a failure in the gain step
    // must leave it null as well: the caller gets no partial state.
    EXPECT_EQ(st.rcvGeom, nullptr);
    EXPECT_EQ(st.rcvGain, nullptr);
    EXPECT_TRUE(pyxtest::Posted("no antenna"));
  }
}

TEST_F(RadarState, Noise) {
  QoErr e;
  QoTRdrSystem* s = QoRdrSystemNew(e);
  QoTRdrEnv env{};
  QoRdrNoise(s, &env);
  EXPECT_NEAR(env.systemTemp, 365.1, 0.05);
  EXPECT_NEAR(env.noiseDensity, -203.0, 0.05);
  // losses held as gains: -3 dB of line at 290 K adds (2 - 1) x 290 and doubles the receiver's part
  s->rcvTranLineLoss = -10 * std::log10(2.0);
  QoRdrNoise(s, &env);
  // The sum is 730.2 K, twice the lossless 365.1 K.
  EXPECT_NEAR(env.systemTemp, 290 + 290 + 2 * 290 * (std::pow(10, 0.1) - 1), 1e-9);
  QoRdrSystemFree(s, e);
}

TEST_F(RadarState, PulseIntegration) {
  QoTRdrGainPoints pts{};
  int32_t pulses[] = {1, 2, 4, 8};
  double gains[] = {0.0, 2.5, 5.0, 7.0};
  pts.count = 4;
  pts.pulses = pulses;
  pts.gains = gains;
  QoTRdrGainTable table{nullptr, &pts};
  struct Case {
    const char* what;
    int mode, goalMode, flag;
    double snr1, val, exp;
    int interpolate;
    bool useTable;
    int pulses;
    double isnr, time;
  };
  const double prf = 1000, tau = 1e-7;
  // With a goal of 16 dB and a 10 dB pulse, 6 dB must come from integration. Perfect integration
  // needs 10^0.6 = 3.98, so 4 pulses; efficiency 0.5 needs 7.96, so 8; exponent 0.5 needs 15.85,
  // so 16. The table without interpolation takes the first gain that reaches 6, which is 7.0 at 8
  // pulses; with it, 6 lies halfway between 5.0 and 7.0, so 6 pulses. The time of n pulses is n -
  // 1 intervals plus one pulse width.
  const Case cases[] = {
      {"perfect", 0, 0, 0, 10, 1, 1, 0, false, 4, 10 + Db(4), 3 / prf + tau},
      {"above the goal", 0, 0, 0, 17, 1, 1, 0, false, 1, 17, tau},
      {"efficiency 0.5", 0, 0, 1, 10, 0.5, 1, 0, false, 8, 10 + Db(0.5) + Db(8), 7 / prf + tau},
      {"efficiency 0 is the perfect one", 0, 0, 1, 10, 0, 1, 0, false, 4, 10 + Db(4),
       3 / prf + tau},
      {"exponent 0.5", 0, 0, 2, 10, 1, 0.5, 0, false, 16, 10 + 0.5 * Db(16), 15 / prf + tau},
      {"exponent 0 is the perfect one", 0, 0, 2, 10, 1, 0, 0, false, 4, 10 + Db(4), 3 / prf + tau},
      {"table, no interpolation", 0, 0, 3, 10, 1, 1, 0, true, 8, 10 + 7.0, 7 / prf + tau},
      {"table, interpolated", 0, 0, 3, 10, 1, 1, 1, true, 6, 10 + 6.0, 5 / prf + tau},
      {"table missing", 0, 0, 3, 10, 1, 1, 0, false, 4, 10 + Db(4), 3 / prf + tau},
      {"table with a fixed count", 0, 1, 3, 10, 1, 1, 0, true, 5, 10 + Db(5), 4 / prf + tau},
      {"fixed count, efficiency", 0, 1, 1, 10, 0.5, 1, 0, false, 5, 10 + Db(0.5) + Db(5),
       4 / prf + tau},
      {"fixed count, exponent", 0, 1, 2, 10, 1, 0.8, 0, false, 5, 10 + 0.8 * Db(5), 4 / prf + tau},
      {"CW goal", 1, 0, 0, 0, 1, 1, 0, false, 1, 16, std::pow(10, 1.6)},
      {"CW fixed time", 1, 1, 0, 3, 1, 1, 0, false, 1, 3 + Db(2), 2},
  };
  for (const Case& k : cases) {
    QoErr e;
    QoTRdrSystem* sys = QoRdrSystemNew(e);
    QoTRdrSrchTrk* st = QoRdrSrchTrkNew(sys, e);
    st->mode = k.mode;
    st->intGainMode = k.goalMode;
    st->intGainFlag = k.flag;
    st->intGainVal = k.val;
    st->intGainExp = k.exp;
    st->goalPulses = 5;
    st->goalTime = 2;
    pts.interpolate = k.interpolate;
    st->gainTable = k.useTable ? &table : nullptr;
    // The lookup remembers its place between calls, in state outside the table, so each case
    // starts from a known index.
    QoRdrGainTableResetIndex();
    QoTRdrSrchTrkPerf p{};
    p.snr1 = k.snr1;
    QoRdrPulseIntegrate(st, &p, e);
    EXPECT_EQ(e, 0u) << k.what;
    EXPECT_EQ(p.pulsesIntegrated, k.pulses) << k.what;
    EXPECT_NEAR(p.integratedSnr, k.isnr, 1e-9) << k.what;
    EXPECT_NEAR(p.integrationTime, k.time, 1e-12 * k.time) << k.what;
    EXPECT_TRUE(std::isfinite(p.integratedSnr)) << k.what;
    // The table lives on this stack, so it is detached before the block is freed.
    st->gainTable = nullptr;
    QoRdrSrchTrkFree(st, e);
    QoRdrSystemFree(sys, e);
  }
  // a goal that needs more pulses than an int holds stops at the largest
  QoErr e;
  QoTRdrSystem* sys = QoRdrSystemNew(e);
  QoTRdrSrchTrk* st = QoRdrSrchTrkNew(sys, e);
  QoTRdrSrchTrkPerf p{};
  // The missing 216 dB would take about 4e21 pulses.
  p.snr1 = -200;
  QoRdrPulseIntegrate(st, &p, e);
  EXPECT_EQ(p.pulsesIntegrated, INT_MAX);
  // the 4 pulses and 16.02 dB of a 10 dB single pulse
  p.snr1 = 10;
  QoRdrPulseIntegrate(st, &p, e);
  EXPECT_EQ(p.pulsesIntegrated, 4);
  EXPECT_NEAR(p.integratedSnr, 16.02, 0.005);
  // two equal gains cannot be interpolated between
  double flat[] = {0.0, 3.0, 3.0};
  int32_t n3[] = {1, 2, 4};
  QoTRdrGainPoints bad{3, 1, n3, flat};
  int32_t m = 0;
  double isnr = 0;
  QoRdrGainTableResetIndex();
  // The 10 dB asked for is above the largest gain, 3.0, and gives the last entry without an error.
  QoRdrGainTableLookup(&bad, 0, 10, &m, &isnr, e);  // walks to the last point
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(m, 4);
  // This depends on the index the call above left at the last point, where both neighbouring gains
  // are 3.0 and the slope would divide by zero. Do not reset the index in between.
  QoRdrGainTableLookup(&bad, 0, 3, &m, &isnr, e);
  EXPECT_NE(e, 0u);
  QoRdrSrchTrkFree(st, e);
  QoRdrSystemFree(sys, e);
}

TEST_F(RadarState, SearchTrackFoldsAndNotches) {
  QoErr e;
  QoTRdrSystem* sys = QoRdrSystemNew(e);
  QoTRdrSrchTrk* st = QoRdrSrchTrkNew(sys, e);
  const double vu = st->unambigVel;
  QoTRdrEnv env{};
  env.closure = 1.5 * vu;
  env.mlcVelocity = 0.1 * vu;
  env.rangeSum = 3 * st->unambigRng;
  env.platformSpeed = 1;
  env.noiseDensity = -200;
  env.signalPower = -120;
  st->mlcFilter = 1;
  st->mlcFilterBW = 1.3 * vu;
  st->slcFilter = 1;
  st->slcFilterBW = 0.1 * vu;
  QoTRdrSrchTrkPerf p{};
  QoRdrSrchTrkPerformance(st, &env, &p, e);
  ASSERT_EQ(e, 0u);
  // Folding removes whole periods of 2 vu, so 1.5 vu becomes -0.5 vu; the sign is kept and matters
  // for the notch test.
  EXPECT_NEAR(p.apparentTgtVelocity, -0.5 * vu, 1e-12);
  EXPECT_EQ(p.velocityUnambiguous, 0);
  EXPECT_EQ(p.rangeUnambiguous, 0);
  EXPECT_NEAR(p.apparentRangeSum, st->unambigRng, 1e-6);
  EXPECT_EQ(p.inMlcNotch, 1);  // |0.1 - (-0.5)| < 0.65
  EXPECT_EQ(p.inSlcNotch, 0);  // 0.1 is not below 0.05
  EXPECT_EQ(p.clearOfSlc, 0);
  // The 70 is the 1e7 Hz band in dB, so the ratio is 10 dB.
  EXPECT_NEAR(p.snr1, -120 - (-200 + 70), 1e-9);
  EXPECT_NEAR(p.dwellTime, p.integrationTime, 1e-15);
  EXPECT_NEAR(QoRdrFold(-1.5 * vu, vu), 0.5 * vu, 1e-12);
  // CW: 0 dB-Hz against a 16 dB goal integrates for 39.81 s in a 1/39.81 Hz band
  st->mode = 1;
  env.signalPower = -200;
  QoRdrSrchTrkPerformance(st, &env, &p, e);
  EXPECT_NEAR(p.snr1, 0, 1e-9);
  EXPECT_NEAR(p.integrationTime, 39.81, 0.005);
  EXPECT_NEAR(p.noiseBandwidth, 1 / p.integrationTime, 1e-15);
  // The closure is still 1.5 vu; only the mode has changed, and in CW it no longer counts as
  // ambiguous.
  EXPECT_EQ(p.velocityUnambiguous, 1);
  EXPECT_EQ(p.rangeUnambiguous, 0);
  QoRdrSrchTrkFree(st, e);
  QoRdrSystemFree(sys, e);
}

TEST_F(RadarState, SarLimits) {
  QoErr e;
  QoTRdrSar* sar = QoRdrSarNew(e);
  QoTRdrEnv env{};
  env.noiseDensity = -200;
  env.signalPower = -100;
  QoTRdrRcsGeom rg{};
  QoTRdrRcsResult rcs{};
  rcs.clutterCoef = -20;
  QoTRdrSarPerf p{};
  // a fixed radar staring at a fixed target
  QoRdrSarPerformance(sar, &env, &rg, &rcs, 0.1, &p, e);
  // With an aspect rate of zero no resolution can be reached. The results are then fixed finite
  // values, compared exactly: one large number for the resolutions and -500 dB for the ratios,
  // never an infinity.
  EXPECT_EQ(p.timeResolutionProd, 5.519370365123705e23);
  EXPECT_EQ(p.groundRangeResolution, 5.519370365123705e23);
  EXPECT_EQ(p.snr, -500);
  EXPECT_EQ(p.ptcr, -500);
  EXPECT_EQ(p.areaRate, 0);
  // moving: the azimuth resolution given
  env.aspectRate = 0.01;
  rg.elevation = 0.5;
  QoRdrSarPerformance(sar, &env, &rg, &rcs, 0.1, &p, e);
  // This product is 6, so a 10 m azimuth resolution takes 0.6 s below.
  EXPECT_NEAR(p.timeResolutionProd, 0.1 * 1.2 / 0.02, 1e-12);
  EXPECT_NEAR(p.integrationTime, 6.0 / 10.0, 1e-12);
  EXPECT_NEAR(p.snr, -100 + Db(1000 * 0.6) - (-200 + Db(sar->bandwidth)), 1e-9);
  const double cell = 10 * 10 / std::cos(0.5);
  // The cell is 100 / cos(0.5) = 113.9 square metres or 20.57 dB, which gives -0.57 dB.
  EXPECT_NEAR(p.scr, 0 + 20 - Db(cell), 1e-9);
  EXPECT_NEAR(p.groundRangeResolution, 10 / std::cos(0.5), 1e-9);
  EXPECT_NEAR(p.maxSceneWidth, 6.0 * 1000 / 1.2, 1e-9);
  // grazing: finite clutter values, unreachable ground resolution
  rg.elevation = kPi / 2;
  QoRdrSarPerformance(sar, &env, &rg, &rcs, 0.1, &p, e);
  // The cosine of kPi / 2 is about 6e-17 in doubles, not zero, so plain division would give some
  // 1.6e17. The expected value shows that a nearly zero cosine has to be caught as well.
  EXPECT_EQ(p.groundRangeResolution, 5.519370365123705e23);
  EXPECT_EQ(p.areaRate, 0);
  for (double v : {p.scr, p.cnr, p.ptcr, p.addNoiseCoef}) EXPECT_TRUE(std::isfinite(v));
  QoRdrSarFree(sar, e);
}

}  // namespace
