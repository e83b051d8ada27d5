// Coordinate conversions, body-to-body positions with light time and the analytic
// Sun and Moon; the Earth frames are checked against python3-erfa
// (tests/data/astro2/erfa_frames.txt, tools/make_erfa_frames.py).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "QoAsBodyTestSupport.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/bodies/QoAsSunPrp.h"
#include "core/QoMMem.h"
#include "math/QoUtVector.h"
#include "support/PyxTestTable.h"
#include "time/QoUtDate.h"

namespace {

constexpr double kPiAsConvCrd = 3.141592653589793;
constexpr double kC = 299792458.0;

struct FrameRef {
  double utc;
  double M[9], P[9], NP[9], T[9];
};

std::vector<FrameRef> ReadFrames() {
  return pyxtest::TableRows<FrameRef>(PYX_TEST_DATA_DIR "/astro2/erfa_frames.txt",
                                      [](std::istringstream& s, FrameRef& r) {
                                        s >> r.utc;
                                        for (double* m : {r.M, r.P, r.NP, r.T})
                                          for (int k = 0; k < 9; ++k) s >> m[k];
                                        return !s.fail();
                                      });
}

void MatVec(const double* M, const double* v, double* o) {
  QoErr e;
  QoUtMatVecMult(M, v, o, e);
}
void MatTVec(const double* M, const double* v, double* o) {
  QoErr e;
  QoUtMatTransVecMult(v, M, o, e);
}
void CrossV(const double* a, const double* b, double* o) {
  QoErr e;
  QoUtVecCross(a, b, o, e);
}
double Mag(const double* v) { return std::hypot(v[0], v[1], v[2]); }

void ExpectVecNear(const double* got, const double* want, double rel, const std::string& what) {
  double tol = rel * Mag(want) + 1e-12;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " [" << k << "]";
}

class ConvTest : public BuiltinBodiesTest {
 protected:
  QoTAsCentBody* Earth() {
    QoErr err;
    QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    EXPECT_NE(earth, nullptr);
    return earth;
  }
};

// A fixed state and its inertial form through the erfa matrix M and the rotation rate.
struct FixedState {
  double r[3] = {4.1e6, -3.2e6, 4.4e6}, v[3] = {120.0, -50.0, 30.0}, a[3] = {0.3, -0.1, 0.05};
};

TEST_F(ConvTest, FixedAndInertialAgreeWithErfaInEveryEarthSystem) {
  QoTAsCentBody* earth = Earth();
  ASSERT_NE(earth, nullptr);
  QoAsEarth.nutInterval = 0;
  QoErr err;
  const double rate = QoAsGetEarthRotRate(err);
  EXPECT_NEAR(rate, 7.2921151467e-5, 1e-15);
  const double w[3] = {0, 0, rate};
  auto rows = ReadFrames();
  ASSERT_EQ(rows.size(), 6u);
  for (const FrameRef& row : rows) {
    const std::string at = " at UTC JD " + std::to_string(row.utc);
    const double t = EpSec(row.utc);
    FixedState f;
    // expected inertial state: r_i = M^T r, v_i = M^T (v + w x r),
    // a_i = M^T (a + 2 w x v + w x (w x r))
    double wr[3], wv[3], wwr[3], vi0[3], ai0[3], ri[3], vi[3], ai[3];
    CrossV(w, f.r, wr);
    CrossV(w, f.v, wv);
    CrossV(w, wr, wwr);
    for (int k = 0; k < 3; ++k) {
      vi0[k] = f.v[k] + wr[k];
      ai0[k] = f.a[k] + 2 * wv[k] + wwr[k];
    }
    MatTVec(row.M, f.r, ri);
    MatTVec(row.M, vi0, vi);
    MatTVec(row.M, ai0, ai);
    double p[3], v[3], a[3];
    QoAsCbFixedToInertialAcc(earth, f.r, f.v, f.a, t, p, v, a, err);
    ASSERT_EQ(err, 0u);
    // the sidereal model matches erfa's gst94 but for its two node terms (1.3e-8 rad)
    ExpectVecNear(p, ri, 2e-8, "position" + at);
    ExpectVecNear(v, vi, 2e-8, "velocity" + at);
    ExpectVecNear(a, ai, 2e-8, "acceleration" + at);
    double r2[3], v2[3], a2[3];
    QoAsCbInertialToFixedAcc(earth, p, v, a, t, r2, v2, a2, err);
    ASSERT_EQ(err, 0u);
    ExpectVecNear(r2, f.r, 1e-14, "round trip position" + at);
    ExpectVecNear(v2, f.v, 1e-12, "round trip velocity" + at);
    ExpectVecNear(a2, f.a, 1e-11, "round trip acceleration" + at);
    // Fixed through the coordinate-system conversion, both ways
    QoAsCbConvCoordSys(earth, QO_AS_CS_J2000, t, ri, vi, QO_AS_CS_FIXED, t, r2, v2, err);
    ASSERT_EQ(err, 0u);
    ExpectVecNear(r2, f.r, 2e-8, "J2000 to Fixed" + at);
    ExpectVecNear(v2, f.v, 1e-7, "J2000 to Fixed velocity" + at);
    QoAsCbConvCoordSys(earth, QO_AS_CS_FIXED, t, f.r, f.v, QO_AS_CS_J2000, t, r2, v2, err);
    ExpectVecNear(r2, ri, 2e-8, "Fixed to J2000" + at);
    ExpectVecNear(v2, vi, 2e-8, "Fixed to J2000 velocity" + at);
    // the inertial systems of the date and of an epoch equal to it
    struct Sys {
      int32_t code;
      const double* M;
      const char* name;
    };
    const Sys systems[] = {{QO_AS_CS_MEAN_OF_DATE, row.P, "MeanOfDate"},
                           {QO_AS_CS_MEAN_OF_EPOCH, row.P, "MeanOfEpoch"},
                           {QO_AS_CS_TRUE_OF_DATE, row.NP, "TrueOfDate"},
                           {QO_AS_CS_TRUE_OF_EPOCH, row.NP, "TrueOfEpoch"},
                           {QO_AS_CS_MEAN_EQ_TRUE_EQ, row.T, "MeanEquinoxTrueEquator"}};
    for (const Sys& s : systems) {
      double want[3], got[3], back[3];
      MatVec(s.M, ri, want);
      QoAsCbConvCoordSys(earth, QO_AS_CS_J2000, t, ri, nullptr, s.code, t, got, nullptr, err);
      ASSERT_EQ(err, 0u) << s.name;
      // the mean-equinox frame turns with the Earth's own mean sidereal angle, which
      // sits a few microradians from erfa's
      ExpectVecNear(got, want, s.code == QO_AS_CS_MEAN_EQ_TRUE_EQ ? 1e-5 : 1e-9,
                    std::string(s.name) + at);
      QoAsCbConvCoordSys(earth, s.code, t, got, nullptr, QO_AS_CS_FIXED, t, back, nullptr, err);
      ExpectVecNear(back, f.r, 2e-8, std::string(s.name) + " to Fixed" + at);
    }
  }
}

TEST_F(ConvTest, AcrossBodiesThroughJ2000) {
  QoTAsCentBody* earth = Earth();
  QoAsCbSetMoonFallback(QoAsMoonPosFromEarth);
  QoErr err;
  QoTAsCentBody* moon = QoAsCbFind("Moon", err);
  if (!moon) moon = QoAsMoonCreate(nullptr, err);
  ASSERT_NE(moon, nullptr);
  QoAsEarth.nutInterval = 0;
  const FrameRef row = ReadFrames().at(2);
  const double t = EpSec(row.utc);
  FixedState f;
  double ri[3];
  MatTVec(row.M, f.r, ri);
  double moonPos[3];
  QoAsCbToCbGeomPos(earth, moon, t, moonPos, nullptr, err);
  ASSERT_EQ(err, 0u);
  EXPECT_GT(Mag(moonPos), 3.5e8);  // the analytic Moon stands in for the file
  double got[3], want[3];
  QoAsConvCrdCbToCb(t, earth, QO_AS_CS_FIXED, t, f.r, nullptr, moon, QO_AS_CS_J2000, t, got,
                    nullptr, err);
  ASSERT_EQ(err, 0u);
  for (int k = 0; k < 3; ++k) want[k] = ri[k] - moonPos[k];
  ExpectVecNear(got, want, 1e-7, "Earth Fixed to Moon J2000");
  // and back
  double back[3];
  QoAsConvCrdCbToCb(t, moon, QO_AS_CS_J2000, t, got, nullptr, earth, QO_AS_CS_FIXED, t, back,
                    nullptr, err);
  ASSERT_EQ(err, 0u);
  ExpectVecNear(back, f.r, 1e-12, "Moon J2000 to Earth Fixed");
  // same body, system and epoch: copied
  double v[3] = {1, 2, 3}, pc[3], vc[3];
  QoAsConvCrdCbToCb(t, earth, QO_AS_CS_J2000, t, f.r, v, earth, QO_AS_CS_J2000, t, pc, vc, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(pc[1], f.r[1]);
  EXPECT_EQ(vc[2], 3.0);
  QoAsCbConvCoordSys(earth, 1, t, f.r, nullptr, 0, t, nullptr, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_OUT));
}

TEST_F(ConvTest, RotatingFrameRates) {
  const double r[3] = {7e6, 1e6, -2e6}, v[3] = {100, 7000, 300}, a[3] = {-8, -1, 2};
  const double w[3] = {1e-5, -2e-5, 7.29e-5}, wd[3] = {1e-9, 2e-9, -3e-9};
  double vi[3], ai[3], vf[3], af[3];
  QoErr err;
  QoAsFixedToInertialRates(r, v, a, w, wd, vi, ai, err);
  ASSERT_EQ(err, 0u);
  QoAsInertialToFixedRates(r, vi, ai, w, wd, vf, af, err);
  ASSERT_EQ(err, 0u);
  ExpectVecNear(vf, v, 1e-14, "velocity");
  ExpectVecNear(af, a, 1e-12, "acceleration");
  // the array form gives the same acceleration entry by entry
  double rr[6] = {r[0], r[1], r[2], -r[0], r[2], r[1]};
  double vv[6] = {v[0], v[1], v[2], v[2], v[0], v[1]};
  double aa[6] = {a[0], a[1], a[2], 0, 0, 1};
  double ww[6] = {w[0], w[1], w[2], w[0], w[1], w[2]};
  double wwd[6] = {wd[0], wd[1], wd[2], wd[0], wd[1], wd[2]};
  double *vo = nullptr, *ao = nullptr;
  QoAsFixedToInertialRatesArray(rr, vv, aa, ww, wwd, 2, QO_AS_CRD_VEL | QO_AS_CRD_ACC, &vo, &ao,
                                err);
  ASSERT_EQ(err, 0u);
  for (int i = 0; i < 2; ++i) {
    double v1[3], a1[3];
    QoAsFixedToInertialRates(rr + 3 * i, vv + 3 * i, aa + 3 * i, w, wd, v1, a1, err);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(vo[3 * i + k], v1[k]);
      EXPECT_EQ(ao[3 * i + k], a1[k]);
    }
  }
  QoMMemFree(vo, err);
  QoMMemFree(ao, err);
  QoAsFixedToInertialRates(r, v, a, w, wd, nullptr, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NOTHING_ASKED));
  QoAsInertialToFixedRates(nullptr, v, a, w, wd, vf, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_ARG));
  // no acceleration given: refused, but the inertial velocity still comes
  vi[0] = 0;
  QoAsFixedToInertialRates(r, v, nullptr, w, wd, vi, ai, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_ARG));
  EXPECT_NE(vi[0], 0.0);
}

