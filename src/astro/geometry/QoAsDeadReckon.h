// Dead reckoning: a time-ordered track of state reports (segments), each with a position,
// velocity, acceleration, orientation, angular velocity and the algorithm code of the
// distributed-simulation standard; the segment in force at a time is extrapolated to it,
// and a hand-over window blends it with the segment before so that a new report does not
// make the object jump. The attitude of such an object comes from the same segments.
#pragma once
#include "astro/bodies/QoAsQuat.h"
#include "astro/geometry/QoAsGeomErrors.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

struct QoTAsCentBody;

struct QoTDeadReckonSeg {
  double time;  // of the report; the key of a segment list
  double position[3];
  double velocity[3];      // world axes for codes 2 to 5, body axes for 6 to 9
  double acceleration[3];  // world axes for codes 4 and 5, body axes for 8 and 9
  double angVelocity[3];   // rad/s, body axes
  double orientation[3];   // Euler angles psi, theta, phi (sequence 321)
  int32_t algorithm;
  int32_t endFlag;   // nonzero: the segment ends the track (not active)
  int32_t prepared;  // set by QoAsDeadReckonInit
  double rate;       // |angular velocity| for the rotating codes, else 0
  double rateSquared;
  double cosine, sine;  // of rate x step, for the step last set
  double outer[9];      // w w^T
  double skew[9];       // rows (0, -wz, wy), (wz, 0, -wx), (-wy, wx, 0)
  double orientMtx[9];  // world-to-body rotation of the Euler angles
  int32_t codeWarned;   // on a track's first segment: its unknown code was reported
};

// Prepares the rotation terms once the report fields are set.
void QoAsDeadReckonInit(QoTDeadReckonSeg* seg, QoErr& err);
// cos and sin of rate x dt for the rotating codes (3, 4, 7, 8); others are left alone.
void QoAsDeadReckonSetStep(QoTDeadReckonSeg* seg, double dt);
// The segment's state dt after its time (the step set for the same dt). A code outside 1
// to 9 stays at its position with zero velocity.
void QoAsDeadReckonExtrap(const QoTDeadReckonSeg* seg, double dt, double* pos, double* vel);
// Whether the state of the code turns with the step (7 and 8): for the others a caller that
// wants the state alone may extrapolate without setting the step, which turns the attitude.
bool QoAsDeadReckonStepTurnsState(int32_t code);
// The rotation of the step set (DR) for a rotating segment that turns, else the identity.
void QoAsDeadReckonRotMtx(const QoTDeadReckonSeg* seg, double* m);
// The segment in force at the time; the cursor is the 1-based index found last (0: the
// last segment). 1021 before the track (the first segment is answered) or after an
// ending segment (that segment is answered). Null for an empty list.
QoTDeadReckonSeg* QoAsDeadReckonFindSeg(double time, QoTList* list, int32_t* cursor, QoErr& err);
// The state at one time; 1021 as above (the segment's own state, dt = 0).
void QoAsDeadReckonState(QoTList* list, double window, int32_t* cursor, double time, double* pos,
                         double* vel, QoErr& err);
// The states at a table of times into *positions (and *velocities when the address is
// given), allocated when they hold null (QoMMemAlloc; the caller's). 1000 for a null list
// or time table or a count of 0, 1001 without a position address; 1021 when any time lay
// before the track or after an ending segment (extrapolated all the same).
void QoAsDeadReckonStates(QoTList* list, double window, const double* times, int32_t count,
                          double** positions, double** velocities, QoErr& err);
// Blends the state of the segment at the cursor with the previous segment's, f = 1 - dt/window.
void QoAsDeadReckonBlend(double time, double dt, double window, int32_t cursor, QoTList* list,
                         double* pos, double* vel);
// List functions of segment lists: by time; release.
int QoAsDeadReckonSegCompare(const void* a, const void* b);
void QoAsDeadReckonSegFree(void* seg, QoErr& err);

// ---- attitude: the quaternion from the central body's inertial axes to the body axes
void QoAsDeadReckonAttitude(QoTAsCentBody* cb, QoTList* list, double window, int32_t* cursor,
                            double time, QoTAsQuat* q, QoErr& err);
// One segment's attitude dt after its time (the step set for the same dt).
void QoAsDeadReckonSegAttitude(QoTAsCentBody* cb, QoTDeadReckonSeg* seg, double dt, QoTAsQuat* q,
                               QoErr& err);
// Slerp from the previous segment's attitude to q at dt / window.
void QoAsDeadReckonAttBlend(QoTAsCentBody* cb, double time, double dt, double window,
                            int32_t cursor, QoTList* list, QoTAsQuat* q, QoErr& err);
