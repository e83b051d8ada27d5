// Crossing searches, the time grid of the state tables, light time between two objects and
// the stages of a computation.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "AccessTestTree.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsQuat.h"
#include "objects/access/QoIvLists.h"
#include "objects/access/QoIvState.h"

namespace ivtest {
namespace {

// The function the test evaluator answers, and how often it was called.
std::function<double(double)> g_fn;
int g_calls = 0;
double Fn(double t, QoTIvEvalArgs*) {
  ++g_calls;
  return g_fn(t);
}

// Two static objects for the searches' own relative-state calls.
struct SearchArgs {
  double origin[3] = {0, 0, 0}, far[3] = {7e6, 0, 0};
  QoTIvDynStateData a{}, b{};
  QoTIvObjState own{}, other{};
  QoTIvMinMax limits{};
  QoTIvEvalArgs args{};
  SearchArgs() {
    QoErr e;
    for (QoTIvDynStateData* d : {&a, &b}) {
      d->posCount = 1;
      d->centralBody = QoAsCbGetDefault(e);
    }
    a.positions = origin;
    b.positions = far;
    own.stateData = &a;
    other.stateData = &b;
    args.own = &own;
    args.other = &other;
    args.fromFlag = 1;
    args.value = &limits;
  }
};

struct Samples {
  std::vector<double> t, v;
};
Samples Sample(double t0, double t1, double step) {
  Samples s;
  for (double x = t0; x <= t1 + 1e-9; x += step) {
    s.t.push_back(x);
    s.v.push_back(g_fn(x));
  }
  return s;
}

class Crossings : public AccessTree {};

TEST_F(Crossings, BooleanEdges) {
  SearchArgs sa;
  QoErr err = 0;
  g_fn = [](double) { return 1.0; };
  Samples s = Sample(0, 10, 1);
  g_calls = 0;
  QoTList* l = QoIvBooleanCrossings(s.t.data(), s.v.data(), 11, Fn, &sa.args, err);
  EXPECT_EQ(Intervals(l), (std::vector<std::pair<double, double>>{{0, 10}}));
  EXPECT_EQ(g_calls, 0);  // nothing to refine
  QoUtListDelete(l, err);
  // a rise between samples 0.004 s apart needs no bisection: the middle of the two
  const double t[] = {0, 1, 1.004, 2}, v[] = {0, 0, 1, 1};
  l = QoIvBooleanCrossings(t, v, 4, Fn, &sa.args, err);
  ASSERT_EQ(Intervals(l).size(), 1u);
  EXPECT_DOUBLE_EQ(Intervals(l)[0].first, 1.002);
  EXPECT_EQ(g_calls, 0);
  QoUtListDelete(l, err);
  // a rise at 3.3 and a fall at 7.25 within the 0.01 s bracket
  g_fn = [](double x) { return x >= 3.3 && x < 7.25 ? 1.0 : 0.0; };
  s = Sample(0, 10, 1);
  l = QoIvBooleanCrossings(s.t.data(), s.v.data(), 11, Fn, &sa.args, err);
  ASSERT_EQ(Intervals(l).size(), 1u);
  EXPECT_NEAR(Intervals(l)[0].first, 3.3, 0.005);
  EXPECT_NEAR(Intervals(l)[0].second, 7.25, 0.005);
  QoUtListDelete(l, err);
}

// A search's intervals against the expected ones, each end to the tolerance.
void ExpectIntervals(const QoTList* l, const std::vector<std::pair<double, double>>& expected,
                     double tol, const char* what) {
  auto got = Intervals(l);
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, expected[i].first, tol) << what;
    EXPECT_NEAR(got[i].second, expected[i].second, tol) << what;
  }
}

TEST_F(Crossings, SignAndLimitsAtTheirEdgeCases) {
  SearchArgs sa;
  QoErr err = 0;
  struct Case {
    const char* what;
    std::function<double(double)> fn;
    int kind;
    QoTIvMinMax limits;
    std::vector<std::pair<double, double>> expected;
  } cases[] = {
      {"sign exactly 0 at the first sample starts inside",
       [](double x) { return x; },
       2,
       {},
       {{0, 10}}},
      {"sign falls through 0 at 4", [](double x) { return 4 - x; }, 2, {}, {{0, 4}}},
      {"no limit holds throughout", [](double x) { return x * x; }, 3, {0, 0, 0, 0}, {{0, 10}}},
      {"min on the first sample, then below: never inside",
       [](double x) { return 1 - x; },
       3,
       {1, 0, 1, 0},
       {}},
      {"min on the first sample, then above: inside",
       [](double x) { return 1 + x; },
       3,
       {1, 0, 1, 0},
       {{0, 10}}},
      {"window between min 2 and max 5", [](double x) { return x; }, 3, {2, 5, 1, 1}, {{2, 5}}},
      {"max crossed twice",
       [](double x) { return std::sin(x); },
       3,
       {0, 0.5, 0, 1},
       {{0, std::asin(0.5)},
        {kPi() - std::asin(0.5), 2 * kPi() + std::asin(0.5)},
        {3 * kPi() - std::asin(0.5), 10}}},
  };
  for (const Case& c : cases) {
    g_fn = c.fn;
    sa.limits = c.limits;
    Samples s = Sample(0, 10, 0.5);
    const int32_t n = static_cast<int32_t>(s.t.size());
    QoTList* l = c.kind == 2 ? QoIvSignCrossings(s.t.data(), s.v.data(), n, Fn, &sa.args, err)
                             : QoIvMinMaxCrossings(s.t.data(), s.v.data(), n, Fn, &sa.args, err);
    EXPECT_EQ(err, 0u) << c.what;
    ExpectIntervals(l, c.expected, 1e-4, c.what);
    QoUtListDelete(l, err);
  }
}

