// The computation driver of one access, the pair's constraint list and available times.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvIntrpData.h"
#include "objects/access/QoIvLent.h"
#include "objects/access/QoIvLists.h"
#include "objects/access/QoIvOps.h"

namespace {

constexpr char kSource[] = "QoInview";

// Hands the code back so that a caller can post and assign it in one return statement; the outcome
// of the posting itself is dropped.
QoErr Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  return code;
}

// A null list or a null class name counts as not found.
bool InList(const QoTList* classes, const char* cls) {
  for (int32_t i = 0; classes && cls && i < classes->count; ++i)
    if (std::strcmp(static_cast<const char*>(classes->entries[i]), cls) == 0) return true;
  return false;
}

// Drops the last two parts of the path, a class and a name: "/A/x/B/y" gives "/A/x", and "/A/x"
// gives "", which ends the climb in QoIvConstraintApplies.
std::string ParentPath(const std::string& p) {
  size_t a = p.find_last_of('/');
  // A slash at 0 is refused too, since a - 1 would wrap round and the second search would cover
  // the whole string.
  if (a == std::string::npos || a == 0) return "";
  size_t b = p.find_last_of('/', a - 1);
  if (b == std::string::npos) return "";
  return p.substr(0, b);
}

// Gives the first entry of that name; an entry without a name is never matched.
const QoTIvObjConstraint* FindByName(const QoTList* list, const char* name) {
  for (int32_t i = 0; list && i < list->count; ++i) {
    auto* c = static_cast<const QoTIvObjConstraint*>(list->entries[i]);
    if (c->name && name && std::strcmp(c->name, name) == 0) return c;
  }
  return nullptr;
}

// Releases what one computation built; the stages' results stay with the record.
void Release(QoTIvAccess* r) {
  QoErr e;
  for (int32_t i = 0; r->stages && i < r->stages->count; ++i) {
    auto* st = static_cast<QoTIvStage*>(r->stages->entries[i]);
    for (int32_t j = 0; st->constraints && j < st->constraints->count; ++j) {
      auto* c = static_cast<QoTIvConstraint*>(st->constraints->entries[j]);
      // Prepared data goes back through the constraint's own cleanup when it has one, since only
      // that knows what hangs from it; otherwise it is a single block.
      if (c->prepared) {
        if (c->cleanup)
          c->cleanup(c->prepared, e);
        else
          QoMMemFree(c->prepared, e);
      }
      c->prepared = nullptr;
      // These point to the two end states freed below, so they must not outlive this call.
      c->own = c->other = nullptr;
    }
  }
  // The grid is freed while both states still exist, as it is reached through them.
  QoIvObjGridFree(r->fromState, r->toState, e);
  for (QoTIvObjState** s : {&r->fromState, &r->toState}) {
    if (!*s) continue;
    if ((*s)->stateData) QoIvStateDataFree((*s)->stateData, e);
    QoMMemFree((*s)->path, e);
    QoMMemFree(*s, e);
    *s = nullptr;
  }
  r->fromTableStates = r->toTableStates = 0;
  QoIvLastGridStep() = 1e20;
}

}  // namespace

