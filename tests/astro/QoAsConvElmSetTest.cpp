// Element sets between (type, coordinate system, epoch) triples on the built-in Earth.
#include <cmath>
#include <string>

#include "QoAsBodyTestSupport.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/orbits/QoAsConvElm.h"

namespace {

// Converts orbital states between element types, coordinate systems and epochs, and checks the
// results against Cartesian round trips, the separate coordinate-system conversion and hand-worked
// angles. A fixture supplies the built-in Earth and one instant, and each test starts from
// position and velocity vectors in metres and metres per second. Type 0 is Cartesian and serves as
// the common form in which most results are compared. Refusals are tested alongside the numbers: a
// type that does not belong to a system must come back with its own error code.
constexpr double kPiAsConvElmSet = 3.141592653589793;

class ElmSetTest : public BuiltinBodiesTest {
 protected:
  // The base set-up runs first, since the Earth is created on top of it. A failed assertion here
  // keeps the test body from running, so the tests use earth_ without checking it again.
  void SetUp() override {
    BuiltinBodiesTest::SetUp();
    QoErr err;
    earth_ = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    ASSERT_NE(earth_, nullptr);
    t_ = EpSec(2458000.25);
  }
  QoTAsCentBody* earth_ = nullptr;
  double t_ = 0;
};

// Compares six values, position then velocity, each half against its own magnitude because metres
// and metres per second differ in scale. With rel 1e-11, a 7.07e6 m radius allows about 7e-5 m and
// a 7441 m/s speed about 7e-8 m/s. A rel of 0 demands exact equality.
void ExpectCart(const double* got, const double* want, double rel, const std::string& what) {
  double rm = std::hypot(want[0], want[1], want[2]), vm = std::hypot(want[3], want[4], want[5]);
  for (int k = 0; k < 6; ++k)
    EXPECT_NEAR(got[k], want[k], rel * (k < 3 ? rm : vm)) << what << " [" << k << "]";
}

TEST_F(ElmSetTest, EveryTypeRoundTripsInJ2000) {
  // The equatorial state has zero inclination in these axes, so its node is undefined; it tests
  // that the angles chosen there still lead back to the same state.
  const double states[][6] = {
      {7.0e6, 1.0e6, -2.0e5, -800.0, 7300.0, 1200.0},    // inclined ellipse
      {4.2e7, 0.0, 0.0, 0.0, 3074.66, 0.0},              // equatorial circle
      {0.0, 0.0, 7.1e6, 7500.0, 10.0, 0.0},              // over the pole
      {-6.9e6, 2.0e6, 1.0e6, -3000.0, -6000.0, 4000.0},  // retrograde
  };
  for (const auto& s : states) {
    for (int32_t type = 1; type <= 7; ++type) {
      if (type == QO_AS_ELM_GEODETIC) continue;  // not in an inertial system
      // over the inertial pole the mixed set's two polar tests (inertial one way,
      // planetodetic the other) disagree: the fixed pole is precessed away from it
      if (type == QO_AS_ELM_MIXED_SPHERICAL && s[0] == 0.0 && s[1] == 0.0) continue;
      // Seven entries, because the equinoctial set is one longer than the others.
      double set[7], back[6];
      QoErr err;
      QoAsConvElm(earth_, 0, QO_AS_CS_J2000, t_, s, type, QO_AS_CS_J2000, t_, set, err);
      ASSERT_EQ(err, 0u) << type;
      QoAsConvElm(earth_, type, QO_AS_CS_J2000, t_, set, 0, QO_AS_CS_J2000, t_, back, err);
      ASSERT_EQ(err, 0u) << type;
      ExpectCart(back, s, 1e-11, "type " + std::to_string(type));
    }
    // the direct pairs between element types agree with the road through Cartesian
    double cl[6], eq[7], de[6], de2[6], cl2[6];
    QoErr err;
    // Cartesian to classical to equinoctial to Delaunay must end where the single step from
    // Cartesian does.
    QoAsConvElmType(0, s, earth_, t_, QO_AS_ELM_CLASSICAL, cl, err);
    QoAsConvElmType(QO_AS_ELM_CLASSICAL, cl, earth_, t_, QO_AS_ELM_EQUINOCTIAL, eq, err);
    QoAsConvElmType(QO_AS_ELM_EQUINOCTIAL, eq, earth_, t_, QO_AS_ELM_DELAUNAY, de, err);
    QoAsConvElmType(0, s, earth_, t_, QO_AS_ELM_DELAUNAY, de2, err);
    // The third entry sets the tolerance for all three, so a small entry is not held to a bound
    // relative to itself.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(de[k], de2[k], 1e-11 * de2[2]);
    QoAsConvElmType(QO_AS_ELM_DELAUNAY, de, earth_, t_, QO_AS_ELM_CLASSICAL, cl2, err);
    EXPECT_NEAR(cl2[0], cl[0], 1e-9 * cl[0]);
    EXPECT_NEAR(cl2[1], cl[1], 1e-12);
  }
}

TEST_F(ElmSetTest, ClassicalInJ2000ToGeodeticInFixed) {
  const double s[6] = {7.0e6, 1.0e6, -2.0e5, -800.0, 7300.0, 1200.0};
  double cl[6], geo[6], fixed[6], want[6];
  QoErr err;
  QoAsConvElm(earth_, 0, QO_AS_CS_J2000, t_, s, QO_AS_ELM_CLASSICAL, QO_AS_CS_J2000, t_, cl, err);
  QoAsConvElm(earth_, QO_AS_ELM_CLASSICAL, QO_AS_CS_J2000, t_, cl, QO_AS_ELM_GEODETIC,
              QO_AS_CS_FIXED, t_, geo, err);
  ASSERT_EQ(err, 0u);
  // The expected state skips element sets altogether: s and want hold the velocity from index 3,
  // so one array serves both pointers.
  QoAsCbConvCoordSys(earth_, QO_AS_CS_J2000, t_, s, s + 3, QO_AS_CS_FIXED, t_, want, want + 3, err);
  QoAsConvElmType(QO_AS_ELM_GEODETIC, geo, earth_, t_, 0, fixed, err);
  ExpectCart(fixed, want, 1e-9, "through Cartesian and the fixed system");
  // in one system the pair is refused before any conversion
  double out[6] = {};
  QoAsConvElm(earth_, QO_AS_ELM_CLASSICAL, QO_AS_CS_J2000, t_, cl, QO_AS_ELM_GEODETIC,
              QO_AS_CS_J2000, t_, out, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_TYPE_IN_SYSTEM));
  // The array began as zeros, so a zero here shows that the refused call left the first entry
  // alone.
  EXPECT_EQ(out[0], 0.0);
  // This call takes no coordinate system, so the same pair is refused as a conversion that does
  // not exist, with a different code.
  QoAsConvElmType(QO_AS_ELM_CLASSICAL, cl, earth_, t_, QO_AS_ELM_GEODETIC, out, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NOT_CONVERTED));
  QoAsConvElmType(9, cl, earth_, t_, 0, out, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NOT_CONVERTED));
}

