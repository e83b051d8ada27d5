// The scenario's Time Period and Animation pages.
#include "pages/scenario/QoUiScTime.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/scenario/QoScen.h"
#include "pages/QoUiErrors.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"
#include "time/QoUtAnim.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

// Fills, checks and applies two scenario pages, one for the epoch and analysis interval and one
// for the animation clock. Init handlers allocate a value block, read the scenario and clock into
// it and wrap it in a page record, and the other handlers get that block back through their
// argument. Change callbacks keep the paired times consistent while the user edits, and a change
// on the first page can move the clock times shown on the second. Applying writes to the scenario
// by named messages and to the clock by the QoUtAnim calls. Times are seconds from the epoch, so
// an epoch change shifts their meaning.
constexpr double kScTimeLimit = 9999999999.0;
constexpr int32_t kScTimeDateDim = 2, kScTimeTimeDim = 1, kScTimePlainDim = 6;
constexpr char kScTimeHelp[] = "Setting_a_Scenarios_Time_Period";
constexpr char kScAnimHelp[] = "Setting_Animation_Options";

QoTUiScTimePeriodPage* TimeBlock(QoWord rec) { return qouipage::Block<QoTUiScTimePeriodPage>(rec); }
QoTUiScAnimPage* AnimBlock(QoWord rec) { return qouipage::Block<QoTUiScAnimPage>(rec); }

// Epoch seconds of a Gregorian UTC text, counted from the current epoch; false when it
// does not convert or lies outside the fields' range.
bool ScTimeEpochSeconds(const char* utcg, double& out) {
  if (!utcg) return false;
  char text[QO_UT_TEXT_SIZE] = "";
  QoErr e = 0;
  // The converter answers in text, so its result still has to be parsed; the empty buffer set
  // above lets a conversion that writes nothing be told apart from one that gives a number.
  QoUtDateConvert(utcg, QO_DATE_UTCG, text, QO_DATE_EPSEC, e);
  if (e || !text[0]) return false;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Text with no leading number, infinities, NaN and magnitudes above the limit are refused here.
  // Since out is written after this test, a caller's default survives a failure.
  if (end == text || !std::isfinite(v) || std::fabs(v) > kScTimeLimit) return false;
  out = v;
  return true;
}

// Sends msg to the object and copies the text answer into a string. An error and a null answer
// both become an empty string, so callers test for empty and see no error code.
std::string ScTimeAskText(const char* path, int32_t dir, const char* msg) {
  QoErr e = 0;
  auto* t = reinterpret_cast<const char*>(ExecFirst(path, dir, msg, 0, e));
  return t && !e ? t : "";
}

// Sets up a date edit whose value is in epoch seconds, with limits equal to the range
// ScTimeEpochSeconds accepts. The label serves as name too, and ScTimeCaptions reads it later, so
// this must run before the captions are made.
void ScTimeDateField(QoTUiEdit& f, const char* label, QoTList* units, double value) {
  f.name = f.label = label;
  f.valueKind = QO_UI_EDIT_REAL;
  f.dimension = kScTimeDateDim;
  f.units = units;
  f.value = value;
  f.minimum = -kScTimeLimit;
  f.maximum = kScTimeLimit;
  f.state.refresh = 1;
}

// The caption a dialog shows before each field: the field's label.
void ScTimeCaptions(QoTUiStatic* captions, std::initializer_list<const QoTUiEdit*> fields) {
  // Writes one caption per field into consecutive slots without a bounds check, so the array must
  // hold at least as many entries as the list: three on the Time Period page, four on the
  // Animation page.
  for (const QoTUiEdit* f : fields) (captions++)->text = f->label + ":";
}

