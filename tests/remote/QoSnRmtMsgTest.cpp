// The sensor commands over a loopback connection: colour, projection, persistence, optics,
// constraint routing, swaths, pattern definition, pointing and the pointing query.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RmtScenarioWorld.h"
#include "app/QoPyx.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSn.h"
#include "objects/sensors/QoSnCustom.h"
#include "objects/sensors/QoSnHalfPower.h"
#include "objects/sensors/QoSnPointing.h"
#include "objects/sensors/QoSnSar.h"
#include "objects/sensors/QoSnSched.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnSpin.h"
#include "objects/sensors/QoSnTarget.h"
#include "remote/QoSnRmtMsg.h"
#include "time/QoUtInterval.h"

namespace {

using rmttest::kScenario;
using rmttest::Reply;

// Degrees times this value are radians. The sensor data read below hold radians, while commands
// and expected values are in degrees.
constexpr double kRad = 0.017453292519943295;
// One sensor stands on a facility and the other rides on a satellite, because several commands
// treat the two differently. The leading star is the scenario, which Full replaces with the real
// path.
constexpr const char* kFacSn = "*/Facility/f1/Sensor/s1";
constexpr const char* kSatSn = "*/Satellite/sat1/Sensor/s2";

// What the stand-in swath handler and the watcher saw.
struct Seen {
  // Start and stop of each interval in the latest call only. The two counters below add up over
  // the whole test.
  std::vector<std::pair<double, double>> swath;
  int swathCalls = 0;
  int refNotify = 0;
};
// The handlers are plain functions with no access to the fixture, so what they see goes through
// this one shared record.
Seen& Saw() {
  static Seen s;
  return s;
}

// Stands in for the receiver of the SWATH command and reports success. A null list counts as a
// call with no intervals.
QoWord TestSwathTimes(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  ++Saw().swathCalls;
  Saw().swath.clear();
  auto* l = reinterpret_cast<QoTList*>(arg);
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* iv = static_cast<QoTUtInterval*>(l->entries[i]);
    // The numbers are copied, so the record does not point into the caller's list once the call is
    // over.
    Saw().swath.emplace_back(iv->start, iv->stop);
  }
  return 0;
}
QoWord CountRefNotify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Other events are ignored. Only a change of the sensor's data raises the count that the tests
  // compare.
  if (arg && reinterpret_cast<const QoTRefNotify*>(arg)->event == QO_REF_DATA) ++Saw().refNotify;
  return 0;
}

class SensorRemote : public rmttest::ScenarioRemote {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // before going on with a half-built world.
    ScenarioRemote::SetUp();
    if (HasFatalFailure()) return;
    // The record is static and outlives each test, so counts from an earlier test must be wiped
    // before this one's objects exist.
    Saw() = Seen{};
    QoErr e = 0;
    // the star hears of the sensor's changes; the sensor answers the swath's setter here
    static const QoTMethod kStar[] = {{"REFNOTIFY", CountRefNotify, 0}};
    // The method tables are static, so they still exist after SetUp returns and the tests send
    // their commands.
    QoUtAddClassMethods("Star", kStar, 1, e);
    // beside the swath extension's own, which keeps nothing it can show without graphics
    static const QoTMethod kSwath[] = {{"SetSwathGfxTimes", TestSwathTimes, 0}};
    QoUtAddClassMethods("Sensor", kSwath, 1, e);
    // Two commands sent in one go give two replies joined together, hence ACKACK. The facility
    // comes first because the sensor is created under it.
    ASSERT_EQ(Say("NEW / */Facility f1\nNEW / */Facility/f1/Sensor s1\n"), "ACKACK");
    ASSERT_EQ(Say("NEW / */Satellite sat1\nNEW / */Satellite/sat1/Sensor s2\n"), "ACKACK");
    ASSERT_EQ(Say("NEW / */Star st1\n"), "ACK");
    e = 0;
    // Makes the star a referrer of s1 alone, so the notification count says nothing about changes
    // to the satellite's sensor s2.
    QoUtAddReferrer(Full("*/Star/st1").c_str(), Full(kFacSn).c_str(), 0, e);
    ASSERT_EQ(e, 0u);
  }
  void TearDown() override {
    // The environment belongs to the whole process. Clearing it here, not at the end of the test
    // that sets it, also covers a test that stops early.
    unsetenv("PYX_IQ_COEFF");
    ScenarioRemote::TearDown();
  }
  // Drops the first character, the star, and puts the scenario's path in its place. The argument
  // must therefore begin with that star.
  static std::string Full(const std::string& rel) { return std::string(kScenario) + rel.substr(1); }
  // Returns the sensor's live data, not a copy. The tests fetch the pointer once and then watch
  // the fields change as commands arrive.
  QoTSensor* Sn(const char* rel = kFacSn) {
    QoErr e = 0;
    return reinterpret_cast<QoTSensor*>(QoUtGetInstData(Full(rel).c_str(), e));
  }
  // Builds one command line as word, object and arguments. Empty arguments also leave out the
  // blank before them, so the command ends right after the object's path.
  std::string Cmd(const std::string& word, const std::string& args, const char* obj = kFacSn) {
    return Say(word + " " + obj + (args.empty() ? "" : " " + args) + "\n");
  }
};

