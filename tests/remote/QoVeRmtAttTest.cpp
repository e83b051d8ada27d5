// The vehicle attitude commands on a satellite of a started program: the profile words,
// the streamed attitude points and their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "RemoteWorld.h"
#include "RmtOrientRows.h"
#include "astro/bodies/QoAsQuat.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "remote/QoVeRmtAtt.h"

namespace {

using rmttest::Remote;

// Calls the attitude handlers directly on satellite s1 and then reads what they left in the
// vehicle's attitude record. Profile commands are judged by the type code and the parameter record
// behind an untyped pointer, streamed points by the table of times and quaternions. The fixture
// creates the satellite by ordinary commands, keeps a pointer to its data and resets the handlers'
// own state around each test, because a rotation count set by one call affects later points.
// Orientations are compared as matrices, or as an axis and angle.
constexpr double kPi = 3.14159265358979323846;
// Multiplying by this turns degrees into radians; dividing turns the radians of the rotation table
// back into the degrees a command takes.
constexpr double kDeg = kPi / 180.0;
constexpr const char* kSat = "/Application/PYX/Scenario/sc1/Satellite/s1";

using rmttest::OrientRow;
const auto& kRows = rmttest::kOrientRows;

class Att : public Remote {
 protected:
  // Points into the program's own instance data for s1; valid once SetUp has passed, and not freed
  // here.
  QoTVehicle* veh = nullptr;
  void SetUp() override {
    Remote::SetUp();
    QoVeRmtAttResetForTest();
    ASSERT_EQ(Say("NEW / Scenario sc1\n"), "ACK");
    ASSERT_EQ(Say("NEW / */Satellite s1\n"), "ACK");
    QoErr e = 0;
    veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(kSat, e));
    ASSERT_NE(veh, nullptr);
  }
  void TearDown() override {
    QoVeRmtAttResetForTest();
    Remote::TearDown();
  }
  using Handler = void (*)(const char*, QoWord, QoTRmtMsg*);
  // Runs one handler as the vehicle dispatcher would; true on success.
  bool Run(Handler h, const std::string& args) {
    // The message takes a writable char pointer, so the arguments are copied into a buffer with
    // its own terminator.
    std::vector<char> text(args.begin(), args.end());
    text.push_back('\0');
    char word[] = "X";
    // The status starts as a failure, so a handler must set QO_RMT_OK itself to count as a
    // success; one that returns early reads as a refusal.
    QoTRmtMsg m{word, text.data(), QO_RMT_FAIL, nullptr, 0, &Conn()->units};
    h(kSat, reinterpret_cast<QoWord>(veh), &m);
    EXPECT_EQ(m.reply, nullptr);
    return m.status == QO_RMT_OK;
  }
  bool Type(const std::string& a) { return Run(QoVeRmtSetAttitudeType, a); }
  // Null is possible while no point has been stored, so a test that expects a refusal first must
  // check before dereferencing.
  QoTVeAttTable* Table() { return static_cast<QoTVeAttTable*>(veh->attitude.table); }
  template <typename T>
  T* Params() {
    // The cast is unchecked: T has to match the profile installed at that moment, for example
    // QoTVeAzimuthParams after NADIRSUN.
    return static_cast<T*>(veh->attitude.params);
  }
  // The quotes are part of the result, since the date contains blanks and must stay one argument.
  // Date(90) gives 00:01:30; seconds should stay below 3600, as the hour is fixed at 00.
  std::string Date(int seconds) {
    char t[64];
    std::snprintf(t, sizeof t, "\"1 Jul 2026 00:%02d:%02d.000\"", seconds / 60, seconds % 60);
    return t;
  }
};

// Comparing matrices avoids the sign question: q and -q are the same rotation and give the same
// nine elements.
void ExpectRotation(const QoTAsQuat& q, const double* m, double tol = 1e-12) {
  double got[9];
  QoErr e = 0;
  QoAsQuatToMtx(&q, got, e);
  ASSERT_EQ(e, 0u);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], m[i], tol) << i;
}

