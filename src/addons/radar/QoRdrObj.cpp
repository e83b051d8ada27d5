// The Radar class: creation, file load and save, post-load resolution of the transmitter,
// change notices, its targets with their state tables and sample sets, the transmitter's
// access to the radar and the SAR capability answers.
#include "addons/radar/QoRdrObj.h"

#include <cstring>
#include <string>
#include <vector>

#include "addons/radar/QoRdrDataPrv.h"
#include "addons/radar/QoRdrFile.h"
#include "addons/radar/QoRdrGfx.h"
#include "addons/radar/QoRdrRmtMsg.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxSeg.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/places/QoPlRead.h"
#include "remote/QoRmtConstraint.h"
#include "time/QoUtInterval.h"

namespace {
constexpr const char* kSrc = "QoRdrObj";

// An empty subject or reason goes to QoUtErrorPost as a null pointer, so callers can pass "" or {}
// for whichever part they lack.
void Post(QoErr code, int line, const std::string& subject, const std::string& reason) {
  QoUtErrorPost(code, kSrc, line, subject.empty() ? nullptr : subject.c_str(),
                reason.empty() ? nullptr : reason.c_str());
}

// The data word that each handler receives is the record pointer itself; a word of 0 becomes null,
// which the handlers test before using the record.
QoTRadar* Rec(QoWord data) { return reinterpret_cast<QoTRadar*>(data); }

// Asks upward from the path, so an enclosing object can give the answer. An error counts as "not
// static", the same as an answer of 0.
int32_t PosIsStatic(const char* path) {
  QoErr e = 0;
  const QoWord w = ExecFirst(path, QO_UP, "PosIsStatic", 0, e);
  return !e && w ? 1 : 0;
}

// A null path, a failed class lookup and any class other than "Radar" all give false, so callers
// may pass a path they have not checked.
bool IsRadarPath(const char* path) {
  QoErr e = 0;
  const char* cls = path ? QoUtGetClassName(path, e) : nullptr;
  return !e && cls && std::strcmp(cls, "Radar") == 0;
}

// Every way out of bistatic clears the path and the pointer together.
void MakeMonostatic(const char* path, QoTRadar* r) {
  // The referrer has to be removed while the path string still exists, hence the free comes after
  // it. A null path skips the removal, which suits a caller that knows no referrer was registered.
  // The caller's string must not be used afterwards if it was the stored one.
  QoTRdrSystem* s = r->system;
  if (!s) return;
  QoErr e = 0;
  if (s->bistaticXmtr && path) QoUtRemoveReferrer(path, s->bistaticXmtr, e);
  QoMMemFree(s->bistaticXmtr, e);
  s->bistaticXmtr = nullptr;
  s->xmtRadar = nullptr;
  s->monostatic = 1;
}

// The error is dropped on purpose of the signature: a failed notice does not stop the change that
// caused it.
void NotifyReferrers(const char* path, int32_t event) {
  QoErr e = 0;
  QoUtRefNotify(path, event, e);
}

// Orders targets by their instance data word, the same key that DropTarget and QoRdrFindTarget
// match on. The words are compared, not subtracted, because a difference of pointer-sized values
// need not fit an int.
int TargetCompare(const void* a, const void* b) {
  const QoWord x = static_cast<const QoTRdrTarget*>(a)->target;
  const QoWord y = static_cast<const QoTRdrTarget*>(b)->target;
  return x == y ? 0 : x < y ? -1 : 1;
}

// Adapts the typed free to the untyped signature a list wants, so destroying the radar's target
// list frees each target with its tables and memos.
void TargetFreeFn(void* t, QoErr& err) { QoRdrTargetFree(static_cast<QoTRdrTarget*>(t), err); }

// Whether a state of level `have` holds every block of level `want`.
bool Holds(int32_t have, int32_t want) {
  // Level 8 serves every request, and levels 0 and 1 are served by themselves or by anything from
  // 2 up. For 2 to 5 a higher number serves a lower one: have 4, want 3 is true, while have 3,
  // want 4 is false. Have 1, want 0 is false too, since 1 is below 2. A want of 6 or 7 is met only
  // by the same level or by 8.
  if (have == want || have == 8) return true;
  if (want <= 1) return have >= 2;
  if (want <= 5) return have >= want;
  return false;  // the SAR and search/track levels hold only themselves
}

// Takes one target out of the list, gives up the radar's referrer on it and frees it. A word that
// matches no target changes nothing, so change notices can call this for any object.
void DropTarget(const char* path, QoTRadar* r, QoWord target) {
  if (!r->targets) return;
  QoErr e = 0;
  for (int32_t i = 1; i <= r->targets->count; ++i) {
    auto* t = static_cast<QoTRdrTarget*>(QoUtListGetNthEntry(i, r->targets, e));
    if (!t || t->target != target) continue;
    // QoUtListRemoveNthEntry only detaches the entry, which is why t is still usable below and is
    // freed explicitly at the end. List positions in these calls count from 1, whereas entries[]
    // counts from 0.
    QoUtListRemoveNthEntry(i, r->targets, e);
    if (char* tp = QoUtGetInstPath(target, e)) {
      QoUtRemoveReferrer(path, tp, e);
      QoMMemFree(tp, e);
    }
    QoRdrTargetFree(t, e);
    return;
  }
}

// Fetches an object's state tables over the given times. The caller owns the result and releases
// it with QoIvStateDataFree, as QoRdrTargetFree does.
QoTIvDynStateData* Tables(const char* path, QoWord times, QoErr& err) {
  QoTIvDynStateReq req{13, reinterpret_cast<QoTList*>(times), 0, 0, 0.0};
  err = 0;
  auto* d = reinterpret_cast<QoTIvDynStateData*>(
      ExecFirst(path, QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), err));
  // A call that succeeds but yields nothing is turned into an error, so callers need to test err
  // only and can rely on a non-null table when it is 0.
  if (!err && !d) err = QO_IV_ERR_NO_STATE_DATA;
  return err ? nullptr : d;
}

