// The Sensor class on a stand-in parent: the record NEW makes, the parent's answers it takes,
// the body quaternions, the az-el setter, REFNOTIFY, and the sensor file with its mask files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "astro/terrain/QoAsDted.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvState.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnFile.h"
#include "objects/sensors/QoSnPointing.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTarget.h"
#include "objects/sensors/QoSnTypes.h"
#include "objects/vehicles/QoVeSvc.h"
#include "support/PyxTestClasses.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestScenario.h"
#include "time/QoUtInterval.h"

namespace {

// Angles in the records are radians, so the tests write degrees times kDegSnObject. The sensor and
// mask files take most of theirs in degrees.
constexpr double kPiSnObject = 3.14159265358979323846;
constexpr double kDegSnObject = kPiSnObject / 180.0;
constexpr const char* kSatSnObject = "/Application/PYX/Scenario/s1/Satellite/sat1";
constexpr const char* kSnSnObject = "/Application/PYX/Scenario/s1/Satellite/sat1/Sensor/sn1";

struct Parent {
  // One switch for the answering handlers: with false they go through Refuse. States and Times do
  // not look at it and answer in either case.
  bool answers = true;
  int32_t handedness = 0;
  // Scalar part last, half angle pi/8: q3 = 0.3827 and q4 = 0.9239. The file tests spell out the
  // same two numbers as Qz and Qs, so there the quaternion read and the mounting are equal turns.
  QoTAsQuat mounting{0, 0, std::sin(kPiSnObject / 8),
                     std::cos(kPiSnObject / 8)};  // 45 degrees about z
  double defPointing[2] = {30 * kDegSnObject, -60 * kDegSnObject};
  // A turn of 0.2 rad about x, while the mounting turns about z. Turns about different axes do not
  // commute, so a product taken in the wrong order gives other numbers.
  QoTAsQuat cbf{std::sin(0.1), 0, 0, std::cos(0.1)};
  std::vector<std::string> log;
  // Attitude step of the last request States received; -1 means it has not been asked yet.
  double seenStep = -1;
};
// The handlers are plain function pointers with no room for a context, so they reach their data
// through this one static object. It outlives each test, which is why SetUp assigns a fresh
// Parent.
Parent& P() {
  static Parent p;
  return p;
}

// A record of its own, so that the parent's data names the parent alone.
constexpr auto SatNewSnObject = pyxtest::RecordNew<int32_t>;
constexpr auto SatUnloadSnObject = pyxtest::RecordUnload;
// The comma sets the error first and then yields a zero word, so a refusing handler can do both in
// one return expression.
QoWord Refuse(QoErr& err) { return err = QO_ERR_NO_HANDLER, 0; }
// Answers with the address of a field in the static Parent, not with a value. The address stays
// good after the call, and the receiver must not free it.
QoWord Hand(const char*, QoWord, QoWord, QoErr& err) {
  return P().answers ? (err = 0, reinterpret_cast<QoWord>(&P().handedness)) : Refuse(err);
}
QoWord Mount(const char*, QoWord, QoWord, QoErr& err) {
  return P().answers ? (err = 0, reinterpret_cast<QoWord>(&P().mounting)) : Refuse(err);
}
// The array decays to a pointer to its first element, so the receiver reads two doubles: azimuth
// 30 degrees, then elevation -60 degrees, both in radians.
QoWord DefPointing(const char*, QoWord, QoWord, QoErr& err) {
  return P().answers ? (err = 0, reinterpret_cast<QoWord>(P().defPointing)) : Refuse(err);
}
// The time passed in is ignored; the attitude is the same at any moment.
QoWord Cbf(const char*, QoWord, QoWord, QoErr& err) {
  return P().answers ? (err = 0, reinterpret_cast<QoWord>(&P().cbf)) : Refuse(err);
}
// The vehicles' own conversion of version-3 angles, while the parent answers.
QoWord Convert30(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return P().answers ? QoVeConvert30AzEl(path, data, arg, err) : Refuse(err);
}
// The answer is the number itself, unlike the handlers that return an address. Line and Static
// work the same way, and the first test looks for this 7 and for the 3 of Line in the sensor's
// attributes.
QoWord Color(const char*, QoWord, QoWord, QoErr& err) {
  return P().answers ? (err = 0, 7) : Refuse(err);
}
QoWord Line(const char*, QoWord, QoWord, QoErr& err) {
  return P().answers ? (err = 0, 3) : Refuse(err);
}
QoWord Static(const char*, QoWord, QoWord, QoErr& err) {
  return P().answers ? (err = 0, 1) : Refuse(err);
}
// Two attitude samples a minute apart, turning about z at 0.01 rad/s, fixed-frame quaternions.
QoWord States(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Kept so that the state table test can tell which step the sensor passed on to its parent, as
  // opposed to the one it was given.
  P().seenStep = reinterpret_cast<const QoTIvDynStateReq*>(arg)->attitudeStep;
  auto* d = QoMMemNew<QoTIvDynStateData>(err);
  d->attCount = 2;
  // Sizes for two samples: one time each, four doubles per quaternion (8) and three per rate (6).
  // They come from QoMMem because the receiver releases the record with QoIvStateDataFree.
  d->attTimes = static_cast<double*>(QoMMemAlloc(2, sizeof(double), err));
  d->attitudes = static_cast<double*>(QoMMemAlloc(8, sizeof(double), err));
  d->angVels = static_cast<double*>(QoMMemAlloc(6, sizeof(double), err));
  d->attTimes[0] = 0;
  d->attTimes[1] = 60;
  // The second quaternion uses the half angle: 0.01 rad/s over 60 s is 0.6 rad, hence 0.3. Rates
  // and quaternions must agree like this if either number is changed.
  const double q1[4] = {0, 0, 0, 1}, q2[4] = {0, 0, std::sin(0.3), std::cos(0.3)};
  std::memcpy(d->attitudes, q1, sizeof q1);
  std::memcpy(d->attitudes + 4, q2, sizeof q2);
  // Elements 2 and 5 are the z rates of the two samples. The x and y rates are left as allocated,
  // and the expected rates in the state table test count on them being zero.
  d->angVels[2] = d->angVels[5] = 0.01;
  d->hasAttitude = 1;
  // The three arrays were allocated for this record alone, so it is marked as their owner.
  d->ownsAttTimes = d->ownsAttitudes = d->ownsAngVels = 1;
  return reinterpret_cast<QoWord>(d);
}
QoWord Times(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // The list is given the interval's free function, so deleting the list also releases the entry.
  // The caller receives the list and deletes it.
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  // The span is wider than the 0 to 60 s used for state requests, so the 500 found later can come
  // from nowhere but this handler.
  iv->start = -5;
  iv->stop = 500;
  QoUtListAddEntry(iv, l, err);
  return reinterpret_cast<QoWord>(l);
}
// A pointing turning about the boresight at 0.05 rad/s: its samples must follow the turn.
int32_t SpinUpdate(QoTSensor* sn, double t, void*, QoErr& err) {
  err = 0;
  // Type 1 marks an orientation held as a quaternion; the az-el setter leaves type 0.
  sn->orient.o.type = 1;
  // Half of 0.05 * t, so the quaternion matches the rate set on the next line. At t = 60 the turn
  // is 3 rad.
  sn->orient.o.quat = QoTAsQuat{0, 0, std::sin(0.025 * t), std::cos(0.025 * t)};
  sn->orient.o.angVel[2] = 0.05;
  // Must come after the quaternion is set, since the rest of the orientation is derived from it.
  QoSnComputeOrientation(&sn->orient, err);
  return 1;
}
// Entries read "what path", in call order. The zero return lets a handler end its comma expression
// with this call.
QoWord Log(const char* path, const char* what) {
  P().log.push_back(std::string(what) + " " + path);
  return 0;
}
QoWord ClearAnim(const char* p, QoWord, QoWord, QoErr& err) {
  return err = 0, Log(p, "ClearAnimGfx");
}
QoWord Recalc(const char* p, QoWord, QoWord, QoErr& err) {
  return err = 0, Log(p, "RecalcDisplayTm");
}
// Log runs for its effect and its zero is dropped; the handler's own answer is 4.
QoWord Cone5(const char* p, QoWord, QoWord, QoErr& err) {
  return err = 0, Log(p, "ConicalREFNOTIFY"), 4;
}

// The sensor's own table, its display-time recomputation watched, not run.
const QoTMethod* SensorWatchingRecalc(int32_t* count) {
  // Static, because the caller gets a bare pointer into the vector and uses it after this function
  // has returned. A repeated call refills the same vector from the sensor's table.
  static std::vector<QoTMethod> table;
  int32_t n = 0;
  const QoTMethod* m = QoSnMethods(&n);
  table.assign(m, m + n);
  // The entry is replaced by exact name and the rest of the table keeps the real handlers, so the
  // tests run the sensor's own code except for this one step.
  for (QoTMethod& t : table)
    if (std::strcmp(t.name, "RecalcDisplayTm") == 0) t.handler = Recalc;
  *count = n;
  return table.data();
}

class SnObjectTest : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    // Before the build, since values changed by an earlier test would otherwise still be there
    // when the handlers are called.
    P() = Parent{};
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application")
        .StandIn("Scenario")
        .StandIn("Satellite", {{"NEW", SatNewSnObject, 0},
                               {"UNLOAD", SatUnloadSnObject, 0},
                               {"SensorHandedness", Hand, 0},
                               {"LocalOffset", Mount, 0},
                               {"SensorDefPointing", DefPointing, 0},
                               {"CBFToBodyQuat", Cbf, 0},
                               {"Color", Color, 0},
                               {"Line", Line, 0},
                               {"PosIsStatic", Static, 0},
                               {"DynStateData", States, 0},
                               {"AvailableTimes", Times, 0},
                               {"Convert3.0AzEl", Convert30, 0}})
        .Class("Sensor", {SensorWatchingRecalc}, {{"ClearAnimGfx", ClearAnim, 0}})
        .Levels({{"Satellite"}, {"Sensor"}})
        .AfterTree([] {
          QoErr e = 0;
          // Registers the pattern types and pointing methods that a new sensor looks up by name,
          // such as Conical and Fixed. It has to happen before the first sensor is made, and
          // TearDown undoes it with QoSnFreeFamily.
          QoSnRegisterFamily(e);
          EXPECT_EQ(e, 0u);
          int32_t n = 0;
          const QoTMethod* m = QoSnAccessMethods(&n);
          // These access methods are added to the class beside the table given by
          // SensorWatchingRecalc; calls such as SetAzEl go through the class by name.
          QoUtAddClassMethods("Sensor", m, n, e);
          EXPECT_EQ(e, 0u);
        })
        .Object("Satellite", "sat1");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // half-built scenario. TearDown still runs.
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
  }
  void TearDown() override {
    // The objects go before the family, because a sensor's pattern and pointing refer to the
    // family's types and methods. The preferences are reset last, so that the next test starts
    // from the defaults.
    pyxtest::ScenarioBuilder::Remove();
    QoErr err;
    QoSnFreeFamily(err);
    QoSnResetPrefs();
    PostsTest::TearDown();
  }
  // Returns the live record of the object, not a copy: what a test writes into it is seen by the
  // next handler call on the same path. A failed creation is reported without stopping, so callers
  // that depend on the pointer assert it themselves.
  QoTSensor* MakeSensor() {
    QoErr err;
    QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite/sat1/Sensor", "sn1", err);
    EXPECT_EQ(err, 0u);
    return reinterpret_cast<QoTSensor*>(QoUtGetInstData(kSnSnObject, err));
  }
};

