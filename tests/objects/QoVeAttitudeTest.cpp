// The vehicle attitude: the seventeen laws against body axes built independently
// (tools/make_attitude_reference.py), tables, targeting slews, the Attitude and
// MassProperties blocks, attitude and torque files, and the targeting services.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "VehicleTestTree.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/geometry/QoAsDeadReckon.h"
#include "core/QoDbParser.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "math/QoUtVector.h"
#include "objects/access/QoIvExt.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "support/PyxTestEphemeris.h"

namespace {

using namespace vetest;

constexpr double kDegVeAttitude = M_PI / 180.0;

// Nine numbers stored row by row. Row i is body axis i written in inertial axes, so multiplying an
// inertial vector by the matrix gives its body components.
struct Mat {
  double m[9];
};

Mat Dcm(const QoTAsQuat& q) {
  Mat r{};
  QoErr e = 0;
  QoAsQuatToMtx(&q, r.m, e);
  return r;
}

// The largest angle between corresponding body axes of two attitudes.
double AxisError(const double* a, const double* b) {
  // Rounding can push the dot product of two equal unit rows just past 1, where acos gives NaN,
  // hence the clamp. A NaN dot product falls to -1 in the same clamp and counts as an angle of pi,
  // so broken input fails the comparison instead of slipping through std::max.
  double worst = 0;
  for (int i = 0; i < 3; ++i) {
    double d = 0;
    for (int k = 0; k < 3; ++k) d += a[3 * i + k] * b[3 * i + k];
    worst = std::max(worst, std::acos(std::min(1.0, std::max(-1.0, d))));
  }
  return worst;
}

// The rotation angle between two attitudes (either sign of a quaternion), accurate near 0.
double QuatAngle(const QoTAsQuat& a, const QoTAsQuat& b) {
  // Two unit quaternions for attitudes an angle A apart lie a straight distance 2 sin(A/4) from
  // each other, so A is 4 asin(distance/2). For (0,0,0,1) and a quarter turn about z the distance
  // is 0.7654, half of it 0.3827, its asin pi/8, and the result pi/2. An acos of the dot product
  // would lose about half the digits near zero, too coarse for the 1e-12 and 1e-15 limits used
  // below. The smaller of the two distances covers q and -q, which are the same attitude.
  auto dist = [&](double s) {
    const double d[4] = {a.q1 - s * b.q1, a.q2 - s * b.q2, a.q3 - s * b.q3, a.q4 - s * b.q4};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
  };
  return 4 * std::asin(std::min(1.0, std::min(dist(1), dist(-1)) / 2));
}

// Expected values come from the library's own interpolation, so the tests that use this check
// which end points and which fraction the attitude code picks.
QoTAsQuat Slerp(double f, const QoTAsQuat& a, const QoTAsQuat& b) {
  QoTAsQuat o{};
  QoErr e = 0;
  QoAsQuatSlerp(f, 0, &a, &b, &o, e);
  return o;
}

std::string DataDir() { return PYX_TEST_DATA_DIR; }

// ---- targets: ships that answer a fixed-frame state set by the test, or not

struct TargetRec {
  double state[6] = {0, 0, 0, 0, 0, 0};
  bool answers = true;
};
// Keyed by the full object path. Map entries do not move when others are added, so the pointer
// MakeTarget hands out stays good until SetUp clears the map for the next test.
std::map<std::string, TargetRec>& Targets() {
  static std::map<std::string, TargetRec> t;
  return t;
}
// Answers with a pointer into the map, which keeps ownership. An unknown path and a target told
// not to answer both give a nonzero error and 0.
QoWord TgtEcf(const char* path, QoWord, QoWord, QoErr& err) {
  auto it = Targets().find(path ? path : "");
  if (it == Targets().end() || !it->second.answers) {
    err = 42;
    return 0;
  }
  err = 0;
  return reinterpret_cast<QoWord>(it->second.state);
}

// Stand-in access: the satellite's Access makes a temporary ground vehicle whose
// AccessTimes are the intervals the test set for that target.
std::map<std::string, std::vector<std::pair<double, double>>>& AccessPlan() {
  // Two different empty answers are possible. A target with no entry gets no access object at all,
  // while an entry with an empty list gets an object whose interval list is empty.
  // AssignAndRemoveTargets depends on the difference.
  static std::map<std::string, std::vector<std::pair<double, double>>> p;
  return p;
}
std::map<std::string, QoTList*>& AccessLists() {
  static std::map<std::string, QoTList*> l;
  return l;
}
// Never set back, so the numbers in the object names run on through all tests of one process.
int& AccessSerial() {
  static int n = 0;
  return n;
}
// The list is lent to the caller and stays owned by AccessLists until TearDown. A path without a
// list gives 0 and no error.
QoWord AccTimes(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto it = AccessLists().find(path ? path : "");
  return it == AccessLists().end() ? 0 : reinterpret_cast<QoWord>(it->second);
}
QoWord SatAccess(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTIvAccessRequest*>(arg);
  auto it = AccessPlan().find(req->toPath);
  if (it == AccessPlan().end()) return 0;
  const std::string name = "a" + std::to_string(++AccessSerial());
  const std::string slot = std::string(kScen) + "/GroundVehicle";
  // A real instance is created because the caller goes on to send AccessTimes to the returned
  // path, and that message needs an object to reach. The caller is also expected to unload it, as
  // AssignAndRemoveTargets checks.
  QoUtCreateInst(slot.c_str(), name.c_str(), err);
  const std::string path = slot + "/" + name;
  // The list sorts its intervals by QoUtIntervalCompare and owns them through QoUtIntervalFree, so
  // deleting the list releases them.
  QoTList* list = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  for (auto [a, b] : it->second) {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = a, iv->stop = b;
    QoUtListAddEntry(iv, list, err);
  }
  AccessLists()[path] = list;
  return reinterpret_cast<QoWord>(QoDbNewText(path, err));
}

class Attitude : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    QoErr err = 0;
    static const QoTMethod tgt[] = {{"ECFPosition", TgtEcf, 0}};
    // The added methods need the class tree, so the base SetUp comes first. From here on each Ship
    // can be a target, each Satellite answers Access and each GroundVehicle answers AccessTimes,
    // which is the chain that AssignTarget goes through.
    QoUtAddClassMethods("Ship", tgt, 1, err);
    static const QoTMethod acc[] = {{"AccessTimes", AccTimes, 0}};
    QoUtAddClassMethods("GroundVehicle", acc, 1, err);
    static const QoTMethod sat[] = {{"Access", SatAccess, 0}};
    QoUtAddClassMethods("Satellite", sat, 1, err);
    ASSERT_EQ(err, 0u);
    AccessPlan().clear();
    Targets().clear();
    // The variable is removed before the reset, because the attitude code keeps the first value it
    // reads. Without this pair a switch set by one test would carry over into the next.
    unsetenv("QRV_MAX_ATT");
    QoVeAttResetSwitches();
  }
  void TearDown() override {
    QoErr e = 0;
    // The interval lists are made by SatAccess and only lent out, so they are released here and
    // not by the vehicle code. Clearing the map afterwards leaves no path that leads to a deleted
    // list.
    for (auto& [p, l] : AccessLists()) QoUtListDelete(l, e);
    AccessLists().clear();
    unsetenv("QRV_MAX_ATT");
    QoVeAttResetSwitches();
    VehicleTree::TearDown();
  }
  static TargetRec* MakeTarget(const std::string& name, double x, double y, double z) {
    Make("Ship", name);
    TargetRec& r = Targets()[PathOf("Ship", name)];
    r.state[0] = x, r.state[1] = y, r.state[2] = z;
    return &r;
  }
  // A satellite on the test row's straight path along x.
  static QoTVehicle* Sat(const std::string& name) {
    // The path must be propagated before At can read a state from it. No attitude parameters are
    // set here, so the law in effect is the one that applies without a parameter record.
    QoTVehicle* v = Make("Satellite", name);
    QoErr err = 0;
    QoVePathSetProp(&v->path, QO_VE_PATH_ORBIT, "TestProp", NewSet(-1000, 2000, 10, 7000), 1, err);
    QoVePathPropagate(&v->path, nullptr, QO_VE_PATH_ORBIT, "TestProp", err);
    EXPECT_EQ(err, 0u);
    return v;
  }
  // Runs the same two steps at one time: the state from the propagated path, then the attitude for
  // that state. The identity is only a start value, and any error left after the attitude call
  // fails the test.
  static QoTAsQuat At(QoTVehicle* v, double t) {
    double r[3], vv[3];
    QoErr e = 0;
    QoVePathGetState(t, &v->path, r, vv, e);
    QoTAsQuat q{0, 0, 0, 1};
    QoVeAttitudeAt(v, t, r, vv, &q, e);
    EXPECT_EQ(e, 0u);
    return q;
  }
  static void SetAzimuth(QoTVehicle* v, int32_t type, double deg) {
    // The old record goes first, while attitude.type still says what it is. params is an untyped
    // pointer whose layout depends on the type, so changing the type before this call would leave
    // the two out of step.
    QoVeAttParamsFree(v);
    QoErr e = 0;
    auto* az = QoMMemNew<QoTVeAzimuthParams>(e);
    // The cosine and sine are stored beside the angle, in radians, and have to be set with it. A
    // new azimuth alone would leave them belonging to the old one.
    az->azimuth = deg * kDegVeAttitude, az->cosAz = std::cos(az->azimuth),
    az->sinAz = std::sin(az->azimuth);
    v->attitude.type = type;
    v->attitude.params = az;
  }
};

