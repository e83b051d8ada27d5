// Sensor orientation conventions against scipy's Rotation, the Fixed pointing and the
// pointing-method registry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "SensorTestText.h"
#include "SnPointingTree.h"
#include "astro/bodies/QoAsAttitude.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "objects/sensors/QoSnPointing.h"
#include "support/PyxTestPosts.h"

namespace {

// Checks how a sensor's orientation is worked out and how the Fixed pointing method feeds it. The
// first tests fill an orientation in one of its entry forms, run QoSnComputeOrientation and
// compare the matrix, quaternion, axes and azimuth-elevation it leaves behind. The fixture tests
// go through the method registry: a method is found by name, paired with data, bound to the
// sensor, then saved and loaded as text. The error code e is carried from call to call within a
// test, so checks on it depend on the order of the calls.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

using snpoint::kRows;
using snpoint::OrientRow;

QoTSnOrientation Fresh(int hand, const double* mnt) {
  // Zeroing leaves type 0, the azimuth-elevation entry, with both angles 0, so a caller sets only
  // what differs. The mounting is in q1 to q4 order with the scalar last; {0, 0, 0, 1} is no
  // rotation.
  QoTSnOrientation o{};
  o.handedness = hand;
  o.o.mounting = QoTAsQuat{mnt[0], mnt[1], mnt[2], mnt[3]};
  o.o.sequence = 323;
  return o;
}

TEST(SnOrientation, MatchesTheIndependentRotationTable) {
  for (const OrientRow& r : kRows) {
    SCOPED_TRACE("kind " + std::to_string(r.kind) + " seq " + std::to_string(r.sequence) +
                 " angles " + std::to_string(r.a1 / kDeg) + " " + std::to_string(r.a2 / kDeg) +
                 " " + std::to_string(r.a3 / kDeg));
    QoTSnOrientation o = Fresh(r.handedness, r.mounting);
    QoErr e = 0;
    const double ang[3] = {r.a1, r.a2, r.a3};
    if (r.kind == 0) {
      o.o.type = 0;
      o.o.azimuth = r.a1;
      o.o.elevation = r.a2;
      o.o.sequence = r.sequence;
    } else if (r.kind == 1) {
      o.o.type = 2;
      QoAsEulerRotMtx(ang, r.sequence, o.o.matrix, e);
    } else {
      o.o.type = 3;
      QoAsEulerToMtx(nullptr, ang, r.sequence, o.o.matrix, e);
    }
    // The Euler helpers report through the same e, so a failed setup stops here and is not taken
    // for a wrong orientation.
    ASSERT_EQ(e, 0);
    QoSnComputeOrientation(&o, e);
    ASSERT_EQ(e, 0);
    // The quaternion is expanded again and held to the same table row, so the two stored forms
    // must agree with each other as well as with the reference.
    double fromQuat[9];
    QoAsQuatToMtx(&o.o.quat, fromQuat, e);
    for (int i = 0; i < 9; ++i) {
      EXPECT_NEAR(o.o.matrix[i], r.m[i], 1e-12) << i;
      EXPECT_NEAR(fromQuat[i], r.m[i], 1e-12) << i;
    }
    for (int i = 0; i < 3; ++i) {
      // The rows of the matrix are the sensor axes: elements 6 to 8 are the boresight, 0 to 2 the
      // x axis.
      EXPECT_NEAR(o.boresight[i], r.m[6 + i], 1e-12);
      EXPECT_NEAR(o.xAxis[i], r.m[i], 1e-12);
    }
    // az-el derived back from any entry describe the same boresight before the mounting
    if (r.kind != 0 && r.mounting[3] == 1.0) {
      const double az = o.o.azimuth, el = o.o.elevation;
      EXPECT_NEAR(o.boresight[0], std::cos(el) * std::cos(az), 1e-12);
      EXPECT_NEAR(o.boresight[1], std::cos(el) * std::sin(az), 1e-12);
      EXPECT_NEAR(o.boresight[2], std::sin(el), 1e-12);
    }
  }
}

TEST(SnOrientation, AzElBoresightAndHandedness) {
  const double id[4] = {0, 0, 0, 1};
  QoErr e = 0;
  QoTSnOrientation right = Fresh(1, id), left = Fresh(0, id);
  // Handedness 0 reverses the sense of azimuth, so -30 under 1 and +30 under 0 are one direction:
  // y is cos 20 * sin -30, about -0.470, for both.
  right.o.azimuth = -30 * kDeg;
  left.o.azimuth = 30 * kDeg;
  right.o.elevation = left.o.elevation = 20 * kDeg;
  QoSnComputeOrientation(&right, e);
  QoSnComputeOrientation(&left, e);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(right.boresight[i], left.boresight[i], 1e-15);
  EXPECT_NEAR(right.boresight[0], std::cos(20 * kDeg) * std::cos(-30 * kDeg), 1e-15);
  EXPECT_NEAR(right.boresight[1], std::cos(20 * kDeg) * std::sin(-30 * kDeg), 1e-15);
  // deriving back from the quaternion stores +30 again under handedness 0
  left.o.type = 1;
  // Cleared so that the angles checked below can only come from the quaternion the previous call
  // stored.
  left.o.azimuth = left.o.elevation = 0;
  QoSnComputeOrientation(&left, e);
  EXPECT_NEAR(left.o.azimuth, 30 * kDeg, 1e-12);
  EXPECT_NEAR(left.o.elevation, 20 * kDeg, 1e-12);
  QoSnComputeOrientation(nullptr, e);
  EXPECT_EQ(e, 7000);
}

class SnPointingTest : public snpoint::BareSensorTest {};

TEST_F(SnPointingTest, RegistryLookupAndReRegistration) {
  QoErr e = 0;
  // The name matches regardless of case, so this replaces the callbacks and display name of the
  // existing entry instead of adding a second one.
  QoSnAddPointingMethod("fixed", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, "Still", e);
  QoTSnPointingMethod* m = QoSnFindPointingMethod("FIXED", e);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "Fixed");  // first spelling kept
  EXPECT_STREQ(m->displayName, "Still");
  EXPECT_EQ(m->update, nullptr);
  QoSnPointingMethodFree(m, e);
  EXPECT_EQ(QoSnFindPointingMethod("Targeted", e), nullptr);
  // With a registry present, an unknown name gives 7008 and posts nothing; once the registry is
  // freed, the same lookup gives 7007 and one post.
  EXPECT_EQ(e, 7008);
  EXPECT_TRUE(pyxtest::Posts().empty());
  QoSnPointingMethodsFree(e);
  EXPECT_EQ(QoSnFindPointingMethod("Fixed", e), nullptr);
  EXPECT_EQ(e, 7007);
  EXPECT_EQ(pyxtest::FirstPosts().size(), 1u);
}

