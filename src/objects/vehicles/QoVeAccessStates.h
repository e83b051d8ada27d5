// What a vehicle answers the access search: its state tables and whether it may take part.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"

// DynStateData: tables lending the path's own arrays; null without ephemeris points. With
// the attitude flag, also owned attitude samples (fixed-to-body quaternions and rates) over
// the request's intervals.
QoWord QoVeDynStateData(const char* path, QoWord data, QoWord arg, QoErr& err);
// The rotation from the central body's fixed axes to the body axes at a time (the attitude
// times the body's fixed-to-inertial rotation); false when the state lookup fails (its
// code in err, a soft 1021 or 1022 counting as success).
struct QoTAsQuat;
bool QoVeFixedToBodyQuat(QoTVehicle* veh, double time, QoTAsQuat* out, QoErr& err);
// InvalidAccessObject: 1 for a long-term-prediction path, else 0.
QoWord QoVeInvalidAccessObject(const char* path, QoWord data, QoWord arg, QoErr& err);
// The handlers (with AvailableTimes) as one table for the vehicle classes.
const QoTMethod* QoVeAccessStateMethods(int32_t* count);
