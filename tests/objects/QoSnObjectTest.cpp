// The Sensor class on a stand-in parent: the record NEW makes, the parent's answers it takes,
// the body quaternions, the az-el setter and REFNOTIFY.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnPointing.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestTree.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr const char* kSat = "/Application/PYX/Scenario/s1/Satellite/sat1";
constexpr const char* kSn = "/Application/PYX/Scenario/s1/Satellite/sat1/Sensor/sn1";

struct Parent {
  bool answers = true;
  int32_t handedness = 0;
  QoTAsQuat mounting{0, 0, std::sin(kPi / 8), std::cos(kPi / 8)};  // 45 degrees about z
  double defPointing[2] = {30 * kDeg, -60 * kDeg};
  QoTAsQuat cbf{std::sin(0.1), 0, 0, std::cos(0.1)};
  std::vector<std::string> log;
};
Parent& P() {
  static Parent p;
  return p;
}

QoWord Dummy(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t w;
  return err = 0, reinterpret_cast<QoWord>(&w);
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
// A record of its own, so that the parent's data names the parent alone.
QoWord SatNew(const char*, QoWord, QoWord, QoErr& err) { return reinterpret_cast<QoWord>(QoMMemNew<int32_t>(err)); }
QoWord SatUnload(const char*, QoWord data, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}
QoWord Refuse(QoErr& err) { return err = QO_ERR_NO_HANDLER, 0; }
QoWord Hand(const char*, QoWord, QoWord, QoErr& err) {
  return P().answers ? (err = 0, reinterpret_cast<QoWord>(&P().handedness)) : Refuse(err);
}
QoWord Mount(const char*, QoWord, QoWord, QoErr& err) {
  return P().answers ? (err = 0, reinterpret_cast<QoWord>(&P().mounting)) : Refuse(err);
}
QoWord DefPointing(const char*, QoWord, QoWord, QoErr& err) {
  return P().answers ? (err = 0, reinterpret_cast<QoWord>(P().defPointing)) : Refuse(err);
}
QoWord Cbf(const char*, QoWord, QoWord, QoErr& err) {
  return P().answers ? (err = 0, reinterpret_cast<QoWord>(&P().cbf)) : Refuse(err);
}
QoWord Color(const char*, QoWord, QoWord, QoErr& err) { return P().answers ? (err = 0, 7) : Refuse(err); }
QoWord Line(const char*, QoWord, QoWord, QoErr& err) { return P().answers ? (err = 0, 3) : Refuse(err); }
QoWord Static(const char*, QoWord, QoWord, QoErr& err) { return P().answers ? (err = 0, 1) : Refuse(err); }
QoWord Log(const char* path, const char* what) {
  P().log.push_back(std::string(what) + " " + path);
  return 0;
}
QoWord ClearAnim(const char* p, QoWord, QoWord, QoErr& err) { return err = 0, Log(p, "ClearAnimGfx"); }
QoWord Recalc(const char* p, QoWord, QoWord, QoErr& err) { return err = 0, Log(p, "RecalcDisplayTm"); }
QoWord Cone5(const char* p, QoWord, QoWord, QoErr& err) { return err = 0, Log(p, "ConicalREFNOTIFY"), 4; }

class SnObjectTest : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    P() = Parent{};
    QoErr err;
    QoUtObjectInit(err);
    static const QoTMethod plain[] = {{"NEW", Dummy, 0}, {"UNLOAD", Zero, 0}};
    QoUtDefineClass("Application", plain, 2, err);
    QoUtDefineClass("Scenario", plain, 2, err);
    static const QoTMethod sat[] = {{"NEW", SatNew, 0},         {"UNLOAD", SatUnload, 0},
                                    {"SensorHandedness", Hand, 0}, {"LocalOffset", Mount, 0},
                                    {"SensorDefPointing", DefPointing, 0}, {"CBFToBodyQuat", Cbf, 0},
                                    {"Color", Color, 0},        {"Line", Line, 0},
                                    {"PosIsStatic", Static, 0}};
    QoUtDefineClass("Satellite", sat, sizeof sat / sizeof sat[0], err);
    int32_t n = 0;
    const QoTMethod* m = QoSnMethods(&n);
    QoUtDefineClass("Sensor", m, n, err);
    static const QoTMethod extra[] = {{"ClearAnimGfx", ClearAnim, 0}, {"RecalcDisplayTm", Recalc, 0}};
    QoUtAddClassMethods("Sensor", extra, 2, err);
    ASSERT_EQ(err, 0u);
    pyxtest::BuildClassChain({{"Application"}, {"Scenario"}, {"Satellite"}, {"Sensor"}});
    QoSnRegisterFamily(err);
    ASSERT_EQ(err, 0u);
    QoUtCreateInst("/Application", "PYX", err);
    QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
    QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite", "sat1", err);
    ASSERT_EQ(err, 0u);
  }
  void TearDown() override {
    QoErr err;
    QoUtObjectShutdown(err);
    QoSnFreeFamily(err);
    QoSnResetPrefs();
    PostsTest::TearDown();
  }
  QoTSensor* MakeSensor() {
    QoErr err;
    QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite/sat1/Sensor", "sn1", err);
    EXPECT_EQ(err, 0u);
    return reinterpret_cast<QoTSensor*>(QoUtGetInstData(kSn, err));
  }
};

