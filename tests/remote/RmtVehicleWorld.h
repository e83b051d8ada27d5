// A started program with a scenario (epoch 1 Jul 2007 12:00 UTC, a day long) and a satellite,
// driven over a loopback connection, for the vehicle commands.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "RemoteWorld.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "remote/QoVeRmtMsg.h"
#include "support/PyxTestPosts.h"

namespace rmttest {

constexpr const char* kScPath = "/Application/PYX/Scenario/sc";
constexpr const char* kEpoch = "1 Jul 2007 12:00:00.00";

class Vehicles : public Remote {
 protected:
  void SetUp() override {
    Remote::SetUp();
    QoVeRmtMsgResetForTest();
    ASSERT_EQ(Say("NEW / Scenario sc\n"), "ACK");
    ASSERT_EQ(Say(std::string("SETEPOCH */ \"") + kEpoch + "\"\n"), "ACK");
    ASSERT_EQ(Say("SETTIMEPERIOD */ \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\"\n"),
              "ACK");
    ASSERT_EQ(Say("NEW / */Satellite s\n"), "ACK");
    pyxtest::CapturePosts(false);
  }
  QoTVehicle* Veh(const std::string& rel = "Satellite/s") {
    QoErr e = 0;
    return reinterpret_cast<QoTVehicle*>(
        QoUtGetInstData((std::string(kScPath) + "/" + rel).c_str(), e));
  }
  // The data of a one-reply answer, or "NACK:" and what came.
  std::string Reply(const std::string& cmd) {
    std::string got = Say(cmd + "\n");
    if (got.compare(0, 3, "ACK") != 0 || got.size() < 43) return "NACK:" + got;
    return got.substr(43);
  }
  // The one post of the remote module holding exactly `text` (line feed included).
  static bool PostedExactly(const std::string& text) {
    for (const auto& p : pyxtest::Posts())
      if (p.text == "Pyx/ZEP: " + text) return true;
    return false;
  }
};

inline std::vector<double> Numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

}  // namespace rmttest
