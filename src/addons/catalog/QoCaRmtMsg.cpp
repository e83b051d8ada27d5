// The close-approach commands of the ClsApp extension: CLOSEAPPROACH, OLDCLOSEAPPROACH
// (SDBSEARCHLOAD), SETKAZDATABASE, SETFILTERPAD and USEFILTER. A database file, a range or a
// primary object the search cannot take is posted with its reason; other failures answer
// through the command's status, and the run posts its own messages.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "addons/catalog/QoCaCloseApp.h"
#include "addons/catalog/QoGdErrors.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoUtRmtMsg.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

// Upper bound, in characters, on a path after its environment references are expanded. A longer
// one comes back from Expanded as an empty string, which the commands treat as a failure.
constexpr size_t kPathMax = 261;

// The object's data word holds the address of its settings record, so a zero word gives a null
// pointer; the handlers test for that before use.
QoTCaSettings* Rec(QoWord data) { return reinterpret_cast<QoTCaSettings*>(data); }

// Words of the text: each up to a blank or a line end.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> w;
  std::string cur;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
      // Both steps hang on the test, so a run of blanks yields no empty words: "RANGE  5" gives
      // two. There is no quoting, so a path with a blank in it becomes two words.
      if (!cur.empty()) w.push_back(cur), cur.clear();
    } else {
      cur += *p;
    }
  }
  // The last word has no blank after it to push it.
  if (!cur.empty()) w.push_back(cur);
  return w;
}

// A distance in the connection's unit as metres; false when it cannot be read.
bool Metres(const QoTCaSettings* s, const std::string& word, double& out) {
  double v = 0;
  if (!QoDbNumberWord(word, v)) return false;
  QoErr e = 0;
  double m = 0;
  QoUtUnitsConvert(&v, s->units.distUnit, &m, 3, e);
  // A non-finite result is refused here because a NaN would pass a check such as v < 0 in SetPad.
  // The output is written only on success.
  if (e || !std::isfinite(m)) return false;
  out = m;
  return true;
}

bool Readable(const std::string& path) {
  int32_t kind = 0;
  return QoUtFileIsReadable(path.c_str(), &kind) && kind == 1;
}

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // The length test comes first: sizes are unsigned, so the subtraction would wrap round for a
  // string shorter than the suffix.
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Environment references expanded; empty when the result is longer than a path may be.
std::string Expanded(const std::string& word) {
  std::string x = QoUtExpandEnvVars(word.c_str());
  return x.size() > kPathMax ? std::string() : x;
}

// Takes the search span from the vehicle's available ephemeris. The word is cast unchecked, so it
// must be zero or a vehicle's record. A missing, empty or reversed interval gives false and leaves
// both outputs alone.
bool TimePeriod(QoWord primary, double& start, double& stop) {
  auto* veh = reinterpret_cast<QoTVehicle*>(primary);
  const QoTUtInterval* a = veh ? veh->path.ephem.available : nullptr;
  if (!a || !(a->stop > a->start)) return false;
  start = a->start;
  stop = a->stop;
  return true;
}

std::string Upper(std::string s) { return QoDbUpper(std::move(s)); }

// The object is of a vehicle class (its record is a vehicle's).
bool IsVehicle(const char* path) {
  // The commands that resolve a path by name call this before TimePeriod reads the instance data
  // as a vehicle.
  QoErr e = 0;
  const char* cls = QoUtGetClassName(path, e);
  if (e || !cls) return false;
  for (const char* v :
       {"Satellite", "Missile", "Aircraft", "Ship", "GroundVehicle", "LaunchVehicle"})
    if (std::strcmp(cls, v) == 0) return true;
  return false;
}

// A refusal of the close-approach search, by the catalogue's code, with the words refused.
void Refuse(QoErr code, const std::string& subject, const std::string& why) {
  // The file and line posted are those of this helper for every caller, so the text in why has to
  // name the command or the reason by itself.
  QoUtErrorPost(code, __FILE__, __LINE__, subject.empty() ? nullptr : subject.c_str(), why.c_str());
}

