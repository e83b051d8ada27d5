// The analytic propagation drivers and what surrounds them: the time grid, chaining of
// element sets, the requested interval, progress and cancel, the epoch and period messages,
// and the element-set block of the vehicle file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "PctRecorder.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/geometry/QoAsDeadReckon.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeTimeGrid.h"
#include "platform/PxPath.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestTree.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

// Checks the analytic orbit drivers from the time grid up to the messages a satellite answers, and
// the text blocks that store element sets and dead-reckoning segments. VehTest sets up units,
// dates and the Earth; DriverTest adds a satellite object whose path receives a sorted list of
// element sets. A driver chains those sets, fits them to a requested interval and fills the path's
// ephemeris, which the tests read together with the rewritten start and stop texts. The block
// tests pass text through temporary files and compare the records, the posted messages and the
// text written back.
constexpr double kDeg = 0.017453292519943295;
constexpr const char* kSat = "/Satellite/sat1";

// Copies the grid into a vector and frees the original, which the caller of QoVeTimeGrid owns. A
// refused span leaves the pointer null and gives an empty vector. The free reports into its own
// variable so that the grid's error survives.
std::vector<double> Grid(double a, double b, double step, QoErr& err) {
  double* t = nullptr;
  int32_t n = 0;
  QoVeTimeGrid(a, b, step, &t, &n, err);
  std::vector<double> out(t, t + (t ? n : 0));
  QoErr e;
  if (t) QoMMemFree(t, e);
  return out;
}

// The last step may be shorter than the others: 0 to 100 by 30 gives 90 and then 100. When the
// steps land on the stop, as in 0 to 90, the stop appears once, and a span of no length gives a
// single point.
TEST(TimeGrid, StepsEndExactlyAtStop) {
  struct Case {
    double start, stop, step;
    std::vector<double> times;
    QoErr err;
  } cases[] = {
      {0, 100, 30, {0, 30, 60, 90, 100}, 0},
      {0, 90, 30, {0, 30, 60, 90}, 0},
      {50, 50, 30, {50}, 0},
      // a step that is not positive takes 60 s
      {0, 150, 0, {0, 60, 120, 150}, 0},
      {0, 150, -5, {0, 60, 120, 150}, 0},
      // an inverted span is refused
      {100, 0, 30, {}, 4000},
  };
  for (const Case& c : cases) {
    QoErr err;
    EXPECT_EQ(Grid(c.start, c.stop, c.step, err), c.times)
        << c.start << " " << c.stop << " " << c.step;
    EXPECT_EQ(err, c.err);
  }
  // a day at 10 s keeps its last step whole: no drift of the running sum
  QoErr err;
  // 86400 s in steps of 10 s are 8640 steps and so 8641 points. Point 8639 is compared for exact
  // equality with 86390, which a slightly short or long last step would fail.
  std::vector<double> day = Grid(0, 86400, 10, err);
  ASSERT_EQ(day.size(), 8641u);
  EXPECT_EQ(day[8639], 86390.0);
}

// Units and the default Earth, which the date texts and the drivers need.
class VehTest : public pyxtest::PostsTest {
 protected:
  // The order matters: the local zone is set before the epoch text is parsed, and the epoch before
  // a test turns dates into seconds. With this epoch, 1 Jul 2007 12:00 is second 0.
  void SetUp() override {
    PostsTest::SetUp();
    QoErr err;
    QoPyxInitUnits(err);
    QoUtDateSetLocalZone("Z", 0, err);
    // epoch seconds count from the scenario epoch
    QoTUtDate epoch{};
    QoUtDateParseGregorian("1 Jul 2007 12:00:00.000", &epoch, err);
    QoUtDateSetEpoch(&epoch, err);
    ASSERT_EQ(err, 0u);
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    ASSERT_EQ(err, 0u);
    QoUtPctCmpltResetForTest();
  }
  // These modules keep global state, so each is reset here; otherwise the epoch, the zone or the
  // Earth of one test would reach the next. The base class goes last, in reverse of SetUp.
  void TearDown() override {
    QoUtPctCmpltResetForTest();
    QoUtDateResetForTest();
    QoUtDateTextResetForTest();
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsSetConstResetForTest();
    QoAsEarthValuesResetForTest();
    PostsTest::TearDown();
  }
  // Turns a date text into epoch seconds and fails the test if the text does not parse, so that a
  // bad rewritten date is not taken for a number.
  static double Ep(const std::string& text) {
    QoErr e;
    double v = QoVeDateToEpSec(text, e);
    EXPECT_EQ(e, 0u) << text;
    return v;
  }
  static std::string Date(double t) {
    QoErr e;
    return QoVeEpSecToDate(t, e);
  }
};

