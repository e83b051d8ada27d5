// The body-fixed state of a launch from the surface of a body.
#pragma once
#include "astro/bodies/QoAsCentBody.h"

// Surface position at the planetodetic latitude and longitude, and the velocity
// (cos az cos el, sin az cos el, -sin el) x speed in the local north-east-down frame turned
// body-fixed. 1000 without a body, 1001 without an output.
void QoAsCbLaunchState(QoTAsCentBody* cb, double latitude, double longitude, double speed,
                       double azimuth, double elevation, double* pos, double* vel, QoErr& err);
