// A new user's coverage run: a command file run by the program makes a Walker constellation,
// a coverage definition over it and two figures of merit, and prints two reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../../app/AppRun.h"
#include "../../app/AppTestSupport.h"
#include "../../platform/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// An installation beside the test's folder: the shipped data, linked or copied.
void Install(const std::string& install) {
  const std::string src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/";
  apptest::WriteFile(install + "/PyxData/Astro/LeapSecond.dat",
                     apptest::ReadFile(src + "Astro/LeapSecond.dat"));
  apptest::WriteFile(install + "/PyxData/Defaults/_Default.ap",
                     apptest::ReadFile(src + "Defaults/_Default.ap"));
  // create_directory_symlink makes no missing parent folders, so the links have to come after the
  // two copies above, which lay down install/PyxData. These overloads throw on failure, so a
  // half-made installation ends the test here instead of surfacing later as a failed command.
  for (const char* d : {"CentralBodies", "Scenarios", "Databases"})
    fs::create_directory_symlink(src + d, install + "/PyxData/" + d);
  // the style library is read as folders of its own, not through a link
  fs::copy(src + "Styles", install + "/PyxData/Styles", fs::copy_options::recursive);
}

std::vector<std::pair<std::string, std::string>> Env(const pyxtest::TempFolder& tmp,
                                                     const std::string& install) {
  // HOME, the two XDG folders and TMPDIR lead into the test's own folder, so the settings of
  // whoever runs the tests stay out of the run. PYX_HOME and OUT are also spelled out in the
  // command files, as ${PYX_HOME} and ${OUT}.
  return {{"PYX_HOME", install},
          {"HOME", tmp.path() + "/home"},
          {"XDG_DATA_HOME", tmp.path() + "/data"},
          {"XDG_CONFIG_HOME", tmp.path() + "/config"},
          {"TMPDIR", tmp.path()},
          {"OUT", tmp.path()}};
}

TEST(CvProgram, ACommandFileComputesCoverageAndReportsIt) {
  pyxtest::TempFolder tmp;
  const std::string install = tmp.path() + "/install";
  Install(install);
  const std::string cov = "*/CoverageDefinition/cov";
  // The commands build on one another: the scenario and its period first, then the constellation
  // walk, then the definition that takes it as an asset. Both figures of merit are made after
  // COMPUTEACCESSES, so the count is defined over accesses that already stand. A command added or
  // removed here changes the total of 14 expected below.
  apptest::WriteFile(tmp.path() + "/Run",
                     "LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n"
                     "SETTIMEPERIOD */ \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 14:00:00.00\"\n"
                     "WALKER */Satellite/Sat1 6 4 1 360 YES walk\n"
                     "NEW / */CoverageDefinition cov\n"
                     "COVGRID " +
                         cov +
                         " DEFINITION LATBOUNDS -20 20\n"
                         "COVGRID " +
                         cov +
                         " RESOLUTION LATLON 10\n"
                         "ASSIGNASSET " +
                         cov +
                         " */Constellation/walk\n"
                         "COMPUTEACCESSES " +
                         cov +
                         "\n"
                         "NEW / " +
                         cov +
                         "/FigureOfMerit simple\n"
                         "NEW / " +
                         cov +
                         "/FigureOfMerit count\n"
                         "FOMDEFINE " +
                         cov +
                         "/FigureOfMerit/count DEFINITION NUMBEROFACCESSES TOTAL\n"
                         "FOMDEFINE " +
                         cov +
                         "/FigureOfMerit/count SATISFACTION ATLEAST 1\n"
                         "GETREPORT " +
                         cov +
                         " \"Percent Coverage\"\n"
                         "GETREPORT " +
                         cov + "/FigureOfMerit/count \"Value By Point\"\n");
  apptest::RunResult r = apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", "Run"}, Env(tmp, install),
                                             tmp.path(), tmp.path());
  // Both output streams are joined, so the checks do not depend on which of them carries the
  // reports and which the summary. The whole text goes with each failure.
  const std::string text = r.out + r.err;
  EXPECT_EQ(r.status, 0) << text;
  EXPECT_NE(text.find("14 commands, 0 failed"), std::string::npos) << text;
  // the reports' column titles and their first rows: the interval's start, the grid's
  // southern row first
  EXPECT_NE(text.find("\"Time (UTCG)\",\"% Coverage\",\"Area Coverage (km^2)\""), std::string::npos)
      << text;
  // The comma makes this the first field of a report row. In the command file the same time is
  // followed by a quotation mark, so an echo of SETTIMEPERIOD could not pass for a result. The
  // next check does the same for the end of the period.
  EXPECT_NE(text.find("1 Jul 2007 12:00:00.00,"), std::string::npos) << text;
  EXPECT_NE(text.find("1 Jul 2007 14:00:00.00,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Latitude (deg)\",\"Longitude (deg)\",\"FOM Value\""), std::string::npos)
      << text;
  // The colon matters: the summary itself contains "0 failed", and a search for the bare word
  // would find it.
  EXPECT_EQ(text.find("failed:"), std::string::npos) << text;
}

