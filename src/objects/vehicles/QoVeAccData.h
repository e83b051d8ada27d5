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
QoTList* QoVeBandIntervals(const double* times, const double* values, int32_t count,
                           double minimum, double maximum, QoTUtScalarFn fn, void* fnData,
                           QoErr& err);
