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

// Grids of step functions (no figure of merit here reads which asset an access is of) through
// a command file. In automatic update, an asset left out, taken back, removed or added, and the
// interval shrunk, leave the grid computed as a fresh computation with the same assets and
// interval computes it: the same Percent Coverage and values by point, row for row. In manual
// update the asset left out and the interval shrunk leave the grid to be computed, its reports
// refused as not computed, and a computation then answers as a fresh one.
TEST(CvProgram, StepFunctionGridsFollowTheirAssetsAndIntervalAsAFreshComputation) {
  pyxtest::TempFolder tmp;
  const std::string install = tmp.path() + "/install";
  Install(install);
  std::vector<std::string> lines = {
      "LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc",
      "SETTIMEPERIOD */ \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 16:00:00.00\""};
  const auto cov = [](const std::string& name) { return "*/CoverageDefinition/" + name; };
  const auto make = [&](const std::string& name, std::initializer_list<const char*> assets) {
    lines.push_back("NEW / */CoverageDefinition " + name);
    lines.push_back("COVGRID " + cov(name) + " DEFINITION LATBOUNDS -50 50");
    lines.push_back("COVGRID " + cov(name) + " RESOLUTION LATLON 8");
    for (const char* fom : {"time", "gap"})
      lines.push_back("NEW / " + cov(name) + "/FigureOfMerit " + fom);
    lines.push_back("FOMDEFINE " + cov(name) + "/FigureOfMerit/time DEFINITION COVERAGETIME TOTAL");
    lines.push_back("FOMDEFINE " + cov(name) + "/FigureOfMerit/gap DEFINITION REVISITTIME MAXIMUM");
    for (const char* a : assets) lines.push_back("ASSIGNASSET " + cov(name) + " */Satellite/" + a);
  };
  // the exports a figure is compared by: Percent Coverage and each figure's values by point
  const auto exportAs = [&](const std::string& name, const std::string& as) {
    lines.push_back("REPORT " + cov(name) + " EXPORT \"Percent Coverage\" ${OUT}/" + as + ".pct");
    for (const char* fom : {"time", "gap"})
      lines.push_back("REPORT " + cov(name) + "/FigureOfMerit/" + fom +
                      " EXPORT \"Value By Point\" ${OUT}/" + as + "." + fom);
  };
  make("cov", {"Sat1", "Cbers2"});
  make("one", {"Sat1"});
  make("man", {"Sat1", "Cbers2"});
  lines.push_back("AUTORECOMPUTE " + cov("cov") + " ON");
  for (const char* name : {"one", "man"}) lines.push_back("AUTORECOMPUTE " + cov(name) + " OFF");
  for (const char* name : {"cov", "one", "man"}) lines.push_back("COMPUTEACCESSES " + cov(name));
  exportAs("cov", "both");
  exportAs("one", "one");
  lines.push_back("DEACTIVATEASSET " + cov("cov") + " */Satellite/Cbers2");
  exportAs("cov", "off");
  lines.push_back("ACTIVATEASSET " + cov("cov") + " */Satellite/Cbers2");
  exportAs("cov", "on");
  // computed anew as step functions, then an asset removed
  lines.push_back("CLEARACCESSES " + cov("cov"));
  lines.push_back("COMPUTEACCESSES " + cov("cov"));
  lines.push_back("DEASSIGNASSET " + cov("cov") + " */Satellite/Cbers2");
  exportAs("cov", "gone");
  lines.push_back("ASSIGNASSET " + cov("cov") + " */Satellite/Cbers2");
  exportAs("cov", "again");
  // manual update: refused until computed (the first failure)
  lines.push_back("DEACTIVATEASSET " + cov("man") + " */Satellite/Cbers2");
  lines.push_back("REPORT " + cov("man") + " EXPORT \"Percent Coverage\" ${OUT}/stale.pct");
  lines.push_back("COMPUTEACCESSES " + cov("man"));
  exportAs("man", "manoff");
  // the interval shrunk: computed again in automatic update, to be computed in manual (the
  // second failure), as a definition computed over the new interval
  lines.push_back("SETTIMEPERIOD */ \"1 Jul 2007 12:30:00.00\" \"1 Jul 2007 15:00:00.00\"");
  exportAs("cov", "cut");
  lines.push_back("REPORT " + cov("one") + " EXPORT \"Percent Coverage\" ${OUT}/stale2.pct");
  make("short", {"Sat1", "Cbers2"});
  lines.push_back("COMPUTEACCESSES " + cov("short"));
  exportAs("short", "short");
  std::string run;
  for (const std::string& l : lines) run += l + "\n";
  apptest::WriteFile(tmp.path() + "/Run", run);
  apptest::RunResult r = apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", "Run"}, Env(tmp, install),
                                             tmp.path(), tmp.path());
  const std::string text = r.out + r.err;
  EXPECT_NE(text.find(std::to_string(lines.size()) + " commands, 2 failed"), std::string::npos)
      << text;
  size_t refusals = 0;
  for (size_t at = text.find("coverage not computed"); at != std::string::npos;
       at = text.find("coverage not computed", at + 1))
    ++refusals;
  EXPECT_GE(refusals, 2u) << text;
  EXPECT_FALSE(fs::exists(tmp.path() + "/stale.pct"));
  EXPECT_FALSE(fs::exists(tmp.path() + "/stale2.pct"));
  const auto rows = [&](const std::string& file) {
    const std::string csv = apptest::ReadFile(tmp.path() + "/" + file);
    return static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n'));
  };
  for (const char* kind : {"pct", "time", "gap"}) {
    const auto file = [&](const char* as) { return std::string(as) + "." + kind; };
    const std::string both = apptest::ReadFile(tmp.path() + "/" + file("both")),
                      one = apptest::ReadFile(tmp.path() + "/" + file("one")),
                      shrunk = apptest::ReadFile(tmp.path() + "/" + file("short"));
    // the assets' figures differ: the comparisons below can fail
    EXPECT_GT(rows(file("both")), 20u) << kind;
    EXPECT_NE(both, one) << kind;
    EXPECT_NE(both, shrunk) << kind;
    for (const char* as : {"off", "gone", "manoff"})
      EXPECT_EQ(apptest::ReadFile(tmp.path() + "/" + file(as)), one) << as << " " << kind;
    for (const char* as : {"on", "again"})
      EXPECT_EQ(apptest::ReadFile(tmp.path() + "/" + file(as)), both) << as << " " << kind;
    EXPECT_EQ(apptest::ReadFile(tmp.path() + "/" + file("cut")), shrunk) << kind;
  }
}

}  // namespace
