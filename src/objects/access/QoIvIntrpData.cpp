/*
 * Builds the time grid on which a search samples two objects, storing at each time their range,
 * relative states and, where needed, positions and attitudes. QoIvBuildStateTables obtains the
 * state data and walks the working intervals with steps from QoIvGridStep, which shrink as the
 * geometry turns faster. QoIvNarrowStateTables later fits the grid to another interval list by
 * copying old points and computing new ones at the interval edges. Both records point to the same
 * time and range arrays, which the from-record owns. A Builder carries the point count and status
 * through a run, and both records receive the count at the end.
 */
#include "objects/access/QoIvIntrpData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "math/QoUtScalar.h"
#include "objects/access/QoIvLists.h"

namespace {

constexpr char kSource[] = "QoIvIntrpData";
// First capacity of a grid, which then doubles: 1024, 2048, 4096. It is also the least capacity a
// lent record needs to have its arrays reused.
constexpr int32_t kChunk = 1024;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The tables are not zeroed: a grid point is written before it is read, and only the points
// below the grid's count are read.
double* Grow(double* old, int32_t keep, int32_t width, int32_t capacity, QoErr& err) {
  auto* a = static_cast<double*>(
      QoMMemAllocNoZero(static_cast<size_t>(capacity) * width, sizeof(double), err));
  if (a && old && keep > 0) std::memcpy(a, old, sizeof(double) * width * keep);
  QoErr e;
  // The old block is freed whether or not the new one was obtained, so the caller must replace its
  // pointer with the result.
  QoMMemFree(old, e);
  return a;
}

double* Fresh(int32_t capacity, int32_t width, QoErr& err) {
  return static_cast<double*>(
      QoMMemAllocNoZero(static_cast<size_t>(capacity) * width, sizeof(double), err));
}

// Only state data with exactly one position counts as not moving, and then no position table is
// kept. Attitudes are tabulated only when asked for and when there are at least two samples.
void SetFlags(QoTIvObjState* r, uint32_t states) {
  const QoTIvDynStateData* d = r->stateData;
  r->moving = d && d->posCount != 1;
  r->attTabulated = d && d->attitudes && d->attCount >= 2 && (states & QO_IV_STATE_ATT);
}

// Whether the record's arrays already have the layout the states ask for.
bool Keeps(const QoTIvObjState* r, uint32_t states) {
  const QoTIvDynStateData* d = r->stateData;
  // These tests repeat those of SetFlags without writing to the record, so the two functions must
  // change together.
  const int32_t moving = d && d->posCount != 1;
  const int32_t att = d && d->attitudes && d->attCount >= 2 && (states & QO_IV_STATE_ATT);
  return r->moving == moving && r->attTabulated == att && r->relPositions &&
         (!moving || r->positions) && (!att || r->attitudes);
}

// One point of both records' tables from their caches.
void StorePoint(int32_t k, double t, QoTIvObjState* from, QoTIvObjState* to) {
  ++QoIvGridPointCount();
  // Writing through from is enough, since to->gridTimes and to->gridRanges are the same arrays.
  // The caller must have made sure that k lies below the capacity.
  from->gridTimes[k] = t;
  from->gridRanges[k] = from->cache.range;
  for (QoTIvObjState* r : {from, to}) {
    // The flags also decided which arrays were allocated; those of a cleared flag are null and
    // must not be written.
    if (r->moving) {
      std::memcpy(r->positions + 3 * k, r->cache.position, 3 * sizeof(double));
      std::memcpy(r->velocities + 3 * k, r->cache.velocity, 3 * sizeof(double));
    }
    std::memcpy(r->relPositions + 3 * k, r->cache.relPosition, 3 * sizeof(double));
    std::memcpy(r->relVelocities + 3 * k, r->cache.relVelocity, 3 * sizeof(double));
    if (r->attTabulated) {
      std::memcpy(r->attitudes + 4 * k, r->cache.attitude, 4 * sizeof(double));
      std::memcpy(r->angVels + 3 * k, r->cache.angVel, 3 * sizeof(double));
    }
  }
}

// Copies point i of the old arrays of a record into slot k of the new ones.
struct OldArrays {
  // Index 0 is the from-record and 1 the to-record. QoIvNarrowStateTables reads the old grid
  // through these pointers and frees it when the new one is complete.
  double *times, *ranges;
  double *pos[2], *vel[2], *rp[2], *rv[2], *att[2], *w[2];
};

// Overwrites the array pointers without freeing them, so the caller must have freed or saved the
// old ones. The moving and attTabulated flags must already be right, as they choose the arrays.
void AllocInto(int32_t cap, QoTIvObjState* from, QoTIvObjState* to, QoErr& err) {
  from->gridTimes = Fresh(cap, 1, err);
  from->gridRanges = Fresh(cap, 1, err);
  to->gridTimes = from->gridTimes;
  to->gridRanges = from->gridRanges;
  for (QoTIvObjState* r : {from, to}) {
    r->positions = r->moving ? Fresh(cap, 3, err) : nullptr;
    r->velocities = r->moving ? Fresh(cap, 3, err) : nullptr;
    r->relPositions = Fresh(cap, 3, err);
    r->relVelocities = Fresh(cap, 3, err);
    r->attitudes = r->attTabulated ? Fresh(cap, 4, err) : nullptr;
    r->angVels = r->attTabulated ? Fresh(cap, 3, err) : nullptr;
    r->capacity = cap;
  }
}

// The grid builder of one table build.
struct Builder {
  QoTIvObjState* from;
  QoTIvObjState* to;
  uint32_t fromStates, toStates;
  double step;
  int32_t count = 0;
  // Kept apart from err, because a table that ends early still delivers the points stored before
  // that.
  QoErr status = 0;
  bool ended = false;

