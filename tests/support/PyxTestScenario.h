// The object tree a test drives: the Application PYX, its scenario s1 and objects of given
// classes and names below it. Each class is defined from its method tables (the real ones)
// and handlers (stand-ins that answer what the objects ask); the builder hangs the classes
// below the scenario, makes the objects, and names the step that failed.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/QoUtObject.h"
#include "support/PyxTestClasses.h"
#include "support/PyxTestTree.h"

namespace pyxtest {

// What a stand-in class answers NEW and UNLOAD with when its handlers bring no NEW.
inline QoWord StandInNew(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t word;
  return err = 0, reinterpret_cast<QoWord>(&word);
}
inline QoWord StandInUnload(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

class ScenarioBuilder {
 public:
  static constexpr const char* kApp = "/Application/PYX";
  static constexpr const char* kScen = "/Application/PYX/Scenario/s1";
  using Table = MethodTable;
  using Level = std::vector<const char*>;

  // A class from its tables (the first defines it, the others join it in order), then the
  // handlers.
  ScenarioBuilder& Class(const char* name, std::vector<Table> tables,
                         std::vector<QoTMethod> handlers = {}) {
    steps_.push_back([this, name, tables = std::move(tables), handlers = std::move(handlers)] {
      Define(name, tables, handlers);
    });
    return *this;
  }
  // A stand-in class of the handlers alone, after a stand-in NEW and UNLOAD unless they bring
  // a NEW of their own.
  ScenarioBuilder& StandIn(const char* name, std::vector<QoTMethod> handlers = {}) {
    steps_.push_back([this, name, handlers = std::move(handlers)] { Define(name, {}, handlers); });
    return *this;
  }
  // More handlers for a class defined before.
  ScenarioBuilder& Methods(const char* name, Table table) {
    steps_.push_back([this, name, table = std::move(table)] {
      int32_t n = 0;
      const QoTMethod* m = table(&n);
      QoErr err = 0;
      QoUtAddClassMethods(name, m, n, err);
      Check(err, std::string("adding methods to class ") + name);
    });
    return *this;
  }
  // An extension of a class defined before.
  ScenarioBuilder& Extension(const char* name, const char* ext, Table table) {
    steps_.push_back([this, name, ext, table = std::move(table)] {
      int32_t n = 0;
      const QoTMethod* m = table(&n);
      QoErr err = 0;
      QoUtAddClassExt(QoTHandle{QO_HANDLE_CLASS, QoUtGetClassDef(name)}, ext, m, n, err);
      Check(err, std::string("adding extension ") + ext + " to class " + name);
    });
    return *this;
  }
  // Work done in its turn among the definitions, before the class tree is built.
  ScenarioBuilder& Then(std::function<void()> step) {
    steps_.push_back(std::move(step));
    return *this;
  }
  // Work done once the class tree is built, before the Application object is made.
  ScenarioBuilder& AfterTree(std::function<void()> step) {
    afterTree_.push_back(std::move(step));
    return *this;
  }
  // The levels of classes below the scenario, each below the last class of the level before.
  ScenarioBuilder& Levels(std::vector<Level> levels) {
    levels_ = std::move(levels);
    return *this;
  }
  // Builds the class tree in place of the levels (for a tree of another shape).
  ScenarioBuilder& Tree(std::function<void()> build) {
    tree_ = std::move(build);
    return *this;
  }
  // Only the Application object: the test makes its scenario itself.
  ScenarioBuilder& WithoutScenario() {
    scenario_ = false;
    return *this;
  }
  // An object made once the scenario is, under `parent`.
  ScenarioBuilder& Object(const char* cls, const char* name, const std::string& parent = kScen) {
    objects_.push_back({parent + "/" + cls, name});
    return *this;
  }

  // Starts the object system and makes the tree; 0, or the first error (Failure() says where).
  QoErr Build() {
    first_ = 0;
    failure_.clear();
    QoErr err = 0;
    QoUtObjectInit(err);
    Check(err, "starting the object system");
    for (const auto& step : steps_) step();
    if (tree_) {
      tree_();
    } else {
      std::vector<Level> chain{{"Application"}, {"Scenario"}};
      chain.insert(chain.end(), levels_.begin(), levels_.end());
      BuildClassChain(chain);
    }
    for (const auto& step : afterTree_) step();
    Create("/Application", "PYX");
    if (scenario_) Create("/Application/PYX/Scenario", "s1");
    for (const auto& [slot, name] : objects_) Create(slot, name);
    return first_;
  }
  const std::string& Failure() const { return failure_; }

  // A new object of a class under `parent`, and its path.
  static std::string Add(const std::string& cls, const std::string& name,
                         const std::string& parent = kScen) {
    QoErr err = 0;
    const std::string slot = parent + "/" + cls;
    QoUtCreateInst(slot.c_str(), name.c_str(), err);
    EXPECT_EQ(err, 0u) << cls << " " << name;
    return slot + "/" + name;
  }
  // Ends the tree and every object in it.
  static void Remove() {
    QoErr err = 0;
    QoUtObjectShutdown(err);
  }

 private:
  void Check(QoErr err, const std::string& what) {
    if (!err || first_) return;
    first_ = err;
    failure_ = what + ": error " + std::to_string(err);
  }
  void Define(const char* name, const std::vector<Table>& tables,
              const std::vector<QoTMethod>& handlers) {
    QoErr err = 0;
    if (tables.empty()) {
      std::vector<QoTMethod> all;
      bool ownNew = false;
      for (const QoTMethod& h : handlers) ownNew |= h.name && std::string(h.name) == "NEW";
      if (!ownNew) all = {{"NEW", StandInNew, 0}, {"UNLOAD", StandInUnload, 0}};
      all.insert(all.end(), handlers.begin(), handlers.end());
      QoUtDefineClass(name, all.data(), static_cast<int32_t>(all.size()), err);
      Check(err, std::string("defining class ") + name);
      return;
    }
    DefineClassTables(name, tables, err);
    Check(err, std::string("defining class ") + name + " from its tables");
    if (!handlers.empty()) {
      QoUtAddClassMethods(name, handlers.data(), static_cast<int32_t>(handlers.size()), err);
      Check(err, std::string("adding handlers to class ") + name);
    }
  }
  void Create(const std::string& slot, const std::string& name) {
    QoErr err = 0;
    QoUtCreateInst(slot.c_str(), name.c_str(), err);
    Check(err, "making " + slot + "/" + name);
  }

  std::vector<std::function<void()>> steps_;
  std::vector<std::function<void()>> afterTree_;
  std::vector<Level> levels_;
  std::function<void()> tree_;
  bool scenario_ = true;
  std::vector<std::pair<std::string, std::string>> objects_;
  QoErr first_ = 0;
  std::string failure_;
};

}  // namespace pyxtest