// ---- handlers

QoWord RdrNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoTRadar* r = QoRdrNew(path, err);
  return reinterpret_cast<QoWord>(r);
}

// Reads the ".rd" file into the existing record. The data word is returned on every path, failures
// included, so the instance keeps its record. Transmitter lookup is left to RdrLoadPP, because it
// needs the other radar to be loaded already.
QoWord RdrLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRadar* r = Rec(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !r || !req) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, path ? path : "", "no radar record or load request");
    return data;
  }
  const std::string file = qopl::ObjectFile(req->dir, path, ".rd");
  FILE* f = qopl::OpenTextFile(file, QO_RDR_ERR_FILE, kSrc, __LINE__, err);
  if (!f) return data;
  // The context borrows file.c_str() and req->dir, so it must not outlive this call.
  QoTRdrFileCtx ctx{r, path, req->dir, file.c_str()};
  QoRdrReadSections(f, &ctx, req, err);
  std::fclose(f);
  // A refusal noted by the section readers becomes a file error here even if the reader itself
  // returned 0; it skips the post below so that it is not reported twice.
  if (!err && ctx.refused) return err = QO_RDR_ERR_FILE, data;  // posted with the file and line
  if (err) {
    QoErr pe;
    QoUtErrorPost(err, file.c_str(), 0, 0, pe);
  }
  return data;
}

// Second load step: ties the stored transmitter path to a live radar and recomputes the derived
// values.
QoWord RdrLoadPP(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTRadar* r = Rec(data);
  if (!r) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, path ? path : "", "no radar record");
    return 0;
  }
  QoRdrResolveTransmitter(path, r, err);
  return 0;
}

QoWord RdrSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRadar* r = Rec(data);
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  if (!path || !r || !req) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, path ? path : "", "no radar record or save request");
    return data;
  }
  QoErr e = 0;
  const char* nm = QoUtGetInstName(path, e);
  const std::string name = nm ? nm : "";
  const std::string file = qopl::ObjectFile(req->dir, path, ".rd");
  // a new file renamed over the old one: a failed save leaves the old file whole
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& werr) { QoRdrWriteSections(f, path, name.c_str(), r, req, werr); }, err);
  if (err) {
    // Whatever code the writer gave is replaced by the one radar file error, so callers of SAVE
    // see a single code for any write failure.
    err = QO_RDR_ERR_FILE;
    Post(err, __LINE__, file, "the radar file cannot be written");
  }
  return data;
}

// Frees the record, so every pointer handed out by the getters below is dead after this.
QoWord RdrUnload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoRdrFree(Rec(data), err);
  return 0;
}

// A notice without a record, a system or an argument is ignored without an error; QoRdrRefNotify
// relies on this check, as it uses r->system untested.
QoWord RdrRefNotify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRadar* r = Rec(data);
  auto* rn = reinterpret_cast<const QoTRefNotify*>(arg);
  if (!r || !rn || !r->system) return 0;
  QoRdrRefNotify(path, r, rn->event, rn->objData, err);
  return 0;
}

// Answers the instance data word itself. For a radar that is its record; under the name
// "GetRadarTarget" in the tables below it is the data of whatever object was asked, the word by
// which targets are matched.
QoWord GetRadar(const char*, QoWord data, QoWord, QoErr& err) { return err = 0, data; }
// This getter and the next three return the address of a member inside the record. The caller
// borrows it and must not free it, and it lasts only as long as the record.
QoWord GetNoise(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data ? reinterpret_cast<QoWord>(&Rec(data)->noise) : 0;
}
QoWord GetRain(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data ? reinterpret_cast<QoWord>(&Rec(data)->rain) : 0;
}
QoWord GetRefrac(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data ? reinterpret_cast<QoWord>(&Rec(data)->refraction) : 0;
}
QoWord GetAntenna(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data && Rec(data)->system ? reinterpret_cast<QoWord>(&Rec(data)->system->antenna) : 0;
}
QoWord Suffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static const char* const kSuffixes[] = {".rd", nullptr};
  return reinterpret_cast<QoWord>(kSuffixes);
}

