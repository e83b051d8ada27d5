// The geodetic code tables of GeoTIFF input: projected and geographic coordinate systems,
// ellipsoids and projections keyed by their EPSG codes, and the lookup that chains them.
#pragma once
#include <cstdint>

struct QoTGxEpsgPcs {
  int32_t pcsCode, gcsCode, ellipsoidCode;
  double a, b;  // m; b 0 when the ellipsoid is given by its flattening
  double e2;    // eccentricity squared
  int32_t projCode;
  double latOrigin, centralMeridian;  // deg
  double scale;
  double falseEasting, falseNorthing;  // m
};

// A new record (QoMMemFree) for the projected system, or null when the code, its geographic
// system, its ellipsoid or its projection is not in the tables.
QoTGxEpsgPcs* QoGxEpsgLookupPcs(int32_t pcsCode);
