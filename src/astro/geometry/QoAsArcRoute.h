// Great-arc routes: a waypoint list, optionally rounded on circular turns, made
// into a dense time-tagged path of body-fixed positions and velocities, and the
// state at any time along it.
#pragma once
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/geometry/QoAsGeomErrors.h"

// One waypoint or generated route point.
struct QoTAsArcWaypoint {
  double lat;                   // planetodetic, rad
  double lon;                   // rad
  double alt;                   // m above the surface
  double speed;                 // m/s at this point
  double accel;                 // m/s^2 along the leg that starts here
  double time;                  // epoch seconds; +infinity for a generated point without a time yet
  int32_t vehicleWord;          // the vehicle path's own; never read or set here
  int32_t turnMode;             // 0 inside the corner, 1 after overflight, other: no turn
  double turnRadius;            // m; a turn is asked for above 0
  QoTAsArcWaypoint* turnEntry;  // first point of the turn built here, or null
  QoTAsArcWaypoint* turnCentre;  // its centre
  QoTAsArcWaypoint* turnExit;    // its last point
  int32_t index;                 // position in the caller's list; -1 for a generated point
};

// Route methods.
enum : int32_t {
  QO_AS_ROUTE_TIME_FROM_VEL_ACC = 0,  // "DetTimeFromVelAcc"
  QO_AS_ROUTE_TIME_ACC_FROM_VEL = 1,  // "DetTimeAccFromVel"
  QO_AS_ROUTE_VEL_FROM_TIME = 2,      // "DetVelFromTime"
  QO_AS_ROUTE_CUBIC_SPLINE = 3,       // "CubicSpline": times given, speed smooth across them
};

// The three output arrays (QoMMemAlloc'ed, freed by the caller with QoMMemFree)
// hold *sampleCount times, positions and velocities. The waypoints receive
// their derived speed, acceleration and time, and the turn records.
void QoAsArcBuildRoute(QoTAsCentBody* cb, QoTAsArcWaypoint* wps, int32_t count, int32_t method,
                       double** times, double** positions, double** velocities, double granularity,
                       double startTime, int32_t* sampleCount, QoErr& err);
// Index of the sample at or before the time; position and velocity at the time.
int32_t QoAsArcRouteState(QoTAsCentBody* cb, double time, const double* times,
                          const double* positions, const double* velocities, int32_t sampleCount,
                          int32_t hint, double* posOut, double* velOut, QoErr& err);
// Route points with the turn arcs (a new array the caller frees with QoMMemFree).
void QoAsArcBuildTurns(QoTAsCentBody* cb, QoTAsArcWaypoint* wps, int32_t count,
                       QoTAsArcWaypoint** route, int32_t* routeCount, QoErr& err);
// The points of one turn arc about the centre, from centre + start to centre + end.
void QoAsArcTurnPoints(QoTAsCentBody* cb, const QoTAsArcWaypoint* corner, const double* centre,
                       const double* start, const double* end, double angle,
                       QoTAsArcWaypoint** points, int32_t* count, QoErr& err);
// Times of the generated points between points of known time, by distance.
void QoAsArcFillTimes(QoTAsCentBody* cb, QoTAsArcWaypoint* route, int32_t count, QoErr& err);

// Frees the turn records hung on a waypoint and clears the references.
void QoAsArcWaypointFreeTurns(QoTAsArcWaypoint* wp, QoErr& err);
// The turn granularity in degrees: QRV_GA_TURN_GRAN_DEG when it holds a usable
// value (at least 0.001), else 2; read once.
double QoAsArcTurnGranularity();
void QoAsArcRouteResetForTest();