// Computes a fresh state for one time and hands it to the caller, who owns it. The target must
// already be on the radar's list, because its state tables and link context feed the computation.
// The target's memo is neither read nor changed here.
QoWord GetRadarState(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRadar* r = Rec(data);
  auto* req = reinterpret_cast<const QoTRdrStateReq*>(arg);
  if (!r || !req) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, path ? path : "", "no radar record or state request");
    return 0;
  }
  const QoTRdrTarget* t = QoRdrFindTarget(r, req->target);
  if (!t) {
    err = QO_RDR_ERR_NO_TARGET;
    Post(err, __LINE__, path ? path : "", "the target is not one of the radar's targets");
    return 0;
  }
  auto* st = QoMMemNew<QoTRdrState>(err);
  if (!st) return 0;
  QoRdrComputeState(r, req->time, req->target, t->radarTables, t->targetTables, t->xmtTables,
                    req->level, st, err, t->link);
  if (err) {
    QoErr e = 0;
    QoMMemFree(st, e);
    return 0;
  }
  return reinterpret_cast<QoWord>(st);
}

// Answers 1 when the other object is a radar, which marks it as invalid for this access. The path
// made from the data word belongs to this method, so the class is tested before the path is freed.
QoWord InvalidAccessObject(const char*, QoWord, QoWord other, QoErr& err) {
  err = 0;
  if (!other) return 0;
  QoErr e = 0;
  char* p = QoUtGetInstPath(other, e);
  const bool radar = p && IsRadarPath(p);
  QoMMemFree(p, e);
  return radar ? 1 : 0;
}

// Handlers are found by these strings, so renaming an entry means changing each caller that asks
// for it by name.
const QoTMethod kMethods[] = {
    {"AnimCycle", QoRdrAnimCycle, 0},
    {"REFNOTIFY", RdrRefNotify, 0},
    {"GetRadarState", GetRadarState, 0},
    {"GetRadar", GetRadar, 0},
    {"GetRFNoiseData", GetNoise, 0},
    {"GetRFRainData", GetRain, 0},
    {"GetRFRefracData", GetRefrac, 0},
    {"GetAntennaData", GetAntenna, 0},
    {"NEW", RdrNew, 0},
    {"LOAD", RdrLoad, 0},
    {"LOADPP", RdrLoadPP, 0},
    {"SAVE", RdrSave, 0},
    {"UNLOAD", RdrUnload, 0},
    {"FILELOADSUFFIXES", Suffixes, 1},
    {"FILESAVESUFFIXES", Suffixes, 1},
    {"IsRadar", QoUtAnswerOne, 0},
    {"RemoteMessage", QoRdrRemoteMessage, 0},
    {"SetBscConstraintIPC", SetBscConstraintIPC, 0},
    {"SetSunConstraintIPC", SetSunConstraintIPC, 0},
    {"SetTmpConstraintIPC", SetTmpConstraintIPC, 0},
};

const QoTMethod kAccessMethods[] = {
    {"InviewAnimGfxFrom", QoRdrInviewAnimGfxFrom, 0},
    {"CalcAccessRadarData", QoRdrCalcAccessRadarData, 0},
    {"InvalidAccessObject", InvalidAccessObject, 1},
};

// The constant answers of the classes a radar sits on or looks at.
const QoTMethod kVehicleTarget[] = {{"ValidSarPlatform", QoUtAnswerOne, 0},
                                    {"ValidSarTarget", QoUtAnswerZero, 0},
                                    {"ValidSrchTrkTarget", QoUtAnswerOne, 0},
                                    {"GetRadarTarget", GetRadar, 0}};
// The 0 for "ValidSarPlatform" matters beyond access: QoRdrSarCapable asks it upward from a radar,
// so a radar on a place has its SAR mode switched off when its transmitter is resolved. A place
// can still be a SAR target.
const QoTMethod kPlaceTarget[] = {{"ValidSarPlatform", QoUtAnswerZero, 0},
                                  {"ValidSarTarget", QoUtAnswerOne, 0},
                                  {"ValidSrchTrkTarget", QoUtAnswerOne, 0},
                                  {"GetRadarTarget", GetRadar, 0}};
const QoTMethod kSurfaceTarget[] = {{"ValidSarPlatform", QoUtAnswerZero, 0},
                                    {"ValidSarTarget", QoUtAnswerZero, 0},
                                    {"ValidSrchTrkTarget", QoUtAnswerOne, 0},
                                    {"GetRadarTarget", GetRadar, 0}};
const QoTMethod kScenarioTarget[] = {{"ValidSarTarget", QoUtAnswerOne, 0},
                                     {"GetRadarTarget", GetRadar, 0}};
const QoTMethod kOtherTarget[] = {{"GetRadarTarget", GetRadar, 0}};

// The array length is deduced, so the reported count follows the table when rows are added or
// removed.
template <size_t N>
const QoTMethod* Table(const QoTMethod (&t)[N], int32_t* count) {
  *count = static_cast<int32_t>(N);
  return t;
}

}  // namespace

