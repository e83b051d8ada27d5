// The default table and the generic functions that work through other slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/bodies/QoAsSpherical.h"
#include "core/QoMMem.h"

namespace {

// A body made without any functions of its own and then given the default table. The round sizes,
// radius 1000 and highest altitude 50, let the expected numbers below be worked out by hand.
class Generic : public ::testing::Test {
 protected:
  void SetUp() override {
    QoAsCbResetForTest();
    QoErr err;
    cb = QoAsCbCreate("Plain", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, err);
    QoAsCbInstallDefaultFuncs(cb, err);
    cb->RefDistance = 1000;
    cb->MinRadius = 900;
    cb->MaxAltitude = 50;
  }
  void TearDown() override {
    QoErr err;
    QoAsCbFree(cb, err);
    QoAsCbResetForTest();
  }
  QoTAsCentBody* cb = nullptr;
};

TEST_F(Generic, DefaultTableHoldsTheGenericAndSphereFunctions) {
  const QoTAsCbFuncTable& t = QoAsCbDefaultFuncTable();
  // No slot may be empty, so a body with the default table can be asked for anything without a
  // null call.
  for (int s = 0; s < QO_AS_CB_NUM_SLOTS; ++s) EXPECT_NE(t.slot[s], nullptr) << s;
  EXPECT_EQ(t.slot[25], QoAsCbAnyFn(SphIntersect));
  EXPECT_EQ(t.slot[27], QoAsCbAnyFn(SphRadius));
  EXPECT_EQ(t.slot[28], QoAsCbAnyFn(SphRadius));
  EXPECT_EQ(t.slot[35], QoAsCbAnyFn(SphTangent));
  EXPECT_EQ(t.slot[17], QoAsCbAnyFn(Xform));
  testing::internal::CaptureStdout();
  // Starts at a nonzero value so that the check shows the stub clearing it. The captured text also
  // fixes the order of the two calls.
  QoErr err = 5;
  CbInitStub(cb, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Stub(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "CbInitStub called\nStub called\n");
}

TEST_F(Generic, ConversionsThroughTheRadiusSlot) {
  QoErr err;
  // With a radius of 1000 the height 250 lies 1250 from the centre. Position and rates are
  // converted there and back, so an error in either direction shows up against the starting
  // values.
  double lla[3] = {0.3, -1.1, 250}, rates[3] = {1e-4, 2e-4, 3}, p[3], v[3], back[3], br[3];
  QoAsCb1PtLLAToCart(cb, lla, rates, p, v, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(std::hypot(p[0], p[1], p[2]), 1250, 1e-9);
  QoAsCb1PtCartToLLA(cb, p, v, back, br, err);
  ASSERT_EQ(err, 0u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], lla[i], 1e-9);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(br[i], rates[i], 1e-9);
  double llr[3];
  QoAsCb1PtLLAToLLR(cb, lla, nullptr, llr, nullptr, err);
  EXPECT_NEAR(llr[2], 1250, 1e-9);
  QoAsCb1PtLLRToLLA(cb, llr, nullptr, back, nullptr, err);
  EXPECT_NEAR(back[2], 250, 1e-9);
  // A missing input and a missing output have separate codes; the next three calls tell them
  // apart.
  QoAsCb1PtCartToLLA(cb, nullptr, nullptr, back, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  QoAsCb1PtCartToLLA(cb, p, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  QoAsCb1PtLLAToCart(cb, lla, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  double n[3];
  QoAsCbSurfNormCentric(cb, 0.5, 0.2, n, err);
  EXPECT_NEAR(n[2], std::sin(0.5), 1e-12);
}

TEST_F(Generic, ArrayConversionStopsAtTheFirstFailure) {
  // slot 6 fails for the second element
  cb->FuncTable->slot[6] = QoAsCbAnyFn(
      +[](QoTAsCentBody* b, const double* p, const double* v, double* lla, double* r, QoErr& e) {
        if (p[0] == 2) return void(e = 77);
        Def1PtCartToLLA(b, p, v, lla, r, e);
      });
  const double pos[9] = {1500, 0, 0, 2, 0, 0, 0, 1500, 0};
  double* lla = nullptr;
  QoErr err;
  // The array is allocated although the call fails, so the caller has to free it. The first
  // element holds 1500 - 1000 = 500, the failed one and those after it stay zero.
  QoAsCbCartToLLA(cb, pos, nullptr, 3, 1, &lla, nullptr, err);
  EXPECT_EQ(err, 77u);
  ASSERT_NE(lla, nullptr);
  EXPECT_NEAR(lla[2], 500, 1e-9);
  EXPECT_EQ(lla[5], 0.0);  // never written
  EXPECT_EQ(lla[8], 0.0);
  QoMMemFree(lla, err);
  lla = nullptr;
  // With the flag at 0 and no second output there is nothing to compute, which is an error of its
  // own.
  QoAsCbCartToLLA(cb, pos, nullptr, 3, 0, &lla, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NOTHING_ASKED);
  QoAsCbLLAToCart(cb, nullptr, nullptr, 3, 1, &lla, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

TEST_F(Generic, XformHandlesFixedAndInertialOnly) {
  QoErr err;
  double m[9], w[3] = {9, 9, 9};
  int32_t flag = -5;
  // Puts the time it was called with into the third component, so the checks can tell which of the
  // two times was used.
  cb->FuncTable->slot[13] = QoAsCbAnyFn(+[](QoTAsCentBody*, double t, double* out, QoErr& e) {
    out[0] = 0, out[1] = 0, out[2] = t, e = 0;
  });
  // A matrix whose elements equal their own index: m[5] == 5 shows that it came from this slot and
  // was copied in order.
  cb->FuncTable->slot[24] = QoAsCbAnyFn(+[](QoTAsCentBody*, double, double* out, QoErr& e) {
    for (int i = 0; i < 9; ++i) out[i] = i;
    e = 0;
  });
  // The arguments are frame and time to convert from, then frame and time to convert to. Equal
  // frames give the identity and no rotation rate, even though the times differ.
  EXPECT_EQ(QoAsCbCoordXForm(cb, 1, 1, 1, 2, m, w, &flag, err), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(w[2], 0);
  EXPECT_EQ(QoAsCbCoordXForm(cb, 0, 1, 0, 2, m, w, &flag, err), 0);
  EXPECT_EQ(QoAsCbCoordXForm(cb, 1, 10, 0, 20, m, w, &flag, err), 0);
  EXPECT_EQ(m[5], 5);
  EXPECT_EQ(w[2], 20);  // at the to time
  // The other way round the rate is taken at time 10, not 20: in both directions the time is the
  // one that goes with frame 0.
  EXPECT_EQ(QoAsCbCoordXForm(cb, 0, 10, 1, 20, m, w, &flag, err), 0);
  EXPECT_EQ(w[2], 10);
  EXPECT_EQ(m[1], 0);  // the default fixed-to-inertial identity
  // An unknown pair is told, with a harmless matrix instead of stale contents.
  for (double& x : m) x = 42;
  EXPECT_EQ(QoAsCbCoordXForm(cb, 0, 0, 7, 0, m, w, &flag, err), 7);
  EXPECT_EQ(err, 1054u);
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(QoAsCbCoordXForm(cb, 0, 0, 1, 0, nullptr, w, &flag, err), 0);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
}

TEST_F(Generic, DefaultEphemerisTellsThatItHasNone) {
  QoErr err;
  // Filled with fives so that the zeros checked below must have been written by the call, not left
  // from the start.
  double p[3] = {5, 5, 5}, v[3] = {5, 5, 5};
  QoAsCbEphemeris(cb, 0, p, v, err);
  EXPECT_EQ(err, 1053u);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(v[0], 0);
  QoAsCbEphemeris(cb, 0, nullptr, v, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  double zero[3] = {1, 1, 1}, m[9];
  QoAsCbAngularVel(cb, 0, zero, err);
  EXPECT_EQ(zero[0], 0);
  QoAsCbInertialToFixed(cb, 0, m, err);
  EXPECT_EQ(m[4], 1);
}

TEST_F(Generic, ParentRelativeEphemerisRotatesIntoTheParentFrame) {
  QoErr err;
  QoTAsCentBody* parent = QoAsSphereCreateBody("Parent", nullptr, 1, 10, err);
  // The child names its parent by text only, so the parent must be registered to be found. It is
  // registered as "Parent" and looked up as "parent", which also shows that case does not matter.
  QoAsCbRegister(parent, err);
  parent->FuncTable->slot[16] =
      QoAsCbAnyFn(+[](QoTAsCentBody*, double t, double* p, double* v, QoErr& e) {
        p[0] = 100, p[1] = 0, p[2] = t;
        if (v) v[0] = 1, v[1] = 0, v[2] = 0;
        e = 0;
      });
  // The subtraction gives (0, 50, 0) in position and (0, 2, 0) in velocity. The transpose of this
  // matrix sends y to -x, hence -50 and -2; using the matrix itself would give the opposite signs.
  const double rotZ90[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  memcpy(parent->BaseTransform, rotZ90, sizeof rotZ90);
  cb->FuncTable->slot[16] =
      QoAsCbAnyFn(+[](QoTAsCentBody*, double, double* p, double* v, QoErr& e) {
        p[0] = 100, p[1] = 50, p[2] = 0;
        if (v) v[0] = 1, v[1] = 2, v[2] = 0;
        e = 0;
      });
  double p[3], v[3];
  QoAsCbRelEphemeris(cb, 0, p, v, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);  // no parent named
  cb->ParentName = static_cast<char*>(QoMMemAlloc(8, 1, err));
  strcpy(cb->ParentName, "parent");
  QoAsCbRelEphemeris(cb, 0, p, v, err);
  ASSERT_EQ(err, 0u);
  // The parent found by name is stored in the body.
  EXPECT_EQ(cb->Parent, parent);
  // difference (0, 50, 0) turned by the transpose of the parent's matrix
  EXPECT_NEAR(p[0], -50, 1e-12);
  EXPECT_NEAR(p[1], 0, 1e-12);
  EXPECT_NEAR(v[0], -2, 1e-12);
}

TEST_F(Generic, GravityCoefficients) {
  QoErr err;
  // The coefficient of degree and order 0 is 1 even without a gravity model; higher ones need a
  // model and otherwise give 0 and an error.
  EXPECT_EQ(QoAsCbGravCoef(cb, 0, 0, 0, 0, err), 1.0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoAsCbGravCoef(cb, 0, 2, 1, 0, err), 0.0);
  EXPECT_EQ(err, QO_AS_ERR_NO_GRAV_COEF);
  auto* g = QoMMemNew<QoTAsGravModel>(err);
  g->zonalDegree = g->tesseralDegree = 3;
  g->order = 3;
  g->normalized = 0;
  // Zonals are indexed by degree, 0 to 3. C and S leave out order 0 and run row by row, (n, m) at
  // n * (n - 1) / 2 + m - 1, so (2,2) is at 2 and degree 3 ends at 5, which makes six entries.
  g->zonals = static_cast<double*>(QoMMemAlloc(4, sizeof(double), err));
  g->C = static_cast<double*>(QoMMemAlloc(6, sizeof(double), err));
  g->S = static_cast<double*>(QoMMemAlloc(6, sizeof(double), err));
  g->zonals[0] = 1, g->zonals[2] = 1.08262668e-3;
  g->C[1 + 2 - 1] = 1.57e-6;   // C(2,2)
  g->S[1 + 2 - 1] = -9.03e-7;  // S(2,2)
  QoAsCbSetGravModel(cb, g, err);
  // Zonals are stored with the opposite sign and negated when read as C(n,0). The first number
  // chooses between C with 0 and S with 1.
  EXPECT_DOUBLE_EQ(QoAsCbGravCoef(cb, 0, 2, 0, 0, err), -1.08262668e-3);
  EXPECT_DOUBLE_EQ(QoAsCbGravCoef(cb, 1, 2, 2, 0, err), -9.03e-7);
  // normalised: N(2,0) = sqrt(5), N(2,2) = sqrt(2 * 5 / 24)
  EXPECT_NEAR(QoAsCbGravCoef(cb, 0, 2, 0, 1, err), -1.08262668e-3 / std::sqrt(5.0), 1e-18);
  EXPECT_NEAR(QoAsCbGravCoef(cb, 0, 2, 2, 1, err), 1.57e-6 / std::sqrt(10.0 / 24), 1e-18);
  EXPECT_NEAR(QoAsCbGravCoef(cb, 0, 2, 2, 1, err), 1.57e-6 / std::sqrt(10.0 / 24), 1e-18);
  // Changes the model after it was attached; the next result depends on the body still using this
  // same object. Stored values now count as normalised, so plain ones are multiplied by N where
  // they were divided before.
  g->normalized = 1;
  EXPECT_NEAR(QoAsCbGravCoef(cb, 0, 2, 2, 0, err), 1.57e-6 * std::sqrt(10.0 / 24), 1e-18);
  EXPECT_EQ(QoAsCbGravCoef(cb, 0, 4, 0, 0, err), 0.0);
  EXPECT_EQ(err, QO_AS_ERR_NO_GRAV_COEF);
}

TEST_F(Generic, RadiusChangeAndSurfaceDistance) {
  QoErr err;
  // A change of -1000 would leave a radius of zero. It is refused as a whole: none of the three
  // sizes may have moved.
  QoAsCbChangeRad(cb, -1000, err);
  EXPECT_EQ(err, QO_AS_ERR_REFUSED);
  EXPECT_EQ(cb->RefDistance, 1000);
  EXPECT_EQ(cb->MinRadius, 900);
  EXPECT_EQ(cb->MaxAltitude, 50);
  QoAsCbChangeRad(cb, 10, err);
  EXPECT_EQ(cb->RefDistance, 1010);
  EXPECT_EQ(cb->MaxAltitude, 60);

  EXPECT_EQ(SurfaceDistanceC(cb, 0.2, 0.3, 0.2, 0.3, err), 0.0);
  double d = SurfaceDistanceC(cb, 0.1, 0.2, -0.4, 1.3, err);
  // The cosine rule on the sphere, with 1.1 as the longitude difference 1.3 - 0.2.
  double c = std::sin(0.1) * std::sin(-0.4) + std::cos(0.1) * std::cos(-0.4) * std::cos(1.1);
  EXPECT_NEAR(d, 1010 * std::acos(c), 1e-9 * d);  // the weights carry ten digits
  // On the spheroid the quadrature follows the radius along the arc: a meridian
  // arc from the equator to the pole lies between the polar and equatorial quarter arcs.
  QoTAsCentBody* earth = QoAsOblSphCreateBody("E", nullptr, 1, 6378137, 1 / 298.257223563, err);
  // The two bounds are about 9985 km and 10019 km.
  double q = SurfaceDistanceC(earth, 0, 0, M_PI / 2, 0, err);
  EXPECT_GT(q, 6356752.3 * M_PI / 2);
  EXPECT_LT(q, 6378137 * M_PI / 2);
  // Geodetic and geocentric latitude agree at the equator and the pole, so both functions must
  // give the same length for this arc.
  double qd = QoAsCbDistanceDetic(earth, 0, 0, M_PI / 2, 0, err);
  EXPECT_NEAR(qd, q, 1e-6);
  QoAsCbFree(earth, err);
}

TEST_F(Generic, GrazingAngleThroughTheTangentSlot) {
  QoErr err;
  double A[3] = {2000, 0, 0};
  // Two special cases with fixed answers: coinciding points give pi, a first point at the centre
  // gives -pi.
  EXPECT_EQ(GrazingAng(cb, A, A, err), M_PI);
  double c[3] = {0, 0, 0};
  EXPECT_EQ(GrazingAng(cb, c, A, err), -M_PI);
  // the generic angle equals the sphere's own on a sphere
  for (double y : {-3000.0, -500.0, 0.0, 900.0, 1500.0}) {
    double B[3] = {-2000, y, 300};
    EXPECT_NEAR(GrazingAng(cb, A, B, err), SphGrazingAng(cb, A, B, err), 1e-9) << y;
  }
  double pt[3];
  int32_t flag;
  double B[3] = {2000, 1000, 0};
  // This line runs at right angles to the radius through A, so A is its nearest point, at height
  // 2000 - 1000 = 1000, and the flag is 1.
  EXPECT_NEAR(GrazingAlt(cb, A, B, pt, &flag, err), 1000, 1e-9);
  EXPECT_EQ(flag, 1);
  double C[3] = {4000, 0, 0};
  // This line points straight away from the centre. A is again the nearest point of the segment
  // and the height the same, but it is not a tangent point, so the flag is 0.
  EXPECT_NEAR(GrazingAlt(cb, A, C, pt, &flag, err), 1000, 1e-9);
  EXPECT_EQ(flag, 0);
}

}  // namespace
