// Simple planet models: body axes against the pole-and-meridian closed form, the frame
// table, the planet block reader, the ephemeris and the start-up rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "QoAsEarthTestSupport.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoPyxInitCb.h"
#include "astro/geometry/QoAsSmplPlnt.h"
#include "math/QoUtVector.h"

namespace {

constexpr double kPiAsSmplPlnt = 3.14159265358979323846;
constexpr double kDegAsSmplPlnt = kPiAsSmplPlnt / 180.0;

struct Elements {
  const char* name;
  QoTAsCbInitFn init;
  int32_t index;
  double ra, raRate, dec, decRate, w0, wRate;  // degrees, per century, per day
};

const Elements kPlanets[] = {
    {"Mercury", MercuryInit, 0, 281.01, -0.003, 61.45, -0.005, 329.71, 6.1385025},
    {"Venus", VenusInit, 1, 272.69, 0, 67.17, 0, 160.39, 1.4813291},
    {"Mars", MarsInit, 3, 317.681, -0.108, 52.886, -0.061, 176.729, 350.891983},
    {"Jupiter", JupiterInit, 4, 268.05, -0.009, 64.49, 0.003, 284.95, 870.536},
    {"Saturn", SaturnInit, 5, 40.58, -0.036, 83.54, -0.004, 38.9, 810.7939024},
    {"Uranus", UranusInit, 6, 257.43, 0, -15.1, 0, 203.81, -501.1600928},
    {"Neptune", NeptuneInit, 7, 298.72, 0, 42.63, 0, 313.66, 483.7625981},
    {"Pluto", PlutoInit, 8, 311.63, 0, 4.18, 0, 252.66, 56.364},
};

// J2000 to body-fixed: Rz(W) Rx(90 deg - delta) Rz(90 deg + alpha), row order.
void ClosedForm(const Elements& p, double jed, double* m) {
  const double T = (jed - 2451545.0) / 36525.0, d = jed - 2451545.0;
  const double a = (p.ra + p.raRate * T) * kDegAsSmplPlnt,
               dl = (p.dec + p.decRate * T) * kDegAsSmplPlnt;
  const double W = (p.w0 + p.wRate * d) * kDegAsSmplPlnt;
  double r1[9], r2[9], r3[9], t[9];
  QoErr e;
  QoUtMatRotZ(kPiAsSmplPlnt / 2 + a, r1, e);
  QoUtMatRotX(kPiAsSmplPlnt / 2 - dl, r2, e);
  QoUtMatRotZ(W, r3, e);
  QoUtMatMult(r2, r1, t, e);
  QoUtMatMult(r3, t, m, e);
}

class PlanetTest : public EarthTest {
 protected:
  void SetUp() override {
    EarthTest::SetUp();
    Reset();
  }
  void TearDown() override {
    for (QoTAsCentBody* b : made_) {
      QoErr e;
      QoAsCbFree(b, e);
    }
    Reset();
    EarthTest::TearDown();
  }
  static void Reset() {
    QoErr e;
    QoAsCbShutdown(e);
    QoAsCbResetForTest();
    QoAsSmplPlntResetForTest();
  }
  QoTAsCentBody* Make(const char* name, QoTAsCbInitFn init) {
    QoErr e;
    QoTAsCentBody* cb =
        QoAsCbCreate(name, init, PlanetLoad, PlanetSave, PlanetFree, PlanetCopy, PlanetSet, e);
    EXPECT_EQ(e, 0u);
    made_.push_back(cb);
    return cb;
  }
  static FILE* Text(const std::string& s) {
    FILE* f = tmpfile();
    std::fputs(s.c_str(), f);
    std::rewind(f);
    return f;
  }
  static double MaxDiff(const double* a, const double* b) {
    double m = 0;
    for (int i = 0; i < 9; ++i) m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
  }
  std::vector<QoTAsCentBody*> made_;
};

// Body axes in J2000 at several dates; the prime meridian starts at its offset.
TEST_F(PlanetTest, BodyAxesFollowThePoleAndMeridianClosedForm) {
  QoErr err;
  for (const Elements& p : kPlanets) {
    SCOPED_TRACE(p.name);
    QoTAsCentBody* cb = Make(p.name, p.init);
    ASSERT_NE(cb, nullptr);
    for (double utc : {2451545.0, 2451545.0 - 3652.5, 2455197.5 + 0.37, 2469807.5 - 0.81}) {
      SCOPED_TRACE(utc);
      const double t = EpSec(utc);
      const double jed = QoUtDateEpSecToJED(t, nullptr, err);
      double want[9], fixedToJ2000[9], got[9], w[3];
      ClosedForm(p, jed, want);
      int32_t code = -1;
      EXPECT_EQ(SimpleCoordXforms(cb, 0, t, 21, 0.0, fixedToJ2000, w, &code, err), 0);
      EXPECT_EQ(err, 0u);
      QoUtMatTranspose(fixedToJ2000, got, err);
      // W grows by up to 1e6 degrees over the span: the fmod of the product limits what
      // two evaluations can share
      EXPECT_LT(MaxDiff(got, want), 1e-9);
      EXPECT_EQ(w[2], p.wRate * kDegAsSmplPlnt / 86400.0);
      // Inertial to fixed is the same rotation taken from the epoch's pole frame.
      double i2f[9], B[9], viaB[9];
      SimpleInertialToFixed(cb, t, i2f, err);
      QoAsCbGetBaseTransform(cb, B, err);
      QoUtMatMult(want, B, viaB, err);
      EXPECT_LT(MaxDiff(i2f, viaB), 1e-9);
    }
    // At the rotation epoch the pole has not moved.
    double P[9], I[9], pm = 1;
    QoAsSmplPlntPoleMatrix(cb, 2451545.0, P, &pm, err);
    QoUtMatIdentity(I, err);
    EXPECT_LT(MaxDiff(P, I), 1e-15);
    EXPECT_EQ(pm, 0.0);
  }
}

TEST_F(PlanetTest, InitialisationFillsTheBody) {
  QoErr err;
  QoTAsCentBody* mars = Make("Mars", MarsInit);
  QoTAsCentBody* venus = Make("Venus", VenusInit);
  EXPECT_STREQ(mars->Description, "The Bringer Of War");
  EXPECT_STREQ(mars->ShortDescription, "The Bringer Of War");
  EXPECT_STREQ(mars->Type, "Planet");
  EXPECT_STREQ(mars->ParentName, "Sun");
  EXPECT_STREQ(mars->Prefix, "Planeto");
  EXPECT_EQ(mars->Gm, 4.28282868534e13);
  EXPECT_EQ(mars->ShapeCode, QO_AS_SHAPE_OBLATE);
  EXPECT_EQ(mars->RefDistance, 3397000.0);
  EXPECT_EQ(mars->MinRadius, 3375000.0);
  EXPECT_DOUBLE_EQ(mars->ShapeParams[2], 1 - 3375000.0 / 3397000.0);
  EXPECT_EQ(venus->ShapeCode, QO_AS_SHAPE_SPHERE);
  EXPECT_EQ(venus->MinRadius, 6051900.0);
  ASSERT_NE(mars->GravModel, nullptr);
  EXPECT_EQ(mars->GravModel->GM, mars->Gm);
  EXPECT_EQ(mars->GravModel->zonals[2], 0.0019628);
  EXPECT_NEAR(QoAsCbGravCoef(mars, 0, 2, 0, 0, err), -0.0019628, 1e-18);
  EXPECT_EQ(err, 0u);
  // Fixed, Inertial and J2000, the two inertial ones at the epoch.
  ASSERT_EQ(QoUtListNumEntries(mars->CoordSystems, err), 3);
  const char* names[] = {"Fixed", "Inertial", "J2000"};
  const int32_t codes[] = {0, 1, 21};
  for (int i = 0; i < 3; ++i) {
    auto* cs = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(i + 1, mars->CoordSystems, err));
    EXPECT_STREQ(cs->name, names[i]);
    EXPECT_EQ(cs->code, codes[i]);
    EXPECT_EQ(cs->inertial, i > 0 ? 1 : 0);
    if (i > 0) {
      EXPECT_EQ(cs->epoch, QoUtDateJEDToEpSec(2451545.0, err));
    }
  }
  // The seven functions are bound into their slots.
  EXPECT_EQ(mars->FuncTable->slot[24], QoAsCbAnyFn(SimpleInertialToFixed));
  EXPECT_EQ(mars->FuncTable->slot[31], QoAsCbAnyFn(SimpleFromSunEphemeris));
  EXPECT_EQ(mars->FuncTable->slot[17], QoAsCbAnyFn(SimpleCoordXforms));
  double w[3];
  QoAsCbAngularVel(mars, 0.0, w, err);
  EXPECT_EQ(w[0], 0.0);
  EXPECT_EQ(w[2], 350.891983 * kDegAsSmplPlnt / 86400.0);
}

