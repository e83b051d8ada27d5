// The GreatArc propagator row: a route over the central body through a list of waypoints,
// read from and written to the vehicle file's GreatArc block, built by the great-arc route
// builder and stored as the path's ephemeris.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "astro/geometry/QoAsArcRoute.h"
#include "core/QoTypes.h"
#include "objects/vehicles/QoVehicle.h"

// A waypoint of a route path is the builder's record: its vehicle word is the short-line
// flag (1: the file line carried fewer values than the full form, written back in the
// six-value form); its turn records are the three turn points kept in the file.
using QoTVeWaypoint = QoTAsArcWaypoint;

// Route methods the file names (the builder knows the first three).
enum : int32_t { QO_VE_ARC_CUBIC_SPLINE = 3 };

struct QoTVeArc {
  int32_t numWaypoints = 0;
  double arcGranularity = 0.0;      // rad
  std::string timeOfFirstWaypoint;  // UTCG, at most 30 characters
  bool hasTimeText = false;
  std::vector<QoTVeWaypoint> waypoints;  // owns the turn records of each
  int32_t method = QO_AS_ROUTE_TIME_ACC_FROM_VEL;
};

QoErr QoVeArcLoad(FILE* stream, void** record, QoErr& err);
QoErr QoVeArcSave(FILE* stream, const void* record, QoErr& err);
// Builds the route (at least two waypoints) and installs it; fewer waypoints leave the old
// ephemeris. 4000 for a null path or data, 4002 for a path that is not a route; an error of
// the builder is returned and leaves the old ephemeris.
void QoVeArcPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);
// By the instant of the time of first waypoint; 0 when either is null, 1 when either has
// no time text.
int QoVeArcCompare(const void* a, const void* b);
void QoVeArcCopy(const void* record, void** copy, QoErr& err);
void QoVeFreeGreatArcData(void* record, QoErr& err);
// Attaches the GreatArc row's functions.
void QoVeRegisterGtArcRow(QoErr& err);
