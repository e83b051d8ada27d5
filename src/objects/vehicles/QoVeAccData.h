// The Lat Bounds access activity mode: access counts only while both ends lie within their
// latitude bands, optionally only on ascending or descending legs; with its text block.
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "math/QoUtScalar.h"
#include "objects/vehicles/QoVehicle.h"

// One end's bands: direction 0 ascending, 1 descending, 2 both, 3 none; latitudes in
// radians (geodetic).
struct QoTVeLatBoundsHalf {
  int32_t direction;
  double ascMin, ascMax, descMin, descMax;
  int32_t sameBounds;  // 1: the descending bounds are the ascending ones
};
struct QoTVeLatBounds {
  QoTVeLatBoundsHalf from;
  QoTVeLatBoundsHalf to;
  int32_t toSameAsFrom;
};

QoTVeLatBounds* QoVeLatBoundsNew(QoErr& err);
void QoVeLatBoundsFree(QoTVeLatBounds* settings, QoErr& err);
// A copy; with swap the From and To halves change places.
QoTVeLatBounds* QoVeLatBoundsCopy(const QoTVeLatBounds* settings, int32_t swap, QoErr& err);
// The block between its BEGIN and END lines (the caller writes those); the reader ends at
// END LatBounds.
void QoVeLatBoundsLoad(FILE* stream, QoTVeLatBounds* settings, QoErr& err);
void QoVeLatBoundsSave(FILE* stream, const QoTVeLatBounds* settings, QoErr& err);

// The intervals in which one vehicle satisfies its half; 4000 without points. New list.
QoTList* QoVeLatBoundsHalf(QoTVehicle* veh, const QoTVeLatBoundsHalf* half, QoErr& err);
// The intervals in which access between the two is active. New list (empty with a None).
QoTList* QoVeLatBoundsCompute(QoTVehicle* from, QoTVehicle* to, const QoTVeLatBounds* settings,
                              QoErr& err);

// The spans of the samples where minimum < value < maximum, their ends refined through `fn`
// (the value at a time). Every crossing is kept, however many. New list.
QoTList* QoVeBandIntervals(const double* times, const double* values, int32_t count, double minimum,
                           double maximum, QoTUtScalarFn fn, void* fnData, QoErr& err);

// ---- relative geometry over access windows. Handlers (object path, vehicle, request, &err);
// the request is a QoTIvAERRequest {other object's path, windows, pointer to the step}.
// Each answers a new list of QoTAsRelAER records, one per window, or null with no record.
// Inertial frame, in the vehicle's local vertical axes.
QoWord QoVeCalcAccessAERData(const char* path, QoWord data, QoWord arg, QoErr& err);
// The central body's fixed frame, in the local vertical axes of the fixed state.
QoWord QoVeCalcAccessCBFAERData(const char* path, QoWord data, QoWord arg, QoErr& err);
// The vehicle's body axes: azimuths in [-pi, pi], elevations negated.
QoWord QoVeCalcAccessBFAERData(const char* path, QoWord data, QoWord arg, QoErr& err);
// Those rows of one body-axes record, rewritten in place with its extremes and means.
struct QoTAsRelAER;
void QoVeBodyFrameRows(QoTAsRelAER* record);
// The inertial records as {along-track angle, cross-track angle, range}.
QoWord QoVeCalcAccessAlgCrsRngData(const char* path, QoWord data, QoWord arg, QoErr& err);
// Range rates, inertial frame.
QoWord QoVeCalcAccessAERRate(const char* path, QoWord data, QoWord arg, QoErr& err);

// One window of targeting geometry: per sample five doubles {down-track ground range, slant
// range, ground range, cross-track ground range, squint angle}; values and times owned.
struct QoTVeTargetingRow {
  double* values;
  double* times;
  int32_t count;
};
void QoVeTargetingRowFree(void* row, QoErr& err);
// A new list of QoTVeTargetingRow, one per window (freed with the list); null without one.
QoWord QoVeCalcAccessTargetingData(const char* path, QoWord data, QoWord arg, QoErr& err);
