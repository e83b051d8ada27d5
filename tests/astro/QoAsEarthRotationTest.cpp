// Sidereal angles, obliquity, nutation, precession and the Earth rotations, against
// python3-erfa (tests/data/astro/erfa_earth_rotation.txt, tools/make_erfa_earth_tables.py).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "QoAsBodyTestSupport.h"
#include "QoAsEarthTestSupport.h"
#include "astro/bodies/QoAsBCrdOps.h"
#include "core/QoMMem.h"
#include "math/QoUtVector.h"
#include "support/PyxTestTable.h"
#include "time/QoUtDate.h"

namespace {

// One reference date with its expected values. The angles are in radians, gmst + eqeq is the
// apparent sidereal angle, and P (precession) and M (J2000 to fixed) hold 3 x 3 matrices row by
// row.
struct RotRef {
  double utc, tt, gmst, obl, dpsi, deps, eqeq;
  double P[9], M[9];
};

// The extraction order below is what ties the members to the columns: seven scalars, the nine
// elements of P, then the nine of M. A column added to the table must be read at its own place
// here, or each value after it shifts.
std::vector<RotRef> ReadRotationTable() {
  return pyxtest::TableRows<RotRef>(
      PYX_TEST_DATA_DIR "/astro/erfa_earth_rotation.txt", [](std::istringstream& s, RotRef& r) {
        s >> r.utc >> r.tt >> r.gmst >> r.obl >> r.dpsi >> r.deps >> r.eqeq;
        for (double& v : r.P) s >> v;
        for (double& v : r.M) s >> v;
        return true;
      });
}

// Difference of two angles with whole turns taken out, in -pi .. pi, so values on either side of
// the 0 / 2 pi seam compare as close. For a = 6.28 and b = 0.001 the plain difference is 6.279,
// and this gives about -0.0042.
double AngleDiffAsEarthRotation(double a, double b) { return std::remainder(a - b, 2 * M_PI); }

// Compares element by element and carries on after a miss, so a failure shows the whole pattern of
// wrong elements. A tolerance of 0 asks for equal values, which the cache tests below use.
void ExpectMatNear(const double* a, const double* b, double tol, const std::string& what) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " element " << i;
}

// Angle of a rotation about z, read from its first row (cos a, sin a, 0), in -pi .. pi. The result
// is wrapped, so compare it with an unwrapped sidereal angle through AngleDiffAsEarthRotation.
double ZAngle(const double* m) { return std::atan2(m[1], m[0]); }

using RotationTest = EarthTest;

TEST_F(RotationTest, AnglesAgreeWithErfa) {
  auto rows = ReadRotationTable();
  // Without this, a table that yields no rows would let the loop, and so the test, pass without
  // comparing anything.
  ASSERT_GE(rows.size(), 15u);
  for (const RotRef& r : rows) {
    QoErr err;
    std::string at = " at UTC JD " + std::to_string(r.utc);
    // the angle advances from midnight at the sidereal rate, not the inertial one
    EXPECT_NEAR(AngleDiffAsEarthRotation(QoAsGmst(r.utc, err), r.gmst), 0, 5e-9) << at;
    // Obliquity and nutation take the TT date while the sidereal angles take the UTC date, which
    // is why each row carries both.
    EXPECT_NEAR(QoAsMeanObliquity(r.tt, err), r.obl, 1e-10) << at;
    EXPECT_NEAR(QoAsNutationLongitude(r.tt, 106, err), r.dpsi, 1e-11) << at;
    // A term count outside 1 .. 106 is clamped and reported, so a zero status here shows that 106
    // is accepted as it stands.
    EXPECT_EQ(err, 0u);
    EXPECT_NEAR(QoAsNutationObliquity(r.tt, 106, err), r.deps, 1e-11) << at;
    EXPECT_NEAR(QoAsTrueObliquity(r.tt, 106, err), r.obl + r.deps, 1e-10) << at;
    // the 1994 equation adds two small terms of the node (at most 1.3e-8 rad)
    EXPECT_NEAR(QoAsEquationOfEquinoxes(r.tt, err), r.eqeq, 1.5e-8) << at;
    // Apparent sidereal time is the mean one plus the equation of the equinoxes, so it gets the
    // same allowance for the two node terms as the line above.
    EXPECT_NEAR(AngleDiffAsEarthRotation(QoAsGast(r.utc, err), r.gmst + r.eqeq), 0, 1.5e-8) << at;
  }
}

TEST_F(RotationTest, PrecessionAndJ2000ToFixedAgreeWithErfa) {
  QoErr err;
  // With the default one-hour grid the precession and nutation would belong to a date up to half
  // an hour away, and the tight tolerances on P, dpsi and the obliquity below would not be a fair
  // demand.
  QoAsEarth.nutInterval = 0;  // every date its own grid point
  for (const RotRef& r : ReadRotationTable()) {
    // before 1972 UTC is not the leap-second scale that epoch seconds count
    if (r.utc < 2441317.5) continue;
    std::string at = " at UTC JD " + std::to_string(r.utc);
    double t = EpSec(r.utc);
    double P[9], M[9], NP[9], dpsi, e0, e;
    QoAsPrecessionMtx(t, P, err);
    ExpectMatNear(P, r.P, 1e-11, "precession" + at);
    QoAsEarthInertialToFixedMtx(t, 106, M, &dpsi, &e0, &e, err);
    EXPECT_EQ(err, 0u);
    ExpectMatNear(M, r.M, 1.5e-8, "J2000 to fixed" + at);
    EXPECT_NEAR(dpsi, r.dpsi, 1e-11);
    EXPECT_NEAR(e0, r.obl, 1e-10);
    // without the sidereal angle the rotation is exact to the nutation and precession
    QoAsJ2000ToTrueOfDateMtx(t, 106, NP, nullptr, nullptr, nullptr, err);
    double R[9], expect[9], tmp[9];
    // The reference matrix is M = R NP, with R the turn by the apparent sidereal angle.
    // Multiplying by the transpose of R from the left takes the spin out and leaves NP, the
    // nutation and precession alone.
    QoUtMatRotZ(r.gmst + r.eqeq, R, err);
    QoUtMatTranspose(R, tmp, err);
    QoUtMatMult(tmp, r.M, expect, err);
    ExpectMatNear(NP, expect, 1e-10, "J2000 to true of date" + at);
    double F[9], I[9];
    QoAsEarthFixedToInertialMtx(t, 106, F, nullptr, nullptr, nullptr, err);
    QoUtMatMult(F, M, I, err);
    double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ExpectMatNear(I, id, 1e-14, "transpose" + at);
  }
}