// The refined edges against the functions' own roots, to the polish's microsecond: a pass, a
// grazing pass whose peak lies between two samples and barely clears, crossings next to and
// on a window's last sample, a steep edge between coarse samples, and a crossing just inside
// the first sample. The search's spans are its list's to the bit.
TEST_F(Crossings, RefinedEdgesMeetTheRootsToAMicrosecond) {
  SearchArgs sa;
  QoErr err = 0;
  const double pass = 40 * std::sqrt(0.3), graze = 40 * std::sqrt(1e-6);
  struct Case {
    const char* what;
    std::function<double(double)> fn;
    double t0, t1, step;
    std::vector<std::pair<double, double>> expected;
  } cases[] = {
      {"a pass",
       [](double x) { return 0.3 - (x - 50.2) * (x - 50.2) / 1600; },
       0,
       100,
       7,
       {{50.2 - pass, 50.2 + pass}}},
      {"a grazing pass between samples",
       [](double x) { return 1e-6 - (x - 50.3) * (x - 50.3) / 1600; },
       0,
       100,
       5,
       {{50.3 - graze, 50.3 + graze}}},
      {"a fall 1e-7 s before the last sample",
       [](double x) { return 9.9999999 - x; },
       0,
       10,
       1,
       {{0, 9.9999999}}},
      {"a fall on the last sample", [](double x) { return 10 - x; }, 0, 10, 1, {{0, 10}}},
      {"a steep rise between coarse samples",
       [](double x) { return std::tanh(20 * (x - 3.3)); },
       0,
       10,
       1,
       {{3.3, 10}}},
      {"a rise 1e-7 s after the first sample",
       [](double x) { return x - 1e-7; },
       0,
       10,
       1,
       {{1e-7, 10}}},
  };
  for (const Case& c : cases) {
    g_fn = c.fn;
    Samples s = Sample(c.t0, c.t1, c.step);
    QoTList* l = QoIvSignCrossings(s.t.data(), s.v.data(), static_cast<int32_t>(s.t.size()), Fn,
                                   &sa.args, err);
    EXPECT_EQ(err, 0u) << c.what;
    ExpectIntervals(l, c.expected, 1e-6, c.what);
    // the same search's spans, to the bit, into a vector that held others
    std::vector<std::pair<double, double>> spans{{-1, -1}};
    QoErr se = 0;
    EXPECT_TRUE(QoIvSignSpans(s.t.data(), s.v.data(), static_cast<int32_t>(s.t.size()), Fn,
                              &sa.args, nullptr, nullptr, spans, se))
        << c.what;
    EXPECT_EQ(se, 0u) << c.what;
    EXPECT_EQ(spans, Intervals(l)) << c.what;
    QoUtListDelete(l, err);
  }
}

TEST_F(Crossings, MoreThanTenThousandCrossingsAreAllKept) {
  SearchArgs sa;
  QoErr err = 0;
  g_fn = [](double x) { return std::sin(10 * x); };
  Samples s = Sample(0, 4000, 0.05);
  QoTList* l = QoIvSignCrossings(s.t.data(), s.v.data(), static_cast<int32_t>(s.t.size()), Fn,
                                 &sa.args, err);
  ASSERT_EQ(err, 0u);
  // sin(10 t) >= 0 on [k pi / 5, (k + 1/2) pi / 5)
  const size_t expected = static_cast<size_t>(std::ceil(4000 / (kPi() / 5)));
  EXPECT_EQ(Intervals(l).size(), expected);
  EXPECT_GT(QoIvCrossingCapacity(), 10000);
  EXPECT_NEAR(Intervals(l).back().first, (expected - 1) * kPi() / 5, 1e-6);
  QoUtListDelete(l, err);
}

TEST_F(Crossings, StatesThatRunOutStopTheRefinement) {
  SearchArgs sa;
  // the owner's table ends at 5 s: refining a crossing at 8 s cannot use its states
  double times[] = {0, 5}, pos[] = {0, 0, 0, 0, 0, 0};
  sa.a.posTimes = times;
  sa.a.positions = pos;
  sa.a.posCount = 2;
  sa.a.order = 1;
  g_fn = [](double x) { return 8 - x; };
  Samples s = Sample(0, 10, 1);
  QoErr err = 0;
  QoTList* l = QoIvSignCrossings(s.t.data(), s.v.data(), 11, Fn, &sa.args, err);
  EXPECT_EQ(err, QO_IV_ERR_TABLE_SHORT);
  EXPECT_EQ(l, nullptr);
  // the spans' road fails alike and leaves none
  std::vector<std::pair<double, double>> spans{{1, 2}};
  QoErr se = 0;
  EXPECT_FALSE(
      QoIvSignSpans(s.t.data(), s.v.data(), 11, Fn, &sa.args, nullptr, nullptr, spans, se));
  EXPECT_EQ(se, QO_IV_ERR_TABLE_SHORT);
  EXPECT_TRUE(spans.empty());
}

// ---- the time grid

