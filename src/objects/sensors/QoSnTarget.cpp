/*
 * Points a sensor at its assigned targets and keeps the times at which each can be seen.
 * Assignment computes in-view intervals through a temporary access; at each update the interval
 * covering the time, from the in-views or from a schedule, picks the target, and its position is
 * turned into azimuth, elevation and angular velocity. The assigned list owns the target records
 * and in-view intervals borrow them, so in-views must go before their record, while schedule
 * intervals carry records of their own. Schedule and in-views may be one and the same list, which
 * has to be freed or shifted once. After a load, paths must be resolved before in-views are
 * computed.
 */
#include "objects/sensors/QoSnTarget.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvExt.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnTypes.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSrc[] = "QoSnTarget";
constexpr char kPtSrc[] = "QoSnPtTgt";
constexpr char kLoadSrc[] = "QoSnLoad";
constexpr double kFarthest = 1.0e12;

QoTSensor* Rec(QoWord data) { return reinterpret_cast<QoTSensor*>(data); }

// Hands the code back so that a caller can post and set its own err in one statement; the status
// of the post itself is dropped.
QoErr Post(QoErr code, const char* source, int line) {
  QoErr e;
  QoUtErrorPost(code, source, line, 0, e);
  return code;
}

void PostText(QoErr code, const std::string& text) {
  QoErr e;
  QoUtErrorPost(code, text.c_str(), 0, 0, e);
}

bool IsTargeted(const QoTSensor* sn) {
  return sn && sn->orient.pointing && sn->orient.pointing->method &&
         sn->orient.pointing->method->name &&
         std::strcmp(sn->orient.pointing->method->name, "Targeted") == 0;
}

// The method's data may be cast to this type only when the method's name matches, since the
// pointer itself carries no type.
QoTSnPtTargeted* Data(QoTSensor* sn) {
  return IsTargeted(sn) ? static_cast<QoTSnPtTargeted*>(sn->orient.pointing->data) : nullptr;
}

// The object's path, empty once it is gone.
std::string PathOf(QoWord data) {
  // Callers take an empty path as the sign that the target no longer exists.
  if (!data) return "";
  QoErr e = 0;
  return QoSnTakeText(QoUtGetInstPath(data, e));
}

std::string ParentOf(const std::string& path) {
  std::string p = path;
  // Cuts two parts, a class and a name, so "/Scenario/S/Satellite/A/Sensor/B" becomes
  // "/Scenario/S/Satellite/A".
  for (int i = 0; i < 2; ++i) {
    const size_t cut = p.rfind('/');
    if (cut != std::string::npos) p.erase(cut);
  }
  return p;
}

std::string Relative(const std::string& full, const std::string& root) {
  QoErr e = 0;
  char* r = QoUtPathToRelative(full.c_str(), root.c_str(), e);
  // Falls back to the full path, so the caller always has some path to store.
  if (e || !r) return full;
  return QoSnTakeText(r);
}

const QoTSnTarget* TargetOf(const QoTUtInterval* iv) {
  return static_cast<const QoTSnTarget*>(iv->extra);
}
// Answers 0 for an interval without a record. DeleteIntervalsOf must therefore not be called with
// 0, or it would delete all such intervals.
QoWord TargetDataOf(const QoTUtInterval* iv) { return iv->extra ? TargetOf(iv)->targetData : 0; }

// Stores extra as given. Whether the interval owns it depends on the free function of the list it
// goes into, and when null is returned extra still belongs to the caller.
QoTUtInterval* Interval(double start, double stop, int32_t kind, void* extra, QoErr& err) {
  auto* c = QoMMemNew<QoTUtInterval>(err);
  if (!c) return nullptr;
  c->start = start;
  c->stop = stop;
  c->kind = kind;
  c->extra = extra;
  return c;
}

int32_t Count(const QoTList* l) { return l ? l->count : 0; }

// Deletes the intervals of `list` whose target record is `target`.
void DeleteIntervalsOf(QoTList* list, QoWord target) {
  if (!list) return;
  QoErr e = 0;
  // Walks from the end because a deletion moves the later entries down; the list counts entries
  // from 1, hence i + 1.
  for (int32_t i = list->count - 1; i >= 0; --i)
    if (TargetDataOf(static_cast<QoTUtInterval*>(list->entries[i])) == target)
      QoUtListDeleteNthEntry(i + 1, list, e);
}

// Deletes in-view intervals that borrow `entry`.
void DeleteInviewsOf(QoTList* list, const QoTSnTarget* entry) {
  // Matches the record's address, not its content. It has to run before the record is freed, or
  // these intervals would point at freed memory.
  if (!list) return;
  QoErr e = 0;
  for (int32_t i = list->count - 1; i >= 0; --i)
    if (static_cast<QoTUtInterval*>(list->entries[i])->extra == entry)
      QoUtListDeleteNthEntry(i + 1, list, e);
}

// Frees the record through the list, so the caller's pointer is invalid afterwards.
void DeleteEntry(QoTList* list, const QoTSnTarget* entry) {
  if (!list) return;
  QoErr e = 0;
  for (int32_t i = 0; i < list->count; ++i)
    if (list->entries[i] == entry) {
      QoUtListDeleteNthEntry(i + 1, list, e);
      return;
    }
}

QoTSnTarget* FindAssigned(const QoTList* assigned, const QoTSnTarget* key) {
  for (int32_t i = 0; i < Count(assigned); ++i) {
    auto* t = static_cast<QoTSnTarget*>(assigned->entries[i]);
    // A result of -1, meaning the two cannot be compared, counts as no match.
    if (QoSnTargetCompare(key, t) == 0) return t;
  }
  return nullptr;
}

