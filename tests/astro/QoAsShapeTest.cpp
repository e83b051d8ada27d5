// Planetodetic conversions of the three shapes against the reference table made
// by tools/gen_shape_reference.py, and the shape functions' edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/bodies/QoAsTriEllps.h"
#include "core/QoMMem.h"
#include "support/PyxTestTable.h"

namespace {

constexpr double kDegAsShape = M_PI / 180;

// OBL rows fill only p[0] and p[1], and the tests read no p[2] from them. The angles in lla are
// stored in radians, although the table gives them in degrees.
struct RowAsShape {
  std::string kind;
  double p[3];    // a f (OBL) or A B C (TRI)
  double lla[3];  // radians, metres
  double xyz[3];
};

std::vector<RowAsShape> LoadTable() {
  return pyxtest::TableRows<RowAsShape>(PYX_TEST_DATA_DIR "/astro/shape_reference.txt",
                                        [](std::istringstream& s, RowAsShape& r) {
                                          s >> r.kind;
                                          // The number of shape columns depends on the kind.
                                          // Reading two where three stand, or the reverse, would
                                          // shift every later column of the row, so a new kind
                                          // with another number of parameters needs its own case
                                          // here.
                                          int np = r.kind == "OBL" ? 2 : 3;
                                          for (int i = 0; i < np; ++i) s >> r.p[i];
                                          for (double& v : r.lla) s >> v;
                                          for (double& v : r.xyz) s >> v;
                                          // Only latitude and longitude are scaled; lla[2] is a
                                          // height and stays in metres.
                                          r.lla[0] *= kDegAsShape, r.lla[1] *= kDegAsShape;
                                          return true;
                                        });
}

// Signed difference of two angles, brought into [-pi, pi]. For 179.9 and -179.9 degrees the plain
// difference is 359.8, while the remainder gives -0.2, so two longitudes on either side of the
// date line count as close.
double AngleDiff(double a, double b) { return std::remainder(a - b, 2 * M_PI); }

// Fixture that owns the bodies its tests create. The central-body state is reset before and after
// each test, and TearDown frees the kept bodies before the second reset.
class Shapes : public ::testing::Test {
 protected:
  void SetUp() override { QoAsCbResetForTest(); }
  void TearDown() override {
    QoErr e;
    for (QoTAsCentBody* b : bodies) QoAsCbFree(b, e);
    QoAsCbResetForTest();
  }
  // Hands the body to the fixture and returns it for direct use. A test that frees such a body
  // itself must also take it off the list, or TearDown would free it a second time.
  QoTAsCentBody* Keep(QoTAsCentBody* b) {
    bodies.push_back(b);
    return b;
  }
  QoTAsCentBody* Obl(double a, double f) {
    QoErr e;
    return Keep(QoAsOblSphCreateBody("Obl", nullptr, 3.986e14, a, f, e));
  }
  QoTAsCentBody* Tri(double A, double B, double C) {
    QoErr e;
    return Keep(QoAsTriEllpsCreateBody("Tri", nullptr, 1e10, A, B, C, e));
  }
  QoTAsCentBody* Sph(double R) {
    QoErr e;
    return Keep(QoAsSphereCreateBody("Sph", nullptr, 1e10, R, e));
  }
  std::vector<QoTAsCentBody*> bodies;
};

// Guards the two comparisons below. With no rows their loops would not run, the worst errors would
// stay 0 and every limit would be met.
TEST_F(Shapes, ReferenceTableIsThere) {
  std::vector<RowAsShape> rows = LoadTable();
  int obl = 0, tri = 0;
  // Anything that is not OBL counts as tri-axial, just as LoadTable reads three parameters for it.
  for (const RowAsShape& r : rows) (r.kind == "OBL" ? obl : tri)++;
  EXPECT_GT(obl, 1000);
  EXPECT_GT(tri, 500);
}

// Collects the worst error over all the rows and compares it once at the end, so a failure shows
// the size of the largest miss and not one message for each row.
TEST_F(Shapes, OblateSpheroidMatchesTheReference) {
  double worstPos = 0, worstLat = 0, worstLon = 0, worstH = 0, worstTrip = 0;
  for (const RowAsShape& r : LoadTable()) {
    if (r.kind != "OBL") continue;
    QoTAsCentBody* cb = Obl(r.p[0], r.p[1]);
    QoErr err;
    double xyz[3], lla[3], back[3];
    QoAsCb1PtLLAToCart(cb, r.lla, nullptr, xyz, nullptr, err);
    ASSERT_EQ(err, 0u);
    // near the centre the point is the difference of two lengths of the radius's size
    double rr = std::max(std::hypot(r.xyz[0], r.xyz[1], r.xyz[2]), std::fabs(r.lla[2]));
    for (int i = 0; i < 3; ++i) worstPos = std::max(worstPos, std::fabs(xyz[i] - r.xyz[i]) / rr);
    QoAsCb1PtCartToLLA(cb, r.xyz, nullptr, lla, nullptr, err);
    ASSERT_EQ(err, 0u) << r.xyz[0] << " " << r.xyz[1] << " " << r.xyz[2];
    // Converts the computed triple back, not the table's, so this checks that the two conversions
    // undo each other whatever the reference says.
    QoAsCb1PtLLAToCart(cb, lla, nullptr, back, nullptr, err);
    for (int i = 0; i < 3; ++i) worstTrip = std::max(worstTrip, std::fabs(back[i] - r.xyz[i]));
    worstLat = std::max(worstLat, std::fabs(lla[0] - r.lla[0]));
    // east-west error in metres: the longitude of points near the axis is only
    // as good as their distance from it
    if (std::fabs(r.lla[0]) < M_PI / 2 - 1e-9)
      worstLon = std::max(worstLon,
                          std::fabs(AngleDiff(lla[1], r.lla[1])) * std::hypot(r.xyz[0], r.xyz[1]));
    worstH = std::max(worstH, std::fabs(lla[2] - r.lla[2]));
    // Each row has its own body, freed at once so that they do not pile up over more than a
    // thousand rows. pop_back removes the right entry only because Obl has just appended it.
    QoAsCbFree(cb, err);
    bodies.pop_back();
  }
  // Relative to rr: for a length of 6.4e6 m the limit is about 1.3e-8 m.
  EXPECT_LT(worstPos, 2e-15);
  EXPECT_LT(worstLat, 1e-14);
  // In metres along the parallel, not in radians. Rows within 1e-9 rad of a pole are left out,
  // since longitude means nothing there.
  EXPECT_LT(worstLon, 1e-7);
  EXPECT_LT(worstH, 1e-7);
  EXPECT_LT(worstTrip, 1e-7);  // metres, Cartesian -> planetodetic -> Cartesian
}

// The same comparison for three different axes. The way to Cartesian is held to 1e-14, but the way
// back gets far wider limits than on the spheroid, because it is a search that stops at a relative
// tolerance.
TEST_F(Shapes, TriaxialEllipsoidMatchesTheReference) {
  double worstPos = 0, worstLat = 0, worstLon = 0, worstH = 0;
  for (const RowAsShape& r : LoadTable()) {
    if (r.kind != "TRI") continue;
    QoTAsCentBody* cb = Tri(r.p[0], r.p[1], r.p[2]);
    QoErr err;
    double xyz[3], lla[3];
    QoAsCb1PtLLAToCart(cb, r.lla, nullptr, xyz, nullptr, err);
    ASSERT_EQ(err, 0u);
    double rr = std::hypot(r.xyz[0], r.xyz[1], r.xyz[2]);
    for (int i = 0; i < 3; ++i) worstPos = std::max(worstPos, std::fabs(xyz[i] - r.xyz[i]) / rr);
    QoAsCb1PtCartToLLA(cb, r.xyz, nullptr, lla, nullptr, err);
    ASSERT_EQ(err, 0u);
    worstLat = std::max(worstLat, std::fabs(lla[0] - r.lla[0]));
    worstLon = std::max(worstLon, std::fabs(AngleDiff(lla[1], r.lla[1])));
    // The height error is taken relative to the distance from the centre, unlike the metres of the
    // spheroid test. At 6.4e6 m the limit of 1e-11 allows 6.4e-5 m. As rr is a divisor, a row must
    // not lie at the centre.
    worstH = std::max(worstH, std::fabs(lla[2] - r.lla[2]) / rr);
    QoAsCbFree(cb, err);
    bodies.pop_back();
  }
  EXPECT_LT(worstPos, 1e-14);
  EXPECT_LT(worstLat, 1e-10);
  EXPECT_LT(worstLon, 1e-10);
  EXPECT_LT(worstH, 1e-11);
}

// Central difference of the planetodetic triple along a trajectory.
void NumericRates(QoTAsCentBody* cb, const double* p, const double* v, double* rates) {
  // One millisecond either way: at 7 km/s the two points are 14 m apart. A longer step would bring
  // in the curvature of the path, a shorter one would let rounding dominate the small difference.
  const double dt = 1e-3;
  double pp[3], pm[3], lp[3], lm[3];
  for (int i = 0; i < 3; ++i) pp[i] = p[i] + dt * v[i], pm[i] = p[i] - dt * v[i];
  QoErr e;
  QoAsCb1PtCartToLLA(cb, pp, nullptr, lp, nullptr, e);
  QoAsCb1PtCartToLLA(cb, pm, nullptr, lm, nullptr, e);
  for (int i = 0; i < 3; ++i) rates[i] = (lp[i] - lm[i]) / (2 * dt);
  // Replaces the plain longitude difference from the loop. If the two points lie on either side of
  // the date line, that difference is near 2 pi, and dividing by 2 ms would give a rate of about
  // 3142 rad/s.
  rates[1] = std::remainder(lp[1] - lm[1], 2 * M_PI) / (2 * dt);
}

// Checks the rates twice: against the numeric differences, and by feeding the triple and its rates
// back to recover the position and velocity started from.
TEST_F(Shapes, RatesAreTheTimeDerivativesBothWays) {
  QoTAsCentBody* bodiesUnderTest[] = {Obl(6378137, 1 / 298.257223563), Sph(6378137),
                                      Tri(6378172, 6378102, 6356752)};
  const double cases[][6] = {
      {4e6, 3e6, 4.2e6, 1200, -3400, 5200},      // LEO, mixed directions
      {-2e6, 5.5e6, -2.5e6, -7000, -1000, 500},  // southern hemisphere
      {6378137, 0, 0, 0, 465, 0},                // on the equator, moving east
      {1e3, 2e3, 6.4e6, 10, -20, 30},            // near the pole
      {4.2e7, 1e6, -3e5, -70, 3070, 10},         // geostationary
  };
  for (QoTAsCentBody* cb : bodiesUnderTest) {
    for (const auto& c : cases) {
      const double* p = c;
      const double* v = c + 3;
      double lla[3], rates[3], num[3];
      QoErr err;
      QoAsCb1PtCartToLLA(cb, p, v, lla, rates, err);
      ASSERT_EQ(err, 0u);
      NumericRates(cb, p, v, num);
      // Latitude and longitude rates in rad/s; at 6.4e6 m the limit corresponds to about 6 mm/s.
      // The height rate is in m/s and so has its own limit below.
      for (int i = 0; i < 2; ++i) EXPECT_NEAR(rates[i], num[i], 1e-9) << cb->Name << " " << i;
      EXPECT_NEAR(rates[2], num[2], 1e-4) << cb->Name;
      // and back: the velocity from the triple and its rates
      double pos[3], vel[3];
      QoAsCb1PtLLAToCart(cb, lla, rates, pos, vel, err);
      ASSERT_EQ(err, 0u);
      // The tri-axial rates are central differences over 2 ms of a search that
      // stops at 1e-11 of the distance, which bounds their accuracy.
      double r = std::hypot(p[0], p[1], p[2]);
      // The search error divided by the 1 ms step. At r = 6.53e6 m this allows about 0.065 m/s, at
      // the geostationary distance about 0.42 m/s; the other two shapes must meet 2 mm/s
      // everywhere.
      double vtol = cb->ShapeCode == QO_AS_SHAPE_TRIAXIAL ? 1e-11 * r / 1e-3 : 2e-3;
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pos[i], p[i], (cb->ShapeCode == QO_AS_SHAPE_TRIAXIAL ? 2e-11 : 1e-12) * r)
            << cb->Name;
        EXPECT_NEAR(vel[i], v[i], vtol) << cb->Name << " " << i;
      }
    }
  }
}

