// Map rendering: the renderer entries of map markers, map texts, map lines, map line groups
// and map polygons (projected when painted, on the flat maps and the globe views), the
// latitude/longitude grid, and the point-in-polygon and map-edge helpers.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"
#include "graphics/QoGxMapWin.h"

// Installs the renderer entries of the map elements (types 11, 12, 13, 14, 15).
void QoGxMaRenderInstall();
// Draws projected points as polyline runs between breaks (999999.9 or more), skipping runs
// wholly outside the world window; nothing with the hidden flag.
void QoGxEmitPathPieces(const double* x, const double* y, int32_t count, int32_t flags);
// 1 inside, 0 outside; 10000 for missing arrays, 10001 for fewer than 4 points.
int32_t QoGxPointInPolygon(const double* lon, const double* lat, int32_t count, double plon,
                           double plat, QoErr& err);
// Points from `from` towards `to` in steps of `step` (> 0), ending exactly at `to`, each
// paired with the fixed value; 10000 for a step that is not positive or ends that are not
// finite. The arrays are grown to fit.
void QoGxMapEdgePath(double** first, double** second, int32_t* count, double from, double to,
                     double step, double fixed, QoErr& err);
// The grid into the segment (opened and closed here).
void QoGxMapDrawGrid(int32_t segId, double latSpacing, double lonSpacing, int32_t style,
                     double width, int32_t color, const double bounds[4],
                     const QoTGxProjection* proj, QoErr& err);