// Builds a record with default settings; the caller owns it and frees it with QoRdrFree. The path
// may be null, in which case the parent counts as not static.
QoTRadar* QoRdrNew(const char* path, QoErr& err) {
  err = 0;
  auto* r = QoMMemNew<QoTRadar>(err);
  if (!r) return nullptr;
  // The system comes first because the search/track part is created from it.
  r->system = QoRdrSystemNew(err);
  r->searchTrack = QoRdrSrchTrkNew(r->system, err);
  r->sar = QoRdrSarNew(err);
  QoErr e = 0;
  r->targets = QoUtListCreate(TargetFreeFn, TargetCompare, QO_LIST_SORTED, e);
  r->noise.sunNoise = 0;
  r->noise.earthNoise = 1;
  // The parent's answer sets two defaults: a static parent gives staticParent 1 and rainModel 1, a
  // moving one gives 0 for both.
  r->noise.staticParent = path ? PosIsStatic(path) : 0;
  r->rain.rainModel = path ? PosIsStatic(path) : 0;
  r->rain.outage = 0.1;
  e = 0;
  QoRfRefractionDefault(path, &r->refraction, e);
  return r;
}

// Each part is tested before it is freed, so a partly built record can be released too. The record
// itself goes last because all the other pointers are read from it.
void QoRdrFree(QoTRadar* r, QoErr& err) {
  err = 0;
  if (!r) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no radar record to free");
    return;
  }
  QoErr e = 0;
  if (r->system) QoRdrSystemFree(r->system, e);
  if (r->searchTrack) QoRdrSrchTrkFree(r->searchTrack, e);
  if (r->sar) QoRdrSarFree(r->sar, e);
  if (r->targets) QoUtListDestroy(r->targets, e);
  if (r->xmtAccess) QoUtListDestroy(r->xmtAccess, e);
  QoRfNoiseDataClear(&r->noise);
  QoMMemFree(r->noise.fileName, e);
  QoRfRefractionFree(&r->refraction, e);
  // graphics that no RemoveGfx took away go with the radar
  if (r->gfx) {
    QoGxSegDelete(static_cast<int32_t>(r->gfx->segment));
    QoMMemFree(r->gfx, e);
  }
  QoMMemFree(r, e);
}

// Runs after loading and leaves the radar in one of two states: bistatic with both path and
// pointer set, or monostatic with both cleared. A transmitter that cannot be resolved is posted
// but does not set err, so the load still succeeds.
void QoRdrResolveTransmitter(const char* path, QoTRadar* r, QoErr& err) {
  err = 0;
  QoTRdrSystem* s = r->system;
  QoErr e = 0;
  if (s && !s->monostatic) {
    QoWord other = 0;
    if (s->bistaticXmtr) {
      e = 0;
      other = QoUtGetInstData(s->bistaticXmtr, e);
      if (e) other = 0;
    }
    // only another radar can transmit for this one
    if (other && other != reinterpret_cast<QoWord>(r) && IsRadarPath(s->bistaticXmtr)) {
      // The referrer is registered only here, once the other radar is known, so that its later
      // changes, renaming or unloading reach QoRdrRefNotify.
      s->xmtRadar = Rec(other);
      QoUtAddReferrer(path, s->bistaticXmtr, other, e);
    } else {
      Post(QO_RDR_ERR_XMT_LOST, __LINE__, path ? path : "",
           std::string("the transmitter \"") + (s->bistaticXmtr ? s->bistaticXmtr : "") +
               "\" is not another loaded radar; the radar is made monostatic");
      // The null path skips the referrer removal, since this branch is reached before any was
      // added.
      MakeMonostatic(nullptr, r);
    }
  } else if (s) {
    // A monostatic radar may still have read a transmitter path from its file; this clears it.
    MakeMonostatic(nullptr, r);
  }
  QoTRdrSrchTrk* st = r->searchTrack;
  if (st) {
    // Keeps flag and table consistent before deriving: a table is held only while intGainFlag is
    // 3, and a flag of 3 without a table falls back to 0. With flag 1 and a table, the table is
    // freed; with flag 3 and none, the flag becomes 0.
    if (st->gainTable && st->intGainFlag != 3) {
      QoRdrGainTableFree(st->gainTable, e);
      st->gainTable = nullptr;
    }
    if (st->intGainFlag == 3 && !st->gainTable) st->intGainFlag = 0;
    if (s) QoRdrSrchTrkDerive(s, st, e);
  }
  if (r->sar) {
    if (!QoRdrSarCapable(path, nullptr, e)) r->sar->enabled = 0;
    QoRdrSarDerive(r->sar, e);
  }
  // Unforced, so a list that is still valid is kept; for a monostatic radar this only discards an
  // old list.
  QoRdrXmtAccessTimes(path, r, 0, e);
}