// "RANGE r" on the settings of a vehicle, then the run.
bool RangeAndRun(QoTCaSettings* s, const char* text) {
  std::vector<std::string> w = Words(text);
  // The keyword matches in any case, and words after the distance are ignored.
  if (w.size() < 2 || Upper(w[0]) != "RANGE") return false;
  double r = 0;
  // Zero is refused here, whereas the filter pads accept it.
  if (!Metres(s, w[1], r) || !(r > 0)) {
    Refuse(QO_CA_ERR_ARG, "", "CLOSEAPPROACH RANGE '" + w[1] + "' is no distance above 0");
    return false;
  }
  // The span goes to locals first, so range, start and stop change only after all the checks have
  // passed. The caller must already have set the primary.
  double a = 0, b = 0;
  if (!TimePeriod(s->primary, a, b)) {
    QoErr e = 0;
    char* p = QoUtGetInstPath(s->primary, e);
    Refuse(QO_CA_ERR_ARG, p ? p : "", "the vehicle has no ephemeris span to search");
    QoMMemFree(p, e);
    return false;
  }
  s->range = r;
  s->start = a;
  s->stop = b;
  QoErr err = 0;
  QoCaCloseApproach(s, 0, err);
  return err == 0;
}

// Runs the search with the vehicle itself as primary. A failure is told twice: in the message's
// status and in err, which CloseApproachCmd reads to decide whether to build the replies.
QoWord CloseApproachVehicle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTCaSettings* s = Rec(data);
  if (!m || !s) return err = static_cast<QoErr>(-1), 0;
  QoErr e = 0;
  s->primary = QoUtGetInstData(path, e);
  if (!RangeAndRun(s, m->args)) {
    m->status = QO_RMT_FAIL;
    err = static_cast<QoErr>(-1);
  }
  return data;
}

// The scenario has no ephemeris of its own, so the first word must name the vehicle. For
// "Satellite/A RANGE 50" the target is "Satellite/A", and " RANGE 50" goes on to RangeAndRun.
QoWord CloseApproachScenario(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTCaSettings* s = Rec(data);
  if (!m || !s) return err = static_cast<QoErr>(-1), 0;
  const char* p = m->args ? m->args : "";
  while (*p == ' ') ++p;
  const char* end = p;
  while (*end && *end != ' ' && *end != '\n') ++end;
  const std::string target(p, end);
  QoErr e = 0;
  // With no target word the path stays null, so the primary stays zero and the command is refused
  // below.
  char* full = target.empty() ? nullptr : QoUtRmtMsgResolvePath(path, target.c_str(), e);
  QoWord prim = full && IsVehicle(full) ? QoUtGetInstData(full, e) : 0;
  if (!prim) {
    // The refusal reads the resolved path, so the path is freed only afterwards.
    Refuse(QO_CA_ERR_ARG, full ? full : target, "the close-approach search needs a vehicle");
    QoMMemFree(full, e);
    m->status = QO_RMT_FAIL;
    err = static_cast<QoErr>(-1);
    return data;
  }
  QoMMemFree(full, e);
  s->primary = prim;
  if (!RangeAndRun(s, end)) {
    m->status = QO_RMT_FAIL;
    err = static_cast<QoErr>(-1);
  }
  return data;
}

// Turns the accesses left by the run into reply lines, one for each access whose target path and
// report can be made.
void Reply(QoTRmtMsg* m, QoTCaSettings* s) {
  QoErr e = 0;
  if (!m->replies) m->replies = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  // Finding nothing is a success and is answered with a line of text, not with a failed status.
  if (!s->accesses || s->accesses->count == 0) {
    QoUtListAddEntry(QoDbNewText("No Satellites found", e), m->replies, e);
    return;
  }
  char* primary = QoUtGetInstPath(s->primary, e);
  for (int32_t i = 0; primary && i < s->accesses->count; ++i) {
    char* ap = QoUtGetInstPath(reinterpret_cast<QoWord>(s->accesses->entries[i]), e);
    auto* to = ap ? reinterpret_cast<char*>(ExecFirst(ap, QO_LOCAL, "ToPath", 0, e)) : nullptr;
    if (to) {
      // The copy takes one byte more than the length, to keep the terminating null.
      std::vector<char> args(to, to + std::strlen(to) + 1);
      // A separate error code for the line: when no line comes back, that access is skipped and
      // the loop goes on.
      QoErr re = 0;
      if (char* line = QoIvRmtMsgAccessReply(primary, args.data(), 100, &s->units, re))
        QoUtListAddEntry(line, m->replies, e);
    }
    QoMMemFree(to, e);
    QoMMemFree(ap, e);
  }
  QoMMemFree(primary, e);
}

