// Planar polygons built from boundary points given as a direction and an angle
// from a region's centre, point containment, and a raster painter for
// scattered values by inverse-distance weighting.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"

// Boundary point record: the build reads r (the angle from the centre) and the
// unit direction (cx, cy), and places the point at (r cx, r cy).
struct QoTUtBoundaryPoint {
  double r;
  double spare[3];
  double cx, cy;
};

struct QoTUtPointList {
  int32_t count;
  QoTUtBoundaryPoint* points;
};

// One vertex of the ring, carrying the edge that starts at it.
struct QoTUtPolyVertex {
  double u, v;
  double nu, nv;
  QoTUtPolyVertex* next;
  QoTUtPolyVertex* prev;
};

struct QoTUtPolygon {
  int32_t count;  // vertices in the ring
  QoTUtPolyVertex* first;
  double vmin, vmax;
  double umin, umax;
};

// Neighbour grid of the scattered-value painter.
struct QoTUtIdwCell {
  double x, y;
  const double** samples;  // k pointers to {x, y, value}
};

struct QoTUtIdwGrid {
  double ymin, xmin, yrange, xrange;
  int32_t k, n;
  double nx, ny;
  QoTUtIdwCell* cells;
};

constexpr int32_t QO_RASTER_KIND_VALUES = 24;

// A painted raster; the caller releases data and then the record with QoMMemFree.
struct QoTUtRaster {
  double umin, umax, vmin, vmax;
  int32_t rows, columns;
  int32_t kind;
  uint8_t* data;
};

// Builds (or rebuilds, reusing the ring's vertices) the polygon from the list.
// Error 3 null list, 4 null polygon, 13 out of memory (the ring then holds the
// vertices made so far).
void QoUtPolygonBuild(const QoTUtPointList* list, QoTUtPolygon* polygon, QoErr& err);
int32_t QoUtPolygonContains(const QoTUtPolygon* polygon, const double* point);
void QoUtPolygonFreeRing(QoTUtPolygon* polygon, QoErr& err);
void QoUtPolygonFree(QoTUtPolygon* polygon, QoErr& err);
void QoUtPolygonPointsFree(QoTUtPointList* list, QoErr& err);
// {polar angle, azimuth in [0, 2 pi)} of a unit vector.
void QoUtVecToPolar(const double* v, double* polar, QoErr& err);

// Paints samples[n] ({x, y, value}, normalised in place) over the polygon
// within window {umin, umax, vmin, vmax}; pixel size in metres. Null with
// error 3 (bad arguments), 20 (empty window or no samples) or 13 (out of memory).
QoTUtRaster* QoUtPolygonRaster(const QoTUtPolygon* polygon, const double* window, double pixelSize,
                               int32_t n, double* samples, QoErr& err);
// Inverse-distance-weighted value at the point (x, y) of the plane.
double QoUtIdwValueAt(const QoTUtIdwGrid* grid, double y, double x);
