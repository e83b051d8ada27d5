/*
 * Implements the messages that vehicle objects answer, from position, frame and attitude queries
 * to target schedules and great-arc files, and builds the tables that tie message names to
 * handlers for each class. A handler receives the vehicle record as its data word and, for a query
 * at a time, a pointer to that time as its argument. Many answers are pointers to static storage
 * inside the handler, so the next call of the same handler overwrites them and a caller must copy
 * what it wants to keep. The tables at the end are built once from a common part plus per-class
 * extras and are registered through the QoVeSvcAdd functions.
 */
#include "objects/vehicles/QoVeSvc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/propagators/QoAsJ2Prop.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "graphics/QoGxDevice.h"
#include "objects/access/QoIvExt.h"
#include "objects/vehicles/QoVeAccessStates.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "objects/vehicles/paths/QoVeGtArc.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePass.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoVeh";
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegToRad = 0.017453292519943295;

// Posts under the line number handed in, so the message points at the caller. Returning the code
// lets a handler set err and choose its own answer in one statement, as in "return Null(__LINE__,
// err), 0".
QoErr Null(int line, QoErr& err) {
  QoErr e;
  QoUtErrorPost(QO_VE_ERR_NULL, kSource, line, 0, e);
  return err = QO_VE_ERR_NULL;
}

QoTVehicle* Veh(QoWord data) { return reinterpret_cast<QoTVehicle*>(data); }

// The vehicle and the time of a position service; false (4000 posted) when either is missing.
bool VehAndTime(QoWord data, QoWord arg, QoTVehicle*& ve, double& t, QoErr& err) {
  err = 0;
  ve = Veh(data);
  if (!ve || !arg) return Null(__LINE__, err), false;
  // The argument word is the address of a double, not the time itself.
  t = *reinterpret_cast<const double*>(arg);
  return true;
}

// Velocities are not part of this test; code that needs them has to check them separately.
bool HasEphem(const QoTVehicle* ve) {
  return ve->path.ephem.count > 0 && ve->path.ephem.times && ve->path.ephem.positions;
}

// The fixed state at t; err keeps the lookup's code, the answer tells whether it is good.
bool FixedState(QoTVehicle* ve, double t, double* pos, double* vel, QoErr& err) {
  QoVePathGetState(t, &ve->path, pos, vel, err);
  return QoVeStateOk(err);
}

QoWord Word(const void* p) { return reinterpret_cast<QoWord>(p); }

}  // namespace

// ---- position and frame services

QoWord QoVePosition(const char*, QoWord data, QoWord arg, QoErr& err) {
  // Six values, position then velocity. They are computed in locals first, so a failed lookup
  // leaves an earlier answer unchanged.
  static double answer[6];
  QoTVehicle* ve;
  double t;
  if (!VehAndTime(data, arg, ve, t, err)) return 0;
  double p[3], v[3];
  if (!FixedState(ve, t, p, v, err)) return 0;
  std::memcpy(answer, p, sizeof p);
  std::memcpy(answer + 3, v, sizeof v);
  return Word(answer);
}

QoWord QoVeVelocity(const char*, QoWord data, QoWord arg, QoErr& err) {
  static double answer[3];
  QoTVehicle* ve;
  double t;
  if (!VehAndTime(data, arg, ve, t, err)) return 0;
  double p[3];
  // The lookup writes the velocity straight into the static answer; the position is needed only to
  // satisfy the call.
  if (!FixedState(ve, t, p, answer, err)) return 0;
  return Word(answer);
}

QoWord QoVeECIPosition(const char*, QoWord data, QoWord arg, QoErr& err) {
  static double answer[6];
  QoTVehicle* ve;
  double t;
  if (!VehAndTime(data, arg, ve, t, err)) return 0;
  double p[3], v[3];
  if (!FixedState(ve, t, p, v, err)) return 0;
  // The conversion has its own error variable because err may hold a lookup code that QoVeStateOk
  // accepts. That code must reach the caller unless the conversion itself fails.
  QoErr e = 0;
  QoAsCbFixedToInertial1Pt(ve->path.ephem.cb, p, v, t, answer, answer + 3, e);
  if (e) return err = e, 0;
  return Word(answer);
}

