// Latitude/longitude paths and areas on the maps: map paths and polygons for the display
// list (projected when painted), their conversion between body-fixed points and latitudes
// and longitudes, the cutting of paths at the seam and the poles, the filling of areas that
// cross the seam or enclose a pole, texts at a latitude and longitude, and the outlines of
// the terrain sources.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"
#include "graphics/QoGxMapWin.h"

struct QoTAsCentBody;

// Element flag: the run is not drawn.
enum : int32_t { QO_GX_ELEM_HIDDEN = 1 };

// Converts a path for the display list. Body-fixed points (3 per point), when given, are
// densified along great circles at the spacing (deg; 1 when not positive) with the densify
// flag and a count not above the limit, else copied; with the surface flag each is moved to
// the surface. Latitude/longitude/altitude points (rad, rad, m; 3 per point), when given,
// give the latitude (deg), longitude (deg) and altitude (m) arrays, from the densified points
// when densified; altitudes 0 with the surface flag. Every output is a new QoMMemAlloc'ed
// array or null; *outCount the points in them. A null body takes the default one.
void QoGxMapPathConvert(QoTAsCentBody* body, const double* lla, const double* fixed, int32_t count,
                        int32_t densify, int32_t limit, int32_t surface, double spacing,
                        double** outLat, double** outLon, double** outAlt, double** outFixed,
                        int32_t* outCount);
// One map line element of the converted path into the open segment; nothing below 2 points.
void QoGxAddMapPath(QoTAsCentBody* body, const double* lla, const double* fixed, int32_t count,
                    int32_t densify, int32_t limit, int32_t surface, double spacing, int32_t style);
// A map polygon element (filled when painted) with its interior reference position (body-fixed,
// taken with the reference flag); nothing below 2 points or without points.
void QoGxAddMapPolygon(QoTAsCentBody* body, const double* lla, const double* fixed, int32_t count,
                       const double* refPos, int32_t refFlag, int32_t frame, int32_t surface,
                       int32_t densify, int32_t limit);
void QoGxAddMapPolygonAt(QoTAsCentBody* body, const double* lla, const double* fixed, int32_t count,
                         int32_t frame, int32_t surface, int32_t densify, int32_t limit);
// An outline in degrees: a map polygon in a window with a map; else polygons in world
// coordinates made now for the projection (only the outline for codes 0, 5, 7, 8).
void QoGxAddLatLonArea(const double* lat, const double* lon, int32_t count, int32_t densify,
                       int32_t limit, const QoTGxProjection* proj);
// A text at a latitude and longitude (deg): a map text in a window with a map, else a world
// text placed now when the projection shows the point.
void QoGxAddLatLonText(double lat, double lon, const char* text, const QoTGxProjection* proj);
void QoGxAddLatLonTextEx(double lat, double lon, const char* text, int32_t placement,
                         const QoTGxProjection* proj);

// Draws a path (deg) cut at the seam and over the poles, projected, in runs.
void QoGxMapPathCut(const double* lon, const double* lat, int32_t count,
                    const QoTGxProjection* proj, int32_t flags);
// Fills an area (deg; at least 4 points) on a flat map: pieces cut at the seam, closed along
// its edges and through a pole, or the rest of the map when the interior reference point
// (lat, lon in deg; null for none) lies outside the outline.
void QoGxMapAreaFill(const double* lon, const double* lat, int32_t count, const double* ref,
                     const QoTGxProjection* proj, int32_t flags);

// The regions of the body's terrain sources as boxes (colour 4) into the segment, cleared first.
void QoGxMapDrawDtedRegions(QoTAsCentBody* body, int32_t segId, const QoTGxProjection* proj,
                            QoErr& err);