// Positional form: the third word is the vehicle, the fourth the range and the optional fifth a
// database; the first two are counted but not read. The result is told by the status alone, with
// no reply lines.
void OldCloseApproach(const char* path, QoTCaSettings* s, QoTRmtMsg* m) {
  QoErr e = 0;
  // Paired with SetNotBusy at the end. The checks carry ok along instead of returning early, so
  // that call is always reached.
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 1, e);
  std::vector<std::string> w = Words(m->args);
  bool ok = w.size() >= 4;
  double r = 0;
  QoWord prim = 0;
  // Without a fifth word the current database is used; if none is set, the empty string fails the
  // length test below.
  std::string db = s->collisionDb ? s->collisionDb : "";
  // everything is checked before anything changes
  if (ok) ok = Metres(s, w[3], r);
  if (ok) {
    char* full = QoUtRmtMsgResolvePath(path, w[2].c_str(), e);
    prim = full && IsVehicle(full) ? QoUtGetInstData(full, e) : 0;
    if (!prim)
      Refuse(QO_CA_ERR_ARG, full ? full : w[2], "the close-approach search needs a vehicle");
    QoMMemFree(full, e);
    ok = prim != 0;
  }
  if (ok && w.size() >= 5) {
    db = Expanded(w[4]);
    ok = !db.empty();
  }
  // The last two characters are swapped for "gd", so "cat.sd" is looked up as "cat.gd". The length
  // test keeps the subtraction from wrapping.
  if (ok) ok = db.size() >= 2 && Readable(db.substr(0, db.size() - 2) + "gd");
  double a = 0, b = 0;
  if (ok) ok = TimePeriod(prim, a, b);
  if (ok) {
    s->primary = prim;
    s->range = r;
    QoCaSetDatabase(s, db);
    s->start = a;
    s->stop = b;
    QoErr re = 0;
    QoCaCloseApproach(s, 0, re);
    ok = re == 0;
  }
  m->status = ok ? QO_RMT_OK : QO_RMT_FAIL;
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
}

// Accepts a readable .sd file with a .gd beside it, or a .tce file alone; the suffix match is
// case-sensitive. The settings change only when all tests pass.
void SetDatabase(QoTCaSettings* s, QoTRmtMsg* m) {
  std::vector<std::string> w = Words(m->args);
  const std::string db = w.empty() ? std::string() : Expanded(w[0]);
  bool ok = !db.empty() && Readable(db);
  if (!ok && !db.empty()) Refuse(QO_CA_ERR_OPEN, db, "SETKAZDATABASE: no readable file");
  if (ok && EndsWith(db, ".sd")) {
    ok = Readable(db.substr(0, db.size() - 2) + "gd");
    if (!ok) Refuse(QO_GD_ERR, db, "SETKAZDATABASE: the database has no readable .gd companion");
  } else if (ok) {
    ok = EndsWith(db, ".tce");
    if (!ok) Refuse(QO_GD_ERR, db, "SETKAZDATABASE: the database is a .sd or a .tce file");
  }
  if (ok)
    QoCaSetDatabase(s, db);
  else
    m->status = QO_RMT_FAIL;
}

// Three-way answer: 1 on, 0 off, -1 for any other word, which UseFilter turns into a failure.
int32_t Switch(const std::string& word) {
  const std::string u = Upper(word);
  if (u == "ON" || u == "TRUE" || u == "YES") return 1;
  if (u == "OFF" || u == "FALSE" || u == "NO") return 0;
  return -1;
}