// Angle of the rotation that takes b into a.
double RotationAngle(const double* a, const double* b) {
  QoErr err;
  double bt[9], d[9];
  QoUtMatTranspose(b, bt, err);
  QoUtMatMult(a, bt, d, err);
  // d is a times the transpose of b, and its antisymmetric part is the rotation axis times the
  // sine of the angle. The result is therefore the sine: it equals the angle to first order for
  // the tiny rotations measured here (0.001 gives 0.00099999983), but falls back to 0 near half a
  // turn.
  double x = (d[5] - d[7]) / 2, y = (d[6] - d[2]) / 2, z = (d[1] - d[3]) / 2;
  return std::sqrt(x * x + y * y + z * z);
}

TEST_F(RotationTest, J2000ToFixedOnTheHourGridAgreesWithErfa) {
  QoErr err;
  // The bounds below are worked out for the hour grid, so the default interval is checked first;
  // with another spacing the held nutation would drift by another amount.
  ASSERT_EQ(QoAsEarth.nutInterval, 1.0 / 24);
  int checked = 0;
  for (const RotRef& r : ReadRotationTable()) {
    if (r.utc < 2441317.5) continue;
    std::string at = " at UTC JD " + std::to_string(r.utc);
    double M[9];
    QoAsEarthInertialToFixedMtx(EpSec(r.utc), 106, M, nullptr, nullptr, nullptr, err);
    // ERFA's rotation with the 1980 equation of the equinoxes: the precession and
    // nutation held for up to half an hour account for all of the difference
    double ee80 = std::atan(std::tan(r.dpsi) * std::cos(r.obl + r.deps));
    double R[9], Rt[9], NP[9], ref80[9];
    // ref80 is built in two steps: the reference's own apparent sidereal angle is removed from M,
    // which leaves NP, and then the angle with ee80 in place of eqeq is put back. Only the
    // equation of the equinoxes differs between ref80 and r.M.
    QoUtMatRotZ(r.gmst + r.eqeq, R, err);
    QoUtMatTranspose(R, Rt, err);
    QoUtMatMult(Rt, r.M, NP, err);
    QoUtMatRotZ(r.gmst + ee80, R, err);
    QoUtMatMult(R, NP, ref80, err);
    EXPECT_LT(RotationAngle(M, ref80), 1.5e-8) << at;
    // with gst94, its two node terms (up to 1.3e-8 rad) come on top
    EXPECT_LT(RotationAngle(M, r.M), 2.5e-8) << at;
    ExpectMatNear(M, r.M, 2.5e-8, "hour grid" + at);
    ++checked;
  }
  // Rows before 1972 are skipped, so this makes sure that enough dates were left to compare.
  EXPECT_GT(checked, 10);
}

TEST_F(RotationTest, SiderealAndObliquityEdgeValues) {
  QoErr err;
  // Days from J2000, which falls at noon, to the midnight before it: 2451544.5 - 2451545.0 = -0.5.
  double d0 = -0.5;
  double cubic =
      1.75336855923 + 0.01720279180530707 * d0 + 5.0752e-15 * d0 * d0 - 9.253e-24 * d0 * d0 * d0;
  EXPECT_DOUBLE_EQ(QoAsGmstMidnight(2451544.5, err), std::fmod(cubic, 2 * M_PI));
  // 2451544.9 lies between the midnights 2451544.5 and 2451545.5, so it must give the value of the
  // earlier one.
  EXPECT_DOUBLE_EQ(QoAsGmstMidnight(2451544.9, err), QoAsGmstMidnight(2451544.5, err));
  // A quarter day is 21600 s, which at this rate is 1.5751 rad. Added to about 1.7448 rad at
  // midnight it stays below 2 pi, so the plain difference needs no unwrapping.
  EXPECT_NEAR(QoAsGmst(2451544.75, err) - QoAsGmstMidnight(2451544.5, err),
              0.25 * 86400 * 7.29211585531e-05, 1e-9);
  // At J2000 the time argument is zero and just the constant term of the polynomial is left, hence
  // the exact comparison.
  EXPECT_EQ(QoAsMeanObliquity(2451545.0, err), 0.4090928042);
  // term counts are clamped and reported
  QoAsPosts().clear();
  // Zero terms is below the range: the call still returns a usable value, the one for a single
  // term, and tells of the clamp through the status and a post. The valid call that follows sets
  // the status back to 0.
  double one = QoAsNutationLongitude(2455000.5, 0, err);
  EXPECT_EQ(err, QO_AS_ERR_NUT_TERMS);
  EXPECT_TRUE(Posted(QO_AS_ERR_NUT_TERMS, "QoAsJCrdOps"));
  EXPECT_EQ(one, QoAsNutationLongitude(2455000.5, 1, err));
  EXPECT_EQ(err, 0u);
  double all = QoAsNutationObliquity(2455000.5, 200, err);
  EXPECT_EQ(err, QO_AS_ERR_NUT_TERMS);
  EXPECT_EQ(all, QoAsNutationObliquity(2455000.5, 106, err));
  // the UTC forms use the TT date
  double utc = 2455000.5;
  EXPECT_EQ(QoAsTrueObliquityUtc(utc, err), QoAsTrueObliquity(QoUtDateJDToJED(utc, err), 106, err));
  EXPECT_EQ(QoAsNutationLongitudeUtc(utc, err),
            QoAsNutationLongitude(QoUtDateJDToJED(utc, err), 106, err));
}

