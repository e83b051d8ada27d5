// Dead reckoning against the closed forms of the distributed-simulation algorithms and, for
// the body-axis codes, against an integration of the same motion
// (tests/data/astro/deadreck_reference.txt, tools/make_deadreck_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/bodies/QoAsAttitude.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/geometry/QoAsDeadReckon.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

// Owns a time-sorted list of segments for one test. The list is created with the segment free
// function, so the tests never release a segment themselves.
struct Track {
  QoTList* list = nullptr;
  Track() {
    QoErr e = 0;
    list = QoUtListCreate(QoAsDeadReckonSegFree, QoAsDeadReckonSegCompare, QO_LIST_SORTED, e);
  }
  ~Track() {
    QoErr e = 0;
    QoUtListDestroy(list, e);
  }
  // The list takes over the segment, and the returned pointer is only good while the Track lives.
  // Each braced list must hold exactly three values, as the copies run over its whole length. Init
  // comes after all fields are filled and before the segment joins the list.
  QoTDeadReckonSeg* Add(double t, int32_t code, std::initializer_list<double> p,
                        std::initializer_list<double> v = {0, 0, 0},
                        std::initializer_list<double> a = {0, 0, 0},
                        std::initializer_list<double> w = {0, 0, 0},
                        std::initializer_list<double> euler = {0, 0, 0}, int32_t end = 0) {
    QoErr e = 0;
    auto* s = QoMMemNew<QoTDeadReckonSeg>(e);
    s->time = t;
    s->algorithm = code;
    s->endFlag = end;
    std::copy(p.begin(), p.end(), s->position);
    std::copy(v.begin(), v.end(), s->velocity);
    std::copy(a.begin(), a.end(), s->acceleration);
    std::copy(w.begin(), w.end(), s->angVelocity);
    std::copy(euler.begin(), euler.end(), s->orientation);
    QoAsDeadReckonInit(s, e);
    QoUtListAddEntry(s, list, e);
    return s;
  }
  // State at one time with a fresh cursor.
  QoErr At(double t, double window, double* p, double* v, int32_t cursor = 0) const {
    QoErr e = 0;
    QoAsDeadReckonState(list, window, &cursor, t, p, v, e);
    return e;
  }
};