class Grid : public AccessTree {
 protected:
  void SetUp() override {
    AccessTree::SetUp();
    fac_ = MakeFacility("fac1", 0, 0, 0);
    sat_ = Make(kSatSlot, "sat1");
    for (QoTIvObjState** r : {&from_, &to_}) *r = QoMMemNew<QoTIvObjState>(err_);
    from_->path = QoDbNewText(fac_, err_);
    to_->path = QoDbNewText(sat_, err_);
    from_->data = QoUtGetInstData(fac_.c_str(), err_);
    to_->data = QoUtGetInstData(sat_.c_str(), err_);
  }
  void TearDown() override {
    QoErr e;
    QoIvObjGridFree(from_, to_, e);
    for (QoTIvObjState* r : {from_, to_}) {
      if (r->stateData) QoIvStateDataFree(r->stateData, e);
      QoMMemFree(r->path, e);
      QoMMemFree(r, e);
    }
    AccessTree::TearDown();
  }
  // The satellite sits still; its attitude turns at w rad/s (the grid's only rate).
  static void Turning(double w, double t0, double t1) {
    const double p[3] = {7e6, 0, 0}, v[3] = {0, 0, 0};
    W().sat = Line(p, v, t0, t1, (t1 - t0) / 4);
    W().sat.attTimes = {t0, t1};
    W().sat.att = {0, 0, 0, 1, 0, 0, 0, 1};
    W().sat.angVel = {0, 0, w, 0, 0, w};
  }
  std::vector<double> Build(std::initializer_list<std::pair<double, double>> working,
                            uint32_t toStates, double step, QoErr& err) {
    QoTList* l = List(working);
    QoTIvStage st{};
    st.toStates = toStates;
    st.step = step;
    QoIvBuildStateTables(l, &st, from_, to_, err);
    QoErr e;
    QoUtListDelete(l, e);
    return std::vector<double>(from_->gridTimes, from_->gridTimes + from_->gridCount);
  }
  std::string fac_, sat_;
  QoTIvObjState *from_ = nullptr, *to_ = nullptr;
  QoErr err_ = 0;
};

void ExpectTimes(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

TEST_F(Grid, ShortIntervalsAndTheEndGuard) {
  QoErr err = 0;
  Turning(0.51 / 0.03, -10, 10);  // a constant 0.03 s step
  ExpectTimes(Build({{0, 0.08}}, QO_IV_STATE_ATT, 0.51, err), {0, 0.03, 0.06, 0.07, 0.08});
  EXPECT_EQ(err, 0u);
  Turning(0.51 / 0.2, -10, 10);  // 0.2 s: the ends only
  ExpectTimes(Build({{0, 0.08}}, QO_IV_STATE_ATT, 0.51, err), {0, 0.08});
}

TEST_F(Grid, TouchingIntervalsShareTheirCommonPoint) {
  QoErr err = 0;
  Turning(0.51 / 0.25, -10, 10);
  std::vector<double> t = Build({{0, 1}, {1, 2}}, QO_IV_STATE_ATT, 0.51, err);
  EXPECT_EQ(std::count(t.begin(), t.end(), 1.0), 1);
  EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
  EXPECT_EQ(t.front(), 0.0);
  EXPECT_EQ(t.back(), 2.0);
}

TEST_F(Grid, SpecialTimesAreVisited) {
  QoErr err = 0;
  Turning(0.0, -10, 2000);  // 300 s steps
  W().sat.special = {1000.0};
  std::vector<double> t = Build({{0, 2000}}, QO_IV_STATE_ATT, 0.51, err);
  for (double ts : {999.99, 1000.0, 1000.01})
    EXPECT_TRUE(std::any_of(t.begin(), t.end(), [&](double x) { return std::fabs(x - ts) < 1e-9; }))
        << ts;
  EXPECT_LE(t.size(), 14u);
}

TEST_F(Grid, StepsOfCloseObjects) {
  QoTIvStateCache a{}, b{};
  QoErr err = 0;
  a.range = 0.5;
  EXPECT_EQ(QoIvGridStep(0, 1, 1, &a, &b, 0.34, err), 300.0);
  a.relVelocity[1] = 1.0;
  EXPECT_EQ(QoIvGridStep(0, 1, 1, &a, &b, 0.34, err), 10.0);
  // far apart, a line of sight turning at 0.01 rad/s: A / rate
  a.range = 1e6;
  a.relPosition[0] = 1e6;
  a.relVelocity[1] = 1e4;
  EXPECT_NEAR(QoIvGridStep(0, 1, 0, &a, &b, 0.34, err), 34.0, 1e-9);
  // a direction-only partner (range exactly 1) counts as infinitely far
  a.range = 1.0;
  EXPECT_EQ(QoIvGridStep(0, 1, 0, &a, &b, 0.34, err), 300.0);
  // an angle step of nothing still moves on, at the smallest step a type may have
  a.range = 1e6;
  EXPECT_NEAR(QoIvGridStep(0, 1, 0, &a, &b, 0.0, err), 0.1, 1e-12);
  EXPECT_NEAR(QoIvGridStep(0, 1, 0, &a, &b, std::nan(""), err), 0.1, 1e-12);
}

TEST_F(Grid, AnEphemerisEndingInsideTheIntervalGivesPartialTables) {
  const double p[3] = {7e6, 0, 0}, v[3] = {0, 7e3, 0};
  W().sat = Line(p, v, 0, 500, 10);
  QoErr err = 0;
  std::vector<double> t = Build({{0, 1000}}, QO_IV_STATE_POS, 0.34, err);
  EXPECT_EQ(err, QO_IV_ERR_TABLE_SHORT);
  ASSERT_FALSE(t.empty());
  EXPECT_GT(t.back(), 500.0 - 1.0);
  EXPECT_LE(t.back(), 501.0);
}

// A record searched again with tables it already holds (a coverage worker's): a grid that
// outgrows those tables keeps every point it has stored, whatever the last search left.
TEST_F(Grid, ReusedTablesThatGrowKeepEveryPoint) {
  QoErr err = 0;
  Turning(0.51, -10, 2010);  // 1 s steps at the angle step 0.51
  // the states over the span, with a grid of a few points (300 s steps)
  ASSERT_LT(Build({{0, 2000}}, QO_IV_STATE_ATT, 153.0, err).size(), 20u);
  ASSERT_EQ(err, 0u);
  ASSERT_GE(from_->capacity, 1024);
  // the same records lent their tables: no object is asked again
  QoErr e;
  for (QoTIvObjState* r : {from_, to_}) {
    QoMMemFree(r->path, e);
    r->path = nullptr;
  }
  const std::vector<double> t = Build({{0, 2000}}, QO_IV_STATE_ATT, 0.51, err);
  EXPECT_EQ(err, 0u);
  ASSERT_GT(t.size(), size_t(from_->capacity) / 2);
  ASSERT_GT(t.size(), 1024u);
  EXPECT_EQ(t.front(), 0.0);
  EXPECT_EQ(t.back(), 2000.0);
  for (size_t i = 1; i < t.size(); ++i) {
    ASSERT_GT(t[i], t[i - 1]) << i;
    ASSERT_LE(t[i] - t[i - 1], 1.0 + 1e-9) << i;
  }
  // and each point's states are the satellite's, not an empty slot
  for (int32_t k = 0; k < from_->gridCount; ++k) {
    const double* r = from_->relPositions + 3 * k;
    ASSERT_GT(from_->gridRanges[k], 1e5) << k;
    ASSERT_NEAR(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), from_->gridRanges[k], 1e-3)
        << k;
  }
}

