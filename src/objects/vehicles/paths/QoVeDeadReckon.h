// The DeadReckon propagator row: fills (or extends) a dead-reckoning path's ephemeris from
// its segments on the time grid of its element set, and answers the intervals over which
// the track is active.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVehicle.h"

// Propagate of DeadReckon: the grid of the first element set (its start and stop texts, or
// the requested interval) is evaluated from the segments. States the path already holds on
// the same grid are kept and only the rest is evaluated. 4000 for a null path or data; the
// evaluation's code otherwise (1021 when a grid time lies outside the track).
void QoVeDeadReckonPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);
// The intervals over which the current dead-reckoning data is active: each opens at the
// first segment after a closed one and closes at a not-active segment, or at the last
// segment. A new QoTUtInterval list ordered by start (the caller's); null without data.
QoTList* QoVeDeadReckonAvailTimes(QoTVePath* path, QoTVehicle* vehicle, void* unused, QoErr& err);
// The state of a dead-reckoning path at a time from the segments of its current element
// set (not from the table): false when the path has no segments to evaluate. err is the
// evaluation's (1021 outside the track, the nearest segment's state answered).
bool QoVeDeadReckonStateAt(QoTVePath* path, double time, double pos[3], double vel[3], QoErr& err);
// Fills the path's table over its track, from the first segment to the last, as adding
// states does; nothing with fewer than two segments.
void QoVeDeadReckonPropagateTrack(QoTVePath* path, QoErr& err);
// Attaches the DeadReckon row's functions.
void QoVeRegisterDeadReckonRow(QoErr& err);