// A low orbit with a perigee radius of 6878137 m and an eccentricity of 0.001, so the semi-major
// axis is 6878137 / 0.999, about 6885022 m. Angles are in radians. The epoch equals the start
// unless a test changes it. The record is made with new and normally passes to a list that frees
// it.
QoTVeOrbitElem* Elem(const char* start, const char* stop, double step = 60) {
  auto* s = new QoTVeOrbitElem();
  s->startTime = start;
  s->stopTime = stop;
  s->epoch = start;
  s->perigeeRad = 6878137.0;
  s->eccentricity = 0.001;
  s->inclination = 97.4 * kDeg;
  s->raan = 0.3;
  s->argOfPerigee = 0.2;
  s->trueAnomaly = 0.1;
  s->timeStep = step;
  return s;
}

// The list sorts the sets by start time and owns them: destroying it frees them through
// QoVeFreeTwoBodyData. The order of the arguments therefore need not be the order of the entries.
QoTList* SetList(std::initializer_list<QoTVeOrbitElem*> sets) {
  QoErr err;
  QoTList* l = QoUtListCreate(QoVeFreeTwoBodyData, QoVeOrbitElemCompare, QO_LIST_SORTED, err);
  for (QoTVeOrbitElem* s : sets) QoUtListAddEntry(s, l, err);
  return l;
}

// The years cross centuries on purpose: comparing two-digit years would put 1957 after 2001. The
// fraction counts too, as half a second is enough to give 1.
TEST_F(VehTest, CompareOrdersByTheInstantAcrossCenturies) {
  struct Case {
    const char *a, *b;
    int expected;
  } cases[] = {
      {"1 Jan 1999 00:00:00.00", "1 Jan 2001 00:00:00.00", -1},
      {"4 Oct 1957 19:28:34.00", "1 Jan 2001 00:00:00.00", -1},
      {"1 Jan 2060 00:00:00.00", "1 Jan 2049 00:00:00.00", 1},
      {"2 Mar 2007 10:00:00.00", "2 Mar 2007 10:00:00.00", 0},
      {"2 Mar 2007 10:00:00.50", "2 Mar 2007 10:00:00.00", 1},
  };
  for (const Case& c : cases) {
    QoTVeOrbitElem a, b;
    a.startTime = c.a;
    b.startTime = c.b;
    EXPECT_EQ(QoVeOrbitElemCompare(&a, &b), c.expected) << c.a << " / " << c.b;
  }
  // A set without a start time goes after one that has it, and a null record compares as equal.
  QoTVeOrbitElem a, none;
  a.startTime = cases[0].a;
  EXPECT_EQ(QoVeOrbitElemCompare(&a, &none), -1);
  EXPECT_EQ(QoVeOrbitElemCompare(nullptr, &a), 0);
}

// Each set must stop one time step before the next one starts, so that the joined ephemeris holds
// no instant twice. The starts are an hour apart, so a gap of 60 s leaves 3600 - 60 = 3540 s and a
// gap of 30 s leaves 3570 s.
TEST_F(VehTest, ChainingEndsEachSetBeforeTheNext) {
  const double t0 = Ep("1 Jul 2007 12:00:00.000");
  QoErr err;
  // a step of 0 leaves a 60 s gap: 3540 s
  QoTList* l = SetList({Elem("1 Jul 2007 12:00:00.000", "1 Jul 2007 14:00:00.000", 0),
                        Elem("1 Jul 2007 13:00:00.000", "1 Jul 2007 15:00:00.000", 0)});
  QoVeOrbitElemChain(l, err);
  // List entries are numbered from 1. The pointer is borrowed and dies with the list.
  auto* first = static_cast<QoTVeOrbitElem*>(QoUtListGetNthEntry(1, l, err));
  EXPECT_NEAR(Ep(first->stopTime) - t0, 3540.0, 1e-3);
  QoUtListDestroy(l, err);
  // a step of 30 s leaves 30 s
  l = SetList({Elem("1 Jul 2007 12:00:00.000", "1 Jul 2007 14:00:00.000", 30),
               Elem("1 Jul 2007 13:00:00.000", "1 Jul 2007 15:00:00.000", 30)});
  QoVeOrbitElemChain(l, err);
  first = static_cast<QoTVeOrbitElem*>(QoUtListGetNthEntry(1, l, err));
  EXPECT_NEAR(Ep(first->stopTime) - t0, 3570.0, 1e-3);
  QoUtListDestroy(l, err);
  // the same start: the first set shrinks to its stop instant
  l = SetList({Elem("1 Jul 2007 12:00:00.000", "1 Jul 2007 12:30:00.000"),
               Elem("1 Jul 2007 12:00:00.000", "1 Jul 2007 15:00:00.000")});
  // One step before the next start would be 11:59, ahead of this set's own start at 12:00. The
  // stop is held at the start instead of giving an inverted span, which the time grid refuses.
  QoVeOrbitElemChain(l, err);
  first = static_cast<QoTVeOrbitElem*>(QoUtListGetNthEntry(1, l, err));
  EXPECT_EQ(first->startTime, first->stopTime);
  QoUtListDestroy(l, err);
}