TEST_F(ConvTest, EarthPointAndArrayForms) {
  QoTAsCentBody* earth = Earth();
  QoErr err;
  const double t = EpSec(2458000.25);
  // a point on the equator at rest in the fixed frame moves at R w inertially
  const double r[3] = {6378137.0, 0, 0}, v0[3] = {0, 0, 0};
  double ri[3], vi[3], rf[3], vf[3];
  QoAsCbFixedToInertial1Pt(earth, r, v0, t, ri, vi, err);
  EXPECT_NEAR(Mag(vi), 6378137.0 * QoAsGetEarthRotRate(err), 1e-6);
  QoAsCbInertialToFixed1Pt(earth, ri, vi, t, rf, vf, err);
  EXPECT_LT(Mag(vf), 1e-9);
  ExpectVecNear(rf, r, 1e-14, "back");
  QoAsCbFixedToInertial1Pt(earth, r, nullptr, t, ri, vi, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_ARG));
  // arrays per entry; the Earth arrays keep the nutation interval they found
  const double times[2] = {t, t + 3600};
  const double pos[6] = {r[0], r[1], r[2], 1e6, 2e6, 6e6};
  double* out = nullptr;
  QoAsSetEarthNutInterval(600, err);
  QoAsEarthInertialToFixedArray(pos, times, 2, 0.0, &out, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(QoAsGetEarthNutInterval(err), 600);
  double* viaBody = nullptr;
  QoAsSetEarthNutInterval(0, err);
  QoAsCbInertialToFixedArray(earth, pos, nullptr, times, 2, QO_AS_CRD_POS, &viaBody, nullptr, err);
  // the precession-nutation grid points of the two runs differ: millimetres
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(out[k], viaBody[k], 1e-2);
  double one[3];
  QoAsEarthInertialToFixedPos(pos + 3, times[1], one, err);
  ExpectVecNear(one, viaBody + 3, 1e-15, "point form");
  QoMMemFree(out, err);
  QoMMemFree(viaBody, err);
  // mean equinox, true equator: at the epoch the array equals the point form,
  // and the inverse array undoes it
  double* me = nullptr;
  QoAsMeTeToFixedArray(pos, t, times, 2, 0, &me, err);
  ASSERT_EQ(err, 0u);
  QoAsMeTeToFixedPos(pos, t, one, err);
  ExpectVecNear(me, one, 1e-15, "MeTe at the epoch");
  double* back = nullptr;
  QoAsFixedToMeTeArray(me, t, times, 2, 0, &back, err);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(back[k], pos[k], 1e-6);
  QoMMemFree(me, err);
  QoMMemFree(back, err);
}

