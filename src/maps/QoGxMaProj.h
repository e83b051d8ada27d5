// Map projections: latitude/longitude to map coordinates and back for the flat projection
// codes, the map outlines, and the cutting of latitude/longitude polylines at the back
// meridian and the poles before they go into the display list.
#pragma once
#include <cstdint>
#include <vector>

#include "core/QoTypes.h"
#include "graphics/QoGxMapWin.h"

enum : int32_t {
  QO_GX_PROJ_AZEQ = 0,
  QO_GX_PROJ_MERCATOR = 2,
  QO_GX_PROJ_MILLER = 3,
  QO_GX_PROJ_MOLLWEIDE = 4,
  QO_GX_PROJ_SINUSOIDAL = 6,
  QO_GX_PROJ_STEREO = 7,
  QO_GX_PROJ_AITOFF = 9,
};
constexpr double QO_GX_BREAK = 999999.9;

// Projects in place: longitudes (deg) become x, latitudes (deg) become y. STEREOGRAPHIC may
// shrink the count (hidden runs become one break). Globe views (5, 8) leave the points.
void QoGxProjectLatLon(double* lon, double* lat, int32_t* count, const QoTGxProjection* proj);
// Turns map coordinates back into longitudes and latitudes (deg) in place; 0, or 10003 when
// a point lies outside the map (it gets the substitute value of its projection).
QoErr QoGxUnprojectXY(double* x, double* y, int32_t count, const QoTGxProjection* proj);
// One point: 1 when it lies on the map (the projection-inverse hook of the drawing device).
int32_t QoGxMaInverse(const void* proj, double x, double y, double* lat, double* lon);
int32_t QoGxProjLonQuadrant(double centreLon, double lon);
int32_t QoGxProjPolarCut(double lat);
// The outline of a flat map (map coordinates), closed; empty for globe views and codes above 9.
void QoGxMaOutline(const QoTGxProjection* proj, std::vector<double>& x, std::vector<double>& y);
void QoGxMapsDrawOutline(const QoTGxProjection* proj);
// Great-circle densification at the spacing (deg; 1 when not positive); arcs touching a
// break are kept as they are.
void QoGxProjDensifyLatLon(std::vector<double>& lat, std::vector<double>& lon, double spacing);
// The pieces of a latitude/longitude polyline on a flat map, projected, cut at the back
// meridian (1e-5 degrees short on each side) and at pole passages; pieces are emitted
// through `emit` (x, y, count).
using QoTGxPieceFn = void (*)(const double* x, const double* y, int32_t n, void* data);
void QoGxProjSplitPolyline(const double* lat, const double* lon, int32_t count, int32_t densify,
                           int32_t densifyLimit, const QoTGxProjection* proj, QoTGxPieceFn emit, void* data);
// Into the open segment as polylines.
void QoGxAddLatLonPolyline(const double* lat, const double* lon, int32_t count, int32_t densify,
                           int32_t densifyLimit, const QoTGxProjection* proj);
// Installs the inverse for the drawing device.
void QoGxMaProjInstall();