// A satellite object whose path the drivers fill.
class DriverTest : public VehTest {
 protected:
  // The class needs its methods and its place in the class chain before an instance can be created
  // from it. veh_ points into the object tree, which owns the vehicle, so the tests must not free
  // it.
  void SetUp() override {
    VehTest::SetUp();
    QoErr err;
    QoUtObjectInit(err);
    static const QoTMethod sat[] = {{"NEW", QoVeNew, 0}, {"UNLOAD", QoVeUnload, 0}};
    QoUtDefineClass("Satellite", sat, 2, err);
    int32_t n = 0;
    const QoTMethod* m = QoVeOrbEpochMethods(&n);
    QoUtAddClassMethods("Satellite", m, n, err);
    ASSERT_EQ(err, 0u);
    pyxtest::BuildClassChain({{"Satellite"}});
    QoUtCreateInst("/Satellite", "sat1", err);
    ASSERT_EQ(err, 0u);
    veh_ = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(kSat, err));
    ASSERT_NE(veh_, nullptr);
  }
  // The objects go first, while the units, dates and Earth they were built on still stand.
  void TearDown() override {
    QoErr err;
    QoUtObjectShutdown(err);
    VehTest::TearDown();
  }
  // Gives the path its sets (the current one is a copy of the first).
  void SetSets(const char* prop, std::initializer_list<QoTVeOrbitElem*> sets) {
    QoTVePath& p = veh_->path;
    QoErr err;
    p.kind = QO_VE_PATH_ORBIT;
    // The name is allocated from QoMMem, with one byte more for the terminating zero, because the
    // path holds it as its own memory and not as a literal.
    p.propName = static_cast<char*>(QoMMemAlloc(std::strlen(prop) + 1, 1, err));
    std::strcpy(p.propName, prop);
    p.elemSets = SetList(sets);
    void* copy = nullptr;
    // The list already owns the first set at this point. The path needs a separate copy, as
    // propData has its own free function and sharing the record would free it twice.
    QoVeOrbitElemCopy(*sets.begin(), &copy, err);
    p.propData = copy;
    p.propDataFree = QoVeFreeTwoBodyData;
    p.elemIndex = 1;
  }
  // Counts from 1 in start order and returns the record inside the list, so writing to it changes
  // what the next propagation reads.
  QoTVeOrbitElem* Set(int k) {
    QoErr err;
    return static_cast<QoTVeOrbitElem*>(QoUtListGetNthEntry(k, veh_->path.elemSets, err));
  }
  QoTVehicle* veh_ = nullptr;
};

// The request lies inside the set's hour. The set's start and stop texts are rewritten to the 600
// to 1000 s asked for, so the stored set describes the ephemeris that was made.
TEST_F(DriverTest, TwoBodyOverARequestedIntervalRewritesTheSpan) {
  SetSets("TwoBody", {Elem("1 Jul 2007 12:00:00.000", "1 Jul 2007 13:00:00.000", 60)});
  const double t0 = Ep("1 Jul 2007 12:00:00.000");
  QoTUtInterval req{t0 + 600, t0 + 1000, 0, nullptr};
  QoErr err;
  QoVeTwoBodyPropagate(&veh_->path, &req, err);
  ASSERT_EQ(err, 0u);
  const QoTVeEphem& e = veh_->path.ephem;
  // The seven whole steps from 600 to 960 are followed by a short one of 40 s, which ends exactly
  // on the requested stop.
  ASSERT_EQ(e.count, 8);  // 600, 660, ... 960, 1000
  EXPECT_EQ(e.times[0], t0 + 600);
  EXPECT_EQ(e.times[7], t0 + 1000);
  EXPECT_NEAR(Ep(Set(1)->startTime), t0 + 600, 1e-3);
  EXPECT_NEAR(Ep(Set(1)->stopTime), t0 + 1000, 1e-3);
  // the body-fixed state keeps the orbit's radius
  const double r = std::sqrt(e.positions[0] * e.positions[0] + e.positions[1] * e.positions[1] +
                             e.positions[2] * e.positions[2]);
  EXPECT_GT(r, 6878137.0 - 1.0);
  EXPECT_LT(r, 6878137.0 * 1.002 / 0.999 + 1.0);
}

