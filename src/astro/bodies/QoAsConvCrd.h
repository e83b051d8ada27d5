// Coordinate conversions: rotating-frame rates, a body's fixed and inertial
// axes, its coordinate systems, the common base frame, other bodies, the
// Earth-only rotations and node angles. Array outputs are holders: null
// receives a new array (QoMMemAlloc) owned by the caller, an array is filled.
#pragma once
#include "astro/bodies/QoAsCentBody.h"

// Array flags.
enum : int32_t { QO_AS_CRD_POS = 1, QO_AS_CRD_VEL = 2, QO_AS_CRD_ACC = 4 };

// Rotating-frame rates with r, v, a, w and w' in the same axes.
void QoAsInertialToFixedRates(const double* r, const double* v, const double* a, const double* w,
                              const double* wd, double* vOut, double* aOut, QoErr& err);
void QoAsFixedToInertialRates(const double* r, const double* v, const double* a, const double* w,
                              const double* wd, double* vOut, double* aOut, QoErr& err);
void QoAsInertialToFixedRatesArray(const double* r, const double* v, const double* a,
                                   const double* w, const double* wd, int32_t count, int32_t flags,
                                   double** vOut, double** aOut, QoErr& err);
void QoAsFixedToInertialRatesArray(const double* r, const double* v, const double* a,
                                   const double* w, const double* wd, int32_t count, int32_t flags,
                                   double** vOut, double** aOut, QoErr& err);
// The default body's w and w' at time 0 for every entry.
void QoAsInertialRatesToFixedArray(const double* r, const double* v, const double* a, int32_t count,
                                   int32_t flags, double** vOut, double** aOut, QoErr& err);
void QoAsFixedRatesToInertialArray(const double* r, const double* v, const double* a, int32_t count,
                                   int32_t flags, double** vOut, double** aOut, QoErr& err);
void QoAsInertialToFixedRatesDefault(const double* r, const double* v, const double* a,
                                     double* vOut, double* aOut, QoErr& err);
void QoAsFixedToInertialRatesDefault(const double* r, const double* v, const double* a,
                                     double* vOut, double* aOut, QoErr& err);

// Fixed and inertial axes of one body (slots 20, 24, 13 and 12).
void QoAsCbFixedToInertial1Pt(QoTAsCentBody* cb, const double* pos, const double* vel, double time,
                              double* posOut, double* velOut, QoErr& err);
void QoAsCbFixedToInertialAcc(QoTAsCentBody* cb, const double* pos, const double* vel,
                              const double* acc, double time, double* posOut, double* velOut,
                              double* accOut, QoErr& err);
void QoAsCbInertialToFixed1Pt(QoTAsCentBody* cb, const double* pos, const double* vel, double time,
                              double* posOut, double* velOut, QoErr& err);
void QoAsCbInertialToFixedAcc(QoTAsCentBody* cb, const double* pos, const double* vel,
                              const double* acc, double time, double* posOut, double* velOut,
                              double* accOut, QoErr& err);
void QoAsCbFixedToInertialArray(QoTAsCentBody* cb, const double* pos, const double* vel,
                                const double* times, int32_t count, int32_t flags, double** posOut,
                                double** velOut, QoErr& err);
void QoAsCbInertialToFixedArray(QoTAsCentBody* cb, const double* pos, const double* vel,
                                const double* times, int32_t count, int32_t flags, double** posOut,
                                double** velOut, QoErr& err);

// Coordinate systems of one body (slot 17).
void QoAsCbConvCoordSys(QoTAsCentBody* cb, int32_t fromCode, double fromEpoch, const double* pos,
                        const double* vel, int32_t toCode, double toEpoch, double* posOut,
                        double* velOut, QoErr& err);
void QoAsCbConvCoordSysArray(QoTAsCentBody* cb, int32_t count, int32_t fromCode, double fromEpoch,
                             const double* fromEpochs, const double* pos, const double* vel,
                             int32_t toCode, double toEpoch, const double* toEpochs, double* posOut,
                             double* velOut, QoErr& err);

// The common base frame of the bodies, and other bodies.
void QoAsCbToBaseFrame(QoTAsCentBody* cb, const double* pos, const double* vel, double time,
                       double* posOut, double* velOut, QoErr& err);
void QoAsBaseFrameToCb(QoTAsCentBody* cb, const double* pos, const double* vel, double time,
                       double* posOut, double* velOut, QoErr& err);
void QoAsCbToBaseFrameArray(QoTAsCentBody* cb, const double* pos, const double* vel,
                            const double* times, int32_t count, int32_t flags, double** posOut,
                            double** velOut, QoErr& err);
void QoAsBaseFrameToCbArray(QoTAsCentBody* cb, const double* pos, const double* vel,
                            const double* times, int32_t count, int32_t flags, double** posOut,
                            double** velOut, QoErr& err);
void QoAsCbToCbState(QoTAsCentBody* cb1, QoTAsCentBody* cb2, double time, const double* pos,
                     const double* vel, double* posOut, double* velOut, QoErr& err);
void QoAsConvCrdCbToCb(double time, QoTAsCentBody* cb1, int32_t code1, double epoch1,
                       const double* pos, const double* vel, QoTAsCentBody* cb2, int32_t code2,
                       double epoch2, double* posOut, double* velOut, QoErr& err);
// out = a + t b
void QoAsPosAddScaledVel(const double* a, const double* b, double t, double* out, QoErr& err);

// Earth-only rotations (106 nutation terms).
void QoAsEarthFixedToInertialPos(const double* pos, double time, double* out, QoErr& err);
void QoAsEarthInertialToFixedPos(const double* pos, double time, double* out, QoErr& err);
// Both use the given nutation update interval for the call, then put the old one back.
void QoAsEarthFixedToInertialArray(const double* pos, const double* times, int32_t count,
                                   double nutInterval, double** out, QoErr& err);
void QoAsEarthInertialToFixedArray(const double* pos, const double* times, int32_t count,
                                   double nutInterval, double** out, QoErr& err);
// perTime: 0 one rotation at the epoch carried on at the inertial rate; 1 the rotation of
// each time; QO_AS_METE_UT1 the rotation of each time at UT1 (QoAsMeTeUt1ToEarthFixedMtx),
// which element-set propagations use.
constexpr int32_t QO_AS_METE_UT1 = 2;
void QoAsMeTeToFixedArray(const double* pos, double epoch, const double* times, int32_t count,
                          int32_t perTime, double** out, QoErr& err);
void QoAsFixedToMeTeArray(const double* pos, double epoch, const double* times, int32_t count,
                          int32_t perTime, double** out, QoErr& err);
void QoAsMeTeToFixedPos(const double* pos, double time, double* out, QoErr& err);
void QoAsMeanOfDayToFixedPos(const double* pos, double time, double* out, QoErr& err);
void QoAsEarthJ2000MeanToFixedPos(const double* pos, double time, double* out, QoErr& err);

// A right ascension of the ascending node in (code, epoch) to the body's Fixed
// system at t - t0, and back.
double QoAsCbConvNodeAngle(QoTAsCentBody* cb, double angle, double t, double t0, int32_t code,
                           double epoch, QoErr& err);
double QoAsCbConvNodeAngleInv(QoTAsCentBody* cb, double angle, double t, double t0, int32_t code,
                              double epoch, QoErr& err);
