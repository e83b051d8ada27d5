// The coverage pages inside the started program: the bundled default scenario with a
// coverage definition and a figure of merit below it, and the page driver of the object
// pages' world (UiInit, change callbacks, UiVerify, UiApply, UiFree as the framework sends them).
#pragma once
#include <string>
#include <vector>

#include "../../../pages/objects/ObjPagesWorld.h"
#include "addons/coverage/QoCov.h"
#include "addons/coverage/fom/QoFom.h"
#include "addons/coverage/pages/QoUiCov.h"
#include "core/QoUtError.h"

namespace covpages {

using objpages::kDeg;
using objpages::P;

class World : public objpages::World {
 protected:
  std::string cov, fom;
  std::vector<std::string> messages;  // every user message, in order
  static World*& Me() {
    static World* w = nullptr;
    return w;
  }
  QoTMsgTap oldTap{};

  void SetUp() override {
    objpages::World::SetUp();
    if (HasFatalFailure()) return;
    cov = Make(P("CoverageDefinition/Cov"));
    fom = Make(cov + "/FigureOfMerit/Fom");
    Me() = this;
    oldTap =
        QoUtMsgSetTap({[](int, int, int, QoErr, const char*, int, const char* text) -> int32_t {
          if (Me() && text) Me()->messages.emplace_back(text);
          return 0;
        }});
  }
  void TearDown() override {
    QoUtMsgSetTap(oldTap);
    Me() = nullptr;
    objpages::World::TearDown();
  }
  QoTCvDefinition* Cv() const { return reinterpret_cast<QoTCvDefinition*>(Data(cov)); }
  QoTFmDefinition* Fm() const { return reinterpret_cast<QoTFmDefinition*>(Data(fom)); }
  // The figure of merit given a type by its label and a definition made by the type.
  void SetType(const char* label) {
    QoErr e = 0;
    QoFmSetType(fom.c_str(), Fm(), label, nullptr, e);
    ASSERT_EQ(e, 0u) << label;
  }
  static std::string Joined(const QoTUiMsgLines* m) {
    std::string s;
    for (const std::string& l : m ? m->lines : std::vector<std::string>{})
      s += (s.empty() ? "" : "|") + l;
    return s;
  }
  bool Posted(const std::string& part) const {
    for (const std::string& m : messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace covpages
