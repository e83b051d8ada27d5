/*
 * Answers the access search about one vehicle: whether it may take part, and which tables describe
 * its motion. QoVeDynStateData lends the path's ephemeris arrays and, when attitude is requested,
 * walks the requested intervals with SampleInterval, gathering times, quaternions and rates that
 * are copied into arrays the result owns. QoVeFixedToBodyQuat supplies the attitudes by joining
 * the vehicle's attitude with its central body's rotation. The lent arrays must outlive the
 * result.
 */
#include "objects/vehicles/QoVeAccessStates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsQuat.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/access/QoIvState.h"
#include "objects/vehicles/QoVeAccData.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "objects/vehicles/paths/QoVeGtArc.h"
#include "objects/vehicles/paths/QoVePath.h"

namespace {

constexpr const char* kSource = "QoVeAccessStates";

const QoTMethod kTable[] = {{"DynStateData", QoVeDynStateData, 0},
                            {"InvalidAccessObject", QoVeInvalidAccessObject, 0},
                            {"AvailableTimes", QoVeAvailableTimes, 0},
                            {"InviewAnimateGfx", QoVeInviewAnimateGfx, 0},
                            {"InviewGfx", QoVeInviewGfx, 0},
                            {"CalcAccessAERData", QoVeCalcAccessAERData, 0},
                            {"CalcAccessAERRate", QoVeCalcAccessAERRate, 0},
                            {"CalcAccessAlgCrsRngData", QoVeCalcAccessAlgCrsRngData, 0},
                            {"CalcAccessBFAERData", QoVeCalcAccessBFAERData, 0},
                            {"CalcAccessCBFAERData", QoVeCalcAccessCBFAERData, 0},
                            {"CalcAccessTargetingData", QoVeCalcAccessTargetingData, 0}};

}  // namespace