TEST_F(SensorRemote, ColourProjectionAndPersistence) {
  QoTSensor* sn = Sn();
  ASSERT_NE(sn, nullptr);
  // The later checks rest on this difference: display altitudes are accepted for a sensor whose
  // parent stands still and refused for one whose parent moves.
  ASSERT_EQ(sn->display.parentStatic, 1);
  ASSERT_EQ(Sn(kSatSn)->display.parentStatic, 0);
  // Distances and times in commands now mean kilometres and minutes, while the sensor stores
  // metres and seconds. So 100 becomes 100000, and a persistence of 2 becomes 120.
  ASSERT_EQ(Say("SETUNITS / km\nSETUNITS / min\n"), "ACKACK");
  // The last five fields are the whole expected state after the command, not just what it changes.
  // The first row also shows the starting values: altitudes 0 and 300000, one pattern and no
  // persistence.
  struct Case {
    std::string word, args;
    const char* want;
    int32_t color;
    double minAlt, maxAlt;
    int32_t patterns;
    double persistence;
  } cases[] = {
      {"SETCOLOR", "3", "ACK", 3, 0, 300000, 1, 0},
      {"SETCOLOR", "nosuchcolour", "NACK", 3, 0, 300000, 1, 0},
      {"SETCOLOR", "", "NACK", 3, 0, 300000, 1, 0},
      {"SETCOLOR", "3x", "NACK", 3, 0, 300000, 1, 0},
      {"SETCOLOR", "2", "ACK", 2, 0, 300000, 1, 0},
      {"PROJECTION", "ALTITUDES 100 200 3", "ACK", 2, 100000, 200000, 3, 0},
      {"PROJECTION", "altitudes 50 50 0", "ACK", 2, 50000, 50000, 0, 0},
      {"PROJECTION", "ALTITUDES 100 50 2", "NACK", 2, 50000, 50000, 0, 0},
      {"PROJECTION", "ALTITUDES 0 50 2", "NACK", 2, 50000, 50000, 0, 0},
      {"PROJECTION", "ALTITUDES 10 50 -1", "NACK", 2, 50000, 50000, 0, 0},
      {"PROJECTION", "ALTITUDES 10 50 2.5", "NACK", 2, 50000, 50000, 0, 0},
      {"PROJECTION", "ALTITUDES 10 50", "NACK", 2, 50000, 50000, 0, 0},
      {"PROJECTION", "ALTITUDES 10 5O 2", "NACK", 2, 50000, 50000, 0, 0},
      {"PROJECTION", "ALTITUDES 1 2 100000", "NACK", 2, 50000, 50000, 0, 0},
      {"PROJECTION", "SIDEWAYS", "NACK", 2, 50000, 50000, 0, 0},
      {"PROJECTION", "", "NACK", 2, 50000, 50000, 0, 0},
      {"PROJECTION", "off", "ACK", 2, 50000, 50000, 0, 0},
      {"PROJECTION", "ONX", "ACK", 2, 50000, 50000, 0, 0},
      {"PERSISTENCE", "2", "ACK", 2, 50000, 50000, 0, 120},
      {"PERSISTENCE", "x", "NACK", 2, 50000, 50000, 0, 120},
      {"PERSISTENCE", "1 2", "NACK", 2, 50000, 50000, 0, 120},
      {"PERSISTENCE", "", "NACK", 2, 50000, 50000, 0, 120},
      {"PERSISTENCE", "\x01\xfe", "NACK", 2, 50000, 50000, 0, 120},
      {"NOSUCHWORD", "1", "NACK", 2, 50000, 50000, 0, 120},
  };
  // Order matters, as each refused row repeats the state left by the last accepted one. All fields
  // are checked after every row, so a command that stored some values before failing would show.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word + " " + c.args);
    EXPECT_EQ(Cmd(c.word, c.args), c.want);
    EXPECT_EQ(sn->attr.color, c.color);
    EXPECT_DOUBLE_EQ(sn->display.minAlt, c.minAlt);
    EXPECT_DOUBLE_EQ(sn->display.maxAlt, c.maxAlt);
    EXPECT_EQ(sn->display.numPatterns, c.patterns);
    EXPECT_DOUBLE_EQ(sn->display.persistence, c.persistence);
  }
  // a sensor on a vehicle has no display altitudes of its own
  QoTSensor* s2 = Sn(kSatSn);
  // The same words were accepted for the facility's sensor above. Here the starting values must
  // survive.
  EXPECT_EQ(Cmd("PROJECTION", "ALTITUDES 100 200 3", kSatSn), "NACK");
  EXPECT_DOUBLE_EQ(s2->display.maxAlt, 300000.0);
  EXPECT_EQ(s2->display.numPatterns, 1);
}

