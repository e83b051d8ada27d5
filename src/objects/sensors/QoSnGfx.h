// Sensor graphics: the segments of the sensor's graphics record, the graphics table of the
// class, the animation cycle with its persistence of footprints, blinking on the event loop,
// and the projection altitudes of a sensor on a place that does not move.
#pragma once
#include "core/QoUtObject.h"
#include "objects/sensors/QoSn.h"

// One footprint of the animation still on the map (the persistence list): its segment is a
// child of the animation segment and is deleted with the entry.
struct QoTSnPersist {
  double time;
  int32_t seg;
  int16_t visible;
};
void QoSnPersistFree(void* entry, QoErr& err);
// The graphics record's persistence list, made (sorted by time) when missing.
QoTList* QoSnPersistence(QoTSnGfx* gfx);

// Rebuilds the projection-altitude list (distances from the central body's centre, largest
// first) from the number of projection altitudes and the minimum and maximum display
// altitudes, above the body's surface radius below the parent. A sensor on a moving parent
// keeps its list. Handler form (path, sensor record, -, &err); 7000 for a null record.
QoWord QoSnProjectionAltitudes(const char* path, QoWord sensor, QoWord arg, QoErr& err);

// The class method AnimCycle (argument: the scenario's cycle record).
QoWord QoSnAnimCycle(const char* path, QoWord sensor, QoWord arg, QoErr& err);
// Frees what InitGfx made (segments, lists, a running blink); the record's display words and
// display intervals stay with the sensor. Safe on a sensor whose graphics were never made.
void QoSnGfxRelease(QoTSensor* sensor);

// The 30 entries of the class's graphics table.
const QoTMethod* QoSnGfxMethods(int32_t* count);
