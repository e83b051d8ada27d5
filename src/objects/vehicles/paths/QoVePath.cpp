// Path operations: the propagator of a path, its element sets, running a propagation
// through the rows, and the state at a time; the class handlers over the path as a whole.
#include "objects/vehicles/paths/QoVePath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsArcRoute.h"
#include "astro/geometry/QoAsDeadReckon.h"
#include "astro/geometry/QoAsPosVel.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVeSvc.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVeDeadReckon.h"
#include "objects/vehicles/paths/QoVeEclipse.h"
#include "objects/vehicles/paths/QoVePass.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

constexpr char kPathSrc[] = "QoVePathG";
constexpr char kVehSrc[] = "QoVeh";

// The copy comes from the QoMMem allocator and must be freed there. A null text gives null without
// touching err, so a null result alone does not mean failure.
char* CopyText(const char* s, QoErr& err) {
  if (!s) return nullptr;
  size_t n = std::strlen(s) + 1;
  auto* t = static_cast<char*>(QoMMemAlloc(n, 1, err));
  if (t) std::memcpy(t, s, n);
  return t;
}

// The rows the path's object is answered, else those of its central body.
QoTList* RowsOf(const QoTVePath* path) {
  QoErr e = 0;
  char* obj = QoVePathObjectPath(path, e);
  QoTList* rows = obj ? QoVePropagatorList(obj) : nullptr;
  QoMMemFree(obj, e);
  if (!rows && path->ephem.cb) rows = path->ephem.cb->PathGenerators;
  return rows;
}

// Frees with the function stored when the data was set, because the path's kind and row may have
// changed since. Clearing both pointers makes a second call harmless.
void ReleaseData(QoTVePath* path) {
  if (!path->propData) return;
  QoErr e = 0;
  if (path->propDataFree)
    path->propDataFree(path->propData, e);
  else
    QoMMemFree(path->propData, e);
  path->propData = nullptr;
  path->propDataFree = nullptr;
}

// Plain release for data whose row has no free function.
void PlainFree(void* data, QoErr& err) { QoMMemFree(data, err); }

// Does not return null, so data is stored together with a usable release function.
QoTPropFreeFn DeleterOf(const QoTPropagator* row) {
  return row && row->free ? row->free : PlainFree;
}

}  // namespace

QoTList* QoVePropagatorList(const char* objectPath) {
  if (!objectPath) return nullptr;
  QoErr e = 0;
  auto* rows = reinterpret_cast<QoTList*>(ExecFirst(objectPath, QO_UPLOCAL, "Propagators", 0, e));
  // A failed request counts as no rows, which lets callers fall back on the rows of the central
  // body.
  return e ? nullptr : rows;
}

char* QoVePathObjectPath(const QoTVePath* path, QoErr& err) {
  err = 0;
  if (!path) return nullptr;
  // The address of the path is the key for the object lookup. Callers here release the returned
  // text with QoMMemFree.
  return QoUtGetInstPath(reinterpret_cast<QoWord>(path), err);
}

void QoVePathSetProp(QoTVePath* path, QoVePathKind kind, const char* name, void* data,
                     int32_t rebuild, QoErr& err) {
  err = 0;
  if (!path) {
    QoUtErrorPost(QO_VE_ERR_NULL, __FILE__, __LINE__);
    err = QO_VE_ERR_NULL;
    return;
  }
  QoTList* rows = RowsOf(path);
  // Passing the data the path already holds is allowed: it is kept. Different data replaces it and
  // from then on belongs to the path.
  if (data != path->propData) ReleaseData(path);
  path->kind = kind;
  QoErr e = 0;
  // The old name is freed before the new one is copied, so `name` must not point at the path's own
  // propName.
  QoMMemFree(path->propName, e);
  path->propName = CopyText(name, err);
  if (err) return;
  const QoTPropagator* row = QoVeFindPropagator(rows, name, kind);
  path->propData = data;
  path->propDataFree = data ? DeleterOf(row) : nullptr;
  // Without a matching row the name and data are still set, but an existing set list stays as it
  // was.
  if (!rebuild || !row) return;
  if (path->elemSets) QoUtListDelete(path->elemSets, e);
  // The list is created with the row's own free and compare functions, so a list made for one
  // propagator must not take the records of another.
  path->elemSets =
      QoUtListCreate(row->free ? row->free : PlainFree, row->compare, QO_LIST_SORTED, err);
  path->elemIndex = 0;
  if (err || !row->copy || !data) return;
  void* copy = nullptr;
  // The list receives a copy of its own. The path's data and the list entry are released
  // separately, and sharing one record would free it twice.
  row->copy(data, &copy, err);
  if (err || !copy) return;
  path->elemIndex = QoUtListAddEntry(copy, path->elemSets, err);
}

