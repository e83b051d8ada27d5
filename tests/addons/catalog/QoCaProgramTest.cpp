// The close-approach commands of a command file run by the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../app/AppRun.h"
#include "../../app/AppTestSupport.h"
#include "../../platform/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The program runs as its own process on a throwaway install: the steps below lay out its data
// folders, write a command file named Run, start the program with it and then judge the run by the
// text it prints on its two output streams.
TEST(CaProgram, CloseApproachCommandsOfACommandFile) {
  pyxtest::TempFolder tmp;
  const std::string install = tmp.path() + "/install",
                    src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/";
  apptest::WriteFile(install + "/PyxData/Astro/LeapSecond.dat",
                     apptest::ReadFile(src + "Astro/LeapSecond.dat"));
  apptest::WriteFile(install + "/PyxData/Defaults/_Default.ap",
                     apptest::ReadFile(src + "Defaults/_Default.ap"));
  // These links need install/PyxData to exist already, so they come after the two files written
  // into it. Linking brings in whole folders of the source tree without copying them.
  fs::create_directory_symlink(src + "CentralBodies", install + "/PyxData/CentralBodies");
  fs::create_directory_symlink(src + "Scenarios", install + "/PyxData/Scenarios");
  fs::create_directory_symlink(src + "Databases", install + "/PyxData/Databases");
  // the reference catalogue's primary alone, and the catalogue beside it
  const std::string ref = std::string(PYX_TEST_DATA_DIR) + "/catalog/close_approach.tce";
  const std::string all = apptest::ReadFile(ref);
  // Finds the offset just past the second newline, so that substr(0, second) keeps the first two
  // lines with their line ends. For "a\nb\nc" the newlines are at 1 and 3, second is 4 and the
  // piece is "a\nb\n".
  const size_t second = all.find('\n', all.find('\n') + 1) + 1;
  apptest::WriteFile(tmp.path() + "/primary.tce", all.substr(0, second));
  // Eight commands, one to a line, which is the 8 in the summary checked at the end. The load
  // comes first because the later commands name objects of that scenario, and the primary is
  // loaded before the commands that address it.
  apptest::WriteFile(tmp.path() + "/Run",
                     "LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n"
                     "SETTIMEPERIOD */ \"14 Mar 2024 12:00:00.00\" \"14 Mar 2024 18:00:00.00\"\n"
                     "TLEFILELOAD */ " +
                         tmp.path() +
                         "/primary.tce\n"
                         "SETKAZDATABASE */Satellite/tle-00001 " +
                         ref +
                         "\n"
                         "CLOSEAPPROACH */Satellite/tle-00001 RANGE 5000\n"
                         "CLOSEAPPROACH */ */Satellite/tle-00001 RANGE 1\n"
                         "CLOSEAPPROACH */Satellite/tle-00001 RANGE 0\n"
                         "USEFILTER */Satellite/tle-00001 time 1\n");
  // Home, data, config and temporary directories all lie inside the temp folder, so the run does
  // not depend on the settings of the account that starts the test.
  const std::vector<std::pair<std::string, std::string>> env = {
      {"PYX_HOME", install},
      {"HOME", tmp.path() + "/home"},
      {"XDG_DATA_HOME", tmp.path() + "/data"},
      {"XDG_CONFIG_HOME", tmp.path() + "/config"},
      {"TMPDIR", tmp.path()}};
  apptest::RunResult r =
      apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", "Run"}, env, tmp.path(), tmp.path());
  const std::string text = r.out + r.err;
  // ten satellites come within 5 km: one access line each, from the primary
  size_t lines = 0;
  // Counts the places where the primary's path is followed directly by a second satellite's path.
  // Stepping at by one past a match keeps find from returning the same place for ever.
  for (size_t at = 0;
       (at = text.find(
            "/Application/PYX/Scenario/Default/Satellite/tle-00001 /Application/PYX/Scenario/"
            "Default/Satellite/",
            at)) != std::string::npos;
       ++at)
    ++lines;
  EXPECT_EQ(lines, 10u) << text;
  EXPECT_NE(text.find("No Satellites found"), std::string::npos) << text;
  EXPECT_NE(text.find("8 commands, 2 failed"), std::string::npos) << text;
}

}  // namespace