namespace {

// The fixed position, velocity and acceleration of a service's vehicle at its time.
bool StateAcc(QoWord data, QoWord arg, QoTVehicle*& ve, double& t, double* s, QoErr& err) {
  if (!VehAndTime(data, arg, ve, t, err)) return false;
  // The nine values lie as position at 0, velocity at 3 and acceleration at 6; both acceleration
  // services rely on this layout.
  QoVePathGetStateAcc(t, &ve->path, s, s + 3, s + 6, err);
  return QoVeStateOk(err);
}

}  // namespace

QoWord QoVeCBFPosVelAcc(const char*, QoWord data, QoWord arg, QoErr& err) {
  static double answer[9];
  QoTVehicle* ve;
  double t, s[9];
  if (!StateAcc(data, arg, ve, t, s, err)) return 0;
  std::memcpy(answer, s, sizeof s);
  return Word(answer);
}

QoWord QoVeCBIPosVelAcc(const char*, QoWord data, QoWord arg, QoErr& err) {
  static double answer[9];
  QoTVehicle* ve;
  double t, s[9];
  if (!StateAcc(data, arg, ve, t, s, err)) return 0;
  QoErr e = 0;
  // Acceleration needs its own conversion: in a rotating frame the inertial value also depends on
  // the position and velocity, so all three go in together.
  QoAsCbFixedToInertialAcc(ve->path.ephem.cb, s, s + 3, s + 6, t, answer, answer + 3, answer + 6,
                           e);
  if (e) return err = e, 0;
  return Word(answer);
}

