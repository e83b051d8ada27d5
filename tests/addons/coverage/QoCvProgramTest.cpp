// A new user's coverage run: a command file run by the program makes a Walker constellation,
// a coverage definition over it and two figures of merit, and prints two reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../app/AppRun.h"
#include "../../app/AppTestSupport.h"
#include "../../platform/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(CvProgram, ACommandFileComputesCoverageAndReportsIt) {
  pyxtest::TempFolder tmp;
  const std::string install = tmp.path() + "/install", src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/";
  apptest::WriteFile(install + "/PyxData/Astro/LeapSecond.dat", apptest::ReadFile(src + "Astro/LeapSecond.dat"));
  apptest::WriteFile(install + "/PyxData/Defaults/_Default.ap", apptest::ReadFile(src + "Defaults/_Default.ap"));
  for (const char* d : {"CentralBodies", "Scenarios", "Databases"})
    fs::create_directory_symlink(src + d, install + "/PyxData/" + d);
  // the style library is read as folders of its own, not through a link
  fs::copy(src + "Styles", install + "/PyxData/Styles", fs::copy_options::recursive);
  const std::string cov = "*/CoverageDefinition/cov";
  apptest::WriteFile(tmp.path() + "/Run",
                     "LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n"
                     "SETTIMEPERIOD */ \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 14:00:00.00\"\n"
                     "WALKER */Satellite/Sat1 6 4 1 360 YES walk\n"
                     "NEW / */CoverageDefinition cov\n"
                     "COVGRID " + cov + " DEFINITION LATBOUNDS -20 20\n"
                     "COVGRID " + cov + " RESOLUTION LATLON 10\n"
                     "ASSIGNASSET " + cov + " */Constellation/walk\n"
                     "COMPUTEACCESSES " + cov + "\n"
                     "NEW / " + cov + "/FigureOfMerit simple\n"
                     "NEW / " + cov + "/FigureOfMerit count\n"
                     "FOMDEFINE " + cov + "/FigureOfMerit/count DEFINITION NUMBEROFACCESSES TOTAL\n"
                     "FOMDEFINE " + cov + "/FigureOfMerit/count SATISFACTION ATLEAST 1\n"
                     "GETREPORT " + cov + " \"Percent Coverage\"\n"
                     "GETREPORT " + cov + "/FigureOfMerit/count \"Value By Point\"\n");
  const std::vector<std::pair<std::string, std::string>> env = {{"PYX_HOME", install},
                                                                {"HOME", tmp.path() + "/home"},
                                                                {"XDG_DATA_HOME", tmp.path() + "/data"},
                                                                {"XDG_CONFIG_HOME", tmp.path() + "/config"},
                                                                {"TMPDIR", tmp.path()}};
  apptest::RunResult r = apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", "Run"}, env, tmp.path(), tmp.path());
  const std::string text = r.out + r.err;
  EXPECT_EQ(r.status, 0) << text;
  EXPECT_NE(text.find("14 commands, 0 failed"), std::string::npos) << text;
  // the reports' column titles and their first rows: the interval's start, the grid's
  // southern row first
  EXPECT_NE(text.find("\"Time (UTCG)\",\"% Coverage\",\"Area Coverage (km^2)\""), std::string::npos) << text;
  EXPECT_NE(text.find("1 Jul 2007 12:00:00.00,"), std::string::npos) << text;
  EXPECT_NE(text.find("1 Jul 2007 14:00:00.00,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Latitude (deg)\",\"Longitude (deg)\",\"FOM Value\""), std::string::npos) << text;
  EXPECT_EQ(text.find("failed:"), std::string::npos) << text;
}

}  // namespace
