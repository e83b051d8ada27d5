// A small class tree for the object-system tests:
//   Application / Scenario / {Satellite, Facility} / Sensor
//                          / {Aircraft, AreaTarget, Chain, Constellation, GroundVehicle,
//                             LaunchVehicle, Missile, Ship, Target}
// Every class has NEW (a record holding its id), UNLOAD, PING and REFNOTIFY; the
// scenario answers RootPath.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "support/PyxTestTree.h"

namespace qotest {

// Fake handlers that log each call, with a fixture that builds the classes and two sample objects,
// so tests can check which messages reached which paths and in what order. Optional hooks let a
// test step into creation, pings and reference notices. The log, hooks and id counter are statics
// that outlive a test, so SetUp clears the log and hooks before it builds anything.
struct Rec {
  int id;
};

inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
using Hook = std::function<QoWord(const char* path, QoWord data, QoWord arg, QoErr& err)>;
inline Hook& PingHook() {
  static Hook h;
  return h;
}
inline Hook& NewHook() {
  static Hook h;
  return h;
}
inline Hook& RefHook() {
  static Hook h;
  return h;
}
// Not reset by SetUp, so ids keep rising from test to test; compare ids with each other instead of
// expecting fixed values.
inline int& NextId() {
  static int id = 0;
  return id;
}

inline QoWord NewH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  Log().push_back(std::string("NEW ") + path);
  auto* r = QoMMemNew<Rec>(err);
  r->id = ++NextId();
  // Runs once the record has its id. The hook may set err, and the record is returned either way.
  if (NewHook()) NewHook()(path, reinterpret_cast<QoWord>(r), 0, err);
  return reinterpret_cast<QoWord>(r);
}
inline QoWord UnloadH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  Log().push_back(std::string("UNLOAD ") + path);
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}
// A hook's result replaces the default answer, which is the record's id, or 1 when there is no
// record.
inline QoWord PingH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  Log().push_back(std::string("PING ") + path);
  if (PingHook()) return PingHook()(path, data, arg, err);
  return reinterpret_cast<Rec*>(data) ? reinterpret_cast<Rec*>(data)->id : 1;
}
inline QoWord RefH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* n = reinterpret_cast<QoTRefNotify*>(arg);
  Log().push_back(std::string("REF ") + path + " " + std::to_string(n->event) + " " +
                  std::to_string(n->refData));
  if (RefHook()) return RefHook()(path, data, arg, err);
  return 0;
}
// Finds the object's path from its instance data, not from the path argument.
inline QoWord RootPathH(const char*, QoWord data, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoUtGetInstPath(data, err));
}

// Define passes the row count 4 as a literal, so a new row needs that number raised.
inline const QoTMethod kCommon[] = {
    {"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}, {"Ping", PingH, 0}, {"REFNOTIFY", RefH, 0}};
inline const QoTMethod kScenarioExtra[] = {{"RootPath", RootPathH, 0}};

inline const char* const kLeafClasses[] = {"Aircraft",      "AreaTarget",    "Chain",
                                           "Constellation", "GroundVehicle", "LaunchVehicle",
                                           "Missile",       "Ship",          "Target"};

inline void Define(const char* name) {
  QoErr err;
  QoUtDefineClass(name, kCommon, 4, err);
  // A failed ASSERT leaves only this function; SetUp carries on with the next class.
  ASSERT_EQ(err, 0u) << name;
}
using pyxtest::AddClass;

constexpr const char* kApp = "/Application/PYX";
constexpr const char* kScen = "/Application/PYX/Scenario/s1";

inline std::string In(const std::string& rel) { return std::string(kScen) + "/" + rel; }

class ObjectTree : public pyxtest::ObjectTest {
 protected:
  void SetUp() override {
    QoErr err;
    Log().clear();
    PingHook() = nullptr;
    NewHook() = nullptr;
    RefHook() = nullptr;
    QoUtObjectInit(err);
    ASSERT_EQ(err, 0u);
    for (const char* c : {"Application", "Scenario", "Satellite", "Facility", "Sensor"}) Define(c);
    for (const char* c : kLeafClasses) Define(c);
    QoUtAddClassMethods("Scenario", kScenarioExtra, 1, err);
    QoTHandle top = QoUtCreateGroup(1, err);
    AddClass("Application");
    QoUtCreateGroup(1, err);
    AddClass("Scenario");
    QoUtCreateGroup(1, err);
    AddClass("Satellite");
    AddClass("Facility");
    QoUtCreateGroup(1, err);
    AddClass("Sensor");
    QoUtPopGroup(err);
    // The second pop leaves the level of Satellite and Facility, so the next group puts the leaf
    // classes under Scenario. Four groups opened, two popped and one more opened make the three
    // passed to FinishClassTree.
    QoUtPopGroup(err);
    QoUtCreateGroup(1, err);
    for (const char* c : kLeafClasses) AddClass(c);
    pyxtest::FinishClassTree(top, 3);
    Make("/Application", "PYX");
    Make("/Application/PYX/Scenario", "s1");
    // Drops the NEW entries of PYX and s1, so a test starts with an empty log.
    Log().clear();
  }
  // Hooks are still set during shutdown, so whatever they capture must outlive the test body.
  void TearDown() override {
    QoErr err;
    QoUtObjectShutdown(err);
    PingHook() = nullptr;
    NewHook() = nullptr;
    RefHook() = nullptr;
  }
  // The object record a path resolves to.
  static QoTInst* InstOf(const std::string& path) {
    // The last handle on the parsed stack is the object itself. The temporary stack is deleted
    // here, the returned record is not; a path that fails to parse gives null.
    QoErr err;
    QoTStack* st = QoUtStackCreate(sizeof(QoTHandle), err);
    QoUtParsePath(path.c_str(), st, err);
    auto* inst =
        err ? nullptr
            : static_cast<QoTInst*>(reinterpret_cast<QoTHandle*>(st->elems)[st->count - 1].ptr);
    QoUtStackDelete(st, err);
    return inst;
  }
  // Ids start at 1, so -1 cannot be mistaken for a real record.
  static int Id(const std::string& path) {
    QoErr err;
    auto* r = reinterpret_cast<Rec*>(QoUtGetInstData(path.c_str(), err));
    return r ? r->id : -1;
  }
  // A prefix test: "NEW " counts all creations, and an empty prefix counts the whole log.
  static size_t Count(const std::string& prefix) {
    size_t n = 0;
    for (auto& l : Log()) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

}  // namespace qotest
