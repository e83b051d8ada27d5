// A started program with scenario s1 (see DisWorld.h) whose DIS pages the tests open through
// the page messages, as the framework sends them, and whose question boxes they answer.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "../../../pages/PageKit.h"
#include "../DisWorld.h"
#include "addons/dis/pages/QoUiScDis.h"
#include "addons/dis/pages/QoUiScDisRows.h"
#include "addons/dis/pages/QoUiVeDis.h"
#include "pages/QoUiPageFramework.h"

namespace distest {

// The boxes the pages show, and the answers the test has queued (No when none is left).
struct Boxes {
  std::vector<std::string> shown;
  std::deque<int> answers;
};
inline Boxes& TheBoxes() {
  static Boxes b;
  return b;
}
inline int AnswerBox(const std::string& text, int32_t, int32_t buttons) {
  Boxes& b = TheBoxes();
  b.shown.push_back(text);
  if (buttons != QO_UI_DIS_BOX_YESNO) return QO_UI_DIS_ANSWER_OK;
  if (b.answers.empty()) return QO_UI_DIS_ANSWER_NO;
  const int a = b.answers.front();
  b.answers.pop_front();
  return a;
}

class DisPages : public DisWorld {
 protected:
  void SetUp() override {
    DisWorld::SetUp();
    TheBoxes() = {};
    QoUiDisSetAsk(AnswerBox);
  }
  void TearDown() override {
    QoUiDisSetAsk(nullptr);
    DisWorld::TearDown();
  }
  // UiInitDIS<page> on the object; the record as the framework keeps it.
  static QoTUiPageRec* Open(const std::string& page, const char* path = kScen) {
    return pagekit::OpenPage(path, "UiInitDIS" + page);
  }
  static int32_t Apply(const std::string& page, QoTUiPageRec* rec, QoErr* err = nullptr,
                       const char* path = kScen) {
    QoErr e = 0;
    const auto mask = static_cast<int32_t>(
        ExecFirst(path, QO_LOCAL, ("UiApplyDIS" + page).c_str(), reinterpret_cast<QoWord>(rec), e));
    if (err) *err = e;
    return mask;
  }
  static void Close(const std::string& page, QoTUiPageRec* rec, const char* path = kScen) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, ("UiFreeDIS" + page).c_str(), reinterpret_cast<QoWord>(rec), e);
  }
  static QoErr ApplySheet() {
    QoErr e = 0;
    ExecFirst(kScen, QO_LOCAL, "UiApplySheetDIS", 1, e);
    return e;
  }
  template <class B>
  static B* Blk(QoTUiPageRec* rec) {
    return static_cast<B*>(rec->valueBlock);
  }
};

}  // namespace distest