TEST_F(SensorRemote, ResolutionCoefficientsNeedTheirSetting) {
  QoTSensor* sn = Sn();
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  // The two replies belong to the same arguments in the two passes. Focal length and pitch work
  // either way, the four coefficient words need the environment variable, and malformed input is
  // refused in both.
  struct Case {
    const char* args;
    const char* without;  // PYX_IQ_COEFF unset, then set
    const char* with;
  } cases[] = {
      {"FOCALLENGTH 2", "ACK", "ACK"},
      {"FOCALLENGTH", "NACK", "NACK"},
      {"FOCALLENGTH two", "NACK", "NACK"},
      {"PITCH 0.002", "ACK", "ACK"},
      {"IQCOEFF 4.5", "NACK", "ACK"},
      {"GSDCOEFF 0.25", "NACK", "ACK"},
      {"IQEQUATION1 1 2 3", "NACK", "ACK"},
      {"IQEQUATION2 1 2 3", "NACK", "ACK"},
      {"IQEQUATION2 1 2 3 4 5 6 7 8", "NACK", "NACK"},
      {"IQEQUATION1 9 x", "NACK", "NACK"},
      {"APERTURE 3", "NACK", "NACK"},
      {"", "NACK", "NACK"},
  };
  for (int pass = 0; pass < 2; ++pass) {
    // The variable is set while the program is already running, so it has to be looked up when the
    // command comes in and not once at the start.
    if (pass == 1) setenv("PYX_IQ_COEFF", "1", 1);
    // The loop header only binds a short name to the live optics before going through the cases.
    for (QoTSnOptics& o = sn->optics; const Case& c : cases) {
      SCOPED_TRACE(std::string(c.args) + (pass ? " with" : " without"));
      // A copy of the whole structure, compared byte by byte after a refusal, also covers fields
      // that the command has no business touching.
      const QoTSnOptics before = o;
      const int notes = Saw().refNotify;
      const std::string got = Cmd("SETRESOLUTION", c.args);
      EXPECT_EQ(got, pass ? c.with : c.without);
      // An accepted command notifies even when the value stays the same: the second pass sets the
      // focal length to 2 again and still counts one. POINT behaves differently in this respect.
      EXPECT_EQ(Saw().refNotify, notes + (got == "ACK" ? 1 : 0));
      if (got == "NACK") {
        EXPECT_EQ(std::memcmp(&before, &o, sizeof o), 0);
      }
    }
  }
  const QoTSnOptics& o = sn->optics;
  // 2 kilometres in the command are 2000 metres in the sensor.
  EXPECT_DOUBLE_EQ(o.focalLength, 2000.0);
  // the pitch is in the small-distance unit of the object's unit set, metres by default
  EXPECT_DOUBLE_EQ(o.detectorPitch, 0.002);
  EXPECT_DOUBLE_EQ(o.iqConstant, 4.5);
  EXPECT_DOUBLE_EQ(o.gsdCoef, 0.25);
  // Three coefficients were given, and the places after them must be zero. The refused line with
  // eight values must have left no trace in the second equation.
  const double eq1[6] = {1, 2, 3, 0, 0, 0};
  const double eq2[8] = {1, 2, 3, 0, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(o.iqEq1[i], eq1[i]) << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(o.iqEq2[i], eq2[i]) << i;
}

TEST_F(SensorRemote, ConstraintWordsGoToTheirSetters) {
  // The whole word decides: GMT goes to the time setter, but GMTX does not. A word that no other
  // setter claims, even an empty one, ends at the basic setter.
  struct Row {
    const char* word;
    const char* setter;
  } rows[] = {
      {"MINDURATION", "SetTmpConstraintIPC"},
      {"GMT", "SetTmpConstraintIPC"},
      {"INTERVALS", "SetTmpConstraintIPC"},
      {"MAXSUNGRDELEV", "SetSunConstraintIPC"},
      {"LIGHTING", "SetSunConstraintIPC"},
      {"MINGROUNDSAMPLE", "SetRslConstraintIPC"},
      {"MAXIMAGEQUALITY", "SetRslConstraintIPC"},
      {"EXCLUSIONZONE", "SetAdvConstraintIPC"},
      {"MINBETAANGLE", "SetAdvConstraintIPC"},
      {"MAXSQUINTANGLE", "SetTgtConstraintIPC"},
      {"MININTRACKRANGE", "SetTgtConstraintIPC"},
      {"MINRANGE", "SetBscConstraintIPC"},
      {"FIELDOFVIEW", "SetBscConstraintIPC"},
      {"GMTX", "SetBscConstraintIPC"},
      {"", "SetBscConstraintIPC"},
  };
  for (const Row& r : rows) EXPECT_STREQ(QoSnRmtConstraintSetter(r.word), r.setter) << r.word;
  // over the connection: the basic setter knows a range, and refuses what it does not know
  EXPECT_EQ(Cmd("SETCONSTRAINT", "MAXRANGE 5000"), "ACK");
  // The word is sent in lower case and comes back in capitals in the message, so it is converted
  // before it is reported.
  EXPECT_EQ(Cmd("SETCONSTRAINT", "frob 1"), "NACK");
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Unrecognized parameter:  FROB for SETCONSTRAINT"));
  EXPECT_EQ(Cmd("SETCONSTRAINT", "MAXRANGE"), "NACK");
  EXPECT_TRUE(pyxtest::Posted("Missing parameter:  MAXRANGE for SETCONSTRAINT"));
  // a time constraint reaches the time setter, which the basic one would not know
  EXPECT_EQ(Cmd("SETCONSTRAINT", "MINDURATION 60"), "ACK");
}

TEST_F(SensorRemote, SwathTakesQuotedTimesInPairs) {
  // The expected intervals are in epoch seconds and sorted by start. The first case sends minute 1
  // to 2 before second 0 to 30, and the handler must get 0 to 30 first. For a refused case the
  // list is not looked at.
  struct Case {
    const char* args;
    const char* want;
    std::vector<std::pair<double, double>> got;
  } cases[] = {
      {"\"1 Jan 2000 00:01:00.00\" \"1 Jan 2000 00:02:00.00\" \"1 Jan 2000 00:00:00.00\" \"1 Jan "
       "2000 00:00:30.00\"",
       "ACK",
       {{0, 30}, {60, 120}}},
      {"\"1 Jan 2000 00:01:00.00\",\"1 Jan 2000 00:02:00.00\"", "ACK", {{60, 120}}},
      {"\"1 Jan 2000 00:01:00.00\" \"1 Jan 2000 00:02:00.00\" \"1 Jan 2000 00:03:00.00\"",
       "NACK",
       {}},
      {"1 Jan 2000 00:01:00.00 1 Jan 2000 00:02:00.00", "NACK", {}},
      {"\"1 Jan 2000 00:01:00.00\" \"not a date\"", "NACK", {}},
      {"\"1 Jan 2000 00:02:00.00\" \"1 Jan 2000 00:01:00.00\"", "NACK", {}},
      {"\"1 Jan 2000 00:01:00.00\" \"1 Jan 2000 00:02:00.00", "NACK", {}},
      {"", "NACK", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const int calls = Saw().swathCalls;
    EXPECT_EQ(Cmd("SWATH", c.args), c.want);
    if (std::string(c.want) == "ACK") {
      EXPECT_EQ(Saw().swathCalls, calls + 1);
      EXPECT_EQ(Saw().swath, c.got);
    } else {
      // A refused command must not reach the handler at all, not even with the pairs that could be
      // read.
      EXPECT_EQ(Saw().swathCalls, calls);
    }
  }
}

TEST_F(SensorRemote, DefineChecksEachTypeAgainstItsBounds) {
  QoTSensor* sn = Sn();
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  // Values are listed in degrees. A rectangle is given as half angles but stored as full ones, so
  // 10 and 20 become 20 and 40. For a cone the lower angle of each pair must be strictly below the
  // upper one, which is why 90 90 and 360 360 are refused.
  struct Case {
    const char* args;
    const char* want;
    const char* type;       // the pattern's type afterwards
    std::vector<double> v;  // its values afterwards, degrees
  } cases[] = {
      {"SimpleCone 90", "ACK", "SimpleCone", {90}},
      {"SimpleCone 0", "NACK", "SimpleCone", {90}},
      {"SimpleCone 91", "NACK", "SimpleCone", {90}},
      {"SimpleCone", "NACK", "SimpleCone", {90}},
      {"SimpleCone ten", "NACK", "SimpleCone", {90}},
      {"simplecone 12.5 extra words", "ACK", "SimpleCone", {12.5}},
      {"conical 0 30 -360 360", "ACK", "Conical", {0, 30, -360, 360}},
      {"Conical 0 30 360 360", "NACK", "Conical", {0, 30, -360, 360}},
      {"Conical 20 10 0 90", "NACK", "Conical", {0, 30, -360, 360}},
      {"Conical 90 90 0 90", "NACK", "Conical", {0, 30, -360, 360}},
      {"Conical 10 20 90 90", "NACK", "Conical", {0, 30, -360, 360}},
      {"Conical 10 20 0 361", "NACK", "Conical", {0, 30, -360, 360}},
      {"Conical 10 20 0", "NACK", "Conical", {0, 30, -360, 360}},
      {"Rectangular 10 20", "ACK", "Rectangular", {20, 40}},
      {"Rectangular 10 91", "NACK", "Rectangular", {20, 40}},
      {"Rectangular -1 20", "NACK", "Rectangular", {20, 40}},
      {"Rectangular 10", "NACK", "Rectangular", {20, 40}},
      {"NoSuchType 10", "NACK", "Rectangular", {20, 40}},
      {"", "NACK", "Rectangular", {20, 40}},
  };
  // Each row starts from the pattern left by the one before. Type names match in any case, and
  // words after the needed values are ignored, as the row with 12.5 shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const int notes = Saw().refNotify;
    // Remembers the address of the first outline, or null when there is none yet. The first row is
    // accepted, so by the first refusal an outline is expected in the list.
    void* outlines = sn->outlines && sn->outlines->count ? sn->outlines->entries[0] : nullptr;
    const std::string got = Cmd("DEFINE", c.args);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(Saw().refNotify, notes + (got == "ACK" ? 1 : 0));
    if (got == "NACK") {
      // Comparing addresses shows more than equal contents would: a refused command must not even
      // rebuild the outline.
      EXPECT_EQ(sn->outlines->entries[0], outlines) << "a refused pattern keeps its outline";
    }
    ASSERT_NE(sn->pattern, nullptr);
    // The casts below depend on the type name, so a wrong type has to end the test before the data
    // are read as something else.
    ASSERT_STREQ(sn->pattern->type->name, c.type);
    std::vector<double> v;
    if (std::string(c.type) == "SimpleCone") {
      v = {static_cast<QoTSnSimpleCone*>(sn->pattern->data)->cone};
    } else if (std::string(c.type) == "Conical") {
      auto* d = static_cast<QoTSnConic*>(sn->pattern->data);
      v = {d->inner, d->outer, d->minClock, d->maxClock};
      // The cosine is stored beside the angle it comes from. Whoever changes the outer angle must
      // renew it too.
      EXPECT_DOUBLE_EQ(d->cosOuter, std::cos(d->outer));
    } else {
      auto* d = static_cast<QoTSnRect*>(sn->pattern->data);
      v = {d->upDown, d->sideToSide};
    }
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(v.size(), c.v.size());
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], c.v[i] * kRad, 1e-12) << i;
  }
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Invalid simple cone sensor parameters"));
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Invalid conic sensor parameters"));
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Invalid rectangular sensor parameters"));
}