QoWord QoVeCBFToLocal(const char*, QoWord data, QoWord arg, QoErr& err) {
  // Starts as the identity and is replaced only by a completely computed matrix. The answer is
  // therefore never null, and after a failure it is whatever the last successful call left.
  static double answer[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  QoTVehicle* ve;
  double t;
  if (!VehAndTime(data, arg, ve, t, err)) return Word(answer);
  double p[3], v[3];
  if (FixedState(ve, t, p, v, err)) {
    double m[9];
    QoErr e = 0;
    QoAsInertialToLvlhMtx(p, v, m, e);
    if (!e) std::memcpy(answer, m, sizeof m);
  }
  return Word(answer);
}

QoWord QoVeAttitudeMsg(const char*, QoWord data, QoWord arg, QoErr& err) {
  static QoTAsQuat answer;
  QoTVehicle* ve;
  double t;
  if (!VehAndTime(data, arg, ve, t, err)) return 0;
  // Without an ephemeris this service reports an error and answers 0, unlike QoVeCBFToBodyQuat,
  // which answers the identity.
  if (!HasEphem(ve)) return Null(__LINE__, err), 0;
  double p[3], v[3];
  FixedState(ve, t, p, v, err);
  QoErr e = 0;
  // The identity is stored first so that no attitude of an earlier call, perhaps for another
  // vehicle, can show through.
  answer = QoTAsQuat{0, 0, 0, 1};
  QoVeAttitudeAt(ve, t, p, v, &answer, e);
  return Word(&answer);
}

// A quaternion comes back in every case: the identity when the vehicle, the time or the ephemeris
// is missing or the computation fails. A missing ephemeris leaves err at 0, so the identity alone
// does not tell a caller that an attitude was computed.
QoWord QoVeCBFToBodyQuat(const char*, QoWord data, QoWord arg, QoErr& err) {
  static QoTAsQuat answer;
  answer = QoTAsQuat{0, 0, 0, 1};
  QoTVehicle* ve;
  double t;
  if (!VehAndTime(data, arg, ve, t, err)) return Word(&answer);
  if (!HasEphem(ve)) return Word(&answer);
  QoTAsQuat q;
  if (QoVeFixedToBodyQuat(ve, t, &q, err)) answer = q;
  return Word(&answer);
}

QoWord QoVeCentralBody(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVehicle* ve = Veh(data);
  if (!ve) return Null(__LINE__, err), 0;
  // This is the vehicle's own central body pointer, not a copy.
  return Word(ve->path.ephem.cb);
}

// ---- other class services

QoWord QoVePassList(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVehicle* ve = Veh(data);
  if (!ve) return Null(__LINE__, err), 0;
  // Passes are computed on the first request and then kept with the path, so later requests return
  // the same list. If the computation leaves no definition, the answer is 0 while err stays 0.
  if (!ve->path.passDefn) {
    QoErr e = 0;
    QoVePathCalcPasses(&ve->path, e);
  }
  return ve->path.passDefn ? Word(ve->path.passDefn->passList) : 0;
}

QoWord QoVeSensorHandedness(const char*, QoWord, QoWord, QoErr& err) {
  static const int32_t kRightHanded = 1;
  err = 0;
  return Word(&kRightHanded);
}

QoWord QoVeSensorDefPointing(const char*, QoWord, QoWord, QoErr& err) {
  static double answer[2];
  err = 0;
  // Both values are written on every call, so a caller that changed the returned pair does not
  // affect the next answer. The angles are in radians.
  answer[0] = 0.0;
  answer[1] = kHalfPi;
  return Word(answer);
}

QoWord QoVeAircraftSensorDefPointing(const char*, QoWord, QoWord, QoErr& err) {
  static double answer[2];
  err = 0;
  answer[0] = 0.0;
  // The sign of the second angle is the only difference from QoVeSensorDefPointing; BuildTable
  // gives each class one of the two.
  answer[1] = -kHalfPi;
  return Word(answer);
}

QoWord QoVeGetShapeType(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t answer;
  err = 0;
  answer = 3;
  return Word(&answer);
}

// Here the word itself is the answer, 1 or 0, not an address. Each check that fails or cannot be
// made answers 1, so 0 requires a complete proof that the orbit is geostationary.
QoWord QoVeSatelliteHasSwath(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVehicle* ve = Veh(data);
  if (!ve) return 1;
  QoErr e = 0;
  const QoWord sat = ExecFirst(path, QO_LOCAL, "IsSatellite", 0, e);
  if (e || !sat || !HasEphem(ve) || !ve->path.ephem.velocities || !ve->path.ephem.cb) return 1;
  const QoTVeEphem& ep = ve->path.ephem;
  double r[3], v[3];
  // Only the first ephemeris point is examined; HasEphem has made sure that there is one.
  QoAsCbFixedToInertial1Pt(ep.cb, ep.positions, ep.velocities, ep.times[0], r, v, e);
  if (e) return 1;
  QoTAsClassical el{};
  QoAsCartToClassical(r, v, ep.cb->Gm, &el, e);
  // Only a nearly circular orbit with an inclination below one degree goes on to the period test.
  if (e || el.e >= 0.001 || el.i >= kDegToRad) return 1;
  double j2 = 0.0;
  // The coefficient is read at index 2, so the table must reach at least degree 2; otherwise the
  // term stays 0.
  if (ep.cb->GravModel && ep.cb->GravModel->zonals && ep.cb->GravModel->zonalDegree >= 2)
    j2 = ep.cb->GravModel->zonals[2];
  // A two-body path was propagated without the J2 term, so its period must be judged without it
  // too.
  if (ve->path.propName && std::strcmp(ve->path.propName, "TwoBody") == 0) j2 = 0.0;
  double rates[3];
  QoAsJ2Rates(el, ep.cb->Gm, j2, ep.cb->RefDistance, rates);
  // The period tested is the one from node to node, hence the sum of two rates. A period of 86170
  // s differs from the reference by about 6 s and answers 0; 86180 s differs by about 16 s and
  // answers 1.
  const double nodalRate = rates[0] + rates[2];
  // Tested before the division below, which needs a positive rate.
  if (nodalRate <= 0) return 1;
  // a geostationary satellite sweeps no swath
  return std::fabs(kTwoPi / nodalRate - 86164.09054) <= 10.0 ? 0 : 1;
}

// Flips the sign of the second angle in the caller's own pair and returns the same address.
// Sending the message twice with one pair restores the original value.
QoWord QoVeConvert30AzEl(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (!arg) return Null(__LINE__, err), 0;
  auto* azel = reinterpret_cast<double*>(arg);
  azel[1] = -azel[1];
  return arg;
}

// ---- target schedules

namespace {

QoTVeTargeting* Targeting(QoTVehicle* ve) {
  return ve ? static_cast<QoTVeTargeting*>(ve->attitude.targeting) : nullptr;
}

// The assigned reference the key names, or null.
QoTVeTargetRef* Assigned(QoTVeTargeting* tg, const QoTVeTargetRef* key) {
  // The search is linear and uses QoVeTargetRefCompare, so the key may be a different object from
  // the one found. The result still belongs to the assigned list.
  if (!tg->assignedTargets || !key) return nullptr;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(tg->assignedTargets, e);
  for (int32_t k = 1; k <= n; ++k) {
    auto* r = static_cast<QoTVeTargetRef*>(QoUtListGetNthEntry(k, tg->assignedTargets, e));
    if (r && QoVeTargetRefCompare(key, r) == 0) return r;
  }
  return nullptr;
}

}  // namespace

// Replaces the whole schedule with copies of the given intervals. The given list is only read and
// stays with the caller.
QoWord QoVeSetTgtSchedule(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVeTargeting* tg = Targeting(Veh(data));
  auto* given = reinterpret_cast<QoTList*>(arg);
  if (!tg) return Null(__LINE__, err), 0;
  QoErr e = 0;
  // The old schedule is gone before the given list is read, so the argument must not be the list
  // that QoVeGetTargetTimesData hands out as schedule.
  if (tg->schedule) QoUtListDestroy(tg->schedule, e);
  tg->schedule = QoUtListCreate(QoVeSchedEntryFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  // A null list is a way to clear the schedule: the new, empty list is already in place.
  if (err || !given) return 0;
  QoUtListIterate(given, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(given, e))) {
    QoTVeTargetRef* target = Assigned(tg, reinterpret_cast<const QoTVeTargetRef*>(iv->extra));
    if (!target) continue;  // not assigned: dropped
    auto* c = QoMMemNew<QoTUtInterval>(err);
    // The schedule needs its own reference object, because the one in iv belongs to the given list
    // and may vanish with it.
    auto* ref = c ? QoMMemNew<QoTVeTargetRef>(err) : nullptr;
    if (!ref) {
      // The interval is not in the schedule yet and has to be freed here. Entries added before the
      // memory ran out stay.
      QoMMemFree(c, e);
      return 0;
    }
    *c = *iv;
    ref->instance = target->instance;
    // Must come after the structure copy, which has put the caller's pointer into extra.
    c->extra = ref;
    QoUtListAddEntry(c, tg->schedule, e);
  }
  return 0;
}

QoWord QoVeSetUseSchedule(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVeTargeting* tg = Targeting(Veh(data));
  if (!tg || !arg) return Null(__LINE__, err), 0;
  // The argument word is the address of an int32_t, not the flag itself.
  tg->useSchedule = *reinterpret_cast<const int32_t*>(arg);
  return 0;
}

// Each call allocates a new record that the caller has to free, while the lists in it still belong
// to the vehicle. The record is a snapshot: a new schedule or a recomputation of the target times
// destroys lists it may point to. A vehicle without targeting still gets a record, not an error.
QoWord QoVeGetTargetTimesData(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* rec = QoMMemNew<QoTVeTargetTimes>(err);
  if (!rec) return 0;
  if (QoTVeTargeting* tg = Targeting(Veh(data))) {
    rec->useSchedule = tg->useSchedule;
    rec->targetIntervals = tg->targetIntervals;
    rec->schedule = tg->schedule;
    rec->assignedTargets = tg->assignedTargets;
  }
  return Word(rec);
}

// Makes room for a slew between neighbours of a list sorted by start time, changing the intervals
// in place. Pairs are handled from front to back, so a start moved in one step is the start used
// when that interval is the earlier of the next pair.
void QoVeShareSlewTime(QoTList* l, double slew, QoErr& err) {
  err = 0;
  if (!l) return;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(l, e);
  for (int32_t k = 1; k < n; ++k) {
    auto* A = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(k, l, e));
    auto* B = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(k + 1, l, e));
    // Rearranged, the pair is left alone when the gap from A's stop to B's start is at least slew.
    if (!A || !B || !(B->start - slew / 2 < A->stop + slew / 2)) continue;
    if (B->stop - A->start >= slew) {
      double d = slew;
      // An overlap has to be removed in addition to the slew itself.
      if (B->start < A->stop) d += A->stop - B->start;
      const double lenA = A->stop - A->start, lenB = B->stop - B->start, D = lenA + lenB;
      if (D > 0) {
        // Each interval gives up time in proportion to its length. With slew 20, A from 0 to 100
        // and B from 80 to 180, d is 20 + 20 = 40 and each loses 20: A stops at 80 and B starts at
        // 100, which leaves a gap of 20. Two intervals of zero length are skipped to avoid
        // dividing by zero.
        A->stop -= lenA / D * d;
        B->start += lenB / D * d;
      }
    } else {
      // The pair together is shorter than one slew, so each keeps just one second: A its first, B
      // its last.
      A->stop = A->start + 1.0;
      B->start = B->stop - 1.0;
    }
  }
}

