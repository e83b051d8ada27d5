/*
 * Evaluates constraints at single times, in two ways. The one-point access tabulates states for a
 * considered list that is just one instant, checks the available times, computes the relative
 * state, then walks one end's constraints and, if the other end is an object too, that end's with
 * the roles swapped. The pair constraint splits the work: create looks up, prepares and tabulates
 * once, eval then answers for one time after another, and free releases what create gathered. Both
 * evaluate on temporary records that borrow the tables' arrays, so the tables must outlive them.
 */
#include "objects/access/QoIvOnePoint.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvLists.h"
#include "objects/access/QoIvOps.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoIv";
// One state at one time starts its light time from zero: iterate it to convergence, so the
// answer is the search's (which carries the light time over from the grid point before).
constexpr double kLightTimeTol = 1e-9;

// Returns the code it was given, so a caller can post and set err in one expression. The subject,
// if there is one, goes out as a second post with the same code.
QoErr Post(QoErr code, int line, const char* subject = nullptr) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  if (subject) QoUtErrorPost(code, subject, 0, 0, e);
  return code;
}

void Fill(QoTIvObjState& s, QoWord data, const char* path, QoTIvDynStateData* t) {
  // Clearing comes first: fields not set below must be zero, and with a null table everything but
  // the data and path stays that way.
  std::memset(&s, 0, sizeof s);
  s.data = data;
  s.path = const_cast<char*>(path);
  s.stateData = t;
  if (!t) return;
  // These pointers are borrowed from the table. The record must not free them, and it is of no use
  // once the table is freed.
  s.gridTimes = t->posTimes;
  s.positions = t->positions;
  s.velocities = t->velocities;
  s.angVels = t->angVels;
  s.attitudes = t->attitudes;
  s.centralBody = t->centralBody;
  s.frame = t->frame;
  s.gridCount = t->posCount;
  s.attFrame = t->hasAttitude ? 1 : 0;
  QoErr e;
  QoIvStateCacheClear(&s.cache, e);
}

QoTIvDynStateData* States(const char* path, uint32_t bits, QoTList* considered, QoWord other,
                          QoErr& err) {
  // The request lives on the stack for the length of the call. The table that comes back belongs
  // to the caller, who releases it with FreeTable.
  QoTIvDynStateReq req{static_cast<int32_t>(bits), considered, other, 0, 0.0};
  err = 0;
  return reinterpret_cast<QoTIvDynStateData*>(
      ExecFirst(path, QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), err));
}

void FreeTable(QoTIvDynStateData* t) {
  if (!t) return;
  QoErr e;
  QoIvStateTableFree(t, e);
  QoMMemFree(t, e);
}

// 2002 when the object limits its times and the time is outside them.
bool Available(const char* path, double time, QoErr& err) {
  QoErr e = 0;
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "AvailableTimes", 0, e));
  // No list means the object does not limit its times; an empty list would make every time fall
  // outside. The list is the caller's to delete.
  if (!l) return true;
  const bool in = QoUtIntervalListContains(time, l, e) == 1;
  QoUtListDelete(l, e);
  if (!in) err = Post(QO_IV_ERR_OUTSIDE_TIMES, __LINE__, path);
  return in;
}

struct Walk {
  double time;
  QoTList* considered;
  QoTList* violated;
  int32_t stopAtFirst;
  // Starts as access and can only drop to 0, so both ends can be walked with the same record and
  // one violation at either end decides the answer.
  int32_t answer = 1;
  bool stopped = false;
};

