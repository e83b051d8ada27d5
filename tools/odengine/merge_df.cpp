// The engine's merge program: merges the formatted batch files listed in merge_df.in (one
// quoted path a line) into merged.df in the working folder, in time order.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "OdeCommon.h"

namespace {
constexpr const char* kProg = "merge_df";
}

// Holds all measurements in memory and opens merged.df only after every input has parsed, so bad
// input leaves an earlier merged.df as it was.
int main() {
  std::vector<std::string> list;
  if (!ode::ReadLines("merge_df.in", list)) return ode::NoSuchFile("merge_df.in");
  std::vector<ode::Measurement> all;
  for (const std::string& l : list) {
    if (l.empty()) continue;
    // The size test is needed because a lone quote mark would pass as both first and last
    // character.
    if (l.size() < 2 || l.front() != '"' || l.back() != '"')
      return ode::Fatal(kProg, "merge_df.in: a line that is no quoted path: " + l);
    const std::string path = l.substr(1, l.size() - 2);
    std::vector<std::string> lines;
    if (!ode::ReadLines(path, lines)) return ode::NoSuchFile(path);
    if (lines.empty() || lines[0] != ode::kTrackingHeader)
      return ode::Fatal(kProg, path + " is not a batch file of tdf");
    for (size_t i = 1; i < lines.size(); ++i) {
      ode::Measurement m;
      std::string why;
      if (!ode::ParseMeasurement(lines[i], m, why))
        return ode::Fatal(kProg, path + " line " + std::to_string(i + 1) + ": " + why);
      all.push_back(m);
    }
  }
  // The sort is stable, so measurements of equal time keep the order of the list and, within a
  // file, of its lines.
  std::stable_sort(all.begin(), all.end(),
                   [](const ode::Measurement& a, const ode::Measurement& b) { return a.t < b.t; });
  FILE* f = std::fopen("merged.df", "wb");
  if (!f) return ode::NoSuchFile("merged.df");
  std::fprintf(f, "%s\n", ode::kTrackingHeader);
  for (const ode::Measurement& m : all) std::fprintf(f, "%s\n", ode::FormatMeasurement(m).c_str());
  // Buffered output may fail only when it is flushed at the close, for example on a full disk.
  if (std::fclose(f) != 0) return ode::Fatal(kProg, "merged.df could not be written");
  std::printf(" %zu MEASUREMENTS FROM %zu FILES MERGED\n", all.size(), list.size());
  return 0;
}