// Rebuilds the target intervals by asking for the access from the vehicle to each assigned target.
// The targeting block must already have an interval list, since this routine replaces one.
void QoVeTargetTimesFromAccess(const char* path, QoTVehicle* veh, QoErr& err) {
  err = 0;
  QoTVeTargeting* tg = Targeting(veh);
  if (!path || !tg || !tg->targetIntervals) return void(Null(__LINE__, err));
  tg->slewStart = tg->slewStop = 0.0;
  const double slew = tg->freeSlewDuration;
  QoErr e = 0;
  // The new list is built beside the old one, which is destroyed only at the end; if the creation
  // fails, the old intervals remain.
  QoTList* fresh = QoUtListCreate(QoVeTgtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (err) return;
  const int32_t n = tg->assignedTargets ? QoUtListNumEntries(tg->assignedTargets, e) : 0;
  for (int32_t k = 1; k <= n; ++k) {
    auto* ref = static_cast<QoTVeTargetRef*>(QoUtListGetNthEntry(k, tg->assignedTargets, e));
    char* tpath = ref && ref->instance ? QoUtGetInstPath(Word(ref->instance), e) : nullptr;
    // A reference without an instance, or one whose path cannot be had, is passed over and does
    // not end the computation.
    if (!tpath) continue;
    QoTIvAccessRequest req{tpath, 1, 1, 1, nullptr};
    QoErr ae = 0;
    auto* access = reinterpret_cast<char*>(ExecFirst(path, QO_LOCAL, "Access", Word(&req), ae));
    if (access) {
      QoErr te = 0;
      auto* times = reinterpret_cast<QoTList*>(ExecFirst(access, QO_LOCAL, "AccessTimes", 0, te));
      if (times) {
        QoUtListIterate(times, te);
        while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(times, te))) {
          auto* c = QoMMemNew<QoTUtInterval>(te);
          if (!c) break;
          *c = *iv;
          // The interval points at the assigned reference itself, not at a copy as in the
          // schedule, so the assigned list must outlive these intervals.
          c->extra = ref;
          QoUtListAddEntry(c, fresh, te);
        }
      }
      // made for this computation only, also when it holds no interval
      QoUtUnloadInst(access, te);
      QoMMemFree(access, e);
    }
    QoMMemFree(tpath, e);
  }
  QoUtListDestroy(tg->targetIntervals, e);
  tg->targetIntervals = fresh;
  // Done last, because the sorted list now mixes the intervals of all targets and neighbours may
  // belong to different ones.
  QoVeShareSlewTime(fresh, slew, e);
}

