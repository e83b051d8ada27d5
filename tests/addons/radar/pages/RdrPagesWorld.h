// The radar pages inside the started program: the bundled default scenario with radars made
// under its facilities and satellites, a scripted window host for the confirmation boxes,
// and helpers that drive a page's callbacks as the framework does.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../pages/objects/ObjPagesWorld.h"
#include "addons/radar/QoRdrObj.h"
#include "addons/radar/pages/QoUiRdr.h"
#include "core/QoDbSubObj.h"
#include "pages/QoUiWnd.h"
#include "units/QoUtUnits.h"

namespace rdrpages {

using objpages::kCanberra;
using objpages::kSat1;

// Confirmation boxes answered by the test; every box's lines kept.
class AskHost : public CQoWndHost {
 public:
  bool answer = false;
  std::vector<std::vector<std::string>> asked;
  CQoWndView* MakeView(CQoWnd*) override { return nullptr; }
  bool ChooseFile(QoTUiFileDialog&) override { return false; }
  void OpenSubDialog(const std::string&, QoTUiSubDialog&, void*) override {}
  void Info(const std::vector<std::string>&) override {}
  bool Print(const std::string&, const std::string&, int32_t&) override { return false; }
  bool AskYesNo(const std::vector<std::string>& lines) override {
    asked.push_back(lines);
    return answer;
  }
};

class World : public objpages::World {
 protected:
  AskHost host;
  void SetUp() override {
    objpages::World::SetUp();
    QoUiSetWndHost(&host);
  }
  void TearDown() override {
    QoUiSetWndHost(nullptr);
    objpages::World::TearDown();
  }
  static std::string Radar(const std::string& parent, const std::string& name) {
    return Make(parent + "/Radar/" + name);
  }
  // Fields in the internal units, so that typed texts are metres, seconds and hertz.
  static void InternalUnits(const std::string& path) {
    QoTList* set = QoUiObjUnitSet(path.c_str());
    ASSERT_NE(set, nullptr);
    for (int32_t dim : {0, 1, 9, 10, 18, 22, 23, 24, 25, 26}) {
      QoErr e = 0;
      QoUtUnitsSetUnitInSet(set, dim, QoUtUnitsGetInternalUnit(dim, e), e);
    }
  }
  static QoTRadar* R(const std::string& path) { return reinterpret_cast<QoTRadar*>(Data(path)); }
  // The object's file as SAVE writes it into the test's folder.
  std::string Saved(const std::string& path) {
    const std::string dir = root + "/saved";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    QoTDbSaveRequest req{path.c_str(), dir.c_str(), 0, 0, 1, 0};
    QoErr e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), e);
    EXPECT_EQ(e, 0u) << path;
    // each save writes the object's one file again
    std::string newest;
    for (const auto& f : std::filesystem::directory_iterator(dir))
      if (f.path().stem() == QoUiObjNameOf(path)) newest = f.path().string();
    std::ifstream in(newest);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The number after a keyword of a saved file (NaN when absent).
  static double Value(const std::string& text, const std::string& keyword) {
    std::istringstream in(text);
    for (std::string w; in >> w;)
      if (w == keyword) {
        double v = 0;
        if (in >> v) return v;
      }
    return std::nan("");
  }
};

}  // namespace rdrpages
