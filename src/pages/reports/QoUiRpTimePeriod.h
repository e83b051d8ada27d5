// The custom time periods dialog of the report and graph tools: for the object's current
// style, the intervals its time-dependent sections are computed over and their step. A
// report style is edited a section at a time; a graph style's time-dependent sections all
// take the same intervals and step. The page works on a copy; its apply hands the copy's
// sections to the object's style, which the window opened next uses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"
#include "reports/QoRptStyle.h"

struct QoTUiRpTimePeriodPage {
  QoWord object = 0;
  QoTRptStyle* style = nullptr;  // not owned
  QoTRptStyle* work = nullptr;   // owned
  double shownStart = 0;         // the start the stop keeps its distance from
  int32_t dateUnit = 0;          // the object's date unit: the interval rows are written in it
  std::string path;
  double periodStart = 0, periodStop = 0;  // the object's time period
  int32_t hasEphemeris = 0;
  QoTUiList sectionList;
  QoTUiStatic title;
  QoTUiList intervalList;  // list view "Start", "Stop"
  QoTUiButton upButton, removeButton, downButton, insertButton, changeButton;
  QoTUiEdit start, stop;
  QoTUiCheck granularity;  // report styles only
  QoTUiCheck useEphemeris;
  QoTUiStatic stepLabel;
  QoTUiEdit step;
};

// The controls' steps (each answers 0).
int32_t QoUiRpTpSectionChanged(void* block);
int32_t QoUiRpTpIntervalSelected(void* block);
int32_t QoUiRpTpUp(void* block);
int32_t QoUiRpTpDown(void* block);
int32_t QoUiRpTpRemove(void* block);
int32_t QoUiRpTpInsert(void* block);
int32_t QoUiRpTpChange(void* block);
int32_t QoUiRpTpStartChanged(void* block);
int32_t QoUiRpTpUseEphemeris(void* block);
// Selects the interval row (1-based) and runs the selection step.
void QoUiRpTpSelectInterval(QoTUiRpTimePeriodPage* b, int32_t row);

// The number of the section the page last showed (process-wide, 0 when a page opens).
int32_t QoUiRpTpSectionIndex();

// The handlers of the dialog, for the Report extension.
const QoTMethod* QoUiRpTimePeriodMethods(int32_t* count);