// ---- great-arc ephemeris file

namespace {

// The rest of the current line, its line feed consumed; false at the end of the file.
bool WholeLine(FILE* f, std::string& line) {
  line.clear();
  // An int is needed to tell the end of the file from a byte of value 255. Reading one character
  // ahead also separates an empty line, which is true, from the end of the file; a last line
  // without a line feed still counts. A carriage return stays in the text.
  int c = std::fgetc(f);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::fgetc(f)) line.push_back(static_cast<char>(c));
  return true;
}

// Reads the data lines of the waypoints block: at most `declared` lines that hold numbers;
// the count is what was read. True when the file's END GreatArc came first.
bool ReadGtArcWaypoints(FILE* f, int32_t declared, QoTVeArc* r) {
  std::string line;
  WholeLine(f, line);  // the rest of the BEGIN line
  // The count is tested before the read, so the line after the last declared waypoint is left for
  // the caller.
  while (static_cast<int32_t>(r->waypoints.size()) < declared && WholeLine(f, line)) {
    if (line.empty() || line[0] == '#' || line[0] == '\r') continue;
    double v[5] = {0, 0, 0, 0, 0};
    const int got = std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf", v, v + 1, v + 2, v + 3, v + 4);
    if (got < 4) {
      // fewer lines than declared: the block or the file ends here
      char a[16] = "", b[16] = "";
      // "END GreatArc" answers true and stops the caller as well, while "END Waypoints" ends only
      // this block. Other lines with fewer than four numbers are passed over without counting.
      if (std::sscanf(line.c_str(), "%15s %15s", a, b) >= 1 && QoDbUpper(a) == "END")
        return QoDbUpper(b) == "GREATARC";
      continue;
    }
    QoTVeWaypoint w{};
    // The file gives degrees and the arc keeps radians. A line "45 -90 10000 200" becomes latitude
    // 0.7854, longitude -1.5708, altitude 10000, speed 200 and acceleration 0, the fifth number
    // being optional.
    w.lat = v[0] * kDegToRad;
    w.lon = v[1] * kDegToRad;
    w.alt = v[2];
    w.speed = v[3];
    w.accel = got >= 5 ? v[4] : 0.0;
    w.vehicleWord = 1;
    // The line carries no time, and infinity cannot be mistaken for one that was read.
    w.time = INFINITY;
    // Taken before the waypoint is added, so the first index is 0.
    w.index = static_cast<int32_t>(r->waypoints.size());
    r->waypoints.push_back(w);
  }
  return false;
}

}  // namespace

