// The pyx program itself, run as a user runs it: its command line, its exit status and
// what it says on standard error about a broken installation.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "AppRun.h"
#include "AppTestSupport.h"
#include "app/QoPyxCmdLine.h"
#include "support/PyxTestEphemeris.h"

namespace {

namespace fs = std::filesystem;
using apptest::ReadFile;
using apptest::WriteFile;

using Result = apptest::RunResult;

// An installation, a user's home and XDG folders of its own, and a way to run pyx there.
class Program : public ::testing::Test {
 public:  // for the cases' lambdas
  pyxtest::TempFolder tmp;
  std::string install = tmp / "install";
  std::string dataHome = tmp / "data";
  std::vector<std::pair<std::string, std::string>> env;

  static std::string Source(const std::string& rel) {
    return std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/" + rel;
  }
  std::string Ephemeris() const {
    return install + "/PyxData/Astro/PlanetEphem/" +
           (std::endian::native == std::endian::big ? "bendian" : "lendian") + "/plneph.403";
  }
  std::string Prefs() const { return install + "/PyxData/Defaults/_Default.ap"; }
  std::string Bodies() const { return install + "/PyxData/CentralBodies"; }

 protected:
  void SetUp() override {
    WriteFile(install + "/PyxData/Astro/LeapSecond.dat", ReadFile(Source("Astro/LeapSecond.dat")));
    WriteFile(Prefs(), ReadFile(Source("Defaults/_Default.ap")));
    fs::create_directory_symlink(Source("CentralBodies"), Bodies());
    fs::create_directory_symlink(Source("Scenarios"), install + "/PyxData/Scenarios");
    fs::create_directory_symlink(Source("Databases"), install + "/PyxData/Databases");
    std::string eph = Source("Astro/PlanetEphem/lendian/plneph.403");
    if (std::endian::native == std::endian::big)
      eph = Source("Astro/PlanetEphem/bendian/plneph.403");
    fs::create_directories(fs::path(Ephemeris()).parent_path());
    if (fs::exists(eph)) fs::create_symlink(eph, Ephemeris());
    unsetenv("CHAINS30");  // the children inherit the rest of the environment
    env = {{"PYX_HOME", install},
           {"HOME", tmp / "home"},
           {"XDG_DATA_HOME", dataHome},
           {"XDG_CONFIG_HOME", tmp / "config"},
           {"TMPDIR", tmp.path()}};
  }

 public:
  void SetEnv(const std::string& name, const std::string& value) {
    for (auto& [n, v] : env)
      if (n == name) v = value;
  }