TEST_F(Shapes, OblateEdgeCases) {
  const double a = 6378137, f = 1 / 298.257223563, b = a * (1 - f);
  QoTAsCentBody* cb = Obl(a, f);
  QoErr err;
  double lla[3];
  // On the axis every longitude fits, and the expected answer is 0. The height is counted from the
  // polar radius: 7e6 - 6356752.3, about 643247.7 m.
  double axis[3] = {0, 0, 7e6};
  QoAsCb1PtCartToLLA(cb, axis, nullptr, lla, nullptr, err);
  EXPECT_DOUBLE_EQ(lla[0], M_PI / 2);
  EXPECT_DOUBLE_EQ(lla[1], 0);
  EXPECT_NEAR(lla[2], 7e6 - b, 1e-6);
  // The poles are the surface points nearest the centre, because b is less than a. The tie between
  // them goes to the north, so the latitude is +pi/2 and the height -b.
  double centre[3] = {0, 0, 0};
  QoAsCb1PtCartToLLA(cb, centre, nullptr, lla, nullptr, err);
  EXPECT_DOUBLE_EQ(lla[0], M_PI / 2);
  EXPECT_NEAR(lla[2], -b, 1e-6);
  // Deep inside, near the centre, where several normals meet: the answer is the
  // nearest surface point, and it converts back to the point.
  const double deep[][3] = {
      {1000, 0, 1000}, {3e4, 0, 0}, {0.5, 0.5, -3}, {4e4, 1e3, 5}, {2e5, -3e5, 1e5}};
  for (const auto& d : deep) {
    double back[3], surf[3];
    QoAsCb1PtCartToLLA(cb, d, nullptr, lla, nullptr, err);
    EXPECT_EQ(err, 0u);
    QoAsCb1PtLLAToCart(cb, lla, nullptr, back, nullptr, err);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], d[i], 1e-8) << d[0] << " " << d[2];
    // the nearest surface point lies in the point's meridian plane, on either side
    double best = 1e300;
    for (double side : {0.0, M_PI}) {
      // Scans the whole meridian in steps of 2e-4 rad, about 15700 points a side, as a brute-force
      // answer that does not depend on the Cartesian-to-planetodetic code.
      for (double lat = -M_PI / 2; lat <= M_PI / 2; lat += 2e-4) {
        const double s3[3] = {lat, lla[1] + side, 0};
        QoAsCb1PtLLAToCart(cb, s3, nullptr, surf, nullptr, err);
        best = std::min(best, std::hypot(surf[0] - d[0], surf[1] - d[1], surf[2] - d[2]));
      }
    }
    // -lla[2] is the depth below the surface. No sampled point can be nearer than the true nearest
    // one, so the lower bound leaves room for rounding only; the upper bound allows 0.1 m because
    // the scan may step over the exact minimum.
    EXPECT_GE(best, -lla[2] - 1e-6) << d[0] << " " << d[2];
    EXPECT_LT(best, -lla[2] + 0.1) << d[0] << " " << d[2];
    EXPECT_GE(best, -lla[2] - 1e-6) << d[0] << " " << d[2];
  }

  double surf[3] = {45 * kDegAsShape, 10 * kDegAsShape, 0}, p[3], back[3];
  QoAsCb1PtLLAToCart(cb, surf, nullptr, p, nullptr, err);
  QoAsCb1PtCartToLLA(cb, p, nullptr, lla, nullptr, err);
  EXPECT_NEAR(lla[2], 0, 1e-6);
  QoAsCb1PtLLAToCart(cb, lla, nullptr, back, nullptr, err);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i], 1e-6);

  // At the equator and the poles the surface normal passes through the centre, so planetocentric
  // and planetodetic latitude coincide and both functions must give the same radii.
  EXPECT_DOUBLE_EQ(QoAsCbRadiusCentric(cb, 0, 0, err), a);
  EXPECT_NEAR(QoAsCbRadiusCentric(cb, M_PI / 2, 0, err), b, 1e-6);
  EXPECT_DOUBLE_EQ(QoAsCbRadiusDetic(cb, 0, 0, err), a);
  EXPECT_NEAR(QoAsCbRadiusDetic(cb, M_PI / 2, 0, err), b, 1e-6);

  // The change is an increment in metres, added to both radii, while the stored flattening stays
  // as it was.
  QoAsCbChangeRad(cb, 1000, err);
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(cb->ShapeParams[0], a + 1000);
  EXPECT_DOUBLE_EQ(cb->ShapeParams[1], b + 1000);
  EXPECT_DOUBLE_EQ(cb->ShapeParams[2], f);
  // Taking 1e8 m off would leave negative radii. The call must be refused and the body keep the
  // size it had.
  QoAsCbChangeRad(cb, -1e8, err);
  EXPECT_EQ(err, QO_AS_ERR_REFUSED);
  EXPECT_DOUBLE_EQ(cb->RefDistance, a + 1000);

  // A missing input and a call that asks for no output are told apart: the first lacks the
  // position, the second passes null for both results.
  double none[3];
  QoAsCb1PtCartToLLA(cb, nullptr, nullptr, none, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  QoAsCb1PtCartToLLA(cb, axis, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NOTHING_ASKED);
}