QoTSnTarget* AssignedWithData(const QoTList* assigned, QoWord data) {
  for (int32_t i = 0; i < Count(assigned); ++i) {
    auto* t = static_cast<QoTSnTarget*>(assigned->entries[i]);
    if (t->targetData == data) return t;
  }
  return nullptr;
}

// Replaces the display radii with a single one, the target's distance from the centre of the body:
// a position of (3, 4, 0) gives 5. The pattern count is set to 1 to agree with the list.
void SetRadius(QoTSensor* sn, const double* pos) {
  QoErr e = 0;
  if (!sn->display.radii) return;
  for (int32_t i = 0; i < sn->display.radii->count; ++i)
    QoMMemFree(sn->display.radii->entries[i], e);
  QoUtListClear(sn->display.radii, e);
  auto* r = static_cast<double*>(QoMMemAlloc(1, sizeof(double), e));
  if (!r) return;
  *r = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]);
  QoUtListAddEntry(r, sn->display.radii, e);
  sn->display.numPatterns = 1;
}

// Position and velocity (six doubles) an object answers to ECFPosition at t; false when it
// does not answer. The answer is copied at once: objects answer from a buffer of their own.
bool EcfState(const char* path, int32_t direction, double t, double* out) {
  QoErr e = 0;
  const auto* s = reinterpret_cast<const double*>(
      ExecFirst(path, direction, "ECFPosition", reinterpret_cast<QoWord>(&t), e));
  if (e || !s) return false;
  std::memcpy(out, s, 6 * sizeof(double));
  return true;
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const double* a) { return std::sqrt(Dot(a, a)); }
void Cross(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
void MatVec(const double* m, const double* v, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
}
// Multiplies by the transpose, which for a rotation is the inverse. QoSnPointAtTarget uses it to
// bring a body vector back to the fixed axes.
void MatTVec(const double* m, const double* v, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2];
}

// In-views of one target from a temporary access; -1 when no access could be made (the
// caller removes the entry), else 0.
int32_t AssignOne(const char* path, QoTSnPtTargeted* d, QoTSnTarget* entry) {
  const std::string target = PathOf(entry->targetData);
  // A target that is gone is no failure: 0 is returned and its entry stays in the list.
  if (target.empty()) return 0;
  QoErr e = 0;
  // In-views read from a file are kept until QoSnTargetedLoadPP clears the flag; until then just
  // the reference to the target is recorded.
  if (d->inviewsFromFile) {
    QoUtAddReferrer(path, target.c_str(), 0, e);
    return 0;
  }
  DeleteInviewsOf(d->inviews, entry);
  DeleteIntervalsOf(d->inviews, entry->targetData);
  // While this is set, QoSnTargetedAvailableTimes gives no times, so in-views being replaced do
  // not limit the access that computes the new ones. It must be cleared on every way out.
  d->computingInviews = 1;
  QoTIvAccessRequest req{target.c_str(), 1, 1, 1, nullptr};
  char* access = reinterpret_cast<char*>(
      ExecFirst(path, QO_LOCAL, "Access", reinterpret_cast<QoWord>(&req), e));
  if (!access) {
    d->computingInviews = 0;
    return -1;
  }
  e = 0;
  const auto* times =
      reinterpret_cast<const QoTList*>(ExecFirst(access, QO_LOCAL, "AccessTimes", 0, e));
  e = 0;
  QoUtAddReferrer(path, target.c_str(), 0, e);
  d->computingInviews = 0;
  if (Count(times) > 0) {
    if (!d->inviews) d->inviews = QoSnNewTargetIntervalList(QoSnInviewFree, e);
    for (int32_t i = 0; d->inviews && i < times->count; ++i) {
      const auto* iv = static_cast<const QoTUtInterval*>(times->entries[i]);
      // The times are copied because the access that owns them is unloaded below. The copy borrows
      // entry as its target record.
      if (QoTUtInterval* c = Interval(iv->start, iv->stop, iv->kind, entry, e))
        QoUtListAddEntry(c, d->inviews, e);
    }
  }
  e = 0;
  QoUtUnloadInst(access, e);
  QoMMemFree(access, e);
  return 0;
}

// Every assigned target's in-views; the entries whose access cannot be made are removed
// once the walk is over, so that no entry is skipped.
void AssignAll(const char* path, QoTSnPtTargeted* d) {
  std::vector<QoTSnTarget*> failed;
  for (int32_t i = 0; i < Count(d->assigned); ++i) {
    auto* entry = static_cast<QoTSnTarget*>(d->assigned->entries[i]);
    if (AssignOne(path, d, entry) < 0) failed.push_back(entry);
  }
  for (QoTSnTarget* f : failed) {
    // The in-views go first because they borrow the entry that is freed next.
    DeleteInviewsOf(d->inviews, f);
    DeleteEntry(d->assigned, f);
  }
}

// The sensor's data when it points at targets; posts 7000 or 7010.
QoTSnPtTargeted* Checked(const char* path, QoTSensor* sn, bool needArg, QoWord arg, QoErr& err) {
  // On success err is left alone, so callers set it to 0 beforehand.
  if (!path || !sn || (needArg && !arg)) {
    err = Post(QO_SN_ERR_NULL, kSrc, __LINE__);
    return nullptr;
  }
  QoTSnPtTargeted* d = Data(sn);
  if (!d) err = Post(QO_SN_ERR_NOT_TARGETED, kSrc, __LINE__);
  return d;
}

}  // namespace

// ---- List functions