void QoVePathAddElemSet(QoTVePath* path, QoVePathKind kind, const char* name, void* data,
                        QoErr& err) {
  err = 0;
  if (!path || !name) {
    QoUtErrorPost(QO_VE_ERR_NULL, __FILE__, __LINE__);
    err = QO_VE_ERR_NULL;
    return;
  }
  // Sets can be added only for the kind and propagator the path already has; a path without a name
  // accepts whichever name comes. Changing propagator goes through QoVePathSetProp.
  if (kind != path->kind || (path->propName && std::strcmp(name, path->propName) != 0)) {
    err = QO_VE_ERR_ROW_KIND;
    return;
  }
  QoTList* rows = RowsOf(path);
  const QoTPropagator* row = QoVeFindPropagator(rows, name, kind);
  if (data != path->propData) ReleaseData(path);
  QoErr e = 0;
  // The name is copied before the old one is freed, so the caller may pass the path's own propName
  // here.
  char* copyName = CopyText(name, err);
  if (err) return;
  QoMMemFree(path->propName, e);
  path->propName = copyName;
  path->propData = data;
  path->propDataFree = data ? DeleterOf(row) : nullptr;
  if (!row || !row->copy || !data) return;
  if (!path->elemSets) {
    path->elemSets =
        QoUtListCreate(row->free ? row->free : PlainFree, row->compare, QO_LIST_SORTED, err);
    if (err) return;
  }
  void* copy = nullptr;
  row->copy(data, &copy, err);
  if (err || !copy) return;
  // The list is sorted, so the new set may land anywhere in it. The value returned by the add
  // becomes the path's current index.
  path->elemIndex = QoUtListAddEntry(copy, path->elemSets, err);
}

void QoVePathInstallEphem(QoTVePath* path, int32_t count, double* times, double* positions,
                          double* velocities, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_VE_ERR_NULL;
    return;
  }
  QoTVeEphem& ep = path->ephem;
  QoErr e = 0;
  // The path takes over the three arrays and frees the previous ones, so they must come from the
  // QoMMem allocator and must not be the arrays it already holds.
  QoMMemFree(ep.times, e);
  QoMMemFree(ep.positions, e);
  QoMMemFree(ep.velocities, e);
  ep.times = times;
  ep.positions = positions;
  ep.velocities = velocities;
  // Null times mean an empty ephemeris, whatever count was passed.
  ep.count = times ? count : 0;
  ep.capacity = ep.count;
  // The spans belong to the old states. A caller with several spans has to store its new list
  // after this call, as InstallHeld does.
  if (ep.held) QoUtListDelete(ep.held, e);
  ep.held = nullptr;
  QoVeEphemRevised(&ep);
  // The indices are positions in the old table and would point at unrelated rows of the new one.
  ep.cachedIndex = 0;
  ep.accessIndex = 0;
  ep.fileEphem = 0;
}