  bool Ensure(QoErr& err) {
    if (count < from->capacity) return true;
    // doubling keeps a long span's build linear: each point is copied a bounded number of times
    const int32_t cap = from->capacity > std::numeric_limits<int32_t>::max() / 2
                            ? std::numeric_limits<int32_t>::max()
                            : std::max(2 * from->capacity, kChunk);
    // At the largest int32 value the capacity cannot grow, which is reported as lack of memory.
    if (cap <= from->capacity) return err = QO_ERR_NO_MEMORY, false;
    // the growth keeps the points stored so far: this build's, not a count a reused
    // record was left with by its last search
    from->gridCount = to->gridCount = count;
    QoIvObjTablesAlloc(cap, from, to, fromStates, toStates, 1, err);
    return err == 0;
  }
  // Fills both caches, from which StorePoint and Step read. The last Eval before either of them
  // must therefore be at the time of the point in question.
  bool Eval(double t) {
    QoErr e = 0;
    QoIvRelativeState(t, from->stateData, to->stateData, 1, &from->cache, &to->cache, e);
    return e == 0;
  }
  // Stores a point at t. Where the states fail, the point moves to e minus the delay; when
  // that fails too, the build ends at the last time the states answer (found to 0.5 s
  // between the last point and t), so the grid reaches an ephemeris end.
  bool Point(double t, double e, double* stored, QoErr& err) {
    if (ended) return false;
    if (!Eval(t)) {
      status = QO_IV_ERR_TABLE_SHORT;
      // With a last point at 90, an end of 100 and a light time of 2, a failed point at 100 is
      // tried again at 98. The retry must lie before t and more than 1 s after the last point.
      const double moved = e - from->cache.lightTime;
      const double last = count > 0 ? from->gridTimes[count - 1] : -kInf;
      if (moved < t && moved - last > 1.0 && Eval(moved)) {
        t = moved;
      } else {
        ended = true;
        // Without an earlier point there is no good time to start the bisection from, so nothing
        // is stored.
        if (!(last > -kInf)) return false;
        double good = last, bad = t;
        // The gap is halved until it is at most 0.5 s; 60 s takes seven rounds and ends at about
        // 0.47 s.
        while (bad - good > 0.5) {
          const double mid = 0.5 * (good + bad);
          if (Eval(mid))
            good = mid;
          else
            bad = mid;
        }
        // Eval runs again at good because the caches hold the last midpoint tried, which may be
        // one that failed.
        if (good - last <= 0.0 || !Eval(good) || !Ensure(err)) return false;
        StorePoint(count++, good, from, to);
        return false;
      }
    }
    if (!Ensure(err)) {
      ended = true;
      return false;
    }
    StorePoint(count++, t, from, to);
    // The caller gets the time really stored, so that after a moved point the next step starts
    // from there.
    if (stored) *stored = t;
    return true;
  }
  double Step(QoErr& err) {
    return QoIvGridStep(0.0, fromStates, toStates, &from->cache, &to->cache, step, err);
  }
};

}  // namespace

