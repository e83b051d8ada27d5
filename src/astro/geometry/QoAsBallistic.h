// Ballistic (missile) trajectories: a Keplerian arc under the central body's point-mass
// gravity from a launch point to an impact point, both fixed to the rotating body.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsGeomErrors.h"
#include "core/QoTypes.h"

// Modes of QoAsBallisticSolve (what is given).
enum : int32_t {
  QO_AS_BALLISTIC_MIN_ECC = 0,     // an upper bound for the flight time
  QO_AS_BALLISTIC_TIME = 1,        // the flight time
  QO_AS_BALLISTIC_APOGEE = 2,      // the apogee altitude
  QO_AS_BALLISTIC_SPEED = 3,       // the launch speed relative to the body
  QO_AS_BALLISTIC_MIN_ENERGY = 4,  // nothing: the minimum-energy arc
};

// launch, impact: body-fixed positions (m); t0 epoch seconds. flightTime, apogeeAlt and
// launchSpeed are read or written by mode. The inertial launch position and velocity at t0
// go to r0Out and vOut. Errors of the coordinate and Lambert routines are passed on.
void QoAsBallisticSolve(QoTAsCentBody* cb, const double* launch, const double* impact, double t0,
                        double* flightTime, double* apogeeAlt, double* launchSpeed, int32_t longWay,
                        int32_t mode, double* r0Out, double* vOut, QoErr& err);

// Samples the arc of the inertial launch state (r0, v0) at t0 up to its end (by mode: 0 the
// impact radius, 1 and 3 the surface, 2 the given end time, 4 apoapsis, other the point
// symmetric to the launch). *endTime and the body-fixed *impact are written back. Each table
// out is the address of a pointer that receives a new array (QoMMemAlloc, the caller's), or
// null. Answers 1 when the arc ends on the surface, 0 when above it.
int32_t QoAsBallisticEphem(QoTAsCentBody* cb, double t0, double* endTime, double step,
                           const double* r0, const double* v0, double* impact, int32_t mode,
                           double** positions, double** velocities, double** times, int32_t* count,
                           QoErr& err);

// The arc from a launch site on the default central body (latitude, longitude, radians),
// speed (m/s), azimuth and elevation (radians), cut at the stop time when it comes first.
int32_t QoAsBallisticFromLaunch(double t0, double stopTime, double step, double latitude,
                                double longitude, double speed, double azimuth, double elevation,
                                double** positions, double** velocities, double** times,
                                int32_t* count, QoErr& err);