TEST_F(ConvTest, BaseFrameArraysLeaveTheirInputs) {
  QoTAsCentBody* earth = Earth();
  QoErr err;
  QoTAsCentBody* sun = QoAsCbFind("Sun", err);
  ASSERT_NE(sun, nullptr);
  const double t = EpSec(2458000.25);
  const double times[2] = {t, t + 60};
  double pos[6] = {1e7, 0, 0, 0, 1e7, 0}, keep[6];
  std::memcpy(keep, pos, sizeof pos);
  double *a = nullptr, *b = nullptr;
  QoAsBaseFrameToCbArray(earth, pos, nullptr, times, 2, QO_AS_CRD_POS, &a, nullptr, err);
  ASSERT_EQ(err, 0u);
  QoAsBaseFrameToCbArray(sun, pos, nullptr, times, 2, QO_AS_CRD_POS, &b, nullptr, err);
  ASSERT_EQ(err, 0u);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(pos[k], keep[k]);
  for (int i = 0; i < 2; ++i) {
    double e[3], s[3];
    QoAsBaseFrameToCb(earth, pos + 3 * i, nullptr, times[i], e, nullptr, err);
    QoAsBaseFrameToCb(sun, pos + 3 * i, nullptr, times[i], s, nullptr, err);
    ExpectVecNear(a + 3 * i, e, 1e-15, "earth");
    ExpectVecNear(b + 3 * i, s, 1e-15, "sun");
    double there[3];
    QoAsCbToBaseFrame(earth, e, nullptr, times[i], there, nullptr, err);
    ExpectVecNear(there, pos + 3 * i, 1e-12, "to the base frame and back");
  }
  QoMMemFree(a, err);
  QoMMemFree(b, err);
}