TEST_F(Grid, NoStatesIsRefused) {
  QoErr err = 0;
  QoUtUnloadInst(sat_.c_str(), err);
  Build({{0, 10}}, QO_IV_STATE_POS, 0.34, err);
  EXPECT_EQ(err, QO_IV_ERR_NO_STATE_DATA);
  EXPECT_TRUE(PostedCode(QO_IV_ERR_NO_STATE_DATA));
}

// ---- light time

class LightTime : public AccessTree {};

QoTIvDynStateData Static(double* pos, int32_t frame, QoTAsCentBody* body) {
  QoTIvDynStateData d{};
  d.positions = pos;
  d.posCount = 1;
  d.frame = frame;
  d.centralBody = body;
  return d;
}

TEST_F(LightTime, PlacesOnOneBodyArePlainDifferences) {
  QoErr err = 0;
  double p1[3] = {6378137, 0, 0}, p2[3] = {6378137, 1000, 2000};
  QoTIvDynStateData a = Static(p1, 0, QoAsCbGetDefault(err)),
                    b = Static(p2, 0, QoAsCbGetDefault(err));
  QoTIvStateCache c1{}, c2{};
  for (int pass = 0; pass < 2; ++pass) {
    QoIvRelativeState(100.0, &a, &b, 1, &c1, &c2, err);
    ASSERT_EQ(err, 0u);
    EXPECT_DOUBLE_EQ(c1.relPosition[1], 1000);
    EXPECT_DOUBLE_EQ(c1.relPosition[2], 2000);
    EXPECT_DOUBLE_EQ(c2.relPosition[1], -1000);
    EXPECT_DOUBLE_EQ(c1.range, std::sqrt(5e6));
    EXPECT_LT(c1.lightTime, 1e-5);
  }
}

// The body rotation of each pair of frames: the body axes of a direction are the same
// whichever frame the states are in; a frame that is neither is refused.
TEST_F(LightTime, BodyRotationOfEveryPairOfFrames) {
  QoErr err = 0;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  const double t = 4321.5;
  const QoTAsQuat q{0.1825741858, 0.3651483717, 0.5477225575, 0.7302967433};
  double Q[9];
  QoAsQuatToMtx(&q, Q, err);
  const double dirFixed[3] = {0.6, -0.48, 0.64};
  double dirInertial[3];
  QoAsCbFixedToInertial1Pt(earth, dirFixed, nullptr, t, dirInertial, nullptr, err);
  auto apply = [](const double* m, const double* v, double* out) {
    for (int i = 0; i < 3; ++i)
      out[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
  };
  // the attitude's own frame gives the body axes of the direction
  double inBodyFromInertial[3], inBodyFromFixed[3];
  apply(Q, dirInertial, inBodyFromInertial);  // when the quaternion is referred to inertial
  apply(Q, dirFixed, inBodyFromFixed);        // when it is referred to the fixed frame
  const struct {
    int32_t attFrame, posFrame;
    const double* dir;   // the direction in the states' frame
    const double* want;  // its body axes
  } cases[] = {{0, 0, dirFixed, inBodyFromInertial},
               {0, 1, dirInertial, inBodyFromInertial},
               {1, 0, dirFixed, inBodyFromFixed},
               {1, 1, dirInertial, inBodyFromFixed}};
  for (const auto& c : cases) {
    QoTIvStateCache cache{};
    cache.centralBody = earth;
    cache.attFrame = c.attFrame;
    cache.frame = c.posFrame;
    std::memcpy(cache.attitude, &q, sizeof cache.attitude);
    double m[9], got[3];
    QoIvBodyRotation(&cache, t, m, err);
    ASSERT_EQ(err, 0u);
    apply(m, c.dir, got);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.want[k], 1e-12) << c.attFrame << c.posFrame;
  }
  for (auto [att, pos] : {std::pair{2, 0}, std::pair{0, 3}, std::pair{-1, 1}}) {
    QoTIvStateCache cache{};
    cache.centralBody = earth;
    cache.attFrame = att;
    cache.frame = pos;
    pyxtest::Posts().clear();
    double m[9];
    QoIvBodyRotation(&cache, t, m, err);
    EXPECT_EQ(err, 1054u);
    EXPECT_TRUE(PostedCode(1054));
  }
}

TEST_F(LightTime, FourHundredThousandKilometresAway) {
  QoErr err = 0;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  double p1[3] = {0, 0, 0};
  QoTIvDynStateData a = Static(p1, 1, earth);
  // the far object moves along y at 1 km/s, inertial
  const double p0[3] = {4e8, 0, 0}, v[3] = {0, 1000, 0};
  Table far = Line(p0, v, -100, 100, 1);
  QoTIvDynStateData b{};
  b.posTimes = far.times.data();
  b.positions = far.pos.data();
  b.velocities = far.vel.data();
  b.posCount = static_cast<int32_t>(far.times.size());
  b.order = 1;
  b.frame = 1;
  b.centralBody = earth;
  QoTIvStateCache c1{}, c2{};
  QoIvRelativeState(0.0, &a, &b, 1, &c1, &c2, err);
  ASSERT_EQ(err, 0u);
  const double c = 299792458.0;
  EXPECT_NEAR(c1.lightTime, 4e8 / c, 0.01);
  EXPECT_GT(c1.lightTime, 1.3);
  // the second object is taken about 1.33 s later
  EXPECT_NEAR(c2.position[1], 1000 * c1.lightTime, 10.0);
  EXPECT_NEAR(c1.relPosition[1], c2.position[1], 1e-6);
  // mode 0: the first object is the later one, the second at the time itself
  QoTIvStateCache d1{}, d2{};
  d2.lightTime = c1.lightTime;
  QoIvRelativeState(0.0, &a, &b, 0, &d1, &d2, err);
  EXPECT_NEAR(d2.position[1], 0.0, 1e-6);
}