// ---- the laws against the reference table

struct RefState {
  // Time in seconds, then position and velocity in the central body's fixed frame, which is what
  // QoVeAttitudeAt takes.
  double t, r[3], v[3];
};

TEST_F(Attitude, EveryLawMatchesIndependentBodyAxes) {
  PYX_NEED_PLANET_EPHEMERIS();  // the Sun laws
  std::ifstream in(DataDir() + "/attitude/laws.txt");
  ASSERT_TRUE(in) << "tests/data/attitude/laws.txt";
  std::map<int, RefState> states;
  struct Row {
    int id, law, variant;
    double m[9];
  };
  std::vector<Row> rows;
  std::string line;
  // Each text line starts with its kind. A state line gives an id, a time and six state numbers,
  // and an axes line gives a state id, a law, a variant and nine matrix numbers. Lines of other
  // kinds, such as the Euler rows, are passed over. The whole file is read before use, so the two
  // kinds may come in any order.
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "state") {
      int id;
      RefState st{};
      s >> id >> st.t >> st.r[0] >> st.r[1] >> st.r[2] >> st.v[0] >> st.v[1] >> st.v[2];
      states[id] = st;
    } else if (kind == "axes") {
      Row r{};
      s >> r.id >> r.law >> r.variant;
      for (double& x : r.m) s >> x;
      rows.push_back(r);
    }
  }
  // These counts stop a short or damaged file from passing. They also matter for the lookup
  // further down, where a missing id would quietly create a state of zeros.
  ASSERT_EQ(states.size(), 4u);
  ASSERT_EQ(rows.size(), 4u * 19);
  QoTVehicle* v = Make("Satellite", "laws");
  QoErr err = 0;
  auto* seg = QoMMemNew<QoTDeadReckonSeg>(err);
  seg->time = -1e6;
  seg->algorithm = 1;
  seg->orientation[0] = 25 * kDegVeAttitude, seg->orientation[1] = -10 * kDegVeAttitude,
  seg->orientation[2] = 5 * kDegVeAttitude;
  QoAsDeadReckonInit(seg, err);
  auto* dr = new QoTVeDeadReckon();
  // The list owns the segment through its free function. The record around it stays with the test,
  // which lends it to the path for the dead reckoning rows and frees it once at the end.
  dr->segments =
      QoUtListCreate(QoAsDeadReckonSegFree, QoAsDeadReckonSegCompare, QO_LIST_SORTED, err);
  QoUtListAddEntry(seg, dr->segments, err);
  const std::string de = pyxtest::PlanetEphemerisFile();
  // The variable has to be in place before the reset, since the reset is what makes the ephemeris
  // file be looked up again.
  setenv("PYX_JPL_EPH_FILE", de.c_str(), 1);
  QoAsJplResetForTest();
  int checked = 0;
  for (const Row& row : rows) {
    const RefState& st = states[row.id];
    ++checked;
    if (row.variant)
      setenv("QRV_MAX_ATT", "", 1);
    else
      unsetenv("QRV_MAX_ATT");
    // The switch is remembered after its first use, so it must be forgotten for each row after the
    // environment is changed. Otherwise the first row's variant would decide all the others.
    QoVeAttResetSwitches();
    // Both records of the row before are released while type and kind still describe them, and
    // only then are the new kind and law set.
    QoVeAttParamsFree(v);
    QoVePathFreeProp(v, err);
    v->path.kind = QO_VE_PATH_ORBIT;
    v->attitude.type = row.law;
    switch (row.law) {
      case SPINNING:
      case NADIRSPINNING:
      case SUNVECTORSPINNING: {
        auto* sp = QoMMemNew<QoTVeSpinParams>(err);
        // Two turns a minute in radians a second: 2 * 2 * pi / 60, about 0.2094.
        sp->spinRate = 2 * 2 * M_PI / 60, sp->offset = 10 * kDegVeAttitude, sp->epoch = 0;
        sp->pitch = 20 * kDegVeAttitude, sp->roll = -15 * kDegVeAttitude;
        // The quaternion, matrix and axis are derived from the angles and must be filled in again
        // whenever an angle changes.
        QoVeEuler123ToQuat(0, sp->pitch, sp->roll, &sp->baseQuat, sp->baseMatrix, sp->spinAxis,
                           err);
        v->attitude.params = sp;
        break;
      }
      case YPRFIXEDECI:
      case PRFIXEDECIYAWNADIR: {
        auto* fp = QoMMemNew<QoTVeFixedEciParams>(err);
        fp->yaw = 40 * kDegVeAttitude, fp->pitch = 20 * kDegVeAttitude,
        fp->roll = -15 * kDegVeAttitude;
        // Only the law that fixes all three angles takes the yaw. The other one gets 0 in its
        // place, so its yaw field has no effect on the derived values.
        QoVeEuler123ToQuat(row.law == YPRFIXEDECI ? fp->yaw : 0, fp->pitch, fp->roll,
                           &fp->fixedQuat, fp->fixedMatrix, fp->bodyZ, err);
        v->attitude.params = fp;
        break;
      }
      case DEADRECKONATT: {
        // the path's own record, handed over for this row and taken back after it
        v->path.kind = QO_VE_PATH_DEADRECKON;
        v->path.propData = dr;
        break;
      }
      // The remaining laws share one record, an azimuth, here 30 degrees so that a mixed-up sine
      // and cosine or a wrong sign shows.
      default:
        SetAzimuth(v, row.law, 30);
    }
    // No unit quaternion, so a law that returned without writing its answer could not pass with a
    // leftover attitude.
    QoTAsQuat q{9, 9, 9, 9};
    QoVeAttitudeAt(v, st.t, st.r, st.v, &q, err);
    EXPECT_EQ(err, 0u);
    const Mat got = Dcm(q);
    // the frames and the Sun differ from the script's ERFA models by well under 1e-5 rad;
    // a wrong axis or sign is off by a large angle
    EXPECT_LT(AxisError(got.m, row.m), 2e-5)
        << "state " << row.id << " law " << row.law << " variant " << row.variant;
    if (row.law == DEADRECKONATT) {
      // The attitude took the path's record as its own parameters, so two pointers now lead to dr.
      // Both are cleared before the next row, because the two free calls at the top of the loop
      // would otherwise release a record that later rows still need.
      EXPECT_EQ(v->attitude.params, dr);
      v->path.propData = nullptr;
      v->attitude.params = nullptr;
      v->path.kind = QO_VE_PATH_ORBIT;
    }
  }
  v->attitude.type = 0;
  QoVeFreeDeadReckonData(dr, err);
  unsetenv("PYX_JPL_EPH_FILE");
  QoAsJplResetForTest();
  EXPECT_EQ(checked, 4 * 19);
}

TEST_F(Attitude, EulerSequenceMatchesScipyRotation) {
  std::ifstream in(DataDir() + "/attitude/laws.txt");
  ASSERT_TRUE(in);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    // The same data file holds the Euler rows: three angles in radians and the expected
    // quaternion, scalar part last.
    if (kind != "euler") continue;
    double a, b, c, r[4];
    s >> a >> b >> c >> r[0] >> r[1] >> r[2] >> r[3];
    QoTAsQuat q{};
    double m[9], z[3];
    QoErr err = 0;
    QoVeEuler123ToQuat(a, b, c, &q, m, z, err);
    EXPECT_LT(QuatAngle(q, {r[0], r[1], r[2], r[3]}), 1e-12) << line;
    // The last output is the third row of the matrix, which is the body z axis.
    EXPECT_DOUBLE_EQ(z[0], m[6]);
    EXPECT_DOUBLE_EQ(z[2], m[8]);
    ++n;
  }
  // Without the count, a file that had lost its Euler rows would pass with nothing compared.
  EXPECT_EQ(n, 3);
}

TEST_F(Attitude, NoParameterRecordGivesNadirAndVelocityAxes) {
  QoTVehicle* v = Make("Satellite", "bare");
  ASSERT_EQ(v->attitude.params, nullptr);
  const double r[3] = {5.0e6, 4.0e6, 2.0e6}, vv[3] = {-3000, 4000, 5000};
  QoTAsQuat q{0, 0, 0, 1};
  QoErr e = 0;
  QoVeAttitudeAt(v, 100, r, vv, &q, e);
  double m[9], mr[3], mv[3], br[3], bv[3];
  QoAsCbFixedToInertial(v->path.ephem.cb, 100, m, e);
  QoUtMatVecMult(m, r, mr, e);
  // The velocity is only turned into inertial axes, and no speed from the central body's rotation
  // is added. The limits below hold for this vector, so the body x axis follows the velocity
  // relative to the rotating body.
  QoUtMatVecMult(m, vv, mv, e);
  const Mat a = Dcm(q);
  QoUtMatVecMult(a.m, mr, br, e);
  QoUtMatVecMult(a.m, mv, bv, e);
  EXPECT_NEAR(br[2] / QoUtVecMag(br, e), -1.0, 1e-12);  // body z at the centre
  // body x toward the velocity, as far as nadir allows
  EXPECT_NEAR(bv[1], 0.0, 1e-6);
  EXPECT_GT(bv[0], 0.0);
}

