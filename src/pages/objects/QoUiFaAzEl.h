// The az-el mask and graphics pages that facilities and targets share: where the mask comes
// from (none, terrain, a mask file), how it is drawn, and the place's colour, marker, label
// and inheritance of the display flags.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/places/QoFac.h"
#include "pages/QoUiWidgets.h"

struct QoTUiFaAzEl {
  QoTUiChoice source;     // "None" 0, "Terrain Data" 1, "Mask File" 2
  QoTUiStatic fileLabel;  // "Mask File:"
  QoTUiEdit file;         // "Az-El Mask File": the name, "None" without one
  QoTUiFile browse;       // its directory is where the name lies
  QoTUiStatic heightLabel;
  QoTUiEdit height;  // "Height Adjustment"
  QoTFacility* object = nullptr;
};

struct QoTUiGfxAzElMask {
  QoTUiStatic stepsLabel, maxLabel, minLabel;
  QoTUiEdit steps;     // "Number of steps"
  QoTUiEdit maxValue;  // "Max Value"
  QoTUiEdit minValue;  // "Min Value"
  QoTUiCheck show;
  QoTFacility* object = nullptr;
  QoTUiMsgLines message;
};

struct QoTUiAttrFac {
  QoTUiCheck inherit, showLabel;
  QoTUiStatic colorLabel, markerLabel;
  QoTUiChoice color, marker;
  QoTFacility* object = nullptr;
  std::string path;
};

// The tables of both classes: Basic AzElMask, Graphics AzElMask (the verify for facilities
// only) and Graphics Attributes.
const QoTMethod* QoUiFaAzElMethods(int32_t* count);
const QoTMethod* QoUiTgAzElMethods(int32_t* count);

int32_t QoUiFaAzElSourceChange(void* block);
int32_t QoUiFaAzElFileChosen(void* block);
int32_t QoUiGfxAzElShowChange(void* block);
int32_t QoUiAttrFacInherit(void* block);
