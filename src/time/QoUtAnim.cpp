/*
 * Keeps the animation time in one record, g_clock, and moves it on by ticks. The play functions
 * set mode bits and call QoUtAnimRun, which starts a timer or the high-speed pump; either one
 * calls QoUtAnimTimerProc, which works out the next time and has QoUtAnimCycle send it to the root
 * object. Pause, stop and mode changes only alter the record and the timer, and the tick and the
 * pump read both again on their next pass. The message handlers near the end work on the same
 * record, turning texts in the object's units into seconds first.
 */
#include "time/QoUtAnim.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUiPyxSystem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "platform/PyxEventLoop.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

// Has to stay in ascending order: stepping up takes the first entry above the current step,
// stepping down the last one below it. The length 14 and the last index 13 are written out again
// where the table is used.
constexpr double kSteps[14] = {0.01, 0.1, 0.5, 1, 3, 5, 10, 30, 60, 180, 300, 600, 1800, 3600};
constexpr double kMaxStep = 3.1536e7;  // 365 days
constexpr double kMinRefresh = 0.1;
constexpr int32_t kSecondsUnit = 40;

// Fields not set here are zero: stopped, forward, no root, no texts, start at 0. From 0 to 14400
// in steps of 60 is 240 steps.
QoTAnimAttr Defaults() {
  QoTAnimAttr a{};
  a.endTime = 14400;
  a.timeStep = 60;
  a.refreshDelta = 1.0;
  a.xRealTime = 1.0;
  a.mode = QO_ANIM_HIGHSPEED;
  return a;
}

QoTAnimAttr g_clock = Defaults();
uint32_t g_timerId = 0;
int32_t g_isNT = -1;
QoTAnimNowFn g_now = nullptr;

// Null means an error or an object that answered no units; err tells the two apart. The overload
// below drops that difference.
const QoTUnitsRec* UnitsOf(const char* path, QoErr& err) {
  err = 0;
  QoWord r = ExecFirst(path, QO_UPLOCAL, "Units", 0, err);
  return err ? nullptr : reinterpret_cast<const QoTUnitsRec*>(r);
}
const QoTUnitsRec* UnitsOf(const char* path) {
  QoErr err = 0;
  return UnitsOf(path, err);
}

// Clearing the id makes a second call harmless, and 0 is what the tick and QoUtAnimRun read as "no
// timer".
void KillTimer() {
  if (g_timerId) QoUiKillTimer(g_timerId);
  g_timerId = 0;
}

char* CopyText(const char* text) { return text ? QoUtFileNewText(text) : nullptr; }

// The copy is made before the old text is freed, so the new text may be the field's own present
// value. Null leaves the field empty.
void ReplaceText(char*& field, const char* text) {
  char* copy = CopyText(text);
  QoErr err = 0;
  QoMMemFree(field, err);
  field = copy;
}

// A refresh delta of 1.0 gives 1000 ms and the smallest allowed, 0.1, gives 100 ms; fractions of a
// millisecond are cut off.
uint32_t PeriodMs() { return static_cast<uint32_t>(g_clock.refreshDelta * 1000.0); }

// Clearing comes first, so a bit named in both arguments ends up set. Bits in neither, such as
// loop or high speed during a change of play mode, are kept.
void SetModeBits(int32_t clear, int32_t set) { g_clock.mode = (g_clock.mode & ~clear) | set; }

// A number of seconds in the given time unit.
double FromSeconds(double seconds, int32_t unit) {
  if (unit == kSecondsUnit) return seconds;
  double out = seconds;
  QoErr err = 0;
  QoUtUnitsConvert(&seconds, kSecondsUnit, &out, unit, err);
  return out;
}

bool Idle() { return g_clock.state == QO_ANIM_STOPPED || g_clock.state == QO_ANIM_PAUSED; }

}  // namespace

double QoUtAnimNow() {
  if (g_now) return g_now();
  QoErr err = 0;
  return QoUtDateNow(err);
}
void QoUtAnimSetNowFn(QoTAnimNowFn fn) { g_now = fn; }

