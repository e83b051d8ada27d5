/*
 * Carries out remote KELM commands on the records of vehicles, facilities and the scenario. The
 * entry function of an object class upper-cases the command, takes the sub-command word and finds
 * its handler in a table. The handler reads the remaining words through Args and queues its
 * changes as closures in a Plan; Plan::finish runs them if nothing failed, otherwise it sets the
 * fail status and the record stays as it was. RUNTDF and PERFORMOD bypass the tables: they call a
 * run handler through the object's path and turn its error record into the status and reply.
 */
#include "addons/od/QoODRmt.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "addons/od/QoFaOD.h"
#include "addons/od/QoODRead.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoVeOD.h"
#include "addons/od/engine/QoODError.h"
#include "addons/od/engine/QoODTypes.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtError.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "remote/QoRmtCmdTable.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kLight = 299792458.0;
constexpr double kRad = 0.017453292519943295;

// The argument words: blanks and line ends separate them, a comma too where numbers are
// read, and double quotes hold texts with blanks.
struct Args {
  std::string s;
  // Index of the next unread character. Callers save it and set it back to return a word they
  // could not use.
  size_t p = 0;
  void skip(bool comma) {
    while (p < s.size() &&
           (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r' || (comma && s[p] == ',')))
      ++p;
  }
  // False at the end of the text. With comma set, "1,2" is two words, otherwise one. Double quotes
  // mean nothing here, so a quoted text with blanks would come out in pieces; quoted() is for
  // those.
  bool word(std::string& w, bool comma = false) {
    skip(comma);
    w.clear();
    while (p < s.size() && s[p] != ' ' && s[p] != '\t' && s[p] != '\n' && s[p] != '\r' &&
           !(comma && s[p] == ','))
      w += s[p++];
    return !w.empty();
  }
  bool more() {
    skip(false);
    return p < s.size();
  }
  // On failure just leading blanks have been passed, so an optional quoted text can be tried and
  // the same place then read as a word. An empty pair of quotes succeeds with an empty text.
  bool quoted(std::string& q) {
    skip(false);
    q.clear();
    if (p >= s.size() || s[p] != '"') return false;
    const size_t end = s.find('"', p + 1);
    if (end == std::string::npos) return false;
    q = s.substr(p + 1, end - p - 1);
    p = end + 1;
    return true;
  }
  // The whole word has to be a finite number: "12x" and "1e999" fail, and p returns to where it
  // was. v may have been overwritten even then.
  bool number(double& v) {
    const size_t keep = p;
    std::string w;
    if (!word(w, true)) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(w.c_str(), &end);
    if (*end || errno || !std::isfinite(v)) {
      p = keep;
      return false;
    }
    return true;
  }
  // Goes through number(), so "12.0" and "1e2" are accepted as 12 and 100. "2.5" fails with its
  // word already consumed.
  bool integer(int32_t& v) {
    double d = 0;
    if (!number(d) || d != std::floor(d) || std::fabs(d) > 2147483647.0) return false;
    v = static_cast<int32_t>(d);
    return true;
  }
};

// What a command does once every word has been checked.
struct Plan {
  QoTRmtMsg* m;
  // Changes in the order they were planned; the closures hold copies of the parsed values and
  // pointers into the record.
  std::vector<std::function<void()>> ops;
  bool failed = false;
  std::string reply;
  // Returns false so that a bool reader can fail in one statement. Without a text, a reply set
  // earlier is kept.
  bool fail(const std::string& text = "") {
    failed = true;
    if (!text.empty()) reply = text;
    return false;
  }
  // Applies the plan, or reports the failure: nothing changed.
  void finish() {
    // The message owns its reply, so the old one is freed first, on success too: a command that
    // worked ends with a null reply.
    if (m->reply) {
      QoErr e = 0;
      QoMMemFree(m->reply, e);
      m->reply = nullptr;
    }
    if (failed) {
      m->status = QO_RMT_FAIL;
      if (!reply.empty()) m->reply = QoODNewText(reply);
      return;
    }
    // The order matters: in "MASS 100 MASS 200" the second value stays, and an operation that
    // copies the record sees what earlier ones wrote.
    for (auto& op : ops) op();
    m->status = QO_RMT_OK;
  }
};

// f has to hold exactly one %s. The result is cut to 511 characters, however long the word is.
std::string Fmt(const char* f, const std::string& w) {
  char b[512];
  std::snprintf(b, sizeof b, f, w.c_str());
  return b;
}

// Converting the value 1 gives the multiplier, for example 1000 from kilometres to metres. If the
// conversion fails the factor is 1 and values pass unchanged.
double Factor(int32_t unit, int32_t base) {
  double one = 1.0, out = 0;
  QoErr e = 0;
  QoUtUnitsConvert(&one, unit, &out, base, e);
  return e ? 1.0 : out;
}
double Dist(const QoTUnitsRec* u) { return u ? Factor(u->distUnit, 3) : 1.0; }
double Time(const QoTUnitsRec* u) { return u ? Factor(u->timeUnit, 40) : 1.0; }
// Without a units record angles are read as degrees, while distances and times are then taken as
// internal values already.
double Angle(const QoTUnitsRec* u) { return u ? Factor(u->angleUnit, 61) : kRad; }

// The converter writes the epoch seconds as text, which strtod turns into a number. The date is
// read in the message's date format, or as UTCG without a units record.
bool DateEpSec(const std::string& text, const QoTUnitsRec* u, double& ep) {
  if (text.empty()) return false;
  char out[QO_UT_TEXT_SIZE] = {0};
  QoErr e = 0;
  QoUtDateConvert(text.c_str(), u ? u->dateUnit : QO_DATE_UTCG, out, QO_DATE_EPSEC, e);
  if (e || !*out) return false;
  char* end = nullptr;
  ep = std::strtod(out, &end);
  return std::isfinite(ep);
}
// Going through epoch seconds gives the stored text one form, whatever date format the message
// uses.
bool DateUtcg(const std::string& text, const QoTUnitsRec* u, std::string& utcg) {
  double ep = 0;
  if (!DateEpSec(text, u, ep)) return false;
  utcg = QoODEpSecToUtcg(ep);
  return !utcg.empty();
}

// On/off words: 1, 0, or -1 for another word.
int OnOff(const std::string& u, bool yesNo) {
  // u has to be upper-cased already. YES and NO count just where yesNo is set: SETODTIMES takes ON
  // but not YES.
  if (u == "ON" || (yesNo && u == "YES")) return 1;
  if (u == "OFF" || (yesNo && u == "NO")) return 0;
  return -1;
}

// The command word, upper-cased in place; the sub-command follows in the arguments.
std::string Command(QoTRmtMsg* m) {
  if (!m->command) return "";
  for (char* c = m->command; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return m->command;
}

// A measurement type by its quoted name, and its value in internal units.
bool TypeValue(const std::string& name, double in, double& out, const QoTUnitsRec* u,
               int32_t* code) {
  // Distance unit first, then time unit; without a units record the same base ids as in Dist and
  // Time stand in.
  const int32_t units[2] = {u ? u->distUnit : 3, u ? u->timeUnit : 40};
  QoErr e = 0;
  QoODMeasurementTypeByName(QoODUpper(name).c_str(), &in, &out, code, units, e);
  // A type counts as found when there is no error and its code is not negative. Callers that need
  // just the code pass 0 as the value and ignore out.
  return !e && *code >= 0;
}

// ---------------------------------------------------------------- satellite

void VeOdTimes(Args& a, Plan& pl, QoTODVehicle* od, const std::string& first) {
  // ON or OFF is followed by two quoted dates, required in both cases, and an optional step.
  const int on = OnOff(first, false);
  if (on < 0) {
    pl.fail(Fmt("Unrecognized Parameter: %s", first));
    return;
  }
  std::string s, t;
  double start = 0, stop = 0;
  if (!a.quoted(s) || !DateEpSec(s, pl.m->units, start)) return void(pl.fail());
  if (!a.quoted(t) || !DateEpSec(t, pl.m->units, stop)) return void(pl.fail());
  if (stop < start) return void(pl.fail());
  double step = 0;
  // Asking for more text first tells a step left out, which keeps the stored one, from a step that
  // is no number, which fails the command.
  const bool hasStep = a.more();
  if (hasStep && !a.number(step)) return void(pl.fail());
  const double tf = Time(pl.m->units);
  pl.ops.push_back([=] {
    od->estOrb = on;
    od->odStart = start;
    od->odStop = stop;
    if (hasStep) od->state.step = step * tf;
  });
}

// OFF needs no dates and leaves the stored ones alone. ON stores its two dates as UTCG text; their
// epoch seconds serve just to check that the stop is not before the start.
void VeOdEphem(Args& a, Plan& pl, QoTODVehicle* od, const std::string& first) {
  const int on = OnOff(first, false);
  if (on < 0) return void(pl.fail(Fmt("Unrecognized Parameter: %s", first)));
  if (on == 0) {
    pl.ops.push_back([=] { od->genEphem = 0; });
    return;
  }
  std::string s, t, us, ut;
  double es = 0, et = 0;
  if (!a.quoted(s) || !DateUtcg(s, pl.m->units, us) || !DateEpSec(s, pl.m->units, es))
    return void(pl.fail());
  if (!a.quoted(t) || !DateUtcg(t, pl.m->units, ut) || !DateEpSec(t, pl.m->units, et))
    return void(pl.fail());
  if (et < es) return void(pl.fail());
  double step = 0;
  const bool hasStep = a.more();
  if (hasStep && !a.number(step)) return void(pl.fail());
  const double tf = Time(pl.m->units);
  pl.ops.push_back([=] {
    od->genEphem = 1;
    QoODSetText(od->state.start, us);
    QoODSetText(od->state.stop, ut);
    if (hasStep) od->state.step = step * tf;
  });
}

// DISTANCE v, TIME v, ON, OFF: the delay items of satellites and facilities.
void DelayItem(Args& a, Plan& pl, const std::string& w, int32_t* flag, double* delay,
               const char* unknown) {
  double v = 0;
  if (w == "DISTANCE" || w == "TIME") {
    if (!a.number(v)) return void(pl.fail("Missing Parameter"));
    // The delay is kept as a distance, a time being multiplied by the speed of light: TIME 0.001
    // in seconds becomes 299792.458 m.
    const double m = w == "DISTANCE" ? v * Dist(pl.m->units) : v * Time(pl.m->units) * kLight;
    pl.ops.push_back([=] {
      *delay = m;
      *flag = 1;
    });
  } else if (OnOff(w, false) >= 0) {
    const int on = OnOff(w, false);
    // ON and OFF switch the flag and keep the stored delay.
    pl.ops.push_back([=] { *flag = on; });
  } else {
    pl.fail(Fmt(unknown, w));
  }
}

// Reads items until the words run out. Those that change the propagator's state set pathChanges,
// which hands the vehicle's path a new KELM state at the end; the estimate flags and sigmas stay
// in od and do not need that.
void VeForceModel(Args& a, Plan& pl, const char* path, QoTODVehicle* od, std::string w) {
  bool pathChanges = false;
  // The closures below capture s by reference, which holds after this function returns because it
  // names od->state and not a local copy.
  QoTODState& s = od->state;
  for (;;) {
    w = QoODUpper(w);
    double v = 0;
    int32_t n = 0;
    auto num = [&](const char* missing) {
      if (a.number(v)) return true;
      pl.fail(missing);
      return false;
    };
    if (w == "AREA") {
      if (!num("")) return;
      const double f = Dist(pl.m->units);
      // An area takes the distance factor twice: 2 in square kilometres becomes 2000000 square
      // metres.
      const double area = v * f * f;
      pl.ops.push_back([=, &s] { s.area = area; });
      pathChanges = true;
    } else if (w == "MASS") {
      if (!num("Missing Parameter")) return;
      // The mass is kept in two places, the state and the vehicle's mass properties, which have to
      // agree; a vehicle without such properties just gets the first.
      pl.ops.push_back([=, &s] {
        s.mass = v;
        if (od->vehicle && od->vehicle->massProps) od->vehicle->massProps->mass = v;
      });
      pathChanges = true;
    } else if (w == "DRAGCOEFF" || w == "SRPCOEFF") {
      if (!num("Missing Parameter")) return;
      // The first letter tells the two words apart. Giving a coefficient also switches its force
      // on, so switching it off in the same command has to come after: "DRAGCOEFF 2.2 USEDRAG
      // OFF".
      const bool drag = w[0] == 'D';
      pl.ops.push_back([=, &s] { (drag ? s.cd : s.cr) = v, (drag ? s.useDrag : s.useSRP) = 1; });
      pathChanges = true;
    } else if (w == "USEDRAG" || w == "USESRP") {
      const bool drag = w[3] == 'D';
      // The on/off word may be left out: "USEDRAG MASS 500" switches drag on, returns to before
      // MASS and reads it as the next item.
      const size_t keep = a.p;
      std::string x;
      int on = 1;
      if (a.word(x)) {
        on = OnOff(QoODUpper(x), true);
        if (on < 0) {
          // not an on/off word: the next item, the flag on
          a.p = keep;
          on = 1;
        }
      }
      pl.ops.push_back([=, &s] { (drag ? s.useDrag : s.useSRP) = on; });
      pathChanges = true;
    } else if (w == "MAXDEGREE") {
      if (!a.integer(n)) return void(pl.fail("Missing Parameter"));
      pl.ops.push_back([=, &s] { s.maxDegree = n; });
      pathChanges = true;
    } else if (w == "ESTIMATEDRAG" || w == "ESTIMATESRP") {
      std::string x;
      // Unlike for USEDRAG and USESRP, the on/off word is required here, so running out of words
      // is a failure too.
      const int on = a.word(x) ? OnOff(QoODUpper(x), true) : -1;
      if (on < 0) return void(pl.fail("Missing/Unrecognized Parameter"));
      const bool drag = w[8] == 'D';
      pl.ops.push_back([=] { (drag ? od->estDrag : od->estSRP) = on; });
    } else if (w == "DRAGSIGMA" || w == "SRPSIGMA") {
      if (!num("Missing Parameter")) return;
      const bool drag = w[0] == 'D';
      pl.ops.push_back([=] { (drag ? od->dragSigma : od->srpSigma) = v; });
    } else {
      return void(pl.fail(Fmt("Unrecognized Parameter: %s", w)));
    }
    if (!a.word(w)) break;
  }
  if (!pathChanges) return;
  // The checks look at the record as it is now, before the queued changes. Failing here drops the
  // values read above as well.
  if (!s.start || !s.stop || !s.epoch || !s.displaySys.name || !od->vehicle)
    return void(pl.fail("KELM is not the propagator"));
  // Queued after the field changes, with the copy made inside the closure: duplicating the state
  // any earlier would hand the path the old values.
  pl.ops.push_back([=] {
    QoErr e = 0;
    QoVePathSetProp(&od->vehicle->path, 2, "KELM", QoVeODStateDup(&od->state), 1, e);
  });
  (void)path;
}

// first comes upper-cased from the caller; later words are upper-cased at the end of the loop.
void VeCovariance(Args& a, Plan& pl, QoTODVehicle* od, const std::string& first) {
  std::string w = first;
  for (;;) {
    if (w == "UPDATECOV") {
      const size_t keep = a.p;
      std::string x;
      if (a.word(x)) {
        const int on = OnOff(QoODUpper(x), false);
        if (on < 0) return void(pl.fail("Missing/Unrecognized Parameter"));
        pl.ops.push_back([=] { od->updateCov = on; });
      } else {
        a.p = keep;
      }
    } else if (w == "SET") {
      const double D = Dist(pl.m->units), T = Time(pl.m->units);
      // The 21 values are the upper triangle of a 6 by 6 matrix, row by row: k = 5 is element
      // (0,5) and k = 6 is (1,1).
      double c[21];
      for (int k = 0, i = 0; i < 6; ++i)
        for (int j = i; j < 6; ++j, ++k) {
          double v = 0;
          if (!a.number(v)) return void(pl.fail("Missing Parameter"));
          // Rows and columns 3 to 5 belong to velocity, and each of them divides by the time
          // factor once. With D = 1000 and T = 60, element (0,3) is scaled by 1e6 / 60 and (3,3)
          // by 1e6 / 3600.
          const int vel = (i >= 3) + (j >= 3);
          c[k] = v * D * D / std::pow(T, vel);
        }
      std::vector<double> cv(c, c + 21);
      pl.ops.push_back([=] { std::copy(cv.begin(), cv.end(), od->cov); });
    } else if (w == "SETTODEFAULT") {
      pl.ops.push_back([=] {
        for (int k = 0; k < 21; ++k) od->cov[k] = 0;
        // These are the places of the diagonal: the rows of the triangle have 6, 5, 4, 3, 2 and 1
        // values, so they start at 0, 6, 11, 15, 18 and 20.
        for (int k : {0, 6, 11, 15, 18, 20}) od->cov[k] = 1.0e14;
      });
    } else {
      return void(pl.fail(Fmt("Unrecognized Parameter: %s", w)));
    }
    if (!a.word(w)) break;
    w = QoODUpper(w);
  }
}

// One KELM command of an object: its sub-word's handler reads the rest of the words and
// plans the changes, which are made only when every word was read.
template <class Od>
struct KelmCall {
  // Null in a facility's calls.
  const char* path;
  QoTRmtMsg* m;
  Od* od;
  // Args and Plan live in the entry function, so a closure must not keep a reference to them or to
  // this struct.
  Args& a;
  Plan& pl;
  std::string first;  // the first word after the sub-word, as given and upper-cased
  // Empty in the scenario's calls, where FirstWord fills first but not this.
  std::string uf;
};
template <class Od>
using KelmFn = void (*)(KelmCall<Od>& k);

using VeKelm = KelmCall<QoTODVehicle>;

void VeTrackingId(VeKelm& k) {
  const int32_t id = std::atoi(k.first.c_str());
  QoTODVehicle* od = k.od;
  k.pl.ops.push_back([=] { od->trackingId = id; });
}

void VeTransDelay(VeKelm& k) {
  // Several items may follow one another, with commas between them too. The first failure ends the
  // loop, so the reply is about the item that caused it.
  std::string w = k.uf;
  do {
    DelayItem(k.a, k.pl, QoODUpper(w), &k.od->useDelay, &k.od->delay, "Unrecognized parameter: %s");
  } while (!k.pl.failed && k.a.word(w, true));
}

// The KELM words of a vehicle.
const QoTRmtCmdRow<KelmFn<QoTODVehicle>> kVeKelmSubWords[] = {
    {"SETTRKID", VeTrackingId},
    {"SETODTIMES", [](VeKelm& k) { VeOdTimes(k.a, k.pl, k.od, k.uf); }},
    {"SETTRANSDELAY", VeTransDelay},
    {"SETFORCEMODEL", [](VeKelm& k) { VeForceModel(k.a, k.pl, k.path, k.od, k.first); }},
    {"SETODEPHEM", [](VeKelm& k) { VeOdEphem(k.a, k.pl, k.od, k.uf); }},
    {"SETCOVARIANCE", [](VeKelm& k) { VeCovariance(k.a, k.pl, k.od, k.uf); }},
};

}  // namespace

// Returns data on every path and reports the outcome in the message's status. Another command than
// KELM leaves status and reply untouched.
QoWord QoVeODRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!m) return data;
  if (!m->command) {
    m->status = QO_RMT_FAIL;
    return data;
  }
  if (Command(m) != "KELM") return data;
  auto* od = reinterpret_cast<QoTODVehicle*>(data);
  Plan pl{m, {}, false, ""};
  Args a{m->args ? m->args : ""};
  std::string sub, first;
  // Requiring a word after the sub-command here lets the vehicle handlers use k.first without
  // testing it.
  if (!od || !a.word(sub) || !a.word(first)) {
    pl.fail();
    pl.finish();
    return data;
  }
  sub = QoODUpper(sub);
  if (const auto* row = QoRmtFindCmd(kVeKelmSubWords, sub.c_str())) {
    VeKelm k{path, m, od, a, pl, first, QoODUpper(first)};
    row->fn(k);
  } else {
    pl.fail("Missing Parameter");
  }
  pl.finish();
  return data;
}