void ExpectVec(const double* got, const double* want, double tol, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

TEST(DeadReckon, WorldCodesMatchTheClosedForms) {
  const double P[3] = {1000, -500, 20}, V[3] = {30, -4, 2}, A[3] = {1.5, 0.25, -0.5};
  // the rotating world codes turn only the attitude: their position is the same
  for (int code = 1; code <= 5; ++code)
    for (double dt : {0.0, 2.5, 10.0, -3.0}) {
      Track tr;
      tr.Add(0.0, code, {P[0], P[1], P[2]}, {V[0], V[1], V[2]}, {A[0], A[1], A[2]},
             {0.1, -0.2, 0.3});
      // The velocity starts at 7 so that code 1, which stands still, has to write its zeros.
      double p[3], v[3] = {7, 7, 7}, wp[3], wv[3];
      const bool accel = code >= 4, moving = code >= 2;
      for (int i = 0; i < 3; ++i) {
        // Codes from 2 up use the velocity and codes 4 and 5 the acceleration as well. For dt = 10
        // the x value is 1000 under code 1, 1000 + 300 = 1300 under code 2 and 1300 + 75 = 1375
        // under code 4.
        wp[i] = P[i] + (moving ? V[i] * dt : 0) + (accel ? A[i] * dt * dt / 2 : 0);
        wv[i] = moving ? V[i] + (accel ? A[i] * dt : 0) : 0.0;
      }
      const QoErr e = tr.At(dt, 0.0, p, v);
      const std::string what = "code " + std::to_string(code) + " dt " + std::to_string(dt);
      if (dt < 0) {
        // before the track: the segment's own state
        EXPECT_EQ(e, 1021u) << what;
        // For dt = -3 code 2 would extrapolate x to 910, but the single-time call returns the
        // unmoved 1000 together with the soft code.
        ExpectVec(p, P, 1e-9, what);
        continue;
      }
      EXPECT_EQ(e, 0u) << what;
      ExpectVec(p, wp, 1e-9, what);
      ExpectVec(v, wv, 1e-12, what);
    }
}

TEST(DeadReckon, BodyAxisCodesMatchTheIntegratedMotion) {
  std::ifstream in(PYX_TEST_DATA_DIR "/astro/deadreck_reference.txt");
  ASSERT_TRUE(in) << "deadreck_reference.txt";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    int code;
    double dt, P[3], V[3], A[3], W[3], E[3], wantP[3], wantV[3];
    s >> code >> dt;
    // Walks the seven vectors in the column order of the data file; the order of this list is the
    // file format.
    for (double* v : {P, V, A, W, E, wantP, wantV}) s >> v[0] >> v[1] >> v[2];
    ASSERT_TRUE(s) << line;
    Track tr;
    // The segment starts at 100 rather than 0, so an evaluation that used the absolute time
    // instead of the time since the segment would miss the reference.
    tr.Add(100.0, code, {P[0], P[1], P[2]}, {V[0], V[1], V[2]}, {A[0], A[1], A[2]},
           {W[0], W[1], W[2]}, {E[0], E[1], E[2]});
    double p[3], v[3];
    EXPECT_EQ(tr.At(100.0 + dt, 0.0, p, v), 0u);
    ExpectVec(p, wantP, 1e-6, "position, code " + std::to_string(code));
    ExpectVec(v, wantV, 1e-8, "velocity, code " + std::to_string(code));
    ++rows;
  }
  // A data file without usable rows would otherwise pass without comparing anything.
  EXPECT_GE(rows, 6);
}

TEST(DeadReckon, RotatingBodyCodesAtZeroRateAreTheFixedOnes) {
  const double dt = 6.0;
  // Each pair names the rotating code first. With an angular velocity of zero its motion has to
  // fall back to that of the fixed partner.
  for (auto [rotating, fixed] : {std::pair{7, 6}, std::pair{8, 9}}) {
    Track a, b;
    for (auto [tr, code] : {std::pair{&a, rotating}, std::pair{&b, fixed}})
      tr->Add(0, code, {1, 2, 3}, {40, -5, 6}, {0.5, 1, -2}, {0, 0, 0}, {0.4, -0.3, 1.2});
    double pa[3], va[3], pb[3], vb[3];
    a.At(dt, 0, pa, va);
    b.At(dt, 0, pb, vb);
    ExpectVec(pa, pb, 1e-12, "position");
    ExpectVec(va, vb, 1e-12, "velocity");
  }
  // DR of a segment that does not turn is the identity
  Track t;
  QoTDeadReckonSeg* s = t.Add(0, 7, {0, 0, 0});
  // The rotation matrix call takes no time, it works from the step stored in the segment. The step
  // therefore has to be set first.
  QoAsDeadReckonSetStep(s, 5.0);
  double dr[9];
  QoAsDeadReckonRotMtx(s, dr);
  // Indices 0, 4 and 8 are the diagonal of the row-major 3x3 matrix.
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(dr[k], k % 4 == 0 ? 1.0 : 0.0);
}