TEST_F(Att, ProfileWordsSetTheirCodesAndParameters) {
  const char* epoch = " 30 \"1 Jul 2026 00:00:00.000\"";
  const struct {
    std::string args;
    int32_t code;
    int kind;  // 0 offset, 1 spin, 2 fixed, 3 spinning
  } rows[] = {
      {"NADIRECFVEL 15", ECFVVLH, 0},
      {"NADIRECIVEL 15", ECIVVLH, 0},
      {"NADIRSUN 15", RELSUNLH, 0},
      {"NADIRORBIT 15", NADIRNORMAL, 0},
      {"ECIVELNADIR 15", MISSILE, 0},
      {"ECFVELNADIR 15", AIRCRAFT, 0},
      {"SUNNADIR 15", SUNPOINTING, 0},
      {"SUNELIPTIC 15", SUNPOINTINGECLPNORMAL, 0},
      {"SUNECIZ 15", SUNPOINTINGCBIZ, 0},
      {"SUNOCCULT 15", SUNPOINTINGOCCULNORMAL, 0},
      {"SUNZORBIT 15", SUNPOINTZORBIT, 0},
      {"nadireciveloc 15", ECIVVLH, 0},
      {std::string("SPINNADIR 6") + epoch, NADIRSPINNING, 1},
      {std::string("SPINSUN 6") + epoch, SUNVECTORSPINNING, 1},
      {"INERTFIX YPR 10 20 30 PYR", YPRFIXEDECI, 2},
      {"YAWNADIR PR 10 20", PRFIXEDECIYAWNADIR, 2},
      {std::string("SPINNING PR 10 20 6") + epoch, SPINNING, 3},
  };
  // The rows share one satellite, so each profile replaces the one installed by the row before it.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.args);
    ASSERT_TRUE(Type(r.args));
    EXPECT_EQ(veh->attitude.type, r.code);
    ASSERT_NE(veh->attitude.params, nullptr);
    if (r.kind == 0) {
      auto* az = Params<QoTVeAzimuthParams>();
      EXPECT_DOUBLE_EQ(az->azimuth, 15 * kDeg);
      // The record holds the cosine and sine beside the angle, so a change of azimuth has to
      // update the three together.
      EXPECT_DOUBLE_EQ(az->cosAz, std::cos(15 * kDeg));
      EXPECT_DOUBLE_EQ(az->sinAz, std::sin(15 * kDeg));
    } else if (r.kind == 1 || r.kind == 3) {
      auto* s = Params<QoTVeSpinParams>();
      // The command takes turns per minute: 6 * 2 * pi / 60 is about 0.628 radians per second.
      EXPECT_DOUBLE_EQ(s->spinRate, 6 * 2 * kPi / 60);
      EXPECT_DOUBLE_EQ(s->offset, 30 * kDeg);
      if (r.kind == 3) {
        EXPECT_DOUBLE_EQ(s->pitch, 10 * kDeg);
        EXPECT_DOUBLE_EQ(s->roll, 20 * kDeg);
        EXPECT_EQ(s->uiCoordType, 2);
      }
    } else {
      auto* p = Params<QoTVeFixedEciParams>();
      // After YPR the numbers are read as yaw, pitch, roll whatever the sequence word says, so 10
      // 20 30 PYR still has pitch 20 and roll 30. After PR, 10 20 is pitch 10 and roll 20.
      EXPECT_DOUBLE_EQ(p->pitch, (r.code == YPRFIXEDECI ? 20 : 10) * kDeg);
      EXPECT_DOUBLE_EQ(p->roll, (r.code == YPRFIXEDECI ? 30 : 20) * kDeg);
      EXPECT_EQ(p->uiCoordType, 2);
      if (r.code == YPRFIXEDECI) {
        // The sequence word becomes axis digits with R as 1, P as 2 and Y as 3, so PYR is 231.
        EXPECT_EQ(p->uiSequence, 231);
      }
    }
  }
  // Among the refusals are a missing angle or date, an unquoted date, repeated axes such as 111,
  // and a zero quaternion, which has no direction. The form word quat is refused in lower case,
  // although euler is accepted that way in a later test.
  for (const char* bad :
       {"", "NADIRSUN", "DEADRECKONATT 1", "NADIR 5", "NADIRSUN x5", "SPINNADIR 10 30",
        "SPINNADIR 10 30 1 Jul 2026", "INERTFIX quat 0 0 0 1", "INERTFIX EULER 1 2 3 111",
        "INERTFIX YPR 1 2 3 XYZ", "INERTFIX ROT 1 2 3 4", "INERTFIX QUAT 0 0 0 0",
        "INERTFIX QUAT 0 0 1", "YAWNADIR EULER 1 2 13", "YAWNADIR AXIS 1 2",
        "SPINNING PR 10 20 \"1 Jul 2026 00:00:00.000\""})
    EXPECT_FALSE(Type(bad)) << bad;
}

