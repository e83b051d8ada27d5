// Quaternions with the scalar last: attitude matrices, products, interpolation,
// axis and angle, rates between attitudes and vector alignment.
#pragma once
#include "core/QoTypes.h"

// With the scalar last, no rotation is (0, 0, 0, 1) and a half turn about z is (0, 0, 1, 0). The
// members have no default values, so a local variable of this type is indeterminate until it is
// filled.
struct QoTAsQuat {
  double q1, q2, q3;  // vector part
  double q4;          // scalar part
};

void QoAsQuatToMtx(const QoTAsQuat* q, double* m, QoErr& err);
void QoAsMtxToQuat(const double* m, QoTAsQuat* q, QoErr& err);
double QoAsQuatNorm(const QoTAsQuat* q, QoErr& err);
// Takes q through a non-const pointer because the scaled quaternion replaces the input, whereas
// QoAsQuatNorm leaves its argument alone.
double QoAsQuatNormalize(QoTAsQuat* q, QoErr& err);
// Quaternion products do not commute, so the order of a and b matters: exchanging them generally
// gives a different rotation.
void QoAsQuatMult(const QoTAsQuat* a, const QoTAsQuat* b, QoTAsQuat* out, QoErr& err);
void QoAsQuatSlerp(double t, int32_t revolutions, const QoTAsQuat* q0, const QoTAsQuat* q1,
                   QoTAsQuat* out, QoErr& err);
void QoAsQuatToAxisAngle(const QoTAsQuat* q, double* angle, double* axis, QoErr& err);
void QoAsQuatAngVel(const QoTAsQuat* q0, const QoTAsQuat* q1, double dt, double* axis, double* rate,
                    QoErr& err);
void QoAsQuatFromVecToVec(const double* a, const double* b, QoTAsQuat* q, QoErr& err);
void QoAsQuatFromVecPair(const double* a, const double* b, const double* c, const double* d,
                         QoTAsQuat* q, QoErr& err);
void QoAsQuatFromVecTriples(const double* a, const double* b, const double* c, const double* d,
                            const double* e, const double* f, QoTAsQuat* q, QoErr& err);
void QoAsQuatAtSlewRate(const QoTAsQuat* samples, const QoTAsQuat* ref, const double* times,
                        int32_t n, double refTime, double lowRate, double highRate,
                        double wantedRate, int32_t order, double* axis, double* rate, double* time,
                        QoTAsQuat* out, QoErr& err);