// The bytes of an outcome: for each stage whether it was reached, its result, its flags and
// its constraints' intervals; then the access intervals. Each interval list is its count and
// (start, stop, kind) of each.
namespace {

// Returns the slot by reference, so the constructor and destructor of QoIvGivenOutcome can set and
// clear it.
QoIvGivenOutcome*& Given() {
  // the thread's own: the coverage workers search accesses too, and never install one
  thread_local QoIvGivenOutcome* g = nullptr;
  return g;
}

template <class T>
void PutRaw(std::vector<uint8_t>& out, T v) {
  const size_t at = out.size();
  out.resize(at + sizeof v);
  // Copied as raw bytes because the offset need not be aligned for T; the value keeps the
  // machine's byte order, so the bytes suit only a reader with the same order.
  std::memcpy(out.data() + at, &v, sizeof v);
}
template <class T>
bool GetRaw(const std::vector<uint8_t>& in, size_t& at, T& v) {
  // Compares with what is left instead of adding to at, so the test cannot overflow. On failure
  // neither at nor v changes.
  if (at > in.size() || sizeof v > in.size() - at) return false;
  std::memcpy(&v, in.data() + at, sizeof v);
  at += sizeof v;
  return true;
}
// False when an interval carries data of its owner, which bytes cannot carry.
bool PutIntervals(std::vector<uint8_t>& out, const QoTList* list) {
  // The leading byte keeps a missing list (0) apart from an empty one (1 and a count of 0). A list
  // of one interval takes 1 + 4 + 20 = 25 bytes.
  PutRaw<uint8_t>(out, list ? 1 : 0);
  if (!list) return true;
  PutRaw<uint32_t>(out, static_cast<uint32_t>(list->count));
  for (int32_t i = 0; i < list->count; ++i) {
    const auto* iv = static_cast<const QoTUtInterval*>(list->entries[i]);
    if (!iv || iv->extra) return false;
    PutRaw<double>(out, iv->start);
    PutRaw<double>(out, iv->stop);
    PutRaw<int32_t>(out, iv->kind);
  }
  return true;
}
// A decoded list that still knows whether it was there at all, so that NewList can give null for a
// missing one.
struct GivenList {
  bool present = false;
  std::vector<QoTUtInterval> items;
};
bool GetIntervals(const std::vector<uint8_t>& in, size_t& at, GivenList& list) {
  uint8_t present = 0;
  uint32_t n = 0;
  if (!GetRaw(in, at, present) || present > 1) return false;
  list.present = present != 0;
  if (!list.present) return true;
  constexpr size_t kItem = 2 * sizeof(double) + sizeof(int32_t);
  // The count is checked against the bytes left before the resize, so a damaged count cannot ask
  // for a huge array: with 40 bytes left, at most two items of 20 pass.
  if (!GetRaw(in, at, n) || n > (in.size() - at) / kItem) return false;
  list.items.resize(n);
  // Lets the first start pass the order test whatever it is; equal starts pass as well.
  double last = -HUGE_VAL;
  for (QoTUtInterval& iv : list.items) {
    iv.extra = nullptr;
    if (!GetRaw(in, at, iv.start) || !GetRaw(in, at, iv.stop) || !GetRaw(in, at, iv.kind))
      return false;
    // as a sorted list of the search holds them: times, in the order of their starts, of a kind
    if (!std::isfinite(iv.start) || !std::isfinite(iv.stop) || iv.stop < iv.start ||
        iv.start < last || iv.kind < QO_INTERVAL_CLOSED || iv.kind > QO_INTERVAL_OPEN_STOP)
      return false;
    last = iv.start;
  }
  return true;
}
// A flag the search leaves 0 or 1.
bool GetFlag(const std::vector<uint8_t>& in, size_t& at, int32_t& v) {
  return GetRaw(in, at, v) && (v == 0 || v == 1);
}
// Gives a list of separately allocated copies, or null for a missing one. When an allocation
// fails, err is set and the list holds the items added so far.
QoTList* NewList(const GivenList& given, QoErr& err) {
  if (!given.present) return nullptr;
  QoTList* out = QoIvNewIntervals(err);
  for (size_t i = 0; out && !err && i < given.items.size(); ++i) {
    auto* c = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), err));
    if (!c) break;
    *c = given.items[i];
    QoUtListAddEntry(c, out, err);
  }
  return out;
}

// One stage as decoded, kept apart from the run until all the bytes have been checked.
struct GivenStage {
  uint8_t reached = 0;
  GivenList output;
  int32_t tablesIncomplete = 0;
  uint32_t fromStates = 0, toStates = 0;
  std::vector<std::pair<GivenList, int32_t>> constraints;  // intervals, scratch
};