// Both nutations in one pass are the two single ones, term counts clamped alike.
TEST_F(RotationTest, NutationAnglesAreTheTwoNutations) {
  for (double jd : {2433282.5, 2451545.0, 2455000.123, 2470000.9}) {
    // The counts cover a value below the range, both of its ends, one inside and one above.
    for (int32_t terms : {0, 1, 17, 106, 200}) {
      QoErr err, e1, e2;
      // 9 is far outside what a nutation angle can be, so an output that was not written would
      // show up.
      double dpsi = 9, deps = 9;
      QoAsNutationAngles(jd, terms, &dpsi, &deps, err);
      EXPECT_EQ(dpsi, QoAsNutationLongitude(jd, terms, e1)) << jd << " " << terms;
      EXPECT_EQ(deps, QoAsNutationObliquity(jd, terms, e2)) << jd << " " << terms;
      EXPECT_EQ(err, e1);
      EXPECT_EQ(err, terms >= 1 && terms <= 106 ? 0u : QO_AS_ERR_NUT_TERMS);
    }
    QoErr err;
    // This equation is the product dpsi cos(true obliquity). The rotation matrices use
    // atan(tan(dpsi) cos(e)) instead, so the two should not be swapped where exact equality is
    // asked for.
    EXPECT_EQ(QoAsEquationOfEquinoxes(jd, err),
              QoAsNutationLongitude(jd, 106, err) * std::cos(QoAsTrueObliquity(jd, 106, err)));
  }
}

TEST_F(RotationTest, StateMovesOnTheGrid) {
  QoAsEarth.nutInterval = 0.0625;  // a binary fraction: half of it is exact
  const double I = QoAsEarth.nutInterval;
  // The return value tells whether the shared grid date moved: 1 when precession and nutation now
  // belong to another grid point, 0 when the held one still serves.
  EXPECT_EQ(QoAsEarthPrecNutUpdate(2451545.0), 1);
  EXPECT_EQ(QoAsEarthPrecNutGridDate(), 2451545.0);
  // Exactly half a step (0.03125 day) from the held grid date is still within its reach; the state
  // moves once the date is further away than that.
  EXPECT_EQ(QoAsEarthPrecNutUpdate(2451545.0 + I / 2), 0);
  // Doubles of this size are about 4.7e-10 day apart, so 1e-9 is roughly two steps past the tie
  // and close to the smallest excess that can be expressed.
  EXPECT_EQ(QoAsEarthPrecNutUpdate(2451545.0 + I / 2 + 1e-9), 1);
  EXPECT_NEAR(QoAsEarthPrecNutGridDate(), 2451545.0 + I, 1e-9);
  // before J2000 halves round away from it too
  EXPECT_EQ(QoAsEarthPrecNutUpdate(2451545.0 - 1.5 * I), 1);
  // The date is 1.5 steps (0.09375 day) before J2000. -1.5 rounds to -2, so the grid date lands
  // 0.125 day before J2000, not 0.0625.
  EXPECT_NEAR(QoAsEarthPrecNutGridDate(), 2451545.0 - 2 * I, 1e-9);
  QoAsEarth.nutInterval = 0;
  EXPECT_EQ(QoAsEarthPrecNutUpdate(2455000.123), 1);
  EXPECT_EQ(QoAsEarthPrecNutGridDate(), 2455000.123);
  // With an interval of 0 a new date moves the state, but asking again for the very same date does
  // not.
  EXPECT_EQ(QoAsEarthPrecNutUpdate(2455000.123), 0);
}

TEST_F(RotationTest, CachedMatricesAndGridSharing) {
  QoErr err;
  double t = EpSec(2458000.3);
  double a[9], b[9], c[9];
  QoAsEarthInertialToFixedMtx(t, 106, a, nullptr, nullptr, nullptr, err);
  double grid = QoAsEarthPrecNutGridDate();
  // 5 ms later the same nine elements come back, while 20 ms later (below) they do not: a kept
  // matrix also answers for times very close to its own. The Earth turns about 3.6e-7 rad in 5 ms,
  // which bounds the error this brings.
  QoAsEarthInertialToFixedMtx(t + 0.005, 106, b, nullptr, nullptr, nullptr, err);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], b[i]);
  QoAsEarthInertialToFixedMtx(t + 0.020, 106, c, nullptr, nullptr, nullptr, err);
  // The grid date has not moved, so whatever differs between a and c must come from the sidereal
  // angle.
  EXPECT_EQ(QoAsEarthPrecNutGridDate(), grid);
  EXPECT_NE(a[0], c[0]);
  // same grid: the two differ by a rotation about z only
  double at[9], d[9];
  QoUtMatTranspose(a, at, err);
  QoUtMatMult(c, at, d, err);
  EXPECT_NEAR(d[2], 0, 1e-15);
  EXPECT_NEAR(d[8], 1, 1e-15);
  // times pass through UTC Julian dates, whose last bit is about 40 microseconds
  EXPECT_NEAR(ZAngle(d), 0.020 * 7.2921151467e-05, 5e-9);
  QoAsEarthInertialToFixedMtx(t, 106, nullptr, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  EXPECT_TRUE(Posted(QO_AS_ERR_NULL_OUT, "QoAsJTfmMtx"));
}