TEST_F(Shapes, ArrayFormsAgreeWithThePointForms) {
  QoTAsCentBody* shapes[] = {Obl(6378137, 1 / 298.257223563), Sph(1737400), Tri(1000, 700, 500)};
  // The same positions serve bodies of very different size: the first lies about 6500 times the
  // long axis away from the smallest one. The third point is on the polar axis, where both forms
  // must pick the same longitude.
  const double pos[] = {4e6, 3e6, 4.2e6, -2e6, 5.5e6, -2.5e6, 0, 0, -6.5e6};
  const double vel[] = {1200, -3400, 5200, -7000, -1000, 500, 30, 40, 50};
  for (QoTAsCentBody* cb : shapes) {
    QoErr err;
    double *lla = nullptr, *rates = nullptr;
    // The fifth argument selects the results: 3 asks for triples and rates, 1 for triples alone
    // and 0 for nothing. The output arrays come from the call and belong to the caller, who frees
    // them with QoMMemFree.
    QoAsCbCartToLLA(cb, pos, vel, 3, 3, &lla, &rates, err);
    ASSERT_EQ(err, 0u) << cb->Name;
    double *cart = nullptr, *cvel = nullptr;
    QoAsCbLLAToCart(cb, lla, rates, 3, 3, &cart, &cvel, err);
    ASSERT_EQ(err, 0u);
    for (int k = 0; k < 3; ++k) {
      double one[3], oneRates[3];
      QoAsCb1PtCartToLLA(cb, pos + 3 * k, vel + 3 * k, one, oneRates, err);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(lla[3 * k + i], one[i], 1e-6) << cb->Name;
        EXPECT_NEAR(rates[3 * k + i], oneRates[i], 1e-9) << cb->Name;
        EXPECT_NEAR(cart[3 * k + i], pos[3 * k + i], 1e-5) << cb->Name;
      }
    }
    double* surf = nullptr;
    QoAsCbCartToLLASurface(cb, pos, 3, &surf, err);
    ASSERT_EQ(err, 0u);
    // The surface form must set the height to exactly zero, hence no tolerance.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(surf[3 * k + 2], 0.0);
    for (double* arr : {lla, rates, cart, cvel, surf}) QoMMemFree(arr, err);

    // Rates are asked for without a velocity to derive them from, which is an error of the input;
    // the next call has its input but nowhere to put the result.
    QoAsCbCartToLLA(cb, pos, nullptr, 3, 2, &lla, &rates, err);
    EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
    QoAsCbCartToLLA(cb, pos, nullptr, 3, 1, nullptr, nullptr, err);
    EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
    // Cleared first, so that the null check after the call shows that nothing was handed out.
    lla = nullptr;
    QoAsCbCartToLLA(cb, pos, nullptr, 3, 0, &lla, nullptr, err);
    EXPECT_EQ(err, QO_AS_ERR_NOTHING_ASKED);
    EXPECT_EQ(lla, nullptr);
  }
}