// Installs the open outcome into the run in place of its search when it is the run's pair's,
// fits its stages and holds what a search leaves (each list's intervals finite and in the
// order of their starts, of a kind; each flag 0 or 1); false to search.
bool InstallGiven(QoTIvComputeRun& run, QoErr& err) {
  // Works in two steps: everything is decoded and checked into local values first, and only then
  // is the run written to. A refusal therefore leaves the run as QoIvComputeBegin made it, ready
  // for QoIvComputeStages.
  QoIvGivenOutcome* g = Given();
  QoTIvAccess* r = run.record;
  // The bytes describe all stages from the first, so a run that restarts at a later stage cannot
  // take them; an outcome is also used once only.
  if (!g || g->installed || !r || run.first != 0 || r->fromData != g->from || r->toData != g->to)
    return false;
  const std::vector<uint8_t>& in = g->bytes;
  size_t at = 0;
  uint32_t count = 0;
  bool ok =
      GetRaw(in, at, count) && run.stages && count == static_cast<uint32_t>(run.stages->count);
  std::vector<GivenStage> stages(ok ? count : 0);
  for (uint32_t i = 0; ok && i < count; ++i) {
    GivenStage& gs = stages[i];
    const auto* st = static_cast<const QoTIvStage*>(run.stages->entries[i]);
    const uint32_t have = st->constraints ? static_cast<uint32_t>(st->constraints->count) : 0;
    uint32_t n = 0;
    // The fields are read in the order in which QoIvOutcomeBytes writes them, and the two must
    // change together. The constraint count has to equal the stage's own, because the entries are
    // matched by position.
    ok = GetRaw(in, at, gs.reached) && gs.reached <= 1 && GetIntervals(in, at, gs.output) &&
         GetFlag(in, at, gs.tablesIncomplete) && GetRaw(in, at, gs.fromStates) &&
         GetRaw(in, at, gs.toStates) && GetRaw(in, at, n) && n == have;
    gs.constraints.resize(ok ? n : 0);
    for (auto& [list, scratch] : gs.constraints)
      ok = ok && GetIntervals(in, at, list) && GetRaw(in, at, scratch);
  }
  GivenList intervals;
  int32_t dup = 0;
  // The access intervals must be present, and no byte may be left over.
  ok = ok && GetIntervals(in, at, intervals) && intervals.present && GetFlag(in, at, dup) &&
       at == in.size();
  if (!ok) return false;
  QoErr e = 0;
  err = 0;
  // Follows the chain a search would leave: a reached stage's input is the output of the last
  // stage before it that has one, or the considered times when there is none.
  const QoTList* input = r->considered;
  for (uint32_t i = 0; i < count && !err; ++i) {
    auto* st = static_cast<QoTIvStage*>(run.stages->entries[i]);
    const GivenStage& gs = stages[i];
    if (gs.reached) st->input = const_cast<QoTList*>(input);
    st->tablesIncomplete = gs.tablesIncomplete;
    st->fromStates = gs.fromStates;
    st->toStates = gs.toStates;
    // A stage without a stored output keeps the one it has, and the next stage's input stays as it
    // was.
    if (gs.output.present) {
      QoUtListDelete(st->output, e);
      st->output = NewList(gs.output, err);
      input = st->output;
    }
    for (size_t k = 0; k < gs.constraints.size() && !err; ++k) {
      auto* c = static_cast<QoTIvConstraint*>(st->constraints->entries[k]);
      if (gs.constraints[k].first.present) {
        QoUtListDelete(c->intervals, e);
        c->intervals = NewList(gs.constraints[k].first, err);
      }
      c->scratch = gs.constraints[k].second;
    }
  }
  // The working list is refilled in place because QoIvComputeEnd takes it over as the access
  // intervals.
  QoUtListClear(run.working, e);
  // each interval copied whole (its kind with it) before the sorted list places it
  for (size_t k = 0; !err && k < intervals.items.size(); ++k) {
    auto* c = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), err));
    if (!c) break;
    *c = intervals.items[k];
    QoUtListAddEntry(c, run.working, err);
  }
  // The flag is only ever raised here, never lowered.
  if (dup) r->dupIsDifferent = 1;
  g->installed = true;
  // True even when an allocation above set err: the run has been changed by then, so the caller
  // must end it with that error and not search it.
  return true;
}

}  // namespace

std::vector<uint8_t> QoIvOutcomeBytes(const QoTIvAccess* r) {
  std::vector<uint8_t> out;
  // Only a computation that ended with status 0 has an outcome to keep; otherwise the result is
  // empty.
  if (!r || r->lastStatus || !r->stages || !r->intervals) return out;
  PutRaw<uint32_t>(out, static_cast<uint32_t>(r->stages->count));
  bool ok = true;
  for (int32_t i = 0; ok && i < r->stages->count; ++i) {
    const auto* st = static_cast<const QoTIvStage*>(r->stages->entries[i]);
    // An input list marks a stage as reached, since QoIvComputeStages sets it just before
    // evaluating the stage.
    PutRaw<uint8_t>(out, st->input ? 1 : 0);
    ok = PutIntervals(out, st->output);
    PutRaw<int32_t>(out, st->tablesIncomplete);
    PutRaw<uint32_t>(out, st->fromStates);
    PutRaw<uint32_t>(out, st->toStates);
    const int32_t n = st->constraints ? st->constraints->count : 0;
    PutRaw<uint32_t>(out, static_cast<uint32_t>(n));
    for (int32_t k = 0; ok && k < n; ++k) {
      const auto* c = static_cast<const QoTIvConstraint*>(st->constraints->entries[k]);
      ok = PutIntervals(out, c->intervals);
      PutRaw<int32_t>(out, c->scratch);
    }
  }
  ok = ok && PutIntervals(out, r->intervals);
  PutRaw<int32_t>(out, r->dupIsDifferent);
  // Once a list has been refused the rest is incomplete, so nothing is returned instead of a part.
  if (!ok) out.clear();
  return out;
}

