// Targeted pointing on a satellite in a real access search: in-views from temporary accesses,
// the boresight on its target, the favoured target of an access, the sensor's reactions to
// its references, and the Targeted block of the sensor file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "SensorAccessTree.h"
#include "core/QoDbSubObj.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTarget.h"
#include "objects/sensors/QoSnTypes.h"

namespace ivtest {
namespace {

// One circular orbit feeds the ECFPosition method, the sampled table and the margin computation,
// so the three agree on where the satellite is at a given time.
constexpr double kRho = kNadirRho;
constexpr double kOmega = kNadirOmega;

// Circular motion in the xy plane, with the velocity as the exact derivative of the position. The
// satellite starts on the x axis at t = 0, so it passes over longitude L at L / kOmega seconds;
// the expected in-view times below rest on that.
void SatState(double t, double* s) {
  const double c = std::cos(kOmega * t), n = std::sin(kOmega * t);
  const double v[6] = {kRho * c, kRho * n, 0, -kRho * kOmega * n, kRho * kOmega * c, 0};
  std::memcpy(s, v, sizeof v);
}
// The argument is a pointer to the time, and 0 stands for t = 0. The result points into one static
// buffer that the next call overwrites, so a caller must use or copy it before asking for another
// time.
QoWord SatEcf(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  static double s[6];
  SatState(arg ? *reinterpret_cast<const double*>(arg) : 0.0, s);
  return reinterpret_cast<QoWord>(s);
}

// Fixture with a nadir-pointing satellite carrying the sensor under test. Tests create facilities,
// bind Targeted pointing through Point(), then read the computed in-views through Data() and
// InviewsOf(). Sn() and Data() look the record up afresh on each call, so a test does not hold a
// pointer across a rebind.
class SnTarget : public SensorTree {
 protected:
  void ParentMethods() override {
    QoErr e = 0;
    static const QoTMethod sat[] = {{"CBFToBodyQuat", NadirBodyQuat, 0},
                                    {"ECFPosition", SatEcf, 0}};
    // The method table is static, so it outlives this call whether or not the registry copies it.
    // The 2 is the number of rows and must follow the table when a row is added.
    QoUtAddClassMethods("Satellite", sat, 2, e);
    ASSERT_EQ(e, 0u);
  }
  void RegisterTypes() override {
    AccessTree::RegisterTypes();
    QoErr e = 0;
    // Added after the base constraint types, so that an access from the sensor is also limited by
    // its field of view. Without it the access in the tracking test would not depend on where the
    // cone points.
    QoIvRegisterConstraintType("FieldOfView", "Sensor", Sampled(QoSnFovValue), 2, 6, QoSnFovPrepare,
                               QoSnPreparedFree, nullptr, nullptr, nullptr, nullptr, 4, 0.17, 1, 1,
                               nullptr, 5, Classes({"Facility", "Target", "Satellite"}), e);
    ASSERT_EQ(e, 0u);
  }
  void FillWorld() override {
    ivtest::Table t;
    t.hasAttitude = 1;
    // 181 samples from 0 to 1800 s; the small slack in the bound keeps the last one in. Position
    // and attitude share this time grid, and both come from the same orbit.
    for (double x = 0; x <= 1800 + 1e-9; x += 10) {
      double s[6];
      SatState(x, s);
      t.times.push_back(x);
      t.pos.insert(t.pos.end(), s, s + 3);
      t.vel.insert(t.vel.end(), s + 3, s + 6);
      const QoTAsQuat q = NadirBodyAt(x);
      t.attTimes.push_back(x);
      t.att.insert(t.att.end(), {q.q1, q.q2, q.q3, q.q4});
      // A nadir-pointing body turns at the orbital rate, here about its negative second axis. The
      // value has to match the rotation in NadirBodyAt, because the table stores both.
      t.angVel.insert(t.angVel.end(), {0, -kOmega, 0});
    }
    W().sat = t;
    // The interval ends exactly where the table does, so a search never needs a state beyond the
    // last sample.
    W().interval = {0.0, 1800.0, 0, nullptr};
  }