TEST_F(LightTime, AcrossCentralBodies) {
  QoErr err = 0;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  QoTAsCentBody* moon = QoAsCbFind("Moon", err);
  double probe[3] = {0, 0, 0}, probeV[3];
  if (moon) QoAsCbToCbGeomPos(earth, moon, 0.0, probe, probeV, err);
  if (!moon || probe[0] == 0.0) GTEST_SKIP() << "the Moon has no ephemeris in this test world";
  err = 0;
  double zero[3] = {0, 0, 0}, zero2[3] = {0, 0, 0};
  QoTIvDynStateData a = Static(zero, 1, earth), b = Static(zero2, 1, moon);
  QoTIvStateCache c1{}, c2{};
  QoIvRelativeState(0.0, &a, &b, 1, &c1, &c2, err);
  ASSERT_EQ(err, 0u);
  // The two centres meet in the common frame: the Moon's centre when the signal arrives,
  // less the Earth's when it left, with the sender's motion over the light time.
  const double d = c1.lightTime;
  double qa[3], wa[3], qb[3], wb[3];
  QoAsCbToBaseFrame(earth, zero, zero, 0.0, qa, wa, err);
  QoAsCbToBaseFrame(moon, zero, zero, d, qb, wb, err);
  ASSERT_EQ(err, 0u);
  double r = 0;
  for (int k = 0; k < 3; ++k) r += (qb[k] - qa[k] + d * wa[k]) * (qb[k] - qa[k] + d * wa[k]);
  EXPECT_NEAR(c1.range, std::sqrt(r), 1.0);
  EXPECT_NEAR(c1.range / 299792458.0, d, 0.01);
  // and it stays within the Earth's orbital motion over the light time of the geocentric range
  double pos[3], vel[3];
  QoAsCbToCbGeomPos(earth, moon, d, pos, vel, err);
  EXPECT_NEAR(c1.range, std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]),
              2 * d * 3.1e4);
  EXPECT_GT(d, 1.1);
}

