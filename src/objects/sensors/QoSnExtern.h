// The "External" pointing: the sensor's orientation from an attitude file, a table of times
// and orientations relative to the parent's body axes, interpolated between rows.
#pragma once
#include <cstdio>

#include "objects/sensors/QoSnPointing.h"

struct QoTSnPtExternal {
  char* fileName;         // full path as resolved when last read
  double* times;          // epoch seconds, ascending
  QoTAsQuat* quats;       // parent body axes to sensor axes, mounting included
  double* rates;          // rad/s, three per row
  int32_t count;          // rows read
  int32_t declaredCount;  // the file's NumberOfAttitudePoints (size of the tables)
  int32_t repeat;         // 1 when the table repeats with its own span as period
  double period;          // times[count-1] - times[0]
};

// Which attitude file to read: a name joined to dir unless it holds a path of its own.
struct QoTSnAttFileName {
  const char* dir;  // or null
  const char* name;
};

void QoSnPtExternalNew(const char* path, QoTSensor* sensor, void** data, QoErr& err);
void QoSnPtExternalFree(void* data, QoErr& err);
void* QoSnPtExternalCopy(const void* data, QoErr& err);
int32_t QoSnPtExternalCompare(const void* a, const void* b, QoErr& err);
void QoSnPtExternalSave(FILE* stream, void* ctx, QoErr& err);
void QoSnPtExternalLoad(FILE* stream, void* ctx, QoErr& err);
// Reads the file named in the data again.
void QoSnPtExternalActivate(QoTSensor* sensor, void* data, QoErr& err);
int32_t QoSnPtExternalUpdate(QoTSensor* sensor, double time, void* data, QoErr& err);

// Reads the attitude file into the data of the sensor's binding (which must be "External").
// 3 without a name record, 7002 when the file cannot be read or its table is not ascending;
// a failed read leaves the previous tables in place.
void QoSnReadAttitudeFile(const char* path, QoTSensor* sensor, const QoTSnAttFileName* name,
                          QoErr& err);
// The same from an open stream into a data record: scenarioEpoch is the scenario's epoch in
// epoch seconds, the sensor (or null) gives handedness and mounting and takes the table's
// orientation type and sequence. What the sensor's read and the fuzz harness share.
void QoSnReadAttitudeStream(FILE* f, QoTSnPtExternal* data, const char* resolvedName,
                            double scenarioEpoch, QoTSensor* sensor, QoErr& err);

// Sensor method: adds the epoch shift (a double*, seconds) to every time of the table.
QoWord QoSnExternalEpochUpdate(const char* path, QoWord sensor, QoWord arg, QoErr& err);
// Access-table method: [first, last] without repeat; null (no restriction) when the table
// repeats; an empty list without a table.
QoWord QoSnExternalAvailableTimes(const char* path, QoWord sensor, QoWord arg, QoErr& err);

void QoSnRegisterExternal(QoErr& err);
