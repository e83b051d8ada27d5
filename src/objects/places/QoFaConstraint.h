// Evaluators of the facility and target access constraints.
#pragma once
#include "objects/access/QoIvState.h"
#include "objects/places/QoFac.h"

struct QoTFaConstraintData {
  double localFrame[9];  // rows north, east, down
  QoTAzElMask* mask;     // not owned
  double position[3];    // lat, lon (rad), alt (m)
  int32_t maskExpected;  // the object has a mask source, whether or not its mask could be made
};

void* QoFaConstraintPrepare(QoWord ownData, QoWord otherData, QoErr& err);
void QoFaConstraintCleanup(void* prepared, QoErr& err);

double QoFaLineOfSight(double t, QoTIvEvalArgs* a);
double QoFaElevationAngle(double t, QoTIvEvalArgs* a);
double QoFaElevationRate(double t, QoTIvEvalArgs* a);
double QoFaAzimuthAngle(double t, QoTIvEvalArgs* a);
double QoFaAzimuthRate(double t, QoTIvEvalArgs* a);
double QoFaAltitude(double t, QoTIvEvalArgs* a);
double QoFaApparentTime(double t, QoTIvEvalArgs* a);
double QoFaSunElevationAngle(double t, QoTIvEvalArgs* a);
double QoFaLunarElevationAngle(double t, QoTIvEvalArgs* a);
double QoFaAzElMaskValue(double t, QoTIvEvalArgs* a);
double QoFaGeoExclusion(double t, QoTIvEvalArgs* a);
double QoFaGsd(double t, QoTIvEvalArgs* a);
double QoFaImageQuality(double t, QoTIvEvalArgs* a);
double QoFaLightingIntervals(const char* path, QoTList* considered, QoTIvEvalArgs* a,
                             QoTList* result);
double QoFaLocalTimeIntervals(const char* path, QoTList* considered, QoTIvEvalArgs* a,
                              QoTList* result);
// Forgets the lookups the evaluators keep between calls (tests).
void QoFaConstraintResetForTest();
