/*
 * Points a sensor from a time-ordered list of entries, each either a fixed azimuth and elevation
 * or a geographic position to aim at. An entry holds until the next one begins, and insertion
 * keeps this chain intact by moving the previous entry's stop. Loading fills the list, first
 * replacing the pointing method of a sensor that is not yet scheduled. An update looks up the
 * entry covering the time, works out its angles and passes them to the sensor if they differ from
 * the current ones. Epoch shifts and availability queries work on the same list.
 */
#include "objects/sensors/QoSnSched.h"

#include <cmath>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsDefaultBody.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSensor.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoSnPtSched";
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

QoTSensor* Rec(QoWord data) { return reinterpret_cast<QoTSensor*>(data); }

// The name check guards the cast, since the data of another pointing method is a different type.
// Null means that no schedule is bound.
QoTSnPtSchedule* ScheduleOf(QoTSensor* sn) {
  QoTSnPointing* b = sn ? sn->orient.pointing : nullptr;
  if (!b || !b->method || !b->data || std::strcmp(b->method->name, "Schedule") != 0) return nullptr;
  return static_cast<QoTSnPtSchedule*>(b->data);
}

QoTSnPtSchedPoint* PointOf(const QoTUtInterval* iv) {
  return static_cast<QoTSnPtSchedPoint*>(iv->extra);
}

QoTUtInterval* EntryAt(const QoTList* l, int32_t i) {
  return static_cast<QoTUtInterval*>(l->entries[i]);
}

// The destructor given here also frees the point on each entry, so deleting the list is enough.
QoTList* NewPointList(QoErr& err) {
  return QoUtListCreate(QoSnSchedIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}

// A new entry {start, stop, closed} owning a copy of the point.
QoTUtInterval* NewEntry(double start, double stop, const QoTSnPtSchedPoint* p, QoErr& err) {
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  if (!iv) return nullptr;
  auto* c = QoMMemNew<QoTSnPtSchedPoint>(err);
  if (!c) {
    QoErr e = 0;
    QoMMemFree(iv, e);
    return nullptr;
  }
  *c = *p;
  iv->start = start;
  iv->stop = stop;
  iv->kind = QO_INTERVAL_CLOSED;
  iv->extra = c;
  return iv;
}

// The stop of the interval the parent answers to "GetInterval"; false without an answer.
bool ParentStop(const char* path, double& stop) {
  if (!path) return false;
  QoErr e = 0;
  const auto* iv =
      reinterpret_cast<const QoTUtInterval*>(ExecFirst(path, QO_UP, "GetInterval", 0, e));
  if (e || !iv) return false;
  stop = iv->stop;
  return true;
}

// Reads the point lines up to END Schedule, or up to END PointList when `pointList` (the old
// section of that name ends there; read on, it would swallow the sections after it).
void ReadBlock(FILE* f, QoTSnPtSchedule* d, const char* path, bool pointList, QoErr& err) {
  std::string w;
  // AzEl is followed by two angles and a time, LLA by two angles, an altitude and a time. If a
  // number cannot be read the point is dropped and reading goes on with the next word.
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbNextWord(f, w)) break;
      const std::string n = QoDbUpper(w);
      if (n == "SCHEDULE" || (pointList && n == "POINTLIST")) break;
    } else if (u == "USEPOINTLIST") {
      if (!QoDbNextWord(f, w)) break;
      const std::string v = QoDbUpper(w);
      if (v == "TRUE")
        d->usePointList = 1;
      else if (v == "FALSE")
        d->usePointList = 0;
    } else if (u == "AZEL" || u == "LLA") {
      QoTSnPtSchedPoint p{u == "AZEL" ? 1 : 0, 0.0, 0.0, 0.0};
      double a = 0, b = 0, t = 0;
      if (std::fscanf(f, "%lf %lf", &a, &b) != 2) continue;
      if (p.kind == 0 && std::fscanf(f, "%lf", &p.altitude) != 1) continue;
      // Entries are ordered by comparing times, and a NaN has no place in that order.
      if (std::fscanf(f, "%lf", &t) != 1 || !std::isfinite(t)) continue;
      p.first = a * kDeg;
      p.second = b * kDeg;
      // a provisional end, replaced by the next point's time or the parent's interval
      QoSnSchedAddPoint(d, t, &p, t + 1.0, err);
    }
  }
  double stop = 0.0;
  // The last entry has no successor to end it, so it runs to the parent's stop, or shrinks to a
  // single instant if that stop lies before its start.
  if (d->points && d->points->count > 0 && ParentStop(path, stop)) {
    QoTUtInterval* last = EntryAt(d->points, d->points->count - 1);
    last->stop = stop > last->start ? stop : last->start;
  }
}

}  // namespace