  QoTSensor* Sn() {
    QoErr e = 0;
    return reinterpret_cast<QoTSensor*>(QoUtGetInstData(path.c_str(), e));
  }
  // Null while no pointing is bound. The cast does not check the method, so this is only valid on
  // a sensor whose pointing is Targeted.
  QoTSnPtTargeted* Data() {
    QoTSensor* s = Sn();
    return s && s->orient.pointing ? static_cast<QoTSnPtTargeted*>(s->orient.pointing->data)
                                   : nullptr;
  }
  // The instance's data word serves as its identity throughout these tests: target entries,
  // in-views and notifications are matched on it and not on the path.
  static QoWord DataOf(const std::string& path) {
    QoErr e = 0;
    return QoUtGetInstData(path.c_str(), e);
  }
  void Cone(double deg) {
    QoErr err = 0;
    // The pattern data lives on this stack frame and is only lent for the call. That is why the
    // type alone is freed afterwards, and why the sensor must not keep the pointer.
    QoTSnPattern want{QoSnFindPatternType("SimpleCone", err), nullptr};
    QoTSnSimpleCone cone{deg * kDeg};
    want.data = &cone;
    ExecFirst(path.c_str(), QO_LOCAL, "SetPatternType", reinterpret_cast<QoWord>(&want), err);
    QoSnPatternTypeFree(want.type, err);
  }
  // Binds Targeted pointing at the given objects; the binding's activation assigns them.
  void Point(const std::vector<std::string>& targets, int32_t mode = QO_SN_TGT_TRACKING) {
    QoErr err = 0;
    QoTSnPointing want{QoSnFindPointingMethod("Targeted", err), nullptr};
    // A fatal assertion leaves only this helper; the calling test goes on, with whatever pointing
    // the sensor had before.
    ASSERT_NE(want.method, nullptr);
    QoSnPtTargetedNew(path.c_str(), Sn(), &want.data, err);
    auto* d = static_cast<QoTSnPtTargeted*>(want.data);
    d->mode = mode;
    d->assigned = QoSnNewTargetList(err);
    // Targets are stored with paths relative to the scenario. Cutting the scenario path and one
    // slash turns a full facility path into "Facility/fac1".
    for (const std::string& t : targets)
      QoUtListAddEntry(QoSnNewTarget(t.substr(std::strlen(kScen) + 1).c_str(), DataOf(t), err),
                       d->assigned, err);
    ExecFirst(path.c_str(), QO_LOCAL, "SetPointingMethod", reinterpret_cast<QoWord>(&want), err);
    // The sensor works from its own copy, so the local data and method are released here. The
    // tests read the bound data through Data() and never through this pointer.
    QoSnPtTargetedFree(want.data, err);
    QoSnPointingMethodFree(want.method, err);
  }
  // The in-views of one target, in order.
  std::vector<std::pair<double, double>> InviewsOf(const std::string& target) {
    std::vector<std::pair<double, double>> out;
    // The sensor keeps the in-views of its targets in one list; each interval's extra points to
    // the target entry it belongs to. With no pointing data or no in-view list the result is
    // empty, so an empty answer does not tell "none computed" from "none found".
    const QoTSnPtTargeted* d = Data();
    for (int32_t i = 0; d && d->inviews && i < d->inviews->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(d->inviews->entries[i]);
      if (static_cast<const QoTSnTarget*>(iv->extra)->targetData == DataOf(target))
        out.emplace_back(iv->start, iv->stop);
    }
    return out;
  }
  // The sensor's table for an access to `other` over the times the sensor is available.
  QoTIvDynStateData* Attitudes(const std::string& other) {
    QoErr err = 0;
    auto* windows = reinterpret_cast<QoTList*>(
        QoSnTargetedAvailableTimes(path.c_str(), reinterpret_cast<QoWord>(Sn()), 0, err));
    // The request borrows the windows list, which therefore has to live until the method has
    // returned. The other object decides which target is favoured where in-views overlap.
    QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_VEL | QO_IV_STATE_ATT, windows,
                         DataOf(other), 0, 0.0};
    auto* d = reinterpret_cast<QoTIvDynStateData*>(
        ExecFirst(path.c_str(), QO_LOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), err));
    EXPECT_EQ(err, 0u);
    QoUtListDelete(windows, err);
    return d;
  }
  // Arrays may be borrowed from elsewhere, so only those flagged as owned are freed, and the
  // record itself goes last. The table must not be null.
  static void FreeTable(QoTIvDynStateData* d) {
    QoErr e;
    if (d->ownsAttTimes) QoMMemFree(d->attTimes, e);
    if (d->ownsAttitudes) QoMMemFree(d->attitudes, e);
    if (d->ownsAngVels) QoMMemFree(d->angVels, e);
    if (d->ownsExtraTimes) QoMMemFree(d->extraTimes, e);
    QoMMemFree(d, e);
  }
  // The field-of-view margin of `target` in the table's sample k.
  double Margin(const QoTIvDynStateData* d, int32_t k, const std::string& target) {
    // The table holds the sensor's attitude as four numbers a sample. The quaternion becomes a
    // matrix, and the line of sight runs from the satellite to the facility at the same time. For
    // a target on the axis of a cone the margin is the full half angle, so a 2 degree cone gives 2
    // degrees. The target must be a facility, since its fixed position is read from that record.
    const double t = d->attTimes[k];
    const double* q = d->attitudes + 4 * k;
    const QoTAsQuat quat{q[0], q[1], q[2], q[3]};
    double b[9], s[6];
    QoErr e = 0;
    QoAsQuatToMtx(&quat, b, e);
    SatState(t, s);
    const double* g = QoFaRec(DataOf(target))->fixedPos;
    const double rel[3] = {g[0] - s[0], g[1] - s[1], g[2] - s[2]};
    QoTSnFovData fov{Sn()->orient.handedness, Sn()->pattern};
    return QoSnFovOfDirection(&fov, b, rel,
                              std::sqrt(rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2]));
  }
};