// A caller that wants the state alone sets the step only where the state turns with it: for
// every other code the state without the step is the state with it, bit for bit.
TEST(DeadReckon, OnlyTheTurningBodyCodesNeedTheStepForTheState) {
  const double dt = 3.0;
  for (int32_t code = 1; code <= 9; ++code) {
    Track t;
    QoTDeadReckonSeg* s = t.Add(0, code, {7e6, 2e3, -4e3}, {40, -5, 6}, {0.5, 1, -2},
                                {0.02, -0.1, 0.3}, {0.4, -0.3, 1.2});
    double p0[3], v0[3], p1[3], v1[3];
    // This call must come before the step is set, since the step stays in the segment. The time is
    // passed in directly, which is enough for codes that do not turn their motion.
    QoAsDeadReckonExtrap(s, dt, p0, v0);  // the step Init left: none
    QoAsDeadReckonSetStep(s, dt);
    QoAsDeadReckonExtrap(s, dt, p1, v1);
    const bool same = std::equal(p0, p0 + 3, p1) && std::equal(v0, v0 + 3, v1);
    // The check works both ways. A code reported as turning must really give another state once
    // the step is set, which is why the segment has a nonzero angular velocity; every other code
    // must match exactly.
    EXPECT_EQ(same, !QoAsDeadReckonStepTurnsState(code)) << "code " << code;
  }
}

TEST(DeadReckon, HandOverBlendsThePreviousSegment) {
  // a new report 2 s after the previous one; 1 s after it, a 5 s window gives 0.8 and 0.2
  Track tr;
  tr.Add(0.0, 2, {0, 0, 0}, {10, 0, 0});
  tr.Add(2.0, 2, {25, 5, 0}, {0, 10, 0});
  double p[3], v[3];
  EXPECT_EQ(tr.At(3.0, 5.0, p, v), 0u);
  const double prev[3] = {30, 0, 0}, own[3] = {25, 15, 0};
  double want[3], wantV[3];
  // At t = 3 the previous segment has reached x = 10 * 3 = 30 and the new one y = 5 + 10 * 1 = 15.
  // The new one weighs 1/5, so the blend is (0.8 * 30 + 0.2 * 25, 0.2 * 15, 0) = (29, 3, 0).
  for (int i = 0; i < 3; ++i) want[i] = 0.8 * prev[i] + 0.2 * own[i];
  // The velocities are blended with the same weights. The change of the weights over time adds no
  // term, so this is not the derivative of the blended position.
  wantV[0] = 0.8 * 10, wantV[1] = 0.2 * 10, wantV[2] = 0;
  ExpectVec(p, want, 1e-12, "blended position");
  ExpectVec(v, wantV, 1e-12, "blended velocity");
  // at the hand-over the previous segment rules; past the window and with no window, the own
  tr.At(2.0, 5.0, p, v);
  const double atHand[3] = {20, 0, 0};
  ExpectVec(p, atHand, 1e-12, "hand-over");
  // This is 5.5 s into a window of 5 s, so only the new segment counts: y = 5 + 10 * 5.5 = 60.
  tr.At(7.5, 5.0, p, v);
  const double late[3] = {25, 60, 0};
  ExpectVec(p, late, 1e-12, "after the window");
  tr.At(3.0, 0.0, p, v);
  ExpectVec(p, own, 1e-12, "window 0");
  // the table blends the same way
  const double times[] = {3.0};
  double* P = nullptr;
  double* Vt = nullptr;
  QoErr e = 0;
  QoAsDeadReckonStates(tr.list, 5.0, times, 1, &P, &Vt, e);
  ASSERT_EQ(e, 0u);
  ExpectVec(P, want, 1e-12, "table");
  QoMMemFree(P, e);
  QoMMemFree(Vt, e);
}

// Code 1 is where the two ways of evaluating differ. The single-time call mixes it with the
// previous segment and gives 0.8 * 30 + 0.2 * 100 = 44, while the table takes the static position
// of 100 at once.
TEST(DeadReckon, StaticSegmentBlendsOnlyInSingleTimeEvaluation) {
  Track tr;
  tr.Add(0.0, 2, {0, 0, 0}, {10, 0, 0});
  tr.Add(2.0, 1, {100, 0, 0});
  double p[3], v[3];
  tr.At(3.0, 5.0, p, v);
  EXPECT_NEAR(p[0], 0.8 * 30 + 0.2 * 100, 1e-12);
  const double times[] = {3.0};
  double* P = nullptr;
  QoErr e = 0;
  // Velocities are optional in the table; a null pointer leaves them out.
  QoAsDeadReckonStates(tr.list, 5.0, times, 1, &P, nullptr, e);
  EXPECT_EQ(e, 0u);
  EXPECT_DOUBLE_EQ(P[0], 100.0);
  QoMMemFree(P, e);
}

