/*
 * Splits an orbit path's ephemeris into numbered passes, derives the intervals in which the path
 * is shown, and tells which pass, and what fraction of it, a time falls in. A search replaces the
 * pass list held by the pass definition; the display list held by the ephemeris is then rebuilt
 * from it and clipped to the spans the path holds. An epoch shift moves the existing passes
 * instead of searching again, then rebuilds the display the same way. Number lookups walk the pass
 * list first and extrapolate with an orbital period where it gives no match.
 */
#include "objects/vehicles/paths/QoVePass.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsPass.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsJ2Prop.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/vehicles/paths/QoVePathBlock.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoVePass";
constexpr double kTwoPi = 6.283185307179586;

void PostNull(int line, QoErr& err) {
  // The post gets its own error variable, so whatever it writes there cannot replace the null code
  // handed to the caller.
  QoErr e;
  QoUtErrorPost(QO_VE_ERR_NULL, kSource, line, 0, e);
  err = QO_VE_ERR_NULL;
}

// Zero without a list. Callers compare the count with 2: below it they interpolate with order 5,
// from it on with order 1.
int32_t SetCount(const QoTVePath* p) {
  QoErr e = 0;
  return p->elemSets ? QoUtListNumEntries(p->elemSets, e) : 0;
}

QoTAsPassBreak BreakOf(const QoTPassDefn* d) {
  return {d->searchKind, d->firstPass, d->latitude, d->breakNode, d->coordSystem};
}

// The display intervals of the pass list. By period the shown span is the union of the
// Periods list; without one the whole ephemeris is shown.
void BuildPassDisplay(QoTVePath* p, QoErr& err);
void BuildDisplay(QoTVePath* p, QoErr& err) {
  BuildPassDisplay(p, err);
  // a path made over several spans shows nothing between them
  QoTVeEphem& ep = p->ephem;
  // The clipped result goes back into the same list, so the pointer held by the ephemeris stays
  // the same.
  if (!err && ep.held && ep.displayIntervals)
    QoUtIntervalListIntersect(ep.displayIntervals, ep.held, ep.displayIntervals, err);
}
void BuildPassDisplay(QoTVePath* p, QoErr& err) {
  QoTPassDefn* d = p->passDefn;
  QoTVeEphem& ep = p->ephem;
  QoErr e = 0;
  if (!ep.displayIntervals)
    ep.displayIntervals =
        QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, err);
  else
    QoUtListClear(ep.displayIntervals, e);
  if (err || !d->passList) return;
  QoTAsPassDisplay s{d->displayScheme, d->displayFlag, d->rangeFirstPass,
                     d->rangeLastPass, d->periodStart, d->periodStop};
  // Scheme 1 goes straight to the display function. Other values are set to 0 here, and the
  // Periods list then decides whether the result is clipped.
  if (s.scheme != 1) return QoAsPassDisplayIntervals(&s, d->passList, ep.displayIntervals, err);
  s.scheme = 0;
  const int32_t periods = d->periodList ? QoUtListNumEntries(d->periodList, e) : 0;
  if (periods == 0) return QoAsPassDisplayIntervals(&s, d->passList, ep.displayIntervals, err);
  QoTList* all = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  QoTList* span = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (!err) QoAsPassDisplayIntervals(&s, d->passList, all, err);
  // Merging first joins overlapping periods, so a pass is not cut twice. Periods 0-100 and 50-200
  // become 0-200, and a pass from 150 to 250 is then shown from 150 to 200.
  if (!err) QoUtIntervalListMerge(d->periodList, span, err);
  if (!err) QoUtIntervalListIntersect(span, all, ep.displayIntervals, err);
  QoUtListDelete(all, e);
  QoUtListDelete(span, e);
}

// Entries are intervals that carry their pass in `extra`. Positions count from 1, which is why the
// loops over the pass list start there.
const QoTAsPass* PassOf(const QoTList* list, int32_t n) {
  QoErr e = 0;
  auto* iv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(n, list, e));
  return iv ? static_cast<const QoTAsPass*>(iv->extra) : nullptr;
}

// Both ends must be found crossings. A pass cut off by the start or end of the ephemeris has a
// duration too short to serve as a period.
bool Complete(const QoTAsPass* p) { return p && p->startAtCrossing && p->hasNext; }

double Trunc(double x) { return x < 0 ? std::ceil(x) : std::floor(x); }

