// The "Spinning" pointing: the boresight on a cone about a spin axis fixed in the parent's
// body, sweeping round it continuously or back and forth between two clock angles.
#pragma once
#include <cstdio>

#include "objects/sensors/QoSnPointing.h"

enum : int32_t {
  QO_SN_SCAN_CONTINUOUS = 0,
  QO_SN_SCAN_UNIDIRECTIONAL = 1,
  QO_SN_SCAN_BIDIRECTIONAL = 2,
};

struct QoTSnPtSpinning {
  QoTSnPtFixed axis;  // the spin frame; the spin axis is its +z
  double coneAngle;   // rad, half angle of the boresight's cone about the axis
  double spinRate;    // rad/s, signed
  double thetaZero;   // rad, spin phase (the initial offset)
  int32_t scanMode;   // QO_SN_SCAN_*
  double minClock;    // rad, sweep limits
  double maxClock;
  QoTAsQuat coneQuat;  // rotation about y by the cone angle, set on activation
  int32_t direction;   // 1 while a bidirectional sweep runs forward, 0 backward
};

void QoSnPtSpinningNew(const char* path, QoTSensor* sensor, void** data, QoErr& err);
void QoSnPtSpinningFree(void* data, QoErr& err);
void* QoSnPtSpinningCopy(const void* data, QoErr& err);
int32_t QoSnPtSpinningCompare(const void* a, const void* b, QoErr& err);
void QoSnPtSpinningSave(FILE* stream, void* ctx, QoErr& err);
void QoSnPtSpinningLoad(FILE* stream, void* ctx, QoErr& err);
void QoSnPtSpinningActivate(QoTSensor* sensor, void* data, QoErr& err);
int32_t QoSnPtSpinningUpdate(QoTSensor* sensor, double time, void* data, QoErr& err);

// The sensor's quaternion at time t; angVel (the sensor's angular velocity) is negated at
// each turn of a bidirectional sweep.
void QoSnSpinQuat(double t, QoTSnPtSpinning* data, QoTAsQuat* q, double* angVel);
// The clock angle about the spin axis at time t, without touching the sweep direction.
double QoSnSpinClockAngle(double t, const QoTSnPtSpinning* data);

// Access-table method: the parent's states with the spinning sensor's attitude, sampled
// densely enough to follow the spin and landing on every turn and restart of a sweep.
QoWord QoSnSpinningDynStateData(const char* path, QoWord sensor, QoWord arg, QoErr& err);

void QoSnRegisterSpinning(QoErr& err);
