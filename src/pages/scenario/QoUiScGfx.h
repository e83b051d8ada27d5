// The scenario's Graphics pages: Global Attributes (the display flags every object of the
// scenario follows on its 2-D maps), Sun Lighting and Night Shading (the Sun extension's
// sub-solar point, lighting lines and night fills). Their messages go to the scenario.
#pragma once
#include <cstdint>

#include "core/QoUtObject.h"
#include "pages/QoUiErrors.h"
#include "pages/QoUiWidgets.h"

// The eleven flags of Global Attributes, in the order of their check boxes.
constexpr int32_t QO_UI_SCGFX_FLAGS = 11;
// The display flag of check box i and its default when the scenario has no map system.
int32_t QoUiScGfxFlagIndex(int32_t box);
int32_t QoUiScGfxFlagDefault(int32_t box);

struct QoTUiScGfxAttr {
  QoTUiCheck flag[QO_UI_SCGFX_FLAGS];
};

struct QoTUiScSunLight {
  QoTUiCheck subSolar, penumbra, umbra;  // sub-solar point, sunlight/penumbra, penumbra/umbra
  QoTUiChoice subSolarColor, penumbraColor, umbraColor;
  QoTUiChoice marker;
  QoTUiChoice penumbraStyle, umbraStyle;
  QoTUiChoice subSolarWidth, penumbraWidth, umbraWidth;  // the sub-solar point's is hidden
  QoTUiEdit altitude;                                    // "Display Alt", m
  void* sun = nullptr;  // the Sun extension's graphics record, or null (the page stays empty)
};

struct QoTUiScNightFill {
  QoTUiCheck darkToPenumbra, darkToSunlight, umbraToSunlight;
  QoTUiChoice darkToPenumbraColor, darkToSunlightColor, umbraToSunlightColor;
  QoTUiChoice darkToPenumbraStyle, darkToSunlightStyle, umbraToSunlightStyle;
  void* sun = nullptr;
};

const QoTMethod* QoUiScGfxMethods(int32_t* count);
