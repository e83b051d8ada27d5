// Surface areas on a central body's ellipsoid of revolution.
#pragma once
#include "core/QoTypes.h"

struct QoTAsCentBody;

// Area in square metres of the latitude-longitude rectangle [minLat, maxLat] x [minLon,
// maxLon] (planetodetic radians) on the body's ellipsoid (equatorial radius and
// flattening). The flag is not read. A null body answers 0.
double QoAsCbRectArea(const QoTAsCentBody* body, double minLat, double maxLat, double minLon,
                      double maxLon, int32_t flag);
// The same on an ellipsoid given by its equatorial radius and flattening.
double QoAsEllipsoidRectArea(double a, double f, double minLat, double maxLat, double minLon,
                             double maxLon);
