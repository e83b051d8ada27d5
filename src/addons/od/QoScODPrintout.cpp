// The execution printout PE_RunFi.txt: its parameter section (station, gravitational
// parameter, arc and bias estimates), observation residuals and residual summaries, read
// into the scenario's result lists. The reader looks for fixed words and columns only.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "addons/od/QoODRead.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoScODLists.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"

namespace {

// Walks the printout once with a cursor and turns the blocks it recognises into records in the
// scenario's lists. KELMXPReadPrintout empties those lists, then Parser::top examines words and
// hands over to arc, parameters or section, which return when their page or block is finished.
// Headings set arcIter, globalIter and arcSat, and the records read afterwards are stamped with
// them, so reading order matters. A nonzero error or done ends the walk. Blank or unreadable
// fixed-column fields are stored as kNone.
constexpr double kNone = 1e+99;
// Degrees to radians; elevations and angles are stored in radians.
constexpr double kDeg = 0.017453292519943295;

// Cursor over the printout. word() crosses line feeds while restOfLine() stops at one, so readers
// end each line with skipLine(). Only a reference to the text is kept, so the string must outlive
// the cursor.
class Text {
 public:
  explicit Text(const std::string& t) : t_(t) {}
  bool end() {
    skipBlanks();
    return at_ >= t_.size();
  }
  // Gives an empty string at the end of the text. The line feed after the word stays unread, so a
  // following skipLine() ends the word's own line.
  std::string word() {
    skipBlanks();
    const size_t a = at_;
    while (at_ < t_.size() && !std::isspace(static_cast<unsigned char>(t_[at_]))) ++at_;
    return t_.substr(a, at_ - a);
  }
  // Steps back by the word's length, which is right only directly after word() returned it.
  void unread(const std::string& w) { at_ -= w.size(); }
  // The word is consumed even if it is not a whole number; v then holds what strtol made of its
  // start, or 0.
  bool integer(long& v) {
    const std::string w = word();
    char* e = nullptr;
    v = std::strtol(w.c_str(), &e, 10);
    return !w.empty() && !*e;
  }
  bool real(double& v) {
    const std::string w = word();
    char* e = nullptr;
    v = std::strtod(w.c_str(), &e);
    return !w.empty() && !*e;
  }
  // The characters up to the line feed (dropped), at most `limit`.
  std::string restOfLine(size_t limit = 132) {
    const size_t nl = t_.find('\n', at_);
    const size_t stop = nl == std::string::npos ? t_.size() : nl;
    // The limit cuts only the returned text; the cursor still moves past the whole line. No blanks
    // are skipped first, so columns count from where the cursor stood.
    std::string s = t_.substr(at_, std::min(stop - at_, limit));
    if (!s.empty() && s.back() == '\r') s.pop_back();
    at_ = nl == std::string::npos ? t_.size() : nl + 1;
    return s;
  }
  void skipLine() { restOfLine(); }

 private:
  void skipBlanks() {
    while (at_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[at_]))) ++at_;
  }
  const std::string& t_;
  size_t at_ = 0;
};

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> v;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const size_t a = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > a) v.push_back(line.substr(a, i - a));
  }
  return v;
}

// A window of a line as a number; anything but digits, '.', ' ', '-' (or nothing) is none.
double Window(const std::string& l, size_t from, size_t width) {
  if (from >= l.size()) return kNone;
  const std::string w = l.substr(from, width);
  if (!QoODIsNumericText(w.c_str()) || w.find_first_not_of(' ') == std::string::npos) return kNone;
  char* e = nullptr;
  const double v = std::strtod(w.c_str(), &e);
  return e == w.c_str() ? kNone : v;
}
// A blank or unreadable window gives 0, which bias() then looks up like any other id.
long IntWindow(const std::string& l, size_t from, size_t width) {
  const double v = Window(l, from, width);
  return v == kNone ? 0 : std::lround(v);
}

