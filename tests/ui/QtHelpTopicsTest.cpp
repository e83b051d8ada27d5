// Every help topic the program names has its shipped page: the topics that the pages, sheets,
// tools and windows of every class answer to their Help buttons, and those of the Help menu,
// each opened through the help service on the installed help folder.
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "QtShellWorld.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "platform/PxProcess.h"
#include "ui/shell/QoUiDocument.h"
#include "ui/shell/QoUiQt.h"
#include "ui/shell/QtEventLoop.h"

namespace helptopics {

namespace fs = std::filesystem;

// The help answers of one method table: message -> topic.
void HelpAnswers(const QoTMethodTable& t, const std::string& owner, std::map<std::string, std::string>& out) {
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
  // The topic opened as a Help button opens it: its page, or "" with the reason posted.
  std::string Opened(const std::string& topic) {
    launcher.calls.clear();
    QoErr err = 0;
    QoUiShowHelp(topic.c_str(), err);
    if (err || launcher.calls.size() != 1) return "";
    return launcher.calls[0].back();
  }
};

TEST_F(QtHelpTopics, EveryTopicOfEveryClassAndOfTheHelpMenuOpensAShippedPage) {
  qtshots::QtApp("test_ui");
  pyx::QtEventLoop loop;
  pyx::SetCurrentEventLoop(&loop);
  {
    CQtShell shell;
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
      EXPECT_FALSE(page.empty()) << who << " names the help topic \"" << topic << "\", which has no page";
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
    EXPECT_TRUE(launcher.calls.empty());
    // the Help menu: its contents and each add-on's first page
    for (QoWord item : {0, 5, 6, 8, 9, 10, 11, 12, 13}) {
      launcher.calls.clear();
      EXPECT_EQ(QoUiHelpCommand(0, item, nullptr), 1) << "Help menu item " << item;
      ASSERT_EQ(launcher.calls.size(), 1u) << "Help menu item " << item;
      EXPECT_TRUE(fs::is_regular_file(launcher.calls[0].back())) << launcher.calls[0].back();
      EXPECT_EQ(launcher.calls[0].back().rfind(dir + "/", 0), 0u) << launcher.calls[0].back();
    }
    pyx::platform::setLauncherForTest(nullptr);
    shell.MainWindow()->close();
  }
  pyx::SetCurrentEventLoop(nullptr);
}

}  // namespace helptopics
