// The access test tree with the real Sensor class: its pattern types, pointing methods and
// access table registered, and a sensor sn1 on a satellite sat1.
#pragma once
#include <string>

#include "AccessTestTree.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"

namespace ivtest {

class SensorTree : public AccessTree {
 protected:
  const QoTMethod* SensorMethods(int32_t* n) override { return QoSnMethods(n); }
  void MoreMethods() override {
    QoErr e = 0;
    QoSnRegisterFamily(e);
    ASSERT_EQ(e, 0u);
    int32_t n = 0;
    const QoTMethod* m = QoSnAccessMethods(&n);
    QoUtAddClassMethods("Sensor", m, n, e);
    ASSERT_EQ(e, 0u);
    ParentMethods();
  }
  // Methods the test adds to the Satellite or the Scenario before the tree is built.
  virtual void ParentMethods() {}
  // What the test world holds before sat1 and sn1 are made.
  virtual void FillWorld() {}
  void SetUp() override {
    AccessTree::SetUp();
    FillWorld();
    sat = Make(kSatSlot, "sat1");
    path = Make((sat + "/Sensor").c_str(), "sn1");
    QoErr e;
    sn = reinterpret_cast<QoTSensor*>(QoUtGetInstData(path.c_str(), e));
  }
  void TearDown() override {
    AccessTree::TearDown();
    QoErr e;
    QoSnFreeFamily(e);
  }
  std::string sat, path;
  QoTSensor* sn = nullptr;
};

}  // namespace ivtest
