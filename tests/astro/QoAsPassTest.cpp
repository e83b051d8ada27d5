// Passes and their events on analytic ephemerides, against the root-found table of a J2
// orbit, and the display intervals made from pass lists.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsPass.h"
#include "astro/propagators/QoAsJ2Prop.h"
#include "core/QoMMem.h"
#include "support/PyxTestTable.h"
#include "time/QoUtInterval.h"

namespace {

// Builds ephemerides whose pass events can be worked out independently, runs the pass code on them
// and checks the times, flags and error codes it returns. In PassTest, Orbit fills the shared
// times, pos and vel arrays, Compute turns them into the shared list, and Count and Pass read that
// list, so they must be called in that order. PassDisplayTest skips the orbit: Make builds a pass
// list from a few numbers, and Intervals reads back what the display code put in the second list.
// The remaining tests call single helper functions on small hand-written inputs.
constexpr double kPiAsPass = 3.141592653589793;
constexpr double kDeg = kPiAsPass / 180.0;
// the constants the reference table was made with
constexpr double kMuAsPass = 3.986004418e14, kRAsPass = 6378137.0, kJ2AsPass = 1.08262668e-3;

// Holds one ephemeris and one pass list at a time. Times are in seconds, positions in metres and
// velocities in metres per second, with three values per sample in pos and vel.
class PassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr e;
    // The central body tables are global, so they are reset here and in TearDown to keep one
    // test's Earth out of the next. The default body can only be fetched once Earth has been
    // created.
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
    cb = QoAsCbGetDefault(e);
    ASSERT_NE(cb, nullptr);
  }
  void TearDown() override {
    QoErr e;
    if (list) QoUtListDelete(list, e);
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
  }

  // A body-fixed ephemeris of an orbit under the J2 rates (j2 0: two-body).
  void Orbit(double rp, double e, double incl, double node, double w, double nu, double span,
             double step, double j2 = kJ2AsPass) {
    times.clear();
    // The 1e-9 slack keeps the sample at the end of the span despite rounding. A span of 0 still
    // gives one sample, at t = 0, and step must be positive or the loop does not end.
    for (double t = 0; t <= span + 1e-9; t += step) times.push_back(t);
    QoTAsClassical el{rp, e, incl, node, w, nu};
    // QoAsJ2Ephem is handed null pointers and allocates both arrays; they hold inertial states and
    // are released below once converted.
    double *p = nullptr, *v = nullptr;
    QoErr err = 0;
    QoAsJ2Ephem(&el, 0.0, times.data(), static_cast<int32_t>(times.size()), kMuAsPass, j2, kRAsPass,
                &p, &v, nullptr, -1, err);
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller would
    // carry on with the previous pos and vel.
    ASSERT_EQ(err, 0u);
    pos.assign(3 * times.size(), 0);
    vel.assign(3 * times.size(), 0);
    for (size_t i = 0; i < times.size(); ++i)
      QoAsCbInertialToFixed1Pt(cb, p + 3 * i, v + 3 * i, times[i], &pos[3 * i], &vel[3 * i], err);
    QoMMemFree(p, err);
    QoMMemFree(v, err);
  }
  QoErr Compute(QoTAsPassBreak defn, int32_t order = 5) {
    QoErr err = 0;
    // The old list goes first and the pointer is cleared, so after a failed run the tests can
    // check that list is still null. Pointers obtained from Pass before this call are no longer
    // valid.
    if (list) QoUtListDelete(list, err);
    list = nullptr;
    QoAsPassCompute(cb, &defn, pos.data(), vel.data(), times.data(),
                    static_cast<int32_t>(times.size()), order, &list, err);
    return err;
  }
  int32_t Count() {
    QoErr e;
    return list ? QoUtListNumEntries(list, e) : 0;
  }
  // Passes count from 1. The result belongs to the list, being the extra data of its interval, and
  // must not be freed by the caller.
  QoTAsPass* Pass(int32_t n) {
    QoErr e;
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(n, list, e));
    return iv ? static_cast<QoTAsPass*>(iv->extra) : nullptr;
  }
  // Geocentric latitude in radians, taken from the inertial position, so it is not the geodetic
  // latitude of the body-fixed case.
  double InertialLat(const QoTAsPassEvent* ev) {
    const double* p = ev->inertialPos;
    return std::atan2(p[2], std::hypot(p[0], p[1]));
  }

  QoTAsCentBody* cb = nullptr;
  QoTList* list = nullptr;
  std::vector<double> times, pos, vel;
};