TEST_F(SnObjectTest, NewSensorTakesDefaultsAndItsParentsAnswers) {
  QoTSensor* sn = MakeSensor();
  ASSERT_NE(sn, nullptr);
  EXPECT_STREQ(sn->pattern->type->name, "Conical");
  auto* conic = static_cast<QoTSnConic*>(sn->pattern->data);
  // The outer half angle is 90 degrees, a half-space cone. GetHalfAngle gives the same number
  // further down.
  EXPECT_DOUBLE_EQ(conic->outer, kPiSnObject / 2);
  ASSERT_NE(sn->outlines, nullptr);
  EXPECT_EQ(sn->outlines->count, 1);
  EXPECT_STREQ(sn->orient.pointing->method->name, "Fixed");
  EXPECT_EQ(sn->display.numPatterns, 1);
  EXPECT_EQ(sn->display.maxAlt, 300000.0);
  EXPECT_EQ(sn->display.spaceLength, 5e7);
  // Taken from the parent's PosIsStatic answer of 1; a refusal gives 0 in the next test.
  EXPECT_EQ(sn->display.parentStatic, 1);
  EXPECT_EQ(sn->optics.focalLength, 100.0);
  EXPECT_EQ(sn->optics.detectorPitch, 0.001);
  EXPECT_EQ(sn->attr.lineWidth, 1.0);
  EXPECT_EQ(sn->attr.color, 7);
  EXPECT_EQ(sn->attr.lineStyle, 3);
  EXPECT_EQ(sn->orient.handedness, 0);
  EXPECT_DOUBLE_EQ(sn->orient.o.mounting.q3, std::sin(kPiSnObject / 8));
  // the parent's default pointing, derived back through handedness 0
  EXPECT_NEAR(sn->orient.o.azimuth, 30 * kDegSnObject, 1e-12);
  EXPECT_NEAR(sn->orient.o.elevation, -60 * kDegSnObject, 1e-12);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sn->orient.direction[i], sn->orient.boresight[i]);
  // focal constant = pitch / focal length, 0 without a focal length
  QoErr err;
  // 0.001 / 100 = 1e-5 with the default pitch and focal length checked above.
  EXPECT_DOUBLE_EQ(
      *reinterpret_cast<double*>(ExecFirst(kSnSnObject, QO_LOCAL, "FocalConstant", 0, err)), 1e-5);
  // Written straight into the record. The next call works the constant out again, and a zero
  // divisor must give 0 and not infinity.
  sn->optics.focalLength = 0;
  EXPECT_EQ(*reinterpret_cast<double*>(ExecFirst(kSnSnObject, QO_LOCAL, "FocalConstant", 0, err)),
            0.0);
  EXPECT_DOUBLE_EQ(
      *reinterpret_cast<double*>(ExecFirst(kSnSnObject, QO_LOCAL, "GetHalfAngle", 0, err)),
      kPiSnObject / 2);
  const char* const* sfx = reinterpret_cast<const char* const*>(
      ExecFirst(kSnSnObject, QO_LOCAL, "FILELOADSUFFIXES", 0, err));
  // The suffix list ends with a null pointer, so a reader needs no count.
  EXPECT_STREQ(sfx[0], ".sn");
  EXPECT_EQ(sfx[1], nullptr);
}