TEST_F(Att, SpinNadirAtTenRpmStoresTheRateInRadiansPerSecond) {
  ASSERT_TRUE(Type("SPINNADIR 10 30 \"1 Jul 2026 00:00:00.000\""));
  auto* s = Params<QoTVeSpinParams>();
  // 10 * 2 * pi / 60, compared exactly, so even a change in the order of the arithmetic that
  // alters the last bit would fail.
  EXPECT_EQ(s->spinRate, 1.0471975511965976);
  EXPECT_DOUBLE_EQ(s->offset, 30 * kDeg);
  // an hour later in the date gives an epoch 3600 s later
  const double first = s->epoch;
  // The first epoch was copied out as a number beforehand, because repeating a profile reuses its
  // parameter record.
  ASSERT_TRUE(Type("SPINNADIR 10 30 \"1 Jul 2026 01:00:00.000\""));
  EXPECT_DOUBLE_EQ(Params<QoTVeSpinParams>()->epoch - first, 3600.0);
}

TEST_F(Att, AFailedProfileLeavesTheInstalledOneWhole) {
  ASSERT_TRUE(Type("NADIRECIVEL 20"));
  void* record = veh->attitude.params;
  // These fail at different arguments, some after valid angles have already been read, so nothing
  // may be written to the vehicle before the whole line is accepted.
  for (const char* bad : {"INERTFIX EULER 10 20 30 111", "SPINNADIR 10 30", "YAWNADIR EULER 1 2 99",
                          "INERTFIX QUAT 0 0 0 0"}) {
    EXPECT_FALSE(Type(bad)) << bad;
    EXPECT_EQ(veh->attitude.type, ECIVVLH) << bad;
    // Fatal on purpose: the next line reads the record as azimuth parameters, which would be wrong
    // for a replaced one.
    ASSERT_EQ(veh->attitude.params, record) << bad;
    EXPECT_DOUBLE_EQ(Params<QoTVeAzimuthParams>()->azimuth, 20 * kDeg) << bad;
  }
  // the same profile again keeps its record and changes the angle only
  ASSERT_TRUE(Type("NADIRECIVEL 35"));
  EXPECT_EQ(veh->attitude.params, record);
  EXPECT_DOUBLE_EQ(Params<QoTVeAzimuthParams>()->azimuth, 35 * kDeg);
}

TEST_F(Att, InertialFixedFormsAndTheirCase) {
  // The scalar comes last: sin 45 and cos 45 degrees in the z and w places make a 90 degree turn.
  ASSERT_TRUE(Type("INERTFIX QUAT 0 0 0.7071067811865476 0.7071067811865476"));
  auto* p = Params<QoTVeFixedEciParams>();
  // The form used is remembered as 0 for QUAT, 1 for EULER and 2 for YPR or PR, while the
  // orientation itself is kept as yaw, pitch and roll.
  EXPECT_EQ(p->uiCoordType, 0);
  EXPECT_EQ(p->uiSequence, 321);
  // a quarter turn about z is a yaw of 90 degrees
  EXPECT_NEAR(std::fabs(p->yaw), 90 * kDeg, 1e-12);
  EXPECT_NEAR(p->pitch, 0, 1e-12);
  EXPECT_NEAR(p->roll, 0, 1e-12);
  ASSERT_TRUE(Type("INERTFIX euler 0 0 90 123"));
  p = Params<QoTVeFixedEciParams>();
  EXPECT_EQ(p->uiCoordType, 1);
  // With sequence 123 the third angle turns about axis 3, so the 90 degrees end up in yaw.
  EXPECT_EQ(p->uiSequence, 123);
  EXPECT_NEAR(std::fabs(p->yaw), 90 * kDeg, 1e-12);
}