// ---- Time Period
void TimeFill(QoTUiScTimePeriodPage* b, const char* path, QoWord data) {
  b->path = path;
  QoTList* units = QoUiObjUnitSet(path);
  const std::string epoch = ScTimeAskText(path, QO_UPLOCAL, "Epoch");
  double ep = 0;
  // The epoch is converted relative to itself, which normally gives 0; 0 is also used when the
  // text does not convert.
  ScTimeDateField(b->epoch, "Epoch", units, ScTimeEpochSeconds(epoch.c_str(), ep) ? ep : 0);
  QoErr e = 0;
  auto* iv = reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "GetInterval", 0, e));
  ScTimeDateField(b->start, "Start Time", units, iv && !e ? iv[0] : 0);
  ScTimeDateField(b->stop, "Stop Time", units, iv && !e ? iv[1] : 0);
  // QoUiScTimeStartChanged measures the move of the start from this value, so it has to match the
  // start as first shown.
  b->previousStart = b->start.value;
  b->start.tag = QO_UI_TAG_START;
  b->stop.tag = QO_UI_TAG_STOP;
  b->stop.partner = &b->start;
  b->start.change = QoUiScTimeStartChanged;
  b->stop.change = QoUiScTimeStopChanged;
  // The pairs keep the wording the interval was given in, next to its seconds. A null text is
  // recorded as hasText false, which keeps it distinct from a text that is present but empty.
  if (auto* sc = reinterpret_cast<const QoTScenario*>(data)) {
    b->startPair = {1, sc->interval.startText ? sc->interval.startText : "",
                    sc->interval.startText != nullptr};
    b->stopPair = {1, sc->interval.stopText ? sc->interval.stopText : "",
                   sc->interval.stopText != nullptr};
  }
  e = 0;
  // Three sources are tried in turn: the object itself, then QO_DOWN for a body record, and at
  // last QO_UP for just the name. The error is cleared before the second try so that the first
  // failure does not spoil its result.
  auto* body =
      reinterpret_cast<const QoTAsCentBody*>(ExecFirst(path, QO_LOCAL, "CentralBody", 0, e));
  if (!body || e) {
    e = 0;
    body = reinterpret_cast<const QoTAsCentBody*>(ExecFirst(path, QO_DOWN, "CentralBody", 0, e));
  }
  if (body && !e && body->Name)
    b->centralBody.text = body->Name;
  else
    b->centralBody.text = ScTimeAskText(path, QO_UP, "CentralBodyName");
  ScTimeCaptions(b->captions.data(), {&b->epoch, &b->start, &b->stop});
}

// Allocates the block, fills it and hands it over inside a page record; the Free row of the method
// table is its counterpart. The page pointer is taken from the init argument when there is one,
// and without it TimeSyncAnimation does nothing.
QoWord TimeInitH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (!path || !data) {
    err = QO_SC_ERR_NULL;
    return 0;
  }
  auto* b = new QoTUiScTimePeriodPage;
  TimeFill(b, path, data);
  if (auto* a = reinterpret_cast<const QoTUiInitArg*>(arg))
    b->page = static_cast<CQoPropertyPage*>(a->page);
  return qouipage::Record(b);
}

QoWord TimeVerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiScTimePeriodPage* b = TimeBlock(arg);
  // Equal times are refused too: start 0 with stop 0 gives the message, start 0 with stop 1
  // passes. A missing block also passes here and is reported by TimeApplyH instead.
  if (!b || b->stop.value > b->start.value) return 0;
  // Static because its address is the answer and must outlive this call.
  static QoTUiMsgLines msg{
      0, {"Time Period Error. The stop time", "must be greater than the start time."}};
  return reinterpret_cast<QoWord>(&msg);
}

QoWord TimeApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiScTimePeriodPage* b = TimeBlock(arg);
  if (!b) {
    err = QO_SC_ERR_NULL;
    return 0;
  }
  return static_cast<QoWord>(QoUiScTimeApply(b, err));
}

// The Animation page of the same sheet keeps its start inside the interval.
void TimeSyncAnimation(QoTUiScTimePeriodPage* b) {
  // The sibling lookup needs this page's own pointer, and the Animation page may have no block
  // yet; in both cases there is nothing to adjust.
  CQoPropertyPage* sib = b->page ? QoUiFindSiblingPage("Animation", b->page) : nullptr;
  auto* a = sib ? static_cast<QoTUiScAnimPage*>(sib->ValueBlock(0)) : nullptr;
  if (!a) return;
  const double s = a->startTime.value;
  // Just the animation start decides. With an interval of 100 to 200, a start of 150 leaves both
  // times alone, while a start of 50 replaces them with 100 and 200.
  if (s >= b->start.value && s <= b->stop.value) return;
  a->startTime.value = b->start.value;
  a->endTime.value = b->stop.value;
  a->startTime.state.refresh = a->endTime.state.refresh = 1;
  QoUiUpdatePageOf(a);
}