// A rotation kept for a time is given back only while the dates stay as they were: a leap
// second put between the epoch and the time moves its UTC, and the rotation with it.
TEST_F(RotationTest, KeptRotationsFollowTheLeapSeconds) {
  QoErr err;
  // Ten minutes is far beyond the few milliseconds within which a matrix is reused, so the two
  // times need a kept rotation each.
  const double t = EpSec(2458000.3), other = t + 600.0;
  double first[9], again[9], moved[9], fresh[9];
  QoAsEarthInertialToFixedMtx(t, 106, first, nullptr, nullptr, nullptr, err);
  QoAsEarthInertialToFixedMtx(other, 106, again, nullptr, nullptr, nullptr, err);
  QoAsEarthInertialToFixedMtx(t, 106, again, nullptr, nullptr, nullptr,
                              err);  // the time before last
  EXPECT_EQ(std::memcmp(first, again, sizeof first), 0);
  int32_t n = 0;
  double *jd = nullptr, *dat = nullptr;
  QoUtDateGetLeapSecondTable(&n, &jd, &dat, err);
  ASSERT_EQ(err, 0u);
  ASSERT_GE(n, 1);
  // The table comes back in two allocated arrays that the caller frees. The vectors keep its
  // contents, both for building the changed table and for restoring the first one at the end.
  std::vector<double> jds(jd, jd + n), dats(dat, dat + n);
  QoMMemFree(jd, err);
  QoMMemFree(dat, err);
  const uint64_t before = QoUtDateGeneration();
  QoUtDateGetDeltaAT(2458000.0, err);  // a look-up changes nothing
  EXPECT_EQ(QoUtDateGeneration(), before);
  // one second more from ten days before t on (the epoch keeps its own count)
  std::vector<double> jds2 = jds, dats2 = dats;
  jds2.push_back(2457990.5);
  dats2.push_back(dats.back() + 1.0);
  // Asked under the old table, so that rotations for both times are kept at the moment the table
  // changes.
  QoAsEarthInertialToFixedMtx(other, 106, moved, nullptr, nullptr, nullptr, err);
  QoUtDateSetLeapSecondTable(static_cast<int32_t>(jds2.size()), jds2.data(), dats2.data(), err);
  ASSERT_EQ(err, 0u);
  EXPECT_NE(QoUtDateGeneration(), before);
  QoAsEarthInertialToFixedMtx(t, 106, moved, nullptr, nullptr, nullptr, err);
  // One second turns the Earth by 7.3e-5 rad. The bound of 5e-5 lies below that and far above
  // rounding, so a rotation kept from the old table would fail here.
  EXPECT_GT(std::fabs(ZAngle(moved) - ZAngle(first)), 5e-5);  // about one second of turning
  // what the time gives once nothing of it is kept
  QoAsEarthInertialToFixedMtx(t + 5000.0, 106, fresh, nullptr, nullptr, nullptr, err);
  QoAsEarthInertialToFixedMtx(t + 9000.0, 106, fresh, nullptr, nullptr, nullptr, err);
  QoAsEarthInertialToFixedMtx(t, 106, fresh, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(std::memcmp(moved, fresh, sizeof moved), 0);
  // The leap-second table is shared by the whole process, so the first one is put back for the
  // tests that follow.
  QoUtDateSetLeapSecondTable(n, jds.data(), dats.data(), err);
}

// Installs an Earth orientation list of three records 20 days apart from 2457990.5 with a
// displaced pole (x growing from x0, y 2e-6) and a constant UT1-UTC.
void InstallPoleList(double ut1, double x0) {
  QoErr err;
  QoTList* list = QoUtListCreate(nullptr, QoAsEopCompare, QO_LIST_SORTED, err);
  // With x0 = 1e-6 the pole's x is 1e-6, 2e-6 and 3e-6 at 2457990.5, 2458010.5 and 2458030.5.
  // Dates near 2458000, which the tests ask for, fall between the first two records.
  for (int i = 0; i < 3; ++i) {
    auto* e = static_cast<QoTAsEopEntry*>(QoMMemAlloc(1, sizeof(QoTAsEopEntry), err));
    *e = {2457990.5 + 20 * i, x0 * (1 + i), 2e-6, ut1};
    QoUtListAddEntry(e, list, err);
  }
  QoAsEopInstall(list, err);
  QoUtListDelete(list, err);
}

TEST_F(RotationTest, EpochFramesAndPoleWander) {
  QoErr err;
  // The pole must be displaced for this test: with W the identity, M = W off would hold even if
  // the pole were ignored.
  InstallPoleList(0.25, 1e-6);

  double t = EpSec(2458000.4);
  double M[9], off[9], W[9], WM[9], P[9], Pt[9], NP[9], NPt[9], X[9];
  QoAsEarthInertialToFixedMtx(t, 106, M, nullptr, nullptr, nullptr, err);
  QoAsSetEarthPoleWander(0, err);
  QoAsEarthInertialToFixedMtx(t, 106, off, nullptr, nullptr, nullptr, err);
  double u;
  QoAsPolarMotionMtx(QoUtDateEpSecToJED(t, &u, err), W, err);
  EXPECT_NE(W[2], 0.0);
  // The polar motion acts last, on the left of the rotation formed without it, because it moves
  // the axis within the fixed frame.
  QoUtMatMult(W, off, WM, err);
  ExpectMatNear(M, WM, 1e-15, "pole wander");
  QoAsSetEarthPoleWander(1, err);
  QoAsEarthInertialToFixedMtx(t, 106, M, nullptr, nullptr, nullptr, err);

  // with the epoch at the time: mean of date and true of date to fixed
  QoAsPrecessionMtx(t, P, err);
  QoUtMatTranspose(P, Pt, err);
  // With the epoch equal to the time, the frame asked about is the mean frame of date. The
  // transpose of P leads from there back to J2000 and M on to the fixed frame, hence M Pt below.
  QoAsMeanOfEpochToFixedMtx(t, t, 106, X, nullptr, nullptr, err);
  double expect[9];
  QoUtMatMult(M, Pt, expect, err);
  ExpectMatNear(X, expect, 1e-14, "mean of date");
  QoAsJ2000ToTrueOfDateMtx(t, 106, NP, nullptr, nullptr, nullptr, err);
  QoUtMatTranspose(NP, NPt, err);
  QoAsTrueOfEpochToFixedMtx(t, t, 106, X, nullptr, nullptr, err);
  QoUtMatMult(M, NPt, expect, err);
  ExpectMatNear(X, expect, 1e-14, "true of date");

  // an epoch on the grid: J2000 to fixed after the epoch's mean or true frame to J2000
  double epoch = EpSec(2457995.5) + 0.0;
  double ge = QoUtDateEpSecToJED(epoch, nullptr, err);
  // Snaps the epoch's TT date to the hour grid, so that the precession held for the grid point is
  // that of the epoch itself. Here about 6450.5008 days x 24 = 154812.02 rounds to 154812, which
  // is 6450.5 days after J2000.
  double onGrid = std::round((ge - 2451545.0) * 24) / 24 + 2451545.0;
  epoch = QoUtDateJEDToEpSec(onGrid, err);
  double E[9], Et[9];
  QoAsMeanOfEpochToFixedMtx(t, epoch, 106, X, nullptr, nullptr, err);
  QoAsPrecessionMtx(epoch, E, err);
  QoUtMatTranspose(E, Et, err);
  QoAsEarthInertialToFixedMtx(t, 106, M, nullptr, nullptr, nullptr, err);
  QoUtMatMult(M, Et, expect, err);
  ExpectMatNear(X, expect, 1e-12, "mean of epoch");
  // another rotation moves the shared state to a far grid point and a later call there
  // must not reuse the product formed for the old grid point
  double far = t + 40 * 86400.0;
  QoAsEarthInertialToFixedMtx(far, 106, M, nullptr, nullptr, nullptr, err);
  QoAsMeanOfEpochToFixedMtx(far + 1.0, epoch, 106, X, nullptr, nullptr, err);
  QoAsEarthInertialToFixedMtx(far + 1.0, 106, M, nullptr, nullptr, nullptr, err);
  QoUtMatMult(M, Et, expect, err);
  ExpectMatNear(X, expect, 1e-12, "mean of epoch after a move");
  QoAsTrueOfEpochToFixedMtx(t, epoch, 106, X, nullptr, nullptr, err);
  QoAsJ2000ToTrueOfDateMtx(epoch, 106, E, nullptr, nullptr, nullptr, err);
  QoUtMatTranspose(E, Et, err);
  QoAsEarthInertialToFixedMtx(t, 106, M, nullptr, nullptr, nullptr, err);
  QoUtMatMult(M, Et, expect, err);
  ExpectMatNear(X, expect, 1e-12, "true of epoch");
  double back[9];
  QoAsFixedToTrueOfEpochMtx(t, epoch, 106, back, nullptr, nullptr, err);
  QoUtMatTranspose(X, expect, err);
  // The reverse rotation must be the exact transpose, not merely close to it.
  ExpectMatNear(back, expect, 0, "fixed to true of epoch");
}

// Every change of what the rotation is made of reaches a repeated question at the same
// time: the answer equals a fresh computation under the new inputs.
class StaleCacheTest : public BuiltinBodiesTest {
 protected:
  // Drops what the three transform modules keep, so that the next question is computed from the
  // inputs then in force. That result is the yardstick for the answers given while caches were
  // filled.
  static void ForgetCaches() {
    QoAsJTfmMtxResetForTest();
    QoAsBTfmMtxResetForTest();
    QoAsSAOTfmResetForTest();
  }
};

TEST_F(StaleCacheTest, EverySetterReachesARepeatedQuestion) {
  QoErr err;
  const double t = EpSec(2458000.3) + 1020;  // 17 minutes off the hour grid
  const double epoch = EpSec(2457995.5);
  // an EOP file with another UT1-UTC and pole
  char eop[] = "/tmp/pyx_eopXXXXXX";
  // mkstemp overwrites the X characters with the name it chose, so this has to be a writable
  // array. It also opens the file, hence the descriptor used for writing.
  int fd = mkstemp(eop);
  ASSERT_GE(fd, 0);
  const char text[] =
      "3\n57990 0.5 0 0.4 0 -0.3 0\n58010 0.6 0 0.4 0 -0.3 0\n58030 0.7 0 0.4 0 -0.3 0\n";
  ASSERT_EQ(write(fd, text, sizeof text - 1), ssize_t(sizeof text - 1));
  close(fd);

  // A rotation asked with fixed arguments. The name does more than label failures: Change::moves
  // refers to queries by it, so a renamed query must be renamed there too.
  struct Query {
    const char* name;
    std::function<void(double*)> ask;
  };
  const std::vector<Query> queries = {
      {"J2000 to fixed",
       [&](double* m) { QoAsEarthInertialToFixedMtx(t, 106, m, nullptr, nullptr, nullptr, err); }},
      {"mean of epoch",
       [&](double* m) { QoAsMeanOfEpochToFixedMtx(t, epoch, 106, m, nullptr, nullptr, err); }},
      {"true of epoch",
       [&](double* m) { QoAsTrueOfEpochToFixedMtx(t, epoch, 106, m, nullptr, nullptr, err); }},
      {"mean sidereal", [&](double* m) { QoAsMeanSiderealToFixedMtx(t, t - 3e4, m, err); }},
      {"precession",
       [&](double* m) {
         // Earlier calls may have left the shared grid state at another date, so it is brought to
         // t before the matrix is asked for.
         QoAsEarthPrecNutUpdate(QoUtDateEpSecToJED(t, nullptr, err));
         QoAsPrecessionMtx(t, m, err);
       }},
      {"polar motion",
       [&](double* m) {
         double jed = QoUtDateEpSecToJED(t, nullptr, err);
         QoAsEarthPrecNutUpdate(jed);
         QoAsPolarMotionMtx(jed, m, err);
       }},
      {"B1950 to fixed",
       [&](double* m) { QoAsB1950ToFixedMtx(t, 70, m, nullptr, nullptr, nullptr, err); }},
      {"B1950 mean of epoch",
       [&](double* m) { QoAsMeanOfEpochB50ToFixedMtx(t, epoch, 70, m, nullptr, nullptr, err); }},
      {"mean equinox true equator", [&](double* m) { QoAsMeTeToEarthFixedMtx(t, t, m, err); }},
  };
  struct Change {
    const char* name;
    std::function<void()> apply;
    std::vector<std::string> moves;  // the queries whose answer the change moves
  };
  const std::vector<Change> changes = {
      {"pole wander off",
       [&] { QoAsSetEarthPoleWander(0, err); },
       {"J2000 to fixed", "mean of epoch", "true of epoch"}},
      {"EOP file read",
       [&] { QoAsReadEopFile(eop, err); },
       {"J2000 to fixed", "mean of epoch", "true of epoch", "polar motion"}},
      {"EOP list installed",
       [&] { InstallPoleList(0.1, 3e-6); },
       {"J2000 to fixed", "mean of epoch", "true of epoch", "polar motion"}},
      {"EOP list freed",
       [&] { QoAsEopFree(err); },
       {"J2000 to fixed", "mean of epoch", "true of epoch", "polar motion"}},
      {"rotation rate",
       [&] { QoAsSetEarthRotRate(7.2921e-5, err); },
       {"J2000 to fixed", "mean of epoch", "true of epoch", "mean sidereal", "B1950 to fixed",
        "B1950 mean of epoch", "mean equinox true equator"}},
      {"nutation interval",
       [&] { QoAsSetEarthNutInterval(600, err); },
       {"J2000 to fixed", "mean of epoch", "true of epoch", "precession"}},
  };
  for (const Change& c : changes) {
    for (const Query& q : queries) {
      // Each of the 54 pairs of change and query starts from the same Earth and pole list, so a
      // rate, interval or switch set for one pair cannot colour the next.
      ResetBodies();
      ResetAll();
      QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
      InstallPoleList(0.25, 1e-6);
      double before[9], after[9], fresh[9];
      // This first question fills the caches under the old inputs. Without it the later one would
      // be a fresh computation anyway and would prove nothing.
      q.ask(before);
      c.apply();
      q.ask(after);
      ForgetCaches();
      q.ask(fresh);
      std::string what = std::string(q.name) + " after " + c.name;
      ExpectMatNear(after, fresh, 0, what);
      bool moves = std::find(c.moves.begin(), c.moves.end(), q.name) != c.moves.end();
      // Guards the comparison above: if the change had no effect, a stale answer would equal the
      // fresh one unnoticed. Queries that are not listed must still match the fresh result, but
      // are not required to stay as they were.
      if (moves) {
        EXPECT_GT(RotationAngle(fresh, before), 1e-9) << what << " must change";
      }
    }
  }
  std::remove(eop);
}

TEST_F(StaleCacheTest, B1950RotationsFollowTheTermCount) {
  QoErr err;
  double t = EpSec(2458000.25), epoch = EpSec(2457990.5);
  double all[9], few[9], fresh[9];
  QoAsB1950ToFixedMtx(t, 70, all, nullptr, nullptr, nullptr, err);
  // Same time, other term count: the answer kept for 70 terms must not be given back for 1.
  QoAsB1950ToFixedMtx(t, 1, few, nullptr, nullptr, nullptr, err);
  ForgetCaches();
  QoAsB1950ToFixedMtx(t, 1, fresh, nullptr, nullptr, nullptr, err);
  ExpectMatNear(few, fresh, 0, "B1950 to fixed with one term");
  // Shows that the term count makes a visible difference at this date, without which the
  // comparison with the fresh matrix could not detect a reused one.
  EXPECT_GT(RotationAngle(all, few), 1e-7);
  QoAsTrueOfEpochB50ToFixedMtx(t, epoch, 70, all, nullptr, nullptr, err);
  QoAsTrueOfEpochB50ToFixedMtx(t, epoch, 1, few, nullptr, nullptr, err);
  ForgetCaches();
  QoAsTrueOfEpochB50ToFixedMtx(t, epoch, 1, fresh, nullptr, nullptr, err);
  ExpectMatNear(few, fresh, 0, "true of epoch with one term");
}

// A cycle asks at its time and at a probe step after it, object after object: the answer at
// the time before last is the bits a fresh computation gives, also when the epoch, the leap
// seconds or the Earth's orientation moved in between.
TEST_F(StaleCacheTest, AlternatingTimesAnswerAsAFreshComputation) {
  QoErr err;
  const double t = EpSec(2458000.3) + 1020;
  // 0.1 s is longer than the few milliseconds within which a matrix is reused, so the probe needs
  // a rotation of its own beside that of t.
  const double times[2] = {t, t + 0.1};
  auto ask = [&](double at, double* m) {
    QoAsEarthInertialToFixedMtx(at, 106, m, nullptr, nullptr, nullptr, err);
  };
  struct Case {
    const char* name;
    std::function<void()> between;
    bool moves;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, false},
      {"epoch a day later",
       [&] {
         QoTUtDate later{};
         QoUtDateEpSecToCal(86400.5, &later, err);
         // The seconds in times stay the same but now count from an epoch about a day later. Over
         // a day the Earth turns some 0.017 rad more than a full turn, so the rotation changes
         // although the time of day hardly does.
         QoUtDateSetEpoch(&later, err);
       },
       true},
      {"one more leap second",
       [&] {
         int32_t n = 0;
         double *jd = nullptr, *dat = nullptr;
         QoUtDateGetLeapSecondTable(&n, &jd, &dat, err);
         // A failed ASSERT returns from this lambda alone; the loop over the cases goes on.
         ASSERT_GT(n, 0);
         std::vector<double> j(jd, jd + n), d(dat, dat + n);
         QoMMemFree(jd, err);
         QoMMemFree(dat, err);
         // Raising the last offset, rather than adding a record, shifts the UTC of the times after
         // that record by one second.
         d.back() += 1;
         QoUtDateSetLeapSecondTable(n, j.data(), d.data(), err);
       },
       true},
      {"pole wander off", [&] { QoAsSetEarthPoleWander(0, err); }, true},
  };
  for (const Case& c : cases) {
    ResetBodies();
    ResetAll();
    // The cases change the epoch and the leap-second table, so the date state is reset before each
    // case, and once more after the loop for the tests that follow.
    QoUtDateResetForTest();
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    InstallPoleList(0.25, 1e-6);
    double before[2][9], after[2][9], fresh[2][9];
    for (int k = 0; k < 2; ++k) ask(times[k], before[k]);
    c.between();
    for (int k = 0; k < 2; ++k) ask(times[k], after[k]);
    for (int k = 0; k < 2; ++k) {
      // Forgetting before each of the two questions keeps the second from being answered with
      // anything the first one left behind.
      ForgetCaches();
      ask(times[k], fresh[k]);
      const std::string what = std::string(c.name) + (k ? ", probe" : ", time");
      ExpectMatNear(after[k], fresh[k], 0, what);
      // Compares bits in both directions: with nothing changed the fresh result must be the
      // earlier one exactly, and with a changed input it must differ, or the case would test
      // nothing.
      EXPECT_EQ(std::memcmp(fresh[k], before[k], sizeof fresh[k]) != 0, c.moves) << what;
    }
  }
  QoUtDateResetForTest();
}