TEST_F(SnTarget, InviewsComeFromTemporaryAccessesThatAreGoneAfterwards) {
  const std::string f1 = MakeFacility("fac1", 0.5, 10, 0), f2 = MakeFacility("fac2", -0.5, 25, 0);
  Point({f1, f2});
  const auto a = InviewsOf(f1), b = InviewsOf(f2);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // line of sight over a 500 km orbit: a central angle of acos(R / (R + h)) either side
  const double lambda = std::acos(6378137.0 / kRho);
  // With a 500 km orbit lambda is about 22 degrees. The facility at longitude 10 is then seen from
  // -12, cut to 0, up to 32 degrees of orbit, and the one at 25 from 3 to 47. The 20 s tolerance
  // covers the half degree of latitude, which this estimate ignores.
  for (auto [iv, lon] : {std::pair{a[0], 10.0}, std::pair{b[0], 25.0}}) {
    const double mid = lon * kDeg / kOmega;
    EXPECT_NEAR(iv.first, std::fmax(0.0, mid - lambda / kOmega), 20.0);
    EXPECT_NEAR(iv.second, mid + lambda / kOmega, 20.0);
  }
  // The checks on the current target further down need a stretch where both are in view, here from
  // about 3 to 32 degrees of orbit.
  ASSERT_LT(b[0].first, a[0].second);  // they overlap
  QoErr e = 0;
  int32_t accesses = 0;
  char** names = QoUtGetInstNames(kAccSlot, &accesses, e);
  QoUtFreeNames(names, accesses);
  EXPECT_EQ(accesses, 0);  // the temporary accesses were unloaded
  EXPECT_EQ(Data()->computingInviews, 0);

  // the union of the in-views is when the sensor is available
  auto* avail =
      reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_LOCAL, "AvailableTimes", 0, e));
  const auto u = Intervals(avail);
  ASSERT_EQ(u.size(), 1u);
  // Compared exactly, because a union takes its ends from the in-views themselves and computes no
  // new times.
  EXPECT_EQ(u[0].first, a[0].first);
  EXPECT_EQ(u[0].second, b[0].second);
  QoUtListDelete(avail, e);

  // the first-starting target is the current one, also where the second is in view
  const double t = (b[0].first + a[0].second) / 2;
  EXPECT_EQ(QoSnPtTargetedUpdate(Sn(), t, Data(), e), 1);
  EXPECT_EQ(Data()->currentTarget, DataOf(f1));
  // Halfway between the end of the first in-view and the end of the second, so only the second
  // target is left to choose.
  const double after = (a[0].second + b[0].second) / 2;
  EXPECT_EQ(QoSnPtTargetedUpdate(Sn(), after, Data(), e), 1);
  EXPECT_EQ(Data()->currentTarget, DataOf(f2));
}

TEST_F(SnTarget, WithoutTargetsInViewTheSensorIsNeverAvailableAndKeepsItsOrientation) {
  const std::string f1 = MakeFacility("fac1", 0.5, 170, 0);  // never seen in the half orbit
  Point({f1});
  QoErr e = 0;
  EXPECT_TRUE(InviewsOf(f1).empty());
  const QoTAsQuat before = Sn()->orient.o.quat;
  // A result of 0 means that no target was found for this time. The orientation is then left
  // alone, which the comparison with the earlier quaternion confirms.
  EXPECT_EQ(QoSnPtTargetedUpdate(Sn(), 100.0, Data(), e), 0);
  EXPECT_EQ(Data()->currentTarget, 0u);
  EXPECT_EQ(Sn()->orient.o.quat.q4, before.q4);
  auto* avail = reinterpret_cast<QoTList*>(
      QoSnTargetedAvailableTimes(path.c_str(), reinterpret_cast<QoWord>(Sn()), 0, e));
  ASSERT_NE(avail, nullptr);
  // An empty list and a null result mean different things: empty says the sensor is never
  // available, while the 0 checked below says that its availability is not restricted.
  EXPECT_EQ(avail->count, 0);
  QoUtListDelete(avail, e);
  // while the sensor computes its in-views it restricts nothing
  Data()->computingInviews = 1;
  EXPECT_EQ(QoSnTargetedAvailableTimes(path.c_str(), reinterpret_cast<QoWord>(Sn()), 0, e), 0u);
  // With the computing flag set a tracking sensor still answers 1, whereas the fixed mode answers
  // 0. The flag is set by hand here, so it is also cleared by hand at the end.
  EXPECT_EQ(QoSnScheduling(path.c_str(), reinterpret_cast<QoWord>(Sn()), 0, e), 1u);
  Data()->mode = QO_SN_TGT_FIXED;
  EXPECT_EQ(QoSnScheduling(path.c_str(), reinterpret_cast<QoWord>(Sn()), 0, e), 0u);
  Data()->computingInviews = 0;
}

