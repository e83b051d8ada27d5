// Class trees and objects for tests that drive the object system.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/QoUtObject.h"
#include "core/QoUtObjectState.h"

namespace pyxtest {

// Adds a class to the group being built.
inline void AddClass(const char* name) {
  QoErr err;
  QoUtAddToGroup(QoUtCreateClass(name, err), err);
  ASSERT_EQ(err, 0u) << name;
}

// Closes the `open` groups still being built and installs the tree under `top`.
inline void FinishClassTree(QoTHandle top, int open) {
  QoErr err;
  for (int i = 0; i < open; ++i) QoUtPopGroup(err);
  QoUtBuildClassTree(top, err);
  ASSERT_EQ(err, 0u);
}

// Builds and installs a tree of nested groups, one per level, each under the last class of the
// level before: {{"Application"}, {"Scenario"}, {"Satellite"}} is the usual application tree.
inline void BuildClassChain(const std::vector<std::vector<const char*>>& levels) {
  QoErr err;
  QoTHandle top{};
  bool first = true;
  for (const auto& level : levels) {
    QoTHandle group = QoUtCreateGroup(1, err);
    if (first) top = group;
    first = false;
    for (const char* c : level) AddClass(c);
  }
  FinishClassTree(top, static_cast<int>(levels.size()));
}
inline void BuildClassChain(std::initializer_list<std::initializer_list<const char*>> levels) {
  std::vector<std::vector<const char*>> chain;
  for (const auto& level : levels) chain.emplace_back(level);
  BuildClassChain(chain);
}

// A fixture with the object helpers most object-system tests use.
class ObjectTest : public ::testing::Test {
 protected:
  static void Make(const std::string& classPath, const std::string& name) {
    QoErr err;
    QoUtCreateInst(classPath.c_str(), name.c_str(), err);
    ASSERT_EQ(err, 0u) << classPath << " " << name;
  }
  static bool Exists(const std::string& path) {
    QoErr err;
    QoUtGetInstData(path.c_str(), err);
    return err == 0;
  }
};

// The data of an object's extension of that name, or 0.
inline QoWord ExtData(const std::string& path, const char* name) {
  QoErr e = 0;
  QoTInst* inst = QoObjResolveInst(path.c_str(), e);
  if (!inst || !inst->exts) return 0;
  for (int32_t k = 0; k < inst->exts->count; ++k) {
    auto* x = static_cast<QoTExtInst*>(inst->exts->entries[k]);
    if (x->ext && x->ext->name && std::string(x->ext->name) == name) return x->data;
  }
  return 0;
}

}  // namespace pyxtest
