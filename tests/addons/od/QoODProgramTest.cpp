// The pyx program with a command file: a KELM path propagated by the engine folder beside
// the program (no setting names another), its report, and RUNTDF; and the whole road of an
// orbit determination: the simulated tracking of tools/od/make_od_truth.py formatted by
// RUNTDF, estimated by PERFORMOD from a state 1 km and 1 m/s off the truth, and the three
// result reports read back from what the program wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../app/AppRun.h"

namespace {

namespace fs = std::filesystem;

// pyx on the folder's od.cmd, at home in the folder.
apptest::RunResult RunOdFile(const fs::path& tmp) {
  // HOME, the XDG folders and TMPDIR all point below tmp, which keeps the user's own settings out
  // of the run and lets the test remove what it left there. The offscreen platform lets Qt start
  // without a display.
  return apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", "od.cmd"},
                             {{"PYX_HOME", PYX_SOURCE_DATA_DIR},
                              {"HOME", (tmp / "home").string()},
                              {"XDG_DATA_HOME", (tmp / "data").string()},
                              {"XDG_CONFIG_HOME", (tmp / "config").string()},
                              {"TMPDIR", tmp.string()},
                              {"QT_QPA_PLATFORM", "offscreen"}},
                             tmp.string(), tmp.string());
}

TEST(OdProgram, CommandFileRunsTheEngine) {
  // mkdtemp writes the unique name over the six X's, so the pattern has to be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/pyxodXXXXXX";
  ASSERT_TRUE(::mkdtemp(pattern));
  const fs::path tmp = pattern;
  fs::create_directories(tmp / "home");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program opens it.
  std::ofstream(tmp / "od.cmd") << "NEW / Scenario odsc\n"
                                   "SETEPOCH * \"1 Jul 2007 12:00:00.00\"\n"
                                   "NEW / */Satellite s\n"
                                   "KELM */Satellite/s SETTRKID 1001\n"
                                   "SETSTATECART */Satellite/s KELM \"1 Jul 2007 12:00:00.00\" \"1 "
                                   "Jul 2007 13:00:30.00\" 60 J2000 "
                                   "\"1 Jul 2007 12:00:00.00\" 7000000 0 0 0 6000 4500\n"
                                   "GETREPORT */Satellite/s \"Fixed Position\" \"1 Jul 2007 "
                                   "12:00:00.00\" \"1 Jul 2007 13:00:30.00\" 600\n"
                                   "RUNTDF *\n";
  const apptest::RunResult r = RunOdFile(tmp);
  const std::string all = r.out + r.err;
  // the path is there to its stop; the formatting run has no tracking files to format
  EXPECT_NE(all.find("1 Jul 2007 12:10:00.00,"), std::string::npos) << all;
  // The stop lies 3630 s after the start, a multiple of neither the path's 60 s step nor the
  // report's 600 s, so this row has to come from the stop time itself.
  EXPECT_NE(all.find("1 Jul 2007 13:00:30.00,"), std::string::npos) << all;
  EXPECT_NE(all.find("No tracking data files selected"), std::string::npos) << all;
  // RUNTDF is the seventh command and the only one to fail; that is enough for the non-zero exit
  // status checked next.
  EXPECT_NE(all.find("od.cmd: 7 commands, 1 failed"), std::string::npos) << all;
  EXPECT_NE(r.status, 0);
  std::error_code ec;
  fs::remove_all(tmp, ec);
}

// The comma-separated cells of a report line (quotes dropped).
std::vector<std::string> OdCells(const std::string& line) {
  // Every comma ends a cell, even one between quotes, so the cell counts used below hold only for
  // lines whose texts contain none. An empty cell in the middle is kept, but a closing comma adds
  // nothing: a,,b gives three cells and a,b, gives two.
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string c; std::getline(in, c, ',');) {
    // The length test keeps front and back off an empty cell, and leaves a lone quote, which is
    // both first and last character, as it stands.
    if (c.size() >= 2 && c.front() == '"' && c.back() == '"') c = c.substr(1, c.size() - 2);
    out.push_back(c);
  }
  return out;
}