TEST(DeadReckon, CursorStepsForwardAndUpToThreeBack) {
  Track tr;
  for (int k = 0; k < 10; ++k) tr.Add(10.0 * k, 2, {double(k), 0, 0}, {1, 0, 0});
  QoErr e = 0;
  // The cursor counts from 1, and 0 means that no segment has been found yet. It is kept across
  // the calls below because each search starts from where the last one ended.
  int32_t cursor = 0;
  // from the last segment a time before it restarts at the first
  QoTDeadReckonSeg* s = QoAsDeadReckonFindSeg(5.0, tr.list, &cursor, e);
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(s->time, 0.0);
  for (int k = 1; k < 7; ++k) {
    // The segment found is the last one that starts at or before the time: 15 lies between 10 and
    // 20, so it is the second one and the cursor becomes 2.
    s = QoAsDeadReckonFindSeg(10.0 * k + 5, tr.list, &cursor, e);
    EXPECT_EQ(cursor, k + 1);
    EXPECT_EQ(s->time, 10.0 * k);
  }
  // three back without a restart, and onward from there
  s = QoAsDeadReckonFindSeg(38.0, tr.list, &cursor, e);
  EXPECT_EQ(cursor, 4);
  EXPECT_EQ(s->time, 30.0);
  // further back than three: from the first
  s = QoAsDeadReckonFindSeg(11.0, tr.list, &cursor, e);
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(s->time, 10.0);
  // A time far beyond the last start still finds the last segment, and the search itself reports
  // no error.
  s = QoAsDeadReckonFindSeg(1e9, tr.list, &cursor, e);
  EXPECT_EQ(cursor, 10);
  EXPECT_EQ(e, 0u);
  Track empty;
  cursor = 0;
  EXPECT_EQ(QoAsDeadReckonFindSeg(1.0, empty.list, &cursor, e), nullptr);
}