namespace {
const QoTPropagator* RowToPropagate(QoTVePath* path, QoVePathKind kind, const char* name,
                                    char*& obj);
void PassesOfTheOldEphemeris(QoTVePath* path);
void AfterPropagation(QoTVePath* path, const QoTUtInterval* requested, const char* obj,
                      const double* oldTimes, int32_t oldCount);
void InstallHeld(QoTVePath* path, int32_t n, double* t, double* p, double* v,
                 const std::vector<QoTUtInterval>& held, const QoTUtInterval& hull, const char* obj,
                 const double* oldTimes, int32_t oldCount, QoErr& err);
}  // namespace

// Finds the row, runs it and then brings everything that depends on the ephemeris up to date. When
// no row can propagate the path, it returns with err at 0 and the path unchanged.
void QoVePathPropagate(QoTVePath* path, const QoTUtInterval* requested, QoVePathKind kind,
                       const char* name, QoErr& err) {
  err = 0;
  if (!path || !name) {
    QoErr e;
    QoUtErrorPost(QO_VE_ERR_NULL, kPathSrc, __LINE__, 0, e);
    err = QO_VE_ERR_NULL;
    return;
  }
  QoErr e = 0;
  char* obj = nullptr;
  const QoTPropagator* row = RowToPropagate(path, kind, name, obj);
  if (!row) return;
  // Referrers hear of changed data only when the row installed a new ephemeris.
  const double* oldTimes = path->ephem.times;
  const int32_t oldCount = path->ephem.count;
  PassesOfTheOldEphemeris(path);
  row->propagate(path, requested, err);
  // A dead-reckoning track answers 1021 for grid times before its first report or after it
  // ended; the states it installed stand, so the path is brought up to date and the code kept.
  const bool soft = err == QO_AS_ERR_BEFORE_TABLE && path->kind == QO_VE_PATH_DEADRECKON;
  // Other failures end here: the available span, the eclipses and the referrers are left alone.
  if (err && !soft) {
    QoMMemFree(obj, e);
    return;
  }
  AfterPropagation(path, requested, obj, oldTimes, oldCount);
  QoMMemFree(obj, e);
}

