// The state tables every object hands to the access search, the request for them, and the
// relative state of two objects at one time with light time.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvErrors.h"

// Bits of the request.
enum : int32_t { QO_IV_STATE_POS = 1, QO_IV_STATE_VEL = 2, QO_IV_STATE_ATT = 4 };

// The argument of DynStateData; owned by the sender.
struct QoTIvDynStateReq {
  int32_t flags;
  QoTList* intervals;  // QoTUtInterval
  QoWord observer;     // data record of the other end, or 0
  int32_t reserved;
  double attitudeStep;  // rad; 0: the object's own default
};

// An object's sampled states in one body's frame. Arrays whose ownership flag is 0 are lent
// by the answering object and never freed through the record.
struct QoTIvDynStateData {
  double* posTimes;
  double* attTimes;
  double* extraTimes;
  double* positions;   // count x 3
  double* velocities;  // count x 3, or null (zero)
  double* angVels;     // attCount x 3
  double* attitudes;   // attCount x 4, scalar last: body fixed frame to the object's axes
  QoTAsCentBody* centralBody;
  int32_t frame;  // 0 fixed, otherwise an inertial system (1 J2000)
  int32_t hasAttitude;
  int32_t order;
  int32_t posCount;
  int32_t attCount;
  int32_t extraCount;
  int32_t directionOnly;
  int32_t ownsPosTimes, ownsAttTimes, ownsPositions, ownsVelocities, ownsAngVels, ownsAttitudes,
      ownsExtraTimes;
};

// One object's state at the last evaluated time of a pair.
struct QoTIvStateCache {
  double position[3];
  double velocity[3];
  double relPosition[3];  // from this object to the other, in this object's frame
  double relVelocity[3];
  double angVel[3];
  double range;
  double lightTime;
  double attitude[4];
  int32_t frame;
  int32_t attFrame;
  int32_t directionOnly;
  QoTAsCentBody* centralBody;
  int32_t posHint;
  int32_t attHint;
  // Set by the search for an end whose mask obstructions do not apply (its exemption word).
  int32_t exempt;
};

// One object's record during a computation; the evaluators read its cache.
struct QoTIvObjState {
  QoWord data;
  double* gridTimes;
  double* gridRanges;
  double* positions;
  double* velocities;
  double* relPositions;
  double* relVelocities;
  double* angVels;
  double* attitudes;
  QoTAsCentBody* centralBody;
  int32_t frame;
  int32_t gridCount;
  int32_t attFrame;
  QoTIvStateCache cache;
  QoTIvDynStateData* stateData;
  char* path;
  int32_t capacity;      // points the arrays have room for
  int32_t attTabulated;  // attitude stored per grid point
  int32_t moving;        // positions stored per grid point
};

// The argument of every constraint evaluator.
struct QoTIvEvalArgs {
  QoTIvObjState* own;
  QoTIvObjState* other;
  QoWord ownData;
  QoWord otherData;
  void* value;  // min/max: {min, max, useMin (int32), useMax (int32)}
  void* prepared;
  uint32_t statesNeeded;
  int32_t raw;
  int32_t fromFlag;
};

// The value record of min/max constraints.
struct QoTIvMinMax {
  double min, max;
  int32_t useMin, useMax;
};

// One answer at a single instant, for callers that ask again and again (the extremum
// searches of the event times): both ends' state tables over the span searched, lent by the
// caller, and the azimuth, elevation and range written in place. A handler that answers
// this way sets answered and returns no list; one that does not answers its list as ever.
struct QoTIvAERPoint {
  const QoTIvDynStateData* own;    // the asked object's tables
  const QoTIvDynStateData* other;  // the other object's tables
  double aer[3];
  int32_t answered;
};

// The argument of the relative-geometry messages (CalcAccessAERData and its kin).
struct QoTIvAERRequest {
  const char* other;               // the other object's path
  QoTList* intervals;              // QoTUtInterval windows
  double* step;                    // sample step, s
  QoTIvAERPoint* point = nullptr;  // with one zero-length window: answer in place
};

void QoIvStateCacheClear(QoTIvStateCache* cache, QoErr& err);
// Position and velocity tables of both ends over the intervals, asked UpLocal (own skipped
// when path is null). On failure both are null, the one received freed, err the status.
bool QoIvPairStateData(const char* path, const char* other, QoTList* intervals,
                       QoTIvDynStateData** own, QoTIvDynStateData** them, QoErr& err);
// Frees the arrays whose ownership flags are set and clears their pointers; not the record.
void QoIvStateTableFree(QoTIvDynStateData* tables, QoErr& err);
// Frees the arrays and the record.
void QoIvStateDataFree(QoTIvDynStateData* tables, QoErr& err);
// Both objects' states at the time (mode 1: the first at t, the second at t + light time).
// A time more than 1 s outside either end of a table fails with the interpolator's status.
void QoIvRelativeState(double time, const QoTIvDynStateData* first, const QoTIvDynStateData* second,
                       int32_t mode, QoTIvStateCache* c1, QoTIvStateCache* c2, QoErr& err);
// The rotation from the frame of the cached states to the body axes at the time, row-major:
// the cached attitude, turned by the body's fixed/inertial rotation when the attitude and
// the positions are referred to different frames. A frame other than 0 or 1: 1054 (posted),
// and the identity.
void QoIvBodyRotation(const QoTIvStateCache* cache, double time, double out[9], QoErr& err);
// The same, iterating the light time until it changes by no more than tolerance (s).
void QoIvRelativeStateTol(double time, const QoTIvDynStateData* first,
                          const QoTIvDynStateData* second, int32_t mode, QoTIvStateCache* c1,
                          QoTIvStateCache* c2, double tolerance, QoErr& err);
// QoIvRelativeStateTol with the state of the end that stays at `time` (the first in mode 1,
// else the second) found beforehand by QoIvTableStatesAt: its position, velocity, index found
// and status. The same caches, to the bit, as QoIvRelativeStateTol leaves.
void QoIvRelativeStateFrom(double time, const QoTIvDynStateData* first,
                           const QoTIvDynStateData* second, int32_t mode, QoTIvStateCache* c1,
                           QoTIvStateCache* c2, double tolerance, const double* position,
                           const double* velocity, int32_t hint, QoErr stateErr, QoErr& err);
// A table's position and velocity (n x 3 each; a zero velocity without its table) at each of n
// increasing times, with the sample index each was found at and its status (hints and errs may
// be null), as the relative state finds them one at a time: the times that share a window of the
// table share the look-up of its nodes.
void QoIvTableStatesAt(const QoTIvDynStateData* table, const double* times, int32_t n,
                       double* positions, double* velocities, int32_t* hints, QoErr* errs);
// QoIvRelativeStateFrom (mode 1) at each of n times, each light time solved from none, the
// first end's states found beforehand (QoIvTableStatesAt: positions and velocities n x 3, hints
// and statuses, which may be null): ca[k] and cb[k] the caches of time k, each begun from those
// of the time before as one pair of caches carried from time to time would be, the first from
// ca[0] and cb[0] as given; errs (or null) each time's status. Ends of one body and frame whose
// receiving end stands still are laid out over the block, the lengths in plain loops; any other
// pair goes time by time. The same caches, to the bit.
void QoIvRelativeStatesFrom(const double* times, int32_t n, const QoTIvDynStateData* first,
                            const QoTIvDynStateData* second, QoTIvStateCache* ca,
                            QoTIvStateCache* cb, double tolerance, const double* positions,
                            const double* velocities, const int32_t* hints, const QoErr* stateErrs,
                            QoErr* errs);