void QoSnSchedIntervalFree(void* entry, QoErr& err) {
  err = 0;
  auto* iv = static_cast<QoTUtInterval*>(entry);
  if (!iv) return;
  QoMMemFree(iv->extra, err);
  QoMMemFree(iv, err);
}

// Keeps the list sorted, with an entry ending where the next begins. Adding t = 30 to 0 to 60 and
// 60 to 100 finds at = 1, creates 30 to 60 and cuts the first entry to 0 to 30. lastStop matters
// only for a new last entry and is raised to t if earlier.
void QoSnSchedAddPoint(QoTSnPtSchedule* d, double t, const QoTSnPtSchedPoint* p, double lastStop,
                       QoErr& err) {
  err = 0;
  if (!d || !p) {
    err = QO_SN_ERR_NULL;
    return;
  }
  if (!d->points && !(d->points = NewPointList(err))) return;
  QoTList* l = d->points;
  int32_t at = 0;
  while (at < l->count && EntryAt(l, at)->start < t) ++at;
  // A second point at the same time replaces the first, and the interval's limits stay.
  if (at < l->count && EntryAt(l, at)->start == t) {
    *PointOf(EntryAt(l, at)) = *p;
    return;
  }
  const double stop = at < l->count ? EntryAt(l, at)->start : (lastStop > t ? lastStop : t);
  // Allocated before the previous entry is shortened, so a failed allocation leaves the existing
  // entries unchanged.
  QoTUtInterval* iv = NewEntry(t, stop, p, err);
  if (!iv) return;
  if (at > 0) EntryAt(l, at - 1)->stop = t;
  QoUtListInsertEntry(iv, at + 1, l, err);  // 1-based; past the end appends
}

void QoSnPtScheduleNew(const char*, QoTSensor*, void** data, QoErr& err) {
  err = 0;
  if (!data) {
    err = QO_SN_ERR_NULL;
    return;
  }
  auto* d = QoMMemNew<QoTSnPtSchedule>(err);
  if (!d) return;
  // If this fails the record is still handed out, with a null list that the other functions accept
  // and QoSnSchedAddPoint replaces.
  d->points = NewPointList(err);
  d->usePointList = 1;
  *data = d;
}

void QoSnPtScheduleFree(void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnPtSchedule*>(data);
  if (!d) return;
  if (d->points) QoUtListDelete(d->points, err);
  QoMMemFree(d, err);
}

// Each entry gets its own point, so both schedules can be changed and freed separately. A null
// source gives an empty record; a failed allocation ends the copy early with err set.
void* QoSnPtScheduleCopy(const void* data, QoErr& err) {
  err = 0;
  auto* from = static_cast<const QoTSnPtSchedule*>(data);
  auto* d = QoMMemNew<QoTSnPtSchedule>(err);
  if (!d || !from) return d;
  d->usePointList = from->usePointList;
  if (!from->points) return d;
  if (!(d->points = NewPointList(err))) return d;
  for (int32_t i = 0; i < from->points->count; ++i) {
    const QoTUtInterval* iv = EntryAt(from->points, i);
    if (!iv->extra) continue;
    QoTUtInterval* c = NewEntry(iv->start, iv->stop, PointOf(iv), err);
    if (!c) break;
    c->kind = iv->kind;
    QoUtListInsertEntry(c, 0, d->points, err);  // appends
  }
  return d;
}

// Returns 0 when starts and points agree exactly and in order, otherwise 1. Stops and usePointList
// do not take part.
int32_t QoSnPtScheduleCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  if (!a || !b) return a != b;
  const QoTList* x = static_cast<const QoTSnPtSchedule*>(a)->points;
  const QoTList* y = static_cast<const QoTSnPtSchedule*>(b)->points;
  const int32_t nx = x ? x->count : 0, ny = y ? y->count : 0;
  if (nx != ny) return 1;
  for (int32_t i = 0; i < nx; ++i) {
    const QoTUtInterval *p = EntryAt(x, i), *q = EntryAt(y, i);
    if (p->start != q->start) return 1;
    const QoTSnPtSchedPoint *u = PointOf(p), *v = PointOf(q);
    if (!u || !v) {
      if (u != v) return 1;
      continue;
    }
    if (u->kind != v->kind || u->first != v->first || u->second != v->second ||
        u->altitude != v->altitude)
      return 1;
  }
  return 0;
}

