// The orbit wizard's last settings kept with a vehicle, and their OrbitWizard block of the
// vehicle file.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/QoTypes.h"

struct QoTVehicle;

// Design kinds.
enum : int32_t {
  QO_VE_WIZ_SUNSYNC = 0,
  QO_VE_WIZ_GEOSTAT = 1,
  QO_VE_WIZ_MOLNIYA = 2,
  QO_VE_WIZ_GROUNDTRACE = 3,
  QO_VE_WIZ_CIRCULAR = 6,
};

struct QoTVeWizSunSync {
  int32_t inclinationGiven;  // 1 Inclination, 0 Altitude
  int32_t ascNodeGiven;      // 1 LTAscenNode, 0 LTDescenNode
  double inclination, altitude, ltAscNode, ltDescNode;
};
struct QoTVeWizGeostat {
  double subSatellitePoint;
};
struct QoTVeWizMolniya {
  double apogeeLongitude, perigeeAltitude;
};
struct QoTVeWizGroundTrace {
  int32_t altitudeGiven;  // 1 ApproximateAltitude, 0 ApproximateRevs
  double inclination, numberOfRevs, lonAscNode, approxAltitude, approxRevs;
};
struct QoTVeWizCircular {
  double inclination, altitude, raan;
};

// Section handler of the block (stream just after BEGIN OrbitWizard); data is the vehicle.
QoWord QoVeOrbWizLoadSection(FILE* stream, QoWord vehicle, QoErr& err);
void QoVeOrbWizLoad(FILE* stream, QoTVehicle* veh, QoErr& err);
// Writes the block when the vehicle holds settings with design parameters.
void QoVeOrbWizSave(FILE* stream, const QoTVehicle* veh, QoErr& err);
