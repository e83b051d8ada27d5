/*
 * Checks the conversions between the size, shape, anomaly and time quantities of a two-body orbit,
 * along with repeat orbits and latitude crossings. Expected values come from closed forms written
 * out in the tests or from round trips through the inverse conversion; the two complement each
 * other, as a round trip alone can hide matching errors. Failures arrive through the trailing
 * error argument, and many guarded calls still return a defined fallback value, which is checked
 * as well. The tests stand alone except for the equinoctial prograde switch, a global setting that
 * its test puts back to 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "astro/orbits/QoAsOrbitRel.h"

namespace {

// SI units throughout. Altitudes are measured from kRe, so a radius is always kRe plus an
// altitude.
constexpr double kMuAsOrbitRel = 3.986004418e14;
constexpr double kRe = 6378137.0;
constexpr double kPiAsOrbitRel = 3.141592653589793;
constexpr double kTwoPi = 2 * kPiAsOrbitRel;

TEST(OrbitRel, SizeAndShapeRoundTrips) {
  // Starting from a nonzero code shows that a successful call writes 0 rather than leaving the
  // variable alone.
  QoErr err = 7;
  const double ha = 35786000.0, hp = 500000.0;
  // The periapsis radius comes first, despite the order in the function's name. Here e = 35286 /
  // 49042.274, about 0.7195, and the axis is 24521.137 km.
  const double e = QoAsRaRpToEcc(kRe + hp, kRe + ha, err);
  ASSERT_EQ(err, 0u);
  double a = QoAsHaToSma(ha, e, kRe, err);
  EXPECT_NEAR(a, kRe + (ha + hp) / 2, 1e-6);
  EXPECT_NEAR(QoAsSmaToHp(a, e, kRe, err), hp, 1e-6);
  EXPECT_NEAR(QoAsHaToHp(ha, e, kRe, err), hp, 1e-6);
  // Going from periapsis to apoapsis multiplies by (1 + e) / (1 - e), about 6.13 here, and
  // rounding grows with it. The conversions in that direction therefore get 1e-5 m where the
  // opposite ones get 1e-6.
  EXPECT_NEAR(QoAsHpToHa(hp, e, kRe, err), ha, 1e-5);
  EXPECT_NEAR(QoAsRpToRa(kRe + hp, e, err), kRe + ha, 1e-5);
  EXPECT_NEAR(QoAsRaToRp(kRe + ha, e, err), kRe + hp, 1e-6);
  EXPECT_NEAR(QoAsRaToHp(kRe + ha, e, kRe, err), hp, 1e-6);
  EXPECT_NEAR(QoAsRpToHa(kRe + hp, e, kRe, err), ha, 1e-5);
  double n = QoAsSmaToMeanMotion(a, kMuAsOrbitRel, err);
  double T = QoAsSmaToPeriod(a, kMuAsOrbitRel, err);
  EXPECT_NEAR(n * T, kTwoPi, 1e-12);
  EXPECT_NEAR(QoAsMeanMotionToSma(n, kMuAsOrbitRel, err), a, 1e-6);
  EXPECT_NEAR(QoAsPeriodToSma(T, kMuAsOrbitRel, err), a, 1e-6);
  // The mean motion is about 1.644e-4 rad/s, so this absolute tolerance is a relative one of about
  // 6e-15.
  EXPECT_NEAR(QoAsPeriodToMeanMotion(T, err), n, 1e-18);
  EXPECT_NEAR(QoAsMeanMotionToPeriod(n, err), T, 1e-9);
  EXPECT_NEAR(QoAsPeriodToHa(T, e, kRe, kMuAsOrbitRel, err), ha, 1e-5);
  EXPECT_NEAR(QoAsMeanMotionToRp(n, e, kMuAsOrbitRel, err), kRe + hp, 1e-5);
  EXPECT_NEAR(QoAsHpToPeriod(hp, e, kRe, kMuAsOrbitRel, err), T, 1e-9);
  EXPECT_NEAR(QoAsRaToMeanMotion(kRe + ha, e, kMuAsOrbitRel, err), n, 1e-18);
  double b = QoAsSmaToSemiMinor(a, e, err);
  EXPECT_NEAR(b, a * std::sqrt(1 - e * e), 1e-6);
  EXPECT_NEAR(QoAsSemiMinorToSma(b, e, err), a, 1e-6);
  EXPECT_EQ(err, 0u);
}

// Each relation against its closed form, so that a slip in one formula cannot hide
// behind a round trip through its partner.
TEST(OrbitRel, EveryRelationFollowsItsClosedForm) {
  // These sources do not describe one orbit. Each defines its own with e = 0.2: ra gives an axis
  // of about 6982 km, rp about 8473 km, and a is 9000 km. A function that mixes up its source
  // therefore misses its expected value.
  const double e = 0.2, ha = 2.0e6, hp = 4.0e5, ra = kRe + ha, rp = kRe + hp, a = 9.0e6;
  const double n = 1.1e-3, T = 6000.0;
  // The axes implied by n and T, about 6906 km and 7137 km, worked out here without the functions
  // under test.
  const double aN = std::pow(kMuAsOrbitRel / (n * n), 1.0 / 3),
               aT = std::cbrt(T * T * kMuAsOrbitRel / (4 * kPiAsOrbitRel * kPiAsOrbitRel));
  auto nOf = [](double sma) { return std::sqrt(kMuAsOrbitRel / (sma * sma * sma)); };
  auto tOf = [](double sma) { return kTwoPi * std::sqrt(sma * sma * sma / kMuAsOrbitRel); };
  struct Case {
    const char* name;
    double got, want;
  };
  QoErr err = 0, worst = 0;
  // The argument is evaluated before the body runs, so each call's code is looked at right after
  // the call. The failure is kept in worst, as a later successful call could overwrite err with 0.
  auto r = [&](double v) {
    if (err) worst = err;
    return v;
  };
  const Case cases[] = {
      {"HaToRa", r(QoAsHaToRa(ha, kRe, err)), kRe + ha},
      {"HaToHp", r(QoAsHaToHp(ha, e, kRe, err)), (1 - e) * ra / (1 + e) - kRe},
      {"HaToRp", r(QoAsHaToRp(ha, e, kRe, err)), (1 - e) * ra / (1 + e)},
      {"HaToSma", r(QoAsHaToSma(ha, e, kRe, err)), ra / (1 + e)},
      {"HaToMeanMotion", r(QoAsHaToMeanMotion(ha, e, kRe, kMuAsOrbitRel, err)), nOf(ra / (1 + e))},
      {"HaToPeriod", r(QoAsHaToPeriod(ha, e, kRe, kMuAsOrbitRel, err)), tOf(ra / (1 + e))},
      {"RaToHa", r(QoAsRaToHa(ra, kRe, err)), ha},
      {"RaToHp", r(QoAsRaToHp(ra, e, kRe, err)), (1 - e) * ra / (1 + e) - kRe},
      {"RaToRp", r(QoAsRaToRp(ra, e, err)), (1 - e) * ra / (1 + e)},
      {"RaToSma", r(QoAsRaToSma(ra, e, err)), ra / (1 + e)},
      {"RaToMeanMotion", r(QoAsRaToMeanMotion(ra, e, kMuAsOrbitRel, err)), nOf(ra / (1 + e))},
      {"RaToPeriod", r(QoAsRaToPeriod(ra, e, kMuAsOrbitRel, err)), tOf(ra / (1 + e))},
      {"HpToHa", r(QoAsHpToHa(hp, e, kRe, err)), (1 + e) * rp / (1 - e) - kRe},
      {"HpToRa", r(QoAsHpToRa(hp, e, kRe, err)), (1 + e) * rp / (1 - e)},
      {"HpToRp", r(QoAsHpToRp(hp, kRe, err)), rp},
      {"HpToSma", r(QoAsHpToSma(hp, e, kRe, err)), rp / (1 - e)},
      {"HpToMeanMotion", r(QoAsHpToMeanMotion(hp, e, kRe, kMuAsOrbitRel, err)), nOf(rp / (1 - e))},
      {"HpToPeriod", r(QoAsHpToPeriod(hp, e, kRe, kMuAsOrbitRel, err)), tOf(rp / (1 - e))},
      {"RpToHa", r(QoAsRpToHa(rp, e, kRe, err)), (1 + e) * rp / (1 - e) - kRe},
      {"RpToRa", r(QoAsRpToRa(rp, e, err)), (1 + e) * rp / (1 - e)},
      {"RpToHp", r(QoAsRpToHp(rp, kRe, err)), hp},
      {"RpToSma", r(QoAsRpToSma(rp, e, err)), rp / (1 - e)},
      {"RpToMeanMotion", r(QoAsRpToMeanMotion(rp, e, kMuAsOrbitRel, err)), nOf(rp / (1 - e))},
      {"RpToPeriod", r(QoAsRpToPeriod(rp, e, kMuAsOrbitRel, err)), tOf(rp / (1 - e))},
      {"SmaToHa", r(QoAsSmaToHa(a, e, kRe, err)), (1 + e) * a - kRe},
      {"SmaToRa", r(QoAsSmaToRa(a, e, err)), (1 + e) * a},
      {"SmaToHp", r(QoAsSmaToHp(a, e, kRe, err)), (1 - e) * a - kRe},
      {"SmaToRp", r(QoAsSmaToRp(a, e, err)), (1 - e) * a},
      {"MeanMotionToSma", r(QoAsMeanMotionToSma(n, kMuAsOrbitRel, err)), aN},
      {"MeanMotionToHa", r(QoAsMeanMotionToHa(n, e, kRe, kMuAsOrbitRel, err)), (1 + e) * aN - kRe},
      {"MeanMotionToRa", r(QoAsMeanMotionToRa(n, e, kMuAsOrbitRel, err)), (1 + e) * aN},
      {"MeanMotionToHp", r(QoAsMeanMotionToHp(n, e, kRe, kMuAsOrbitRel, err)), (1 - e) * aN - kRe},
      {"MeanMotionToRp", r(QoAsMeanMotionToRp(n, e, kMuAsOrbitRel, err)), (1 - e) * aN},
      {"PeriodToSma", r(QoAsPeriodToSma(T, kMuAsOrbitRel, err)), aT},
      {"PeriodToHa", r(QoAsPeriodToHa(T, e, kRe, kMuAsOrbitRel, err)), (1 + e) * aT - kRe},
      {"PeriodToRa", r(QoAsPeriodToRa(T, e, kMuAsOrbitRel, err)), (1 + e) * aT},
      {"PeriodToHp", r(QoAsPeriodToHp(T, e, kRe, kMuAsOrbitRel, err)), (1 - e) * aT - kRe},
      {"PeriodToRp", r(QoAsPeriodToRp(T, e, kMuAsOrbitRel, err)), (1 - e) * aT},
  };
  EXPECT_EQ(worst, 0u);
  // The expected values run from about 1e-3 rad/s to 1e7 m, so the tolerance is relative. The
  // absolute value is needed because HaToHp and RaToHp expect about -793 km, a periapsis below the
  // surface that is not an error.
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-9 * std::fabs(c.want)) << c.name;

  // the times: M sqrt(a^3 / mu) since periapsis, and past the node the time of nu
  // plus the time of the argument of periapsis taken in [0, 2 pi)
  const double nu = 1.3, w = -0.7, wr = w + kTwoPi;
  const double E = 2 * std::atan(std::sqrt((1 - e) / (1 + e)) * std::tan(nu / 2));
  // Half of wr lies past pi / 2, where the arctangent falls back to the negative branch and gives
  // about -0.579. The added turn brings Ew to about 5.704, in the same revolution as wr.
  const double Ew = 2 * std::atan(std::sqrt((1 - e) / (1 + e)) * std::tan(wr / 2)) + kTwoPi;
  const double s = std::sqrt(a * a * a / kMuAsOrbitRel);
  const double tNu = (E - e * std::sin(E)) * s, tW = (Ew - e * std::sin(Ew)) * s;
  EXPECT_NEAR(QoAsMeanAnomToTimeSincePeriapsis(0.4, a, kMuAsOrbitRel, err), 0.4 * s, 1e-9);
  EXPECT_NEAR(QoAsTimeSincePeriapsis(nu, a, e, kMuAsOrbitRel, err), tNu, 1e-6);
  EXPECT_NEAR(QoAsTimePastAN(nu, w, a, e, kMuAsOrbitRel, err), tNu + tW, 1e-6);
  EXPECT_NEAR(QoAsTimePastANToTimeSincePeriapsis(tNu + tW, w, a, e, kMuAsOrbitRel, err), tNu, 1e-6);
  EXPECT_NEAR(QoAsTimeSincePeriapsisToMeanAnom(100.0, a, kMuAsOrbitRel, err), 100.0 / s, 1e-15);
  EXPECT_EQ(err, 0u);
}

// Each row pairs a rejected input with the exact fallback and the error code it must give. The
// fallbacks differ: a bad radius counts as zero, so an altitude result becomes -kRe, while an
// eccentricity of 1 in HaToSma hands back the apoapsis radius undivided.
TEST(OrbitRel, GuardedInputs) {
  struct Case {
    double got, want;
    QoErr code;
  };
  // One variable per call, so that no call can overwrite the code of another before the loop
  // compares them.
  QoErr e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12;
  // The limits themselves are rejected, as with an altitude of exactly -kRe. The axis of 1e-9 m is
  // positive and still refused, so that guard asks for more than a value above zero.
  const Case cases[] = {
      {QoAsHaToRa(-kRe, kRe, e1), 0.0, QO_ORB_ERR_HA},
      {QoAsHaToHp(-kRe - 1, 0.1, kRe, e2), -kRe, QO_ORB_ERR_HA},
      {QoAsRaToHa(0.0, kRe, e3), -kRe, QO_ORB_ERR_RA},
      {QoAsRpToHp(-1.0, kRe, e4), -kRe, QO_ORB_ERR_RP},
      {QoAsHaToSma(100.0, 1.0, kRe, e5), kRe + 100.0, QO_ORB_ERR_ECC},
      {QoAsSmaToRa(7e6, 1.0, e6), 0.0, QO_ORB_ERR_ECC},
      {QoAsSmaToSemiMinor(-5.0, 0.1, e7), -5.0, QO_ORB_ERR_SMA},
      {QoAsSemiMinorToSma(-3.0, 0.1, e8), -3.0, QO_ORB_ERR_SEMI_MINOR},
      {QoAsMeanMotionToSma(0.0, kMuAsOrbitRel, e9), 0.0, QO_ORB_ERR_MEAN_MOTION},
      {QoAsPeriodToHa(-1.0, 0.1, kRe, kMuAsOrbitRel, e10), 0.0, QO_ORB_ERR_PERIOD},
      {QoAsTimeSincePeriapsisToMeanAnom(10.0, 1e-9, kMuAsOrbitRel, e11), 0.0, QO_ORB_ERR_SMA},
      // mean-motion sources check the source before the eccentricity
      {QoAsMeanMotionToHa(-1.0, 2.0, kRe, kMuAsOrbitRel, e12), 0.0, QO_ORB_ERR_MEAN_MOTION},
  };
  // This copies the codes, so it has to come after the table whose initializers make the calls.
  const QoErr got[] = {e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12};
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
    EXPECT_EQ(got[i], cases[i].code) << "case " << i;
  }
  // semimajor-axis relations accept any eccentricity
  QoErr err;
  EXPECT_GT(QoAsSmaToMeanMotion(7e6, kMuAsOrbitRel, err), 0.0);
  EXPECT_EQ(err, 0u);
  EXPECT_GT(QoAsSmaToPeriod(7e6, kMuAsOrbitRel, err), 0.0);
  EXPECT_EQ(err, 0u);
}

TEST(OrbitRel, LenientAltitudeBelowSurface) {
  QoErr err;
  // A point below the surface is reported, yet the result is still computed from the radius kRe -
  // 1000. Only when the radius itself reaches zero, as in the next call, does the result become 0.
  double n = QoAsHaToMeanMotion(-1000.0, 0.0, kRe, kMuAsOrbitRel, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_HA));
  EXPECT_NEAR(n, std::sqrt(kMuAsOrbitRel / std::pow(kRe - 1000.0, 3)), 1e-15);
  EXPECT_EQ(QoAsHaToMeanMotion(-kRe, 0.0, kRe, kMuAsOrbitRel, err), 0.0);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_HA));
  double T = QoAsHpToPeriod(-10.0, 0.0, kRe, kMuAsOrbitRel, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_HP));
  EXPECT_GT(T, 0.0);
  // err still holds the code of the call before, so the check that follows shows that a valid
  // altitude clears it.
  QoAsHpToPeriod(10.0, 0.0, kRe, kMuAsOrbitRel, err);
  EXPECT_EQ(err, 0u);
}

TEST(OrbitRel, RadiiGivenTheWrongWayRound) {
  QoErr err;
  // The first radius is the periapsis, so this pair is reversed. The code says so, but the
  // eccentricity still comes back positive, 200 / 13800 or about 0.0145.
  double e = QoAsRaRpToEcc(7000e3, 6800e3, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_RP));
  EXPECT_NEAR(e, (7000.0 - 6800.0) / (7000.0 + 6800.0), 1e-15);
  // The periapsis also exceeds the apoapsis here, yet the apoapsis code is expected: the sign of
  // the radius takes precedence over the order of the two.
  QoAsRaRpToEcc(1.0, -1.0, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_RA));
}

TEST(OrbitRel, AnomaliesRoundTripAndKeepRevolutions) {
  for (double e : {0.0, 0.01, 0.3, 0.7, 0.95, 0.999}) {
    // The range covers a little over two turns each way, so an anomaly reduced to a single
    // revolution would fail the round trips.
    for (double M = -13.0; M <= 13.0; M += 0.37) {
      QoErr err;
      double E = QoAsMeanToEccAnom(M, e, err);
      ASSERT_EQ(err, 0u) << e << " " << M;
      EXPECT_NEAR(QoAsEccToMeanAnom(E, e, err), M, 1e-12);
      double nu = QoAsEccToTrueAnom(E, e, err);
      // Near apoapsis an error in the true anomaly grows by up to sqrt((1 + e) / (1 - e)) on the
      // way back, about 45 at e = 0.999. Hence 1e-7 here, against 1e-12 for the forward direction.
      EXPECT_NEAR(QoAsTrueToEccAnom(nu, e, err), E, 1e-7);
      EXPECT_NEAR(QoAsTrueToMeanAnom(nu, e, err), M, 1e-7);
      EXPECT_NEAR(QoAsMeanToTrueAnom(M, e, err), nu, 1e-12);
      // tan(nu/2) = sqrt((1+e)/(1-e)) tan(E/2) on every revolution
      EXPECT_NEAR(std::sin(nu / 2) * std::cos(E / 2) * std::sqrt(1 - e),
                  std::sqrt(1 + e) * std::sin(E / 2) * std::cos(nu / 2), 1e-9);
    }
  }
  QoErr err;
  double nu1 = QoAsEccToTrueAnom(1.0, 0.2, err);
  EXPECT_NEAR(QoAsEccToTrueAnom(kTwoPi + 1.0, 0.2, err), kTwoPi + nu1, 1e-12);
  // At e = 1 the mean anomaly comes back unchanged together with the eccentricity code.
  EXPECT_EQ(QoAsMeanToEccAnom(2.5, 1.0, err), 2.5);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_ECC));
}

TEST(OrbitRel, KeplerSolversStopOnBadInput) {
  QoErr err;
  double nan = std::numeric_limits<double>::quiet_NaN();
  // No iteration can converge on these inputs, so the solver has to give up and report it instead
  // of looping.
  QoAsMeanToEccAnom(nan, 0.5, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NO_CONVERGE));
  QoAsMeanToEccAnom(std::numeric_limits<double>::infinity(), 0.5, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NO_CONVERGE));
  // 0.8 and 0.6 combine to an eccentricity of sqrt(0.64 + 0.36) = 1. The starting longitude is
  // returned unchanged, with the convergence code rather than the eccentricity one.
  EXPECT_EQ(QoAsEquinoctialKepler(1.0, 0.8, 0.6, err), 1.0);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NO_CONVERGE));
  QoAsEquinoctialKepler(nan, 0.1, 0.1, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NO_CONVERGE));
  // a sound equinoctial equation: F + h cos F - k sin F = lambda
  double F = QoAsEquinoctialKepler(2.0, 0.3, -0.4, err);
  EXPECT_EQ(err, 0u);
  // The third argument is -0.4, so the term - k sin F turns into + 0.4 sin F.
  EXPECT_NEAR(F + 0.3 * std::cos(F) + 0.4 * std::sin(F), 2.0, 1e-12);
}

TEST(OrbitRel, TimesSincePeriapsisAndPastNode) {
  const double a = 8000e3, e = 0.2, w = 1.1;
  QoErr err;
  const double n = QoAsSmaToMeanMotion(a, kMuAsOrbitRel, err);
  // 7.5 is more than a full turn, so the times must run past one period, about 7121 s here, and
  // convert back without losing the revolution.
  for (double nu : {0.3, 2.0, 4.0, 7.5}) {
    double tp = QoAsTimeSincePeriapsis(nu, a, e, kMuAsOrbitRel, err);
    EXPECT_NEAR(tp * n, QoAsTrueToMeanAnom(nu, e, err), 1e-12);
    EXPECT_NEAR(QoAsTimeSincePeriapsisToTrueAnom(tp, a, e, kMuAsOrbitRel, err), nu, 1e-9);
    // tan holds seconds since the ascending node, not a tangent. Every conversion below has to
    // agree with it or lead back to the anomaly it came from.
    double tan = QoAsTimePastAN(nu, w, a, e, kMuAsOrbitRel, err);
    EXPECT_NEAR(QoAsTimePastANToTrueAnom(tan, w, a, e, kMuAsOrbitRel, err), nu, 1e-9);
    EXPECT_NEAR(QoAsTimeSincePeriapsisToTimePastAN(tp, w, a, e, kMuAsOrbitRel, err), tan, 1e-9);
    double E = QoAsTrueToEccAnom(nu, e, err);
    EXPECT_NEAR(QoAsEccAnomToTimeSincePeriapsis(E, a, e, kMuAsOrbitRel, err), tp, 1e-9);
    EXPECT_NEAR(QoAsEccAnomToTimePastAN(E, w, a, e, kMuAsOrbitRel, err), tan, 1e-9);
    EXPECT_NEAR(QoAsTimePastANToEccAnom(tan, w, a, e, kMuAsOrbitRel, err), E, 1e-9);
    double M = QoAsTrueToMeanAnom(nu, e, err);
    EXPECT_NEAR(QoAsMeanAnomToTimePastAN(M, w, a, e, kMuAsOrbitRel, err), tan, 1e-9);
    EXPECT_NEAR(QoAsTimePastANToMeanAnom(tan, w, a, e, kMuAsOrbitRel, err), M, 1e-12);
  }
  // at the ascending node (nu = -w) no time has passed since it
  EXPECT_NEAR(QoAsTimePastAN(-w, w, a, e, kMuAsOrbitRel, err), 0.0, 1e-9);
}

TEST(OrbitRel, RepeatOrbit) {
  QoErr err;
  double revs = 14.7;
  const double rate = kTwoPi / 86164.0905;
  double a = QoAsRepeatOrbitSma(3, &revs, rate, kMuAsOrbitRel, err);
  EXPECT_EQ(err, 0u);
  // The result is the whole part of 14.7 plus one third, 43 revolutions in three days. It is not
  // the nearest third, which would be 14.667.
  EXPECT_NEAR(revs, 14.0 + 1.0 / 3, 1e-15);
  EXPECT_NEAR(a, QoAsMeanMotionToSma(rate * revs, kMuAsOrbitRel, err), 1e-9);
  revs = 15.9;
  QoAsRepeatOrbitSma(1, &revs, rate, kMuAsOrbitRel, err);
  // For a one-day repeat the fraction is dropped, not rounded: 15.9 becomes 15.
  EXPECT_EQ(revs, 15.0);
  revs = -1;
  EXPECT_EQ(QoAsRepeatOrbitSma(2, &revs, rate, kMuAsOrbitRel, err), 0.0);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_REVS));
}

// Latitude of the point at true anomaly nu: sin(lat) = sin(i) sin(w + nu).
double LatAt(double nu, double i, double w) { return std::asin(std::sin(i) * std::sin(w + nu)); }

TEST(OrbitRel, LatitudeCrossings) {
  struct Case {
    double lat, e, i, w;
  };
  const Case cases[] = {
      {0.3, 0.1, 0.9, 0.4}, {-0.5, 0.0, 1.2, 2.0}, {0.2, 0.3, 2.5, 5.0}, {0.0, 0.05, 0.5, 1.0}};
  for (const Case& c : cases) {
    // The outputs start at values that a correct answer would replace; a flag left at 9 fails the
    // check for 0.
    double asc = -1, desc = -1;
    int32_t flag = 9;
    QoErr err = 0;
    QoAsLatitudeCrossings(c.lat, c.e, c.i, c.w, &asc, &desc, &flag, err);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(flag, 0);
    // The crossings are true anomalies measured from periapsis, so LatAt adds w again before
    // taking the latitude.
    EXPECT_NEAR(LatAt(asc, c.i, c.w), c.lat, 1e-9);
    EXPECT_NEAR(LatAt(desc, c.i, c.w), c.lat, 1e-9);
    // going up at the ascending crossing, down at the descending one
    EXPECT_GT(LatAt(asc + 1e-4, c.i, c.w), LatAt(asc, c.i, c.w));
    EXPECT_LT(LatAt(desc + 1e-4, c.i, c.w), LatAt(desc, c.i, c.w));
  }
  double asc, desc;
  int32_t flag;
  QoErr err = 0;
  // Latitude 1.0 is beyond the inclination of 0.8 and is never reached. The flag becomes 1 and
  // both outputs give the northernmost point, at an argument of latitude of pi / 2, less w.
  QoAsLatitudeCrossings(1.0, 0.0, 0.8, 0.5, &asc, &desc, &flag, err);
  EXPECT_EQ(flag, 1);
  EXPECT_NEAR(asc, kPiAsOrbitRel / 2 - 0.5, 1e-15);
  EXPECT_EQ(asc, desc);
  // A latitude of exactly -i touches the southernmost point, at an argument of 3 pi / 2.
  QoAsLatitudeCrossings(-0.8, 0.0, 0.8, 0.5, &asc, &desc, &flag, err);
  EXPECT_NEAR(asc, 3 * kPiAsOrbitRel / 2 - 0.5, 1e-15);
  // polar orbit: both crossings depend on the latitude
  QoAsLatitudeCrossings(0.4, 0.0, kPiAsOrbitRel / 2, 0.3, &asc, &desc, &flag, err);
  EXPECT_EQ(err, 0u);
  // The arguments of latitude are 0.4 going up and pi - 0.4 going down. Less w = 0.3 they are 0.1
  // and about 2.44, up to whole turns.
  EXPECT_NEAR(LatAt(asc, kPiAsOrbitRel / 2, 0.3), 0.4, 1e-12);
  EXPECT_NEAR(LatAt(desc, kPiAsOrbitRel / 2, 0.3), 0.4, 1e-12);
  EXPECT_NE(asc, desc);
  err = 0;
  // An inclination of 3.5 is above pi. err is set to 0 first, so the code can only come from this
  // call.
  QoAsLatitudeCrossings(0.1, 0.0, 3.5, 0.0, &asc, &desc, &flag, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_INCL));
  err = 0;
  QoAsLatitudeCrossings(0.1, 0.0, 0.5, 0.0, nullptr, nullptr, &flag, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ORB_ERR_NULL_OUT));
}

TEST(OrbitRel, ProgradeSwitch) {
  EXPECT_EQ(QoAsGetEquinoctialPrograde(), 1);
  // The switch outlives the test, so it is set back to 1 at the end. Otherwise later tests in the
  // same process would run with 0, and the opening check would fail on a repeated run.
  QoAsSetEquinoctialPrograde(0);
  EXPECT_EQ(QoAsGetEquinoctialPrograde(), 0);
  QoAsSetEquinoctialPrograde(1);
}

}  // namespace
