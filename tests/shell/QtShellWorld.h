// The real program's shell started as a user starts it, on the bundled default scenario, for
// the tests that press its windows' buttons.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../app/StartUpReset.h"
#include "../pages/reports/GraphStyles.h"
#include "QtPageShots.h"
#include "UiWorld.h"
#include "app/QoPyxRunFile.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "platform/PyxEventLoop.h"
#include "reports/QoRptLib.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiQt.h"
#include "shell/QoUiWindows.h"
#include "shell/QtEventLoop.h"

namespace qtshell {

// The program's shell on a Qt event loop of its own: the loop is current before the shell is
// made and let go once it is gone, even when a test stops early.
class ShellOnLoop {
 public:
  ShellOnLoop() = default;
  ShellOnLoop(const ShellOnLoop&) = delete;
  ShellOnLoop& operator=(const ShellOnLoop&) = delete;

 private:
  struct App {
    App() { qtshots::QtApp("test_shell"); }
  } app_;
  struct Current {
    explicit Current(pyx::QtEventLoop* loop) { pyx::SetCurrentEventLoop(loop); }
    ~Current() { pyx::SetCurrentEventLoop(nullptr); }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;
  };

 public:
  pyx::QtEventLoop loop;

 private:
  Current current_{&loop};

 public:
  CQtShell shell;
};

// Closes (rejects) every modal window the moment it shows, and keeps its title: a page's
// question or note would otherwise wait for a person.
class ModalCloser {
 public:
  ModalCloser() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* m = QApplication::activeModalWidget();
      if (!m || m == keep) return;
      std::string what = m->windowTitle().toStdString();
      if (auto* box = qobject_cast<QMessageBox*>(m)) what += ": " + box->text().toStdString();
      seen.push_back(what);
      if (auto* d = qobject_cast<QDialog*>(m))
        d->reject();
      else
        m->close();
    });
    timer_.start();
  }
  std::vector<std::string> seen;
  QWidget* keep = nullptr;  // a window the test itself works in

 private:
  QTimer timer_;
};

// What the program told the user (its message boxes and notes), for a message tap
// (QoUtMsgSetTap({Tell})): a run without a person to answer posts them rather than shows them.
inline std::vector<std::string>& Told() {
  static std::vector<std::string> told;
  return told;
}
inline int32_t Tell(int, int, int, QoErr, const char*, int, const char* text) {
  Told().push_back(text ? text : "");
  return 0;
}

// Runs remote commands as a command file does, the events they posted handled; answers what
// they printed.
inline std::string RunCommands(const std::string& folder, const std::string& commands) {
  const std::string f = folder + "/commands";
  apptest::WriteFile(f, commands);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  QoPyxRunCommandFile(f);
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  return out + ::testing::internal::GetCapturedStderr();
}

// The default scenario's files, copied into the test's own installation.
inline const char* const kDefaultFiles[] = {
    "Astro/LeapSecond.dat",          "Scenarios/Default/Default.sc",
    "Scenarios/Default/Canberra.f",  "Scenarios/Default/Goldstone.f",
    "Scenarios/Default/Kourou.f",    "Scenarios/Default/Madrid.f",
    "Scenarios/Default/Svalbard.f",  "Scenarios/Default/Sat1.sa",
    "Scenarios/Default/Cbers2.sa",   "Scenarios/Default/Cbers2.tce",
    "Scenarios/Default/Greenwich.t", "Scenarios/Default/MaunaKea.t"};

class World : public apptest::AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    const std::string src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/";
    for (const char* f : kDefaultFiles)
      apptest::WriteFile(install + "/PyxData/" + f, apptest::ReadFile(src + f));
    apptest::WriteDefaultScenarioPrefs(install);
    QoPyxInitResetForTest();
    QoUtRegSetString(QO_REG_CURRENT_USER, QO_APP_REG_KEY, "PYXDB", (root + "/db").c_str());
    std::filesystem::create_directories(root + "/db");
  }
  void TearDown() override {
    apptest::StopAndResetStartUp();
    QoUiShellResetForTest();
    QoUiRegistryFree();
    QoUiLastLoadedResetForTest();
    QoUiEditResetForTest();
    QoUiMenuResetForTest();
    AppWorld::TearDown();
  }
};

// The world with the program's shell started on it, the program's words to the user told to
// Told() while it runs.
class ShellWorld : public World {
 protected:
  // The shipped report styles in the test's installation, and a graph style of the satellite
  // beside them.
  void CopyShippedStyles() {
    const std::string src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles";
    std::filesystem::copy(src, install + "/PyxData/Styles",
                          std::filesystem::copy_options::recursive);
    apptest::WriteFile(install + "/PyxData/Styles/Satellite/Position_Graph.rsg",
                       rptwin::GraphStyle("Position Graph", 1, 2));
    QoRptLibResetForTest();  // the style folders of this test's installation
  }
  void StartShell() {
    Told().clear();
    tap_ = QoUtMsgSetTap({Tell});
    qtshots::QtApp("test_shell");
    pyx::SetCurrentEventLoop(&loop);
    shell = std::make_unique<CQtShell>();
    ASSERT_TRUE(shell->Start({}));
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // `answerQuestions`: the questions closing asks (of an unsaved scenario) are answered no.
  void StopShell(bool answerQuestions = false) {
    {
      std::unique_ptr<ModalCloser> modal;
      if (answerQuestions) modal = std::make_unique<ModalCloser>();
      if (shell) shell->MainWindow()->close();
    }
    shell.reset();
    pyx::SetCurrentEventLoop(nullptr);
    QoUtMsgSetTap(tap_);
  }
  pyx::QtEventLoop loop;
  std::unique_ptr<CQtShell> shell;
  QoTMsgTap tap_{};
};

}  // namespace qtshell
