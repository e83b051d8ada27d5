// Lambert's problem: a published worked example, a table from an independent
// universal-variable solver, the closed forms of the minimum-energy and
// minimum-eccentricity arcs, and the degenerate transfers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/geometry/QoAsLambert.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/propagators/QoAsTwoBody.h"
#include "core/QoMMem.h"
#include "support/PyxTestTable.h"

namespace {

// SI units throughout: metres, seconds and m^3/s^2. The worked example passes its own 398600e9,
// the printed km value scaled by 1e9, so its printed digits stay comparable.
constexpr double kMu = 3.986004418e14;
constexpr double kPiAsLambert = 3.14159265358979323846;

double Norm(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Where the two-body propagation of (r1, v1) is after t seconds.
void Fly(const double* r1, const double* v1, double t, double mu, double* r) {
  QoErr err;
  double* pos = nullptr;
  const double times[1] = {t};
  // One time is asked for, counted from an epoch of 0; only the position array is requested. The
  // propagator allocates it, so it is released below with QoMMemFree.
  QoAsTwoBodyProp(r1, v1, 0.0, times, 1, mu, &pos, nullptr, nullptr, err);
  // A gtest ASSERT needs a function returning void, which is why the position goes out through r.
  ASSERT_EQ(err, 0u);
  for (int k = 0; k < 3; ++k) r[k] = pos[k];
  QoMMemFree(pos, err);
}

TEST(Lambert, CurtisExample52AsPrinted) {
  // r1, r2 in km, 3600 s, mu = 398600 km^3/s^2; v1 printed to four decimals (km/s)
  const double r1[3] = {5000e3, 10000e3, 2100e3}, r2[3] = {-14600e3, 2500e3, 7000e3};
  double t = 3600.0, v[3];
  QoErr err;
  const int32_t passes = QoAsLambert(r1, r2, 398600e9, 0, 0, &t, v, err);
  ASSERT_EQ(err, 0u);
  EXPECT_GT(passes, 0);
  EXPECT_LE(passes, 20);
  const double printed[3] = {-5.9925, 1.9254, 3.2456};
  // Rounding to four decimals alone can shift a printed value by 0.5e-4 km/s, so the tolerance
  // sits just above that.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k] / 1000.0, printed[k], 0.6e-4);
  EXPECT_EQ(t, 3600.0);  // a given time is only read
}

TEST(Lambert, MatchesUniversalVariableTable) {
  const auto lines = pyxtest::TableLines(PYX_TEST_DATA_DIR "/geom/lambert_reference.txt");
  ASSERT_FALSE(lines.empty());
  int rows = 0;
  for (const std::string& line : lines) {
    std::istringstream is(line);
    double r1[3], r2[3], t, mu, ref[3];
    is >> r1[0] >> r1[1] >> r1[2] >> r2[0] >> r2[1] >> r2[2] >> t >> mu >> ref[0] >> ref[1] >>
        ref[2];
    // A stream that fails once stays failed, so this single check covers all eleven numbers of the
    // row.
    ASSERT_FALSE(is.fail()) << line;
    // The solver takes the time by pointer; a copy keeps the table's t for the flight check below.
    double v[3], tt = t;
    QoErr err;
    QoAsLambert(r1, r2, mu, 0, 0, &tt, v, err);
    ASSERT_EQ(err, 0u) << "row " << rows;
    const double d[3] = {v[0] - ref[0], v[1] - ref[1], v[2] - ref[2]};
    EXPECT_LT(Norm(d) / Norm(ref), 1e-8) << "row " << rows;
    // and the arc really reaches r2 in the time
    double r[3];
    Fly(r1, v, t, mu, r);
    const double m[3] = {r[0] - r2[0], r[1] - r2[1], r[2] - r2[2]};
    EXPECT_LT(Norm(m) / Norm(r2), 1e-8) << "row " << rows;
    ++rows;
  }
  // Without the count, a shortened table would still pass.
  EXPECT_EQ(rows, 24);
}

TEST(Lambert, QuarterCircleInTheCircularTimeGivesTheCircularVelocity) {
  const double R = 7.0e6;
  const double r1[3] = {R, 0, 0}, r2[3] = {0, R, 0};
  const double vc = std::sqrt(kMu / R);
  // A quarter of the period 2*pi*R/vc. With R = 7e6 m, vc is about 7546 m/s and t about 1457 s.
  double t = 0.5 * kPiAsLambert * R / vc, v[3];
  QoErr err;
  QoAsLambert(r1, r2, kMu, 0, 0, &t, v, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(v[0], 0.0, 1e-6 * vc);
  EXPECT_NEAR(v[1], vc, 1e-9 * vc);
  EXPECT_NEAR(v[2], 0.0, 1e-9 * vc);
}

struct ClosedFormCase {
  const char* name;
  double r1[3], r2[3];
};

class LambertClosedForms : public ::testing::TestWithParam<ClosedFormCase> {};

TEST_P(LambertClosedForms, MinimumEnergyAndEccentricityArcs) {
  const ClosedFormCase& c = GetParam();
  const double m1 = Norm(c.r1), m2 = Norm(c.r2);
  const double d[3] = {c.r2[0] - c.r1[0], c.r2[1] - c.r1[1], c.r2[2] - c.r1[2]};
  // s is half the perimeter of the triangle formed by both radii and the chord.
  const double chord = Norm(d), s = 0.5 * (m1 + m2 + chord);
  QoErr err;
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    // In modes 1 and 2 the time is an output. The impossible -1 would show up in the flight check
    // if it were not overwritten.
    double t = -1.0, v[3];
    // The closed forms report one pass, not an iteration count.
    EXPECT_EQ(QoAsLambert(c.r1, c.r2, kMu, mode, 0, &t, v, err), 1);
    ASSERT_EQ(err, 0u);
    QoTAsClassical el;
    QoAsCartToClassical(c.r1, v, kMu, &el, err);
    ASSERT_EQ(err, 0u);
    // Perigee radius is a(1 - e), solved here for a; this holds because these arcs are ellipses.
    const double a = el.rp / (1.0 - el.e);
    if (mode == 1) {
      // For EqualRadii the chord is about 9.90e6 m and s about 11.95e6 m, giving a = 5.97e6 m,
      // less than either radius.
      EXPECT_NEAR(a, 0.5 * s, 1e-9 * s);
    } else {
      EXPECT_NEAR(a, 0.5 * (m1 + m2), 1e-9 * s);
      // For Raising the radii are 6.7e6 and about 25.18e6 m and the chord about 30.77e6 m, so e is
      // about 0.60. Lowering has m2 < m1, hence the fabs.
      EXPECT_NEAR(el.e, std::fabs(m2 - m1) / chord, 1e-9);
    }
    // the time written out is the time of flight along that arc
    double r[3];
    Fly(c.r1, v, t, kMu, r);
    const double miss[3] = {r[0] - c.r2[0], r[1] - c.r2[1], r[2] - c.r2[2]};
    EXPECT_LT(Norm(miss), 1e-6 * m2);
  }
}

// The last argument turns each case's name into a test name suffix, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Geometries, LambertClosedForms,
    ::testing::Values(ClosedFormCase{"EqualRadii", {7e6, 0, 0}, {0, 0, 7e6}},
                      ClosedFormCase{"Raising", {6.7e6, 0, 0}, {-2e7, 1.5e7, 3e6}},
                      ClosedFormCase{"Lowering", {1e7, 2e6, -3e6}, {-1e6, 7e6, 1e6}},
                      ClosedFormCase{"Narrow", {7e6, 0, 0}, {6.9e6, 1.2e6, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lambert, MinimumEccentricityBetweenEqualRadiiIsTheCircle) {
  // 0.6 and 0.8 keep r2 at length R and at right angles to r1, so the expected time is a quarter
  // period.
  const double R = 8e6, r1[3] = {R, 0, 0}, r2[3] = {0, R * 0.6, R * 0.8};
  double t, v[3];
  QoErr err;
  QoAsLambert(r1, r2, kMu, 2, 0, &t, v, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(Norm(v), std::sqrt(kMu / R), 1e-9 * Norm(v));
  EXPECT_NEAR(t, 0.5 * kPiAsLambert * std::sqrt(R * R * R / kMu), 1e-9 * t);
}

TEST(Lambert, MinimumEnergyLongWayIsThePeriodRemainderReversed) {
  const double r1[3] = {7e6, 0, 0}, r2[3] = {0, 7e6, 0};
  double tShort, tLong, vShort[3], vLong[3];
  QoErr err;
  QoAsLambert(r1, r2, kMu, 1, 0, &tShort, vShort, err);
  ASSERT_EQ(err, 0u);
  // The fifth argument, 1 instead of 0, selects the long way round.
  QoAsLambert(r1, r2, kMu, 1, 1, &tLong, vLong, err);
  ASSERT_EQ(err, 0u);
  // symmetric in the ends
  double tBack, vBack[3];
  QoAsLambert(r2, r1, kMu, 1, 0, &tBack, vBack, err);
  EXPECT_NEAR(tBack, tShort, 1e-9 * tShort);
  // Half the semi-perimeter, about 5.97e6 m. Both ways share this ellipse, so their times add up
  // to one period, about 4596 s.
  const double chord = std::sqrt(2.0) * 7e6, a = 0.5 * (14e6 + chord) / 2.0;
  EXPECT_NEAR(tShort + tLong, 2 * kPiAsLambert * std::sqrt(a * a * a / kMu), 1e-6);
  // Going the other way round the same ellipse from the same point just reverses the starting
  // velocity.
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(vLong[k], -vShort[k]);
}

TEST(Lambert, DegenerateTransfersReportAndLeaveTheVelocity) {
  const double r1[3] = {7e6, 0, 0};
  // Both targets lie on the line of r1, at 180 and 0 degrees, so the two vectors span no plane,
  // whatever the mode.
  const double opposite[3] = {-9e6, 0, 0}, ahead[3] = {9e6, 0, 0};
  for (const double* r2 : {opposite, ahead}) {
    for (int mode : {0, 1, 2}) {
      // The marker values 1, 2, 3 show that a refused transfer writes no velocity.
      double t = 3000.0, v[3] = {1, 2, 3};
      QoErr err;
      EXPECT_EQ(QoAsLambert(r1, r2, kMu, mode, 0, &t, v, err), 0);
      EXPECT_EQ(err, QO_AS_ERR_LAMBERT_PLANE) << mode;
      EXPECT_EQ(v[0], 1.0);
      EXPECT_EQ(v[1], 2.0);
      EXPECT_EQ(v[2], 3.0);
    }
  }
}

TEST(Lambert, AnUnsettledIterationIsReported) {
  // an absurdly long flight still creeps after 20 passes of the substitution
  const double r1[3] = {7e6, 0, 0};
  const double r2[3] = {7e9 * std::cos(0.5), 7e9 * std::sin(0.5), 0};
  double t = 1e18, v[3] = {0, 0, 0};
  QoErr err;
  // The return is 0 although passes were made, so err is what tells this case from a refused
  // transfer.
  EXPECT_EQ(QoAsLambert(r1, r2, kMu, 0, 0, &t, v, err), 0);
  EXPECT_EQ(err, QO_AS_ERR_ITER_LIMIT);
  EXPECT_GT(Norm(v), 0.0);  // the last pass's arc is still there to look at
}

TEST(Lambert, MissingOutputsAndInputs) {
  const double r1[3] = {7e6, 0, 0}, r2[3] = {0, 7e6, 0};
  double t = 1000.0, v[3];
  QoErr err;
  EXPECT_EQ(QoAsLambert(r1, r2, kMu, 0, 0, &t, nullptr, err), 0);
  EXPECT_EQ(err, QO_AS_ERR_GEOM_NULL_OUT);
  // Mode 1 writes the time, so a null time pointer counts as a missing output.
  EXPECT_EQ(QoAsLambert(r1, r2, kMu, 1, 0, nullptr, v, err), 0);
  EXPECT_EQ(err, QO_AS_ERR_GEOM_NULL_OUT);
  t = 0.0;  // no arc takes no time
  EXPECT_EQ(QoAsLambert(r1, r2, kMu, 0, 0, &t, v, err), 0);
  EXPECT_EQ(err, 1000u);
}

TEST(Lambert, ContinuedFractionsConvergeToTheirDeepValues) {
  QoErr err;
  EXPECT_DOUBLE_EQ(QoAsLambertXi(0.0, err), 5.0);
  EXPECT_DOUBLE_EQ(QoAsLambertK(0.0, err), 1.0 / 3.0);
  for (double x : {-0.5, 0.01, 0.3, 1.0, 4.0, 20.0}) {
    // The 60-level evaluation serves as the reference for the depth the plain function uses, for
    // arguments of both signs.
    EXPECT_NEAR(QoAsLambertXi(x, err), QoAsLambertXiN(x, 60, err), 1e-9) << x;
    EXPECT_EQ(err, 0u);
  }
  for (double u : {-0.1, 0.05, 0.2, 0.45}) {
    EXPECT_NEAR(QoAsLambertK(u, err), QoAsLambertKN(u, 60, err), 1e-9) << u;
  }
  // one level less than needed is visibly off for a large argument
  EXPECT_GT(std::fabs(QoAsLambertXiN(4.0, 1, err) - QoAsLambertXi(4.0, err)), 1e-6);
}

}  // namespace