// The quaternion of a Fixed sensor, and its query, after each POINT.
TEST_F(SensorRemote, PointFixedFormsAndTheirQuery) {
  QoTSensor* sn = Sn();
  // Angles are echoed in the form in which they were entered. Quaternions are not: 0 0 0.6 0.8004
  // has length 1.00032, is scaled to length one and comes back as 0.800144 -0.599808 0 0, so the
  // fourth value leads and the third changes sign. A length of 2 is too far from one and refused.
  struct Case {
    const char* args;
    const char* want;
    const char* query;  // the SENSORQUERY reply afterwards
  } cases[] = {
      {"Fixed AzEl 30 60", "ACK",
       "Pointing Fixed: Az-El; Azimuth: 30.000000 deg; Elevation: 60.000000 deg"},
      {"Fixed AzEl 30 91", "NACK",
       "Pointing Fixed: Az-El; Azimuth: 30.000000 deg; Elevation: 60.000000 deg"},
      {"Fixed AzEl 361 0", "NACK",
       "Pointing Fixed: Az-El; Azimuth: 30.000000 deg; Elevation: 60.000000 deg"},
      {"Fixed AzEl 30", "NACK",
       "Pointing Fixed: Az-El; Azimuth: 30.000000 deg; Elevation: 60.000000 deg"},
      {"Fixed", "NACK", "Pointing Fixed: Az-El; Azimuth: 30.000000 deg; Elevation: 60.000000 deg"},
      {"Fixed Sideways 1 2", "NACK",
       "Pointing Fixed: Az-El; Azimuth: 30.000000 deg; Elevation: 60.000000 deg"},
      {"fixed quaternion 0 0 0 2", "NACK",
       "Pointing Fixed: Az-El; Azimuth: 30.000000 deg; Elevation: 60.000000 deg"},
      {"Fixed Quaternion 0 0 0 1", "ACK",
       "Pointing Fixed: Quaternion; 1.000000 0.000000 0.000000 0.000000"},
      {"Fixed Quaternion 0 0 0.6 0.8004", "ACK",
       "Pointing Fixed: Quaternion; 0.800144 -0.599808 0.000000 0.000000"},
      {"Fixed Euler 313 400 0 0", "NACK",
       "Pointing Fixed: Quaternion; 0.800144 -0.599808 0.000000 0.000000"},
      {"Fixed Euler 414 10 0 0", "NACK",
       "Pointing Fixed: Quaternion; 0.800144 -0.599808 0.000000 0.000000"},
      {"Fixed Euler 321 10 20 30", "ACK",
       "Pointing Fixed: Euler Angles; Euler1: 10.000000 deg; Euler2: 20.000000 deg; Euler3: "
       "30.000000 deg; Sequence: 321"},
      {"Fixed YPR 321 10 20 30", "ACK",
       "Pointing Fixed: YPR Angles; Yaw: 10.000000 deg; Pitch: 20.000000 deg; Roll: 30.000000 deg; "
       "Sequence: 321"},
      {"Fixed YPR 321 10 20", "NACK",
       "Pointing Fixed: YPR Angles; Yaw: 10.000000 deg; Pitch: 20.000000 deg; Roll: 30.000000 deg; "
       "Sequence: 321"},
      {"Spinning 1 2 3", "NACK",
       "Pointing Fixed: YPR Angles; Yaw: 10.000000 deg; Pitch: 20.000000 deg; Roll: 30.000000 deg; "
       "Sequence: 321"},
      {"NoSuchMethod 1 2", "NACK",
       "Pointing Fixed: YPR Angles; Yaw: 10.000000 deg; Pitch: 20.000000 deg; Roll: 30.000000 deg; "
       "Sequence: 321"},
      {"RELATIVE 45 10", "ACK",
       "Pointing Fixed: Az-El; Azimuth: 45.000000 deg; Elevation: 10.000000 deg"},
      {"", "NACK", "Pointing Fixed: Az-El; Azimuth: 45.000000 deg; Elevation: 10.000000 deg"},
  };
  // Refused rows repeat the query of the last accepted one. RELATIVE with two angles reads back
  // exactly like Fixed AzEl.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Cmd("POINT", c.args), c.want);
    const std::string q = c.query;
    // The query without a word and the query for pointing must give the same text.
    EXPECT_EQ(Cmd("SENSORQUERY", ""), Reply("SENSORQUERY", q));
    EXPECT_EQ(Cmd("SENSORQUERY", "pointing"), Reply("SENSORQUERY", q));
  }
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Invalid pointing parameters"));
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Invalid pointing type: NoSuchMethod"));
  // the stored orientation follows the last form
  const auto* f = static_cast<const QoTSnPtFixed*>(sn->orient.pointing->data);
  // The last accepted row was an azimuth and elevation, so the entry form must have gone back from
  // the angle sequences used before.
  EXPECT_EQ(f->entryForm, 0);
  // Whatever form was entered, the sensor keeps a quaternion of length one.
  EXPECT_NEAR(std::sqrt(f->quat.q1 * f->quat.q1 + f->quat.q2 * f->quat.q2 +
                        f->quat.q3 * f->quat.q3 + f->quat.q4 * f->quat.q4),
              1.0, 1e-12);
  std::string nack = Cmd("SENSORQUERY", "TARGETS");
  // A refused query still carries a reply body. The expected text is an accepted reply with its
  // first three characters replaced by NACK.
  EXPECT_EQ(nack, "NACK" + Reply("SENSORQUERY", "Error Processing Command.").substr(3));
}