int QoSnTargetCompare(const void* a, const void* b) {
  auto* x = static_cast<const QoTSnTarget*>(a);
  auto* y = static_cast<const QoTSnTarget*>(b);
  if (!x || !y) return -1;
  // Paths decide when both records have one, and the object data otherwise, which is how records
  // copied without a path are matched. With nothing in common the result is -1. The value tells
  // equal from unequal and gives no order, so target lists append instead of sorting.
  if (x->path && y->path) return std::strcmp(x->path, y->path) == 0 ? 0 : 1;
  if (x->targetData && y->targetData) return x->targetData == y->targetData ? 0 : 1;
  return -1;
}

// Frees the record and its path. The object behind targetData is not the record's and is left
// alone.
void QoSnTargetFree(void* entry, QoErr& err) {
  err = 0;
  auto* t = static_cast<QoTSnTarget*>(entry);
  if (!t) return;
  QoMMemFree(t->path, err);
  QoMMemFree(t, err);
}

// Used for schedule lists, whose intervals own their target record.
void QoSnTargetIntervalFree(void* interval, QoErr& err) {
  err = 0;
  auto* iv = static_cast<QoTUtInterval*>(interval);
  if (!iv) return;
  QoSnTargetFree(iv->extra, err);
  QoMMemFree(iv, err);
}

// Leaves extra alone, since an in-view interval borrows its record from the assigned list.
void QoSnInviewFree(void* interval, QoErr& err) { QoMMemFree(interval, err); }

QoTList* QoSnNewTargetList(QoErr& err) {
  return QoUtListCreate(QoSnTargetFree, QoSnTargetCompare, QO_LIST_APPEND, err);
}

// The free function decides ownership: QoSnTargetIntervalFree frees the target records with the
// intervals, QoSnInviewFree does not. Sorting by start is what lets QoSnTargetsAtTime stop early.
QoTList* QoSnNewTargetIntervalList(QoTListFreeFn freeFn, QoErr& err) {
  return QoUtListCreate(freeFn, QoUtIntervalCompare, QO_LIST_SORTED, err);
}

QoTSnTarget* QoSnNewTarget(const char* path, QoWord targetData, QoErr& err) {
  auto* t = QoMMemNew<QoTSnTarget>(err);
  if (!t) return nullptr;
  if (path) t->path = QoDbNewText(path, err);
  t->targetData = targetData;
  return t;
}

// ---- Method operations

void QoSnPtTargetedNew(const char* path, QoTSensor* sensor, void** data, QoErr& err) {
  err = 0;
  if (!data) {
    err = Post(QO_SN_ERR_NULL, kPtSrc, __LINE__);
    return;
  }
  auto* d = QoMMemNew<QoTSnPtTargeted>(err);
  if (!d) return;
  d->mode = QO_SN_TGT_TRACKING;
  void* fixed = nullptr;
  QoErr e = 0;
  QoSnPtFixedNew(path, sensor, &fixed, e);
  if (fixed) {
    // The fixed pointing data is held by value, so it is copied out and the temporary is freed. If
    // none could be made, the defaults below end in the quaternion 0, 0, 0, 1, which is no
    // rotation.
    d->fixed = *static_cast<QoTSnPtFixed*>(fixed);
    QoSnPtFixedFree(fixed, e);
  } else {
    d->fixed = QoTSnPtFixed{0, 323, {0, 0, 0, 1}};
  }
  *data = d;
}

void QoSnPtTargetedFree(void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnPtTargeted*>(data);
  if (!d) return;
  QoErr e = 0;
  if (d->assigned) QoUtListDelete(d->assigned, e);
  // When both pointers name the same list it is deleted once, through inviews.
  if (d->schedule && d->schedule != d->inviews) QoUtListDelete(d->schedule, e);
  if (d->inviews) QoUtListDelete(d->inviews, e);
  QoMMemFree(d, err);
}

void* QoSnPtTargetedCopy(const void* data, QoErr& err) {
  err = 0;
  auto* from = static_cast<const QoTSnPtTargeted*>(data);
  auto* c = QoMMemNew<QoTSnPtTargeted>(err);
  if (!c || !from) return c;
  *c = *from;
  // The plain copy above shares the source's lists. They are dropped before new ones are built, or
  // two owners would free the same memory.
  c->assigned = c->inviews = c->schedule = nullptr;
  QoErr e = 0;
  if (from->assigned) {
    c->assigned = QoSnNewTargetList(e);
    for (int32_t i = 0; c->assigned && i < from->assigned->count; ++i) {
      auto* t = static_cast<const QoTSnTarget*>(from->assigned->entries[i]);
      // Copied records carry the object data but no path, so they are compared by data.
      if (QoTSnTarget* n = QoSnNewTarget(nullptr, t->targetData, e))
        QoUtListAddEntry(n, c->assigned, e);
    }
  }
  if (from->schedule) {
    c->schedule = QoSnNewTargetIntervalList(QoSnTargetIntervalFree, e);
    for (int32_t i = 0; c->schedule && i < from->schedule->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(from->schedule->entries[i]);
      QoTSnTarget* ref = QoSnNewTarget(nullptr, TargetDataOf(iv), e);
      if (QoTUtInterval* n = Interval(iv->start, iv->stop, iv->kind, ref, e))
        QoUtListAddEntry(n, c->schedule, e);
      else
        QoSnTargetFree(ref, e);
    }
  }
  // Keeps the source's arrangement: where its schedule is also its in-view list, the copy shares
  // one list as well.
  if (from->inviews && from->inviews == from->schedule) {
    c->inviews = c->schedule;
  } else if (from->inviews) {
    c->inviews = QoSnNewTargetIntervalList(QoSnInviewFree, e);
    for (int32_t i = 0; c->inviews && i < from->inviews->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(from->inviews->entries[i]);
      // A copied in-view must borrow from the copy's own assigned list, since the source may be
      // freed first. The record is found by object data.
      QoTSnTarget* owner = AssignedWithData(c->assigned, TargetDataOf(iv));
      if (QoTUtInterval* n = Interval(iv->start, iv->stop, iv->kind, owner, e))
        QoUtListAddEntry(n, c->inviews, e);
    }
  }
  return c;
}

