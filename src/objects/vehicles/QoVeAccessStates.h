// What a vehicle answers the access search: its state tables and whether it may take part.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

// DynStateData: tables lending the path's own arrays; null without ephemeris points.
// Attitude samples are not made yet: a request that asks for them is refused.
QoWord QoVeDynStateData(const char* path, QoWord data, QoWord arg, QoErr& err);
// InvalidAccessObject: 1 for a long-term-prediction path, else 0.
QoWord QoVeInvalidAccessObject(const char* path, QoWord data, QoWord arg, QoErr& err);
// AvailableTimes: a new interval list the caller owns; a dead-reckoning path answers the
// active spans of its track, a long-term one an empty list, any other path its first to last
// time, and no list (0) while it has no points.
QoWord QoVeAvailableTimes(const char* path, QoWord data, QoWord arg, QoErr& err);
// The handlers as one table for the vehicle classes.
const QoTMethod* QoVeAccessStateMethods(int32_t* count);
