// The sensor's swath tool page: how the ground swath of a nadir-pointing sensor on a vehicle
// is drawn and over which interval.
#pragma once
#include "core/QoUtObject.h"
#include "objects/sensors/QoSnSwath.h"
#include "pages/QoUiWidgets.h"

struct QoTUiSnSwath {
  QoTUiCheck show;
  QoTUiStatic colorLabel, styleLabel, widthLabel, startLabel, stopLabel;
  QoTUiChoice color, lineStyle, lineWidth;
  QoTUiEdit start, stop;  // "SnSwth Start Time", "SnSwth Stop Time"
  double previousStart = 0;
  QoTSnSwathGfx* swath = nullptr;
};

// The enable routine: the settings are live only while the swath is shown.
int32_t QoUiSnSwathEnable(void* block);
// The Swath tool page and the target-schedule tool page's layout.
const QoTMethod* QoUiSnSwathMethods(int32_t* count);