TEST_F(SensorRemote, PointChangesNotifyOnlyWhenTheyChangeSomething) {
  // SetUp reset the record, so the counts here are totals from zero: one for the first pointing,
  // none for repeating it, one more for the change of a single degree.
  EXPECT_EQ(Cmd("POINT", "Fixed AzEl 10 20"), "ACK");
  EXPECT_EQ(Saw().refNotify, 1);
  EXPECT_EQ(Cmd("POINT", "Fixed AzEl 10 20"), "ACK");
  // A different command that leads to the same azimuth and elevation is no change either.
  EXPECT_EQ(Cmd("POINT", "RELATIVE 10 20"), "ACK");
  EXPECT_EQ(Saw().refNotify, 1);
  EXPECT_EQ(Cmd("POINT", "Fixed AzEl 10 21"), "ACK");
  EXPECT_EQ(Saw().refNotify, 2);
  EXPECT_EQ(Cmd("POINT", "Fixed AzEl 10 400"), "NACK");
  EXPECT_EQ(Saw().refNotify, 2);
}

TEST_F(SensorRemote, RelativeTakesDisplayAltitudesOnlyUnderAPlace) {
  QoTSensor* sn = Sn();
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  // After azimuth and elevation come the lowest and highest display altitude in kilometres and the
  // number of patterns. All three are needed once the first is there.
  EXPECT_EQ(Cmd("POINT", "RELATIVE 0 45 100 200 2"), "ACK");
  EXPECT_DOUBLE_EQ(sn->display.minAlt, 100000.0);
  EXPECT_DOUBLE_EQ(sn->display.maxAlt, 200000.0);
  EXPECT_EQ(sn->display.numPatterns, 2);
  // These commands also carry an elevation other than 45. The query must still say 45, so the
  // pointing may only be stored after the altitudes have been found good.
  for (const char* bad :
       {"RELATIVE 0 30 100", "RELATIVE 0 30 100 200", "RELATIVE 0 30 300 200 2",
        "RELATIVE 0 30 0 200 2", "RELATIVE 0 30 100 200 -2", "RELATIVE 0 400 100 200 2"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Cmd("POINT", bad), "NACK");
    EXPECT_DOUBLE_EQ(sn->display.minAlt, 100000.0);
    EXPECT_DOUBLE_EQ(sn->display.maxAlt, 200000.0);
    EXPECT_EQ(sn->display.numPatterns, 2);
    EXPECT_EQ(Cmd("SENSORQUERY", ""),
              Reply("SENSORQUERY",
                    "Pointing Fixed: Az-El; Azimuth: 0.000000 deg; Elevation: 45.000000 deg"));
  }
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Invalid Fixed pointing parameters"));
  // on a vehicle the values behind azimuth and elevation are not read
  QoTSensor* s2 = Sn(kSatSn);
  // The same arguments were refused for the facility's sensor above, because two of the three
  // display values are missing.
  EXPECT_EQ(Cmd("POINT", "RELATIVE 0 30 100", kSatSn), "ACK");
  EXPECT_EQ(s2->display.numPatterns, 1);
  EXPECT_EQ(Cmd("SENSORQUERY", "", kSatSn),
            Reply("SENSORQUERY",
                  "Pointing Fixed: Az-El; Azimuth: 0.000000 deg; Elevation: 30.000000 deg"));
}

TEST_F(SensorRemote, BadInputLeavesTheConnectionServed) {
  // Eleven hundred digits make a line far longer than an ordinary command. It must be answered
  // with a single refusal.
  const std::string longLine =
      "POINT " + std::string(kFacSn) + " Fixed AzEl " + std::string(1100, '1') + "\n";
  std::string got = Say(longLine);
  // The reply may not be there after the first call. Further calls without a command collect it,
  // and the limit of 20 keeps a missing reply from hanging the test.
  for (int i = 0; i < 20 && got.empty(); ++i) got = Say("");
  EXPECT_EQ(got, "NACK");
  const std::string garbage = Say(std::string("DEFINE ") + kFacSn + " \x01\x02\xff\xfe\n");
  // One refusal or two are both accepted for these bytes. What counts is that nothing is
  // acknowledged.
  EXPECT_TRUE(garbage == "NACK" || garbage == "NACKNACK") << garbage;
  EXPECT_EQ(Say("POINT */Facility/f1/Sensor/nosuch Fixed AzEl 1 2\n"), "NACK");
  // The good command at the end shows that the connection outlived the input above.
  EXPECT_EQ(Cmd("POINT", "Fixed AzEl 12 34"), "ACK");
}