TEST_F(SnTarget, ATrackingConeHoldsItsTargetOnTheBoresightAtEverySample) {
  // At latitude 3 the facility lies off the ground track, so the sensor has to turn sideways as
  // well as along the orbit to hold it.
  const std::string f1 = MakeFacility("fac1", 3, 10, 0);
  Cone(2.0);
  Point({f1});
  ASSERT_EQ(InviewsOf(f1).size(), 1u);
  QoTIvDynStateData* d = Attitudes(f1);
  ASSERT_NE(d, nullptr);
  // Guards the loops below, which would pass without checking anything on an empty table.
  ASSERT_GT(d->attCount, 10);
  EXPECT_EQ(d->hasAttitude, 1);
  for (int32_t k = 0; k < d->attCount; ++k)
    EXPECT_NEAR(Margin(d, k, f1), 2.0 * kDeg, 1e-7) << d->attTimes[k];
  // samples close enough that the target never leaves the cone between them
  for (int32_t k = 1; k < d->attCount; ++k) EXPECT_LE(d->attTimes[k] - d->attTimes[k - 1], 600.0);
  FreeTable(d);

  // the access finds the facility in the cone throughout its in-view
  QoErr err = 0;
  // This goes through the whole search with the field-of-view constraint. A boresight that drifted
  // off by more than 2 degrees would shorten or split the interval, so matching the in-view shows
  // that the table and the constraint agree.
  QoTIvAccess* acc = QoIvGetAccess(path.c_str(), f1.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_NE(acc, nullptr);
  const auto got = Intervals(acc->intervals);
  const auto want = InviewsOf(f1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].first, want[0].first, 1e-3);
  EXPECT_NEAR(got[0].second, want[0].second, 1e-3);
}

TEST_F(SnTarget, AnAccessToTheSecondTargetPointsAtItWhereBothAreInView) {
  const std::string f1 = MakeFacility("fac1", 0.5, 10, 0), f2 = MakeFacility("fac2", -0.5, 25, 0);
  Cone(1.0);
  Point({f1, f2});
  const auto a = InviewsOf(f1), b = InviewsOf(f2);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // Without an overlap there would be nothing to prioritise, and the test would pass for either
  // choice of target.
  ASSERT_LT(b[0].first, a[0].second);
  QoTIvDynStateData* d = Attitudes(f2);
  ASSERT_NE(d, nullptr);
  // the switch from the first target to the second comes where the second's in-view starts
  std::vector<double> switches(d->extraTimes, d->extraTimes + d->extraCount);
  // In degrees of orbit the switches fall near 0, 3 and 47. The end of the first in-view, near 32,
  // is missing on purpose: the second target is favoured from 3 onwards, so nothing changes there.
  EXPECT_EQ(switches, (std::vector<double>{a[0].first, b[0].first, b[0].second}));
  int inFirst = 0, inSecond = 0;
  for (int32_t k = 0; k < d->attCount; ++k) {
    const double t = d->attTimes[k];
    // A sample exactly at the switch matches neither branch, because it may carry the attitude of
    // either target.
    if (t < b[0].first) {
      EXPECT_NEAR(Margin(d, k, f1), 1.0 * kDeg, 1e-7) << t;
      ++inFirst;
    } else if (t > b[0].first) {
      EXPECT_NEAR(Margin(d, k, f2), 1.0 * kDeg, 1e-7) << t;
      ++inSecond;
    }
  }
  // Shows that both branches were really taken; otherwise a table covering only one target would
  // pass.
  EXPECT_GT(inFirst, 2);
  EXPECT_GT(inSecond, 2);
  FreeTable(d);
}

TEST(SnPrioritize, TheFavouredTargetsIntervalsWinOverlaps) {
  // The numbers 1 and 2 stand in for instance data, since targets are only compared by that word.
  // Both entries live on the stack and are borrowed by the intervals, so freeing an interval must
  // leave its target alone.
  QoTSnTarget A{nullptr, 1}, B{nullptr, 2};
  struct Case {
    std::vector<std::tuple<double, double, QoTSnTarget*>> in;
    QoWord favoured;
    std::vector<std::tuple<double, double, QoWord>> out;
  };
  const std::vector<Case> cases = {
      // the favoured one starts inside the other: the other ends there
      {{{0, 600, &A}, {300, 900, &B}}, 2, {{0, 300, 1}, {300, 900, 2}}},
      // inside the other: the other is split around it
      {{{0, 1000, &A}, {300, 600, &B}}, 2, {{0, 300, 1}, {300, 600, 2}, {600, 1000, 1}}},
      // favoured first: the later one starts where it ends, or goes when it ends inside it
      {{{0, 600, &A}, {300, 900, &B}}, 1, {{0, 600, 1}, {600, 900, 2}}},
      {{{0, 1000, &A}, {300, 600, &B}}, 1, {{0, 1000, 1}}},
      // apart: nothing changes
      {{{0, 100, &A}, {200, 300, &B}}, 2, {{0, 100, 1}, {200, 300, 2}}},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    QoErr e = 0;
    // The list frees its intervals with the given function, so those allocated in the loop belong
    // to it once added.
    QoTList* in = QoSnNewTargetIntervalList(QoSnInviewFree, e);
    for (auto [s, t, who] : cases[n].in) {
      auto* iv = QoMMemNew<QoTUtInterval>(e);
      *iv = QoTUtInterval{s, t, 0, who};
      QoUtListAddEntry(iv, in, e);
    }
    // The result is a list of its own and can be longer than the input: splitting 0 to 1000 around
    // 300 to 600 makes three intervals out of two. Input and result are therefore deleted
    // separately.
    QoTList* out = QoSnPrioritizeTarget(nullptr, cases[n].favoured, in, e);
    ASSERT_NE(out, nullptr);
    std::vector<std::tuple<double, double, QoWord>> got;
    for (int32_t i = 0; i < out->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(out->entries[i]);
      got.emplace_back(iv->start, iv->stop, static_cast<const QoTSnTarget*>(iv->extra)->targetData);
    }
    EXPECT_EQ(got, cases[n].out) << "case " << n;
    QoUtListDelete(out, e);
    QoUtListDelete(in, e);
  }
}

