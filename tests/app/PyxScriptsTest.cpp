// The set-up script scripts/deps.sh, run against stand-ins of apt-get, dpkg-query, sudo and
// sleep that play a machine whose package lock is held or whose archive fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "AppRun.h"

namespace {

namespace fs = std::filesystem;
using pyxtest::TempFolder;

// The path leads from the source data folder to its sibling, so the tests source the script in the
// source tree and not a copy.
const std::string kScripts = std::string(PYX_SOURCE_DATA_DIR) + "/../scripts";

class DepsScript : public ::testing::Test {
 protected:
  // Declared first because the initialisers below use it, and members are built in the order of
  // declaration.
  TempFolder tmp;
  std::string bin = tmp / "bin";
  std::string project = tmp / "project";
  // Kept relative to the project because the script's messages name the file that way; the folder
  // follows the byte order of the host, so a little-endian machine gets lendian.
  std::string rel = std::string("data/PyxData/Astro/PlanetEphem/") +
                    (std::endian::native == std::endian::big ? "bendian" : "lendian") +
                    "/plneph.403";
  std::string eph = project + "/" + rel;

  void SetUp() override {
    fs::create_directories(bin);
    // Only the folder is made. The ephemeris itself stays missing until Made or the script writes
    // it.
    fs::create_directories(fs::path(eph).parent_path());
    fs::create_directories(project + "/tools");
    // apt-get answers its updates in the order of FAKE_UPDATES (lock, net or ok; ok once
    // they run out) and logs every call.
    Tool("apt-get",
         "echo \"apt-get $*\" >>\"$FAKE_LOG\"\n"
         "case \" $* \" in *' update '*)\n"
         "  n=$(cat \"$FAKE_STATE\" 2>/dev/null || echo 0); echo $((n + 1)) >\"$FAKE_STATE\"\n"
         "  set -- $FAKE_UPDATES; shift $n 2>/dev/null || set --\n"
         "  case \"${1:-ok}\" in\n"
         "    lock) echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 9'; "
         "exit 100;;\n"
         "    net) echo 'E: Failed to fetch "
         "http://deb.debian.org/debian/dists/bookworm/InRelease'; exit 100;;\n"
         "  esac;;\n"
         "esac\n"
         "exit 0\n");
    // ${!#} is the last argument, here the package asked about. With FAKE_MISSING unset the loop
    // has nothing to go through and every package counts as installed.
    Tool("dpkg-query",
         "for p in $FAKE_MISSING; do [ \"$p\" = \"${!#}\" ] && exit 1; done\n"
         "echo 'install ok installed'\n");
    // Runs the command in place, so the log holds the same apt-get line whether or not the script
    // went through sudo.
    Tool("sudo", "exec \"$@\"\n");
    // Returns at once and logs the wait, so a test can check the delays without spending them.
    Tool("sleep", "echo \"sleep $*\" >>\"$FAKE_LOG\"\n");
  }
  // The generated data files are there already, so set-up makes none of them.
  void Made() {
    std::ofstream(eph) << "made";
    // Some names carry a subfolder, which is why the parent folder is made anew for each file.
    for (const char* f : {"PARAMETERS.DAT", "lendian/eph24.dat", "bendian/eph24.dat"}) {
      const fs::path p = fs::path(project) / "data/VORL" / f;
      fs::create_directories(p.parent_path());
      std::ofstream(p) << "made";
    }
    const fs::path flux = fs::path(project) / "data/PyxData/CentralBodies/Earth/SolFlx0685.dat";
    fs::create_directories(flux.parent_path());
    std::ofstream(flux) << "made";
    // the map lines: their panel file and the last layer the converter writes
    const fs::path maps = fs::path(project) / "data/PyxData/CentralBodies/Earth/maps";
    // For the layer a folder without files is enough, in the byte order of the host.
    fs::create_directories(maps / "binary" /
                           (std::endian::native == std::endian::big ? "bendian" : "lendian") /
                           "RWDB2_Provincial_Borders/shigh");
    std::ofstream(maps / "RWDB2Panels.txt") << "made";
  }
  // The first line asks for bash because the dpkg-query body uses ${!#}, which plain sh does not
  // have. The mode matters too: a search of PATH runs only executable files.
  void Tool(const std::string& name, const std::string& body) {
    std::string p = tmp.write("bin/" + name, "#!/bin/bash\n" + body);
    ::chmod(p.c_str(), 0755);
  }
  // Sources deps.sh in a new shell and then runs the call. Under set -e a function that fails ends
  // the shell, so an echo placed after it in the call shows whether the script went on.
  apptest::RunResult Run(const std::string& call,
                         std::vector<std::pair<std::string, std::string>> env = {}) {
    const char* path = std::getenv("PATH");
    env.push_back({"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")});
    env.push_back({"FAKE_LOG", tmp / "log"});
    env.push_back({"FAKE_STATE", tmp / "state"});
    std::string script = "set -euo pipefail; . '" + kScripts + "/deps.sh'; " + call;
    return apptest::RunProgram({"/bin/bash", "-c", script}, env, tmp.path(), project);
  }
  // Gives the logged calls in order, one string a line. The newline that ends the log adds no
  // empty entry: "a\nb\n" gives a and b.
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    std::string text = TempFolder::read(tmp / "log");
    size_t at = 0;
    while (at < text.size()) {
      size_t nl = text.find('\n', at);
      // Without a further newline the count is huge, and substr cuts it at the end of the text.
      out.push_back(text.substr(at, nl - at));
      at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
  }
};

