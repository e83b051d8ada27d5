// The vehicle attitude commands: the attitude profile, streamed attitude points and the
// azimuth offset. The vehicle handler's table calls them by command word.
#pragma once
#include <cstdint>

#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"

struct QoTVehicle;

// `vehicle` is the vehicle's data record (QoTVehicle*). Each sets the command's status.
// SETATTITUDETYPE profile value [parameters]
void QoVeRmtSetAttitudeType(const char* path, QoWord vehicle, QoTRmtMsg* msg);
// ATTITUDEOFFSET and CONSTRAINTOFSET angle
void QoVeRmtAttitudeOffset(const char* path, QoWord vehicle, QoTRmtMsg* msg);
// SETATTITUDEDATA "date" qx qy qz qs
void QoVeRmtSetAttitudeData(const char* path, QoWord vehicle, QoTRmtMsg* msg);
// SETATTITUDEYPR "date" sequence a b c: relative to the local vertical frame
void QoVeRmtSetAttitudeYpr(const char* path, QoWord vehicle, QoTRmtMsg* msg);
// SETATTITUDEECIYPR "date" sequence a b c: relative to the inertial axes
void QoVeRmtSetAttitudeEciYpr(const char* path, QoWord vehicle, QoTRmtMsg* msg);
// SETATTITUDEEULER "date" sequence a b c
void QoVeRmtSetAttitudeEuler(const char* path, QoWord vehicle, QoTRmtMsg* msg);
// ENDIPCATTITUDE and ENDZEPATTITUDE
void QoVeRmtEndAttitude(const char* path, QoWord vehicle, QoTRmtMsg* msg);
// CLEARATTITUDEDATA
void QoVeRmtClearAttitudeData(const char* path, QoWord vehicle, QoTRmtMsg* msg);
// ROTATIONSBETWEENQUATS n: whole turns between the later SETATTITUDEDATA points of every vehicle,
// from 0 to QO_VE_RMT_MAX_TURNS (each turn adds two table points to every point).
constexpr long QO_VE_RMT_MAX_TURNS = 1000;
void QoVeRmtRotationsBetweenQuats(const char* path, QoWord vehicle, QoTRmtMsg* msg);

// Appends one attitude point (epoch seconds, quaternion scalar last) to the vehicle's table,
// with 2 x turns interpolated points before it when the table holds points. A time earlier
// than the last point's, or turns outside 0 to QO_VE_RMT_MAX_TURNS, gives err -1 and adds
// nothing; a table that would pass 2^31 - 1 points gives err 20.
void QoVeRmtAddAttitudePoint(const char* path, QoTVehicle* veh, double time, const double quat[4],
                             int32_t turns, QoErr& err);

// The process-wide whole-turn count ROTATIONSBETWEENQUATS sets; tests reset it.
int32_t QoVeRmtRotationsCount();
void QoVeRmtAttResetForTest();