int64_t& QoIvGridPointCount() {
  thread_local int64_t count = 0;  // the calling thread's searches
  return count;
}

// The step is the angle step divided by the fastest turning rate among the states asked for, and
// at most 300 s. An angle step of 0.01 at a rate of 0.001 gives 10 s.
double QoIvGridStep(double, uint32_t fromStates, uint32_t toStates, const QoTIvStateCache* from,
                    const QoTIvStateCache* to, double angleStep, QoErr& err) {
  err = 0;
  double step = 300.0;
  if (!from || !to) return step;
  // a step of nothing would never leave the grid point (the registry's smallest step)
  if (!(angleStep >= 0.001)) angleStep = 0.001;
  // A range of exactly 1.0 is treated as extremely distant. The line-of-sight rate then
  // practically vanishes, and only attitude rates can shorten the step.
  double R = from->range == 1.0 ? 1e20 : from->range;
  const double* r = from->relPosition;
  const double* v = from->relVelocity;
  // Dividing by so small a range would give useless rates, so the step is fixed: 10 s with
  // relative motion and 300 s without.
  if (R < 1.0) {
    const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return speed > 1e-6 ? 10.0 : 300.0;
  }
  auto rateStep = [&](const double* w) {
    const double len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    // The threshold avoids a division by zero; larger results are still cut to 300 s by the min at
    // each use.
    return len <= 1e-8 ? 300.0 : angleStep / len;
  };
  if (fromStates & QO_IV_STATE_ATT) step = std::min(step, rateStep(from->angVel));
  if (toStates & QO_IV_STATE_ATT) step = std::min(step, rateStep(to->angVel));
  if ((fromStates | toStates) & QO_IV_STATE_POS) {
    const double rv = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
    const double R3 = R * R * R;
    double w[3];
    // This is the part of v across the line of sight, divided by the range. For r = (1000, 0, 0)
    // and v = (3, 4, 0) it gives (0, 0.004, 0), so an angle step of 0.01 allows 2.5 s.
    for (int k = 0; k < 3; ++k) w[k] = v[k] / R - r[k] * rv / R3;
    step = std::min(step, rateStep(w));
  }
  return step;
}

// Leaves the time and range arrays alone because two records share them; QoIvObjGridFree deals
// with those.
void QoIvObjTablesFree(QoTIvObjState* r, QoErr& err) {
  err = 0;
  if (!r) return;
  QoErr e;
  for (double** a : {&r->positions, &r->velocities, &r->relPositions, &r->relVelocities,
                     &r->attitudes, &r->angVels}) {
    QoMMemFree(*a, e);
    *a = nullptr;
  }
}

void QoIvObjGridFree(QoTIvObjState* from, QoTIvObjState* to, QoErr& err) {
  err = 0;
  QoErr e;
  if (from) {
    QoIvObjTablesFree(from, e);
    QoMMemFree(from->gridTimes, e);
    QoMMemFree(from->gridRanges, e);
    from->gridTimes = from->gridRanges = nullptr;
    from->gridCount = from->capacity = 0;
  }
  if (to) {
    QoIvObjTablesFree(to, e);
    // The to-record only forgets the shared arrays, since freeing them here would free them twice.
    // Both records belong in one call, or the other keeps pointers to freed memory.
    to->gridTimes = to->gridRanges = nullptr;
    to->gridCount = to->capacity = 0;
  }
}