TEST_F(LightTime, DirectionOnlyPartner) {
  QoErr err = 0;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  QoTAsCentBody* sun = QoAsCbFind("Sun", err);
  double p[3] = {7e6, 0, 0}, vv[3] = {0, 7000, 0}, u[3] = {0, 0, 1};
  QoTIvDynStateData a = Static(p, 1, earth), b = Static(u, 1, earth);
  a.velocities = vv;
  b.directionOnly = 1;
  QoTIvStateCache c1{}, c2{};
  QoIvRelativeState(0.0, &a, &b, 1, &c1, &c2, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(c1.range, 1.0);
  EXPECT_DOUBLE_EQ(c1.relPosition[2], 1.0);
  EXPECT_DOUBLE_EQ(c1.relPosition[1], 0.0);  // no light time on one body: no tilt
  EXPECT_DOUBLE_EQ(c2.relPosition[2], -1.0);
  EXPECT_EQ(c1.relVelocity[0] + c1.relVelocity[1] + c1.relVelocity[2], 0.0);
  if (sun) {
    b.centralBody = sun;  // across bodies the direction tilts by v / c
    QoIvRelativeState(0.0, &a, &b, 1, &c1, &c2, err);
    EXPECT_NEAR(c1.relPosition[1], 7000 / 299792458.0, 1e-12);
  }
}

TEST_F(LightTime, BothEndsOfATableAreTreatedAlike) {
  QoErr err = 0;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  double p1[3] = {0, 0, 0};
  QoTIvDynStateData a = Static(p1, 0, earth);
  const double p0[3] = {7e6, 0, 0}, v[3] = {0, 1, 0};
  Table t = Line(p0, v, 100, 200, 10);
  QoTIvDynStateData b{};
  b.posTimes = t.times.data();
  b.positions = t.pos.data();
  b.velocities = t.vel.data();
  b.posCount = static_cast<int32_t>(t.times.size());
  b.order = 1;
  b.centralBody = earth;
  struct Case {
    double time;
    bool fails;
  } cases[] = {{99.5, false}, {98.0, true}, {200.5, false}, {202.0, true}, {150, false}};
  for (const Case& c : cases) {
    QoTIvStateCache c1{}, c2{};
    QoIvRelativeState(c.time, &a, &b, 1, &c1, &c2, err);
    EXPECT_EQ(err != 0, c.fails) << c.time;
  }
}

// A circular orbit sampled every 60 s over [t0, t1] in the frame given, order 7.
Table Circle(double t0, double t1, int32_t frame) {
  Table t;
  t.order = 7;
  t.frame = frame;
  const double r = 7e6, w = 1.07e-3;
  for (double x = t0; x <= t1 + 1e-9; x += 60.0) {
    t.times.push_back(x);
    t.pos.insert(t.pos.end(), {r * std::cos(w * x), r * std::sin(w * x), 1e5});
    t.vel.insert(t.vel.end(), {-r * w * std::sin(w * x), r * w * std::cos(w * x), 0.0});
  }
  return t;
}
QoTIvDynStateData Tab(Table& t, QoTAsCentBody* body) {
  QoTIvDynStateData d{};
  d.posTimes = t.times.data();
  d.positions = t.pos.data();
  d.velocities = t.vel.empty() ? nullptr : t.vel.data();
  d.posCount = static_cast<int32_t>(t.times.size());
  d.order = t.order;
  d.frame = t.frame;
  d.centralBody = body;
  return d;
}

// An attitude table of a quarter turn about z between two times, lent to a table.
struct QuarterTurn {
  double times[2];
  double att[8] = {0, 0, 0, 1, 0, 0, std::sqrt(0.5), std::sqrt(0.5)};
  QuarterTurn(double t0, double t1) : times{t0, t1} {}
  void Give(QoTIvDynStateData& d) {
    d.attTimes = times;
    d.attitudes = att;
    d.attCount = 2;
    d.hasAttitude = 1;
  }
};

// A table's states at many times at once are those the relative state finds one at a time:
// between nodes, on them, within a second outside the table and beyond it (refused), with and
// without velocities.
TEST_F(LightTime, TableStatesAtManyTimesAreThoseOfOneAtATime) {
  QoErr err = 0;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  Table sat = Circle(600, 3000, 1);
  double far[3] = {4e7, 0, 0};
  QoTIvDynStateData other = Static(far, 1, earth);
  for (bool velocities : {true, false}) {
    if (!velocities) sat.vel.clear();
    QoTIvDynStateData a = Tab(sat, earth);
    std::vector<double> times;
    for (double x = 598.5; x < 3004.0; x += 2.5) times.push_back(x);
    times.insert(times.end(), {1200.0, 1200.0, 1260.0, 2999.0, 3000.0});
    const size_t n = times.size();
    std::vector<double> pos(3 * n, -1), vel(3 * n, -1);
    std::vector<int32_t> hints(n, -1);
    std::vector<QoErr> errs(n, 99);
    QoIvTableStatesAt(&a, times.data(), int32_t(n), pos.data(), vel.data(), hints.data(),
                      errs.data());
    int refused = 0;
    for (size_t k = 0; k < n; ++k) {
      QoTIvStateCache c1{}, c2{};
      QoErr e = 0;
      QoIvRelativeState(times[k], &a, &other, 1, &c1, &c2, e);
      EXPECT_EQ(errs[k], e) << times[k];
      refused += e != 0;
      if (e) continue;
      EXPECT_EQ(std::memcmp(&pos[3 * k], c1.position, sizeof c1.position), 0) << times[k];
      EXPECT_EQ(std::memcmp(&vel[3 * k], c1.velocity, sizeof c1.velocity), 0) << times[k];
      EXPECT_EQ(hints[k], c1.posHint) << times[k];
    }
    EXPECT_EQ(refused, 2) << "598.5 and 3003.5 lie more than a second outside";
  }
}

// The relative states of a block of times, each light time from none, are the caches one pair
// carried from time to time is left with: a receiving end that stands still (laid out over the
// block), one that moves, and one in another frame.
TEST_F(LightTime, BlockOfRelativeStatesIsOnePairCarried) {
  QoErr err = 0;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  Table sat = Circle(0, 7200, 1), other = Circle(0, 7200, 1);
  for (double& p : other.pos) p *= 1.3;
  double site[3] = {6378137, 1000, 2000};
  QoTIvDynStateData a = Tab(sat, earth), moving = Tab(other, earth);
  const QoTIvDynStateData still = Static(site, 1, earth), fixed = Static(site, 0, earth);
  // a still end that turns: its attitude taken at the arrival
  QoTIvDynStateData turning = still;
  QuarterTurn turn(0.0, 7200.0);
  turn.Give(turning);
  struct Case {
    const char* name;
    const QoTIvDynStateData* b;
  } cases[] = {{"a still end", &still},
               {"a still end that turns", &turning},
               {"a moving end", &moving},
               {"another frame", &fixed}};
  std::vector<double> times;
  for (double x = 30.0; x < 7000.0; x += 10.0) times.push_back(x);
  const size_t n = times.size();
  for (const Case& c : cases) {
    std::vector<double> pos(3 * n), vel(3 * n);
    std::vector<int32_t> hints(n);
    std::vector<QoErr> stateErrs(n), errs(n, 99);
    QoIvTableStatesAt(&a, times.data(), int32_t(n), pos.data(), vel.data(), hints.data(),
                      stateErrs.data());
    std::vector<QoTIvStateCache> ca(n), cb(n);
    ca[0] = QoTIvStateCache{};
    cb[0] = QoTIvStateCache{};
    QoIvRelativeStatesFrom(times.data(), int32_t(n), &a, c.b, ca.data(), cb.data(), 1e-11,
                           pos.data(), vel.data(), hints.data(), stateErrs.data(), errs.data());
    QoTIvStateCache c1{}, c2{};
    int differ = 0;
    for (size_t k = 0; k < n; ++k) {
      c1.lightTime = c2.lightTime = 0;
      QoErr e = 0;
      QoIvRelativeStateTol(times[k], &a, c.b, 1, &c1, &c2, 1e-11, e);
      EXPECT_EQ(errs[k], e) << c.name;
      differ +=
          std::memcmp(&ca[k], &c1, sizeof c1) != 0 || std::memcmp(&cb[k], &c2, sizeof c2) != 0;
    }
    EXPECT_EQ(differ, 0) << c.name;
    EXPECT_GT(ca[n / 2].lightTime, 1e-3) << c.name;
  }
}

// A receiving end that stands still is met by the signal a light time after it left: its
// attitude is that of the arrival, as a second pass over the same difference finds it.
TEST_F(LightTime, StillEndTakesItsAttitudeAtTheArrival) {
  QoErr err = 0;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  Table sat = Circle(0, 7200, 1);
  QoTIvDynStateData a = Tab(sat, earth);
  double site[3] = {4e7, 0, 0};
  QoTIvDynStateData b = Static(site, 1, earth);
  // a quarter turn about z over 20 s
  QuarterTurn turn(990.0, 1010.0);
  turn.Give(b);
  const double* att = turn.att;
  QoTIvStateCache c1{}, c2{};
  QoIvRelativeStateTol(1000.0, &a, &b, 1, &c1, &c2, 1e-11, err);
  ASSERT_EQ(err, 0u);
  const double lt = c1.lightTime;
  ASSERT_GT(lt, 0.1);
  EXPECT_EQ(lt, c1.range / QoAsGetSpeedOfLight(err));
  QoTAsQuat q0, q1, at, atArrival;
  std::memcpy(&q0, att, sizeof q0);
  std::memcpy(&q1, att + 4, sizeof q1);
  QoAsQuatSlerp(10.0 / 20.0, 0, &q0, &q1, &at, err);
  QoAsQuatSlerp((10.0 + lt) / 20.0, 0, &q0, &q1, &atArrival, err);
  double sent[4], arrived[4];
  std::memcpy(sent, &at, sizeof sent);
  std::memcpy(arrived, &atArrival, sizeof arrived);
  double d = 0, dArrival = 0;
  for (int k = 0; k < 4; ++k) {
    d += std::fabs(c2.attitude[k] - sent[k]);
    dArrival += std::fabs(c2.attitude[k] - arrived[k]);
  }
  EXPECT_LT(dArrival, 1e-12);
  EXPECT_GT(d, 1e-3);
}

// ---- stages

class Stages : public AccessTree {
 protected:
  static QoTIvConstraint* C(const char* name, int32_t kind, int32_t priority) {
    QoErr e = 0;
    auto* c = QoMMemNew<QoTIvConstraint>(e);
    c->name = QoDbNewText(name, e);
    c->kind = kind;
    c->priority = priority;
    c->fromFlag = 1;
    return c;
  }
  static QoTList* ListOf(std::initializer_list<QoTIvConstraint*> cs) {
    QoErr e = 0;
    QoTList* l = QoUtListCreate(QoIvConstraintFree, QoIvConstraintCompare, QO_LIST_SORTED, e);
    for (QoTIvConstraint* c : cs) QoUtListAddEntry(c, l, e);
    return l;
  }
  static std::vector<std::vector<std::string>> Names(QoTList* stages) {
    std::vector<std::vector<std::string>> out;
    for (int32_t i = 0; i < stages->count; ++i) {
      auto* st = static_cast<QoTIvStage*>(stages->entries[i]);
      out.emplace_back();
      for (int32_t j = 0; j < st->constraints->count; ++j)
        out.back().push_back(static_cast<QoTIvConstraint*>(st->constraints->entries[j])->name);
    }
    return out;
  }
  void TearDown() override {
    unsetenv("QRV_FAST_ACCESS");
    AccessTree::TearDown();
  }
};

TEST_F(Stages, ModesAndTheFastAccessSwitch) {
  using N = std::vector<std::vector<std::string>>;
  auto build = [](int32_t mode) {
    QoErr e = 0;
    QoTList* l = ListOf({C("GMT", 0, 0), C("Lighting", 0, 1), C("ApparentTime", 2, 0),
                         C("LocalTime", 0, 0), C("Range", 3, 1)});
    QoTList* s = QoIvBuildStages("a", "b", l, mode, e);
    N names = Names(s);
    QoUtListDelete(s, e);
    return names;
  };
  // priority 0 interval entries share the first stage; everything else is a stage of its own
  const N ordered = {{"ApparentTime"}, {"GMT", "LocalTime"}, {"Lighting"}, {"Range"}};
  const N single = {{"ApparentTime", "GMT", "LocalTime", "Lighting", "Range"}};
  EXPECT_EQ(build(1), ordered);
  EXPECT_EQ(build(0), single);
  setenv("QRV_FAST_ACCESS", "0", 1);
  QoIvStagesResetForTest();
  EXPECT_EQ(build(1), single);
  setenv("QRV_FAST_ACCESS", "1", 1);
  QoIvStagesResetForTest();
  EXPECT_EQ(build(0), ordered);
  setenv("QRV_FAST_ACCESS", "yes", 1);
  QoIvStagesResetForTest();
  EXPECT_EQ(build(1), single);
  // read once: a later change of the environment changes nothing
  setenv("QRV_FAST_ACCESS", "1", 1);
  EXPECT_EQ(build(1), single);
}

// Interval evaluators that log their order; the sampled one logs too.
std::vector<std::string> g_log;
void CopyInto(QoTList* w, QoTList* out) {
  QoErr e = 0;
  for (auto [a, b] : Intervals(w)) {
    auto* c = QoMMemNew<QoTUtInterval>(e);
    c->start = a, c->stop = b;
    QoUtListAddEntry(c, out, e);
  }
}
double LogFirst(const char*, QoTList* w, QoTIvEvalArgs*, QoTList* out) {
  g_log.push_back("kind0");
  CopyInto(w, out);
  return 0;
}
double LogLast(const char*, QoTList* w, QoTIvEvalArgs*, QoTList* out) {
  g_log.push_back(w->count ? "kind4" : "kind4 empty");
  CopyInto(w, out);
  return 0;
}
double NeverHolds(double, QoTIvEvalArgs*) {
  if (g_log.empty() || g_log.back() != "sampled") g_log.push_back("sampled");
  return 0.0;
}
double AlwaysHolds(double, QoTIvEvalArgs*) { return 1.0; }

TEST_F(Stages, KindsApplyInOrderAndTheLastKindSeesAnEmptyList) {
  const double p[3] = {7e6, 0, 0}, v[3] = {0, 7e3, 0};
  W().sat = Line(p, v, -100, 200, 10);
  const std::string fac = MakeFacility("fac1", 0, 0, 0), sat = Make(kSatSlot, "sat1");
  QoTIvConstraint* c0 = C("A", 0, 1);
  c0->evaluator.interval = LogFirst;
  QoTIvConstraint* c1 = C("B", 1, 1);
  c1->evaluator.sampled = NeverHolds;
  c1->step = 0.34;
  c1->statesNeeded = 1;
  QoTIvConstraint* c4 = C("C", 4, 1);
  c4->evaluator.interval = LogLast;
  QoErr err = 0;
  QoTList* stages = QoIvBuildStages(fac.c_str(), sat.c_str(), ListOf({c0, c1, c4}), 0, err);
  QoTList* considered = List({{0, 100}});
  QoTIvAccess* rec = nullptr;
  g_log.clear();
  QoIvComputeAccess(considered, fac.c_str(), sat.c_str(), stages, 0, 0, 1, &rec, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"kind0", "sampled", "kind4 empty"}));
  EXPECT_TRUE(Intervals(rec->intervals).empty());
  // the interval kinds do not set the grid's angle step
  ASSERT_EQ(rec->stages->count, 1);
  EXPECT_DOUBLE_EQ(static_cast<QoTIvStage*>(rec->stages->entries[0])->step, 0.34);
  QoIvAccessFree(rec, err);
  QoUtListDelete(considered, err);
}