QoIvGivenOutcome::QoIvGivenOutcome(QoWord fromData, QoWord toData,
                                   const std::vector<uint8_t>& given)
    : from(fromData), to(toData), bytes(given) {
  // The first object on the thread holds the slot. One made while it lives is never looked at, and
  // its destructor leaves the slot alone because of the test there.
  if (!Given()) Given() = this;
}
QoIvGivenOutcome::~QoIvGivenOutcome() {
  if (Given() == this) Given() = nullptr;
}

// Fills the record and prepares the stages. On true, run holds the working list and the self path
// until QoIvComputeEnd; on false, nothing is left for the caller to end, though a record made here
// stays in *record.
bool QoIvComputeBegin(QoTList* considered, const char* fromPath, const char* toPath,
                      QoTList* stages, int32_t first, int32_t stageMode, int32_t noReferrer,
                      QoTIvAccess** record, QoTIvComputeRun& run, QoErr& err) {
  err = 0;
  QoErr e = 0;
  run = QoTIvComputeRun{};
  if (!fromPath || !toPath || !stages || !record)
    return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), false;
  if (!*record) {
    *record = static_cast<QoTIvAccess*>(QoMMemAlloc(1, sizeof(QoTIvAccess), err));
    if (!*record) return false;
  }
  QoTIvAccess* r = *record;
  r->stageMode = stageMode;
  // The error is cleared before each lookup and not read afterwards, so a failed one does not stop
  // the computation.
  e = 0;
  r->fromData = QoUtGetInstData(fromPath, e);
  e = 0;
  r->toData = QoUtGetInstData(toPath, e);
  r->fromTableStates = r->toTableStates = -1;
  char* self = nullptr;
  // Only a record carrying this tag is asked for its path; for others self stays null, and neither
  // the referrers nor the later notification apply.
  if (r->typeWord == QO_IV_ACCESS_TAG) {
    e = 0;
    self = QoUtGetInstPath(reinterpret_cast<QoWord>(r), e);
  }
  if (self && !noReferrer) {
    QoUtAddReferrer(self, fromPath, 0, e);
    QoUtAddReferrer(self, toPath, 0, e);
  }
  if (!considered) considered = r->considered;
  // When the caller passes the record's own list, or none, it is left alone; deleting it first
  // would destroy the very list to be copied.
  if (r->considered != considered) {
    QoUtListDelete(r->considered, e);
    r->considered = QoIvCopyIntervals(considered, err);
  }
  QoTList* working = nullptr;
  // A restart at a later stage begins with the output of the stage before it, cut to the
  // considered times. With first = 2 that is the output of stage 1; without such an output it
  // begins with all the considered times.
  if (first >= 1 && r->stages && first - 1 < r->stages->count &&
      static_cast<QoTIvStage*>(r->stages->entries[first - 1])->output) {
    working = QoIvNewIntervals(err);
    QoUtIntervalListIntersect(static_cast<QoTIvStage*>(r->stages->entries[first - 1])->output,
                              r->considered, working, err);
  } else {
    working = QoIvCopyIntervals(r->considered, err);
  }
  QoIvPrepareStages(fromPath, toPath, working, r, stages, first, err);
  // The failure is kept in lastStatus, and what was built is released here because QoIvComputeEnd
  // will not run.
  if (err) {
    r->lastStatus = err;
    Release(r);
    QoUtListDelete(working, e);
    QoMMemFree(self, e);
    return false;
  }
  run.record = r;
  run.stages = stages;
  run.first = first;
  run.working = working;
  run.self = self;
  return true;
}

