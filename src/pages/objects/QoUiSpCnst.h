// The constraint pages of their own classes: the Special page of facilities and targets
// (geostationary belt exclusion), and the Targeting and Resolution pages of sensors.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/objects/QoUiCnstr.h"

struct QoTUiFaSpCnst {
  QoTUiCheck geoExclusion;
  QoTUiStatic angleLabel;
  QoTUiEdit angle;  // "GeoSync Belt Exclusion Angle"
};

struct QoTUiSnSpCnst {
  QoTUiCnstrRow rows[3];  // CrossRange, InTrackRange, SquintAngle
};

// GSD and ImageQuality are loaded; the QualEq rows are neither loaded nor shown, and only
// loaded rows are written back, so that the page leaves those two constraints alone.
struct QoTUiRslCnst {
  QoTUiCnstrRow rows[4];   // GSD, ImageQuality, QualEq1, QualEq2
  QoTUiStatic statics[3];  // after the last three rows
  QoTUiMsgLines message;
};

// Page tables of the tab "Constraints": Special (Facility, Target), Targeting and Resolution
// (Sensor).
const QoTMethod* QoUiFaSpCnstMethods(int32_t* count);
const QoTMethod* QoUiSnSpCnstMethods(int32_t* count);
const QoTMethod* QoUiRslCnstMethods(int32_t* count);

int32_t QoUiFaSpCnstEnable(void* block);