// Breaks at latitude 0 (third value) in the inertial frame (last value 1; the body-fixed case
// below uses 0).
const QoTAsPassBreak kAscendingEquator{1, 1, 0.0, 1, 1};

std::vector<std::pair<std::string, double>> ReadReference() {
  return pyxtest::TableRows<std::pair<std::string, double>>(
      PYX_TEST_DATA_DIR "/passes/j2_events.txt",
      [](std::istringstream& ls, std::pair<std::string, double>& row) {
        ls >> row.first >> row.second;
        return true;
      });
}

double Nearest(const std::vector<std::pair<std::string, double>>& ref, const std::string& kind,
               double t) {
  // If the table has no event of this kind, 1e300 is returned and the caller's EXPECT_NEAR fails
  // instead of passing unnoticed.
  double best = 1e300;
  for (auto& [k, rt] : ref)
    if (k == kind && std::fabs(rt - t) < std::fabs(best - t)) best = rt;
  return best;
}

TEST_F(PassTest, J2PassEventsAgreeWithTheRootFoundClosedForm) {
  const auto ref = ReadReference();
  ASSERT_GT(ref.size(), 60u);
  // The orbit starts 40 + 10 = 50 degrees past its ascending node, so pass 1 begins at the first
  // sample and not at a crossing. One day at 60 s steps gives 1441 samples.
  Orbit(6900e3, 0.02, 50 * kDeg, 30 * kDeg, 40 * kDeg, 10 * kDeg, 86400, 60);
  ASSERT_EQ(Compute(kAscendingEquator), 0u);
  int32_t asc = 0;
  for (auto& [k, t] : ref) asc += k == "asc";
  // the ephemeris starts after a crossing: one pass more than crossings
  ASSERT_EQ(Count(), asc + 1);
  for (int32_t n = 1; n <= Count(); ++n) {
    QoTAsPass* p = Pass(n);
    SCOPED_TRACE(n);
    EXPECT_EQ(p->passNumber, n);
    // Only pass 1 starts off a crossing, and only the last pass has no successor.
    EXPECT_EQ(p->startAtCrossing, n > 1 ? 1 : 0);
    EXPECT_EQ(p->hasNext, n < Count() ? 1 : 0);
    if (n > 1) {
      EXPECT_NEAR(p->start->time, Nearest(ref, "asc", p->start->time), 1e-3);
      // the ascending node of a pass breaking there is its start
      EXPECT_EQ(p->ascNode->time, p->start->time);
    }
    for (auto [ev, kind] : {std::pair{p->periapsis, "peri"}, std::pair{p->apoapsis, "apo"}}) {
      // The first and last passes are cut by the ends of the ephemeris and may lack an event, so
      // events not found are skipped here; the inner passes are checked for completeness below.
      if (ev->status != QO_AS_PASS_FOUND) continue;
      EXPECT_NEAR(ev->time, Nearest(ref, kind, ev->time), 1e-3) << kind;
    }
    // the extremes of the inertial latitude, as sharp as the other events
    for (auto [ev, kind] : {std::pair{p->maxLat, "north"}, std::pair{p->minLat, "south"}}) {
      if (ev->status != QO_AS_PASS_FOUND) continue;
      EXPECT_NEAR(ev->time, Nearest(ref, kind, ev->time), 1e-3) << kind;
      // The event sits where the inertial z velocity changes sign, which is tested to 1 cm/s.
      EXPECT_NEAR(ev->inertialVel[2], 0.0, 1e-2) << kind;
    }
    // An inner pass runs from one ascending node to the next, so it must contain both latitude
    // extremes and the descending node.
    if (n > 1 && n < Count()) {
      EXPECT_EQ(p->maxLat->status, QO_AS_PASS_FOUND);
      EXPECT_EQ(p->minLat->status, QO_AS_PASS_FOUND);
      EXPECT_EQ(p->descNode->status, QO_AS_PASS_FOUND);
      EXPECT_NEAR(InertialLat(p->maxLat), 50 * kDeg, 0.01);
    }
  }
  // consecutive passes share their boundary
  for (int32_t n = 1; n < Count(); ++n) EXPECT_EQ(Pass(n)->end->time, Pass(n + 1)->start->time);
  QoTAsPass* last = Pass(Count());
  EXPECT_EQ(last->end->time, times.back());
  // The semi-major axis is 6900 km / 0.98, about 7041 km, which gives a period near 5880 s. The
  // last pass is cut off by the final sample, so it must be shorter than that.
  EXPECT_LT(last->duration, 2 * kPiAsPass * std::sqrt(std::pow(6900e3 / 0.98, 3) / kMuAsPass));
}