TEST_F(SnObjectTest, NewSensorTakesDefaultsAndItsParentsAnswers) {
  QoTSensor* sn = MakeSensor();
  ASSERT_NE(sn, nullptr);
  EXPECT_STREQ(sn->pattern->type->name, "Conical");
  auto* conic = static_cast<QoTSnConic*>(sn->pattern->data);
  EXPECT_DOUBLE_EQ(conic->outer, kPi / 2);
  ASSERT_NE(sn->outlines, nullptr);
  EXPECT_EQ(sn->outlines->count, 1);
  EXPECT_STREQ(sn->orient.pointing->method->name, "Fixed");
  EXPECT_EQ(sn->display.numPatterns, 1);
  EXPECT_EQ(sn->display.maxAlt, 300000.0);
  EXPECT_EQ(sn->display.spaceLength, 5e7);
  EXPECT_EQ(sn->display.parentStatic, 1);
  EXPECT_EQ(sn->optics.focalLength, 100.0);
  EXPECT_EQ(sn->optics.detectorPitch, 0.001);
  EXPECT_EQ(sn->attr.lineWidth, 1.0);
  EXPECT_EQ(sn->attr.color, 7);
  EXPECT_EQ(sn->attr.lineStyle, 3);
  EXPECT_EQ(sn->orient.handedness, 0);
  EXPECT_DOUBLE_EQ(sn->orient.o.mounting.q3, std::sin(kPi / 8));
  // the parent's default pointing, derived back through handedness 0
  EXPECT_NEAR(sn->orient.o.azimuth, 30 * kDeg, 1e-12);
  EXPECT_NEAR(sn->orient.o.elevation, -60 * kDeg, 1e-12);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sn->orient.direction[i], sn->orient.boresight[i]);
  // focal constant = pitch / focal length, 0 without a focal length
  QoErr err;
  EXPECT_DOUBLE_EQ(*reinterpret_cast<double*>(ExecFirst(kSn, QO_LOCAL, "FocalConstant", 0, err)), 1e-5);
  sn->optics.focalLength = 0;
  EXPECT_EQ(*reinterpret_cast<double*>(ExecFirst(kSn, QO_LOCAL, "FocalConstant", 0, err)), 0.0);
  EXPECT_DOUBLE_EQ(*reinterpret_cast<double*>(ExecFirst(kSn, QO_LOCAL, "GetHalfAngle", 0, err)), kPi / 2);
  const char* const* sfx = reinterpret_cast<const char* const*>(ExecFirst(kSn, QO_LOCAL, "FILELOADSUFFIXES", 0, err));
  EXPECT_STREQ(sfx[0], ".sn");
  EXPECT_EQ(sfx[1], nullptr);
}

TEST_F(SnObjectTest, SilentParentGivesHandednessOneIdentityMountAndZenith) {
  P().answers = false;
  QoTSensor* sn = MakeSensor();
  ASSERT_NE(sn, nullptr);
  EXPECT_EQ(sn->orient.handedness, 1);
  EXPECT_EQ(sn->orient.o.mounting.q4, 1.0);
  EXPECT_NEAR(sn->orient.o.elevation, kPi / 2, 1e-12);
  EXPECT_NEAR(sn->orient.boresight[2], 1.0, 1e-15);
  EXPECT_EQ(sn->display.parentStatic, 0);
  // without the parent's attitude: identity and the parent's error
  QoErr err = 0;
  const double t = 100;
  auto* q = reinterpret_cast<const QoTAsQuat*>(ExecFirst(kSn, QO_LOCAL, "CBFToBodyQuat", reinterpret_cast<QoWord>(&t), err));
  EXPECT_NE(err, 0u);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->q4, 1.0);
  EXPECT_EQ(q->q1, 0.0);
}