// The relative paths of the sensor's assigned targets, or "-" when it is not targeted.
std::vector<std::string> Targets(const QoTSensor* sn) {
  const QoTSnPointing* p = sn->orient.pointing;
  // The dash keeps two cases apart: a sensor that points in another way, and a targeted sensor
  // whose list is empty.
  if (!p || std::strcmp(p->method->name, "Targeted") != 0) return {"-"};
  std::vector<std::string> out;
  const QoTList* l = static_cast<const QoTSnPtTargeted*>(p->data)->assigned;
  // A missing list counts as no targets.
  for (int32_t i = 0; l && i < l->count; ++i)
    out.push_back(static_cast<const QoTSnTarget*>(l->entries[i])->path);
  return out;
}

TEST_F(SensorRemote, TargetedCommandsKeepTheTargetsWhenTheyFail) {
  QoTSensor* sn = Sn();
  ASSERT_EQ(Say("NEW / */Target t1\nNEW / */Target t2\n"), "ACKACK");
  using V = std::vector<std::string>;
  // The targets are the expected list after the command, in order. Where the query is null, the
  // pointing query is not sent for that row.
  struct Case {
    std::string word, args;
    const char* want;
    V targets;
    const char* query;
  } cases[] = {
      {"POINT", "Targeted RemoveTarget Target/t1", "NACK", {"-"}, nullptr},
      {"RMASSIGNEDTARGET", "Target/t1", "NACK", {"-"}, nullptr},
      {"POINT",
       "TARGETTRACK Target/t1",
       "ACK",
       {"Target/t1"},
       "Pointing Targeted: Tracking;  Targets: Target/t1 "},
      {"POINT",
       "TARGETTRACK Target/t1",
       "ACK",
       {"Target/t1"},
       "Pointing Targeted: Tracking;  Targets: Target/t1 "},
      {"ADDASSIGNEDTARGET",
       "Target/t2",
       "ACK",
       {"Target/t1", "Target/t2"},
       "Pointing Targeted: Tracking;  Targets: Target/t1 Target/t2 "},
      {"ADDASSIGNEDTARGET", "Target/t2", "NACK", {"Target/t1", "Target/t2"}, nullptr},
      {"ADDASSIGNEDTARGET", "Target/none", "NACK", {"Target/t1", "Target/t2"}, nullptr},
      {"ADDASSIGNEDTARGET", "", "NACK", {"Target/t1", "Target/t2"}, nullptr},
      {"RMASSIGNEDTARGET", "Facility/f1", "NACK", {"Target/t1", "Target/t2"}, nullptr},
      {"POINT", "Targeted Frob Target/t1", "NACK", {"Target/t1", "Target/t2"}, nullptr},
      {"RMASSIGNEDTARGET",
       "Target/t1",
       "ACK",
       {"Target/t2"},
       "Pointing Targeted: Tracking;  Targets: Target/t2 "},
      {"POINT",
       "TARGETFIX Target/t1 30 60",
       "ACK",
       {"Target/t1"},
       "Pointing Targeted: Fixed Az-El; Azimuth: 30.000000 deg; Elevation: 60.000000 deg; Targets: "
       "Target/t1 "},
      {"POINT", "TARGETFIX Target/t1 30 600", "NACK", {"Target/t1"}, nullptr},
      {"POINT",
       "Targeted Fixed Target/t2 Quaternion 0 0 0 1",
       "ACK",
       {"Target/t2"},
       "Pointing Targeted: Fixed Quaternion; 1.000000 0.000000 0.000000 0.000000; Targets: "
       "Target/t2 "},
      {"RMASSIGNEDTARGET",
       "Target/t2",
       "ACK",
       {},
       "Pointing Targeted: Fixed Quaternion; 1.000000 0.000000 0.000000 0.000000; No Targets"},
      // a target named as every command names an object
      {"ADDASSIGNEDTARGET", "*/Target/t1", "ACK", {"Target/t1"}, nullptr},
      {"ADDASSIGNEDTARGET", "*/Target/t1", "NACK", {"Target/t1"}, nullptr},
      {"ADDASSIGNEDTARGET", "*/Target/none", "NACK", {"Target/t1"}, nullptr},
      {"RMASSIGNEDTARGET", "*/Target/t1", "ACK", {}, nullptr},
  };
  // The rows build on each other. POINT replaces the whole list, while ADDASSIGNEDTARGET appends
  // to it. Removing the last target leaves an empty list, not a dash, so the sensor stays
  // targeted. A target named with the leading star is stored without it and is therefore found to
  // be a duplicate.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word + " " + c.args);
    EXPECT_EQ(Cmd(c.word, c.args), c.want);
    EXPECT_EQ(Targets(sn), c.targets);
    if (c.query) {
      EXPECT_EQ(Cmd("SENSORQUERY", ""), Reply("SENSORQUERY", c.query));
    }
  }
  // The messages are looked for once, after all rows. This shows that each reason was posted, but
  // not which row posted it.
  for (const char* t :
       {"Sensor is not target pointing", "Target already assigned", "Invalid target name specified",
        "No target was specified", "Unassigned target name specified"})
    EXPECT_TRUE(pyxtest::Posted(std::string("Pyx/ZEP: ") + t)) << t;
}

