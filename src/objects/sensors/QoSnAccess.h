// The sensor in access: its field-of-view test, the set-up records of its constraints, their
// evaluators and the angular step of its attitude sampling.
#pragma once
#include <vector>

#include "core/QoUtObject.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvState.h"
#include "objects/places/QoAt.h"
#include "objects/sensors/QoSn.h"

struct QoTSnFovData {
  int32_t handedness;
  const QoTSnPattern* pattern;  // borrowed
};

// What AtFieldOfView prepares once per access: the area target's part first, then the
// sensor's; the small circle about the area is found on first use.
struct QoTSnAtFovData {
  QoTAtSnAccessInit area;
  QoTList* outlines;  // the sensor's pattern outlines, borrowed
  QoTSnFovData fov;
  double halfAngle, cosHalfAngle;
  int32_t circleSet;
  double centroidDist, circleRadius, circleCentre[3];
  double sinMinElevation;
};

struct QoTSnGsdData {
  double cbfToLocal[9];  // of the other object
  double focal, iqConstant, iqGsdCoef;
};

struct QoTAzElMask;
struct QoTSnAemData {
  int32_t boresightAxis;    // 0 X, 1 Y, 2 Z
  const QoTAzElMask* mask;  // borrowed, null without a mask
  QoTSensor* sensor;
  int32_t handedness;
};

// Elevation of a mask at an azimuth (both rad), wrapping between the last and the first
// point; range selects a full mask's range tables when it lies within them.
double QoSnMaskElevation(const QoTAzElMask* mask, double azimuth, double range);

// Fixed frame to sensor axes from a state cache's attitude.
void QoSnBodyRotation(const QoTIvStateCache* cache, double* b, double time);
// The pattern's margin (positive inside) of the fixed-frame direction e of length len.
double QoSnFovOfDirection(const QoTSnFovData* fov, const double* b, const double* e, double len);

void* QoSnFovPrepare(QoWord ownData, QoWord otherData, QoErr& err);
void* QoSnGsdPrepare(QoWord ownData, QoWord otherData, QoErr& err);
void* QoSnAzElMaskPrepare(QoWord ownData, QoWord otherData, QoErr& err);
void* QoSnAtFovPrepare(QoWord ownData, QoWord otherData, QoErr& err);
void QoSnPreparedFree(void* prepared, QoErr& err);
void QoSnAtFovCleanup(void* prepared, QoErr& err);
// 1 when any part of the area target lies inside the pattern, else 0.
double QoSnAtFovValue(double time, QoTIvEvalArgs* args);
// The field-of-view margin of the body's limb point nearest the boresight.
double QoSnHorizonValue(double time, QoTIvEvalArgs* args);
// The image-quality number of the GSD; -1 when the GSD is not positive.
double QoSnImageQualityValue(double time, QoTIvEvalArgs* args);
double QoSnAzElMaskValue(double time, QoTIvEvalArgs* args);
// The Sun's and the Moon's angle from the boresight minus the limit.
double QoSnSunExclusionValue(double time, QoTIvEvalArgs* args);
double QoSnLunarExclusionValue(double time, QoTIvEvalArgs* args);
double QoSnFovValue(double time, QoTIvEvalArgs* args);
double QoSnGsdValue(double time, QoTIvEvalArgs* args);

// Sensor access-table handlers.
QoWord QoSnFovAccessInit(const char* path, QoWord sensor, QoWord arg, QoErr& err);
// Fills the sensor's part of a QoTSnAtFovData.
QoWord QoSnToAtAccessInit(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnAemAccessInit(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnAvailableTimes(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnDynStateData(const char* path, QoWord sensor, QoWord arg, QoErr& err);
// Relative azimuth-elevation-range in the sensor's body axes over access windows (a
// QoTIvAERRequest): a new time-sorted list of QoTAsRelAER records, or null.
QoWord QoSnCalcAccessBFAERData(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnFixedDynStateData(const char* path, QoWord sensor, QoWord arg, QoErr& err);
const QoTMethod* QoSnAccessMethods(int32_t* count);

// The angular step of the attitude sampling: the request's own when set, else from the
// pattern's half angle and type.
double QoSnAngularStep(const QoTSensor* sensor, double requested);

// The parent's attitude and rate at t from its state table (interpolated between samples),
// and the replacement of a table's attitude arrays by new owned copies of t, q and w.
QoTAsQuat QoSnParentAttitude(const QoTIvDynStateData* d, double t);
void QoSnParentRate(const QoTIvDynStateData* d, double t, double* w);
void QoSnReplaceAttitude(QoTIvDynStateData* d, std::vector<double>& t, std::vector<double>& q,
                         std::vector<double>& w, QoErr& err);