TEST_F(SnObjectTest, BodyQuaternionIsSensorTimesParent) {
  QoTSensor* sn = MakeSensor();
  QoErr err = 0;
  const double t = 100;
  auto* q = reinterpret_cast<const QoTAsQuat*>(ExecFirst(kSn, QO_LOCAL, "CBFToBodyQuat", reinterpret_cast<QoWord>(&t), err));
  ASSERT_EQ(err, 0u);
  QoTAsQuat want;
  QoAsQuatMult(&sn->orient.o.quat, &P().cbf, &want, err);
  EXPECT_NEAR(q->q1, want.q1, 1e-15);
  EXPECT_NEAR(q->q3, want.q3, 1e-15);
  EXPECT_NEAR(q->q4, want.q4, 1e-15);
}

TEST_F(SnObjectTest, SetAzElKeepsOnlyTheFourAzElSequencesAndUpdatesFixed) {
  QoTSensor* sn = MakeSensor();
  const struct { int32_t before, after; } cases[] = {{121, 323}, {213, 213}, {123, 123}, {321, 323}, {313, 313}};
  for (auto c : cases) {
    sn->orient.o.sequence = c.before;
    const double ae[2] = {40 * kDeg, 20 * kDeg};
    QoErr err = 0;
    ExecFirst(kSn, QO_LOCAL, "SetAzEl", reinterpret_cast<QoWord>(ae), err);
    EXPECT_EQ(sn->orient.o.sequence, c.after) << c.before;
    EXPECT_EQ(sn->orient.o.type, 0);
    auto* f = static_cast<const QoTSnPtFixed*>(sn->orient.pointing->data);
    EXPECT_EQ(f->entryForm, 0);
    EXPECT_EQ(f->sequence, c.after);
    EXPECT_EQ(f->quat.q1, sn->orient.o.quat.q1);
  }
  QoErr err = 0;
  auto* got = reinterpret_cast<double*>(ExecFirst(kSn, QO_LOCAL, "GetAzEl", 0, err));
  ASSERT_NE(got, nullptr);
  EXPECT_DOUBLE_EQ(got[0], 40 * kDeg);
  QoMMemFree(got, err);
}

TEST_F(SnObjectTest, RefNotifyFromParentClearsAnimationAndForwardsToTheParts) {
  QoTSensor* sn = MakeSensor();
  (void)sn;
  static const QoTMethod part[] = {{"ConicalREFNOTIFY", Cone5, 0}};
  QoErr err;
  QoUtAddClassMethods("Sensor", part, 1, err);
  QoTRefNotify rn{QO_REF_DATA, 0, QoUtGetInstData(kSat, err)};
  ExecFirst(kSn, QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&rn), err);
  const std::vector<std::string> want = {std::string("ConicalREFNOTIFY ") + kSn,
                                         std::string("ClearAnimGfx ") + kSn,
                                         std::string("RecalcDisplayTm ") + kSn};
  EXPECT_EQ(P().log, want);
  // from an unrelated object only the display times
  P().log.clear();
  QoTRefNotify other{QO_REF_DATA, 0, QoUtGetInstData("/Application/PYX/Scenario/s1", err)};
  ExecFirst(kSn, QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&other), err);
  EXPECT_EQ(P().log.size(), 2u);
  EXPECT_EQ(P().log.back(), std::string("RecalcDisplayTm ") + kSn);
  // the unloaded track target switches tracking off
  P().log.clear();
  sn->display.trackAtAlt = 1;
  sn->display.trackPath = QoDbNewText("Satellite/sat2", err);
  sn->display.trackData = QoUtGetInstData("/Application/PYX/Scenario/s1", err);
  QoTRefNotify gone{QO_REF_UNLOAD, 0, sn->display.trackData};
  ExecFirst(kSn, QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&gone), err);
  EXPECT_EQ(sn->display.trackAtAlt, 0);
  EXPECT_EQ(sn->display.trackPath, nullptr);
  EXPECT_EQ(sn->display.trackData, 0u);
}

}  // namespace