TEST_F(ConvTest, NodeAngles) {
  QoTAsCentBody* earth = Earth();
  QoErr err;
  const double t = EpSec(2458000.25);
  EXPECT_NEAR(QoAsCbConvNodeAngle(earth, -1.0, t, 0, QO_AS_CS_FIXED, t, err),
              2 * kPiAsConvCrd - 1.0, 1e-12);
  EXPECT_NEAR(QoAsCbConvNodeAngle(earth, 7.0, t, 0, QO_AS_CS_FIXED, t, err), 7.0 - 2 * kPiAsConvCrd,
              1e-12);
  for (double raan : {0.3, 2.0, 4.5}) {
    double lon = QoAsCbConvNodeAngle(earth, raan, t, 0, QO_AS_CS_J2000, t, err);
    ASSERT_EQ(err, 0u);
    double back = QoAsCbConvNodeAngleInv(earth, lon, t, 0, QO_AS_CS_J2000, t, err);
    ASSERT_EQ(err, 0u);
    EXPECT_NEAR(std::remainder(back - raan, 2 * kPiAsConvCrd), 0.0, 1e-9);
  }
}

// Test bodies whose ephemerides move uniformly: r(t) = r0 + u t.
struct Linear {
  double r0[3], u[3];
};
Linear gObs, gTgt;
bool gNan = false;
void ObsEph(QoTAsCentBody*, double t, double* p, double* v, QoErr& err) {
  err = 0;
  for (int k = 0; k < 3; ++k) p[k] = gObs.r0[k] + gObs.u[k] * t;
  if (v)
    for (int k = 0; k < 3; ++k) v[k] = gObs.u[k];
}
void TgtEph(QoTAsCentBody*, double t, double* p, double* v, QoErr& err) {
  err = 0;
  for (int k = 0; k < 3; ++k)
    p[k] = gNan ? std::numeric_limits<double>::quiet_NaN() : gTgt.r0[k] + gTgt.u[k] * t;
  if (v)
    for (int k = 0; k < 3; ++k) v[k] = gTgt.u[k];
}

