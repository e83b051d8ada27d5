// The Sensor class: its record's life cycle, the services other objects ask of a sensor and
// the class's method table.
#pragma once
#include "core/QoUtObject.h"
#include "objects/sensors/QoSn.h"

const QoTMethod* QoSnMethods(int32_t* count);
// Registers the pattern types and pointing methods of the build in their registration order.
void QoSnRegisterFamily(QoErr& err);
// Frees the registries (application teardown).
void QoSnFreeFamily(QoErr& err);

// Runs the bound pointing's update at the time; nonzero when it has a pointing then.
int32_t QoSnUpdateAtTime(QoTSensor* sensor, const double* time, QoErr& err);
// Gives the sensor the first registered pattern type with its defaults.
void QoSnSetDefaultPattern(const char* path, QoTSensor* sensor, QoErr& err);
// Points the sensor at azimuth ae[0] and elevation ae[1] (rad), keeping an Euler sequence
// that has both angles (323 otherwise); a Fixed pointing takes the new orientation too.
// What the "SetAzEl" message does, for records outside the object tree as well.
void QoSnSetAzEl(QoTSensor* sensor, const double* ae, QoErr& err);
// Composes "<name><word>" and sends it to the sensor, when name is set; the answer or 0.
QoWord QoSnSendNamed(const char* path, const char* name, const char* word, QoWord arg, QoErr& err);
