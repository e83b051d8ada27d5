// A started program with a connected peer and one scenario sc1 whose epoch is
// 1 Jan 2000 00:00:00 UTC; helpers that build the bytes a reply comes back as.
#pragma once
#include <string>

#include "RemoteWorld.h"
#include "objects/scenario/QoScen.h"
#include "time/QoUtAnim.h"

namespace rmttest {

constexpr const char* kScenario = "/Application/PYX/Scenario/sc1";

// An acknowledged reply: the word, its 40-byte header and the text.
inline std::string Reply(const std::string& word, const std::string& text) {
  std::string h = word + " " + std::to_string(text.size());
  h.resize(40, ' ');
  return "ACK" + h + text;
}

class ScenarioRemote : public Remote {
 protected:
  void SetUp() override {
    Remote::SetUp();
    if (HasFatalFailure()) return;
    QoUtAnimResetForTest();
    ASSERT_EQ(Say("NEW / Scenario sc1\n"), "ACK");
    ASSERT_EQ(Say("SETEPOCH */ \"1 Jan 2000 00:00:00.00\"\n"), "ACK");
  }
  void TearDown() override {
    QoUtAnimResetForTest();
    Remote::TearDown();
  }
  QoTScenario* Scenario() {
    QoErr e = 0;
    return reinterpret_cast<QoTScenario*>(QoUtGetInstData(kScenario, e));
  }
  // The text of an acknowledged reply to the command, or "NACK"/"" as they came.
  std::string Text(const std::string& cmd) {
    std::string got = Say(cmd);
    if (got.size() < 43 || got.compare(0, 3, "ACK") != 0) return got;
    return got.substr(43);
  }
};

}  // namespace rmttest
