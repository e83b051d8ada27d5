// A sensor record of its own, with no object, for the tests of one pattern type: the pattern
// types registered afresh by `Register`, and the sensor's pattern and outlines freed after.
#pragma once
#include <gtest/gtest.h>

#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnTypes.h"
#include "support/PyxTestPosts.h"

namespace sntest {

template <void (*Register)(QoErr&)>
class PatternSensor : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoErr e = 0;
    QoSnPatternTypesFree(e);
    QoSnResetPrefs();
    Register(e);
    ASSERT_EQ(e, 0u);
  }
  void TearDown() override {
    Drop();
    QoErr e;
    QoSnPatternTypesFree(e);
    PostsTest::TearDown();
  }
  // The sensor without a pattern or outlines.
  void Drop() {
    QoErr e;
    QoSnPatternFree(sensor.pattern, e);
    sensor.pattern = nullptr;
    if (sensor.outlines) QoUtListDelete(sensor.outlines, e);
    sensor.outlines = nullptr;
  }
  // A new pattern of the named type with its defaults, in place of the sensor's pattern.
  void* Use(const char* type) {
    QoErr e = 0;
    QoSnPatternFree(sensor.pattern, e);
    sensor.pattern = QoMMemNew<QoTSnPattern>(e);
    sensor.pattern->type = QoSnFindPatternType(type, e);
    EXPECT_NE(sensor.pattern->type, nullptr) << type;
    if (sensor.pattern->type)
      sensor.pattern->type->newData(nullptr, &sensor, &sensor.pattern->data, e);
    return sensor.pattern->data;
  }
  QoTSensor sensor{};
};

}  // namespace sntest
