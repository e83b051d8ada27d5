// What the rest of the system asks a vehicle by message: its position, frames and attitude
// at a time, its pass, target schedules, default sensor pointing and swath, the great-arc
// ephemeris file reader, and the small list callbacks other vehicle readers borrow.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"

// ---- position and frame services: (object path, vehicle, pointer to the time, &err). The
// answers are statics overwritten by the next call; err keeps a soft 1021 or 1022.
QoWord QoVePosition(const char* path, QoWord data, QoWord arg, QoErr& err);  // pos, vel
QoWord QoVeVelocity(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeECIPosition(const char* path, QoWord data, QoWord arg, QoErr& err);  // pos, vel
QoWord QoVeCBFPosVelAcc(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeCBIPosVelAcc(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeCBFToLocal(const char* path, QoWord data, QoWord arg, QoErr& err);     // 3x3
QoWord QoVeAttitudeMsg(const char* path, QoWord data, QoWord arg, QoErr& err);    // QoTAsQuat
QoWord QoVeCBFToBodyQuat(const char* path, QoWord data, QoWord arg, QoErr& err);  // QoTAsQuat
QoWord QoVeCentralBody(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- other class services
QoWord QoVePassList(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeSensorHandedness(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeSensorDefPointing(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeAircraftSensorDefPointing(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeGetShapeType(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeSatelliteHasSwath(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeConvert30AzEl(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- target schedules (Satellite)
// The answer of GetTargetTimesData; the caller frees the record, not the lists.
struct QoTVeTargetTimes {
  intptr_t reserved;
  intptr_t useSchedule;
  QoTList* targetIntervals;
  QoTList* schedule;
  QoTList* assignedTargets;
};
QoWord QoVeSetTgtSchedule(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeSetUseSchedule(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeGetTargetTimesData(const char* path, QoWord data, QoWord arg, QoErr& err);
// Rebuilds the targeting record's target intervals from the access to every assigned
// target, then shares the slew time between neighbours.
void QoVeTargetTimesFromAccess(const char* path, QoTVehicle* veh, QoErr& err);
// Consecutive intervals closer than the slew time give it up in proportion to their lengths.
void QoVeShareSlewTime(QoTList* intervals, double slew, QoErr& err);

// ---- great-arc ephemeris file; argument QoTVeEphemFileArg {folder, file name}
QoWord QoVeLoadGtArcEphem(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- list callbacks
// Records that begin with a time: -1, 0 or 1 by that time.
int QoVeTimeCompare(const void* a, const void* b);
struct QoTVeTimedRec {
  double time;
  void* block;    // owned
  QoTList* list;  // owned
};
void QoVeTimedRecFree(void* record, QoErr& err);
// A table of 3-vectors at times.
struct QoTVeTable3 {
  int32_t count;
  double* times;
  double* vectors;  // 3 per time
};
// Linear interpolation at a time: the vector and its rate (out[6]); all zero on failure.
void QoVeLinearInterp3(const QoTVeTable3* table, double time, double* out, QoErr& err);

// The class tables of these services, added to each vehicle class after it is defined.
void QoVeSvcAddSatellite(QoErr& err);
void QoVeSvcAddAircraft(QoErr& err);
void QoVeSvcAddShip(QoErr& err);
void QoVeSvcAddGroundVehicle(QoErr& err);
void QoVeSvcAddLaunchVehicle(QoErr& err);
void QoVeSvcAddMissile(QoErr& err);
// The generic class also reads great-arc files; runs its family registration first.
void QoVeSvcAddVehicle(QoErr& err);
// The table one class answers (for tests and the registration above).
const QoTMethod* QoVeSvcMethods(const char* className, int32_t* count);