namespace {

// The row of the path's object (or central body) that propagates it by `name`, with the
// object's path in `obj` for the caller to free; null, with nothing kept, when there is none.
const QoTPropagator* RowToPropagate(QoTVePath* path, QoVePathKind kind, const char* name,
                                    char*& obj) {
  QoErr e = 0;
  obj = QoVePathObjectPath(path, e);
  QoTList* rows = obj ? QoVePropagatorList(obj) : nullptr;
  if (!rows && path->ephem.cb) rows = path->ephem.cb->PathGenerators;
  const QoTPropagator* row = QoVeFindPropagator(rows, name, kind);
  if (row && row->propagate) return row;
  QoMMemFree(obj, e);
  obj = nullptr;
  return nullptr;
}

// The passes of the old ephemeris first, where the numbering carries over, so that their
// numbers are at hand.
void PassesOfTheOldEphemeris(QoTVePath* path) {
  if (path->kind == QO_VE_PATH_ORBIT && path->passDefn && path->passDefn->maintainPassNum) {
    QoErr pe = 0;
    // An error here is dropped on purpose of the flow: without old passes the propagation still
    // goes ahead.
    QoVePathCalcPasses(path, pe);
  }
}

// What follows every propagation that installed its states: the available span, the pass
// numbers carried over, eclipses cleared, passes recomputed and the referrers told.
void AfterPropagation(QoTVePath* path, const QoTUtInterval* requested, const char* obj,
                      const double* oldTimes, int32_t oldCount) {
  QoErr e = 0;
  QoTVeEphem& ep = path->ephem;
  if (requested) {
    if (!ep.available) ep.available = QoMMemNew<QoTUtInterval>(e);
    if (ep.available) {
      // The times really held win over those requested. If 0 to 100 was asked and the last state
      // lies at 90, the available span ends at 90; the request is used only when there are no
      // states.
      if (ep.count > 0 && ep.times) {
        ep.available->start = ep.times[0];
        ep.available->stop = ep.times[ep.count - 1];
      } else {
        ep.available->start = requested->start;
        ep.available->stop = requested->stop;
      }
    }
  }
  // The numbering carries over from the old passes when the definition keeps it.
  if (path->kind == QO_VE_PATH_ORBIT && path->passDefn && path->passDefn->maintainPassNum &&
      ep.available) {
    QoErr pe = 0;
    // The ephemeris is already new here but the pass list is still the old one, so the new start
    // is numbered in the old count. With old passes of 6000 s counted from 1 at time 0, a start at
    // 13000 falls in pass 3, and firstPass becomes 3. This has to come before the recomputation
    // below, which deletes the old list.
    const int32_t n = QoVeDeterminePassNumber(path, ep.available->start, pe);
    if (n != -1) path->passDefn->firstPass = n;
  }
  // Eclipses are recomputed on demand from the new ephemeris.
  QoTVehicle* veh = QoVeOfPath(path);
  if (obj && veh->eclipse) QoVeEclipseClear(veh, e);
  if (path->kind == QO_VE_PATH_ORBIT && path->passDefn) {
    QoErr pe = 0;
    QoVePathCalcPasses(path, pe);
  }
  // `oldTimes` is compared as an address only. The array may have been freed by the propagation
  // and must not be read.
  if (obj && (path->ephem.times != oldTimes || path->ephem.count != oldCount))
    QoUtRefNotify(obj, QO_REF_DATA, e);
}

// The states of a path made over the spans `held` installed (owned afterwards), the spans kept
// when there are several, and what follows a propagation.
void InstallHeld(QoTVePath* path, int32_t n, double* t, double* p, double* v,
                 const std::vector<QoTUtInterval>& held, const QoTUtInterval& hull, const char* obj,
                 const double* oldTimes, int32_t oldCount, QoErr& err) {
  QoErr e = 0;
  QoVePathInstallEphem(path, n, t, p, v, err);
  if (err) return;
  // A single span needs no list, because QoVePathHolds takes a missing list to mean there are no
  // gaps.
  if (held.size() > 1) {
    QoTList* list = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    for (size_t i = 0; list && i < held.size(); ++i) {
      auto* x = QoMMemNew<QoTUtInterval>(e);
      if (!x) break;
      *x = held[i];
      QoUtListAddEntry(x, list, e);
    }
    path->ephem.held = list;
  }
  // The spans must be stored before this call, since the pass recomputation clips the display
  // intervals to them.
  AfterPropagation(path, &hull, obj, oldTimes, oldCount);
}

}  // namespace