// The array form converts plain points four at a time: every point, mixed with those near
// the axis or deep inside in any place of a group of four, comes out to the bit as it does
// alone, on a spheroid with its shape from parameters and on one from its radii.
TEST_F(Shapes, ArrayPositionsAreThePointsOneByOneToTheBit) {
  std::vector<double> pos;
  auto add = [&](double x, double y, double z) { pos.insert(pos.end(), {x, y, z}); };
  add(0, 0, 6356752.3);          // north pole
  add(1e-9, -1e-9, -6356752.3);  // south pole, off the axis by less than the limit
  add(6378137, 0, 0);            // equator
  add(0, -6378137, 0);
  add(-6378136.9, 0.1, 0);
  add(42164e3, 1e3, 0);  // geostationary
  add(1e9, -2e9, 3e9);   // far out
  add(-1e12, 1e11, -1e10);
  add(3e6, 2e6, 1e6);     // below the surface
  add(1e3, 2e3, -3e3);    // near the centre
  add(0, 0, 0);           // the centre
  add(6e6, 1e6, -1.5e6);  // just below the surface
  add(0, 1e-3, 7e6);      // near the axis, above the pole
  // A fixed seed makes the points the same on every run, so a failing index can be reproduced.
  uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the top 53 bits, which a double holds exactly; dividing by 2^53 gives a
    // value in [0, 1). The multiplication above wraps modulo 2^64, which is well defined for
    // unsigned integers.
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (int k = 0; k < 400; ++k) {
    const double lat = (next() - 0.5) * M_PI, lon = (next() - 0.5) * 2 * M_PI;
    // Every seventh point lies below the surface, down to 6e6 m; the others reach up to 4e7 m
    // above it.
    const double h = k % 7 == 0 ? -next() * 6e6 : next() * 4e7;
    const double r = 6378137 + h;
    add(r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon), r * std::sin(lat));
    // Also moves all later points on by one place within their groups. It happens for k = 0, 37,
    // ... 370, eleven times, on the north side for even k and the south side for odd k.
    if (k % 37 == 0) add(0, 0, (k % 2 ? -1 : 1) * (6.4e6 + 1e3 * k));  // an axis point among them
  }
  const int32_t n = static_cast<int32_t>(pos.size() / 3);
  QoErr e;
  QoTAsCentBody* radii =
      Keep(QoAsOblSphCreateBody("Radii", nullptr, 3.986e14, 6378137, 1 / 298.257223563, e));
  // With the flag cleared, the shape has to come from RefDistance and MinRadius, set on the next
  // line to the same ellipsoid.
  radii->HasShapeParams = 0;
  radii->RefDistance = 6378137, radii->MinRadius = 6356752.314245;
  for (QoTAsCentBody* cb : {Obl(6378137, 1 / 298.257223563), radii}) {
    // There are 13 + 400 + 11 = 424 points. Without a skip they fill whole groups of four;
    // skipping 1, 2 or 3 leaves a last group of 3, 2 or 1, so incomplete groups are covered as
    // well.
    for (int32_t skip = 0; skip < 4; ++skip) {  // every place of a point in its group
      QoErr err;
      double* lla = nullptr;
      QoAsCbCartToLLA(cb, pos.data() + 3 * skip, nullptr, n - skip, 1, &lla, nullptr, err);
      ASSERT_EQ(err, 0u);
      ASSERT_NE(lla, nullptr);
      for (int32_t k = skip; k < n; ++k) {
        double* one = nullptr;
        // The same array function with a count of one, so grouping is the only difference between
        // the two results.
        QoAsCbCartToLLA(cb, pos.data() + 3 * k, nullptr, 1, 1, &one, nullptr, err);
        ASSERT_NE(one, nullptr);
        // Compares the bytes, because == would accept -0.0 for 0.0 and would reject two identical
        // NaNs.
        EXPECT_EQ(std::memcmp(one, lla + 3 * (k - skip), sizeof(double) * 3), 0)
            << cb->Name << " point " << k << ": " << one[0] << " " << one[1] << " " << one[2]
            << " against " << lla[3 * (k - skip)] << " " << lla[3 * (k - skip) + 1] << " "
            << lla[3 * (k - skip) + 2];
        QoMMemFree(one, err);
      }
      QoMMemFree(lla, err);
    }
  }
}

