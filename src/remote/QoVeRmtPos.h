// Streaming a vehicle's path point by point (SETPOSITION and its five short forms), thinning
// the streamed ephemeris (PRUNE) and reading the state back (POSITION).
#pragma once
#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "units/QoDbUnitsBlock.h"

struct QoTVePath;
struct QoTVehicle;

// SETPOSITION <system> "<date>" six values. A point is taken only when its date converts,
// its system is known and it is not earlier than the last point; otherwise nothing changes.
void QoVeRmtSetPosition(const char* path, const QoTUnitsRec* units, QoTVehicle* veh,
                        QoTRmtMsg* msg);
// The short forms: the system word put before the argument text.
void QoVeRmtSetPositionIn(const char* path, QoWord data, QoTRmtMsg* msg, const char* system);
// Gives a path about to receive its first streamed point its external propagator.
void QoVeRmtInitExternalPath(const char* path, QoTVePath* vePath, QoErr& err);
// POSITION ["<date>"]: the eighteen numbers of the state at the time; false (4000 posted)
// when the vehicle has no state there or the date does not convert.
bool QoVeRmtPosition(const char* path, QoWord data, QoTRmtMsg* msg);
// PRUNE [step [count [ATTITUDE]]].
void QoVeRmtPrune(const char* path, QoWord data, QoTRmtMsg* msg);
