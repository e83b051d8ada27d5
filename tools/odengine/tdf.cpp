// The engine's tracking-data formatting program: reads the list filist.df and its cards
// (PASS, MAXOBS, DATA with the edits that follow it, ENDDAT, ENDALL), the tracking files of
// units 31 to 36 in the engine's own format (code 7; the others are refused), applies the
// edits, and writes the batch file (unit 41), the run file (unit 06) with its table of
// station, satellite and measurement combinations, and the pass summary (unit 90).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "OdeCommon.h"
#include "time/QoUtDate.h"

namespace {

constexpr const char* kProg = "tdf";

// One SELECT or DELETE card. A station, code or satellite of 0 matches any value, a missing date
// leaves that side open, and both dates are inclusive. All the conditions must hold for a match.
struct Edit {
  bool del = false;
  long sta = 0, code = 0, sat = 0;
  bool hasStart = false, hasStop = false;
  double start = 0, stop = 0;
  bool Matches(const ode::Measurement& m) const {
    return (!sta || sta == m.sta) && (!code || code == m.code) && (!sat || sat == m.sat) &&
           (!hasStart || m.t >= start) && (!hasStop || m.t <= stop);
  }
};

// A DATA card with the edit cards that follow it; the edits apply to this unit's file alone.
struct Unit {
  int unit = 0;
  long format = -1;
  std::vector<Edit> edits;
};

// Any code other than 51, 52 and 17 is named ELEVATN, so a further measurement type needs its own
// case here.
const char* MeasName(long code) {
  switch (code) {
    case 51:
      return "2WRANGE";
    case 52:
      return "2WRRATE";
    case 17:
      return "AZIMUTH";
    default:
      return "ELEVATN";
  }
}

// YYYYMMDD and HHMMSS of whole UTC seconds.
void DateTime(double t, long& date, long& time) {
  QoTUtDate c{};
  QoErr e = 0;
  QoUtDateEpSecToCal(t, &c, e);
  // The small addition keeps a second such as 29.9999999 from being cut to 29. It can also lift
  // 59.9999999 to 60, which the limit of 59 below catches.
  const long s = std::lround(std::floor(c.second + 1e-6));
  // The library's month and day count from zero: year 2024, month 1, day 4 becomes 20240205.
  date = c.year * 10000L + (c.month + 1) * 100L + std::lround(std::floor(c.day)) + 1;
  time = std::lround(c.hour) * 10000L + std::lround(c.minute) * 100L + std::min(s, 59L);
}

}  // namespace