int32_t QoSnPtTargetedCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  auto* x = static_cast<const QoTSnPtTargeted*>(a);
  auto* y = static_cast<const QoTSnPtTargeted*>(b);
  // Two nulls are equal, and one null is not.
  if (!x || !y) return x != y;
  // In-views take no part in the comparison, as they are computed from the assigned targets.
  if (x->mode != y->mode || Count(x->assigned) != Count(y->assigned) ||
      Count(x->schedule) != Count(y->schedule))
    return 1;
  if (x->mode == QO_SN_TGT_FIXED) {
    if (QoSnPtFixedCompare(&x->fixed, &y->fixed, err)) return 1;
  } else if (x->fixed.sequence != y->fixed.sequence) {
    // When tracking, azimuth and elevation come from the target, so of the fixed data just the
    // sequence matters.
    return 1;
  }
  for (int32_t i = 0; i < Count(x->assigned); ++i)
    if (!FindAssigned(y->assigned, static_cast<const QoTSnTarget*>(x->assigned->entries[i])))
      return 1;
  for (int32_t i = 0; i < Count(x->schedule); ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(x->schedule->entries[i]);
    bool found = false;
    for (int32_t j = 0; j < Count(y->schedule) && !found; ++j) {
      auto* jv = static_cast<const QoTUtInterval*>(y->schedule->entries[j]);
      // Needs equal times and comparable targets; an interval without a target record matches
      // nothing.
      found = iv->start == jv->start && iv->stop == jv->stop && iv->extra && jv->extra &&
              QoSnTargetCompare(iv->extra, jv->extra) == 0;
    }
    if (!found) return 1;
  }
  return 0;
}

void QoSnPtTargetedActivate(QoTSensor* sn, void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnPtTargeted*>(data);
  if (!sn || !d) {
    err = Post(QO_SN_ERR_NULL, kPtSrc, __LINE__);
    return;
  }
  if (d->mode == QO_SN_TGT_FIXED)
    QoSnPtFixedActivate(sn, &d->fixed, err);
  else
    sn->orient.o.sequence = d->fixed.sequence;
  // Right after a load the targets are still paths, not objects. QoSnTargetedLoadPP resolves them
  // and then computes the in-views.
  if (d->pendingPostLoad) return;
  const std::string path = PathOf(reinterpret_cast<QoWord>(sn));
  if (!path.empty()) AssignAll(path.c_str(), d);
}

// Returns 1 when the sensor has a target it can use at this time, and 0 when no interval covers it
// or an object does not answer.
int32_t QoSnPtTargetedUpdate(QoTSensor* sn, double time, void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnPtTargeted*>(data);
  if (!sn || !d) {
    err = Post(QO_SN_ERR_NULL, kPtSrc, __LINE__);
    return 0;
  }
  QoTList* now = QoSnTargetsAtTime(time, d, d->useSchedule, err);
  if (!now) {
    d->currentTarget = 0;
    return 0;
  }
  // When several intervals cover the time the first in the list wins, which is the one that
  // started earliest.
  d->currentTarget = TargetDataOf(static_cast<const QoTUtInterval*>(now->entries[0]));
  QoErr e = 0;
  // Deletes the list but not its intervals, which still belong to the in-views or the schedule.
  QoUtListDeleteShallow(now, e);
  // Set to zero first, so that a failure below does not leave the previous target's position
  // behind.
  d->targetPos[0] = d->targetPos[1] = d->targetPos[2] = 0.0;
  const std::string target = PathOf(d->currentTarget);
  const std::string path = PathOf(reinterpret_cast<QoWord>(sn));
  if (target.empty() || path.empty()) return 0;
  const bool staticParent = sn->display.parentStatic != 0;
  const bool ownAltitude = !sn->display.trackAtAlt;
  double ts[6];
  if (d->mode == QO_SN_TGT_FIXED) {
    // Fixed pointing is not turned towards the target. Its position is needed just for the display
    // radius, which is set when the parent is static and trackAtAlt is off.
    if (!staticParent || !ownAltitude) return 1;
    if (!EcfState(target.c_str(), QO_UPLOCAL, time, ts)) return 0;
    std::memcpy(d->targetPos, ts, sizeof d->targetPos);
    SetRadius(sn, d->targetPos);
    return 1;
  }
  double ps[6];
  if (!EcfState(path.c_str(), QO_UP, time, ps)) return 0;
  e = 0;
  const auto* q = reinterpret_cast<const QoTAsQuat*>(
      ExecFirst(path.c_str(), QO_UP, "CBFToBodyQuat", reinterpret_cast<QoWord>(&time), e));
  if (e || !q) return 0;
  double b[9];
  // b turns vectors from the body-fixed axes into the vehicle's. It is built before the next
  // object is asked, as answers may lie in a buffer the objects reuse.
  QoAsQuatToMtx(q, b, e);
  if (!EcfState(target.c_str(), QO_UPLOCAL, time, ts)) return 0;
  std::memcpy(d->targetPos, ts, sizeof d->targetPos);
  QoSnPointAtTarget(time, ps, ps + 3, b, sn, ts, ts + 3, nullptr, nullptr, err);
  if (err) return 0;
  if (staticParent && ownAltitude) SetRadius(sn, d->targetPos);
  return 1;
}