// Propagates separate time spans and joins their states into one table. The spans may arrive
// unsorted and overlapping; they are cleaned and merged first so that the joined times run
// forward.
void QoVePathPropagateSpans(QoTVePath* path, const QoTList* spans, QoVePathKind kind,
                            const char* name, QoErr& err) {
  err = 0;
  std::vector<QoTUtInterval> want;
  for (int32_t i = 0; spans && i < spans->count; ++i) {
    const auto* w = static_cast<const QoTUtInterval*>(spans->entries[i]);
    // Null and reversed spans are dropped, while a span of zero length is kept.
    if (w && w->stop >= w->start) want.push_back({w->start, w->stop, 0, nullptr});
  }
  std::sort(want.begin(), want.end(),
            [](const QoTUtInterval& a, const QoTUtInterval& b) { return a.start < b.start; });
  std::vector<QoTUtInterval> merged;
  for (const QoTUtInterval& w : want) {
    // Spans that touch are joined as well: 0-100, 100-200 and 300-400 become 0-200 and 300-400.
    if (!merged.empty() && w.start <= merged.back().stop)
      merged.back().stop = std::max(merged.back().stop, w.stop);
    else
      merged.push_back(w);
  }
  // One span takes the ordinary route. No usable span passes a null request, which leaves the
  // choice of times to the row.
  if (merged.size() <= 1) {
    QoVePathPropagate(path, merged.empty() ? nullptr : &merged[0], kind, name, err);
    return;
  }
  if (!path || !name) {
    QoErr pe;
    QoUtErrorPost(QO_VE_ERR_NULL, kPathSrc, __LINE__, 0, pe);
    err = QO_VE_ERR_NULL;
    return;
  }
  QoErr e = 0;
  char* obj = nullptr;
  const QoTPropagator* row = RowToPropagate(path, kind, name, obj);
  if (!row) return;
  const double* oldTimes = path->ephem.times;
  const int32_t oldCount = path->ephem.count;
  PassesOfTheOldEphemeris(path);
  // each span on its own, its states gathered; a span that makes no state is left out
  std::vector<double> times, pos, vel;
  std::vector<QoTUtInterval> held;
  bool velocities = true;
  for (const QoTUtInterval& w : merged) {
    // The run puts its states in the path's own ephemeris, so they must be copied out before the
    // next span replaces them.
    row->propagate(path, &w, err);
    if (err) break;
    QoTVeEphem& ep = path->ephem;
    if (ep.count > 0 && ep.times && ep.positions) {
      // The held span is taken from the first and last state made, not from the request, so a time
      // beyond the last state does not count as covered.
      held.push_back({ep.times[0], ep.times[ep.count - 1], 0, nullptr});
      times.insert(times.end(), ep.times, ep.times + ep.count);
      pos.insert(pos.end(), ep.positions, ep.positions + 3 * static_cast<size_t>(ep.count));
      if (ep.velocities)
        vel.insert(vel.end(), ep.velocities, ep.velocities + 3 * static_cast<size_t>(ep.count));
      else
        velocities = false;
    }
  }
  if (err) {
    QoMMemFree(obj, e);
    return;
  }
  const size_t n = times.size();
  double *t = nullptr, *p = nullptr, *v = nullptr;
  if (n > 0) {
    t = static_cast<double*>(QoMMemAllocNoZero(n, sizeof(double), err));
    if (!err) p = static_cast<double*>(QoMMemAllocNoZero(3 * n, sizeof(double), err));
    if (!err && velocities) v = static_cast<double*>(QoMMemAllocNoZero(3 * n, sizeof(double), err));
    // Allocation stops at the first failure, so the later pointers are still null and are skipped
    // when freeing.
    if (err) {
      for (double* x : {t, p, v})
        if (x) QoMMemFree(x, e);
      QoMMemFree(obj, e);
      return;
    }
    std::memcpy(t, times.data(), n * sizeof(double));
    std::memcpy(p, pos.data(), 3 * n * sizeof(double));
    if (v) std::memcpy(v, vel.data(), 3 * n * sizeof(double));
  }
  // The hull covers the requested spans with the gaps between them. It becomes the available span
  // only when no states were made.
  const QoTUtInterval hull{merged.front().start, merged.back().stop, 0, nullptr};
  InstallHeld(path, static_cast<int32_t>(n), t, p, v, held, hull, obj, oldTimes, oldCount, err);
  QoMMemFree(obj, e);
}

// Installs states computed elsewhere with the same follow-up as a propagation. The arrays belong
// to the path from the call on, even when it fails.
void QoVePathInstallSpans(QoTVePath* path, int32_t count, double* times, double* positions,
                          double* velocities, const std::vector<QoTUtInterval>& held,
                          const QoTUtInterval& hull, QoErr& err) {
  err = 0;
  QoErr e = 0;
  char* obj = path ? QoVePathObjectPath(path, e) : nullptr;
  if (!obj) {
    // Ownership has already passed, so the arrays are freed here instead of being left to the
    // caller.
    for (double* x : {times, positions, velocities}) QoMMemFree(x, e);
    err = QO_VE_ERR_NULL;
    return;
  }
  const double* oldTimes = path->ephem.times;
  const int32_t oldCount = path->ephem.count;
  PassesOfTheOldEphemeris(path);
  InstallHeld(path, count, times, positions, velocities, held, hull, obj, oldTimes, oldCount, err);
  QoMMemFree(obj, e);
}

