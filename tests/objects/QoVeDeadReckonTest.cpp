// The DeadReckon row: growing a path on its grid, the active intervals of its track, and a
// dead-reckoning vehicle's file read and written again.
#include <cmath>

#include "astro/geometry/QoAsDeadReckon.h"
#include "astro/geometry/QoAsPosVel.h"
#include "objects/VehicleTestTree.h"
#include "objects/vehicles/QoVeAccessStates.h"
#include "objects/vehicles/paths/QoVeDeadReckon.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"

using namespace vetest;

namespace {

// Fixture for the dead-reckoning tests. A test builds reports with Seg, puts them into an element
// set with Data, installs that through QoVePathSetProp and runs Propagate, then reads the
// resulting points in path.ephem. First hands the installed set back, so a test can change the
// track or the step between two runs.
class DeadReckonRow : public VehicleTree {
 protected:
  DeadReckonRow() : VehicleTree({QoVeRegisterDeadReckonRow}) {}
  // Builds a report that moves along x only. The tests rely on x = vx * (t - time) after it:
  // Seg(20, 1) gives 40 at time 60.
  static QoTDeadReckonSeg* Seg(double t, double vx, int32_t notActive = 0) {
    QoErr e = 0;
    auto* s = QoMMemNew<QoTDeadReckonSeg>(e);
    s->time = t;
    s->algorithm = 2;
    s->velocity[0] = vx;
    s->endFlag = notActive;
    QoAsDeadReckonInit(s, e);
    return s;
  }
  // Segments may be passed in any order, because the list is created sorted and places them
  // through its compare function.
  static QoTVeDeadReckon* Data(double step, std::initializer_list<QoTDeadReckonSeg*> segs) {
    auto* d = new QoTVeDeadReckon();
    d->timeStep = step;
    QoErr e = 0;
    d->segments =
        QoUtListCreate(QoAsDeadReckonSegFree, QoAsDeadReckonSegCompare, QO_LIST_SORTED, e);
    for (QoTDeadReckonSeg* s : segs) QoUtListAddEntry(s, d->segments, e);
    return d;
  }
  // The element set the driver runs: the first of the path's list.
  static QoTVeDeadReckon* First(QoTVehicle* v) {
    QoErr e = 0;
    return static_cast<QoTVeDeadReckon*>(QoUtListGetNthEntry(1, v->path.elemSets, e));
  }
  // Returns the code instead of asserting on it, since one test expects a non-zero code together
  // with usable points.
  static QoErr Propagate(QoTVehicle* v, double a, double b) {
    QoTUtInterval iv{a, b, 0, nullptr};
    QoErr err = 0;
    QoVePathPropagate(&v->path, &iv, QO_VE_PATH_DEADRECKON, "DeadReckon", err);
    return err;
  }
};

// Shows which points a second run reuses. The track's velocity changes between the runs, so a kept
// point still lies on x = t and a recomputed one on x = 2t.
TEST_F(DeadReckonRow, LongerSpanOnTheSameGridKeepsTheOldPoints) {
  QoTVehicle* v = Make("Ship", "dr1");
  QoErr err = 0;
  QoVePathSetProp(&v->path, QO_VE_PATH_DEADRECKON, "DeadReckon", Data(10, {Seg(0, 1)}), 1, err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(Propagate(v, 0, 100), 0u);
  // Both ends of the span are points: 100 / 10 + 1 = 11.
  ASSERT_EQ(v->path.ephem.count, 11);
  EXPECT_DOUBLE_EQ(v->path.ephem.positions[3 * 10], 100.0);
  // the track changes; a longer span keeps the ten points before the old last one
  auto* s = static_cast<QoTDeadReckonSeg*>(QoUtListGetNthEntry(1, First(v)->segments, err));
  // Edits the segment inside the installed set. Its time stays the same, so the sorted order of
  // the list still holds.
  s->velocity[0] = 2;
  ASSERT_EQ(Propagate(v, 0, 150), 0u);
  ASSERT_EQ(v->path.ephem.count, 16);
  for (int k = 0; k < 16; ++k) {
    EXPECT_DOUBLE_EQ(v->path.ephem.times[k], 10.0 * k);
    // Point 9 keeps its old value of 90, while point 10, the last of the first run, is computed
    // again and moves from 100 to 200.
    EXPECT_DOUBLE_EQ(v->path.ephem.positions[3 * k], (k < 10 ? 1.0 : 2.0) * 10 * k)
        << "point " << k;
  }
  // another step: every point is new
  First(v)->timeStep = 5;
  // With velocity 3 and step 5 each point advances by 15, so a point left from either earlier run
  // would stand out.
  s->velocity[0] = 3;
  ASSERT_EQ(Propagate(v, 0, 150), 0u);
  ASSERT_EQ(v->path.ephem.count, 31);
  for (int k = 0; k < 31; ++k) EXPECT_DOUBLE_EQ(v->path.ephem.positions[3 * k], 15.0 * k);
}

TEST_F(DeadReckonRow, GridShiftedAgainstTheOldOneSharesNoPoint) {
  QoTVehicle* v = Make("Ship", "dr2");
  QoErr err = 0;
  QoVePathSetProp(&v->path, QO_VE_PATH_DEADRECKON, "DeadReckon", Data(10, {Seg(0, 1)}), 1, err);
  ASSERT_EQ(Propagate(v, 0, 100), 0u);
  auto* s = static_cast<QoTDeadReckonSeg*>(QoUtListGetNthEntry(1, First(v)->segments, err));
  s->velocity[0] = 2;
  // starting between two old points: no old state belongs to the new grid's times
  ASSERT_EQ(Propagate(v, 5, 150), 0u);
  // The times 5, 15, ... 145 make 15 points; the sixteenth covers the rest of the span up to 150.
  ASSERT_EQ(v->path.ephem.count, 16);
  for (int k = 0; k < 16; ++k) {
    // The time is read from the table rather than computed from k, because the span is not a whole
    // number of steps and the last spacing may differ.
    const double t = v->path.ephem.times[k];
    EXPECT_DOUBLE_EQ(v->path.ephem.positions[3 * k], 2.0 * t) << "t " << t;
  }
}

// Covers a null path and then a real path with null data. The available-times call must also
// answer a null list, so its caller has nothing to destroy.
TEST_F(DeadReckonRow, NullPathOrDataIs4000) {
  QoErr err = 0;
  QoVeDeadReckonPropagate(nullptr, nullptr, err);
  EXPECT_EQ(err, 4000u);
  QoTVehicle* v = Make("Ship", "dr3");
  QoVeDeadReckonPropagate(&v->path, nullptr, err);
  EXPECT_EQ(err, 4000u);
  EXPECT_EQ(QoVeDeadReckonAvailTimes(&v->path, v, nullptr, err), nullptr);
  EXPECT_EQ(err, 4000u);
}

TEST_F(DeadReckonRow, NotActiveSegmentsCloseTheAvailableIntervals) {
  QoTVehicle* v = Make("Ship", "dr4");
  QoErr err = 0;
  // The reports are given out of order on purpose. Sorted by time, 0 and 10 are active, 20 is not
  // active, and 30 and 40 are active again.
  QoVePathSetProp(&v->path, QO_VE_PATH_DEADRECKON, "DeadReckon",
                  Data(10, {Seg(30, 1), Seg(0, 1), Seg(20, 1, 1), Seg(10, 1), Seg(40, 1)}), 1, err);
  QoTList* list = QoVeDeadReckonAvailTimes(&v->path, v, nullptr, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(QoUtListNumEntries(list, err), 2);
  // The report at 20 ends the first interval at its own time, the one at 30 opens the second, and
  // the last report closes it at 40.
  const double want[2][2] = {{0, 20}, {30, 40}};
  for (int k = 0; k < 2; ++k) {
    // List entries are numbered from 1, hence k + 1.
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(k + 1, list, err));
    EXPECT_EQ(iv->start, want[k][0]);
    EXPECT_EQ(iv->stop, want[k][1]);
  }
  // The caller owns the list of intervals and must destroy it.
  QoUtListDestroy(list, err);
}

// Loads a hand-written file as dr5, saves it, loads the saved text as dr6 and compares the two
// sets. The second report is not active and leaves out velocity, acceleration and angular
// velocity, so optional lines are covered too.
TEST_F(DeadReckonRow, VehicleFileRoundTrip) {
  const std::string block =
      "    BEGIN DeadReckon\n\n"
      "    StartTime           1 Jul 2007 12:00:00.000\n"
      "    StopTime            1 Jul 2007 12:01:00.000\n"
      "    TimeStep            10\n    TimeConstant        2.5\n    MaxEntries          7\n"
      "    ScenarioEpoch       1 Jul 2007 12:00:00.000\n"
      "    Begin DeadReckoning\n        Algorithm 4\n        Epoch 0.5\n"
      "        Position 6378137.25 1.5 -2.125\n        Velocity 100 0.1 0.01\n"
      "        Acceleration 1 2 3\n        EulerAngles 0.1 0.2 0.3\n"
      "        AngVelocity 0.01 0.02 0.03\n    End DeadReckoning\n"
      "    Begin DeadReckoning\n        NotActive\n        Algorithm 1\n        Epoch 30\n"
      "        Position 6378200 0 0\n        EulerAngles 0 0 0\n    End DeadReckoning\n"
      "    END DeadReckon\n";
  Write(File("dr5.sh"),
        "pyx.v.4.0\n\nBEGIN Ship\n\nName\t\tdr5\n\nBEGIN VehiclePath\n"
        "\tCentralBody\t\t\t\tEarth\n\n" +
            block + "\nEND VehiclePath\n\nEND Ship\n");
  QoTVehicle* a = Make("Ship", "dr5");
  ASSERT_EQ(Load("Ship", "dr5"), 0u);
  EXPECT_STREQ(a->path.propName, "DeadReckon");
  EXPECT_EQ(a->path.kind, QO_VE_PATH_DEADRECKON);
  // the loaded track fills its table over its reports, as adding states does: 0.5 s to 30 s
  ASSERT_EQ(a->path.ephem.count, 4);
  // The points are 0.5, 10.5, 20.5 and 30: the last step is shortened to 9.5 so that the table
  // ends exactly on the last report.
  EXPECT_EQ(a->path.ephem.times[0], 0.5);
  EXPECT_EQ(a->path.ephem.times[3], 30.0);
  {
    double p[3], v[3];
    QoErr se = 0;
    QoVePathGetState(12.25, &a->path, p, v, se);
    EXPECT_EQ(se, 0u);
    EXPECT_GT(p[0], 6378137.0);
  }
  ASSERT_EQ(Save("Ship", "dr5"), 0u);
  std::string text = Slurp(File("dr5.sh"));
  EXPECT_NE(
      text.find(
          "        Acceleration    1.000000000000e+00  2.000000000000e+00  3.000000000000e+00\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("        NotActive\n"), std::string::npos);
  // Only the first occurrence is renamed. If the saved text held no dr5, find would give npos and
  // replace would throw.
  text.replace(text.find("dr5"), 3, "dr6");
  Write(File("dr6.sh"), text);
  QoTVehicle* b = Make("Ship", "dr6");
  ASSERT_EQ(Load("Ship", "dr6"), 0u);
  auto* da = static_cast<QoTVeDeadReckon*>(a->path.propData);
  auto* db = static_cast<QoTVeDeadReckon*>(b->path.propData);
  ASSERT_NE(db, nullptr);
  // Compared with the first vehicle's values rather than literals, as the file states these times
  // as dates.
  EXPECT_EQ(db->startTime, da->startTime);
  EXPECT_EQ(db->stopTime, da->stopTime);
  EXPECT_EQ(db->timeConstant, 2.5);
  EXPECT_EQ(db->maxEntries, 7);
  QoErr err = 0;
  ASSERT_EQ(QoUtListNumEntries(db->segments, err), 2);
  for (int32_t k = 1; k <= 2; ++k) {
    auto* x = static_cast<QoTDeadReckonSeg*>(QoUtListGetNthEntry(k, da->segments, err));
    auto* y = static_cast<QoTDeadReckonSeg*>(QoUtListGetNthEntry(k, db->segments, err));
    EXPECT_EQ(y->time, x->time);
    EXPECT_EQ(y->algorithm, x->algorithm);
    EXPECT_EQ(y->endFlag, x->endFlag);
    for (int i = 0; i < 3; ++i) {
      // The vectors pass through decimal text, so they are compared within a few units in the last
      // place; the time and the integer fields above must match exactly.
      EXPECT_DOUBLE_EQ(y->position[i], x->position[i]);
      EXPECT_DOUBLE_EQ(y->velocity[i], x->velocity[i]);
      EXPECT_DOUBLE_EQ(y->acceleration[i], x->acceleration[i]);
      EXPECT_DOUBLE_EQ(y->angVelocity[i], x->angVelocity[i]);
      EXPECT_DOUBLE_EQ(y->orientation[i], x->orientation[i]);
    }
  }
  // the loaded track propagates over its own span and is available up to its ending segment
  QoVePathPropagate(&b->path, nullptr, QO_VE_PATH_DEADRECKON, "DeadReckon", err);
  EXPECT_EQ(err, 1021u);  // the span starts before the first report
  // A null interval makes the run use the set's own start and stop, 0 to 60 in steps of 10. The
  // point at 0 lies before the report at 0.5, which gives the code, yet all 7 points are stored.
  ASSERT_EQ(b->path.ephem.count, 7);
  QoTList* avail = QoVeDeadReckonAvailTimes(&b->path, b, nullptr, err);
  ASSERT_EQ(QoUtListNumEntries(avail, err), 1);
  auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, avail, err));
  EXPECT_EQ(iv->start, 0.5);
  EXPECT_EQ(iv->stop, 30.0);
  QoUtListDestroy(avail, err);
}

// The state at a time comes from the segments, not from the table they filled: at a
// hand-over between the table's points the two differ, and the answer is the segments'.
TEST_F(DeadReckonRow, StateAtATimeEvaluatesTheSegments) {
  QoTVehicle* v = Make("Ship", "dr9");
  QoErr err = 0;
  // This report starts again from x = 0 at time 15, so the track jumps there. The table holds 0,
  // 300, -200, -600 and -1000 and has no point at the jump.
  QoTDeadReckonSeg* turn = Seg(15, -40);
  QoVePathSetProp(&v->path, QO_VE_PATH_DEADRECKON, "DeadReckon", Data(10, {Seg(0, 30), turn}), 1,
                  err);
  ASSERT_EQ(Propagate(v, 0, 40), 0u);
  ASSERT_EQ(v->path.ephem.count, 5);
  auto* d = First(v);
  // The times cover both segments, the hand-over itself, the gap between it and the next table
  // point, and the end of the span.
  for (double t : {3.0, 12.5, 15.0, 16.0, 27.5, 40.0}) {
    double p[3], vel[3], want[3], wv[3];
    QoErr se = 0, we = 0;
    QoVePathGetState(t, &v->path, p, vel, se);
    // The cursor starts from 0 for every time, so no evaluation depends on the one before it.
    int32_t cursor = 0;
    QoAsDeadReckonState(d->segments, d->timeConstant, &cursor, t, want, wv, we);
    EXPECT_EQ(se, we) << t;
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(p[i], want[i]) << t;
      EXPECT_DOUBLE_EQ(vel[i], wv[i]) << t;
    }
  }
  // the table alone would have cut the corner between 10 s and 20 s
  double p[3], vel[3];
  QoAsPosVelInterp(16.0, v->path.ephem.times, v->path.ephem.positions, v->path.ephem.velocities,
                   v->path.ephem.count, 0, 5, p, vel, err);
  double q[3], w[3];
  QoVePathGetState(16.0, &v->path, q, w, err);
  // At 16 the segments give -40 * (16 - 15) = -40, while the interpolation runs through the
  // table's 300 at 10 and -200 at 20.
  EXPECT_GT(std::fabs(p[0] - q[0]), 1.0);
}

// Grid times before the first report answer 1021, a soft code: the states stand, the path
// takes its available span and its referrers hear of the new data.
TEST_F(DeadReckonRow, TimesBeforeTheFirstReportAreSoft) {
  QoTVehicle* v = Make("Ship", "dr7");
  Make("Ship", "dr7w");
  QoErr err = 0;
  QoUtAddReferrer(PathOf("Ship", "dr7w").c_str(), PathOf("Ship", "dr7").c_str(), 0, err);
  QoVePathSetProp(&v->path, QO_VE_PATH_DEADRECKON, "DeadReckon", Data(10, {Seg(20, 1)}), 1, err);
  // Cleared after the set is installed, so that only notices from the propagation are counted.
  Log().clear();
  EXPECT_EQ(Propagate(v, 0, 60), static_cast<QoErr>(QO_AS_ERR_BEFORE_TABLE));
  ASSERT_EQ(v->path.ephem.count, 7);
  EXPECT_DOUBLE_EQ(v->path.ephem.positions[3 * 6], 40.0);
  ASSERT_NE(v->path.ephem.available, nullptr);
  // The available span is the whole grid from 0, although the first report comes only at 20.
  EXPECT_EQ(v->path.ephem.available->start, 0.0);
  EXPECT_EQ(v->path.ephem.available->stop, 60.0);
  int notices = 0;
  // rfind with position 0 matches only at the start of the line, so this counts the entries that
  // begin with that name.
  for (const std::string& l : Log()) notices += l.rfind("RecalcDisplayTm", 0) == 0;
  EXPECT_EQ(notices, 1);
}

// The vehicle's AvailableTimes: the active spans of a dead-reckoning track; first to last
// point for other paths; nothing for a long-term prediction.
TEST_F(DeadReckonRow, VehicleAvailableTimesFollowTheTrack) {
  QoTVehicle* v = Make("Ship", "dr8");
  QoErr err = 0;
  QoVePathSetProp(&v->path, QO_VE_PATH_DEADRECKON, "DeadReckon",
                  Data(10, {Seg(0, 1), Seg(10, 1), Seg(20, 1, 1), Seg(30, 1), Seg(40, 1)}), 1, err);
  int32_t n = 0;
  // The handler is looked up by name in the method table and called through it, which also checks
  // that the row is registered.
  const QoTMethod* table = QoVeAccessStateMethods(&n);
  const QoTMethod* row = nullptr;
  for (int32_t k = 0; k < n; ++k)
    if (std::string(table[k].name) == "AvailableTimes") row = &table[k];
  ASSERT_NE(row, nullptr);
  // Calls the handler with the vehicle as a word, copies the intervals out and destroys the list.
  // A null list and an empty one both come back as no spans, so the error code is checked first.
  auto ask = [&](QoTVehicle* ve) {
    std::vector<std::pair<double, double>> out;
    auto* l = reinterpret_cast<QoTList*>(row->handler("/dr", reinterpret_cast<QoWord>(ve), 0, err));
    EXPECT_EQ(err, 0u);
    if (!l) return out;
    QoErr e = 0;
    for (int32_t k = 1; k <= QoUtListNumEntries(l, e); ++k) {
      auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(k, l, e));
      out.emplace_back(iv->start, iv->stop);
    }
    QoUtListDestroy(l, e);
    return out;
  };
  using Spans = std::vector<std::pair<double, double>>;
  EXPECT_EQ(ask(v), (Spans{{0, 20}, {30, 40}}));
  QoTVehicle* w = Make("Ship", "dr9");
  double times[2] = {5, 50}, pos[6] = {}, vel[6] = {};
  w->path.kind = QO_VE_PATH_ORBIT;
  // The path borrows arrays from this function's stack, which is enough for an answer that runs
  // from the first time to the last, 5 to 50.
  w->path.ephem.times = times;
  w->path.ephem.positions = pos;
  w->path.ephem.velocities = vel;
  w->path.ephem.count = 2;
  EXPECT_EQ(ask(w), (Spans{{5, 50}}));
  w->path.kind = QO_VE_PATH_LONGTERM;
  EXPECT_EQ(ask(w), Spans{});
  // Drops the borrowed arrays, so the vehicle does not keep pointers to them after the test
  // returns, and leaves the path without points for the last check.
  w->path.ephem = {};
  w->path.kind = QO_VE_PATH_ORBIT;
  // no points: no answer, so the search reports the missing states instead of no access
  EXPECT_EQ(row->handler("/dr", reinterpret_cast<QoWord>(w), 0, err), 0u);
  EXPECT_EQ(err, QO_VE_ERR_NO_POINTS);
}

}  // namespace