namespace {

constexpr double kDefaultStepAngle = 0.52359879;  // 30 degrees
constexpr double kRateDt = 0.01;                  // s, for the angular velocity

// Row-major 3x3 product a b.
void MatMul(const double* a, const double* b, double* out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}

bool FixedToBody(QoTVehicle* ve, double t, QoTAsQuat* out) {
  QoErr e = 0;
  return QoVeFixedToBodyQuat(ve, t, out, e);
}

// The scalar part of the rotation taking a to b.
double RelScalar(const QoTAsQuat& a, const QoTAsQuat& b) {
  // This is the cosine of half the angle between the attitudes. q and -q are the same rotation, so
  // without the absolute value a sign flip would look like a large turn.
  return std::fabs(a.q1 * b.q1 + a.q2 * b.q2 + a.q3 * b.q3 + a.q4 * b.q4);
}

struct AttSamples {
  std::vector<double> t, q, w;
  void add(double time, const QoTAsQuat& qq, const double* rate) {
    t.push_back(time);
    q.insert(q.end(), {qq.q1, qq.q2, qq.q3, qq.q4});
    w.insert(w.end(), rate, rate + 3);
  }
};

// Samples the attitude over [a, b]: steps of at most `stepAngle` of rotation relative to the
// fixed frame, halved until the rotation since the last sample is within 0.6 of it.
// Route samples never step over an interior waypoint (`waypoints` ascending): they land on it
// when it is within 0.1 s of the last sample, else 0.02 s before it.
void SampleInterval(QoTVehicle* ve, double a, double b, double stepAngle,
                    const std::vector<double>& waypoints, AttSamples& out) {
  if (b < a) return;
  // Compared with a half-angle cosine, so a sample passes when it has turned up to 1.2 stepAngle:
  // 36 degrees for a step of 30.
  const double accept = std::cos(0.6 * stepAngle);
  QoTAsQuat prev{0, 0, 0, 1};
  double prevT = a, dt = 0.0;
  bool first = true;
  double t = a;
  size_t wp = 0;
  for (int guard = 0; guard < 10000000; ++guard) {
    QoTAsQuat q;
    if (!FixedToBody(ve, t, &q)) return;
    // Halving stops once dt is down to kRateDt, so a jump in attitude is recorded instead of being
    // halved without end.
    if (!first && RelScalar(prev, q) < accept && dt > kRateDt) {
      dt *= 0.5;
      t = prevT + dt;
      continue;
    }
    QoTAsQuat q2;
    double axis[3] = {0, 0, 0}, rate = 0.0;
    // The rate is a forward difference over kRateDt. Where the later attitude can't be had, the
    // sample is kept with a zero rate.
    if (FixedToBody(ve, t + kRateDt, &q2)) {
      QoErr e = 0;
      QoAsQuatAngVel(&q, &q2, kRateDt, axis, &rate, e);
      if (e) rate = 0.0;
    }
    const double w[3] = {axis[0] * rate, axis[1] * rate, axis[2] * rate};
    out.add(t, q, w);
    prev = q;
    prevT = t;
    first = false;
    if (t >= b) return;
    // The time to turn stepAngle at the present rate: at 0.001 rad/s, 0.5236 rad takes about 524
    // s. With no rate it tries the whole remainder, and the test above cuts that back if the
    // attitude turned meanwhile.
    dt = rate > 0.0 ? stepAngle / rate : b - t;
    double next = t + dt;
    // the sampler needs increasing times: a step lost to rounding moves at most 1 s on
    if (!(next > t)) next = t + std::min(1.0, b - t);
    while (wp < waypoints.size() && waypoints[wp] < prevT) ++wp;
    // With the last sample at 50 s, a waypoint at 100 s and next at 120 s, the walk stops at 99.98
    // s and then at 100 s, so a change of attitude there is closely bracketed.
    if (wp < waypoints.size() && waypoints[wp] <= next) {
      double at = waypoints[wp] - prevT <= 0.1 ? waypoints[wp] : waypoints[wp] - 0.02;
      // a waypoint on the last sample itself is passed: the next sample at most 1 s on
      if (!(at > prevT)) at = std::min(next, prevT + 1.0);
      if (waypoints[wp] <= at) ++wp;
      next = at;
    }
    // Clamping lands the last sample exactly on b, which ends the loop. dt is taken again because
    // halving must start from the step really made.
    t = std::min(next, b);
    dt = t - prevT;
  }
}

// The times of a route's interior waypoints, ascending.
std::vector<double> RouteWaypointTimes(const QoTVehicle* ve) {
  std::vector<double> out;
  if (!ve->path.propName || std::strcmp(ve->path.propName, "GreatArc") != 0 || !ve->path.propData)
    return out;
  const auto* r = static_cast<const QoTVeArc*>(ve->path.propData);
  const size_t n = std::min(r->waypoints.size(), static_cast<size_t>(std::max(r->numWaypoints, 0)));
  // The first and last waypoints are left out: of four, indices 1 and 2 remain. A NaN time would
  // upset the sort and the forward-only cursor in SampleInterval.
  for (size_t i = 1; i + 1 < n; ++i)
    if (std::isfinite(r->waypoints[i].time)) out.push_back(r->waypoints[i].time);
  std::sort(out.begin(), out.end());
  return out;
}

template <class T>
T* Own(const std::vector<T>& v, QoErr& err) {
  auto* a = static_cast<T*>(QoMMemAllocNoZero(v.empty() ? 1 : v.size(), sizeof(T), err));
  if (a && !v.empty()) std::memcpy(a, v.data(), v.size() * sizeof(T));
  return a;
}

}  // namespace

bool QoVeFixedToBodyQuat(QoTVehicle* ve, double t, QoTAsQuat* out, QoErr& err) {
  double pos[3], vel[3];
  err = 0;
  QoVePathGetState(t, &ve->path, pos, vel, err);
  // Soft codes pass this test and stay in err, so callers must go by the return value and not by
  // err being zero.
  if (!QoVeStateOk(err)) return false;
  QoTAsQuat q{0, 0, 0, 1};
  QoErr e = 0;
  QoVeAttitudeAt(ve, t, pos, vel, &q, e);
  double mib[9], mfi[9], mfb[9];
  QoAsQuatToMtx(&q, mib, e);
  QoAsCbFixedToInertial(ve->path.ephem.cb, t, mfi, e);
  // Applied right to left: fixed to inertial first, then inertial to body.
  MatMul(mib, mfi, mfb);
  QoAsMtxToQuat(mfb, out, e);
  return e == 0;
}