// Reads the whole file into a new arc before touching the vehicle, then replaces its ephemeris and
// propagates. A file that cannot be opened, or whose version cannot be read, leaves the vehicle's
// path as it was.
QoWord QoVeLoadGtArcEphem(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* ve = Veh(data);
  const auto* fa = reinterpret_cast<const QoTVeEphemFileArg*>(arg);
  if (!path || !ve || !fa || !fa->name) return Null(__LINE__, err), 0;
  std::string file;
  FILE* f = QoVeOpenEphemFile(fa, file, err);
  if (!f) return 0;
  int32_t version = 0;
  QoDbVersionRead(f, &version, err);
  if (err) {
    QoErr e;
    QoUtErrorPost(QO_VE_ERR_FILE, kSource, __LINE__, 0, e);
    QoUtErrorPost(QO_VE_ERR_FILE, file.c_str(), 0, 0, e);
    std::fclose(f);
    // Whatever code the version check gave, the caller sees the file error.
    return err = QO_VE_ERR_FILE, 0;
  }
  auto* r = new (std::nothrow) QoTVeArc();
  if (!r) {
    std::fclose(f);
    return err = QO_ERR_NO_MEMORY, 0;
  }
  r->arcGranularity = 0.01;
  r->method = QO_AS_ROUTE_TIME_FROM_VEL_ACC;
  int32_t declared = 0;
  // Goes word by word until "END GreatArc" or the end of the file. Unknown keywords and their
  // values are simply read over.
  for (;;) {
    const std::string w = QoVeReadUpperWord(f);
    if (w.empty()) break;
    if (w[0] == '#') {
      QoVeSkipLine(f);
    } else if (w == "TIMEOFFIRSTWAYPOINT") {
      // The whole rest of the line is taken, since a date text contains blanks; a carriage return
      // and leading blanks are removed.
      std::string t = QoUtStrReadLine(f);
      while (!t.empty() && t.back() == '\r') t.pop_back();
      const size_t b = t.find_first_not_of(" \t");
      t = b == std::string::npos ? std::string() : t.substr(b);
      QoVeCutText(t, 30, "TimeOfFirstWaypoint");
      r->timeOfFirstWaypoint = t;
      r->hasTimeText = true;
    } else if (w == "NUMBEROFWAYPOINTS") {
      QoVeReadInt(f, declared);
    } else if (w == "BEGIN") {
      // The number of waypoints must stand before this block. Without it declared is still 0 and
      // the block's lines are read over as unknown words.
      if (QoVeReadUpperWord(f) == "WAYPOINTS" && declared > 0 && ReadGtArcWaypoints(f, declared, r))
        break;
    } else if (w == "END") {
      if (QoVeReadUpperWord(f) == "GREATARC") break;
    }
  }
  std::fclose(f);
  // From here on the number read counts, not the number declared.
  r->numWaypoints = static_cast<int32_t>(r->waypoints.size());
  if (declared > 0 && r->numWaypoints != declared)
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kSource, __LINE__,
                "%s declares %d waypoints but holds %d; the %d read are used.", file.c_str(),
                declared, r->numWaypoints, r->numWaypoints);
  if (!r->hasTimeText) {
    QoErr e = 0;
    // A file without a time for the first waypoint starts at the scenario's epoch. If that cannot
    // be had or converted either, the arc stays marked as having no time text.
    auto* epoch = reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "GetEpoch", 0, e));
    if (epoch && !e) {
      r->timeOfFirstWaypoint = QoVeEpSecToDate(*epoch, e);
      r->hasTimeText = !e;
    }
  }
  QoErr e = 0;
  // Must be matched by SetNotBusy at the end, so an early return in between would leave the
  // application busy.
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  // The old ephemeris goes before the new route is set, so no points of the previous path can
  // remain under it.
  QoVePathFreeEphem(&ve->path.ephem, e);
  QoVePathSetProp(&ve->path, QO_VE_PATH_ROUTE, "GreatArc", r, 1, err);
  if (!err) QoVeArcPropagate(&ve->path, nullptr, err);
  // An arc needs two waypoints; with fewer, or after an error, the old drawing is removed and
  // nothing new is drawn.
  if (r->numWaypoints < 2 || err) {
    ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
  } else {
    ExecFirst(path, QO_LOCAL, "ClearAnimGfx", 0, e);
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
    ExecFirst(path, QO_LOCAL, "DrawSwath", 0, e);
  }
  QoGxSetForceRedraw(1);
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return 0;
}

