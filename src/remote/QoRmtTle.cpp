/*
 * Loads satellites from an element-set file named in a command. The command text is parsed into a
 * Command, the scenario's SDBTLESearch finds the matching sets, and these then go to one named
 * vehicle, to the scenario's plain load, or through QoGdLoadTleVehicles when options were given.
 * g_held is shared by these steps: the handler sets it for one command when the connection batches
 * its graphics, and clears it at the end. While it is set, drawing and browser entries are left
 * out, and new satellites are kept in the connection's pending list.
 */
#include "remote/QoRmtTle.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVeSatDb.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "remote/QoRmtConnection.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Walks the argument text word by word, and by double-quoted pieces for dates.
struct Cursor {
  // Points into the message's own text, which must outlive the cursor.
  const char* p;
  bool Word(std::string& out) {
    while (*p && Blank(*p)) ++p;
    if (!*p) return false;
    const char* b = p;
    while (*p && !Blank(*p)) ++p;
    out.assign(b, p);
    return true;
  }
  // Skips whatever stands before the next quote. Without a complete pair the position does not
  // move.
  bool Quoted(std::string& out) {
    const char* a = std::strchr(p, '"');
    if (!a) return false;
    const char* b = std::strchr(a + 1, '"');
    if (!b) return false;
    out.assign(a + 1, b);
    p = b + 1;
    return true;
  }
};

struct Command {
  std::string file, key, vehicle, cnName;
  bool haveOptions = false;
  QoTTleLoadOptions options{};
  // Holds the start and stop that options.interval points to after PROPON. A copied Command would
  // still point into the one it was copied from, so it is passed by reference.
  double interval[2] = {0, 0};
};

bool EpochSeconds(const std::string& date, const QoTRmtMsg* m, double& out) {
  char sec[QO_UT_TEXT_SIZE] = "";
  QoErr e = 0;
  QoUtDateConvert(date.c_str(), m->units ? m->units->dateUnit : QO_DATE_UTCG, sec, QO_DATE_EPSEC,
                  e);
  // An empty result counts as failure even without an error code.
  if (e || !*sec) return false;
  char* end = nullptr;
  out = std::strtod(sec, &end);
  return end && end != sec && std::isfinite(out);
}

// PROPON <step> "<start>" "<stop>" or PROPOFF: new options.
bool ReadOptions(const std::string& word, Cursor& c, const QoTRmtMsg* m, Command& cmd,
                 std::string& why) {
  cmd.haveOptions = true;
  // Starts from cleared options, so PROPOFF leaves propagation off and the step and interval
  // unset.
  cmd.options = QoTTleLoadOptions{};
  if (word == "PROPOFF") return true;
  cmd.options.propagate = 1;
  std::string step, start, stop;
  // The comma expression stores the reason and then returns false; the refusals below use the same
  // form.
  if (!c.Word(step))
    return why = "PROPON needs a step in seconds and the start and stop dates in quotes", false;
  char* end = nullptr;
  cmd.options.step = std::strtod(step.c_str(), &end);
  // The whole word must be a number: "60" passes and "60s" does not. The negated comparison
  // refuses NaN as well as zero and below.
  if (!end || *end || !(cmd.options.step > 0) || !std::isfinite(cmd.options.step))
    return why = "the step '" + step + "' is not a number of seconds above 0", false;
  if (!c.Quoted(start) || !c.Quoted(stop))
    return why = "PROPON needs the start and stop dates, each in double quotes, after the step",
           false;
  if (!EpochSeconds(start, m, cmd.interval[0]))
    return why = "the start '" + start + "' is no date", false;
  if (!EpochSeconds(stop, m, cmd.interval[1]))
    return why = "the stop '" + stop + "' is no date", false;
  // An equal start and stop are refused too, since there would be nothing to propagate over.
  if (!(cmd.interval[1] > cmd.interval[0])) return why = "the stop is not after the start", false;
  cmd.options.interval = cmd.interval;
  return true;
}

