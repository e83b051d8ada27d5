// Coverage at constellation scale through the program's own path: `pyx --run` of a command file
// that propagates a 24-satellite Walker constellation (two-body, 800 km, 55 degrees, 6 planes of
// 4), computes a Global grid's accesses to the constellation and exports a figure of merit's
// values by point, beside the plain numpy road on the same points (bench/peers/coverage_numpy.py:
// propagate, test each point's elevation against each satellite at every step, merge). Each
// whole process is timed by /usr/bin/time: wall and CPU seconds (user + system) and peak memory,
// the program's also as bytes a point·asset·day, in all and over the peak of the same file
// without its assets. Medians of the runs, the CPU ratio peer/program
// per size, and the growth exponent of the program's CPU time in the points.
//
//   bench_coverage_scale [RUNS] [--peer-step SECONDS (10)] [--sizes 5,2,1] [--week]
//
// Runs on the processors the bench may use (taskset -c 0,1 bench_coverage_scale for two cores):
// the children keep that affinity and the program its threads from it. --week adds the memory
// study: 2 degrees, 24 satellites, 7 days.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/PxProcess.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  double wall = 0, cpu = 0, peakKb = 0;
  bool ok = false;
};

// One whole process under /usr/bin/time, its output into log.
Run Timed(const std::vector<std::string>& argv, const std::string& dir, const std::string& log) {
  const std::string times = dir + "/time.txt";
  std::vector<std::string> full = {"/usr/bin/time", "-f", "%e %U %S %M", "-o", times};
  full.insert(full.end(), argv.begin(), argv.end());
  FILE* out = std::fopen(log.c_str(), "a");
  const pyx::platform::CapturedRun r =
      pyx::platform::runCaptured(full, dir, out ? fileno(out) : 2, {});
  if (out) std::fclose(out);
  Run run;
  std::ifstream in(times);
  double user = 0, sys = 0;
  if (in >> run.wall >> user >> sys >> run.peakKb) run.cpu = user + sys;
  run.ok = r.ok() && run.cpu > 0;
  return run;
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The study; without assets (`assets` false) the same file without its ASSIGNASSET, whose peak
// is what the program holds beside the points' accesses.
std::string Study(double resDeg, int days, const std::string& csv, bool assets = true) {
  char stop[64];
  std::snprintf(stop, sizeof stop, "%d Jul 2007 00:00:00.00", 1 + days);
  std::ostringstream s;
  const std::string cov = "*/CoverageDefinition/cov", fom = cov + "/FigureOfMerit/revisit";
  s << "LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n"
    << "SETTIMEPERIOD */ \"1 Jul 2007 00:00:00.00\" \"" << stop << "\"\n"
    << "SETSTATECLASSICAL */Satellite/Sat1 TwoBody \"1 Jul 2007 00:00:00.00\" \"" << stop
    << "\" 60 J2000 \"1 Jul 2007 00:00:00.00\" 7178137 0 55 0 0 0\n"
    << "WALKER */Satellite/Sat1 6 4 1 360 YES walk\n"
    << "NEW / */CoverageDefinition cov\n"
    << "COVGRID " << cov << " RESOLUTION LATLON " << resDeg << "\n"
    << (assets ? "ASSIGNASSET " + cov + " */Constellation/walk\n" : std::string())
    << "COMPUTEACCESSES " << cov << "\n"
    << "NEW / " << cov << "/FigureOfMerit revisit\n"
    << "FOMDEFINE " << fom << " DEFINITION REVISITTIME MAXIMUM\n"
    << "REPORT " << fom << " EXPORT \"Value By Point\" " << csv << "\n";
  return s.str();
}

int CountPoints(const std::string& csv) {
  std::ifstream in(csv);
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    n += !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-');
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  double peerStep = 10;  // the step of the program's own screens
  bool week = false;
  std::vector<double> sizes = {5, 2, 1};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--peer-step" && i + 1 < argc)
      peerStep = std::atof(argv[++i]);
    else if (a == "--week")
      week = true;
    else if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      std::stringstream list(argv[++i]);
      std::string v;
      while (std::getline(list, v, ',')) sizes.push_back(std::atof(v.c_str()));
    } else
      runs = std::max(1, std::atoi(a.c_str()));
  }
  char tmpl[] = "/tmp/pyxbenchscaleXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl, log = dir + "/log.txt";
  setenv("PYX_HOME", PYX_BENCH_DATA_DIR, 1);
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("HOME", dir.c_str(), 1);
  const std::string peer = std::string(PYX_BENCH_SOURCE_DIR) + "/peers/coverage_numpy.py";
  std::printf(
      "coverage, 24-satellite Walker, pyx --run against the numpy road (peer step %g s), %d runs, "
      "medians\n",
      peerStep, runs);
  std::printf("%6s %5s %7s %9s %9s %9s %10s %9s %10s %9s %9s %9s %8s\n", "deg", "days", "points",
              "pyx wall", "pyx cpu", "pyx MB", "B/pt.as.d", "no-as MB", "+B/pt.as.d", "peer wall",
              "peer cpu", "peer MB", "cpu x");
  std::vector<std::pair<double, double>> growth;  // points, pyx cpu
  auto one = [&](double res, int days, bool withPeer) {
    const std::string csv = dir + "/points.csv", cmd = dir + "/study.cmd";
    const std::string bare = dir + "/bare.cmd", bareCsv = dir + "/bare.csv";
    std::ofstream(cmd) << Study(res, days, csv);
    std::ofstream(bare) << Study(res, days, bareCsv, false);
    std::vector<double> pw, pc, pm, zm, nw, nc, nm;
    int points = 0;
    for (int r = 0; r < runs; ++r) {
      fs::remove(csv);
      const Run p = Timed({PYX_BENCH_PYX_BIN, "--run", cmd}, dir, log);
      points = CountPoints(csv);
      if (!p.ok || points == 0) {
        std::printf("%6g: the program's run failed (see %s)\n", res, log.c_str());
        return;
      }
      pw.push_back(p.wall), pc.push_back(p.cpu), pm.push_back(p.peakKb);
      const Run z = Timed({PYX_BENCH_PYX_BIN, "--run", bare}, dir, log);
      if (z.ok) zm.push_back(z.peakKb);
      if (!withPeer) continue;
      const Run n = Timed({"/usr/bin/python3", peer, csv, std::to_string(days),
                           std::to_string(peerStep), "800", "55", "6", "4", "1"},
                          dir, log);
      if (!n.ok) {
        std::printf("%6g: the peer failed (see %s)\n", res, log.c_str());
        withPeer = false;
        continue;
      }
      nw.push_back(n.wall), nc.push_back(n.cpu), nm.push_back(n.peakKb);
    }
    const double pads = static_cast<double>(points) * 24 * days;
    const double perPad = Median(pm) * 1024 / pads;
    // the increment over the same file without assets
    const double addedPerPad = (Median(pm) - Median(zm)) * 1024 / pads;
    std::printf("%6g %5d %7d %9.2f %9.2f %9.1f %10.1f %9.1f %10.1f", res, days, points, Median(pw),
                Median(pc), Median(pm) / 1024, perPad, Median(zm) / 1024, addedPerPad);
    if (withPeer)
      std::printf(" %9.2f %9.2f %9.1f %8.2f\n", Median(nw), Median(nc), Median(nm) / 1024,
                  Median(nc) / Median(pc));
    else
      std::printf("\n");
    if (days == 1) growth.emplace_back(points, Median(pc));
  };
  for (double res : sizes) one(res, 1, true);
  if (week) one(2, 7, false);
  if (growth.size() >= 2) {
    const auto& a = growth.front();
    const auto& b = growth.back();
    std::printf("growth of the program's cpu time in the points: exponent %.2f\n",
                std::log(b.second / a.second) / std::log(b.first / a.first));
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
