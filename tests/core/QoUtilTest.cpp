/*
 * Tests the core helpers that split argument lists, start programs, read the tick clock, swap
 * blanks for at signs, weight a range by elevation and find the home folder. The argument list,
 * the launcher, the clock and the config store are process-wide, so each test has to leave them as
 * the next one expects. Failures are checked through both the returned code and the posts the
 * helper leaves behind. The home folder tests go through the object system first and then fall
 * back to the registry and the platform.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/QoUtError.h"
#include "core/QoUtil.h"
#include "platform/PxClock.h"
#include "platform/PxProcess.h"
#include "support/PyxTestPosts.h"

namespace px = pyx::platform;
using pyxtest::Posts;
using pyxtest::TempFolder;

namespace {

class SysUtil : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoUtilResetForTest();
  }
  void TearDown() override {
    PostsTest::TearDown();
    QoUtilResetForTest();
    // The fakes are locals of the tests, so a launcher left installed would point at a destroyed
    // object in the next test.
    px::setLauncherForTest(nullptr);
  }
};

// Copies the current list up to its null end and checks that the stored count agrees; a missing
// list gives an empty vector.
std::vector<std::string> Words() {
  std::vector<std::string> w;
  char** a = QoUtArgListGet();
  for (int32_t i = 0; a && a[i]; ++i) w.emplace_back(a[i]);
  EXPECT_EQ(static_cast<int32_t>(w.size()), QoUtArgListCount());
  return w;
}

}  // namespace

TEST_F(SysUtil, WordList) {
  EXPECT_EQ(QoUtArgListGet(), nullptr);
  const char* one[] = {"pyx"};
  // The program name is skipped, so one argument leaves nothing to store and the list stays null.
  EXPECT_EQ(QoUtArgListFromArgv(1, one), -1);
  EXPECT_EQ(QoUtArgListGet(), nullptr);
  const char* argv[] = {"pyx", "-p", "5001"};
  EXPECT_EQ(QoUtArgListFromArgv(3, argv), 0);
  EXPECT_EQ(Words(), (std::vector<std::string>{"-p", "5001"}));
  char line[] = "-p 5001\r\n  -batch";
  EXPECT_EQ(QoUtArgListFromCmdLine(line), 0);
  EXPECT_EQ(Words(), (std::vector<std::string>{"-p", "5001", "-batch"}));
  // Separators are overwritten with terminators, so the caller's buffer now ends after its first
  // word.
  EXPECT_STREQ(line, "-p");  // split in place
  char empty[] = "";
  EXPECT_EQ(QoUtArgListFromCmdLine(empty), -1);
  // A line without words fails and keeps the previous three-word list.
  EXPECT_EQ(Words().size(), 3u);
  QoUtArgListFree();
  EXPECT_EQ(QoUtArgListGet(), nullptr);
  EXPECT_EQ(QoUtArgListCount(), 0);
}

TEST_F(SysUtil, RunCommandStartsArgumentVectorsWithoutAShell) {
  px::RecordingLauncher fake;
  px::setLauncherForTest(&fake);
  // Starts nonzero so that the zero below proves the call cleared it.
  QoErr err = 9;
  QoUtRunCommand("lpr -P LaserA \"/tmp/my report.ps\"; rm -rf x", err);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(fake.calls.size(), 1u);
  // The semicolon touches the closing quote and so joins that word; with no shell it separates
  // nothing, and rm is only an argument.
  EXPECT_EQ(fake.calls[0], (std::vector<std::string>{"lpr", "-P", "LaserA", "/tmp/my report.ps;",
                                                     "rm", "-rf", "x"}));
  EXPECT_TRUE(Posts().empty());
}

TEST_F(SysUtil, RunCommandReportsStartFailures) {
  struct Case {
    const char* cmd;
    QoErr code;
    const char* text;
  } cases[] = {
      {"no-such-program-pyx arg", 2, "The specified file was not found"},
      {"/no/such/folder/prog", 3, "The specified path was not found"},
      {"/etc/hostname", 11, "Bad Command"},
      {"", 2, "The specified file was not found"},
  };
  for (const Case& c : cases) {
    Posts().clear();
    QoErr err = 0;
    QoUtRunCommand(c.cmd, err);
    EXPECT_EQ(err, c.code) << c.cmd;
    ASSERT_EQ(Posts().size(), 2u) << c.cmd;
    EXPECT_EQ(Posts()[0].code, c.code);
    EXPECT_EQ(Posts()[0].text, c.text);
    EXPECT_EQ(Posts()[0].line, 0);
    EXPECT_EQ(Posts()[1].code, 0u);
    EXPECT_EQ(Posts()[1].text, c.cmd);
  }
  px::RecordingLauncher fake;
  fake.result = ENOMEM;
  px::setLauncherForTest(&fake);
  Posts().clear();
  QoErr err;
  QoUtRunCommand("big", err);
  EXPECT_EQ(err, 13u);
  EXPECT_EQ(Posts().at(0).text, "The system is out of memory or resources");
  // An errno without a text of its own still has to give a nonzero code.
  fake.result = ELOOP;
  Posts().clear();
  QoUtRunCommand("odd", err);
  EXPECT_EQ(Posts().at(0).text, "Know ERROR");
  EXPECT_NE(err, 0u);
}

TEST_F(SysUtil, RunCommandRunsInTheBackground) {
  TempFolder t;
  std::string marker = t / "ran";
  QoErr err;
  QoUtRunCommand(("touch \"" + marker + "\"").c_str(), err);
  EXPECT_EQ(err, 0u);
  // The call returns before the program has finished, so the marker is polled for up to 200 times
  // 10 ms, about two seconds.
  for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) usleep(10000);
  EXPECT_TRUE(std::filesystem::exists(marker));
  // Collects children that have already ended; WNOHANG keeps this from blocking on one still
  // running.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

TEST_F(SysUtil, VersionAndTicks) {
  EXPECT_GT(QoUtOsMajorVersion(), 1);
  EXPECT_GE(QoUtOsMinorVersion(), 0);
  // past the 49.7 days of a 32-bit millisecond count
  px::setFixedClockForTest(5000000000ull, 0);
  // 5000000000 ms is more than 2^32 = 4294967296, so a count cut to 32 bits would not give 5000000
  // s.
  EXPECT_DOUBLE_EQ(QoUtTickSeconds(), 5000000.0);
  px::clearFixedClockForTest();
}

TEST_F(SysUtil, BlanksAndAtSigns) {
  const char* path = "/home/my user/My Scenarios/s1.sc";
  char a[64], b[64];
  QoErr err = 5;
  QoUtStrBlanksToAt(path, a, err);
  EXPECT_EQ(err, 0u);
  EXPECT_STREQ(a, "/home/my@user/My@Scenarios/s1.sc");
  EXPECT_EQ(std::strchr(a, ' '), nullptr);
  QoUtStrAtToBlanks(a, b, err);
  EXPECT_STREQ(b, path);
  std::strcpy(b, "unchanged");
  // A null source leaves the destination as it was.
  QoUtStrBlanksToAt(nullptr, b, err);
  EXPECT_STREQ(b, "unchanged");
}

TEST_F(SysUtil, ElevationWeightedRange) {
  const double u[3] = {0, 0, 1};
  const double p2[3] = {1, 1, 1};
  const double up[3] = {1, 1, 4};    // along u: elevation 90 degrees
  const double side[3] = {4, 1, 1};  // in the plane normal to u
  const double below[3] = {1, 1, -2};
  QoErr err;
  // The result is weight * |d| / sqrt(sin e), with d running from p2 to the point. Here d = (0, 0,
  // 3) and sin e = 1, so 2 * 3 = 6.
  EXPECT_NEAR(QoUtElevWeightedRange(u, up, p2, 2.0, err), 6.0, 1e-12);
  EXPECT_EQ(err, 0u);
  // At or below the plane sin e is not positive, so the fixed value 1.0e10 stands for an
  // unreachable range, without an error check here.
  EXPECT_EQ(QoUtElevWeightedRange(u, side, p2, 2.0, err), 1.0e10);
  EXPECT_EQ(QoUtElevWeightedRange(u, below, p2, 2.0, err), 1.0e10);
  // 30 degrees up: |d| = 2, sin e = 0.5
  const double p30[3] = {1 + std::sqrt(3.0), 1, 2};
  EXPECT_NEAR(QoUtElevWeightedRange(u, p30, p2, 1.0, err), 2.0 / std::sqrt(0.5), 1e-12);
  EXPECT_EQ(QoUtElevWeightedRange(nullptr, up, p2, 1.0, err), 1.0e10);
  EXPECT_EQ(err, 3u);
  ASSERT_EQ(pyxtest::FirstPosts().size(), 1u);
  EXPECT_NE(Posts()[0].text.find("QoUtil"), std::string::npos);
  // Both points are the same, so d has no length and no elevation; that is code 6, apart from code
  // 3 for a null argument.
  QoUtElevWeightedRange(u, p2, p2, 1.0, err);
  EXPECT_EQ(err, 6u);
}

#include "QoObjTestTree.h"
#include "core/QoMMem.h"
#include "platform/PxConfig.h"

namespace {

QoWord HomeH(const char*, QoWord, QoWord, QoErr& err) {
  // Answers with static text that must not be freed, so the caller can only free what it gets if
  // that is a copy.
  err = 0;
  static const char kHome[] = "/opt/pyx-home";
  return reinterpret_cast<QoWord>(kHome);
}

// Takes ownership of the text and frees it; a null shows up as "<null>" in the comparison instead
// of breaking the string constructor.
std::string TakeText(char* s) {
  std::string out = s ? s : "<null>";
  QoErr e;
  QoMMemFree(s, e);
  return out;
}

}  // namespace

TEST(HomeDir, RegistryBeforeTheApplicationExists) {
  TempFolder t;
  t.write("sys.ini", "[Software\\QRV\\PYX\\4.0]\nPyxHome = /srv/pyx\n");
  px::configStoreSetFilesForTest(t / "sys.ini", t / "user.ini");
  QoErr err;
  QoUtObjectInit(err);  // no classes, no Application
  EXPECT_EQ(TakeText(QoUtGetHomeDir(nullptr, err)), "/srv/pyx");
  // The error stays set although a folder was found, so callers cannot take it to mean that there
  // is no result.
  EXPECT_NE(err, 0u);
  // nothing in the registry either: the platform's home folder
  px::configStoreSetFilesForTest(t / "none.ini", t / "user.ini");
  const char* old = getenv("PYX_HOME");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string keep = old ? old : "";
  setenv("PYX_HOME", t.path().c_str(), 1);
  EXPECT_EQ(TakeText(QoUtGetHomeDir(nullptr, err)), t.path());
  if (old)
    setenv("PYX_HOME", keep.c_str(), 1);
  else
    unsetenv("PYX_HOME");
  px::configStoreResetForTest();
  QoUtObjectShutdown(err);
}

class HomeDirTree : public qotest::ObjectTree {};

TEST_F(HomeDirTree, AnsweredByTheNearestObjectAsACopy) {
  QoErr err;
  static const QoTMethod kHome[] = {{"Home", HomeH, 0}};
  QoUtAddClassMethods("Application", kHome, 1, err);
  ASSERT_EQ(err, 0u);
  char* a = QoUtGetHomeDir(nullptr, err);
  EXPECT_EQ(err, 0u);
  char* b = QoUtGetHomeDir(qotest::kScen, err);
  EXPECT_EQ(err, 0u);
  // The handler gives the same pointer both times, so different addresses show that each call made
  // its own copy.
  EXPECT_NE(a, b);
  EXPECT_EQ(TakeText(a), "/opt/pyx-home");
  EXPECT_EQ(TakeText(b), "/opt/pyx-home");
  // once the Application is gone the registry answers, and the send's error stays
  TempFolder t;
  // The section and the name are spelled in another case than in the test above and must still be
  // found.
  t.write("sys.ini", "[SOFTWARE\\QRV\\PYX\\4.0]\nPYXHOME = /srv/pyx\n");
  px::configStoreSetFilesForTest(t / "sys.ini", t / "user.ini");
  QoUtUnloadInst(qotest::kApp, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(TakeText(QoUtGetHomeDir(nullptr, err)), "/srv/pyx");
  EXPECT_EQ(err, 40u);
  px::configStoreResetForTest();
}