// Brings the radar back in line after an object it refers to has changed. The changed object may
// be the transmitter, a target, both, or a parent of either end, so the branches test these roles
// separately.
void QoRdrRefNotify(const char* path, QoTRadar* r, int32_t event, QoWord changed, QoErr& err) {
  err = 0;
  // whatever changed, the kept states and values may no longer hold
  QoRdrForgetStates(r);
  QoTRdrSystem* s = r->system;
  QoErr e = 0;
  const bool isXmt = s->xmtRadar && changed == reinterpret_cast<QoWord>(s->xmtRadar);
  if (event == QO_REF_DATA) {
    bool recompute = false;
    // A transmitter has to radiate by itself. If it has just become bistatic, the radar must
    // either take over that radar's own transmitter or give up being bistatic.
    if (isXmt && s->xmtRadar->system && !s->xmtRadar->system->monostatic) {
      QoTRdrSystem* xs = s->xmtRadar->system;
      recompute = true;
      if (!xs->xmtRadar) {
        Post(QO_RDR_ERR_XMT_LOST, __LINE__, path ? path : "",
             "the transmitter has lost its own transmitter; the radar is made monostatic");
        MakeMonostatic(path, r);
      } else if (xs->xmtRadar == r) {
        // Here the transmitter's transmitter is this radar, and following the chain would make the
        // radar its own transmitter.
        MakeMonostatic(path, r);
      } else {
        // follow the chain to the transmitter's transmitter
        QoUtRemoveReferrer(path, s->bistaticXmtr, e);
        QoMMemFree(s->bistaticXmtr, e);
        // The text is copied because the other radar owns and frees its own string.
        s->bistaticXmtr = xs->bistaticXmtr ? QoUtFileNewText(xs->bistaticXmtr) : nullptr;
        s->xmtRadar = xs->xmtRadar;
        if (s->bistaticXmtr)
          QoUtAddReferrer(path, s->bistaticXmtr, reinterpret_cast<QoWord>(s->xmtRadar), e);
      }
    }
    // The target's tables and samples were built from its old data, so the target is dropped and
    // not patched. QoRdrTargetNew has to build it again.
    DropTarget(path, r, changed);
    if (!recompute && path) {
      char* cp = QoUtGetInstPath(changed, e);
      if (cp) {
        const std::string c = cp;
        // True when the changed object is p itself or one of its parents. The character after the
        // match must be '/' or the end: with "/Scn/Sat1" changed, "/Scn/Sat1/Rdr" matches, but
        // "/Scn/Sat10/Rdr" does not, because its character at index 9 is '0'.
        auto prefixOf = [&](const char* p) {
          return p && std::strncmp(p, c.c_str(), c.size()) == 0 &&
                 (p[c.size()] == '/' || p[c.size()] == 0);
        };
        // Moving a parent moves the radar or its transmitter, which alters the access between them
        // even though neither radar's own record changed.
        recompute = prefixOf(path) || (!s->monostatic && prefixOf(s->bistaticXmtr));
      }
      QoMMemFree(cp, e);
    }
    if (recompute) {
      QoRdrXmtAccessTimes(path, r, 1, e);
      NotifyReferrers(path, QO_REF_DATA);
      // With the flag cleared, the next request rebuilds the list even without force.
      r->xmtAccessValid = 0;
    }
  } else if (event == QO_REF_UNLOAD) {
    if (isXmt) {
      // Going monostatic first means the access call that follows only frees the old list and does
      // not touch the object being unloaded.
      MakeMonostatic(path, r);
      QoRdrXmtAccessTimes(path, r, 0, e);
      NotifyReferrers(path, QO_REF_DATA);
    }
    DropTarget(path, r, changed);
  } else if (event == QO_REF_CONSTRAINTS) {
    if (isXmt) {
      QoRdrXmtAccessTimes(path, r, 1, e);
      NotifyReferrers(path, QO_REF_CONSTRAINTS);
      r->xmtAccessValid = 0;
    }
  } else if (event == QO_REF_RENAME) {
    // The record pointer survives a rename, so only the stored path is replaced. The new string is
    // kept as the system's own and is freed later by MakeMonostatic.
    if (isXmt) {
      if (char* np = QoUtGetInstPath(changed, e)) {
        QoMMemFree(s->bistaticXmtr, e);
        s->bistaticXmtr = np;
      }
    }
  }
}

void QoRdrSetMonostatic(const char* path, QoTRadar* r) {
  if (r) MakeMonostatic(path, r);
}

// Makes the radar bistatic. Missing arguments leave it unchanged. xmtPath must not be the system's
// own bistaticXmtr string, because the old path is freed before the new one is copied. Whether xmt
// is a different radar is left to the caller.
void QoRdrSetTransmitter(const char* path, QoTRadar* r, const char* xmtPath, QoTRadar* xmt) {
  if (!r || !r->system || !xmtPath || !xmt) return;
  MakeMonostatic(path, r);
  QoTRdrSystem* s = r->system;
  s->bistaticXmtr = QoUtFileNewText(xmtPath);
  s->xmtRadar = xmt;
  s->monostatic = 0;
  QoErr e = 0;
  // The old access list belongs to the former transmitter; clearing the flag makes the next
  // QoRdrXmtAccessTimes replace it.
  r->xmtAccessValid = 0;
  if (path) QoUtAddReferrer(path, xmtPath, reinterpret_cast<QoWord>(xmt), e);
}