// One end's constraints with that end as owner; false once the walk is to stop.
bool Evaluate(Walk& w, const char* ownPath, const char* otherPath, QoTIvObjState* own,
              QoTIvObjState* other, int32_t fromFlag) {
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(
      ExecFirst(ownPath, QO_LOCAL, "Constraints", reinterpret_cast<QoWord>(otherPath), e));
  for (int32_t i = 0; list && i < list->count; ++i) {
    auto* c = static_cast<const QoTIvObjConstraint*>(list->entries[i]);
    e = 0;
    // A bare point has no path to test against, so with a point the constraints are evaluated
    // without this check.
    if (otherPath && !QoIvConstraintApplies(otherPath, c, e)) continue;
    QoTIvEvalArgs a{own, other, own->data, other->data, c->value, nullptr, 0, 0, fromFlag};
    bool violated = false;
    bool evaluated = true;
    if (c->prepare) {
      e = 0;
      a.prepared = c->prepare(own->data, other->data, e);
      // a constraint that cannot be set up does not hold
      if (e) {
        Post(QO_IV_ERR_NOT_USABLE, __LINE__, c->name);
        violated = true;
        evaluated = false;
      }
    }
    if (evaluated) {
      switch (c->kind) {
        case QO_IV_KIND_INTERVAL: {
          // An interval constraint is run over the considered list, which is the single instant,
          // and holds if its result contains that instant. No result list counts as violated.
          QoTList* result = QoIvNewIntervals(e);
          if (c->evaluator.interval && result)
            c->evaluator.interval(ownPath, w.considered, &a, result);
          violated = !result || QoUtIntervalListContains(w.time, result, e) != 1;
          QoUtListDelete(result, e);
          break;
        }
        case QO_IV_KIND_BOOLEAN:
          violated = c->evaluator.sampled && c->evaluator.sampled(w.time, &a) == 0.0;
          break;
        case QO_IV_KIND_SIGN:
          violated = c->evaluator.sampled && c->evaluator.sampled(w.time, &a) < 0.0;
          break;
        case QO_IV_KIND_MINMAX: {
          auto* lim = static_cast<const QoTIvMinMax*>(c->value);
          if (c->evaluator.sampled && lim) {
            const double v = c->evaluator.sampled(w.time, &a);
            // a value at a limit is outside, as the interval search takes it
            violated = (lim->useMin && !(v > lim->min)) || (lim->useMax && !(v < lim->max));
          }
          break;
        }
        default:
          break;
      }
    }
    // Cleanup runs before the result is looked at, so that neither the continue nor the early
    // return below can leave prepared data behind.
    if (a.prepared && c->cleanup) c->cleanup(a.prepared, e);
    if (!violated) continue;
    w.answer = 0;
    if (w.violated) QoUtListAddEntry(QoDbNewText(c->name ? c->name : "", e), w.violated, e);
    // Any other setting keeps walking after a violation, so that the violated list, when the
    // caller gave one, collects the later names as well.
    if (w.stopAtFirst == 1) {
      w.stopped = true;
      return false;
    }
  }
  return true;
}

}  // namespace

QoWord QoIv1PtAccess(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTIvOnePointRequest*>(arg);
  // no question, no access
  if (!path || !req) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), 0;
  QoErr e = 0;
  const QoWord own = QoUtGetInstData(path, e);
  if (!own) return err = e ? e : QO_ERR_NO_PATH, 0;
  QoWord other = 0;
  if (req->otherPath) {
    e = 0;
    other = QoUtGetInstData(req->otherPath, e);
    if (!other) return err = e ? e : QO_ERR_NO_PATH, 0;
  }
  // The list must not free its element, which is the local interval below with equal start and
  // stop. It is deleted shallowly before that interval goes out of scope.
  QoTList* considered = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (!considered) return 0;
  QoTUtInterval at{req->time, req->time, QO_INTERVAL_CLOSED, nullptr};
  QoUtListAddEntry(&at, considered, e);
  const uint32_t bits = QO_IV_STATE_POS | QO_IV_STATE_ATT;
  QoTIvDynStateData* ownTable = States(path, bits, considered, other, e);
  QoTIvDynStateData point{};
  QoTIvDynStateData* otherTable = nullptr;
  if (req->otherPath) {
    otherTable = States(req->otherPath, bits, considered, own, e);
  } else {
    // A fixed point is wrapped as a table with one position, borrowing the request's arrays. It
    // has no times and no attitude, and it lives on the stack, so the end of the method leaves it
    // out of FreeTable.
    point.positions = const_cast<double*>(req->pointPos);
    point.velocities = const_cast<double*>(req->pointVel);
    point.centralBody = req->pointBody;
    point.frame = req->pointFrame;
    point.posCount = 1;
    otherTable = &point;
  }
  QoWord answer = 0;
  if (!ownTable || !otherTable) {
    err = Post(QO_IV_ERR_NO_STATE_DATA, __LINE__, !ownTable ? path : req->otherPath);
  } else if (Available(path, req->time, err) &&
             (!req->otherPath || Available(req->otherPath, req->time, err))) {
    QoTIvObjState s[2];
    Fill(s[0], own, path, ownTable);
    Fill(s[1], other, req->otherPath, otherTable);
    // Must precede the walk: both caches are brought to the requested time here, and the
    // evaluators receive the records that hold them.
    QoIvRelativeStateTol(req->time, ownTable, otherTable, 1, &s[0].cache, &s[1].cache,
                         kLightTimeTol, err);
    if (err) {
      Post(err, __LINE__, path);
    } else {
      Walk w{req->time, considered, req->violated, req->stopAtFirst};
      // The second walk is skipped when the first one stopped early or the other end is a bare
      // point. The last argument tells the evaluators whether the owner is the first end.
      if (Evaluate(w, path, req->otherPath, &s[0], &s[1], 1) && req->otherPath)
        Evaluate(w, req->otherPath, path, &s[1], &s[0], 0);
      answer = w.answer;
    }
  }
  QoUtListDeleteShallow(considered, e);
  FreeTable(ownTable);
  if (otherTable != &point) FreeTable(otherTable);
  return answer;
}

