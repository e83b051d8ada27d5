// The engine's control program: reads the control list and its card file, checks that the
// cards and the files they need are there, prints the cards to the control printout and
// hands the cards with the list's files to exec in the interface file.
#include <cstdio>
#include <string>
#include <vector>

#include "OdeCommon.h"
#include "astro/bodies/QoAsJpl.h"
#include "time/QoUtDate.h"

namespace {

constexpr const char* kProg = "cntl";

bool Readable(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

int main() {
  std::map<int, std::string> units;
  if (!ode::ReadFileList("filist.ctl", units)) return ode::NoSuchFile("filist.ctl");
  for (int u : {5, 6, 11})
    if (units[u].empty())
      return ode::Fatal(kProg, "the file list names no file for unit " + std::to_string(u));
  ode::Interface out;
  if (!ode::ReadLines(units[5], out.cards)) return ode::NoSuchFile(units[5]);
  // the database files every run reads
  for (int u : {1, 2, 12}) {
    if (units[u].empty())
      return ode::Fatal(kProg, "the file list names no file for unit " + std::to_string(u));
    if (!Readable(units[u])) return ode::NoSuchFile(units[u]);
  }
  const bool od = !ode::Cards(out.cards, "PREPRO").empty();
  if (od && !Readable(units[40]))
    return ode::NoSuchFile(units[40].empty() ? "merged.df" : units[40]);
  if (ode::Cards(out.cards, "ENDGLB").empty() || ode::Cards(out.cards, "ENDARC").empty())
    return ode::Fatal(kProg, "the card file must hold an ENDGLB and an ENDARC card");
  for (const char* name : {"EPOCH", "REFSYS"}) {
    auto cards = ode::Cards(out.cards, name);
    const size_t from = 20, n = name[0] == 'E' ? 3 : 1;
    for (const std::string* c : cards)
      for (size_t i = 0; i < n; ++i) {
        double t;
        const std::string f = ode::Field(*c, from + 20 * i, 20);
        if (!f.empty() && !ode::CardDate(f, t))
          return ode::Fatal(kProg, std::string(name) + " card: \"" + f + "\" is not a date");
      }
  }
  // the dates of the run against the span of the planetary ephemeris
  double span[3] = {0, 0, 0};
  int32_t constants = 0;
  QoErr je = 0;
  QoAsJplConst(units[1].c_str(), nullptr, nullptr, span, &constants, je);
  if (je) return ode::Fatal(kProg, units[1] + " (unit 01) is not a planetary ephemeris file");
  std::string beyond;
  for (const std::string* c : ode::Cards(out.cards, "EPOCH"))
    for (size_t i = 0; i < 3 && beyond.empty(); ++i) {
      double t, jd = 0;
      if (!ode::CardDate(ode::Field(*c, 20 + 20 * i, 20), t)) continue;
      QoErr e = 0;
      const double jed = QoUtDateEpSecToJED(t, &jd, e);
      if (jed < span[0])
        beyond = " REQUESTED DATE PRECEDES THE START OF THE EPHEMERIS FILE " + units[1];
      else if (jed > span[1])
        beyond = " UNEXPECTED END OF FILE ENCOUNTERED WHILE READING EPHEMERIS FILE " + units[1];
    }
  FILE* p = std::fopen(units[6].c_str(), "wb");
  if (!p) return ode::NoSuchFile(units[6]);
  std::fprintf(p, "1CONTROL CARDS\n");
  for (const std::string& c : out.cards) std::fprintf(p, " %s\n", c.c_str());
  if (!beyond.empty()) {
    // the printout says why; its check reports it
    std::fprintf(p, "%s\n", beyond.c_str());
    std::fclose(p);
    return 0;
  }
  std::fprintf(p, "0%zu CARDS READ\n NORMAL TERMINATION\n", out.cards.size());
  std::fclose(p);
  for (int u : {1, 2, 12, 40}) out.units[u] = units[u];
  if (!ode::WriteInterface(units[11], out)) return ode::NoSuchFile(units[11]);
  return 0;
}