// CNON <name>, CNOFF, MERGEON or MERGEOFF; they need options.
bool ReadFlag(const std::string& word, Cursor& c, Command& cmd, bool constellation,
              std::string& why) {
  // With constellation false only the two merge words are accepted, which keeps a second CNON or
  // CNOFF from following the first.
  const bool known = word == "CNON" || word == "CNOFF" || word == "MERGEON" || word == "MERGEOFF";
  if (!known || (!constellation && (word == "CNON" || word == "CNOFF")))
    return why = "'" + word + "' is not CNON, CNOFF, MERGEON or MERGEOFF here", false;
  if (!cmd.haveOptions) return why = word + " needs PROPON or PROPOFF before it", false;
  if (constellation && word == "CNON") {
    if (!c.Word(cmd.cnName)) return why = "CNON needs a constellation name", false;
    cmd.options.constellation = 1;
    return true;
  }
  if (constellation && word == "CNOFF") {
    cmd.options.constellation = 0;
    cmd.cnName.clear();
    return true;
  }
  if (word == "MERGEON" || word == "MERGEOFF") {
    cmd.options.merge = word == "MERGEON";
    return true;
  }
  return false;
}

// The order is a file, then a key or PROPON/PROPOFF, then options, a constellation flag or a
// vehicle, then up to two flags. In "a.tle 25544 PROPOFF CNON Geo MERGEON" the key is 25544,
// PROPOFF gives the options, Geo names the constellation and MERGEON is the last flag. Everything
// after the file may be left out.
bool Parse(const QoTRmtMsg* m, Command& cmd, std::string& why) {
  Cursor c{m->args ? m->args : ""};
  if (!c.Word(cmd.file)) return why = "no element file is named", false;
  std::string w;
  if (!c.Word(w)) return true;
  w = QoRmtUpper(w);
  if (w == "PROPON" || w == "PROPOFF") {
    if (!ReadOptions(w, c, m, cmd, why)) return false;
  } else {
    // The key is kept in upper case, while the file and vehicle names stay as typed.
    cmd.key = w;
  }
  std::string third;
  if (!c.Word(third)) return true;
  const std::string up = QoRmtUpper(third);
  if (up == "PROPON" || up == "PROPOFF") {
    if (!ReadOptions(up, c, m, cmd, why)) return false;
  } else if (up == "CNON" || up == "CNOFF") {
    if (!ReadFlag(up, c, cmd, true, why)) return false;
  } else {
    cmd.vehicle = third;
  }
  if (!c.Word(w)) return true;
  w = QoRmtUpper(w);
  const bool cn = w == "CNON" || w == "CNOFF";
  if (!ReadFlag(w, c, cmd, true, why)) return false;
  // A further word is read only after CNON or CNOFF, and it must be a merge flag.
  if (cn && c.Word(w) && !ReadFlag(QoRmtUpper(w), c, cmd, false, why)) return false;
  if (c.Word(w)) return why = "'" + w + "' follows the last option", false;
  return true;
}

// Collects the entries that hold an element set; list positions count from 1. The pointers still
// belong to the list, so it must outlive the result.
std::vector<const QoTScSdbEntry*> Entries(QoTList* list) {
  std::vector<const QoTScSdbEntry*> out;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(list, e);
  for (int32_t k = 1; k <= n; ++k)
    if (auto* x = static_cast<const QoTScSdbEntry*>(QoUtListGetNthEntry(k, list, e)); x && x->tle)
      out.push_back(x);
  return out;
}

// The free function of the list of copies: an element set is a C++ object and needs delete to run
// its destructor.
void FreeTle(void* p, QoErr& err) {
  err = 0;
  delete static_cast<QoTTle*>(p);
}

// A connection that batches its graphics (BATCHGRAPHICS ON) has the load's satellites drawn
// and entered in the browser at the end of its batch, not by the load.
bool g_held = false;

