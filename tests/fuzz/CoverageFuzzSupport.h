// The scenario the coverage harnesses read into: the Application PYX and its scenario s1,
// which answers its root path and an interval of one day, with the satellite sat; the
// coverage definition class is there, and each harness adds the classes of its own reader.
#pragma once
#include <string>

#include "ObjectFuzzSupport.h"
#include "addons/coverage/QoCov.h"
#include "core/QoDbWords.h"
#include "time/QoUtInterval.h"

namespace cvfuzz {

constexpr const char* kScen = "/Application/PYX/Scenario/s1";

inline QoWord One(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 1; }
inline QoWord None(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
inline QoWord RootPath(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoDbNewText(kScen, err));
}
inline QoWord Interval(const char*, QoWord, QoWord, QoErr& err) {
  static QoTUtInterval day{0, 86400, 0, nullptr};
  return err = 0, reinterpret_cast<QoWord>(&day);
}

// Starts the object system with the classes of the scenario and the coverage definition.
inline void DefineScenarioClasses() {
  static constexpr QoTMethod kPlain[] = {{"NEW", One, 0}, {"UNLOAD", None, 0}};
  static constexpr QoTMethod kScenario[] = {{"NEW", One, 0},
                                            {"UNLOAD", None, 0},
                                            {"RootPath", RootPath, 0},
                                            {"GetInterval", Interval, 0}};
  QoErr err;
  QoUtObjectInit(err);
  int32_t n = 0;
  const QoTMethod* cv = QoCvMethods(&n);
  QoUtDefineClass("Application", kPlain, 2, err);
  QoUtDefineClass("Scenario", kScenario, 4, err);
  QoUtDefineClass("Satellite", kPlain, 2, err);
  QoUtDefineClass("CoverageDefinition", cv, n, err);
}

// Once the class tree is installed: the Application, the scenario, its satellite and the
// coverage registries.
inline void MakeScenario() {
  QoErr err;
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat", err);
  QoCvRegisterAll(err);
  if (err) pyxfuzz::Fault("the coverage registries cannot be made");
}

}  // namespace cvfuzz