// The first set is given two hours but the second starts after one, so chaining cuts the first at
// 3540 s. The request then moves the start of the first set to -120 s, while the inner ends at
// 3540 and 3600 s stay where the chain put them.
TEST_F(DriverTest, TwoSetsJoinAtTheChainedSwitchAndStretchOnlyTheOuterEnds) {
  SetSets("J2Perturbation", {Elem("1 Jul 2007 12:00:00.000", "1 Jul 2007 14:00:00.000", 60),
                             Elem("1 Jul 2007 13:00:00.000", "1 Jul 2007 14:00:00.000", 60)});
  const double t0 = Ep("1 Jul 2007 12:00:00.000");
  QoTUtInterval req{t0 - 120, t0 + 7200, 0, nullptr};
  QoErr err;
  QoVeJ2Propagate(&veh_->path, &req, err);
  ASSERT_EQ(err, 0u);
  const QoTVeEphem& e = veh_->path.ephem;
  // first set -120 .. 3540 s (62 points), second 3600 .. 7200 s (61 points)
  ASSERT_EQ(e.count, 62 + 61);
  EXPECT_EQ(e.times[0], t0 - 120);
  EXPECT_NEAR(e.times[61] - t0, 3540.0, 1e-3);
  EXPECT_NEAR(e.times[62] - t0, 3600.0, 1e-3);
  EXPECT_EQ(e.times[122], t0 + 7200);
  EXPECT_NEAR(Ep(Set(1)->stopTime) - t0, 3540.0, 1e-3);
  EXPECT_NEAR(Ep(Set(2)->startTime) - t0, 3600.0, 1e-3);
}

// Updates come in two kinds: the driver's own carry a message, and those of the numerical solution
// have an empty one. The test tells them apart by that, and expects the driver's closing stages at
// 80 per cent and above in a fixed order.
TEST_F(DriverTest, ProgressTextsAndPercentages) {
  SetSets("J4Perturbation", {Elem("1 Jul 2007 12:00:00.000", "1 Jul 2007 12:10:00.000", 60)});
  pcttest::Install();
  QoErr err;
  QoVeJ4Propagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  const pcttest::Recorder& r = pcttest::Rec();
  ASSERT_EQ(r.titles, std::vector<std::string>{"Processing Satellite sat1"});
  ASSERT_FALSE(r.updates.empty());
  EXPECT_EQ(r.updates.front().message, "Satellite sat1: Performing J4 Propagation...");
  EXPECT_EQ(r.updates.front().percent, 0.0);
  std::vector<std::pair<double, std::string>> tail;
  for (const pcttest::Update& u : r.updates)
    if (!u.message.empty() && u.percent >= 80) tail.push_back({u.percent, u.message});
  const std::vector<std::pair<double, std::string>> expected = {
      {80, "Satellite sat1: Copying Propagated Ephemeris..."},
      {84, "Satellite sat1: Copying Propagated Ephemeris..."},
      {87, "Satellite sat1: Copying Propagated Ephemeris..."},
      {89, "Satellite sat1: Post Processing..."}};
  EXPECT_EQ(tail, expected);
  // the solution's own updates stay below 80 per cent
  for (const pcttest::Update& u : r.updates)
    if (u.message.empty()) {
      EXPECT_LT(u.percent, 80.0);
    }
  // Each display that was begun has been ended again. A depth above 0 would mean that a driver
  // left its progress display open.
  EXPECT_EQ(QoUtPctCmpltDepth(), 0);
}

// A cancel must not leave half an ephemeris. The test runs the driver three times: once to have an
// old ephemeris, once to count the updates, and once with a cancel placed inside the second set.
TEST_F(DriverTest, ACancelInTheSecondSetKeepsTheOldEphemeris) {
  SetSets("J2Perturbation", {Elem("1 Jul 2007 12:00:00.000", "1 Jul 2007 12:20:00.000", 60),
                             Elem("1 Jul 2007 12:30:00.000", "1 Jul 2007 12:50:00.000", 60)});
  QoErr err;
  QoVeJ2Propagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  const double t0 = Ep("1 Jul 2007 12:00:00.000");
  // The available span is set by hand to 100 to 200 s, values that neither set has, so it can be
  // recognised when the cancelled set takes it over.
  veh_->path.ephem.available = QoMMemNew<QoTUtInterval>(err);
  veh_->path.ephem.available->start = t0 + 100;
  veh_->path.ephem.available->stop = t0 + 200;
  // a dry run finds where the second set's solution starts reporting (its 0 per cent)
  pcttest::Install();
  QoVeJ2Propagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  int second = 0;
  const std::vector<pcttest::Update>& u = pcttest::Rec().updates;
  // The percentage of the solution falls back when the second set begins, and that drop marks the
  // place. The result counts from 1: a drop at index 12 gives 13.
  for (size_t i = 1; i < u.size() && !second; ++i)
    if (u[i].message.empty() && u[i].percent < u[i - 1].percent) second = static_cast<int>(i) + 1;
  ASSERT_GT(second, 0);
  // Taken after the dry run and not before, because a completed run may put new arrays in place of
  // the old ones.
  const double* oldTimes = veh_->path.ephem.times;
  // Two updates past the start of the second solution, so the first set is complete and the second
  // is under way. With a drop at index 12 the cancel comes at update 15.
  pcttest::Install(second + 2);
  QoVeJ2Propagate(&veh_->path, nullptr, err);
  EXPECT_EQ(err, 1001u);
  // The same pointer shows that the arrays were not replaced: the points of the cancelled run were
  // never handed to the path.
  EXPECT_EQ(veh_->path.ephem.times, oldTimes);
  // the second set was the one at work: it takes the old available span
  EXPECT_NEAR(Ep(Set(2)->startTime) - t0, 100.0, 1e-3);
  EXPECT_NEAR(Ep(Set(2)->stopTime) - t0, 200.0, 1e-3);
  EXPECT_NEAR(Ep(Set(1)->startTime) - t0, 0.0, 1e-3);
  EXPECT_EQ(QoUtPctCmpltDepth(), 0);
  // The test allocated this span, so it frees it and clears the pointer before the satellite is
  // unloaded.
  QoMMemFree(veh_->path.ephem.available, err);
  veh_->path.ephem.available = nullptr;
}

