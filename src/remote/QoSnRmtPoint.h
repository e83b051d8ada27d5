// The sensor's POINT command, the pointing handlers of the Sensor class it reaches, and
// SENSORQUERY, which reads the pointing back as a line of text.
#pragma once
#include <string>
#include <vector>

#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "objects/sensors/QoSn.h"
#include "objects/sensors/QoSnPointing.h"

// POINT <method> <parameters>, with the words RELATIVE, TARGETTRACK and TARGETFIX; sets the
// command's status. The command record is given back as it came.
void QoSnRmtPoint(const char* path, QoWord sensor, QoTRmtMsg* msg, QoErr& err);
// SENSORQUERY [POINTING]; sets status and reply.
void QoSnRmtQuery(const char* path, QoWord sensor, QoTRmtMsg* msg);

// Pointing handlers (sensor path, sensor record, QoTSnIpcArg* holding the new binding, err):
// err 0 when the parameters were taken into the new binding's data, else non-zero with the
// message set.
QoWord QoSnRmtPointFixed(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnRmtPointTargeted(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnRmtPointSchedule(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnRmtPointExternal(const char* path, QoWord sensor, QoWord arg, QoErr& err);
// SENSORQUERY's line for the sensor's pointing; false for a sensor without one.
bool QoSnRmtQueryMethod(const char* path, const QoTSensor* sensor, std::string& out);

// The Fixed orientation of the words from `at` on (the form word, then its values; angles in
// degrees), the sensor's mounting included; false when the form is unknown or a value wrong.
bool QoSnRmtFixedFromWords(const QoTSensor* sensor, const std::vector<std::string>& words,
                           size_t at, QoTSnPtFixed& out);
// SENSORQUERY's label and values of a Fixed orientation; tail goes behind the values.
void QoSnRmtFixedText(const QoTSensor* sensor, const QoTSnPtFixed& fixed, const char* tail,
                      std::string& label, std::string& values);
// Azimuth and elevation (radians) of an orientation with the mounting taken out.
void QoSnRmtAzElOf(const QoTSensor* sensor, const QoTAsQuat& q, double& az, double& el);

// The display altitudes (metres) and pattern count of a sensor on a place; the projection
// altitudes are made again from them.
void QoSnRmtSetAltitudes(const char* path, QoTSensor* sensor, double minAlt, double maxAlt,
                         int32_t count);
// Reads "minimum maximum count" for the display altitudes: 0 < minimum <= maximum (in the
// connection's distance unit, given back in metres), a whole count from 0 to 1000.
bool QoSnRmtReadAltitudes(const std::string* words, const QoTRmtMsg* msg, double& minAlt,
                          double& maxAlt, int32_t& count);