TEST_F(SnObjectTest, SilentParentGivesHandednessOneIdentityMountAndZenith) {
  // Has to be set before MakeSensor, since the sensor takes these answers while it is being
  // created.
  P().answers = false;
  QoTSensor* sn = MakeSensor();
  ASSERT_NE(sn, nullptr);
  EXPECT_EQ(sn->orient.handedness, 1);
  // A scalar part of 1 in a unit quaternion leaves nothing for the vector part, so this one check
  // is enough for the identity.
  EXPECT_EQ(sn->orient.o.mounting.q4, 1.0);
  // With no default pointing from the parent the boresight goes to elevation 90 degrees, along z,
  // in place of the 30 and -60 degrees of the answering parent.
  EXPECT_NEAR(sn->orient.o.elevation, kPiSnObject / 2, 1e-12);
  EXPECT_NEAR(sn->orient.boresight[2], 1.0, 1e-15);
  EXPECT_EQ(sn->display.parentStatic, 0);
  // without the parent's attitude: identity and the parent's error
  QoErr err = 0;
  const double t = 100;
  auto* q = reinterpret_cast<const QoTAsQuat*>(
      ExecFirst(kSnSnObject, QO_LOCAL, "CBFToBodyQuat", reinterpret_cast<QoWord>(&t), err));
  // The call fails and still returns a usable quaternion, so a caller has to look at the error,
  // not at the pointer, to notice the refusal.
  EXPECT_NE(err, 0u);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->q4, 1.0);
  EXPECT_EQ(q->q1, 0.0);
}

TEST_F(SnObjectTest, BodyQuaternionIsSensorTimesParent) {
  QoTSensor* sn = MakeSensor();
  QoErr err = 0;
  const double t = 100;
  auto* q = reinterpret_cast<const QoTAsQuat*>(
      ExecFirst(kSnSnObject, QO_LOCAL, "CBFToBodyQuat", reinterpret_cast<QoWord>(&t), err));
  ASSERT_EQ(err, 0u);
  QoTAsQuat want;
  // The sensor's quaternion is the left factor and the parent's the right one. Since the parent
  // turns about x, swapping them would change the result.
  QoAsQuatMult(&sn->orient.o.quat, &P().cbf, &want, err);
  EXPECT_NEAR(q->q1, want.q1, 1e-15);
  EXPECT_NEAR(q->q3, want.q3, 1e-15);
  EXPECT_NEAR(q->q4, want.q4, 1e-15);
}

TEST_F(SnObjectTest, SetAzElKeepsOnlyTheFourAzElSequencesAndUpdatesFixed) {
  QoTSensor* sn = MakeSensor();
  const struct {
    // Sequence 121 and 321 are not az-el sequences and become 323; 213, 123 and 313 stay, as 323
    // itself would.
    int32_t before, after;
  } cases[] = {{121, 323}, {213, 213}, {123, 123}, {321, 323}, {313, 313}};
  for (auto c : cases) {
    // Puts the starting sequence directly into the record, so each case begins from its own value
    // and not from what the case before left.
    sn->orient.o.sequence = c.before;
    const double ae[2] = {40 * kDegSnObject, 20 * kDegSnObject};
    QoErr err = 0;
    ExecFirst(kSnSnObject, QO_LOCAL, "SetAzEl", reinterpret_cast<QoWord>(ae), err);
    EXPECT_EQ(sn->orient.o.sequence, c.after) << c.before;
    EXPECT_EQ(sn->orient.o.type, 0);
    // Read again after each call, because setting the pointing may replace the data. The Fixed
    // data must follow the orientation: same sequence, same quaternion, and entry form 0 for
    // az-el.
    auto* f = static_cast<const QoTSnPtFixed*>(sn->orient.pointing->data);
    EXPECT_EQ(f->entryForm, 0);
    EXPECT_EQ(f->sequence, c.after);
    EXPECT_EQ(f->quat.q1, sn->orient.o.quat.q1);
  }
  QoErr err = 0;
  auto* got = reinterpret_cast<double*>(ExecFirst(kSnSnObject, QO_LOCAL, "GetAzEl", 0, err));
  ASSERT_NE(got, nullptr);
  EXPECT_DOUBLE_EQ(got[0], 40 * kDegSnObject);
  // GetAzEl hands over allocated memory that the caller frees, unlike FocalConstant or
  // CBFToBodyQuat, whose answers are left alone here.
  QoMMemFree(got, err);
}