bool QoVePathHolds(const QoTVePath* path, double time) {
  const QoTList* held = path ? path->ephem.held : nullptr;
  if (!held || held->count == 0) return true;
  // the last span that starts at or before the time
  int32_t lo = 0, hi = held->count;
  // Binary search over spans sorted by start, ending with `lo` as the number of spans that start
  // at or before the time. With 0-100 and 300-400, time 200 gives 1, and the stop of 100 shows
  // that it lies in the gap; time 350 gives 2 and is held. Both ends of a span count as inside.
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (static_cast<const QoTUtInterval*>(held->entries[mid])->start <= time)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo > 0 && time <= static_cast<const QoTUtInterval*>(held->entries[lo - 1])->stop;
}

void QoVePathGetState(double time, QoTVePath* path, double pos[3], double vel[3], QoErr& err) {
  QoVePathGetStateAcc(time, path, pos, vel, nullptr, err);
}

void QoVePathGetStateAcc(double time, QoTVePath* path, double pos[3], double vel[3], double acc[3],
                         QoErr& err) {
  err = 0;
  // A dead-reckoning path answers from its segments, not from the table it fills.
  if (path && path->kind == QO_VE_PATH_DEADRECKON &&
      QoVeDeadReckonStateAt(path, time, pos, vel, err)) {
    if (acc && QoVeStateOk(err)) {
      // The velocities lie one second apart, so their plain difference is already the
      // acceleration, with no division.
      double p2[3], v2[3];
      QoVeDeadReckonStateAt(path, time + 1.0, p2, v2, err);
      for (int i = 0; i < 3; ++i) acc[i] = v2[i] - vel[i];
    }
    return;
  }
  // This test comes after the dead-reckoning branch because such a path can answer without a
  // table.
  if (!path || !path->ephem.positions || !path->ephem.times || path->ephem.count <= 0) {
    err = QO_VE_ERR_NULL;
    return;
  }
  QoTVeEphem& ep = path->ephem;
  // between the spans of a path made over several there is no state to interpolate
  if (ep.held && !QoVePathHolds(path, time)) {
    err = QO_VE_ERR_NO_POINTS;
    return;
  }
  if (path->kind == QO_VE_PATH_ROUTE) {
    // The index returned is kept as the starting point for the next search, which pays off when
    // times are asked in order.
    ep.cachedIndex = QoAsArcRouteState(ep.cb, time, ep.times, ep.positions, ep.velocities, ep.count,
                                       ep.cachedIndex, pos, vel, err);
    if (acc && QoVeStateOk(err)) {
      double p2[3], v2[3];
      QoErr e2 = 0;
      // The index from this probe is thrown away, so the cached one still belongs to the time the
      // caller asked for.
      QoAsArcRouteState(ep.cb, time + 1.0, ep.times, ep.positions, ep.velocities, ep.count,
                        ep.cachedIndex, p2, v2, e2);
      if (QoVeStateOk(e2)) {
        for (int i = 0; i < 3; ++i) acc[i] = v2[i] - vel[i];
      } else {
        // One second ahead may lie past the end of the route, so the difference is taken backwards
        // instead. If that fails too, the acceleration is zero.
        e2 = 0;
        QoAsArcRouteState(ep.cb, time - 1.0, ep.times, ep.positions, ep.velocities, ep.count,
                          ep.cachedIndex, p2, v2, e2);
        for (int i = 0; i < 3; ++i) acc[i] = QoVeStateOk(e2) ? vel[i] - v2[i] : 0.0;
      }
    }
    return;
  }
  QoErr e = 0;
  const int32_t sets = path->elemSets ? QoUtListNumEntries(path->elemSets, e) : 0;
  // Several element sets lower the order from 5 to 1. QoVePathCalcPasses and QoVePassDecimal make
  // the same choice, and the three must stay in step so that passes and states agree.
  const int32_t order = sets > 1 ? 1 : 5;
  if (!acc) {
    ep.cachedIndex = QoAsPosVelInterp(time, ep.times, ep.positions, ep.velocities, ep.count,
                                      ep.cachedIndex, order, pos, vel, err);
    return;
  }
  // The acceleration is the derivative of the interpolated velocity; no table of it is kept.
  double a[3];
  ep.cachedIndex = QoAsPosVelAccInterp(time, ep.times, ep.positions, ep.velocities, nullptr,
                                       ep.count, ep.cachedIndex, order, pos, vel, a, err);
  // On failure the caller gets zeros instead of an unset local array.
  for (int i = 0; i < 3; ++i) acc[i] = QoVeStateOk(err) ? a[i] : 0.0;
}

