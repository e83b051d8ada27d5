// The scenario's Animation tool: eight picture buttons that drive the animation clock, a
// slider over the animation interval and the animation time field, following the clock on
// every animation cycle while the tool is open.
#pragma once
#include <array>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

struct QoTUiScAnimToolButton {
  const char* bitmap;
  const char* tip;
  const char* first;   // sent UpLocal to the scenario
  const char* second;  // then this one, or null
  const char* argument;
};
// The eight buttons in their order.
const std::array<QoTUiScAnimToolButton, 8>& QoUiScAnimToolButtons();

struct QoTUiScAnimTool {
  std::array<QoTUiButton, 8> buttons;
  std::array<std::string, 8> tips;
  QoTUiEdit time;
  QoTUiSlider slider;
  QoTUiCheck live;
  int32_t dragging = 0, updating = 0;
  QoWord scenario = 0;
  std::string path;
};

const QoTMethod* QoUiScAnimTMethods(int32_t* count);

// N = trunc((end - start) / step) and the position of the current time on it.
void QoUiScAnimTSteps(double start, double end, double step, double now, int32_t& n,
                      int32_t& position);
// The follow function the scenario calls every cycle (argument: the tool's block).
void QoUiScAnimTFollow(QoWord block);
// The slider moved (its value is the position).
int32_t QoUiScAnimTSliderMoved(void* block);
// The time field changed.
int32_t QoUiScAnimTTimeChanged(void* block);
// The thumb taken (1) or let go (0).
void QoUiScAnimTDrag(QoTUiScAnimTool* b, int32_t on);
// The button at index 0-7 pressed: its messages to the scenario.
int32_t QoUiScAnimTPress(QoTUiScAnimTool* b, int32_t index);
