// The reference chain Fac1 -> Sat1 -> Fac2 of tools/make_chain_reference.py built by a command
// file that the program runs (the satellite flies the script's Earth-fixed states from an
// ephemeris file), and its "Complete Access" and "Angle Between" reports against the script.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../../app/AppRun.h"
#include "../../platform/TempFolder.h"
#include "ChainWorld.h"

namespace {

// The satellite's states as an ephemeris file of Earth-fixed times, positions and velocities.
std::string EphemerisFile(const chtest::SatStates& s) {
  std::string out =
      "pyx.v.4.0\n\nBEGIN Ephemeris\n\nNumberOfEphemerisPoints\t\t" + std::to_string(s.t.size()) +
      "\n\nScenarioEpoch\t\t20 Sep 2008 12:00:00.000000000\n\nCentralBody\t\tEarth\n\n"
      "EphemerisEcfTimePosVel\n\n";
  char line[256];
  for (size_t i = 0; i < s.t.size(); ++i) {
    std::snprintf(line, sizeof line, "%.1f %.6f %.6f %.6f %.9f %.9f %.9f\n", s.t[i], s.p[3 * i],
                  s.p[3 * i + 1], s.p[3 * i + 2], s.v[3 * i], s.v[3 * i + 1], s.v[3 * i + 2]);
    out += line;
  }
  return out + "\nEND Ephemeris\n";
}

// The tables of a command file's replies in order: each begins at its quoted header line;
// the rows after it, split at commas, up to the next header.
std::vector<std::vector<std::vector<std::string>>> Tables(const std::string& replies) {
  std::istringstream in(replies);
  std::vector<std::vector<std::vector<std::string>>> tables;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("GETREPORT", 0) == 0 || line.find(',') == std::string::npos) continue;
    if (line[0] == '"') {
      tables.emplace_back();
      continue;
    }
    if (tables.empty()) continue;
    std::vector<std::string> cells;
    std::istringstream c(line);
    for (std::string cell; std::getline(c, cell, ',');) cells.push_back(cell);
    tables.back().push_back(cells);
  }
  return tables;
}

TEST(ChainProgram, CompleteAccessAndAngleBetweenOfACommandFile) {
  pyxtest::TempFolder tmp;
  const std::string eph = tmp.write("Sat1.e", EphemerisFile(chtest::Sats().at("Sat1")));
  const chtest::Ivs& complete = chtest::Ref().chains.at("FacSatFac").complete;
  ASSERT_GE(complete.size(), 2u);
  std::string cmds =
      "NEW / Scenario ref\n"
      "SETEPOCH */ \"20 Sep 2008 12:00:00.00\"\n"
      "SETTIMEPERIOD */ \"20 Sep 2008 12:00:00.00\" \"21 Sep 2008 12:00:00.00\"\n"
      "SETUNITS / EPOCHSEC\n"
      "SETREPORTUNITS */ DATE EPOCHSEC\n";
  for (const char* f : {"Fac1", "Fac2"}) {
    const std::vector<double>& s = chtest::Ref().sites.at(f);
    char pos[160];
    std::snprintf(pos, sizeof pos, "Geodetic %.6f %.6f %.3f\n", s[0], s[1], s[2]);
    cmds += std::string("NEW / */Facility ") + f + "\nSETPOSITION */Facility/" + f + " " + pos +
            "SETCONSTRAINT */Facility/" + f + " MINELEVATION 10\n";
  }
  cmds += "NEW / */Satellite Sat1\nSETSTATEFILE */Satellite/Sat1 " + eph + "\n";
  cmds += "NEW / */Chain fsf\n";
  for (const char* m : {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"})
    cmds += std::string("ADDOBJECT */Chain/fsf ") + m + "\n";
  cmds += "GETREPORT */Chain/fsf \"Complete Access\" \"0\" \"86400\" 60\n";
  // the angle over the first two complete intervals, on the script's sample times
  for (size_t i = 0; i < 2; ++i) {
    char times[96];
    std::snprintf(times, sizeof times, " \"%.0f\" \"%.0f\" 60\n", std::ceil(complete[i].start) + 1,
                  std::floor(complete[i].stop) - 1);
    cmds += std::string("GETREPORT */Chain/fsf \"Angle Between\"") + times;
  }
  const auto [r, replies] =
      apptest::RunCommandFile(PYX_TEST_PYX_BIN, tmp, cmds, PYX_SOURCE_DATA_DIR);
  ASSERT_NE((r.out + r.err).find("commands, 0 failed"), std::string::npos)
      << r.out << r.err << replies;
  const auto tables = Tables(replies);
  ASSERT_EQ(tables.size(), 3u) << replies;
  // epoch seconds to the millisecond, angles in degrees to the thousandth
  const auto& acc = tables[0];
  ASSERT_EQ(acc.size(), complete.size()) << replies;
  for (size_t i = 0; i < acc.size(); ++i) {
    ASSERT_EQ(acc[i].size(), 4u);
    EXPECT_EQ(std::stoi(acc[i][0]), static_cast<int>(i) + 1);
    EXPECT_NEAR(std::stod(acc[i][1]), complete[i].start, 1.5e-3) << i;
    EXPECT_NEAR(std::stod(acc[i][2]), complete[i].stop, 1.5e-3) << i;
    EXPECT_NEAR(std::stod(acc[i][3]), complete[i].stop - complete[i].start, 2e-3) << i;
  }
  const auto series = chtest::AngleRefRows("ANGLE");
  size_t k = 0;
  for (size_t i = 0; i < 2; ++i) {
    const double from = std::ceil(complete[i].start) + 1, to = std::floor(complete[i].stop) - 1;
    std::vector<std::vector<double>> want;
    for (; k < series.size() && series[k][0] <= to; ++k)
      if (series[k][0] >= from) want.push_back(series[k]);
    const auto& rows = tables[1 + i];
    ASSERT_EQ(rows.size(), want.size()) << i << "\n" << replies;
    ASSERT_GE(rows.size(), 3u);
    for (size_t j = 0; j < rows.size(); ++j) {
      ASSERT_EQ(rows[j].size(), 4u);
      EXPECT_NEAR(std::stod(rows[j][0]), want[j][0], 1e-6) << i << " " << j;
      EXPECT_NEAR(std::stod(rows[j][1]), want[j][1] / chtest::kDeg, 6e-4) << i << " " << j;
    }
  }
}

}  // namespace
