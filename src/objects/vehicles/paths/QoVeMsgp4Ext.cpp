/*
 * Groups satellites by where their element sets come from, then refreshes them one source at a
 * time. The extension record made by NEW holds the groups; AddMsgp4ExtInst files a satellite under
 * its source, and LoadMsgp4List fetches one list per source, lends it to that source's satellites
 * through LoadExternMsgp4, deletes it and finally empties the groups. Registration therefore has
 * to come before the load, and a further load needs new registrations. Satellites are kept as bare
 * record addresses, so they must stay alive between the two calls.
 */
#include "objects/vehicles/paths/QoVeMsgp4Ext.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtOnline.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeOnline.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"

namespace {

constexpr char kSource[] = "QoVeMsgp4Ext";

QoTMsgp4Ext* Ext(QoWord data) { return reinterpret_cast<QoTMsgp4Ext*>(data); }

// The caller passes its own __LINE__ so the post points at the failed check; the post reports into
// a separate code, which leaves err at QO_VE_ERR_NULL.
void PostNull(int line, QoErr& err) {
  err = QO_VE_ERR_NULL;
  QoErr e;
  QoUtErrorPost(err, kSource, line, 0, e);
}

// Sources without a name sort first; named ones by name.
bool Before(const QoTMsgp4Source& s, int32_t kind, bool named, const std::string& name) {
  // Must agree with Same: two sources match exactly when neither sorts before the other. Unnamed
  // sources compare by kind, so FILE (0) precedes ONLINE (1); for named ones the kind is ignored.
  if (s.named != named) return !s.named;
  if (!named) return s.kind < kind;
  return s.name < name;
}

bool Same(const QoTMsgp4Source& s, int32_t kind, bool named, const std::string& name) {
  if (!named && !s.named) return s.kind == kind;
  return named && s.named && s.name == name;
}

// The path text from QoUtGetInstPath is released here after copying; a null result becomes an
// empty string, which callers can test.
std::string PathOf(QoWord satellite) {
  QoErr e = 0;
  char* p = QoUtGetInstPath(satellite, e);
  std::string s = p ? p : "";
  if (p) QoMMemFree(p, e);
  return s;
}

}  // namespace

QoWord QoVeMsgp4ExtNew(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(new QoTMsgp4Ext());
}

QoWord QoVeMsgp4ExtUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  // Frees the groups but not the satellites in them, which belong to the scenario's objects.
  delete Ext(data);
  return 0;
}

QoWord QoVeAddMsgp4ExtInst(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* inst = reinterpret_cast<const QoTMsgp4ExtInst*>(arg);
  // A null argument is a quiet no-op with err 0, unlike a null path or record, which is posted.
  if (!inst) return data;
  QoTMsgp4Ext* x = Ext(data);
  if (!path || !x) {
    PostNull(__LINE__, err);
    return data;
  }
  // An empty source list marks the first registration of a round, so the message goes down once
  // per round; LoadMsgp4List empties the list and so opens the next one. Its error code is
  // dropped, and registration goes on regardless.
  if (x->sources.empty()) {
    QoErr e = 0;
    Exec(path, QO_DOWN, "PreMultiObjUpdate", 0, nullptr, e);
  }
  const bool named = inst->name && *inst->name;
  const std::string name = named ? inst->name : "";
  auto it = std::find_if(x->sources.begin(), x->sources.end(),
                         [&](const QoTMsgp4Source& s) { return Same(s, inst->kind, named, name); });
  if (it == x->sources.end()) {
    // Inserting before the first source that does not sort ahead of the new one keeps the order:
    // with a.tle and c.tle present, b.tle lands before c.tle. The name is copied, so the caller's
    // text need not outlive the call.
    auto at = std::find_if(x->sources.begin(), x->sources.end(), [&](const QoTMsgp4Source& s) {
      return !Before(s, inst->kind, named, name);
    });
    QoTMsgp4Source src;
    src.kind = inst->kind;
    src.name = name;
    src.named = named;
    it = x->sources.insert(at, std::move(src));
  }
  it->satellites.push_back(inst->satellite);
  return data;
}