// Passes one working list through the stages in turn and keeps a copy of it after each stage as
// that stage's output.
void QoIvComputeStages(QoTIvComputeRun& run, QoErr& err) {
  err = 0;
  QoErr e = 0;
  QoTIvAccess* r = run.record;
  QoTList* stages = run.stages;
  QoTList* working = run.working;
  const QoTList* input = r->considered;
  for (int32_t i = run.first; i < stages->count; ++i) {
    auto* st = static_cast<QoTIvStage*>(stages->entries[i]);
    // The input is borrowed from the record or from an earlier stage, so it must not be freed
    // through this stage.
    st->input = const_cast<QoTList*>(input);
    QoIvEvaluateStage(st, r, working, err);
    if (err) {
      // A stage that could not run leaves no result: what is stored must not read as access.
      QoUtListClear(working, e);
      break;
    }
    QoUtListDelete(st->output, e);
    st->output = QoIvCopyIntervals(working, e);
    input = st->output;
  }
  // Short tables are reported only after all the stages have run, and the working list is not
  // cleared, so the intervals found are kept along with the error.
  if (!err)
    for (int32_t i = run.first; i < stages->count; ++i)
      if (static_cast<QoTIvStage*>(stages->entries[i])->tablesIncomplete)
        err = QO_IV_ERR_TABLE_SHORT;
}

// Stores the result whatever the status is. The working list passes to the record, so it is not
// freed here.
void QoIvComputeEnd(QoTIvComputeRun& run, QoErr status) {
  QoErr e = 0;
  QoTIvAccess* r = run.record;
  if (!r) return;
  QoUtListDelete(r->intervals, e);
  r->intervals = run.working;
  r->lastStatus = status;
  // Released before the notification, so whoever is told finds the record with its new intervals
  // and status and without the temporary states.
  Release(r);
  if (run.self) QoUtRefNotify(run.self, 2, e);
  QoMMemFree(run.self, e);
  // Empties the run, so a second call stops at the null record and frees nothing twice.
  run = QoTIvComputeRun{};
}

// Begins the run, takes a given outcome if one fits or else searches, and ends the run. After a
// failed begin there is nothing to end; after a successful one QoIvComputeEnd has to run even when
// err is set, since it frees the self path and stores the status.
void QoIvComputeAccess(QoTList* considered, const char* fromPath, const char* toPath,
                       QoTList* stages, int32_t first, int32_t stageMode, int32_t noReferrer,
                       QoTIvAccess** record, QoErr& err) {
  QoTIvComputeRun run;
  if (!QoIvComputeBegin(considered, fromPath, toPath, stages, first, stageMode, noReferrer, record,
                        run, err))
    return;
  if (!InstallGiven(run, err)) QoIvComputeStages(run, err);
  QoIvComputeEnd(run, err);
}