// Steps toward the next pass number before a complete pass.
int32_t Before(double x) {
  double k = Trunc(x);
  // The argument is measured in periods from the end of a complete pass, so -1 is its start. From
  // -1 up to 0 the step is 0 (the pass itself), while -1.5 gives -1, the pass before. The
  // tolerance keeps rounding at a crossing from landing one pass too low.
  if (x - k > -0.0001) k += 1;
  return static_cast<int32_t>(k);
}

}  // namespace

void QoVePassDefnInit(QoTVePath* path, QoErr& err) {
  err = 0;
  if (!path) return PostNull(__LINE__, err);
  if (path->kind != QO_VE_PATH_ORBIT) return;
  if (!path->passDefn) path->passDefn = QoVePassDefnNew(err);
  if (err) return;
  QoTPassDefn* d = path->passDefn;
  d->searchKind = 1;
  d->firstPass = 1;
  d->latitude = 0.0;
  d->breakNode = 1;
  d->coordSystem = 1;
  d->maintainPassNum = 0;
  d->displayScheme = 0;
  d->displayFlag = 0;
  d->rangeFirstPass = 1;
  // The largest 32-bit value leaves the range open at its upper end.
  d->rangeLastPass = 0x7fffffff;
  d->periodStart = 0.0;
  d->periodStop = 0.0;
}

void QoVePathCalcPasses(QoTVePath* path, QoErr& err) {
  err = 0;
  if (!path) return PostNull(__LINE__, err);
  const int32_t order = SetCount(path) < 2 ? 5 : 1;
  QoTVeEphem& ep = path->ephem;
  if (path->kind != QO_VE_PATH_ORBIT || ep.count < 1 || !ep.times || !ep.positions ||
      !ep.velocities)
    return;
  if (!path->passDefn) QoVePassDefnInit(path, err);
  if (err) return;
  QoTPassDefn* d = path->passDefn;
  QoErr e = 0;
  // The old list goes before the search, so pass pointers taken from it must not be kept across
  // this call.
  if (d->passList) QoUtListDelete(d->passList, e);
  d->passList = nullptr;
  const QoTAsPassBreak b = BreakOf(d);
  QoAsPassCompute(ep.cb, &b, ep.positions, ep.velocities, ep.times, ep.count, order, &d->passList,
                  err);
  if (err) {
    // a failed search leaves no passes; the display intervals stay as they were
    if (d->passList) QoUtListDelete(d->passList, e);
    d->passList = nullptr;
    return;
  }
  // When the search succeeds but makes no list, the display intervals are left untouched.
  if (d->passList) BuildDisplay(path, err);
}

void QoVePassEpochShift(QoTVePath* path, double offset, QoErr& err) {
  err = 0;
  if (!path) return PostNull(__LINE__, err);
  if (!path->passDefn || !path->passDefn->passList) return;
  QoAsPassListShiftTimes(path->passDefn->passList, offset, err);
  if (!err) BuildDisplay(path, err);
}

void QoVePassDisplayUpdate(QoTVePath* path, QoErr& err) {
  err = 0;
  if (!path) return PostNull(__LINE__, err);
  if (path->kind != QO_VE_PATH_ORBIT || path->ephem.count < 1) return;
  if (!path->passDefn) return QoVePathCalcPasses(path, err);
  BuildDisplay(path, err);
}

