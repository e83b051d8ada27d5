// The Sun's map services: the extension "Sun" of the scenario.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/places/QoPlaceErrors.h"

struct QoTSunGfx {
  int32_t segment;
  // Set once AnimCycle has drawn; it clears the segment only when this is nonzero.
  int32_t drawn;
  int32_t umbraColor;
  int32_t umbraStyle;
  int32_t subSolarColor;
  int32_t subSolarMarker;
  int32_t penumbraColor;
  int32_t penumbraStyle;
  // Added to the body's RefDistance to place the shadow rings; the loader turns negative values
  // into 0.
  double displayAltitude;  // m
  double umbraWidth;
  double subSolarWidth;
  double penumbraWidth;
  int32_t showUmbra;
  int32_t showSubSolar;
  int32_t showPenumbra;
  int32_t darkToPenumbraFill;
  int32_t umbraToSunlightFill;
  int32_t darkToSunlightFill;
  int32_t darkToPenumbraColor;
  int32_t darkToPenumbraStyle;
  int32_t umbraToSunlightColor;
  int32_t umbraToSunlightStyle;
  int32_t darkToSunlightColor;
  int32_t darkToSunlightStyle;
};

// Lives from NEW to UNLOAD, while gfx can come and go through InitGfx and RemoveGfx.
struct QoTSunExt {
  QoTSunGfx* gfx;  // owned; null until InitGfx
};

const QoTMethod* QoSunSvcsMethods(int32_t* count);