bool ToVehicle(const char* path, const Command& cmd, QoTList* found) {
  QoErr e = 0;
  // The resolved path is owned here and freed on both ways out.
  char* veh = QoUtRmtMsgResolvePath(path, cmd.vehicle.c_str(), e);
  if (!veh || e) {
    if (veh) QoMMemFree(veh, e);
    return false;
  }
  bool ok = true;
  bool first = true;
  for (const QoTScSdbEntry* x : Entries(found)) {
    QoErr se = 0;
    // The first set goes in with SetMsgp4 and the following ones with UpdateMsgp4. A set that
    // fails makes the command fail, but the remaining ones are still sent.
    ExecFirst(veh, QO_LOCAL, first ? "SetMsgp4" : "UpdateMsgp4", reinterpret_cast<QoWord>(x->tle),
              se);
    if (se) ok = false;
    first = false;
  }
  QoErr te = 0;
  // Asked of the scenario, not the vehicle: the vehicle is then updated over the scenario's whole
  // period. Without a period the command fails.
  auto* period = reinterpret_cast<double*>(ExecFirst(path, QO_LOCAL, "TimePeriod", 0, te));
  if (ok && period && !te) {
    QoErr ie = 0;
    ExecFirst(veh, QO_LOCAL, "IntervalUpdate", reinterpret_cast<QoWord>(period), ie);
    if (ie) ok = false;
  } else {
    ok = false;
  }
  if (period) QoMMemFree(period, te);
  QoErr ge = 0;
  if (!g_held) Exec(path, QO_UPLOCAL, "UpdateGfx", 0, nullptr, ge);
  QoMMemFree(veh, e);
  return ok;
}

// The satellites a held load made wait in the connection's list for the end of its batch.
void KeepPending(QoTRmtMsg* m, QoTList* made) {
  QoTRmtConnection* c = m->connection;
  QoErr e = 0;
  if (!g_held || !c || !made) return;
  // Created on first need and kept for later loads of the same batch. It has no free function,
  // because the satellites in it belong to the scenario.
  if (!c->pending) c->pending = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  for (int32_t k = 1; c->pending && k <= QoUtListNumEntries(made, e); ++k)
    QoUtListAddEntry(QoUtListGetNthEntry(k, made, e), c->pending, e);
}

bool WithOptions(const char* path, const Command& cmd, QoTList* found, QoTRmtMsg* m) {
  QoErr e = 0;
  QoTList* sets = QoUtListCreate(FreeTle, nullptr, QO_LIST_APPEND, e);
  int32_t n = 0;
  for (const QoTScSdbEntry* x : Entries(found)) {
    // Works on copies, since the names are changed below and the found sets belong to the search
    // result.
    QoTTle* t = QoAsMSGP4CopyTle(x->tle, e);
    if (!t) continue;
    // Counts copies that succeeded: three sets under the key ISS become tle-ISS, tle-ISS_2 and
    // tle-ISS_3.
    ++n;
    // several sets of one key keep apart by their number in the file's order
    if (cmd.key.empty())
      t->name = "tle-" + t->name;
    else
      t->name = "tle-" + cmd.key + (n > 1 ? "_" + std::to_string(n) : std::string());
    QoUtListAddEntry(t, sets, e);
  }
  QoTTleLoadOptions options = cmd.options;
  // Points into cmd, which outlives the call below.
  options.constellationName = cmd.cnName.empty() ? nullptr : cmd.cnName.c_str();
  QoErr le = 0;
  QoTList* made = QoGdLoadTleVehicles(path, sets, &options, le);
  if (le == 0) KeepPending(m, made);
  // Only the list goes, not the satellites in it, so this must come after KeepPending has read the
  // entries.
  if (made) QoUtListDestroyShallow(made, e);
  QoUtListDelete(sets, e);
  return le == 0;
}

