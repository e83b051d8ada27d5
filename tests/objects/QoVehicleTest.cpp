// The vehicle record's life cycle and the path operations.
#include <cmath>
#include <cstring>

#include "objects/VehicleTestTree.h"

using namespace vetest;

namespace {

// Drives the vehicle record through the object tree: a test makes a vehicle, gives its path a
// TestProp element set, calls a path function or sends the object a message, and reads the record
// back. What the record does not show is read from the fixture's shared state, Count() for frees
// and propagator runs and Log() for display messages, both cleared before each test. A set
// accepted by the path belongs to it from then on, so its release is counted and not done by the
// test. Expected point counts follow from the interval and the set's step.
class QoVehicleTest : public VehicleTree {};

TEST_F(QoVehicleTest, NewDefaultsByClass) {
  struct Case {
    const char* cls;
    int32_t type;
    bool azimuth;
  };
  // Type 0 goes with a null params pointer and type 10 with an azimuth block, so the flag also
  // decides whether the cast below is allowed.
  const Case cases[] = {{"Satellite", 0, false},     {"Vehicle", 0, false},
                        {"Aircraft", 10, true},      {"Ship", 10, true},
                        {"GroundVehicle", 10, true}, {"Missile", 10, true},
                        {"LaunchVehicle", 10, true}};
  for (const Case& c : cases) {
    QoTVehicle* v = Make(c.cls, "v1");
    ASSERT_NE(v, nullptr) << c.cls;
    EXPECT_EQ(v->attitude.type, c.type) << c.cls;
    // An assertion and not an expectation, because the next block dereferences params when an
    // azimuth is due.
    ASSERT_EQ(v->attitude.params != nullptr, c.azimuth) << c.cls;
    if (c.azimuth) {
      auto* az = static_cast<QoTVeAzimuthParams*>(v->attitude.params);
      // The angle and its cached cosine and sine must agree from the start: 0 gives 1 and 0.
      EXPECT_EQ(az->azimuth, 0.0);
      EXPECT_EQ(az->cosAz, 1.0);
      EXPECT_EQ(az->sinAz, 0.0);
    }
    ASSERT_NE(v->massProps, nullptr);
    EXPECT_EQ(v->massProps->mass, 1000.0);
    // Entries 0, 4 and 8 are the diagonal of the 3 by 3 matrix stored as nine numbers; entry 1
    // stands for the zeros off it.
    EXPECT_EQ(v->massProps->inertia[0], 4500.0);
    EXPECT_EQ(v->massProps->inertia[4], 4500.0);
    EXPECT_EQ(v->massProps->inertia[8], 4500.0);
    EXPECT_EQ(v->massProps->inertia[1], 0.0);
    EXPECT_EQ(v->path.kind, QO_VE_PATH_ROUTE);
    EXPECT_EQ(v->path.propName, nullptr);
    EXPECT_EQ(v->path.ephem.blocking, 20);
    EXPECT_NE(v->path.ephem.cb, nullptr);
    EXPECT_EQ(v->attr.MarkerColor, v->attr.LabelColor);
    EXPECT_EQ(v->attr.LineWidth, 1.0);
  }
  QoErr err = 0;
  // With a null path the second argument comes back unchanged, here 77, and the failure shows only
  // in err.
  EXPECT_EQ(QoVeNew(nullptr, 77, 0, err), 77);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
}

TEST_F(QoVehicleTest, ClassTypeAnswersAndRefusesOtherClasses) {
  Make("Ship", "s");
  Make("Missile", "m");
  QoErr err = 0;
  // The answer is the address of a value that later calls overwrite. It is fetched once, so
  // reading *t again after the Missile call gives 1 without a new pointer, and the caller does not
  // free it.
  auto* t = reinterpret_cast<int32_t*>(QoVeClassType(PathOf("Ship", "s").c_str(), 0, 0, err));
  EXPECT_EQ(*t, 2);
  QoVeClassType(PathOf("Missile", "m").c_str(), 0, 0, err);
  EXPECT_EQ(*t, 1);
  // Another class keeps the previous value and says so.
  QoVeClassType(kScen, 0, 0, err);
  EXPECT_EQ(err, 0xFFFFFFFFu);
  EXPECT_EQ(*t, 1);
}

TEST_F(QoVehicleTest, SetPropRebuildsTheListWithOneCopy) {
  QoTVehicle* v = Make("Satellite", "sat");
  QoErr err = 0;
  TestSet* set = NewSet(0, 600, 60, 1.0);
  // The path keeps this very set as propData and puts a separate copy in elemSets, so one call
  // leaves two blocks to release.
  QoVePathSetProp(&v->path, 2, "TestProp", set, 1, err);
  ASSERT_EQ(err, 0u);
  EXPECT_STREQ(v->path.propName, "TestProp");
  EXPECT_EQ(v->path.propData, set);
  ASSERT_NE(v->path.elemSets, nullptr);
  EXPECT_EQ(QoUtListNumEntries(v->path.elemSets, err), 1);
  EXPECT_NE(QoUtListGetNthEntry(1, v->path.elemSets, err), set);  // a copy
  EXPECT_EQ(v->path.elemIndex, 1);
  // A second set goes into the list, sorted by start; the first is released.
  QoVePathAddElemSet(&v->path, 2, "TestProp", NewSet(-600, 0, 60, 1.0), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Count().frees, 1);
  EXPECT_EQ(QoUtListNumEntries(v->path.elemSets, err), 2);
  EXPECT_EQ(v->path.elemIndex, 1);
}

TEST_F(QoVehicleTest, AddElemSetRefusesAnotherKindOrName) {
  QoTVehicle* v = Make("Satellite", "sat");
  QoErr err = 0;
  QoVePathSetProp(&v->path, 2, "TestProp", NewSet(0, 600, 60, 1.0), 1, err);
  void* before = v->path.propData;
  TestSet* other = NewSet(0, 1, 1, 1);
  struct Case {
    int32_t kind;
    const char* name;
  };
  // Each case differs in one respect: the kind, the letter case of the name, or the name itself.
  // TwoBody is a real row of kind 2, so a matching kind alone is not enough.
  for (const Case& c : {Case{3, "TestProp"}, Case{2, "testprop"}, Case{2, "TwoBody"}}) {
    QoVePathAddElemSet(&v->path, c.kind, c.name, other, err);
    EXPECT_EQ(err, QO_VE_ERR_ROW_KIND) << c.kind << " " << c.name;
    EXPECT_EQ(v->path.propData, before);
    EXPECT_STREQ(v->path.propName, "TestProp");
    EXPECT_EQ(QoUtListNumEntries(v->path.elemSets, err), 1);
  }
  // A refused set stays with the caller. It is freed directly and not through TestFree, so the
  // free counter does not move.
  QoMMemFree(other, err);
}

// Data whose row is no longer listed is still released, once, by its own deleter.
TEST_F(QoVehicleTest, UnloadReleasesDataWhoseRowIsGone) {
  QoTVehicle* v = Make("Satellite", "sat");
  QoErr err = 0;
  QoVePathSetProp(&v->path, 2, "TestProp", NewSet(0, 600, 60, 1.0), 1, err);
  // From here a lookup by name and kind finds nothing, so the unload below must reach TestFree by
  // some way other than the application's list.
  QoUtListClear(TheApp().rows, err);  // the rows are gone (no free: the list does not own them)
  QoUtUnloadInst(PathOf("Satellite", "sat").c_str(), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Count().frees, 2);  // the data and its one copy
}

TEST_F(QoVehicleTest, PropagateThroughTheRow) {
  QoTVehicle* v = Make("Satellite", "sat");
  QoErr err = 0;
  // A name without a row does nothing, and says nothing.
  QoVePathPropagate(&v->path, nullptr, 2, "NoSuchProp", err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Count().propagations, 0);
  QoVePathSetProp(&v->path, 2, "TestProp", NewSet(0, 600, 60, 2.0), 1, err);
  // With a step of 60 the request from 120 to 360 gives (360 - 120) / 60 + 1 = 5 points, both ends
  // included.
  QoTUtInterval req{120, 360, 0, nullptr};
  QoVePathPropagate(&v->path, &req, 2, "TestProp", err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(v->path.ephem.count, 5);
  ASSERT_NE(v->path.ephem.available, nullptr);
  EXPECT_EQ(v->path.ephem.available->start, 120);
  EXPECT_EQ(v->path.ephem.available->stop, 360);
  // No points over the request: the available interval is the request.
  QoTUtInterval inverted{500, 400, 0, nullptr};
  // The five earlier points are dropped first, because TestPropagate returns on 400 < 500 without
  // installing any and the count below must be 0. The interval is still recorded, inverted as it
  // was asked.
  QoVePathFreeEphem(&v->path.ephem, err);
  QoVePathPropagate(&v->path, &inverted, 2, "TestProp", err);
  EXPECT_EQ(v->path.ephem.count, 0);
  EXPECT_EQ(v->path.ephem.available->start, 500);
  EXPECT_EQ(v->path.ephem.available->stop, 400);
}

TEST_F(QoVehicleTest, CancelledIntervalUpdateKeepsTheEphemerisAndSkipsTheRedraw) {
  QoTVehicle* v = Make("Satellite", "sat");
  const std::string path = PathOf("Satellite", "sat");
  QoErr err = 0;
  // A ship that refers to the satellite hears of each change of its data.
  Make("Ship", "watcher");
  const std::string watcher = PathOf("Ship", "watcher");
  // The ship is registered as a referrer of the satellite, which is why the first log entry below
  // carries the ship's path and not the satellite's.
  QoUtAddReferrer(watcher.c_str(), path.c_str(), 0, err);
  ASSERT_EQ(err, 0u);
  QoVePathSetProp(&v->path, 2, "TestProp", NewSet(0, 600, 60, 2.0), 1, err);
  QoTUtInterval iv{0, 600, 0, nullptr};
  ExecFirst(path.c_str(), QO_LOCAL, "IntervalUpdate", reinterpret_cast<QoWord>(&iv), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(v->path.ephem.count, 11);
  // The order matters as well as the number: referrers recalculate first, then the old animation
  // graphics are cleared, then the new ones are drawn. The size is asserted because the entries
  // are indexed next.
  ASSERT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[0], "RecalcDisplayTm " + watcher);
  EXPECT_EQ(Log()[1], "ClearAnimGfx " + path);
  EXPECT_EQ(Log()[2], "DrawGfx " + path);
  Log().clear();
  // The address is kept, and not just the count, to show that the old array itself survives and is
  // not replaced by an equal one.
  double* times = v->path.ephem.times;
  Count().cancel = true;
  // If it ran, this request would give 101 points. The cancel flag makes TestPropagate return
  // before it touches the path, so 11 points and a stop of 600 must remain.
  QoTUtInterval longer{0, 6000, 0, nullptr};
  ExecFirst(path.c_str(), QO_LOCAL, "IntervalUpdate", reinterpret_cast<QoWord>(&longer), err);
  EXPECT_EQ(err, QO_VE_ERR_CANCELLED);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(v->path.ephem.times, times);
  EXPECT_EQ(v->path.ephem.count, 11);
  EXPECT_EQ(v->path.ephem.available->stop, 600);
}

TEST_F(QoVehicleTest, DeadReckoningAndPathsWithoutPropagatorAreNotUpdated) {
  QoTVehicle* v = Make("Satellite", "sat");
  QoErr err = 0;
  QoTUtInterval iv{0, 600, 0, nullptr};
  // The path has no propagator name yet, so the update has nothing to run.
  ExecFirst(PathOf("Satellite", "sat").c_str(), QO_LOCAL, "IntervalUpdate",
            reinterpret_cast<QoWord>(&iv), err);
  // Now the path has a name and data but kind 4, and the update must still neither propagate nor
  // log a redraw.
  QoVePathSetProp(&v->path, 4, "TestProp", NewSet(0, 600, 60, 2.0), 0, err);
  ExecFirst(PathOf("Satellite", "sat").c_str(), QO_LOCAL, "IntervalUpdate",
            reinterpret_cast<QoWord>(&iv), err);
  EXPECT_EQ(Count().propagations, 0);
  EXPECT_TRUE(Log().empty());
}

// Quadratic data: order 5 interpolates it exactly, order 1 (two or more sets) linearly.
TEST_F(QoVehicleTest, StateOrderFollowsTheNumberOfSets) {
  QoTVehicle* v = Make("Satellite", "sat");
  QoErr err = 0;
  // The nines are markers: a failed state request must leave the caller's position as it was.
  double pos[3] = {9, 9, 9}, vel[3];
  QoVePathGetState(0, &v->path, pos, vel, err);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
  EXPECT_EQ(pos[0], 9);
  const int32_t n = 11;
  auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  auto* p = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
  auto* w = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
  for (int32_t i = 0; i < n; ++i) {
    // Points at 0, 10, up to 100 with x = t * t and speed 2 * t, so both interpolation orders have
    // an answer that can be worked out by hand.
    t[i] = 10.0 * i;
    p[3 * i] = t[i] * t[i];
    w[3 * i] = 2 * t[i];
  }
  // These points are installed by hand and no propagator runs in this test. They must outlast the
  // two calls below that change the propagator data, since the states are read from them.
  QoVePathInstallEphem(&v->path, n, t, p, w, err);
  QoVePathSetProp(&v->path, 2, "TestProp", NewSet(0, 100, 10, 0), 1, err);
  QoVePathGetState(45, &v->path, pos, vel, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(pos[0], 45.0 * 45.0, 1e-9);
  QoVePathAddElemSet(&v->path, 2, "TestProp", NewSet(100, 200, 10, 0), err);
  QoVePathGetState(45, &v->path, pos, vel, err);
  // Between the points at 40 and 50 the straight line gives (1600 + 2500) / 2 = 2050 at 45,
  // against 2025 on the curve, so the two orders cannot be confused.
  EXPECT_NEAR(pos[0], (40.0 * 40.0 + 50.0 * 50.0) / 2, 1e-9);
  // Before the first point: the interpolator's answer with the soft 1021.
  QoVePathGetState(-10, &v->path, pos, vel, err);
  EXPECT_EQ(err, QO_VE_ERR_BEFORE);
  EXPECT_TRUE(QoVeStateOk(err));
  double acc[3];
  QoVePathGetStateAcc(45, &v->path, pos, vel, acc, err);
  EXPECT_TRUE(QoVeStateOk(err));
  EXPECT_NEAR(acc[0], 2.0, 1e-9);  // linear velocity, one second apart
}

TEST_F(QoVehicleTest, DelStateKeepsThePropagator) {
  QoTVehicle* v = Make("Satellite", "sat");
  const std::string path = PathOf("Satellite", "sat");
  QoErr err = 0;
  QoVePathSetProp(&v->path, 2, "TestProp", NewSet(0, 600, 60, 2.0), 1, err);
  QoTUtInterval iv{0, 600, 0, nullptr};
  QoVePathPropagate(&v->path, &iv, 2, "TestProp", err);
  // Only the computed states go. The name, the data and the available interval stay, so the path
  // still knows what to propagate and over which span.
  ExecFirst(path.c_str(), QO_LOCAL, "DelState", 0, err);
  double pos[3], vel[3];
  QoVePathGetState(10, &v->path, pos, vel, err);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
  EXPECT_STREQ(v->path.propName, "TestProp");
  EXPECT_NE(v->path.propData, nullptr);
  EXPECT_NE(v->path.ephem.available, nullptr);
}

TEST_F(QoVehicleTest, StepSizeTimePeriodAndEpochUpdate) {
  QoTVehicle* v = Make("Satellite", "sat");
  const std::string path = PathOf("Satellite", "sat");
  QoErr err = 0;
  // No interval is available yet, and the answer is 0 and not a pointer, so a caller must test it
  // before use.
  EXPECT_EQ(ExecFirst(path.c_str(), QO_LOCAL, "TimePeriod", 0, err), 0);
  auto* t = static_cast<double*>(QoMMemAlloc(2, sizeof(double), err));
  auto* p = static_cast<double*>(QoMMemAlloc(6, sizeof(double), err));
  t[0] = 5.0;
  // Two points a ten-millionth of a second apart count as no step at all: StepSize answers 0 and
  // allocates nothing for the caller to free.
  t[1] = 5.0 + 1e-7;
  QoVePathInstallEphem(&v->path, 2, t, p, nullptr, err);
  EXPECT_EQ(ExecFirst(path.c_str(), QO_LOCAL, "StepSize", 0, err), 0);
  v->path.ephem.times[1] = 65.0;
  auto* step = reinterpret_cast<double*>(ExecFirst(path.c_str(), QO_LOCAL, "StepSize", 0, err));
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(*step, 60.0);
  // The step arrives in a block of its own that the caller must free; the same holds for the
  // interval from TimePeriod below.
  QoMMemFree(step, err);
  // The interval is set by hand because no propagator runs here, and EpochUpdate and TimePeriod
  // below both need one.
  v->path.ephem.available = QoMMemNew<QoTUtInterval>(err);
  *v->path.ephem.available = {5, 65, 0, nullptr};
  auto* set = NewSet(0, 60, 60, 1);
  QoVePathSetProp(&v->path, 2, "TestProp", set, 1, err);
  // The argument is a pointer to seconds to add: 5 becomes 3605 and 65 becomes 3665, in the points
  // and in the interval alike.
  double shift = 3600;
  ExecFirst(path.c_str(), QO_LOCAL, "EpochUpdate", reinterpret_cast<QoWord>(&shift), err);
  EXPECT_EQ(v->path.ephem.times[0], 3605.0);
  EXPECT_EQ(v->path.ephem.times[1], 3665.0);
  EXPECT_EQ(v->path.ephem.available->start, 3605.0);
  EXPECT_EQ(v->path.ephem.available->stop, 3665.0);
  EXPECT_EQ(set->start, 0.0);  // element sets keep their own times
  auto* tp =
      reinterpret_cast<QoTUtInterval*>(ExecFirst(path.c_str(), QO_LOCAL, "TimePeriod", 0, err));
  ASSERT_NE(tp, nullptr);
  EXPECT_EQ(tp->start, 3605.0);
  QoMMemFree(tp, err);
  ExecFirst(path.c_str(), QO_LOCAL, "EpochUpdate", 0, err);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
}

TEST_F(QoVehicleTest, RowsAreFoundByExactNameAndKind) {
  QoErr err = 0;
  EXPECT_NE(QoVeFindPropagator(TheApp().rows, "VORL", 2), nullptr);
  EXPECT_NE(QoVeFindPropagator(TheApp().rows, "TOLVIK", 3), nullptr);
  EXPECT_NE(QoVeFindPropagator(TheApp().rows, "KelmPropagator", 2), nullptr);
  // Neither letter case nor kind is forgiven: TOLVIK exists as kind 3, so asking for it as kind 2
  // finds nothing.
  EXPECT_EQ(QoVeFindPropagator(TheApp().rows, "Vorl", 2), nullptr);
  EXPECT_EQ(QoVeFindPropagator(TheApp().rows, "TOLVIK", 2), nullptr);
  EXPECT_EQ(QoVeFindPropagator(TheApp().rows, "twobody", 2), nullptr);
  EXPECT_EQ(QoVePropagatorRows().size(), 17u);  // the sixteen and TestProp
  // Names used in files map to row names, with differences in letter case or a longer form. A name
  // with no mapping, such as vorl, comes back as it was given.
  EXPECT_STREQ(QoVeRowNameOfBlock("Vorl"), "VORL");
  EXPECT_STREQ(QoVeRowNameOfBlock("Tolvik"), "TOLVIK");
  EXPECT_STREQ(QoVeRowNameOfBlock("KELMPropagator"), "KelmPropagator");
  EXPECT_STREQ(QoVeRowNameOfBlock("vorl"), "vorl");
  // A driver attaches to a built-in row of its own kind only.
  QoVeRegisterPropagator("TOLVIK", 2, TestFns(), err);
  EXPECT_EQ(err, QO_VE_ERR_ROW_KIND);
  QoVeRegisterPropagator("TwoBody", 2, TestFns(), err);
  EXPECT_EQ(err, 0u);
  // The application's list holds pointers to the registered rows, so functions attached after the
  // list was built are visible through it.
  EXPECT_EQ(QoVeFindPropagator(TheApp().rows, "TwoBody", 2)->propagate, TestPropagate);
}

}  // namespace