void QoIvObjTablesAlloc(int32_t cap, QoTIvObjState* from, QoTIvObjState* to, uint32_t fromStates,
                        uint32_t toStates, int32_t grow, QoErr& err) {
  err = 0;
  if (!from || !to) return void(err = QO_IV_ERR_NULL_ARG);
  SetFlags(from, fromStates);
  SetFlags(to, toStates);
  if (!grow) {
    QoErr e;
    QoIvObjGridFree(from, to, e);
    AllocInto(cap, from, to, err);
    return;
  }
  // Without a point count the whole old capacity is copied. The minimum keeps the copy inside the
  // new arrays.
  const int32_t keep = std::min(from->gridCount > 0 ? from->gridCount : from->capacity, cap);
  from->gridTimes = Grow(from->gridTimes, keep, 1, cap, err);
  from->gridRanges = Grow(from->gridRanges, keep, 1, cap, err);
  to->gridTimes = from->gridTimes;
  to->gridRanges = from->gridRanges;
  for (QoTIvObjState* r : {from, to}) {
    if (r->moving) {
      r->positions = Grow(r->positions, keep, 3, cap, err);
      r->velocities = Grow(r->velocities, keep, 3, cap, err);
    }
    r->relPositions = Grow(r->relPositions, keep, 3, cap, err);
    r->relVelocities = Grow(r->relVelocities, keep, 3, cap, err);
    if (r->attTabulated) {
      r->attitudes = Grow(r->attitudes, keep, 4, cap, err);
      r->angVels = Grow(r->angVels, keep, 3, cap, err);
    }
    r->capacity = cap;
  }
}