// Angles are in radians and span in seconds. latitude is the break latitude, and coordSystem is 1
// for inertial and 0 for body-fixed.
struct EdgeCase {
  const char* name;
  double incl, ecc, w, nu, latitude;
  int32_t coordSystem;
  double span;
};

TEST_F(PassTest, EdgeCases) {
  // About 5828 s. It holds for each row because the periapsis passed to Orbit is 7000 km times (1
  // - ecc), which keeps the semi-major axis at 7000 km, and J2 is switched off.
  const double period = 2 * kPiAsPass * std::sqrt(std::pow(7000e3, 3) / kMuAsPass);
  const EdgeCase cases[] = {
      {"starts on the ascending inertial crossing", 50 * kDeg, 0.01, 40 * kDeg, -40 * kDeg, 0, 1,
       3 * period},
      {"break beyond the inclination: northernmost points", 50 * kDeg, 0.01, 0, 0, 60 * kDeg, 1,
       3 * period},
      {"negative break beyond the inclination: southernmost points", 50 * kDeg, 0.01, 0, 0,
       -60 * kDeg, 1, 3 * period},
      {"equatorial orbit: right ascension breaks", 0.00005, 0.01, 0, 0.5, 0, 1, 3 * period},
      {"circular orbit: no apsides", 50 * kDeg, 0.0, 0, 0.3, 0, 1, 3 * period},
      {"body-fixed geodetic break", 70 * kDeg, 0.01, 0, 0.3, 20 * kDeg, 0, 3 * period},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Orbit(7000e3 * (1 - c.ecc), c.ecc, c.incl, 0, c.w, c.nu, c.span, 60, 0.0);
    ASSERT_EQ(Compute({1, 1, c.latitude, 1, c.coordSystem}), 0u);
    // Fatal on purpose: Pass(2) is dereferenced below without a null check.
    ASSERT_GE(Count(), 3);
    QoTAsPass* p1 = Pass(1);
    QoTAsPass* p2 = Pass(2);
    // The wording of the name selects the checks. A row whose name matches none of the branches
    // falls through to the body-fixed one, so rename rows with care.
    const std::string name = c.name;
    if (name.find("starts on") == 0) {
      EXPECT_EQ(p1->startAtCrossing, 1);
      EXPECT_EQ(p1->ascNode->time, p1->start->time);
      EXPECT_EQ(p1->ascNode->status, QO_AS_PASS_FOUND);
      EXPECT_NEAR(p1->duration, period, 1.0);  // the next crossing, not the start itself
    } else if (name.find("northernmost") != std::string::npos ||
               name.find("southernmost") != std::string::npos) {
      // A break latitude of +60 or -60 degrees is never reached at 50 degrees inclination, and its
      // sign picks the extreme used instead. Starting from the node, the northernmost point comes
      // after about 1457 s and the southernmost after about 4371 s.
      const bool north = c.latitude > 0;
      EXPECT_NEAR(p2->duration, period, 1.0);
      EXPECT_NEAR(InertialLat(p2->start), north ? 50 * kDeg : -50 * kDeg, 1e-3);
      // from the node at 0 the first extreme comes a quarter period later (half with the
      // southernmost), within what the eccentricity moves it
      EXPECT_NEAR(Pass(1)->end->time, north ? period / 4 : 3 * period / 4, 30.0);
    } else if (name.find("equatorial") == 0) {
      EXPECT_NEAR(p2->duration, period, 5.0);
      // The right ascension must come out near 0 itself; a value just under a full turn would
      // fail.
      EXPECT_NEAR(p2->start->rightAscension, 0.0, 1e-6);
      // With almost no inclination, nodes and latitude extremes have no meaning, while the
      // eccentricity of 0.01 still defines a periapsis.
      for (auto* ev : {p2->ascNode, p2->descNode, p2->maxLat, p2->minLat})
        EXPECT_EQ(ev->status, QO_AS_PASS_NOT_APPLICABLE);
      EXPECT_EQ(p2->periapsis->status, QO_AS_PASS_FOUND);
    } else if (name.find("circular") == 0) {
      EXPECT_EQ(p2->periapsis->status, QO_AS_PASS_NOT_APPLICABLE);
      EXPECT_EQ(p2->apoapsis->status, QO_AS_PASS_NOT_APPLICABLE);
      EXPECT_EQ(p2->maxLat->status, QO_AS_PASS_FOUND);
    } else {
      double lla[3];
      QoErr e = 0;
      QoAsCb1PtCartToLLA(cb, p2->start->fixedPos, nullptr, lla, nullptr, e);
      // 1e-7 rad is about 0.6 m on the ground. The positive z velocity checked next shows that the
      // crossing is northbound.
      EXPECT_NEAR(lla[0], 20 * kDeg, 1e-7);
      EXPECT_GT(p2->start->fixedVel[2], 0);
    }
    EXPECT_EQ(Pass(Count())->hasNext, 0);
  }
}

