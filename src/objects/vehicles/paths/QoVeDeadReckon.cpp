/*
 * Turns a track of dead-reckoning segments into a table of positions and velocities, and answers
 * single states and active intervals straight from the segments. Propagation builds a time grid,
 * copies what the old table already holds on that grid, evaluates the rest and installs new arrays
 * in one step, so a failed evaluation leaves the old table in place. The table comes from the
 * first element set, while a single state comes from the currently selected one. The last function
 * hooks these routines up under the name "DeadReckon".
 */
#include "objects/vehicles/paths/QoVeDeadReckon.h"

#include <cmath>
#include <cstring>

#include "astro/geometry/QoAsDeadReckon.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeTimeGrid.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoVeOrbOps";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// The first element set of the path's list, or its current data.
QoTVeDeadReckon* FirstSet(QoTVePath* path) {
  QoErr e = 0;
  if (path->elemSets && QoUtListNumEntries(path->elemSets, e) > 0)
    if (auto* s = static_cast<QoTVeDeadReckon*>(QoUtListGetNthEntry(1, path->elemSets, e)))
      return s;
  return static_cast<QoTVeDeadReckon*>(path->propData);
}

// Skips nulls, so an error path can pass every array it might own without tracking which were
// allocated.
void FreeAll(std::initializer_list<double*> arrays) {
  QoErr e = 0;
  for (double* a : arrays)
    if (a) QoMMemFree(a, e);
}

// Two grid times are the same point when they agree to well below a step.
bool SameTime(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); }

}  // namespace

void QoVeDeadReckonPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err) {
  err = 0;
  if (!path || !path->propData) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  QoTVeDeadReckon* set = FirstSet(path);
  double start = 0.0, stop = 0.0;
  if (requested) {
    start = requested->start;
    stop = requested->stop;
  } else {
    start = QoVeDateToEpSec(set->startTime, err);
    if (!err) stop = QoVeDateToEpSec(set->stopTime, err);
    if (err) return;
  }
  double* times = nullptr;
  int32_t count = 0;
  QoVeTimeGrid(start, stop, set->timeStep, &times, &count, err);
  if (err) return;
  const QoTVeEphem& old = path->ephem;
  double* pos = nullptr;
  double* vel = nullptr;
  int32_t k = 0;
  // Stays 0 unless all three old arrays exist, which rules out reuse below.
  const int32_t n = old.times && old.positions && old.velocities ? old.count : 0;
  // Reuse is for a track that grows at its end: the old table must start no later than the new
  // grid, end no later than it, and have a first step within 0.01 of the set's.
  if (n > 1 && old.times[0] <= start && old.times[n - 1] <= stop &&
      std::fabs((old.times[1] - old.times[0]) - set->timeStep) < 0.01) {
    QoErr e = 0;
    pos =
        static_cast<double*>(QoMMemAllocNoZero(3 * static_cast<size_t>(count), sizeof(double), e));
    if (!e)
      vel = static_cast<double*>(
          QoMMemAllocNoZero(3 * static_cast<size_t>(count), sizeof(double), e));
    if (e) {
      FreeAll({times, pos, vel});
      err = e;
      return;
    }
    int32_t outside = 0;
    QoErr se = 0;
    int32_t i = QoUtTableSearch(start, old.times, n, &outside, se);
    if (!outside && !se && i >= 0 && i < n) {
      // only points that lie on the new grid are taken over: a grid shifted against the old
      // one shares none of them
      if (!SameTime(start, old.times[i])) i = n;
      // Copies while old and new times agree, leaving out the last old point. With old times 0 to
      // 100 by 10 and a grid of 20 to 130 by 10, the search gives i = 2, the points 20 to 90 are
      // copied, k ends at 8 and the last four are evaluated.
      for (; i < n - 1 && k < count && SameTime(old.times[i], times[k]); ++i, ++k) {
        std::memcpy(pos + 3 * k, old.positions + 3 * i, 3 * sizeof(double));
        std::memcpy(vel + 3 * k, old.velocities + 3 * i, 3 * sizeof(double));
      }
    }
  }
  QoErr e = 0;
  if (k < count) {
    // Null pointers ask the evaluation to supply the arrays. That happens just when the reuse
    // branch was skipped, so k is 0 and the arrays cover the whole grid.
    double* p = pos ? pos + 3 * k : nullptr;
    double* v = vel ? vel + 3 * k : nullptr;
    QoAsDeadReckonStates(set->segments, set->timeConstant, times + k, count - k, &p, &v, e);
    if (!pos) pos = p, vel = v;
    // A grid time outside the track is not fatal: the states are installed and the code is still
    // reported to the caller.
    if (e != 0 && e != QO_AS_ERR_DR_OUTSIDE) {
      // nothing was evaluated: the old ephemeris stays
      FreeAll({times, pos, vel});
      err = e;
      return;
    }
  }
  QoErr ie = 0;
  // The path takes over the three arrays, so they are not freed here. An install error outranks
  // the evaluation's code.
  QoVePathInstallEphem(path, count, times, pos, vel, ie);
  err = ie ? ie : e;
}

