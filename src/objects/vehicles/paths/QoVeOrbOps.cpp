/*
 * Propagates a path's element sets into one ephemeris and answers messages about its period and
 * epochs. The three propagate functions differ only in the model they pass to Drive, which solves
 * each set into its own run of points, joins the runs, turns them from inertial to body-fixed axes
 * and installs the result. The message functions read the path and answer the address of a
 * file-level double, one slot per function. QoVeRegisterOrbitRows ties both halves to the
 * propagator names and vehicle classes and has to run before those names can be used through the
 * registry.
 */
#include "objects/vehicles/paths/QoVeOrbOps.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/propagators/QoAsJ2Prop.h"
#include "astro/propagators/QoAsPropProgress.h"
#include "astro/propagators/QoAsTwoBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeSegChain.h"
#include "objects/vehicles/paths/QoVeTimeGrid.h"

namespace {

constexpr char kSource[] = "QoVeOrbOps";
constexpr double kTwoPi = 6.283185307179586;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// "<class> <name>" of the vehicle owning the path.
std::string Who(QoTVePath* path) {
  // Takes the last two parts of the object path: "/Scenario/Demo/Satellite/Sat1" gives "Satellite
  // Sat1". A path with fewer than two slashes is returned whole, and the test for b == 0 keeps b -
  // 1 from wrapping.
  QoErr e = 0;
  char* obj = QoVePathObjectPath(path, e);
  if (!obj) return "Vehicle";
  std::string p = obj;
  QoErr fe;
  QoMMemFree(obj, fe);
  const size_t b = p.find_last_of('/');
  const size_t a =
      b == std::string::npos || b == 0 ? std::string::npos : p.find_last_of('/', b - 1);
  if (b == std::string::npos || a == std::string::npos) return p;
  return p.substr(a + 1, b - a - 1) + " " + p.substr(b + 1);
}

enum class Model { TwoBody, J2, J4 };

// Works through the sets in order and touches the path's ephemeris only in the install step at the
// end. Every return after the display is opened has to close it, which cancel and fail do together
// with freeing the runs. On success err may still be non-zero: it then carries a soft status
// beside a new ephemeris.
void Drive(QoTVePath* path, const QoTUtInterval* requested, Model model, QoErr& err) {
  err = 0;
  if (!path || !path->propData) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  const char* msg = model == Model::TwoBody ? "Performing TwoBody Propagation..."
                    : model == Model::J2    ? "Performing J2 Propagation..."
                                            : "Performing J4 Propagation...";
  QoWord handle = 0;
  QoErr state = 0;
  QoVePropProgressBegin(path, msg, &handle, &state);
  QoTAsCentBody* cb = path->ephem.cb;
  // Chaining trims each stop to the next start so that the joined times do not overlap. Its status
  // is dropped below because the loop converts the same dates again and fails there on an
  // unreadable one.
  if (path->elemSets && QoUtListNumEntries(path->elemSets, err) > 1)
    QoVeOrbitElemChain(path->elemSets, err);
  err = 0;
  std::vector<QoTVeOrbitElem*> sets = QoVeRecordsOf<QoTVeOrbitElem>(path);
  std::vector<QoTVePropRun> runs;
  int64_t total = 0;
  // Restores the span of the set being worked on and ends with the cancel.
  auto cancel = [&](QoTVeOrbitElem* set) {
    QoVePropRunsRelease(runs);
    if (set) QoVePropAvailableDates(path, set->startTime, set->stopTime);
    QoVePropProgressEnd(handle);
    err = QO_VE_ERR_CANCELLED;
  };
  // Any other failure: the old ephemeris stays.
  auto fail = [&](QoErr code) {
    QoVePropRunsRelease(runs);
    QoVePropProgressEnd(handle);
    err = code;
  };
  // Tested only here because the display is already open and fail has to close it.
  if (!cb) return fail(QO_VE_ERR_NULL);
  for (size_t k = 0; k < sets.size(); ++k) {
    QoTVeOrbitElem* set = sets[k];
    if (state == QO_VE_ERR_CANCELLED) return cancel(set);
    QoErr e = 0;
    double start = QoVeDateToEpSec(set->startTime, e);
    if (e) return fail(e);
    double stop = QoVeDateToEpSec(set->stopTime, e);
    if (e) return fail(e);
    // With three sets only the first start and the last stop move, the inner joints staying as
    // chained; with a single set both tests hold and both ends move.
    if (requested) {
      // the outer ends follow the request, and the texts say so for a later save
      if (k == 0) {
        start = requested->start;
        set->startTime = QoVeEpSecToDate(start, e);
      }
      if (k + 1 == sets.size()) {
        stop = requested->stop;
        set->stopTime = QoVeEpSecToDate(stop, e);
      }
    }
    const double epoch = QoVeDateToEpSec(set->epoch, e);
    if (e) return fail(e);
    QoTVePropRun run;
    QoVeTimeGrid(start, stop, set->timeStep, &run.times, &run.count, e);
    if (e) return fail(e);
    // Stored before the solution runs, so that a failure or cancel frees its arrays too. The
    // vector holds a copy, hence the work goes on through r and not run.
    runs.push_back(run);
    QoTVePropRun& r = runs.back();
    const double gm = QoAsCbGetGm(cb, e);
    const double R = cb->RefDistance;
    // The size is given as perigee radius, not semi-major axis, and the angles are in radians as
    // the loader stores them.
    const QoTAsClassical el{set->perigeeRad, set->eccentricity, set->inclination,
                            set->raan,       set->argOfPerigee, set->trueAnomaly};
    e = 0;
    if (model == Model::TwoBody) {
      double R0[3], V0[3];
      // The two-body solution starts from a Cartesian state at the epoch. If this conversion
      // fails, pos and vel stay null and the test after the models ends the run.
      QoAsClassicalToCart(&el, gm, R0, V0, nullptr, e);
      if (!e)
        QoAsTwoBodyEphem(R0, V0, epoch, r.times, r.count, gm, &r.pos, &r.vel, nullptr, handle, e);
    } else {
      QoErr ge = 0;
      // The zonal coefficient Jn is minus Cn0, so a C20 of -0.00108263 gives a J2 of 0.00108263.
      const double J2 = -QoAsCbGravCoef(cb, 0, 2, 0, 0, ge);
      if (model == Model::J2) {
        QoAsJ2Ephem(&el, epoch, r.times, r.count, gm, J2, R, &r.pos, &r.vel, nullptr, handle, e);
      } else {
        const double J4 = -QoAsCbGravCoef(cb, 0, 4, 0, 0, ge);
        QoAsJ4Ephem(&el, epoch, r.times, r.count, gm, J2, J4, R, &r.pos, &r.vel, nullptr, handle,
                    e);
      }
    }
    if (e == QO_VE_ERR_CANCELLED) {
      QoErr s2;
      QoVePropProgressUpdate(path, 100, "Process Cancelled...", handle, &s2);
      return cancel(set);
    }
    // Missing arrays, not a non-zero status, mark a failure: a status that comes with both arrays
    // counts as soft and the points are kept.
    if (!r.pos || !r.vel) return fail(e ? e : QO_VE_ERR_NULL);
    total += r.count;
    // a soft status of the solution (1015) is carried to the end
    if (e) err = e;
  }
  // So far only the opening of the display has set state, and the loop tests it at its first set,
  // so this catches a cancel on a path without sets.
  if (state == QO_VE_ERR_CANCELLED) return cancel(sets.empty() ? nullptr : sets.back());
  const QoErr soft = err;
  QoVePropProgressUpdate(path, 80, "Copying Propagated Ephemeris...", handle, &state);
  const size_t n = static_cast<size_t>(total);
  QoErr e = 0;
  // At least one element is asked for, so a total of 0 points still yields real arrays. After a
  // failed allocation the later ones are skipped and stay null, which freeJoined relies on.
  double* times = static_cast<double*>(QoMMemAllocNoZero(n ? n : 1, sizeof(double), e));
  double* pos =
      e ? nullptr : static_cast<double*>(QoMMemAllocNoZero(3 * (n ? n : 1), sizeof(double), e));
  double* vel =
      e ? nullptr : static_cast<double*>(QoMMemAllocNoZero(3 * (n ? n : 1), sizeof(double), e));
  auto freeJoined = [&] {
    QoErr fe;
    for (double* t : {times, pos, vel})
      if (t) QoMMemFree(t, fe);
  };
  if (e) {
    freeJoined();
    return fail(e);
  }
  QoVePropProgressUpdate(path, 84, "Copying Propagated Ephemeris...", handle, &state);
  // This also frees the runs and empties the vector, so a later fail finds nothing left to
  // release.
  QoVePropRunsJoin(runs, times, pos, vel);
  QoVePropProgressUpdate(path, 87, "Copying Propagated Ephemeris...", handle, &state);
  double *fixedPos = nullptr, *fixedVel = nullptr;
  // The solutions are inertial while the path keeps body-fixed points; QoVePeriod converts back
  // the other way. The inertial arrays are freed next, whatever the outcome.
  QoAsCbInertialToFixedArray(cb, pos, vel, times, static_cast<int32_t>(n),
                             QO_AS_CRD_POS | QO_AS_CRD_VEL, &fixedPos, &fixedVel, e);
  {
    QoErr fe;
    QoMMemFree(pos, fe);
    QoMMemFree(vel, fe);
    pos = vel = nullptr;
  }
  if (e || !fixedPos || !fixedVel) {
    QoErr fe;
    QoMMemFree(times, fe);
    if (fixedPos) QoMMemFree(fixedPos, fe);
    if (fixedVel) QoMMemFree(fixedVel, fe);
    return fail(e ? e : QO_VE_ERR_NULL);
  }
  QoVePropProgressUpdate(path, 89, "Post Processing...", handle, &state);
  // The three arrays are handed over here and not touched again.
  QoVePathInstallEphem(path, static_cast<int32_t>(n), times, fixedPos, fixedVel, e);
  QoVePropProgressEnd(handle);
  err = e ? e : soft;
}

// The element set at the path's current index, or null.
const QoTVeOrbitElem* CurrentSet(QoTVePath* path) {
  if (!path->elemSets) return nullptr;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(path->elemSets, e);
  // Indices count from 1, and one outside the list falls back to the first set: with 3 sets, 0 and
  // 7 both give set 1.
  int32_t k = path->elemIndex >= 1 && path->elemIndex <= n ? path->elemIndex : 1;
  return n ? static_cast<const QoTVeOrbitElem*>(QoUtListGetNthEntry(k, path->elemSets, e))
           : nullptr;
}

// The messages answer an address, so the values must outlive the call. Each function has its own
// slot, and a caller has to copy the value before the same function runs again.
double g_period = 0.0, g_epoch = 0.0, g_crdEpoch = 0.0, g_setEpoch = 0.0, g_setCrdEpoch = 0.0;

QoWord Answer(double& slot, double v) {
  slot = v;
  return reinterpret_cast<QoWord>(&slot);
}

QoWord ForwardEpoch(const char* obj, QoTVePath* path, const char* suffix, double& slot,
                    QoErr& err) {
  // Asks the propagator's own message first: "J2Perturbation" with suffix "Epoch" runs
  // "J2PerturbationEpoch", whose value is copied from its slot into this one. Without a handler or
  // an answer the first ephemeris time is used, or 0 when there are no points; a handler's error
  // is not passed on.
  err = 0;
  if (path->propName) {
    const std::string msg = std::string(path->propName) + suffix;
    QoErr e = 0;
    if (QoUtHasHandler(obj, QO_LOCAL, msg.c_str(), e)) {
      QoWord r = ExecFirst(obj, QO_LOCAL, msg.c_str(), 0, e);
      if (!e && r) return Answer(slot, *reinterpret_cast<const double*>(r));
    }
  }
  return Answer(slot, path->ephem.count > 0 && path->ephem.times ? path->ephem.times[0] : 0.0);
}

}  // namespace