void SetPad(QoTCaSettings* s, QoTRmtMsg* m) {
  std::vector<std::string> w = Words(m->args);
  double v = 0;
  // The distance is checked before the filter name. It is read in the connection's unit and kept
  // in metres.
  if (w.size() < 2 || !Metres(s, w[1], v) || v < 0) {
    m->status = QO_RMT_FAIL;
    return;
  }
  const std::string f = Upper(w[0]);
  if (f == "APOGEEPERIGEE")
    s->apoPeriPad = v;
  else if (f == "ORBITPATH")
    s->orbitPathPad = v;
  else if (f == "TIME")
    s->timePad = v;
  else
    m->status = QO_RMT_FAIL;
}

void UseFilter(QoTCaSettings* s, QoTRmtMsg* m) {
  std::vector<std::string> w = Words(m->args);
  // A missing second word counts as an unknown switch, so the filter is left as it was.
  const int32_t on = w.size() >= 2 ? Switch(w[1]) : -1;
  const std::string f = w.empty() ? std::string() : Upper(w[0]);
  if (on < 0)
    m->status = QO_RMT_FAIL;
  else if (f == "APOGEEPERIGEE")
    s->useApoPeri = on;
  else if (f == "ORBITPATH")
    s->useOrbitPath = on;
  else if (f == "TIME")
    s->useTime = on;
  else
    m->status = QO_RMT_FAIL;
}

void CloseApproachCmd(const char* path, QoTCaSettings* s, QoTRmtMsg* m) {
  QoErr ce = 0;
  // Going through the object's method lets one command serve both classes: the vehicle's or the
  // scenario's CloseApproach runs, with the message's address as its argument.
  ExecFirst(path, QO_LOCAL, "CloseApproach", reinterpret_cast<QoWord>(m), ce);
  if (ce)
    m->status = QO_RMT_FAIL;
  else
    Reply(m, s);
}

using CatalogCmdFn = void (*)(const char* path, QoTCaSettings* s, QoTRmtMsg* m);
// The close-approach commands a vehicle or the scenario takes.
const QoTRmtCmdRow<CatalogCmdFn> kCatalogCommands[] = {
    {"CLOSEAPPROACH", CloseApproachCmd},
    {"OLDCLOSEAPPROACH", OldCloseApproach},
    {"SDBSEARCHLOAD", OldCloseApproach},
    {"SETKAZDATABASE", [](const char*, QoTCaSettings* s, QoTRmtMsg* m) { SetDatabase(s, m); }},
    {"SETFILTERPAD", [](const char*, QoTCaSettings* s, QoTRmtMsg* m) { SetPad(s, m); }},
    {"USEFILTER", [](const char*, QoTCaSettings* s, QoTRmtMsg* m) { UseFilter(s, m); }},
};

QoWord RemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTCaSettings* s = Rec(data);
  if (!m || !m->command || !s) return 0;
  // Handlers such as SetPad write the status only on failure, so it must start as OK. The old
  // value is kept for commands that are not in the table.
  const QoTRmtStatus previous = m->status;
  m->status = QO_RMT_OK;
  // Upper-cased in place to match the table's spelling. The cast matters because toupper is
  // undefined for negative char values.
  for (char* c = m->command; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  // Copied before the handler runs, since Metres reads the distance unit from the settings. They
  // stay there for later messages that carry no units.
  if (m->units) {
    s->units.distUnit = m->units->distUnit;
    s->units.timeUnit = m->units->timeUnit;
    s->units.dateUnit = m->units->dateUnit;
    s->units.angleUnit = m->units->angleUnit;
    s->units.massUnit = m->units->massUnit;
  }
  if (const auto* row = QoRmtFindCmd(kCatalogCommands, m->command))
    row->fn(path, s, m);
  else
    m->status = previous;  // not ours: the object's other handlers answer it
  return 0;
}

}  // namespace

// The tables are static, so the returned pointer stays valid. The count must match both tables,
// and the "CloseApproach" name must match the one CloseApproachCmd calls.
const QoTMethod* QoCaRmtMsgMethods(int32_t* count, bool scenario) {
  static const QoTMethod vehicle[] = {{"CloseApproach", CloseApproachVehicle, 0},
                                      {"RemoteMessage", RemoteMessage, 0}};
  static const QoTMethod scen[] = {{"CloseApproach", CloseApproachScenario, 0},
                                   {"RemoteMessage", RemoteMessage, 0}};
  if (count) *count = 2;
  return scenario ? scen : vehicle;
}
