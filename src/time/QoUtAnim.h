// The animation clock: one process-wide clock holding the scenario time on display, ticked
// by a repeating timer or, in high-speed mode, by the pump loop of QoUiAnimTimerStart. Each
// cycle sends UiDisplayAnimTime, AnimCycle and AnimCycleEnd to the animation root.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUiPyxSystem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

// Mode bits.
enum : int32_t {
  QO_ANIM_NORMAL = 1,
  QO_ANIM_REALTIME = 2,
  QO_ANIM_LOOP = 4,
  QO_ANIM_STOP_AT_END = 8,
  QO_ANIM_HIGHSPEED = 16,
  QO_ANIM_XREALTIME = 32,
};

// States.
enum : int32_t { QO_ANIM_STOPPED = 0, QO_ANIM_RUNNING = 1, QO_ANIM_PAUSED = 2 };

// The clock's record. The scenario keeps a copy in its data and loads it with
// QoUtAnimSetAttr; the clock always owns its own copies of the two texts.
struct QoTAnimAttr {
  QoWord root;          // data record of the animation root
  double startTime;     // epoch seconds
  char* startTimeText;  // owned or null (null: held relative to the scenario epoch)
  double runWallStart;  // wall clock when the clock last started running
  double endTime;
  char* endTimeText;  // owned or null
  double currentTime;
  double timeStep;
  double refreshDelta;  // at least 0.1
  double xRealTime;     // scenario seconds per wall-clock second
  int32_t state;        // 0 stopped, 1 running, 2 paused
  int32_t direction;    // 0 forward, 1 reverse
  int32_t mode;
  int32_t frameCount;
  double realTimeOffset;
  int32_t timeJump;  // 1 while a cycle follows a jump
  double timeAtRunStart;
};

// ---- accessors (setters answer 1, or 0 when they refuse)
QoTAnimAttr* QoUtAnimGetAttr();
double QoUtAnimGetTime();
int32_t QoUtAnimSetTime(double t);
double QoUtAnimGetStartTime();
int32_t QoUtAnimSetStartTime(double t);
double QoUtAnimGetEndTime();
int32_t QoUtAnimSetEndTime(double t);
const char* QoUtAnimGetStartTimeStr();
int32_t QoUtAnimSetStartTimeStr(const char* text);
int32_t QoUtAnimFreeStartTimeStr();
const char* QoUtAnimGetEndTimeStr();
int32_t QoUtAnimSetEndTimeStr(const char* text);
int32_t QoUtAnimFreeEndTimeStr();
double QoUtAnimGetTimeStep();
int32_t QoUtAnimSetTimeStep(double step);
double QoUtAnimGetXRealTimeMult();
int32_t QoUtAnimSetXRealTimeMult(double mult);
double QoUtAnimGetRefreshDelta();
int32_t QoUtAnimSetRefreshDelta(double delta);
double QoUtAnimGetRealTimeOffset();
int32_t QoUtAnimSetRealTimeOffset(double offset);
int32_t QoUtAnimGetState();
int32_t QoUtAnimSetState(int32_t state);
int32_t QoUtAnimGetDirection();
int32_t QoUtAnimSetDirection(int32_t direction);
int32_t QoUtAnimGetMode();
int32_t QoUtAnimSetMode(int32_t mode);
int32_t QoUtAnimGetTimeJump();
int32_t QoUtAnimSetTimeJump(int32_t flag);
QoWord QoUtAnimGetRootObject();
// Answers the previous root.
QoWord QoUtAnimSetRootObject(QoWord root);
double QoUtAnimGetRunWallStart();

// ---- operations
int32_t QoUtAnimSetAttr(const QoTAnimAttr* rec);
int32_t QoUtAnimCycle();
int32_t QoUtAnimSendStop();
int32_t QoUtAnimRun();
// The tick; timer-procedure signature, arguments ignored.
void QoUtAnimTimerProc(QoWord window, uint32_t message, QoUWord id, uint32_t time);
int32_t QoUtAnimPause();
int32_t QoUtAnimStop();
int32_t QoUtAnimReset();
int32_t QoUtAnimRefresh();
// One cycle at the clock's time taken as a jump there, so that every object draws itself (the
// first screen of a scenario loaded, an object made): the clock keeps its time and state. 0
// while it runs (its next tick draws) or without an animation root.
int32_t QoUtAnimShowCurrent();
int32_t QoUtAnimStep();
int32_t QoUtAnimStepForward();
int32_t QoUtAnimStepBackward();
int32_t QoUtAnimPlayForward();
int32_t QoUtAnimPlayReverse();
int32_t QoUtAnimPlayRealTime();
int32_t QoUtAnimPlayXRealTime();
int32_t QoUtAnimTimeStepUp();
int32_t QoUtAnimTimeStepDown();
int32_t QoUtAnimMarkRunStart();
double QoUtAnimGetFrameRate();
int32_t QoUtAnimShowStepInfo();
int32_t QoUtIsWindowsNT();
// The timer id of the running clock timer (0 when none).
uint32_t QoUtAnimGetTimerId();

// The 14 steps that step up and down walk through.
const double* QoUtAnimStepTable(int32_t* count);

// Copies the first n bytes of every entry into a new array (QoMMemFree).
void QoUtListToArray(QoTList* list, int32_t n, void** array, int32_t* count, QoErr& err);

// The UiAnim message table that the Scenario adds to its UI table.
const QoTMethod* QoUtAnimUiMethods(int32_t* count);

// The wall clock the clock reads (epoch seconds); null goes back to QoUtDateNow.
using QoTAnimNowFn = double (*)();
void QoUtAnimSetNowFn(QoTAnimNowFn fn);
double QoUtAnimNow();

// Defaults, no texts, no timer, the wall clock back to QoUtDateNow (tests).
void QoUtAnimResetForTest();

// A timer for the clock, or in high-speed mode the pump loop that ticks the clock directly
// until it leaves the running state or high speed (answers 0). 0 without an animation root.
uint32_t QoUiAnimTimerStart(uint32_t periodMs, QoTUiTimerProc proc);