// ---- list callbacks

int QoVeTimeCompare(const void* a, const void* b) {
  // A null on either side counts as equal.
  if (!a || !b) return 0;
  const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
  // Returning the difference as an int would drop fractions: times 0.4 s apart would compare as
  // equal.
  return x < y ? -1 : x > y ? 1 : 0;
}

void QoVeTimedRecFree(void* p, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTVeTimedRec*>(p);
  if (!r) return;
  QoErr e = 0;
  // The members are released first because they are reached through the record, which goes last.
  QoMMemFree(r->block, e);
  if (r->list) QoUtListDestroy(r->list, e);
  QoMMemFree(r, e);
}

void QoVeLinearInterp3(const QoTVeTable3* tab, double t, double* out, QoErr& err) {
  // The position found last is the starting guess for the next search. It is shared by all tables,
  // so it carries over from one to another.
  static int32_t found = 0;
  err = 0;
  if (!out) return void(Null(__LINE__, err));
  // Six zeros go out first, the value in the first three and its rate in the last three, so a
  // caller that ignores err reads no leftover numbers.
  std::fill(out, out + 6, 0.0);
  if (!tab || tab->count < 1 || !tab->times || !tab->vectors) return void(Null(__LINE__, err));
  // The guess may come from a longer table and would point past the end of this one.
  if (found >= tab->count) found = 0;
  double p[3], v[3];
  found = QoAsPosVelAccInterp(t, tab->times, tab->vectors, nullptr, nullptr, tab->count, found, 1,
                              p, v, nullptr, err);
  // A time before or after the table is not fatal: the result is still delivered and err keeps the
  // code. Another error leaves the zeros in out and drops the guess.
  if (err && err != QO_AS_ERR_BEFORE_TABLE && err != QO_AS_ERR_AFTER_TABLE) {
    found = 0;
    return;
  }
  std::copy(p, p + 3, out);
  std::copy(v, v + 3, out + 3);
}

// ---- class tables