// Works from the end of the list through DropTarget, so each target's referrer is given up as
// well, which destroying the list would not do.
void QoRdrDropTargets(const char* path, QoTRadar* r) {
  if (!r || !r->targets) return;
  while (r->targets->count > 0) {
    auto* t = static_cast<const QoTRdrTarget*>(r->targets->entries[r->targets->count - 1]);
    DropTarget(path, r, t->target);
  }
}

namespace {

// A line-of-sight constraint of the ellipsoid (the vehicles' own: the segment between the
// two ends clear of the central body), added to the radar's list for one computation; null
// when there is none to lend or the radar holds one already.
QoTIvObjConstraint* LendLineOfSight(const char* path) {
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "Constraints", 0, e));
  if (e || !list) return nullptr;
  for (int32_t i = 0; i < list->count; ++i)
    if (auto* c = static_cast<const QoTIvObjConstraint*>(list->entries[i]);
        c && c->name && !std::strcmp(c->name, "LineOfSight"))
      return nullptr;
  // The definition is taken from the Satellite class by name and copied, so the shared definition
  // is never put on the radar's list.
  const QoTIvConstraintType* def = QoIvFindConstraintType("Satellite", "LineOfSight");
  if (!def) return nullptr;
  QoTIvObjConstraint* c = QoIvObjConstraintCopy(def, e);
  if (!c) return nullptr;
  QoUtListAddEntry(c, list, e);
  if (e) {
    QoIvObjConstraintFree(c, e);
    return nullptr;
  }
  return c;
}

// Undoes LendLineOfSight. The copy is recognised by its address, not by its name, so no other
// constraint can be removed by mistake. If it is no longer on the list it is freed directly. Null
// means nothing was lent.
void ReturnLineOfSight(const char* path, QoTIvObjConstraint* c) {
  if (!c) return;
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "Constraints", 0, e));
  for (int32_t i = 0; list && i < list->count; ++i)
    if (list->entries[i] == c) {
      QoUtListDeleteNthEntry(i + 1, list, e);
      return;
    }
  QoIvObjConstraintFree(c, e);
}

}  // namespace

// Returns the intervals in which the transmitter has access to the radar, kept on the record until
// forced or marked invalid. The radar owns the list; callers must not destroy it. Null with err 0
// means the radar is monostatic or no list could be made, while an empty list means the access was
// computed and has no intervals.
QoTList* QoRdrXmtAccessTimes(const char* path, QoTRadar* r, int32_t force, QoErr& err) {
  err = 0;
  if (!r || !r->system) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, path ? path : "", "no radar record");
    return nullptr;
  }
  QoErr e = 0;
  if (r->system->monostatic) {
    if (r->xmtAccess) QoUtListDestroy(r->xmtAccess, e);
    r->xmtAccess = nullptr;
    return nullptr;
  }
  if (r->xmtAccess && (force || !r->xmtAccessValid)) {
    QoUtListDestroy(r->xmtAccess, e);
    r->xmtAccess = nullptr;
  }
  if (!r->xmtAccess && path && r->system->bistaticXmtr) {
    const char* xp = r->system->bistaticXmtr;
    e = 0;
    // The radar constraints of both ends are taken off for the computation and the returned words
    // kept, as they are needed to put the same constraints back below. Every path from here on has
    // to reach those two calls.
    const QoWord savedXmt = ExecFirst(xp, QO_LOCAL, "RemRadarConstraints", 0, e);
    e = 0;
    const QoWord savedOwn = ExecFirst(path, QO_LOCAL, "RemRadarConstraints", 0, e);
    // A radar carries no line of sight of its own: for this access the radar borrows the
    // ellipsoid's, so that the transmitter sees it only where the central body leaves the
    // line between them clear, wherever either stands
    QoTIvObjConstraint* sight = LendLineOfSight(path);
    e = 0;
    // Limits the access to the times the radar is available; on an error the request goes out with
    // no such list.
    auto* avail = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "AvailableTimes", 0, e));
    if (e) avail = nullptr;
    struct {
      const char* to;
      int32_t f1, f2, f3;
      QoTList* times;
    } req{path, 1, 1, 1, avail};
    e = 0;
    auto* accPath = reinterpret_cast<char*>(
        ExecFirst(xp, QO_LOCAL, "Access", reinterpret_cast<QoWord>(&req), e));
    if (!e && accPath) {
      QoErr ae = 0;
      auto* times = reinterpret_cast<QoTList*>(ExecFirst(accPath, QO_LOCAL, "AccessTimes", 0, ae));
      if (!ae && times) {
        r->xmtAccess = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, ae);
        for (int32_t i = 1; r->xmtAccess && i <= times->count; ++i)
          if (auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(i, times, ae)))
            QoUtListAddEntry(QoUtIntervalCopy(iv, ae), r->xmtAccess, ae);
      }
      // The access is a temporary instance. Its intervals were copied above because they must
      // outlive this unload.
      QoUtUnloadInst(accPath, ae);
      QoMMemFree(accPath, ae);
    }
    if (avail) QoUtListDestroy(avail, e);
    // The borrowed constraint goes back before the radar's own are restored, the reverse of the
    // order in which the changes were made.
    ReturnLineOfSight(path, sight);
    e = 0;
    ExecFirst(xp, QO_LOCAL, "AddRadarConstraints", savedXmt, e);
    e = 0;
    ExecFirst(path, QO_LOCAL, "AddRadarConstraints", savedOwn, e);
    r->xmtAccessValid = 1;
  }
  return r->xmtAccess;
}