int32_t QoVeDeterminePassNumber(QoTVePath* path, double t, QoErr& err) {
  err = 0;
  if (!path) return PostNull(__LINE__, err), -1;
  if (!path->passDefn) QoVePathCalcPasses(path, err);
  // A failure of the pass computation is dropped here; what follows works with whatever definition
  // and ephemeris exist.
  err = 0;
  QoTPassDefn* d = path->passDefn;
  if (!d) return err = QO_VE_ERR_NO_PASSES, -1;
  QoErr e = 0;
  const int32_t n = d->passList ? QoUtListNumEntries(d->passList, e) : 0;
  double period = 0.0;
  int32_t count = d->firstPass;
  const QoTAsPass* before = nullptr;
  const QoTAsPass* last = nullptr;
  const QoTAsPass* firstFound = nullptr;
  // `count` also advances over entries that are skipped, so it stays firstPass plus the list
  // position minus 1.
  for (int32_t i = 1; i <= n; ++i, ++count) {
    const QoTAsPass* p = PassOf(d->passList, i);
    if (!p || !p->start || !p->end) continue;
    last = p;
    if (!firstFound && p->startAtCrossing) firstFound = p;
    if (Complete(p)) {
      period = p->duration;
      // The walk stops at the first complete pass that starts after the time, relying on the list
      // being in time order. That pass becomes the reference for counting backwards.
      if (t < p->start->time) {
        before = p;
        break;
      }
    }
    // The start belongs to the pass and the end to the next one, so a time exactly on a crossing
    // gets one number.
    if (t >= p->start->time && t < p->end->time) return count;
  }
  if (period > 0) {
    err = QO_VE_ERR_PASS_EXTRAP;
    // With pass 5 running from 100 to 200 and a period of 100, time 50 gives -1.5 periods from its
    // end, a step of -1 and so pass 4.
    if (before) return before->passNumber + Before((t - before->end->time) / period);
    // Past the list the count runs from the last pass start: start 200, pass 5, period 100 and
    // time 450 give 2.5, cut to 2, so pass 7.
    if (last)
      return last->passNumber + static_cast<int32_t>(Trunc((t - last->start->time) / period));
  }
  const QoTVeEphem& ep = path->ephem;
  if (ep.count < 1 || !ep.positions || !ep.velocities || !ep.times || !ep.cb) {
    if (n > 0) err = QO_VE_ERR_PASS_EXTRAP;
    return count;
  }
  err = QO_VE_ERR_PASS_EXTRAP;
  if (n == 0) return d->firstPass;
  // the J2 nodal period of the first point's orbit
  double r[3], v[3];
  QoAsCbFixedToInertial1Pt(ep.cb, ep.positions, ep.velocities, ep.times[0], r, v, e);
  QoTAsClassical el{};
  QoAsCartToClassical(r, v, ep.cb->Gm, &el, e);
  double j2 = 0.0;
  if (ep.cb->GravModel && ep.cb->GravModel->zonals && ep.cb->GravModel->zonalDegree >= 2)
    j2 = ep.cb->GravModel->zonals[2];
  if (path->propName && std::strcmp(path->propName, "TwoBody") == 0) j2 = 0.0;
  double rates[3];
  QoAsJ2Rates(el, ep.cb->Gm, j2, ep.cb->RefDistance, rates);
  // The sum serves as the angular rate from node to node. Zero or less would give no usable
  // period, so the function returns before dividing.
  const double nodalRate = rates[0] + rates[2];
  if (nodalRate <= 0) return count;
  const double nodal = kTwoPi / nodalRate;
  double t0;
  int32_t ref;
  if (firstFound) {
    t0 = firstFound->start->time;
    ref = firstFound->passNumber;
  } else {
    // back from the first point to its ascending node
    const double M = QoAsTrueToMeanAnom(el.nu, el.e, e);
    // At the ascending node the true anomaly is minus the argument of perigee. The difference in
    // mean anomaly is folded into 0 to 2 pi, so -0.5 becomes about 5.783 and the node lies before
    // the first point.
    const double Mn = QoAsTrueToMeanAnom(-el.w, el.e, e);
    double dM = std::fmod(M - Mn, kTwoPi);
    if (dM < 0) dM += kTwoPi;
    t0 = ep.times[0] - dM / nodalRate;
    const QoTAsPass* p1 = PassOf(d->passList, n);
    ref = p1 ? p1->passNumber : d->firstPass;
  }
  if (t0 <= t) return ref + static_cast<int32_t>(Trunc((t - t0) / nodal));
  // Here the fraction is taken from a pass start, not an end, hence the extra -1. With pass 5
  // starting at 1000 and a period of 100, time 950 gives -0.5, a step of 0 and so pass 4.
  return ref + Before((t - t0) / nodal) - 1;
}

