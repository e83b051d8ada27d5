// Planets: the built-in elements and the ephemeris file against an independent ephemeris,
// apparent places with light time, the access state tables, and dates the file lacks.
#include <cmath>
#include <cstring>

#include "PlanetTestTree.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "support/PyxTestEphemeris.h"
#include "time/QoUtInterval.h"

namespace {

using pltest::kPlSlot;

double Norm(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
// The cosine of two nearly parallel vectors can round to just above 1, such as 1.0000000000000002,
// for which acos gives NaN; fmin holds it at 1. Both vectors must have a length other than zero.
double Angle(const double* a, const double* b) {
  double d = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (Norm(a) * Norm(b));
  return std::acos(std::fmin(1.0, d));
}

// The list is created with QoUtIntervalFree, so deleting it with QoUtListDelete frees the
// intervals too. The caller has to do that.
QoTList* Intervals(std::initializer_list<std::pair<double, double>> ivs) {
  QoErr e;
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  for (auto [a, b] : ivs) {
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    iv->start = a, iv->stop = b;
    QoUtListAddEntry(iv, l, e);
  }
  return l;
}

// Checks planet states in two ways: by calling the state functions on a QoTPlanet built on the
// stack, and by sending messages to a planet made in the tree. The stack planets need just a
// source and a body number, and for mean elements the set from QoPlBuildAnalyticEphem, which the
// test frees itself.
class PlanetTest : public pltest::PlanetTree {};

TEST_F(PlanetTest, BodiesWithoutElementsGetNone) {
  // Number 2 is the Earth's place in the name tables below and 10 is the Sun; the others try both
  // ends of the range.
  for (int32_t n : {2, 9, 10, 11, -1, 15}) {
    QoErr err = 0;
    EXPECT_EQ(QoPlBuildAnalyticEphem(n, err), nullptr) << n;
    EXPECT_EQ(err, QO_PL_ERR_NULL) << n;
  }
  QoErr err;
  QoTPlAnalyticEphem* mars = QoPlBuildAnalyticEphem(3, err);
  ASSERT_NE(mars, nullptr);
  EXPECT_EQ(mars->coordSys, 8);
  EXPECT_EQ(mars->epoch, 2451545.0);
  // The semi-major axis is given in AU and kept in metres: 1.52366231 AU is about 2.27937e11 m.
  EXPECT_DOUBLE_EQ(mars->elements->a, 1.52366231 * 1.4959787e11);
  // The rate is given in arcseconds a century and kept in radians a day. The factor is one
  // arcsecond in radians divided by 36525 days, so the result is about 0.0091461 rad a day, one
  // turn in 687 days.
  EXPECT_DOUBLE_EQ(mars->elements->meanLonRate, 68905103.78 * 1.3273475184381382e-10);
  QoPlFreeAnalyticEphem(mars);
}

// The built-in mean elements against the independent planetary theory: the elements are
// good to a few arcminutes over these decades (Saturn's to some 11', the mean elements
// leaving out its long exchange with Jupiter); an error of frame, unit or rate is far larger.
TEST_F(PlanetTest, MeanElementsFollowTheIndependentTheory) {
  // A name's index is its body number, so the empty entry must stay to keep Mars at 3.
  const char* names[] = {"Mercury", "Venus", "", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune"};
  QoTAsCentBody* sun = Body("Sun");
  ASSERT_NE(sun, nullptr);
  int checked = 0;
  for (const auto& row : Reference("helio")) {
    // Starts at -1 so that a name missing from the table stops the test instead of passing as
    // Mercury.
    int32_t n = -1;
    for (int k = 0; k < 8; ++k)
      if (row[1] == names[k]) n = k;
    ASSERT_GE(n, 0);
    QoTPlanet pl{};
    pl.source = QO_PL_SRC_ANALYTIC;
    pl.jplNumber = n;
    QoErr err;
    pl.analytic = QoPlBuildAnalyticEphem(n, err);
    const double ref[3] = {std::stod(row[3]), std::stod(row[4]), std::stod(row[5])};
    double p[3];
    QoPlRelativeState(sun, &pl, Sec(std::stod(row[2])), p, nullptr, err);
    EXPECT_EQ(err, 0u);
    // A quarter of a degree is 15', which leaves room above the 11' that Saturn's mean elements
    // may be off.
    EXPECT_LT(Angle(p, ref), 0.25 * 0.017453292519943295) << row[1] << " " << row[2];
    EXPECT_NEAR(Norm(p) / Norm(ref), 1.0, 2e-3) << row[1] << " " << row[2];
    QoPlFreeAnalyticEphem(pl.analytic);
    ++checked;
  }
  // Without this count, a reference table that came back empty would let the test pass with
  // nothing compared.
  EXPECT_EQ(checked, 28);
}

// The ephemeris file's planets against the same theory, which is good to about 20" for the
// inner planets and 90" (and 2e-4 in distance) for the outer ones.
TEST_F(PlanetTest, EphemerisFilePlanetsFollowTheIndependentTheory) {
  PYX_NEED_PLANET_EPHEMERIS();
  ASSERT_TRUE(HaveEphemeris()) << "the planetary ephemeris file " << pyxtest::PlanetEphemerisFile()
                               << " is there but the bodies could not read it";
  const char* names[] = {"Mercury", "Venus", "", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune"};
  QoTAsCentBody* sun = Body("Sun");
  for (const auto& row : Reference("helio")) {
    int32_t n = 0;
    for (int k = 0; k < 8; ++k)
      if (row[1] == names[k]) n = k;
    // No element set is needed: with the JPL source the state is found from the body number.
    QoTPlanet pl{};
    pl.source = QO_PL_SRC_JPL;
    pl.jplNumber = n;
    const double ref[3] = {std::stod(row[3]), std::stod(row[4]), std::stod(row[5])};
    double p[3];
    QoErr err;
    QoPlRelativeState(sun, &pl, Sec(std::stod(row[2])), p, nullptr, err);
    EXPECT_EQ(err, 0u);
    // 100" is about 4.8e-4 rad, a little above the 90" the theory may be off for the outer
    // planets.
    EXPECT_LT(Angle(p, ref), 100.0 * 4.8481368110953e-6) << row[1] << " " << row[2];
    EXPECT_NEAR(Norm(p) / Norm(ref), 1.0, 2e-4) << row[1] << " " << row[2];
  }
}

// The Sun seen from the Earth: the light time moves it by the Earth's motion over about
// 499 s (some 15000 km); the independent Earth ephemeris is good to a few km.
TEST_F(PlanetTest, ApparentSunLagsByLightTimeAndAberration) {
  PYX_NEED_PLANET_EPHEMERIS();
  ASSERT_TRUE(HaveEphemeris()) << "the planetary ephemeris file " << pyxtest::PlanetEphemerisFile()
                               << " is there but the bodies could not read it";
  QoTPlanet pl{};
  pl.source = QO_PL_SRC_ANALYTIC;
  // The Sun has no built-in elements, so analytic stays null, and the state must still come
  // without an error.
  pl.jplNumber = 10;
  QoTAsCentBody* earth = Body("Earth");
  for (const auto& row : Reference("sun")) {
    const double t = Sec(std::stod(row[1]));
    const double ref[3] = {std::stod(row[2]), std::stod(row[3]), std::stod(row[4])};
    double app[3], geo[3], v[3];
    QoErr err;
    // The return value is the light time in seconds; the place and velocity come back through the
    // arguments.
    const double tau = QoPlApparentState(earth, &pl, t, app, v, err);
    EXPECT_EQ(err, 0u);
    QoPlRelativeState(earth, &pl, t, geo, nullptr, err);
    double d[3] = {app[0] - ref[0], app[1] - ref[1], app[2] - ref[2]};
    double g[3] = {geo[0] - ref[0], geo[1] - ref[1], geo[2] - ref[2]};
    EXPECT_LT(Norm(d), 20e3) << row[1];
    // The geometric place must miss the reference by more than 10000 km. This shows that the
    // reference is an apparent place and that the close match above is due to the light time.
    EXPECT_GT(Norm(g), 10000e3) << row[1];
    // The light time follows the Earth's distance from the Sun, which varies by about 1.7 percent:
    // some 8 s on either side of 499.
    EXPECT_NEAR(tau, 499.0, 9.0);
  }
}

TEST_F(PlanetTest, ApparentStateNeedsItsArguments) {
  QoTPlanet pl{};
  QoErr err;
  // With no place to write the position to, the light time returned is 0 and the error tells why.
  EXPECT_EQ(QoPlApparentState(Body("Earth"), &pl, 0, nullptr, nullptr, err), 0.0);
  EXPECT_EQ(err, QO_PL_ERR_NO_POS);
  double p[3];
  QoPlApparentState(nullptr, &pl, 0, p, nullptr, err);
  EXPECT_EQ(err, QO_PL_ERR_NULL);
}

// A date the file lacks is an error, never a planet at the origin.
TEST_F(PlanetTest, DatesOutsideTheFileAreErrors) {
  PYX_NEED_PLANET_EPHEMERIS();
  ASSERT_TRUE(HaveEphemeris()) << "the planetary ephemeris file " << pyxtest::PlanetEphemerisFile()
                               << " is there but the bodies could not read it";
  QoTPlanet pl{};
  pl.source = QO_PL_SRC_JPL;
  pl.jplNumber = 3;
  // Filled with ones, so the zero length checked below shows that the call itself cleared the
  // position.
  double p[3] = {1, 1, 1};
  QoErr err;
  pyxtest::Posts().clear();
  {
    // posted as the planetary file's code, read in its words
    QoUtErrorRecorder rec;
    QoPlBaseFrameState(Sec(2415020.5), &pl, p, nullptr, err);  // 1900
    bool ephemeris = false;
    // The message may be one of several, so the recorded posts are searched for one with the right
    // code that also begins in the ephemeris module.
    for (const auto& post : rec.posts())
      ephemeris = ephemeris || (post.code == 1021 && post.origin.module == QoErrModule::Ephemeris &&
                                post.origin.begins);
    EXPECT_TRUE(ephemeris);
  }
  EXPECT_EQ(err, 1021u);
  EXPECT_EQ(Norm(p), 0.0);
  QoPlBaseFrameState(Sec(2488000.5), &pl, p, nullptr, err);  // 2100
  // Dates after the file's end have their own code, 1022, apart from 1021 for dates before its
  // start.
  EXPECT_EQ(err, 1022u);
  EXPECT_FALSE(pyxtest::FirstPosts().empty());

  auto* data = reinterpret_cast<QoTPlanet*>(Make(kPlSlot, "mars"));
  data->source = QO_PL_SRC_JPL;
  data->jplNumber = 3;
  QoTList* ivs = Intervals({{Sec(2415020.5), Sec(2415021.5)}});
  QoTIvDynStateReq req{QO_IV_STATE_POS, ivs, 0, 0, 0};
  QoWord t = Send(Path(kPlSlot, "mars"), "DynStateData", reinterpret_cast<QoWord>(&req), err);
  // The same failure through the message: no table is returned, not one partly filled, and the
  // file's code reaches the caller.
  EXPECT_EQ(t, 0);
  EXPECT_EQ(err, 1021u);
  // The request just points to the interval list, and the test frees it after a failure too.
  QoUtListDelete(ivs, err);
}

// The table runs 20000 s past the stop. For 1000 to 4600 it covers 1000 to 24600, so 7 samples are
// 23600 / 6 = 3933.3 s apart. An interval of no length, 500 to 500, still gets 6 samples, 4000 s
// apart.
TEST_F(PlanetTest, StateTablesReachPastTheLastStop) {
  Make(kPlSlot, "p");
  const std::string path = Path(kPlSlot, "p");
  struct Case {
    double start, stop;
    int32_t count;
    double step;
  } cases[] = {{1000, 4600, 7, 23600.0 / 6}, {500, 500, 6, 4000}, {0, 86400, 30, 106400.0 / 29}};
  for (const Case& c : cases) {
    QoErr err;
    QoTList* ivs = Intervals({{c.start, c.stop}});
    QoTIvDynStateReq req{QO_IV_STATE_POS, ivs, 0, 0, 0};
    auto* t = reinterpret_cast<QoTIvDynStateData*>(
        Send(path, "DynStateData", reinterpret_cast<QoWord>(&req), err));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->posCount, c.count);
    EXPECT_EQ(t->frame, 1);
    EXPECT_EQ(t->order, 3);
    EXPECT_EQ(t->centralBody, Body("Sun"));
    EXPECT_NEAR(t->posTimes[1] - t->posTimes[0], c.step, 1e-9);
    // The last sample must fall on the extended end, which catches a step computed from the count
    // instead of the count less one.
    EXPECT_NEAR(t->posTimes[c.count - 1], c.stop + 20000, 1e-6);
    QoIvStateDataFree(t, err);
    QoUtListDelete(ivs, err);
  }
}

// An observer on the surface looking up sees the object; looking through the body, not.
TEST_F(PlanetTest, LineOfSightIsBlockedByTheObserversBody) {
  QoTIvObjState own{}, other{};
  other.cache.centralBody = Body("Earth");
  const double r = 6378137.0;
  // The observer stands one metre above the equator on the x axis, so a direction along +x leaves
  // the Earth and one along -x passes through its centre.
  other.cache.position[0] = r + 1.0;
  QoTIvEvalArgs args{};
  args.own = &own;
  args.other = &other;
  other.cache.relPosition[0] = 1e11;
  // The range is stored beside the relative position and must be kept equal to its length by hand.
  other.cache.range = 1e11;
  EXPECT_EQ(QoPlLineOfSight(0, &args), 1.0);
  other.cache.relPosition[0] = -1e11;
  EXPECT_EQ(QoPlLineOfSight(0, &args), 0.0);
  EXPECT_EQ(QoStLineOfSight(0, &args), 0.0);
  // Without arguments nothing can block the view, so the answer is 1, visible.
  EXPECT_EQ(QoPlLineOfSight(0, nullptr), 1.0);
}

TEST_F(PlanetTest, EpochShiftMovesTheFileSamples) {
  auto* pl = reinterpret_cast<QoTPlanet*>(Make(kPlSlot, "x"));
  QoErr err;
  pl->external = QoMMemNew<QoTPlExtEphem>(err);
  pl->external->count = 2;
  // Just the times are allocated, since neither the shift nor the list of available times is
  // expected to need positions.
  pl->external->times = static_cast<double*>(QoMMemAlloc(2, sizeof(double), err));
  pl->external->times[0] = 10, pl->external->times[1] = 20;
  const double shift = -5;
  // The shift is added to the sample times: 10 and 20 become 5 and 15, the interval that
  // AvailableTimes then gives.
  Send(Path(kPlSlot, "x"), "EpochUpdate", reinterpret_cast<QoWord>(&shift), err);
  EXPECT_EQ(pl->external->times[0], 5.0);
  auto* list = reinterpret_cast<QoTList*>(Send(Path(kPlSlot, "x"), "AvailableTimes", 0, err));
  ASSERT_NE(list, nullptr);
  // List entries are counted from 1.
  auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, list, err));
  EXPECT_EQ(iv->start, 5.0);
  EXPECT_EQ(iv->stop, 15.0);
  // The list returned belongs to the caller, who deletes it.
  QoUtListDelete(list, err);
  pl->jplNumber = 3;
  // Once the planet has a body number, the same message answers 0, although the file samples are
  // still there.
  EXPECT_EQ(Send(Path(kPlSlot, "x"), "AvailableTimes", 0, err), 0);
}

}  // namespace