TEST_F(SensorRemote, ScheduleCommandsChangeNothingWhenRefused) {
  QoTSensor* sn = Sn();
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  // The end of this period matters below: the last point of a schedule runs to the scenario's
  // stop, here 86400.
  ASSERT_EQ(Say("SETTIMEPERIOD */ \"1 Jan 2000 00:00:00.00\" \"2 Jan 2000 00:00:00.00\"\n"), "ACK");
  // Clearing a schedule must not turn a sensor with another pointing method into a scheduled one.
  EXPECT_EQ(Cmd("POINT", "Schedule CLEAR"), "NACK");
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Not a schedule pointing sensor"));
  EXPECT_STREQ(sn->orient.pointing->method->name, "Fixed");
  // Flattens the schedule to seven numbers per point: start, stop, kind, the two angles in
  // degrees, altitude in metres, and whether the list is in use. The pointing is fetched anew on
  // each call, since a command may have replaced it. Any other method gives an empty result.
  auto points = [&]() {
    std::vector<std::vector<double>> out;
    const QoTSnPointing* p = sn->orient.pointing;
    if (std::strcmp(p->method->name, "Schedule") != 0) return out;
    const auto* d = static_cast<const QoTSnPtSchedule*>(p->data);
    for (int32_t i = 0; d->points && i < d->points->count; ++i) {
      const auto* iv = static_cast<const QoTUtInterval*>(d->points->entries[i]);
      // Each entry is an interval, and the pointing for that time hangs on its extra pointer.
      const auto* pt = static_cast<const QoTSnPtSchedPoint*>(iv->extra);
      out.push_back({iv->start, iv->stop, double(pt->kind), pt->first / kRad, pt->second / kRad,
                     pt->altitude, double(d->usePointList)});
    }
    return out;
  };
  using P = std::vector<std::vector<double>>;
  // A point lasts until the next one starts. Adding one at 120 cuts the first from 86400 to 120
  // and itself runs to 86400. A point at an existing start replaces the old one, as 11 21 does
  // with 10 20. Kind 1 comes from ADDAZEL and kind 0 from ADDLLA, whose altitude of 2 kilometres
  // is stored as 2000.
  struct Case {
    const char* args;
    const char* want;
    P pts;
  } cases[] = {
      {"ADDAZEL \"1 Jan 2000 00:01:00.00\" 10 20", "ACK", {{60, 86400, 1, 10, 20, 0, 1}}},
      {"ADDAZEL \"1 Jan 2000 00:02:00.00\" 30 40",
       "ACK",
       {{60, 120, 1, 10, 20, 0, 1}, {120, 86400, 1, 30, 40, 0, 1}}},
      {"ADDAZEL \"1 Jan 2000 00:01:00.00\" 11 21",
       "ACK",
       {{60, 120, 1, 11, 21, 0, 1}, {120, 86400, 1, 30, 40, 0, 1}}},
      {"ADDLLA \"1 Jan 2000 00:03:00.00\" 45 1e3 1",
       "NACK",
       {{60, 120, 1, 11, 21, 0, 1}, {120, 86400, 1, 30, 40, 0, 1}}},
      {"ADDLLA \"1 Jan 2000 00:03:00.00\" 45 10 1k",
       "NACK",
       {{60, 120, 1, 11, 21, 0, 1}, {120, 86400, 1, 30, 40, 0, 1}}},
      {"ADDLLA \"1 Jan 2000 00:03:00.00\" 45 10 -1",
       "NACK",
       {{60, 120, 1, 11, 21, 0, 1}, {120, 86400, 1, 30, 40, 0, 1}}},
      {"ADDAZEL 1 Jan 2000 00:03:00.00 10 20",
       "NACK",
       {{60, 120, 1, 11, 21, 0, 1}, {120, 86400, 1, 30, 40, 0, 1}}},
      {"ADDAZEL \"1 Jan 2000 00:03:00.00\" 10 91",
       "NACK",
       {{60, 120, 1, 11, 21, 0, 1}, {120, 86400, 1, 30, 40, 0, 1}}},
      {"ADDAZEL \"1 Jan 2000 00:03:00.00\" 10",
       "NACK",
       {{60, 120, 1, 11, 21, 0, 1}, {120, 86400, 1, 30, 40, 0, 1}}},
      {"ADDAZEL \"soon\" 10 20",
       "NACK",
       {{60, 120, 1, 11, 21, 0, 1}, {120, 86400, 1, 30, 40, 0, 1}}},
      {"FROB 1", "NACK", {{60, 120, 1, 11, 21, 0, 1}, {120, 86400, 1, 30, 40, 0, 1}}},
      {"", "NACK", {{60, 120, 1, 11, 21, 0, 1}, {120, 86400, 1, 30, 40, 0, 1}}},
      {"ADDLLA \"1 Jan 2000 00:03:00.00\" 45 10 2",
       "ACK",
       {{60, 120, 1, 11, 21, 0, 1}, {120, 180, 1, 30, 40, 0, 1}, {180, 86400, 0, 45, 10, 2000, 1}}},
      {"OFF",
       "ACK",
       {{60, 120, 1, 11, 21, 0, 0}, {120, 180, 1, 30, 40, 0, 0}, {180, 86400, 0, 45, 10, 2000, 0}}},
      {"CLEAR", "ACK", {}},
  };
  // The rows form one history. The first ADDAZEL changes the sensor from Fixed to Schedule. OFF
  // keeps the points and only clears the flag, and CLEAR then removes them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Cmd("POINTANGLETIME", c.args), c.want);
    const P got = points();
    // A different number of points must stop the test here, as the loops index both lists
    // together.
    ASSERT_EQ(got.size(), c.pts.size());
    for (size_t i = 0; i < got.size(); ++i)
      for (size_t k = 0; k < got[i].size(); ++k)
        EXPECT_NEAR(got[i][k], c.pts[i][k], 1e-9) << i << " " << k;
  }
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Invalid pointing schedule parameters"));
  // Clearing removes the points but not the method, so the sensor stays scheduled and the query
  // still says so.
  EXPECT_STREQ(sn->orient.pointing->method->name, "Schedule");
  EXPECT_EQ(static_cast<const QoTSnPtSchedule*>(sn->orient.pointing->data)->usePointList, 0);
  EXPECT_EQ(Cmd("SENSORQUERY", ""), Reply("SENSORQUERY", "Pointing Scheduled"));
}

TEST_F(SensorRemote, ExternalTakesAReadableFile) {
  // A small attitude file with two points and the same quaternion at both. Only its name is
  // checked afterwards, through the query.
  const std::string file = root + "/att.a";
  apptest::WriteFile(
      file,
      "pyx.v.4.0\nBEGIN Attitude\nNumberOfAttitudePoints 2\nAttitudeTimeQuaternions\n"
      "0 0 0 0 1\n60 0 0 0 1\nEND Attitude\n");
  EXPECT_EQ(Cmd("POINT", "External"), "NACK");
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Missing file name"));
  EXPECT_EQ(Cmd("POINT", "External " + root + "/none.a"), "NACK");
  // A directory exists but is no attitude file, so it is refused like a name that does not exist.
  EXPECT_EQ(Cmd("POINT", "External " + root), "NACK");
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Invalid file name"));
  // None of the refused commands may have switched the method before finding the file unusable.
  EXPECT_STREQ(Sn()->orient.pointing->method->name, "Fixed");
  EXPECT_EQ(Cmd("POINT", "External " + file), "ACK");
  EXPECT_EQ(Cmd("SENSORQUERY", ""), Reply("SENSORQUERY", "Pointing External, Filename: " + file));
}