// The name registered here must stay the one IsTargeted compares with; otherwise the functions in
// this code would no longer recognise the sensor's data.
void QoSnRegisterTargeted(QoErr& err) {
  QoSnAddPointingMethod("Targeted", 1, QoSnPtTargetedUpdate, QoSnPtTargetedActivate,
                        QoSnPtTargetedNew, QoSnPtTargetedFree, QoSnPtTargetedSave,
                        QoSnPtTargetedLoad, QoSnPtTargetedCopy, QoSnPtTargetedCompare, "Targeted",
                        err);
}

// ---- Pointing

void QoSnPointAtTarget(double, const double* p, const double* v, const double* b, QoTSensor* sn,
                       const double* target, const double* w, double* los, double* frame,
                       QoErr& err) {
  err = 0;
  if (!p || !b || !sn || !target) {
    err = Post(QO_SN_ERR_NULL, kSrc, __LINE__);
    return;
  }
  // the caller's vectors are the caller's: a far target and a missing relative velocity are
  // handled on copies
  double t[3] = {target[0], target[1], target[2]};
  const double tn = Norm(t);
  // Scales the vector and keeps its direction: a target at 4.0e12 is multiplied by 0.25 and lands
  // at 1.0e12.
  if (tn > kFarthest)
    for (double& x : t) x *= kFarthest / tn;
  double wv[3] = {0, 0, 0};
  if (w) std::memcpy(wv, w, sizeof wv);
  double d[3] = {t[0] - p[0], t[1] - p[1], t[2] - p[2]};
  double r = Norm(d);
  // This direction stands when target and sensor coincide and none of the cases below replaces it.
  double u[3] = {0, 0, 1};
  if (r > 0.0)
    for (int i = 0; i < 3; ++i) u[i] = d[i] / r;
  const double pn = Norm(p);
  // Aims at the centre of the body. With the sensor at the centre itself u is left as it was.
  auto nadir = [&] {
    if (pn > 0.0)
      for (int i = 0; i < 3; ++i) u[i] = -p[i] / pn;
  };
  // Closer than 0.1 the difference of positions gives no reliable direction, so the relative
  // velocity is used, turned to the side on which the target lies.
  if (r < 0.1 && v && w) {
    double g[3] = {wv[0] - v[0], wv[1] - v[1], wv[2] - v[2]};
    if (Dot(g, d) < 0.0)
      for (double& x : g) x = -x;
    const double m = Norm(g);
    if (m >= 1.0e-6) {
      for (double& x : g) x /= m;
      double c = -g[2];
      // Rounding can push the value just past 1, which would put a negative number under the root.
      c = c > 1.0 ? 1.0 : c < -1.0 ? -1.0 : c;
      const double s = std::sqrt(1.0 - c * c);
      double cs = 1.0, sn1 = 0.0;
      // For a vertical direction s is near 0 and the division is skipped; cosine 1 and sine 0
      // stand for a heading of zero.
      if (std::fabs(s) > 1.0e-6) {
        cs = g[0] / s;
        sn1 = g[1] / s;
      }
      // Makes d perpendicular to g with the length of the relative velocity. For g = (1, 0, 0) c
      // is 0 and s is 1, giving d = (0, 0, -m).
      d[0] = -cs * c * m;
      d[1] = -sn1 * c * m;
      d[2] = -s * m;
      std::memcpy(u, g, sizeof u);
    } else {
      nadir();
      std::memcpy(d, p, sizeof d);
      r = pn;
      // Twice v is chosen so that the subtraction below leaves v itself. The rate is then that of
      // the vehicle about the centre: p = (7.0e6, 0, 0) and v = (0, 7000, 0) give 4.9e10 / 4.9e13
      // = 0.001 about z. It changes the local copy, not the caller's w.
      for (int i = 0; i < 3; ++i) wv[i] = 2.0 * v[i];
    }
  } else if (r < 0.1) {
    nadir();
  }
  double vb[3];
  MatVec(b, u, vb);
  QoTSnOrientExchange& o = sn->orient.o;
  QoErr e = 0;
  // A q4 of 1 means no mounting rotation, so the matrix is skipped.
  if (o.mounting.q4 != 1.0) {
    double m[9], x[3];
    QoAsQuatToMtx(&o.mounting, m, e);
    MatVec(m, vb, x);
    std::memcpy(vb, x, sizeof vb);
  }
  // Keeps rounding from taking the value outside the range asin accepts.
  const double z = vb[2] > 1.0 ? 1.0 : vb[2] < -1.0 ? -1.0 : vb[2];
  o.type = 0;
  o.elevation = std::asin(z);
  o.azimuth = std::atan2(vb[1], vb[0]);
  // The body direction (0, 1, 0) has elevation 0 and azimuth +90 degrees, which becomes -90 with
  // handedness 0.
  if (sn->orient.handedness == 0) o.azimuth = -o.azimuth;
  // Must run after the angles are set and before the frame below, which reads xAxis.
  QoSnComputeOrientation(&sn->orient, err);
  if (v && w && r > 0.0) {
    const double rel[3] = {wv[0] - v[0], wv[1] - v[1], wv[2] - v[2]};
    double c[3];
    Cross(d, rel, c);
    // Line of sight crossed with relative velocity, over distance squared, is the turning rate in
    // the fixed axes; b then brings it into the body axes.
    for (double& x : c) x /= r * r;
    MatVec(b, c, o.angVel);
  }
  if (los) std::memcpy(los, u, 3 * sizeof(double));
  // Fills three rows in the fixed axes: the sensor's x axis, the line of sight crossed with it,
  // and the line of sight.
  if (frame) {
    double x[3], y[3];
    MatTVec(b, sn->orient.xAxis, x);
    Cross(u, x, y);
    std::memcpy(frame, x, sizeof x);
    std::memcpy(frame + 3, y, sizeof y);
    std::memcpy(frame + 6, u, sizeof u);
  }
}