// A held lock is waited for in steps of 5 seconds and does not use up the one retry, which a
// failed fetch gets after 10 seconds.
TEST_F(DepsScript, UpdateWaitsForTheLockAndRetriesAFailureOnce) {
  Made();
  const std::string update = "apt-get -o DPkg::Lock::Timeout=900 update -q";
  const std::string install =
      "apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends cmake";
  struct Case {
    const char* updates;
    int status;
    std::vector<std::string> calls;
  };
  // The state file counts the updates and picks the word. For "lock net net" the counts 0, 1 and 2
  // give lock, net and net: a wait of 5, a wait of 10, then status 100 and no install.
  const Case cases[] = {
      {"ok", 0, {update, install}},
      {"lock lock", 0, {update, "sleep 5", update, "sleep 5", update, install}},
      {"net", 0, {update, "sleep 10", update, install}},
      {"net net", 100, {update, "sleep 10", update}},
      {"lock net net", 100, {update, "sleep 5", update, "sleep 10", update}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.updates);
    // Both files outlive a run. An old log would add its calls to this case, and an old counter
    // would start the case at a later word.
    fs::remove(tmp / "log");
    fs::remove(tmp / "state");
    // One package has to be missing, or the script would not call apt-get at all.
    auto r = Run("pyx_install_deps", {{"FAKE_UPDATES", c.updates}, {"FAKE_MISSING", "cmake"}});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(Calls(), c.calls) << r.out << r.err;
    if (c.status) {
      EXPECT_NE(r.err.find("error: apt-get update failed"), std::string::npos) << r.err;
    }
  }
}

TEST_F(DepsScript, ALockThatIsNeverFreedEndsTheWait) {
  auto r = Run("pyx_install_deps", {{"FAKE_UPDATES", "lock lock lock lock lock"},
                                    {"FAKE_MISSING", "cmake"},
                                    {"PYX_APT_LOCK_WAIT", "10"}});
  EXPECT_EQ(r.status, 100);
  // The same limit is handed to apt-get as its own lock timeout.
  const std::string update = "apt-get -o DPkg::Lock::Timeout=10 update -q";
  EXPECT_EQ(Calls(), (std::vector<std::string>{update, "sleep 5", update, "sleep 5", update}));
  EXPECT_NE(r.out.find("Could not get lock"), std::string::npos) << r.out;
}

TEST_F(DepsScript, NothingMissingCallsNoApt) {
  Made();
  // FAKE_MISSING is not set, so dpkg-query reports each package as installed.
  auto r = Run("pyx_install_deps");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Calls().empty());
}

// Each script installs its own groups: a user's run never installs the test or tool peers,
// the tests install the benchmarks' too (their optimised pass builds them).
TEST_F(DepsScript, EachGroupInstallsOnlyWhatItNeeds) {
  Made();
  const std::string install =
      "apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends ";
  // Holds packages of all the groups, so the install line shows exactly which groups a call took
  // in.
  const std::string missing = "cmake socat libbenchmark-dev python3-mpmath clang";
  struct Case {
    const char* call;
    const char* installed;
  };
  const Case cases[] = {
      {"pyx_install_deps", "cmake"},
      {"pyx_install_deps run", "cmake"},
      {"pyx_install_deps test", "cmake socat libbenchmark-dev"},
      {"pyx_install_deps bench", "cmake libbenchmark-dev"},
      {"pyx_install_deps tools", "cmake python3-mpmath"},
      {"pyx_install_fuzz_deps", "clang"},
      {"pyx_install_deps run tools", "cmake python3-mpmath"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    fs::remove(tmp / "log");
    fs::remove(tmp / "state");
    // FAKE_UPDATES is not set, so the update succeeds the first time.
    auto r = Run(c.call, {{"FAKE_MISSING", missing}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"apt-get -o DPkg::Lock::Timeout=900 update -q",
                                                 install + c.installed}))
        << r.out << r.err;
  }
  // Removed so that the check for a log at the end speaks of the misspelt group alone.
  fs::remove(tmp / "log");
  auto wrong = Run("pyx_install_deps tset; echo still-going", {{"FAKE_MISSING", missing}});
  EXPECT_NE(wrong.status, 0);
  EXPECT_EQ(wrong.out.find("still-going"), std::string::npos);
  EXPECT_NE(wrong.err.find("no package group \"tset\""), std::string::npos) << wrong.err;
  EXPECT_FALSE(fs::exists(tmp / "log"));  // nothing asked of apt
}

