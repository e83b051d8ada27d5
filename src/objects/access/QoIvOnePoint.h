// Access at one instant, and one named constraint of a pair as a function of time.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvState.h"

// The argument of 1PtAccess.
struct QoTIvOnePointRequest {
  const char* otherPath;  // null: the explicit point below
  int32_t stopAtFirst;
  double time;
  double pointPos[3];
  double pointVel[3];
  int32_t pointFrame;  // 0 fixed to the body, 1 its inertial frame
  QoTAsCentBody* pointBody;
  QoTList* violated;  // texts added for every violated constraint, or null
};

// 1 when no active constraint of either end is violated at the time, else 0. Without a
// request: 0 with 2000; a time outside either end's available times: 0 with 2002.
QoWord QoIv1PtAccess(const char* path, QoWord data, QoWord arg, QoErr& err);

struct QoTIvPairConstraint {
  QoTIvDynStateData* first;   // owned
  QoTIvDynStateData* second;  // owned
  int32_t raw;                // always 1
  int32_t owner;              // 1: the first object's constraint
  QoWord firstData;
  QoWord secondData;
  void* value;  // always null
  void* prepared;
  QoTIvSampledFn evaluator;
  QoTIvCleanupFn cleanup;
};

QoTIvPairConstraint* QoIvPairConstraintCreate(const char* firstPath, const char* secondPath,
                                              const char* name, int32_t owner, QoTList* considered,
                                              QoErr& err);
// The raw value of the constraint at the time (NaN when the states cannot be had).
double QoIvPairConstraintEval(double time, void* context);
void QoIvPairConstraintFree(QoTIvPairConstraint* context, QoErr& err);
