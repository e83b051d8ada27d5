/*
 * Splits the constraints of an access into stages and narrows a working list of intervals stage by
 * stage to the times at which they hold. QoIvBuildStages makes the stages, QoIvPrepareStages binds
 * each constraint to its two objects and applies the interval constraints of stage 0, and
 * QoIvEvaluateStage does the rest, so they have to be called in that order. During sampling the
 * object states are put into one cache per object, refilled for each sample, and state tables are
 * reused from stage to stage when they suffice. QoIvGetDynStateData stands apart and fetches the
 * tables of two objects directly.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "astro/bodies/QoAsEarthValues.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvIntrpData.h"
#include "objects/access/QoIvLists.h"

namespace {

constexpr char kSource[] = "QoIv";
constexpr double kInf = std::numeric_limits<double>::infinity();

// -1 not read yet; 0 the variable is not set; 1 set, with the mode below.
int32_t gFastState = -1;
int32_t gFastMode = 0;

QoTList* NewConstraintList(QoErr& err) {
  return QoUtListCreate(QoIvConstraintFree, QoIvConstraintCompare, QO_LIST_SORTED, err);
}

// 0.51 is the ceiling of the step: preparing takes the minimum with the steps of the sampled
// constraints, so 0.3 and 0.8 give 0.3, and 0.8 alone gives 0.51.
QoTIvStage* NewStage(int32_t number, QoErr& err) {
  auto* s = static_cast<QoTIvStage*>(QoMMemAlloc(1, sizeof(QoTIvStage), err));
  if (!s) return nullptr;
  s->number = number;
  s->step = 0.51;
  s->constraints = NewConstraintList(err);
  return s;
}

QoTIvEvalArgs ArgsOf(const QoTIvConstraint* c) {
  QoTIvEvalArgs a{};
  a.own = c->own;
  a.other = c->other;
  a.ownData = c->ownData;
  a.otherData = c->otherData;
  a.value = c->value;
  a.prepared = c->prepared;
  a.raw = 0;
  a.fromFlag = c->fromFlag;
  return a;
}

// Drops zero-length pieces and joins pieces that touch: two working intervals that meet
// at a point (two day windows, two intervals of a file) are one stretch of access.
void Tidy(QoTList* list, QoErr& err) {
  if (!list || list->count == 0) return;
  bool needed = false;
  for (int32_t j = 0; j < list->count && !needed; ++j) {
    const QoTUtInterval* p = QoIvIntervalAt(list, j);
    needed = !(p->stop > p->start) || (j > 0 && p->start <= QoIvIntervalAt(list, j - 1)->stop);
  }
  if (!needed) return;
  std::vector<std::pair<double, double>> kept;
  kept.reserve(static_cast<size_t>(list->count));
  for (int32_t j = 0; j < list->count; ++j) {
    const QoTUtInterval* p = QoIvIntervalAt(list, j);
    // Relies on start order. [0, 10], [10, 20] and [25, 25] become [0, 20]: the second joins the
    // first and the third has no length.
    if (!kept.empty() && p->start <= kept.back().second) {
      kept.back().second = std::max(kept.back().second, p->stop);
    } else if (p->stop > p->start) {
      kept.emplace_back(p->start, p->stop);
    }
  }
  QoErr e;
  QoUtListClear(list, e);
  for (const auto& k : kept) QoIvAddInterval(list, k.first, k.second, err);
}

// An interval constraint into its own result list; the working list keeps what it allows.
void ApplyInterval(QoTIvConstraint* c, QoTList* working, QoErr& err) {
  if (!c->evaluator.interval) return;  // a type without an evaluator holds
  if (!c->intervals)
    c->intervals = QoIvNewIntervals(err);
  else
    QoUtListClear(c->intervals, err);
  if (err) return;
  QoTIvEvalArgs a = ArgsOf(c);
  a.statesNeeded = c->statesNeeded;
  c->evaluator.interval(c->own ? c->own->path : nullptr, working, &a, c->intervals);
  QoUtIntervalListIntersect(working, c->intervals, working, err);
  if (!err) Tidy(working, err);
}

// Puts row k of the tables into the cache, with 3 doubles per row and 4 for attitudes: k = 2
// copies positions[6] to positions[8]. The position of an object that doesn't move is left as
// StaticToCache set it.
void CopyToCache(QoTIvObjState* r, int32_t k, double delay) {
  QoTIvStateCache& c = r->cache;
  if (r->moving) {
    std::memcpy(c.position, r->positions + 3 * k, 3 * sizeof(double));
    std::memcpy(c.velocity, r->velocities + 3 * k, 3 * sizeof(double));
  }
  std::memcpy(c.relPosition, r->relPositions + 3 * k, 3 * sizeof(double));
  std::memcpy(c.relVelocity, r->relVelocities + 3 * k, 3 * sizeof(double));
  c.range = r->gridRanges[k];
  c.lightTime = delay;
  if (r->attTabulated) {
    std::memcpy(c.attitude, r->attitudes + 4 * k, 4 * sizeof(double));
    std::memcpy(c.angVel, r->angVels + 3 * k, 3 * sizeof(double));
  }
}

// A static object's single state, put in its cache once.
void StaticToCache(QoTIvObjState* r) {
  const QoTIvDynStateData* d = r->stateData;
  if (!d) return;
  // Fewer than two positions means a fixed place; velocities that are missing become zero instead
  // of keeping old values.
  if (d->posCount < 2 && d->positions) {
    std::memcpy(r->cache.position, d->positions, 3 * sizeof(double));
    if (d->velocities)
      std::memcpy(r->cache.velocity, d->velocities, 3 * sizeof(double));
    else
      std::memset(r->cache.velocity, 0, sizeof r->cache.velocity);
  }
  if (d->attitudes && d->attCount == 1) {
    std::memcpy(r->cache.attitude, d->attitudes, 4 * sizeof(double));
    if (d->angVels) std::memcpy(r->cache.angVel, d->angVels, 3 * sizeof(double));
  }
}

}  // namespace

// Starts far above 0.51, the ceiling of a stage's step, so the first comparison in
// QoIvEvaluateStage can't take the tables as fine enough before this thread has built some.
double& QoIvLastGridStep() {
  thread_local double step = 1e20;  // one per thread, as the searches
  return step;
}

void QoIvStagesResetForTest() {
  gFastState = -1;
  gFastMode = 0;
  QoIvLastGridStep() = 1e20;
}

int QoIvStageCompare(const void* a, const void* b) {
  const int32_t x = static_cast<const QoTIvStage*>(a)->number;
  const int32_t y = static_cast<const QoTIvStage*>(b)->number;
  return x < y ? -1 : x > y ? 1 : 0;
}

void QoIvStageFree(void* p, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTIvStage*>(p);
  if (!s) return;
  QoErr e;
  QoUtListDelete(s->constraints, e);
  QoUtListDelete(s->output, e);
  QoMMemFree(s, e);
}

// Mode 0 puts the whole list into one stage, mode 1 spreads it over several. On success the
// constraints pass to the stages in both, and the caller must not delete the list; with another
// mode or a null list the result is empty and nothing is taken over.
QoTList* QoIvBuildStages(const char*, const char*, QoTList* constraints, int32_t mode, QoErr& err) {
  err = 0;
  QoTList* stages = QoUtListCreate(QoIvStageFree, QoIvStageCompare, QO_LIST_SORTED, err);
  if (!stages) return nullptr;
  // Read once per process: a later change of the variable has no effect.
  if (gFastState < 0) {
    const char* v = std::getenv("QRV_FAST_ACCESS");
    gFastState = v ? 1 : 0;
    // Only a text of digits, blanks and signs that reads as 1 gives mode 1: "1" and " +1" do,
    // while "1x" and "2" give 0.
    gFastMode = v && std::atoi(v) == 1 && std::strspn(v, " 0123456789+-") == std::strlen(v) ? 1 : 0;
  }
  // A set variable overrides the caller's mode, also when its text gives 0.
  if (gFastState == 1) mode = gFastMode;
  if (mode != 0 && mode != 1) return stages;
  if (!constraints) return stages;
  if (mode == 0) {
    auto* s = static_cast<QoTIvStage*>(QoMMemAlloc(1, sizeof(QoTIvStage), err));
    if (!s) return stages;
    s->step = 0.51;
    s->constraints = constraints;
    QoUtListAddEntry(s, stages, err);
    return stages;
  }
  // One stage per constraint, in list order, except that interval constraints of priority 0 share
  // the stage of the first of them. Intervals A and B of priority 0 around a sampled S give stage
  // 0 with A and B and stage 1 with S.
  const int32_t n = constraints->count;
  std::vector<bool> taken(n, false);
  int32_t number = 0;
  for (int32_t i = 0; i < n && !err; ++i) {
    if (taken[i]) continue;
    auto* c = static_cast<QoTIvConstraint*>(constraints->entries[i]);
    QoTIvStage* s = NewStage(number++, err);
    if (!s) break;
    QoUtListAddEntry(c, s->constraints, err);
    taken[i] = true;
    if (c->kind == QO_IV_KIND_INTERVAL && c->priority == 0)
      for (int32_t j = i + 1; j < n; ++j) {
        auto* d = static_cast<QoTIvConstraint*>(constraints->entries[j]);
        if (!taken[j] && d->kind == QO_IV_KIND_INTERVAL && d->priority == 0) {
          QoUtListAddEntry(d, s->constraints, err);
          taken[j] = true;
        }
      }
    QoUtListAddEntry(s, stages, err);
  }
  QoErr e;
  QoUtListDeleteShallow(constraints, e);
  return stages;
}

// Makes fresh state records for both ends and ties the constraints of the stages from first onward
// to them; the stages before first are not touched.
void QoIvPrepareStages(const char* fromPath, const char* toPath, QoTList* working,
                       QoTIvAccess* access, QoTList* stages, int32_t first, QoErr& err) {
  err = 0;
  QoErr e;
  if (!fromPath || !toPath || !access || !stages) {
    QoUtErrorPost(QO_IV_ERR_NULL_ARG, kSource, __LINE__, 0, e);
    return void(err = QO_IV_ERR_NULL_ARG);
  }
  QoTIvObjState* rec[2] = {nullptr, nullptr};
  const char* paths[2] = {fromPath, toPath};
  for (int i = 0; i < 2; ++i) {
    rec[i] = static_cast<QoTIvObjState*>(QoMMemAlloc(1, sizeof(QoTIvObjState), err));
    if (!rec[i]) return;
    QoIvStateCacheClear(&rec[i]->cache, e);
    e = 0;
    rec[i]->data = QoUtGetInstData(paths[i], e);
    rec[i]->path = QoDbNewText(paths[i], err);
  }
  access->fromState = rec[0];
  access->toState = rec[1];
  // The same list may be handed in again; deleting it then would free the stages about to be
  // prepared.
  if (access->stages != stages) {
    QoUtListDelete(access->stages, e);
    access->stages = stages;
  }
  for (int32_t si = first; si < stages->count; ++si) {
    auto* st = static_cast<QoTIvStage*>(stages->entries[si]);
    st->step = 0.51;
    for (int32_t ci = 0; st->constraints && ci < st->constraints->count; ++ci) {
      auto* c = static_cast<QoTIvConstraint*>(st->constraints->entries[ci]);
      const bool fromOwned = c->fromFlag != 0;
      // fromFlag picks the end that counts as own; for a constraint of the to object the two
      // records change places.
      c->ownData = fromOwned ? rec[0]->data : rec[1]->data;
      c->otherData = fromOwned ? rec[1]->data : rec[0]->data;
      c->own = fromOwned ? rec[0] : rec[1];
      c->other = fromOwned ? rec[1] : rec[0];
      if (fromOwned)
        st->fromStates |= c->statesNeeded;
      else
        st->toStates |= c->statesNeeded;
      if (c->prepare) {
        // Preparing can happen more than once, so an earlier result is released first, by the
        // constraint's own cleanup where it has one.
        if (c->prepared && c->cleanup)
          c->cleanup(c->prepared, e);
        else if (c->prepared)
          QoMMemFree(c->prepared, e);
        c->prepared = nullptr;
        QoErr pe = 0;
        c->prepared = c->prepare(c->ownData, c->otherData, pe);
      }
      // only what is sampled sets the grid's angle step
      if (c->kind >= QO_IV_KIND_BOOLEAN && c->kind <= QO_IV_KIND_MINMAX)
        st->step = std::min(st->step, c->step);
      // Stage 0 is done here and the later stages in QoIvEvaluateStage, so that no constraint of
      // this kind is applied in both.
      if (st->number == 0 && c->kind == QO_IV_KIND_INTERVAL && working) {
        ApplyInterval(c, working, err);
        if (err) return;
      }
    }
  }
}

// Position and velocity go to both ends as soon as one needs them; attitude is passed on only by
// request. With POS and NEED_OTHER_ATT in fs and nothing in ts, both end up with POS and ts also
// gets ATT.
void QoIvWidenStageStates(uint32_t& fs, uint32_t& ts) {
  if ((fs | ts) & QO_IV_STATE_POS) fs |= QO_IV_STATE_POS, ts |= QO_IV_STATE_POS;
  if ((fs | ts) & QO_IV_STATE_VEL) fs |= QO_IV_STATE_VEL, ts |= QO_IV_STATE_VEL;
  if (fs & QO_IV_NEED_OTHER_ATT) ts |= QO_IV_STATE_ATT;
  if (ts & QO_IV_NEED_OTHER_ATT) fs |= QO_IV_STATE_ATT;
}

// Applies interval constraints first, then the sampled ones on a common time grid, then those of
// the AFTER kind. Each step works on what the one before left in working; an empty list skips the
// sampling.
void QoIvEvaluateStage(QoTIvStage* st, QoTIvAccess* access, QoTList* working, QoErr& err) {
  err = 0;
  QoErr e;
  if (!st || !access || !working || !access->fromState || !access->toState) {
    QoUtErrorPost(QO_IV_ERR_NULL_ARG, kSource, __LINE__, 0, e);
    return void(err = QO_IV_ERR_NULL_ARG);
  }
  QoTIvObjState* from = access->fromState;
  QoTIvObjState* to = access->toState;
  std::vector<QoTIvConstraint*> sampled, last;
  for (int32_t ci = 0; st->constraints && ci < st->constraints->count; ++ci) {
    auto* c = static_cast<QoTIvConstraint*>(st->constraints->entries[ci]);
    c->scratch = 0;
    if (c->kind == QO_IV_KIND_INTERVAL) {
      if (st->number >= 1 && working->count > 0) {
        ApplyInterval(c, working, err);
        if (err) return;
      }
    } else if (c->kind == QO_IV_KIND_INTERVAL_AFTER) {
      last.push_back(c);
    } else if (c->evaluator.sampled) {
      sampled.push_back(c);  // a type without an evaluator is never called: it holds
    }
  }
  // Widened before the comparison below, which needs the bits the tables are really built with.
  QoIvWidenStageStates(st->fromStates, st->toStates);
  const uint32_t fs = st->fromStates, ts = st->toStates;

  if (!sampled.empty() && working->count > 0) {
    // Tables serve again only if they hold the same states and a grid at least as fine: after a
    // build at 0.2 a stage with 0.3 reuses them, one with 0.1 builds anew.
    const bool same = access->fromTableStates == static_cast<int32_t>(fs) &&
                      access->toTableStates == static_cast<int32_t>(ts) && from->gridTimes &&
                      st->step >= QoIvLastGridStep();
    QoErr te = 0;
    if (same) {
      QoIvNarrowStateTables(working, st, from, to, te);
    } else {
      QoIvBuildStateTables(working, st, from, to, te);
      QoIvLastGridStep() = st->step;
      access->fromTableStates = static_cast<int32_t>(st->fromStates);
      access->toTableStates = static_cast<int32_t>(st->toStates);
    }
    // Short tables aren't fatal: the stage is marked incomplete and goes on with the samples there
    // are.
    if (te == QO_IV_ERR_TABLE_SHORT)
      st->tablesIncomplete = 1;
    else if (te)
      return void(err = te);
    // After the tables exist and before the sampling, because CopyToCache skips the position of
    // what doesn't move.
    StaticToCache(from);
    StaticToCache(to);
    QoErr ce = 0;
    const double light = QoAsGetSpeedOfLight(ce);
    if (!access->dupIsDifferent && from->gridRanges && from->gridCount > 0 && light > 0 &&
        from->gridRanges[0] / light > 1.0)
      access->dupIsDifferent = 1;
    const int32_t n = from->gridCount;
    std::vector<double*> values(sampled.size(), nullptr);
    for (size_t i = 0; i < sampled.size(); ++i) {
      values[i] = static_cast<double*>(QoMMemAlloc(n > 0 ? n : 1, sizeof(double), err));
      sampled[i]->sampleTimes = from->gridTimes;
      sampled[i]->sampleValues = values[i];
    }
    std::vector<QoTIvEvalArgs> args(sampled.size());
    // The loop reads this copy and gathers in result; working is replaced only when all went well,
    // so a failure in the sampling leaves it as it was.
    QoTList* copy = QoIvCopyIntervals(working, err);
    QoTList* result = QoIvNewIntervals(err);
    QoTList* pieces = QoIvNewIntervals(err);
    const bool directionOnly = from->cache.directionOnly || to->cache.directionOnly;
    for (int32_t w = 0; copy && w < copy->count && !err; ++w) {
      const QoTUtInterval* iv = QoIvIntervalAt(copy, w);
      const double* times = from->gridTimes;
      // First sample not before start and last not after stop: with times 0, 10, 20, 30 and the
      // interval 10 to 25 they are 1 and 2.
      const int32_t i0 =
          static_cast<int32_t>(std::lower_bound(times, times + n, iv->start) - times);
      const int32_t i1 =
          static_cast<int32_t>(std::upper_bound(times, times + n, iv->stop) - times) - 1;
      if (i0 > i1) {
        // beyond the tables (a partial build): no sample, so no access here
        st->tablesIncomplete = 1;
        continue;
      }
      for (int32_t k = i0; k <= i1; ++k) {
        const double delay = directionOnly ? 0.0 : from->gridRanges[k] / light;
        // Both caches must hold sample k before the evaluators run; each constraint then writes
        // index k of its own array.
        CopyToCache(from, k, delay);
        CopyToCache(to, k, delay);
        for (size_t i = 0; i < sampled.size(); ++i) {
          args[i] = ArgsOf(sampled[i]);
          values[i][k] = sampled[i]->evaluator.sampled(times[k], &args[i]);
        }
      }
      // Starts as the whole interval; each constraint in turn cuts it to where it holds.
      QoUtListClear(pieces, e);
      QoIvAddInterval(pieces, iv->start, iv->stop, err);
      for (size_t i = 0; i < sampled.size() && !err; ++i) {
        QoTIvConstraint* c = sampled[i];
        args[i] = ArgsOf(c);
        QoErr se = 0;
        QoTList* held = nullptr;
        const int32_t m = i1 - i0 + 1;
        if (c->kind == QO_IV_KIND_MINMAX)
          held = QoIvMinMaxCrossings(times + i0, values[i] + i0, m, c->evaluator.sampled, &args[i],
                                     se);
        else if (c->kind == QO_IV_KIND_BOOLEAN)
          held = QoIvBooleanCrossings(times + i0, values[i] + i0, m, c->evaluator.sampled, &args[i],
                                      se);
        else
          held =
              QoIvSignCrossings(times + i0, values[i] + i0, m, c->evaluator.sampled, &args[i], se);
        if (se == QO_IV_ERR_TABLE_SHORT) {
          // the states ran out inside the bracket: nothing of this interval is kept
          st->tablesIncomplete = 1;
          // pieces stays empty from here, so the constraints that follow can't bring time back.
          QoUtListClear(pieces, e);
          QoUtListDelete(held, e);
          continue;
        }
        if (se) {
          err = se;
          QoUtListDelete(held, e);
          break;
        }
        // this interval's own pieces: the accumulated list also holds the previous
        // interval's, which may end where this one starts
        if (held)
          QoUtIntervalListIntersect(pieces, held, pieces, err);
        else
          QoUtListClear(pieces, e);
        if (!c->intervals) c->intervals = QoIvNewIntervals(err);
        // The entries move to the constraint's own list, so held goes without them.
        for (int32_t j = 0; held && j < held->count; ++j)
          QoUtListAddEntry(held->entries[j], c->intervals, err);
        if (held) QoUtListDeleteShallow(held, e);
      }
      for (int32_t j = 0; j < pieces->count; ++j) {
        const QoTUtInterval* p = QoIvIntervalAt(pieces, j);
        if (p->stop > p->start) QoIvAddInterval(result, p->start, p->stop, err);
      }
    }
    if (!err) Tidy(result, err);
    if (!err) {
      QoUtListClear(working, e);
      for (int32_t j = 0; result && j < result->count; ++j)
        QoUtListAddEntry(result->entries[j], working, e);
      if (result) QoUtListDeleteShallow(result, e);
    } else {
      QoUtListDelete(result, e);
    }
    QoUtListDelete(pieces, e);
    QoUtListDelete(copy, e);
    // The grid is borrowed from the from object and the values are freed here, so the constraints
    // must not keep pointers to either.
    for (size_t i = 0; i < sampled.size(); ++i) {
      QoMMemFree(values[i], e);
      sampled[i]->sampleValues = nullptr;
      sampled[i]->sampleTimes = nullptr;
    }
    if (err) return;
  }
  for (QoTIvConstraint* c : last) {
    ApplyInterval(c, working, err);
    if (err) return;
  }
}

// Each end is asked in turn with the other as partner; the states requested are those its own
// constraints need plus extra.
void QoIvGetDynStateData(const char* fromPath, const char* toPath, QoTList* intervals,
                         QoTIvDynStateData** fromTables, QoTIvDynStateData** toTables,
                         uint32_t extra, QoErr& err) {
  err = 0;
  QoErr e;
  if (!fromPath || !toPath || !fromTables || !toTables) {
    QoUtErrorPost(QO_IV_ERR_NULL_ARG, kSource, __LINE__, 0, e);
    return void(err = QO_IV_ERR_NULL_ARG);
  }
  const char* paths[2] = {fromPath, toPath};
  QoTIvDynStateData** outs[2] = {fromTables, toTables};
  for (int i = 0; i < 2; ++i) {
    const char* other = paths[1 - i];
    uint32_t bits = extra;
    double step = 0.51;
    e = 0;
    auto* list = reinterpret_cast<QoTList*>(
        ExecFirst(paths[i], QO_LOCAL, "Constraints", reinterpret_cast<QoWord>(other), e));
    for (int32_t k = 0; list && k < list->count; ++k) {
      auto* c = static_cast<const QoTIvObjConstraint*>(list->entries[k]);
      bits |= c->statesNeeded;
      step = std::min(step, c->step);
    }
    e = 0;
    QoTIvDynStateReq req{static_cast<int32_t>(bits), intervals, QoUtGetInstData(other, e), 0, step};
    err = 0;
    *outs[i] = reinterpret_cast<QoTIvDynStateData*>(
        ExecFirst(paths[i], QO_LOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), err));
  }
}