TEST_F(PassTest, OneSampleHyperbolaAndMissingInput) {
  // A span of 0 leaves a single sample, which must still give one pass that starts and ends at the
  // same time.
  Orbit(7000e3, 0.01, 50 * kDeg, 0, 0, 0.3, 0, 60, 0.0);
  ASSERT_EQ(times.size(), 1u);
  ASSERT_EQ(Compute(kAscendingEquator), 0u);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(Pass(1)->hasNext, 0);
  EXPECT_EQ(Pass(1)->start->time, Pass(1)->end->time);
  // a hyperbolic first state
  for (double& v : vel) v *= 1.6;
  // Escape speed is about 1.41 times circular speed, so a factor of 1.6 makes the orbit open.
  EXPECT_EQ(Compute(kAscendingEquator), 1008u);
  EXPECT_EQ(list, nullptr);
  QoErr err = 0;
  // Called directly because Compute always supplies both a definition and an output list. A null
  // definition gives 1000 and a null output 1001.
  QoAsPassCompute(cb, nullptr, pos.data(), vel.data(), times.data(), 1, 5, &list, err);
  EXPECT_EQ(err, 1000u);
  QoAsPassCompute(cb, &kAscendingEquator, pos.data(), vel.data(), times.data(), 1, 5, nullptr, err);
  EXPECT_EQ(err, 1001u);
}

// A radial motion whose two maxima and minima differ in height.
TEST_F(PassTest, ApsisSearchKeepsTheLargestAndSmallestRadius) {
  times.clear();
  pos.clear();
  vel.clear();
  const double w = 2 * kPiAsPass / 1000;
  for (double t = 0; t <= 2000; t += 20) {
    // The swing about 7000 km grows with g, from 100 km at the start to 200 km at 2000 s. The
    // maxima near 250 s and 1250 s are thus about 112 km and 162 km high, and the later minimum is
    // likewise the deeper one. dg is the slope of g, needed for an exact velocity.
    const double g = 1 + t / 2000, dg = 1.0 / 2000;
    times.push_back(t);
    pos.insert(pos.end(), {7e6 + 1e5 * std::sin(w * t) * g, 0, 0});
    vel.insert(vel.end(), {1e5 * (w * std::cos(w * t) * g + std::sin(w * t) * dg), 0, 0});
  }
  QoTAsPassEvent ev{};
  int32_t found = 0;
  QoErr err = 0;
  const int32_t n = static_cast<int32_t>(times.size());
  QoAsPassFindApoapsis(cb, pos.data(), vel.data(), times.data(), n, 5, 0, 2000, &ev, &found, err);
  // the second, higher maximum: the root of tan(w t) = -w (2000 + t) near 1250 s
  ASSERT_EQ(found, 1);
  EXPECT_NEAR(ev.time, 1257.769, 0.05);
  QoAsPassFindPeriapsis(cb, pos.data(), vel.data(), times.data(), n, 5, 0, 2000, &ev, &found, err);
  ASSERT_EQ(found, 1);
  EXPECT_NEAR(ev.time, 1756.738, 0.05);
  // nothing in a range without a turn: the event stays as it was
  ev.time = -1;
  // Between 300 s and 700 s the radius only falls, from the maximum near 250 s towards the minimum
  // near 750 s. The -1 is a marker that shows whether ev was written.
  QoAsPassFindApoapsis(cb, pos.data(), vel.data(), times.data(), n, 5, 300, 700, &ev, &found, err);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(ev.time, -1);
}

