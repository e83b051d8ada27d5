/*
 * Exercises the converters between Cartesian states and the classical, Delaunay and equinoctial
 * element sets. Most tests start from kOrbits: ToCart turns a row into a state, a converter takes
 * it to elements and back, and ExpectState compares the two states rather than the elements,
 * because singular orbits have no unique angles. Other tests compare with a reference table and
 * pin the error codes, the outputs left alone on refusal and the array forms. The equinoctial mode
 * set by QoAsSetEquinoctialPrograde outlives a call, so tests that change it must set it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/orbits/QoAsConvElm.h"
#include "core/QoMMem.h"
#include "support/PyxTestTable.h"

namespace {

constexpr double kMu = 3.986004418e14;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2 * kPi;

// std::remainder folds the difference into [-pi, pi], so angles either side of the wrap compare as
// close: 0.001 and kTwoPi - 0.001 differ by 0.002, not by 6.28.
double AngleDiff(double a, double b) { return std::remainder(a - b, kTwoPi); }

// The tolerance scales with the length of the whole reference vector, since a single component can
// be zero. With rel 1e-14 and a 7e6 m radius, each coordinate may be off by 7e-8 m.
void ExpectState(const double* r, const double* v, const double* r0, const double* v0, double rel,
                 const std::string& what) {
  double rm = std::sqrt(r0[0] * r0[0] + r0[1] * r0[1] + r0[2] * r0[2]);
  double vm = std::sqrt(v0[0] * v0[0] + v0[1] * v0[1] + v0[2] * v0[2]);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(r[k], r0[k], rel * rm) << what << " r" << k;
    EXPECT_NEAR(v[k], v0[k], rel * vm) << what << " v" << k;
  }
}

// Angles are in radians and the fields keep the order in which ToCart fills QoTAsClassical. Tests
// pick rows of kOrbits by index (4, 5, 8 and 12, and the first five in ArrayForms), so new rows
// belong at the end.
struct Orbit {
  const char* name;
  double rp, e, i, node, w, nu;
};

// Every conic, with the circular, equatorial and polar cases the converters
// treat apart.
const Orbit kOrbits[] = {
    {"elliptic inclined", 7000e3, 0.1, 0.9, 1.2, 2.1, 0.7},
    {"elliptic at periapsis", 7000e3, 0.3, 0.5, 4.0, 1.0, 0.0},
    {"elliptic at apoapsis", 7000e3, 0.3, 0.5, 4.0, 1.0, kPi},
    {"highly eccentric", 6800e3, 0.97, 1.1, 0.3, 5.5, 3.5},
    {"circular inclined", 7000e3, 0.0, 0.9, 1.2, 0.0, 2.5},
    {"circular equatorial", 42164e3, 0.0, 0.0, 0.0, 0.0, 4.0},
    {"circular equatorial retrograde", 8000e3, 0.0, kPi, 0.0, 0.0, 1.0},
    {"elliptic equatorial", 7000e3, 0.2, 0.0, 0.0, 1.3, 2.0},
    {"elliptic equatorial retrograde", 7000e3, 0.2, kPi, 0.0, 1.3, 2.0},
    {"polar", 7200e3, 0.05, kPi / 2, 3.0, 0.4, 5.0},
    {"retrograde", 7200e3, 0.05, 2.6, 0.2, 3.3, 1.5},
    {"parabolic", 7000e3, 1.0, 0.6, 2.0, 1.0, 1.5},
    {"hyperbolic", 7000e3, 2.5, 0.6, 2.0, 1.0, -1.0 + kTwoPi},
    {"hyperbolic equatorial", 7000e3, 1.5, 0.0, 0.0, 2.0, 0.5},
    // inclined by less than the equatorial test of |hz| / |h| once allowed
    {"near-equatorial geostationary", 42164e3, 2e-4, 1.4e-5, 1.9, 0.8, 2.2},
    {"near-equatorial low", 7000e3, 0.01, 1e-6, 4.1, 2.7, 0.3},
    {"near-equatorial circular", 7000e3, 0.0, 1e-6, 4.1, 0.0, 0.3},
};

// Returns void because ASSERT_EQ needs that; a failure there leaves this helper, not the calling
// test.
void ToCart(const Orbit& o, double* r, double* v) {
  QoTAsClassical c{o.rp, o.e, o.i, o.node, o.w, o.nu};
  QoErr err;
  QoAsClassicalToCart(&c, kMu, r, v, nullptr, err);
  ASSERT_EQ(err, 0u);
}

TEST(ConvElm, ClassicalRoundTripsOnEveryConic) {
  for (const Orbit& o : kOrbits) {
    double r[3], v[3];
    ToCart(o, r, v);
    QoTAsClassical c;
    // Starts non-zero so that the check for 0 proves the converter sets the code on success.
    QoErr err = 9;
    QoAsCartToClassical(r, v, kMu, &c, err);
    ASSERT_EQ(err, 0u) << o.name;
    EXPECT_NEAR(c.rp, o.rp, 1e-13 * o.rp) << o.name;
    EXPECT_NEAR(c.e, o.e, 1e-13) << o.name;
    EXPECT_NEAR(c.i, o.i, 1e-14) << o.name;
    // Only the range is checked, as these angles are not unique for circular or equatorial rows.
    // It is half-open: a result rounded up to exactly kTwoPi fails.
    for (double a : {c.node, c.w, c.nu}) {
      EXPECT_GE(a, 0.0) << o.name;
      EXPECT_LT(a, kTwoPi) << o.name;
    }
    // back to Cartesian: the singular sets choose their own angles but the state is the same
    double r2[3], v2[3];
    QoAsClassicalToCart(&c, kMu, r2, v2, nullptr, err);
    ExpectState(r2, v2, r, v, 1e-14, o.name);
  }
}

TEST(ConvElm, SingularAngleConventions) {
  double r[3], v[3];
  QoTAsClassical c;
  QoErr err;
  // circular equatorial: node 0, w 0, nu the true longitude about h
  ToCart(kOrbits[5], r, v);
  QoAsCartToClassical(r, v, kMu, &c, err);
  EXPECT_EQ(c.w, 0.0);
  EXPECT_EQ(c.node, 0.0);
  // atan2 returns a negative angle below the x axis, so a turn is added there. This row has nu =
  // 4.0: atan2 gives about -2.283 and the sum is 4.0 again.
  EXPECT_NEAR(c.nu, std::atan2(r[1], r[0]) + kTwoPi * (r[1] < 0), 1e-14);
  // circular inclined: w 0, nu the argument of latitude
  ToCart(kOrbits[4], r, v);
  QoAsCartToClassical(r, v, kMu, &c, err);
  EXPECT_EQ(c.w, 0.0);
  EXPECT_NEAR(c.node, 1.2, 1e-14);
  EXPECT_NEAR(c.nu, 2.5, 1e-14);
  // equatorial retrograde: node 0, w = -atan2(Ey, Ex)
  ToCart(kOrbits[8], r, v);
  QoAsCartToClassical(r, v, kMu, &c, err);
  EXPECT_EQ(c.node, 0.0);
  EXPECT_NEAR(c.i, kPi, 1e-15);
  // Builds the eccentricity vector (v^2/mu - 1/r) r - (r.v/mu) v, which points at periapsis. At i
  // = pi the angular momentum points along -z, so angles about it run clockwise seen from +z,
  // hence the minus sign before atan2.
  double s = (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / kMu - 1 / std::hypot(r[0], r[1], r[2]);
  double cc = (r[0] * v[0] + r[1] * v[1] + r[2] * v[2]) / kMu;
  double Ex = s * r[0] - cc * v[0], Ey = s * r[1] - cc * v[1];
  EXPECT_NEAR(AngleDiff(c.w, -std::atan2(Ey, Ex)), 0.0, 1e-13);
}

TEST(ConvElm, MatchesSkyfieldOsculatingElements) {
  const auto lines = pyxtest::TableLines(PYX_TEST_DATA_DIR "/astro2/skyfield_classical.txt");
  ASSERT_FALSE(lines.empty());
  int rows = 0;
  for (const std::string& line : lines) {
    std::istringstream ss(line);
    // Each row carries its own mu, then position, velocity and six reference elements in the field
    // order of QoTAsClassical.
    double mu, r[3], v[3], ref[6];
    ss >> mu >> r[0] >> r[1] >> r[2] >> v[0] >> v[1] >> v[2];
    for (double& x : ref) ss >> x;
    ASSERT_FALSE(ss.fail()) << line;
    ++rows;
    QoTAsClassical c;
    QoErr err;
    QoAsCartToClassical(r, v, mu, &c, err);
    ASSERT_EQ(err, 0u);
    EXPECT_NEAR(c.rp, ref[0], 1e-11 * ref[0]) << rows;
    EXPECT_NEAR(c.e, ref[1], 1e-11) << rows;
    EXPECT_NEAR(c.i, ref[2], 1e-11) << rows;
    EXPECT_NEAR(AngleDiff(c.node, ref[3]), 0.0, 1e-11) << rows;
    // Looser than the other elements because an error in the eccentricity vector turns the
    // periapsis direction by roughly that error divided by e, which grows as the orbit nears a
    // circle.
    EXPECT_NEAR(AngleDiff(c.w, ref[4]), 0.0, 1e-9) << rows;
    EXPECT_NEAR(AngleDiff(c.nu, ref[5]), 0.0, 1e-9) << rows;
    // and the other way: skyfield's elements give back the state
    QoTAsClassical s{ref[0], ref[1], ref[2], ref[3], ref[4], ref[5]};
    double r2[3], v2[3];
    QoAsClassicalToCart(&s, mu, r2, v2, nullptr, err);
    ExpectState(r2, v2, r, v, 1e-9, "row " + std::to_string(rows));
  }
  // Pins the size of the table, so a truncated file cannot pass; change it together with the data.
  EXPECT_EQ(rows, 56);
}

// H = G cos i carries a small inclination only to about 1e-16 / i, so the Delaunay
// set itself rounds the state of a plane tilted by micro-radians by that much.
double DelaunayRel(double i) {
  const double s = std::sin(i);
  // For i = 1e-6 this allows 4e-16 / 1e-6 = 4e-10; for i = 0.9 the floor of 1e-12 holds. The 1e-9
  // guard keeps exactly equatorial rows strict: sin(0) would divide by zero, and sin(kPi), about
  // 1.2e-16 in doubles, would give a tolerance above 3.
  return s > 1e-9 ? std::max(1e-12, 4e-16 / s) : 1e-12;
}

TEST(ConvElm, DelaunayAndEquinoctialRoundTrips) {
  for (int prograde : {1, 0}) {
    QoAsSetEquinoctialPrograde(prograde);
    for (const Orbit& o : kOrbits) {
      // Both sets exist for ellipses only; the refusal of other conics is tested in
      // NonEllipsesAreRefused.
      if (o.e >= 1.0) continue;
      // the prograde-only equinoctial set has no value at i = pi
      bool eqSingular = prograde && o.i > 3.1;
      double r[3], v[3];
      ToCart(o, r, v);
      QoErr err;
      double d[6];
      QoAsCartToDelaunay(r, v, kMu, d, err);
      ASSERT_EQ(err, 0u) << o.name;
      double r2[3], v2[3];
      QoAsDelaunayToCart(d, kMu, r2, v2, err);
      ASSERT_EQ(err, 0u);
      ExpectState(r2, v2, r, v, DelaunayRel(o.i), std::string("Delaunay ") + o.name);
      QoTAsClassical c, c2;
      QoAsCartToClassical(r, v, kMu, &c, err);
      double d2[6];
      QoAsClassicalToDelaunay(&c, kMu, d2, err);
      // d holds H, G, L and then three angles. H and G never exceed L, so L = d[2] scales the
      // first three; H is nearly zero on the polar row and could not scale itself. The angles are
      // compared without AngleDiff, so both routes must also wrap them alike.
      for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(d2[k], d[k], 1e-12 * (k < 3 ? d[2] : 1.0)) << o.name << " " << k;
      QoAsDelaunayToClassical(d2, kMu, &c2, err);
      QoAsClassicalToCart(&c2, kMu, r2, v2, nullptr, err);
      ExpectState(r2, v2, r, v, DelaunayRel(o.i), std::string("Delaunay classical ") + o.name);
      double q[7] = {};
      QoAsCartToEquinoctial(r, v, kMu, q, err);
      // Taken by the two rows at i = kPi, where tan(i / 2) has no finite value; the retrograde row
      // at 2.6 stays below the 3.1 cut.
      if (eqSingular) {
        EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_INCL)) << o.name;
        EXPECT_EQ(q[6], 1.0);
        // Reuses the same q, so the zeros checked below cover both refused calls.
        QoAsClassicalToEquinoctial(&c, q, err);
        EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_INCL)) << o.name;
        for (int k = 0; k < 6; ++k) EXPECT_EQ(q[k], 0.0) << o.name << " " << k;  // nothing written
        continue;
      }
      ASSERT_EQ(err, 0u) << o.name;
      // The polar row sits exactly at kPi / 2, so the strict comparison expects +1 there in both
      // modes.
      EXPECT_EQ(q[6], (!prograde && o.i > kPi / 2) ? -1.0 : 1.0) << o.name;
      QoAsEquinoctialToCart(q, kMu, r2, v2, err);
      ASSERT_EQ(err, 0u);
      ExpectState(r2, v2, r, v, 1e-12, std::string("equinoctial ") + o.name);
      double q2[7];
      QoAsClassicalToEquinoctial(&c, q2, err);
      EXPECT_EQ(q2[6], q[6]);
      QoAsEquinoctialToClassical(q2, &c2, err);
      QoAsClassicalToCart(&c2, kMu, r2, v2, nullptr, err);
      ExpectState(r2, v2, r, v, 1e-12, std::string("equinoctial classical ") + o.name);
    }
  }
  // The mode persists after the test, so it goes back to 1 for whatever runs next.
  QoAsSetEquinoctialPrograde(1);
}

TEST(ConvElm, RetrogradeKeepsPlusOneWhileProgradeOnly) {
  QoAsSetEquinoctialPrograde(1);
  QoTAsClassical c{7000e3, 0.1, 2.5, 0.7, 1.0, 2.0};
  double q[7];
  QoErr err;
  QoAsClassicalToEquinoctial(&c, q, err);
  EXPECT_EQ(q[6], 1.0);
  // With the +1 factor the pair has length tan(1.25), about 3.01; the -1 form would give its
  // reciprocal, about 0.33.
  EXPECT_NEAR(std::hypot(q[3], q[4]), std::tan(2.5 / 2), 1e-12);
}

TEST(ConvElm, NonEllipsesAreRefused) {
  double r[3], v[3];
  ToCart(kOrbits[12], r, v);
  QoErr err;
  // Zeroed so that the checks after the refusal can tell written entries from untouched ones.
  double d[6] = {0, 0, 0, 0, 0, 0};
  QoAsCartToDelaunay(r, v, kMu, d, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_ECC));
  EXPECT_NE(d[1], 0.0);  // H and G are written first
  EXPECT_EQ(d[2], 0.0);
  double q[7] = {};
  QoAsCartToEquinoctial(r, v, kMu, q, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_SMA));
  EXPECT_EQ(q[6], 1.0);
  // e = 1.0 exactly is the boundary: the parabola is already refused.
  QoTAsClassical c{7000e3, 1.0, 0.1, 0, 0, 0};
  QoAsClassicalToDelaunay(&c, kMu, d, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_ECC));
  QoAsClassicalToEquinoctial(&c, q, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_ECC));
  // G = 2 with L = 1 would need e^2 = 1 - (G/L)^2 = -3.
  double bad[6] = {1.0, 2.0, 1.0, 0, 0, 0};
  QoTAsClassical out;
  QoAsDelaunayToClassical(bad, kMu, &out, err);
  EXPECT_EQ(err, QO_ORB_ERR_G_ABOVE_L);
  // an equinoctial set that is no ellipse gives no state
  double eq[7] = {7000e3, 0.8, 0.7, 0, 0, 1.0, 1.0};
  double r2[3], v2[3];
  // The eccentricity components give 0.8^2 + 0.7^2 = 1.13, so e is above 1 although the first
  // element is positive.
  QoAsEquinoctialToCart(eq, kMu, r2, v2, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NO_CONVERGE));
}

TEST(ConvElm, NullArgumentsAndPartialOutputs) {
  QoErr err;
  double r[3] = {7e6, 0, 0}, v[3] = {0, 7.5e3, 0};
  QoAsCartToClassical(r, v, kMu, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NULL_OUT));
  QoTAsClassical c;
  QoAsCartToClassical(nullptr, v, kMu, &c, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NULL_ARG));
  QoAsClassicalToCart(nullptr, kMu, r, v, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NULL_ARG));
  double q[7] = {7e6, 0, 0, 0, 0, 0, 1};
  // Unlike QoAsClassicalToCart, which skips null outputs, this converter insists on both vectors.
  QoAsEquinoctialToCart(q, kMu, r, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NULL_OUT));
  // only the velocity asked: only the velocity written
  QoTAsClassical s{7000e3, 0.1, 0.5, 1, 2, 3};
  double pos[3] = {-1, -1, -1}, vel[3], acc[3], pos2[3];
  QoAsClassicalToCart(&s, kMu, nullptr, vel, nullptr, err);
  EXPECT_EQ(pos[0], -1);
  QoAsClassicalToCart(&s, kMu, pos2, nullptr, acc, err);
  double rm = std::hypot(pos2[0], pos2[1], pos2[2]);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(acc[k], -kMu * pos2[k] / (rm * rm * rm), 1e-15);
}

TEST(ConvElm, ArrayForms) {
  const int n = 5;
  std::vector<double> r(3 * n), v(3 * n);
  for (int k = 0; k < n; ++k) ToCart(kOrbits[k], &r[3 * k], &v[3 * k]);
  QoErr err;
  double* el = nullptr;
  QoAsCartToClassicalArray(r.data(), v.data(), kMu, n, &el, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(el, nullptr);
  for (int k = 0; k < n; ++k) {
    QoTAsClassical c;
    QoAsCartToClassical(&r[3 * k], &v[3 * k], kMu, &c, err);
    // Exact equality: the array form must do the same arithmetic as the single call. Elements lie
    // six to a state, with nu last.
    EXPECT_EQ(el[6 * k + 5], c.nu);
  }
  double *p = nullptr, *vv = nullptr, *a = nullptr;
  // The mask selects outputs: 1 position, 2 velocity, 4 acceleration. A null pointer behind a
  // selected output makes the routine allocate the array.
  QoAsClassicalToCartArray(el, kMu, n, 2 | 4, &p, &vv, &a, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(p, nullptr);  // positions not asked: none handed out
  for (int k = 0; k < 3 * n; ++k) EXPECT_NEAR(vv[k], v[k], 1e-8);
  std::vector<double> mine(3 * n);
  double* held = mine.data();
  // A non-null pointer is taken as the caller's own buffer and filled in place, so it must come
  // back unchanged.
  QoAsClassicalToCartArray(el, kMu, n, 1, &held, nullptr, nullptr, err);
  EXPECT_EQ(held, mine.data());
  for (int k = 0; k < 3 * n; ++k) EXPECT_NEAR(mine[k], r[k], 1e-6);
  QoAsClassicalToCartArray(el, kMu, n, 2, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NULL_OUT));
  QoAsCartToClassicalArray(r.data(), v.data(), kMu, n, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NULL_OUT));
  // Only the arrays allocated by the routines are freed here; held points into a std::vector that
  // frees itself.
  QoMMemFree(el, err);
  QoMMemFree(vv, err);
  QoMMemFree(a, err);
}

}  // namespace