TEST(DeadReckon, OutsideTheTrackIsSoft1021) {
  Track tr;
  tr.Add(10.0, 2, {0, 0, 0}, {2, 0, 0});
  // The final argument sets the end flag, which closes the track at t = 20. A last segment without
  // it is open-ended, and later times are then extrapolated with no soft code.
  tr.Add(20.0, 2, {20, 0, 0}, {0, 3, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1);
  double p[3], v[3];
  // single time: the segment's own state
  EXPECT_EQ(tr.At(4.0, 0.0, p, v), 1021u);
  EXPECT_DOUBLE_EQ(p[0], 0.0);
  EXPECT_EQ(tr.At(30.0, 0.0, p, v), 1021u);
  EXPECT_DOUBLE_EQ(p[1], 0.0);
  EXPECT_EQ(tr.At(15.0, 0.0, p, v), 0u);
  EXPECT_DOUBLE_EQ(p[0], 10.0);
  // table: extrapolated anyway, and the soft code kept
  const double times[] = {4.0, 15.0, 30.0};
  double* P = nullptr;
  QoErr e = 0;
  QoAsDeadReckonStates(tr.list, 0.0, times, 3, &P, nullptr, e);
  // One row outside the track is enough to set the code for the whole table, although the middle
  // row lies inside.
  EXPECT_EQ(e, 1021u);
  // The table extrapolates backwards from the first segment: 2 * (4 - 10) = -12. In the last row y
  // = 3 * (30 - 20) = 30, where the single-time call held y at 0.
  EXPECT_DOUBLE_EQ(P[0], -12.0);
  EXPECT_DOUBLE_EQ(P[3], 10.0);
  EXPECT_DOUBLE_EQ(P[7], 30.0);
  QoMMemFree(P, e);
}

TEST(DeadReckon, TableRefusesMissingInputs) {
  Track tr;
  tr.Add(0, 2, {0, 0, 0});
  const double times[] = {1.0};
  double* P = nullptr;
  QoErr e = 0;
  QoAsDeadReckonStates(nullptr, 0, times, 1, &P, nullptr, e);
  EXPECT_EQ(e, 1000u);
  QoAsDeadReckonStates(tr.list, 0, times, 0, &P, nullptr, e);
  EXPECT_EQ(e, 1000u);
  // Leaving out one output is allowed, leaving out both is an error with its own code.
  QoAsDeadReckonStates(tr.list, 0, times, 1, nullptr, nullptr, e);
  EXPECT_EQ(e, 1001u);
  EXPECT_EQ(P, nullptr);
  // an empty track gives zero rows
  Track empty;
  // A null pointer makes the table allocate its rows, so even the zero row of an empty track has
  // to be freed.
  P = nullptr;
  QoAsDeadReckonStates(empty.list, 0, times, 1, &P, nullptr, e);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(P[0], 0.0);
  QoMMemFree(P, e);
}

// Shared between the message handler, a plain function that can carry no state of its own, and the
// test, which clears it before use.
std::vector<std::string> g_warnings;
int32_t TakeWarning(int severity, int, int, QoErr, const char*, int, const char* text) {
  if (severity == QO_MSG_WARNING) g_warnings.push_back(text);
  return 0;
}

TEST(DeadReckon, UnknownCodeHoldsStillWithZeroVelocityAndWarnsOnce) {
  g_warnings.clear();
  QoUtMsgSetHandler(0, 0, TakeWarning);
  Track tr;
  tr.Add(0.0, 2, {0, 0, 0}, {1, 0, 0});
  // Codes 12 and 0 both lie outside 1 to 9. Their velocity of 50 must neither move the position
  // nor show up in the output.
  tr.Add(5.0, 12, {7, 8, 9}, {50, 50, 50});
  tr.Add(9.0, 0, {1, 1, 1}, {50, 50, 50});
  double p[3], v[3] = {99, 99, 99};
  tr.At(6.0, 0.0, p, v);
  const double held[3] = {7, 8, 9}, zero[3] = {0, 0, 0};
  ExpectVec(p, held, 0, "position");
  ExpectVec(v, zero, 0, "velocity");
  tr.At(10.0, 0.0, p, v);
  ExpectVec(v, zero, 0, "velocity of code 0");
  const double times[] = {1.0, 6.0, 10.0};
  double *P = nullptr, *V = nullptr;
  QoErr e = 0;
  QoAsDeadReckonStates(tr.list, 0.0, times, 3, &P, &V, e);
  // Rows have three values, so index 3 is the x velocity at t = 6, in the segment with code 12.
  EXPECT_EQ(V[3], 0.0);
  QoMMemFree(P, e);
  QoMMemFree(V, e);
  // Two unknown codes are each evaluated twice, yet one warning is expected in total, not one per
  // code. It names 12, the code met first.
  EXPECT_EQ(g_warnings.size(), 1u);
  if (!g_warnings.empty()) {
    EXPECT_NE(g_warnings[0].find("12"), std::string::npos) << g_warnings[0];
  }
  // The handler would otherwise stay installed for the tests that follow in the same process.
  QoUtMsgResetForTest();
}

// ---- attitude

class DeadReckonAttitude : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr e = 0;
    cb_ = QoAsSphereCreateBody("Ball", nullptr, 3.986e14, 6378137.0, e);
    ASSERT_EQ(e, 0u);
  }
  void TearDown() override {
    QoErr e = 0;
    QoAsCbFree(cb_, e);
  }
  // Body-from-fixed matrix of an attitude at a time: Mtx(q) F(t)^T.
  void BodyFromFixed(const QoTAsQuat& q, double t, double* m) {
    QoErr e = 0;
    double a[9], f[9];
    QoAsQuatToMtx(&q, a, e);
    QoAsCbInertialToFixed(cb_, t, f, e);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        m[3 * i + j] = 0;
        // Reading f with its indices as [3 * j + k] multiplies by the transpose, which for a
        // rotation is the inverse. This takes the turning of the central body out of the inertial
        // attitude.
        for (int k = 0; k < 3; ++k) m[3 * i + j] += a[3 * i + k] * f[3 * j + k];
      }
  }
  // Starts with a fresh cursor on every call. The error code is handed back only if the caller
  // gives a place for it.
  QoTAsQuat At(Track& tr, double window, double t, QoErr* err = nullptr) {
    QoTAsQuat q{};
    QoErr e = 0;
    int32_t cursor = 0;
    QoAsDeadReckonAttitude(cb_, tr.list, window, &cursor, t, &q, e);
    if (err) *err = e;
    return q;
  }
  QoTAsCentBody* cb_ = nullptr;
};