// The step of the options goes to every element set the satellite holds (the run reads each
// set's own step, not the template's), then the satellite is propagated over the interval.
void Propagate(QoTVehicle* veh, const QoTTleLoadOptions* options, QoErr& err) {
  QoTVePath& p = veh->path;
  if (options->step > 0) {
    // The template's step is set along with those of the sets; it may be null.
    if (auto* elem = static_cast<QoTMsgp4Elem*>(p.propData)) elem->timeStep = options->step;
    QoErr e = 0;
    const int32_t n = p.elemSets ? QoUtListNumEntries(p.elemSets, e) : 0;
    for (int32_t k = 1; k <= n; ++k)
      if (auto* set = static_cast<QoTMsgp4Elem*>(QoUtListGetNthEntry(k, p.elemSets, e)))
        set->timeStep = options->step;
  }
  // Without PROPON there is no interval, and the satellite is left unpropagated.
  if (options->propagate == 1 && options->interval) {
    QoTUtInterval iv{options->interval[0], options->interval[1], 0, nullptr};
    QoVePathPropagate(&p, &iv, QO_VE_PATH_ORBIT, "MSGP4", err);
  }
}

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, "QoRmtTle", line, 0, e);
}

}  // namespace

// Makes or updates one satellite per element set and answers a list of the new ones, which the
// caller must destroy without freeing the satellites. An error ends the loop, but the list made so
// far is still returned; null arguments answer null.
QoTList* QoGdLoadTleVehicles(const char* path, QoTList* sets, const QoTTleLoadOptions* options,
                             QoErr& err) {
  err = 0;
  if (!path || !sets || !options) {
    err = QO_SC_SDB_ERR_NULL;
    Post(err, __LINE__);
    return nullptr;
  }
  const std::string slot = std::string(path) + "/Satellite";
  QoErr e = 0;
  QoTList* made = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  std::vector<std::string> madePaths;
  const int32_t n = QoUtListNumEntries(sets, e);
  for (int32_t k = 1; k <= n && !err; ++k) {
    auto* t = static_cast<const QoTTle*>(QoUtListGetNthEntry(k, sets, e));
    if (!t) continue;
    // A writable copy with its terminator, because QoUtFixObjectName changes the text in place.
    std::vector<char> buf(t->name.begin(), t->name.end());
    buf.push_back('\0');
    QoUtFixObjectName(buf.data());
    std::string name = buf.data();
    const bool taken = !QoUtIsInstNameFree(slot.c_str(), name.c_str(), e);
    // Merging gives the set to the satellite that already has the name. That satellite is not new,
    // so it enters neither the returned list nor the constellation.
    if (taken && options->merge) {
      const std::string sat = slot + "/" + name;
      ExecFirst(sat.c_str(), QO_LOCAL, "UpdateMsgp4", reinterpret_cast<QoWord>(t), err);
      auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), e));
      if (!err && veh) Propagate(veh, options, err);
      continue;
    }
    if (taken) {
      // Without merging a taken name is replaced by a unique one; the returned text is owned here
      // and freed once copied.
      char* unique = QoUtMakeUniqueInstName(slot.c_str(), name.c_str(), e);
      if (!unique) {
        err = e ? e : QO_SC_SDB_ERR_NULL;
        break;
      }
      name = unique;
      QoMMemFree(unique, e);
    }
    const std::string sat = slot + "/" + name;
    QoUtCreateInst(slot.c_str(), name.c_str(), err);
    if (err) break;
    ExecFirst(sat.c_str(), QO_LOCAL, "InitGfx", 0, e);
    ExecFirst(sat.c_str(), QO_UPLOCAL, "LOADDEFAULT", reinterpret_cast<QoWord>(sat.c_str()), e);
    // Sent after the defaults are loaded, so that the element set is laid over them and not the
    // other way round.
    ExecFirst(sat.c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(t), err);
    auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), e));
    if (!err && veh) {
      Propagate(veh, options, err);
      // Listed even if its propagation failed, since the satellite exists by then; the error ends
      // the loop on its next test.
      QoUtListAddEntry(veh, made, e);
      madePaths.push_back(sat);
    }
    if (!g_held) ExecFirst(sat.c_str(), QO_LOCAL, "DrawGfx", 0, e);
  }
  // The browser gets the new satellites in one message after the loop, not one at a time.
  if (!g_held && QoUtListNumEntries(made, e) > 0) {
    ExecFirst(path, QO_UPLOCAL, "UiBrowsAddInstList", reinterpret_cast<QoWord>(made), e);
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
  // At least two new satellites are needed: a load that made one, or merged all but one, makes no
  // constellation.
  if (!err && options->constellation == 1 && options->constellationName && madePaths.size() >= 2) {
    const std::string cls = std::string(path) + "/Constellation";
    const std::string cn = cls + "/" + options->constellationName;
    QoErr ce = 0;
    // a constellation of that name already there takes the new satellites as well
    QoErr fe = 0;
    if (QoUtIsInstNameFree(cls.c_str(), options->constellationName, fe))
      QoUtCreateInst(cls.c_str(), options->constellationName, ce);
    // The satellites stay when the constellation cannot be made; only the error is reported.
    if (ce) {
      err = ce;
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, ce,
                     "Constellation %s cannot be made for the element sets",
                     options->constellationName);
    } else {
      QoErr ae = 0;
      ExecFirst(cn.c_str(), QO_LOCAL, "AddInstsToConst", reinterpret_cast<QoWord>(made), ae);
      if (ae && !err) err = ae;
    }
  }
  return made;
}