// Searches with tables lent by the caller and a record on the stack, so no stored access is
// touched. Test err before using the returned list: when a constraint is refused during the
// binding, the list is still the plain copy of the considered times.
QoTList* QoIvSearchLent(const QoTList* considered, QoTList* constraints, int32_t stageMode,
                        const QoTIvLentEnds* ends, QoTIvObjState* from, QoTIvObjState* to,
                        QoErr& err) {
  err = 0;
  QoErr e = 0;
  if (!considered || !constraints || !ends || !from || !to || !ends->fromTables ||
      !ends->toTables) {
    // The constraint list is used up even when an argument is missing, so the caller must not
    // touch it after the call.
    QoUtListDelete(constraints, e);
    return err = QO_IV_ERR_NULL_ARG, nullptr;
  }
  QoTList* stages = QoIvBuildStages(nullptr, nullptr, constraints, stageMode, err);
  if (err) {
    QoUtListDelete(stages, e);
    return nullptr;
  }
  from->data = ends->fromData;
  to->data = ends->toData;
  // The tables are only lent; the const is cast away because the state holds a plain pointer, and
  // the pointers are cleared again before returning.
  from->stateData = const_cast<QoTIvDynStateData*>(ends->fromTables);
  to->stateData = const_cast<QoTIvDynStateData*>(ends->toTables);
  from->path = to->path = nullptr;  // no object is asked
  // States cached by an earlier search with the same two objects would belong to other tables.
  for (QoTIvObjState* r : {from, to}) QoIvStateCacheClear(&r->cache, e);
  QoTIvAccess rec{};
  rec.stageMode = stageMode;
  rec.fromData = ends->fromData;
  rec.toData = ends->toData;
  rec.fromTableStates = rec.toTableStates = -1;
  rec.fromState = from;
  rec.toState = to;
  QoIvLastGridStep() = 1e20;
  QoTList* working = QoIvCopyIntervals(considered, err);
  // the binding of QoIvPrepareStages, with the prepared data already in place
  for (int32_t si = 0; !err && si < stages->count; ++si) {
    auto* st = static_cast<QoTIvStage*>(stages->entries[si]);
    // The upper limit of the step; a constraint of a sampled kind can only lower it, so steps of
    // 0.2 and 1.0 leave 0.2.
    st->step = 0.51;
    for (int32_t ci = 0; st->constraints && ci < st->constraints->count && !err; ++ci) {
      auto* c = static_cast<QoTIvConstraint*>(st->constraints->entries[ci]);
      // A constraint's own side is the end that carries it, and the other side is the opposite
      // end. The states it needs are collected on the carrying end alone.
      const bool fromOwned = c->fromFlag != 0;
      c->ownData = fromOwned ? from->data : to->data;
      c->otherData = fromOwned ? to->data : from->data;
      c->own = fromOwned ? from : to;
      c->other = fromOwned ? to : from;
      if (fromOwned)
        st->fromStates |= c->statesNeeded;
      else
        st->toStates |= c->statesNeeded;
      if (c->kind >= QO_IV_KIND_BOOLEAN && c->kind <= QO_IV_KIND_MINMAX)
        st->step = std::min(st->step, c->step);
      // interval functions read files and objects: such a pair is searched on the main thread
      if (c->kind == QO_IV_KIND_INTERVAL || c->kind == QO_IV_KIND_INTERVAL_AFTER)
        err = QO_IV_ERR_NOT_USABLE;
    }
  }
  rec.stages = stages;
  for (int32_t i = 0; !err && i < stages->count; ++i) {
    auto* st = static_cast<QoTIvStage*>(stages->entries[i]);
    QoIvEvaluateStage(st, &rec, working, err);
    // As in QoIvComputeStages, a failed stage leaves no intervals, and err ends the loop.
    if (err) QoUtListClear(working, e);
  }
  if (!err)
    for (int32_t i = 0; i < stages->count; ++i)
      if (static_cast<QoTIvStage*>(stages->entries[i])->tablesIncomplete)
        err = QO_IV_ERR_TABLE_SHORT;
  // Must come before the stages are deleted, or the lent prepared data could be freed with its
  // constraints.
  for (int32_t i = 0; i < stages->count; ++i) {
    auto* st = static_cast<QoTIvStage*>(stages->entries[i]);
    for (int32_t j = 0; st->constraints && j < st->constraints->count; ++j)
      static_cast<QoTIvConstraint*>(st->constraints->entries[j])->prepared =
          nullptr;  // the caller's
  }
  QoUtListDelete(stages, e);
  from->stateData = to->stateData = nullptr;
  QoIvLastGridStep() = 1e20;
  return working;
}

