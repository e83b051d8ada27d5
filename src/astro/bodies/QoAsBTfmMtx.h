// B1950-based precession, nutation and Earth-fixed rotations, built like the J2000 ones on
// the 1950-based angles. Times are epoch seconds, converted to UTC Julian dates; no
// UT1-UTC and no polar motion enter.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"

void QoAsPrecessionB50Mtx(double t, double* m, QoErr& err);
void QoAsMeanOfDateToB1950Mtx(double t, double* m, QoErr& err);
void QoAsNutationB50Mtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                        double* trueObl, QoErr& err);
void QoAsTrueToMeanOfDateB50Mtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                                double* trueObl, QoErr& err);
void QoAsB1950ToTrueOfDateMtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                              double* trueObl, QoErr& err);
void QoAsTrueOfDateToB1950Mtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                              double* trueObl, QoErr& err);
void QoAsTrueOfDateToMeTeB50Mtx(double t, int32_t terms, double* m, double* dpsi, double* trueObl,
                                QoErr& err);
void QoAsMeTeToTrueOfDateB50Mtx(double t, int32_t terms, double* m, double* dpsi, double* trueObl,
                                QoErr& err);
void QoAsB1950ToFixedMtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                         double* trueObl, QoErr& err);
void QoAsFixedToB1950Mtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                         double* trueObl, QoErr& err);
void QoAsTrueOfEpochB50ToFixedMtx(double t, double epoch, int32_t terms, double* m, double* dpsi,
                                  double* trueObl, QoErr& err);
void QoAsFixedToTrueOfEpochB50Mtx(double t, double epoch, int32_t terms, double* m, double* dpsi,
                                  double* trueObl, QoErr& err);
void QoAsMeanOfEpochB50ToFixedMtx(double t, double epoch, int32_t terms, double* m, double* dpsi,
                                  double* trueObl, QoErr& err);

// Times of the last nutation evaluation of QoAsB1950ToFixedMtx (tests).
double QoAsB1950ToFixedNutTimeForTest();
void QoAsBTfmMtxResetForTest();
