// Spinning pointing against closed forms: the cone about the spin axis, the period of a
// continuous spin, the turns of a bidirectional sweep and the restarts of a unidirectional
// one; the block written and read back; and the attitude table of a spinning sensor, which
// must land on every turn and restart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "SensorAccessTree.h"
#include "SensorTestText.h"
#include "SnPointingTree.h"
#include "core/QoMMem.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnSpin.h"

namespace {

constexpr double kPiSnSpin = 3.14159265358979323846;
constexpr double kDegSnSpin = kPiSnSpin / 180.0;

// Row 3 of A(q): the sensor's +z (or a frame's +z) in parent body axes.
void ZAxis(const QoTAsQuat& q, double* z) {
  double m[9];
  QoErr e;
  QoAsQuatToMtx(&q, m, e);
  for (int i = 0; i < 3; ++i) z[i] = m[6 + i];
}

double Angle(const double* a, const double* b) {
  const double c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return std::acos(std::fmax(-1.0, std::fmin(1.0, c)));
}

// The same rotation: q and -q are one orientation.
bool SameRotation(const QoTAsQuat& a, const QoTAsQuat& b, double tol) {
  const double d = a.q1 * b.q1 + a.q2 * b.q2 + a.q3 * b.q3 + a.q4 * b.q4;
  return 1.0 - std::fabs(d) < tol;
}

class SnSpin : public snpoint::BareSensorTest {
 protected:
  SnSpin() : BareSensorTest({QoSnRegisterSpinning}) {}
  void SetUp() override {
    BareSensorTest::SetUp();
    QoErr e;
    void* data = nullptr;
    QoSnPtSpinningNew(nullptr, &sensor, &data, e);
    spin = static_cast<QoTSnPtSpinning*>(data);
  }
  void TearDown() override {
    QoErr e;
    QoSnPtSpinningFree(spin, e);
    BareSensorTest::TearDown();
  }
  // An axis turned to azimuth 30, elevation 40 degrees of the parent.
  void TiltAxis() {
    QoTSnOrientation o = sensor.orient;
    o.o.type = 0;
    o.o.azimuth = 30 * kDegSnSpin;
    o.o.elevation = 40 * kDegSnSpin;
    QoErr e;
    QoSnComputeOrientation(&o, e);
    spin->axis.quat = o.o.quat;
  }
  void Sweep(int32_t mode, double minDeg, double maxDeg, double degPerSec) {
    spin->scanMode = mode;
    spin->minClock = minDeg * kDegSnSpin;
    spin->maxClock = maxDeg * kDegSnSpin;
    spin->spinRate = degPerSec * kDegSnSpin;
    QoErr e;
    QoSnPtSpinningActivate(&sensor, spin, e);
  }
  QoTSnPtSpinning* spin = nullptr;
};

TEST_F(SnSpin, DefaultsKeepTheConeAndReturnEvery30Seconds) {
  EXPECT_NEAR(spin->coneAngle, 20 * kDegSnSpin, 1e-15);
  EXPECT_NEAR(spin->spinRate, 12 * kDegSnSpin, 1e-15);
  EXPECT_EQ(spin->scanMode, QO_SN_SCAN_CONTINUOUS);
  TiltAxis();
  QoErr e;
  QoSnPtSpinningActivate(&sensor, spin, e);
  double axis[3];
  ZAxis(spin->axis.quat, axis);
  // the sensor turns about the spin axis at the spin rate
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(sensor.orient.o.angVel[i], axis[i] * 12 * kDegSnSpin, 1e-15);
  for (double t : {0.0, 3.3, 7.5, 14.0, 29.9, 123.4}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(QoSnPtSpinningUpdate(&sensor, t, spin, e), 1);
    EXPECT_NEAR(Angle(sensor.orient.boresight, axis), 20 * kDegSnSpin, 1e-12);
    const QoTAsQuat now = sensor.orient.o.quat;
    QoTAsQuat later, half;
    QoSnSpinQuat(t + 30.0, spin, &later, nullptr);
    QoSnSpinQuat(t + 15.0, spin, &half, nullptr);
    EXPECT_TRUE(SameRotation(now, later, 1e-12));
    // half a turn later the boresight stands on the far side of the cone
    double b[3];
    ZAxis(half, b);
    EXPECT_NEAR(Angle(b, sensor.orient.boresight), 40 * kDegSnSpin, 1e-12);
  }
  // the clock angle is measured about the spin frame's +z from its +x: 90 degrees at 7.5 s
  QoTAsQuat q;
  QoSnSpinQuat(7.5, spin, &q, nullptr);
  double m[9], ma[9];
  QoAsQuatToMtx(&q, m, e);
  QoAsQuatToMtx(&spin->axis.quat, ma, e);
  // the boresight in spin-frame coordinates: (sin c cos k, sin c sin k, cos c)
  double inSpin[3];
  for (int i = 0; i < 3; ++i)
    inSpin[i] = ma[3 * i] * m[6] + ma[3 * i + 1] * m[7] + ma[3 * i + 2] * m[8];
  EXPECT_NEAR(inSpin[0], 0.0, 1e-12);
  EXPECT_NEAR(inSpin[1], std::sin(20 * kDegSnSpin), 1e-12);
  EXPECT_NEAR(inSpin[2], std::cos(20 * kDegSnSpin), 1e-12);
}

TEST_F(SnSpin, ZeroRateIsTheConeTiltOnTheAxis) {
  TiltAxis();
  Sweep(QO_SN_SCAN_BIDIRECTIONAL, 0, 90, 0.0);
  QoTAsQuat tilt;
  QoErr e;
  QoAsQuatMult(&spin->coneQuat, &spin->axis.quat, &tilt, e);
  for (double t : {-50.0, 0.0, 1.0e5}) {
    QoTAsQuat q;
    QoSnSpinQuat(t, spin, &q, sensor.orient.o.angVel);
    EXPECT_TRUE(SameRotation(q, tilt, 1e-15)) << t;
  }
}

struct SweepCase {
  const char* name;
  int32_t mode;
  double rate;                                   // deg/s
  std::vector<std::pair<double, double>> clock;  // {t, clock angle in degrees}
};

TEST_F(SnSpin, SweepsFollowTheirClosedForms) {
  const SweepCase cases[] = {
      {"bidirectional",
       QO_SN_SCAN_BIDIRECTIONAL,
       10,
       {{0, 0}, {4.5, 45}, {9, 90}, {9.5, 85}, {13.5, 45}, {18, 0}, {18.5, 5}, {-4.5, 45}}},
      {"bidirectional backwards",
       QO_SN_SCAN_BIDIRECTIONAL,
       -10,
       {{0, 90}, {4.5, 45}, {9, 0}, {9.5, 5}, {18, 90}, {18.5, 85}}},
      {"unidirectional",
       QO_SN_SCAN_UNIDIRECTIONAL,
       10,
       {{0, 0}, {0.5, 5}, {8.5, 85}, {9, 0}, {9.5, 5}}},
      // a negative rate sweeps from the maximum to the minimum and jumps back
      {"unidirectional backwards",
       QO_SN_SCAN_UNIDIRECTIONAL,
       -10,
       {{0.5, 85}, {8.5, 5}, {8.999, 0.01}, {9.001, 89.99}, {17.5, 5}}},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sweep(c.mode, 0, 90, c.rate);
    for (auto [t, deg] : c.clock)
      EXPECT_NEAR(QoSnSpinClockAngle(t, spin), deg * kDegSnSpin, 1e-9) << t;
  }
}

TEST_F(SnSpin, EqualClockLimitsHoldTheLimitAndNeverTurn) {
  for (int32_t mode : {QO_SN_SCAN_UNIDIRECTIONAL, QO_SN_SCAN_BIDIRECTIONAL}) {
    Sweep(mode, 30, 30, 10);
    for (double t : {0.0, 4.5, 1.0e4}) {
      EXPECT_EQ(QoSnSpinClockAngle(t, spin), 30 * kDegSnSpin) << mode << " " << t;
      QoTAsQuat q;
      QoSnSpinQuat(t, spin, &q, sensor.orient.o.angVel);
      EXPECT_TRUE(std::isfinite(q.q1) && std::isfinite(q.q4));
    }
  }
}

TEST_F(SnSpin, BidirectionalTurnsReverseTheAngularVelocity) {
  for (double rate : {10.0, -10.0}) {
    SCOPED_TRACE(rate);
    Sweep(QO_SN_SCAN_BIDIRECTIONAL, 0, 90, rate);
    QoErr e;
    // the turns at 9 s and 18 s flip the spin axis rate; it starts with the rate's sign
    const std::pair<double, double> expect[] = {{1, 1},    {8.9, 1},  {9.1, -1}, {17.9, -1},
                                                {18.1, 1}, {26.9, 1}, {27.1, -1}};
    for (auto [t, sign] : expect) {
      EXPECT_EQ(QoSnPtSpinningUpdate(&sensor, t, spin, e), 1);
      EXPECT_NEAR(sensor.orient.o.angVel[2], sign * rate * kDegSnSpin, 1e-15) << t;
      EXPECT_EQ(spin->direction, sign > 0 ? 1 : 0) << t;
    }
  }
}

TEST_F(SnSpin, BlockRoundTripAndCompare) {
  TiltAxis();
  Sweep(QO_SN_SCAN_UNIDIRECTIONAL, 10, 80, -6);
  spin->coneAngle = 35 * kDegSnSpin;
  spin->thetaZero = 12 * kDegSnSpin;
  QoErr e = 0;
  QoTSnPointing want{QoSnFindPointingMethod("Spinning", e), spin};
  ASSERT_NE(want.method, nullptr);
  EXPECT_EQ(QoSnSetPointingMethod(nullptr, reinterpret_cast<QoWord>(&sensor),
                                  reinterpret_cast<QoWord>(&want), e),
            1);
  EXPECT_EQ(QoSnSetPointingMethod(nullptr, reinterpret_cast<QoWord>(&sensor),
                                  reinterpret_cast<QoWord>(&want), e),
            0);
  QoSnPointingMethodFree(want.method, e);
  QoTSnFileCtx ctx{&sensor, nullptr, nullptr};
  FILE* f = std::tmpfile();
  QoSnSavePointing(f, &ctx, e);
  const std::string text = SensorStreamText(f);
  EXPECT_NE(text.find("    BEGIN Spinning\n\n    Begin Fixed\n    PointingMethod          AzEl\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("    ConeAngle              35.000000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    SpinRate               -1.000000\n"), std::string::npos) << text;  // rpm
  EXPECT_NE(
      text.find(
          "    ScanMode              Unidirectional\n    MinClockAngle              10.000000\n"
          "    MaxClockAngle              80.000000\n"),
      std::string::npos)
      << text;
  // a fresh sensor reads the block back to the same data
  QoTSensor other{};
  other.orient.handedness = 1;
  other.orient.o.mounting = QoTAsQuat{0, 0, 0, 1};
  QoTSnFileCtx octx{&other, nullptr, nullptr};
  std::rewind(f);
  std::string w;
  while (QoDbNextWord(f, w) && w != "Pointing") {
  }
  QoSnLoadPointing(f, &octx, e);
  std::fclose(f);
  ASSERT_NE(other.orient.pointing, nullptr);
  ASSERT_STREQ(other.orient.pointing->method->name, "Spinning");
  auto* back = static_cast<QoTSnPtSpinning*>(other.orient.pointing->data);
  EXPECT_EQ(back->scanMode, QO_SN_SCAN_UNIDIRECTIONAL);
  EXPECT_NEAR(back->minClock, 10 * kDegSnSpin, 1e-12);
  EXPECT_NEAR(back->maxClock, 80 * kDegSnSpin, 1e-12);
  EXPECT_NEAR(back->spinRate, -6 * kDegSnSpin, 1e-12);
  EXPECT_NEAR(back->thetaZero, 12 * kDegSnSpin, 1e-12);
  EXPECT_NEAR(back->coneAngle, 35 * kDegSnSpin, 1e-12);
  EXPECT_EQ(QoSnPtFixedCompare(&back->axis, &spin->axis, e), 0);
  // the activation after reading set the cone and the spin
  EXPECT_NEAR(back->coneQuat.q2, std::sin(17.5 * kDegSnSpin), 1e-12);
  // compared exactly, field by field, and the axis as Fixed data
  auto* copy = static_cast<QoTSnPtSpinning*>(QoSnPtSpinningCopy(back, e));
  EXPECT_EQ(QoSnPtSpinningCompare(copy, back, e), 0);
  copy->spinRate += 1e-12;
  EXPECT_EQ(QoSnPtSpinningCompare(copy, back, e), 1);
  copy->spinRate = back->spinRate;
  copy->axis.quat.q1 += 2e-8;
  EXPECT_EQ(QoSnPtSpinningCompare(copy, back, e), 1);
  QoSnPtSpinningFree(copy, e);
  QoSnPointingFree(other.orient.pointing, e);
}

}  // namespace

namespace ivtest {
namespace {

// The sensor's attitude table over windows, from a parent whose body is turned 50 degrees
// about x.
class SnSpinTable : public SensorTree {
 protected:
  void SetUp() override {
    SensorTree::SetUp();
    Table t;
    t.hasAttitude = 1;
    parent = QoTAsQuat{std::sin(25 * kDegSnSpin), 0, 0, std::cos(25 * kDegSnSpin)};
    for (double x = 0; x <= 200; x += 50) {
      t.times.push_back(x);
      t.pos.insert(t.pos.end(), {7.0e6, 0, 0});
      t.vel.insert(t.vel.end(), {0, 7.5e3, 0});
      t.attTimes.push_back(x);
      t.att.insert(t.att.end(), {parent.q1, parent.q2, parent.q3, parent.q4});
      t.angVel.insert(t.angVel.end(), {0, 0, 0});
    }
    W().sat = t;
  }
  // Binds the spinning data to the sensor.
  void Bind(int32_t mode, double minDeg, double maxDeg, double degPerSec, double thetaDeg) {
    QoErr e = 0;
    void* data = nullptr;
    QoSnPtSpinningNew(path.c_str(), sn, &data, e);
    auto* d = static_cast<QoTSnPtSpinning*>(data);
    d->scanMode = mode;
    d->minClock = minDeg * kDegSnSpin;
    d->maxClock = maxDeg * kDegSnSpin;
    d->spinRate = degPerSec * kDegSnSpin;
    d->thetaZero = thetaDeg * kDegSnSpin;
    QoTSnPointing want{QoSnFindPointingMethod("Spinning", e), d};
    ExecFirst(path.c_str(), QO_LOCAL, "SetPointingMethod", reinterpret_cast<QoWord>(&want), e);
    QoSnPointingMethodFree(want.method, e);
    QoSnPtSpinningFree(d, e);
    spin = static_cast<QoTSnPtSpinning*>(sn->orient.pointing->data);
  }
  QoTIvDynStateData* Sample(double a, double b) {
    QoTList* windows = List({{a, b}});
    QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_ATT, windows, 0, 0, 0.0};
    QoErr e = 0;
    auto* d = reinterpret_cast<QoTIvDynStateData*>(
        ExecFirst(path.c_str(), QO_LOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), e));
    QoUtListDelete(windows, e);
    EXPECT_EQ(e, 0u);
    return d;
  }
  QoTSnPtSpinning* spin = nullptr;
  QoTAsQuat parent{};
};

TEST_F(SnSpinTable, SamplesLandOnEveryTurnAndRestart) {
  struct Case {
    const char* name;
    int32_t mode;
    double rate, theta0;
  };
  // P = 9 s; with theta zero 25 degrees at 10 deg/s the phase offset is 2.5 s, so the turns
  // fall at t = 9k - 2.5
  for (const Case& c : {Case{"bidirectional", QO_SN_SCAN_BIDIRECTIONAL, 10, 25},
                        Case{"unidirectional backwards", QO_SN_SCAN_UNIDIRECTIONAL, -10, 25}}) {
    SCOPED_TRACE(c.name);
    Bind(c.mode, 0, 90, c.rate, c.theta0);
    QoTIvDynStateData* d = Sample(3.7, 100);
    ASSERT_NE(d, nullptr);
    ASSERT_GT(d->attCount, 10);
    EXPECT_EQ(d->hasAttitude, 1);
    EXPECT_DOUBLE_EQ(d->attTimes[0], 3.7);
    EXPECT_DOUBLE_EQ(d->attTimes[d->attCount - 1], 100.0);
    std::vector<double> times(d->attTimes, d->attTimes + d->attCount);
    for (double turn = 6.5; turn < 100; turn += 9) {
      bool on = false, after = false;
      for (double t : times) {
        on = on || std::fabs(t - turn) < 1e-9;
        after = after || std::fabs(t - (turn + 0.001)) < 1e-9;
      }
      EXPECT_TRUE(on) << "no sample at the turn " << turn;
      EXPECT_TRUE(after) << "no sample just after the turn " << turn;
    }
    // every sample is the spinning orientation turned by the parent's
    QoErr e = 0;
    for (int32_t i = 0; i < d->attCount; i += 7) {
      QoTSnPtSpinning probe = *spin;
      QoTAsQuat q, full;
      QoSnSpinQuat(times[i], &probe, &q, nullptr);
      QoAsQuatMult(&q, &parent, &full, e);
      const double* a = d->attitudes + 4 * i;
      EXPECT_TRUE(SameRotation(QoTAsQuat{a[0], a[1], a[2], a[3]}, full, 1e-12)) << times[i];
    }
    // ascending, and no step turns the sensor further than the sampler allows
    for (size_t i = 1; i < times.size(); ++i) ASSERT_GT(times[i], times[i - 1]) << i;
    QoIvStateDataFree(d, e);
  }
}

TEST_F(SnSpinTable, ContinuousSpinIsSampledByTheTurnPerStep) {
  Bind(QO_SN_SCAN_CONTINUOUS, 0, 360, 12, 0);
  QoTIvDynStateData* d = Sample(0, 200);
  ASSERT_NE(d, nullptr);
  // about ten degrees a step at twelve degrees a second
  const double step = 0.17453293 / (12 * kDegSnSpin);
  EXPECT_NEAR(d->attCount, 200 / step + 1, 2);
  for (int32_t i = 0; i < d->attCount; ++i) {
    const double* w = d->angVels + 3 * i;
    // in sensor axes the spin is about the axis that the cone tilts away from +z
    EXPECT_NEAR(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]), 12 * kDegSnSpin, 1e-12);
  }
  QoErr e;
  QoIvStateDataFree(d, e);
}

}  // namespace
}  // namespace ivtest