// Answers a fresh copy that the caller must free, or null when the pair has no text to pass on, as
// after a typed value replaced it.
char* ScTimePairText(const QoTUiScTimePair& p) {
  return p.showText && p.hasText ? QoScCopyText(p.text.c_str()) : nullptr;
}

void ScTimeReport(const char* what, const std::string& path, QoErr e) {
  QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, "QoUiScTime.cpp", __LINE__, "%s failed for %s (error %u)",
              what, path.c_str(), e);
}

// ---- Animation
void AnimStepField(QoTUiScAnimPage* b) {
  QoTUiEdit& f = b->step;
  const int32_t m = b->mode.selected;
  if (m == 2) {
    f.dimension = kScTimeTimeDim;
    f.value = QoUtAnimGetRealTimeOffset();
    // An offset may be negative, unlike the multiplier and the step, which must stay above zero.
    f.minimum = -kScTimeLimit;
  } else if (m == 1) {
    f.dimension = kScTimePlainDim;
    // A multiplier is a plain number, so it takes a dimension without time units.
    f.value = QoUtAnimGetXRealTimeMult();
    f.minimum = 0.0001;
  } else {
    f.dimension = kScTimeTimeDim;
    f.value = QoUtAnimGetTimeStep();
    f.minimum = 0.0001;
  }
  f.state.refresh = 1;
}

void AnimNumberField(QoTUiEdit& f, const char* label, QoTList* units, int32_t dim, double value,
                     double minimum) {
  f.name = f.label = label;
  f.dimension = dim;
  f.units = units;
  f.width = 4;
  f.precision = 3;
  f.style = QO_UI_FMT_FIXED;
  f.significant = 1;
  f.value = value;
  f.minimum = minimum;
  f.maximum = kScTimeLimit;
  f.state.refresh = 1;
}

int32_t ScTimeForgetText(QoTUiScTimePair& p);

// The typed start makes its old text stale. The end is then shifted along with the start, and its
// text is dropped just when the shift really changed the value, so an end that stayed put keeps
// its wording.
int32_t AnimStartChanged(void* v) {
  auto* b = static_cast<QoTUiScAnimPage*>(v);
  ScTimeForgetText(b->startPair);
  const double endBefore = b->endTime.value;
  QoUiShiftStopTime(b->startTime.value, b->rememberedStart, b->endTime);
  if (b->endTime.value != endBefore) ScTimeForgetText(b->endPair);
  return 0;
}
int32_t AnimEndChanged(void* v) {
  return ScTimeForgetText(static_cast<QoTUiScAnimPage*>(v)->endPair);
}