 protected:
  Result Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{PYX_TEST_PYX_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return apptest::RunProgram(argv, env, tmp.path());
  }
  static size_t LineOf(const std::string& text, const std::string& part) {
    size_t at = text.find(part);
    if (at == std::string::npos) return std::string::npos;
    size_t n = 0;
    for (size_t i = 0; i < at; ++i) n += text[i] == '\n';
    return n;
  }
};

TEST_F(Program, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // what standard output holds (all of it when `exact`)
    std::string err;
    bool exact;
  };
  const std::string hint = std::string(QO_PYX_USAGE_HINT) + "\n";
  const std::string empty = tmp / "empty.cmd";
  WriteFile(empty, "");
  const Case cases[] = {
      {{"--help"}, 0, "Usage: pyx [-p PORT] [--run FILE]\n", "", false},
      {{"--run"}, 2, "", "pyx: option '--run' needs a command file\n" + hint, true},
      {{"--version"}, 0, "PYX v4.0.5a\n", "", true},
      {{"--bogus"}, 2, "", "pyx: unrecognized option '--bogus'\n" + hint, true},
      {{"--help=me"}, 2, "", "pyx: unrecognized option '--help=me'\n" + hint, true},
      {{"-p"}, 2, "", "pyx: option '-p' needs a port number\n" + hint, true},
      {{"-p", "99"},
       2,
       "",
       "pyx: the port of '-p' must be a number from 5000 to 32000, not '99'\n" + hint,
       true},
      {{"-p", "32001"}, 2, "", "not '32001'", false},
      {{"-p", "5001x"}, 2, "", "not '5001x'", false},
      // a listener would serve until told to stop: a command file ends the run
      {{"-p", "5001", "--run", empty},
       0,
       "",
       "Remote commands: TCP port 5001, from the command line",
       false},
      {{"-p", "32000", "--run", empty}, 0, "", "TCP port 32000", false},
      // beside a command file nothing is passed over, and it is looked at before the start-up
      {{"--run", empty, "--run", "b.cmd"},
       2,
       "",
       "pyx: option '--run' is given twice ('" + empty +
           "' and 'b.cmd'); run one command file at a time\n" + hint,
       true},
      {{"--run", empty, "extra"},
       2,
       "",
       "pyx: 'extra' is not an option; '--run' takes one command file (" + empty + ")\n" + hint,
       true},
      {{"--run", "/no/such.cmd"},
       2,
       "",
       "pyx: cannot read the command file /no/such.cmd: No such file or directory\n",
       true},
      {{"--", "--bogus"}, 0, "", "Pyx 4.0 started\n", false},
      {{"-x"}, 0, "", "Pyx 4.0 started\n", false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.exact) {
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
    } else {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // answering the command line runs no start-up
    if (c.status == 2 || c.args[0] == "--help" || c.args[0] == "--version") {
      EXPECT_EQ(r.err.find("starting"), std::string::npos);
    }
  }
}

TEST_F(Program, HealthyStartUpEndsWell) {
  PYX_NEED_PLANET_EPHEMERIS();  // a start without it posts the missing file
  Result r = Run({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find("FAILED"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("I Pyx 4.0 started\n"), std::string::npos) << r.err;
  EXPECT_NE(
      r.err.find("I Start-up step 19, chain availability types: skipped - CHAINS30 is not set"),
      std::string::npos);
}

// Each broken installation is reported at its step, naming what is missing, and a failed
// step makes the run end with status 1.
TEST_F(Program, BrokenInstallationsSayWhatIsWrong) {
  struct Case {
    const char* what;
    void (*spoil)(Program&);
    int status;
    std::vector<std::string> says;  // %I stands for the installation folder
  };
  const Case cases[] = {
      {"no central-body folder",
       [](Program& p) { fs::remove(p.Bodies()); },
       1,
       {"E Start-up step 17, central bodies: FAILED - no central-body folder "
        "%I/PyxData/CentralBodies",
        "E Pyx 4.0 started, but 1 step failed: central bodies"}},
      {"ephemeris cut short",
       [](Program& p) {
         std::string head = ReadFile(p.Ephemeris()).substr(0, 5000);
         fs::remove(p.Ephemeris());
         WriteFile(p.Ephemeris(), head.empty() ? std::string(5000, 'x') : head);
       },
       1,
       {"E Start-up step 17, central bodies: FAILED - the planetary ephemeris file "
        "%I/PyxData/Astro/PlanetEphem/"}},
      {"preferences cut short",
       [](Program& p) { WriteFile(p.Prefs(), ReadFile(p.Prefs()).substr(0, 700)); },
       0,
       {"W Start-up step 11, Application object: done with warnings",
        "%I/PyxData/Defaults/_Default.ap: the file ends before END Application"}},
      {"installation folder missing",
       [](Program& p) { p.SetEnv("PYX_HOME", p.install + "/gone"); },
       1,
       {"E Start-up step 11, Application object: FAILED - the installation folder %I/gone "
        "(PYX_HOME) does not exist",
        "E Start-up step 13, leap seconds: FAILED - no file %I/gone/PyxData/Astro/LeapSecond.dat",
        "no central-body folder %I/gone/PyxData/CentralBodies",
        "3 steps failed: Application object, leap seconds, central bodies"}},
      {"user folder cannot be made",
       [](Program& p) {
         WriteFile(p.tmp / "a-file", "x");
         p.SetEnv("XDG_DATA_HOME", p.tmp / "a-file");
       },
       0,
       {"    cannot create %T/a-file/pyx: Not a directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    for (const auto& e : fs::directory_iterator(tmp.path())) fs::remove_all(e.path());
    SetUp();
    c.spoil(*this);
    Result r = Run({});
    EXPECT_EQ(r.status, c.status) << r.err;
    for (std::string s : c.says) {
      if (size_t at = s.find("%I"); at != std::string::npos) s.replace(at, 2, install);
      if (size_t at = s.find("%T"); at != std::string::npos) s.replace(at, 2, tmp.path());
      EXPECT_NE(r.err.find(s), std::string::npos) << r.err << "\n  lacks: " << s;
    }
  }
}

// What a step posts stands under that step's line, not above the whole list.
TEST_F(Program, MessagesStandUnderTheStepThatRaisedThem) {
  fs::remove(Bodies());
  for (const char* b : {"Earth", "Moon"}) fs::create_directories(Bodies() + "/" + b);
  WriteFile(Bodies() + "/Moon/Moon.cb", ReadFile(Source("CentralBodies/Moon/Moon.cb")));
  Result r = Run({});
  EXPECT_EQ(r.status, 1) << r.err;
  size_t before = LineOf(r.err, "I Start-up step 16, propagators:");
  size_t head = LineOf(r.err, "I Start-up step 17, central bodies:\n");
  size_t post = LineOf(r.err, Bodies() + "/Earth/Earth.cb\n");
  size_t result = LineOf(r.err, "E Start-up step 17, central bodies: FAILED - missing in " +
                                    Bodies() + ": Earth/Earth.cb");
  ASSERT_NE(post, std::string::npos) << r.err;
  ASSERT_NE(result, std::string::npos) << r.err;
  EXPECT_LT(before, head) << r.err;
  EXPECT_LT(head, post) << r.err;
  EXPECT_LT(post, result) << r.err;
  // a step that posts nothing keeps its one line
  EXPECT_EQ(LineOf(r.err, "Start-up step 16"),
            LineOf(r.err, "I Start-up step 16, propagators: done"));
}

}  // namespace

TEST_F(Program, ACommandFileComputesAccessAndSaysWhatFailed) {
  // without styles the report fails and says so
  for (const auto& f : fs::directory_iterator(Source("Demo")))
    WriteFile(tmp / f.path().filename().string(), ReadFile(f.path().string()));
  Result none =
      apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", "Demo"}, env, tmp.path(), tmp.path());
  EXPECT_NE(none.status, 0);
  EXPECT_NE((none.out + none.err)
                .find("No report style is available to /Application/PYX/Scenario/Default/"
                      "Satellite/tle-28057"),
            std::string::npos)
      << none.out + none.err;
  EXPECT_NE((none.out + none.err).find("5 commands, 1 failed"), std::string::npos);
  fs::create_directory_symlink(Source("Styles"), install + "/PyxData/Styles");
  for (const auto& f : fs::directory_iterator(Source("Demo")))
    WriteFile(tmp / f.path().filename().string(), ReadFile(f.path().string()));
  // run where the command file is, as its relative names expect
  auto runHere = [&](const char* file) {
    return apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", file}, env, tmp.path(), tmp.path());
  };
  Result r = runHere("Demo");
  const std::string all = r.out + r.err;
  EXPECT_EQ(r.status, 0) << all;
  EXPECT_NE(all.find("Demo: 5 commands, 0 failed"), std::string::npos) << all;
  // the single access and the same pair in the bulk listing, with their passes
  const std::string pair =
      "Satellite/tle-28057 /Application/PYX/Scenario/Default/Facility/Canberra ";
  const size_t at = all.find(pair);
  ASSERT_NE(at, std::string::npos) << all;
  EXPECT_GT(std::atoi(all.c_str() + at + pair.size()), 0) << all.substr(at, 200);
  EXPECT_NE(all.find("ALLACCESS"), std::string::npos);
  // the satellite's position report, its header and its ten minutes of rows
  EXPECT_NE(all.find("\"Time (UTCG)\",\"x (km)\""), std::string::npos) << all;
  EXPECT_NE(all.find("1 Jul 2007 12:10:00.00,"), std::string::npos) << all;
  // an access to an object that is not there fails and is counted
  WriteFile(tmp / "Bad",
            "LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n"
            "ACCESS */Facility/Canberra */Facility/Nowhere\n");
  Result bad = runHere("Bad");
  EXPECT_NE(bad.status, 0);
  EXPECT_NE((bad.out + bad.err).find("2 commands, 1 failed"), std::string::npos)
      << bad.out + bad.err;
}

namespace {

// The lines of a run that say something went wrong: errors and warnings of the program, posts,
// failed commands and any sanitizer report.
std::vector<std::string> ErrorLines(const std::string& text) {
  std::vector<std::string> bad;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const bool failedCount =
        line.find(" failed") != std::string::npos && line.find(", 0 failed") == std::string::npos;
    if (line.rfind("E ", 0) == 0 || line.rfind("W ", 0) == 0 ||
        line.find("PYX Error") != std::string::npos || line.find("Error") != std::string::npos ||
        failedCount || line.find("Sanitizer") != std::string::npos ||
        line.find("runtime error") != std::string::npos ||
        line.find("not accessable") != std::string::npos)
      bad.push_back(line);
  }
  return bad;
}

}  // namespace

// The demo and a command file of every command family end clean: no error or warning line,
// no sanitizer report, every command done; the demo's satellites from the scenario file and
// from the element-set file both have their paths and their accesses.
TEST_F(Program, TheDemoAndEveryCommandFamilyRunWithoutAnErrorLine) {
  fs::create_directory_symlink(Source("Styles"), install + "/PyxData/Styles");
  for (const auto& f : fs::directory_iterator(Source("Demo")))
    WriteFile(tmp / f.path().filename().string(), ReadFile(f.path().string()));
  WriteFile(tmp / "Families", ReadFile(std::string(PYX_TEST_FIXTURES) + "/EveryCommandFamily"));
  for (const char* file : {"Demo", "Families"}) {
    SCOPED_TRACE(file);
    Result r = apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", file}, env, tmp.path(), tmp.path());
    const std::string all = r.out + r.err;
    EXPECT_EQ(r.status, 0) << all;
    EXPECT_NE(r.err.find(std::string(file) + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" commands, 0 failed"), std::string::npos) << r.err;
    const std::vector<std::string> bad = ErrorLines(all);
    EXPECT_TRUE(bad.empty()) << bad.size() << " error lines, the first: " << bad.front();
  }
  // the scenario's external element-set satellite has its path after LOAD: it has accesses
  const std::string demo = ReadFile(tmp / "Demo.out");
  EXPECT_NE(demo.find("Facility/Canberra /Application/PYX/Scenario/Default/Satellite/Cbers2 "),
            std::string::npos)
      << demo;
}

// A LOAD whose satellite asks for element sets its file does not hold warns, naming the
// satellite, the file and the catalogue number; with its sets it gets its points.
TEST_F(Program, LoadSaysWhichSatelliteGotNoPathFromItsElementSetFile) {
  const std::string scen = tmp / "scen";
  fs::create_directories(scen);
  for (const auto& f : fs::directory_iterator(Source("Scenarios/Default")))
    WriteFile(scen + "/" + f.path().filename().string(), ReadFile(f.path().string()));
  std::string sat = ReadFile(scen + "/Cbers2.sa");
  const size_t at = sat.find("28057");
  ASSERT_NE(at, std::string::npos);
  sat.replace(at, 5, "99999");
  WriteFile(scen + "/Cbers2.sa", sat);
  WriteFile(tmp / "Load", "LOAD / Scenario " + scen + "/Default.sc\n");
  Result r = apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", "Load"}, env, tmp.path(), tmp.path());
  EXPECT_NE(
      r.err.find(
          "/Application/PYX/Scenario/Default/Satellite/Cbers2 has no path: its element-set file " +
          scen + "/Cbers2.tce holds no set of catalogue number 99999"),
      std::string::npos)
      << r.err;
  // without the file at all
  fs::remove(scen + "/Cbers2.tce");
  r = apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", "Load"}, env, tmp.path(), tmp.path());
  EXPECT_NE(
      r.err.find(
          "/Application/PYX/Scenario/Default/Satellite/Cbers2 has no path: it names no element-set "
          "file that could be read"),
      std::string::npos)
      << r.err;
}

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A user's command file (tests/app/fixtures/Check2026): a scenario in 2026, past the Earth
// orientation file the user settings name; three sites with one hills mask in azimuth order,
// shuffled, and with a slip of 95 degrees; the week's element sets, one of them dated day 366
// of 2025, at PROPON 30. The Earth-fixed states agree with skyfield at the held UT1
// (tools/make_check2026_reference.py), and every fault is said where it lies.
TEST_F(Program, AUsersCommandFilePastTheEarthOrientationData) {
  fs::create_directory_symlink(Source("Styles"), install + "/PyxData/Styles");
  const std::string dir = tmp / "check";
  fs::create_directories(dir);
  for (const auto& f : fs::directory_iterator(std::string(PYX_TEST_FIXTURES) + "/Check2026"))
    WriteFile(dir + "/" + f.path().filename().string(), ReadFile(f.path().string()));
  WriteFile(tmp / "config/pyx/registry.ini",
            "[SOFTWARE\\QRV\\PYX\\4.0]\nEOPFile = " + dir + "/EOP.dat\n");
  env.push_back({"CHECK_DIR", dir});
  const Result r =
      apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", "Check2026"}, env, tmp.path(), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(" commands, 0 failed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Earth orientation data from " + dir + "/EOP.dat (user settings EOPFile)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(
      Occurrences(
          r.err,
          "Scenario s26 reaches 3 Mar 2026, past the last record of the Earth orientation data " +
              dir + "/EOP.dat (29 Nov 2022): later dates hold its UT1 - UTC (-0.0192085 s)"),
      1u)
      << r.err;
  EXPECT_EQ(Occurrences(r.err, "Earth orientation for 1 Mar 2026 lies past the last record of " +
                                   dir + "/EOP.dat (29 Nov 2022): UT1 - UTC -0.0192085 s"),
            1u)
      << r.err;
  EXPECT_EQ(Occurrences(r.err, "lies past the last record"), 1u);
  EXPECT_NE(r.err.find(dir + "/sats.tle line 8: the epoch \"25366.30208333\" is no two-digit year "
                             "and day of that year"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("AzElMask file " + dir +
                       "/bad.aem line 6: the elevation 95 lies outside -90 to 90 degrees"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Facility/gsC: the AzElMask constraint is switched off"), std::string::npos)
      << r.err;
  // the same mask in any order gives the same accesses; the refused one none of its own
  std::vector<std::string> accesses;
  for (size_t at = r.out.find("Facility/gs"); at != std::string::npos;
       at = r.out.find("Facility/gs", at + 1))
    accesses.push_back(r.out.substr(at + 12, r.out.find('\n', at) - at - 12));
  ASSERT_EQ(accesses.size(), 3u) << r.out;
  EXPECT_EQ(accesses[0], accesses[1]);
  EXPECT_NE(accesses[0], accesses[2]);
  // the Fixed Position rows at the absolute times, printed to the metre
  std::ifstream ref(dir + "/fixed_reference.txt");
  std::vector<std::vector<double>> want;
  for (std::string line; std::getline(ref, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::vector<double> v(7);
    for (double& x : v) in >> x;
    want.push_back(v);
  }
  ASSERT_EQ(want.size(), 5u);
  for (const auto& w : want) {
    char time[64];
    std::snprintf(time, sizeof time, "2 Mar 2026 12:%02d:%02d.00,", static_cast<int>(w[0]) / 60,
                  static_cast<int>(w[0]) % 60);
    const size_t at = r.out.find(time);
    ASSERT_NE(at, std::string::npos) << time << "\n" << r.out;
    std::string row =
        r.out.substr(at + std::strlen(time), r.out.find('\n', at) - at - std::strlen(time));
    for (char& c : row)
      if (c == ',') c = ' ';
    std::istringstream in(row);
    for (int k = 1; k <= 6; ++k) {
      double got = 0;
      in >> got;
      EXPECT_NEAR(got, w[k], k <= 3 ? 1.5e-3 : 1.5e-6) << time << " column " << k;
    }
  }
  EXPECT_NE(r.out.find("\nNo Access Found\n"), std::string::npos) << r.out;
  const std::string saved = ReadFile(dir + "/tle-25544.sa");
  EXPECT_NE(saved.find("    TimeStep            30.000000\n"), std::string::npos);
}

}  // namespace
// A value a command cannot read fails that command with what was refused and the command's
// usage; it is not counted as done. A planet made by command under the Sun's name reports
// the Sun's centre: on 1 Jul 2007 the Earth is 1.01665 AU from it (the barycentre then lies
// at 1.0122 AU).
TEST_F(Program, UnreadableValuesAreRefusedWithTheirReasonAndTheSunIsAtItsCentre) {
  fs::create_directory_symlink(Source("Styles"), install + "/PyxData/Styles");
  WriteFile(tmp / "Study",
            "LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n"
            "MEASURE * FOO\n"
            "ASPECTRATIO * FOO\n"
            "NEW / */Planet Sun\n"
            "GETREPORT */Planet/Sun \"Cartesian Position\" \"1 Jul 2007 12:00:00.00\" "
            "\"1 Jul 2007 12:00:00.00\" 60\n");
  Result r = apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", "Study"}, env, tmp.path(), tmp.path());
  const std::string all = r.out + r.err;
  EXPECT_NE(all.find("5 commands, 2 failed"), std::string::npos) << all;
  EXPECT_NE(all.find("MEASURE refused 'FOO': the only measurement is DISTANCE; usage: MEASURE "
                     "DISTANCE [map number]"),
            std::string::npos)
      << all;
  EXPECT_NE(
      all.find("ASPECTRATIO refused 'FOO': not a map number; usage: ASPECTRATIO [map number]"),
      std::string::npos)
      << all;
  if (!fs::exists(Ephemeris())) GTEST_SKIP() << "no planetary ephemeris file";
  const std::string out = ReadFile(tmp / "Study.out");
  const size_t at = out.find("1 Jul 2007 12:00:00.00,");
  ASSERT_NE(at, std::string::npos) << out;
  double x = 0, y = 0, z = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + at + 23, "%lf,%lf,%lf", &x, &y, &z), 3)
      << out.substr(at, 100);
  EXPECT_NEAR(std::sqrt(x * x + y * y + z * z) / 149597870.7, 1.01665, 0.0001);
}

// A saved object holds its description block once, for each class that carries one.
TEST_F(Program, SavedObjectsHoldTheirDescriptionOnce) {
  const std::string saved = tmp / "saved";
  fs::create_directories(saved);
  WriteFile(tmp / "Save",
            "LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n"
            "NEW / */Facility F1\nNEW / */Target T1\nNEW / */Satellite S1\nNEW / */Star St1\n"
            "SAVE / */Facility/F1 " +
                saved + "\nSAVE / */Target/T1 " + saved +
                "\n"
                "SAVE / */Satellite/S1 " +
                saved + "\nSAVE / */Star/St1 " + saved + "\n");
  Result r = apptest::RunProgram({PYX_TEST_PYX_BIN, "--run", "Save"}, env, tmp.path(), tmp.path());
  EXPECT_NE((r.out + r.err).find("9 commands, 0 failed"), std::string::npos) << r.out + r.err;
  for (const char* file : {"F1.f", "T1.t", "S1.sa", "St1.st"}) {
    const std::string text = ReadFile(saved + "/" + file);
    size_t n = 0;
    for (size_t at = text.find("BEGIN Desc"); at != std::string::npos;
         at = text.find("BEGIN Desc", at + 1))
      ++n;
    EXPECT_EQ(n, 1u) << file << "\n" << text;
  }
}

// Each dated table says once at start which file it is, where it ends and what later dates take.
TEST_F(Program, DatedTablesSayWhereTheyEndAtStart) {
  // a leap-second file one entry short ends with it
  std::string leap = ReadFile(Source("Astro/LeapSecond.dat"));
  leap = leap.substr(leap.find('\n') + 1);
  leap = "27\n" + leap.substr(0, leap.rfind("2017 JAN"));
  WriteFile(install + "/PyxData/Astro/LeapSecond.dat", leap);
  Result r = Run({});
  EXPECT_NE(r.err.find("I Start-up step 13, leap seconds: done - 27 entries from " + install +
                       "/PyxData/Astro/LeapSecond.dat, the last on 1 Jul 2015 (TAI - UTC 36 s); "
                       "later dates take 36 s"),
            std::string::npos)
      << r.err;
  const std::string eop = "The Earth orientation data " + Bodies() + "/Earth/EOP.dat end on ";
  EXPECT_EQ(Occurrences(r.err, eop), 1u) << r.err;
  const size_t at = r.err.find(eop);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(r.err.find(": later dates hold its last UT1 - UTC (", at), std::string::npos) << r.err;
  EXPECT_EQ(
      Occurrences(
          r.err,
          "The solar flux predictions " + Bodies() +
              "/Earth/SolFlx0685.dat run from May 2026 to Oct 2041: the lifetime tool refuses "
              "an epoch before them and repeats their last 132 months (one solar cycle) after "
              "them"),
      1u)
      << r.err;
}