QoTIvPairConstraint* QoIvPairConstraintCreate(const char* firstPath, const char* secondPath,
                                              const char* name, int32_t owner, QoTList* considered,
                                              QoErr& err) {
  err = 0;
  if (!firstPath || !secondPath || !name) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  auto* p = static_cast<QoTIvPairConstraint*>(QoMMemAlloc(1, sizeof(QoTIvPairConstraint), err));
  if (!p) return nullptr;
  // Failure paths free the partly built record through this separate variable, so that err keeps
  // the reason for the failure. Free skips members that are still null.
  QoErr fe = 0;
  p->firstData = QoUtGetInstData(firstPath, err);
  if (!err) p->secondData = QoUtGetInstData(secondPath, err);
  if (err) return QoIvPairConstraintFree(p, fe), nullptr;
  p->raw = 1;
  p->owner = owner;
  // A nonzero owner means the first path owns the constraint. With owner 0 the second path
  // supplies the definition and the first is tested as the other end.
  const char* ownerPath = owner ? firstPath : secondPath;
  const char* otherPath = owner ? secondPath : firstPath;
  QoErr e = 0;
  auto* t = reinterpret_cast<const QoTIvConstraintType*>(
      ExecFirst(ownerPath, QO_LOCAL, "ConstraintDef", reinterpret_cast<QoWord>(name), e));
  e = 0;
  // An interval constraint is refused because it yields intervals over a span rather than a number
  // at a time.
  if (!t || t->kind == QO_IV_KIND_INTERVAL || !t->evaluator.sampled ||
      !QoIvConstraintApplies(otherPath, t, e)) {
    err = Post(QO_IV_ERR_NOT_USABLE, __LINE__, name);
    return QoIvPairConstraintFree(p, fe), nullptr;
  }
  const QoWord ownData = owner ? p->firstData : p->secondData;
  const QoWord otherData = owner ? p->secondData : p->firstData;
  if (t->prepare) {
    p->prepared = t->prepare(ownData, otherData, err);
    if (err) return QoIvPairConstraintFree(p, fe), nullptr;
  }
  p->evaluator = t->evaluator.sampled;
  // Stored only once prepare has succeeded, so a failed prepare is not followed by a cleanup when
  // the record is freed.
  p->cleanup = t->cleanup;
  // The owner's table carries the states the type asks for; the other end gets position and
  // velocity. With owner 1 the first table is built with ownBits, with owner 0 the second.
  const uint32_t ownBits = t->statesNeeded, otherBits = QO_IV_STATE_POS | QO_IV_STATE_VEL;
  p->first = States(firstPath, owner ? ownBits : otherBits, considered, p->secondData, err);
  if (!err && p->first)
    p->second = States(secondPath, owner ? otherBits : ownBits, considered, p->firstData, err);
  if (err || !p->first || !p->second) {
    if (!err) err = QO_IV_ERR_NO_STATE_DATA;
    // The second table is not requested when the first fails, so a missing first table names the
    // first path and any other failure the second.
    Post(err, __LINE__, !p->first ? firstPath : secondPath);
    return QoIvPairConstraintFree(p, fe), nullptr;
  }
  return p;
}

// Returns the evaluator's own number, not compared with any limit: the constraint value passed on
// is null. NaN stands for an incomplete record or a relative state that could not be computed.
double QoIvPairConstraintEval(double time, void* context) {
  auto* p = static_cast<QoTIvPairConstraint*>(context);
  if (!p || !p->evaluator || !p->first || !p->second)
    return std::numeric_limits<double>::quiet_NaN();
  // fresh records every time: each evaluation starts its light time from zero
  QoTIvObjState s[2];
  Fill(s[0], p->firstData, nullptr, p->first);
  Fill(s[1], p->secondData, nullptr, p->second);
  // The records follow the order of the paths, while the evaluator wants the owner first, so owner
  // 0 swaps them.
  QoTIvObjState& own = p->owner ? s[0] : s[1];
  QoTIvObjState& other = p->owner ? s[1] : s[0];
  QoErr e = 0;
  QoIvRelativeStateTol(time, own.stateData, other.stateData, p->owner, &own.cache, &other.cache,
                       kLightTimeTol, e);
  if (e) return std::numeric_limits<double>::quiet_NaN();
  QoTIvEvalArgs a{&own, &other, own.data, other.data, nullptr, p->prepared, 0, 1, p->owner};
  return p->evaluator(time, &a);
}

void QoIvPairConstraintFree(QoTIvPairConstraint* p, QoErr& err) {
  err = 0;
  if (!p) return;
  QoErr e;
  // Prepared data is released with the cleanup taken from the type at creation. Tables that were
  // not built are null, and FreeTable ignores them.
  if (p->prepared && p->cleanup) p->cleanup(p->prepared, e);
  FreeTable(p->first);
  FreeTable(p->second);
  QoMMemFree(p, e);
}