QoTAnimAttr* QoUtAnimGetAttr() { return &g_clock; }
double QoUtAnimGetTime() { return g_clock.currentTime; }
int32_t QoUtAnimSetTime(double t) {
  g_clock.currentTime = t;
  return 1;
}
double QoUtAnimGetStartTime() { return g_clock.startTime; }
int32_t QoUtAnimSetStartTime(double t) {
  g_clock.startTime = t;
  return 1;
}
double QoUtAnimGetEndTime() { return g_clock.endTime; }
int32_t QoUtAnimSetEndTime(double t) {
  g_clock.endTime = t;
  return 1;
}
const char* QoUtAnimGetStartTimeStr() { return g_clock.startTimeText; }
int32_t QoUtAnimSetStartTimeStr(const char* text) {
  ReplaceText(g_clock.startTimeText, text);
  return 1;
}
int32_t QoUtAnimFreeStartTimeStr() {
  ReplaceText(g_clock.startTimeText, nullptr);
  return 1;
}
const char* QoUtAnimGetEndTimeStr() { return g_clock.endTimeText; }
int32_t QoUtAnimSetEndTimeStr(const char* text) {
  ReplaceText(g_clock.endTimeText, text);
  return 1;
}
int32_t QoUtAnimFreeEndTimeStr() {
  ReplaceText(g_clock.endTimeText, nullptr);
  return 1;
}
double QoUtAnimGetTimeStep() { return g_clock.timeStep; }
int32_t QoUtAnimSetTimeStep(double step) {
  // Written as a negated comparison so that NaN is refused along with zero and negative steps.
  if (!(step > 0)) return 0;
  g_clock.timeStep = step;
  return 1;
}
double QoUtAnimGetXRealTimeMult() { return g_clock.xRealTime; }
int32_t QoUtAnimSetXRealTimeMult(double mult) {
  if (!(mult > 0)) return 0;
  g_clock.xRealTime = mult;
  return 1;
}
double QoUtAnimGetRefreshDelta() { return g_clock.refreshDelta; }
int32_t QoUtAnimSetRefreshDelta(double delta) {
  // Too small a value is raised, not refused: 0.02 becomes 0.1, as does NaN. A timer already
  // running keeps its old period until it is started again.
  g_clock.refreshDelta = delta > kMinRefresh ? delta : kMinRefresh;
  return 1;
}
double QoUtAnimGetRealTimeOffset() { return g_clock.realTimeOffset; }
int32_t QoUtAnimSetRealTimeOffset(double offset) {
  g_clock.realTimeOffset = offset;
  return 1;
}
int32_t QoUtAnimGetState() { return g_clock.state; }
int32_t QoUtAnimSetState(int32_t state) {
  g_clock.state = state;
  return 1;
}
int32_t QoUtAnimGetDirection() { return g_clock.direction; }
int32_t QoUtAnimSetDirection(int32_t direction) {
  g_clock.direction = direction;
  return 1;
}
int32_t QoUtAnimGetMode() { return g_clock.mode; }
int32_t QoUtAnimSetMode(int32_t mode) {
  g_clock.mode = mode;
  return 1;
}
int32_t QoUtAnimGetTimeJump() { return g_clock.timeJump; }
int32_t QoUtAnimSetTimeJump(int32_t flag) {
  g_clock.timeJump = flag;
  return 1;
}
QoWord QoUtAnimGetRootObject() { return g_clock.root; }
QoWord QoUtAnimSetRootObject(QoWord root) {
  QoWord old = g_clock.root;
  g_clock.root = root;
  return old;
}
double QoUtAnimGetRunWallStart() { return g_clock.runWallStart; }
uint32_t QoUtAnimGetTimerId() { return g_timerId; }

const double* QoUtAnimStepTable(int32_t* count) {
  if (count) *count = 14;
  return kSteps;
}

int32_t QoUtAnimSetAttr(const QoTAnimAttr* rec) {
  // Null restores the default settings but keeps the texts and the marks of the last run. The root
  // is dropped and the state becomes stopped; a timer still running is ended by its next tick,
  // which finds the clock idle.
  if (!rec) {
    QoTAnimAttr d = Defaults();
    d.startTimeText = g_clock.startTimeText;
    d.endTimeText = g_clock.endTimeText;
    d.runWallStart = g_clock.runWallStart;
    d.timeAtRunStart = g_clock.timeAtRunStart;
    g_clock = d;
    return 1;
  }
  // The clock keeps texts of its own: the scenario frees its copy when it unloads, which
  // may happen while the clock still runs (nested work of the high-speed loop).
  char* start = CopyText(rec->startTimeText);
  char* end = CopyText(rec->endTimeText);
  QoErr err = 0;
  // Both copies exist before anything is freed, so a record whose texts are the clock's own, or
  // the clock's record itself, can be passed in.
  QoMMemFree(g_clock.startTimeText, err);
  QoMMemFree(g_clock.endTimeText, err);
  g_clock = *rec;
  g_clock.startTimeText = start;
  g_clock.endTimeText = end;
  QoUtAnimSetState(rec->state);
  QoUtAnimSetRootObject(rec->root);
  QoUtAnimSetTime(rec->currentTime);
  QoUtAnimSetXRealTimeMult(rec->xRealTime);
  QoUtAnimSetRealTimeOffset(rec->realTimeOffset);
  QoUtAnimSetDirection(rec->direction);
  QoUtAnimSetMode(rec->mode);
  QoUtAnimSetTimeStep(rec->timeStep);
  // The plain copy above takes any delta; this call raises one below the minimum, so 0.05 ends as
  // 0.1.
  QoUtAnimSetRefreshDelta(rec->refreshDelta);
  QoUtAnimSetTimeJump(rec->timeJump);
  return 1;
}

