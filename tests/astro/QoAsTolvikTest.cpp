// The long-term predictor end to end: edge cases of a run and its drifts against a direct
// integration of the osculating motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsTolvik.h"
#include "astro/propagators/QoAsTolvikNum.h"
#include "core/QoMMem.h"
#include "support/PyxTestTable.h"
#include "time/QoUtDate.h"

namespace {

constexpr double kPiAsTolvik = 3.14159265358979323846;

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

void Cartesian(QoTAsCentBody* cb, const double* osc, double frameEpoch, double time, double* out) {
  QoErr e;
  double cl[6] = {QoAsSmaToRp(osc[0], osc[1], e),       osc[1], osc[2], osc[3], osc[4],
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
  EXPECT_EQ(L, 6);          // trunc(-7 / log10(7000 / 384400)) + 2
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
    const double r =
        std::sqrt(out.pos[3 * i] * out.pos[3 * i] + out.pos[3 * i + 1] * out.pos[3 * i + 1] +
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
  const double dNode = std::remainder(m1[3] - m0[3], 2 * kPiAsTolvik) / span;
  const double dPeri = std::remainder(m1[4] - m0[4], 2 * kPiAsTolvik) / span;
  // The averaged theory is first order in J2: its secular rates miss the second-order ones,
  // of relative size J2 (R/p)^2; the bound is twice that (0.17 % here), far below the drift
  // a wrong coefficient or sign of a term would give.
  const double p = rp * (1 + e);
  const double bound = 2 * J2 * (R / p) * (R / p);
  EXPECT_NEAR(
      dNode,
      nodeRate - 2 * kPiAsTolvik * std::round((nodeRate - dNode) * span / (2 * kPiAsTolvik)) / span,
      bound * std::fabs(nodeRate));
  EXPECT_NEAR(dPeri, periRate, bound * std::fabs(periRate));
  Free(run);
}

// ---------------------------------------------------------------- end to end

// tests/data/astro/tolvik_end_to_end.txt (tools/make_tolvik_end_to_end.py): 30 days of the
// osculating motion integrated with scipy's DOP853 under the zonal field, the Sun and the
// Moon on the predictor's polynomials, and drag (LEO) or the sectorial C22, S22 (GEO).
constexpr double kRefStartJd = 2454282.5;
constexpr double kC22 = 1.5745e-6, kS22 = -0.90387e-6;

std::vector<std::array<double, 6>> ReferenceAsTolvik(const std::string& which) {
  return pyxtest::TableRows<std::array<double, 6>>(
      PYX_TEST_DATA_DIR "/astro/tolvik_end_to_end.txt",
      [&which](std::istringstream& s, std::array<double, 6>& el) {
        std::string name;
        int day;
        s >> name >> day;
        for (double& v : el) s >> v;
        return !s.fail() && name == which;
      });
}

// The drifts since the first day of the predictor's mean elements and of the reference's,
// both taken to mean elements by the same conversion: per day, a (m), e, i, node, perigee and
// mean longitude (rad), for the predictor (pred) and the reference (ref).
struct Drifts {
  std::vector<std::array<double, 6>> pred, ref;
};

Drifts RunDrifts(QoTAsCentBody* cb, QoTTolvikRun& run, const double* set,
                 const std::vector<std::array<double, 6>>& ref) {
  Drifts d;
  QoErr err;
  const double t0 = QoUtDateJDToEpSec(kRefStartJd, err);
  Out out(31, 86400.0);
  for (int32_t k = 0; k < 31; ++k) out.times[k] += t0;
  QoAsTolvikPropagate(cb, &run, set, &out.times, &out.count, &out.pos, &out.vel, 0, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(out.count, 31);
  if (err || out.count != 31 || ref.size() != 31) return d;
  double p0[6] = {}, r0[6] = {};
  auto drift = [](const double* m, const double* m0) {
    std::array<double, 6> x = {m[0] - m0[0], m[1] - m0[1],
                               m[2] - m0[2], m[3] - m0[3],
                               m[4] - m0[4], (m[3] + m[4] + m[5]) - (m0[3] + m0[4] + m0[5])};
    for (int i = 3; i < 6; ++i) x[i] = std::remainder(x[i], 2 * kPiAsTolvik);
    return x;
  };
  for (int32_t k = 0; k < 31; ++k) {
    double mp[6], mr[6], state[6];
    QoAsTolvikMeanElements(cb, out.pos + 3 * k, out.vel + 3 * k, t0, out.times[k], mp, err);
    EXPECT_EQ(err, 0u);
    Cartesian(cb, ref[k].data(), t0, out.times[k], state);
    QoAsTolvikMeanElements(cb, state, state + 3, t0, out.times[k], mr, err);
    EXPECT_EQ(err, 0u);
    if (k == 0) {
      std::copy(mp, mp + 6, p0);
      std::copy(mr, mr + 6, r0);
    }
    d.pred.push_back(drift(mp, p0));
    d.ref.push_back(drift(mr, r0));
  }
  return d;
}

// Least-squares polynomial coefficients (degree 1 or 2) of one element's drift over the days.
std::vector<double> Fit(const std::vector<std::array<double, 6>>& rows, int element, int degree) {
  const int n = degree + 1;
  double A[3][4] = {};
  for (size_t k = 0; k < rows.size(); ++k) {
    double p[3] = {1.0, double(k), double(k) * double(k)};
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) A[r][c] += p[r] * p[c];
      A[r][n] += p[r] * rows[k][element];
    }
  }
  for (int c = 0; c < n; ++c)
    for (int r = c + 1; r < n; ++r) {
      const double f = A[r][c] / A[c][c];
      for (int j = c; j <= n; ++j) A[r][j] -= f * A[c][j];
    }
  std::vector<double> x(n);
  for (int r = n - 1; r >= 0; --r) {
    double v = A[r][n];
    for (int c = r + 1; c < n; ++c) v -= A[r][c] * x[c];
    x[r] = v / A[r][r];
  }
  return x;
}

TEST(Tolvik, LeoWithSunMoonAndDragFollowsADirectIntegration) {
  const auto ref = ReferenceAsTolvik("LEO");
  ASSERT_EQ(ref.size(), 31u);
  Earth earth;
  QoTTolvikRun run = Record(earth.cb, kRefStartJd, 4);
  run.UseSunGravity = run.UseMoonGravity = 1;
  run.DragMode = 1;
  run.DensityModel = 0;
  const double set[6] = {6928137.0, 0.01, 0.9, 0.4, 1.2, 0.3};
  const Drifts d = RunDrifts(earth.cb, run, set, ref);
  ASSERT_EQ(d.pred.size(), 31u);
  std::array<double, 6> gap{};
  for (size_t k = 0; k < 31; ++k)
    for (int i = 0; i < 6; ++i) gap[i] = std::max(gap[i], std::fabs(d.pred[k][i] - d.ref[k][i]));
  // Over 30 days drag takes about 1 km off a, J2 turns the node by about 130 degrees and
  // the perigee by about 100. The averaged theory is first order: its rates miss terms of
  // relative size J2 (R/p)^2 (1e-3, a tenth of a degree of node here), its mean elements
  // carry the second-order short-period terms (J2^2 a, some metres), and its drag follows
  // the J2-corrected mean radius (1.7 % of the decay). The bounds are a few times what is
  // seen (17 m, 4e-6, 3e-7, 2e-3, 2.4e-3) and below what a missing force gives: without
  // the Moon i drifts apart by 3e-5 rad, without the Sun by 2e-5, without drag a by 1 km
  // and e by 7e-5.
  EXPECT_LT(gap[0], 60.0);  // a, m
  EXPECT_LT(gap[1], 5e-6);  // e
  EXPECT_LT(gap[2], 5e-6);  // i
  EXPECT_LT(gap[3], 3e-3);  // node
  EXPECT_LT(gap[4], 8e-3);  // perigee
  Free(run);
}

// A degree and order far above the field's add only zero terms: the partials are those of
// the field's own degree and order, and the gravity tables stop at the field's degree (a file
// asking for degree 100 000 000 once made tables of that size and summed them at every step).
TEST(Tolvik, ADegreeAboveTheFieldsAddsOnlyZeroTerms) {
  Earth earth;
  QoErr err;
  auto* g = QoMMemNew<QoTAsGravModel>(err);
  g->name = static_cast<char*>(QoMMemAlloc(8, 1, err));
  std::strcpy(g->name, "Sect");
  g->zonalDegree = 4;
  g->tesseralDegree = g->order = 2;
  g->RefDistance = 6378137.0;
  g->GM = QoAsCbGetGm(earth.cb, err);
  g->zonals = static_cast<double*>(QoMMemAlloc(5, sizeof(double), err));
  const double zon[5] = {1.0, 0.0, 1.08263e-3, 0.0, -1.61e-6};
  std::copy(zon, zon + 5, g->zonals);
  g->C = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
  g->S = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
  g->C[2] = kC22;
  g->S[2] = kS22;
  QoAsCbSetGravModel(earth.cb, g, err);
  struct Case {
    int32_t degree, order;
  } cases[] = {{4, 2}, {100000000, 2}, {100000000, 100000000}};
  std::vector<std::array<double, 6>> partials;
  for (const Case& c : cases) {
    QoTTolvikRun run = Record(earth.cb, kRefStartJd, c.degree);
    run.MaxOrder = c.order;
    run.NP = run.NQ = 1;
    run.IQMax = 3;
    run.NK = 6;
    run.Gm = 2.975536e15;  // km^3/day^2
    run.EqRadius = 6378.137;
    run.FactTable = QoAsTolvikFactTable(170);
    QoAsTolvikGravitySetup(earth.cb, &run, err);
    ASSERT_EQ(err, 0u) << c.degree << " " << c.order;
    EXPECT_EQ(run.FieldDegree, 4);
    const double y[6] = {42166.3, 0.0006, 0.05, 0.0008, 0.3, 0.7};
    std::array<double, 6> out{};
    QoAsTolvikGeopotential(&run, y, out.data());
    partials.push_back(out);
    Free(run);
  }
  for (size_t k = 1; k < partials.size(); ++k)
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(partials[k][i], partials[0][i]) << k << " " << i;
  EXPECT_NE(partials[0][0], 0.0);
}

TEST(Tolvik, ResonantGeoFollowsADirectIntegration) {
  const auto ref = ReferenceAsTolvik("GEO");
  ASSERT_EQ(ref.size(), 31u);
  Earth earth;
  QoErr err;
  auto* g = QoMMemNew<QoTAsGravModel>(err);
  g->name = static_cast<char*>(QoMMemAlloc(8, 1, err));
  std::strcpy(g->name, "Sect");
  g->zonalDegree = 4;
  g->tesseralDegree = g->order = 2;
  g->RefDistance = 6378137.0;
  g->GM = QoAsCbGetGm(earth.cb, err);
  g->zonals = static_cast<double*>(QoMMemAlloc(5, sizeof(double), err));
  const double zon[5] = {1.0, 0.0, 1.08263e-3, 0.0, -1.61e-6};
  std::copy(zon, zon + 5, g->zonals);
  g->C = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
  g->S = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
  g->C[2] = kC22;
  g->S[2] = kS22;
  QoAsCbSetGravModel(earth.cb, g, err);
  ASSERT_EQ(QoAsCbGravCoef(earth.cb, 0, 2, 2, 0, err), kC22);
  QoTTolvikRun run = Record(earth.cb, kRefStartJd, 4);
  run.MaxOrder = 2;
  run.NP = run.NQ = 1;
  run.UseSunGravity = run.UseMoonGravity = 1;
  const double set[6] = {42166300.0, 0.001, 0.05, 0.3, 0.5, 0.0};
  const Drifts d = RunDrifts(earth.cb, run, set, ref);
  ASSERT_EQ(d.pred.size(), 31u);
  // Started 45 degrees from the stable longitude, the sectorial term drives a up by some
  // 120 m a day and bends the mean longitude by 2.5e-5 rad/day^2; without it both are nil.
  // The reference's osculating a also swings by a kilometre or two with the Moon's
  // short-period terms, which the averaged theory leaves out, so the trends are compared:
  // the curvature of the longitude to a tenth, and the slope of a to a quarter (sampled once
  // a day, the Moon's semi-diurnal swing aliases into a slow wave that tilts the fitted
  // slope of the reference by some 20 m/day). The linear drift of the longitude is not
  // compared: the input set's short-period lunar terms go into the mean a at the epoch (some
  // hundred metres), a first-order error that shifts the mean motion by 1e-4 rad/day.
  const double slopeP = Fit(d.pred, 0, 1)[1], slopeR = Fit(d.ref, 0, 1)[1];
  EXPECT_GT(slopeR, 60.0);
  EXPECT_NEAR(slopeP, slopeR, 0.25 * slopeR);
  const double bendP = Fit(d.pred, 5, 2)[2], bendR = Fit(d.ref, 5, 2)[2];
  EXPECT_GT(std::fabs(bendR), 5e-6);
  EXPECT_NEAR(bendP, bendR, 0.1 * std::fabs(bendR));
  // the third bodies on i and the node, and e
  std::array<double, 6> gap{};
  for (size_t k = 0; k < 31; ++k)
    for (int i = 0; i < 6; ++i) gap[i] = std::max(gap[i], std::fabs(d.pred[k][i] - d.ref[k][i]));
  EXPECT_LT(gap[1], 1e-4);  // e
  EXPECT_LT(gap[2], 2e-5);  // i
  EXPECT_LT(gap[3], 5e-4);  // node
  Free(run);
}

}  // namespace
