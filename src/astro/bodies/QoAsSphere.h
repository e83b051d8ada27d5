// The sphere shape: slot functions for a body of radius RefDistance, the binder
// that makes a body a sphere and the creator of spherical bodies.
#pragma once
#include "astro/bodies/QoAsCbFuncTable.h"

void QoAsSphereBind(QoTAsCentBody* cb, QoErr& err);
// The name is copied.
QoTAsCentBody* QoAsSphereCreateBody(const char* name, const char* parentName, double gm,
                                    double radius, QoErr& err);
void QoAsSphereRegisterFuncs(QoErr& err);

// Makes a body's table ready for a shape: a fresh default table, or the default
// shape slots put back into the one it has.
void QoAsCbPrepareShapeTable(QoTAsCentBody* cb, QoErr& err);
// The binder of every shape: the table prepared as above; then, for a body with a
// name, the shape code, the shape's names registered and the slots bound in the
// given order, each to the name registered for it. The error is the last binding's.
void QoAsCbBindShape(QoTAsCentBody* cb, int32_t shape, const QoTAsNamedSlot* names, size_t nNames,
                     const int32_t* order, size_t nOrder, const char* source, QoErr& err);
// Allocates a zeroed body with a copy of the name, the parent's name and record,
// Gm and identity transforms; shared by the shape creators.
QoTAsCentBody* QoAsCbNewShapeBody(const char* name, const char* parentName, double gm,
                                  const char* source, int line, QoErr& err);

void Sph1PtCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, double* lla,
                     double* rates, QoErr& err);
void Sph1PtCartToLLASurface(QoTAsCentBody* cb, const double* pos, double* lla, QoErr& err);
void Sph1PtLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, double* pos,
                     double* vel, QoErr& err);
void Sph1PtLLAToLLR(QoTAsCentBody* cb, const double* lla, const double* rates, double* llr,
                    double* llrRates, QoErr& err);
void Sph1PtLLRToLLA(QoTAsCentBody* cb, const double* llr, const double* rates, double* lla,
                    double* llaRates, QoErr& err);
void SphCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, int32_t count,
                  int32_t flags, double** lla, double** rates, QoErr& err);
void SphCartToLLASurface(QoTAsCentBody* cb, const double* pos, int32_t count, double** lla,
                         QoErr& err);
void SphLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, int32_t count,
                  int32_t flags, double** pos, double** vel, QoErr& err);
double SphRadius(QoTAsCentBody* cb, double lat, double lon, QoErr& err);
double SphSurfDist(QoTAsCentBody* cb, double lat1, double lon1, double lat2, double lon2,
                   QoErr& err);
int32_t SphIntersect(QoTAsCentBody* cb, const double* point, const double* dir, double* nearPt,
                     double* farPt, double* nearT, double* farT, QoErr& err);
int32_t SphTangent(QoTAsCentBody* cb, const double* point, const double* normal, double* t1,
                   double* t2, QoErr& err);
void SphCbChangeRad(QoTAsCentBody* cb, double change, QoErr& err);
int32_t SphEclipse(QoTAsCentBody* cb, const double* point, const double* sourcePos,
                   double sourceRadius, const double* bodyPos, QoErr& err);
double SphGrazingAng(QoTAsCentBody* cb, const double* a, const double* b, QoErr& err);
double SphGrazingAlt(QoTAsCentBody* cb, const double* a, const double* b, double* point,
                     int32_t* flag, QoErr& err);
int32_t SphObstruct(QoTAsCentBody* cb, const double* a, const double* b, int32_t backgroundTest,
                    int32_t spaceBackground, QoErr& err);

// Shared by the shapes whose shadow and line-of-sight tests follow the sphere's:
// the shadow test with a given body radius, and the line-of-sight test over the
// shape's tangent, intersection and altitude routines.
int32_t QoAsSphereShadow(const double* P, const double* S, double rs, const double* C, double R,
                         const char* source, QoErr& err);
struct QoTAsObstructShape {
  QoTAsCentBody* cb;
  double R;  // radius for the collinearity early exit
  void (*tangent)(const QoTAsObstructShape& s, const double* p, const double* n, double* t1,
                  double* t2, QoErr& err);
  int32_t (*intersect)(const QoTAsObstructShape& s, const double* p, const double* d, double* tn,
                       double* tf, QoErr& err);
  void (*cartToLLA)(QoTAsCentBody* cb, const double* pos, const double* vel, double* lla,
                    double* rates, QoErr& err);
};
int32_t QoAsShapeObstruct(const QoTAsObstructShape& shape, const double* A, const double* B,
                          int32_t bg, int32_t space, const char* source, QoErr& err);