TEST(PassNarrowWindow, FlatWindowsBecomeTheBracketingPair) {
  // Order 4 uses all five values, order 1 just two. In the second row, 0.5 lies between the -1 at
  // index 2 and the 1 at index 3, so the window becomes first 2, order 1.
  struct Case {
    double values[5];
    double target;
    int32_t first, order;
  } cases[] = {
      {{-2, -1, 0, 1, 2}, 0.5, 0, 4},   // no near-repeat: unchanged
      {{-2, -1, -1, 1, 2}, 0.5, 2, 1},  // rising through the target after the flat
      {{3, 3, 2, 1, 0}, 1.5, 2, 1},     // falling, target below the first value
      {{0, 1, 1, 1, 2}, 1.5, 3, 1},
  };
  for (const Case& c : cases) {
    int32_t first = 0, order = 4;
    QoAsPassNarrowWindow(c.target, c.values, &first, &order);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(order, c.order);
  }
}

// ---- display intervals on hand-made passes

struct PassSpec {
  int32_t number;
  double s, e, n, m;  // start, end, northernmost, southernmost (negative: not found)
  // Inertial z velocity at the end of the pass; it gives the direction of motion when neither
  // extreme was found.
  double vz;
};

class PassDisplayTest : public ::testing::Test {
 protected:
  void TearDown() override {
    QoErr e;
    if (passes) QoUtListDelete(passes, e);
    if (out) QoUtListDelete(out, e);
  }
  // Overwrites both list pointers without freeing them, so a test that calls it again must release
  // the old lists first.
  void Make(std::initializer_list<PassSpec> specs) {
    QoErr e = 0;
    passes = QoUtListCreate(QoAsPassFree, QoAsPassCompare, QO_LIST_APPEND, e);
    out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
    for (const PassSpec& s : specs) {
      auto* p = QoMMemNew<QoTAsPass>(e);
      p->passNumber = s.number;
      // All eight events are allocated, including those the spec says nothing about, so the
      // display code finds no null event pointer.
      for (QoTAsPassEvent** ev : {&p->start, &p->end, &p->ascNode, &p->descNode, &p->maxLat,
                                  &p->minLat, &p->apoapsis, &p->periapsis})
        *ev = QoMMemNew<QoTAsPassEvent>(e);
      p->start->time = s.s;
      p->end->time = s.e;
      p->maxLat->time = s.n;
      p->maxLat->status = s.n < 0 ? 1 : 0;
      p->minLat->time = s.m;
      p->minLat->status = s.m < 0 ? 2 : 0;
      p->end->inertialVel[2] = s.vz;
      auto* iv = QoMMemNew<QoTUtInterval>(e);
      iv->start = s.s;
      iv->stop = s.e;
      // The interval carries the pass and the list holds the interval, so deleting the list in
      // TearDown is the only cleanup needed.
      iv->extra = p;
      QoUtListAddEntry(iv, passes, e);
    }
  }
  std::vector<std::pair<double, double>> Intervals() {
    std::vector<std::pair<double, double>> r;
    QoErr e = 0;
    QoUtListIterate(out, e);
    while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(out, e)))
      r.emplace_back(iv->start, iv->stop);
    return r;
  }
  QoTList* passes = nullptr;
  QoTList* out = nullptr;
};

using Spans = std::vector<std::pair<double, double>>;

