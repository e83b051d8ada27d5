// The place tree with the real AreaTarget class and a few helpers to make rings.
#pragma once
#include <cstdlib>
#include <vector>

#include "PlacesTestTree.h"
#include "objects/places/QoAt.h"

namespace attest {

using platest::kDeg;
constexpr const char* kAtSlot = "/Application/PYX/Scenario/s1/AreaTarget";

// The scenario's path as a new text (the stand-in scenarios share one data word).
inline QoWord RootPath(const char*, QoWord, QoWord, QoErr& err) {
  const size_t n = std::strlen(platest::kScen) + 1;
  auto* out = static_cast<char*>(QoMMemAlloc(n, 1, err));
  if (out) std::memcpy(out, platest::kScen, n);
  return reinterpret_cast<QoWord>(out);
}

class AreaTree : public platest::PlacesTree {
 protected:
  void DefineAreaTarget(QoErr& err) override {
    int32_t n = 0;
    const QoTMethod* m = QoAtMethods(&n);
    QoUtDefineClass("AreaTarget", m, n, err);
    for (auto* table : {QoAtGfxMethods, QoAtAccessMethods}) {
      m = table(&n);
      QoUtAddClassMethods("AreaTarget", m, n, err);
    }
    static const QoTMethod scen[] = {{"RootPath", RootPath, 0}};
    QoUtAddClassMethods("Scenario", scen, 1, err);
  }
  void SetUp() override {
    unsetenv("PYX_AREATARGET_STEP");
    QoAtResetForTest();
    PlacesTree::SetUp();
  }
  void TearDown() override {
    PlacesTree::TearDown();
    unsetenv("PYX_AREATARGET_STEP");
    QoAtResetForTest();
  }
  static std::string AtPath(const char* name) { return std::string(kAtSlot) + "/" + name; }
  static QoTAreaTarget* MakeAt(const char* name) {
    QoErr err;
    QoUtCreateInst(kAtSlot, name, err);
    EXPECT_EQ(err, 0u) << name;
    return QoAtRec(QoUtGetInstData(AtPath(name).c_str(), err));
  }
  // Sets the ring from {lat, lon} degrees (altitude alt) through SetBoundary and builds.
  static QoErr Ring(const std::string& path, const std::vector<std::pair<double, double>>& deg,
                    double alt = 0, bool build = true) {
    QoErr err;
    std::vector<double> pts;
    for (auto [lat, lon] : deg) pts.insert(pts.end(), {lat * kDeg, lon * kDeg, alt});
    QoTList* list = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    for (size_t i = 0; i < deg.size(); ++i) QoUtListAddEntry(pts.data() + 3 * i, list, err);
    QoErr set = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "SetBoundary", reinterpret_cast<QoWord>(list), set);
    QoUtListDeleteShallow(list, err);
    if (!set && build) ExecFirst(path.c_str(), QO_LOCAL, "BuildAreaDefinition", 0, set);
    return set;
  }
};

}  // namespace attest
