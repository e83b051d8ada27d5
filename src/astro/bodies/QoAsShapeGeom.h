// Line intersections and tangent points of the sphere, oblate spheroid and
// tri-axial ellipsoid centred at the origin, as the shape functions need them.
// Private to the astrodynamics core until the numerics library offers them.
#pragma once
#include "core/QoTypes.h"

namespace qo_as_geom {

// 1 when p + t d meets the surface at some t >= 0; outputs may be null.
int32_t SphLineIntersect(const double* p, const double* d, double r, double* nearPt,
                         double* farPt, double* nearT, double* farT, QoErr& err);
int32_t TriLineIntersect(const double* p, const double* d, double a, double b, double c,
                         double* nearPt, double* farPt, double* nearT, double* farT, QoErr& err);
int32_t OblLineIntersect(const double* p, const double* d, double R, double f, double* nearPt,
                         double* farPt, double* nearT, double* farT, QoErr& err);
// Tangent points from p in the plane through the centre normal to n; error 5
// when there are none (outputs untouched).
void SphTangent(const double* p, const double* n, double r, double* t1, double* t2, QoErr& err);
void TriTangent(const double* p, const double* n, double a, double b, double c, double* t1,
                double* t2, QoErr& err);
void OblTangent(const double* p, const double* n, double R, double f, double* t1, double* t2,
                QoErr& err);

}  // namespace qo_as_geom