// Walks the segments in list order with one open interval at a time. Active segments at 0 and 50,
// an end at 80, then active ones at 100 and 120 give 0 to 80 and 100 to 120.
QoTList* QoVeDeadReckonAvailTimes(QoTVePath* path, QoTVehicle*, void*, QoErr& err) {
  err = 0;
  if (!path || !path->propData) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return nullptr;
  }
  auto* data = static_cast<QoTVeDeadReckon*>(path->propData);
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (err) return nullptr;
  QoErr e = 0;
  const int32_t n = data->segments ? QoUtListNumEntries(data->segments, e) : 0;
  bool open = false;
  double opened = 0.0, last = 0.0;
  auto close = [&](double at) {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    if (!iv) return;
    iv->start = opened;
    iv->stop = at;
    iv->kind = QO_INTERVAL_CLOSED;
    QoUtListAddEntry(iv, out, err);
    open = false;
  };
  for (int32_t k = 1; k <= n && !err; ++k) {
    auto* s = static_cast<const QoTDeadReckonSeg*>(QoUtListGetNthEntry(k, data->segments, e));
    if (!s) continue;
    last = s->time;
    if (s->endFlag) {
      if (open) close(s->time);
    } else if (!open) {
      open = true;
      opened = s->time;
    }
  }
  // A track that never ends is closed at its last segment; a lone active segment gives an interval
  // of zero length.
  if (open && !err) close(last);
  if (err) {
    QoErr fe;
    QoUtListDestroy(out, fe);
    return nullptr;
  }
  return out;
}

bool QoVeDeadReckonStateAt(QoTVePath* path, double time, double pos[3], double vel[3], QoErr& err) {
  err = 0;
  if (!path || path->kind != QO_VE_PATH_DEADRECKON) return false;
  QoErr e = 0;
  QoTVeDeadReckon* set = nullptr;
  if (path->elemSets && path->elemIndex >= 1 &&
      path->elemIndex <= QoUtListNumEntries(path->elemSets, e))
    set = static_cast<QoTVeDeadReckon*>(QoUtListGetNthEntry(path->elemIndex, path->elemSets, e));
  if (!set) set = FirstSet(path);
  if (!set || !set->segments || QoUtListNumEntries(set->segments, e) < 1) return false;
  // The cursor lives in the set and is passed by address, so even this query can change the set.
  QoAsDeadReckonState(set->segments, set->timeConstant, &set->cursor, time, pos, vel, err);
  return true;
}

void QoVeDeadReckonPropagateTrack(QoTVePath* path, QoErr& err) {
  err = 0;
  QoTVeDeadReckon* set = path && path->propData ? FirstSet(path) : nullptr;
  QoErr e = 0;
  const int32_t n = set && set->segments ? QoUtListNumEntries(set->segments, e) : 0;
  if (n < 2) return;
  auto* first = static_cast<const QoTDeadReckonSeg*>(QoUtListGetNthEntry(1, set->segments, e));
  auto* last = static_cast<const QoTDeadReckonSeg*>(QoUtListGetNthEntry(n, set->segments, e));
  if (!first || !last) return;
  // The ends come from the segments, so the set's start and stop texts play no part in this span.
  const QoTUtInterval span{first->time, last->time, 0, nullptr};
  QoVePathPropagate(path, &span, QO_VE_PATH_DEADRECKON, "DeadReckon", err);
}

void QoVeRegisterDeadReckonRow(QoErr& err) {
  QoVeRegisterPropagator("DeadReckon", QO_VE_PATH_DEADRECKON,
                         {QoVeDeadReckonLoad, QoVeDeadReckonSave, QoVeDeadReckonPropagate,
                          QoVeFreeDeadReckonData, QoVeDeadReckonCompare, QoVeDeadReckonCopy},
                         err);
}
