// Passes of an orbit path and the path's display intervals: the pass definition's defaults,
// the pass list and display intervals made from the ephemeris, their epoch shift, the pass
// number at a time and the class handlers that expose them.
#pragma once
#include "core/QoTypes.h"
#include "objects/vehicles/QoVehicle.h"

// For an orbit path: makes the pass definition when missing and sets its values at
// creation (lists kept). Other paths are left alone.
void QoVePassDefnInit(QoTVePath* path, QoErr& err);
// Recomputes the pass list and the display intervals of an orbit path with points; 4000
// (posted) for a null path, 1008 for a first state that is not elliptic.
void QoVePathCalcPasses(QoTVePath* path, QoErr& err);
// Moves the pass times by the offset and rebuilds the display intervals.
void QoVePassEpochShift(QoTVePath* path, double offset, QoErr& err);
// Rebuilds the display intervals from the pass list (computing the passes first when the
// path has no pass definition).
void QoVePassDisplayUpdate(QoTVePath* path, QoErr& err);
// The pass number at a time; 4003 and -1 without passes, 4012 when found by extrapolation.
int32_t QoVeDeterminePassNumber(QoTVePath* path, double time, QoErr& err);
// The pass number with its fraction of the mean anomaly; 0.0 when the pass is not placed.
double QoVePassDecimal(QoTVePath* path, double time, QoErr& err);

// ---- class handlers (object path, vehicle record, argument, &err)
// DisplayPeriod: the path's display-interval list; 4000 for a null record, 4008 (not
// posted) for a path without points.
QoWord QoVeDisplayPeriod(const char* path, QoWord data, QoWord arg, QoErr& err);
// DeterminePassNumber (argument: pointer to the time): the pass number as the answer.
QoWord QoVeDeterminePassNumberMsg(const char* path, QoWord data, QoWord arg, QoErr& err);
// PassDecimal (argument: pointer to the time): pointer to a static double.
QoWord QoVePassDecimalMsg(const char* path, QoWord data, QoWord arg, QoErr& err);