TEST_F(PassDisplayTest, SchemesAndNodeFlags) {
  // The display values are, in order, the scheme (0 all, 1 by period, 2 by pass), the node flag (0
  // both, 1 ascending, 2 descending, 3 neither), the first and last pass, and the start and stop
  // time.
  struct Case {
    const char* name;
    QoTAsPassDisplay d;
    Spans expected;
  } cases[] = {
      {"all ephemeris, both", {0, 0, 1, 0x7fffffff, 0, 0}, {{0, 500}}},
      {"by pass 3 .. 5", {2, 0, 3, 5, 0, 0}, {{200, 300}, {300, 400}, {400, 500}}},
      {"ascending halves",
       {0, 1, 1, 0x7fffffff, 0, 0},
       {{20, 70}, {100, 120}, {180, 200}, {200, 300}, {300, 350}, {480, 500}}},
      {"descending halves",
       {0, 2, 1, 0x7fffffff, 0, 0},
       {{0, 20}, {70, 100}, {120, 180}, {350, 400}, {400, 480}}},
      {"neither", {0, 3, 1, 0x7fffffff, 0, 0}, {}},
      {"by period over the middle of pass 4", {1, 0, 1, 0x7fffffff, 320, 380}, {{320, 380}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // pass 1: S then M? no: M after N (starts between the extremes);
    // pass 2: northernmost first, then southernmost; pass 3: no extremes, moving north;
    // pass 4: only the northernmost; pass 5: only the southernmost
    Make({{1, 0, 100, 70, 20, 1},
          {2, 100, 200, 120, 180, 1},
          {3, 200, 300, -1, -1, 5},
          {4, 300, 400, 350, -1, 1},
          {5, 400, 500, -1, 480, -3}});
    QoErr err = 0;
    QoAsPassDisplayIntervals(&c.d, passes, out, err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(Intervals(), c.expected);
    // Frees this row's lists before the next Make. The pointers are then cleared because the
    // fixture runs TearDown again at the end.
    TearDown();
    passes = out = nullptr;
  }
}

TEST_F(PassDisplayTest, NeitherExtremeMovingSouthGivesNoAscendingHalf) {
  Make({{1, 0, 100, -1, -1, -2}});
  QoTAsPassDisplay d{0, 1, 1, 10, 0, 0};
  QoErr err = 0;
  QoAsPassDisplayIntervals(&d, passes, out, err);
  // With no extremes and a z velocity of -2 the whole pass counts as descending, so flag 1 yields
  // nothing and flag 2 below yields 0 to 100.
  EXPECT_TRUE(Intervals().empty());
  d.nodeFlag = 2;
  QoAsPassDisplayIntervals(&d, passes, out, err);
  EXPECT_EQ(Intervals(), (Spans{{0, 100}}));
  QoAsPassDisplayIntervals(nullptr, passes, out, err);
  EXPECT_EQ(err, 1000u);
  QoAsPassDisplayIntervals(&d, passes, nullptr, err);
  EXPECT_EQ(err, 1001u);
}

TEST(PassList, ShiftMovesEveryTimeAndCompareUsesNumbers) {
  QoErr e = 0;
  QoTList* passes = QoUtListCreate(QoAsPassFree, QoAsPassCompare, QO_LIST_APPEND, e);
  auto* p = QoMMemNew<QoTAsPass>(e);
  p->passNumber = 7;
  // Only start and end get events here; the other event pointers stay as QoMMemNew left them.
  p->start = QoMMemNew<QoTAsPassEvent>(e);
  p->end = QoMMemNew<QoTAsPassEvent>(e);
  p->start->time = 10;
  p->end->time = 20;
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->start = 10;
  iv->stop = 20;
  iv->extra = p;
  QoUtListAddEntry(iv, passes, e);
  QoAsPassListShiftTimes(passes, 3600, e);
  // The list stores the pointers themselves, so iv and p show the shift directly: 10 + 3600 =
  // 3610. Both the interval and the pass events must move, or the two would disagree.
  EXPECT_EQ(iv->start, 3610);
  EXPECT_EQ(iv->stop, 3620);
  EXPECT_EQ(p->start->time, 3610);
  EXPECT_EQ(p->end->time, 3620);
  // An interval with no pass attached must compare as different from one that has a pass.
  QoTUtInterval bare{0, 0, 0, nullptr};
  EXPECT_NE(QoAsPassCompare(iv, &bare), 0);
  EXPECT_EQ(QoAsPassCompare(iv, iv), 0);
  // Exactly 0 and exactly 1 have codes of their own, 2.0 gives 3, and a negative value such as
  // -0.5 still gives 1.
  EXPECT_EQ(QoAsConicType(0.0, e), 0);
  EXPECT_EQ(QoAsConicType(-0.5, e), 1);
  EXPECT_EQ(QoAsConicType(1.0, e), 2);
  EXPECT_EQ(QoAsConicType(2.0, e), 3);
  QoUtListDelete(passes, e);
}

}  // namespace
