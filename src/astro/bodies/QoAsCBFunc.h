// The default function table of central bodies and the generic, shape-independent
// slot functions that work on any body through its other slots.
#pragma once
#include "astro/bodies/QoAsCbFuncTable.h"

// The 36 entries every new table starts from.
const QoTAsCbFuncTable& QoAsCbDefaultFuncTable();

// Registers the generic names ("Def1PtCartToLLA" ... "Xform"); pairs already
// registered stay as they are.
void QoAsCbRegisterGenericFuncs(QoErr& err);
// The generic names and those of the sphere, oblate spheroid and tri-axial ellipsoid.
void QoAsCbRegisterShapeFuncs(QoErr& err);

// Stubs of the default table (print their name on standard output).
void CbInitStub(QoTAsCentBody* cb, QoErr& err);
void CbFreeStub(QoTAsCentBody* cb, QoErr& err);
void CbLoadStub(QoTAsCentBody* cb, FILE* stream, const char* folder, QoErr& err);
void CbSaveStub(QoTAsCentBody* cb, FILE* stream, QoErr& err);
void CbCopyStub(const QoTAsCentBody* src, QoTAsCentBody* copy, QoErr& err);
void CbSetStub(QoTAsCentBody* cb, QoErr& err);
int32_t Stub();

// Generic slot functions.
void Def1PtCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, double* lla,
                     double* rates, QoErr& err);
void QoAs1PtCartToLLASurface(QoTAsCentBody* cb, const double* pos, double* lla, QoErr& err);
int32_t QoAs1PtEclipse(QoTAsCentBody* cb, const double* point, const double* sourcePos,
                       double sourceRadius, const double* bodyPos, QoErr& err);
void Def1PtLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, double* pos,
                     double* vel, QoErr& err);
void Def1PtLLAToLLR(QoTAsCentBody* cb, const double* lla, const double* rates, double* llr,
                    double* llrRates, QoErr& err);
void Def1PtLLRToLLA(QoTAsCentBody* cb, const double* llr, const double* rates, double* lla,
                    double* llaRates, QoErr& err);
void QoAsCbDefAngularAccel(QoTAsCentBody* cb, double time, double* out, QoErr& err);
void QoAsCbDefAngularVel(QoTAsCentBody* cb, double time, double* out, QoErr& err);
void CartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, int32_t count,
               int32_t flags, double** lla, double** rates, QoErr& err);
void CartToLLASurface(QoTAsCentBody* cb, const double* pos, int32_t count, double** lla,
                      QoErr& err);
void QoAsCbDefEphemeris(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err);
int32_t Xform(QoTAsCentBody* cb, int32_t fromCode, double fromTime, int32_t toCode, double toTime,
              double* matrix, double* angVel, int32_t* flag, QoErr& err);
double SurfaceDistanceC(QoTAsCentBody* cb, double lat1, double lon1, double lat2, double lon2,
                        QoErr& err);
double SurfaceDistanceD(QoTAsCentBody* cb, double lat1, double lon1, double lat2, double lon2,
                        QoErr& err);
void QoAsCbDefFixedToInertial(QoTAsCentBody* cb, double time, double* matrix, QoErr& err);
void QoAsCbDefInertialToFixed(QoTAsCentBody* cb, double time, double* matrix, QoErr& err);
// An unnormalised coefficient of degree n and order m fully normalised: divided by
// sqrt((2 - d(m,0)) (2n + 1) (n - m)! / (n + m)!).
double QoAsGravCoefNormalize(double coef, int32_t n, int32_t m, QoErr& err);
double GravCoef(QoTAsCentBody* cb, int32_t kind, int32_t n, int32_t m, int32_t normalized,
                QoErr& err);
double GrazingAlt(QoTAsCentBody* cb, const double* a, const double* b, double* point, int32_t* flag,
                  QoErr& err);
double GrazingAng(QoTAsCentBody* cb, const double* a, const double* b, QoErr& err);
void LLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, int32_t count,
               int32_t flags, double** pos, double** vel, QoErr& err);
void AsCbChangeRad(QoTAsCentBody* cb, double change, QoErr& err);
int32_t QoAs1PtObstruct(QoTAsCentBody* cb, const double* a, const double* b, int32_t backgroundTest,
                        int32_t spaceBackground, QoErr& err);
void ParentRelEph(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err);
void SurfaceNormalC(QoTAsCentBody* cb, double lat, double lon, double* out, QoErr& err);
void SurfaceNormalD(QoTAsCentBody* cb, double lat, double lon, double* out, QoErr& err);

// Steps of the grazing-altitude search after the coincident case: the lower end
// when the line climbs from it at once, else the iteration towards the point of
// the line nearest the surface, ending when the slope is within tol (radians).
double QoAsGrazingAltSearch(QoTAsCentBody* cb, const double* a, const double* b, double* point,
                            int32_t* flag, double tol, QoTAsCb1PtCartToLLAFn toLLA, QoErr& err);
