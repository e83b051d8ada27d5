// The long-term predictor end to end: edge cases of a run and its drifts against a direct
// integration of the osculating motion.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsTolvik.h"
#include "core/QoMMem.h"
#include "time/QoUtDate.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Earth {
  QoTAsCentBody* cb = nullptr;
  Earth() {
    QoErr err;
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    cb = QoAsCbGetDefault(err);
  }
  ~Earth() { QoAsCbResetForTest(); }
};

// A run record as the driver fills it: zonal field to degree N, nothing else.
QoTTolvikRun Record(QoTAsCentBody* cb, double startJd, int32_t degree) {
  QoTTolvikRun r{};
  QoErr e;
  r.StartDate = startJd;
  r.StopDate = startJd + 30.0;
  r.ElementEpochDate = startJd;
  r.EqRadius = QoAsCbGetRefDistance(cb, e);
  r.RotationRate = 7.292115146706979e-5;
  r.AtmosRadius = r.EqRadius + 100e3;
  r.MaxDegree = degree;
  r.MaxOrder = 0;
  r.NP = 1;
  r.NQ = 1;
  r.OsculatingInput = 1;
  r.Mass = 1000.0;
  r.DensityFactor = 1.0;
  r.DragCoefficient = 2.2;
  r.DragArea = 10.0;
  r.MaxDragAltitude = 1000.0;
  r.RefDensity = 3.725e-12;  // kg/m^3 at 400 km, scale height 58.5 km
  r.RefHeight = 400e3;
  r.ScaleHeight = 58.5e3;
  return r;
}

void Free(QoTTolvikRun& r) {
  QoErr e;
  for (double* p : {r.FactTable, r.Zonal, r.TessAmplitude, r.TessPhase})
    if (p) QoMMemFree(p, e);
}

struct Out {
  double* times = nullptr;
  double* pos = nullptr;
  double* vel = nullptr;
  int32_t count = 0;
  Out(int32_t n, double step) : count(n) {
    QoErr e;
    times = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
    for (int32_t i = 0; i < n; ++i) times[i] = i * step;
  }
  ~Out() {
    QoErr e;
    for (double* p : {times, pos, vel})
      if (p) QoMMemFree(p, e);
  }
};

void Cartesian(QoTAsCentBody* cb, const double* osc, double frameEpoch, double time,
               double* out) {
  QoErr e;
  double cl[6] = {QoAsSmaToRp(osc[0], osc[1], e), osc[1], osc[2], osc[3], osc[4],
                  QoAsMeanToTrueAnom(osc[5], osc[1], e)};
  QoAsConvElm(cb, QO_AS_ELM_CLASSICAL, 3, frameEpoch, cl, QO_AS_ELM_CARTESIAN, 0, time, out, e);
}

