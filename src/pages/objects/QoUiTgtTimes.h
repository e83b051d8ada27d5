// The target-schedule tool page shared by targeted sensors and vehicles: the in-view
// intervals of the assigned targets, and the schedule the user makes of them.
#pragma once
#include <string>
#include <vector>

#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

struct QoTUiTgtTimesRow {
  double start = 0, stop = 0;
  int32_t target = 0;  // index into the page's targets
};

struct QoTUiGnTgtTm {
  QoTUiList inviews;  // the in-view intervals of the target the second combo names
  QoTUiCheck useSchedule;
  QoTUiButton add, modify, remove;
  QoTUiEdit start, stop;
  QoTUiChoice target;      // the row's target
  QoTUiChoice showTarget;  // whose in-views show; "All Targets" first
  QoTUiList schedule;
  // what the lists show
  std::vector<QoTUiTgtTimesRow> inviewRows, scheduleRows;
  std::vector<void*> targets;  // the object's assigned entries (borrowed), in its order
  std::vector<std::string> names;
  std::vector<QoTUiTgtTimesRow> allInviews;
  QoTList* units = nullptr;
};

// Rebuilds the lists from the rows; the selection callbacks and buttons.
void QoUiTgtTimesShow(QoTUiGnTgtTm* b);
int32_t QoUiTgtTimesAdd(void* block);
int32_t QoUiTgtTimesModify(void* block);
int32_t QoUiTgtTimesRemove(void* block);
int32_t QoUiTgtTimesPickInview(void* block);
int32_t QoUiTgtTimesPickSchedule(void* block);
int32_t QoUiTgtTimesFilter(void* block);

// UiLayoutTgtTimes, UiInitTgtTimes, UiApplyTgtTimes, UiFreeTgtTimes, UiHelpTgtTimes.
const QoTMethod* QoUiTgtTimesMethods(int32_t* count);