void AnimFill(QoTUiScAnimPage* b, const char* path) {
  b->path = path;
  QoTList* units = QoUiObjUnitSet(path);
  b->epoch = ScTimeAskText(path, QO_UPLOCAL, "Epoch");
  b->hasEpoch = !b->epoch.empty();
  // The mode is a set of bits; the choices below are decoded from it and QoUiScAnimModeBits builds
  // it again on apply.
  const int32_t mode = QoUtAnimGetMode();
  b->labelB.text = "(Offset)";
  QoUiChoiceInit(&b->endAction, {"End Time", "Loop At Time"}, (mode & QO_ANIM_LOOP) ? 1 : 0);
  b->endAction.change = QoUiScAnimEndActionChosen;
  // Real time is tested before the multiplied form, so it wins if both bits are set.
  QoUiChoiceInit(&b->mode, {"Time Step", "X Real Time", "Real Time"},
                 (mode & QO_ANIM_REALTIME)    ? 2
                 : (mode & QO_ANIM_XREALTIME) ? 1
                                              : 0);
  b->mode.change = QoUiScAnimModeStates;
  QoUiChoiceInit(&b->speed, {"Refresh Delta", "High Speed"}, (mode & QO_ANIM_HIGHSPEED) ? 1 : 0);
  b->speed.change = QoUiScAnimSpeedStates;
  ScTimeDateField(b->startTime, "Start Time", units, QoUtAnimGetStartTime());
  ScTimeDateField(b->endTime, "End Time", units, QoUtAnimGetEndTime());
  b->startTime.tag = QO_UI_TAG_START;
  b->endTime.tag = QO_UI_TAG_STOP;
  b->endTime.partner = &b->startTime;
  b->startTime.change = AnimStartChanged;
  b->endTime.change = AnimEndChanged;
  const char* st = QoUtAnimGetStartTimeStr();
  const char* et = QoUtAnimGetEndTimeStr();
  b->startPair = {1, st ? st : "", st != nullptr};
  b->endPair = {1, et ? et : "", et != nullptr};
  // The remembered times are the clock's values as last seen by the page. AnimTabSelectH compares
  // against them to notice that the clock was changed elsewhere, and AnimStartChanged measures its
  // shift from the start.
  b->rememberedStart = b->startTime.value;
  b->rememberedEnd = b->endTime.value;
  AnimNumberField(b->step, "Time Step", units, kScTimeTimeDim, 0, 0.0001);
  // Must follow the general setup above, because it replaces the dimension, value and minimum with
  // those of the current mode.
  AnimStepField(b);
  AnimNumberField(b->refreshDelta, "Refresh Delta", units, kScTimeTimeDim,
                  QoUtAnimGetRefreshDelta(), 0.1);
  ScTimeCaptions(b->captions.data(), {&b->startTime, &b->endTime, &b->step, &b->refreshDelta});
  // Looping and stopping at the end both need an end time, so either bit ticks the box; the End
  // Action choice tells which of them is meant.
  b->end.value = (mode & (QO_ANIM_LOOP | QO_ANIM_STOP_AT_END)) ? 1 : 0;
  b->end.change = QoUiScAnimEndStates;
  QoUiScAnimEndStates(b);
  QoUiScAnimSpeedStates(b);
  // Runs after QoUiScAnimEndStates, which looks at the End box alone and would enable the end
  // action and end time even in Real Time mode; this call disables them again there.
  QoUiScAnimModeStates(b);
}

// Moves the page's times with the epoch, so they keep their calendar dates.
void AnimRebase(QoTUiScAnimPage* b) {
  const std::string now = ScTimeAskText(b->path.c_str(), QO_UPLOCAL, "Epoch");
  // Without a known old epoch, a known new one and a difference between them there is no shift to
  // work out, and the times stay as they are.
  if (!b->hasEpoch || now.empty() || now == b->epoch) return;
  double shift = 0;
  // The old epoch is expressed in seconds from the new one. If the epoch moved one day later the
  // shift is -86400, so a time of 90000 becomes 3600 and names the same instant.
  if (!ScTimeEpochSeconds(b->epoch.c_str(), shift)) return;
  b->startTime.value += shift;
  b->endTime.value += shift;
  // The remembered times move too, so that the shift itself is not taken for a change made to the
  // clock.
  b->rememberedStart += shift;
  b->rememberedEnd += shift;
  b->startTime.state.refresh = b->endTime.state.refresh = 1;
  // Recording the new epoch keeps the next call from applying the same shift again.
  b->epoch = now;
}

QoWord AnimInitH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (!path || !data) {
    err = QO_SC_ERR_NULL;
    return 0;
  }
  auto* b = new QoTUiScAnimPage;
  AnimFill(b, path);
  if (auto* a = reinterpret_cast<const QoTUiInitArg*>(arg))
    b->page = static_cast<CQoPropertyPage*>(a->page);
  return qouipage::Record(b);
}

QoWord AnimTabSelectH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiScAnimPage* b = AnimBlock(arg);
  if (!b) return 0;
  // Comes before the comparison so that the remembered times are counted from the current epoch as
  // well.
  AnimRebase(b);
  const double s = QoUtAnimGetStartTime(), e = QoUtAnimGetEndTime();
  // The page is overwritten if the clock differs from what was last seen. When it does not, times
  // the user typed but has not applied stay in the fields.
  if (s != b->rememberedStart || e != b->rememberedEnd) {
    b->startTime.value = b->rememberedStart = s;
    b->endTime.value = b->rememberedEnd = e;
    b->startTime.state.refresh = b->endTime.state.refresh = 1;
    QoUiUpdatePageOf(b);
  }
  return 0;
}