QoWord QoVeLoadMsgp4List(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTMsgp4Ext* x = Ext(data);
  if (!path || !x) {
    PostNull(__LINE__, err);
    return data;
  }
  // Counts satellites, not sources, so progress is weighted by group size. A source is created
  // together with its first satellite, hence total is above zero whenever the loop below runs and
  // divides by it.
  size_t total = 0;
  for (const QoTMsgp4Source& s : x->sources) total += s.satellites.size();
  QoWord handle = 0;
  QoErr state = 0;
  if (total > 0) {
    handle = QoUtPctCmpltBegin("Retrieving updated TLE's...", 0, state);
    if (state != QO_PCT_CANCELLED)
      QoUtPctCmpltUpdate(2, "Retrieving updated TLE's...", handle, state);
  }
  size_t processed = 0;
  for (const QoTMsgp4Source& s : x->sources) {
    if (state == QO_PCT_CANCELLED) break;
    QoErr work = 0;
    QoTList* sets = nullptr;
    if (s.kind == QO_VE_MSGP4_SRC_FILE) {
      QoAsMSGP4ReadTleFile(s.name.c_str(), nullptr, &sets, work);
      if (work) {
        // A failed read is posted but not returned in err, and the remaining sources are still
        // processed.
        QoErr e;
        QoUtErrorPost(QO_VE_ERR_FILE, kSource, __LINE__, 0, e);
        std::string who;
        for (QoWord sat : s.satellites) who += (who.empty() ? "" : ", ") + PathOf(sat);
        QoUtErrorPost(QO_VE_ERR_FILE,
                      ("The element sets of " + std::to_string(s.satellites.size()) +
                       " satellite(s) were not refreshed: cannot read " + s.name + " (" + who + ")")
                          .c_str(),
                      0, 0, e);
      }
    } else if (QoUtOnlineSettings() && !QoUtOnlineSettings()->AllowOnline) {
      // Reached only when a settings record exists and forbids online requests; without such a
      // record the request is made.
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kSource, __LINE__,
                  "The element sets of %zu satellite(s) were not refreshed from the online "
                  "server: online requests are off (AllowOnline).",
                  s.satellites.size());
    } else {
      // the latest sets of these satellites, by their current catalogue numbers
      std::vector<int32_t> numbers;
      for (QoWord sat : s.satellites) {
        auto* veh = reinterpret_cast<QoTVehicle*>(sat);
        auto* rec = veh ? static_cast<const QoTMsgp4Elem*>(veh->path.propData) : nullptr;
        // The propagator name is checked before line1 is read, because propData can be taken for
        // an element set only if the name matches.
        if (rec && veh->path.propName && std::string(veh->path.propName) == "MSGP4")
          numbers.push_back(QoAsMSGP4CatalogNumber(rec->line1.c_str()));
      }
      QoErr le = 0;
      QoTList* list = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, le);
      // Passes addresses inside numbers, so the vector must be complete by now (growing could move
      // its elements) and must outlive the list. Hence also the reference in the loop and the
      // no-free function.
      for (int32_t& n : numbers) QoUtListAddEntry(&n, list, le);
      QoTVeOnlineRequest req{0, list, 0, nullptr, nullptr, nullptr, nullptr};
      sets = QoVeOnlineFetch(0, handle, &req, work);
      QoUtListDelete(list, le);
      if (work) {
        // why, in the words of the layer that gave the code: the online requests', else the
        // vehicles' reader of the reply
        const QoErrModule from =
            QoUtErrorFind(QoErrModule::Online, work) ? QoErrModule::Online : QoErrModule::Vehicles;
        QoUtMsgPost(QO_MSG_WARNING, 1, 0, work, kSource, __LINE__,
                    "The element sets of %zu satellite(s) were not refreshed from the online "
                    "server: %s.",
                    s.satellites.size(), QoUtErrorReason(from, work).c_str());
      }
    }
    processed += s.satellites.size();
    // The cast drops the fraction to report whole percents: 1 of 3 satellites gives 33, 3 of 3
    // gives 100. This call can also turn state into a cancel, which is why the check follows it.
    QoUtPctCmpltUpdate(static_cast<double>(static_cast<int64_t>(100.0 * processed / total)),
                       "Retrieving updated TLE's...", handle, state);
    // On a cancel the list just fetched is released without being handed out, so this source's
    // satellites and those of later sources get no new sets.
    if (state == QO_PCT_CANCELLED) {
      if (sets) QoUtListDelete(sets, work);
      break;
    }
    if (sets) {
      for (QoWord sat : s.satellites) {
        const std::string satPath = PathOf(sat);
        if (satPath.empty()) continue;
        QoErr e = 0;
        // The satellites of a source share one list, which is deleted after the loop, so a handler
        // must not keep pointers into it.
        ExecFirst(satPath.c_str(), QO_LOCAL, "LoadExternMsgp4", reinterpret_cast<QoWord>(sets), e);
        // A failing satellite does not stop the others; the last failure is the one returned.
        if (e) err = e;
      }
      QoErr e = 0;
      QoUtListDelete(sets, e);
    } else {
      // no sets came: a satellite that had none before is left without a path
      for (QoWord sat : s.satellites) {
        auto* veh = reinterpret_cast<QoTVehicle*>(sat);
        // A satellite that already has ephemeris points keeps them and gets no warning.
        if (!veh || veh->path.ephem.count > 0) continue;
        QoUtMsgPost(QO_MSG_WARNING, 1, 0, QO_VE_ERR_FILE, kSource, __LINE__, "%s has no path: %s",
                    PathOf(sat).c_str(),
                    s.kind == QO_VE_MSGP4_SRC_FILE
                        ? ("its element-set file " + s.name + " cannot be read").c_str()
                        : "it names no element-set file that could be read, and no "
                          "online set came");
      }
    }
  }
  if (handle) QoUtPctCmpltEnd(handle);
  x->sources.clear();
  // A cancel replaces any error a satellite returned earlier in the run.
  if (state == QO_PCT_CANCELLED) err = QO_VE_ERR_CANCELLED;
  return data;
}

const QoTMethod* QoVeMsgp4ExtMethods(int32_t* count) {
  // Static, so the returned pointer stays valid after the call; count may be null.
  static const QoTMethod methods[] = {
      {"NEW", QoVeMsgp4ExtNew, 0},
      {"UNLOAD", QoVeMsgp4ExtUnload, 0},
      {"AddMsgp4ExtInst", QoVeAddMsgp4ExtInst, 0},
      {"LoadMsgp4List", QoVeLoadMsgp4List, 0},
  };
  if (count) *count = static_cast<int32_t>(sizeof methods / sizeof methods[0]);
  return methods;
}