// Handlers receive the addresses of the clock's record and of its current time, not copies, so
// they see the live values. Their errors are not passed on: 0 means only that the root gave no
// path, which the tick takes as a reason to stop the clock.
int32_t QoUtAnimCycle() {
  QoErr err = 0;
  char* path = QoUtGetInstPath(g_clock.root, err);
  if (!path) {
    // The root is gone (unloaded, perhaps by nested work): forget it rather than keep a
    // pointer to freed data.
    g_clock.root = 0;
    return 0;
  }
  ExecFirst(path, QO_UPLOCAL, "UiDisplayAnimTime", reinterpret_cast<QoWord>(&g_clock), err);
  ExecFirst(path, QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&g_clock.currentTime), err);
  Exec(path, QO_UPLOCAL, "AnimCycleEnd", 0, nullptr, err);
  QoMMemFree(path, err);
  return 1;
}

// AnimStopComplete goes out last, after both AnimStop messages have returned. Unlike
// QoUtAnimCycle, this keeps the root when it gives no path.
int32_t QoUtAnimSendStop() {
  QoErr err = 0;
  char* path = QoUtGetInstPath(g_clock.root, err);
  if (!path) return 0;
  Exec(path, QO_DOWN, "AnimStop", 0, nullptr, err);
  Exec(path, QO_LOCAL, "AnimStop", 0, nullptr, err);
  ExecFirst(path, QO_UPLOCAL, "AnimStopComplete", 0, err);
  QoMMemFree(path, err);
  return 1;
}

// The frame count and the wall time are reset together because QoUtAnimGetFrameRate divides one by
// the other.
int32_t QoUtAnimMarkRunStart() {
  g_clock.frameCount = 0;
  g_clock.runWallStart = QoUtAnimNow();
  return 1;
}

int32_t QoUtAnimRun() {
  // A running clock is left alone and the answer is still 1, so a second start neither moves the
  // run's marks nor adds a timer.
  if (!Idle()) return 1;
  QoUtAnimMarkRunStart();
  // Together with runWallStart this anchors forward play at a multiple of real time, which
  // measures from these two marks.
  g_clock.timeAtRunStart = g_clock.currentTime;
  KillTimer();
  if (g_clock.mode & QO_ANIM_HIGHSPEED) {
    // The state has to be set before the pump starts, since the pump ticks only a running clock
    // and does not return until the clock leaves that state or high speed.
    g_clock.state = QO_ANIM_RUNNING;
    // The answer is not stored: a tick inside the pump may have started a timer and set g_timerId
    // itself, when its cycle switched high speed off.
    QoUiAnimTimerStart(0, QoUtAnimTimerProc);
    // High speed was switched off while the pump ran: go on with a timer instead of
    // staying "running" with nothing to tick the clock.
    if (g_clock.state == QO_ANIM_RUNNING && !(g_clock.mode & QO_ANIM_HIGHSPEED) && !g_timerId)
      g_timerId = QoUiAnimTimerStart(PeriodMs(), QoUtAnimTimerProc);
  } else {
    g_timerId = QoUiAnimTimerStart(PeriodMs(), QoUtAnimTimerProc);
    g_clock.state = QO_ANIM_RUNNING;
  }
  return 1;
}