void QoScRmtTleFileLoad(const char* path, QoTRmtMsg* m) {
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  m->status = QO_RMT_OK;
  Command cmd;
  std::string why;
  bool ok = Parse(m, cmd, why);
  const std::string file = ok ? QoUtExpandEnvVars(cmd.file.c_str()) : std::string();
  // Measured after environment variables are expanded, as that is the name handed to the search.
  if (ok && file.size() >= 261) ok = false, why = "the file name is longer than 260 characters";
  QoTList* found = nullptr;
  if (ok) {
    // Borrows the texts of cmd and file, which live until the end of the function. A null key asks
    // for no particular set.
    QoTScSdbTleQuery q{cmd.key.empty() ? nullptr : cmd.key.c_str(), file.c_str()};
    QoErr se = 0;
    found = reinterpret_cast<QoTList*>(
        ExecFirst(path, QO_LOCAL, "SDBTLESearch", reinterpret_cast<QoWord>(&q), se));
    // A search that succeeds but finds nothing is a failure as well, with a reason that depends on
    // whether a key was given.
    if (se || !found || QoUtListNumEntries(found, e) <= 0) {
      ok = false;
      why = cmd.key.empty() ? "no element set was read from " + file
                            : "no element set of " + file + " is named " + cmd.key;
    }
  }
  // BATCHGRAPHICS ON: nothing is drawn or entered in the browser until OFF
  g_held = !m->redraw && m->connection;
  QoScSdbHoldGraphics(g_held);
  if (ok) {
    // A named vehicle comes first: it takes the sets itself and no satellite is made.
    if (!cmd.vehicle.empty()) {
      ok = ToVehicle(path, cmd, found);
    } else if (!cmd.haveOptions) {
      QoErr le = 0;
      auto* made = reinterpret_cast<QoTList*>(
          ExecFirst(path, QO_LOCAL, "SDBLoadTLEVehs", reinterpret_cast<QoWord>(found), le));
      if (!made || le || QoUtListNumEntries(made, e) <= 0) ok = false;
      // Must come before the list is destroyed below, as it reads the satellites from it.
      if (ok) KeepPending(m, made);
      if (made) QoUtListDestroyShallow(made, e);
    } else {
      ok = WithOptions(path, cmd, found, m);
    }
  }
  // Reached on success and failure alike, since nothing above returns early; a hold left on would
  // keep later loads undrawn.
  QoScSdbHoldGraphics(false);
  g_held = false;
  // Freed only now, because the steps above use element sets that belong to it.
  if (found) QoUtListDelete(found, e);
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  if (!ok) {
    m->status = QO_RMT_FAIL;
    // The reason is empty when a later step failed and not the parsing or the search; then only
    // the status tells of it.
    if (!why.empty()) {
      std::string args = m->args ? m->args : "";
      while (!args.empty() && Blank(args.back())) args.pop_back();
      // Text of blanks alone is already empty here, so erasing up to npos does no harm.
      args.erase(0, args.find_first_not_of(" \t\r\n"));
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_FAIL, "TLEFILELOAD refused '%s': %s",
                     args.c_str(), why.c_str());
    }
  }
}