// A good run comes first so that there is an ephemeris to lose. Each case then breaks one thing in
// the stored set and must give an error while the old arrays stay in place.
TEST_F(DriverTest, BadDatesAndMissingDataStopTheDriver) {
  SetSets("J2Perturbation", {Elem("1 Jul 2007 12:00:00.000", "1 Jul 2007 12:20:00.000", 60)});
  QoErr err;
  QoVeJ2Propagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  const double* oldTimes = veh_->path.ephem.times;
  struct Case {
    const char* start;
    const char* stop;
    const char* epoch;
  } cases[] = {{"Jul 2007 xyz", "1 Jul 2007 12:20:00.000", nullptr},
               {"1 Jul 2007 12:00:00.000", "no date", nullptr},
               {"1 Jul 2007 12:00:00.000", "1 Jul 2007 12:20:00.000", ""},
               // a date the number check refuses: too far from the epoch
               {"1 Jul 2099 12:00:00.000", "1 Jul 2099 12:20:00.000", nullptr},
               // an inverted span
               {"1 Jul 2007 12:20:00.000", "1 Jul 2007 12:00:00.000", nullptr}};
  for (const Case& c : cases) {
    Set(1)->startTime = c.start;
    Set(1)->stopTime = c.stop;
    // A null epoch in the table means the same text as the start. The empty string is different:
    // it leaves both span dates good, so that the epoch alone is at fault.
    Set(1)->epoch = c.epoch ? c.epoch : c.start;
    QoVeJ2Propagate(&veh_->path, nullptr, err);
    EXPECT_NE(err, 0u) << c.start << " / " << c.stop;
    EXPECT_EQ(veh_->path.ephem.times, oldTimes) << c.start;
  }
  // The failing runs must also have closed their progress displays on the way out.
  EXPECT_EQ(QoUtPctCmpltDepth(), 0);
  QoVeJ2Propagate(nullptr, nullptr, err);
  EXPECT_EQ(err, 4000u);
}

// These messages answer with the address of a double, passed back as a word. It may be read only
// when the call succeeded, so the first call, which has no propagator data, checks the error and
// leaves the pointer alone.
TEST_F(DriverTest, EpochAndPeriodMessages) {
  QoErr err;
  // without an element-set list the epoch is 0 and no error
  double* v = reinterpret_cast<double*>(ExecFirst(kSat, QO_LOCAL, "TwoBodyEpoch", 0, err));
  EXPECT_EQ(err, 4000u);  // no propagator data at all
  SetSets("TwoBody", {Elem("1 Jul 2007 12:00:00.000", "1 Jul 2007 13:00:00.000", 60)});
  // The path's current data is a copy of its own, so it outlives the list. That gives a path with
  // propagator data but no element sets. Clearing the pointer keeps the freed list from being used
  // again.
  QoUtListDestroy(veh_->path.elemSets, err);
  veh_->path.elemSets = nullptr;
  v = reinterpret_cast<double*>(ExecFirst(kSat, QO_LOCAL, "TwoBodyEpoch", 0, err));
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(*v, 0.0);
  veh_->path.elemSets = SetList({Elem("1 Jul 2007 12:00:00.000", "1 Jul 2007 13:00:00.000", 60)});
  // Half an hour after the start, so an answer taken from the start time instead of the epoch
  // would show.
  Set(1)->epoch = "1 Jul 2007 12:30:00.000";
  Set(1)->displayCoordEpoch = 1234.5;
  v = reinterpret_cast<double*>(ExecFirst(kSat, QO_LOCAL, "GetEpoch", 0, err));
  EXPECT_NEAR(*v, Ep("1 Jul 2007 12:30:00.000"), 1e-6);
  v = reinterpret_cast<double*>(ExecFirst(kSat, QO_LOCAL, "GetCrdSysEpoch", 0, err));
  EXPECT_EQ(*v, 1234.5);
  // the period of the orbit from its first point
  QoVeTwoBodyPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  v = reinterpret_cast<double*>(ExecFirst(kSat, QO_LOCAL, "Period", 0, err));
  // The semi-major axis follows from the perigee radius as rp / (1 - e), about 6885022 m. With the
  // Earth's gravitational parameter the period comes to about 5685 s.
  const double a = 6878137.0 / (1 - 0.001);
  EXPECT_NEAR(*v, 2 * M_PI * std::sqrt(a * a * a / 3.986004418e14), 1e-3);
  // any other path: its span; without points 0
  veh_->path.kind = QO_VE_PATH_ROUTE;
  v = reinterpret_cast<double*>(ExecFirst(kSat, QO_LOCAL, "Period", 0, err));
  EXPECT_NEAR(*v, 3600.0, 1e-6);
  QoVePathFreeEphem(&veh_->path.ephem, err);
  v = reinterpret_cast<double*>(ExecFirst(kSat, QO_LOCAL, "Period", 0, err));
  EXPECT_EQ(*v, 0.0);
}

