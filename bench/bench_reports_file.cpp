// A 100 000-row "Fixed Position" report of a satellite saved to a file (REPORT SaveAs, as a
// client sends it) beside a printf floor that writes the same bytes: the floor reads our
// output once, then prints each row from its numbers with one fprintf, and ends as our
// save does (fsync and rename) or not at all. The sides alternate; the ratio is of CPU time.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../bench/BenchRemote.h"
#include "../bench/bench_peer.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtObject.h"

namespace {

constexpr const char* kApp = "/Application/PYX";
constexpr const char* kSc = "/Application/PYX/Scenario/bench";
constexpr const char* kSat = "/Application/PYX/Scenario/bench/Satellite/tle-28057";
constexpr int kRows = 100000;

using benchrmt::Send;

// A line of the report as the floor prints it: a text, then numbers of a width and precision.
struct Row {
  std::string text;  // verbatim when there are no numbers
  std::string format;
  double v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

bool IsNumber(const std::string& w, int& decimals) {
  char* end = nullptr;
  std::strtod(w.c_str(), &end);
  if (!end || *end || w.empty()) return false;
  const size_t dot = w.find('.');
  decimals = dot == std::string::npos ? 0 : static_cast<int>(w.size() - dot - 1);
  return w.find_first_of("eEnN") == std::string::npos;
}

// Trailing numbers of a line become fields of the format; the rest is the leading text.
Row Split(const std::string& line) {
  Row r;
  std::vector<std::pair<size_t, size_t>> words;  // begin, end
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t b = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > b) words.push_back({b, i});
  }
  size_t first = words.size();
  int n = 0;
  while (first > 0 && n < 8) {
    int d = 0;
    if (!IsNumber(
            line.substr(words[first - 1].first, words[first - 1].second - words[first - 1].first),
            d))
      break;
    --first;
    ++n;
  }
  if (n < 2) {
    r.text = line;
    return r;
  }
  size_t at = first == 0 ? 0 : words[first - 1].second;
  r.text = line.substr(0, at);
  r.format = "%s";
  for (size_t k = first; k < words.size(); ++k) {
    const std::string w = line.substr(words[k].first, words[k].second - words[k].first);
    int d = 0;
    IsNumber(w, d);
    r.v[k - first] = std::strtod(w.c_str(), nullptr);
    r.format += "%" + std::to_string(words[k].second - at) + "." + std::to_string(d) + "f";
    at = words[k].second;
  }
  r.format += "\n";
  return r;
}

struct World {
  std::string tmp, file, floorFile, expected;
  std::vector<Row> rows;
  bool ok = false;
  World() {
    char dir[] = "/tmp/pyxbenchrptXXXXXX";
    tmp = mkdtemp(dir) ? dir : "/tmp";
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    if (QoPyxInit() != 0 || !QoPyxGetApp()) return;
    const std::string sets = tmp + "/one.tce";
    FILE* f = std::fopen(sets.c_str(), "w");
    if (!f) return;
    std::fputs(
        "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836\n"
        "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550\n",
        f);
    std::fclose(f);
    file = tmp + "/fixed.txt";
    floorFile = tmp + "/floor.txt";
    if (Send(kApp, "NEW", "Scenario bench") != QO_RMT_OK) {
      Why("NEW Scenario failed");
      return;
    }
    const std::string day = "\"26 Jun 2006 18:00:00.00\" \"27 Jun 2006 18:00:00.00\"";
    if (Send(kSc, "SETEPOCH", "\"26 Jun 2006 18:00:00.00\"") != QO_RMT_OK ||
        Send(kSc, "SETTIMEPERIOD", day) != QO_RMT_OK) {
      Why("the scenario's day could not be set");
      return;
    }
    if (Send(kSc, "TLEFILELOAD", sets + " PROPON 60 " + day) != QO_RMT_OK) {
      Why("TLEFILELOAD failed");
      return;
    }
    if (!Report()) {
      Why("REPORT failed");
      return;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    expected = ss.str();
    std::istringstream lines(expected);
    std::string line;
    while (std::getline(lines, line)) rows.push_back(Split(line));
    ok = rows.size() > kRows && Floor(false) && Same();
    if (!ok) Why("the report has too few rows or the floor differs");
  }
  void Why(const char* what) { std::fprintf(stderr, "%s\n", what); }
  ~World() {
    QoErr e = 0;
    QoPyxStop(e);
    std::filesystem::remove_all(tmp);
  }
  bool Report() {
    char args[512];
    std::snprintf(args, sizeof args, "SaveAs \"Fixed Position\" %s \"0\" \"86400\" %.6f",
                  file.c_str(), 86400.0 / (kRows - 1));
    return Send(kSat, "REPORT", args) == QO_RMT_OK;
  }
  // The same bytes by fprintf, into a temporary renamed over the file when `sync`.
  bool Floor(bool sync) {
    const std::string into = sync ? floorFile + ".part" : floorFile;
    FILE* f = std::fopen(into.c_str(), "w");
    if (!f) return false;
    for (const Row& r : rows) {
      if (r.format.empty()) {
        std::fputs(r.text.c_str(), f);
        std::fputc('\n', f);
      } else {
        std::fprintf(f, r.format.c_str(), r.text.c_str(), r.v[0], r.v[1], r.v[2], r.v[3], r.v[4],
                     r.v[5], r.v[6], r.v[7]);
      }
    }
    if (sync) {
      std::fflush(f);
      ::fsync(fileno(f));
    }
    std::fclose(f);
    return !sync || std::rename(into.c_str(), floorFile.c_str()) == 0;
  }
  bool Same() {
    std::ifstream in(floorFile, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (ss.str() == expected) return true;
    std::fprintf(stderr, "the floor does not write the report's bytes\n");
    return false;
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_FixedPositionReportToFile(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("no report");
  long long allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    if (!w.Report()) return state.SkipWithError("REPORT failed");
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, kRows);
}
void BM_FloorPrintfSameBytes(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("no report");
  long long allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    w.Floor(state.range(0) != 0);
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, kRows);
}
// The same rows as the lines GETREPORT answers (delimited, one reply each), sent as the
// command port's reader hands a command on.
void BM_FixedPositionGetReportLines(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("no report");
  char args[256];
  std::snprintf(args, sizeof args, "\"Fixed Position\" \"0\" \"86400\" %.6f",
                86400.0 / (kRows - 1));
  long long allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    if (Send(kSat, "GETREPORT", args) != QO_RMT_OK) return state.SkipWithError("GETREPORT failed");
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, kRows);
}
BENCHMARK(BM_FixedPositionGetReportLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FixedPositionReportToFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FloorPrintfSameBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
const bool kPairs =
    pyx_bench::AddPair("report rows to a file", "BM_FixedPositionReportToFile/iterations:3",
                       "printf", "BM_FloorPrintfSameBytes/0/iterations:3") &&
    pyx_bench::AddPair("report rows to a file", "BM_FixedPositionReportToFile/iterations:3",
                       "printf + fsync + rename", "BM_FloorPrintfSameBytes/1/iterations:3");

}  // namespace
