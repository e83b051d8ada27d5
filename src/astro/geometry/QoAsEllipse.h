// A ring of surface points around an ellipse drawn on a central body.
#pragma once
#include "astro/bodies/QoAsCentBody.h"

// centre: body-fixed position (only its direction is used); a along the bearing and b
// across it, surface distances (m); bearing from north through east; step the angular step
// (radians). *ring null receives a new array of *count rows (QoMMemAllocNoZero, the
// caller's), else the points go into the caller's array. At a centre on the polar axis the
// east of longitude 0 is taken. 1000 for a missing body or centre or a step that is not
// positive, 1001 for a missing ring or count.
void QoAsEllipseBoundary(QoTAsCentBody* cb, const double* centre, double a, double b,
                         double bearing, double step, double** ring, int32_t* count, QoErr& err);