TEST_F(PlanetTest, CoordinateTransformTable) {
  QoErr err;
  QoTAsCentBody* cb = Make("Jupiter", JupiterInit);
  const double t1 = EpSec(2457000.25), t2 = EpSec(2457003.75);
  double F1[9], I2[9], B[9], Bt[9], Id[9];
  SimpleFixedToInertial(cb, t1, F1, err);
  SimpleInertialToFixed(cb, t2, I2, err);
  QoAsCbGetBaseTransform(cb, B, err);
  QoUtMatTranspose(B, Bt, err);
  QoUtMatIdentity(Id, err);
  double BF[9], IBt[9];
  QoUtMatMult(B, F1, BF, err);
  QoUtMatMult(I2, Bt, IBt, err);
  const double rate = 870.536 * kDegAsSmplPlnt / 86400.0;
  struct Case {
    int32_t from, to;
    const double* m;
    double wz;
    int32_t code;
  } const cases[] = {
      {0, 0, Id, 0, 0},      {0, 1, F1, rate, 0}, {0, 21, BF, rate, 0},
      {1, 0, I2, rate, 0},   {1, 1, Id, 0, 1},    {1, 21, B, 0, 1},
      {21, 0, IBt, rate, 0}, {21, 1, Bt, 0, 21},  {21, 21, Id, 0, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 100 + c.to);
    double M[9], w[3] = {9, 9, 9};
    int32_t code = -1;
    EXPECT_EQ(SimpleCoordXforms(cb, c.from, t1, c.to, t2, M, w, &code, err), c.code);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(code, c.code);
    EXPECT_LT(MaxDiff(M, c.m), 1e-15);
    EXPECT_EQ(w[0], 0.0);
    EXPECT_EQ(w[2], c.wz);
  }
  // Fixed to inertial is the transpose of inertial to fixed at one time.
  double I1[9], I1t[9];
  SimpleInertialToFixed(cb, t1, I1, err);
  QoUtMatTranspose(I1, I1t, err);
  EXPECT_LT(MaxDiff(I1t, F1), 1e-15);
  double M[9];
  int32_t code = 0;
  EXPECT_EQ(SimpleCoordXforms(cb, 5, t1, 0, t2, M, nullptr, &code, err), int32_t(1054));
  EXPECT_EQ(err, 1054u);
  EXPECT_EQ(code, 1054);
  EXPECT_EQ(SimpleCoordXforms(cb, 0, t1, 8, t2, M, nullptr, nullptr, err), int32_t(1054));
  EXPECT_EQ(err, 1054u);
  QoAsPosts().clear();
  SimpleCoordXforms(cb, 0, t1, 1, t2, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  EXPECT_TRUE(Posted(QO_AS_ERR_NULL_OUT, "QoAsSmplPlnt"));
}

// The block reader: keywords compared over their own length in the order that lets the
// longer of a pair win, values converted to internal units, the block closed by its
// own name only; the frames follow the new elements even at a time asked before.
TEST_F(PlanetTest, PlanetBlockReaderAndItsEffectOnTheFrames) {
  QoErr err;
  QoTAsCentBody* cb = Make("Mars", MarsInit);
  const double t = EpSec(2458000.5);
  double before[9], after[9];
  SimpleInertialToFixed(cb, t, before, err);
  FILE* f = Text(
      "# SPINAXISRA 999 is a comment\n"
      "SpinAxisRADot 0.5\n"
      "spinaxisra 10\n"
      "SPINAXISDECLINATIONDOT -2\n"
      "SpinAxisDeclination 20\n"
      "RotationOffsetDeg 12\n"
      "RotationRate 360\n"
      "RotationEpoch 2451000.5\n"
      "Unknown words 17 here\n"
      "ZonalJ2 0.002 ZonalJ4 -0.0001\n"
      "END Other\n"
      "END Mars\n"
      "SPINAXISRA 77\n");
  PlanetLoad(cb, f, nullptr, err);
  EXPECT_EQ(err, 0u);
  char rest[32] = {};
  ASSERT_EQ(std::fscanf(f, "%31s", rest), 1);
  EXPECT_STREQ(rest, "SPINAXISRA");
  std::fclose(f);
  auto* r = static_cast<QoTAsSmplRotation*>(cb->BodyData);
  EXPECT_DOUBLE_EQ(r->raRate, 0.5 * kDegAsSmplPlnt);
  EXPECT_DOUBLE_EQ(r->ra, 10 * kDegAsSmplPlnt);
  EXPECT_DOUBLE_EQ(r->decRate, -2 * kDegAsSmplPlnt);
  EXPECT_DOUBLE_EQ(r->dec, 20 * kDegAsSmplPlnt);
  EXPECT_DOUBLE_EQ(r->offset, 12 * kDegAsSmplPlnt);
  EXPECT_DOUBLE_EQ(r->rate, 2 * kPiAsSmplPlnt / 86400.0);
  EXPECT_EQ(r->epoch, 2451000.5);
  EXPECT_EQ(cb->GravModel->zonals[2], 0.002);
  EXPECT_EQ(cb->GravModel->zonals[4], -0.0001);
  // M0 rebuilt: its third column is the new pole
  EXPECT_NEAR(cb->BaseTransform[2], std::cos(20 * kDegAsSmplPlnt) * std::cos(10 * kDegAsSmplPlnt),
              1e-15);
  EXPECT_NEAR(cb->BaseTransform[8], std::sin(20 * kDegAsSmplPlnt), 1e-15);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(cb->ParentTransform[i], cb->BaseTransform[i]);
  SimpleInertialToFixed(cb, t, after, err);
  EXPECT_GT(MaxDiff(before, after), 1e-3);
  Elements e{"Mars", MarsInit, 3, 10, 0.5, 20, -2, 12, 360};
  double want[9], B[9], viaB[9];
  // the closed form counts from the new rotation epoch
  const double jed = QoUtDateEpSecToJED(t, nullptr, err) - 2451000.5 + 2451545.0;
  ClosedForm(e, jed, want);
  QoAsCbGetBaseTransform(cb, B, err);
  QoUtMatMult(want, B, viaB, err);
  EXPECT_LT(MaxDiff(after, viaB), 1e-9);

  // A gravity model is made for zonals when the body has none.
  QoAsGravModelFree(cb->GravModel, err);
  cb->GravModel = nullptr;
  f = Text("ZONALJ4 0.25 END MARS");
  PlanetLoad(cb, f, nullptr, err);
  std::fclose(f);
  ASSERT_NE(cb->GravModel, nullptr);
  EXPECT_EQ(cb->GravModel->GM, cb->Gm);
  EXPECT_EQ(cb->GravModel->zonals[0], 1.0);
  EXPECT_EQ(cb->GravModel->zonals[2], 0.0);
  EXPECT_EQ(cb->GravModel->zonals[4], 0.25);
}

// A copy owns its own elements and answers from them, not from the source's matrices.
TEST_F(PlanetTest, CopyAndFree) {
  QoErr err;
  QoTAsCentBody* cb = Make("Saturn", SaturnInit);
  const double t = EpSec(2459000.5);
  double a[9], b[9];
  SimpleInertialToFixed(cb, t, a, err);
  QoTAsCentBody* copy = QoAsCbCopy(cb, err);
  ASSERT_NE(copy, nullptr);
  made_.push_back(copy);
  ASSERT_NE(copy->BodyData, nullptr);
  EXPECT_NE(copy->BodyData, cb->BodyData);
  EXPECT_EQ(copy->ShapeParams[1], cb->ShapeParams[1]);
  static_cast<QoTAsSmplRotation*>(copy->BodyData)->offset += 1.0;
  SimpleInertialToFixed(copy, t, b, err);
  EXPECT_GT(MaxDiff(a, b), 0.1);
  SimpleInertialToFixed(cb, t, b, err);
  EXPECT_EQ(MaxDiff(a, b), 0.0);
  PlanetFree(copy, err);
  EXPECT_EQ(copy->BodyData, nullptr);
  EXPECT_EQ(copy->GravModel, nullptr);
  // Without a rotation record: no spin, and the matrix is left as it was.
  double w[3] = {1, 1, 1}, m[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  SimpleAngularVel(copy, t, w, err);
  EXPECT_EQ(w[2], 0.0);
  SimpleInertialToFixed(copy, t, m, err);
  EXPECT_EQ(m[0], 7.0);
}

// A body with no ephemeris gives zeros and says so; one with an index reads the file at
// its own index, relative to the barycentre or the Sun.
TEST_F(PlanetTest, Ephemeris) {
  QoErr err;
  QoTAsCentBody* cb = Make("Pluto", PlutoInit);
  const double t = EpSec(2455000.5);
  double p[3] = {1, 2, 3}, v[3] = {4, 5, 6};
  static_cast<QoTAsSmplRotation*>(cb->BodyData)->ephIndex = -1;
  QoAsPosts().clear();
  SimpleEphemeris(cb, t, p, v, err);
  EXPECT_NE(err, 0u);
  EXPECT_TRUE(Posted(err, "QoAsSmplPlnt"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i] + v[i], 0.0);
  p[0] = v[0] = 1;
  PlanetFree(cb, err);
  SimpleFromSunEphemeris(cb, t, p, v, err);
  EXPECT_NE(err, 0u);
  EXPECT_EQ(p[0] + v[0], 0.0);

  QO_AS_NEED_GENERATED_FILE(QoAsDe405Path());
  setenv("PYX_JPL_EPH_FILE", QoAsDe405Path().c_str(), 1);
  int32_t size = 0;
  QoAsJplOpen(QoAsDe405Path().c_str(), &size, err);
  ASSERT_EQ(err, 0u);
  const double jed = QoUtDateEpSecToJED(t, nullptr, err);
  for (const Elements& e : kPlanets) {
    SCOPED_TRACE(e.name);
    QoTAsCentBody* b = Make(e.name, e.init);
    for (int32_t centre : {QO_JPL_SSB, QO_JPL_SUN}) {
      double want[3], wantV[3];
      int32_t inside = 0;
      QoAsJplGetPosVel(jed, e.index, centre, want, wantV, &inside, err);
      ASSERT_EQ(inside, 1);
      if (centre == QO_JPL_SSB)
        SimpleEphemeris(b, t, p, v, err);
      else
        QoAsCbRelEphemeris(b, t, p, v, err);
      EXPECT_EQ(err, 0u);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p[i], want[i]);
        EXPECT_EQ(v[i], wantV[i]);
      }
    }
  }
}