std::string InstanceName(const char* path) { return QoODInstName(path); }
template <class T>
T* Entry(QoTList* l, int32_t i) {
  return QoODNth<T>(l, i);
}
template <class T>
T* ById(QoTList* l, int32_t id) {
  QoErr e = 0;
  for (int32_t i = 1, n = l ? QoUtListNumEntries(l, e) : 0; i <= n; ++i)
    if (T* x = Entry<T>(l, i); x && x->trackingId == id) return x;
  return nullptr;
}

// Creates the list on first use, through the reference, so that the scenario's own field is set.
// The free function must match T, because the list hands it an untyped pointer.
template <class T>
void Append(QoTList*& l, QoTListFreeFn fn, T* entry) {
  QoErr e = 0;
  if (!l) l = QoUtListCreate(fn, QoUtListCmpPtr, 1, e);
  QoUtListInsertEntry(entry, QoUtListNumEntries(l, e) + 1, l, e);
}

struct Parser {
  Text& in;
  QoTODScenario* sc;
  int32_t normal = 0, error = 0, converged = 0, arcIter = 0, globalIter = 0, arcSat = 0;
  bool done = false;

  // Reads an estimate spread over three lines: id and value1, then value2 and value3, then the
  // final value, value5 and the final sigma. The rest of the third line is left for the caller to
  // skip.
  void standard(QoTODEstimate& est, long& id) {
    in.integer(id);
    in.real(est.value1);
    in.skipLine();
    in.real(est.value2);
    in.real(est.value3);
    in.skipLine();
    in.real(est.finalValue);
    in.real(est.value5);
    in.real(est.finalSigma);
  }
  void add(QoTODEstimate* est) { Append(sc->estimates, QoScODEstimateFree, est); }