// Stops are not written: loading rebuilds them from the next start and, for the last entry, from
// the parent's interval. The order of values on a line must match what ReadBlock scans.
void QoSnPtScheduleSave(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  const QoTSnPtSchedule* d = c ? ScheduleOf(c->sensor) : nullptr;
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return;
  }
  std::fprintf(f, d->usePointList ? "    UsePointList   True\n" : "    UsePointList   False\n");
  for (int32_t i = 0; d->points && i < d->points->count; ++i) {
    const QoTUtInterval* iv = EntryAt(d->points, i);
    const QoTSnPtSchedPoint* p = PointOf(iv);
    if (!p) continue;
    if (p->kind == 1)
      std::fprintf(f, "    AzEl  %16.12le %16.12le %lf\n", p->first / kDeg, p->second / kDeg,
                   iv->start);
    else
      std::fprintf(f, "    LLA   %16.12le %16.12le %16.12le %lf\n", p->first / kDeg,
                   p->second / kDeg, p->altitude, iv->start);
  }
}

namespace {

void LoadSchedule(FILE* f, void* ctx, bool pointList, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  QoTSensor* sn = c ? c->sensor : nullptr;
  if (!f || !sn) {
    err = QO_SN_ERR_NULL;
    return;
  }
  QoTSnPtSchedule* d = ScheduleOf(sn);
  const bool rebound = d == nullptr;
  if (!d) {
    // the old PointList section: the sensor becomes a Schedule sensor first
    QoErr e = 0;
    QoTSnPointingMethod* m = QoSnFindPointingMethod("Schedule", e);
    if (!m) {
      err = e;
      return;
    }
    void* data = nullptr;
    if (m->newData) m->newData(c->path, sn, &data, err);
    auto* b = QoMMemNew<QoTSnPointing>(e);
    // The new binding is complete before the old one is released, so on this failure path the
    // sensor keeps its former pointing.
    if (!b || !data) {
      QoSnPtScheduleFree(data, e);
      QoMMemFree(b, e);
      QoSnPointingMethodFree(m, e);
      if (!err) err = e;
      return;
    }
    QoSnPointingFree(sn->orient.pointing, e);
    b->method = m;
    b->data = data;
    sn->orient.pointing = b;
    d = static_cast<QoTSnPtSchedule*>(data);
  }
  ReadBlock(f, d, c->path, pointList, err);
  // A separate error code keeps activation from overwriting a read error in err.
  QoErr e = 0;
  if (rebound) QoSnPtScheduleActivate(sn, d, e);
}

}  // namespace

void QoSnPtScheduleLoad(FILE* f, void* ctx, QoErr& err) { LoadSchedule(f, ctx, false, err); }

void QoSnLoadPointList(FILE* f, void* ctx, QoErr& err) { LoadSchedule(f, ctx, true, err); }

// Clears rates left by an earlier pointing method, as a schedule sets angles only.
void QoSnPtScheduleActivate(QoTSensor* sn, void*, QoErr& err) {
  err = 0;
  if (!sn) {
    err = QO_SN_ERR_NULL;
    return;
  }
  sn->orient.o.angVel[0] = sn->orient.o.angVel[1] = sn->orient.o.angVel[2] = 0.0;
}

