// Rotations between the Earth's inertial frames (J2000, mean and true of date or of an
// epoch, mean equinox and true equator, ecliptic) and the Earth-fixed frame: IAU 1976
// precession, IAU 1980 nutation, sidereal angle with UT1-UTC and polar motion.
//
// Matrices are nine doubles row by row taking a vector from the first-named frame into the
// second (r' = M r). Times are epoch seconds. Precession and nutation are evaluated on a
// time grid (the nutation update interval of the current Earth values) in one shared
// state; each matrix function keeps its last result for calls within 1e-7 day.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"

void QoAsEarthInertialToFixedMtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                                 double* trueObl, QoErr& err);
void QoAsEarthFixedToInertialMtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                                 double* trueObl, QoErr& err);
void QoAsMeanOfEpochToFixedMtx(double t, double epoch, int32_t terms, double* m, double* dpsi,
                               double* trueObl, QoErr& err);
void QoAsTrueOfEpochToFixedMtx(double t, double epoch, int32_t terms, double* m, double* dpsi,
                               double* trueObl, QoErr& err);
void QoAsFixedToTrueOfEpochMtx(double t, double epoch, int32_t terms, double* m, double* dpsi,
                               double* trueObl, QoErr& err);
void QoAsPrecessionMtx(double t, double* m, QoErr& err);
void QoAsMeanOfDateToJ2000Mtx(double t, double* m, QoErr& err);
void QoAsNutationMtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                     double* trueObl, QoErr& err);
void QoAsTrueToMeanOfDateMtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                             double* trueObl, QoErr& err);
void QoAsJ2000ToTrueOfDateMtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                              double* trueObl, QoErr& err);
void QoAsTrueOfDateToJ2000Mtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                              double* trueObl, QoErr& err);
void QoAsTrueOfDateToMeTeMtx(double t, int32_t terms, double* m, double* dpsi, double* trueObl,
                             QoErr& err);
void QoAsMeTeToTrueOfDateMtx(double t, int32_t terms, double* m, double* dpsi, double* trueObl,
                             QoErr& err);
void QoAsMeanSiderealToFixedMtx(double t, double ref, double* m, QoErr& err);
void QoAsFixedToMeanSiderealMtx(double t, double ref, double* m, QoErr& err);
void QoAsPolarMotionMtx(double jed, double* m, QoErr& err);
void QoAsB1950ToJ2000Mtx(double* m, QoErr& err);
void QoAsJ2000ToB1950Mtx(double* m, QoErr& err);
void QoAsMeanEclipticToEquatorMtx(double t, double* m, QoErr& err);
void QoAsMeanEquatorToEclipticMtx(double t, double* m, QoErr& err);
void QoAsTrueEclipticToEquatorMtx(double t, double* m, QoErr& err);
void QoAsTrueEquatorToEclipticMtx(double t, double* m, QoErr& err);
// 1 when the shared state was recomputed for the Julian ephemeris date, 0 when it stayed.
int32_t QoAsEarthPrecNutUpdate(double jed);

// Element formulas shared with the B1950 family: P = R3(-z) R2(theta) R3(-zeta), and the
// nutation matrix from dpsi, the mean obliquity e0 and the true obliquity e.
void QoAsPrecAnglesToMtx(double zeta, double z, double theta, double* m);
void QoAsNutAnglesToMtx(double dpsi, double e0, double e, double* m);

// The grid date of the shared state (-1e30 before the first update).
double QoAsEarthPrecNutGridDate();
// Forgets the shared state and every cached matrix.
void QoAsJTfmMtxResetForTest();