TEST(OdProgram, TrackingFormattedEstimatedAndReported) {
  char pattern[] = "/tmp/pyxodeXXXXXX";
  ASSERT_TRUE(::mkdtemp(pattern));
  const fs::path tmp = pattern;
  fs::create_directories(tmp / "home");
  fs::create_directories(tmp / "scratch");
  const std::string truthDir = std::string(PYX_TEST_DATA_DIR) + "/od/od_truth";
  // the true state at 12:00, true equator and equinox of 1 Jul 2007 00:00 UTC
  double truth[6] = {};
  {
    std::ifstream in(truthDir + "/truth.txt");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("state ", 0) == 0) {
        std::istringstream w(line.substr(6));
        for (double& x : truth) w >> x;
      }
  }
  // If the truth file is missing or has no state line, truth is still all zeros and the test stops
  // here, before it builds a run on it.
  ASSERT_EQ(truth[0], 7000000.0);
  // The offsets have round lengths: 600, 640 and 480 m make 1000 m, and 0.6, 0.48 and 0.64 m/s
  // make 1 m/s.
  const double off[6] = {truth[0] + 600, truth[1] - 640,  truth[2] + 480,
                         truth[3] - 0.6, truth[4] + 0.48, truth[5] + 0.64};
  std::ostringstream c;
  // The default six digits would round a position of some 7000000 m to the nearest 10 m.
  c.precision(12);
  c << "NEW / Scenario odsc\nSETEPOCH * \"1 Jul 2007 12:00:00.00\"\n";
  struct Station {
    int id;
    double lat, lon, h;
  };
  for (const Station& s :
       {Station{11, 32, -100, 1200}, Station{12, 35, 139, 50}, Station{13, -25, 20, 900}}) {
    const std::string f = "*/Facility/f" + std::to_string(s.id);
    c << "NEW / */Facility f" << s.id << "\nSETPOSITION " << f << " Geodetic " << s.lat << " "
      << s.lon << " " << s.h << "\nKELM " << f << " SETTRKID " << s.id << "\nKELM " << f
      << " SETELEVCUTANGLE 5\n";
  }
  // the simulation's 20 m range bias at station 11, estimated from 0 with 100 m
  c << "KELM */Facility/f11 SETMEASBIAS ADD Simple \"2W RANGE\" No 0 100\n";
  c << "NEW / */Satellite s1\nKELM */Satellite/s1 SETTRKID 1001\n"
       "SETSTATECART */Satellite/s1 KELM \"1 Jul 2007 12:00:00.00\" \"3 Jul 2007 12:00:00.00\" 60 "
       "TrueOfEpoch "
       "\"1 Jul 2007 12:00:00.00\"";
  for (double x : off) c << " " << x;
  // This date fixes the TrueOfEpoch axes to those of the truth, and SETREFDATE below repeats it,
  // so the estimates can be compared with the truth component by component.
  c << " \"1 Jul 2007 00:00:00.00\"\n"
       "KELM */Satellite/s1 SETFORCEMODEL MAXDEGREE 2 USEDRAG OFF USESRP OFF\n"
       "KELM */Satellite/s1 SETODTIMES ON \"1 Jul 2007 12:00:00.00\" \"3 Jul 2007 12:00:00.00\"\n"
       "KELM */Satellite/s1 SETCOVARIANCE UPDATECOV OFF SET";
  // The upper triangle goes out row by row, 6+5+4+3+2+1 = 21 values, the number SETCOVARIANCE SET
  // needs. They are variances in square metres and square metres per second squared: 10000 m
  // squared is 1e8.
  for (int i = 0; i < 6; ++i)
    for (int j = i; j < 6; ++j) c << (i != j ? " 0" : i < 3 ? " 1e8" : " 100");  // 10 km, 10 m/s
  c << "\nKELM * SETOBSSIGMA ADD \"2W RANGE\" ALL ALL 5 5 ADD \"2W RRATE\" ALL ALL 0.001 0.001 ADD "
       "\"AZ\" ALL ALL "
       "0.01 0.01 ADD \"EL\" ALL ALL 0.01 0.01\n"
       "KELM * SETFORCEMODEL SUN OFF MOON OFF MAXDEGREE 2 MAXORDER 0\n"
       "KELM * SETREFDATE \"1 Jul 2007 00:00:00.00\"\n"
       "KELM * SETDATABASE TMPDIR "
    << (tmp / "scratch").string() << "\nRUNTDF * REPLACE PASSBREAK 600 " << truthDir
    << "/seed1.trk BINMET\n"
    << "PERFORMOD *\n"
       "REPORT * SAVEAS \"ConvSumm\" "
    << (tmp / "conv.txt").string()
    << "\nGETREPORT * \"ConvSumm\"\nGETREPORT * \"Residuals\"\nGETREPORT * \"Estimates\"\n";
  std::ofstream(tmp / "od.cmd") << c.str();
  const apptest::RunResult r = RunOdFile(tmp);
  const std::string all = r.out + r.err;
  // Two commands for the scenario, four for each of three stations and seventeen more make 31. All
  // must succeed, since the rest of the test reads what they wrote.
  ASSERT_NE(all.find("od.cmd: 31 commands, 0 failed"), std::string::npos) << all;
  EXPECT_EQ(r.status, 0);
  // the convergence report's heading
  std::ifstream convIn(tmp / "conv.txt");
  std::stringstream conv;
  conv << convIn.rdbuf();
  EXPECT_NE(conv.str().find("convergence achieved after"), std::string::npos) << conv.str();
  EXPECT_EQ(conv.str().find("not achieved"), std::string::npos) << conv.str();
  // the replies: the ratios to sigma of the kept observations, the estimates
  std::ifstream out(tmp / "od.cmd.out");
  ASSERT_TRUE(out.good());
  double sum = 0;
  size_t kept = 0, edited = 0;
  std::vector<std::vector<std::string>> estimates;
  for (std::string line; std::getline(out, line);) {
    const std::vector<std::string> cells = OdCells(line);
    // Rows are told apart by shape alone: six cells with a date first are a residual, eight cells
    // are an estimate unless they are the heading that begins with Object. A changed column count
    // would make rows vanish here without an error, which the counts checked below catch.
    if (cells.size() == 6 && cells[0].find("Jul 2007") != std::string::npos) {
      // An empty or blank editing cell means the observation was kept. Edited ones stay out of the
      // sum, because a single ratio of 100 among 1000 ratios near 1 would raise the RMS to about
      // 3.3.
      if (cells[4].find_first_not_of(' ') == std::string::npos) {
        sum += std::pow(std::stod(cells[3]), 2);
        ++kept;
      } else {
        ++edited;
      }
    } else if (cells.size() == 8 && cells[0] != "Object") {
      estimates.push_back(cells);
    }
  }
  // This also keeps the division below from running with no kept rows.
  ASSERT_GT(kept, 1000u) << "the residual rows";
  EXPECT_GE(edited, 5u) << "the simulation's five outliers";
  const double rms = std::sqrt(sum / double(kept));
  EXPECT_GT(rms, 0.8);
  EXPECT_LT(rms, 1.2);
  int positions = 0;
  static const char* kPos[3] = {"X Position", "Y Position", "Z Position"};
  for (const auto& e : estimates)
    for (int k = 0; k < 3; ++k)
      if (e[0] == "s1" && e[1] == kPos[k]) {
        ++positions;
        const double final = std::stod(e[2]), sigma = std::stod(e[6]);
        EXPECT_GT(sigma, 0.0) << kPos[k];
        EXPECT_LT(std::fabs(final - truth[k]), 3 * sigma)
            << kPos[k] << ": " << final << " +- " << sigma;
      }
  // The checks above run only for rows that were found, so without this count a missing position
  // would pass unnoticed.
  EXPECT_EQ(positions, 3) << estimates.size() << " estimate rows";
  std::error_code ec;
  fs::remove_all(tmp, ec);
}

}  // namespace