// A bare sensor record aimed with the parent's body axes turned 30 degrees about z.
struct Aim {
  // Zeroed first, so the fields the constructor does not set have a known value.
  QoTSensor sn{};
  double b[9];
  Aim(int32_t handedness, const QoTAsQuat& mounting) {
    sn.orient.handedness = handedness;
    sn.orient.o.mounting = mounting;
    sn.orient.o.sequence = 323;
    const double c = std::cos(0.5236), s = std::sin(0.5236);
    // The rows are the body axes written in the outer frame, so multiplying by this matrix takes a
    // vector into body axes.
    const double m[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    std::memcpy(b, m, sizeof b);
  }
};

TEST(SnPointAtTarget, CoincidentParentAndTargetLookAtTheBodysCentre) {
  const double r = 7000000.0, speed = 7500.0;
  const double p[3] = {r, 0, 0}, v[3] = {0, speed, 0};
  // The identity and a turn of 0.4 rad about x. The expected boresight is the same for both, since
  // it is given in the parent's axes and must not depend on the mounting.
  const QoTAsQuat mounts[] = {{0, 0, 0, 1}, {std::sin(0.2), 0, 0, std::cos(0.2)}};
  for (int32_t hand : {0, 1})
    for (const QoTAsQuat& mount : mounts) {
      Aim a(hand, mount);
      // The target equals the parent's position, so their difference has no direction and the line
      // of sight cannot come from it.
      double t[3] = {r, 0, 0}, w[3] = {0, speed, 0};
      double los[3], frame[9];
      QoErr err = 0;
      QoSnPointAtTarget(0.0, p, v, a.b, &a.sn, t, w, los, frame, err);
      ASSERT_EQ(err, 0u);
      EXPECT_NEAR(los[0], -1.0, 1e-12);
      // The third row of the frame is the pointing axis, so its first component has to match the
      // line of sight.
      EXPECT_NEAR(frame[6], -1.0, 1e-12);
      // the boresight in the parent's axes is the centre's direction there
      double want[3];
      // The centre lies along (-1, 0, 0), which the body matrix turns into minus its first column:
      // about (-0.866, 0.5, 0) for the 30 degree turn.
      for (int i = 0; i < 3; ++i) want[i] = -a.b[3 * i];
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a.sn.orient.boresight[i], want[i], 1e-9) << hand << " " << i;
      // the angular velocity is the parent's orbital rate, about the orbit's pole
      double rate[3] = {0, 0, speed / r}, wantRate[3];
      // The rate is 7500 / 7000000, about 0.00107 rad/s, around z. It is taken into the parent's
      // axes like the boresight; the 30 degree turn is also about z, so the vector comes out
      // unchanged.
      for (int i = 0; i < 3; ++i)
        wantRate[i] = a.b[3 * i] * rate[0] + a.b[3 * i + 1] * rate[1] + a.b[3 * i + 2] * rate[2];
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.sn.orient.o.angVel[i], wantRate[i], 1e-15);
      // the caller's target velocity is its own
      EXPECT_EQ(w[1], speed);
      EXPECT_EQ(t[0], r);
    }
}

TEST(SnPointAtTarget, AFarTargetIsAimedAtWithoutChangingTheCallersPosition) {
  Aim a(1, QoTAsQuat{0, 0, 0, 1});
  const double p[3] = {7000000.0, 0, 0};
  // This target is 5e12 m away. Brought in to 1e12 m along the same direction it becomes (0.6e12,
  // 0.8e12, 0), the point used for the expected line of sight.
  double t[3] = {3.0e12, 4.0e12, 0};
  double los[3];
  QoErr err = 0;
  QoSnPointAtTarget(0.0, p, nullptr, a.b, &a.sn, t, nullptr, los, nullptr, err);
  EXPECT_EQ(t[0], 3.0e12);
  EXPECT_EQ(t[1], 4.0e12);
  // aimed at the point 1e12 m out in the target's direction
  const double d[3] = {0.6e12 - p[0], 0.8e12, 0};
  const double n = std::hypot(d[0], d[1]);
  EXPECT_NEAR(los[0], d[0] / n, 1e-15);
  EXPECT_NEAR(los[1], d[1] / n, 1e-15);
  // The velocities and the output frame may be null, as in the call above, but the parent's
  // position may not.
  QoSnPointAtTarget(0.0, nullptr, nullptr, a.b, &a.sn, t, nullptr, los, nullptr, err);
  EXPECT_EQ(err, QO_SN_ERR_NULL);
}