QoTList* QoSnTargetsAtTime(double time, const QoTSnPtTargeted* d, int32_t useSchedule, QoErr& err) {
  err = 0;
  if (!d) {
    err = Post(QO_SN_ERR_NULL, kSrc, __LINE__);
    return nullptr;
  }
  // With useSchedule set and no schedule the answer is empty; the in-views are not used instead.
  const QoTList* from = useSchedule ? d->schedule : d->inviews;
  QoTList* out = nullptr;
  for (int32_t i = 0; i < Count(from); ++i) {
    auto* iv = static_cast<QoTUtInterval*>(from->entries[i]);
    // The list is sorted by start, so no later interval can cover the time. Both ends count: 10 to
    // 20 covers 10 and 20.
    if (iv->start > time) break;
    if (iv->stop < time || PathOf(TargetDataOf(iv)).empty()) continue;
    // Made at the first match, so null means that no interval covers the time. The entries are
    // borrowed and must not be freed with the list.
    if (!out) out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    if (out) QoUtListAddEntry(iv, out, err);
  }
  return out;
}

// Builds a new list in which the favoured target's intervals displace the others. The source list
// is not changed, and the copies borrow its target records.
QoTList* QoSnPrioritizeTarget(const QoTSnPtTargeted*, QoWord target, const QoTList* list,
                              QoErr& err) {
  err = 0;
  QoTList* out = QoSnNewTargetIntervalList(QoSnInviewFree, err);
  if (!out) return nullptr;
  const QoTUtInterval* last = nullptr;  // the latest interval of the favoured target
  std::vector<QoTUtInterval*> tails;
  for (int32_t i = 0; i < Count(list); ++i) {
    auto* I = static_cast<const QoTUtInterval*>(list->entries[i]);
    QoTUtInterval* c = Interval(I->start, I->stop, I->kind, I->extra, err);
    if (!c) break;
    if (TargetDataOf(I) == target) {
      // Tails are collected apart and added after the walk, because adding to a sorted list would
      // shift the entries being walked.
      tails.clear();
      for (int32_t j = out->count - 1; j >= 0; --j) {
        auto* J = static_cast<QoTUtInterval*>(out->entries[j]);
        if (J->start < c->stop && c->start < J->stop) {
          // With 0 to 100 already in the list and a favoured 20 to 40, the old interval is cut to
          // 0 to 20 and a tail of 40 to 100 is added.
          if (J->stop > c->stop) tails.push_back(Interval(c->stop, J->stop, 0, J->extra, err));
          J->stop = c->start;
        } else if (J->start == c->start && J->stop < c->stop) {
          QoErr e = 0;
          QoUtListDeleteNthEntry(j + 1, out, e);
        }
      }
      for (QoTUtInterval* t : tails)
        if (t) QoUtListAddEntry(t, out, err);
      last = c;
    } else if (last) {
      // After a favoured 20 to 40, another target's 30 to 35 lies inside it and is dropped, while
      // 30 to 60 is moved to start at 40.
      if (c->stop < last->stop) {
        QoErr e = 0;
        QoMMemFree(c, e);
        continue;
      }
      if (c->start < last->stop && last->stop < c->stop) c->start = last->stop;
    }
    QoUtListAddEntry(c, out, err);
  }
  return out;
}

void QoSnReassignTargets(const char* path, QoTSensor* sn, QoErr& err) {
  err = 0;
  QoTSnPtTargeted* d = Checked(path, sn, false, 0, err);
  if (d) AssignAll(path, d);
}

// ---- Sensor class methods

QoWord QoSnAssignTarget(const char* path, QoWord sensor, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnPtTargeted* d = Checked(path, Rec(sensor), true, arg, err);
  if (!d) return 0;
  auto* entry = reinterpret_cast<QoTSnTarget*>(arg);
  if (AssignOne(path, d, entry) < 0) {
    DeleteInviewsOf(d->inviews, entry);
    DeleteEntry(d->assigned, entry);
    err = static_cast<QoErr>(-1);
  }
  return 0;
}

// Removes the target's in-view and scheduled intervals and leaves its record in the assigned list
// for the caller to delete.
QoWord QoSnRemoveTarget(const char* path, QoWord sensor, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnPtTargeted* d = Checked(path, Rec(sensor), true, arg, err);
  if (!d) return 0;
  auto* entry = reinterpret_cast<const QoTSnTarget*>(arg);
  DeleteInviewsOf(d->inviews, entry);
  // Without object data a match would also hit intervals that have no record, so those deletions
  // are skipped.
  if (entry->targetData) {
    DeleteIntervalsOf(d->inviews, entry->targetData);
    if (d->schedule != d->inviews) DeleteIntervalsOf(d->schedule, entry->targetData);
  }
  return 0;
}

QoWord QoSnSetTgtSchedule(const char*, QoWord sensor, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnPtTargeted* d = Data(Rec(sensor));
  if (!d) return 0;
  QoErr e = 0;
  // The old schedule is deleted before the argument is read, so the argument must not be that same
  // list. A schedule shared with the in-views is just let go.
  if (d->schedule && d->schedule != d->inviews) QoUtListDelete(d->schedule, e);
  d->schedule = QoSnNewTargetIntervalList(QoSnTargetIntervalFree, err);
  const auto* given = reinterpret_cast<const QoTList*>(arg);
  for (int32_t i = 0; d->schedule && i < Count(given); ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(given->entries[i]);
    // Intervals whose target is not assigned are left out. The new record is copied from the
    // assigned one, so it has the current path and object data.
    const QoTSnTarget* entry = iv->extra ? FindAssigned(d->assigned, TargetOf(iv)) : nullptr;
    if (!entry) continue;
    QoTSnTarget* ref = QoSnNewTarget(entry->path, entry->targetData, e);
    if (QoTUtInterval* c = Interval(iv->start, iv->stop, iv->kind, ref, e))
      QoUtListAddEntry(c, d->schedule, e);
    else
      QoSnTargetFree(ref, e);
  }
  return 0;
}

