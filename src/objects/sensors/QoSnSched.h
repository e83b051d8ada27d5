// The "Schedule" pointing: a list of timed points, each a direction in the parent's body
// axes or a place on the central body, holding from its time until the next point's.
#pragma once
#include <cstdio>

#include "objects/sensors/QoSnPointing.h"

struct QoTSnPtSchedPoint {
  int32_t kind;     // 1 azimuth-elevation, 0 latitude-longitude-altitude
  double first;     // rad: azimuth (stored sign convention) or geodetic latitude
  double second;    // rad: elevation or longitude
  double altitude;  // m above the central body (kind 0 only)
};

struct QoTSnPtSchedule {
  QoTList*
      points;  // QoTUtInterval sorted by start, each owning its QoTSnPtSchedPoint in extra; or null
  int32_t usePointList;  // 1 (default) or 0
};

void QoSnPtScheduleNew(const char* path, QoTSensor* sensor, void** data, QoErr& err);
void QoSnPtScheduleFree(void* data, QoErr& err);
void* QoSnPtScheduleCopy(const void* data, QoErr& err);
int32_t QoSnPtScheduleCompare(const void* a, const void* b, QoErr& err);
void QoSnPtScheduleSave(FILE* stream, void* ctx, QoErr& err);
// Binds the sensor to "Schedule" first when it is bound to another method.
void QoSnPtScheduleLoad(FILE* stream, void* ctx, QoErr& err);
// The same for the old PointList section of the sensor file, which ends at its own END line.
void QoSnLoadPointList(FILE* stream, void* ctx, QoErr& err);
void QoSnPtScheduleActivate(QoTSensor* sensor, void* data, QoErr& err);
int32_t QoSnPtScheduleUpdate(QoTSensor* sensor, double time, void* data, QoErr& err);

// Free function of a schedule's point list entries (the interval with its point).
void QoSnSchedIntervalFree(void* entry, QoErr& err);
// Adds a copy of the point at time t: an entry starting at t has its point replaced;
// otherwise a new entry goes in start order, the previous entry ends at t and the new one
// at the next entry's start, or at lastStop when it is the last. Creates the list when absent.
void QoSnSchedAddPoint(QoTSnPtSchedule* data, double t, const QoTSnPtSchedPoint* point,
                       double lastStop, QoErr& err);

// Sensor method: moves every point interval by the epoch shift (a double*, seconds).
QoWord QoSnScheduleEpochUpdate(const char* path, QoWord sensor, QoWord arg, QoErr& err);
// Access-table method: a new interval list of the point intervals (a start not after the
// previous stop moved 0.001 s after it); empty, never available, without points.
QoWord QoSnScheduleAvailableTimes(const char* path, QoWord sensor, QoWord arg, QoErr& err);

void QoSnRegisterSchedule(QoErr& err);
