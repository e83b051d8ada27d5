// Azimuth-elevation masks: the record shared by terrain-built masks and mask files, the
// terrain walk that builds one around a site, and the ring where the mask's lines of sight
// reach an altitude.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsGeomErrors.h"

struct QoTAzElMaskPoint {
  double azimuth;      // rad from north, clockwise
  double elevation;    // rad: the highest obstruction of this azimuth
  double* ranges;      // m, one per profile entry; owned
  double* elevations;  // rad, one per profile entry; owned
  int32_t count;       // profile entries; 0 for a simple mask
};

struct QoTAzElMask {
  QoTAzElMaskPoint* points;  // increasing azimuth; owned
  double maxRange;           // m
  int32_t count;             // points, the closing one included
  double siteLat, siteLon, siteAlt;
  double sitePos[3];  // body-fixed, m
};
using QoTAsDtedMask = QoTAzElMask;

// The mask of the terrain around site {lat, lon, alt}; with useTerrainAlt the site's
// altitude (in the caller's record too) becomes the terrain height. Null with 55 when no
// terrain covers the site, when its tile has no post spacing, or beyond 88 degrees of
// latitude or 178 of longitude; 3 (posted) for null arguments, 13 (posted) out of memory.
QoTAsDtedMask* QoAsDtedComputeMask(QoTAsCentBody* cb, double* site, double sensorHeight,
                                   int32_t useTerrainAlt, int32_t coarse, QoErr& err);
// Frees both profiles of every point, the points and the record; null is ignored.
void QoAsDtedFreeMask(QoTAsDtedMask* mask, QoErr& err);

// Body-fixed points (a new array of count triples, QoMMemFree) where the line of sight along
// each mask point reaches altitude h.
double* QoAsMaskAltPoints(QoTAsCentBody* cb, const double* site, const QoTAzElMaskPoint* points,
                          int32_t count, double h, QoErr& err);
int32_t QoAsIsFullCircle(double lower, double upper);