QoWord AnimApplyH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiScAnimPage* b = AnimBlock(arg);
  if (!b || !data) return 0;
  // The epoch may have changed since the page was filled, so the times are moved to the current
  // one before they reach the clock.
  AnimRebase(b);
  QoUtAnimSetRootObject(data);
  QoUtAnimSetMode(QoUiScAnimModeBits(b));
  QoUtAnimSetStartTime(b->startTime.value);
  QoUtAnimSetEndTime(b->endTime.value);
  // Records what was just written, so the next tab selection does not see the page's own values as
  // an outside change.
  b->rememberedStart = b->startTime.value;
  b->rememberedEnd = b->endTime.value;
  // The old text is dropped first in all cases; a new one is set only if the page still holds it.
  // Otherwise the clock would keep a wording that no longer belongs to the start time.
  QoUtAnimFreeStartTimeStr();
  if (b->startPair.showText && b->startPair.hasText)
    QoUtAnimSetStartTimeStr(b->startPair.text.c_str());
  QoUtAnimFreeEndTimeStr();
  if (b->endPair.showText && b->endPair.hasText) QoUtAnimSetEndTimeStr(b->endPair.text.c_str());
  // The step goes to the setter matching the meaning AnimStepField gave it; the settings of the
  // other two modes are left untouched.
  switch (b->mode.selected) {
    case 2:
      QoUtAnimSetRealTimeOffset(b->step.value);
      break;
    case 1:
      QoUtAnimSetXRealTimeMult(b->step.value);
      break;
    default:
      QoUtAnimSetTimeStep(b->step.value);
      break;
  }
  QoUtAnimSetRefreshDelta(b->refreshDelta.value);
  QoUtAnimShowStepInfo();
  return 0;
}

// Builds the binding table on the first call and keeps it in a static, so the reference stays
// valid. The caption offsets step by the size of one QoTUiStatic, which relies on the array's
// entries lying side by side; the order of captions must match that given in TimeFill.
const QoTUiLayout& TimeLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    using B = QoTUiScTimePeriodPage;
    x.bindings = {
        {QO_UI_STATIC, 11, 1, qouipage::At(offsetof(B, captions)), ""},
        {QO_UI_EDIT, 1, 1, qouipage::At(offsetof(B, epoch)), ""},
        {QO_UI_STATIC, 12, 1, qouipage::At(offsetof(B, captions) + sizeof(QoTUiStatic)), ""},
        {QO_UI_EDIT, 2, 1, qouipage::At(offsetof(B, start)), ""},
        {QO_UI_STATIC, 13, 1, qouipage::At(offsetof(B, captions) + 2 * sizeof(QoTUiStatic)), ""},
        {QO_UI_EDIT, 3, 1, qouipage::At(offsetof(B, stop)), ""},
        {QO_UI_STATIC_VALUE, 4, 1, qouipage::At(offsetof(B, centralBody)), "Central Body:"},
    };
    return x;
  }();
  return l;
}

// Built once like the Time Period layout. Captions 21 to 24 pair with fields 6 to 9, so their
// order has to agree with the list passed to ScTimeCaptions in AnimFill.
const QoTUiLayout& AnimLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiScAnimPage;
    x.bindings = {
        {QO_UI_STATIC, 1, 1, qouipage::At(offsetof(B, labelA)), ""},
        {QO_UI_STATIC, 2, 1, qouipage::At(offsetof(B, labelB)), ""},
        {QO_UI_CHOICE, 3, 1, qouipage::At(offsetof(B, endAction)), "End Action:"},
        {QO_UI_CHOICE, 4, 1, qouipage::At(offsetof(B, mode)), "Mode:"},
        {QO_UI_CHOICE, 5, 1, qouipage::At(offsetof(B, speed)), "Speed:"},
        {QO_UI_STATIC, 21, 1, qouipage::At(offsetof(B, captions)), ""},
        {QO_UI_EDIT, 6, 1, qouipage::At(offsetof(B, startTime)), ""},
        {QO_UI_STATIC, 22, 1, qouipage::At(offsetof(B, captions) + sizeof(QoTUiStatic)), ""},
        {QO_UI_EDIT, 7, 1, qouipage::At(offsetof(B, endTime)), ""},
        {QO_UI_STATIC, 23, 1, qouipage::At(offsetof(B, captions) + 2 * sizeof(QoTUiStatic)), ""},
        {QO_UI_EDIT, 8, 1, qouipage::At(offsetof(B, step)), ""},
        {QO_UI_STATIC, 24, 1, qouipage::At(offsetof(B, captions) + 3 * sizeof(QoTUiStatic)), ""},
        {QO_UI_EDIT, 9, 1, qouipage::At(offsetof(B, refreshDelta)), ""},
        {QO_UI_CHECK, 10, 1, qouipage::At(offsetof(B, end)), "End"},
    };
    return x;
  }();
  return l;
}