TEST_F(Attitude, MaxAttSwitchIsReadOnceUntilReset) {
  PYX_NEED_PLANET_EPHEMERIS();  // the Sun direction
  QoTVehicle* v = Make("Satellite", "sw");
  SetAzimuth(v, SUNPOINTINGECLPNORMAL, 90);
  const double r[3] = {5.0e6, 4.0e6, 2.0e6}, vv[3] = {-3000, 4000, 5000};
  QoErr e = 0;
  // Asks for the attitude at a fixed time and state, so the switch is the only thing that can
  // change the answer.
  auto at = [&]() {
    QoTAsQuat q{0, 0, 0, 1};
    QoVeAttitudeAt(v, 0, r, vv, &q, e);
    return q;
  };
  const QoTAsQuat plain = at();
  setenv("QRV_MAX_ATT", "1", 1);
  EXPECT_LT(QuatAngle(at(), plain), 1e-15);  // kept for the life of the process
  QoVeAttResetSwitches();
  const QoTAsQuat alt = at();
  // the Sun direction is the body's y axis either way; the secondary axis differs
  double ri[3], S[3], s[3], bs[3];
  QoAsCbFixedToInertial1Pt(v->path.ephem.cb, r, nullptr, 0, ri, nullptr, e);
  QoAsCbSunPos(v->path.ephem.cb, 0, S, nullptr, e);
  // The direction runs from the vehicle to the Sun, so the vehicle's inertial position is taken
  // off the Sun's position. Both are measured from the central body.
  for (int k = 0; k < 3; ++k) s[k] = S[k] - ri[k];
  QoUtVecNormalize(s, e);
  const Mat m = Dcm(alt);
  QoUtMatVecMult(m.m, s, bs, e);
  EXPECT_NEAR(bs[1], 1.0, 1e-12);
  // A difference well above rounding shows that the reset really made the switch take effect. The
  // y axis check above would pass in either case.
  EXPECT_GT(QuatAngle(alt, plain), 0.1);
}

// ---- tables

QoTVeAttTable* Table(QoTVehicle* v, std::vector<double> times, std::vector<QoTAsQuat> quats,
                     int addTo) {
  QoErr e = 0;
  auto* tb = QoMMemNew<QoTVeAttTable>(e);
  const int n = static_cast<int>(times.size());
  tb->times = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
  tb->quats = static_cast<QoTAsQuat*>(QoMMemAlloc(n, sizeof(QoTAsQuat), e));
  // The table gets its own copies in library memory, because it is released later with
  // QoVeAttTableFree and the vectors end with this call.
  for (int i = 0; i < n; ++i) tb->times[i] = times[i], tb->quats[i] = quats[i];
  tb->count = tb->capacity = n;
  tb->use = 1;
  tb->addTo = addTo;
  // The vehicle owns its table. The previous one is released here, so a pointer from an earlier
  // call must not be used after a new one.
  QoVeAttTableFree(static_cast<QoTVeAttTable*>(v->attitude.table));
  v->attitude.table = tb;
  return tb;
}

TEST_F(Attitude, TableReplacesTheLawInsideItsSpan) {
  QoTVehicle* v = Sat("tab");
  // Taken before any table is attached, as the reference for times outside the table's span.
  const QoTAsQuat law0 = At(v, -10), law200 = At(v, 200);
  // The square root of a half is the sine and cosine of 45 degrees, so b is a quarter turn about z
  // and c a quarter turn about x.
  const double h = std::sqrt(0.5);
  const QoTAsQuat a{0, 0, 0, 1}, b{0, 0, h, h}, c{h, 0, 0, h};
  Table(v, {0, 60, 120}, {a, b, c}, 0);
  // Time 30 is half of the step from 0 to 60, and 90 half of the step from 60 to 120. The last
  // time, 120, still belongs to a replacing table, unlike the added table in the next test.
  struct Case {
    double t;
    QoTAsQuat want;
  } cases[] = {{30, Slerp(0.5, a, b)}, {60, b}, {90, Slerp(0.5, b, c)}, {120, c}, {-10, law0},
               {200, law200}};
  for (const Case& k : cases) EXPECT_LT(QuatAngle(At(v, k.t), k.want), 1e-12) << k.t;
  // one point: that quaternion at its time, the law elsewhere
  Table(v, {60}, {c}, 0);
  EXPECT_LT(QuatAngle(At(v, 60), c), 1e-15);
  EXPECT_LT(QuatAngle(At(v, 200), law200), 1e-15);
  // a held table decides everywhere
  Table(v, {0, 60}, {a, b}, 0)->hold = 1;
  EXPECT_LT(QuatAngle(At(v, 200), b), 1e-15);
}

TEST_F(Attitude, AddedTableTurnsTheLawInsideItsSpanOnly) {
  QoTVehicle* v = Sat("add");
  const QoTAsQuat law30 = At(v, 30), law120 = At(v, 120);
  const double h = std::sqrt(0.5);
  const QoTAsQuat a{0, 0, h, h}, b{0, 0, h, h};
  Table(v, {0, 120}, {a, b}, 1);
  QoTAsQuat want{};
  QoErr e = 0;
  // The table's quaternion is the first factor and the law's the second. The order matters, since
  // turns about different axes do not commute. Both table points are equal, so the interpolated
  // turn at 30 s is simply that quarter turn about z.
  QoAsQuatMult(&a, &law30, &want, e);
  EXPECT_LT(QuatAngle(At(v, 30), want), 1e-12);
  EXPECT_LT(QuatAngle(At(v, 120), law120), 1e-15);  // the last time is outside
}

TEST_F(Attitude, TableTimeIsShiftedByTheDataFileEpochForSearchAndFraction) {
  QoTVehicle* v = Sat("off");
  const double h = std::sqrt(0.5);
  const QoTAsQuat a{0, 0, 0, 1}, b{0, 0, h, h}, c{h, 0, 0, h};
  Table(v, {0, 60, 120}, {a, b, c}, 0);
  QoErr e = 0;
  auto* df = QoMMemNew<QoTVeAttDataFile>(e);
  // Table time is the asked time less this offset. At 60 s the table is read at 30, a fraction of
  // 30/60. If only the search were shifted, the fraction would come out as 60/60 and give b. At
  // 150 s the table time is 120, its last point.
  df->epochOffset = 30;
  v->attitude.dataFile = df;
  // t = 60 is table time 30: half-way between the first two points
  EXPECT_LT(QuatAngle(At(v, 60), Slerp(0.5, a, b)), 1e-12);
  EXPECT_LT(QuatAngle(At(v, 150), c), 1e-12);
}

// ---- targeting

