// The process-wide current Earth values: what the rotation and light-time code read, kept
// in step with the built-in Earth by the constant setters.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"

struct QoTAsEarthValues {
  double eqRadius;  // m
  double flattening;
  double gm;  // m^3/s^2
  double j2;
  double j4;
  double polarRadius;   // m
  double rotRate;       // rad/s
  double sunRadius;     // m
  double siderealDay;   // s
  int32_t constType;    // 1 user, 2 WGS72, 3 WGS84, 4 IAU64, 5 IAU76
  double nutInterval;   // days
  double speedOfLight;  // m/s
  int32_t applyPoleWander;
};

// The one record; read its fields directly, write it only through the setters.
extern QoTAsEarthValues QoAsEarth;

// Generation of what the Earth rotation is made of: the rotation rate, the nutation
// interval, the pole-wander switch, the Earth-orientation list and the source of the
// nutations. Every change moves it on, and each rotation cache keeps the generation it was
// made under, so that a repeated question after a change is answered anew.
extern uint64_t QoAsEarthOrientGen;
inline void QoAsEarthOrientChanged() { ++QoAsEarthOrientGen; }

void QoAsSetEarthPoleWander(int32_t on, QoErr& err);
void QoAsSetSpeedOfLight(double c, QoErr& err);
double QoAsGetSpeedOfLight(QoErr& err);

// Back to the start-up values.
void QoAsEarthValuesResetForTest();