// Needs both a platform and a target that answer yes. A null path leaves its side out of the test,
// so (radar, null) asks about the platform alone. The platform question goes upward to the radar's
// parents, the target question to the target itself, and an error counts as no.
int32_t QoRdrSarCapable(const char* radarPath, const char* targetPath, QoErr& err) {
  err = 0;
  int32_t platform = 1, target = 1;
  QoErr e = 0;
  if (radarPath) {
    const QoWord w = ExecFirst(radarPath, QO_UP, "ValidSarPlatform", 0, e);
    platform = !e && w ? 1 : 0;
  }
  if (targetPath) {
    e = 0;
    const QoWord w = ExecFirst(targetPath, QO_LOCAL, "ValidSarTarget", 0, e);
    target = !e && w ? 1 : 0;
  }
  return platform && target ? 1 : 0;
}

// Builds a target with everything a state computation needs: tables for the target, the radar and,
// if bistatic, the transmitter, all over the same times, plus the link context. The caller owns
// the result until QoRdrAddTarget puts it on the list.
QoTRdrTarget* QoRdrTargetNew(const char* radarPath, const QoTRadar* r, const char* targetPath,
                             QoWord times, QoErr& err) {
  err = 0;
  if (!radarPath || !r || !targetPath || !r->system) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, radarPath ? radarPath : "", "no radar, radar record or target path");
    return nullptr;
  }
  QoErr e = 0;
  const QoWord data = QoUtGetInstData(targetPath, e);
  if (e || !data) {
    err = e ? e : QO_RDR_ERR_NULL;
    return nullptr;
  }
  auto* t = QoMMemNew<QoTRdrTarget>(err);
  if (!t) return nullptr;
  t->target = data;
  t->samples = QoUtListCreate(QoRdrSampleFree, QoRdrSampleCompare, QO_LIST_SORTED, e);
  t->targetTables = Tables(targetPath, times, err);
  if (!err) t->radarTables = Tables(radarPath, times, err);
  const char* xp = !r->system->monostatic ? r->system->bistaticXmtr : nullptr;
  if (!err && xp) t->xmtTables = Tables(xp, times, err);
  if (!err) t->link = QoRdrLinkCtxNew(radarPath, targetPath, xp, err);
  // Each step above runs only if the one before succeeded, so the fields not reached are still
  // null, and the normal free can clean up a partial target.
  if (err) {
    QoRdrTargetFree(t, e);
    return nullptr;
  }
  return t;
}

// Accepts null and partly built targets.
void QoRdrTargetFree(QoTRdrTarget* t, QoErr& err) {
  err = 0;
  if (!t) return;
  QoErr e = 0;
  if (t->samples) {
    // QoRdrSampleFree skips sets that are not marked owned. Marking them all first is what makes
    // destroying the list release them.
    for (int32_t i = 1; i <= t->samples->count; ++i)
      if (auto* s = static_cast<QoTRdrSampleSet*>(QoUtListGetNthEntry(i, t->samples, e)))
        s->owned = 1;
    QoUtListDestroy(t->samples, e);
  }
  for (QoTIvDynStateData* d : {t->radarTables, t->targetTables, t->xmtTables})
    if (d) QoIvStateDataFree(d, e);
  // Cleared whether valid or not, because QoRdrForgetStates only drops the flag and leaves the
  // state's contents in place.
  for (QoTRdrMemo& m : t->memo) QoRdrStateClear(&m.state, e);
  QoMMemFree(t->valueMemo, e);
  QoRdrLinkCtxFree(t->link, e);
  QoMMemFree(t, e);
}

// Matches on the instance data word and returns null if there is no such target. The result still
// belongs to the radar's list.
QoTRdrTarget* QoRdrFindTarget(const QoTRadar* r, QoWord target) {
  if (!r || !r->targets) return nullptr;
  QoTList* l = r->targets;
  for (int32_t i = 0; i < l->count; ++i) {
    auto* t = static_cast<QoTRdrTarget*>(l->entries[i]);
    if (t && t->target == target) return t;
  }
  return nullptr;
}