  void station() {
    const std::string comp = in.word();
    auto* est = new QoTODEstimate;
    long id = 0;
    standard(*est, id);
    auto* sta = ById<QoTODStaEntry>(sc->runStations, int32_t(id));
    // An id that is not a station of this run drops the record, and error 313 ends the whole read.
    if (!sta) {
      delete est;
      error = 313;
      return;
    }
    est->trackingId = int32_t(id);
    est->objectName = InstanceName(sta->path);
    est->globalIter = globalIter;
    // Only prefixes are compared, so trailing characters do not matter. An unlisted component is
    // still appended, without a parameter name and without touching the station's results.
    int k = comp.rfind("LAT", 0) == 0    ? 0
            : comp.rfind("LON", 0) == 0  ? 1
            : comp.rfind("HGHT", 0) == 0 ? 2
                                         : -1;
    if (k >= 0) {
      static const char* kNames[3] = {"Latitude", "Longitude", "Height"};
      est->paramName = kNames[k];
      sta->hasResults = 1;
      sta->lla[k] = est->finalValue;
      sta->sigmas[k] = est->finalSigma;
    }
    add(est);
  }
  void gm() {
    auto* est = new QoTODEstimate;
    long id = 0;
    // Read even when the estimate is not wanted, so that the cursor ends on the block's last line
    // either way.
    standard(*est, id);
    if (sc->estimateGM) {
      est->paramName = "Grav Parameter";
      est->trackingId = int32_t(id);
      est->globalIter = globalIter;
      est->aprioriSigma = sc->gmSigma;
      add(est);
    } else {
      delete est;
    }
    // With an a priori sigma of zero the flag goes off after this block, so later GM blocks are
    // read but not kept.
    if (sc->gmSigma == 0.0) sc->estimateGM = 0;
  }
  // The row's word packs its fields by position: kind at 2, measurement code at 3 and 4, pass at 5
  // to 8, station id from 10. For 0B2510003 the kind is 200, the code 51 and the pass 3; the word
  // is too short for an id, so that comes from the next line.
  void bias(const std::string& w) {
    long sid = w.size() > 10 ? std::atol(w.substr(10, 8).c_str()) : 0;
    auto* est = new QoTODEstimate;
    est->biasKind =
        w.size() > 2 && std::isdigit(static_cast<unsigned char>(w[2])) ? (w[2] - '0') * 100 : 0;
    est->measCode = w.size() > 4 ? std::atoi(w.substr(3, 2).c_str()) : 0;
    est->pass = w.size() > 8 ? std::atoi(w.substr(5, 4).c_str()) : 0;
    if (sid != 0 && !ById<QoTODStaEntry>(sc->runStations, int32_t(sid))) {
      delete est;
      error = 313;
      return;
    }
    // Taking the whole line puts the cursor at the start of the next one, which the fixed columns
    // below rely on.
    const std::vector<std::string> first = Tokens(in.restOfLine(1024));
    if (first.size() >= 2)
      est->leadingInt = std::atoi(first[0].c_str()), est->value1 = std::atof(first[1].c_str());
    else if (first.size() == 1)
      est->value1 = std::atof(first[0].c_str());
    if (sid == 0) {
      const std::string l = in.restOfLine(1024);
      sid = IntWindow(l, 10, 8);
      est->value2 = Window(l, 27, 23);
      est->value3 = Window(l, 50, 20);
    } else {
      in.real(est->value2);
      in.real(est->value3);
      in.skipLine();
    }
    // Both branches above leave the cursor at the start of the third line.
    in.real(est->finalValue);
    in.real(est->value5);
    in.real(est->finalSigma);
    // Looked up again because the id may have come from the second line, after the first check.
    auto* sta = ById<QoTODStaEntry>(sc->runStations, int32_t(sid));
    if (!sta) {
      delete est;
      error = 313;
      return;
    }
    est->paramName = "Meas Bias";
    est->objectName = InstanceName(sta->path);
    est->trackingId = int32_t(sid);
    est->arcIter = arcIter, est->globalIter = globalIter, est->arcSatId = arcSat;
    add(est);
  }
  // Entered just after the word 1ARC. The heading names either an inner iteration, with arc and
  // global numbers, or an update, for which arcIter becomes 0. Any other heading drops the line,
  // though arcSat has already changed.
  void arc() {
    long id = 0;
    in.integer(id);
    arcSat = int32_t(id);
    if (in.word() != "PARAMETER") return in.skipLine();
    std::string w[5];
    for (auto& x : w) x = in.word();
    if (w[2] == "INNER" && w[4] == "ITERATION") {
      long a = 0, g = 0;
      in.integer(a);
      in.word(), in.word(), in.word();
      in.integer(g);
      arcIter = int32_t(a), globalIter = int32_t(g);
    } else if (w[2] == "UPDATE" && w[3] == "DUE") {
      long g = 0;
      arcIter = 0;
      in.word(), in.word(), in.word();
      in.integer(g);
      globalIter = int32_t(g);
    } else {
      return in.skipLine();
    }
    in.skipLine();
    static const char* kState[6] = {"0XPOS", "0YPOS", "0ZPOS", "0XVEL", "0YVEL", "0ZVEL"};
    static const char* kNames[8] = {"X Position", "Y Position", "Z Position", "X Velocity",
                                    "Y Velocity", "Z Velocity", "CD",         "CR"};
    while (!error && !in.end()) {
      const std::string x = in.word();
      int k = -1;
      for (int i = 0; i < 6; ++i)
        if (x.compare(0, 5, kState[i]) == 0) k = i;
      if (x.compare(0, 3, "0CD") == 0) k = 6;
      if (x.compare(0, 3, "0CR") == 0) k = 7;
      if (k >= 0) {
        auto* est = new QoTODEstimate;
        long sid = 0;
        standard(*est, sid);
        in.skipLine();
        auto* veh = ById<QoTODVehEntry>(sc->runVehicles, int32_t(sid));
        if (!veh) {
          delete est;
          error = 310;
          return;
        }
        veh->hasResults = 1;
        // Positions and velocities fill slots 0 to 5 with values only. CD and CR take a pair each,
        // value then sigma: CR, with k = 7, fills slots 8 and 9.
        if (k < 6)
          veh->estimate[k] = est->finalValue;
        else
          veh->estimate[k == 6 ? 6 : 8] = est->finalValue,
                                     veh->estimate[k == 6 ? 7 : 9] = est->finalSigma;
        est->paramName = kNames[k];
        est->objectName = InstanceName(veh->path);
        est->trackingId = int32_t(sid);
        est->arcIter = arcIter, est->globalIter = globalIter, est->arcSatId = arcSat;
        add(est);
      } else if (x.rfind("1ARC", 0) == 0) {
        // A repeated arc heading does not end the block, so this test must stand before the one
        // for words starting with 1. The iteration numbers stay as they were.
        in.skipLine();
      } else if ((!x.empty() && x[0] == '1') || x == "0Normal") {
        // a new page, or the normal end, ends the block
        in.unread(x);
        return;
      } else if (x.size() > 1 && x[0] == '0' && x[1] == 'B') {
        bias(x);
        if (!error) in.skipLine();
      } else {
        in.skipLine();
      }
    }
  }
  // The sixth word after 1PARAMETER is the global iteration. Repeated 1PARAMETER headings are
  // passed over, while 1ARC hands the rest to arc(), which returns straight to top().
  void parameters() {
    for (int i = 0; i < 5; ++i) in.word();
    long g = 0;
    in.integer(g);
    globalIter = int32_t(g);
    in.skipLine();
    while (!error && !in.end()) {
      const std::string w = in.word();
      if (w.rfind("0STA", 0) == 0)
        station();
      else if (w == "0GM")
        gm();
      else if (w == "1PARAMETER") {
      } else if (w == "1ARC")
        return arc();
      else if ((!w.empty() && w[0] == '1') || w == "0Normal")
        return in.unread(w);
      if (!error) in.skipLine();
    }
  }
  // Gives 0.0 without a known station or a usable answer, so that only negative elevations then
  // count as too low.
  double MinElev(int32_t station) {
    auto* sta = ById<QoTODStaEntry>(sc->runStations, station);
    if (!sta || !sta->path) return 0.0;
    QoErr e = 0;
    std::string p = sta->path;
    while (!p.empty() && p.back() == '/') p.pop_back();
    const auto* v =
        reinterpret_cast<const double*>(ExecFirst(p.c_str(), QO_LOCAL, "MinElevAng", 0, e));
    return e || !v ? 0.0 : *v;
  }
  // Each STA-SAT heading supplies the scale factors of its measurement type, and rows go to the
  // block chosen last. A lone 1 ends the page through section(), which may enter this method anew
  // with fresh locals; Block() then finds an existing block again by its key.
  void observations() {
    QoTODResidBlock* cur = nullptr;
    std::string lastName;
    bool hasName = false;
    double obsF = 1, resF = 1;
    while (!in.end()) {
      const std::string w = in.word();
      if (w == "STA-SAT") {
        const std::string l = in.restOfLine(1024);
        const std::string name = l.size() > 27 ? l.substr(27, 10) : "";
        int32_t code = 100;
        QoODResidualTypeByName(name.c_str(), &code, &obsF, &resF);
        if (!hasName || name != lastName) {
          QoTODResidBlock key;
          key.measCode = code, key.arcIter = arcIter, key.globalIter = globalIter,
          key.arcSatId = arcSat;
          key.stas[0] = int32_t(IntWindow(l, 41, 9)), key.sats[0] = int32_t(IntWindow(l, 53, 10));
          key.stas[1] = int32_t(IntWindow(l, 67, 9)), key.sats[1] = int32_t(IntWindow(l, 79, 10));
          key.stas[2] = int32_t(IntWindow(l, 93, 9)), key.sats[2] = int32_t(IntWindow(l, 105, 10));
          cur = Block(key);
          lastName = name;
          hasName = true;
        }
      } else if (w == "YYMMDD" || w == "DATE") {
        in.skipLine();
      } else if (w == "1") {
        return section();
      } else {
        char* e = nullptr;
        const long date = std::strtol(w.c_str(), &e, 10);
        long hhmm = 0;
        double secs = 0;
        // A row counts only if it opens with a whole-number date, an hhmm number and seconds, and
        // a heading has already chosen a block.
        if (*e || !in.integer(hhmm) || !in.real(secs) || !cur) {
          in.skipLine();
          continue;
        }
        const std::string r = in.restOfLine(1024);
        QoTODResidObs p;
        // These columns count from just after the seconds word, not from the start of the line.
        const double obs = Window(r, 0, 20), res = Window(r, 20, 15);
        // kNone has to pass through unscaled, because later tests compare with it exactly.
        p.observed = obs == kNone ? kNone : obs * obsF;
        p.residual = res == kNone ? kNone : res * resF;
        p.ratio = Window(r, 35, 12);
        p.edited = r.size() > 47 && r[47] == '*';
        const double el = Window(r, 48, 14);
        p.elevation = el == kNone ? kNone : el * kDeg;
        const size_t at[3] = {62, 73, 84};
        for (int i = 0; i < 3; ++i) {
          const double a = Window(r, at[i], 14);
          p.angles[i] = a == kNone ? kNone : a * kDeg;
        }
        // The minimum is looked up only for edited points with an elevation, at the block's first
        // station.
        if (p.edited && p.elevation != kNone && p.elevation < MinElev(cur->stas[0])) p.belowMin = 1;
        // The date splits as yymmdd: 240315 gives day 15, month 3, year 24. A time of 1745 gives
        // hour 17 and minute 45.
        const QoTODCardDate d =
            QoODMakeCardDate(int32_t(date % 100), int32_t(date / 100 % 100), int32_t(date / 10000),
                             int32_t(hhmm / 100), int32_t(hhmm % 100), secs);
        char text[40];
        QoODFormatCardDate(d, text);
        QoODUtcgToEpSec(text, p.time);
        // Keeps the points in time order, with equal times in order of arrival: a new 20 among 10,
        // 20, 30 lands just before 30.
        auto pos = std::upper_bound(cur->points.begin(), cur->points.end(), p.time,
                                    [](double t, const QoTODResidObs& q) { return t < q.time; });
        cur->points.insert(pos, p);
      }
    }
    // Reached only when the text runs out; leaving through section() skips it, so top() can go on
    // after a page.
    done = true;
  }
  // Returns the block with the same ten-field key, or inserts a new one before the first greater
  // key. That keeps the list sorted, so the search can stop there. The list owns the block, and
  // callers only borrow the pointer.
  QoTODResidBlock* Block(const QoTODResidBlock& k) {
    auto key = [](const QoTODResidBlock& r) {
      return std::make_tuple(r.arcSatId, r.arcIter, r.globalIter, r.measCode, r.sats[0], r.sats[1],
                             r.sats[2], r.stas[0], r.stas[1], r.stas[2]);
    };
    QoErr e = 0;
    const int32_t n = sc->residuals ? QoUtListNumEntries(sc->residuals, e) : 0;
    int32_t at = n + 1;
    for (int32_t i = 1; i <= n; ++i) {
      auto* r = Entry<QoTODResidBlock>(sc->residuals, i);
      if (key(*r) == key(k)) return r;
      if (key(k) < key(*r)) {
        at = i;
        break;
      }
    }
    auto* r = new QoTODResidBlock(k);
    if (!sc->residuals) sc->residuals = QoUtListCreate(QoScODResidualFree, QoUtListCmpPtr, 1, e);
    QoUtListInsertEntry(r, at, sc->residuals, e);
    return r;
  }
  // Reads one residual summary, global (kind 0) or for an arc (kind 1), down to its line of
  // weighted observations, then appends one QoTODConvIter. Rows per measurement type become
  // QoTODResidSumm records on the way.
  void summary() {
    std::string w[4];
    for (auto& x : w) x = in.word();
    int32_t kind = 0;
    if (w[0] == "GLOBAL") {
      kind = 0;
      globalIter = std::atoi(w[2].c_str());
    } else if (w[0] == "ARC") {
      kind = 1;
      arcSat = std::atoi(w[1].c_str());
      long a = 0, g = 0;
      in.integer(a);
      in.word(), in.word(), in.word();
      in.integer(g);
      arcIter = int32_t(a), globalIter = int32_t(g);
    }
    in.skipLine();
    int32_t total = 0, weighted = 0;
    while (!in.end()) {
      const std::string line = in.restOfLine(132);
      const std::vector<std::string> t = Tokens(line);
      if (t.size() < 2) continue;
      if (t[0] == "0" && t[1] == "TOTAL") {
        // Too few fields end the whole read through done, yet the code after the loop still
        // records this iteration with what has been found.
        if (t.size() < 7) {
          done = true;
          break;
        }
        total = std::atoi(t[6].c_str());
        if (kind == 1) {
          if (t[2] == "NUMBER" && t[3] == "OF" && t[4] == "OBSERVATIONS" && t[5] == "=") {
            if (t.size() < 11) {
              done = true;
              break;
            }
            sc->prevMeasure2 = sc->measure2;
            sc->measure2 = std::atof(t[10].c_str());
          }
        } else {
          sc->prevMeasure2 = sc->measure2;
        }
      } else if (t[0] == "NUMBER" && t[1] == "OF") {
        if (t.size() < 10 || !(t[2] == "WEIGHTED" && t[3] == "OBSERVATIONS" && t[4] == "=")) {
          done = true;
          break;
        }
        weighted = std::atoi(t[5].c_str());
        // The old value has to move to prevWrms before the new one overwrites it.
        sc->prevWrms = sc->wrms;
        sc->wrms = std::atof(t[9].c_str());
        break;
      } else if (t[0] == "0" && t[1] != "NUMBER") {
        auto* s = new QoTODResidSumm;
        s->arcSatId = arcSat, s->arcIter = arcIter, s->globalIter = globalIter, s->kind = kind;
        // Drops the leading 0. If fewer than seven fields remain, the numbers are not filled in,
        // but the record is still added.
        const std::vector<std::string> v(t.begin() + 1, t.end());
        if (v.size() >= 7) {
          s->v2 = std::atoi(v[1].c_str());
          s->v3 = std::atof(v[2].c_str()), s->v4 = std::atof(v[3].c_str());
          s->v5 = std::atoi(v[4].c_str());
          s->v6 = std::atof(v[5].c_str()), s->v7 = std::atof(v[6].c_str());
        }
        // Taken by column, 96 to 103, from the raw line; a line too short for it gives an empty
        // name.
        const std::string name = line.size() > 96 ? line.substr(96, 8) : "";
        double f1, f2;
        QoODResidualTypeByName(name.c_str(), &s->measCode, &f1, &f2);
        Append(sc->residualSumms, QoScODResidualSummFree, s);
      }
    }
    sc->globalIter = globalIter;
    sc->arcIter = arcIter;
    auto* it = new QoTODConvIter;
    QoErr e = 0;
    // The list is emptied before each read, so this is the printout's first summary. It has no
    // predecessor, and arcIRMS fills in for both previous values.
    const bool first = !sc->iterations || QoUtListNumEntries(sc->iterations, e) == 0;
    it->wrms = sc->wrms;
    it->prevWrms = first ? sc->arcIRMS : sc->prevWrms;
    it->measure2 = sc->measure2;
    it->prevMeasure2 = first ? sc->arcIRMS : sc->prevMeasure2;
    it->kind = kind, it->globalIter = globalIter, it->arcIter = arcIter, it->arcSatId = arcSat;
    it->totalObs = total, it->weightedObs = weighted;
    Append(sc->iterations, QoScODIterationFree, it);
  }
  // Entered after a lone 1. A heading that is neither of these two leaves the cursor after its
  // second word, and top() goes on from there.
  void section() {
    const std::string a = in.word(), b = in.word();
    if (a == "OBSERVATION" && b == "RESIDUALS") {
      long v = 0;
      in.word(), in.word(), in.integer(v), arcSat = int32_t(v);
      in.word(), in.word(), in.word(), in.integer(v), arcIter = int32_t(v);
      in.word(), in.word(), in.word(), in.integer(v), globalIter = int32_t(v);
      in.skipLine();
      observations();
    } else if (a == "RESIDUAL" && b == "SUMMARY") {
      const std::string c = in.word(), d = in.word();
      in.word(), in.word();
      if (c == "BY" && d == "MEASUREMENT")
        summary();
      else
        in.skipLine();
    }
  }
  void top() {
    while (!error && !done && !in.end()) {
      const std::string w = in.word();
      if (w == "FAILED" || w == "CONVERGENCE") {
        converged = w == "CONVERGENCE";
        QoErr e = 0;
        const int32_t n = sc->iterations ? QoUtListNumEntries(sc->iterations, e) : 0;
        // The verdict goes to the last iteration recorded so far, so it must follow that
        // iteration's summary in the text. Only an arc summary is marked as ended.
        if (n > 0) {
          auto* it = Entry<QoTODConvIter>(sc->iterations, n);
          if (it->kind == 1) it->ended = 1;
          it->converged = converged;
        }
      } else if (w == "WARNING:") {
        // what the engine says it left out of the run (parameters it holds, data it skips)
        const std::string line = in.restOfLine();
        const size_t from = line.find_first_not_of(' ');
        QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__, "KELM run: %s",
                    from == std::string::npos ? "" : line.c_str() + from);
      } else if (w == "0Normal") {
        // Does not stop the loop; text after the normal end is still read.
        normal = 1;
      } else if (w == "1ARC") {
        arc();
      } else if (w == "1PARAMETER") {
        parameters();
      } else if (w == "1") {
        section();
      } else {
        // Drops the rest of the line, so a keyword further along it is not seen.
        in.skipLine();
      }
    }
  }
};

}  // namespace