QoWord QoSnSetUseSchedule(const char*, QoWord sensor, QoWord arg, QoErr& err) {
  err = 0;
  if (QoTSnPtTargeted* d = Data(Rec(sensor))) d->useSchedule = arg ? 1 : 0;
  return 0;
}

QoWord QoSnGetTargetTimesData(const char*, QoWord sensor, QoWord, QoErr& err) {
  err = 0;
  QoTSnPtTargeted* d = Data(Rec(sensor));
  if (!d) return 0;
  auto* t = QoMMemNew<QoTSnTargetTimes>(err);
  // The record is new, but its three lists are the sensor's own. The caller must not free them,
  // and they can change with the next assignment.
  if (t) *t = QoTSnTargetTimes{1, d->useSchedule, d->inviews, d->schedule, d->assigned};
  return reinterpret_cast<QoWord>(t);
}

QoWord QoSnTargetedLoadPP(const char* path, QoWord sensor, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(sensor);
  QoTSnPtTargeted* d = Data(sn);
  if (!path || !d) return 0;
  const std::string root = QoSnRootPath(path);
  QoErr e = 0;
  // Answers the object's data for a path relative to the root and fills in the full path; 0 means
  // that the object is not there.
  auto resolve = [&](const char* rel, std::string* full) -> QoWord {
    if (!rel || root.empty()) return 0;
    QoErr re = 0;
    *full = QoSnTakeText(QoUtPathToFull(rel, root.c_str(), re));
    if (re || full->empty()) return 0;
    re = 0;
    const QoWord data = QoUtGetInstData(full->c_str(), re);
    return re ? 0 : data;
  };
  auto notLoaded = [&](const char* form, const char* name) {
    Post(QO_SN_ERR_NOT_LOADED, kLoadSrc, __LINE__);
    PostText(QO_SN_ERR_NOT_LOADED, path);
    char text[1200];
    std::snprintf(text, sizeof text, form, name ? name : "");
    PostText(QO_SN_ERR_NOT_LOADED, text);
  };
  // Failures are collected first, because deleting while walking would skip the next entry.
  std::vector<QoTSnTarget*> unresolved;
  for (int32_t i = 0; i < Count(d->assigned); ++i) {
    auto* t = static_cast<QoTSnTarget*>(d->assigned->entries[i]);
    std::string full;
    const QoWord data = resolve(t->path, &full);
    if (!data) {
      unresolved.push_back(t);
      continue;
    }
    t->targetData = data;
    QoMMemFree(t->path, e);
    // Stores the path again in the form relative to the root, whatever form was loaded.
    t->path = QoDbNewText(Relative(full, root), e);
    QoUtAddReferrer(path, full.c_str(), 0, e);
  }
  for (QoTSnTarget* t : unresolved) {
    notLoaded("Pointing target %s not loaded.", t->path);
    if (d->inviewsFromFile) {
      for (int32_t i = 0; i < Count(d->inviews); ++i)
        if (static_cast<QoTUtInterval*>(d->inviews->entries[i])->extra == t)
          notLoaded("Inview Pointing target %s not loaded.", t->path);
    }
    DeleteInviewsOf(d->inviews, t);
    DeleteEntry(d->assigned, t);
  }
  if (Count(d->assigned) == 0) {
    if (d->schedule && d->schedule != d->inviews) QoUtListDelete(d->schedule, e);
    if (d->schedule == d->inviews) d->inviews = nullptr;
    d->schedule = nullptr;
    if (d->inviewsFromFile && d->inviews) {
      QoUtListDelete(d->inviews, e);
      d->inviews = nullptr;
    }
  } else {
    // Schedule records are separate from the assigned ones, so each is resolved through its own
    // path. The message is posted before the deletion, which frees that path.
    for (int32_t i = Count(d->schedule) - 1; i >= 0; --i) {
      auto* iv = static_cast<QoTUtInterval*>(d->schedule->entries[i]);
      auto* ref = static_cast<QoTSnTarget*>(iv->extra);
      std::string full;
      const QoWord data = ref ? resolve(ref->path, &full) : 0;
      if (data) {
        ref->targetData = data;
        continue;
      }
      notLoaded("Scheduled Pointing target %s not loaded.", ref ? ref->path : nullptr);
      QoUtListDeleteNthEntry(i + 1, d->schedule, e);
    }
  }
  d->pendingPostLoad = 0;
  // Cleared before AssignAll, since AssignOne would otherwise stop after recording the reference.
  // In-views from the file are thus replaced by computed ones.
  d->inviewsFromFile = 0;
  AssignAll(path, d);
  return 0;
}

QoWord QoSnTargetedPostIntervalUpdate(const char* path, QoWord sensor, QoWord, QoErr& err) {
  QoSnReassignTargets(path, Rec(sensor), err);
  return 0;
}

QoWord QoSnTargetedEpochUpdate(const char*, QoWord sensor, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnPtTargeted* d = Data(Rec(sensor));
  if (!d || !arg) return 0;
  if (d->inviews) QoUtListApply(d->inviews, QoUtIntervalShift, arg, err);
  // A list shared with the in-views has been shifted above, and a second shift would move it twice
  // as far.
  if (d->schedule && d->schedule != d->inviews)
    QoUtListApply(d->schedule, QoUtIntervalShift, arg, err);
  return 0;
}

