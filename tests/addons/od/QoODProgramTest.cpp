// The pyx program with a command file: a KELM path propagated by the engine folder beside
// the program (no setting names another), its report, and RUNTDF.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../../app/AppRun.h"

namespace {

namespace fs = std::filesystem;

TEST(OdProgram, CommandFileRunsTheEngine) {
  char pattern[] = "/tmp/pyxodXXXXXX";
  ASSERT_TRUE(::mkdtemp(pattern));
  const fs::path tmp = pattern;
  fs::create_directories(tmp / "home");
  std::ofstream(tmp / "od.cmd")
      << "NEW / Scenario odsc\n"
         "SETEPOCH * \"1 Jul 2007 12:00:00.00\"\n"
         "NEW / */Satellite s\n"
         "KELM */Satellite/s SETTRKID 1001\n"
         "SETSTATECART */Satellite/s KELM \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 13:00:30.00\" 60 J2000 "
         "\"1 Jul 2007 12:00:00.00\" 7000000 0 0 0 6000 4500\n"
         "GETREPORT */Satellite/s \"Fixed Position\" \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 13:00:30.00\" 600\n"
         "RUNTDF *\n";
  const apptest::RunResult r = apptest::RunProgram(
      {PYX_TEST_PYX_BIN, "--run", "od.cmd"},
      {{"PYX_HOME", PYX_SOURCE_DATA_DIR}, {"HOME", (tmp / "home").string()}, {"XDG_DATA_HOME", (tmp / "data").string()},
       {"XDG_CONFIG_HOME", (tmp / "config").string()}, {"TMPDIR", tmp.string()}, {"QT_QPA_PLATFORM", "offscreen"}},
      tmp.string(), tmp.string());
  const std::string all = r.out + r.err;
  // the path is there to its stop; the formatting run has no tracking files to format
  EXPECT_NE(all.find("1 Jul 2007 12:10:00.00,"), std::string::npos) << all;
  EXPECT_NE(all.find("1 Jul 2007 13:00:30.00,"), std::string::npos) << all;
  EXPECT_NE(all.find("No tracking data files selected"), std::string::npos) << all;
  EXPECT_NE(all.find("od.cmd: 7 commands, 1 failed"), std::string::npos) << all;
  EXPECT_NE(r.status, 0);
  std::error_code ec;
  fs::remove_all(tmp, ec);
}

}  // namespace
