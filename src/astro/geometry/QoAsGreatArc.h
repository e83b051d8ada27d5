// Great arcs over a central body's surface: the point at a fraction of an arc,
// samples of an arc at a bounded angular spacing, the length of an arc with a
// changing altitude, the surface radius below a point and the area of a
// latitude-longitude rectangle. Positions are body-fixed metres; lat/lon/alt
// triples planetodetic (slots 6 and 9 of the body).
#pragma once
#include "astro/bodies/QoAsCbFuncTable.h"

// The vector turned right-handedly about the unit axis by the angle.
void QoAsArcRotateVec(const double* axis, const double* vec, double angle, double* out, QoErr& err);

// With computeFlag the arc's angle and unit normal are computed into *angle
// and axis; otherwise they are read from there. lla1 and lla2 may be null.
void QoAsArcPointAtFraction(QoTAsCentBody* cb, double fraction, int32_t computeFlag,
                            const double* lla1, const double* pos1, const double* lla2,
                            const double* pos2, double* axis, double* angle, double* llaOut,
                            double* posOut, QoErr& err);

// Cartesian samples of the arc between two lat/lon/alt points, at most the
// spacing apart. *points is allocated (QoMMemAlloc, three doubles a sample)
// when it holds null; an array handed in must hold capacity samples, else
// nothing is written, *count receives the samples needed and the error is 1001.
void QoAsArcSampleLLA(QoTAsCentBody* cb, const double* lla1, const double* lla2, int32_t groundFlag,
                      double spacing, double** points, int32_t* count, int32_t capacity,
                      QoErr& err);
void QoAsArcSample(QoTAsCentBody* cb, const double* lla1, const double* lla2, double spacing,
                   double** points, int32_t* count, int32_t capacity, QoErr& err);
// Samples of the arc between two positions; a new array on every call.
void QoAsArcSampleCart(QoTAsCentBody* cb, const double* pos1, const double* pos2,
                       int32_t surfaceFlag, double spacing, double** points, int32_t* count,
                       QoErr& err);
// Length in metres along the arc, the altitude changing linearly with the angle.
double QoAsArcLength(QoTAsCentBody* cb, const double* lla1, const double* lla2, const double* pos1,
                     const double* pos2);
// The fraction of the arc's angle at which the arc between the two positions (as
// QoAsArcPointAtFraction draws it) has run the given fraction of its length: the two alike
// on a sphere; on a flattened body the speed of the drawn point along the arc changes with
// the radius below it, here taken as linear in the angle over the arc (a short one).
double QoAsArcFractionOfLength(QoTAsCentBody* cb, const double* pos1, const double* pos2,
                               double fraction);
double QoAsCbLclRadAtPos(QoTAsCentBody* cb, const double* pos, QoErr& err);
double QoAsCbSurfaceArea(QoTAsCentBody* cb, double lat1, double lat2, double lon1, double lon2,
                         QoErr& err);

// Angle between two vectors from both their dot and cross products (full
// precision near 0 and pi); 0 when either is zero.
double QoAsArcAngle(const double* a, const double* b);