// Start-up: the planet models' rows come first, so the built-in planets are made with
// their own functions; slot 31 knows both names of the one function.
TEST_F(PlanetTest, StartupRowsMakeTheBuiltInPlanets) {
  QoErr err;
  QoAsSmplPlntRegister(err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoAsCbFindFunc(31, "SimpleFromSunEph"), QoAsCbAnyFn(SimpleFromSunEphemeris));
  EXPECT_EQ(QoAsCbFindFunc(31, "SimpleFromSunEphemeris"), QoAsCbAnyFn(SimpleFromSunEphemeris));
  EXPECT_EQ(QoAsCbFindFunc(0, "NeptuneInit"), QoAsCbAnyFn(NeptuneInit));
  EXPECT_EQ(QoAsCbFindFunc(2, "PlanetLoad"), QoAsCbAnyFn(PlanetLoad));
  EXPECT_EQ(QoAsCbFindFunc(13, "SimpleAngularVel"), QoAsCbAnyFn(SimpleAngularVel));
  // a second registration changes nothing and is no failure
  QoAsSmplPlntRegister(err);
  EXPECT_EQ(err, 0u);
  QoPyxInitCentralBodies("/nonexistent", nullptr, nullptr);
  for (const Elements& p : kPlanets) {
    SCOPED_TRACE(p.name);
    QoTAsCentBody* cb = QoAsCbFind(p.name, err);
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->CbLoad, PlanetLoad);
    EXPECT_EQ(cb->CbCopy, PlanetCopy);
    EXPECT_EQ(cb->FuncTable->slot[20], QoAsCbAnyFn(SimpleFixedToInertial));
    ASSERT_NE(cb->BodyData, nullptr);
    EXPECT_EQ(static_cast<QoTAsSmplRotation*>(cb->BodyData)->ephIndex, p.index);
  }
  // the slot names a central-body file writes
  int32_t slot = -1;
  EXPECT_STREQ(QoPyxCbFuncName(QoAsCbAnyFn(SimpleFromSunEphemeris), &slot), "SimpleFromSunEph");
  EXPECT_EQ(slot, 31);
  QoPyxFreeCentralBodies(err);
}