// A generated data file that cannot be made is a warning on a desk and a failure in CI.
// The lifetime's flux file is made from the predictions the project holds; when it cannot
// be, a desk warns and CI fails.
TEST_F(DepsScript, TheSolarFluxFileIsMadeAndItsFailureFailsOnlyUnderCI) {
  const std::string out = project + "/data/PyxData/CentralBodies/Earth/SolFlx0685.dat";
  fs::create_directories(fs::path(out).parent_path());
  // The project holds neither the converter nor the predictions yet, so the file cannot be made.
  // CI is set in each run, which keeps the result independent of where the tests run.
  auto desk = Run("pyx_make_solar_flux", {{"CI", "false"}});
  EXPECT_EQ(desk.status, 0);
  EXPECT_NE(
      desk.err.find("warning: could not make data/PyxData/CentralBodies/Earth/SolFlx0685.dat"),
      std::string::npos)
      << desk.err;
  auto ci = Run("pyx_make_solar_flux", {{"CI", "true"}});
  EXPECT_EQ(ci.status, 1);
  EXPECT_NE(ci.err.find("error: could not make data/PyxData/CentralBodies/Earth/SolFlx0685.dat"),
            std::string::npos)
      << ci.err;
  // with the converter and the predictions it holds, the file is made
  fs::create_directories(project + "/data/SolarFlux");
  fs::copy_file(std::string(PYX_SOURCE_DATA_DIR) + "/SolarFlux/msafe-2026-11-f10-prd.txt",
                project + "/data/SolarFlux/msafe-2026-11-f10-prd.txt");
  fs::copy_file(std::string(PYX_SOURCE_DATA_DIR) + "/../tools/make_solar_flux.py",
                project + "/tools/make_solar_flux.py");
  // Run as in CI, where a failure would show in the status.
  auto made = Run("pyx_make_solar_flux", {{"CI", "true"}});
  EXPECT_EQ(made.status, 0) << made.err;
  // rfind with position 0 looks only at the start, so this checks how the file begins and leaves
  // the rest open.
  EXPECT_EQ(
      TempFolder::read(out).rfind("2026 5 2041 10 0 0 186\n2026 5 133.5 130.4 13.9 12.8\n", 0), 0u);
}

TEST_F(DepsScript, AnEphemerisThatCannotBeMadeFailsOnlyUnderCI) {
  // A converter that fails at once; the path is relative to the test's folder, so it lands in the
  // project.
  tmp.write("project/tools/make_plneph.py", "import sys\nsys.exit(1)\n");
  auto desk = Run("pyx_make_ephemeris", {{"CI", "false"}});
  EXPECT_EQ(desk.status, 0);
  EXPECT_NE(desk.err.find("warning: could not make " + rel), std::string::npos) << desk.err;
  auto ci = Run("pyx_make_ephemeris", {{"CI", "true"}});
  EXPECT_EQ(ci.status, 1);
  EXPECT_NE(ci.err.find("error: could not make " + rel), std::string::npos) << ci.err;
  // the whole set-up stops there
  auto all = Run("pyx_install_deps; echo still-going", {{"CI", "true"}});
  EXPECT_NE(all.status, 0);
  EXPECT_EQ(all.out.find("still-going"), std::string::npos);

  // The script passes the output file as the first argument, and the text read back below shows
  // that it was the right path.
  tmp.write("project/tools/make_plneph.py", "import sys\nopen(sys.argv[1], 'w').write('made')\n");
  auto made = Run("pyx_make_ephemeris", {{"CI", "true"}});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(TempFolder::read(eph), "made");
}

// ctest shows no skipped test inside a suite that passes; the scripts list them from its log.
TEST_F(DepsScript, SkippedTestsAreShownWithTheirReasons) {
  fs::create_directories(tmp / "build/Testing/Temporary");
  // Three cases: a skip with its reason on the next line, a passed test that must not be listed,
  // and a skip followed directly by its closing line, which has no reason.
  tmp.write("build/Testing/Temporary/LastTest.log",
            "[ RUN      ] DirUtil.RemoveTree\n"
            "tests/core/QoUtDirTest.cpp:154: Skipped\n"
            "runs as root, and root may delete a read-only file\n"
            "[  SKIPPED ] DirUtil.RemoveTree (0 ms)\n"
            "[ RUN      ] Jpl.Reference\n"
            "[       OK ] Jpl.Reference (3 ms)\n"
            "[ RUN      ] Print.Ghostscript\n"
            "tests/core/QoUtPrintTextTest.cpp:209: Skipped\n"
            "[  SKIPPED ] Print.Ghostscript (0 ms)\n");
  auto r = Run("pyx_show_skips '" + tmp / "build" + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Skipped DirUtil.RemoveTree: runs as root, and root may delete a read-only file\n"
            "Skipped Print.Ghostscript: (no reason given)\n");
  // A folder without a log is no error, so a calling script under set -e goes on.
  EXPECT_EQ(Run("pyx_show_skips '" + tmp / "nothing" + "'").status, 0);
}

}  // namespace