void QoVePropProgressBegin(QoTVePath* path, const char* message, QoWord* handle, QoErr* state) {
  // the solutions below report through the same display
  QoAsPropSetProgress(&QoUtPctCmpltUpdate);
  const std::string who = Who(path);
  const std::string title = "Processing " + who;
  QoErr st = 0;
  QoWord h = QoUtPctCmpltBegin(title.c_str(), 0, st);
  if (st == QO_PCT_CANCELLED) {
    // With handle 0 a later QoVePropProgressEnd does nothing, so the display is not closed twice.
    QoUtPctCmpltEnd(h);
    h = 0;
  } else {
    const std::string text = who + ": " + (message ? message : "");
    QoUtPctCmpltUpdate(0, text.c_str(), h, st);
  }
  if (handle) *handle = h;
  if (state) *state = st;
}

std::string QoVePropProgressText(QoTVePath* path, const char* message) {
  return Who(path) + ": " + (message ? message : "");
}

void QoVePropProgressUpdate(QoTVePath* path, double percent, const char* message, QoWord handle,
                            QoErr* state) {
  const std::string text = QoVePropProgressText(path, message);
  QoErr st = 0;
  QoUtPctCmpltUpdate(percent, text.c_str(), handle, st);
  if (state) *state = st;
}

void QoVePropRunsRelease(std::vector<QoTVePropRun>& runs) {
  QoErr fe;
  for (QoTVePropRun& r : runs)
    for (double* t : {r.times, r.pos, r.vel})
      if (t) QoMMemFree(t, fe);
  runs.clear();
}

