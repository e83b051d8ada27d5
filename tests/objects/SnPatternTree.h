// A sensor sn1 on a satellite sat1 of scenario s1, with the Sensor class's own table and
// the registered pattern types and pointing methods; the Application and the satellite
// answer what a test gives them.
#pragma once
#include <vector>

#include "core/QoUtObject.h"
#include "objects/sensors/QoSensor.h"
#include "support/PyxTestTree.h"

namespace sntest {

constexpr const char* kSn = "/Application/PYX/Scenario/s1/Satellite/sat1/Sensor/sn1";

inline QoWord Word(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t w;
  return err = 0, reinterpret_cast<QoWord>(&w);
}
inline QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

// The tree, or the first error; the Application's and the satellite's extra handlers join
// their NEW and UNLOAD.
inline QoErr MakeSensorTree(std::vector<QoTMethod> app, std::vector<QoTMethod> sat) {
  QoErr err = 0;
  QoUtObjectInit(err);
  const std::vector<QoTMethod> plain = {{"NEW", Word, 0}, {"UNLOAD", Zero, 0}};
  app.insert(app.begin(), plain.begin(), plain.end());
  sat.insert(sat.begin(), plain.begin(), plain.end());
  QoUtDefineClass("Application", app.data(), static_cast<int32_t>(app.size()), err);
  QoUtDefineClass("Scenario", plain.data(), 2, err);
  QoUtDefineClass("Satellite", sat.data(), static_cast<int32_t>(sat.size()), err);
  int32_t n = 0;
  const QoTMethod* m = QoSnMethods(&n);
  QoUtDefineClass("Sensor", m, n, err);
  if (err) return err;
  pyxtest::BuildClassChain({{"Application"}, {"Scenario"}, {"Satellite"}, {"Sensor"}});
  QoSnRegisterFamily(err);
  if (err) return err;
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite", "sat1", err);
  QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite/sat1/Sensor", "sn1", err);
  return err;
}

inline void RemoveSensorTree() {
  QoErr err;
  QoUtObjectShutdown(err);
  QoSnFreeFamily(err);
}

}  // namespace sntest