namespace {

// Every class answers these.
const QoTMethod kCommon[] = {
    {"Position", QoVePosition, 0},
    {"ECFPosition", QoVePosition, 0},
    {"Velocity", QoVeVelocity, 0},
    {"ECIPosition", QoVeECIPosition, 0},
    {"CBFToLocal", QoVeCBFToLocal, 0},
    {"Attitude", QoVeAttitudeMsg, 0},
    {"CBIToBodyQuat", QoVeAttitudeMsg, 0},
    {"CBFToBodyQuat", QoVeCBFToBodyQuat, 0},
    {"CentralBody", QoVeCentralBody, 0},
    {"SensorHandedness", QoVeSensorHandedness, 0},
    {"GetShapeType", QoVeGetShapeType, 0},
    {"Convert3.0AzEl", QoVeConvert30AzEl, 0},
    {"GetDisplayData", QoVeGetDisplayData, 0},
    {"GetDisplayList", QoVeGetDisplayList, 0},
    {"SetDisplayList", QoVeSetDisplayList, 0},
    {"GetDisplayCmd", QoVeGetDisplayCmd, 0},
    {"SetDisplayCmd", QoVeSetDisplayCmd, 0},
    {"GetGTDspCmd", QoVeGetGTDspCmd, 0},
    {"SetGTDspCmd", QoVeSetGTDspCmd, 0},
};

// One row per class, saying which messages it answers beyond the common ones.
struct ClassExtra {
  const char* cls;
  bool accelerations;  // CBFPosVelAcc and CBIPosVelAcc
  bool aircraftPointing;
  bool gtArcFile;
  bool satellite;
};
// The tables are built in this order and looked up by the same index, so a class added here needs
// no further change in the lookup.
constexpr ClassExtra kClasses[] = {
    {"Satellite", true, false, false, true},      {"Aircraft", false, true, true, false},
    {"Ship", true, false, true, false},           {"GroundVehicle", true, false, true, false},
    {"LaunchVehicle", true, false, false, false}, {"Missile", true, false, false, false},
};

// Copies the common rows and adds what the flags ask for. For Satellite that makes 19 common, 2
// acceleration, 1 pointing and 6 satellite rows, 28 in all; Aircraft ends with 21.
std::vector<QoTMethod> BuildTable(const ClassExtra& c) {
  std::vector<QoTMethod> t(std::begin(kCommon), std::end(kCommon));
  if (c.accelerations) {
    t.push_back({"CBFPosVelAcc", QoVeCBFPosVelAcc, 0});
    t.push_back({"CBIPosVelAcc", QoVeCBIPosVelAcc, 0});
  }
  // Added for each class here, not among the common rows, because the handler depends on the
  // class.
  t.push_back({"SensorDefPointing",
               c.aircraftPointing ? QoVeAircraftSensorDefPointing : QoVeSensorDefPointing, 0});
  if (c.gtArcFile) t.push_back({"LoadGtArcEphem", QoVeLoadGtArcEphem, 0});
  if (c.satellite) {
    t.push_back({"IsSatellite", QoUtAnswerOne, 0});
    t.push_back({"PassList", QoVePassList, 0});
    t.push_back({"SatelliteHasSwath", QoVeSatelliteHasSwath, 0});
    t.push_back({"SetTgtSchedule", QoVeSetTgtSchedule, 0});
    t.push_back({"SetUseSchedule", QoVeSetUseSchedule, 0});
    t.push_back({"GetTargetTimesData", QoVeGetTargetTimesData, 0});
  }
  return t;
}

// The base class Vehicle gets this one row and none of the common messages.
const QoTMethod kGenericExtra[] = {{"LoadGtArcEphem", QoVeLoadGtArcEphem, 0}};

// A class name without a table registers nothing and leaves err unchanged.
void AddTo(const char* cls, QoErr& err) {
  int32_t n = 0;
  const QoTMethod* t = QoVeSvcMethods(cls, &n);
  if (t) QoUtAddClassMethods(cls, t, n, err);
}

}  // namespace

const QoTMethod* QoVeSvcMethods(const char* className, int32_t* count) {
  // Built on the first call and not changed afterwards, which keeps the row pointers handed out
  // valid for the rest of the run.
  static const std::vector<std::vector<QoTMethod>> tables = [] {
    std::vector<std::vector<QoTMethod>> all;
    for (const ClassExtra& c : kClasses) all.push_back(BuildTable(c));
    return all;
  }();
  // Cleared first, so a null or unknown class name gives a null table together with a count of 0.
  if (count) *count = 0;
  if (!className) return nullptr;
  if (std::strcmp(className, "Vehicle") == 0) {
    if (count) *count = static_cast<int32_t>(std::size(kGenericExtra));
    return kGenericExtra;
  }
  for (size_t k = 0; k < std::size(kClasses); ++k) {
    if (std::strcmp(kClasses[k].cls, className) != 0) continue;
    if (count) *count = static_cast<int32_t>(tables[k].size());
    return tables[k].data();
  }
  return nullptr;
}

// These functions differ only in the class name, which must match a row of kClasses exactly.
void QoVeSvcAddSatellite(QoErr& err) { AddTo("Satellite", err); }
void QoVeSvcAddAircraft(QoErr& err) { AddTo("Aircraft", err); }
void QoVeSvcAddShip(QoErr& err) { AddTo("Ship", err); }
void QoVeSvcAddGroundVehicle(QoErr& err) { AddTo("GroundVehicle", err); }
void QoVeSvcAddLaunchVehicle(QoErr& err) { AddTo("LaunchVehicle", err); }
void QoVeSvcAddMissile(QoErr& err) { AddTo("Missile", err); }
void QoVeSvcAddVehicle(QoErr& err) {
  // The family is registered before the class methods, and an error there stops the function
  // without adding them.
  QoVeRegisterFamily(err);
  if (err) return;
  AddTo("Vehicle", err);
}