TEST_F(ElmSetTest, TypesAllowedBySystem) {
  QoErr err;
  EXPECT_EQ(QoAsCoordSysTypeOk(earth_, QO_AS_ELM_CLASSICAL, QO_AS_CS_FIXED, err), 0);
  EXPECT_EQ(QoAsCoordSysTypeOk(earth_, QO_AS_ELM_SPHERICAL, QO_AS_CS_FIXED, err), 1);
  EXPECT_EQ(QoAsCoordSysTypeOk(earth_, QO_AS_ELM_GEODETIC, QO_AS_CS_J2000, err), 0);
  EXPECT_EQ(QoAsCoordSysTypeOk(earth_, QO_AS_ELM_EQUINOCTIAL, QO_AS_CS_TRUE_OF_DATE, err), 1);
  EXPECT_EQ(QoAsCoordSysTypeOk(earth_, QO_AS_ELM_CARTESIAN, 99, err), 0);
  const double s[6] = {7.0e6, 0, 0, 0, 7500, 0};
  double out[6];
  QoAsConvElm(earth_, QO_AS_ELM_CLASSICAL, QO_AS_CS_FIXED, t_, s, 0, QO_AS_CS_J2000, t_, out, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_TYPE_IN_SYSTEM));
  for (int32_t type : {QO_AS_ELM_SPHERICAL, QO_AS_ELM_GEODETIC}) {
    QoTList* list = QoAsCoordSysListForType(earth_, type, err);
    ASSERT_NE(list, nullptr);
    int32_t n = QoUtListNumEntries(list, err);
    EXPECT_GT(n, 0);
    // Starting below zero lets code 0 pass as the first entry; the strict comparison then rejects
    // duplicates as well as codes out of order.
    int32_t last = -1;
    for (int32_t i = 1; i <= n; ++i) {
      auto* cs = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(i, list, err));
      EXPECT_EQ(cs->inertial, type == QO_AS_ELM_SPHERICAL ? 1 : 0) << cs->name;
      EXPECT_GT(cs->code, last);
      last = cs->code;
    }
    // The caller disposes of the list, once for each type.
    QoUtListDelete(list, err);
  }
}