TEST_F(Att, AttitudeOffsetOnlyOnOffsetProfiles) {
  ASSERT_TRUE(Type("SUNNADIR 5"));
  EXPECT_TRUE(Run(QoVeRmtAttitudeOffset, "12.5"));
  // The offset command replaces the 5 degrees without naming the profile again. A fixed inertial
  // attitude has no azimuth to change and is refused below.
  EXPECT_DOUBLE_EQ(Params<QoTVeAzimuthParams>()->azimuth, 12.5 * kDeg);
  ASSERT_TRUE(Type("INERTFIX YPR 1 2 3 YPR"));
  EXPECT_FALSE(Run(QoVeRmtAttitudeOffset, "12.5"));
}

TEST_F(Att, OneWholeTurnAddsTwoSlerpPoints) {
  // The count must be set before the second point arrives, as the extra points are made while that
  // point is stored.
  ASSERT_TRUE(Run(QoVeRmtRotationsBetweenQuats, "1"));
  EXPECT_EQ(QoVeRmtRotationsCount(), 1);
  ASSERT_TRUE(Run(QoVeRmtSetAttitudeData, Date(0) + " 0 0 0 2"));  // normalised
  ASSERT_TRUE(
      Run(QoVeRmtSetAttitudeData, Date(30) + ", 0, 0, 0.7071067811865476, 0.7071067811865476\n"));
  QoTVeAttTable* tb = Table();
  ASSERT_NE(tb, nullptr);
  // The first point has no predecessor and is stored alone; the second brings two in-between
  // points with it, giving 1 + 2 + 1.
  ASSERT_EQ(tb->count, 4);
  EXPECT_EQ(tb->use, 1);
  EXPECT_EQ(tb->receiving, 1);
  const double t0 = tb->times[0];
  // Thirds of the 450 degree turn are 150 degrees each, below a half turn, so interpolation along
  // the shorter arc goes the intended way. Halves would be 225 degrees and would be taken
  // backwards.
  const double wantTimes[] = {0, 10, 20, 30};
  // a quarter turn plus one whole turn, in thirds: 150 and 300 degrees about z
  const double wantAngles[] = {0, 150, 300, 90};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(tb->times[k] - t0, wantTimes[k], 1e-9) << k;
    // the same turn as a quaternion about z (either sign)
    const double a = wantAngles[k] * kDeg;
    const QoTAsQuat want{0, 0, std::sin(a / 2), std::cos(a / 2)};
    double m[9];
    QoErr e = 0;
    QoAsQuatToMtx(&want, m, e);
    ExpectRotation(tb->quats[k], m);
  }
  auto* df = static_cast<QoTVeAttDataFile*>(veh->attitude.dataFile);
  ASSERT_NE(df, nullptr);
  EXPECT_EQ(df->numPts, 4);
  const std::string file = df->fileName ? df->fileName : "";
  // Without this check a shorter name would wrap the unsigned subtraction and make substr throw.
  ASSERT_GE(file.size(), 5u);
  EXPECT_EQ(file.substr(file.size() - 5), "/s1.a");
}

TEST_F(Att, PointsMustKeepTheirOrder) {
  ASSERT_TRUE(Run(QoVeRmtSetAttitudeData, Date(20) + " 0 0 0 1"));
  EXPECT_TRUE(Run(QoVeRmtSetAttitudeData, Date(20) + " 0 0 0 1"));  // equal time
  EXPECT_FALSE(Run(QoVeRmtSetAttitudeData, Date(19) + " 0 0 0 1"));
  EXPECT_EQ(Table()->count, 2);
  // The dated rows use second 30, later than the stored points, so they are refused for their text
  // and not for their order.
  for (const std::string& bad :
       {std::string("1 Jul 2026 00:00:30 0 0 0 1"), Date(30) + " 0 0 0", Date(30) + " 0 0 x 1",
        Date(30) + " 0 0 0 0", std::string("\"1 Jul 2026 0 0 0 1"),
        std::string("\"1 Jux 2026 00:00:00\" 0 0 0 1"), std::string("")})
    EXPECT_FALSE(Run(QoVeRmtSetAttitudeData, bad)) << bad;
  EXPECT_EQ(Table()->count, 2);
  EXPECT_TRUE(Run(QoVeRmtEndAttitude, ""));
  // Ending the stream stops reception but leaves the points in use; clearing, below, empties the
  // table and takes it out of use while its storage stays allocated.
  EXPECT_EQ(Table()->receiving, 0);
  EXPECT_EQ(Table()->use, 1);
  EXPECT_TRUE(Run(QoVeRmtClearAttitudeData, ""));
  EXPECT_EQ(Table()->count, 0);
  EXPECT_EQ(Table()->use, 0);
  EXPECT_GE(Table()->capacity, 2);
  // after a clear the order starts again
  EXPECT_TRUE(Run(QoVeRmtSetAttitudeData, Date(1) + " 0 0 0 1"));
  EXPECT_FALSE(Run(QoVeRmtRotationsBetweenQuats, ""));
}