void QoVePropRunsJoin(std::vector<QoTVePropRun>& runs, double* times, double* pos, double* vel) {
  size_t at = 0;
  // The count is in points while pos and vel hold three doubles each: after a run of 3 points the
  // next one starts at time 3 and at position double 9.
  for (const QoTVePropRun& r : runs) {
    std::copy(r.times, r.times + r.count, times + at);
    std::copy(r.pos, r.pos + 3 * r.count, pos + 3 * at);
    std::copy(r.vel, r.vel + 3 * r.count, vel + 3 * at);
    at += static_cast<size_t>(r.count);
  }
  QoVePropRunsRelease(runs);
}

bool QoVePropAvailableDates(const QoTVePath* path, std::string& start, std::string& stop) {
  if (!path->ephem.available) return false;
  QoErr e = 0;
  // Both texts are made before either is assigned, so a failure leaves the caller's span whole.
  // The second conversion is skipped after an error because it would reset e.
  std::string a = QoVeEpSecToDate(path->ephem.available->start, e);
  std::string b = e ? std::string() : QoVeEpSecToDate(path->ephem.available->stop, e);
  if (e) return false;
  start = std::move(a);
  stop = std::move(b);
  return true;
}

void QoVePropProgressEnd(QoWord handle) {
  if (handle) QoUtPctCmpltEnd(handle);
}

void QoVeTwoBodyPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err) {
  Drive(path, requested, Model::TwoBody, err);
}
void QoVeJ2Propagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err) {
  Drive(path, requested, Model::J2, err);
}
void QoVeJ4Propagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err) {
  Drive(path, requested, Model::J4, err);
}

// For an orbit the period comes from the first ephemeris point alone, taken back to inertial axes
// and turned into classical elements. Other kinds, or an ephemeris lacking a body, positions or
// velocities, answer the time from first to last point.
QoWord QoVePeriod(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* path = reinterpret_cast<QoTVePath*>(data);
  if (!path) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return Answer(g_period, 0.0);
  }
  const QoTVeEphem& eph = path->ephem;
  if (eph.count <= 0 || !eph.times) return Answer(g_period, 0.0);
  if (path->kind != QO_VE_PATH_ORBIT || !eph.cb || !eph.positions || !eph.velocities)
    return Answer(g_period, eph.times[eph.count - 1] - eph.times[0]);
  double p[3], v[3];
  QoAsCbFixedToInertial1Pt(eph.cb, eph.positions, eph.velocities, eph.times[0], p, v, err);
  if (err) return Answer(g_period, 0.0);
  const double gm = QoAsCbGetGm(eph.cb, err);
  QoTAsClassical c{};
  QoAsCartToClassical(p, v, gm, &c, err);
  // an open orbit has no period
  if (err || !(c.e < 1.0)) return Answer(g_period, 0.0);
  // Here e is below 1, so the division holds; the negated test above also stops a NaN. With rp
  // 7.0e6 and e 0.3, a is 1.0e7, and a gm of 3.986e14 gives about 9952 seconds.
  const double a = c.rp / (1.0 - c.e);
  return Answer(g_period, kTwoPi * std::sqrt(a * a * a / gm));
}

QoWord QoVeGetEpoch(const char* obj, QoWord data, QoWord, QoErr& err) {
  auto* path = reinterpret_cast<QoTVePath*>(data);
  if (!path) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return Answer(g_epoch, 0.0);
  }
  return ForwardEpoch(obj, path, "Epoch", g_epoch, err);
}

QoWord QoVeGetCrdSysEpoch(const char* obj, QoWord data, QoWord, QoErr& err) {
  auto* path = reinterpret_cast<QoTVePath*>(data);
  if (!path) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return Answer(g_crdEpoch, 0.0);
  }
  return ForwardEpoch(obj, path, "CrdSysEpoch", g_crdEpoch, err);
}

QoWord QoVeOrbitElemEpoch(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* path = reinterpret_cast<QoTVePath*>(data);
  if (!path || !path->propData) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return Answer(g_setEpoch, 0.0);
  }
  const QoTVeOrbitElem* set = CurrentSet(path);
  if (!set) return Answer(g_setEpoch, 0.0);
  // An unreadable epoch answers 0 with err set; a path without sets answers 0 with err clear.
  const double t = QoVeDateToEpSec(set->epoch, err);
  return Answer(g_setEpoch, err ? 0.0 : t);
}