TEST_F(ElmSetTest, EpochsThatDifferGoThroughTheSystems) {
  const double s[6] = {7.0e6, 1.0e6, -2.0e5, -800.0, 7300.0, 1200.0};
  double out[6], want[6];
  QoErr err;
  // Type and system match but the epochs lie 1e6 s (about 11.6 days) apart, so the copy shortcut
  // must not apply.
  QoAsConvElm(earth_, 0, QO_AS_CS_MEAN_OF_EPOCH, t_, s, 0, QO_AS_CS_MEAN_OF_EPOCH, t_ + 1e6, out,
              err);
  ASSERT_EQ(err, 0u);
  QoAsCbConvCoordSys(earth_, QO_AS_CS_MEAN_OF_EPOCH, t_, s, s + 3, QO_AS_CS_MEAN_OF_EPOCH, t_ + 1e6,
                     want, want + 3, err);
  ExpectCart(out, want, 0.0, "epoch change");
  EXPECT_NE(out[0], s[0]);
  // same type, system and epoch: a copy, seven doubles for the equinoctial set
  const double eq[7] = {7e6, 0.01, 0.02, 0.1, 0.2, 1.0, -1.0};
  // Zeros at the start expose a copy of only six values: the seventh would stay 0 instead of -1.
  double eo[7] = {};
  QoAsConvElm(earth_, QO_AS_ELM_EQUINOCTIAL, QO_AS_CS_J2000, t_, eq, QO_AS_ELM_EQUINOCTIAL,
              QO_AS_CS_J2000, t_, eo, err);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(eo[k], eq[k]);
}

TEST_F(ElmSetTest, SphericalElementsAndThePole) {
  struct Case {
    const char* name;
    double pos[3], vel[3];
    double dec, fpa, az;
    bool roundTrip;  // a zero position keeps no direction of the velocity
  };
  // Speed of the polar case, about 7000.89 m/s. Straight above the pole the radial part is vz =
  // 50, so the flight path angle is asin(50 / 7000.89), about 0.00714 rad.
  const double v1 = std::hypot(-100.0, 7000.0, 50.0);
  // In the second case 100 m/s is radial and 7000 m/s points north, giving atan2(100, 7000), about
  // 0.0143 rad, and azimuth 0. At rest, the radius is 5e6 and z is 4e6, hence asin(0.8), with both
  // velocity angles set to 0.
  const Case cases[] = {
      // over the pole the azimuth comes from atan2(vy, -vx)
      {"over the pole",
       {0, 0, 7e6},
       {-100, 7000, 50},
       kPiAsConvElmSet / 2,
       std::asin(50 / v1),
       std::atan2(7000.0, 100.0),
       true},
      {"heading north, climbing",
       {7e6, 0, 0},
       {100, 0, 7000},
       0,
       std::atan2(100.0, 7000.0),
       0,
       true},
      {"at rest (a fixed place)", {3e6, 0, 4e6}, {0, 0, 0}, std::asin(0.8), 0, 0, true},
      {"at the centre", {0, 0, 0}, {100, 200, 300}, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    double sph[6], p[3], v[3];
    QoErr err;
    QoAsCartToSphericalElm(c.pos, c.vel, sph, err);
    EXPECT_EQ(err, 0u) << c.name;
    EXPECT_NEAR(sph[1], c.dec, 1e-15) << c.name;
    EXPECT_NEAR(sph[3], c.fpa, 1e-15) << c.name;
    EXPECT_NEAR(sph[4], c.az, 1e-15) << c.name;
    EXPECT_NEAR(sph[5], std::hypot(c.vel[0], c.vel[1], c.vel[2]), 1e-12) << c.name;
    QoAsSphericalElmToCart(sph, p, v, err);
    EXPECT_EQ(err, 0u) << c.name;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(p[k], c.pos[k], 1e-6) << c.name;
      if (c.roundTrip) {
        EXPECT_NEAR(v[k], c.vel[k], 1e-9) << c.name;
      }
      // Checked even where the direction is lost, so a zero radius may not turn into NaN or
      // infinity.
      EXPECT_TRUE(std::isfinite(v[k])) << c.name;
    }
  }
  QoErr err;
  // mixed spherical keeps the body-fixed longitude
  const double s[6] = {7.0e6, 1.0e6, -2.0e5, -800.0, 7300.0, 1200.0};
  double mx[6], f[3], lla[3];
  QoAsCartToMixedSpherical(s, s + 3, t_, earth_, mx, err);
  ASSERT_EQ(err, 0u);
  QoAsCbInertialToFixed1Pt(earth_, s, nullptr, t_, f, nullptr, err);
  QoAsCb1PtCartToLLA(earth_, f, nullptr, lla, nullptr, err);
  // The two sets order their angles differently: longitude is first in the mixed set but second in
  // lla, so the indices cross.
  EXPECT_NEAR(mx[0], lla[1], 1e-15);
  EXPECT_NEAR(mx[1], lla[0], 1e-15);
}

}  // namespace