class Targeting : public Attitude {
 protected:
  // Builds the state that assigning targets would leave behind, without sending any message. The
  // assigned list owns the references and each interval only points at one through extra, so no
  // interval may outlive its reference. An earlier targeting record is overwritten, not freed, so
  // a caller who arms twice frees the first one itself. The target ships must exist already, as
  // their instance data is looked up here.
  QoTVeTargeting* Arm(QoTVehicle* v, std::vector<std::pair<double, double>> spans,
                      std::vector<std::string> targets) {
    QoErr e = 0;
    QoTVeTargeting* tg = QoVeTargetingNew(e);
    tg->assignedTargets = QoUtListCreate(QoVeTargetRefFree, nullptr, QO_LIST_APPEND, e);
    tg->targetIntervals =
        QoUtListCreate(QoVeTgtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    for (size_t k = 0; k < spans.size(); ++k) {
      auto* ref = QoMMemNew<QoTVeTargetRef>(e);
      ref->instance =
          reinterpret_cast<void*>(QoUtGetInstData(PathOf("Ship", targets[k]).c_str(), e));
      QoUtListAddEntry(ref, tg->assignedTargets, e);
      auto* iv = QoMMemNew<QoTUtInterval>(e);
      iv->start = spans[k].first, iv->stop = spans[k].second, iv->extra = ref;
      QoUtListAddEntry(iv, tg->targetIntervals, e);
    }
    v->attitude.targeting = tg;
    return tg;
  }
  // The attitude with the targeting detached.
  static QoTAsQuat Untargeted(QoTVehicle* v, double t) {
    // The record is put aside and put back, so the same vehicle at the same time gives its
    // attitude with and without targeting. Nothing is released.
    void* keep = v->attitude.targeting;
    v->attitude.targeting = nullptr;
    const QoTAsQuat q = At(v, t);
    v->attitude.targeting = keep;
    return q;
  }
};

TEST_F(Targeting, PointsBodyZAtTheTargetDuringItsInterval) {
  QoTVehicle* v = Sat("pt");
  MakeTarget("t1", 7.0e6, 3.0e6, 1.0e6);
  Arm(v, {{100, 200}}, {"t1"});
  double r[3], vv[3], rho[3], ri[3], bz[3];
  QoErr e = 0;
  QoVePathGetState(150, &v->path, r, vv, e);
  // The line of sight from vehicle to target, formed in the fixed frame where both positions are
  // known and then turned into inertial axes at the same time of 150 s.
  const double p[3] = {7.0e6 - r[0], 3.0e6 - r[1], 1.0e6 - r[2]};
  std::copy(p, p + 3, rho);
  QoAsCbFixedToInertial1Pt(v->path.ephem.cb, rho, nullptr, 150, ri, nullptr, e);
  QoUtVecNormalize(ri, e);
  const Mat m = Dcm(At(v, 150));
  QoUtMatVecMult(m.m, ri, bz, e);
  EXPECT_NEAR(bz[2], 1.0, 1e-12);
}

TEST_F(Targeting, SlewsBetweenCloseIntervalsAndToAndFromTheLaw) {
  QoTVehicle* v = Sat("slew");
  MakeTarget("t1", 7.0e6, 3.0e6, 1.0e6);
  MakeTarget("t2", 7.5e6, -2.0e6, -1.0e6);
  // close intervals: one slew from the first target at 200 s to the second at 230 s
  Arm(v, {{100, 200}, {230, 400}}, {"t1", "t2"});
  // The gap from 200 to 230 s is filled by one slew, and 215 is (215 - 200) / 30, or half of it.
  // The end points are the pointing attitudes at the two interval edges and not at the asked time.
  const QoTAsQuat on1 = At(v, 200), on2 = At(v, 230);
  EXPECT_LT(QuatAngle(At(v, 215), Slerp(0.5, on1, on2)), 1e-9);
  // Released by hand because the next Arm only replaces the pointer.
  QoVeTargetingFree(static_cast<QoTVeTargeting*>(v->attitude.targeting));
  // a wide gap: back to the law, the law alone, then toward the second target
  Arm(v, {{100, 200}, {400, 500}}, {"t1", "t2"});
  const QoTAsQuat a200 = At(v, 200), a400 = At(v, 400), a100 = At(v, 100), a500 = At(v, 500);
  // Each slew takes 30 s and starts or ends at an interval edge. After 200 s it runs to the law's
  // attitude at 230, so 210 is 10/30 of the way. Before 400 s it starts from the law at 370, so
  // 380 is also 10/30. Ahead of the first interval it runs from 70 to 100, which makes 90 the
  // fraction 20/30. At 60, 300 and 540 s no slew is running and the law holds alone.
  struct Case {
    double t;
    QoTAsQuat want;
  } cases[] = {
      {210, Slerp(1.0 / 3, a200, Untargeted(v, 230))},
      {300, Untargeted(v, 300)},
      {380, Slerp(1.0 / 3, Untargeted(v, 370), a400)},
      {90, Slerp(2.0 / 3, Untargeted(v, 70), a100)},    // before the first by 10 s
      {60, Untargeted(v, 60)},                          // by 40 s
      {510, Slerp(1.0 / 3, a500, Untargeted(v, 530))},  // after the last by 10 s
      {540, Untargeted(v, 540)},                        // by 40 s
  };
  for (const Case& k : cases) EXPECT_LT(QuatAngle(At(v, k.t), k.want), 1e-9) << k.t;
}

TEST_F(Targeting, ScheduleWithoutTargetIntervalsIsNotInEffect) {
  QoTVehicle* v = Sat("sch");
  MakeTarget("t1", 7.0e6, 3.0e6, 1.0e6);
  QoTVeTargeting* tg = Arm(v, {}, {});
  QoErr e = 0;
  tg->schedule = QoUtListCreate(QoVeSchedEntryFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  // The entry covers the asked time and the schedule is switched on, yet the attitude stays with
  // the law because the list of target intervals is empty.
  auto* s = QoMMemNew<QoTVeSchedEntry>(e);
  s->start = 100, s->stop = 200;
  s->extra = QoMMemNew<QoTVeTargetRef>(e);
  QoUtListAddEntry(s, tg->schedule, e);
  tg->useSchedule = 1;
  EXPECT_LT(QuatAngle(At(v, 150), Untargeted(v, 150)), 1e-15);
}

TEST_F(Targeting, TargetWithoutStateKeepsTheLawAndWarnsOnce) {
  QoTVehicle* v = Sat("lost");
  TargetRec* t = MakeTarget("t1", 7.0e6, 3.0e6, 1.0e6);
  t->answers = false;
  Arm(v, {{100, 200}}, {"t1"});
  // Emptied first so that only messages from the calls below are counted. The target fails at both
  // 150 and 160 s, and the warning must still come once.
  Messages().clear();
  EXPECT_LT(QuatAngle(At(v, 150), Untargeted(v, 150)), 1e-15);
  At(v, 160);
  int warned = 0;
  for (const std::string& m : Messages())
    warned += m.find("gives no position") != std::string::npos;
  EXPECT_EQ(warned, 1);
}

TEST_F(Targeting, IntervalSearchSteps) {
  // One step of the search sees one interval, in time order, and returns 0 to stop. At 150 it ends
  // inside a. At 250 it also ends with a, the interval before the gap, and taken is 1 to mark the
  // gap. At 50 and 450 out is 1, with the nearest interval in found. At 300 the start of b already
  // counts as inside, so taken is 0.
  QoTUtInterval a{100, 200, 0, nullptr}, b{300, 400, 0, nullptr};
  struct Case {
    double t;
    int out, taken;
    QoTUtInterval* found;
  } cases[] = {{150, 0, 0, &a}, {250, 0, 1, &a}, {50, 1, 0, &a}, {450, 1, 0, &b}, {300, 0, 0, &b}};
  for (const Case& k : cases) {
    QoTVeTgtSearch st{0, k.t, nullptr, nullptr};
    int32_t taken = 0;
    QoErr e = 0;
    for (QoTUtInterval* iv : {&a, &b})
      if (!QoVeTgtIntervalSearch(iv, &st, &taken, e)) break;
    EXPECT_EQ(st.out, k.out) << k.t;
    EXPECT_EQ(taken, k.taken) << k.t;
    EXPECT_EQ(st.found, k.found) << k.t;
  }
}

TEST_F(Targeting, AssignAndRemoveTargets) {
  QoTVehicle* v = Sat("asg");
  MakeTarget("t1", 7.0e6, 3.0e6, 1.0e6);
  MakeTarget("t2", 7.0e6, 3.0e6, 1.0e6);
  MakeTarget("t3", 7.0e6, 3.0e6, 1.0e6);
  // Three kinds of answer for three targets: t1 has two intervals, t2 an access object without
  // intervals, and t3 no entry, so Access returns 0 for it.
  AccessPlan()[PathOf("Ship", "t1")] = {{100, 200}, {500, 600}};
  AccessPlan()[PathOf("Ship", "t2")] = {};
  QoTVeTargeting* tg = Arm(v, {}, {});
  QoErr e = 0;
  std::vector<QoTVeTargetRef*> refs;
  for (const char* n : {"t1", "t2", "t3"}) {
    auto* r = QoMMemNew<QoTVeTargetRef>(e);
    r->instance = reinterpret_cast<void*>(QoUtGetInstData(PathOf("Ship", n).c_str(), e));
    QoUtListAddEntry(r, tg->assignedTargets, e);
    refs.push_back(r);
  }
  const std::string sat = PathOf("Satellite", "asg");
  // Sent as messages, the way the program does it. The call for t3 removes its reference from the
  // list, so refs[2] must not be used after this loop.
  for (QoTVeTargetRef* r : refs)
    ExecFirst(sat.c_str(), QO_LOCAL, "AssignTarget", reinterpret_cast<QoWord>(r), e);
  // t1: two intervals pointing at its reference; t2: none, reference kept; t3: no access, removed
  ASSERT_EQ(QoUtListNumEntries(tg->targetIntervals, e), 2);
  // List positions count from 1, so this is the second interval, the one from 500 to 600.
  auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(2, tg->targetIntervals, e));
  EXPECT_EQ(iv->start, 500);
  EXPECT_EQ(iv->extra, refs[0]);
  EXPECT_EQ(QoUtListNumEntries(tg->assignedTargets, e), 2);
  // assigning again rebuilds rather than doubles the intervals
  ExecFirst(sat.c_str(), QO_LOCAL, "AssignTarget", reinterpret_cast<QoWord>(refs[0]), e);
  EXPECT_EQ(QoUtListNumEntries(tg->targetIntervals, e), 2);
  ExecFirst(sat.c_str(), QO_LOCAL, "RemoveTarget", reinterpret_cast<QoWord>(refs[0]), e);
  EXPECT_EQ(QoUtListNumEntries(tg->targetIntervals, e), 0);
  // Removing a target takes away its intervals but leaves its reference assigned, so it can be
  // assigned again later.
  EXPECT_EQ(QoUtListNumEntries(tg->assignedTargets, e), 2);
  // the temporary access objects are gone
  EXPECT_FALSE(QoUtGetInstData((std::string(kScen) + "/GroundVehicle/a1").c_str(), e));
}

TEST_F(Attitude, InqAttitudeAnswersTheTypeOnlyWithParameters) {
  QoTVehicle* s = Make("Satellite", "iq");
  QoTVehicle* a = Make("Aircraft", "ac");
  QoErr e = 0;
  auto ask = [&](const char* cls, const char* n) {
    return static_cast<int>(ExecFirst(PathOf(cls, n).c_str(), QO_LOCAL, "InqAttitude", 0, e));
  };
  // A satellite starts without a parameter record and answers 0, while an aircraft already has
  // one. Setting only the type, as below, still gives 0, so a 0 does not by itself name a law.
  EXPECT_EQ(ask("Satellite", "iq"), 0);
  EXPECT_EQ(ask("Aircraft", "ac"), AIRCRAFT);
  s->attitude.type = SUNPOINTING;
  EXPECT_EQ(ask("Satellite", "iq"), 0);
  (void)a;
}

// ---- blocks

TEST_F(Attitude, AttitudeBlockRoundTripsEveryLawAtFullPrecision) {
  for (int type = 0; type <= 16; ++type) {
    QoTVehicle* v = Make("Satellite", "rt" + std::to_string(type));
    QoErr e = 0;
    v->attitude.type = type;
    if (type == SPINNING || type == NADIRSPINNING || type == SUNVECTORSPINNING) {
      auto* sp = QoMMemNew<QoTVeSpinParams>(e);
      // Values with thirteen or more digits fail the comparison below if the writer shortens them.
      sp->spinRate = 0.1234567890123, sp->offset = 0.3141592653589, sp->epoch = 3600;
      sp->pitch = 0.1, sp->roll = -0.7, sp->uiSequence = 313, sp->uiCoordType = 5;
      v->attitude.params = sp;
    } else if (type == YPRFIXEDECI || type == PRFIXEDECIYAWNADIR) {
      auto* fp = QoMMemNew<QoTVeFixedEciParams>(e);
      fp->yaw = 0.123456789012345, fp->pitch = -0.2, fp->roll = 1.1, fp->uiSequence = 123;
      v->attitude.params = fp;
    } else if (type != DEADRECKONATT) {
      auto* az = QoMMemNew<QoTVeAzimuthParams>(e);
      az->azimuth = 0.1234567890123456;
      v->attitude.params = az;
    }
    v->attitude.blocking = 45;
    const std::string file = File("att" + std::to_string(type) + ".txt");
    FILE* f = std::fopen(file.c_str(), "w");
    QoVeSaveAttitude(f, PathOf("Satellite", "rt" + std::to_string(type)).c_str(), v, nullptr, e);
    std::fclose(f);
    ASSERT_EQ(e, 0u);
    // The block is read into a new object, so each value checked afterwards came from the file and
    // was not left over from the one saved.
    QoTVehicle* w = Make("Ship", "back" + std::to_string(type));
    QoVeSetLoadContext(PathOf("Ship", "back" + std::to_string(type)).c_str(), tmp_.path().c_str(),
                       40);
    f = std::fopen(file.c_str(), "r");
    std::string first;
    // The loader starts after the block's opening, so BEGIN and the block name have to be consumed
    // first.
    QoDbReadWord(f, first);  // BEGIN
    QoDbReadWord(f, first);  // Attitude
    QoVeLoadAttitude(f, reinterpret_cast<QoWord>(w), e);
    std::fclose(f);
    EXPECT_EQ(w->attitude.type, type);
    EXPECT_EQ(w->attitude.blocking, 45);
    if (type == SPINNING || type == NADIRSPINNING || type == SUNVECTORSPINNING) {
      auto* a = static_cast<QoTVeSpinParams*>(v->attitude.params);
      auto* b = static_cast<QoTVeSpinParams*>(w->attitude.params);
      ASSERT_TRUE(b);
      EXPECT_DOUBLE_EQ(a->spinRate, b->spinRate);
      EXPECT_DOUBLE_EQ(a->offset, b->offset);
      // The epoch is only expected back to a thousandth of a second, unlike the rate and offset,
      // which return at full precision.
      EXPECT_NEAR(a->epoch, b->epoch, 1e-3);
      if (type == SPINNING) {
        EXPECT_DOUBLE_EQ(a->pitch, b->pitch);
        EXPECT_DOUBLE_EQ(a->roll, b->roll);
        EXPECT_EQ(b->uiSequence, 313);
        // The angles are stored and the quaternion is derived, so after loading it must agree with
        // the angles just read.
        QoTAsQuat q{};
        QoVeEuler123ToQuat(0, a->pitch, a->roll, &q, nullptr, nullptr, e);
        EXPECT_LT(QuatAngle(q, b->baseQuat), 1e-15);
      }
    } else if (type == YPRFIXEDECI || type == PRFIXEDECIYAWNADIR) {
      auto* a = static_cast<QoTVeFixedEciParams*>(v->attitude.params);
      auto* b = static_cast<QoTVeFixedEciParams*>(w->attitude.params);
      ASSERT_TRUE(b);
      // Yaw is compared only for the law that uses it, matching the 0 passed in its place for the
      // other one.
      if (type == YPRFIXEDECI) {
        EXPECT_DOUBLE_EQ(a->yaw, b->yaw);
      }
      EXPECT_DOUBLE_EQ(a->pitch, b->pitch);
      EXPECT_DOUBLE_EQ(a->roll, b->roll);
      EXPECT_EQ(b->uiSequence, 123);
    } else if (type != DEADRECKONATT) {
      auto* b = static_cast<QoTVeAzimuthParams*>(w->attitude.params);
      ASSERT_TRUE(b);
      EXPECT_DOUBLE_EQ(b->azimuth, 0.1234567890123456);
      // An exact match is right here, as the loader forms the cosine from the same loaded angle.
      EXPECT_EQ(b->cosAz, std::cos(b->azimuth));
    }
  }
}

TEST_F(Attitude, BlockReadsTargetingScheduleAndIntegration) {
  const std::string text =
      "BEGIN Attitude\n"
      "  BEGIN ECIVVLH\n    AZIMUTH 90\n  END ECIVVLH\n"
      "  BEGIN TargetAttitude\n    TargetingOn off\n    MaxSlewRate 2\n    FreeSlewDuration 45\n"
      "  END TargetAttitude\n"
      "  BEGIN AssignedTargets\n    TargetingOn YES\n    Facility/f1\n    Target/t1 100 200\n"
      "    Facility/f1\n  END AssignedTargets\n"
      "  BEGIN TargetSchedule\n"
      "    /Application/PYX/Scenario/s1/Facility/f1 07182.5 07182.75\n"
      "    Target/nobody 07182.5 07182.75\n"
      "  END TargetSchedule\n"
      "  BEGIN IntegrationData\n    StepSize 12.5\n    QuatS 1\n    OmegaY 0.25\n"
      "    StartTime 1 Jul 2007 12:00:00.000\n  END IntegrationData\n"
      "END Attitude\n";
  const std::string file = File("blk.txt");
  Write(file, text);
  QoTVehicle* v = Make("Satellite", "blk");
  QoVeSetLoadContext(PathOf("Satellite", "blk").c_str(), tmp_.path().c_str(), 40);
  FILE* f = std::fopen(file.c_str(), "r");
  std::string w;
  QoDbReadWord(f, w);
  QoDbReadWord(f, w);
  QoErr e = 0;
  QoVeLoadAttitude(f, reinterpret_cast<QoWord>(v), e);
  std::fclose(f);
  auto* az = static_cast<QoTVeAzimuthParams*>(v->attitude.params);
  // Angles in the block are in degrees and become radians in memory. The slew rate below goes from
  // 2 degrees to 2 * pi / 180 a second in the same way.
  ASSERT_TRUE(az);
  EXPECT_DOUBLE_EQ(az->azimuth, M_PI / 2);
  EXPECT_NEAR(az->cosAz, 0, 1e-16);
  EXPECT_EQ(az->sinAz, 1);
  auto* tg = static_cast<QoTVeTargeting*>(v->attitude.targeting);
  ASSERT_TRUE(tg);
  EXPECT_EQ(tg->targetingOn, 1);  // off, then YES
  EXPECT_DOUBLE_EQ(tg->maxSlewRate, 2 * kDegVeAttitude);
  EXPECT_EQ(tg->freeSlewDuration, 45);
  // The block names three targets, but Facility/f1 appears twice and is kept once.
  ASSERT_EQ(QoUtListNumEntries(tg->assignedTargets, e), 2);
  // the line's own pair and the schedule entry of the full path; the unassigned one dropped
  ASSERT_EQ(QoUtListNumEntries(tg->schedule, e), 1);
  auto* s = static_cast<QoTVeSchedEntry*>(QoUtListGetNthEntry(1, tg->schedule, e));
  EXPECT_STREQ(static_cast<QoTVeTargetRef*>(s->extra)->path, "Facility/f1");
  // The date is two year digits, the day of the year and a fraction of a day. Day 182 of 2007 is 1
  // July, and .5 is noon. The stop lies .75 - .5 = .25 days later, which is 21600 s.
  EXPECT_NEAR(s->start, 0, 1e-3);  // 07182.5 is the scenario epoch
  EXPECT_NEAR(s->stop, 21600, 1e-3);
  // Nothing in the text switches the schedule on. Reading a schedule block does it.
  EXPECT_EQ(tg->useSchedule, 1);
  auto* ig = static_cast<QoTVeAttInteg*>(v->attitude.integrated);
  ASSERT_TRUE(ig);
  EXPECT_EQ(ig->stepSize, 12.5);
  // The scalar part of the quaternion is stored last, at index 3, and OmegaY is the second rate.
  EXPECT_EQ(ig->quat[3], 1);
  EXPECT_EQ(ig->omega[1], 0.25);
  EXPECT_NEAR(ig->startTime, 0, 1e-6);
}

TEST_F(Attitude, ScheduleOutsideTwoDigitYearsRefusesTheSave) {
  QoTVehicle* v = Make("Satellite", "y2k");
  QoErr e = 0;
  QoTVeTargeting* tg = QoVeTargetingNew(e);
  v->attitude.targeting = tg;
  tg->schedule = QoUtListCreate(QoVeSchedEntryFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  auto* s = QoMMemNew<QoTVeSchedEntry>(e);
  // 50 years of 365.25 days after the 2007 epoch, about 1.58e9 s. The schedule's date form has
  // room for only two year digits, so the save has to fail here, and it must do so before the old
  // file is replaced.
  s->start = 50.0 * 365.25 * 86400, s->stop = s->start + 100;  // 2057
  s->extra = QoMMemNew<QoTVeTargetRef>(e);
  QoUtListAddEntry(s, tg->schedule, e);
  // the vehicle file keeps what it held
  Write(File("y2k.sa"), "old");
  EXPECT_NE(Save("Satellite", "y2k"), 0u);
  EXPECT_EQ(Slurp(File("y2k.sa")), "old");
}

TEST_F(Attitude, MassPropertiesKeepTheMatrixSymmetric) {
  QoTVehicle* v = Make("Satellite", "mp");
  const std::string file = File("mp.txt");
  Write(file, "  InertiaYX 3\nEND MassProperties\n");
  FILE* f = std::fopen(file.c_str(), "r");
  QoErr e = 0;
  QoVeLoadMassProps(f, reinterpret_cast<QoWord>(v), e);
  std::fclose(f);
  // One off-diagonal key fills both mirrored places of the row-ordered matrix, index 1 and index
  // 3. Values the block does not name keep their defaults, as the next checks show.
  EXPECT_EQ(v->massProps->inertia[1], 3);
  EXPECT_EQ(v->massProps->inertia[3], 3);
  EXPECT_EQ(v->massProps->inertia[0], 4500);
  EXPECT_EQ(v->massProps->mass, 1000);
}

TEST_F(Attitude, VehicleFileCarriesAttitudeAndMassProperties) {
  QoTVehicle* v = Sat("vf");
  SetAzimuth(v, NADIRNORMAL, 12.345678901234567);
  v->massProps->mass = 1234.5678901234;
  // Set in both mirrored places, because a direct write does not go through the loader that keeps
  // them equal.
  v->massProps->inertia[3] = v->massProps->inertia[1] = 7.25;
  ASSERT_EQ(Save("Satellite", "vf"), 0u);
  const std::string text = Slurp(File("vf.sa"));
  EXPECT_LT(text.find("BEGIN MassProperties"), text.find("BEGIN Attitude"));
  QoErr e = 0;
  // The vehicle is unloaded and made again under the same name, so all values below come from the
  // file. The pointer v is dead from here on.
  QoUtUnloadInst(PathOf("Satellite", "vf").c_str(), e);
  QoTVehicle* w = Make("Satellite", "vf");
  ASSERT_EQ(Load("Satellite", "vf"), 0u);
  EXPECT_EQ(w->attitude.type, NADIRNORMAL);
  ASSERT_TRUE(w->attitude.params);
  EXPECT_DOUBLE_EQ(static_cast<QoTVeAzimuthParams*>(w->attitude.params)->azimuth,
                   12.345678901234567 * kDegVeAttitude);
  EXPECT_NEAR(w->massProps->mass, 1234.5678901234, 1e-9);
  EXPECT_EQ(w->massProps->inertia[1], 7.25);
}

// ---- attitude files

TEST_F(Attitude, KeywordFileShiftsByItsEpochAndSizesByTheBlockingFactor) {
  QoTVehicle* v = Sat("kw");
  auto write = [&](int n, const char* epoch) {
    std::string t = "pyx.v.4.0\nBEGIN Attitude\nNumberOfAttitudePoints " + std::to_string(n) +
                    "\nScenarioEpoch " + epoch + "\nAttitudeTimeQuaternions\n";
    // Points lie 10 s apart and each quaternion has length 2, so the loader has to scale it to 1.
    for (int i = 0; i < n; ++i) t += std::to_string(i * 10) + " 0 0 0 2\n";
    Write(File("kw.a"), t + "END Attitude\n");
  };
  // Space is given in whole blocks of 20, always one more than the full blocks used: (n / 20 + 1)
  // * 20 with whole-number division. For 45 points that is (2 + 1) * 20 = 60, for 40 also 60, and
  // for 39 (1 + 1) * 20 = 40. An exact multiple therefore still leaves room to add points.
  struct Case {
    int n, capacity;
  } cases[] = {{45, 60}, {40, 60}, {39, 40}};
  QoErr e = 0;
  for (const Case& k : cases) {
    write(k.n, "2 Jul 2007 12:00:00.000");
    int32_t n = 0;
    QoVeLoadAttitudeFile(File("kw.a").c_str(), PathOf("Satellite", "kw").c_str(), v, &n, e);
    ASSERT_EQ(e, 0u);
    auto* tb = static_cast<QoTVeAttTable*>(v->attitude.table);
    EXPECT_EQ(n, k.n);
    EXPECT_EQ(tb->count, k.n);
    EXPECT_EQ(tb->capacity, k.capacity) << k.n;
    // The file's epoch is one day after the scenario's, so the second point moves from 10 to 86400
    // + 10 s.
    EXPECT_NEAR(tb->times[1], 86410, 1e-6);
    EXPECT_EQ(tb->quats[0].q4, 1);  // normalised
  }
}

TEST_F(Attitude, KeywordFileCountIsCheckedAgainstTheFile) {
  QoTVehicle* v = Sat("cnt");
  QoErr e = 0;
  int32_t n = -1;
  // a count far above the points present reads what is there
  Write(File("c.a"),
        "pyx.v.4.0\nNumberOfAttitudePoints 2000000000\nAttitudeTimeQuaternions\n0 0 0 0 1\n5 0 0 1 "
        "0\n");
  QoVeLoadAttitudeFile(File("c.a").c_str(), PathOf("Satellite", "cnt").c_str(), v, &n, e);
  EXPECT_EQ(n, 2);
  // Space follows the two points found and not the two billion announced, which gives one block of
  // 20.
  EXPECT_EQ(static_cast<QoTVeAttTable*>(v->attitude.table)->capacity, 20);
  // the count after the data keyword: an empty table
  Write(File("d.a"), "pyx.v.4.0\nAttitudeTimeQuaternions\n0 0 0 0 1\nNumberOfAttitudePoints 1\n");
  QoVeLoadAttitudeFile(File("d.a").c_str(), PathOf("Satellite", "cnt").c_str(), v, &n, e);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(static_cast<QoTVeAttTable*>(v->attitude.table)->count, 0);
}

TEST_F(Attitude, PlainFileIsParsedLineByLine) {
  QoTVehicle* v = Sat("pl");
  // Without a version heading the file is taken as bare rows of a time and four quaternion
  // numbers. Columns after the fifth are ignored, and the blank line and the row with only four
  // numbers are skipped, so six lines give four points.
  Write(File("p.a"),
        "0 0 0 0 1\n"
        "1e+01 0 0 1e+00 0\n"
        "20 0 0 0 1 7 8 9 10 11 12\n"
        "\n"
        "30 1 0 0\n"
        "40 0 1 0 0\n");
  int32_t n = 0;
  QoErr e = 0;
  QoVeLoadAttitudeFile(File("p.a").c_str(), PathOf("Satellite", "pl").c_str(), v, &n, e);
  ASSERT_EQ(e, 0u);
  auto* tb = static_cast<QoTVeAttTable*>(v->attitude.table);
  ASSERT_EQ(n, 4);
  const double times[] = {0, 10, 20, 40};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tb->times[i], times[i]);
  EXPECT_EQ(tb->quats[0].q4, 1);
  EXPECT_EQ(tb->quats[1].q3, 1);  // 1e+00 is one number
  EXPECT_EQ(tb->quats[3].q2, 1);
}

TEST_F(Attitude, ExportedTableReadsBack) {
  QoTVehicle* v = Sat("ex");
  const double h = std::sqrt(0.5);
  QoTVeAttTable* tb = Table(v, {0.125, 60.5, 1e5 + 0.001},
                            {{0, 0, 0, 1}, {0, h, 0, h}, {0.1, 0.2, 0.3, 0.927361849549570}}, 1);
  QoErr e = 0;
  QoErr ne = 0;
  // The loader normalises what it reads, so the third quaternion is brought to unit length before
  // the save. Otherwise the comparison at 1e-12 could fail on the rounded input values.
  QoAsQuatNormalize(&tb->quats[2], ne);
  const std::vector<double> times(tb->times, tb->times + 3);
  const std::vector<QoTAsQuat> quats(tb->quats, tb->quats + 3);
  QoVeSaveAttitudeFile(File("ex.a").c_str(), kEpoch, tb, e);
  ASSERT_EQ(e, 0u);
  QoTVehicle* w = Sat("ex2");
  int32_t n = 0;
  QoVeLoadAttitudeFile(File("ex.a").c_str(), PathOf("Satellite", "ex2").c_str(), w, &n, e);
  ASSERT_EQ(n, 3);
  auto* back = static_cast<QoTVeAttTable*>(w->attitude.table);
  // The flag that makes a table turn the law, not replace it, travels in the file as well.
  EXPECT_EQ(back->addTo, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(back->times[i], times[i], 1e-3);
    EXPECT_NEAR(back->quats[i].q1, quats[i].q1, 1e-12);
    EXPECT_NEAR(back->quats[i].q2, quats[i].q2, 1e-12);
    EXPECT_NEAR(back->quats[i].q4, quats[i].q4, 1e-12);
  }
  // A missing file name is an error of its own, with code 3.
  QoVeSaveAttitudeFile(nullptr, kEpoch, tb, e);
  EXPECT_EQ(e, 3u);
}

TEST_F(Attitude, MissingAttitudeFileClearsTheUseFlag) {
  QoTVehicle* v = Sat("miss");
  Table(v, {0, 10}, {{0, 0, 0, 1}, {0, 0, 0, 1}}, 0);
  QoErr e = 0;
  int32_t n = 0;
  QoVeLoadAttitudeFile(File("none.a").c_str(), PathOf("Satellite", "miss").c_str(), v, &n, e);
  EXPECT_EQ(e, 4001u);
  auto* tb = static_cast<QoTVeAttTable*>(v->attitude.table);
  // The points survive the failed load and only the use flag goes, so the table stops steering the
  // vehicle without losing its data.
  EXPECT_EQ(tb->use, 0);
  EXPECT_EQ(tb->count, 2);
  // a device named as the data file is refused rather than read without end
  QoVeLoadAttitudeFile("/dev/zero", PathOf("Satellite", "miss").c_str(), v, &n, e);
  EXPECT_EQ(e, 4001u);
  EXPECT_EQ(tb->count, 2);
}

TEST_F(Attitude, FileBesideTheVehicleIsReadOnLoadAndExportedOnSave) {
  QoTVehicle* v = Sat("side");
  // Saved before the attitude file exists, so the vehicle file itself says nothing about it. The
  // load below finds side.a by the vehicle's own name.
  ASSERT_EQ(Save("Satellite", "side"), 0u);
  Write(File("side.a"),
        "pyx.v.4.0\nNumberOfAttitudePoints 2\nAttitudeTimeQuaternions\n0 0 0 0 1\n60 0 0 1 0\nEND "
        "Attitude\n");
  QoErr e = 0;
  QoUtUnloadInst(PathOf("Satellite", "side").c_str(), e);
  v = Make("Satellite", "side");
  ASSERT_EQ(Load("Satellite", "side"), 0u);
  auto* tb = static_cast<QoTVeAttTable*>(v->attitude.table);
  ASSERT_TRUE(tb);
  EXPECT_EQ(tb->use, 1);
  EXPECT_EQ(tb->count, 2);
  ASSERT_TRUE(v->attitude.dataFile);
}

// A file whose points cannot be attitudes, or whose times do not increase, is refused with
// the file, the line and the keyword: the table keeps what it had and is not used.
TEST_F(Attitude, FilesOfPointsThatAreNoAttitudesAreRefused) {
  QoTVehicle* v = Sat("bad");
  // Three heading lines and the data keyword put the first point on the fifth line of the file and
  // the second on the sixth, which is the place the messages must name.
  const std::string head = "pyx.v.4.0\nBEGIN Attitude\nNumberOfAttitudePoints 3\n";
  struct Case {
    const char* name;
    std::string text;
    const char* where;  // expected in the post
  } const cases[] = {
      {"nan.a", head + "AttitudeTimeQuaternions\n0 0 0 0 1\n10 nan 0 0 1\n",
       "line 6: AttitudeTimeQuaternions"},
      {"inf.a", head + "AttitudeTimeQuaternions\n0 0 0 0 1\n10 0 0 0 inf\n", "line 6"},
      {"zero.a", head + "AttitudeTimeQuaternions\n0 0 0 0 1\n10 0 0 0 0\n", "length zero"},
      {"back.a", head + "AttitudeTimeQuaternions\n10 0 0 0 1\n5 0 0 0 1\n", "do not increase"},
      {"same.a", head + "AttitudeTimeQuaternions\n10 0 0 0 1\n10 0 0 0 1\n", "do not increase"},
      {"time.a", head + "AttitudeTimeQuaternions\nnan 0 0 0 1\n", "not finite"},
      {"euler.a", head + "AttitudeTimeEulerAngles\n0 1 2 3\n10 1 inf 3\n",
       "AttitudeTimeEulerAngles"},
      {"vector.a", head + "AttitudeTimeEciVector\n0 0 0 0\n", "zero vector"},
      {"plain.a", "0 0 0 0 1\n10 0 0 0 0\n", "plain.a: line 2"},
      {"plainnan.a", "0 0 0 0 1\n10 0 nan 0 1\n", "not finite"},
      {"plainback.a", "10 0 0 0 1\n0 0 0 0 1\n", "do not increase"},
  };
  for (const Case& c : cases) {
    // Each case starts again with a table in use, since the refused load before it cleared the
    // flag. The half turn about z in the second point serves as the mark that the old data is
    // still there.
    Table(v, {0, 10}, {{0, 0, 0, 1}, {0, 0, 1, 0}}, 0)->use = 1;
    Write(File(c.name), c.text);
    // Emptied for each case so that a message from an earlier file cannot satisfy the checks on
    // this one.
    pyxtest::Posts().clear();
    QoErr e = 0;
    int32_t n = -1;
    QoVeLoadAttitudeFile(File(c.name).c_str(), PathOf("Satellite", "bad").c_str(), v, &n, e);
    EXPECT_EQ(e, 4001u) << c.name;
    EXPECT_EQ(n, 0) << c.name;
    auto* tb = static_cast<QoTVeAttTable*>(v->attitude.table);
    EXPECT_EQ(tb->use, 0) << c.name;
    ASSERT_EQ(tb->count, 2) << c.name;
    EXPECT_EQ(tb->quats[1].q3, 1.0) << c.name;
    EXPECT_TRUE(pyxtest::Posted(c.name)) << c.name;
    EXPECT_TRUE(pyxtest::Posted(c.where)) << c.name;
  }
  // a long quaternion is an attitude, normalised
  Write(File("long.a"), head + "AttitudeTimeQuaternions\n0 0 0 0 2\n10 0 0 3e-3 4e-3\n");
  QoErr e = 0;
  int32_t n = 0;
  QoVeLoadAttitudeFile(File("long.a").c_str(), PathOf("Satellite", "bad").c_str(), v, &n, e);
  EXPECT_EQ(e, 0u);
  ASSERT_EQ(n, 2);
  auto* tb = static_cast<QoTVeAttTable*>(v->attitude.table);
  EXPECT_EQ(tb->quats[0].q4, 1.0);
  // The length of (3e-3, 4e-3) is 5e-3, so the scaled value is 3/5 = 0.6. Short quaternions are
  // accepted, and only a length of zero is refused.
  EXPECT_NEAR(tb->quats[1].q3, 0.6, 1e-15);
}

TEST_F(Attitude, TorqueFilesOfNumbersThatAreNoneAreRefused) {
  // One file with NaN in a torque, one with times running backwards and one with an infinite time.
  // Equal times are a different matter, treated in the next test.
  for (const char* rows : {"0 1 2 3\n5 nan 2 3\n", "5 1 2 3\n0 1 2 3\n", "inf 1 2 3\n"}) {
    Write(File("bad.tq"),
          std::string("pyx.v.4.0\nNumberOfTorques 2\nTorquesTimeBodyFixed\n") + rows);
    QoTVeTorqueTable tq{};
    QoErr e = 0;
    pyxtest::Posts().clear();
    QoVeLoadTorqueFile(File("bad.tq").c_str(), &tq, e);
    EXPECT_EQ(e, 4001u) << rows;
    EXPECT_EQ(tq.count, 0) << rows;
    EXPECT_TRUE(pyxtest::Posted("bad.tq: line")) << rows;
    QoVeTorqueTableFree(&tq);
  }
}

TEST_F(Attitude, TorqueFileDropsRepeatedTimesAndChecksItsCount) {
  Write(
      File("t.tq"),
      "pyx.v.4.0\nBEGIN Torques\nNumberOfTorques 99999999\nScenarioEpoch 1 Jul 2007 12:00:10.000\n"
      "TorquesTimeBodyFixed\n0 1 2 3\n0 4 5 6\n5 7 8 9\nEND Torques\n");
  QoTVeTorqueTable tq{};
  QoErr e = 0;
  QoVeLoadTorqueFile(File("t.tq").c_str(), &tq, e);
  ASSERT_EQ(e, 0u);
  // Three rows are present against a claimed count of 99999999. The second repeats time 0 and is
  // dropped, which leaves two.
  ASSERT_EQ(tq.count, 2);
  // The file's epoch is 10 s after the scenario's, so its time 0 becomes 10.
  EXPECT_NEAR(tq.times[0], 10, 1e-9);
  EXPECT_EQ(tq.torques[0], 1);  // the earlier of the equal times
  // Three torque components are stored per point, so index 3 is the first component of the second
  // point.
  EXPECT_EQ(tq.torques[3], 7);
  QoVeTorqueTableFree(&tq);
  // The same kind of keyword line without the version heading is refused.
  Write(File("nov.tq"), "NumberOfTorques 1\n");
  QoVeLoadTorqueFile(File("nov.tq").c_str(), &tq, e);
  EXPECT_EQ(e, 4001u);
}

TEST_F(Attitude, TorqueFileWithACountAndNoPointsHoldsNone) {
  // Three ways to announce points and give none: the file ends, the block ends, or the data
  // keyword has nothing after it. Each must leave no count and no array behind.
  for (const char* text :
       {"pyx.v.4.0\nNumberOfTorques 3\n", "pyx.v.4.0\nNumberOfTorques 3\nEND Torques\n",
        "pyx.v.4.0\nNumberOfTorques 3\nTorquesTimeBodyFixed\n"}) {
    Write(File("empty.tq"), text);
    QoTVeTorqueTable tq{};
    QoErr e = 0;
    QoVeLoadTorqueFile(File("empty.tq").c_str(), &tq, e);
    EXPECT_EQ(tq.count, 0) << text;
    EXPECT_EQ(tq.times, nullptr) << text;
    QoVeTorqueTableFree(&tq);
  }
}

}  // namespace