TEST_F(Shapes, TriaxialEdgeCases) {
  const double A = 6378172, B = 6378102, C = 6356752;
  QoTAsCentBody* cb = Tri(A, B, C);
  QoErr err;
  double lla[3];
  // The centre has a fixed answer here, the end of the A axis at latitude and longitude 0, and it
  // is compared exactly. The spheroid answers with its north pole instead.
  double origin[3] = {0, 0, 0};
  QoAsCb1PtCartToLLA(cb, origin, nullptr, lla, nullptr, err);
  EXPECT_EQ(lla[0], 0);
  EXPECT_EQ(lla[1], 0);
  EXPECT_EQ(lla[2], -A);
  double south[3] = {0, 0, -7e6};
  QoAsCb1PtCartToLLA(cb, south, nullptr, lla, nullptr, err);
  EXPECT_DOUBLE_EQ(lla[0], -M_PI / 2);
  EXPECT_NEAR(lla[2], 7e6 - C, 1e-6);

  double surf[3] = {30 * kDegAsShape, 45 * kDegAsShape, 0}, p[3];
  QoAsCb1PtLLAToCart(cb, surf, nullptr, p, nullptr, err);
  QoAsCb1PtCartToLLA(cb, p, nullptr, lla, nullptr, err);
  EXPECT_NEAR(lla[0], surf[0], 1e-11);
  EXPECT_NEAR(lla[1], surf[1], 1e-11);
  EXPECT_NEAR(lla[2] / std::hypot(p[0], p[1], p[2]), 0, 1e-11);

  // A lies along longitude 0, B along longitude 90 degrees and C along the polar axis.
  EXPECT_NEAR(QoAsCbRadiusCentric(cb, 0, 0, err), A, 1e-6);
  EXPECT_NEAR(QoAsCbRadiusCentric(cb, 0, M_PI / 2, err), B, 1e-6);
  EXPECT_NEAR(QoAsCbRadiusCentric(cb, M_PI / 2, 0, err), C, 1e-6);
  EXPECT_NEAR(QoAsCbRadiusDetic(cb, 0, 0, err), A, 1e-6);
  EXPECT_NEAR(QoAsCbRadiusDetic(cb, M_PI / 2, 0, err), C, 1e-6);

  // moving east across longitude 0
  double pos[3] = {7e6, -1, 1e5}, vel[3] = {0, 7000, 0}, rates[3];
  // The point starts 1 m west of the meridian and crosses it after 1/7000 s, about 0.14 ms, which
  // falls inside the millisecond step of the rate difference. A jump of 2 pi would swamp the true
  // rate of 7000 / 7e6 = 1e-3 rad/s.
  QoAsCb1PtCartToLLA(cb, pos, vel, lla, rates, err);
  EXPECT_GT(rates[1], 0);
  EXPECT_LT(rates[1], 1.1e-3);

  QoAsCbChangeRad(cb, 500, err);
  // The parameters are stored as A, C, B: the polar axis takes the second place, as the polar
  // radius does on the spheroid.
  EXPECT_DOUBLE_EQ(cb->ShapeParams[0], A + 500);
  EXPECT_DOUBLE_EQ(cb->ShapeParams[1], C + 500);
  EXPECT_DOUBLE_EQ(cb->ShapeParams[2], B + 500);
}