void QoIvBuildStateTables(QoTList* working, QoTIvStage* stage, QoTIvObjState* from,
                          QoTIvObjState* to, QoErr& err) {
  err = 0;
  QoErr e;
  if (!working || !stage || !from || !to) {
    QoUtErrorPost(QO_IV_ERR_NULL_ARG, kSource, __LINE__, 0, e);
    return void(err = QO_IV_ERR_NULL_ARG);
  }
  // records without paths are a lent search's: their tables are the caller's
  const bool lent = !from->path && !to->path && from->stateData && to->stateData;
  if (!lent) {
    for (QoTIvObjState* r : {from, to}) {
      if (r->stateData) QoIvStateDataFree(r->stateData, e);
      r->stateData = nullptr;
    }
    // Each end is asked with the other's data record. The wanted states go in as flags and are
    // read back after both messages, so an object can change them, and the tables and steps follow
    // its answer.
    QoTIvDynStateReq fr{static_cast<int32_t>(stage->fromStates), working, to->data, 0, 0.0};
    e = 0;
    from->stateData = reinterpret_cast<QoTIvDynStateData*>(
        ExecFirst(from->path, QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&fr), e));
    QoTIvDynStateReq tr{static_cast<int32_t>(stage->toStates), working, from->data, 0, 0.0};
    e = 0;
    to->stateData = reinterpret_cast<QoTIvDynStateData*>(
        ExecFirst(to->path, QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&tr), e));
    stage->fromStates = static_cast<uint32_t>(fr.flags);
    stage->toStates = static_cast<uint32_t>(tr.flags);
  }
  if (!from->stateData || !to->stateData || !from->stateData->positions ||
      !to->stateData->positions) {
    // lent tables come from a caller that posts for itself (worker threads post nothing)
    if (!lent) {
      QoUtErrorPost(QO_IV_ERR_NO_STATE_DATA, kSource, __LINE__, 0, e);
      QoUtErrorPost(QO_IV_ERR_NO_STATE_DATA, !from->stateData ? from->path : to->path, 0, 0, e);
    }
    return void(err = QO_IV_ERR_NO_STATE_DATA);
  }
  for (QoTIvObjState* r : {from, to}) {
    r->centralBody = r->stateData->centralBody;
    r->frame = r->stateData->frame;
    r->attFrame = r->stateData->hasAttitude ? 1 : 0;
    r->cache.centralBody = r->stateData->centralBody;
    r->cache.directionOnly = r->stateData->directionOnly;
    // Hints from an earlier search may not fit the present state data, so they start again at 0.
    r->cache.posHint = r->cache.attHint = 0;
  }
  // the times both objects ask the grid to visit
  std::vector<double> special;
  for (QoTIvObjState* r : {from, to})
    for (int32_t i = 0; r->stateData->extraTimes && i < r->stateData->extraCount; ++i)
      special.push_back(r->stateData->extraTimes[i]);
  // The index next only moves forward through this list, which therefore has to be ascending and
  // free of duplicates.
  std::sort(special.begin(), special.end());
  special.erase(std::unique(special.begin(), special.end()), special.end());
  size_t next = 0;

  // a record that searches again and again (one per coverage worker) keeps its arrays
  const bool reuse = lent && from->capacity >= kChunk && from->gridTimes &&
                     to->gridTimes == from->gridTimes && Keeps(from, stage->fromStates) &&
                     Keeps(to, stage->toStates);
  // When arrays are reused the record flags need no update, because Keeps has found them equal to
  // what the states ask for.
  if (!reuse) QoIvObjTablesAlloc(kChunk, from, to, stage->fromStates, stage->toStates, 0, err);
  if (err) return;
  Builder b{from, to, stage->fromStates, stage->toStates, stage->step};
  double prevEnd = -kInf;
  for (int32_t w = 0; w < working->count && !b.ended && !err; ++w) {
    const QoTUtInterval* iv = QoIvIntervalAt(working, w);
    const double s = iv->start, end = iv->stop;
    double last = s;
    // An interval that begins where the previous one ended shares that grid point. It is not
    // stored twice, only evaluated again so that the caches match s when the step is computed.
    if (s != prevEnd || b.count == 0) {
      if (!b.Point(s, end, &last, err)) break;
    } else if (!b.Eval(s)) {
      b.status = QO_IV_ERR_TABLE_SHORT;
      break;
    }
    // The first step is at most 0.1 s, which gives the interval's start a close neighbour.
    double step = std::min(b.Step(e), 0.1);
    // g is the limit for regular points: 0.1 s before the end, or the middle of a shorter
    // interval. From 0 to 100 it is 99.9, and from 0 to 0.06 it is 0.03.
    double g = end - s > 0.1 ? end - 0.1 : 0.5 * (s + end);
    double t = s + step;
    while (next < special.size() && special[next] <= t) ++next;
    std::vector<double> forced;  // rarely used: special times only
    size_t fi = 0;
    bool final = false;
    while (t <= g && !b.ended) {
      if (!b.Point(t, end, &last, err)) break;
      step = b.Step(e);
      bool inSpecial = fi < forced.size();
      if (inSpecial) {
        t = forced[fi++];
      } else {
        t = last + step;
        if (next < special.size() && t >= special[next] && special[next] < end) {
          const double ts = special[next++];
          forced.clear();
          fi = 0;
          // A special time inside the next step is bracketed: from a point at 50 with a step of
          // 10, a special time of 55 gives 54.99, 55 and 55.01. Times not after the last point are
          // left out to keep the grid ascending.
          if (step > 0.01 && ts - 0.01 > last) forced.push_back(ts - 0.01);
          if (ts > last) forced.push_back(ts);
          forced.push_back(ts + 0.01);
          while (next < special.size() && special[next] <= ts + 0.01) ++next;
          t = forced[fi++];
          inSpecial = true;
        }
      }
      if (!final && t > g) {
        // A regular t between g and the end moves g halfway to the end, so t is still stored: with
        // an end of 100, t = 99.95 gives g = 99.975. A t beyond the end is pulled back to g as the
        // last inner point; from 95 with a step of 10 that is 99.9.
        if (t <= end && !inSpecial) {
          g = 0.5 * (t + end);
        } else {
          final = true;
          if (t > end)
            t = g;
          else
            g = t;
        }
      }
    }
    if (b.ended || err) break;
    // Closes the interval at its exact end unless a point already lies there; an interval of zero
    // length keeps just its start point.
    if (end > last || b.count == 0) {
      if (!b.Point(end, end, &last, err)) break;
    }
    prevEnd = end;
  }
  // The counts are set after a failure too, so the points before an ephemeris end remain usable.
  // An error already in err takes precedence over the builder's status.
  from->gridCount = to->gridCount = b.count;
  if (!err) err = b.status;
}

