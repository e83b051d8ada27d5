// The percent-complete display of long computations: begun with a title, updated with a
// percentage and a message, ended. Displays nest: an inner one runs inside an outer one and
// a cancel reaches both. Updates pump the event loop, so that the program stays responsive
// (at most every QO_PCT_PUMP_MS: a computation of many short steps, such as a load of
// thousands of satellites each with a display of its own, would otherwise spend its time in
// the windows), and answer the user's cancel state (1001 once cancelled).
//
// Without a window nothing is shown; the shell installs a view that shows a window with a
// cancel button.
#pragma once
#include "core/QoTypes.h"
#include "objects/common/QoObjErrors.h"

// The shortest time between two pumps of the loop by the updates.
constexpr int64_t QO_PCT_PUMP_MS = 40;

// What shows the display. update answers non-zero when the user asked to cancel; flush (may
// be null) is called just before the loop is pumped, so that a view can hold back its drawing
// until then.
struct QoTPctView {
  void (*begin)(const char* title, int32_t depth);
  int32_t (*update)(double percent, const char* message, int32_t depth);
  void (*end)(int32_t depth);
  void (*flush)() = nullptr;
};

// Answers the handle (never 0); status is 1001 when an enclosing display was cancelled.
QoWord QoUtPctCmpltBegin(const char* title, int32_t flag, QoErr& status);
void QoUtPctCmpltUpdate(double percent, const char* message, QoWord handle, QoErr& status);
void QoUtPctCmpltEnd(QoWord handle);
void QoUtPctCmpltSuspend();
void QoUtPctCmpltResume();
// How many displays are open now.
int32_t QoUtPctCmpltDepth();

// Installs the view (null: none).
void QoUtPctCmpltSetView(const QoTPctView* view);
// Closes every display and drops the view (tests).
void QoUtPctCmpltResetForTest();