// One tick: count the frame, work out the new time, send the cycle, then see that something will
// tick next. Real time follows the wall clock and skips the loop and end checks; the other modes
// go through them.
void QoUtAnimTimerProc(QoWord, uint32_t, QoUWord, uint32_t) {
  QoTAnimAttr& c = g_clock;
  ++c.frameCount;
  // A tick can still arrive after a pause or stop made elsewhere in the record; it ends the timer
  // without moving the time.
  if (Idle()) {
    KillTimer();
    return;
  }
  if (c.mode & QO_ANIM_REALTIME) {
    c.currentTime = QoUtAnimNow() + c.realTimeOffset;
  } else {
    bool xrt = (c.mode & QO_ANIM_XREALTIME) != 0;
    double t;
    // Forward play at a multiple is measured from the start of the run, so late ticks do not add
    // up to an error: started at 1000 with multiplier 10, the tick 2.5 s later gives 1025. Reverse
    // play instead goes back a fixed amount per tick, 10 s for a refresh delta of 1.0 and the same
    // multiplier.
    if (c.direction == 0)
      t = xrt ? (QoUtAnimNow() - c.runWallStart) * c.xRealTime + c.timeAtRunStart
              : c.currentTime + c.timeStep;
    else
      t = xrt ? c.currentTime - c.refreshDelta * c.xRealTime : c.currentTime - c.timeStep;
    // Looping is tested first and so wins over stopping at the end. The overshoot is dropped: with
    // a range of 0 to 14400, a time of 14430 becomes exactly 0. The jump flag holds for that one
    // cycle, as the next tick clears it.
    if (c.mode & QO_ANIM_LOOP) {
      c.timeJump = 0;
      if (t > c.endTime) {
        t = c.startTime;
        c.timeJump = 1;
      } else if (t < c.startTime) {
        t = c.endTime;
        c.timeJump = 1;
      }
    } else if ((c.mode & QO_ANIM_STOP_AT_END) && (t < c.startTime || t > c.endTime)) {
      // Only a time beyond the range stops the clock. With an end of 14400 and a step of 60, 14400
      // is still sent; the next tick reaches 14460, stores it and returns below without a cycle.
      c.state = QO_ANIM_STOPPED;
      KillTimer();
    }
    c.currentTime = t;
  }
  if (c.state != QO_ANIM_RUNNING) return;
  if (!QoUtAnimCycle()) {
    c.state = QO_ANIM_STOPPED;
    KillTimer();
    return;
  }
  if (c.mode & QO_ANIM_HIGHSPEED) {
    if (g_timerId) {
      // switched to high speed while a timer ran: the pump loop takes over from here
      KillTimer();
      g_timerId = QoUiAnimTimerStart(PeriodMs(), QoUtAnimTimerProc);
    }
    return;
  }
  // A tick from a timer finds g_timerId set and does nothing here. A tick from the pump has none,
  // so when its cycle switched high speed off, this starts the timer that carries on.
  if (!g_timerId) g_timerId = QoUiAnimTimerStart(PeriodMs(), QoUtAnimTimerProc);
}

int32_t QoUtAnimRefresh() {
  // While the clock runs its next tick sends a cycle anyway, so none is added here.
  if (g_clock.state == QO_ANIM_RUNNING) return 0;
  return QoUtAnimCycle();
}

int32_t QoUtAnimShowCurrent() {
  if (g_clock.state == QO_ANIM_RUNNING || !g_clock.root) return 0;
  const int32_t jump = g_clock.timeJump;
  g_clock.timeJump = 1;
  const int32_t r = QoUtAnimCycle();
  g_clock.timeJump = jump;
  return r;
}

int32_t QoUtAnimPause() {
  if (g_clock.state != QO_ANIM_RUNNING) return 0;
  // The state changes before the refresh because QoUtAnimRefresh refuses a running clock. It also
  // ends the high-speed pump, which tests it on every pass.
  g_clock.state = QO_ANIM_PAUSED;
  KillTimer();
  QoUtAnimRefresh();
  QoErr err = 0;
  // The path is asked for only now, since the cycle just sent may have found the root gone and
  // cleared it.
  char* path = QoUtGetInstPath(g_clock.root, err);
  if (path) {
    ExecFirst(path, QO_UPLOCAL, "UiDisplayAnimTime", reinterpret_cast<QoWord>(&g_clock), err);
    QoMMemFree(path, err);
  }
  return 1;
}

// Goes back to the start time and sends the stop messages, but no cycle at that time. The answer
// is 0 if the clock was already stopped or the root gives no path.
int32_t QoUtAnimStop() {
  if (g_clock.state == QO_ANIM_STOPPED) return 0;
  KillTimer();
  g_clock.currentTime = g_clock.startTime;
  g_clock.state = QO_ANIM_STOPPED;
  return QoUtAnimSendStop();
}

// Ends paused, where QoUtAnimStop ends stopped, so single steps work right afterwards. The cycle
// is marked as a jump because the time need not follow from the one last sent.
int32_t QoUtAnimReset() {
  KillTimer();
  g_clock.currentTime = (g_clock.mode & QO_ANIM_REALTIME) ? QoUtAnimNow() + g_clock.realTimeOffset
                                                          : g_clock.startTime;
  g_clock.state = QO_ANIM_PAUSED;
  g_clock.timeJump = 1;
  int32_t r = QoUtAnimCycle();
  g_clock.timeJump = 0;
  return r;
}