// ---- the element-set block

std::string Save(const QoTVeOrbitElem& r) {
  FILE* f = std::tmpfile();
  QoErr err;
  QoVeOrbitElemSave(f, &r, err);
  EXPECT_EQ(err, 0u);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::getc(f)) != EOF;) s.push_back(static_cast<char>(c));
  std::fclose(f);
  return s;
}

// With no record given, the loader makes one; with a record given, it fills that one and returns
// it. Either way the caller owns the result. What the loader left unread goes to rest, which shows
// where it stopped.
QoTVeOrbitElem* Load(const std::string& text, QoTVeOrbitElem* into = nullptr,
                     std::string* rest = nullptr) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  void* rec = into;
  QoErr err;
  QoVeOrbitElemLoad(f, &rec, err);
  EXPECT_EQ(err, 0u);
  if (rest)
    for (int c; (c = std::getc(f)) != EOF;) rest->push_back(static_cast<char>(c));
  std::fclose(f);
  return static_cast<QoTVeOrbitElem*>(rec);
}

// A number or a date of the block that is none is said in one post with the file, its line
// and the keyword; the value stays as it was and the block answers the file error.
TEST_F(VehTest, BlockValuesThatAreNoneAreSaidWithTheirPlace) {
  pyxtest::TempFolder dir;
  const struct {
    const char* line;
    const char* said;
  } kBad[] = {
      {"    SemiMajorAxis       abc",
       "sat.sa: line 3: SEMIMAJORAXIS 'abc' is no number; the value stays 7000000"},
      {"    Inclination         1e400", "sat.sa: line 3: INCLINATION '1e400' is no finite number"},
      {"    TimeStep            nan",
       "sat.sa: line 3: TIMESTEP 'nan' is no finite number; the value stays 60"},
      {"    Eccentricity", "sat.sa: line 3: ECCENTRICITY 'END' is no number"},
      {"    StartTime           32 Jul 2007 12:00:00.000",
       "sat.sa: line 3: STARTTIME '32 Jul 2007 12:00:00.000' is no date"},
  };
  for (const auto& b : kBad) {
    SCOPED_TRACE(b.line);
    const std::string file = dir.path() + "/sat.sa";
    std::ofstream(file, std::ios::binary)
        << "    SemiMajorAxis       7.0e+06\n    TimeStep            60\n"
        << b.line << "\n    END TwoBody\n";
    FILE* f = pyx::platform::openFile(file, "rb");
    ASSERT_NE(f, nullptr);
    void* rec = nullptr;
    QoErr err = 0;
    // Earlier posts are dropped, so that a message found below belongs to this case.
    pyxtest::Posts().clear();
    QoVeOrbitElemLoad(f, &rec, err);
    std::fclose(f);
    std::unique_ptr<QoTVeOrbitElem> r(static_cast<QoTVeOrbitElem*>(rec));
    EXPECT_EQ(err, QO_VE_ERR_FILE);
    EXPECT_TRUE(pyxtest::Posted(b.said));
    // The record is handed back in spite of the error, so the caller has to free it in that case
    // too.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->semiMajorAxis, 7.0e6);
    EXPECT_EQ(r->timeStep, 60.0);
    EXPECT_TRUE(std::isfinite(r->inclination));
  }
}