double Gap(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

const double kLeo[6] = {6978137.0, 0.001, 0.9, 0.4, 1.2, 0.3};

TEST(Tolvik, OneSampleIsTheInputState) {
  Earth earth;
  QoErr err;
  const double jd0 = QoUtDateEpSecToJD(0.0, err);
  QoTTolvikRun run = Record(earth.cb, jd0, 2);
  Out out(1, 0.0);
  QoAsTolvikPropagate(earth.cb, &run, kLeo, &out.times, &out.count, &out.pos, &out.vel, 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(out.count, 1);
  double ref[6];
  Cartesian(earth.cb, kLeo, 0.0, 0.0, ref);
  EXPECT_LT(Gap(out.pos, ref), 1e-3);  // the inversion converges to 0.1 mm
  EXPECT_LT(Gap(out.vel, ref + 3), 1e-6);
  Free(run);
}

TEST(Tolvik, RefusalsBeforeAnyIntegration) {
  Earth earth;
  QoErr err;
  const double jd0 = QoUtDateEpSecToJD(0.0, err);
  {
    QoTTolvikRun run = Record(earth.cb, jd0, 2);
    run.NP = 0;
    Out out(3, 3600.0);
    QoAsTolvikPropagate(earth.cb, &run, kLeo, &out.times, &out.count, &out.pos, &out.vel, 0, err);
    EXPECT_EQ(err, static_cast<QoErr>(-1));
    EXPECT_EQ(out.pos, nullptr);
    Free(run);
  }
  {
    // far out the Moon's expansion would need degree 11
    QoTTolvikRun run = Record(earth.cb, jd0, 2);
    run.UseMoonGravity = 1;
    const double high[6] = {70000e3, 0.01, 0.3, 0.0, 0.0, 0.0};
    Out out(3, 3600.0);
    QoAsTolvikPropagate(earth.cb, &run, high, &out.times, &out.count, &out.pos, &out.vel, 0, err);
    EXPECT_EQ(err, 4015u);
    EXPECT_EQ(run.MoonDegreeLimit, 11);
    Free(run);
  }
  Out out(0, 0.0);
  QoTTolvikRun run{};
  QoAsTolvikPropagate(earth.cb, &run, kLeo, &out.times, &out.count, &out.pos, &out.vel, 0, err);
  EXPECT_EQ(err, 1000u);
  Out one(1, 0.0);
  QoAsTolvikPropagate(earth.cb, &run, kLeo, &one.times, &one.count, nullptr, &one.vel, 0, err);
  EXPECT_EQ(err, 1001u);
}

TEST(Tolvik, Truncations) {
  int32_t iq = 0, nk = 0;
  ASSERT_EQ(QoAsTolvikAutoTruncation(1e-7, 0.0, 2, 0, 1, 1, &iq, &nk), 0);
  EXPECT_EQ(iq, 1);
  EXPECT_EQ(nk, 1);
  ASSERT_EQ(QoAsTolvikAutoTruncation(1e-7, 0.1, 4, 0, 1, 1, &iq, &nk), 0);
  EXPECT_EQ(iq, 7);  // log(1e-7) / log(0.1)
  EXPECT_EQ(QoAsTolvikAutoTruncation(1e-7, 0.1, 4, 0, 0, 1, &iq, &nk), -1);
  const double sat[6] = {7000.0}, moon[6] = {384400.0, 0.0549};
  int32_t L = 0, limits[9];
  ASSERT_EQ(QoAsTolvikThirdBodyTruncation(1e-7, sat, moon, 0.0549, &L, limits), 0);
  EXPECT_EQ(L, 6);  // trunc(-7 / log10(7000 / 384400)) + 2
  EXPECT_EQ(limits[0], 5);  // trunc(-7 / log10(0.0549))
}

TEST(Tolvik, DragAloneEndsTheRunWhenTheOrbitDecays) {
  Earth earth;
  QoErr err;
  const double jd0 = QoUtDateEpSecToJD(0.0, err);
  QoTTolvikRun run = Record(earth.cb, jd0, 2);
  run.DragMode = 2;
  run.DensityModel = 1;  // 1976 standard atmosphere
  const double low[6] = {6378137.0 + 170e3, 0.0005, 0.9, 0.4, 1.2, 0.3};
  Out out(41, 21600.0);  // ten days
  QoAsTolvikPropagate(earth.cb, &run, low, &out.times, &out.count, &out.pos, &out.vel, 0, err);
  EXPECT_EQ(err, 4014u);
  ASSERT_GT(out.count, 1);
  EXPECT_LT(out.count, 41);
  ASSERT_NE(out.pos, nullptr);
  for (int32_t i = 0; i < out.count; ++i) {
    const double r = std::sqrt(out.pos[3 * i] * out.pos[3 * i] +
                               out.pos[3 * i + 1] * out.pos[3 * i + 1] +
                               out.pos[3 * i + 2] * out.pos[3 * i + 2]);
    EXPECT_GT(r, 6378137.0 + 90e3) << i;
  }
  Free(run);
}

TEST(Tolvik, ElementsAtAnEarlierEpochAreCarriedToTheFirstSample) {
  Earth earth;
  QoErr err;
  const double jd0 = QoUtDateEpSecToJD(0.0, err);
  // run A: epoch and first sample together, a second sample one day later
  QoTTolvikRun a = Record(earth.cb, jd0, 4);
  Out outA(2, 86400.0);
  QoAsTolvikPropagate(earth.cb, &a, kLeo, &outA.times, &outA.count, &outA.pos, &outA.vel, 0, err);
  ASSERT_EQ(err, 0u);
  // run B: the same elements, first sample a day after their epoch
  QoTTolvikRun b = Record(earth.cb, jd0 + 1.0, 4);
  b.ElementEpochDate = jd0;
  Out outB(1, 0.0);
  outB.times[0] = 86400.0;
  QoAsTolvikPropagate(earth.cb, &b, kLeo, &outB.times, &outB.count, &outB.pos, &outB.vel, 0, err);
  ASSERT_EQ(err, 0u);
  EXPECT_LT(Gap(outB.pos, outA.pos + 3), 5.0);
  Free(a);
  Free(b);
}

TEST(Tolvik, J2DriftsMatchADirectIntegration) {
  // tests/data/astro/j2_drift_reference.txt (tools/make_kepler_reference.py): node and
  // perigee rates fitted over 30 days of a DOP853 integration of point mass plus J2 from
  // these osculating elements.
  std::ifstream in(PYX_TEST_DATA_DIR "/astro/j2_drift_reference.txt");
  std::string line;
  while (std::getline(in, line) && line[0] == '#') {
  }
  std::istringstream s(line);
  double mu, J2, R, rp, e, i, node, w, nu, nodeRate, periRate;
  s >> mu >> J2 >> R >> rp >> e >> i >> node >> w >> nu >> nodeRate >> periRate;
  ASSERT_TRUE(s);
  Earth earth;
  QoErr err;
  const double jd0 = QoUtDateEpSecToJD(0.0, err);
  QoTTolvikRun run = Record(earth.cb, jd0, 2);
  const double set[6] = {rp / (1 - e), e, i, node, w, QoAsTrueToMeanAnom(nu, e, err)};
  Out out(31, 86400.0);
  QoAsTolvikPropagate(earth.cb, &run, set, &out.times, &out.count, &out.pos, &out.vel, 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(out.count, 31);
  double m0[6], m1[6];
  QoAsTolvikMeanElements(earth.cb, out.pos, out.vel, 0.0, 0.0, m0, err);
  ASSERT_EQ(err, 0u);
  QoAsTolvikMeanElements(earth.cb, out.pos + 90, out.vel + 90, 0.0, 30 * 86400.0, m1, err);
  ASSERT_EQ(err, 0u);
  const double span = 30 * 86400.0;
  const double dNode = std::remainder(m1[3] - m0[3], 2 * kPi) / span;
  const double dPeri = std::remainder(m1[4] - m0[4], 2 * kPi) / span;
  // The averaged theory is first order in J2: its secular rates miss the second-order ones,
  // of relative size J2 (R/p)^2; the bound is twice that (0.17 % here), far below the drift
  // a wrong coefficient or sign of a term would give.
  const double p = rp * (1 + e);
  const double bound = 2 * J2 * (R / p) * (R / p);
  EXPECT_NEAR(dNode, nodeRate - 2 * kPi * std::round((nodeRate - dNode) * span / (2 * kPi)) / span,
              bound * std::fabs(nodeRate));
  EXPECT_NEAR(dPeri, periRate, bound * std::fabs(periRate));
  Free(run);
}

}  // namespace
