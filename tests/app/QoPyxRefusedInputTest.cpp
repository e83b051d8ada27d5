// Texts from files and callers that would turn into other messages or other options.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "AppTestSupport.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxPrefs.h"
#include "core/QoDbParser.h"
#include "platform/PxProcess.h"

using namespace apptest;

namespace {

int g_prefsLoads = 0;
QoWord CountPrefsLoad(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  ++g_prefsLoads;
  return 0;
}
const std::string kLongClass(QO_DB_NAME_MAX + 1, 'S');
const std::string kLongMessage = "Load" + kLongClass + "Prefs";

class RefusedInput : public AppWorld {
 protected:
  void ExtraClasses() override {
    static const QoTMethod m[] = {{"LoadSensorPrefs", CountPrefsLoad, 1},
                                  {kLongMessage.c_str(), CountPrefsLoad, 1}};
    QoErr err;
    QoUtAddClassMethods("Application", m, 2, err);
  }
  QoErr Load(const std::string& dir) {
    QoTLoadRequest req{QO_APP_PATH, dir.c_str(), 0, 0};
    QoErr err;
    Send("LOAD", reinterpret_cast<QoWord>(&req), err);
    return err;
  }
};

// A class name that begins with NUL once sent plain "Load" to the Application, whose LOAD
// then took the open stream for its request.
TEST_F(RefusedInput, ClassPreferenceNameWithANul) {
  Start();
  g_prefsLoads = 0;
  std::string dir = root + "/p";
  fs::create_directories(dir);
  fs::copy_file(std::string(PYX_TEST_DATA_DIR) + "/app/NulClassName.ap", dir + "/_Default.ap");
  Posts().clear();
  EXPECT_NE(Load(dir), 0u);
  EXPECT_EQ(g_prefsLoads, 0);
  EXPECT_TRUE(Posted(dir + "/_Default.ap: line 4"));
  // the refused section is not carried on to the next save
  EXPECT_FALSE(QoPyxKeptClassPrefs().present);
  EXPECT_TRUE(Posted("ClassPreferences section holds a refused class name; it is dropped"));
}

TEST_F(RefusedInput, ClassPreferenceNameLongerThanMessageNamesAllow) {
  Start();
  g_prefsLoads = 0;
  std::string dir = root + "/p";
  WriteFile(dir + "/_Default.ap",
            "pyx.v.4.0\nBEGIN Application\nBEGIN ClassPreferences\n    CLASS " + kLongClass +
                "\n    END CLASS\n    CLASS Sensor\n    END CLASS\nEND ClassPreferences\n"
                "END Application\n");
  Posts().clear();
  Load(dir);
  EXPECT_EQ(g_prefsLoads, 1);  // Sensor's only
  EXPECT_TRUE(Posted(dir + "/_Default.ap: line 4"));
  EXPECT_FALSE(QoPyxKeptClassPrefs().present);
  EXPECT_TRUE(Posted(dir + "/_Default.ap: line 3"));
  EXPECT_TRUE(Posted("ClassPreferences section holds a refused class name; it is dropped"));
}

// A report file whose name begins with '-' is printed, not taken for an option.
TEST_F(RefusedInput, PrintedFileNameThatLooksLikeAnOption) {
  Start();
  QoErr err;
  QoTPrintSettings* s = QoUtPrinterInfoGet(err);
  ASSERT_NE(s, nullptr);
  s->report->fileFormat = QO_PRINT_TEXT;  // to the printer: the file itself is printed
  s->report->outputDevice = 0;
  pyx::platform::RecordingLauncher rec;
  pyx::platform::setLauncherForTest(&rec);
  Send("PrintFile", reinterpret_cast<QoWord>("-rf.txt"), err);
  pyx::platform::setLauncherForTest(nullptr);
  ASSERT_EQ(rec.calls.size(), 1u);
  ASSERT_GE(rec.calls[0].size(), 3u);
  EXPECT_EQ(rec.calls[0][rec.calls[0].size() - 2], "--");
  EXPECT_EQ(rec.calls[0].back(), "-rf.txt");
}

// Start-up clears away what saves of a killed run left in the user's folders.
TEST_F(RefusedInput, StartUpSweepsTheTemporariesOfKilledSaves) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string stale = configHome + "/pyx/.pyxsave-" + std::to_string(gone) + "-Zz09Aa";
  const std::string user = configHome + "/pyx/notes.txt";
  WriteFile(stale, "half");
  WriteFile(user, "kept");
  // start-up in a child of its own, so nothing it registers outlives the test
  pid_t run = fork();
  if (run == 0) {
    QoPyxInitResetForTest();
    QoPyxInit();
    _exit(0);
  }
  int status = -1;
  waitpid(run, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(user));
}

}  // namespace
