// The tri-axial ellipsoid shape: planetodetic latitude and longitude are the
// angles of the outward surface normal.
#pragma once
#include "astro/bodies/QoAsCbFuncTable.h"

void QoAsTriEllpsBind(QoTAsCentBody* cb, QoErr& err);
// Semi-axes A along x, B along y, C along z; the name is copied.
QoTAsCentBody* QoAsTriEllpsCreateBody(const char* name, const char* parentName, double gm, double A,
                                      double B, double C, QoErr& err);
void QoAsTriEllpsRegisterFuncs(QoErr& err);

void Tri1PtCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, double* lla,
                     double* rates, QoErr& err);
void Tri1PtCartToLLASurface(QoTAsCentBody* cb, const double* pos, double* lla, QoErr& err);
void Tri1PtLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, double* pos,
                     double* vel, QoErr& err);
void TriCartToLLASurface(QoTAsCentBody* cb, const double* pos, int32_t count, double** lla,
                         QoErr& err);
double TriLclRadC(QoTAsCentBody* cb, double lat, double lon, QoErr& err);
double TriLclRadD(QoTAsCentBody* cb, double lat, double lon, QoErr& err);
int32_t TriTangent(QoTAsCentBody* cb, const double* point, const double* normal, double* t1,
                   double* t2, QoErr& err);
int32_t TriIntersect(QoTAsCentBody* cb, const double* point, const double* dir, double* nearPt,
                     double* farPt, double* nearT, double* farT, QoErr& err);
void TriCbChangeRad(QoTAsCentBody* cb, double change, QoErr& err);