namespace {

TEST_F(Attitude, DataFileNamesAreNotCutAndTheTableTravelsWithTheSave) {
  // a directory longer than any fixed buffer (outside the save folder), then the file name
  pyxtest::TempFolder other;
  // The test never creates this folder. Reading the block only records the name, and the save
  // further down has to export from the table in memory.
  const std::string dir = other.path() + "/" + std::string(300, 'd');
  const std::string block = "  BEGIN DataFile\n    Directory " + dir +
                            "\n    FileName far.a\n    Format 2\n"
                            "    Epoch 1 Jul 2007 12:01:00.000\n  END DataFile\nEND Attitude\n";
  Write(File("df.txt"), block);
  QoTVehicle* v = Sat("df");
  QoVeSetLoadContext(PathOf("Satellite", "df").c_str(), tmp_.path().c_str(), 40);
  FILE* f = std::fopen(File("df.txt").c_str(), "r");
  QoErr e = 0;
  QoVeLoadAttitude(f, reinterpret_cast<QoWord>(v), e);
  std::fclose(f);
  auto* df = static_cast<QoTVeAttDataFile*>(v->attitude.dataFile);
  ASSERT_TRUE(df);
  EXPECT_EQ(std::string(df->fileName), dir + "/far.a");
  EXPECT_EQ(df->format, 2);
  // The block's epoch is one minute after the scenario epoch, which gives an offset of 60 s.
  EXPECT_NEAR(df->epochOffset, 60, 1e-6);
  // the file lies outside the save folder: the sub-block names its last component and the
  // table is exported beside the vehicle file
  Table(v, {0, 10}, {{0, 0, 0, 1}, {0, 0, 1, 0}}, 0);
  QoTDbSaveRequest req{PathOf("Satellite", "df").c_str(), tmp_.path().c_str(), 0, 0, 0, 0};
  f = std::fopen(File("out.txt").c_str(), "w");
  QoVeSaveAttDataFile(f, PathOf("Satellite", "df").c_str(), v, &req, e);
  std::fclose(f);
  const std::string text = Slurp(File("out.txt"));
  EXPECT_NE(text.find("FileName    far.a\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Use         1\n"), std::string::npos);
  const std::string exported = Slurp(File("far.a"));
  EXPECT_NE(exported.find("NumberOfAttitudePoints\t\t2"), std::string::npos) << exported;
  // a file kept in the save folder is neither written nor exported again
  QoErr te = 0;
  // The record owns its file name, so the old text is released before a new one is put in.
  QoMMemFree(df->fileName, te);
  df->fileName = QoDbNewText(File("far.a"), te);
  df->inSaveDir = 1;
  f = std::fopen(File("out2.txt").c_str(), "w");
  QoVeSaveAttDataFile(f, PathOf("Satellite", "df").c_str(), v, &req, e);
  std::fclose(f);
  EXPECT_EQ(Slurp(File("out2.txt")), "");
}

TEST_F(Targeting, LoadPostProcessingResolvesAssignedTargets) {
  QoTVehicle* v = Sat("lpp");
  MakeTarget("t1", 7.0e6, 3.0e6, 1.0e6);
  AccessPlan()[PathOf("Ship", "t1")] = {{100, 200}};
  const std::string block =
      "  BEGIN AssignedTargets\n    Ship/t1\n    Ship/gone\n  END AssignedTargets\n"
      "  BEGIN TargetSchedule\n    Ship/t1 07182.5 07182.6\n  END TargetSchedule\nEND Attitude\n";
  Write(File("lpp.txt"), block);
  QoVeSetLoadContext(PathOf("Satellite", "lpp").c_str(), tmp_.path().c_str(), 40);
  FILE* f = std::fopen(File("lpp.txt").c_str(), "r");
  QoErr e = 0;
  QoVeLoadAttitude(f, reinterpret_cast<QoWord>(v), e);
  std::fclose(f);
  auto* tg = static_cast<QoTVeTargeting*>(v->attitude.targeting);
  ASSERT_TRUE(tg);
  // Reading the block keeps both names, even the one without a ship, because a target may be
  // loaded after the vehicle that points at it. Only the LOADPP message resolves them.
  ASSERT_EQ(QoUtListNumEntries(tg->assignedTargets, e), 2);
  ExecFirst(PathOf("Satellite", "lpp").c_str(), QO_LOCAL, "LOADPP", 0, e);
  ASSERT_EQ(QoUtListNumEntries(tg->assignedTargets, e), 1);
  auto* r = static_cast<QoTVeTargetRef*>(QoUtListGetNthEntry(1, tg->assignedTargets, e));
  EXPECT_EQ(r->instance, reinterpret_cast<void*>(QoUtGetInstData(PathOf("Ship", "t1").c_str(), e)));
  EXPECT_EQ(QoUtListNumEntries(tg->targetIntervals, e), 1);  // AssignTarget was sent
  EXPECT_TRUE(pyxtest::Posted("Pointing target Ship/gone not loaded."));
  // Schedule entries hold references of their own, and these must be resolved in the same pass as
  // the assigned ones.
  auto* s = static_cast<QoTVeSchedEntry*>(QoUtListGetNthEntry(1, tg->schedule, e));
  EXPECT_TRUE(static_cast<QoTVeTargetRef*>(s->extra)->instance);
  // saving writes the targets back relative to the scenario
  ASSERT_EQ(Save("Satellite", "lpp"), 0u);
  const std::string text = Slurp(File("lpp.sa"));
  EXPECT_NE(text.find("BEGIN AssignedTargets\n        Ship/t1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("        Ship/t1  07182.5"), std::string::npos) << text;
}

}  // namespace

namespace {

TEST_F(Targeting, RereadTargetsLeaveNoIntervalPointingAtTheOldList) {
  QoTVehicle* v = Sat("rr");
  MakeTarget("t1", 7.0e6, 3.0e6, 1.0e6);
  // Leaves an interval over the asked time whose extra points into the assigned list that the
  // block below replaces. If the interval stayed, the attitude would follow a reference that has
  // been released.
  Arm(v, {{100, 200}}, {"t1"});
  Write(File("rr.txt"),
        "  BEGIN AssignedTargets\n    Ship/t1\n  END AssignedTargets\nEND Attitude\n");
  QoVeSetLoadContext(PathOf("Satellite", "rr").c_str(), tmp_.path().c_str(), 40);
  FILE* f = std::fopen(File("rr.txt").c_str(), "r");
  QoErr e = 0;
  QoVeLoadAttitude(f, reinterpret_cast<QoWord>(v), e);
  std::fclose(f);
  // the old references are gone with their intervals: the law alone until AssignTarget
  EXPECT_LT(QuatAngle(At(v, 150), Untargeted(v, 150)), 1e-15);
}

TEST_F(Attitude, BlockingFactorBelowOneIsRefused) {
  QoTVehicle* v = Sat("bf");
  Write(File("bf.txt"), "  BlockingFactor 0\nEND Attitude\n");
  FILE* f = std::fopen(File("bf.txt").c_str(), "r");
  QoErr e = 0;
  QoVeLoadAttitude(f, reinterpret_cast<QoWord>(v), e);
  std::fclose(f);
  // The refused value leaves the default of 20. Table space is counted in blocks of this size, so
  // a factor of 0 could not give any. The single point below then gets one block of 20.
  EXPECT_EQ(v->attitude.blocking, 20);
  Write(File("bf.a"), "0 0 0 0 1\n");
  int32_t n = 0;
  QoVeLoadAttitudeFile(File("bf.a").c_str(), PathOf("Satellite", "bf").c_str(), v, &n, e);
  EXPECT_EQ(static_cast<QoTVeAttTable*>(v->attitude.table)->capacity, 20);
}

}  // namespace