TEST_F(SnPointingTest, FixedDefaultsSetAndCompare) {
  QoErr e = 0;
  void* data = nullptr;
  QoSnPtFixedNew(nullptr, &sensor, &data, e);  // no parent: along the parent's +z
  auto* d = static_cast<QoTSnPtFixed*>(data);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->entryForm, 0);
  EXPECT_EQ(d->sequence, 323);
  // A quaternion and its negative are the same rotation, so only the size of q4 is fixed.
  EXPECT_NEAR(std::fabs(d->quat.q4), 1.0, 1e-15);
  QoTSnPointing want{QoSnFindPointingMethod("Fixed", e), d};
  // Returns 1 when the binding changed and 0 when it did not. The data is copied, so d still
  // belongs to the test and is freed at its end.
  EXPECT_EQ(QoSnSetPointingMethod(nullptr, reinterpret_cast<QoWord>(&sensor),
                                  reinterpret_cast<QoWord>(&want), e),
            1);
  ASSERT_NE(sensor.orient.pointing, nullptr);
  EXPECT_NE(sensor.orient.pointing->data, d);
  EXPECT_EQ(sensor.orient.o.type, 1);
  EXPECT_NEAR(sensor.orient.o.elevation, kPi / 2, 1e-12);
  EXPECT_NEAR(sensor.orient.boresight[2], 1.0, 1e-15);
  // equal within 1e-8: nothing changes
  QoTSnPtFixed near = *d;
  // A difference of 0.999e-8 falls just inside the tolerance.
  near.quat.q1 += 1.0e-8 * 0.999;
  want.data = &near;
  EXPECT_EQ(QoSnSetPointingMethod(nullptr, reinterpret_cast<QoWord>(&sensor),
                                  reinterpret_cast<QoWord>(&want), e),
            0);
  // a real change binds a copy and activates it
  QoTSnOrientation o = sensor.orient;
  o.o.type = 0;
  o.o.azimuth = 40 * kDeg;
  o.o.elevation = -10 * kDeg;
  // Used here only to turn 40 and -10 degrees into the quaternion that the Fixed data needs.
  QoSnComputeOrientation(&o, e);
  QoTSnPtFixed other{0, 323, o.o.quat};
  want.data = &other;
  EXPECT_EQ(QoSnSetPointingMethod(nullptr, reinterpret_cast<QoWord>(&sensor),
                                  reinterpret_cast<QoWord>(&want), e),
            1);
  EXPECT_NEAR(sensor.orient.o.azimuth, 40 * kDeg, 1e-12);
  EXPECT_NEAR(sensor.orient.o.elevation, -10 * kDeg, 1e-12);
  EXPECT_EQ(QoSnPtFixedUpdate(&sensor, 1e9, sensor.orient.pointing->data, e), 1);
  // unknown method: the binding stays
  QoTSnPointingMethod* keep = sensor.orient.pointing->method;
  // The method is looked up again by its name, so spoiling the first letter is enough to make it
  // unknown.
  want.method->name[0] = 'Q';
  EXPECT_EQ(QoSnSetPointingMethod(nullptr, reinterpret_cast<QoWord>(&sensor),
                                  reinterpret_cast<QoWord>(&want), e),
            0);
  EXPECT_EQ(e, 7008);
  EXPECT_EQ(sensor.orient.pointing->method, keep);
  QoSnPointingMethodFree(want.method, e);
  QoSnPtFixedFree(d, e);
}

