// The communication pages inside the started program: the default scenario with a
// transmitter and a receiver on the Canberra facility and a receiver on Sat1, and helpers
// that open the stand-alone editors on a list as the shell does.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "../../../pages/PageKit.h"
#include "../../../pages/objects/ObjPagesWorld.h"
#include "addons/comm/QoXmtr.h"
#include "pages/QoUiPageRecord.h"

namespace commpages {

using objpages::P;

const std::string kXmtr = objpages::kCanberra + "/Transmitter/Tx1";
const std::string kRcvr = objpages::kCanberra + "/Receiver/Rx1";
const std::string kSatRcvr = objpages::kSat1 + "/Receiver/Rx2";

class World : public objpages::World {
 protected:
  void SetUp() override {
    objpages::World::SetUp();
    Make(kXmtr);
    Make(kRcvr);
    Make(kSatRcvr);
  }
  static QoTXmtr* Xmtr() { return reinterpret_cast<QoTXmtr*>(Data(kXmtr)); }
  static QoTRcvr* Rcvr(const std::string& path = kRcvr) {
    return reinterpret_cast<QoTRcvr*>(Data(path));
  }

  // A stand-alone page ("CoGL", "PolyEdit", "Parabolic" ...) opened with its argument.
  static QoTUiPageRec* OpenTool(const std::string& path, const std::string& page, QoWord argument) {
    QoErr e = 0;
    QoTUiPageRec* rec = pagekit::InitPage(path, "UiInit" + page, argument, e);
    EXPECT_EQ(e, 0u) << page;
    return rec;
  }
  static QoErr ApplyTool(const std::string& path, const std::string& page, QoTUiPageRec* rec,
                         QoWord argument) {
    QoTUiStandaloneArg arg{0, argument, rec ? rec->valueBlock : nullptr};
    QoErr e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, ("UiApply" + page).c_str(), reinterpret_cast<QoWord>(&arg),
              e);
    return e;
  }
  static std::string Help(const std::string& path, const std::string& tabPage) {
    QoErr e = 0;
    auto* k = reinterpret_cast<const char*>(
        ExecFirst(path.c_str(), QO_LOCAL, ("UiHelp" + tabPage).c_str(), 0, e));
    return !e && k ? k : "";
  }
  static std::vector<std::string> Lines(const QoTUiMsgLines* m) {
    return m ? m->lines : std::vector<std::string>{};
  }
};

}  // namespace commpages