TEST_F(DeadReckonAttitude, NonRotatingCodesStayFixedToTheBody) {
  // Codes 3, 4, 7 and 8 are left out because their attitude turns. The segments still get a
  // nonzero angular velocity, to show that these codes ignore it.
  for (int code : {1, 2, 5, 6, 9}) {
    Track tr;
    QoTDeadReckonSeg* s =
        tr.Add(0.0, code, {0, 0, 0}, {1, 2, 3}, {0, 0, 0}, {0.2, 0.1, 0.4}, {0.7, -0.3, 0.2});
    for (double t : {0.0, 600.0, 3600.0}) {
      double m[9];
      BodyFromFixed(At(tr, 0.0, t), t, m);
      for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(m[k], s->orientMtx[k], 1e-12) << "code " << code << " t " << t;
    }
  }
}

TEST_F(DeadReckonAttitude, RateAboutBodyZTurnsByRateTimesDt) {
  Track tr;
  const double rate = 0.05, dt = 7.0;
  QoTDeadReckonSeg* s =
      tr.Add(0.0, 3, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, rate}, {0.3, 0.5, -0.2});
  double m[9];
  BodyFromFixed(At(tr, 0.0, dt), dt, m);
  // a frame turned about its own z by the angle: Rz(angle) M0
  const double c = std::cos(rate * dt), sn = std::sin(rate * dt);
  // The angle is 0.05 * 7 = 0.35 rad. The matrix turns the axes rather than a vector, so the
  // positive sine stands in the first row, and it multiplies from the left because the rate is
  // about the body's own axis.
  const double rz[9] = {c, sn, 0, -sn, c, 0, 0, 0, 1};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double want = 0;
      for (int k = 0; k < 3; ++k) want += rz[3 * i + k] * s->orientMtx[3 * k + j];
      EXPECT_NEAR(m[3 * i + j], want, 1e-12);
    }
}

TEST_F(DeadReckonAttitude, HalfwayThroughTheWindowIsTheSlerpMidpoint) {
  Track tr;
  tr.Add(0.0, 2, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0.0, 0.0, 0.0});
  tr.Add(10.0, 2, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1.0, 0.0, 0.0});
  const double t = 12.0;  // dt 2 of a window of 4
  // The weight is (12 - 10) / 4 = 0.5 between yaws of 0 and 1 rad.
  QoTAsQuat q = At(tr, 4.0, t);
  double m[9];
  BodyFromFixed(q, t, m);
  // both segments turn about z only: the midpoint lies at half the yaw
  EXPECT_NEAR(std::atan2(m[1], m[0]), 0.5, 1e-12);
  EXPECT_NEAR(m[8], 1.0, 1e-12);
  // no window: the new segment's own
  BodyFromFixed(At(tr, 0.0, t), t, m);
  EXPECT_NEAR(std::atan2(m[1], m[0]), 1.0, 1e-12);
  QoErr e = 0;
  At(tr, 0.0, -5.0, &e);
  EXPECT_EQ(e, 1021u);
}

}  // namespace
