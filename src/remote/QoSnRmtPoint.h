// The sensor's POINT command, the pointing handlers of the Sensor class it reaches, and
// SENSORQUERY, which reads the pointing back as a line of text.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "objects/sensors/QoSn.h"
#include "time/QoRmtMsg.h"

// POINT <method> <parameters>, with the words RELATIVE, TARGETTRACK and TARGETFIX; sets the
// command's status. The command record is given back as it came.
void QoSnRmtPoint(const char* path, QoWord sensor, QoTRmtMsg* msg, QoErr& err);
// SENSORQUERY [POINTING]; sets status and reply.
void QoSnRmtQuery(const char* path, QoWord sensor, QoTRmtMsg* msg);

// Pointing handlers (sensor path, sensor record, QoTSnIpcArg* holding the new binding, err):
// err 0 when the parameters were taken into the new binding's data, else non-zero with the
// message set.
QoWord QoSnRmtPointFixed(const char* path, QoWord sensor, QoWord arg, QoErr& err);

// The display altitudes (metres) and pattern count of a sensor on a place; the projection
// altitudes are made again from them.
void QoSnRmtSetAltitudes(const char* path, QoTSensor* sensor, double minAlt, double maxAlt,
                         int32_t count);
// Reads "minimum maximum count" for the display altitudes: 0 < minimum <= maximum (in the
// connection's distance unit, given back in metres), a whole count from 0 to 1000.
bool QoSnRmtReadAltitudes(const std::string* words, const QoTRmtMsg* msg, double& minAlt,
                          double& maxAlt, int32_t& count);