// Returns the target's state at a time, reusing a kept one where possible. There is one slot per
// level, so the pointer is borrowed: a later call that computes the same level at another time
// overwrites what it points to.
const QoTRdrState* QoRdrTargetState(const QoTRadar* r, QoTRdrTarget* t, double time, int32_t level,
                                    QoErr& err) {
  err = 0;
  if (!r || !t || level < 0 || level > 8) {
    err = QO_RDR_ERR_NULL;
    return nullptr;
  }
  // Searches from the lowest level up, so a fuller state can serve a smaller request. If level 3
  // is wanted and only slot 5 holds this exact time, slot 5 is returned and nothing is computed.
  for (int32_t l = 0; l <= 8; ++l) {
    const QoTRdrMemo& m = t->memo[l];
    // a failure is kept only for its own level: a smaller level may still compute
    if (m.valid && m.time == time && (m.err ? l == level : Holds(l, level))) {
      err = m.err;
      return err ? nullptr : &m.state;
    }
  }
  QoTRdrMemo& m = t->memo[level];
  QoRdrComputeState(r, time, t->target, t->radarTables, t->targetTables, t->xmtTables, level,
                    &m.state, err, t->link);
  m.time = time;
  // Failures are recorded as well, so repeating the same time and level returns the same error
  // without computing again, until the states are forgotten.
  m.valid = 1;
  m.err = err;
  return err ? nullptr : &m.state;
}

// Must run whenever something the states depend on changes, since the memo is keyed by time and
// level only and cannot notice it. The value memo is freed outright, the states are only marked
// invalid.
void QoRdrForgetStates(QoTRadar* r) {
  if (!r || !r->targets) return;
  for (int32_t i = 0; i < r->targets->count; ++i)
    if (auto* t = static_cast<QoTRdrTarget*>(r->targets->entries[i])) {
      for (QoTRdrMemo& m : t->memo) m.valid = 0;
      QoErr e = 0;
      QoMMemFree(t->valueMemo, e);
      t->valueMemo = nullptr;
    }
}

int QoRdrSampleCompare(const void* a, const void* b) {
  const auto* x = static_cast<const QoTRdrSampleSet*>(a);
  const auto* y = static_cast<const QoTRdrSampleSet*>(b);
  if (x->start == y->start && x->stop == y->stop && x->step == y->step) return 0;
  return x->start < y->start ? -1 : 1;
}

// Acts only on owned sets; an unowned set is left intact for whoever still uses it. The states are
// cleared one by one before their array goes, as each may hold memory of its own.
void QoRdrSampleFree(void* p, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTRdrSampleSet*>(p);
  if (!s || !s->owned) return;
  QoErr e = 0;
  if (s->states) {
    for (int32_t i = 0; i < s->count; ++i) QoRdrStateClear(&s->states[i], e);
    QoMMemFree(s->states, e);
  }
  QoMMemFree(s->times, e);
  QoMMemFree(s, e);
}

// Discards the sample sets of all targets but the one given in keep; 0 spares none. Targets,
// tables and memos stay.
void QoRdrInvalidateSamples(const char* path, QoTRadar* r, QoWord keep, QoErr& err) {
  err = 0;
  if (!r || !r->targets) return;
  QoErr e = 0;
  QoTRdrTarget* kept = nullptr;
  if (keep) {
    for (int32_t i = 1; i <= r->targets->count; ++i) {
      auto* t = static_cast<QoTRdrTarget*>(QoUtListGetNthEntry(i, r->targets, e));
      if (t && t->target == keep) {
        // The spared target is taken off the list so that the loop below can clear everything it
        // meets, and is added back afterwards.
        kept = static_cast<QoTRdrTarget*>(QoUtListRemoveNthEntry(i, r->targets, e));
        break;
      }
    }
  }
  for (int32_t i = 1; i <= r->targets->count; ++i) {
    auto* t = static_cast<QoTRdrTarget*>(QoUtListGetNthEntry(i, r->targets, e));
    if (!t || !t->samples) continue;
    for (int32_t j = 1; j <= t->samples->count; ++j)
      if (auto* s = static_cast<QoTRdrSampleSet*>(QoUtListGetNthEntry(j, t->samples, e)))
        s->owned = 1;
    QoUtListClear(t->samples, e);
  }
  if (kept) QoUtListAddEntry(kept, r->targets, e);
}

// Hands a target from QoRdrTargetNew to the radar's list, whose free function then releases it.
// This registers no referrer, although DropTarget removes one.
int32_t QoRdrAddTarget(QoTRadar* r, QoTRdrTarget* t, QoErr& err) {
  err = 0;
  if (!r || !r->targets || !t) {
    err = QO_RDR_ERR_NULL;
    return 0;
  }
  return QoUtListAddEntry(t, r->targets, err);
}

// Like the other table getters here, this returns a static array that the caller must not free or
// change.
const QoTMethod* QoRdrMethods(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kMethods / sizeof kMethods[0]);
  return kMethods;
}

const QoTMethod* QoRdrAccessMethods(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kAccessMethods / sizeof kAccessMethods[0]);
  return kAccessMethods;
}

const QoTMethod* QoRdrVehicleTargetMethods(int32_t* count) { return Table(kVehicleTarget, count); }
const QoTMethod* QoRdrPlaceTargetMethods(int32_t* count) { return Table(kPlaceTarget, count); }
const QoTMethod* QoRdrSurfaceTargetMethods(int32_t* count) { return Table(kSurfaceTarget, count); }
const QoTMethod* QoRdrScenarioTargetMethods(int32_t* count) {
  return Table(kScenarioTarget, count);
}
const QoTMethod* QoRdrOtherTargetMethods(int32_t* count) { return Table(kOtherTarget, count); }