// Asks each end for its constraints against the other and copies those that apply into one sorted
// list. Index i is the end that carries the constraint and j the one it is tested on.
QoTList* QoIvBuildConstraintList(const char* fromPath, const char* toPath, QoErr& err) {
  err = 0;
  if (!fromPath || !toPath) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  const char* paths[2] = {fromPath, toPath};
  QoTList* lists[2];
  QoWord bodies[2];
  QoWord data[2];
  for (int i = 0; i < 2; ++i) {
    QoErr e = 0;
    lists[i] = reinterpret_cast<QoTList*>(
        ExecFirst(paths[i], QO_LOCAL, "Constraints", reinterpret_cast<QoWord>(paths[1 - i]), e));
    e = 0;
    bodies[i] = ExecFirst(paths[i], QO_UPLOCAL, "CentralBody", 0, e);
    e = 0;
    data[i] = QoUtGetInstData(paths[i], e);
  }
  QoTList* out = QoUtListCreate(QoIvConstraintFree, QoIvConstraintCompare, QO_LIST_SORTED, err);
  if (!out) return nullptr;
  for (int i = 0; i < 2 && !err; ++i) {
    const int j = 1 - i;
    for (int32_t k = 0; lists[i] && k < lists[i]->count && !err; ++k) {
      auto* c = static_cast<const QoTIvObjConstraint*>(lists[i]->entries[k]);
      QoErr e = 0;
      if (!QoIvConstraintApplies(paths[j], c, e)) continue;
      // Around one central body, the same named constraint on both ends is listed once unless
      // keepBoth is set. With priorities 2 and 1 the entry of 2 is skipped and that of 1 stays;
      // with equal priorities neither gives way, so both are listed.
      if (!c->keepBoth && bodies[0] == bodies[1]) {
        const QoTIvObjConstraint* d = FindByName(lists[j], c->name);
        e = 0;
        // The other end's entry can stand in only if it applies in its own direction; otherwise
        // the pair would lose the constraint altogether.
        if (d && QoIvConstraintApplies(paths[i], d, e) &&
            (d->keepBoth == 1 || d->priority < c->priority))
          continue;  // the other end's entry stands for the pair
      }
      auto* n = static_cast<QoTIvConstraint*>(QoMMemAlloc(1, sizeof(QoTIvConstraint), err));
      if (!n) break;
      // The name is copied as new text, so the entry does not depend on the object's own list for
      // it.
      n->name = QoDbNewText(c->name ? c->name : "", err);
      n->kind = c->kind;
      n->statesNeeded = c->statesNeeded;
      n->priority = c->priority;
      n->step = c->step;
      n->evaluator = c->evaluator;
      n->prepare = c->prepare;
      n->cleanup = c->cleanup;
      n->value = c->value;
      n->ownData = data[i];
      n->otherData = data[j];
      n->scratch = c->scratch;
      // Records which end carries the constraint; QoIvSearchLent reads it to choose the own and
      // other states.
      n->fromFlag = i == 0 ? 1 : 0;
      QoUtListAddEntry(n, out, err);
    }
  }
  return out;
}

// Answers 1 when the class of the other object, or of a parent reached on the way up, is in the
// constraint's list. For "/A/x/B/y" the object itself is tried first and then "/A/x".
int32_t QoIvConstraintApplies(const char* otherPath, const QoTIvObjConstraint* c, QoErr& err) {
  err = 0;
  if (!otherPath || !c) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), 0;
  std::string p = otherPath;
  QoErr e = 0;
  if (InList(c->classes, QoUtGetClassName(p.c_str(), e))) return 1;
  for (p = ParentPath(p); !p.empty(); p = ParentPath(p)) {
    e = 0;
    // The climb goes on only through parents that allow access: an answer of 0 or an error ends it
    // before the parent's class is looked at.
    if (!(ExecFirst(p.c_str(), QO_LOCAL, "AccessAllowed", 0, e) != 0 && e == 0)) return 0;
    e = 0;
    if (InList(c->classes, QoUtGetClassName(p.c_str(), e))) return 1;
  }
  return 0;
}

// Uses the times both ends share, else those of the one end that gave a list, else the single
// interval that the from object answers. Null with err 0 means that none of these gave anything.
QoTList* QoIvGetAvailableTimes(const char* fromPath, const char* toPath, QoErr& err) {
  err = 0;
  if (!fromPath || !toPath) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  QoErr e = 0;
  auto* a = reinterpret_cast<QoTList*>(
      ExecFirst(fromPath, QO_UPLOCAL, "AvailableTimes", reinterpret_cast<QoWord>(toPath), e));
  e = 0;
  auto* b = reinterpret_cast<QoTList*>(
      ExecFirst(toPath, QO_UPLOCAL, "AvailableTimes", reinterpret_cast<QoWord>(fromPath), e));
  if (a && b) {
    // The intersection is written back into the first list, which is returned, so only the second
    // has to be deleted.
    QoUtIntervalListIntersect(a, b, a, err);
    QoUtListDelete(b, e);
    return a;
  }
  if (a || b) return a ? a : b;
  e = 0;
  auto* iv =
      reinterpret_cast<const QoTUtInterval*>(ExecFirst(fromPath, QO_UP, "GetInterval", 0, e));
  if (!iv || e) return nullptr;
  QoTList* out = QoIvNewIntervals(err);
  if (!out) return nullptr;
  auto* c = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), err));
  if (!c) return out;
  *c = *iv;
  // The copy must not share the data attached to the owner's interval, or freeing the list could
  // reach it.
  c->extra = nullptr;
  QoUtListAddEntry(c, out, err);
  return out;
}