// Answers QO_REF_DATA when an object's change led to in-views being redone or a target removed,
// and 0 otherwise.
QoWord QoSnTargetedRefNotify(const char* path, QoWord sensor, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(sensor);
  auto* rn = reinterpret_cast<const QoTRefNotify*>(arg);
  QoTSnPtTargeted* d = Data(sn);
  if (!path || !d || !rn) return 0;
  QoErr e = 0;
  const bool self = rn->objData == sensor;
  QoTSnTarget* entry = rn->objData ? AssignedWithData(d->assigned, rn->objData) : nullptr;
  int32_t event = rn->event;
  if (event == QO_REF_DATA) {
    if (self) {
      if (d->mode != QO_SN_TGT_FIXED) return 0;
      // The guard set after a reassignment makes the next notice from the sensor itself end here;
      // without it each reassignment would start another.
      if (d->reassignGuard) {
        d->reassignGuard = 0;
        return 0;
      }
      // the reassignment changes the sensor's data and comes back here once
      QoSnReassignTargets(path, sn, e);
      d->reassignGuard = 1;
      return QO_REF_DATA;
    }
    e = 0;
    const QoWord parent = QoUtGetInstData(ParentOf(path).c_str(), e);
    if (!e && parent && rn->objData == parent) {
      QoSnReassignTargets(path, sn, e);
      return QO_REF_DATA;
    }
    // A data change of another object is treated like a constraint change: it matters if that
    // object is an assigned target, and then just that target is computed again.
    event = QO_REF_CONSTRAINTS;
  }
  if (event == QO_REF_CONSTRAINTS) {
    if (self) {
      QoSnReassignTargets(path, sn, e);
      return QO_REF_DATA;
    }
    if (!entry) return 0;
    QoSnAssignTarget(path, sensor, reinterpret_cast<QoWord>(entry), e);
    return QO_REF_DATA;
  }
  if (event == QO_REF_UNLOAD && entry) {
    QoSnRemoveTarget(path, sensor, reinterpret_cast<QoWord>(entry), e);
    // QoSnRemoveTarget reads the record, so the record is deleted last. The current target is
    // reset so that it does not name an unloaded object.
    DeleteInviewsOf(d->inviews, entry);
    DeleteEntry(d->assigned, entry);
    if (d->currentTarget == rn->objData) d->currentTarget = 0;
    return QO_REF_DATA;
  }
  if (event == QO_REF_RENAME && entry) {
    const std::string rel = Relative(PathOf(rn->objData), QoSnRootPath(path));
    QoMMemFree(entry->path, e);
    entry->path = QoDbNewText(rel, e);
    // Schedule records hold their own copy of the path, so each one naming the renamed object is
    // changed too.
    for (int32_t i = 0; i < Count(d->schedule) && d->schedule != d->inviews; ++i) {
      auto* ref =
          static_cast<QoTSnTarget*>(static_cast<QoTUtInterval*>(d->schedule->entries[i])->extra);
      if (!ref || ref->targetData != rn->objData) continue;
      QoMMemFree(ref->path, e);
      ref->path = QoDbNewText(rel, e);
    }
  }
  return 0;
}

// Answers 1 just while AssignOne is computing an access and the sensor is in tracking mode.
QoWord QoSnScheduling(const char*, QoWord sensor, QoWord, QoErr& err) {
  err = 0;
  const QoTSnPtTargeted* d = Data(Rec(sensor));
  return d && d->computingInviews && d->mode == QO_SN_TGT_TRACKING ? 1 : 0;
}

// ---- Access-table methods

QoWord QoSnTargetedAvailableTimes(const char*, QoWord sensor, QoWord, QoErr& err) {
  err = 0;
  const QoTSnPtTargeted* d = Data(Rec(sensor));
  if (!d || d->computingInviews) return 0;
  // Falls back to the in-views when a schedule is wanted but none exists.
  const QoTList* from = d->useSchedule && d->schedule ? d->schedule : d->inviews;
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (!out) return 0;
  QoTUtInterval run{};
  bool open = false;
  auto emit = [&] {
    if (QoTUtInterval* c = Interval(run.start, run.stop, run.kind, nullptr, err))
      QoUtListAddEntry(c, out, err);
  };
  for (int32_t i = 0; i < Count(from); ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(from->entries[i]);
    // Joins intervals that overlap or touch, whatever their target: 0 to 10, 5 to 20, 20 to 30 and
    // 40 to 50 give 0 to 30 and 40 to 50. This depends on the list being sorted by start.
    if (open && iv->start <= run.stop) {
      if (iv->stop > run.stop) run.stop = iv->stop;
      continue;
    }
    if (open) emit();
    run = QoTUtInterval{iv->start, iv->stop, iv->kind, nullptr};
    open = true;
  }
  // The last run has no successor to close it, so it is added here.
  if (open) emit();
  return reinterpret_cast<QoWord>(out);
}

// Takes ownership of the text: it is copied and then freed, so the caller must not use the pointer
// again. Null gives an empty string.
std::string QoSnTakeText(char* text) {
  std::string s = text ? text : "";
  QoErr e;
  QoMMemFree(text, e);
  return s;
}

std::string QoSnRootPath(const char* path) {
  if (!path) return "";
  QoErr e = 0;
  char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
  // An empty result means that no root was found, and the resolving step in QoSnTargetedLoadPP
  // then treats every path as not loaded.
  return e ? "" : QoSnTakeText(root);
}