void QoIvNarrowStateTables(QoTList* working, QoTIvStage* stage, QoTIvObjState* from,
                           QoTIvObjState* to, QoErr& err) {
  err = 0;
  if (!working || !stage || !from || !to || !from->gridTimes) return void(err = QO_IV_ERR_NULL_ARG);
  const int32_t oldCount = from->gridCount;
  // The old pointers must be saved before AllocInto overwrites them in the records.
  OldArrays o{from->gridTimes,
              from->gridRanges,
              {from->positions, to->positions},
              {from->velocities, to->velocities},
              {from->relPositions, to->relPositions},
              {from->relVelocities, to->relVelocities},
              {from->attitudes, to->attitudes},
              {from->angVels, to->angVels}};
  // An interval adds at most four computed points: start, start + 1 s, end - 1 s and end. This
  // bound matters because copyOld does not check the capacity; 100 old points and 3 intervals give
  // 116.
  const int32_t cap = oldCount + 4 * working->count + 4;
  from->gridCount = to->gridCount = 0;
  AllocInto(cap, from, to, err);
  if (err) return;
  Builder b{from, to, stage->fromStates, stage->toStates, stage->step};
  // Copies without evaluating, so the caches keep the state of the last computed point and the
  // global point counter does not move.
  auto copyOld = [&](int32_t i) {
    const int32_t k = b.count++;
    from->gridTimes[k] = o.times[i];
    from->gridRanges[k] = o.ranges[i];
    QoTIvObjState* rs[2] = {from, to};
    for (int j = 0; j < 2; ++j) {
      QoTIvObjState* r = rs[j];
      if (r->moving) {
        std::memcpy(r->positions + 3 * k, o.pos[j] + 3 * i, 3 * sizeof(double));
        std::memcpy(r->velocities + 3 * k, o.vel[j] + 3 * i, 3 * sizeof(double));
      }
      std::memcpy(r->relPositions + 3 * k, o.rp[j] + 3 * i, 3 * sizeof(double));
      std::memcpy(r->relVelocities + 3 * k, o.rv[j] + 3 * i, 3 * sizeof(double));
      if (r->attTabulated) {
        std::memcpy(r->attitudes + 4 * k, o.att[j] + 4 * i, 4 * sizeof(double));
        std::memcpy(r->angVels + 3 * k, o.w[j] + 3 * i, 3 * sizeof(double));
      }
    }
  };
  double prevEnd = -kInf;
  QoErr e = 0;
  for (int32_t w = 0; w < working->count && !b.ended; ++w) {
    const QoTUtInterval* iv = QoIvIntervalAt(working, w);
    const double s = iv->start, end = iv->stop;
    double last = s;
    if (s != prevEnd || b.count == 0) b.Point(s, end, &last, err);
    int32_t out = 0;
    // The search only supplies a starting index; the loop after it moves on to the first old time
    // later than s.
    int32_t i = QoUtTableSearch(s, o.times, oldCount, &out, e);
    if (i < 0) i = 0;
    while (i < oldCount && o.times[i] <= s) ++i;
    // The extra point needs an interval longer than 1 s and no old point within 1.1 s. For s = 100
    // and a next old time of 160 it is placed at 101.
    if (s + 1.0 < end && (i >= oldCount || o.times[i] >= s + 1.1))
      b.Point(s + 1.0, end, &last, err);
    for (; i < oldCount && o.times[i] < end && !b.ended; ++i) {
      // Skips old times that would repeat or precede the last stored one, so the grid stays
      // strictly ascending.
      if (b.count > 0 && o.times[i] <= from->gridTimes[b.count - 1]) continue;
      copyOld(i);
      last = o.times[i];
    }
    if (b.ended) break;
    if (end > last) {
      // For an end of 200 and a last point at 150, points at 199 and 200 are added. With the last
      // point at 198.95 the gap to 199 is under 0.1 s, so only 200 is.
      const double tail = end - 1.0;
      if (tail - last >= 0.1) b.Point(tail, end, &last, err);
      b.Point(end, end, &last, err);
    }
    prevEnd = end;
  }
  QoErr f;
  // The old arrays can go only now, since copyOld reads from them up to the last interval.
  QoMMemFree(o.times, f);
  QoMMemFree(o.ranges, f);
  for (int j = 0; j < 2; ++j)
    for (double* a : {o.pos[j], o.vel[j], o.rp[j], o.rv[j], o.att[j], o.w[j]}) QoMMemFree(a, f);
  from->gridCount = to->gridCount = b.count;
  if (!err) err = b.status;
}