// Steps work only from a pause and do not look at the range or the loop bit: at 14400 with a step
// of 60 the time becomes 14460 whatever the end time is.
int32_t QoUtAnimStepForward() {
  if (g_clock.state != QO_ANIM_PAUSED) return 0;
  g_clock.currentTime += g_clock.timeStep;
  return QoUtAnimCycle();
}

int32_t QoUtAnimStepBackward() {
  if (g_clock.state != QO_ANIM_PAUSED) return 0;
  g_clock.currentTime -= g_clock.timeStep;
  return QoUtAnimCycle();
}

int32_t QoUtAnimStep() {
  if (g_clock.state != QO_ANIM_PAUSED) return 0;
  return g_clock.direction == 1 ? QoUtAnimStepBackward() : QoUtAnimStepForward();
}

int32_t QoUtAnimPlayRealTime() {
  if (!Idle()) return 0;
  // Only the play mode is exchanged: normal with high speed, 1 + 16 = 17, becomes real time with
  // high speed, 2 + 16 = 18. With high speed set, the run below returns only when the pump ends.
  SetModeBits(QO_ANIM_NORMAL | QO_ANIM_XREALTIME, QO_ANIM_REALTIME);
  QoUtAnimRun();
  return 1;
}

int32_t QoUtAnimPlayXRealTime() {
  if (!Idle()) return 0;
  SetModeBits(QO_ANIM_NORMAL | QO_ANIM_REALTIME, QO_ANIM_XREALTIME);
  QoUtAnimRun();
  return 1;
}

namespace {
// In real-time mode the direction asked for is ignored and the stored one is kept. Otherwise the
// x-real-time bit stays as it was, and the tick goes by that bit and not by the normal one, so a
// multiplied play stays multiplied.
int32_t Play(int32_t direction) {
  if (g_clock.mode & QO_ANIM_REALTIME) return QoUtAnimPlayRealTime();
  if (!Idle()) return 0;
  g_clock.direction = direction;
  SetModeBits(QO_ANIM_REALTIME, QO_ANIM_NORMAL);
  QoUtAnimRun();
  return 1;
}
}  // namespace

int32_t QoUtAnimPlayForward() { return Play(0); }
int32_t QoUtAnimPlayReverse() { return Play(1); }

// What changes depends on the mode: the offset by one second, the multiplier by a factor of two,
// or the step along the table. A step between two entries goes to the next one, so 45 becomes 60,
// and 60 becomes 180.
int32_t QoUtAnimTimeStepUp() {
  if (g_clock.mode & QO_ANIM_REALTIME) {
    g_clock.realTimeOffset += 1.0;
  } else if (g_clock.mode & QO_ANIM_XREALTIME) {
    g_clock.xRealTime *= 2.0;
  } else {
    for (double s : kSteps) {
      if (s > g_clock.timeStep) {
        g_clock.timeStep = s;
        return 1;
      }
    }
    // Reached when no entry is larger: 3600 becomes 7200, and doubling ends at kMaxStep.
    double d = g_clock.timeStep * 2.0;
    g_clock.timeStep = d > kMaxStep ? kMaxStep : d;
  }
  return 1;
}

// Steps above the table are halved, so 7200 becomes 3600; from there the table takes over and
// gives 1800. At 0.01 no entry is smaller and the step stays.
int32_t QoUtAnimTimeStepDown() {
  if (g_clock.mode & QO_ANIM_REALTIME) {
    g_clock.realTimeOffset -= 1.0;
  } else if (g_clock.mode & QO_ANIM_XREALTIME) {
    g_clock.xRealTime *= 0.5;
  } else if (g_clock.timeStep > kSteps[13]) {
    g_clock.timeStep *= 0.5;
  } else {
    for (int i = 13; i >= 0; --i) {
      if (kSteps[i] < g_clock.timeStep) {
        g_clock.timeStep = kSteps[i];
        break;
      }
    }
  }
  return 1;
}

// Ticks since the run began over wall seconds: 50 ticks in 2 s give 25. The elapsed time is tested
// because it can be zero right after a start, or negative if the wall clock was set back.
double QoUtAnimGetFrameRate() {
  if (g_clock.state != QO_ANIM_RUNNING || g_clock.frameCount < 1) return 0;
  double elapsed = QoUtAnimNow() - g_clock.runWallStart;
  return elapsed > 0 ? g_clock.frameCount / elapsed : 0;
}