QoWord QoVeDynStateData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* ve = reinterpret_cast<QoTVehicle*>(data);
  if (!ve) return err = QO_ERR_NULL_ARG, 0;
  const QoTVeEphem& eph = ve->path.ephem;
  // Having no ephemeris is not an error: the result is null with err still 0.
  if (eph.count < 1 || !eph.times || !eph.positions) return 0;
  auto* req = reinterpret_cast<const QoTIvDynStateReq*>(arg);
  auto* t = static_cast<QoTIvDynStateData*>(QoMMemAlloc(1, sizeof(QoTIvDynStateData), err));
  if (!t) return 0;
  // The path's own arrays, lent: releasing the tables leaves the ephemeris intact.
  t->posTimes = eph.times;
  t->positions = eph.positions;
  t->velocities = eph.velocities;
  t->centralBody = eph.cb;
  t->frame = 0;
  t->posCount = eph.count;
  const bool coarse =
      ve->path.kind == QO_VE_PATH_ROUTE || (ve->path.elemSets && ve->path.elemSets->count > 1);
  t->order = coarse ? 1 : 5;
  if (!req || !(req->flags & QO_IV_STATE_ATT)) return reinterpret_cast<QoWord>(t);
  double step = req->attitudeStep > 0.0 ? req->attitudeStep : kDefaultStepAngle;
  std::vector<double> waypoints;
  if (ve->path.kind == QO_VE_PATH_ROUTE) {
    // A route is sampled four times as finely: the default 30 degrees becomes 7.5.
    step *= 0.25;
    waypoints = RouteWaypointTimes(ve);
  }
  AttSamples s;
  s.t.reserve(eph.count);
  QoErr e = 0;
  const int32_t n = req->intervals ? QoUtListNumEntries(req->intervals, e) : 0;
  for (int32_t i = 1; i <= n; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(i, req->intervals, e));
    if (iv) SampleInterval(ve, iv->start, iv->stop, step, waypoints, s);
  }
  // Reached with no intervals, or when they are all reversed or without state. The record still
  // holds only lent arrays, so freeing the record alone is enough.
  if (s.t.empty()) {
    QoErr pe;
    QoUtErrorPost(QO_IV_ERR_NO_STATE_DATA, kSource, __LINE__, 0, pe);
    QoUtErrorPost(QO_IV_ERR_NO_STATE_DATA, path, 0, 0, pe);
    QoMMemFree(t, pe);
    return err = QO_IV_ERR_NO_STATE_DATA, 0;
  }
  // A sample fills one time, four quaternion components and three rate components, so attCount
  // counts samples and not array elements.
  t->attTimes = Own(s.t, err);
  t->attitudes = Own(s.q, err);
  t->angVels = Own(s.w, err);
  t->attCount = static_cast<int32_t>(s.t.size());
  if (!waypoints.empty()) {
    t->extraTimes = Own(waypoints, err);
    t->extraCount = static_cast<int32_t>(waypoints.size());
    t->ownsExtraTimes = 1;
  }
  t->hasAttitude = 1;
  // The ownership flags are set before err is examined, so that the release below sees which
  // arrays belong to the record.
  t->ownsAttTimes = t->ownsAttitudes = t->ownsAngVels = 1;
  if (err) {
    QoErr fe;
    QoIvStateDataFree(t, fe);
    return 0;
  }
  return reinterpret_cast<QoWord>(t);
}

QoWord QoVeInvalidAccessObject(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* ve = reinterpret_cast<const QoTVehicle*>(data);
  if (!ve) return err = QO_ERR_NULL_ARG, 0;
  return ve->path.kind == QO_VE_PATH_LONGTERM ? 1 : 0;
}

const QoTMethod* QoVeAccessStateMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kTable));
  return kTable;
}