// Two day windows that meet at midnight, as a full-day time-of-day constraint gives them.
double TouchingWindows(const char*, QoTList*, QoTIvEvalArgs*, QoTList* out) {
  QoErr e = 0;
  QoIvAddInterval(out, 0, 86400, e);
  QoIvAddInterval(out, 86400, 172800, e);
  return 0;
}
double AcrossMidnight(double t, QoTIvEvalArgs*) { return t >= 86000 && t <= 87000 ? 1.0 : 0.0; }

// Windows that touch are one stretch of access: a pass across their shared point is one
// interval, with no zero-length piece at the point.
TEST_F(Stages, TouchingWindowsGiveOnePassAcrossTheirSharedPoint) {
  const double p[3] = {7e6, 0, 0}, v[3] = {0, 1, 0};
  W().sat = Line(p, v, 80000, 90000, 10);
  const std::string fac = MakeFacility("fac1", 0, 0, 0), sat = Make(kSatSlot, "sat1");
  // the windows first (applied at preparation), and after the sampling (a later stage)
  for (int32_t priority : {2, 0}) {
    QoTIvConstraint* day = C("Day", 0, 1);
    day->evaluator.interval = TouchingWindows;
    QoTIvConstraint* pass = C("Pass", 1, priority);
    pass->evaluator.sampled = AcrossMidnight;
    pass->step = 0.17;
    pass->statesNeeded = 1;
    QoErr err = 0;
    QoTList* stages = QoIvBuildStages(fac.c_str(), sat.c_str(), ListOf({day, pass}), 1, err);
    QoTList* considered = List({{80000, 90000}});
    QoTIvAccess* rec = nullptr;
    QoIvComputeAccess(considered, fac.c_str(), sat.c_str(), stages, 0, 0, 1, &rec, err);
    EXPECT_EQ(err, 0u);
    ASSERT_NE(rec, nullptr);
    const auto got = Intervals(rec->intervals);
    ASSERT_EQ(got.size(), 1u) << priority;
    EXPECT_NEAR(got[0].first, 86000, 0.02);
    EXPECT_NEAR(got[0].second, 87000, 0.02);
    QoIvAccessFree(rec, err);
    QoUtListDelete(considered, err);
  }
}