TEST_F(SnObjectTest, RefNotifyFromParentClearsAnimationAndForwardsToTheParts) {
  QoTSensor* sn = MakeSensor();
  (void)sn;
  // The name is the pattern type's name followed by REFNOTIFY, which is how the sensor reaches the
  // handler of its current pattern, Conical by default. The table is static so that it outlives
  // its registration.
  static const QoTMethod part[] = {{"ConicalREFNOTIFY", Cone5, 0}};
  QoErr err;
  QoUtAddClassMethods("Sensor", part, 1, err);
  // The third field is the sender's instance data. The sensor recognises its parent by this word,
  // so it must be the satellite's own.
  QoTRefNotify rn{QO_REF_DATA, 0, QoUtGetInstData(kSatSnObject, err)};
  ExecFirst(kSnSnObject, QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&rn), err);
  // The whole log is compared, so the order counts too: the pattern first, then the animation
  // cleared, then the display times recomputed.
  const std::vector<std::string> want = {std::string("ConicalREFNOTIFY ") + kSnSnObject,
                                         std::string("ClearAnimGfx ") + kSnSnObject,
                                         std::string("RecalcDisplayTm ") + kSnSnObject};
  EXPECT_EQ(P().log, want);
  // from an unrelated object only the display times
  P().log.clear();
  QoTRefNotify other{QO_REF_DATA, 0, QoUtGetInstData("/Application/PYX/Scenario/s1", err)};
  ExecFirst(kSnSnObject, QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&other), err);
  // Two entries where the parent's notice left three: the animation is not cleared.
  EXPECT_EQ(P().log.size(), 2u);
  EXPECT_EQ(P().log.back(), std::string("RecalcDisplayTm ") + kSnSnObject);
  // the unloaded track target switches tracking off
  P().log.clear();
  sn->display.trackAtAlt = 1;
  // Allocated text, because the sensor disposes of the path itself when tracking is switched off.
  sn->display.trackPath = QoDbNewText("Satellite/sat2", err);
  // The scenario's data plays the target, although the path names sat2. The match goes by this
  // data word, so the names need not agree.
  sn->display.trackData = QoUtGetInstData("/Application/PYX/Scenario/s1", err);
  QoTRefNotify gone{QO_REF_UNLOAD, 0, sn->display.trackData};
  ExecFirst(kSnSnObject, QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&gone), err);
  EXPECT_EQ(sn->display.trackAtAlt, 0);
  EXPECT_EQ(sn->display.trackPath, nullptr);
  EXPECT_EQ(sn->display.trackData, 0u);
}

TEST_F(SnObjectTest, StateTablesTurnTheParentsAttitudeByThePointing) {
  QoTSensor* sn = MakeSensor();
  QoErr err = 0;
  // The spans list owns iv. The pointer is kept to alter the interval later, and it is valid until
  // the list is deleted.
  QoTList* spans = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = 0;
  iv->stop = 60;
  QoUtListAddEntry(iv, spans, err);
  // The last field is the attitude step in radians. Zero means none was given, and the sensor
  // fills in its own, which is checked below.
  QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_ATT, spans, 0, 0, 0.0};
  auto* d = reinterpret_cast<QoTIvDynStateData*>(
      ExecFirst(kSnSnObject, QO_LOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), err));
  ASSERT_EQ(err, 0u);
  ASSERT_NE(d, nullptr);
  // Fixed answers: each parent sample turned by the sensor
  ASSERT_EQ(d->attCount, 2);
  const QoTAsQuat p2{0, 0, std::sin(0.3), std::cos(0.3)};
  QoTAsQuat want;
  QoAsQuatMult(&sn->orient.o.quat, &p2, &want, err);
  // Element 4 is the first component of the second sample and element 7 its scalar part. The first
  // sample is the parent's identity and would not show a wrong factor order.
  EXPECT_NEAR(d->attitudes[4], want.q1, 1e-15);
  EXPECT_NEAR(d->attitudes[7], want.q4, 1e-15);
  // The rate is carried by the row-major 3 by 3 matrix. For a parent rate of (0, 0, 0.01) the x
  // result is m[2] * 0.01 and the z result m[8] * 0.01.
  const double* m = sn->orient.o.matrix;
  EXPECT_NEAR(d->angVels[3], m[2] * 0.01, 1e-15);
  EXPECT_NEAR(d->angVels[5], m[8] * 0.01, 1e-15);
  // The constant is the eight-digit number itself. An exact pi / 9 differs from it by about 1e-8
  // and would fail at this tolerance.
  EXPECT_NEAR(req.attitudeStep, 0.34906586, 1e-15);  // the 90 degree default cone: 20 degrees
  QoIvStateDataFree(d, err);

  // a given step is kept after a call answered by the parent, which is asked at twice it
  QoTIvDynStateReq pos{QO_IV_STATE_POS, spans, 0, 0, 0.1};
  d = reinterpret_cast<QoTIvDynStateData*>(
      ExecFirst(kSnSnObject, QO_LOCAL, "DynStateData", reinterpret_cast<QoWord>(&pos), err));
  // The request goes in with 0.1 and the parent sees 0.2, so the field is changed during the call
  // and must be put back before it returns.
  EXPECT_EQ(pos.attitudeStep, 0.1);
  EXPECT_EQ(P().seenStep, 0.2);
  QoIvStateDataFree(d, err);

  // a turning pointing without tables of its own: the sensor samples the turn
  QoSnAddPointingMethod("TestSpin", 1, SpinUpdate, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, "Spin", err);
  // The spin has no data of its own. The method found here is released after SetPointingMethod,
  // once the sensor has its binding.
  QoTSnPointing spin{QoSnFindPointingMethod("TestSpin", err), nullptr};
  ExecFirst(kSnSnObject, QO_LOCAL, "SetPointingMethod", reinterpret_cast<QoWord>(&spin), err);
  QoSnPointingMethodFree(spin.method, err);
  // A step of 0.05 rad. The pointing turns 0.05 rad/s * 60 s = 3 rad, about 60 steps, while the
  // parent has just two samples; more than 10 samples therefore shows that the sensor made its
  // own.
  QoTIvDynStateReq att{QO_IV_STATE_ATT, spans, 0, 0, 0.05};
  d = reinterpret_cast<QoTIvDynStateData*>(
      ExecFirst(kSnSnObject, QO_LOCAL, "DynStateData", reinterpret_cast<QoWord>(&att), err));
  ASSERT_NE(d, nullptr);
  ASSERT_GT(d->attCount, 10);
  // Both ends of the interval are sampled exactly, whatever the step between them comes to.
  EXPECT_EQ(d->attTimes[0], 0.0);
  EXPECT_EQ(d->attTimes[d->attCount - 1], 60.0);
  EXPECT_EQ(d->hasAttitude, 1);
  for (int32_t i = 1; i < d->attCount; ++i) {
    EXPECT_GT(d->attTimes[i], d->attTimes[i - 1]);
    const double* a = d->attitudes + 4 * (i - 1);
    const double* b = d->attitudes + 4 * i;
    // For unit quaternions the dot product is the cosine of half the angle between them. The
    // absolute value is needed because q and -q are the same attitude.
    const double dot = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
    // 1.2 steps of 0.05 rad are 0.06 rad, and half of that is 0.03 = 0.6 * 0.05. The dot product
    // must therefore not fall below cos(0.03) = 0.99955.
    EXPECT_GE(dot, std::cos(0.6 * 0.05) - 1e-12) << i;  // never more than 1.2 steps of turn
  }
  QoIvStateDataFree(d, err);
  // an interval of no length: one sample
  iv->stop = 0;
  d = reinterpret_cast<QoTIvDynStateData*>(
      ExecFirst(kSnSnObject, QO_LOCAL, "DynStateData", reinterpret_cast<QoWord>(&att), err));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->attCount, 1);
  QoIvStateDataFree(d, err);
  QoUtListDelete(spans, err);

  // the sensor's times: its parent's, as Fixed has none of its own
  auto* times =
      reinterpret_cast<QoTList*>(ExecFirst(kSnSnObject, QO_LOCAL, "AvailableTimes", 0, err));
  ASSERT_NE(times, nullptr);
  ASSERT_EQ(times->count, 1);
  EXPECT_EQ(static_cast<QoTUtInterval*>(times->entries[0])->stop, 500.0);
  // The list came from the parent's Times handler and has passed to the caller, who deletes it
  // here.
  QoUtListDelete(times, err);
}