TEST_F(SnPointingTest, PointingBlockRoundTripWithMounting) {
  QoErr e = 0;
  // mounted 30 degrees about x
  sensor.orient.o.mounting = QoTAsQuat{std::sin(15 * kDeg), 0, 0, std::cos(15 * kDeg)};
  QoTSnOrientation o = sensor.orient;
  o.o.type = 0;
  o.o.azimuth = 123 * kDeg;
  o.o.elevation = 33 * kDeg;
  QoSnComputeOrientation(&o, e);
  // Entry form 2 is written as Euler with its sequence, yet the attitude itself is saved as
  // quaternion components.
  QoTSnPtFixed d{2, 321, o.o.quat};
  QoTSnPointing want{QoSnFindPointingMethod("Fixed", e), &d};
  QoSnSetPointingMethod(nullptr, reinterpret_cast<QoWord>(&sensor), reinterpret_cast<QoWord>(&want),
                        e);
  QoSnPointingMethodFree(want.method, e);
  QoTSnFileCtx ctx{&sensor, nullptr, nullptr};
  FILE* f = std::tmpfile();
  QoSnSavePointing(f, &ctx, e);
  const std::string text = SensorStreamText(f);
  EXPECT_NE(text.find("\nBEGIN Pointing\n\n    BEGIN Fixed\n\n    PointingMethod          Euler\n"
                      "    Sequence                321\n    Qx                      "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n    END Fixed\n\nEND Pointing\n"), std::string::npos);
  // Freed and cleared so that what is checked after loading must have been built from the text.
  QoSnPointingFree(sensor.orient.pointing, e);
  sensor.orient.pointing = nullptr;
  std::rewind(f);
  char buf[32];
  // The reader starts after the block's header, so BEGIN and Pointing are consumed first.
  ASSERT_EQ(std::fscanf(f, "%31s %31s", buf, buf), 2);
  QoSnLoadPointing(f, &ctx, e);
  EXPECT_EQ(e, 0);
  std::fclose(f);
  ASSERT_NE(sensor.orient.pointing, nullptr);
  auto* back = static_cast<QoTSnPtFixed*>(sensor.orient.pointing->data);
  EXPECT_EQ(back->entryForm, 2);
  EXPECT_EQ(back->sequence, 321);
  // Looser than the in-memory checks because the values have passed through decimal text.
  EXPECT_NEAR(back->quat.q1, d.quat.q1, 1e-11);
  EXPECT_NEAR(back->quat.q2, d.quat.q2, 1e-11);
  EXPECT_NEAR(back->quat.q3, d.quat.q3, 1e-11);
  EXPECT_NEAR(back->quat.q4, d.quat.q4, 1e-11);
  // The last term would wrap an azimuth above 180 degrees, 200 becoming -160; for 123 the
  // comparison is 0 and nothing is subtracted.
  EXPECT_NEAR(sensor.orient.o.azimuth, 123 * kDeg - 2 * kPi * (123 > 180), 1e-10);
  EXPECT_NEAR(sensor.orient.o.elevation, 33 * kDeg, 1e-10);

  // BoreSight ends the same reader; an unknown method is reported by name
  f = std::tmpfile();
  std::fputs("    BEGIN Wobble\n    END Wobble\nEND BoreSight\n", f);
  std::rewind(f);
  QoSnLoadPointing(f, &ctx, e);
  EXPECT_EQ(e, 7008);
  EXPECT_TRUE(pyxtest::Posted("Unknown Sensor Pointing Method: Wobble"));
  // The failed load leaves the earlier binding in place.
  EXPECT_STREQ(sensor.orient.pointing->method->name, "Fixed");
  std::fclose(f);
}

}  // namespace
