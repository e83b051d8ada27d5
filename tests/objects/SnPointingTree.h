// What the sensor pointing tests share: the reference orientations (QoSnOrientReference.inc)
// and a bare sensor, right-handed, mounted straight and turned in the 323 sequence, with the
// Fixed pointing method and those a test registers besides.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnPointing.h"
#include "support/PyxTestPosts.h"

namespace snpoint {

// A reference orientation: its kind (0 az-el, 1 Euler, 2 yaw-pitch-roll), sequence,
// handedness, three angles, mounting quaternion and matrix.
struct OrientRow {
  int kind, sequence, handedness;
  double a1, a2, a3;
  double mounting[4];
  double m[9];
};

inline const OrientRow kRows[] = {
#include "QoSnOrientReference.inc"
};

class BareSensorTest : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoErr e;
    QoSnPointingMethodsFree(e);
    QoSnRegisterFixed(e);
    for (Register add : methods_) add(e);
    sensor.orient.handedness = 1;
    sensor.orient.o.mounting = QoTAsQuat{0, 0, 0, 1};
    sensor.orient.o.sequence = 323;
  }
  void TearDown() override {
    QoErr e;
    QoSnPointingFree(sensor.orient.pointing, e);
    QoSnPointingMethodsFree(e);
    PostsTest::TearDown();
  }
  using Register = void (*)(QoErr&);
  BareSensorTest() = default;
  // A sensor whose fixture registers more pointing methods after the Fixed one.
  explicit BareSensorTest(std::initializer_list<Register> methods) : methods_(methods) {}

  QoTSensor sensor{};

 private:
  std::vector<Register> methods_;
};

}  // namespace snpoint