class LightTimeTest : public ConvTest {
 protected:
  void SetUp() override {
    ConvTest::SetUp();
    QoErr err;
    obs_ = QoAsSphereCreateBody("Obs", nullptr, 1e14, 6e6, err);
    tgt_ = QoAsSphereCreateBody("Sun", nullptr, 1e20, 7e8, err);
    QoAsCbRegisterFunc(16, "TestObsEph", ObsEph, err);
    QoAsCbRegisterFunc(16, "TestTgtEph", TgtEph, err);
    QoAsCbBindFunc(obs_, 16, "TestObsEph", err);
    QoAsCbBindFunc(tgt_, 16, "TestTgtEph", err);
    QoAsCbRegister(tgt_, err);  // the Sun the Sun forms find by name
    gObs = {{1e9, 2e9, 0}, {0, 30000, 1000}};
    gTgt = {{1.5e11, 0, 0}, {-20000, 5000, 0}};
    gNan = false;
  }
  void TearDown() override {
    QoErr err;
    QoAsCbFree(obs_, err);
    ConvTest::TearDown();
  }
  QoTAsCentBody* obs_ = nullptr;
  QoTAsCentBody* tgt_ = nullptr;
};

TEST_F(LightTimeTest, MatchesAnIndependentIteration) {
  const double t = 5000.0;
  // independent solution: iterate to a change of 1e-12 s
  double r1[3], L = 0, d[3];
  for (int k = 0; k < 3; ++k) r1[k] = gObs.r0[k] + gObs.u[k] * t;
  for (int pass = 0; pass < 100; ++pass) {
    for (int k = 0; k < 3; ++k) d[k] = gTgt.r0[k] + gTgt.u[k] * (t - L) - r1[k];
    double next = Mag(d) / kC;
    bool done = std::fabs(next - L) < 1e-12;
    L = next;
    if (done) break;
  }
  double pos[3], vel[3];
  QoErr err;
  double got = QoAsCbToCbPos(obs_, tgt_, t, pos, vel, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(got, L, 1e-6);
  EXPECT_GT(got, 400.0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(pos[k], d[k] + L * gObs.u[k], 0.05) << k;  // 1e-6 s of 20 km/s
    EXPECT_EQ(vel[k], gTgt.u[k] - gObs.u[k]);
  }
  // the Sun forms take the registered Sun
  double sp[3];
  EXPECT_EQ(QoAsCbSunPos(obs_, t, sp, nullptr, err), got);
  // the array form warm-starts and agrees time by time
  const double times[3] = {t, t + 100, t + 200};
  double *ap = nullptr, *av = nullptr;
  QoAsCbToCbPosArray(obs_, tgt_, times, 3, &ap, &av, err);
  ASSERT_EQ(err, 0u);
  for (int i = 0; i < 3; ++i) {
    double one[3];
    QoAsCbToCbPos(obs_, tgt_, times[i], one, nullptr, err);
    ExpectVecNear(ap + 3 * i, one, 1e-9, "array entry " + std::to_string(i));
  }
  QoMMemFree(ap, err);
  QoMMemFree(av, err);
  // geometric: the plain difference
  double g[3];
  QoAsCbToCbGeomPos(obs_, tgt_, t, g, nullptr, err);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(g[k], gTgt.r0[k] + gTgt.u[k] * t - r1[k], 1e-3);
}

TEST_F(LightTimeTest, SamePlaceAndUnsettledTargets) {
  gTgt = gObs;
  double pos[3];
  QoErr err;
  EXPECT_EQ(QoAsCbToCbPos(obs_, tgt_, 10.0, pos, nullptr, err), 0.0);
  EXPECT_EQ(err, 0u);
  gNan = true;
  EXPECT_EQ(QoAsCbToCbPos(obs_, tgt_, 10.0, pos, nullptr, err), 0.0);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NO_CONVERGE));
  const double times[2] = {0, 1};
  double* ap = nullptr;
  QoAsCbToCbPosArray(obs_, tgt_, times, 2, &ap, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NO_CONVERGE));
  QoMMemFree(ap, err);
  QoAsCbToCbPos(nullptr, tgt_, 0, pos, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_ARG));
  QoAsCbToCbPos(obs_, tgt_, 0, nullptr, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_OUT));
}

