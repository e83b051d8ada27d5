// The access test tree with the real Sensor class: its pattern types, pointing methods and
// access table registered, and a sensor sn1 on a satellite sat1.
#pragma once
#include <cmath>
#include <string>

#include "AccessTestTree.h"
#include "astro/bodies/QoAsQuat.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"

namespace ivtest {

// A satellite on an equatorial circle 500 km above the Earth, once round in 5700 s: its body
// axes at t, x along the track and z at nadir, and its answer to CBFToBodyQuat.
constexpr double kNadirRho = 6378137.0 + 500000.0;
constexpr double kNadirOmega = 2 * 3.14159265358979323846 / 5700.0;
inline QoTAsQuat NadirBodyAt(double t) {
  const double c = std::cos(kNadirOmega * t), s = std::sin(kNadirOmega * t);
  const double m[9] = {-s, c, 0, 0, 0, -1, -c, -s, 0};
  QoTAsQuat q;
  QoErr e;
  QoAsMtxToQuat(m, &q, e);
  return q;
}
inline QoWord NadirBodyQuat(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  static QoTAsQuat q;
  q = NadirBodyAt(*reinterpret_cast<const double*>(arg));
  return reinterpret_cast<QoWord>(&q);
}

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