TEST_F(Att, EulerAndInertialYawPitchRollPointsMatchTheRotationTable) {
  int checked = 0, t = 0;
  for (const OrientRow& r : kRows) {
    // Rows of kind 0 and rows whose mounting has a fourth element other than 1 are skipped; the
    // count after the loop guards against a filter that leaves too little to test.
    if (r.kind == 0 || r.mounting[3] != 1.0) continue;
    char args[256];
    // Each row gets the next second, which keeps the points in order, and 17 digits carry a double
    // through text without loss.
    std::snprintf(args, sizeof args, "%s %d %.17g %.17g %.17g", Date(t++).c_str(), r.sequence,
                  r.a1 / kDeg, r.a2 / kDeg, r.a3 / kDeg);
    SCOPED_TRACE(args);
    ASSERT_TRUE(Run(r.kind == 1 ? QoVeRmtSetAttitudeEuler : QoVeRmtSetAttitudeEciYpr, args));
    ExpectRotation(Table()->quats[Table()->count - 1], r.m, 1e-9);
    ++checked;
  }
  EXPECT_GE(checked, 4);
  EXPECT_FALSE(Run(QoVeRmtSetAttitudeEuler, Date(100) + " 111 1 2 3"));
  EXPECT_FALSE(Run(QoVeRmtSetAttitudeEciYpr, Date(100) + " 323 1 2 3"));
}

TEST_F(Att, LocalVerticalPointsTurnAboutTheLocalVerticalFrame) {
  // without a state there is no local vertical frame
  EXPECT_FALSE(Run(QoVeRmtSetAttitudeYpr, Date(0) + " 321 30 0 0"));
  EXPECT_EQ(Table() ? Table()->count : 0, 0);
  // Units come before the state, so that 7000 is read in kilometres.
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  ASSERT_EQ(Say("SETEPOCH */ \"1 Jul 2026 00:00:00.00\"\n"), "ACK");
  ASSERT_EQ(Say("SETTIMEPERIOD */ \"1 Jul 2026 00:00:00.00\" \"2 Jul 2026 00:00:00.00\"\n"), "ACK");
  ASSERT_EQ(Say("SETSTATECLASSICAL */Satellite/s1 TwoBody \"1 Jul 2026 00:00:00.000\" \"1 Jul 2026 "
                "01:00:00.000\" 60 "
                "J2000 \"1 Jul 2026 00:00:00.000\" 7000 0.001 56 0 30 10\n"),
            "ACK");
  // a pure yaw turns about the frame's third axis, which points at the centre
  ASSERT_TRUE(Run(QoVeRmtSetAttitudeYpr, Date(600) + " 321 30 0 0"));
  // Just this point is in the table, which shows that the refused one left nothing behind. Second
  // 600 lies inside the one-hour ephemeris.
  ASSERT_EQ(Table()->count, 1);
  QoErr e = 0;
  // The position is asked for at the point's own stored time, so that it belongs to the same
  // instant as the attitude.
  const auto* st = reinterpret_cast<const double*>(
      ExecFirst(kSat, QO_LOCAL, "ECIPosition", reinterpret_cast<QoWord>(&Table()->times[0]), e));
  ASSERT_NE(st, nullptr);
  double angle = 0, axis[3];
  QoAsQuatToAxisAngle(&Table()->quats[0], &angle, axis, e);
  EXPECT_NEAR(angle, 30 * kDeg, 1e-9);
  const double rr = std::sqrt(st[0] * st[0] + st[1] * st[1] + st[2] * st[2]);
  // The cosine between the turn axis and the radius vector. An absolute value of 1 means they are
  // parallel, whichever way the axis points.
  const double dot = (axis[0] * st[0] + axis[1] * st[1] + axis[2] * st[2]) / rr;
  EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9);
}

}  // namespace