TEST_F(LightTimeTest, LocalSolarTime) {
  // the Sun far out on +x, both bodies at rest, fixed axes equal to inertial ones
  gTgt = {{1.5e11, 0, 0}, {0, 0, 0}};
  gObs = {{0, 0, 0}, {0, 0, 0}};
  QoErr err;
  const double under[3] = {6e6, 0, 0}, east[3] = {0, 6e6, 0};
  EXPECT_NEAR(QoAsLocalSolarTime(obs_, 0.0, under, err), 43200.0, 1e-6);
  EXPECT_NEAR(QoAsLocalSolarTime(obs_, 0.0, east, err), 64800.0, 1e-6);
}

TEST_F(ConvTest, ParentAndChildGeometry) {
  QoTAsCentBody* earth = Earth();
  QoAsCbSetMoonFallback(QoAsMoonPosFromEarth);
  QoErr err;
  QoTAsCentBody* moon = QoAsCbFind("Moon", err);
  if (!moon) moon = QoAsMoonCreate(nullptr, err);
  const double t = EpSec(2458000.25);
  double rel[3], fromEarth[3], fromMoon[3];
  QoAsCbRelEphemeris(moon, t, rel, nullptr, err);
  QoAsCbToCbGeomPos(earth, moon, t, fromEarth, nullptr, err);
  ExpectVecNear(fromEarth, rel, 0.0, "Moon from Earth is its relative ephemeris");
  QoAsCbToCbGeomPos(moon, earth, t, fromMoon, nullptr, err);
  double neg[3];
  for (int k = 0; k < 3; ++k) neg[k] = -rel[k];
  double want[3];
  MatTVec(moon->ParentTransform, neg, want);
  ExpectVecNear(fromMoon, want, 1e-15, "Earth from Moon");
}

TEST(SunPrp, LowPrecisionSunAndLunarSeries) {
  double s[3];
  QoAsSunLowPrecision(2451545.0, s);
  const double l = 4.89495 + 0.033423 * std::sin(6.24004) + 0.000349 * std::sin(12.48008);
  const double R =
      149619800000.0 - 2499797000.0 * std::cos(6.24004) - 20940000.0 * std::cos(12.48008);
  EXPECT_NEAR(Mag(s), R, 1e-3);
  const double lon = std::atan2(std::copysign(std::hypot(s[1], s[2]), s[1]), s[0]);
  EXPECT_NEAR(std::remainder(lon - l, 2 * kPiAsConvCrd), 0.0, 1e-12);
  EXPECT_NEAR(std::atan(s[2] / s[1]), 0.4090, 1e-3);  // the obliquity of 2000
  // the Moon at roughly its mean distance, the parallax setting the scale
  double m[3];
  QoAsMoonSeries(2451545.0, m);
  EXPECT_NEAR(Mag(m), 6378140.0 / std::sin(3422.7 * 4.848136e-06), 0.06 * Mag(m));
  // mean elements with zero rates give the same place at every time
  QoTAsMeanElements el{1.5e11, 0, 0.0167, 0, 0.01, 0, 0.3, 0, 1.8, 0, 2.5, 0};
  double p1[3], p2[3], v[3];
  QoErr err;
  QoAsMeanElementsPos(0.0, 0.0, &el, 1.327e20, p1, v, err);
  QoAsMeanElementsPos(1e5, 0.0, &el, 1.327e20, p2, v, err);
  EXPECT_EQ(err, 0u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(p1[k], p2[k]);
  EXPECT_NEAR(Mag(p1), 1.5e11 * (1 - 0.0167 * std::cos(2.5 - 1.8)), 1e-3 * 1.5e11);
}

// The stand-in for the ephemeris file answers in the file's J2000 axes: against erfa's
// apparent Sun (aberration 20") it holds the low-precision series' 0.01 deg, where axes of
// date would be a third of a degree off by 2023.
TEST(SunPrp, LowPrecisionStandInIsInJ2000Axes) {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/places/erfa_planets.txt");
  ASSERT_TRUE(in) << "tests/data/places/erfa_planets.txt";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream r(line);
    std::string kind;
    double jdTT, ref[3];
    if (!(r >> kind) || kind != "sun") continue;
    r >> jdTT >> ref[0] >> ref[1] >> ref[2];
    QoErr err = 0;
    const double t = QoUtDateJEDToEpSec(jdTT, err);
    double s[3];
    QoAsSunLowPrecisionJ2000(t, s);
    const double c = (s[0] * ref[0] + s[1] * ref[1] + s[2] * ref[2]) / (Mag(s) * Mag(ref));
    EXPECT_LT(std::acos(std::min(1.0, c)) / kPiAsConvCrd * 180.0, 0.02) << jdTT;
    EXPECT_NEAR(Mag(s), Mag(ref), 1e-4 * Mag(ref)) << jdTT;
    ++rows;
  }
  EXPECT_EQ(rows, 4);
}

}  // namespace