QoWord QoVeOrbitElemCrdSysEpoch(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* path = reinterpret_cast<QoTVePath*>(data);
  if (!path || !path->propData) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return Answer(g_setCrdEpoch, 0.0);
  }
  const QoTVeOrbitElem* set = CurrentSet(path);
  return Answer(g_setCrdEpoch, set ? set->displayCoordEpoch : 0.0);
}

// The names are a propagator name plus the suffix ForwardEpoch appends. If a propagator is renamed
// without its entries here, GetEpoch no longer finds them and falls back to the first ephemeris
// time.
const QoTMethod* QoVeOrbEpochMethods(int32_t* count) {
  static const QoTMethod methods[] = {
      {"Period", QoVePeriod, 0},
      {"GetEpoch", QoVeGetEpoch, 0},
      {"GetCrdSysEpoch", QoVeGetCrdSysEpoch, 0},
      {"TwoBodyEpoch", QoVeOrbitElemEpoch, 0},
      {"J2PerturbationEpoch", QoVeOrbitElemEpoch, 0},
      {"J4PerturbationEpoch", QoVeOrbitElemEpoch, 0},
      {"TwoBodyCrdSysEpoch", QoVeOrbitElemCrdSysEpoch, 0},
      {"J2PerturbationCrdSysEpoch", QoVeOrbitElemCrdSysEpoch, 0},
      {"J4PerturbationCrdSysEpoch", QoVeOrbitElemCrdSysEpoch, 0},
      {"KelmCrdSysEpoch", QoVeOrbitElemCrdSysEpoch, 0},
  };
  if (count) *count = static_cast<int32_t>(sizeof methods / sizeof methods[0]);
  return methods;
}

void QoVeRegisterOrbitRows(QoErr& err) {
  err = 0;
  // The three rows share one record type, so everything but the propagate function is the same.
  const QoTVePropFns analytic[] = {
      {QoVeOrbitElemLoad, QoVeOrbitElemSave, QoVeTwoBodyPropagate, QoVeFreeTwoBodyData,
       QoVeOrbitElemCompare, QoVeOrbitElemCopy},
      {QoVeOrbitElemLoad, QoVeOrbitElemSave, QoVeJ2Propagate, QoVeFreeTwoBodyData,
       QoVeOrbitElemCompare, QoVeOrbitElemCopy},
      {QoVeOrbitElemLoad, QoVeOrbitElemSave, QoVeJ4Propagate, QoVeFreeTwoBodyData,
       QoVeOrbitElemCompare, QoVeOrbitElemCopy},
  };
  // Paired with analytic by index, so the order must match.
  const char* names[] = {"TwoBody", "J2Perturbation", "J4Perturbation"};
  for (int i = 0; i < 3 && !err; ++i)
    QoVeRegisterPropagator(names[i], QO_VE_PATH_ORBIT, analytic[i], err);
  if (err) return;
  QoVeRegisterPropagator("MSGP4", QO_VE_PATH_ORBIT,
                         {QoVeMsgp4Load, QoVeMsgp4Save, nullptr, QoVeMsgp4Free, nullptr, nullptr},
                         err);
  if (err) return;
  QoVeRegisterPropagator(
      "ExternalMSGP4", QO_VE_PATH_ORBIT,
      {QoVeExtMsgp4Load, QoVeExtMsgp4Save, nullptr, QoVeMsgp4Free, nullptr, nullptr}, err);
  if (err) return;
  const QoTVePropFns ext{QoVeExtEphemLoad,     QoVeExtEphemSave, nullptr,
                         QoVeFreeExternalData, nullptr,          QoVeExtEphemCopy};
  QoVeRegisterPropagator("PyxExternal", QO_VE_PATH_ORBIT, ext, err);
  if (!err) QoVeRegisterPropagator("ExternalArc", QO_VE_PATH_ROUTE, ext, err);
  if (!err)
    QoVeRegisterPropagator("DeadReckon", QO_VE_PATH_DEADRECKON,
                           {QoVeDeadReckonLoad, QoVeDeadReckonSave, nullptr, QoVeFreeDeadReckonData,
                            QoVeDeadReckonCompare, QoVeDeadReckonCopy},
                           err);
  if (err) return;
  // the epoch messages go to the classes that are defined (a program may leave some out)
  int32_t n = 0;
  const QoTMethod* m = QoVeOrbEpochMethods(&n);
  for (const char* cls :
       {"Satellite", "Aircraft", "Ship", "GroundVehicle", "LaunchVehicle", "Missile"}) {
    // A fresh status per class, dropped afterwards, lets the loop go on past a class that refuses
    // the methods.
    QoErr e = 0;
    QoUtAddClassMethods(cls, m, n, e);
  }
}
