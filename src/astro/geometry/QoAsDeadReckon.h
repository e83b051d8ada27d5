// Dead-reckoning segments: one state report of a dead-reckoned track (position, velocity,
// acceleration, orientation and angular velocity with the algorithm code of the
// distributed-simulation standard) and the rotation terms prepared from it.
#pragma once
#include "core/QoTypes.h"

struct QoTDeadReckonSeg {
  double time;        // of the report; the key of a segment list
  double position[3];
  double velocity[3];
  double acceleration[3];
  double angVelocity[3];  // rad/s, body axes
  double orientation[3];  // Euler angles psi, theta, phi (sequence 321)
  int32_t algorithm;
  int32_t endFlag;        // nonzero: the segment ends the track (not active)
  int32_t prepared;       // set by QoAsDeadReckonInit
  double rate;            // |angular velocity| for the rotating codes, else 0
  double rateSquared;
  double cosine, sine;    // of rate x step, for the step last set
  double outer[9];        // w w^T
  double skew[9];         // rows (0, -wz, wy), (wz, 0, -wx), (-wy, wx, 0)
  double orientMtx[9];    // world-to-body rotation of the Euler angles
};

// Prepares the rotation terms once the report fields are set.
void QoAsDeadReckonInit(QoTDeadReckonSeg* seg, QoErr& err);
// List functions of segment lists: by time; release.
int QoAsDeadReckonSegCompare(const void* a, const void* b);
void QoAsDeadReckonSegFree(void* seg, QoErr& err);