int32_t QoUtAnimShowStepInfo() {
  QoErr err = 0;
  char* path = QoUtGetInstPath(g_clock.root, err);
  if (!path) return 0;
  const QoTUnitsRec* units = UnitsOf(path);
  if (units) {
    char text[160];
    const char* abbrev = units->timeAbbrev ? units->timeAbbrev : "";
    if (g_clock.mode & QO_ANIM_REALTIME) {
      std::snprintf(text, sizeof text, "Real Time Offset: %.2lf %s",
                    FromSeconds(g_clock.realTimeOffset, units->timeUnit), abbrev);
    } else if (g_clock.mode & QO_ANIM_XREALTIME) {
      std::snprintf(text, sizeof text, "X Real Time Mulitplier: %.2lf", g_clock.xRealTime);
    } else {
      std::snprintf(text, sizeof text, "Time Step: %.2lf %s",
                    FromSeconds(g_clock.timeStep, units->timeUnit), abbrev);
    }
    // The text lives in this function's buffer, so the word passed is valid only during the call.
    // Without units neither message is sent, though the answer is still 1.
    ExecFirst(path, QO_UPLOCAL, "UiSetInfoMsg", reinterpret_cast<QoWord>(text), err);
    ExecFirst(path, QO_UPLOCAL, "UiSetAnimTimeStep", reinterpret_cast<QoWord>(text), err);
  }
  QoMMemFree(path, err);
  return 1;
}

// Every system we run on behaves as the NT family did; the answer is kept once asked.
int32_t QoUtIsWindowsNT() {
  if (g_isNT < 0) g_isNT = 1;
  return g_isNT;
}

void QoUtListToArray(QoTList* list, int32_t n, void** array, int32_t* count, QoErr& err) {
  err = 0;
  if (count) *count = 0;
  if (!list || !array) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  *array = nullptr;
  int32_t entries = QoUtListNumEntries(list, err);
  if (err) return;
  if (count) *count = entries;
  // An empty list is an error here, with the count at 0 and the array null, so a caller that
  // accepts empty lists has to allow for this code.
  if (entries < 1 || n < 1) {
    err = QO_ERR_BAD_COUNT;
    return;
  }
  auto* out =
      static_cast<char*>(QoMMemAlloc(static_cast<size_t>(entries), static_cast<size_t>(n), err));
  if (!out) return;
  // List entries are numbered from 1 and array slots from 0. Each entry must hold at least n
  // bytes; with n = 8, three entries land at offsets 0, 8 and 16.
  for (int32_t i = 0; i < entries; ++i)
    std::memcpy(out + static_cast<size_t>(i) * n, QoUtListGetNthEntry(i + 1, list, err),
                static_cast<size_t>(n));
  err = 0;
  *array = out;
}