// ---------------------------------------------------------------- facility

namespace {

// Copies the entries, whose list numbers start at 1, so that items can be added and deleted
// without touching the record. A missing list gives an empty vector.
std::vector<QoTODBias> BiasList(const QoTODFacility* od) {
  std::vector<QoTODBias> v;
  QoErr e = 0;
  for (int32_t i = 1; od->biases && i <= QoUtListNumEntries(od->biases, e); ++i)
    v.push_back(*static_cast<QoTODBias*>(QoUtListGetNthEntry(i, od->biases, e)));
  return v;
}

// Replaces the whole content. The list is created on first use, and clearing it loses nothing
// because v holds copies. An entry that cannot be allocated is left out.
void SetBiasList(QoTODFacility* od, const std::vector<QoTODBias>& v) {
  QoErr e = 0;
  if (!od->biases) od->biases = QoUtListCreate(QoFaODBiasFree, QoFaODBiasCompare, 4, e);
  if (!od->biases) return;
  QoUtListClear(od->biases, e);
  for (const QoTODBias& b : v) {
    auto* n = QoMMemNew<QoTODBias>(e);
    if (!n) continue;
    *n = b;
    QoUtListAddEntry(n, od->biases, e);
  }
}

// DELETE n over a working list: 0 is the last, beyond the count fails.
template <class T>
bool DeleteNth(Args& a, Plan& pl, std::vector<T>& list) {
  std::string w;
  if (!a.word(w)) return pl.fail();
  char* end = nullptr;
  const long n = std::strtol(w.c_str(), &end, 10);
  // An empty list has to be refused separately: n = 0 would pass the size test and erase in front
  // of the beginning.
  if (*end || n < 0 || static_cast<size_t>(n) > list.size() || list.empty())
    return pl.fail(Fmt("Unrecognized parameter: %s", QoODUpper(w)));
  // n counts from 1: with three entries, 1 erases index 0, while 3 and 0 both erase index 2.
  list.erase(list.begin() + (n == 0 ? static_cast<long>(list.size()) - 1 : n - 1));
  return true;
}

// One bias item into the working list; false when the item ends the command.
bool BiasItem(Args& a, Plan& pl, std::vector<QoTODBias>& list, const std::string& w) {
  if (w == "CLEAR") {
    list.clear();
    return true;
  }
  if (w == "DELETE") return DeleteNth(a, pl, list);
  if (w != "ADD") return pl.fail(Fmt("Unrecognized parameter: %s", w));
  // An ADD reads a kind, a quoted measurement type unless the kind is TIME, an on/off word, the
  // value, the sigma and perhaps two quoted dates.
  QoTODBias b{};
  std::string x;
  if (!a.word(x)) return pl.fail("Missing/Unrecognized Parameter");
  x = QoODUpper(x);
  b.kind = x == "SIMPLE" ? 0 : x == "SCALE" ? 100 : x == "TIME" ? 900 : -1;
  if (b.kind < 0) return pl.fail("Missing/Unrecognized Parameter");
  std::string type;
  if (b.kind != 900) {
    if (!a.quoted(type)) return pl.fail("Unrecognized unit");
    // The value is not read yet: this call checks the type and fills in its code, so an unknown
    // type is reported before the other words are looked at.
    double dummy = 0;
    if (!TypeValue(type, 0, dummy, pl.m->units, &b.measType)) return pl.fail("Unrecognized unit");
  }
  if (!a.word(x)) return false;  // the item ends without a bias
  const int pbp = OnOff(QoODUpper(x), true);
  if (pbp < 0) return pl.fail("Missing/Unrecognized Parameter");
  b.passByPass = pbp;
  double v = 0, s = 0;
  if (!a.number(v) || !a.number(s)) return pl.fail();
  // A time bias has no measurement type, so the time factor applies; the other kinds are converted
  // as values of their type.
  if (b.kind == 900) {
    b.value = v * Time(pl.m->units);
    b.sigma = s * Time(pl.m->units);
  } else {
    int32_t code = 0;
    if (!TypeValue(type, v, b.value, pl.m->units, &code) ||
        !TypeValue(type, s, b.sigma, pl.m->units, &code))
      return pl.fail();
  }
  // The window is optional. If no quote follows, the word belongs to the next item, and b.window
  // stays 0. Once a first date is there, the second is required and must not be earlier.
  const size_t keep = a.p;
  std::string start, stop;
  if (a.quoted(start)) {
    if (!a.quoted(stop) || !DateEpSec(start, pl.m->units, b.start) ||
        !DateEpSec(stop, pl.m->units, b.stop) || b.stop < b.start)
      return pl.fail();
    b.window = 1;
  } else {
    a.p = keep;
  }
  list.push_back(b);
  return true;
}

using FaKelm = KelmCall<QoTODFacility>;

void FaTrackingId(FaKelm& k) {
  QoTODFacility* od = k.od;
  char* end = nullptr;
  const long id = std::strtol(k.first.c_str(), &end, 10);
  // The word has to be used up entirely, so "12x" fails. The operation is still queued then, but
  // finish() does not run it.
  if (*end) k.pl.fail();
  k.pl.ops.push_back([=] { od->trackingId = static_cast<int32_t>(id); });
}

void FaElevationCutoff(FaKelm& k) {
  QoTODFacility* od = k.od;
  char* end = nullptr;
  const double deg = std::strtod(k.first.c_str(), &end);
  if (*end || !std::isfinite(deg)) k.pl.fail();
  // The cutoff is given in degrees whatever the message's units are, and kept in radians: 10
  // becomes about 0.1745.
  k.pl.ops.push_back([=] { od->elCutoff = deg * kRad; });
}

void FaPositionSigma(FaKelm& k) {
  QoTODFacility* od = k.od;
  std::string w = k.uf;
  do {
    w = QoODUpper(w);
    double v = 0;
    if (w == "LATSIGMA" || w == "LONSIGMA" || w == "ALTSIGMA") {
      if (!k.a.number(v)) {
        k.pl.fail("Missing Parameter");
        break;
      }
      // The second letter picks the axis: LAT gives 0, LON 1 and ALT 2. The first two are angles,
      // the last a distance.
      const int axis = w[1] == 'A' ? 0 : w[1] == 'O' ? 1 : 2;
      const double sig = axis == 2 ? v * Dist(k.m->units) : v * Angle(k.m->units);
      k.pl.ops.push_back([=] {
        od->posSigma[axis] = sig;
        // Giving a sigma also switches the estimate on; an OFF later in the same command switches
        // it off again.
        od->estimatePos = 1;
      });
    } else if (OnOff(w, false) >= 0) {
      const int on = OnOff(w, false);
      k.pl.ops.push_back([=] { od->estimatePos = on; });
    } else {
      k.pl.fail(Fmt("Unrecognized Parameter: %s", w));
      break;
    }
  } while (k.a.word(w, true));
}

void FaMeasurementBias(FaKelm& k) {
  QoTODFacility* od = k.od;
  // The items work on one copy, so a DELETE sees the effect of a CLEAR or ADD before it in the
  // same command.
  std::vector<QoTODBias> list = BiasList(od);
  std::string w = k.uf;
  bool go = true;
  do {
    // go can turn false without a failure, when an ADD runs out of words before its on/off word.
    // The loop then ends and the items before it are still stored.
    go = BiasItem(k.a, k.pl, list, QoODUpper(w));
  } while (go && !k.pl.failed && k.a.word(w));
  k.pl.ops.push_back([=] { SetBiasList(od, list); });
}

void FaTransDelay(FaKelm& k) {
  QoTODFacility* od = k.od;
  std::string w = k.uf;
  do {
    DelayItem(k.a, k.pl, QoODUpper(w), &od->useDelay, &od->delay, "Unrecognized parameter: %s");
  } while (!k.pl.failed && k.a.word(w, true));
}

// The KELM words of a facility.
const QoTRmtCmdRow<KelmFn<QoTODFacility>> kFaKelmSubWords[] = {
    {"SETTRKID", FaTrackingId},
    {"SETELEVCUTANGLE", FaElevationCutoff},
    {"SETPOSITIONSIGMA", FaPositionSigma},
    {"SETMEASBIAS", FaMeasurementBias},
    {"SETTRANSDELAY", FaTransDelay},
};

}  // namespace