TEST_F(SnTarget, AFailedAssignmentDropsItsEntryWithoutSkippingTheNext) {
  // the parent cannot be accessed from its own sensor
  const std::string f1 = MakeFacility("fac1", 0.5, 10, 0), f2 = MakeFacility("fac2", -0.5, 25, 0);
  // The failing target comes first on purpose. Once its entry is removed the next one moves into
  // its place, so a loop that still stepped forward would miss fac1.
  Point({sat, f1, f2});
  ASSERT_NE(Data()->assigned, nullptr);
  ASSERT_EQ(Data()->assigned->count, 2);
  EXPECT_EQ(static_cast<QoTSnTarget*>(Data()->assigned->entries[0])->targetData, DataOf(f1));
  EXPECT_EQ(InviewsOf(f1).size(), 1u);
  EXPECT_EQ(InviewsOf(f2).size(), 1u);

  // a single assignment that fails removes its entry and says so
  QoErr err = 0;
  QoTSnTarget* own = QoSnNewTarget("Satellite/sat1", DataOf(sat), err);
  // AssignTarget works on an entry that is already in the assigned list, so it has to be added
  // first. After the failure the entry is out of the list, and the pointer is not used again.
  QoUtListAddEntry(own, Data()->assigned, err);
  ExecFirst(path.c_str(), QO_LOCAL, "AssignTarget", reinterpret_cast<QoWord>(own), err);
  EXPECT_EQ(err, static_cast<QoErr>(-1));
  EXPECT_EQ(Data()->assigned->count, 2);
}

// The fixture's sensor starts without Targeted pointing, so the first calls must be refused before
// they look at a target.
TEST_F(SnTarget, TargetOperationsNeedATargetedSensor) {
  QoErr err = 0;
  QoTSnTarget t{nullptr, 0};
  for (const char* m : {"AssignTarget", "RemoveTarget"}) {
    // Cleared for each method, so that a message left by the first cannot satisfy the check for
    // the second.
    pyxtest::Posts().clear();
    ExecFirst(path.c_str(), QO_LOCAL, m, reinterpret_cast<QoWord>(&t), err);
    EXPECT_EQ(err, QO_SN_ERR_NOT_TARGETED) << m;
    EXPECT_TRUE(PostedCode(QO_SN_ERR_NOT_TARGETED)) << m;
  }
  QoSnReassignTargets(path.c_str(), Sn(), err);
  EXPECT_EQ(err, QO_SN_ERR_NOT_TARGETED);
  // Targeted with no targets is a valid state. The missing argument is now what gets reported,
  // since the check on the pointing method passes.
  Point({});
  ExecFirst(path.c_str(), QO_LOCAL, "AssignTarget", 0, err);
  EXPECT_EQ(err, QO_SN_ERR_NULL);
}

