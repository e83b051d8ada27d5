// The object pages inside the started program: the bundled default scenario (five
// facilities, two targets, two satellites) with its page tables registered by start-up, and
// helpers that drive a page's callbacks as the framework does.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../app/StartUpReset.h"
#include "../PageKit.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxStartScen.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvConstraintReg.h"
#include "pages/QoUiPageFramework.h"
#include "pages/objects/QoUiObjUtil.h"

namespace objpages {

// Angles in the page blocks and objects are radians: multiply degrees by this on the way in,
// divide by it to read them back.
constexpr double kDeg = M_PI / 180.0;
constexpr const char* kSc = "/Application/PYX/Scenario/Default";
// The slash is added here, so rel starts without one: "Target/Greenwich" gives
// "/Application/PYX/Scenario/Default/Target/Greenwich".
inline std::string P(const std::string& rel) { return std::string(kSc) + "/" + rel; }
const std::string kCanberra = P("Facility/Canberra");
const std::string kGreenwich = P("Target/Greenwich");
const std::string kSat1 = P("Satellite/Sat1");

// Fixture whose SetUp starts the program on a copy of the data and whose static helpers then drive
// one page: Init yields the record that Verify, Apply and Free take back, with the same path and
// tabPage.
class World : public apptest::AppWorld {
 protected:
  std::vector<std::vector<std::string>> boxes;  // every information box, in order
  // A function-local static lets the header hold this pointer without a definition elsewhere. It
  // is null outside a test.
  static World*& Current() {
    static World* w = nullptr;
    return w;
  }

  void SetUp() override {
    AppWorld::SetUp();
    pagekit::CopyDefaultScenario(install);
    const std::string src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/";
    // The names are relative to PyxData on both sides. The call is made here and not in a
    // constructor, so a derived fixture's override is reached.
    for (const std::string& f : MoreFiles())
      apptest::WriteFile(install + "/PyxData/" + f, apptest::ReadFile(src + f));
    // the default scenario, and a few colours for the colour choices
    apptest::WriteFile(install + "/PyxData/Defaults/_Default.ap",
                       "pyx.v.4.0\nBEGIN Application\n    Name PYX\n"
                       "BEGIN Colors\n    white\n    red\n    green\n    blue\n    yellow\n    "
                       "cyan\n    magenta\n    orange\n    black\nEND Colors\n"
                       "BEGIN DefaultScenario\n    Scenario Default\nEND DefaultScenario\n"
                       "END Application\n");
    QoPyxInitResetForTest();
    ASSERT_EQ(QoPyxInit(), 0u);
    QoErr err = 0;
    QoPyxStartScenario(err);
    ASSERT_EQ(err, 0u);
    Current() = this;
    // The lambda captures nothing and finds the fixture through Current(), which is why that is
    // set first.
    QoUiObjSetInfo(
        [](const std::vector<std::string>& lines) { Current()->boxes.push_back(lines); });
  }
  // Further files of the data folder a fixture's program needs.
  virtual std::vector<std::string> MoreFiles() const { return {}; }
  void TearDown() override {
    // Unhooked before Current() becomes null, since a box arriving in between would go through a
    // null pointer.
    QoUiObjSetInfo(nullptr);
    QoUiObjIqCoeffReset();
    Current() = nullptr;
    apptest::StopAndResetStartUp();
    AppWorld::TearDown();
  }

  static QoWord Data(const std::string& path) {
    QoErr e = 0;
    return QoUtGetInstData(path.c_str(), e);
  }
  // Splits at the last slash: ".../AreaTarget/At1" creates "At1" under ".../AreaTarget". A failed
  // creation marks the test failed but still returns the path.
  static std::string Make(const std::string& path) {
    QoErr e = 0;
    const size_t s = path.rfind('/');
    QoUtCreateInst(path.substr(0, s).c_str(), path.substr(s + 1).c_str(), e);
    EXPECT_EQ(e, 0u) << path;
    return path;
  }
  // "UiInit<Tab><Page>" as the framework sends it.
  static QoTUiPageRec* Init(const std::string& path, const std::string& tabPage,
                            QoErr* errOut = nullptr) {
    QoErr e = 0;
    QoTUiPageRec* rec = pagekit::InitPage(path, "UiInit" + tabPage, 0, e);
    // A caller that passes errOut takes over the check; without it any error fails the test.
    if (errOut)
      *errOut = e;
    else
      EXPECT_EQ(e, 0u) << tabPage;
    return rec;
  }
  template <class B>
  static B* Block(QoTUiPageRec* rec) {
    // The cast is unchecked, so B must be the block type of the page that made the record.
    return rec ? static_cast<B*>(rec->valueBlock) : nullptr;
  }
  static int32_t Apply(const std::string& path, const std::string& tabPage, QoTUiPageRec* rec,
                       QoErr* errOut = nullptr) {
    QoErr e = 0;
    const auto mask = static_cast<int32_t>(ExecFirst(
        path.c_str(), QO_LOCAL, ("UiApply" + tabPage).c_str(), reinterpret_cast<QoWord>(rec), e));
    // Unlike Init, an error nobody asked for is dropped here, leaving only the mask to judge by.
    if (errOut) *errOut = e;
    return mask;
  }
  static const QoTUiMsgLines* Verify(const std::string& path, const std::string& tabPage,
                                     QoTUiPageRec* rec) {
    // The error is not reported; a null result means the page had no message lines.
    QoErr e = 0;
    return reinterpret_cast<const QoTUiMsgLines*>(ExecFirst(
        path.c_str(), QO_LOCAL, ("UiVerify" + tabPage).c_str(), reinterpret_cast<QoWord>(rec), e));
  }
  static void Free(const std::string& path, const std::string& tabPage, QoTUiPageRec* rec) {
    QoErr e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, ("UiFree" + tabPage).c_str(), reinterpret_cast<QoWord>(rec),
              e);
  }
  static const QoTIvObjConstraint* Entry(const std::string& path, const char* name) {
    return QoUiObjFindConstraint(QoUiObjConstraints(path.c_str()), name);
  }
};

}  // namespace objpages
