// The engine's programs as the step runners start them: a fake engine under the four names
// prints chosen words, exits with a chosen status or sleeps; the shell-output scan, the
// control-printout check, the cancel, the capture files and the scratch clean-up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../../platform/TempFolder.h"
#include "addons/od/engine/QoODEngine.h"
#include "core/QoUtDir.h"
#include "objects/common/QoUtPctCmplt.h"
#include "platform/PxConfig.h"

namespace {

namespace fs = std::filesystem;
using pyxtest::TempFolder;

// Each test gets its own temp folder holding an engine tree and a scratch folder, plus ini files
// that point KelmDir at that tree. The runners therefore start the shell scripts written by
// Program and not a real engine.
class Engine : public ::testing::Test {
 protected:
  TempFolder t;
  std::string eng, scratch;
  void SetUp() override {
    eng = t / "engine";
    scratch = t / "scratch";
    fs::create_directories(eng + "/bin");
    fs::create_directories(scratch);
    // The store must be switched to the temp ini files before KelmDir is set, or the write would
    // go to whatever files were configured before. A failed write is fatal here, so the test body
    // does not run without its engine folder.
    pyx::platform::configStoreSetFilesForTest(t / "system.ini", t / "user.ini");
    ASSERT_EQ(
        QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0", "KelmDir", eng.c_str()),
        0);
  }
  // The progress view, the scratch notes and the ini paths are held outside the fixture, so they
  // are put back here. Otherwise a cancelling view or a noted file name could carry over into the
  // next test.
  void TearDown() override {
    QoUtPctCmpltResetForTest();
    QoODScratchResetForTest();
    pyx::platform::configStoreSetFilesForTest("", "");
  }
  // The program `name` prints the text on standard output, the second on standard error,
  // then runs `tail` (an exit, a sleep).
  void Program(const std::string& name, const std::string& out, const std::string& err = "",
               const std::string& tail = "exit 0") {
    const std::string p = eng + "/bin/" + name;
    // The quoted 'EOT' keeps the shell from expanding $ or backquotes in the text. The closing EOT
    // must stand on a line of its own, so out and err have to be empty or end in a newline.
    // Standard output is written in full before standard error.
    t.write("engine/bin/" + name, "#!/bin/sh\ncat <<'EOT'\n" + out + "EOT\ncat >&2 <<'EOT'\n" +
                                      err + "EOT\n" + tail + "\n");
    ::chmod(p.c_str(), 0755);
  }
  std::string Shell(const char* name) { return TempFolder::read(scratch + "/" + name); }
};

using Runner = void (*)(const char*, QoTODError*);

// Each row pairs what a program prints and how it exits with the expected code. Words and status
// both count: "STOP 16" with exit 2 gives 516, the fatal banner with exit 0 still gives 511, and
// exit 3 after harmless words gives 511 too.
TEST_F(Engine, ShellOutputScanAsOneTable) {
  struct Case {
    const char* program;
    Runner run;
    const char* out;
    const char* tail;
    int code;
    const char* text;  // a part of the record's text ("" for none)
  } cases[] = {
      {"cntl", QoODRunCntl, "sh: /opt/eng/bin/cntl not found\n", "exit 0", 508,
       "Executable: cntl\nDirectory: /opt/eng/bin/\nVerify that KelmDir"},
      {"tdf", QoODRunTdf, "running\n/x/merge_df: NOT Found\n", "exit 0", 508,
       "Executable: merge_df\nDirectory: /x/\n"},
      {"exec", QoODRunExec,
       "********** FATAL ERROR **********\n\nERROR: Environment variable ORKA_POD_BIN does not "
       "exist here now ok\n",
       "exit 1", 526, ""},
      {"exec", QoODRunExec,
       "********** FATAL ERROR **********\n\nERROR: Environment variable ORKA_POD_BIN must be set "
       "to a directory: /bad\n",
       "exit 1", 527, "/bad"},
      {"cntl", QoODRunCntl,
       "********** FATAL ERROR **********\n\nERROR: Cannot find /e/exec for architecture 'linux'\n",
       "exit 1", 507, "/e/exec\n'linux'"},
      {"cntl", QoODRunCntl, "********** FATAL ERROR **********\n\nsomething else went wrong\n",
       "exit 0", 511, "PC_shell_output.txt"},
      {"cntl", QoODRunCntl, "working\nSTOP 16\n", "exit 2", 516, ""},
      {"merge_df", QoODRunMerge, "open: cannot open the file\nlogical unit 12, file PC_Setup.tmp\n",
       "exit 0", 509, "PC_Setup.tmp"},
      {"exec", QoODRunExec, "fopen(PE_RunFi.txt): No such file or directory\n", "exit 0", 509,
       "PE_RunFi.txt"},
      {"exec", QoODRunExec, "FILE: PE_Ephem.tmp missing\n", "exit 0", 509, "PE_Ephem.tmp"},
      {"exec", QoODRunExec, "__rgrow: out of room\nlogical unit 7, file PE_ArcCm.tmp\n", "exit 0",
       510, "PE_ArcCm.tmp"},
      {"exec", QoODRunExec, "all went well\nNORMAL TERMINATION\n", "exit 0", 0, ""},
      {"exec", QoODRunExec, "", "exit 0", 0, ""},
      // a program that failed without a word we know is never success
      {"exec", QoODRunExec, "all went well\n", "exit 3", 511, "PE_shell_output.txt"},
      {"cntl", QoODRunCntl, "", "kill -KILL $$", 511, "PC_shell_output.txt"},
  };
  // All rows share one scratch folder, so a row passes only if its run does not pick up the output
  // of the row before.
  for (const Case& c : cases) {
    Program(c.program, c.out, "", c.tail);
    QoTODError e{};
    c.run(scratch.c_str(), &e);
    EXPECT_EQ(e.code, c.code) << c.out;
    // Searching for "" succeeds at position 0, so rows with an empty text check the code alone.
    EXPECT_NE(std::string(e.text).find(c.text), std::string::npos) << c.out << "\ngot: " << e.text;
  }
  // the missing program: the runner says so as a shell would, and the scan names it
  fs::remove(eng + "/bin/tdf");
  QoTODError e{};
  QoODRunTdf(scratch.c_str(), &e);
  EXPECT_EQ(e.code, 508);
  EXPECT_NE(std::string(e.text).find("Executable: tdf\nDirectory: " + eng + "/bin/\n"),
            std::string::npos)
      << e.text;
}

TEST_F(Engine, CapturesGoneShellOutputKeptBothStreamsInOrder) {
  // The tail echoes got-input only if read gets a line. The exact comparison below therefore also
  // shows that the program finds no input to consume.
  Program("exec", "to stdout\n", "to stderr\n", "read x && echo got-input; exit 0");
  QoTODError e{};
  QoODRunExec(scratch.c_str(), &e);
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(Shell("PE_shell_output.txt"), "to stdout\nto stderr\n");
  EXPECT_FALSE(fs::exists(scratch + "/EXECstdout"));
  EXPECT_FALSE(fs::exists(scratch + "/EXECstderr"));
  // an older run's capture left behind is not scanned again: each step starts fresh
  t.write("scratch/CNTLstdout", "xxxxxxxxxxxxxxxxxxxx\nSTOP 16\n");
  // The old capture is longer than the new one: its first line takes 21 bytes, while "ok\n" takes
  // 3. Writing over it without truncating would leave "STOP 16" in place, and the scan would
  // report 516 instead of 0.
  Program("cntl", "ok\n");
  QoODRunCntl(scratch.c_str(), &e);
  EXPECT_EQ(e.code, 0) << e.text;
  EXPECT_EQ(Shell("PC_shell_output.txt"), "ok\n");
  // a scratch folder that is not there: 105 naming the file and the folder
  QoODRunCntl((t / "nowhere").c_str(), &e);
  EXPECT_EQ(e.code, 105);
  EXPECT_EQ(std::string(e.text),
            "Error: Cannot create CNTL shell file\nFile: CNTLstdout\nPath: " + t / "nowhere");
}

int32_t g_updatesODEngine = 0;
TEST_F(Engine, CancelWhileTheProgramRunsEndsIt) {
  // The exec makes sleep take over the shell's process, so ending the started process ends the
  // sleep itself and leaves no child behind.
  Program("exec", "started\n", "", "exec sleep 30");
  // The update callback returns 0 three times and 1 from the fourth call on, which asks for the
  // cancel while the program sleeps. The view is static so that it still exists when TearDown
  // resets the progress state after the test body.
  static const QoTPctView view{
      [](const char*, int32_t) {},
      [](double, const char*, int32_t) -> int32_t { return ++g_updatesODEngine > 3 ? 1 : 0; },
      [](int32_t) {}};
  QoUtPctCmpltSetView(&view);
  QoTODError e{};
  const auto began = std::chrono::steady_clock::now();
  QoODRunExec(scratch.c_str(), &e);
  // The program would sleep for 30 seconds, so finishing in under 10 shows it was ended and not
  // waited for.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), 10.0);
  EXPECT_EQ(e.code, 1001);
  EXPECT_GT(g_updatesODEngine, 3);
  EXPECT_FALSE(fs::exists(scratch + "/EXECstdout"));
  EXPECT_TRUE(fs::exists(scratch + "/PE_shell_output.txt"));
}

// An error phrase selects its own code, and a printout with neither such a phrase nor NORMAL
// TERMINATION gives 204, as "NORMAL END" and the empty file do. The last row lacks the word FOUND,
// so it does not count as 207.
TEST_F(Engine, ControlPrintoutCheckAsOneTable) {
  struct Case {
    const char* text;
    int code;
  } cases[] = {
      {"header\n NO OBSERVATIONS FOUND here\n", 207},
      {"EXECUTION TERMINATING IN TDIF\n", 210},
      {"REQUESTED DATE 2005\n", 208},
      {"UNEXPECTED END OF FILE ENCOUNTERED WHILE READING EPHEMERIS\n", 209},
      {"BINARY PASS PASS DIRECTORY full\n", 212},
      {"lots of output\n NORMAL TERMINATION\n", 0},
      {"0 NOMINAL ORBIT a b c 5\nx\n1\n2\n3\n4 5 6\n NORMAL TERMINATION\n", 0},
      {"NORMAL END\n", 204},
      {"", 204},
      {"NO OBSERVATIONS here\nNORMAL TERMINATION\n", 0},
  };
  for (const Case& c : cases) {
    const std::string p = t.write("PC_RunFi.txt", c.text);
    QoTODError e{};
    QoODCheckCntlPrintout(p.c_str(), &e);
    EXPECT_EQ(e.code, c.code) << c.text;
    // For 204 the record's text is the bare path of the printout, with no message around it.
    if (c.code == 204) {
      EXPECT_EQ(std::string(e.text), p);
    }
  }
  // An absent printout is told apart from an empty one: 203 here, 204 for the empty row above.
  QoTODError e{};
  QoODCheckCntlPrintout((t / "absent.txt").c_str(), &e);
  EXPECT_EQ(e.code, 203);
  EXPECT_EQ(std::string(e.text), t / "absent.txt");
}

// The code already in the record is an input to the scan. With no file to read, 0 stays 0 and a
// runner's 3 becomes 511.
TEST_F(Engine, ScanOfAMissingFile) {
  QoTODError e{};
  QoODScanShellOutput(scratch.c_str(), QO_OD_STEP_EXEC, &e);
  EXPECT_EQ(e.code, 0);
  e.code = 3;  // the runner failed and left nothing to read: still a failure
  QoODScanShellOutput(scratch.c_str(), QO_OD_STEP_EXEC, &e);
  EXPECT_EQ(e.code, 511);
  e.code = 3;
  QoODScanShellOutput(scratch.c_str(), 3, &e);  // not a step kind: nothing happens
  EXPECT_EQ(e.code, 3);
}

TEST_F(Engine, ProgramsComeFromTheConfiguredEngineOnly) {
  EXPECT_EQ(QoODEngineDir(), eng);
  // KelmDir was written under the first pair of ini files. Naming other.ini, which was never
  // written, leaves the setting unset, and the folder falls back to odengine beside the running
  // executable.
  pyx::platform::configStoreSetFilesForTest(t / "system.ini", t / "other.ini");
  const std::string self = fs::read_symlink("/proc/self/exe").parent_path().string();
  EXPECT_EQ(QoODEngineDir(), self + "/odengine");
}

// Three files share the PC_ prefix, but only the one that is both noted and a plain file is
// removed. PC_someone_else.txt was never noted, and PC_link.txt is noted but is a symbolic link.
TEST_F(Engine, CleanScratchRemovesOnlyOurPlainFiles) {
  Program("cntl", "ok\n");
  QoTODError e{};
  QoODRunCntl(scratch.c_str(), &e);
  const std::string outside = t.write("precious.txt", "keep");
  t.write("scratch/PC_someone_else.txt", "keep");
  // Noting the link's name makes its survival depend on its being a link, not on its being unknown
  // to the clean-up.
  QoODNoteScratchFile(scratch, "PC_link.txt");
  fs::create_symlink(outside, scratch + "/PC_link.txt");
  // Without this check the removal test below would also pass if the run had never made the file.
  ASSERT_TRUE(fs::exists(scratch + "/PC_shell_output.txt"));
  QoODCleanScratch(scratch.c_str());
  EXPECT_FALSE(fs::exists(scratch + "/PC_shell_output.txt"));
  EXPECT_TRUE(fs::exists(scratch + "/PC_someone_else.txt"));
  EXPECT_TRUE(fs::is_symlink(scratch + "/PC_link.txt"));
  // The link's target must keep its content as well, which shows the clean-up did not reach
  // through the link.
  EXPECT_EQ(TempFolder::read(outside), "keep");
}

}  // namespace