// A band of 30N-60N on a 2 degree grid lays 18 rows of points, 1 2/3 degrees apart, some of them
// on the edge of two 1 degree bands: every row is in one band. Asked before the computation, the
// figure of merit's export fails with the reason and writes nothing.
TEST(CvProgram, ValueByLatitudeHasABandForEveryRowAndWaitsForTheComputation) {
  pyxtest::TempFolder tmp;
  const std::string install = tmp.path() + "/install";
  Install(install);
  const std::string cov = "*/CoverageDefinition/band", fom = cov + "/FigureOfMerit/simple";
  // The first REPORT stands before ASSIGNASSET and COMPUTEACCESSES on purpose and is the one
  // command of the eleven expected to fail. The run has to carry on after it, since the two later
  // exports are read below.
  apptest::WriteFile(tmp.path() + "/Run",
                     "LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n"
                     "SETTIMEPERIOD */ \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 14:00:00.00\"\n"
                     "NEW / */CoverageDefinition band\n"
                     "COVGRID " +
                         cov +
                         " DEFINITION LATBOUNDS 30 60\n"
                         "COVGRID " +
                         cov +
                         " RESOLUTION LATLON 2\n"
                         "NEW / " +
                         cov +
                         "/FigureOfMerit simple\n"
                         "REPORT " +
                         fom +
                         " EXPORT \"Value by Latitude\" ${OUT}/early.csv\n"
                         "ASSIGNASSET " +
                         cov +
                         " */Satellite/Cbers2\n"
                         "COMPUTEACCESSES " +
                         cov +
                         "\n"
                         "REPORT " +
                         fom +
                         " EXPORT \"Value by Latitude\" ${OUT}/bands.csv\n"
                         "REPORT " +
                         fom + " EXPORT \"Value By Point\" ${OUT}/points.csv\n");
  apptest::RunResult r = apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", "Run"}, Env(tmp, install),
                                             tmp.path(), tmp.path());
  const std::string text = r.out + r.err;
  EXPECT_NE(text.find("11 commands, 1 failed"), std::string::npos) << text;
  EXPECT_NE(text.find("coverage not computed"), std::string::npos) << text;
  // The export has to check for the computation before it creates its file; an empty early.csv
  // would fail here too.
  EXPECT_FALSE(fs::exists(tmp.path() + "/early.csv"));
  // the rows of the two exports after their column titles: a latitude first
  auto firsts = [](const std::string& csv) {
    std::vector<double> out;
    // Starting at the first line break skips the column titles. Text without a line break, such as
    // an empty file, gives an empty list.
    size_t at = csv.find('\n');
    while (at != std::string::npos && at + 1 < csv.size()) {
      const size_t next = csv.find('\n', at + 1);
      // A last line without a closing line break has no next position; it is taken to the end of
      // the text, and the loop then stops.
      const std::string line =
          csv.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
      char* end = nullptr;
      const double v = std::strtod(line.c_str(), &end);
      // strtod stops at the comma, so a line "31.5,10,1" gives 31.5. When it reads no number, end
      // stays at the start of the line and the line is left out instead of counting as latitude 0.
      if (end != line.c_str()) out.push_back(v);
      at = next;
    }
    return out;
  };
  const std::vector<double> bands = firsts(apptest::ReadFile(tmp.path() + "/bands.csv"));
  std::vector<double> rows = firsts(apptest::ReadFile(tmp.path() + "/points.csv"));
  // The export has a line for each point, so a latitude repeats along its row. std::unique merges
  // neighbours only, which works because the points of a row stand together. The tolerance of 1e-6
  // is far below the 1 2/3 degrees between rows, so different rows are not merged.
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [](double a, double b) { return std::fabs(a - b) < 1e-6; }),
             rows.end());
  ASSERT_EQ(rows.size(), 18u) << apptest::ReadFile(tmp.path() + "/points.csv");
  // Equal sizes are needed before the loop below may use one index for both lists. An extra entry
  // would mean that a row on an edge was counted in two bands, a missing one that it fell between
  // them.
  ASSERT_EQ(bands.size(), rows.size()) << apptest::ReadFile(tmp.path() + "/bands.csv");
  for (size_t i = 0; i < rows.size(); ++i) {
    // A band is 1 degree wide, so a row inside it lies at most 0.5 from its middle. The added 1e-6
    // admits a row that lies on the edge itself.
    EXPECT_NEAR(bands[i], rows[i], 0.5 + 1e-6) << i;
    if (i) {
      // Rows 1 2/3 degrees apart cannot share a 1 degree band, so the latitudes must rise
      // strictly; an equal neighbour would be a band given twice.
      EXPECT_GT(bands[i], bands[i - 1]) << i;
    }
  }
}

}  // namespace
