// A sensor sn1 on a satellite sat1 of scenario s1, with the Sensor class's own table and
// the registered pattern types and pointing methods; the Application and the satellite
// answer what a test gives them.
#pragma once
#include <vector>

#include "core/QoUtObject.h"
#include "objects/sensors/QoSensor.h"
#include "support/PyxTestScenario.h"

namespace sntest {

constexpr const char* kSn = "/Application/PYX/Scenario/s1/Satellite/sat1/Sensor/sn1";

// The tree, or the first error; the Application's and the satellite's extra handlers join
// their NEW and UNLOAD.
inline QoErr MakeSensorTree(std::vector<QoTMethod> app, std::vector<QoTMethod> sat) {
  pyxtest::ScenarioBuilder b;
  b.StandIn("Application", std::move(app))
      .StandIn("Scenario")
      .StandIn("Satellite", std::move(sat))
      .Class("Sensor", {QoSnMethods});
  QoErr err = 0;
  b.AfterTree([&] { QoSnRegisterFamily(err); });
  b.Levels({{"Satellite"}, {"Sensor"}})
      .Object("Satellite", "sat1")
      .Object("Sensor", "sn1", "/Application/PYX/Scenario/s1/Satellite/sat1");
  const QoErr built = b.Build();
  return built ? built : err;
}

inline void RemoveSensorTree() {
  pyxtest::ScenarioBuilder::Remove();
  QoErr err;
  QoSnFreeFamily(err);
}

}  // namespace sntest