// ---- class handlers

QoWord QoVeIntervalUpdate(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !veh) {
    QoErr e;
    QoUtErrorPost(QO_VE_ERR_NULL, kVehSrc, __LINE__, 0, e);
    err = QO_VE_ERR_NULL;
    return data;
  }
  QoTVePath& p = veh->path;
  // A dead-reckoning path is not propagated again for a new interval, and without a name there is
  // no row to look for.
  if (p.kind == QO_VE_PATH_DEADRECKON || !p.propName) return data;
  // Senders hand an interval whose first two words are its start and stop (the scenario's
  // carries its texts after them): only those are taken.
  QoTUtInterval iv{};
  if (arg) {
    const double* t = reinterpret_cast<const double*>(arg);
    iv.start = t[0];
    iv.stop = t[1];
  }
  // The name is copied: a propagator may replace the path's text.
  std::string name = p.propName;
  QoVePathPropagate(&p, arg ? &iv : nullptr, p.kind, name.c_str(), err);
  // A cancelled run skips the redraw. Other errors still reach it and stay in err for the caller.
  if (err == QO_VE_ERR_CANCELLED) return data;
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "ClearAnimGfx", 0, e);
  Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
  Exec(path, QO_LOCAL, "DrawGfx", 0, nullptr, e);
  return data;
}

// Moves the stored times by one offset when the epoch changes, without propagating again: the
// states stay the same and only their times differ.
QoWord QoVeEpochUpdate(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  auto* shift = reinterpret_cast<const double*>(arg);
  if (!path || !veh || !shift) {
    QoErr e;
    QoUtErrorPost(QO_VE_ERR_NULL, kVehSrc, __LINE__, 0, e);
    err = QO_VE_ERR_NULL;
    return 0;
  }
  const double d = *shift;
  QoTVeEphem& ep = veh->path.ephem;
  for (int32_t i = 0; i < ep.count && ep.times; ++i) ep.times[i] += d;
  QoErr e = 0;
  if (ep.available) {
    ep.available->start += d;
    ep.available->stop += d;
  }
  ep.refTime += d;
  // If QoVePassEpochShift rebuilds the display below, it clears this list and fills it from the
  // shifted passes, so the offset is not applied twice. Without passes, this is the shift that
  // counts.
  if (ep.displayIntervals) QoUtListApply(ep.displayIntervals, QoUtIntervalShift, arg, e);
  // The held spans must move before the passes do, because the rebuild of the display intersects
  // with them.
  if (ep.held) QoUtListApply(ep.held, QoUtIntervalShift, arg, e);
  if (QoTPassDefn* pd = veh->path.passDefn) {
    // The period bounds are also read by that rebuild, so they are moved ahead of it.
    pd->periodStart += d;
    pd->periodStop += d;
    QoVePassEpochShift(&veh->path, d, e);
    if (pd->periodList) QoUtListApply(pd->periodList, QoUtIntervalShift, arg, e);
    if (pd->displayRanges) QoUtListApply(pd->displayRanges, QoUtIntervalShift, arg, e);
  }
  QoVeEclipseShift(veh, d);
  if (veh->massProps) veh->massProps->time += d;
  if (veh->tleSel) {
    veh->tleSel->onlineStart += d;
    veh->tleSel->onlineStop += d;
  }
  if (veh->events) QoUtListApply(veh->events, QoUtIntervalShift, arg, e);
  return 0;
}