// ---- the UiAnim messages (answered by the Scenario)
namespace {

// Getters of doubles answer a cell of their own that the next call overwrites.
#define QO_ANIM_GETTER(fn, expr)                       \
  QoWord fn(const char*, QoWord, QoWord, QoErr& err) { \
    err = 0;                                           \
    return (expr);                                     \
  }
// Integers are answered as the word itself, doubles through an address. That address is of a copy,
// so later ticks do not change the value and writing to it does not reach the clock.
#define QO_ANIM_DGETTER(fn, expr)                      \
  QoWord fn(const char*, QoWord, QoWord, QoErr& err) { \
    static double cell;                                \
    err = 0;                                           \
    cell = (expr);                                     \
    return reinterpret_cast<QoWord>(&cell);            \
  }
QO_ANIM_GETTER(UiDirection, g_clock.direction)
QO_ANIM_DGETTER(UiEndTime, g_clock.endTime)
QO_ANIM_DGETTER(UiFrameRate, QoUtAnimGetFrameRate())
QO_ANIM_GETTER(UiMode, g_clock.mode)
QO_ANIM_DGETTER(UiRefreshDelta, g_clock.refreshDelta)
QO_ANIM_DGETTER(UiStartTime, g_clock.startTime)
QO_ANIM_GETTER(UiState, g_clock.state)
QO_ANIM_DGETTER(UiTime, g_clock.currentTime)
QO_ANIM_DGETTER(UiTimeStep, g_clock.timeStep)
#undef QO_ANIM_GETTER
#undef QO_ANIM_DGETTER

#define QO_ANIM_ACTION(fn, stmt)                                \
  QoWord fn(const char*, QoWord data, QoWord arg, QoErr& err) { \
    err = 0;                                                    \
    (void)arg;                                                  \
    stmt;                                                       \
    return data;                                                \
  }
QO_ANIM_ACTION(UiSetTimeSec, if (arg) g_clock.currentTime = *reinterpret_cast<double*>(arg))
QO_ANIM_ACTION(UiSetHighSpeed, SetModeBits(0, QO_ANIM_HIGHSPEED))
QO_ANIM_ACTION(UiSetLoop, SetModeBits(QO_ANIM_LOOP, arg ? QO_ANIM_LOOP : 0))
QO_ANIM_ACTION(UiSetNormalMode, SetModeBits(QO_ANIM_REALTIME | QO_ANIM_XREALTIME, QO_ANIM_NORMAL))
QO_ANIM_ACTION(UiRealTime, SetModeBits(QO_ANIM_XREALTIME, QO_ANIM_REALTIME))
QO_ANIM_ACTION(UiXRealTime, SetModeBits(QO_ANIM_REALTIME, QO_ANIM_XREALTIME))
QO_ANIM_ACTION(UiSetRealTimeX, if (arg) QoUtAnimSetXRealTimeMult(*reinterpret_cast<double*>(arg)))
QO_ANIM_ACTION(UiForward, g_clock.direction = 0)
QO_ANIM_ACTION(UiReverse, g_clock.direction = 1)
QO_ANIM_ACTION(UiStart, QoUtAnimRun())
QO_ANIM_ACTION(UiPause, QoUtAnimPause())
QO_ANIM_ACTION(UiStop, QoUtAnimStop())
QO_ANIM_ACTION(UiStep, QoUtAnimStep())
QO_ANIM_ACTION(UiRefresh, QoUtAnimRefresh())
#undef QO_ANIM_ACTION

// A number in the object's time unit, in seconds; error 28 when the text has none.
bool SecondsFromText(const char* path, const char* text, double* seconds, QoErr& err) {
  double v = 0;
  // Only a leading number is needed: "10 min" reads as 10, and the unit comes from the object, not
  // from the text.
  if (!text || std::sscanf(text, "%lf", &v) != 1) {
    err = 28;
    return false;
  }
  *seconds = v;
  // An object without units has its number taken as seconds. With minutes as its time unit, "5"
  // becomes 300.
  const QoTUnitsRec* units = UnitsOf(path);
  if (units && units->timeUnit != kSecondsUnit) {
    QoErr e = 0;
    QoUtUnitsConvert(&v, units->timeUnit, seconds, kSecondsUnit, e);
    if (e) {
      err = e;
      return false;
    }
  }
  return true;
}

QoWord UiSetRefreshDelta(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  double s = 0;
  if (SecondsFromText(path, reinterpret_cast<const char*>(arg), &s, err))
    QoUtAnimSetRefreshDelta(s);
  return data;
}

QoWord UiSetTimeStep(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const char* text = reinterpret_cast<const char*>(arg);
  // The cut at 79 characters serves only the comparison with the two words; a number is read from
  // the full text. Case does not matter, so "Increase" works too.
  std::string upper =
      text ? std::string(text, std::min<size_t>(std::strlen(text), 79)) : std::string();
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (upper == "INCREASE") {
    QoUtAnimTimeStepUp();
  } else if (upper == "DECREASE") {
    QoUtAnimTimeStepDown();
  } else {
    double s = 0;
    // Zero or a negative number can be read, but QoUtAnimSetTimeStep refuses it and the old step
    // stays.
    if (SecondsFromText(path, text, &s, err)) QoUtAnimSetTimeStep(s);
  }
  return data;
}

// A date text in the object's date unit as epoch seconds (its text in `out`).
bool EpochSecondsFromDate(const char* path, const char* text, char* out, double* seconds,
                          QoErr& err) {
  const QoTUnitsRec* units = UnitsOf(path, err);
  // A date cannot be read without knowing its format, so missing units are an error here, while
  // SecondsFromText falls back to seconds.
  if (!units) {
    if (!err) err = QO_ERR_NULL_OUT;
    return false;
  }
  QoUtDateConvert(text, units->dateUnit, out, QO_DATE_EPSEC, err);
  if (err) return false;
  *seconds = std::atof(out);
  return true;
}

QoWord UiSetEndTime(const char* path, QoWord data, QoWord arg, QoErr& err) {
  char out[QO_UT_TEXT_SIZE];
  double t = 0;
  // The number and its text are replaced together so that they agree; a date that fails to convert
  // leaves both as they were.
  if (EpochSecondsFromDate(path, reinterpret_cast<const char*>(arg), out, &t, err)) {
    g_clock.endTime = t;
    QoUtAnimSetEndTimeStr(out);
  }
  return data;
}
QoWord UiSetStartTime(const char* path, QoWord data, QoWord arg, QoErr& err) {
  char out[QO_UT_TEXT_SIZE];
  double t = 0;
  if (EpochSecondsFromDate(path, reinterpret_cast<const char*>(arg), out, &t, err)) {
    g_clock.startTime = t;
    QoUtAnimSetStartTimeStr(out);
  }
  return data;
}
// Sets the time without sending a cycle, so objects see it at the next tick, refresh or step, and
// the last two depend on the clock's state.
QoWord UiSetTime(const char* path, QoWord data, QoWord arg, QoErr& err) {
  char out[QO_UT_TEXT_SIZE];
  double t = 0;
  if (EpochSecondsFromDate(path, reinterpret_cast<const char*>(arg), out, &t, err))
    g_clock.currentTime = t;
  return data;
}

QoWord UiReset(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  // A clock without a root takes the object that received the message, as the reset's cycle would
  // otherwise have nowhere to go. This also covers a root that an earlier cycle found gone.
  if (!g_clock.root) {
    QoErr e = 0;
    g_clock.root = QoUtGetInstData(path, e);
  }
  QoUtAnimReset();
  return data;
}

const QoTMethod kUiMethods[] = {
    {"UiAnimDirection", UiDirection, 0},
    {"UiAnimEndTime", UiEndTime, 0},
    {"UiAnimGetFrameRate", UiFrameRate, 0},
    {"UiAnimMode", UiMode, 0},
    {"UiAnimRefreshDelta", UiRefreshDelta, 0},
    {"UiAnimStartTime", UiStartTime, 0},
    {"UiAnimState", UiState, 0},
    {"UiAnimTime", UiTime, 0},
    {"UiAnimTimeStep", UiTimeStep, 0},
    {"UiAnimSetEndTime", UiSetEndTime, 0},
    {"UiAnimSetStartTime", UiSetStartTime, 0},
    {"UiAnimSetTime", UiSetTime, 0},
    {"UiAnimSetTimeSec", UiSetTimeSec, 0},
    {"UiAnimSetHighSpeed", UiSetHighSpeed, 0},
    {"UiAnimSetLoop", UiSetLoop, 0},
    {"UiAnimSetNormalMode", UiSetNormalMode, 0},
    {"UiAnimRealTime", UiRealTime, 0},
    {"UiAnimXRealTime", UiXRealTime, 0},
    {"UiAnimSetRealTimeX", UiSetRealTimeX, 0},
    {"UiAnimSetRefreshDelta", UiSetRefreshDelta, 0},
    {"UiAnimSetTimeStep", UiSetTimeStep, 0},
    {"UiAnimForward", UiForward, 0},
    {"UiAnimReverse", UiReverse, 0},
    {"UiAnimStart", UiStart, 0},
    {"UiAnimPause", UiPause, 0},
    {"UiAnimStop", UiStop, 0},
    {"UiAnimStep", UiStep, 0},
    {"UiAnimRefresh", UiRefresh, 0},
    {"UiAnimReset", UiReset, 0},
};

}  // namespace