// Binary mode keeps line ends as they are, so two saves can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
// Replaces what the file held. The stream closes when the function returns, so the text is
// complete on disk before a load reads it.
void WriteAll(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// Adds a folder per test and calls the save and load functions directly with a record. The record
// need not be the one the object holds, which lets the round trip load into a second sensor built
// by hand.
class SnFileTest : public SnObjectTest {
 protected:
  void Save(QoTSensor* sn, int defaults = 0) {
    // The fifth field carries the flag for saving the class's default object; the others are the
    // same for an ordinary save.
    QoTDbSaveRequest req{kSnSnObject, dir.path().c_str(), 0, 0, static_cast<QoWord>(defaults), 0};
    QoErr err = 0;
    QoSnSave(kSnSnObject, reinterpret_cast<QoWord>(sn), reinterpret_cast<QoWord>(&req), err);
    EXPECT_EQ(err, 0u);
  }
  // Leaves the error to the caller, since some tests expect a load to fail.
  void Load(QoTSensor* sn, QoErr& err) {
    QoTLoadRequest req{kSnSnObject, dir.path().c_str(), 0, 0};
    QoSnLoad(kSnSnObject, reinterpret_cast<QoWord>(sn), reinterpret_cast<QoWord>(&req), err);
  }
  // A sensor file of the given body under the Sensor block.
  void File(const std::string& body) {
    // The file name matches the object's name, because the load finds its file from the object
    // path and the folder.
    WriteAll(dir / "sn1.sn", "pyx.v.4.0\n\nBEGIN Sensor\n    Name sn1\n" + body + "\nEND Sensor\n");
  }
  pyxtest::TempFolder dir;
};

TEST_F(SnFileTest, SaveLoadSaveGivesTheSameBytesAndRecord) {
  QoTSensor* sn = MakeSensor();
  QoErr err = 0;
  QoTSnPattern want{QoSnFindPatternType("Rectangular", err), nullptr};
  QoTSnRect r{12.5 * kDegSnObject, 33.0 * kDegSnObject, 0};
  want.data = &r;
  ExecFirst(kSnSnObject, QO_LOCAL, "SetPatternType", reinterpret_cast<QoWord>(&want), err);
  QoSnPatternTypeFree(want.type, err);
  const double ae[2] = {-75 * kDegSnObject, 12 * kDegSnObject};
  ExecFirst(kSnSnObject, QO_LOCAL, "SetAzEl", reinterpret_cast<QoWord>(ae), err);
  // The keywords count from one and the arrays from zero: element 2 is written as IQEQ1CONSTANT3
  // and element 7 of the second array as IQEQ2CONSTANT8.
  sn->optics.iqEq1[2] = 0.125;
  sn->optics.iqEq2[7] = -3.5;
  // One third has no finite decimal or binary form, so it comes back equal only if enough digits
  // are written.
  sn->attr.lineWidth = 1.0 / 3.0;
  sn->display.showStatic = 1;
  sn->display.projDisplay = 2;
  sn->display.minAlt = 1234.5;
  Save(sn);
  const std::string first = ReadAll(dir / "sn1.sn");
  // Saving an unchanged sensor twice must give identical text, otherwise the comparison after the
  // reload would prove nothing.
  Save(sn);
  EXPECT_EQ(ReadAll(dir / "sn1.sn"), first);
  for (const char* line :
       {"    IQEQ1CONSTANT3          1.250000000000e-01\n",
        "    IQEQ2CONSTANT8          -3.500000000000e+00\n",
        "    ProjDisplay             CentralBody\n", "    ShowStaticDisplay       Yes\n",
        "\nBEGIN Pointing\n\n    BEGIN Fixed\n", "    BEGIN Rectangular\n"})
    EXPECT_NE(first.find(line), std::string::npos) << line;

  // into a fresh sensor, then saved again: the same file
  QoTSensor other{};
  QoTSnGfx otherGfx{};
  other.gfx = &otherGfx;
  // This record was not created by NEW and has no answers from a parent. Handedness and mounting
  // have to be in place before the load, because the pointing is read through them.
  other.orient.handedness = sn->orient.handedness;
  other.orient.o.mounting = sn->orient.o.mounting;
  Load(&other, err);
  EXPECT_EQ(err, 0u);
  ASSERT_NE(other.pattern, nullptr);
  EXPECT_STREQ(other.pattern->type->name, "Rectangular");
  EXPECT_NEAR(static_cast<QoTSnRect*>(other.pattern->data)->upDown, 12.5 * kDegSnObject, 1e-14);
  EXPECT_NEAR(other.orient.o.azimuth, -75 * kDegSnObject, 1e-10);
  EXPECT_NEAR(other.orient.o.elevation, 12 * kDegSnObject, 1e-10);
  EXPECT_EQ(other.optics.iqEq1[2], 0.125);
  EXPECT_EQ(other.optics.iqEq2[7], -3.5);
  EXPECT_EQ(other.attr.lineWidth, 1.0 / 3.0);  // full precision
  EXPECT_EQ(other.display.minAlt, 1234.5);
  EXPECT_EQ(other.display.projDisplay, 2);
  Save(&other);
  EXPECT_EQ(ReadAll(dir / "sn1.sn"), first);
  // No object owns this record, so its parts are released one by one. The record and otherGfx are
  // on the stack; for the latter just the display intervals inside are freed.
  QoSnPatternFree(other.pattern, err);
  if (other.outlines) QoUtListDelete(other.outlines, err);
  QoSnPointingFree(other.orient.pointing, err);
  QoDbDisplayIntvlsFree(&otherGfx.display, err);

  // as the class's default object: no Pointing block, no PatternColor
  Save(sn, 1);
  const std::string defaults = ReadAll(dir / "sn1.sn");
  EXPECT_EQ(defaults.find("BEGIN Pointing"), std::string::npos);
  EXPECT_EQ(defaults.find("PatternColor"), std::string::npos);
}

TEST_F(SnFileTest, KeywordComparesPrefixOrExactAndBoreSightAliases) {
  QoTSensor* sn = MakeSensor();
  File(
      "BEGIN BoreSight\n BEGIN Fixed\n PointingMethod AzEl\n Sequence 323\n"
      " Qx 0 Qy 0 Qz 0.38268343236508978 Qs 0.92387953251128674\n END Fixed\nEND BoreSight\n"
      "BEGIN Pattern\n BEGIN Rectangle\n UpDownAngle 20\n END Rectangle\nEND Pattern\n"
      "BEGIN Display\n ShowStaticDisplayNow YESPLEASE\n FOVHalfAngle yes\n FOV on\n"
      " NumberOfPatternsX 4\n TrackAtAltitude Satellite/sat2\nEND DisplayX\n"
      "BEGIN Attributes\n LineStyleX 5\n LineWidth 2.5\n PatternColor 9\nEND Attributes\n"
      "BEGIN Optics\n FocalLengthMM 250\n IQEQ1CONSTANT6 7\nEND Optics\n");
  QoErr err = 0;
  Load(sn, err);
  // An unknown keyword such as LineStyleX does not make the load fail.
  EXPECT_EQ(err, 0u);
  EXPECT_STREQ(sn->pattern->type->name, "Rectangular");
  // The block was headed Rectangle, yet the type found is Rectangular, and the 20 in the file is
  // taken as degrees.
  EXPECT_NEAR(static_cast<QoTSnRect*>(sn->pattern->data)->upDown, 20 * kDegSnObject, 1e-15);
  EXPECT_EQ(sn->display.showStatic, 1);     // prefix keyword, prefix value
  // FOV is a prefix of FOVHalfAngle. If the shorter keyword were tried first, it would take this
  // line and the half angle flag would stay unset.
  EXPECT_EQ(sn->display.showHalfAngle, 1);  // FOVHALFANGLE before FOV
  EXPECT_EQ(sn->display.fovShown, 1);
  EXPECT_EQ(sn->display.numPatterns, 4);
  EXPECT_EQ(sn->display.trackAtAlt, 1);
  EXPECT_STREQ(sn->display.trackPath, "Satellite/sat2");
  // LineStyleX is not LINESTYLE: skipped, its value read as the next keyword
  EXPECT_EQ(sn->attr.lineStyle, 3);
  EXPECT_EQ(sn->attr.lineWidth, 2.5);
  EXPECT_EQ(sn->attr.color, 9);
  EXPECT_EQ(sn->optics.focalLength, 250.0);
  EXPECT_EQ(sn->optics.iqEq1[5], 7.0);
  // the BoreSight block, read through the mounting
  EXPECT_STREQ(sn->orient.pointing->method->name, "Fixed");
  QoTAsQuat want;
  const QoTAsQuat read{0, 0, 0.38268343236508978, 0.92387953251128674};
  // Two turns of 45 degrees about z make 90 degrees, so q3 and q4 both come to 0.7071.
  QoAsQuatMult(&read, &P().mounting, &want, err);
  EXPECT_NEAR(sn->orient.o.quat.q3, want.q3, 1e-12);
  EXPECT_NEAR(sn->orient.o.quat.q4, want.q4, 1e-12);

  // the track target is not loaded: posted, and tracking off
  pyxtest::Posts().clear();
  // The load itself keeps the track path as text, as checked above. This later step looks the
  // target up, and when it is not there it drops the path as well as the flag.
  QoSnLoadPP(kSnSnObject, reinterpret_cast<QoWord>(sn), 0, err);
  EXPECT_TRUE(pyxtest::Posted("Track At Altitude target Satellite/sat2 not loaded."));
  ASSERT_FALSE(pyxtest::FirstPosts().empty());
  EXPECT_EQ(pyxtest::FirstPosts()[0].code, 7003u);
  EXPECT_EQ(sn->display.trackAtAlt, 0);
  EXPECT_EQ(sn->display.trackPath, nullptr);
}

TEST_F(SnFileTest, MissingFileLeavesTheSensorAndSaysWhichFile) {
  QoTSensor* sn = MakeSensor();
  QoErr err = 0;
  Load(sn, err);
  // The folder is empty, as nothing was saved or written. The sensor must keep the default cone it
  // was created with.
  EXPECT_EQ(err, 7002u);
  EXPECT_TRUE(pyxtest::Posted("sn1.sn"));
  EXPECT_STREQ(sn->pattern->type->name, "Conical");
}

TEST_F(SnFileTest, MaskFilesPlainFullAndRefused) {
  QoTSnMask mask{};
  mask.boresightAxis = 2;
  QoErr err = 0;
  // A plain file has one azimuth and one elevation per row, in degrees.
  WriteAll(dir / "plain.aem",
           "NUMPOINTS 3\nBEGIN AzElMaskData\n0 5\n120 10\n240 15\nEND AzElMaskData\n");
  // a relative name is the sensor file's folder's, whichever separator it uses
  std::filesystem::create_directories(dir / "masks");
  WriteAll(dir / "masks/full.aem",
           "FullMask\nNumberOfPoints 3\nMaxRange 0\nLatitude 10\n"
           "BEGIN AzElMaskData\n0 5 2 1 100 2 200\n120 10 0\n240 15 1 3 50\nEND AzElMaskData\n");
  QoSnReadMaskFile(&mask, "plain.aem", dir.path().c_str(), err);
  EXPECT_EQ(err, 0u);
  ASSERT_NE(mask.data, nullptr);
  EXPECT_EQ(mask.data->count, 3);
  // Set by the read: the mask started zeroed.
  EXPECT_EQ(mask.use, 2);
  EXPECT_NEAR(mask.data->points[1].azimuth, 120 * kDegSnObject, 1e-15);
  // The file names no range, so this is the value the reader puts in.
  EXPECT_EQ(mask.data->maxRange, 200000.0);

  // The offset is in radians and is added to the azimuths of the rows as they are read.
  mask.azOffset = 0.5;
  QoSnReadMaskFile(&mask, "masks\\full.aem", dir.path().c_str(), err);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(mask.data->count, 4);  // the first row again, a turn later
  EXPECT_NEAR(mask.data->points[3].azimuth, 0.5 + 2 * kPiSnObject, 1e-14);
  // The first row reads 0 5 2 1 100 2 200: azimuth 0, elevation 5, then two pairs of elevation and
  // range, (1, 100) and (2, 200). Index 1 is thus 2 degrees and 200.
  ASSERT_EQ(mask.data->points[3].count, 2);
  EXPECT_NEAR(mask.data->points[3].elevations[1], 2 * kDegSnObject, 1e-15);
  EXPECT_EQ(mask.data->points[3].ranges[1], 200.0);
  // The closing row has arrays of its own. Were they shared with the first row, freeing the mask
  // would release the same memory twice.
  EXPECT_NE(mask.data->points[3].ranges, mask.data->points[0].ranges);
  EXPECT_NEAR(mask.data->siteLat, 10 * kDegSnObject, 1e-15);

  // An offset that carries rows past a turn: wrapped and put back in order, so that the
  // lookup between the last row and the first a turn later holds.
  WriteAll(dir / "turned.aem",
           "NUMPOINTS 4\nBEGIN AzElMaskData\n0 10\n90 20\n180 30\n270 40\nEND AzElMaskData\n");
  // Adding 100 turns 0, 90, 180, 270 into 100, 190, 280 and 370, and 370 wraps to 10. That last
  // row moves to the front and brings its elevation of 40 along.
  mask.azOffset = 100 * kDegSnObject;
  QoSnReadMaskFile(&mask, "turned.aem", dir.path().c_str(), err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(mask.data->count, 4);
  const double wantAz[4] = {10, 100, 190, 280}, wantEl[4] = {40, 10, 20, 30};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(mask.data->points[i].azimuth, wantAz[i] * kDegSnObject, 1e-12) << i;
    EXPECT_NEAR(mask.data->points[i].elevation, wantEl[i] * kDegSnObject, 1e-15) << i;
  }
  // Azimuth 5 lies before the first row, so it counts as 365, between 280 (30 degrees) and 370 (40
  // degrees). It is 85 of 90 degrees along: 39.44.
  EXPECT_NEAR(QoSnMaskElevation(mask.data, 5 * kDegSnObject, 0) / kDegSnObject,
              30 + 10 * 85.0 / 90.0, 1e-9);
  // Between the rows at 10 (40 degrees) and 100 (10 degrees), 45 of 90 along: 40 - 15 = 25.
  EXPECT_NEAR(QoSnMaskElevation(mask.data, 55 * kDegSnObject, 0) / kDegSnObject,
              40 - 30 * 45.0 / 90.0, 1e-9);
  // Reads the full mask again, so that the refused files below have a known good mask to leave
  // untouched.
  mask.azOffset = 0.5;
  QoSnReadMaskFile(&mask, "masks\\full.aem", dir.path().c_str(), err);
  ASSERT_EQ(err, 0u);

  // refused: no rows, fewer rows than counted, a count beyond reason, a folder
  const struct {
    const char* name;
    const char* text;
    QoErr code;
  } bad[] = {
      {"none.aem", "NUMPOINTS 0\nBEGIN AzElMaskData\nEND AzElMaskData\n", 1000},
      {"short.aem", "NUMPOINTS 4\nBEGIN AzElMaskData\n0 1\n10 2\nEND AzElMaskData\n", 7002},
      {"huge.aem", "NUMPOINTS 2000000000\nBEGIN AzElMaskData\n0 1\n", 7002},
      {"fullshort.aem", "FULLMASK\nNUMPOINTS 1\nBEGIN AzElMaskData\n0 1 3 1 2\n", 7002},
  };
  // Compared by address: a refused read must neither replace nor free the data already in the
  // mask.
  QoTAzElMask* kept = mask.data;
  // In fullshort.aem the row itself falls short: it announces 3 pairs and has one, (1, 2). A file
  // without rows gives 1000, while counts that do not match the content give 7002.
  for (auto b : bad) {
    WriteAll(dir / b.name, b.text);
    QoSnReadMaskFile(&mask, b.name, dir.path().c_str(), err);
    EXPECT_EQ(err, b.code) << b.name;
    EXPECT_EQ(mask.data, kept) << b.name;  // the mask read before stays
  }
  // The folder made for full.aem. The name exists, yet it cannot be read as a mask.
  QoSnReadMaskFile(&mask, "masks", dir.path().c_str(), err);
  EXPECT_EQ(err, 7002u);
  QoSnReadMaskFile(&mask, "", dir.path().c_str(), err);
  EXPECT_EQ(err, 1000u);
  QoErr e;
  // The mask struct is on the stack, but its data and file name were allocated by the reads and
  // are released separately.
  QoAsDtedFreeMask(mask.data, e);
  QoMMemFree(mask.fileName, e);
}

TEST_F(SnFileTest, MaskDataBlockRoundTrip) {
  QoTSensor* sn = MakeSensor();
  // Placed beside sn1.sn, because the sensor file names it without a folder.
  WriteAll(dir / "m.aem", "NUMPOINTS 2\nBEGIN AzElMaskData\n0 5\n180 10\nEND AzElMaskData\n");
  File(
      "BEGIN MaskData\n AzimuthOffset 0.1\n BoresightAxis Y\n AzElMask AzElMaskFile: m.aem\nEND "
      "MaskData\n");
  QoErr err = 0;
  Load(sn, err);
  ASSERT_NE(sn->mask, nullptr);
  ASSERT_NE(sn->mask->data, nullptr);
  EXPECT_EQ(sn->mask->boresightAxis, 1);
  // The file's AzimuthOffset is taken as radians, unlike the rows, which are degrees: 180 degrees
  // plus 0.1 rad is 3.2416.
  EXPECT_NEAR(sn->mask->data->points[1].azimuth, kPiSnObject + 0.1, 1e-15);
  // Differs from 0.1 in the thirteenth decimal, so an offset written with too few digits would not
  // read back equal.
  sn->mask->azOffset = 0.1 + 1e-13;
  Save(sn);
  const std::string text = ReadAll(dir / "sn1.sn");
  EXPECT_NE(text.find("    AzElMask               AzElMaskFile: m.aem\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("    BoresightAxis          Y\n"), std::string::npos);
  const size_t at = text.find("AzimuthOffset");
  ASSERT_NE(at, std::string::npos);
  // 13 is the length of the word AzimuthOffset; stod skips the blanks that follow it.
  EXPECT_EQ(std::stod(text.substr(at + 13)), 0.1 + 1e-13);
}

TEST_F(SnFileTest, Version3PointingKeywordsGoThroughTheParentsConversion) {
  QoTSensor* sn = MakeSensor();
  // Fetches the data anew on each call, because a load can replace the pointing and leave an older
  // pointer dangling.
  auto fixed = [&] { return static_cast<const QoTSnPtFixed*>(sn->orient.pointing->data); };
  // an old-style az-el pair: the vehicle turns the elevation over
  File(
      "BEGIN BoreSight\n SensorPointing Relative\n BoresightAzimuth 90\n BoresightElevation "
      "45\nEND BoreSight\n");
  QoErr err = 0;
  Load(sn, err);
  EXPECT_EQ(err, 0u);
  EXPECT_STREQ(sn->orient.pointing->method->name, "Fixed");
  EXPECT_EQ(sn->orient.o.type, 0);
  EXPECT_EQ(sn->orient.o.sequence, 323);
  EXPECT_NEAR(sn->orient.o.azimuth, 90 * kDegSnObject, 1e-12);
  EXPECT_NEAR(sn->orient.o.elevation, -45 * kDegSnObject, 1e-12);
  EXPECT_EQ(fixed()->entryForm, 0);
  // The Fixed data must hold the converted orientation exactly, not the pair as it stood in the
  // file.
  EXPECT_EQ(fixed()->quat.q3, sn->orient.o.quat.q3);
  EXPECT_EQ(fixed()->quat.q4, sn->orient.o.quat.q4);
  // a parent that does not convert leaves the pair as read
  P().answers = false;
  // Same file as before. With the conversion refused the elevation keeps its sign, +45 in place of
  // -45.
  Load(sn, err);
  EXPECT_NEAR(sn->orient.o.elevation, 45 * kDegSnObject, 1e-12);
  P().answers = true;
  // an old-style quaternion is carried with the mounting
  File(
      "BEGIN Pointing\n SensorPointing Relative\n PointingMethod Quat\n Sequence 321\n"
      " Qx 0 Qy 0 Qz 0.38268343236508978 Qs 0.92387953251128674\nEND Pointing\n");
  Load(sn, err);
  EXPECT_EQ(sn->orient.o.type, 1);
  QoTAsQuat want;
  const QoTAsQuat read{0, 0, 0.38268343236508978, 0.92387953251128674};
  QoAsQuatMult(&read, &P().mounting, &want, err);
  EXPECT_NEAR(sn->orient.o.quat.q3, want.q3, 1e-12);
  EXPECT_NEAR(sn->orient.o.quat.q4, want.q4, 1e-12);
  // Entry form 1 goes with a quaternion, as 0 did with the az-el pair, and the file's sequence 321
  // is kept here, where SetAzEl would have changed it to 323.
  EXPECT_EQ(fixed()->entryForm, 1);
  EXPECT_EQ(fixed()->sequence, 321);
  EXPECT_NEAR(fixed()->quat.q3, want.q3, 1e-12);
  // a method this build does not have: said, and the binding kept
  pyxtest::Posts().clear();
  File("BEGIN Pointing\n BEGIN Nonesuch\n END Nonesuch\nEND Pointing\n");
  Load(sn, err);
  EXPECT_TRUE(pyxtest::Posted("Unknown Sensor Pointing Method: Nonesuch"));
  EXPECT_STREQ(sn->orient.pointing->method->name, "Fixed");
  // an old-style target pointing binds Targeted with its mode and fixed orientation
  File(
      "BEGIN Pointing\n SensorPointing Target\n SensorTargeting Fixed\n PointingMethod Quat\n"
      " Qx 0 Qy 0 Qz 0.38268343236508978 Qs 0.92387953251128674\nEND Pointing\n");
  Load(sn, err);
  ASSERT_STREQ(sn->orient.pointing->method->name, "Targeted");
  const auto* tg = static_cast<const QoTSnPtTargeted*>(sn->orient.pointing->data);
  EXPECT_EQ(tg->mode, QO_SN_TGT_FIXED);
  EXPECT_EQ(tg->fixed.entryForm, 1);
  // The file holds the same quaternion as the old-style Fixed case, so the expected product with
  // the mounting is reused.
  EXPECT_NEAR(tg->fixed.quat.q3, want.q3, 1e-12);
}

TEST_F(SnFileTest, DisplayIntervalsLoadSaveAndShiftWithTheEpoch) {
  QoTSensor* sn = MakeSensor();
  ASSERT_NE(sn->gfx, nullptr);
  QoErr err = 0;
  // The command is returned as the word itself, not as an address.
  EXPECT_EQ(ExecFirst(kSnSnObject, QO_LOCAL, "GetDisplayCmd", 0, err),
            static_cast<QoWord>(QO_DISPLAY_ALWAYS_ON));
  ExecFirst(kSnSnObject, QO_LOCAL, "SetDisplayCmd", QO_DISPLAY_ALWAYS_OFF, err);
  Save(sn);
  const std::string first = ReadAll(dir / "sn1.sn");
  EXPECT_NE(first.find("\nBEGIN DisplayIntvls\n"), std::string::npos) << first;
  EXPECT_LT(first.find("END Attributes"), first.find("BEGIN DisplayIntvls"));
  // Set to the opposite of what was saved. Without this the check after the load would hold even
  // if the block were not read.
  sn->gfx->display.displayType = QO_DISPLAY_ALWAYS_ON;
  Load(sn, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(sn->gfx->display.displayType, QO_DISPLAY_ALWAYS_OFF);
  Save(sn);
  EXPECT_EQ(ReadAll(dir / "sn1.sn"), first);

  // the display list: a deep copy in, moved with the epoch
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = 100;
  iv->stop = 200;
  QoUtListAddEntry(iv, l, err);
  ExecFirst(kSnSnObject, QO_LOCAL, "SetDisplayList", reinterpret_cast<QoWord>(l), err);
  // Deleting the list right after the call shows that the sensor does not depend on it.
  QoUtListDelete(l, err);
  // The shift is added to both ends: 100 and 200 become 50 and 150.
  double shift = -50;
  ExecFirst(kSnSnObject, QO_LOCAL, "EpochUpdate", reinterpret_cast<QoWord>(&shift), err);
  auto* got =
      reinterpret_cast<QoTList*>(ExecFirst(kSnSnObject, QO_LOCAL, "GetDisplayList", 0, err));
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->count, 1);
  EXPECT_EQ(static_cast<QoTUtInterval*>(got->entries[0])->start, 50.0);
  EXPECT_EQ(static_cast<QoTUtInterval*>(got->entries[0])->stop, 150.0);
  // The addresses are equal, so this is the sensor's own display data and not a copy; a change
  // made through it changes the sensor.
  EXPECT_EQ(reinterpret_cast<QoTDisplayIntvls*>(
                ExecFirst(kSnSnObject, QO_LOCAL, "GetDisplayData", 0, err)),
            &sn->gfx->display);

  // the display flags: the record's fifth word; off clears the animation
  const int32_t flags[5] = {1, 1, 1, 1, 0};
  P().log.clear();
  ExecFirst(kSnSnObject, QO_LOCAL, "SetDspFlgs", reinterpret_cast<QoWord>(flags), err);
  EXPECT_EQ(sn->gfx->displayFlag, 0);
  EXPECT_EQ(sn->gfx->animDisplay, 0);
  // Switching off logs the clearing once and does not ask for the display times to be recomputed.
  ASSERT_EQ(P().log.size(), 1u);
  EXPECT_EQ(P().log[0], std::string("ClearAnimGfx ") + kSnSnObject);
}

}  // namespace