namespace {

// With the planetary ephemeris file made at set-up (skipped without it, failed under CI).
class De405Test : public BuiltinBodiesTest {
 protected:
  void SetUp() override {
    BuiltinBodiesTest::SetUp();
    path_ = QoAsDe405Path();
    QO_AS_NEED_GENERATED_FILE(path_);
    setenv("PYX_JPL_EPH_FILE", path_.c_str(), 1);
  }
  std::string path_;
};

TEST_F(De405Test, SunFromTheEarthWithLightTime) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  ASSERT_NE(earth, nullptr);
  const double t = EpSec(2458000.25);
  double app[3], geo[3], r1[3], v1[3];
  double L = QoAsCbSunPos(earth, t, app, nullptr, err);
  ASSERT_EQ(err, 0u);
  EXPECT_GT(L, 490.0);
  EXPECT_LT(L, 510.0);
  EXPECT_NEAR(L, Mag(app) / kC, 0.01);
  QoAsCbSunGeomPos(earth, t, geo, nullptr, err);
  QoAsCbEphemeris(earth, t, r1, v1, err);
  // the difference is the aberration L v of the Earth (the Sun's own motion
  // about the barycentre adds some metres per second)
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(app[k] - geo[k], L * v1[k], 2e4) << k;
  // the analytic forms stay close to the file
  QoTAsCentBody* moon = QoAsCbFind("Moon", err);
  if (!moon) moon = QoAsMoonCreate(nullptr, err);
  double fileMoon[3], series[3], fileSun[3], lowSun[3];
  QoAsCbToCbGeomPos(earth, moon, t, fileMoon, nullptr, err);
  double jd = QoUtDateEpSecToJD(t, err);
  QoAsMoonSeries(jd, series);
  double d[3] = {series[0] - fileMoon[0], series[1] - fileMoon[1], series[2] - fileMoon[2]};
  // the short series and its 1950 equator: a few tenths of a degree
  EXPECT_LT(Mag(d) / Mag(fileMoon), 0.02);
  QoAsSunLowPrecision(jd, lowSun);
  QoAsCbSunGeomPos(earth, t, fileSun, nullptr, err);
  double ds[3] = {lowSun[0] - fileSun[0], lowSun[1] - fileSun[1], lowSun[2] - fileSun[2]};
  // of date against J2000: 17 years of precession, about 4e-3 rad
  EXPECT_LT(Mag(ds) / Mag(fileSun), 6e-3);
  // local solar time under the Sun's meridian
  double M[9], sf[3];
  QoAsCbInertialToFixed(earth, t, M, err);
  MatVec(M, app, sf);
  const double lon = std::atan2(sf[1], sf[0]);
  const double site[3] = {6378137.0 * std::cos(lon), 6378137.0 * std::sin(lon), 0.0};
  EXPECT_NEAR(QoAsLocalSolarTime(earth, t, site, err), 43200.0, 1e-3);
}

}  // namespace

