// Angles of a place or an orbit relative to the Sun, and the local time offset of a
// longitude.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsGeomErrors.h"

// Beta angle of the orbit (inertial position and velocity), -pi/2 .. pi/2.
double QoAsBetaAngle(QoTAsCentBody* cb, const double* pos, const double* vel, double time,
                     QoErr& err);
// Elevation of the Sun above the local horizontal of a body-fixed point; localFrame is the
// fixed-to-north-east-down matrix of the point.
double QoAsSunElevation(QoTAsCentBody* cb, const double* pos, const double* localFrame, double time,
                        QoErr& err);
// Seconds to add to UTC for the longitude of the point: exact (240 s per degree), or whole
// hours of 15-degree zones with the zone flag.
double QoAsLocalTimeOffset(const double* pos, int32_t zone, QoErr& err);
// Seconds since local midnight.
double QoAsLocalTimeOfDay(double time, const double* pos, int32_t zone, QoErr& err);
// Local mean solar time as a fraction of a day, 0 <= value < 1; the time itself with 1000
// for a missing position.
double QoAsLocalSolarDayFraction(const double* pos, double time, QoErr& err);
