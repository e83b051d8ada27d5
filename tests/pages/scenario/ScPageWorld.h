// A started program with one scenario, for the scenario's tool pages: a page is made by its
// UiInit on the scenario (or the object), worked on through its value block, applied and
// freed as its dialog would; the information boxes it shows are kept.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../addons/catalog/CatalogWorld.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWnd.h"
#include "pages/scenario/QoUiScImport.h"

namespace sctest {

inline std::vector<std::vector<std::string>>& Boxes() {
  static std::vector<std::vector<std::string>> b;
  return b;
}
inline bool& UnlinkAnswer() {
  static bool a = false;
  return a;
}
// The Yes/No warnings asked, and the answer the next ones get.
inline std::vector<std::vector<std::string>>& Questions() {
  static std::vector<std::vector<std::string>> q;
  return q;
}
// The dialogs pages asked to run: {page, title, argument}.
struct SubDialogAsked {
  std::string page, title;
  QoWord argument;
};
inline std::vector<SubDialogAsked>& SubDialogs() {
  static std::vector<SubDialogAsked> d;
  return d;
}
inline bool& YesNoAnswer() {
  static bool a = false;
  return a;
}

// The shell's side of the pages: information boxes recorded, no files chosen.
struct Host : CQoWndHost {
  CQoWndView* MakeView(CQoWnd*) override { return nullptr; }
  bool ChooseFile(QoTUiFileDialog&) override { return false; }
  void OpenSubDialog(const std::string&, QoTUiSubDialog& d, void*) override {
    SubDialogs().push_back({d.page, d.title, d.argument});
  }
  void Info(const std::vector<std::string>& lines) override { Boxes().push_back(lines); }
  bool AskYesNo(const std::vector<std::string>& lines) override {
    Questions().push_back(lines);
    return YesNoAnswer();
  }
  bool Print(const std::string&, const std::string&, int32_t&) override { return false; }
};

class World : public cattest::World {
 protected:
  Host host;
  std::string sc = cattest::kSc;
  void SetUp() override {
    cattest::World::SetUp();
    BeforeBoot();
    Boot();
    if (HasFatalFailure()) return;
    Boxes().clear();
    Questions().clear();
    SubDialogs().clear();
    YesNoAnswer() = false;
    QoUiSetWndHost(&host);
    QoUiImportSetAsk([](const std::vector<std::string>&) { return UnlinkAnswer(); });
  }
  // What a world installs before the program starts (catalogue databases...).
  virtual void BeforeBoot() {}
  void TearDown() override {
    QoUiImportSetAsk(nullptr);
    QoUiSetWndHost(nullptr);
    cattest::World::TearDown();
  }
  // The page's record from its UiInit on the object.
  template <class B>
  B* Open(const std::string& path, const std::string& page, QoTUiPageRec*& rec) {
    QoErr e = 0;
    QoTUiInitArg arg{};
    rec = reinterpret_cast<QoTUiPageRec*>(ExecFirst(
        path.c_str(), QO_LOCAL, ("UiInit" + page).c_str(), reinterpret_cast<QoWord>(&arg), e));
    EXPECT_EQ(e, 0u);
    return rec ? static_cast<B*>(rec->valueBlock) : nullptr;
  }
  static QoWord Apply(const std::string& path, const std::string& page, QoTUiPageRec* rec) {
    QoErr e = 0;
    QoTUiStandaloneArg a{0, 0, rec->valueBlock};
    return ExecFirst(path.c_str(), QO_LOCAL, ("UiApply" + page).c_str(),
                     reinterpret_cast<QoWord>(&a), e);
  }
  static void Free(const std::string& path, const std::string& page, QoTUiPageRec* rec) {
    QoErr e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, ("UiFree" + page).c_str(), reinterpret_cast<QoWord>(rec), e);
  }
  static std::vector<std::string> Names(const std::string& classPath) {
    QoErr e = 0;
    int32_t n = 0;
    char** names = QoUtGetInstNames(classPath.c_str(), &n, e);
    std::vector<std::string> out(names, names + (names ? n : 0));
    QoUtFreeNames(names, n);
    return out;
  }
};

}  // namespace sctest