QoWord QoFaODRemoteMessage(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!m || Command(m) != "KELM") return data;
  auto* od = reinterpret_cast<QoTODFacility*>(data);
  Plan pl{m, {}, false, ""};
  Args a{m->args ? m->args : ""};
  std::string sub, first;
  // The first word ends at a comma too, so "LATSIGMA,5" is read as the name and then its number.
  if (!od || !a.word(sub) || !a.word(first, true)) {
    pl.fail();
    pl.finish();
    return data;
  }
  sub = QoODUpper(sub);
  if (const auto* row = QoRmtFindCmd(kFaKelmSubWords, sub.c_str())) {
    FaKelm k{nullptr, m, od, a, pl, first, QoODUpper(first)};
    row->fn(k);
  } else {
    pl.fail("Missing Parameter");
  }
  pl.finish();
  return data;
}

// ---------------------------------------------------------------- scenario

namespace {

// Working copy of an observation sigma. Its strings own their text, so entries can be copied and
// dropped without the list's memory functions.
struct Sigma {
  int32_t type;
  std::string veh, fac;
  double normal, edit;
};
struct Edit {
  int32_t kind, seq, type;
  std::string veh, fac;  // "" for all
  double start, stop;
};

// A missing vehicle or facility text is read as an empty string.
std::vector<Sigma> Sigmas(const QoTODScenario* sc) {
  std::vector<Sigma> v;
  QoErr e = 0;
  for (int32_t i = 1; sc->sigmas && i <= QoUtListNumEntries(sc->sigmas, e); ++i) {
    auto* s = static_cast<QoTODObsSigma*>(QoUtListGetNthEntry(i, sc->sigmas, e));
    v.push_back({s->measType, s->vehicle ? s->vehicle : "", s->facility ? s->facility : "",
                 s->normalEq, s->dataEdit});
  }
  return v;
}
std::vector<Edit> Edits(const QoTODScenario* sc) {
  std::vector<Edit> v;
  QoErr e = 0;
  for (int32_t i = 1; sc->edits && i <= QoUtListNumEntries(sc->edits, e); ++i) {
    auto* d = static_cast<QoTODTrkEdit*>(QoUtListGetNthEntry(i, sc->edits, e));
    v.push_back({d->kind, d->sequence, d->measType, d->vehicle ? d->vehicle : "",
                 d->facility ? d->facility : "", d->start, d->stop});
  }
  return v;
}
// The old entries can be cleared first because v holds its own copies of their names; the new
// records get newly allocated texts.
void SetSigmas(QoTODScenario* sc, const std::vector<Sigma>& v) {
  QoErr e = 0;
  if (!sc->sigmas) sc->sigmas = QoUtListCreate(QoScODObsSigmaFree, QoUtListCmpPtr, 1, e);
  QoUtListClear(sc->sigmas, e);
  for (const Sigma& s : v) {
    auto* n = QoMMemNew<QoTODObsSigma>(e);
    if (!n) continue;
    n->measType = s.type;
    n->vehicle = QoODNewText(s.veh);
    n->facility = QoODNewText(s.fac);
    n->normalEq = s.normal;
    n->dataEdit = s.edit;
    QoUtListAddEntry(n, sc->sigmas, e);
  }
}
void SetEdits(QoTODScenario* sc, const std::vector<Edit>& v) {
  QoErr e = 0;
  if (!sc->edits) sc->edits = QoUtListCreate(QoScODTrkEditFree, QoUtListCmpPtr, 1, e);
  QoUtListClear(sc->edits, e);
  for (const Edit& d : v) {
    auto* n = QoMMemNew<QoTODTrkEdit>(e);
    if (!n) continue;
    n->kind = d.kind, n->sequence = d.seq, n->measType = d.type;
    // An empty name goes back as null, which Edits() reads as empty again, so an edit for all
    // vehicles or facilities survives the round trip.
    n->vehicle = d.veh.empty() ? nullptr : QoODNewText(d.veh);
    n->facility = d.fac.empty() ? nullptr : QoODNewText(d.fac);
    n->start = d.start, n->stop = d.stop;
    QoUtListAddEntry(n, sc->edits, e);
  }
}

void Database(Args& a, Plan& pl, QoTODScenario* sc, const std::string& w) {
  std::string v;
  // Pointing at the text member lets one branch serve the five path words. The path itself is read
  // as a single word and so cannot hold blanks.
  char** field = w == "FLUXFILE"      ? &sc->fluxFile
                 : w == "JPLFILE"     ? &sc->ephemFile
                 : w == "GRAVITYFILE" ? &sc->geoFile
                 : w == "KELMDIR"     ? &sc->kelmDir
                 : w == "TMPDIR"      ? &sc->scratchDir
                                      : nullptr;
  if (field) {
    if (!a.word(v)) return void(pl.fail());
    // The test is made while the command is being read, so a wrong folder fails it before an
    // earlier item has been applied.
    if (w == "TMPDIR") {
      // the engine's programs run in it: it must be a folder that exists
      struct stat st;
      if (::stat(v.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return void(pl.fail("TMPDIR " + v + " is no folder"));
    }
    pl.ops.push_back([=] { QoODSetText(*field, v); });
  } else if (w == "CLEANUPFLAG" || w == "STATUSMSGS") {
    if (!a.word(v)) return void(pl.fail());
    // ON in upper or lower case sets the flag; another word clears it.
    const int on = QoODUpper(v) == "ON" ? 1 : 0;
    int32_t* flag = w[0] == 'C' ? &sc->cleanup : &sc->messages;
    pl.ops.push_back([=] { *flag = on; });
  } else {
    pl.fail(Fmt("Unrecognized parameter: %s", w));
  }
}

bool SigmaItem(Args& a, Plan& pl, std::vector<Sigma>& list, const std::string& w) {
  if (w == "CLEAR") return list.clear(), true;
  if (w == "DELETE") return DeleteNth(a, pl, list);
  if (w != "ADD") return pl.fail(Fmt("Unrecognized parameter: %s", w));
  std::string type, veh, fac;
  int32_t code = 0;
  double dummy = 0, n = 0, d = 0;
  if (!a.quoted(type)) return pl.fail();
  if (!TypeValue(type, 0, dummy, pl.m->units, &code)) return pl.fail("Unrecognized unit");
  if (!a.word(veh) || !a.word(fac) || !a.number(n) || !a.number(d)) return pl.fail();
  Sigma s{code, veh, fac, 0, 0};
  // Both numbers are converted as values of the measurement type, so the message's distance and
  // time units apply to them.
  if (!TypeValue(type, n, s.normal, pl.m->units, &code) ||
      !TypeValue(type, d, s.edit, pl.m->units, &code))
    return pl.fail();
  list.push_back(s);
  return true;
}

bool EditItem(Args& a, Plan& pl, std::vector<Edit>& list, const std::string& w) {
  if (w == "CLEAR") return list.clear(), true;
  if (w == "DELETE") return DeleteNth(a, pl, list);
  if (w != "ADD") return pl.fail(Fmt("Unrecognized parameter: %s", w));
  std::string type, veh, fac, s, t;
  int32_t code = 0;
  double dummy = 0;
  if (!a.quoted(type)) return pl.fail();
  if (!TypeValue(type, 0, dummy, pl.m->units, &code)) return pl.fail("Unrecognized unit");
  if (code == 18) code = 17;  // elevation edits are kept with azimuth, the pair's code
  if (!a.word(veh) || !a.word(fac)) return pl.fail();
  // ALL, in upper or lower case, becomes the empty name.
  Edit d{1, 0, code, QoODUpper(veh) == "ALL" ? "" : veh, QoODUpper(fac) == "ALL" ? "" : fac, 0, 0};
  // Both dates are required here, unlike the window of a bias. They may be equal, but the stop
  // must not be earlier.
  if (!a.quoted(s) || !a.quoted(t) || !DateEpSec(s, pl.m->units, d.start) ||
      !DateEpSec(t, pl.m->units, d.stop) || d.stop < d.start)
    return pl.fail();
  list.push_back(d);
  return true;
}

void ForceModel(Args& a, Plan& pl, QoTODScenario* sc, const std::string& w) {
  // The position in this table is the index into sc->thirdBody, so the order has to stay as it is:
  // MARS sets element 2.
  static const char* const kBodies[10] = {"SUN",   "MOON",   "MARS",   "VENUS",   "MERCURY",
                                          "PLUTO", "URANUS", "SATURN", "JUPITER", "NEPTUNE"};
  int32_t* flag = w == "ESTIMATEGM" ? &sc->estimateGM : nullptr;
  for (int i = 0; i < 10 && !flag; ++i)
    if (w == kBodies[i]) flag = &sc->thirdBody[i];
  double v = 0;
  int32_t n = 0;
  if (flag) {
    const size_t keep = a.p;
    std::string x;
    if (!a.word(x)) {
      a.p = keep;
      return;
    }
    const int on = OnOff(QoODUpper(x), true);
    if (on < 0) return void(pl.fail(Fmt("Unrecognized parameter: %s", QoODUpper(x))));
    pl.ops.push_back([=] { *flag = on; });
  } else if (w == "GMVALUE" || w == "GMSIGMA") {
    if (!a.number(v)) return void(pl.fail());
    const double d = Dist(pl.m->units), t = Time(pl.m->units);
    // The constant has the dimension distance cubed over time squared: 398600.4418 in kilometres
    // and seconds becomes 3.986004418e14 in metres and seconds.
    const double gm = v * d * d * d / (t * t);
    const bool sigma = w == "GMSIGMA";
    pl.ops.push_back([=] {
      // A sigma switches the estimate of GM on as well; a value alone leaves that flag as it was.
      if (sigma)
        sc->gmSigma = gm, sc->estimateGM = 1;
      else
        sc->gm = gm;
    });
  } else if (w == "MAXDEGREE" || w == "MAXORDER") {
    if (!a.integer(n)) return void(pl.fail());
    int32_t* f = w == "MAXDEGREE" ? &sc->maxDegree : &sc->maxOrder;
    pl.ops.push_back([=] { *f = n; });
  } else {
    pl.fail(Fmt("Unrecognized parameter: %s", w));
  }
}

using ScKelm = KelmCall<QoTODScenario>;

void ScRefDate(ScKelm& k) {
  QoTODScenario* sc = k.od;
  const char* path = k.path;
  std::string d, utcg;
  if (!k.a.quoted(d) || !DateUtcg(d, k.m->units, utcg)) {
    k.pl.fail();
  } else {
    // The text is stored before QoScODSetRefEpoch gets the record, so that call finds the new
    // date. The path pointer is still valid, since finish() runs before the entry function
    // returns.
    k.pl.ops.push_back([=] {
      QoODSetText(sc->refDate, utcg);
      QoErr e = 0;
      QoScODSetRefEpoch(path, reinterpret_cast<QoWord>(sc), 0, e);
    });
  }
}

// The words that name what they set first: false when that word is missing.
bool FirstWord(ScKelm& k) {
  // The scenario's entry function leaves this word to the handlers because SETREFDATE begins with
  // a quoted date, which word() would split at its blanks.
  if (k.a.word(k.first)) return true;
  k.pl.fail();
  return false;
}

void ScDatabase(ScKelm& k) {
  QoTODScenario* sc = k.od;
  if (!FirstWord(k)) return;
  std::string w = k.first;
  do {
    Database(k.a, k.pl, sc, QoODUpper(w));
  } while (!k.pl.failed && k.a.word(w));
}

void ScForceModel(ScKelm& k) {
  QoTODScenario* sc = k.od;
  if (!FirstWord(k)) return;
  std::string w = k.first;
  do {
    ForceModel(k.a, k.pl, sc, QoODUpper(w));
  } while (!k.pl.failed && k.a.word(w));
}

void ScObsSigma(ScKelm& k) {
  QoTODScenario* sc = k.od;
  if (!FirstWord(k)) return;
  std::vector<Sigma> list = Sigmas(sc);
  std::string w = k.first;
  do {
    // The result can be ignored because SigmaItem returns false just after marking the plan as
    // failed, which the loop tests.
    SigmaItem(k.a, k.pl, list, QoODUpper(w));
  } while (!k.pl.failed && k.a.word(w));
  // The list is replaced by a single operation, so a bad item at the end also undoes the additions
  // and deletions before it.
  k.pl.ops.push_back([=] { SetSigmas(sc, list); });
}

void ScTrackEdit(ScKelm& k) {
  QoTODScenario* sc = k.od;
  if (!FirstWord(k)) return;
  std::vector<Edit> list = Edits(sc);
  std::string w = k.first;
  do {
    // Numbers refer to the list as earlier items left it: "DELETE 1 DELETE 1" removes the first
    // two edits.
    EditItem(k.a, k.pl, list, QoODUpper(w));
  } while (!k.pl.failed && k.a.word(w));
  k.pl.ops.push_back([=] { SetEdits(sc, list); });
}

// The KELM words of the scenario (RUNTDF and PERFORMOD are commands of their own too).
const QoTRmtCmdRow<KelmFn<QoTODScenario>> kScKelmSubWords[] = {
    {"SETREFDATE", ScRefDate},   {"SETDATABASE", ScDatabase},     {"SETOBSSIGMA", ScObsSigma},
    {"SETTRKEDIT", ScTrackEdit}, {"SETFORCEMODEL", ScForceModel},
};

}  // namespace

// Accepts three commands. RUNTDF and PERFORMOD serve as their own sub-command, so "RUNTDF" and
// "KELM RUNTDF" take the same branch.
QoWord QoScODRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!m) return data;
  const std::string cmd = Command(m);
  if (cmd != "KELM" && cmd != "RUNTDF" && cmd != "PERFORMOD") return data;
  auto* sc = reinterpret_cast<QoTODScenario*>(data);
  Plan pl{m, {}, false, ""};
  Args a{m->args ? m->args : ""};
  std::string sub = cmd;
  if (!sc || (cmd == "KELM" && !a.word(sub))) {
    pl.fail();
    pl.finish();
    return data;
  }
  sub = QoODUpper(sub);
  if (sub == "RUNTDF" || sub == "PERFORMOD") {
    QoErr e = 0;
    // The run handler gets the message itself as its argument. Without a path nobody can be asked,
    // and the null result is answered like a missing handler.
    QoWord r = path ? ExecFirst(path, QO_LOCAL, sub == "RUNTDF" ? "UiRunTDFIPC" : "UiPerformODIPC",
                                reinterpret_cast<QoWord>(m), e)
                    : 0;
    // the run handlers carry their record's code in the error out-parameter: only a missing
    // handler answers no record
    auto* res = reinterpret_cast<const QoTODError*>(r);
    if (!res) {
      pl.fail(sub == "RUNTDF" ? "RUNTDF: the tracking-data formatting run is not part of this build"
                              : "PERFORMOD: the orbit-determination run is not part of this build");
    } else if (res->code != 0) {
      const std::string t = res->text;
      // Leading line ends are skipped, and min keeps the start within the text when it holds
      // nothing else. "\nError: x\nfile" gives from = 1 and eol = 9, so the reply is "Error: x";
      // an empty text fails without a reply.
      const size_t from = std::min(t.find_first_not_of('\n'), t.size());
      const size_t eol = t.find('\n', from);
      pl.fail(t.substr(from, eol - from));
      // the reply carries the first line; the log gets the rest (the file, the path, what to do)
      if (eol != std::string::npos && t.find_first_not_of('\n', eol) != std::string::npos)
        QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, __FILE__, __LINE__, "%s: %s", sub.c_str(),
                    t.substr(from).c_str());
    }
    // A run that reported code 0 has queued no operations, so finish() just clears the old reply
    // and sets the OK status.
    pl.finish();
    return data;
  }
  if (const auto* row = QoRmtFindCmd(kScKelmSubWords, sub.c_str())) {
    ScKelm k{path, m, sc, a, pl, "", ""};
    row->fn(k);
  } else {
    pl.fail("Missing Parameter");
  }
  pl.finish();
  return data;
}