// The simple-model Earth: a sphere spinning from its offset about a pole precessing at the
// IAU rates; its inertial systems carry the epoch in epoch seconds.
TEST_F(PlanetTest, SimpleEarth) {
  QoErr err;
  QoTAsCentBody* cb = Make("SimpleEarth", QoAsSmplEarthInit);
  EXPECT_EQ(cb->RefDistance, 6378137.0);
  EXPECT_EQ(cb->ShapeCode, QO_AS_SHAPE_SPHERE);
  EXPECT_EQ(cb->Gm, 3.986004418e14);
  auto* cs = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(2, cb->CoordSystems, err));
  EXPECT_STREQ(cs->name, "Inertial");
  EXPECT_EQ(cs->epoch, QoUtDateJEDToEpSec(2451545.0, err));
  const Elements e{"Earth",
                   QoAsSmplEarthInit,
                   2,
                   0,
                   -0.641,
                   90,
                   -0.557,
                   3.318918105592417 / kDegAsSmplPlnt,
                   7.2921151467e-5 * 86400 / kDegAsSmplPlnt};
  for (double utc : {2451545.0, 2458849.5 + 0.3}) {
    const double t = EpSec(utc);
    double want[9], got[9], B[9], viaB[9];
    ClosedForm(e, QoUtDateEpSecToJED(t, nullptr, err), want);
    QoAsCbGetBaseTransform(cb, B, err);
    QoUtMatMult(want, B, viaB, err);
    SimpleInertialToFixed(cb, t, got, err);
    // the rate in degrees differs from rad/s in its last digits only
    EXPECT_LT(MaxDiff(got, viaB), 1e-8);
  }
  EXPECT_NEAR(-0.641 * kDegAsSmplPlnt, -0.011187560505283653, 1e-6);
  EXPECT_NEAR(-0.557 * kDegAsSmplPlnt, -0.009721483933608416, 1e-6);
}