void QoScODEstimateFree(void* e, QoErr& err) { err = 0, delete static_cast<QoTODEstimate*>(e); }
void QoScODIterationFree(void* e, QoErr& err) { err = 0, delete static_cast<QoTODConvIter*>(e); }
void QoScODResidualSummFree(void* e, QoErr& err) {
  err = 0, delete static_cast<QoTODResidSumm*>(e);
}
void QoScODResidualFree(void* e, QoErr& err) { err = 0, delete static_cast<QoTODResidBlock*>(e); }

void KELMXPReadPrintout(const std::string& text, QoTODScenario* sc, int32_t* normal,
                        int32_t* error) {
  if (normal) *normal = 0;
  if (error) *error = 0;
  if (!sc) {
    if (error) *error = QO_OD_NULL_RECORD;
    return;
  }
  QoErr e = 0;
  for (QoTList** l : {&sc->estimates, &sc->iterations, &sc->residualSumms, &sc->residuals})
    if (*l) QoUtListDelete(*l, e), *l = nullptr;
  Text in(text);
  Parser p{in, sc};
  // Results that come before any heading with iteration numbers are stamped with the scenario's
  // current ones.
  p.globalIter = sc->globalIter;
  p.arcIter = sc->arcIter;
  p.top();
  // the iteration the printout's results belong to, apart from the passes' count
  sc->lastArcIter = p.arcIter;
  sc->lastGlobalIter = p.globalIter;
  // QoODPerformOD tests this flag to decide whether another pass is needed.
  sc->converged = p.converged;
  if (normal) *normal = p.normal;
  if (error) *error = p.error;
}