TEST_F(RotationTest, ConstantAndEclipticMatrices) {
  QoErr err;
  double B[9], Bt[9], Bp[9];
  QoAsB1950ToJ2000Mtx(B, err);
  EXPECT_EQ(B[1], -0.0111814828);
  EXPECT_EQ(B[8], 0.9999881946);
  QoAsJ2000ToB1950Mtx(Bt, err);
  QoUtMatTranspose(B, Bp, err);
  ExpectMatNear(Bt, Bp, 0, "B1950 transpose");
  QoAsB1950ToJ2000Mtx(nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  // TT was 64.184 s ahead of UTC at that date, so this UTC instant is TT 2451545.0 exactly and the
  // mean obliquity is its constant term, 0.4090928042.
  double t = EpSec(2451545.0 - 64.184 / 86400);
  double E[9];
  QoAsMeanEclipticToEquatorMtx(t, E, err);
  // Both frames share the x axis towards the equinox, so the rotation is about x by the obliquity.
  // Going from ecliptic to equator puts the minus sign on element 5; the inverse puts it on
  // element 7.
  EXPECT_NEAR(E[4], std::cos(0.4090928042), 1e-12);
  EXPECT_NEAR(E[5], -std::sin(0.4090928042), 1e-12);
  QoAsMeanEquatorToEclipticMtx(t, E, err);
  EXPECT_NEAR(E[5], std::sin(0.4090928042), 1e-12);
  double jed = QoUtDateEpSecToJED(t, nullptr, err);
  QoAsTrueEquatorToEclipticMtx(t, E, err);
  EXPECT_NEAR(E[5], std::sin(QoAsTrueObliquity(jed, 106, err)), 1e-15);
  QoAsTrueEclipticToEquatorMtx(t, E, err);
  EXPECT_NEAR(E[7], std::sin(QoAsTrueObliquity(jed, 106, err)), 1e-15);
  // mean sidereal rotation: the angle alone, from the reference's midnight
  double S[9];
  double ref = EpSec(2458000.5);
  // The angle is the sidereal time at the reference's midnight plus the elapsed seconds at the
  // sidereal rate: 3600 s adds 0.2625 rad. No equation of the equinoxes enters.
  QoAsMeanSiderealToFixedMtx(ref + 3600, ref, S, err);
  EXPECT_NEAR(AngleDiffAsEarthRotation(ZAngle(S),
                                       QoAsGmstMidnight(2458000.5, err) + 3600 * 7.29211585531e-05),
              0, 5e-9);
  // the equinox rotation
  double Q[9], dpsi, e;
  QoAsTrueOfDateToMeTeMtx(ref, 106, Q, &dpsi, &e, err);
  EXPECT_NEAR(ZAngle(Q), std::atan(std::tan(dpsi) * std::cos(e)), 1e-15);
}

// ---------------------------------------------------------------- B1950 family

TEST_F(RotationTest, B1950AnglesAndSeries) {
  QoErr err;
  double day = 2451000.5;
  double o = QoAsMeanObliquity1950(day + 0.1, err);
  double s = QoAsSidereal1950Midnight(day + 0.1, err);
  for (double f : {0.0, 0.37, 0.999}) {
    // Both quantities are taken at the day's midnight, so any fraction of the same day gives the
    // identical value, here up to 0.999 of a day after 2451000.5.
    EXPECT_EQ(QoAsMeanObliquity1950(day + f, err), o);
    EXPECT_EQ(QoAsSidereal1950Midnight(day + f, err), s);
  }
  // at B1950.0 the arguments are the constant terms
  double b = QO_AS_B1950_JD;
  const double deg = M_PI / 180;
  EXPECT_NEAR(QoAsNutationLongitude1950(b, 1, err),
              -0.004789274 * std::sin(12.11684352 * deg) * deg, 1e-18);
  EXPECT_NEAR(
      QoAsNutationObliquity1950(b, 2, err),
      (0.00255846 * std::cos(12.11684352 * deg) + 0.000153348 * std::cos(200.01154773 * deg)) * deg,
      1e-18);
  QoAsPosts().clear();
  EXPECT_EQ(QoAsNutationLongitude1950(b, 0, err), QoAsNutationLongitude1950(b, 1, err));
  // The 70th term adds nothing to the longitude at this date, so 69 and 70 terms agree exactly.
  // The next line is a different matter: 71 is out of range and is clamped to 70.
  EXPECT_EQ(QoAsNutationLongitude1950(b, 70, err), QoAsNutationLongitude1950(b, 69, err));
  EXPECT_EQ(QoAsNutationLongitude1950(b, 71, err), QoAsNutationLongitude1950(b, 70, err));
  EXPECT_TRUE(Posted(QO_AS_ERR_NUT_TERMS, "QoAsBCrdOps"));
  double tr = QoAsTrueObliquity1950(b, 70, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(tr, QoAsMeanObliquity1950(b, err) + QoAsNutationObliquity1950(b, 70, err));
}

TEST_F(RotationTest, MeanEquinoxSaoAndAlignedFrames) {
  QoErr err;
  double mid = EpSec(2458000.5);
  double M[9];
  // Reference and time are the same midnight, so no seconds have elapsed and the angle is the
  // sidereal time at midnight alone.
  QoAsMeTeToEarthFixedMtx(mid, mid, M, err);
  EXPECT_NEAR(AngleDiffAsEarthRotation(ZAngle(M), QoAsSidereal1950Midnight(2458000.5, err)), 0,
              1e-12);
  QoAsEarthFixedToMeTeMtx(mid + 600, mid, M, err);
  // This is the inverse rotation, so its angle comes out negative and is negated before comparing.
  // The 600 s since the reference midnight add 0.04375 rad.
  EXPECT_NEAR(AngleDiffAsEarthRotation(
                  -ZAngle(M), QoAsSidereal1950Midnight(2458000.5, err) + 600 * 7.2921151467e-05),
              0, 5e-9);
  double a[9], b[9];
  QoAsSaoMtx(mid, a, err);
  QoAsSaoMtx(mid + 86400, b, err);
  // A day turns the frame by 6.3004 rad, which is a full turn and 0.0172 rad more. The two wrapped
  // angles show just the excess, and the helper removes the whole turn.
  EXPECT_NEAR(AngleDiffAsEarthRotation(ZAngle(b) - ZAngle(a), 86400 * 7.2921151467e-05), 0, 1e-9);
  double pos[3] = {7e6, -1e6, 3e5}, f[3], back[3];
  QoAsSaoToFixedPos(pos, mid, f, err);
  QoAsFixedToSaoPos(f, mid, back, err);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], pos[i], 1e-8);
  QoAsSaoToFixedPos(nullptr, mid, f, err);
  // A missing input and a missing output are told apart by their status codes.
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  QoAsFixedToSaoPos(pos, mid, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  EXPECT_TRUE(Posted(QO_AS_ERR_NULL_OUT, "QoAsSAOTfm"));
  QoAsAlignedToFixedMtx(mid, mid, 7.29e-5, M, err);
  double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ExpectMatNear(M, id, 0, "aligned at epoch");
  // 100 s at 1e-3 rad/s is 0.1 rad, negative because this is the way from the fixed frame back to
  // the aligned one.
  QoAsFixedToAlignedMtx(mid + 100, mid, 1e-3, M, err);
  EXPECT_NEAR(ZAngle(M), -0.1, 1e-15);
}

TEST_F(RotationTest, B1950FixedRotation) {
  QoErr err;
  double t = EpSec(2458000.25);
  double M[9], dpsi, e0, e;
  QoAsB1950ToFixedMtx(t, 70, M, &dpsi, &e0, &e, err);
  double n1 = QoAsB1950ToFixedNutTimeForTest();
  EXPECT_EQ(n1, t);
  QoAsB1950ToFixedMtx(t + 1800, 70, M, nullptr, nullptr, nullptr, err);
  // Half an hour on, the nutation held from t is still used, while two hours on (below) it is
  // formed anew. The hold makes M at t + 1800 slightly approximate, so the composition check uses
  // t + 7200, where the nutation is fresh.
  EXPECT_EQ(QoAsB1950ToFixedNutTimeForTest(), n1);
  QoAsB1950ToFixedMtx(t + 7200, 70, M, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(QoAsB1950ToFixedNutTimeForTest(), t + 7200);
  // composed: R3(angle) N P
  double N[9], P[9], NP[9], R[9], expect[9];
  QoAsNutationB50Mtx(t + 7200, 70, N, nullptr, nullptr, nullptr, err);
  QoAsPrecessionB50Mtx(t + 7200, P, err);
  QoUtMatMult(N, P, NP, err);
  double Q[9];
  QoAsB1950ToTrueOfDateMtx(t + 7200, 70, Q, nullptr, nullptr, nullptr, err);
  ExpectMatNear(Q, NP, 1e-15, "B1950 to true of date");
  // The B1950 series are evaluated at the UTC date, not at TT as the J2000 ones are.
  double u = QoUtDateEpSecToJD(t + 7200, err);
  double eqeq = std::atan(std::tan(QoAsNutationLongitude1950(u, 70, err)) *
                          std::cos(QoAsTrueObliquity1950(u, 70, err)));
  // Three parts: the turn since midnight, the equation of the equinoxes and the sidereal angle at
  // midnight. t + 7200 is 2458000.3333, so 72000 s have passed since 2457999.5, which is 5.2503
  // rad.
  double ang = (u - QoUtDateJDToMidnight(u, err)) * 86400 * 7.2921151467e-05 + eqeq +
               QoAsSidereal1950Midnight(u, err);
  QoUtMatRotZ(ang, R, err);
  QoUtMatMult(R, NP, expect, err);
  ExpectMatNear(M, expect, 1e-14, "B1950 to fixed");
  // The B1950 road and the J2000 road to the fixed frame agree to the older theory's
  // accuracy (the FK4 frame, the truncated series).
  double Bt[9], J[9], viaJ[9];
  QoAsJ2000ToB1950Mtx(Bt, err);
  // The B1950 rotation checked above is R N P without polar motion, so the pole is left out of the
  // J2000 road as well before the two are compared.
  QoAsSetEarthPoleWander(0, err);
  QoAsEarthInertialToFixedMtx(t + 7200, 106, J, nullptr, nullptr, nullptr, err);
  double B[9];
  QoAsB1950ToJ2000Mtx(B, err);
  QoUtMatMult(J, B, viaJ, err);
  ExpectMatNear(M, viaJ, 2e-5, "B1950 and J2000 roads");
  // epoch frames with the epoch at the time
  double X[9], Y[9];
  QoAsTrueOfEpochB50ToFixedMtx(t, t, 70, X, nullptr, nullptr, err);
  QoAsMeanOfEpochB50ToFixedMtx(t, t, 70, Y, nullptr, nullptr, err);
  double Nt[9], YN[9];
  QoAsNutationB50Mtx(t, 70, Nt, nullptr, nullptr, nullptr, err);
  QoUtMatTranspose(Nt, N, err);
  // Y leads from the mean frame of date to the fixed one. The transposed nutation first brings
  // true of date to mean of date, so Y times it must be X.
  QoUtMatMult(Y, N, YN, err);
  ExpectMatNear(YN, X, 1e-12, "mean and true of epoch");
  double ep = t - 86400 * 30;
  QoAsMeanOfEpochB50ToFixedMtx(t, ep, 70, X, nullptr, nullptr, err);
  double Pe[9], Pet[9], Fm[9];
  QoAsPrecessionB50Mtx(ep, Pe, err);
  QoUtMatTranspose(Pe, Pet, err);
  QoAsPrecessionB50Mtx(t, P, err);
  // Y P is the rotation from B1950 to fixed at t. Multiplied by the transposed precession of the
  // epoch it starts from the mean frame of 30 days earlier instead.
  QoUtMatMult(Y, P, Fm, err);
  QoUtMatMult(Fm, Pet, expect, err);
  ExpectMatNear(X, expect, 1e-12, "mean of epoch B1950");
  QoAsFixedToB1950Mtx(t, 70, nullptr, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  EXPECT_TRUE(Posted(QO_AS_ERR_NULL_OUT, "QoAsBTfmMtx"));
}

TEST_F(RotationTest, CurrentEarthValues) {
  QoErr err;
  EXPECT_EQ(QoAsGetSpeedOfLight(err), 299792458.0);
  EXPECT_EQ(QoAsEarth.rotRate, 7.2921151467e-05);
  EXPECT_EQ(QoAsEarth.nutInterval, 1.0 / 24);
  EXPECT_EQ(QoAsEarth.applyPoleWander, 1);
  QoAsSetSpeedOfLight(2.0e8, err);
  // Reading the value back shows that the setter reaches what the getter returns, which the
  // default checked above could not show.
  EXPECT_EQ(QoAsGetSpeedOfLight(err), 2.0e8);
  QoAsSetEarthPoleWander(0, err);
  EXPECT_EQ(QoAsEarth.applyPoleWander, 0);
}

}  // namespace