double QoVePassDecimal(QoTVePath* path, double t, QoErr& err) {
  err = 0;
  const int32_t n = QoVeDeterminePassNumber(path, t, err);
  // Both tests are needed: -1 can be a real pass number, and an extrapolated number also comes
  // with an error code set.
  if (n == -1 && err) return 0.0;
  err = 0;
  QoTPassDefn* d = path->passDefn;
  QoErr e = 0;
  const int32_t count = d && d->passList ? QoUtListNumEntries(d->passList, e) : 0;
  for (int32_t i = 1; i <= count; ++i) {
    const QoTAsPass* p = PassOf(d->passList, i);
    if (!p) continue;
    if (p->passNumber > n) return 0.0;
    if (p->passNumber != n) continue;
    const bool startFound = p->startAtCrossing != 0, stopFound = p->hasNext != 0;
    // With neither crossing found there is no anomaly to measure from, so the whole number is
    // returned.
    if (!startFound && !stopFound) return n;
    if (t < p->start->time || t > p->end->time) continue;
    QoTAsCentBody* cb = path->ephem.cb;
    QoTList* systems = QoAsCoordSysListForType(cb, 4, e);
    int32_t j2000 = -1;
    if (systems) {
      QoUtListIterate(systems, e);
      while (auto* s = static_cast<QoTAsCoordSys*>(QoUtListNextEntry(systems, e)))
        if (s->name && std::strcmp(s->name, "J2000") == 0) j2000 = s->code;
      QoUtListDelete(systems, e);
    }
    if (j2000 < 0) return 0.0;
    // Interpolates the state at a time, converts it to elements in J2000 and returns the mean
    // anomaly, which grows evenly with time on an undisturbed orbit.
    auto meanAt = [&](double time) {
      double pos[3], vel[3], state[6], cl[6];
      QoErr se = 0;
      QoAsPosVelInterp(time, path->ephem.times, path->ephem.positions, path->ephem.velocities,
                       path->ephem.count, 0, SetCount(path) < 2 ? 5 : 1, pos, vel, se);
      std::memcpy(state, pos, sizeof pos);
      std::memcpy(state + 3, vel, sizeof vel);
      QoAsConvElm(cb, 0, 0, time, state, 4, j2000, time, cl, se);
      return QoAsTrueToMeanAnom(cl[5], cl[1], se);
    };
    double Mt = meanAt(t);
    if (startFound) {
      const double Mr = meanAt(p->start->time);
      // A wrap through perigee makes the later anomaly smaller. With 6.0 at the pass start and 0.5
      // now, 0.5 becomes 6.783 and the fraction is about 0.125.
      if (Mt < Mr - 1e-12) Mt += kTwoPi;
      return n + (Mt - Mr) / kTwoPi;
    }
    double Mr = meanAt(p->end->time);
    if (Mr < Mt - 1e-12) Mr += kTwoPi;
    // Without a start crossing the fraction counts back from the end, where the number would be n
    // + 1. In pass 7, half a radian before the end gives about 7.92.
    return n + 1 - (Mr - Mt) / kTwoPi;
  }
  return 0.0;
}

QoWord QoVeDisplayPeriod(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh) return PostNull(__LINE__, err), 0;
  QoTVeEphem& ep = veh->path.ephem;
  if (ep.count < 1 || !ep.times) return err = QO_VE_ERR_NO_POINTS, 0;
  // Without a display list the whole ephemeris becomes one closed interval. The new list is stored
  // on the path, and the answer is that list itself, not a copy, so the caller must not free it.
  if (!ep.displayIntervals) {
    ep.displayIntervals =
        QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, err);
    if (err) return 0;
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    if (!iv) return 0;
    iv->start = ep.times[0];
    iv->stop = ep.times[ep.count - 1];
    iv->kind = QO_INTERVAL_CLOSED;
    QoUtListAddEntry(iv, ep.displayIntervals, err);
  }
  return reinterpret_cast<QoWord>(ep.displayIntervals);
}

QoWord QoVeDeterminePassNumberMsg(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  auto* t = reinterpret_cast<const double*>(arg);
  if (!veh || !t) return PostNull(__LINE__, err), static_cast<QoWord>(-1);
  return static_cast<QoWord>(QoVeDeterminePassNumber(&veh->path, *t, err));
}

QoWord QoVePassDecimalMsg(const char*, QoWord data, QoWord arg, QoErr& err) {
  // The answer lives in one static variable shared by all vehicles, so a caller must copy the
  // value before the next call overwrites it.
  static double answer = 0.0;
  err = 0;
  answer = 0.0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  auto* t = reinterpret_cast<const double*>(arg);
  if (!veh || !t) return PostNull(__LINE__, err), reinterpret_cast<QoWord>(&answer);
  answer = QoVePassDecimal(&veh->path, *t, err);
  return reinterpret_cast<QoWord>(&answer);
}