// The input mixes what the reader must put up with: a line ending in CR LF, a keyword in lower
// case, an unknown keyword, a comment and a word that is no valid choice. None of these is an
// error, as Load expects 0.
TEST_F(VehTest, BlockRoundTripsAndKeepsItsWords) {
  std::unique_ptr<QoTVeOrbitElem> first(
      Load("    EphemEpoch          1 Jul 2007 12:00:00.000\n"
           "    StartTime           1 Jul 2007 12:00:00.000\r\n"
           "    StopTime            2 Jul 2007 12:00:00.000\n"
           "    SemiMajorAxis       6.878137000000e+06\n"
           "    Inclination         9.740000000000e+01\n"
           "    eccentricity        1.234567890123e-03\n"
           "    RightAscension      3.123456789012e+02\n"
           "    TrueAnomaly         -1.5e+01\n"
           "    TimeStep            60.1234567\n"  // more digits than "%lf" keeps
           "    NumberOfPasses      7\n"
           "    Mystery             42\n"
           "    # a comment RADIUSOFPERIGEE 1\n"
           "    SizeShapeType       AppPeriAlt\n"
           "    AnomalyType         MeanAnomaly\n"
           "    EllipseType         Bogus\n"
           "    DisplayCoordEpoch   1 Jul 2007 00:00:00.000\n"
           "    END J4Perturbation\n"
           "AFTER\n"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->startTime, "1 Jul 2007 12:00:00.000");
  // The file holds degrees and the record radians, so 97.4 is stored multiplied by kDeg.
  EXPECT_EQ(first->inclination, 97.4 * kDeg);
  EXPECT_EQ(first->eccentricity, 1.234567890123e-03);
  EXPECT_EQ(first->timeStep, 60.1234567);
  EXPECT_EQ(first->numberOfPasses, 7);
  // Still 0, because the keyword RADIUSOFPERIGEE stands behind the comment sign in the input.
  EXPECT_EQ(first->perigeeRad, 0.0);
  EXPECT_EQ(first->sizeShapeType, 2);
  EXPECT_EQ(first->anomalyType, 1);
  // The word Bogus matches no ellipse type and leaves the value at 0.
  EXPECT_EQ(first->ellipseType, 0);
  EXPECT_EQ(first->displayEpochGiven, 1);
  const std::string text = Save(*first);
  // The input said AppPeriAlt. That spelling is read as type 2, but the same type is written as
  // ApoPeriAlt, so saving a loaded block can change the word without changing its meaning.
  EXPECT_NE(text.find("    SizeShapeType       ApoPeriAlt\n"), std::string::npos);
  EXPECT_NE(text.find("    DisplayCoordEpoch   "), std::string::npos);
  std::unique_ptr<QoTVeOrbitElem> second(Load(text + "    END TwoBody\n"));
  // numbers by value, texts as they stand
  EXPECT_EQ(second->startTime, first->startTime);
  EXPECT_EQ(second->epoch, first->epoch);
  // The angles go from radians to degrees and back, which may change the last bits, so they are
  // compared with a small tolerance. The eccentricity and the time step need no conversion and
  // must come back exactly.
  EXPECT_DOUBLE_EQ(second->inclination, first->inclination);
  EXPECT_EQ(second->eccentricity, first->eccentricity);
  EXPECT_DOUBLE_EQ(second->raan, first->raan);
  EXPECT_DOUBLE_EQ(second->trueAnomaly, first->trueAnomaly);
  EXPECT_EQ(second->semiMajorAxis, first->semiMajorAxis);
  EXPECT_EQ(second->timeStep, first->timeStep);
  EXPECT_NEAR(second->displayCoordEpoch, first->displayCoordEpoch, 1e-3);
  // Saving what was loaded gives the same text again, so a file does not drift when it is loaded
  // and saved repeatedly.
  EXPECT_EQ(Save(*second), text);
}

// A block ends at END followed by a propagator name, in upper or lower case. Another END, such as
// END Interval, is passed over: reading goes on and the second TimeStep line replaces 5 with 7.
TEST_F(VehTest, BlockEndsAndDefaults) {
  struct Case {
    const char* end;
    bool ends;
  } cases[] = {{"END TwoBody", true},
               {"END twobody", true},
               {"END J2Perturbation", true},
               {"END J4PERTURBATION", true},
               {"END Interval", false}};
  for (const Case& c : cases) {
    std::string rest;
    std::unique_ptr<QoTVeOrbitElem> r(Load(
        std::string("    TimeStep 5\n    ") + c.end + "\n    TimeStep 7\n    END TwoBody\nNEXT\n",
        nullptr, &rest));
    EXPECT_EQ(r->timeStep, c.ends ? 5.0 : 7.0) << c.end;
  }
  // entry defaults replace what the record held; no DisplayCoordEpoch line is written
  auto* r = new QoTVeOrbitElem();
  r->displayCoordType = 2;
  r->displayCoordSys = 7;
  r->displayEpochGiven = 1;
  r->inclination = 0.5;
  // Load returns the record it was given, so this pointer takes over ownership and r must not be
  // deleted as well.
  std::unique_ptr<QoTVeOrbitElem> same(Load("  END TwoBody\n", r));
  EXPECT_EQ(same.get(), r);
  EXPECT_EQ(r->displayCoordType, 4);
  EXPECT_EQ(r->displayCoordSys, 1);
  EXPECT_EQ(r->displayEpochGiven, 0);
  const std::string text = Save(*r);
  EXPECT_EQ(text.find("DisplayCoordEpoch"), std::string::npos);
  // 0.5 rad are 28.64788975654 degrees. Writing twelve decimals of the mantissa loses at most
  // 5e-12 degrees, about 9e-14 rad, which is well inside the 1e-12 allowed below.
  EXPECT_NE(text.find("    Inclination         2.864788975654e+01\n"), std::string::npos);
  std::unique_ptr<QoTVeOrbitElem> back(Load(text));
  EXPECT_NEAR(back->inclination, 0.5, 1e-12);
}

// The date itself takes 23 characters, so a cut at 30 keeps seven more, up to the blank after the
// a. That blank is not trimmed. The cut is no failure either: Load expects error 0.
TEST_F(VehTest, OverLongTextsAreCutWithAWarning) {
  std::unique_ptr<QoTVeOrbitElem> r(
      Load("    StartTime 1 Jul 2007 12:00:00.000 and a long tail of words\n    END TwoBody\n"));
  EXPECT_EQ(r->startTime.size(), 30u);
  EXPECT_EQ(r->startTime,
            std::string("1 Jul 2007 12:00:00.000 and a long tail of words").substr(0, 30));
}

// The DeadReckon block: the scenario-epoch offset applies to the segments read after it.
TEST_F(VehTest, DeadReckonBlockShiftsLaterSegmentsAndWritesWhatEachAlgorithmCarries) {
  FILE* f = std::tmpfile();
  std::fputs(
      "    StartTime 1 Jul 2007 12:00:00.000\n"
      "    TimeStep 10\n    MaxEntries 5\n"
      "    Begin DeadReckoning\n        Algorithm 1\n        Epoch 100\n"
      "        Position 1 2 3\n    End DeadReckoning\n"
      "    ScenarioEpoch 2 Jul 2007 12:00:00.000\n"
      "    Begin Other\n    TimeConstant 4\n"
      "    Begin DeadReckoning\n        NotActive\n        Algorithm 4\n        Epoch 5\n"
      "        Position 1 2 3\n        Velocity 4 5 6\n        Acceleration 0 0 1\n"
      "        AngVelocity 0 0 0.5\n    End DeadReckoning\n"
      "    END DeadReckon\n",
      f);
  std::rewind(f);
  void* rec = nullptr;
  QoErr err;
  QoVeDeadReckonLoad(f, &rec, err);
  std::fclose(f);
  ASSERT_EQ(err, 0u);
  auto* r = static_cast<QoTVeDeadReckon*>(rec);
  EXPECT_EQ(r->timeConstant, 4.0);
  EXPECT_EQ(r->maxEntries, 5);
  ASSERT_EQ(QoUtListNumEntries(r->segments, err), 2);
  auto* a = static_cast<QoTDeadReckonSeg*>(QoUtListGetNthEntry(1, r->segments, err));
  auto* b = static_cast<QoTDeadReckonSeg*>(QoUtListGetNthEntry(2, r->segments, err));
  EXPECT_EQ(a->time, 100.0);            // before the ScenarioEpoch line: not shifted
  EXPECT_NEAR(b->time, 86405.0, 1e-6);  // a day after the epoch
  // NotActive sets the end flag, and the rate is the length of the angular velocity 0 0 0.5.
  EXPECT_EQ(b->endFlag, 1);
  EXPECT_EQ(b->prepared, 1);
  EXPECT_EQ(b->rate, 0.5);
  // a copy owns its own segments
  void* copy = nullptr;
  QoVeDeadReckonCopy(r, &copy, err);
  ASSERT_EQ(err, 0u);
  // The original is freed before the copy is written out, so segments shared between the two would
  // be read here after their release.
  QoVeFreeDeadReckonData(r, err);
  FILE* out = std::tmpfile();
  QoVeDeadReckonSave(out, copy, err);
  std::rewind(out);
  std::string text;
  for (int c; (c = std::getc(out)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(out);
  const size_t second = text.find("        Algorithm       4");
  ASSERT_NE(second, std::string::npos) << text;
  // The text is split at the second segment's Algorithm line. Algorithm 1 carries a position
  // alone, and since AngVelocity also contains the word Velocity, one search of the first part
  // rules out both.
  const std::string one = text.substr(0, second), four = text.substr(second);
  EXPECT_EQ(one.find("Velocity"), std::string::npos) << one;
  EXPECT_NE(four.find("        Velocity        4.000000000000e+00"), std::string::npos) << four;
  EXPECT_NE(four.find("        Acceleration    "), std::string::npos);
  EXPECT_NE(four.find("        AngVelocity     "), std::string::npos);
  EXPECT_NE(text.find("        NotActive\n"), std::string::npos);
  QoVeFreeDeadReckonData(copy, err);
  // a segment cut off by the end of the file adds nothing
  f = std::tmpfile();
  std::fputs("    Begin DeadReckoning\n        Epoch 5\n", f);
  std::rewind(f);
  rec = nullptr;
  // The file ends before an End DeadReckoning line. The loader still makes a record, which has to
  // be freed, but a segment joins the list only when its end has been read.
  QoVeDeadReckonLoad(f, &rec, err);
  std::fclose(f);
  EXPECT_EQ(QoUtListNumEntries(static_cast<QoTVeDeadReckon*>(rec)->segments, err), 0);
  QoVeFreeDeadReckonData(rec, err);
}

}  // namespace