TEST_F(Shapes, TriaxialWithTwoEqualAxesIsTheSpheroid) {
  const double a = 3396190, c = 3376200;
  QoTAsCentBody* tri = Tri(a, a, c);
  // Obl takes a flattening, and 1 - c / a gives back the polar radius a (1 - f) = c.
  QoTAsCentBody* obl = Obl(a, 1 - c / a);
  // The first point lies just below the surface, the other two above it.
  const double pts[][3] = {{1e6, 2e6, 2.5e6}, {-3.4e6, 1e5, -4e5}, {2e5, -1e5, 3.9e6}};
  for (const auto& p : pts) {
    double lt[3], lo[3];
    QoErr err;
    QoAsCb1PtCartToLLA(tri, p, nullptr, lt, nullptr, err);
    QoAsCb1PtCartToLLA(obl, p, nullptr, lo, nullptr, err);
    EXPECT_NEAR(lt[0], lo[0], 1e-10);
    EXPECT_NEAR(AngleDiff(lt[1], lo[1]), 0, 1e-12);
    EXPECT_NEAR(lt[2], lo[2], 1e-4);
  }
}

TEST_F(Shapes, SphereAnswersWithItsRadius) {
  const double R = 1737400;
  QoTAsCentBody* cb = Sph(R);
  QoErr err;
  EXPECT_DOUBLE_EQ(QoAsCbRadiusCentric(cb, 0.3, 1, err), R);
  EXPECT_DOUBLE_EQ(QoAsCbRadiusDetic(cb, -1.2, 2, err), R);
  // From the equator to the pole is a quarter of a great circle, about 2.729e6 m.
  EXPECT_NEAR(QoAsCbDistanceCentric(cb, 0, 0, 0, M_PI / 2, err), R * M_PI / 2, 1e-6);
  cb->MaxAltitude = 10;
  QoAsCbChangeRad(cb, 100, err);
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(cb->RefDistance, R + 100);
  EXPECT_DOUBLE_EQ(cb->MinRadius, R + 100);
  // The altitude limit moves with the radius: 10 + 100.
  EXPECT_DOUBLE_EQ(cb->MaxAltitude, 110);
  // This would bring the radius to exactly zero, which is refused like a negative one, and no
  // field may have changed.
  QoAsCbChangeRad(cb, -R - 100, err);
  EXPECT_EQ(err, QO_AS_ERR_REFUSED);
  EXPECT_DOUBLE_EQ(cb->RefDistance, R + 100);
  EXPECT_DOUBLE_EQ(cb->MaxAltitude, 110);
}