// Spinning cannot be set by command; bound here, it is read back in revolutions per minute.
TEST_F(SensorRemote, SpinningQueryInRevolutionsPerMinute) {
  // A real command supplies the spin axis, so its quaternion and entry form fit together and need
  // not be filled in by hand.
  ASSERT_EQ(Cmd("POINT", "Fixed AzEl 30 60"), "ACK");
  QoTSensor* sn = Sn();
  // Copied by value, because the sensor's Fixed data give way to Spinning further down.
  const QoTSnPtFixed axis = *static_cast<const QoTSnPtFixed*>(sn->orient.pointing->data);
  QoErr e = 0;
  // The method is looked up first, with empty data, because the method itself creates data of the
  // right type.
  QoTSnPointing want{QoSnFindPointingMethod("Spinning", e), nullptr};
  ASSERT_NE(want.method, nullptr);
  want.method->newData(Full(kFacSn).c_str(), sn, &want.data, e);
  auto* d = static_cast<QoTSnPtSpinning*>(want.data);
  ASSERT_NE(d, nullptr);
  d->axis = axis;
  d->coneAngle = 30 * kRad;
  // Stored in radians per second. 1.0472 * 60 / (2 * pi) is 10, the spin rate expected in the
  // query.
  d->spinRate = 1.0471975511965976;
  d->thetaZero = 0.0;
  d->scanMode = QO_SN_SCAN_BIDIRECTIONAL;
  d->minClock = -45 * kRad;
  d->maxClock = 45 * kRad;
  ExecFirst(Full(kFacSn).c_str(), QO_LOCAL, "SetPointingMethod", reinterpret_cast<QoWord>(&want),
            e);
  // The test gives up its own data right after the call, so the query below has to be answered
  // from what the sensor keeps itself.
  want.method->freeData(want.data, e);
  QoSnPointingMethodFree(want.method, e);
  ASSERT_STREQ(sn->orient.pointing->method->name, "Spinning");
  EXPECT_EQ(Cmd("SENSORQUERY", "POINTING"),
            Reply("SENSORQUERY",
                  "Pointing Spinning: Scan Mode: Bidirectional; Start Angle: -45.000000, Stop "
                  "Angle: 45.000000, Spin Rate: "
                  "10.000000, Initial Offset: 0.000000; Spin Axis Azimuth: 30.000000 deg, "
                  "Elevation: 60.000000 deg; Cone "
                  "Angle: 30.000000 deg"));
  // A refused attempt to set Spinning by command must leave the one bound above in place.
  EXPECT_EQ(Cmd("POINT", "Spinning 1 2 3"), "NACK");
  EXPECT_STREQ(sn->orient.pointing->method->name, "Spinning");
}

TEST_F(SensorRemote, DefineHalfPowerSarAndCustom) {
  QoTSensor* sn = Sn();
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  // Four points with the same half angle, a quarter turn apart. The count of 4 is checked after
  // the file has been read.
  const std::string pattern = root + "/pat.txt";
  apptest::WriteFile(
      pattern, "pyx.v.4.0\nNumberPoints 4\nHalfAngleAzimuthData\n10 0\n10 90\n10 180\n10 270\n");
  // The type is the one in force after the command, so a refused row names the type of the last
  // accepted row, and that type's values are then checked again.
  struct Case {
    std::string args;
    const char* want;
    const char* type;
  } cases[] = {
      {"HalfPower 2.5 1", "ACK", "HalfPower"},
      {"HalfPower 0 1", "NACK", "HalfPower"},
      {"HalfPower 2.5 -1", "NACK", "HalfPower"},
      {"HalfPower 2.5", "NACK", "HalfPower"},
      {"SAR 10 60 5 5 700", "ACK", "SAR"},
      {"SAR 60 10 5 5 700", "NACK", "SAR"},
      {"SAR 10 60 90 5 700", "NACK", "SAR"},
      {"SAR 10 60 5 5 0", "NACK", "SAR"},
      {"SAR 10 60 5 5", "NACK", "SAR"},
      {"Custom", "NACK", "SAR"},
      {"Custom " + root + "/none.txt", "NACK", "SAR"},
      {"custom " + pattern, "ACK", "Custom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Cmd("DEFINE", c.args), c.want);
    ASSERT_STREQ(sn->pattern->type->name, c.type);
    if (std::string(c.type) == "HalfPower") {
      auto* d = static_cast<const QoTSnHalfPower*>(sn->pattern->data);
      EXPECT_DOUBLE_EQ(d->frequency, 2.5);
      // A diameter of 1 kilometre is kept as 1000 metres.
      EXPECT_DOUBLE_EQ(d->diameter, 1000.0);
      // The half angle falls with the product of frequency and diameter. With 2.5 * 1000 = 2500 it
      // is about 7.33e-5 radians.
      EXPECT_NEAR(d->halfAngle, 0.1832595714594046 / 2500.0, 1e-15);
    } else if (std::string(c.type) == "SAR") {
      auto* d = static_cast<const QoTSnSar*>(sn->pattern->data);
      EXPECT_NEAR(d->minElev, 10 * kRad, 1e-12);
      EXPECT_NEAR(d->maxElev, 60 * kRad, 1e-12);
      EXPECT_DOUBLE_EQ(d->altitude, 700000.0);
      // The command gives elevations and an altitude, while the inner and outer angles are worked
      // out from them. Only their order is checked here.
      EXPECT_GT(d->outer, d->inner);
    } else {
      auto* d = static_cast<const QoTSnCustom*>(sn->pattern->data);
      // A null name has to end the test here, because the next line builds a string from it.
      ASSERT_NE(d->fileName, nullptr);
      EXPECT_EQ(std::string(d->fileName), pattern);
      EXPECT_EQ(d->count, 4);
    }
  }
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Invalid half power sensor parameters"));
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Invalid SAR sensor parameters"));
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Missing custom pattern file name"));
  EXPECT_TRUE(pyxtest::Posted("Pyx/ZEP: Error reading pattern file " + root + "/none.txt"));
}

}  // namespace