TEST_F(SnTarget, References) {
  const std::string f1 = MakeFacility("fac1", 0.5, 10, 0), f2 = MakeFacility("fac2", -0.5, 25, 0);
  const std::string other = MakeFacility("fac3", 0, 40, 0);
  enum Who { kSelf, kParent, kTarget, kOther };
  // Each row gives an event, its source and the target mode, then the expected answer and whether
  // the in-views were computed anew. In these rows 2 goes with a recomputation and 0 with none.
  // The sensor's own data change counts only in the fixed mode, while a change of its constraints
  // also counts when tracking.
  struct Case {
    int32_t event;
    Who who;
    int32_t mode;
    QoWord answer;
    bool recomputed;
  };
  const Case cases[] = {
      {QO_REF_DATA, kSelf, QO_SN_TGT_FIXED, 2, true},
      {QO_REF_DATA, kSelf, QO_SN_TGT_TRACKING, 0, false},
      {QO_REF_DATA, kParent, QO_SN_TGT_TRACKING, 2, true},
      {QO_REF_DATA, kTarget, QO_SN_TGT_TRACKING, 2, true},
      {QO_REF_DATA, kOther, QO_SN_TGT_TRACKING, 0, false},
      {QO_REF_CONSTRAINTS, kSelf, QO_SN_TGT_TRACKING, 2, true},
      {QO_REF_CONSTRAINTS, kTarget, QO_SN_TGT_TRACKING, 2, true},
      {QO_REF_CONSTRAINTS, kOther, QO_SN_TGT_TRACKING, 0, false},
      {QO_REF_GFX, kTarget, QO_SN_TGT_TRACKING, 0, false},
  };
  for (const Case& c : cases) {
    // Binding again for each row restores both in-views, so the removal made below does not carry
    // over to the next row.
    Point({f1, f2}, c.mode);
    const QoWord who = c.who == kSelf ? reinterpret_cast<QoWord>(Sn())
                                      : DataOf(c.who == kParent   ? sat
                                               : c.who == kTarget ? f1
                                                                  : other);
    QoErr e = 0;
    // forget fac1's in-views: a recomputation brings them back
    QoTSnTarget* first = static_cast<QoTSnTarget*>(Data()->assigned->entries[0]);
    // This removes the target's in-views but leaves its entry in the assigned list, which is how a
    // recomputation can find it again.
    QoSnRemoveTarget(path.c_str(), reinterpret_cast<QoWord>(Sn()), reinterpret_cast<QoWord>(first),
                     e);
    ASSERT_TRUE(InviewsOf(f1).empty());
    QoTRefNotify rn{c.event, 0, who};
    const QoWord got = QoSnTargetedRefNotify(path.c_str(), reinterpret_cast<QoWord>(Sn()),
                                             reinterpret_cast<QoWord>(&rn), e);
    EXPECT_EQ(got, c.answer) << c.event << " " << c.who << " " << c.mode;
    EXPECT_EQ(!InviewsOf(f1).empty(), c.recomputed) << c.event << " " << c.who << " " << c.mode;
    EXPECT_EQ(InviewsOf(f2).size(), 1u);
  }

  // the sensor's own data change in the fixed mode: once reassigned, the echo is let pass
  Point({f1, f2}, QO_SN_TGT_FIXED);
  QoTRefNotify self{QO_REF_DATA, 0, reinterpret_cast<QoWord>(Sn())};
  QoErr e = 0;
  EXPECT_EQ(QoSnTargetedRefNotify(path.c_str(), reinterpret_cast<QoWord>(Sn()),
                                  reinterpret_cast<QoWord>(&self), e),
            2u);
  // The guard covers a single notification: the first call reassigns and sets it, the second finds
  // it set, clears it and does nothing else. Without it the sensor's reaction to its own change
  // would set off another one.
  EXPECT_EQ(Data()->reassignGuard, 1);
  EXPECT_EQ(QoSnTargetedRefNotify(path.c_str(), reinterpret_cast<QoWord>(Sn()),
                                  reinterpret_cast<QoWord>(&self), e),
            0u);
  EXPECT_EQ(Data()->reassignGuard, 0);

  // renamed: the entry follows; unloaded: the entry and its in-views go
  QoUtRenameInst(f1.c_str(), "renamed", e);
  ASSERT_EQ(e, 0u);
  // The record is looked up under the new name, since the old path no longer leads to the
  // instance.
  const std::string renamed = std::string(kFacSlot) + "/renamed";
  QoTRefNotify rn{QO_REF_RENAME, 0, DataOf(renamed)};
  EXPECT_EQ(QoSnTargetedRefNotify(path.c_str(), reinterpret_cast<QoWord>(Sn()),
                                  reinterpret_cast<QoWord>(&rn), e),
            0u);
  EXPECT_STREQ(static_cast<QoTSnTarget*>(Data()->assigned->entries[0])->path, "Facility/renamed");
  // Only the notification is sent and the facility itself stays loaded, so its data can still be
  // looked up in the checks that follow.
  rn.event = QO_REF_UNLOAD;
  EXPECT_EQ(QoSnTargetedRefNotify(path.c_str(), reinterpret_cast<QoWord>(Sn()),
                                  reinterpret_cast<QoWord>(&rn), e),
            2u);
  ASSERT_EQ(Data()->assigned->count, 1);
  EXPECT_EQ(static_cast<QoTSnTarget*>(Data()->assigned->entries[0])->targetData, DataOf(f2));
  EXPECT_TRUE(InviewsOf(renamed).empty());
  EXPECT_EQ(Data()->inviews->count, 1);
}

TEST_F(SnTarget, CopiesCompareEqualAndTheirInviewsBorrowTheirOwnEntries) {
  const std::string f1 = MakeFacility("fac1", 0.5, 10, 0), f2 = MakeFacility("fac2", -0.5, 25, 0);
  Point({f1, f2}, QO_SN_TGT_TRACKING);
  QoErr e = 0;
  auto* c = static_cast<QoTSnPtTargeted*>(QoSnPtTargetedCopy(Data(), e));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(QoSnPtTargetedCompare(Data(), c, e), 0);
  ASSERT_EQ(c->inviews->count, Data()->inviews->count);
  // The interval's owner is compared by address with the copy's own entries. Pointing into the
  // original's list instead would leave the copy with dangling pointers once the original is
  // freed.
  for (int32_t i = 0; i < c->inviews->count; ++i) {
    auto* owner = static_cast<QoTUtInterval*>(c->inviews->entries[i])->extra;
    bool own = false;
    for (int32_t k = 0; k < c->assigned->count; ++k) own = own || c->assigned->entries[k] == owner;
    EXPECT_TRUE(own);
  }
  c->fixed.sequence = 321;
  EXPECT_EQ(QoSnPtTargetedCompare(Data(), c, e), 1);
  // Put back so that the next comparison can differ only through the assigned targets.
  c->fixed.sequence = Data()->fixed.sequence;
  // Positions count from one, so this drops the second target. Adding another keeps the count at
  // two, which means the comparison has to look at the targets themselves and not just at how many
  // there are.
  QoUtListDeleteNthEntry(2, c->assigned, e);
  QoUtListAddEntry(QoSnNewTarget(nullptr, DataOf(sat), e), c->assigned, e);
  EXPECT_EQ(QoSnPtTargetedCompare(Data(), c, e), 1);
  QoSnPtTargetedFree(c, e);
}