QoWord QoVeStateData(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  // The answer points into the vehicle record. It is not a copy, and the caller must not free it.
  return veh ? reinterpret_cast<QoWord>(&veh->path.ephem) : 0;
}

QoWord QoVeStateInterval(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  // Also a pointer the path keeps; null until an available span has been set.
  return veh ? reinterpret_cast<QoWord>(veh->path.ephem.available) : 0;
}

QoWord QoVeHasEphemeris(const char*, QoWord, QoWord, QoErr& err) {
  // The answer is an address, so it is non-zero for every object that has this handler.
  // QoVeDescribePath relies on that to recognise one.
  static const int32_t kOne = 1;
  err = 0;
  return reinterpret_cast<QoWord>(&kOne);
}

QoWord QoVeTimePeriod(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh || veh->path.ephem.count <= 0 || !veh->path.ephem.times) return 0;
  // Unlike the available span above, this is a new record at each call, and the path keeps no
  // pointer to it.
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  if (!iv) return 0;
  iv->start = veh->path.ephem.times[0];
  iv->stop = veh->path.ephem.times[veh->path.ephem.count - 1];
  return reinterpret_cast<QoWord>(iv);
}

QoWord QoVeStepSize(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh || veh->path.ephem.count <= 1 || !veh->path.ephem.times) return 0;
  // The spacing of the first two states stands for the whole table: times 0 and 60 give 60, even
  // if later steps differ.
  const double step = std::fabs(veh->path.ephem.times[1] - veh->path.ephem.times[0]);
  // Two first states at practically the same time give no usable step, so the answer is null
  // instead of a near-zero value.
  if (step <= 1e-6) return 0;
  auto* out = QoMMemNew<double>(err);
  if (out) *out = step;
  return reinterpret_cast<QoWord>(out);
}

std::string QoVeDescribePath(const char* objectPath) {
  if (!objectPath) return {};
  QoErr e = 0;
  // Asked first because the instance data is cast to a vehicle below, which would be wrong for an
  // object that does not answer as one.
  if (!ExecFirst(objectPath, QO_LOCAL, "HasEphemeris", 0, e) || e) return {};
  auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(objectPath, e));
  if (!veh || e) return {};
  QoTVePath& p = veh->path;
  if (!p.propName) return "no propagator";
  std::string out = p.propName;
  const QoTVeEphem& ep = p.ephem;
  if (ep.count <= 0 || !ep.times) return out + ", not propagated";
  auto date = [](double t) {
    char buf[QO_UT_TEXT_SIZE] = {0};
    QoErr de = 0;
    QoUtDateToTextUTCG(&t, buf, de);
    // If the date cannot be written as text, the raw epoch seconds are shown, so the description
    // is still complete.
    return de ? std::to_string(t) + " s" : std::string(buf);
  };
  double pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
  QoErr se = 0;
  // The first table time is used, so the lookup falls on a stored state. The error is not
  // reported; the vectors start at zero so that defined numbers are printed if nothing fills them.
  QoVePathGetState(ep.times[0], &p, pos, vel, se);
  char state[160];
  // States are held in metres, so 7000000 prints as 7000.000 km. The text is cut at the buffer
  // size if it grows too long.
  std::snprintf(state, sizeof state, "%.3f %.3f %.3f km, %.6f %.6f %.6f km/s", pos[0] / 1000,
                pos[1] / 1000, pos[2] / 1000, vel[0] / 1000, vel[1] / 1000, vel[2] / 1000);
  return out + ", " + std::to_string(ep.count) + " points from " + date(ep.times[0]) + " to " +
         date(ep.times[ep.count - 1]) + "; body-fixed state at the start " + state;
}