TEST_F(Stages, TablesAreReusedUnlessTheNeedsChange) {
  const double p[3] = {7e6, 0, 0}, v[3] = {0, 7e3, 0};
  W().sat = Line(p, v, -100, 200, 10);
  W().sat.attTimes = {-100, 200};
  W().sat.att = {0, 0, 0, 1, 0, 0, 0, 1};
  W().sat.angVel = {0, 0, 0, 0, 0, 0};
  const std::string fac = MakeFacility("fac1", 0, 0, 0), sat = Make(kSatSlot, "sat1");
  auto run = [&](const std::vector<std::pair<uint32_t, double>>& needs) {
    std::vector<QoTIvConstraint*> cs;
    int prio = 1;
    for (auto [states, step] : needs) {
      QoTIvConstraint* c = C(("S" + std::to_string(prio)).c_str(), 2, prio);
      ++prio;
      c->evaluator.sampled = AlwaysHolds;
      c->statesNeeded = states;
      c->step = step;
      c->fromFlag = 0;
      cs.push_back(c);
    }
    QoErr err = 0;
    QoTList* l = QoUtListCreate(QoIvConstraintFree, QoIvConstraintCompare, QO_LIST_SORTED, err);
    for (auto* c : cs) QoUtListAddEntry(c, l, err);
    QoTList* stages = QoIvBuildStages(fac.c_str(), sat.c_str(), l, 1, err);
    QoTList* considered = List({{0, 100}});
    QoTIvAccess* rec = nullptr;
    W().dynStateCalls = 0;
    QoIvComputeAccess(considered, fac.c_str(), sat.c_str(), stages, 0, 1, 1, &rec, err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(Intervals(rec->intervals), (std::vector<std::pair<double, double>>{{0, 100}}));
    QoIvAccessFree(rec, err);
    QoUtListDelete(considered, err);
    return W().dynStateCalls;
  };
  EXPECT_EQ(run({{1, 0.34}, {1, 0.34}}), 1);  // the same needs: narrowed
  EXPECT_EQ(run({{1, 0.17}, {1, 0.34}}), 1);  // a coarser step: narrowed
  EXPECT_EQ(run({{1, 0.34}, {1, 0.17}}), 2);  // a finer step: built again
  EXPECT_EQ(run({{1, 0.34}, {5, 0.34}}), 2);  // attitude needed: built again
}

}  // namespace
}  // namespace ivtest
