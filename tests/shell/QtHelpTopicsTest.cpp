// Every help topic the program names has its shipped page: the topics that the pages, sheets,
// tools and windows of every class answer to their Help buttons, and those of the Help menu,
// each opened through the help service on the installed help folder.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "QtShellWorld.h"
#include "app/QoPyxRunFile.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "platform/PxProcess.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiQt.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QtEventLoop.h"

namespace helptopics {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The page a help topic names, relative to the help folder.
std::string PageOf(const std::string& topic) {
  if (topic == "_help") return "index.html";
  if (!topic.empty() && topic[0] == '<') {
    const size_t close = topic.find('>');
    return topic.substr(1, close - 1) + "/" + topic.substr(close + 1) + ".html";
  }
  return topic + ".html";
}

// The help answers of one method table: message -> topic.
void HelpAnswers(const QoTMethodTable& t, const std::string& owner,
                 std::map<std::string, std::string>& out) {
  for (int32_t i = 0; t.methods && i < t.methods->count; ++i) {
    auto* m = static_cast<const QoTMethodEntry*>(t.methods->entries[i]);
    if (!m->handler || std::string(m->name).rfind("UIHELP", 0) != 0) continue;
    QoErr e = 0;
    // a help answer is a constant: it looks at neither the object nor its argument
    auto* k = reinterpret_cast<const char*>(m->handler(nullptr, 0, 0, e));
    if (k && *k && !e) out[owner + " " + m->name] = k;
  }
}

class QtHelpTopics : public qtshell::World {
 protected:
  pyx::platform::RecordingLauncher launcher;
  void SetUp() override {
    World::SetUp();
    fs::copy(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Help", install + "/PyxData/Help",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
  }
  void TearDown() override {
    pyx::platform::setLauncherForTest(nullptr);
    World::TearDown();
  }
  // The pages opened since the last Clear: those the help window was asked to show and those
  // handed to the desktop's opener.
  int shownBefore = 0;
  void Clear() {
    launcher.calls.clear();
    shownBefore = QoUiHelpWindowShown().count;
  }
  std::vector<std::string> Pages() const {
    std::vector<std::string> out;
    const QoTUiHelpShown shown = QoUiHelpWindowShown();
    for (int i = shownBefore; i < shown.count; ++i) out.push_back(shown.page);
    for (const auto& call : launcher.calls) out.push_back(call.back());
    return out;
  }
  // The topic opened as a Help button opens it: its page, or "" with the reason posted.
  std::string Opened(const std::string& topic) {
    Clear();
    QoErr err = 0;
    QoUiShowHelp(topic.c_str(), err);
    const std::vector<std::string> pages = Pages();
    if (err || pages.size() != 1) return "";
    return pages[0];
  }
};

TEST_F(QtHelpTopics, EveryTopicOfEveryClassAndOfTheHelpMenuOpensAShippedPage) {
  qtshell::ShellOnLoop run;
  CQtShell& shell = run.shell;
  ASSERT_TRUE(shell.Start({}));
  pyx::platform::setLauncherForTest(&launcher);
  std::map<std::string, std::string> answers;
  QoErr err = 0;
  int32_t count = 0;
  const char** names = QoUtGetClassDefNames(&count, err);
  ASSERT_EQ(err, 0u);
  for (int32_t c = 0; c < count; ++c) {
    QoTClassDef* def = QoUtGetClassDef(names[c]);
    if (!def) continue;
    HelpAnswers(def->table, names[c], answers);
    for (int32_t x = 0; def->exts && x < def->exts->count; ++x) {
      auto* ext = static_cast<const QoTClassExt*>(def->exts->entries[x]);
      HelpAnswers(ext->table, std::string(names[c]) + "." + ext->name, answers);
    }
  }
  QoMMemFree(names, err);
  // the sheets, tools and windows of all the classes and add-ons answer many topics
  EXPECT_GE(answers.size(), 150u);
  std::set<std::string> topics;
  for (const auto& [who, topic] : answers) {
    topics.insert(topic);
    const std::string page = Opened(topic);
    EXPECT_FALSE(page.empty()) << who << " names the help topic \"" << topic
                               << "\", which has no page";
    EXPECT_TRUE(page.empty() || fs::is_regular_file(page)) << page;
  }
  EXPECT_GE(topics.size(), 120u);
  // a topic in a help file's folder: its page there, the folder named in either case
  const std::string dir = install + "/PyxData/Help";
  EXPECT_EQ(Opened("<dis>Network"), dir + "/dis/Network.html");
  EXPECT_EQ(Opened("<REMOTE>remote"), dir + "/REMOTE/remote.html");
  // no page, no opener: the reason is the topic and the file looked for
  EXPECT_EQ(Opened("No_Such_Topic"), "");
  EXPECT_EQ(Opened("<comm>No_Such_Topic"), "");
  EXPECT_TRUE(Pages().empty());
  // the Help menu: its contents and each add-on's first page, in the program's help window
  for (QoWord item : {0, 5, 6, 8, 9, 10, 11, 12, 13}) {
    Clear();
    EXPECT_EQ(QoUiHelpCommand(0, item, nullptr), 1) << "Help menu item " << item;
    const std::vector<std::string> pages = Pages();
    ASSERT_EQ(pages.size(), 1u) << "Help menu item " << item;
    EXPECT_TRUE(launcher.calls.empty())
        << "Help menu item " << item << " went to the desktop's opener";
    EXPECT_TRUE(fs::is_regular_file(pages[0])) << pages[0];
    EXPECT_EQ(pages[0].rfind(dir + "/", 0), 0u) << pages[0];
  }
  pyx::platform::setLauncherForTest(nullptr);
  shell.MainWindow()->close();
}

// Every page of the sheets of one object of each kind, its Help button pressed as a click presses
// it: each opens one shipped page, and the pages of the first sheets a user meets open their own.
TEST_F(QtHelpTopics, TheHelpButtonOfEveryPageOfTheSheetsOpensAShippedPage) {
  qtshell::ShellOnLoop run;
  CQtShell& shell = run.shell;
  ASSERT_TRUE(shell.Start({}));
  const std::string cmds = root + "/help-new";
  apptest::WriteFile(
      cmds,
      "NEW / */Satellite/Sat1/Sensor Sn1\nNEW / */Facility/Canberra/Transmitter Tx1\n"
      "NEW / */Facility/Goldstone/Receiver Rx1\nNEW / */Facility/Kourou/Radar Rd1\n"
      "NEW / */CoverageDefinition Cv1\nNEW / */Chain Ch1\nNEW / */AreaTarget At1\n");
  ::testing::internal::CaptureStdout();
  QoPyxRunCommandFile(cmds);
  const std::string replies = ::testing::internal::GetCapturedStdout();
  pyx::platform::setLauncherForTest(&launcher);
  qtshell::ModalCloser modal;
  const std::string sc = "/Application/PYX/Scenario/Default";
  const std::vector<std::pair<std::string, std::vector<const char*>>> sheets = {
      {QO_APP_PATH, {"Basic"}},
      {sc, {"Basic", "Graphics", "DIS", "KELM"}},
      {sc + "/Facility/Canberra", {"Basic", "Graphics", "Constraints", "KELM"}},
      // (the satellite's Graphics pages are not built: its menu item is greyed)
      {sc + "/Satellite/Sat1", {"Basic", "Constraints", "KELM"}},
      {sc + "/Satellite/Sat1/Sensor/Sn1", {"Basic", "Graphics", "Constraints"}},
      {sc + "/Facility/Canberra/Transmitter/Tx1", {"Basic", "Graphics", "Constraints"}},
      {sc + "/Facility/Goldstone/Receiver/Rx1", {"Basic", "Constraints"}},
      {sc + "/Facility/Kourou/Radar/Rd1", {"Basic", "Constraints"}},
      {sc + "/CoverageDefinition/Cv1", {"Basic", "Graphics"}},
      {sc + "/Chain/Ch1", {"Basic", "Graphics", "Constraints"}},
      {sc + "/AreaTarget/At1", {"Basic"}},
  };
  const std::string dir = install + "/PyxData/Help/";
  std::map<std::string, std::string> opened;  // "object tab page" -> the page opened, relative
  std::set<std::string> silent;               // the pages that answer no topic
  for (const auto& [obj, tabs] : sheets) {
    QoErr e = 0;
    ASSERT_NE(QoUtGetInstData(obj.c_str(), e), 0u) << obj << " was not made: " << replies;
    const QString title = QString::fromStdString(obj.substr(obj.rfind('/') + 1)) + " - ";
    for (const char* tab : tabs) {
      // the sheet of the selected object, as its Properties menu opens it
      if (obj == QO_APP_PATH)
        shell.Tree()->setCurrentItem(shell.Tree()->topLevelItem(0));
      else
        ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(obj.c_str()), e);
      QApplication::processEvents();
      QoUiOpenWindow(obj.c_str(), QO_WIN_SHEET, tab, 0, 0, e);
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      QDialog* sheet = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() &&
                                                 d->findChild<QTabWidget*>() &&
                                                 d->windowTitle() == title + tab + " Properties")
          sheet = d;
      ASSERT_NE(sheet, nullptr) << obj << " " << tab;
      auto* pages = sheet->findChild<QTabWidget*>();
      QAbstractButton* help = nullptr;
      for (QDialogButtonBox* box : sheet->findChildren<QDialogButtonBox*>())
        if (QAbstractButton* b = box->button(QDialogButtonBox::Help)) help = b;
      ASSERT_NE(help, nullptr) << obj << " " << tab << " has no Help button";
      for (int i = 0; i < pages->count(); ++i) {
        const std::string key =
            obj.substr(obj.rfind('/') + 1) + " " + tab + " " + pages->tabText(i).toStdString();
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        Clear();
        QTest::mouseClick(help, Qt::LeftButton);
        QApplication::processEvents();
        // the page's own topic: that of the page, else of its tab, else of its class
        // (its handlers are named after the page's registered name, which its tab's title reads
        // as the user reads it)
        const std::string t = tab;
        std::string pg = pages->tabText(i).toStdString();
        QoErr ce = 0;
        const char* cls = QoUtGetClassName(obj.c_str(), ce);
        for (const QoTUiPageDesc& p : QoUiSheetPages(cls && !ce ? cls : "", tab, nullptr, nullptr))
          if (QoUiPageTitle(p.page) == pages->tabText(i).toStdString()) pg = p.page;
        std::string topic;
        for (const std::string& m : {"UiHelp" + t + pg, "UiHelp" + t, std::string("UiHelp")}) {
          QoErr he = 0;
          auto* k =
              reinterpret_cast<const char*>(ExecFirst(obj.c_str(), QO_LOCAL, m.c_str(), 0, he));
          if (he != QO_ERR_NO_HANDLER) {
            topic = k ? k : "";
            break;
          }
        }
        const std::vector<std::string> pages = Pages();
        if (pages.empty()) {
          EXPECT_EQ(topic, "") << key << ": the page answers \"" << topic
                               << "\", yet its Help opened nothing";
          silent.insert(key);
          continue;
        }
        ASSERT_EQ(pages.size(), 1u) << key;
        const std::string& page = pages[0];
        EXPECT_TRUE(fs::is_regular_file(page)) << key << ": " << page;
        EXPECT_EQ(page.rfind(dir, 0), 0u) << key << ": " << page;
        EXPECT_EQ(Lower(page), Lower(dir + PageOf(topic))) << key << " answers \"" << topic << "\"";
        opened[key] = page.substr(std::min(page.size(), dir.size()));
      }
      sheet->reject();
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
  }
  EXPECT_GE(opened.size(), 50u);
  // the pages of the sheets a user meets first open the page written for them
  const std::map<std::string, std::string> own = {
      {"PYX Basic Save Prefs", "Setting_Save_Preferences_in_Pyx.html"},
      {"Default Basic Time Period", "Setting_a_Scenarios_Time_Period.html"},
      {"Default Basic Animation", "Setting_Animation_Options.html"},
      {"Default Graphics Night Shading", "Night_Shading.html"},
      {"Default DIS Network", "dis/Network.html"},
      {"Default KELM Estimation Control", "kelm/Setting_Estimation_Control_Param.html"},
      {"Canberra Basic Az-El Mask", "AzElMask_Properties.html"},
      {"Canberra Constraints Special", "Geostationary_Belt_Exclusion_Angle.html"},
      {"Sn1 Basic Pointing", "Pointing_Properties_of_a_Sensor.html"},
      {"Sn1 Constraints Targeting", "Sensor_Targeting_Constraints.html"},
      {"Tx1 Basic Definition", "comm/Transmitter_Definition.html"},
      {"Rx1 Constraints Comm", "comm/Comm_Constraints.html"},
      {"Rd1 Basic System", "radar/Radar_System_Properties.html"},
      {"Cv1 Basic Grid", "cov/Grid_Properties.html"},
      {"Ch1 Basic Definition", "Definition_Properties_of_Chains.html"},
      {"At1 Basic Boundary", "Area_Target_Boundaries.html"},
  };
  for (const auto& [key, page] : own) EXPECT_EQ(opened[key], page) << key;
  for (const auto& [key, page] : opened)
    if (page == "index.html") std::printf("help: %s opens the contents\n", key.c_str());
  for (const std::string& key : silent) std::printf("help: %s answers no topic\n", key.c_str());
  // the pages this build lacks answer no topic of their own (the Temporal constraints, the
  // display times and the vehicles' own pages): never that of the page shown before them
  EXPECT_FALSE(opened.count("Canberra Constraints Temporal") &&
               opened["Canberra Constraints Temporal"] == "Sun_Constraints.html");
  EXPECT_LE(silent.size(), 20u);
  pyx::platform::setLauncherForTest(nullptr);
  shell.MainWindow()->close();
}

}  // namespace helptopics
