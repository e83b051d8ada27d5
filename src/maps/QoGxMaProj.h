// Map projections: latitude/longitude to map coordinates and back for the ten projection
// codes, the globe views, the map outlines, and the cutting of latitude/longitude polylines at the
// back meridian and the poles before they go into the display list.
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

// Projects in place: longitudes (deg) become x, latitudes (deg) become y. STEREOGRAPHIC and
// the globe views may shrink the count (hidden runs become one break); a globe view without
// its view data hides every point.
void QoGxProjectLatLon(double* lon, double* lat, int32_t* count, const QoTGxProjection* proj);
// Turns map coordinates back into longitudes and latitudes (deg) in place; 0, or 10003 when
// a point lies outside the map (it gets the substitute value of its projection).
QoErr QoGxUnprojectXY(double* x, double* y, int32_t count, const QoTGxProjection* proj);
// One point: 1 when it lies on the map (the projection-inverse hook of the drawing device).
int32_t QoGxMaInverse(const void* proj, double x, double y, double* lat, double* lon);
int32_t QoGxProjLonQuadrant(double centreLon, double lon);
int32_t QoGxProjPolarCut(double lat);
// The outline of the map (map coordinates), closed: the map's edge, or a globe view's horizon
// (empty without its view data); empty for codes above 9.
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
                           int32_t densifyLimit, const QoTGxProjection* proj, QoTGxPieceFn emit,
                           void* data);
// Into the open segment as polylines; for a globe view one map line element, projected when
// painted.
void QoGxAddLatLonPolyline(const double* lat, const double* lon, int32_t count, int32_t densify,
                           int32_t densifyLimit, const QoTGxProjection* proj);
// Installs the inverse for the drawing device and the globe-view update of the map windows.
void QoGxMaProjInstall();

// ---- globe views (ORTHOGRAPHIC, PERSPECTIVE)
// The projection's body-fixed viewpoint from its centre latitude, longitude and altitude.
void QoGxProjSetViewpoint(QoTGxProjection* proj);
// Makes the globe-view data when missing (with a dynamic globe segment below parentSeg when
// that is positive) and brings it to the time; with rebuild (always for new data) the view
// axes, the projection and the epoch rotation are made anew from the centre. 0, or 10000
// for a flat projection, a missing body or an unusable view.
QoErr QoGxProjUpdateGlobeView(QoTGxProjection* proj, double time, int32_t rebuild,
                              int32_t parentSeg);
// 1 when the point (body-fixed, or inertial with the flag) is visible (only tested with the
// check flag) and was projected; 0 without globe-view data and for the flat projections.
int32_t QoGxProjGlobePoint(const QoTGxProjection* proj, int32_t check, const double* point,
                           int32_t inertial, double* x, double* y);
// Projects every point (3 doubles each) with the visibility test; hidden runs become one
// break, never first or last. Answers the count written to x and y (room for n).
int32_t QoGxProjGlobePoints(const QoTGxProjection* proj, const double* points, int32_t n,
                            int32_t inertial, double* x, double* y);
// Latitudes and longitudes (deg, on the surface) projected in place; answers the new count.
int32_t QoGxProjGlobeLatLon(const QoTGxProjection* proj, double* lon, double* lat, int32_t n);
// The surface point (deg) under a screen point; 0 when the line of sight misses the body.
int32_t QoGxProjGlobeInverse(const QoTGxProjection* proj, double x, double y, double* lat,
                             double* lon);
// Screen points turned in place into longitudes (x) and latitudes (y), deg, the view set up
// once for all of them; a point whose line of sight misses becomes (0, 0). Answers how many
// missed (all of them without view data).
int32_t QoGxProjGlobeInverseXY(const QoTGxProjection* proj, double* x, double* y, int32_t n);
// The horizon of the body as the view shows it: 121 screen points, closed.
void QoGxProjGlobeOutline(const QoTGxProjection* proj, std::vector<double>& x,
                          std::vector<double>& y);
// The animation's update of one map window's globe view (see QoGxMapsUpdateGlobeViews).
void QoGxMaGlobeUpdate(QoTGxMapEntry* entry, double time, QoErr& err);
