// The Rocket and SimpleAscent propagator rows of launch paths: a ballistic arc from a
// launch point to an impact point, and a powered ascent from a launch point to a burnout
// point. A path's records are flown one after the other and joined into one ephemeris.
#pragma once
#include <cstdio>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVehicle.h"

struct QoTVeRocket {
  std::string launchTime, impactTime;  // UTCG
  std::string third;                   // not in the file; copied with the record
  double granularity = 60.0;
  double launchLat = 0, launchLon = 0, launchAlt = 0;  // degrees, metres
  double impactLat = 0, impactLon = 0, impactAlt = 0;
  double eciLaunchPos[3] = {0, 0, 0};
  double eciLaunchVel[3] = {0, 0, 0};
  double launchAzimuth = 0, launchElevation = 0;  // degrees
  double spare = 0;
  double launchApogeeAlt = 0;
  double launchDuration = 0;
  double launchVelocity = 0;
  int32_t launchType = 0;
  int32_t launchControl = 0;
};

struct QoTVeAscent {
  std::string launchTime, burnoutTime;  // UTCG
  std::string third;
  double granularity = 60.0;
  double launchLat = 0, launchLon = 0, launchAlt = 0;  // degrees, metres
  double burnoutLat = 0, burnoutLon = 0, burnoutAlt = 0;
  double burnoutVelocity = 0;
};

QoErr QoVeRocketLoad(FILE* stream, void** record, QoErr& err);
QoErr QoVeRocketSave(FILE* stream, const void* record, QoErr& err);
void QoVeRocketPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);
// By the instant of the launch times; 0 when either is null.
int QoVeRocketCompare(const void* a, const void* b);
void QoVeRocketCopy(const void* record, void** copy, QoErr& err);
void QoVeFreeRocketData(void* record, QoErr& err);

QoErr QoVeAscentLoad(FILE* stream, void** record, QoErr& err);
QoErr QoVeAscentSave(FILE* stream, const void* record, QoErr& err);
void QoVeAscentPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);
int QoVeAscentCompare(const void* a, const void* b);
void QoVeAscentCopy(const void* record, void** copy, QoErr& err);
void QoVeFreeSimpleAscentData(void* record, QoErr& err);

// Ends each record of a path's list one granularity before the next record's launch; a
// record launched not later than the one before leaves that one as it is. kind is the
// path's row kind name: "Rocket" or "SimpleAscent".
void QoVeLaunchChain(QoTList* records, const char* rowName, QoErr& err);
// Attaches the Rocket and SimpleAscent rows' functions.
void QoVeRegisterLaunchRows(QoErr& err);