// The start and stop texts of the pairs cannot be kept by the framework's edit fields
// themselves: a typed value replaces the text the time was given as.
int32_t ScTimeForgetText(QoTUiScTimePair& p) {
  p.hasText = false;
  p.text.clear();
  return 0;
}

using BasicAnimationRows = qouipage::PageRows<"BasicAnimation">;
using BasicTimePeriodRows = qouipage::PageRows<"BasicTime Period">;
// Connects the handlers to the method names of both pages. TimeInitH is also reachable as
// UiScTimeInit, so a change to it affects both entries.
const QoTMethod kScTimeMethods[] = {
    BasicTimePeriodRows::Layout<TimeLayout>(),
    BasicTimePeriodRows::Init(TimeInitH),
    {"UiScTimeInit", TimeInitH, 0},
    BasicTimePeriodRows::Verify(TimeVerifyH),
    BasicTimePeriodRows::Apply(TimeApplyH),
    BasicTimePeriodRows::Free<QoTUiScTimePeriodPage>(),
    BasicTimePeriodRows::Help<kScTimeHelp>(),
    BasicAnimationRows::Layout<AnimLayout>(),
    BasicAnimationRows::Init(AnimInitH),
    BasicAnimationRows::Apply(AnimApplyH),
    BasicAnimationRows::Free<QoTUiScAnimPage>(),
    BasicAnimationRows::Row<"TabSelect">(AnimTabSelectH),
    BasicAnimationRows::Help<kScAnimHelp>(),
};

}  // namespace

// Answers the static table, which the caller must not free; count may be null.
const QoTMethod* QoUiScTimeMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kScTimeMethods));
  return kScTimeMethods;
}

// Shifts the stop with the start, then lets the animation follow. The shift has to come first,
// since TimeSyncAnimation tests against both ends of the interval and would otherwise use the old
// stop.
int32_t QoUiScTimeStartChanged(void* v) {
  auto* b = static_cast<QoTUiScTimePeriodPage*>(v);
  ScTimeForgetText(b->startPair);
  const double stopBefore = b->stop.value;
  QoUiShiftStopTime(b->start.value, b->previousStart, b->stop);
  if (b->stop.value != stopBefore) ScTimeForgetText(b->stopPair);
  TimeSyncAnimation(b);
  return 0;
}

int32_t QoUiScTimeStopChanged(void* v) {
  auto* b = static_cast<QoTUiScTimePeriodPage*>(v);
  ScTimeForgetText(b->stopPair);
  TimeSyncAnimation(b);
  return 0;
}