TEST_F(Shapes, SphereShadow) {
  const double R = 6378137, rs = 6.957e8, au = 1.496e11;
  QoTAsCentBody* cb = Sph(R);
  const double sun[3] = {au, 0, 0}, C[3] = {0, 0, 0};
  QoErr err;
  // The states are 0 in sunlight, 1 in the umbra, 2 in the penumbra and 3 in the annular zone. The
  // umbra ends at au * R / (rs - R), about 1.38e9 m behind the body, so the point at 2e9 m is past
  // it. Points inside either body give a state and an error together, so the state alone does not
  // tell them from valid ones.
  struct Case {
    double p[3];
    int32_t state;
    QoErr err;
  } cases[] = {
      {{7e6, 0, 0}, 0, 0},                      // sunlit side
      {{-7e6, 0, 0}, 1, 0},                     // behind the Earth
      {{-7e6, R, 0}, 2, 0},                     // on the edge of the shadow
      {{R - 1, 0, 0}, 1, QO_AS_ERR_INSIDE},     // inside the body
      {{-2e9, 0, 0}, 3, 0},                     // beyond the umbra's apex: a ring of Sun
      {{au + 1e6, 0, 0}, 0, QO_AS_ERR_INSIDE},  // inside the Sun
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QoAsCb1PtEclipse(cb, c.p, sun, rs, C, err), c.state) << c.p[0] << " " << c.p[1];
    EXPECT_EQ(err, c.err);
  }
}

TEST_F(Shapes, SphereGrazingAndLineOfSight) {
  const double R = 6378137;
  QoTAsCentBody* cb = Sph(R);
  QoErr err;
  double A[3] = {2 * R, 0, 0}, B[3] = {2 * R, R, 0}, pt[3];
  int32_t flag = 0;
  // The line runs along x = 2R, so its point nearest the centre is A itself, at an altitude of R.
  EXPECT_NEAR(QoAsCbGrazeAlt(cb, A, B, pt, &flag, err), R, 1e-6);
  EXPECT_EQ(flag, 1);
  EXPECT_DOUBLE_EQ(pt[0], 2 * R);
  // Two directions that do not exist have fixed answers: pi when both ends coincide, -pi when
  // looking from the centre.
  EXPECT_EQ(QoAsCbGrazeAng(cb, A, A, err), M_PI);
  double centre[3] = {0, 0, 0};
  EXPECT_EQ(QoAsCbGrazeAng(cb, centre, B, err), -M_PI);
  double onSurface[3] = {R, 0, 0};
  // From a point on the surface the angle never comes out positive, even for the first target,
  // which stands above the local horizontal.
  for (double az = 0; az < 2 * M_PI; az += 0.5) {
    double tgt[3] = {R + 1e6 * std::cos(az), 1e6 * std::sin(az), 3e5};
    EXPECT_LE(QoAsCbGrazeAng(cb, onSurface, tgt, err), 0);
  }
  // above the limb and below it
  double high[3] = {-2 * R, 3 * R, 0}, low[3] = {-2 * R, 0.5 * R, 0};
  // Seen from A at 2R, the limb is asin(1/2) = 30 degrees from the direction of the centre. The
  // first target is atan(3/4) = 36.9 degrees away, the second atan(0.5/4) = 7.1 degrees.
  EXPECT_GT(QoAsCbGrazeAng(cb, A, high, err), 0);
  EXPECT_LT(QoAsCbGrazeAng(cb, A, low, err), 0);

  // on one line with the centre: straight up and down are seen, through the body not
  double radial[3] = {3 * R, 0, 0}, lower[3] = {1.5 * R, 0, 0}, across[3] = {-3 * R, 0, 0};
  // A result of 1 means the line is clear and 0 that the body blocks it, whatever the name
  // suggests.
  EXPECT_EQ(QoAsCbObstruct(cb, A, radial, 0, 0, err), 1);
  EXPECT_EQ(QoAsCbObstruct(cb, radial, A, 0, 0, err), 1);
  EXPECT_EQ(QoAsCbObstruct(cb, A, lower, 0, 0, err), 1);
  EXPECT_EQ(QoAsCbObstruct(cb, A, across, 0, 0, err), 0);
  EXPECT_EQ(QoAsCbObstruct(cb, across, A, 0, 0, err), 0);
  EXPECT_EQ(QoAsCbObstruct(cb, A, high, 0, 0, err), 1);
  EXPECT_EQ(QoAsCbObstruct(cb, A, low, 0, 0, err), 0);
  double behind[3] = {-2 * R, 0.01 * R, 0};
  EXPECT_EQ(QoAsCbObstruct(cb, A, behind, 0, 0, err), 0);
  double beside[3] = {2 * R, 2 * R, 0};
  EXPECT_EQ(QoAsCbObstruct(cb, A, beside, 0, 0, err), 1);
}

