// Lines meeting spheres, triaxial ellipsoids and oblate spheroids centred at
// the origin, tangent points from a point within a plane, and spherical
// trigonometry on latitude and longitude.
#pragma once
#include "core/QoTypes.h"
#include "math/QoUtMathErrors.h"

// 1 when the line p + t d meets the surface ahead of p, else 0. Any of the
// outputs may be null. The near root is the one closer to zero (it may be
// negative when p is inside).
int32_t QoUtSphGeomLineIntersect(const double* p, const double* d, double r, double* nearPt,
                                 double* farPt, double* nearT, double* farT, QoErr& err);
int32_t QoUtTriEllpsLineIntersect(const double* p, const double* d, double a, double b, double c,
                                  double* nearPt, double* farPt, double* nearT, double* farT,
                                  QoErr& err);
int32_t QoUtOblGeomLineIntersect(const double* p, const double* d, double R, double f,
                                 double* nearPt, double* farPt, double* nearT, double* farT,
                                 QoErr& err);

// Points of the surface whose tangents pass through p, in the plane through
// the centre perpendicular to n. Error 5 (outputs untouched) when p is inside
// or the plane misses the surface.
void QoUtSphGeomTangent(const double* p, const double* n, double r, double* first, double* second,
                        QoErr& err);
void QoUtTriEllpsTangent(const double* p, const double* n, double a, double b, double c,
                         double* first, double* second, QoErr& err);
void QoUtOblGeomTangent(const double* p, const double* n, double R, double f, double* first,
                        double* second, QoErr& err);

// Inputs in degrees, result in radians.
double QoUtSphGeomCentralAngle(double lon1, double lat1, double lon2, double lat2);
double QoUtSphGeomLonDiff(double lon1, double lon2);
// Places are {latitude, longitude} in radians.
void QoUtSphGeomDestination(const double* start, double azimuth, double distance, double* latOut,
                            double* lonOut);
// For many destinations from one place: its unit vector and its north and east directions.
struct QoTUtSphOrigin {
  double u[3], north[3], east[3];
};
void QoUtSphGeomOrigin(const double* start, QoTUtSphOrigin* origin);
// The heading `azimuth` from the origin as a direction, and the destination along it at the
// distance whose cosine and sine are given: QoUtSphGeomDestination without its trigonometry.
void QoUtSphGeomHeading(const QoTUtSphOrigin& origin, double azimuth, double* dir);
void QoUtSphGeomDestinationAlong(const QoTUtSphOrigin& origin, const double* dir, double cosDist,
                                 double sinDist, double* latOut, double* lonOut);
double QoUtSphGeomAzimuth(const double* a, const double* b, QoErr& err);
double QoUtSphGeomAsinRatio(double x, double y);

// Shared by the three surfaces (QoUtSphGeom.cpp).
namespace qo_surf {
// Solves A t^2 + 2 B t + C = 0 (roots times scale / A) and writes the outputs.
int32_t FinishIntersect(const double* p, const double* d, double A, double B, double C,
                        double scale, double* nearPt, double* farPt, double* nearT, double* farT);
// Tangent points for the surface sum w_i x_i^2 = 1; false when there are none.
bool Tangent(const double* p, const double* n, const double* w, bool orderByM, double* first,
             double* second);
// Argument checks of the tangent routines, posted with the caller's file and
// line: 3 null p or n; 4 null first output (tested before the lengths when
// outputFirst); 6 |p| (|p|^2 when pSquared) below pMin or |n| below nMin.
bool TangentArgs(const double* p, const double* n, const double* first, bool outputFirst,
                 double pMin, bool pSquared, double nMin, const char* file, int line, QoErr& err);
}  // namespace qo_surf