int32_t QoUiScTimeApply(QoTUiScTimePeriodPage* b, QoErr& err) {
  err = 0;
  const char* path = b->path.c_str();
  QoErr e = 0;
  QoTScenario* sc = reinterpret_cast<QoTScenario*>(QoUtGetInstData(path, e));
  if (!sc || e) {
    err = e ? e : QO_SC_ERR_NULL;
    ScTimeReport("Finding the scenario", b->path, err);
    return 0;
  }
  // what was there, to put back after a cancelled update
  const double oldStart = sc->interval.start, oldStop = sc->interval.stop;
  // The texts are copied because the record's own strings may be replaced by SetInterval, while a
  // cancel needs the old wording. The two flags below remember whether each text was null, which
  // an empty copy cannot show.
  const std::string oldStartText = sc->interval.startText ? sc->interval.startText : "";
  const std::string oldStopText = sc->interval.stopText ? sc->interval.stopText : "";
  const bool hadStartText = sc->interval.startText, hadStopText = sc->interval.stopText;
  const double clockStart = QoUtAnimGetStartTime(), clockEnd = QoUtAnimGetEndTime();

  // The two texts are this function's own copies, so they are freed right after the message,
  // whether or not it succeeded.
  QoTScInterval iv{b->start.value, b->stop.value, ScTimePairText(b->startPair),
                   ScTimePairText(b->stopPair)};
  const bool changed = iv.start != oldStart || iv.stop != oldStop;
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetInterval", reinterpret_cast<QoWord>(&iv), e);
  QoMMemFree(iv.startText, e);
  QoMMemFree(iv.stopText, e);
  if (e) {
    err = e;
    ScTimeReport("Setting the scenario interval", b->path, e);
    return 0;
  }
  if (changed) {
    // The clock is moved only if its start fell outside the new interval. With 100 to 200 applied,
    // a clock start of 0 becomes 100 with end 200, while a start of 150 keeps the clock's own
    // start and end.
    const double cs = QoUtAnimGetStartTime();
    if (cs < b->start.value || cs > b->stop.value) {
      QoUtAnimSetStartTime(b->start.value);
      QoUtAnimSetEndTime(b->stop.value);
    }
    double pair[2] = {b->start.value, b->stop.value};
    e = 0;
    ExecFirst(path, QO_LOCAL, "IntervalUpdate", reinterpret_cast<QoWord>(pair), e);
    // Cancelling is the one outcome that undoes the work: interval, texts and clock go back to the
    // values saved at the top. Other errors are reported below and the remaining steps still run.
    if (e == QO_UI_ERR_CANCELLED) {
      // the objects kept the old interval: so do the scenario and the clock
      QoTScInterval back{oldStart, oldStop,
                         hadStartText ? QoScCopyText(oldStartText.c_str()) : nullptr,
                         hadStopText ? QoScCopyText(oldStopText.c_str()) : nullptr};
      QoErr be = 0;
      ExecFirst(path, QO_UPLOCAL, "SetInterval", reinterpret_cast<QoWord>(&back), be);
      QoMMemFree(back.startText, be);
      QoMMemFree(back.stopText, be);
      QoUtAnimSetStartTime(clockStart);
      QoUtAnimSetEndTime(clockEnd);
      err = QO_UI_ERR_CANCELLED;
      return 0;
    }
    if (e) {
      err = e;
      ScTimeReport("Updating the scenario interval", b->path, e);
    }
    // Access results depend on the interval, so each access under the scenario is recomputed after
    // it changed. A failure is reported and the loop goes on; err ends up with the last one.
    const std::string slot = b->path + "/Access";
    int32_t n = 0;
    QoErr ne = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &n, ne);
    for (int32_t i = 0; i < n; ++i) {
      const std::string access = slot + "/" + names[i];
      QoErr re = 0;
      Exec(access.c_str(), QO_LOCAL, "Recompute", 0, nullptr, re);
      if (re) {
        err = re;
        ScTimeReport("Recomputing the access", access, re);
      }
    }
    QoUtFreeNames(names, n);
  }
  double current = 0;
  // The epoch field counts from the current epoch, so an untouched field equals the converted
  // epoch text, or 0 if that text does not convert, and the epoch is left alone.
  const bool known = ScTimeEpochSeconds(sc->epoch, current);
  if (b->epoch.value != (known ? current : 0)) {
    char text[QO_UT_TEXT_SIZE] = "";
    char in[64];
    // The converter takes text, so the seconds are printed first. A field value of 3600 asks for
    // the date one hour after the current epoch, and that date is sent with SetEpoch.
    std::snprintf(in, sizeof in, "%.12f", b->epoch.value);
    e = 0;
    QoUtDateConvert(in, QO_DATE_EPSEC, text, QO_DATE_UTCG, e);
    if (!e && text[0]) ExecFirst(path, QO_LOCAL, "SetEpoch", reinterpret_cast<QoWord>(text), e);
    if (e) {
      err = e;
      ScTimeReport("Setting the scenario epoch", b->path, e);
    } else {
      // Once the new epoch is in force the same instant is 0 seconds from it; leaving the old
      // number would move the epoch again on the next apply.
      b->epoch.value = 0;
      b->epoch.state.refresh = 1;
    }
  }
  e = 0;
  // Read back after SetEpoch, because the scenario may now state its interval in other numbers.
  // previousStart follows, so the next edit of the start is measured from the value shown.
  if (auto* now = reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "GetInterval", 0, e));
      now && !e) {
    b->start.value = b->previousStart = now[0];
    b->stop.value = now[1];
  }
  b->start.state.refresh = b->stop.state.refresh = 1;
  return QoUiUpdRefNotify(2) | QoUiUpdGfx;
}