TEST_F(Shapes, GenericObstructionAndOblateTests) {
  QoTAsCentBody* cb = Obl(6378137, 1 / 298.257223563);
  QoErr err;
  double A[3] = {1.2e7, 0, 0}, through[3] = {-1.2e7, 1e5, 0}, clear[3] = {0, 1.2e7, 0};
  // The first line passes about 50 km from the centre. The second stays 1.2e7 / sqrt(2) = 8.49e6 m
  // away from it, some 2100 km above the surface.
  EXPECT_EQ(QoAsCbObstruct(cb, A, through, 0, 0, err), 0);
  EXPECT_EQ(QoAsCbObstruct(cb, A, clear, 0, 0, err), 1);
  // the generic test on the same body, through the spheroid's intersection slot
  EXPECT_EQ(QoAs1PtObstruct(cb, A, through, 0, 0, err), 0);
  EXPECT_EQ(QoAs1PtObstruct(cb, A, clear, 0, 0, err), 1);
  // with the background test: a line into space fails the ground test, and a
  // line onto the body fails the space test
  EXPECT_EQ(QoAs1PtObstruct(cb, A, clear, 1, 0, err), 0);
  EXPECT_EQ(QoAs1PtObstruct(cb, A, clear, 1, 1, err), 1);
  EXPECT_EQ(QoAs1PtObstruct(cb, A, through, 1, 1, err), 0);
  // on a unit sphere through the default intersection: B just below the near
  // surface (tn = 0.999) is seen, B beyond the far side (tn = 0.4) is not
  QoTAsCentBody* unit =
      Keep(QoAsCbCreate("Unit", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, err));
  QoAsCbInstallDefaultFuncs(unit, err);
  unit->RefDistance = 1;
  // tn is the fraction of the line from A to B at which it meets the near surface, 2 units from A.
  // For the first target that is 2 / 2.002 = 0.999, for the second 2 / 5 = 0.4.
  double a3[3] = {3, 0, 0}, justBelow[3] = {3 - 2 / 0.999, 0, 0}, farSide[3] = {-2, 0, 0};
  EXPECT_EQ(QoAs1PtObstruct(unit, a3, justBelow, 0, 0, err), 1);
  EXPECT_EQ(QoAs1PtObstruct(unit, a3, farSide, 0, 0, err), 0);

  // No tangent to the surface can be drawn from a point inside it, so an error is expected instead
  // of points.
  double inside[3] = {1e6, 0, 0}, n[3] = {0, 0, 1}, t1[3], t2[3];
  QoAsCbTangent(cb, inside, n, t1, t2, err);
  EXPECT_EQ(err, QO_AS_ERR_NO_TANGENT);

  const double sun[3] = {1.496e11, 0, 0}, C[3] = {0, 0, 0};
  double night[3] = {-7e6, 0, 0}, day[3] = {7e6, 0, 0};
  EXPECT_EQ(QoAsCb1PtEclipse(cb, night, sun, 6.957e8, C, err), 1);
  EXPECT_EQ(QoAsCb1PtEclipse(cb, day, sun, 6.957e8, C, err), 0);

  double pt[3];
  int32_t flag;
  double alt = QoAsCbGrazeAlt(cb, A, through, pt, &flag, err);
  EXPECT_EQ(flag, 1);
  EXPECT_LT(alt, 0);
  alt = QoAsCbGrazeAlt(cb, A, clear, pt, &flag, err);
  EXPECT_EQ(flag, 1);
  EXPECT_NEAR(alt, 1.2e7 / std::sqrt(2.0) - 6378137, 2e3);
}

TEST_F(Shapes, BindersSwitchShapesAndCreatorsCopyTheName) {
  QoErr err;
  char name[16] = "Pluto";
  QoTAsCentBody* cb = Keep(QoAsSphereCreateBody(name, nullptr, 8.7e11, 1188300, err));
  // Overwrites the caller's buffer, so the body still has its name only if the creator made a
  // copy.
  strcpy(name, "Garbage");
  EXPECT_STREQ(cb->Name, "Pluto");
  EXPECT_EQ(cb->FuncTable->slot[6], QoAsCbAnyFn(Sph1PtCartToLLA));
  EXPECT_EQ(cb->FuncTable->slot[29], QoAsCbAnyFn(SphCbChangeRad));
  QoTAsCbAnyFn eph =
      QoAsCbAnyFn(+[](QoTAsCentBody*, double, double*, double*, QoErr& e) { e = 0; });
  // A slot outside the shape's own functions; changing the shape later must leave it alone.
  cb->FuncTable->slot[16] = eph;
  cb->HasShapeParams = 1;
  // The binder is given nothing but the body, so equatorial radius, polar radius and flattening
  // are set before the call.
  cb->ShapeParams[0] = 1188300, cb->ShapeParams[1] = 1180000,
  cb->ShapeParams[2] = 1 - 1180000 / 1188300.0;
  QoAsOblSphBind(cb, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(cb->ShapeCode, QO_AS_SHAPE_OBLATE);
  EXPECT_EQ(cb->FuncTable->slot[6], QoAsCbAnyFn(Obl1PtCartToLLA));
  // A slot the spheroid does not fill must not keep the sphere's function, or it would go on
  // answering for the wrong shape.
  EXPECT_EQ(cb->FuncTable->slot[11], QoAsCbDefaultFuncTable().slot[11]);  // back to the default
  EXPECT_EQ(cb->FuncTable->slot[16], eph);
  EXPECT_NE(QoAsCbFindFunc(27, "OblLclRadC"), nullptr);
  QoAsTriEllpsBind(cb, err);
  EXPECT_EQ(cb->ShapeCode, QO_AS_SHAPE_TRIAXIAL);
  EXPECT_EQ(cb->FuncTable->slot[8], QoAsCbAnyFn(QoAs1PtEclipse));
  EXPECT_EQ(cb->FuncTable->slot[14], QoAsCbDefaultFuncTable().slot[14]);
  EXPECT_EQ(QoAsSphereCreateBody(nullptr, nullptr, 1, 1, err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  EXPECT_EQ(QoAsOblSphCreateBody(nullptr, nullptr, 1, 1, 0, err), nullptr);
  EXPECT_EQ(QoAsTriEllpsCreateBody(nullptr, nullptr, 1, 1, 1, 1, err), nullptr);
}

}  // namespace