const QoTMethod* QoUtAnimUiMethods(int32_t* count) {
  // The count follows from the table's size, so a new row needs no other change here.
  if (count) *count = static_cast<int32_t>(sizeof kUiMethods / sizeof kUiMethods[0]);
  return kUiMethods;
}

void QoUtAnimResetForTest() {
  KillTimer();
  QoErr err = 0;
  QoMMemFree(g_clock.startTimeText, err);
  QoMMemFree(g_clock.endTimeText, err);
  g_clock = Defaults();
  g_isNT = -1;
  g_now = nullptr;
}

uint32_t QoUiAnimTimerStart(uint32_t periodMs, QoTUiTimerProc proc) {
  QoErr err = 0;
  // The path is used only to test that the root is still there; neither branch sends anything to
  // it.
  char* path = QoUtGetInstPath(QoUtAnimGetRootObject(), err);
  if (!path) return 0;
  uint32_t id = 0;
  // This points at the clock's own record, so changes made by handlers during the pump, even a
  // whole new record from QoUtAnimSetAttr, show up in the tests below.
  const QoTAnimAttr* clock = QoUtAnimGetAttr();
  if (!(clock->mode & QO_ANIM_HIGHSPEED)) {
    id = QoUiSetTimer(periodMs, proc, 0);
  } else {
    pyx::EventLoop& loop = pyx::CurrentEventLoop();
    // The user's Pause, Stop and mode changes arrive as nested work of this pump and only
    // change the record, which is read afresh on every pass.
    while (clock->state != QO_ANIM_STOPPED) {
      if (clock->state == QO_ANIM_PAUSED || !(clock->mode & QO_ANIM_HIGHSPEED)) break;
      loop.PumpPending();  // a pending quit stays pending for the main loop
      // The state and mode are tested again after the pump, since the work it just ran may have
      // paused the clock; without this, one more tick would follow the pause.
      if (clock->state == QO_ANIM_RUNNING && (clock->mode & QO_ANIM_HIGHSPEED) && proc)
        proc(0, 0, 0, 0);
    }
  }
  QoMMemFree(path, err);
  return id;
}
