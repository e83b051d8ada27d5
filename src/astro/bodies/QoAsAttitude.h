// Three-angle attitudes (yaw-pitch-roll and Euler sequences) and the integration
// of the rigid-body attitude equations.
#pragma once
#include "astro/bodies/QoAsQuat.h"

// Whether the code is a sequence of three rotations the Euler angles can take: 121 to 323,
// no axis twice in a row.
bool QoAsIsEulerSequence(int32_t code);

// Yaw-pitch-roll angles are held as (yaw about z, pitch about y, roll about x)
// whatever the sequence code; Euler angles as (t1, t2, t3) in sequence order.
void QoAsMtxToEuler(const double* a, const double* b, int32_t code, double* angles, QoErr& err);
void QoAsEulerToQuat(const double* base, const double* angles, int32_t code, QoTAsQuat* q,
                     QoErr& err);
void QoAsEulerToMtx(const double* base, const double* angles, int32_t code, double* m, QoErr& err);
void QoAsMtxToEulerAny(const double* m, int32_t code, double* angles, QoErr& err);
void QoAsEulerRotMtx(const double* angles, int32_t code, double* m, QoErr& err);
void QoAsEulerRotQuat(const double* angles, int32_t code, QoTAsQuat* q, QoErr& err);

// External torque (body axes, N m) at a time for an attitude and body rate.
using QoTAsTorqueFn = void (*)(double time, const QoTAsQuat* q, const double* w, void* data,
                               double* torque);

struct QoTAsAttitudeCtx {
  double inertia[9];
  double inverse[9];
  QoTAsTorqueFn torque;
  void* torqueData;
};

// Derivative of the state (quaternion, body rate) for the integrator.
int32_t QoAsAttitudeDeriv(double t, const double* state, void* ctx, double* deriv);
// Normalises the quaternion part of a seven-component state in place.
void QoAsAttitudeNormalizeState(double* state);

// Integrates from the initial state's time over [start, stop] with the output
// step (0: every step). The time, quaternion (4 doubles each) and, when asked,
// rate (3 doubles each) arrays are new; the caller frees them with QoMMemFree.
void QoAsAttitudeIntegrate(double start, double stop, double step, double epoch,
                           const QoTAsQuat* q0, const double* w0, const double* inertia,
                           QoTAsTorqueFn torque, void* torqueData, int32_t* count, double** times,
                           QoTAsQuat** quats, double** rates, QoErr& err);