// Runs in stages: the cards are read into units with their edits, each unit's file is filtered
// into one list, and the sorted list feeds the batch file, the combination table and the pass
// summary. An error stops the run at once, so files from earlier stages may already be written.
int main() {
  std::map<int, std::string> units;
  if (!ode::ReadFileList("filist.df", units)) return ode::NoSuchFile("filist.df");
  for (int u : {5, 6, 41, 90})
    if (units[u].empty())
      return ode::Fatal(kProg, "the file list names no file for unit " + std::to_string(u));
  std::vector<std::string> cards;
  if (!ode::ReadLines(units[5], cards)) return ode::NoSuchFile(units[5]);
  // Seconds, the unit of the measurement times; it holds when no PASS card gives another gap.
  double gap = 1800;
  std::vector<Unit> data;
  bool ended = false;
  for (const std::string& c : cards) {
    if (c.rfind("PASS", 0) == 0) {
      if (!ode::Number(c, 30, 10, gap) || gap < 0)
        return ode::Fatal(kProg, "PASS card: no pass gap");
    } else if (c.rfind("DATA", 0) == 0) {
      Unit u;
      long n = 0;
      if (!ode::Integer(c, 12, 2, n) || !ode::Integer(c, 16, 1, u.format))
        return ode::Fatal(kProg, "DATA card: a unit and a format code are needed");
      u.unit = int(n);
      data.push_back(u);
    } else if (c.rfind("SELECT", 0) == 0 || c.rfind("DELETE", 0) == 0) {
      // An edit belongs to the latest DATA card, so the order of the cards matters.
      if (data.empty()) return ode::Fatal(kProg, "an edit card before any DATA card");
      Edit e;
      e.del = c[0] == 'D';
      ode::Integer(c, 6, 8, e.sta);
      ode::Integer(c, 15, 2, e.code);
      ode::Integer(c, 17, 7, e.sat);
      const std::string a = ode::Field(c, 40, 20), b = ode::Field(c, 60, 20);
      // The assignment inside the test records whether the date could be read. A blank field skips
      // it and leaves the bound open, while text that is no date ends the run.
      if (!a.empty() && !(e.hasStart = ode::CardDate(a, e.start)))
        return ode::Fatal(kProg, "edit card: bad start date " + a);
      if (!b.empty() && !(e.hasStop = ode::CardDate(b, e.stop)))
        return ode::Fatal(kProg, "edit card: bad stop date " + b);
      data.back().edits.push_back(e);
    } else if (c.rfind("ENDALL", 0) == 0) {
      ended = true;
    }
  }
  if (!ended) return ode::Fatal(kProg, "the card file ends without an ENDALL card");
  std::vector<ode::Measurement> kept;
  FILE* run = std::fopen(units[6].c_str(), "wb");
  if (!run) return ode::NoSuchFile(units[6]);
  std::fprintf(run, "1TRACKING DATA FORMATTING\n");
  for (const Unit& u : data) {
    // Indexing the map adds an empty path for a unit the list lacks, so the test below covers both
    // a missing and an empty entry.
    const std::string& path = units[u.unit];
    if (path.empty())
      return ode::Fatal(kProg, "the file list names no file for unit " + std::to_string(u.unit));
    if (u.format != 7)
      return ode::Fatal(kProg, "tracking data format " + std::to_string(u.format) + " of " + path +
                                   " is not read by this engine: only its own metric format (7)");
    std::vector<std::string> lines;
    if (!ode::ReadLines(path, lines)) return ode::NoSuchFile(path);
    size_t read = 0, selected = 0;
    const bool anySelect =
        std::any_of(u.edits.begin(), u.edits.end(), [](const Edit& e) { return !e.del; });
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      // Blank lines and lines whose first visible character is # are not counted as read, but i
      // still moves on, so error messages give the true line of the file.
      if (l.find_first_not_of(" \t") == std::string::npos || l[l.find_first_not_of(" \t")] == '#')
        continue;
      ode::Measurement m;
      std::string why;
      if (!ode::ParseMeasurement(l, m, why))
        return ode::Fatal(kProg, path + " line " + std::to_string(i + 1) + ": " + why);
      ++read;
      // Without a SELECT card everything starts as kept; with one, a measurement needs a match.
      // Deletes run last and win whatever the card order. With SELECT station 5 and DELETE code
      // 51, station 5 keeps its code 52 data but loses its code 51 data, and station 6 is dropped
      // altogether.
      bool keep = !anySelect;
      for (const Edit& e : u.edits)
        if (!e.del && e.Matches(m)) keep = true;
      for (const Edit& e : u.edits)
        if (e.del && e.Matches(m)) keep = false;
      if (!keep) continue;
      ++selected;
      kept.push_back(m);
    }
    std::fprintf(run, " DATA UNIT %2d FORMAT %ld %s: %zu MEASUREMENTS READ, %zu SELECTED\n", u.unit,
                 u.format, path.c_str(), read, selected);
  }
  // The pass search below compares each measurement with the one before it of the same kind, so it
  // needs the units merged in time order. Equal times keep the order of the DATA cards.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const ode::Measurement& a, const ode::Measurement& b) { return a.t < b.t; });
  FILE* batch = std::fopen(units[41].c_str(), "wb");
  if (!batch) return ode::NoSuchFile(units[41]);
  std::fprintf(batch, "%s\n", ode::kTrackingHeader);
  for (const ode::Measurement& m : kept)
    std::fprintf(batch, "%s\n", ode::FormatMeasurement(m).c_str());
  std::fclose(batch);

  // the combinations of station, satellite and measurement type, in order of first sight
  std::vector<std::tuple<long, long, long>> combos;
  std::map<std::tuple<long, long, long>, long> counts;
  for (const ode::Measurement& m : kept) {
    const auto k = std::make_tuple(m.sta, m.sat, m.code);
    // A new key starts at 0, so the test holds once for each combination. The separate list is
    // needed because the map would give them in key order.
    if (counts[k]++ == 0) combos.push_back(k);
  }
  std::fprintf(run, " STA      STA      STA      SAT      SAT      SAT   MEAS      COUNT\n");
  std::fprintf(run, " -------------------------------------------------------------------\n");
  for (const auto& k : combos)
    std::fprintf(run, " %8ld %8ld %8ld %8ld %8ld %8ld %6ld %10ld\n", std::get<0>(k), 0L, 0L,
                 std::get<1>(k), 0L, 0L, std::get<2>(k), counts[k]);
  std::fprintf(run, " END OF TABLE\n %zu MEASUREMENTS WRITTEN TO THE BATCH FILE\n NORMAL EXIT\n",
               kept.size());
  std::fclose(run);

  // passes: a satellite, station and type whose measurements lie no more than the pass gap apart
  FILE* sum = std::fopen(units[90].c_str(), "wb");
  if (!sum) return ode::NoSuchFile(units[90]);
  std::fprintf(sum, "1TRACKING DATA SUMMARY\n");
  std::fprintf(sum,
               "   NO. START    TIME     STOP     TIME   TYPE       NOBS  -  MEAS      STA      "
               "SAT  - - - -\n");
  struct Pass {
    long sta, sat, code, n;
    double first, last;
  };
  std::vector<Pass> passes;
  // Holds the index of the latest pass of each combination. An index stays good when the vector
  // grows, where a pointer or reference might not.
  std::map<std::tuple<long, long, long>, size_t> open;
  for (const ode::Measurement& m : kept) {
    const auto k = std::make_tuple(m.sta, m.sat, m.code);
    auto it = open.find(k);
    // The gap runs from the last measurement, not from the start of the pass. At a gap of 1800,
    // times 0, 1000 and 2800 form one pass, and 4601 begins another because it lies 1801 after
    // 2800.
    if (it != open.end() && m.t - passes[it->second].last <= gap) {
      Pass& p = passes[it->second];
      p.last = m.t;
      ++p.n;
      continue;
    }
    // The index is taken before the push, when the size is still the new pass's position; it
    // replaces that of the pass now closed.
    open[k] = passes.size();
    passes.push_back({m.sta, m.sat, m.code, 1, m.t, m.t});
  }
  std::stable_sort(passes.begin(), passes.end(),
                   [](const Pass& a, const Pass& b) { return a.first < b.first; });
  long number = 0;
  for (const Pass& p : passes) {
    long d1, t1, d2, t2;
    // Rounding the start down and the stop up makes the printed whole seconds enclose the pass:
    // 10.4 to 20.2 is printed as 10 to 21.
    DateTime(std::floor(p.first), d1, t1);
    DateTime(std::ceil(p.last), d2, t2);
    std::fprintf(sum, " %5ld %08ld %06ld %08ld %06ld %-8s %6ld 0 %5ld %8ld %8ld 0 0 0 0\n",
                 ++number, d1, t1, d2, t2, MeasName(p.code), p.n, p.code, p.sta, p.sat);
  }
  std::fclose(sum);
  return 0;
}
