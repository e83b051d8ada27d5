// Start-up rows of the sensors: the Sensor class row (its family of pattern types and pointing
// methods and its access table come with it), its constraint types and its preferences.
#pragma once
#include <cstdio>
#include <span>

#include "app/QoPyxRegister.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

std::span<const QoTPyxClassImpl> QoPyxSensorClassRows();
// The Sensor's types of the access-constraint catalogue whose evaluators are in the build.
void QoPyxRegisterSensorConstraints(QoErr& err);
// Application method: reads the sensor block of the class preferences from the stream.
QoWord LoadSensorPrefs(const char* path, QoWord data, QoWord arg, QoErr& err);
const QoTMethod* QoPyxSensorAppMethods(int32_t* count);