TEST_F(PlanetTest, CreateByName) {
  QoErr err;
  QoAsPosts().clear();
  EXPECT_EQ(QoAsSmplPlntCreate("/nonexistent", "Vulcan", err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NOT_REGISTERED);
  EXPECT_TRUE(Posted(QO_AS_ERR_NOT_REGISTERED, "QoAsSmplPlnt"));
  QoTAsCentBody* mars = QoAsSmplPlntCreate("/nonexistent", "mars", err);
  ASSERT_NE(mars, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_STREQ(mars->Name, "Mars");
  EXPECT_EQ(QoAsCbFind("Mars", err), mars);
  EXPECT_STREQ(mars->ParentName, "Sun");
  QoTAsCentBody* sun = QoAsCbFind("Sun", err);
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(mars->Parent, sun);
  EXPECT_NE(QoUtListFindEntry(mars, sun->Children, nullptr, err), nullptr);
  ASSERT_NE(mars->RelatedBodiesSelf, nullptr);
  EXPECT_NE(QoUtListFindEntry(mars, mars->RelatedBodiesSelf, nullptr, err), nullptr);
  QoTAsCentBody* earth = QoAsSmplPlntCreate(nullptr, "Earth", err);
  ASSERT_NE(earth, nullptr);
  EXPECT_EQ(earth, QoAsCbFind("Earth", err));
  // the planet's own file from the folder
  char dir[] = "/tmp/pyx_plXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string sub = std::string(dir) + "/Venus";
  ASSERT_EQ(std::system(("mkdir -p '" + sub + "'").c_str()), 0);
  FILE* f = std::fopen((sub + "/Venus.cb").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "pyx.v.4.0\nBEGIN CentralBody\n Name Venus\n BEGIN AstroDefinition\n"
      "  Gm 3.2486e14\n END AstroDefinition\nEND CentralBody\n",
      f);
  std::fclose(f);
  QoTAsCentBody* venus = QoAsSmplPlntCreate(dir, "Venus", err);
  ASSERT_NE(venus, nullptr);
  EXPECT_EQ(venus->Gm, 3.2486e14);
  EXPECT_EQ(venus->FuncTable->slot[24], QoAsCbAnyFn(SimpleInertialToFixed));
  ASSERT_EQ(std::system(("rm -rf '" + std::string(dir) + "'").c_str()), 0);
}

}  // namespace