TEST_F(SnTarget, TheFileNamesItsTargetsAndUnloadedOnesAreDropped) {
  const std::string f1 = MakeFacility("fac1", 0.5, 10, 0);
  pyxtest::TempFolder dir;
  // The first target has a path from the application root and the second a relative one, to show
  // that both forms are read. "Facility/nope" does not exist and appears in both blocks, so each
  // block has one entry to drop.
  dir.write(
      "sn1.sn",
      "pyx.v.4.0\n\nBEGIN Sensor\n    Name sn1\n"
      "BEGIN Pointing\n    BEGIN Targeted\n        TargetMode Tracking\n        Sequence 313\n"
      "    BEGIN AssignedTargets\n        /Application/PYX/Scenario/s1/Facility/fac1\n        "
      "Facility/nope\n"
      "    END AssignedTargets\n"
      "    BEGIN TargetSchedule\n        Facility/fac1  26001.0  26001.5\n        Facility/nope  "
      "26001.0  26001.5\n"
      "    END TargetSchedule\n"
      "    END Targeted\nEND Pointing\nEND Sensor\n");
  const std::string& folder = dir.path();
  QoTLoadRequest req{path.c_str(), folder.c_str(), 0, 0};
  QoErr err = 0;
  ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
  ASSERT_NE(Data(), nullptr);
  // Loading happens in two steps. LOAD only reads the paths, as the targets may not exist yet, and
  // leaves this flag set; LOADPP then ties the entries to their objects and computes the in-views.
  EXPECT_EQ(Data()->pendingPostLoad, 1);
  EXPECT_EQ(Data()->fixed.sequence, 313);
  ASSERT_EQ(Data()->assigned->count, 2);
  EXPECT_STREQ(static_cast<QoTSnTarget*>(Data()->assigned->entries[0])->path, "Facility/fac1");
  ASSERT_NE(Data()->schedule, nullptr);
  EXPECT_EQ(Data()->schedule->count, 2);
  EXPECT_EQ(Data()->useSchedule, 1);
  EXPECT_EQ(Data()->inviews, nullptr);  // nothing computed before the scenario is loaded

  pyxtest::Posts().clear();
  ExecFirst(path.c_str(), QO_LOCAL, "LOADPP", 0, err);
  // Both messages carry the same code, so the text is needed to tell the assigned target from the
  // scheduled one.
  bool said = false, saidSched = false;
  for (const auto& p : pyxtest::Posts()) {
    said = said || (p.code == QO_SN_ERR_NOT_LOADED &&
                    p.text == "Pointing target Facility/nope not loaded.");
    saidSched = saidSched || (p.code == QO_SN_ERR_NOT_LOADED &&
                              p.text == "Scheduled Pointing target Facility/nope not loaded.");
  }
  EXPECT_TRUE(said);
  EXPECT_TRUE(saidSched);
  EXPECT_EQ(Data()->pendingPostLoad, 0);
  ASSERT_EQ(Data()->assigned->count, 1);
  EXPECT_EQ(static_cast<QoTSnTarget*>(Data()->assigned->entries[0])->targetData, DataOf(f1));
  EXPECT_EQ(Data()->schedule->count, 1);
  EXPECT_EQ(InviewsOf(f1).size(), 1u);  // assigned once loaded

  // written back with paths below the root and the schedule's dates
  QoTDbSaveRequest save{};
  save.path = path.c_str();
  save.dir = folder.c_str();
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), err);
  ASSERT_EQ(err, 0u);
  // The saved file replaces the one loaded above in the same folder. The checks below compare
  // spacing and blank lines exactly, so a change of layout in the writer shows up here.
  const std::string s = pyxtest::TempFolder::read(dir / "sn1.sn");
  EXPECT_NE(s.find("    BEGIN Targeted\n\n    TargetMode              Tracking\n    Sequence       "
                   "         313\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("\n    BEGIN AssignedTargets\n\n    Facility/fac1\n\n    END AssignedTargets\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("\n    BEGIN TargetSchedule\n\n    Facility/fac1  26001.0000000000  "
                   "26001.5000000000\n\n    END TargetSchedule\n"),
            std::string::npos)
      << s;
  // The in-views are results and are computed again after loading, so they stay out of the file.
  EXPECT_EQ(s.find("TargetInviews"), std::string::npos);
}

}  // namespace
}  // namespace ivtest
