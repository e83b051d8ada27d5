// The sensor's data record and the records of its pattern types and pointing methods.
#pragma once
#include <cstdio>

#include "astro/bodies/QoAsQuat.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoTypes.h"
#include "objects/common/QoDbLoadOps.h"
#include "objects/sensors/QoSnErrors.h"

struct QoTList;
struct QoTAsCentBody;
struct QoTSensor;

// What the file readers and writers of a sensor's blocks receive: the sensor first.
struct QoTSnFileCtx {
  QoTSensor* sensor;
  const char* path;  // the sensor's object path
  const char* dir;   // folder of the file being read or written
};

// ---- Pattern types
using QoTSnOutlineFn = void (*)(void* data, QoTList* outlines, QoErr& err);
using QoTSnFovFn = double (*)(const void* data, const double* v, QoErr& err);
using QoTSnHalfAngleFn = double (*)(const void* data, QoErr& err);
using QoTSnInterpFn = void (*)(QoTList* outlines, int32_t index, int32_t i, int32_t j, double f,
                               double* out, QoErr& err);
using QoTSnBlockIoFn = void (*)(FILE* stream, void* ctx, QoErr& err);
using QoTSnFreeFn = void (*)(void* data, QoErr& err);
using QoTSnNewFn = void (*)(const char* path, QoTSensor* sensor, void** data, QoErr& err);
using QoTSnCopyFn = void* (*)(const void* data, QoErr& err);
using QoTSnCompareFn = int32_t (*)(const void* a, const void* b, QoErr& err);

struct QoTSnPatternType {
  char* name;
  int32_t flag;  // 1 analytic shapes, 0 "Custom"
  QoTSnOutlineFn outline;
  QoTSnFovFn fov;
  QoTSnHalfAngleFn halfAngle;
  QoTSnInterpFn interp;
  QoTSnBlockIoFn save;
  QoTSnBlockIoFn load;
  QoTSnFreeFn freeData;
  QoTSnNewFn newData;
  QoTSnCopyFn copyData;
  QoTSnCompareFn compare;
  char* displayName;
};

struct QoTSnPattern {
  QoTSnPatternType* type;
  void* data;
};

// ---- Pointing methods
using QoTSnUpdateFn = int32_t (*)(QoTSensor* sensor, double time, void* data, QoErr& err);
using QoTSnActivateFn = void (*)(QoTSensor* sensor, void* data, QoErr& err);

struct QoTSnPointingMethod {
  char* name;
  int32_t flag;  // 1 the pointing varies with time
  QoTSnUpdateFn update;
  QoTSnActivateFn activate;
  QoTSnBlockIoFn save;
  QoTSnBlockIoFn load;
  QoTSnFreeFn freeData;
  QoTSnNewFn newData;
  QoTSnCopyFn copyData;
  QoTSnCompareFn compare;
  char* displayName;
};

struct QoTSnPointing {
  QoTSnPointingMethod* method;
  void* data;
};

// The orientation fields every pointing method writes. From `type` to `angVel` they are also
// the exchange block of SetOrientation and GetOrientation.
struct QoTSnOrientExchange {
  int32_t type;  // 0 az-el, 1 quaternion, 2 Euler, 3 yaw-pitch-roll
  double azimuth, elevation;
  QoTAsQuat quat;  // parent body axes to sensor axes, mounting included
  double matrix[9];
  int32_t sequence;
  QoTAsQuat mounting;
  double angVel[3];
};

struct QoTSnOrientation {
  QoTSnPointing* pointing;
  double boresight[3];
  double xAxis[3];
  double direction[3];
  double upVector[3];
  int32_t handedness;
  QoTSnOrientExchange o;
};

struct QoTSnDisplay {
  int32_t showStatic, showAnim, eboActive, numPatterns, parentStatic;
  double persistence, minAlt, maxAlt, spaceLength, tgtExtLength;
  int32_t showHalfAngle;
  double halfAngle;
  int32_t fovShown, projDisplay;
  QoTList* radii;  // double*, owned
  int32_t trackAtAlt;
  char* trackPath;
  QoWord trackData;
};

struct QoTSnOptics {
  double focalLength, detectorPitch, iqConstant, gsdCoef;
  double iqEq1[6];
  double iqEq2[8];
};

struct QoTSnAttributes {
  int32_t lineStyle, color;
  double lineWidth;
};

struct QoTAzElMask;

struct QoTSnMask {
  int32_t use;            // 2 once a mask file was read
  int32_t boresightAxis;  // 0 X, 1 Y, 2 Z
  double azOffset;
  char* fileName;
  QoTAzElMask* data;  // owned, freed by QoAsDtedFreeMask
};

// The display words of the sensor's graphics: made with the sensor so that its display
// intervals load and save before any drawing; the drawing code adds its own fields.
struct QoTSnGfx {
  int32_t shown;
  int32_t displayFlag;
  QoTDisplayIntvls display;  // the DisplayIntvls block; displayType is the display command
  int32_t animDisplay;
  // what InitGfx makes (0 and null before)
  int32_t staticShow;
  int32_t mainSeg, childrenSeg, animSeg, staticSeg;
  int32_t markerSeg;
  int16_t markerFlag;
  QoTList* persistence;  // QoTSnPersist by time: footprints still on the map
  QoTList* pieces;       // QoTAsProjPolyline kept for the latitude/longitude list
  int32_t mode;
  QoTList* extra;
  struct {
    int32_t saved, staticShow, displayFlag, animDisplay;
  } savedFlags;
  // blinking on the event loop
  uint32_t blinkTimer;
  int32_t blinkSteps;                  // ticks still to come
  int32_t blinkShow;                   // the show word before the blink
  struct QoTAnimCycleData* lastCycle;  // owned copy of the last cycle drawn, or null
};

struct QoTSensor {
  QoTAsCentBody* cb;
  QoTList* outlines;  // QoTSnOutline
  QoTSnOrientation orient;
  QoTSnDisplay display;
  QoTSnOptics optics;
  QoTSnAttributes attr;
  QoTSnGfx* gfx;
  QoTSnPattern* pattern;
  QoTSnMask* mask;
};