// Real Time ignores the End box, and the end action counts only while the box is ticked. X Real
// Time and High Speed are added on top: X Real Time, End ticked, Loop At Time and High Speed give
// the loop, multiplied and high speed bits together.
int32_t QoUiScAnimModeBits(const QoTUiScAnimPage* b) {
  int32_t m;
  if (b->mode.selected == 2)
    m = QO_ANIM_REALTIME;
  else if (b->end.value)
    m = b->endAction.selected == 1 ? QO_ANIM_LOOP : QO_ANIM_STOP_AT_END;
  else
    m = QO_ANIM_NORMAL;
  if (b->mode.selected == 1) m |= QO_ANIM_XREALTIME;
  if (b->speed.selected == 1) m |= QO_ANIM_HIGHSPEED;
  return m;
}

// An end action and an end time mean something only while the End box is ticked, so both follow
// it.
int32_t QoUiScAnimEndStates(void* v) {
  auto* b = static_cast<QoTUiScAnimPage*>(v);
  const bool on = b->end.value != 0;
  b->endAction.state.disabled = !on;
  b->endTime.state.disabled = !on;
  b->endTime.editable = on;
  b->endAction.state.refresh = b->endTime.state.refresh = 1;
  return 0;
}

// The refresh delta is usable while the first speed choice, Refresh Delta, is selected; High Speed
// turns it off.
int32_t QoUiScAnimSpeedStates(void* v) {
  auto* b = static_cast<QoTUiScAnimPage*>(v);
  const bool delta = b->speed.selected == 0;
  b->refreshDelta.state.disabled = !delta;
  b->refreshDelta.editable = delta;
  b->refreshDelta.state.refresh = 1;
  return 0;
}

// Choosing either end action opens the end time for input, as both of them refer to it.
int32_t QoUiScAnimEndActionChosen(void* v) {
  auto* b = static_cast<QoTUiScAnimPage*>(v);
  b->endTime.state.shown = 1;
  b->endTime.state.disabled = 0;
  b->endTime.editable = 1;
  b->endTime.state.refresh = 1;
  return 0;
}

// In Real Time the start, end and end action do not apply, so they are disabled whatever the End
// box says. In the other modes the end time and end action still depend on that box.
int32_t QoUiScAnimModeStates(void* v) {
  auto* b = static_cast<QoTUiScAnimPage*>(v);
  const bool real = b->mode.selected == 2;
  const bool on = b->end.value != 0;
  b->labelA.state.disabled = real;
  b->startTime.state.disabled = real;
  b->startTime.editable = !real;
  b->endTime.state.disabled = real || !on;
  b->endTime.editable = !real;
  b->endAction.state.disabled = real || !on;
  b->end.state.disabled = real;
  b->mode.state.disabled = 0;
  // The step edit stays open in all three modes, since each gives it a meaning.
  b->step.state.disabled = 0;
  b->step.editable = 1;
  // The "(Offset)" label belongs to the step's meaning in Real Time and is hidden otherwise.
  b->labelB.state.shown = real;
  AnimStepField(b);
  for (QoTUiWidgetState* s :
       {&b->labelA.state, &b->labelB.state, &b->startTime.state, &b->endTime.state,
        &b->endAction.state, &b->end.state, &b->mode.state})
    s->refresh = 1;
  return 0;
}
