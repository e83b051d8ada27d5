// A command file run by the program defines a facility radar by commands, and its "Radar
// SearchTrack" report over the access to the reference satellite gives the single-pulse SNR of
// tools/make_radar_surveillance_reference.py (skyfield) at every whole-second row.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../app/AppRun.h"
#include "../../platform/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The installation the program runs from: the shipped data, with the radar style added to
// the access styles.
std::string Install(const pyxtest::TempFolder& tmp) {
  // The installation is built from symbolic links, with real directories made just on the path
  // down to Styles/Access, so that one style can be added there without writing into the source
  // data.
  const fs::path src = fs::path(PYX_SOURCE_DATA_DIR) / "PyxData";
  const fs::path dst = fs::path(tmp.path()) / "install" / "PyxData";
  fs::create_directories(dst / "Styles" / "Access");
  // Styles is passed over because dst/Styles already exists as a real directory, and
  // create_directory_symlink throws when the name is taken. The same holds for Access one level
  // down.
  for (const auto& e : fs::directory_iterator(src))
    if (e.path().filename() != "Styles")
      fs::create_directory_symlink(e.path(), dst / e.path().filename());
  for (const auto& e : fs::directory_iterator(src / "Styles"))
    if (e.path().filename() != "Access")
      fs::create_directory_symlink(e.path(), dst / "Styles" / e.path().filename());
  for (const auto& e : fs::directory_iterator(src / "Styles" / "Access"))
    fs::create_symlink(e.path(), dst / "Styles" / "Access" / e.path().filename());
  // copy_file without options throws if the destination exists, so a shipped style of the same
  // file name would stop the test here instead of being replaced.
  fs::copy_file(fs::path(PYX_TEST_DATA_DIR) / "radar" / "Radar_SearchTrack.rst",
                dst / "Styles" / "Access" / "Radar_SearchTrack.rst");
  // The folder above PyxData is what the program is given as its home.
  return (fs::path(tmp.path()) / "install").string();
}

TEST(RadarProgram, ACommandFileReportsTheSearchTrackSnrOfTheScript) {
  // A double works as an exact key here because both sides are whole numbers: the look-up below
  // uses std::round(t), so 120.0004 becomes exactly 120.
  std::map<double, double> snr;  // the script's, by whole second
  {
    std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/radar/radar_surveillance_reference.txt");
    for (std::string line; std::getline(in, line);) {
      std::istringstream s(line);
      std::string k;
      double t, v;
      // Lines of another kind, or with fewer than two numbers after the key, are passed over.
      if (s >> k >> t >> v && k == "S1") snr[t] = v;
    }
  }
  // A file that did not open leaves the map empty, which this stops before the program is run.
  ASSERT_GT(snr.size(), 3000u);
  pyxtest::TempFolder tmp;
  const std::string home = Install(tmp);
  const std::string r = "*/Facility/f1/Radar/r1";
  // Sixteen commands, one to a line; the summary checked below counts them, so that text changes
  // with this list. Parents are made before their children, and the EPOCHSEC report units give
  // times that std::stod can read.
  const std::string cmds =
      "NEW / Scenario ref\n"
      "SETEPOCH */ \"20 Sep 2008 12:00:00.00\"\n"
      "SETTIMEPERIOD */ \"20 Sep 2008 12:00:00.00\" \"21 Sep 2008 12:00:00.00\"\n"
      "SETUNITS / EPOCHSEC\n"
      "SETREPORTUNITS */ DATE EPOCHSEC\n"
      "SETGUIUNITS */ SMALLDISTANCE M\n"
      "SETGUIUNITS */ ANGLE DEG\n"
      "NEW / */Facility f1\n"
      "SETPOSITION */Facility/f1 Geodetic 38.0 -77.0 100.0\n"
      "NEW / */Satellite sat1\n"
      "SETSTATEFILE */Satellite/sat1 " +
      std::string(PYX_TEST_DATA_DIR) +
      "/access/iss_ecf.e\n"
      "NEW / */Facility/f1/Radar r1\n"
      "SETANTENNA " +
      r +
      " RectangularPattern 30 0 720 720\n"
      "SETRDRDEFN " +
      r +
      " MONOSTATIC 40 WAVE 0.1\n"
      "SETRDROPTIONS " +
      r +
      " RAINMODEL OFF\n"
      "GETREPORT " +
      r + " \"Radar SearchTrack\" */Satellite/sat1 \"0\" \"86400\" 60\n";
  const auto [run, replies] = apptest::RunCommandFile(PYX_TEST_PYX_BIN, tmp, cmds, home);
  ASSERT_NE((run.out + run.err).find("16 commands, 0 failed"), std::string::npos)
      << run.out << run.err << replies;
  // the rows: time, SNR, pulses
  std::istringstream in(replies);
  int rows = 0, compared = 0;
  bool header = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("S/T SNR1") != std::string::npos) header = true;
    // The comma is looked for first, so line[0] is read just for a line that is not empty. The
    // echoed command and quoted headings are not rows.
    if (!header || line.find(',') == std::string::npos || line[0] == '"' ||
        line.rfind("GETREPORT", 0) == 0)
      continue;
    std::vector<std::string> cells;
    std::istringstream c(line);
    for (std::string cell; std::getline(c, cell, ',');) cells.push_back(cell);
    if (cells.size() != 3) continue;
    ++rows;
    const double t = std::stod(cells[0]);
    const auto it = snr.find(std::round(t));
    // Rows off the whole second, such as 120.4 at the start of a pass, have no reference value and
    // count as rows but not as compared.
    if (std::fabs(t - std::round(t)) > 1e-3 || it == snr.end()) continue;
    EXPECT_NEAR(std::stod(cells[1]), it->second, 0.01) << t;
    EXPECT_GE(std::stoi(cells[2]), 1) << t;
    ++compared;
  }
  // This floor keeps a report whose rows all failed to match a reference time from passing with
  // nothing checked.
  EXPECT_GT(compared, 50) << replies.substr(0, 3000);
  EXPECT_GE(rows, compared);
}

}  // namespace
