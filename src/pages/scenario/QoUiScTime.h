// The scenario's time pages on its Basic tab: the Time Period page (epoch and analysis
// interval) and the Animation page (the animation clock), which the Time Period page keeps
// inside a moved interval.
#pragma once
#include <array>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

// The start and stop of a date pair carry the text the time was given as, shown while set.
struct QoTUiScTimePair {
  int32_t showText = 0;
  std::string text;
  bool hasText = false;
};

struct QoTUiScTimePeriodPage {
  QoTUiEdit epoch;  // epoch seconds from the current epoch: 0 is "unchanged"
  QoTUiEdit start, stop;
  QoTUiStatic centralBody;
  double previousStart = 0;
  QoTUiScTimePair startPair, stopPair;
  CQoPropertyPage* page = nullptr;
  std::string path;                     // the scenario
  std::array<QoTUiStatic, 3> captions;  // "Epoch:", "Start Time:", "Stop Time:" before their fields
};

struct QoTUiScAnimPage {
  QoTUiStatic labelA, labelB;
  QoTUiChoice endAction;  // "End Time", "Loop At Time"
  QoTUiChoice mode;       // "Time Step", "X Real Time", "Real Time"
  QoTUiChoice speed;      // "Refresh Delta", "High Speed"
  QoTUiEdit startTime, endTime, step, refreshDelta;
  QoTUiCheck end;
  std::string epoch;
  bool hasEpoch = false;
  double rememberedStart = 0, rememberedEnd = 0;
  QoTUiScTimePair startPair, endPair;
  CQoPropertyPage* page = nullptr;
  std::string path;
  std::array<QoTUiStatic, 4>
      captions;  // before the Start Time, End Time, Step and Refresh Delta fields
};

const QoTMethod* QoUiScTimeMethods(int32_t* count);

// The change callbacks, as the controls call them.
int32_t QoUiScTimeStartChanged(void* block);
int32_t QoUiScTimeStopChanged(void* block);
int32_t QoUiScAnimModeStates(void* block);
int32_t QoUiScAnimSpeedStates(void* block);
int32_t QoUiScAnimEndStates(void* block);
int32_t QoUiScAnimEndActionChosen(void* block);
// The clock's mode as the page's choices and end box make it.
int32_t QoUiScAnimModeBits(const QoTUiScAnimPage* b);

// The Time Period page's apply: SetInterval, then (when the interval moved) the clock,
// IntervalUpdate and each access's Recompute, then SetEpoch; answers the update mask
// (0 after a cancel, with the interval and clock put back).
int32_t QoUiScTimeApply(QoTUiScTimePeriodPage* b, QoErr& err);