// Returns 1 when an entry covers t, even if no aim could be worked out, and 0 when none does or an
// argument is null.
int32_t QoSnPtScheduleUpdate(QoTSensor* sn, double t, void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnPtSchedule*>(data);
  if (!sn || !d) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  const QoTSnPtSchedPoint* p = nullptr;
  for (int32_t i = 0; d->points && i < d->points->count && !p; ++i) {
    const QoTUtInterval* iv = EntryAt(d->points, i);
    // Neighbours share an end time and both include it, so the first match wins: with 0 to 60 and
    // 60 to 100, t = 60 still uses the earlier point.
    if (iv->extra && t >= iv->start && t <= iv->stop) p = PointOf(iv);
  }
  if (!p) return 0;
  QoErr e = 0;
  char* path = QoUtGetInstPath(reinterpret_cast<QoWord>(sn), e);
  // For kind 0 these are latitude and longitude, which the aiming below must replace before they
  // are used as angles.
  double ae[2] = {p->first, p->second};
  if (p->kind == 0) {
    bool aimed = false;
    const double lla[3] = {p->first, p->second, p->altitude};
    const double still[3] = {0, 0, 0};
    double pos[3], vel[3];
    QoAsLLAToCartDefault(lla, still, pos, vel, e);
    const auto* from = path && !e
                           ? reinterpret_cast<const double*>(ExecFirst(
                                 path, QO_UPLOCAL, "ECFPosition", reinterpret_cast<QoWord>(&t), e))
                           : nullptr;
    if (!e && from) {
      // The line of sight starts in the central body's fixed frame, is turned into the parent's
      // body axes and then, unless the mounting is the identity, by the mounting.
      const double dv[3] = {pos[0] - from[0], pos[1] - from[1], pos[2] - from[2]};
      const auto* bq = reinterpret_cast<const QoTAsQuat*>(
          ExecFirst(path, QO_UP, "CBFToBodyQuat", reinterpret_cast<QoWord>(&t), e));
      if (!e && bq) {
        double b[9], v[3];
        QoAsQuatToMtx(bq, b, e);
        for (int i = 0; i < 3; ++i)
          v[i] = b[3 * i] * dv[0] + b[3 * i + 1] * dv[1] + b[3 * i + 2] * dv[2];
        if (sn->orient.o.mounting.q4 != 1.0) {
          double m[9];
          const double u[3] = {v[0], v[1], v[2]};
          QoAsQuatToMtx(&sn->orient.o.mounting, m, e);
          for (int i = 0; i < 3; ++i)
            v[i] = m[3 * i] * u[0] + m[3 * i + 1] * u[1] + m[3 * i + 2] * u[2];
        }
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A target at the sensor's own position gives no direction, and dividing by n would yield
        // NaN. The vector (1, 1, 0) gives azimuth 45 degrees and elevation 0; handedness 0 makes
        // the azimuth -45.
        if (n > 0.0) {
          ae[1] = std::asin(v[2] / n);
          ae[0] = std::atan2(v[1], v[0]);
          if (sn->orient.handedness == 0) ae[0] = -ae[0];
          aimed = true;
        }
      }
    }
    // without the parent's place and attitude the last orientation stays
    if (!aimed) {
      QoMMemFree(path, e);
      return 1;
    }
  }
  // Without a path only a fixed entry gets this far, since aiming needs the parent's answers.
  if (ae[0] != sn->orient.o.azimuth || ae[1] != sn->orient.o.elevation) {
    e = 0;
    if (path) {
      ExecFirst(path, QO_LOCAL, "SetAzEl", reinterpret_cast<QoWord>(ae), e);
    } else {
      // a sensor record outside the tree: the same change without the message
      QoSnSetAzEl(sn, ae, e);
    }
  }
  QoMMemFree(path, e);
  return 1;
}

// Both ends of an entry move by the same amount, so order and adjacency survive without sorting: a
// shift of 10 turns 0 to 60 and 60 to 100 into 10 to 70 and 70 to 110.
QoWord QoSnScheduleEpochUpdate(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnPtSchedule* d = ScheduleOf(Rec(data));
  if (!d || !arg) return 0;
  const double shift = *reinterpret_cast<const double*>(arg);
  for (int32_t i = 0; d->points && i < d->points->count; ++i) {
    QoTUtInterval* iv = EntryAt(d->points, i);
    iv->start += shift;
    iv->stop += shift;
  }
  return 0;
}

// Builds a new list of intervals without points, which the caller has to delete.
QoWord QoSnScheduleAvailableTimes(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnPtSchedule* d = ScheduleOf(Rec(data));
  if (!d) return 0;
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (!out) return 0;
  double prevStop = -HUGE_VAL;
  for (int32_t i = 0; d->points && i < d->points->count; ++i) {
    const QoTUtInterval* iv = EntryAt(d->points, i);
    auto* c = QoMMemNew<QoTUtInterval>(err);
    if (!c) break;
    // A start not later than the previous stop moves 0.001 past it, so that closed intervals do
    // not touch: 0 to 60 and 60 to 100 become 0 to 60 and 60.001 to 100.
    c->start = iv->start <= prevStop ? prevStop + 0.001 : iv->start;
    c->stop = iv->stop;
    c->kind = QO_INTERVAL_CLOSED;
    prevStop = iv->stop;
    // An entry shorter than that shift would end before it starts, so it is left out.
    if (c->start > c->stop) {
      QoErr e = 0;
      QoMMemFree(c, e);
      continue;
    }
    QoUtListInsertEntry(c, 0, out, err);
  }
  return reinterpret_cast<QoWord>(out);
}

void QoSnRegisterSchedule(QoErr& err) {
  QoSnAddPointingMethod("Schedule", 1, QoSnPtScheduleUpdate, QoSnPtScheduleActivate,
                        QoSnPtScheduleNew, QoSnPtScheduleFree, QoSnPtScheduleSave,
                        QoSnPtScheduleLoad, QoSnPtScheduleCopy, QoSnPtScheduleCompare, "Schedule",
                        err);
}