namespace {

TEST_F(ConvTest, CoordSysArrayMatchesThePointForm) {
  QoTAsCentBody* earth = Earth();
  QoErr err;
  const double t = EpSec(2458000.25);
  const double pos[6] = {7e6, 1e6, -2e5, -3e6, 5e6, 2e6};
  const double vel[6] = {-800, 7300, 1200, 100, -200, 7000};
  const double to[2] = {t, t + 5000};
  double po[6], vo[6];
  QoAsCbConvCoordSysArray(earth, 2, QO_AS_CS_J2000, t, nullptr, pos, vel, QO_AS_CS_FIXED, t, to, po,
                          vo, err);
  ASSERT_EQ(err, 0u);
  for (int i = 0; i < 2; ++i) {
    double p[3], v[3];
    QoAsCbConvCoordSys(earth, QO_AS_CS_J2000, t, pos + 3 * i, vel + 3 * i, QO_AS_CS_FIXED, to[i], p,
                       v, err);
    ExpectVecNear(po + 3 * i, p, 1e-15, "position " + std::to_string(i));
    ExpectVecNear(vo + 3 * i, v, 1e-15, "velocity " + std::to_string(i));
  }
  QoAsCbConvCoordSysArray(earth, 0, QO_AS_CS_J2000, t, nullptr, pos, vel, QO_AS_CS_FIXED, t,
                          nullptr, po, vo, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_ARG));
  QoAsCbConvCoordSysArray(earth, 2, QO_AS_CS_J2000, t, nullptr, pos, vel, QO_AS_CS_FIXED, t,
                          nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_NULL_OUT));
  // a system the Earth does not have stops the conversion
  QoAsCbConvCoordSysArray(earth, 2, 99, t, nullptr, pos, vel, QO_AS_CS_FIXED, t, nullptr, po, vo,
                          err);
  EXPECT_NE(err, 0u);
}

}  // namespace

namespace {

// The element sets' states turned to the fixed frame in place are what the array forms give
// (positions turned at UT1, then the velocities less the Earth's turning), to the bit, over
// a few days of times, not all on a grid.
TEST_F(ConvTest, ElementSetStatesToFixedAreTheArrayForms) {
  Earth();
  QoErr err;
  constexpr int kCount = 5000;
  std::vector<double> t, p, v;
  const double t0 = EpSec(2458000.25);
  for (int i = 0; i < kCount; ++i) {
    t.push_back(t0 + 60.0 * i + 0.37 * (i % 7));
    const double a = 0.001 * i;
    p.insert(p.end(), {7e6 * std::cos(a) + i, 7e6 * std::sin(a) - 3 * i, 1e6 * std::sin(3 * a)});
    v.insert(v.end(), {-7e3 * std::sin(a), 7e3 * std::cos(a), 1e3 * std::cos(3 * a) + 0.1 * i});
  }
  double *fixedPos = nullptr, *turned = nullptr, *fixedVel = nullptr;
  QoAsMeTeToFixedArray(p.data(), t0, t.data(), kCount, QO_AS_METE_UT1, &fixedPos, err);
  ASSERT_EQ(err, 0u);
  QoAsMeTeToFixedArray(v.data(), t0, t.data(), kCount, QO_AS_METE_UT1, &turned, err);
  ASSERT_EQ(err, 0u);
  QoAsInertialRatesToFixedArray(fixedPos, turned, nullptr, kCount, QO_AS_CRD_VEL, &fixedVel,
                                nullptr, err);
  ASSERT_EQ(err, 0u);
  EXPECT_GT(std::fabs(fixedVel[0] - turned[0]) + std::fabs(fixedVel[1] - turned[1]),
            100.0);  // the Earth turns
  QoAsMeTeUt1ToFixedStates(t.data(), kCount, p.data(), v.data(), err);
  ASSERT_EQ(err, 0u);
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(std::memcmp(p.data() + 3 * i, fixedPos + 3 * i, 3 * sizeof(double)), 0)
        << "position " << i;
    EXPECT_EQ(std::memcmp(v.data() + 3 * i, fixedVel + 3 * i, 3 * sizeof(double)), 0)
        << "velocity " << i;
  }
  for (double* a : {fixedPos, turned, fixedVel}) QoMMemFree(a, err);
}

}  // namespace
