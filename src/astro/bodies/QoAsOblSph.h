// The oblate spheroid shape: exact planetodetic conversions with rates, surface
// radii, shadow, line-of-sight and grazing tests, intersections and tangents.
#pragma once
#include "astro/bodies/QoAsCbFuncTable.h"

void QoAsOblSphBind(QoTAsCentBody* cb, QoErr& err);
// The name is copied; a is the equatorial radius and f the flattening.
QoTAsCentBody* QoAsOblSphCreateBody(const char* name, const char* parentName, double gm, double a,
                                    double f, QoErr& err);
void QoAsOblSphRegisterFuncs(QoErr& err);

// The latitude search stops at 1e-10. Asking for rates without vel sets an error, yet lla is still
// written.
void Obl1PtCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, double* lla,
                     double* rates, QoErr& err);
// Gives the latitude of the surface normal where the line from the centre through pos meets the
// spheroid; the height is set to 0.
void Obl1PtCartToLLASurface(QoTAsCentBody* cb, const double* pos, double* lla, QoErr& err);
void Obl1PtLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, double* pos,
                     double* vel, QoErr& err);
void Obl1PtLLAToLLR(QoTAsCentBody* cb, const double* lla, const double* rates, double* llr,
                    double* llrRates, QoErr& err);
// The flags choose positions, rates or both. The search stops at 1e-8 here, looser than for the
// single point.
void OblCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, int32_t count,
                  int32_t flags, double** lla, double** rates, QoErr& err);
void OblCartToLLASurface(QoTAsCentBody* cb, const double* pos, int32_t count, double** lla,
                         QoErr& err);
void OblLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, int32_t count,
                  int32_t flags, double** pos, double** vel, QoErr& err);
// Here lat is planetocentric, in OblLclRadD planetodetic; both ignore lon and run from a at the
// equator to a (1 - f) at the poles.
double OblLclRadC(QoTAsCentBody* cb, double lat, double lon, QoErr& err);
double OblLclRadD(QoTAsCentBody* cb, double lat, double lon, QoErr& err);
// The body is tested as a sphere whose radius is the local one at the point's planetocentric
// latitude.
int32_t OblEclipse(QoTAsCentBody* cb, const double* point, const double* sourcePos,
                   double sourceRadius, const double* bodyPos, QoErr& err);
int32_t OblObstruct(QoTAsCentBody* cb, const double* a, const double* b, int32_t backgroundTest,
                    int32_t spaceBackground, QoErr& err);
double OblGrazingAlt(QoTAsCentBody* cb, const double* a, const double* b, double* point,
                     int32_t* flag, QoErr& err);
double OblGrazingAng(QoTAsCentBody* cb, const double* a, const double* b, QoErr& err);
// Returns the tangent routine's own code, while err carries its code 5 as QO_AS_ERR_NO_TANGENT.
int32_t OblTangent(QoTAsCentBody* cb, const double* point, const double* normal, double* t1,
                   double* t2, QoErr& err);
int32_t OblIntersect(QoTAsCentBody* cb, const double* point, const double* dir, double* nearPt,
                     double* farPt, double* nearT, double* farT, QoErr& err);
void OblCbChangeRad(QoTAsCentBody* cb, double change, QoErr& err);
