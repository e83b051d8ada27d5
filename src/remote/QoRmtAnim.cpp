/*
 * Turns text commands into calls on the animation clock, whose mode bits, refresh delta and root
 * object the handlers share. QoRmtAnimate upper-cases the arguments in place, cuts off the first
 * word and lets that word's table row read the rest from the same cutter, so a handler must take
 * its words in the order the command gives them. Dates and durations pass through the connection's
 * units into seconds before the clock gets them. Handlers report through the message's status, and
 * a map frame that failed during the command turns an OK into a failure.
 */
#include "remote/QoRmtAnim.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "math/QoUtDecibel.h"
#include "objects/scenario/QoScAnim.h"
#include "objects/scenario/QoScen.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtAnim.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

// The unit code durations are converted to, and the one assumed for them when the message carries
// no units record.
constexpr int32_t kSeconds = 40;

// Cuts the argument text the way the commands read it: words between separators, and pieces
// between double quotes.
class Cutter {
 public:
  explicit Cutter(const char* text) : s_(text ? text : "") {}
  // The next word; leading separators are skipped. Empty at the end.
  std::string Word(const char* seps) {
    while (pos_ < s_.size() && std::strchr(seps, s_[pos_])) ++pos_;
    const size_t b = pos_;
    while (pos_ < s_.size() && !std::strchr(seps, s_[pos_])) ++pos_;
    std::string w = s_.substr(b, pos_ - b);
    if (pos_ < s_.size()) ++pos_;  // the separator is used up with the word
    return w;
  }
  // The next piece between double quotes; a piece that starts below '0' (other than '-'),
  // such as the blank before an opening quote, gives way to the one after it.
  std::string Piece() {
    // With two blanks before a quoted date, SETVALUES' refresh word uses up the first; this call
    // then returns the second blank and swallows the opening quote, and the next call returns the
    // date itself.
    std::string p = Word("\"");
    if (!p.empty() && p[0] < '0' && p[0] != '-') p = Word("\"");
    return p;
  }

 private:
  // A copy, so cutting words leaves the message's argument text whole.
  std::string s_;
  size_t pos_ = 0;
};

void Show() { QoUtAnimShowStepInfo(); }

int32_t DateUnit(const QoTRmtMsg* m) { return m->units ? m->units->dateUnit : QO_DATE_UTCG; }
int32_t TimeUnit(const QoTRmtMsg* m) { return m->units ? m->units->timeUnit : kSeconds; }

// Epoch seconds of a date in the connection's date format (`date`), or seconds of a duration
// in its time unit; false when the text does not convert.
bool ToSeconds(const std::string& in, bool date, const QoTRmtMsg* m, std::string& text) {
  char out[QO_UT_TEXT_SIZE] = "";
  QoErr e = 0;
  if (date)
    QoUtDateConvert(in.c_str(), DateUnit(m), out, QO_DATE_EPSEC, e);
  else
    QoUtConvTime(in.c_str(), TimeUnit(m), out, kSeconds, e);
  // An empty result counts as a failure even when the converter raised no error.
  if (e || !*out) {
    if (date) QoRmtPostDateForm(nullptr, in.c_str(), m->units);
    return false;
  }
  // Written on success alone: SetTime takes a text that is still empty as the sign of a refused
  // date.
  text = out;
  return true;
}
bool EpochSeconds(const std::string& date, const QoTRmtMsg* m, std::string& text) {
  return ToSeconds(date, true, m, text);
}
bool Seconds(const std::string& word, const QoTRmtMsg* m, std::string& text) {
  return ToSeconds(word, false, m, text);
}

// At most six decimals, as the clock keeps its times.
void SixDecimals(std::string& text) {
  // The digits are cut, not rounded: "12.34567891" has its point at 2 and 11 characters, so it is
  // shortened to 9, "12.345678".
  const size_t dot = text.rfind('.');
  if (dot != std::string::npos && text.size() > dot + 7) text.resize(dot + 7);
}

bool Read(const std::string& text, double* v) { return std::sscanf(text.c_str(), "%lf", v) == 1; }

void Start(QoWord root, Cutter& c, QoTRmtMsg* m) {
  const std::string mode = c.Word(" \n");
  const std::string end = c.Word(" \n");
  // The refresh delta and mode bits are read before the play calls and written back after them.
  // The modes set in between hold just while play is being started; what stays is the value built
  // up in `bits`.
  const double refresh = QoUtAnimGetRefreshDelta();
  int32_t bits = QoUtAnimGetMode();
  QoUtAnimSetRefreshDelta(0.1);
  enum { kNone, kStop, kLoop } behaviour = kNone;
  if (end.empty()) {
    QoUtAnimSetMode(QO_ANIM_NORMAL);
  } else if (end == "END") {
    QoUtAnimSetMode(QO_ANIM_STOP_AT_END);
    behaviour = kStop;
  } else if (end == "LOOP") {
    QoUtAnimSetMode(QO_ANIM_LOOP);
    behaviour = kLoop;
  }
  if (!end.empty()) bits &= ~QO_ANIM_REALTIME;
  QoUtAnimSetRootObject(root);
  if (mode.empty()) {
    QoUtAnimPlayForward();
  } else if (mode == "FORWARD") {
    QoUtAnimPlayForward();
  } else if (mode == "REVERSE") {
    QoUtAnimPlayReverse();
  } else if (mode == "NORMAL") {
    QoUtAnimPlayForward();
    bits = (bits & ~(QO_ANIM_REALTIME | QO_ANIM_LOOP | QO_ANIM_STOP_AT_END | QO_ANIM_XREALTIME)) |
           QO_ANIM_NORMAL;
  } else if (mode == "REALTIME") {
    QoUtAnimPlayRealTime();
    bits = (bits & ~(QO_ANIM_NORMAL | QO_ANIM_LOOP | QO_ANIM_STOP_AT_END | QO_ANIM_XREALTIME)) |
           QO_ANIM_REALTIME;
    // Real time drops an END or LOOP given as the second word, so the step after this chain leaves
    // its bits alone.
    behaviour = kNone;
  } else if (mode == "XREALTIME") {
    QoUtAnimPlayXRealTime();
    bits = (bits & ~(QO_ANIM_NORMAL | QO_ANIM_REALTIME | QO_ANIM_LOOP | QO_ANIM_STOP_AT_END)) |
           QO_ANIM_XREALTIME;
  } else if (mode == "END") {
    QoUtAnimPlayForward();
    behaviour = kStop;
  } else if (mode == "LOOP") {
    QoUtAnimPlayForward();
    behaviour = kLoop;
  } else {
    // An unknown word plays nothing, but there is no early return, because the refresh delta
    // changed above must still be put back.
    m->status = QO_RMT_FAIL;
  }
  // Applied after the mode word so that the end behaviour wins: START NORMAL LOOP first sets the
  // normal bit and clears the loop bit, then this clears normal and sets loop.
  if (behaviour == kStop)
    bits = (bits & ~(QO_ANIM_NORMAL | QO_ANIM_LOOP)) | QO_ANIM_STOP_AT_END;
  else if (behaviour == kLoop)
    bits = (bits & ~(QO_ANIM_NORMAL | QO_ANIM_STOP_AT_END)) | QO_ANIM_LOOP;
  QoUtAnimSetRefreshDelta(refresh);
  QoUtAnimSetMode(bits);
  Show();
}

void SetMode(Cutter& c, QoTRmtMsg* m) {
  const std::string w = c.Word(" \n");
  // The present bits are the starting point, so switching high speed on or off keeps the loop and
  // stop settings.
  const int32_t bits = QoUtAnimGetMode();
  if (w == "HIGHSPEED")
    QoUtAnimSetMode(bits | QO_ANIM_HIGHSPEED);
  else if (w == "NORMAL")
    QoUtAnimSetMode((bits & ~QO_ANIM_HIGHSPEED) | QO_ANIM_NORMAL);
  else
    m->status = QO_RMT_FAIL;
}

void SetTime(const char* path, QoWord root, Cutter& c, QoTRmtMsg* m) {
  const std::string date = c.Piece();
  std::string text;
  double t = 0;
  QoErr e = 0;
  if (!date.empty() && EpochSeconds(date, m, text))
    QoUtVerifyReal(text.c_str(), -9999999999.9, 9999999999.9, &t, e);
  // a time that does not convert is refused: the clock keeps its time
  if (date.empty() || text.empty() || e) {
    m->status = QO_RMT_FAIL;
    return;
  }
  QoUtAnimSetRootObject(root);
  // A stopped clock is reset and one in another state is paused before the new time goes in; the
  // cycle then runs at that time, and QoRmtAnimate notices if its map frame could not be written.
  if (QoUtAnimGetState() == QO_ANIM_STOPPED)
    QoUtAnimReset();
  else
    QoUtAnimPause();
  QoUtAnimSetTime(t);
  QoUtAnimCycle();
  Show();
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
}

void SetValues(QoWord root, Cutter& c, QoTRmtMsg* m) {
  QoUtAnimSetRootObject(root);
  // The order is fixed: quoted start, step, refresh, then an optional quoted stop. Values are set
  // as they are read, so a later failure does not take back the earlier ones.
  const std::string start = c.Piece();
  const std::string step = c.Word(" ");
  const std::string refresh = c.Word(" \n");
  const std::string stop = c.Piece();
  // Run on each way out, also after a failure, so the clock is left reset and the step information
  // is shown.
  auto reset = [] {
    QoUtAnimReset();
    Show();
  };
  if (start.empty() || step.empty() || refresh.empty()) {
    m->status = QO_RMT_FAIL;
    reset();
    return;
  }
  std::string text;
  double v = 0;
  bool skip = false;
  if (!EpochSeconds(start, m, text)) {
    // A start or step that does not convert makes the values up to the refresh delta be skipped;
    // the stop time is still handled.
    m->status = QO_RMT_FAIL;
    skip = true;
  } else {
    SixDecimals(text);
    if (Read(text, &v))
      QoUtAnimSetStartTime(v);
    else
      m->status = QO_RMT_FAIL;
  }
  if (!skip) {
    if (!Seconds(step, m, text)) {
      m->status = QO_RMT_FAIL;
      skip = true;
    } else if (!Read(text, &v) || !QoUtAnimSetTimeStep(v)) {
      m->status = QO_RMT_FAIL;
    }
  }
  if (!skip) {
    if (!Seconds(refresh, m, text)) {
      m->status = QO_RMT_FAIL;
    } else {
      SixDecimals(text);
      if (Read(text, &v))
        QoUtAnimSetRefreshDelta(v);
      else
        m->status = QO_RMT_FAIL;
    }
  }
  // Without a stop piece the clock keeps its end time.
  if (!stop.empty()) {
    if (!EpochSeconds(stop, m, text)) {
      m->status = QO_RMT_FAIL;
      reset();
      return;
    }
    SixDecimals(text);
    if (!Read(text, &v)) {
      m->status = QO_RMT_FAIL;
      reset();
      return;
    }
    QoUtAnimSetEndTime(v);
  }
  reset();
}

// TIMESTEP (which 0), REALTIMEOFFSET (1) and XREALTIMEMULTIPLIER (2).
void StepValue(QoWord root, int which, Cutter& c, QoTRmtMsg* m) {
  const std::string w = c.Word(" \n");
  if (w.empty()) {
    m->status = QO_RMT_FAIL;
    return;
  }
  if (w == "INCREASE" || w == "DECREASE") {
    // The mode belonging to `which` is set for this one step and the old bits are put back
    // afterwards, so REALTIMEOFFSET INCREASE leaves the clock in the mode it had.
    static const int32_t kBits[] = {QO_ANIM_NORMAL, QO_ANIM_REALTIME, QO_ANIM_XREALTIME};
    const int32_t bits = QoUtAnimGetMode();
    QoUtAnimSetMode(kBits[which]);
    QoUtAnimSetRootObject(root);
    if (w == "INCREASE")
      QoUtAnimTimeStepUp();
    else
      QoUtAnimTimeStepDown();
    Show();
    QoUtAnimSetMode(bits);
    return;
  }
  double v = 0;
  // The test is written as !(v > 0) so that "NAN", which sscanf reads as a number, is refused
  // along with zero and negative factors.
  if (which == 2) {
    // the multiplier is a plain factor, not a duration
    if (!Read(w, &v) || !(v > 0) || !QoUtAnimSetXRealTimeMult(v)) m->status = QO_RMT_FAIL;
    return;
  }
  // A time step below 0.0001 seconds after conversion is refused, which takes in zero and negative
  // steps; the real time offset has no such limit here.
  std::string text;
  if (!Seconds(w, m, text) || !Read(text, &v)) {
    m->status = QO_RMT_FAIL;
    return;
  }
  if (which == 1)
    QoUtAnimSetRealTimeOffset(v);
  else if (v >= 0.0001)
    QoUtAnimSetTimeStep(v);
  else
    m->status = QO_RMT_FAIL;
}

}  // namespace

void QoRmtAnimFrameRate(QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  char text[64];
  // A rate of 29.97 is answered as 30.0 and a line end.
  std::snprintf(text, sizeof text, "%.1lf\n", QoUtAnimGetFrameRate());
  m->reply = QoUtFileNewText(text);
}

void QoRmtAnimGetTime(QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  char seconds[64];
  // The clock's time goes through text with six decimals, since the date converter works from text
  // to text.
  std::snprintf(seconds, sizeof seconds, "%lf", QoUtAnimGetTime());
  char out[QO_UT_TEXT_SIZE] = "";
  QoErr e = 0;
  QoUtDateConvert(seconds, QO_DATE_EPSEC, out, DateUnit(m), e);
  if (e || !*out) {
    m->status = QO_RMT_FAIL;
    return;
  }
  char reply[1024];
  std::snprintf(reply, sizeof reply, "\"%s\"", out);
  m->reply = QoUtFileNewText(reply);
}

namespace {
// Declared ahead because its definition has to follow the table of sub-words, which comes later.
void AnimateCommand(const char* path, QoWord scenario, QoTRmtMsg* m);
}  // namespace

void QoRmtAnimate(const char* path, QoWord scenario, QoTRmtMsg* m) {
  // a cycle this command ran that could not write its map's frame is this command's failure
  const uint32_t failures = QoScAnimFrameFailures();
  AnimateCommand(path, scenario, m);
  // A command that has already failed keeps its own status and reply.
  if (QoScAnimFrameFailures() != failures && m->status == QO_RMT_OK) {
    m->status = QO_RMT_FAIL;
    QoErr e = 0;
    // The handler may have left a reply, as FRAMERATE does; it is freed before its pointer is
    // overwritten, or it would leak.
    QoMMemFree(m->reply, e);
    m->reply = QoUtFileNewText(QoScAnimFrameFailure().c_str());
  }
}

namespace {

// One ANIMATE word as its handler sees it: the rest of the words are read from the cutter.
struct AnimateCall {
  const char* path;
  QoWord scenario;
  // A reference, so the handler goes on reading where the sub-word ended.
  Cutter& c;
  QoTRmtMsg* m;
};
using AnimateFn = void (*)(AnimateCall& k);

void AnimStep(AnimateCall& k) {
  QoUtAnimSetRootObject(k.scenario);
  const std::string w = k.c.Word(" \n");
  if (w.empty())
    QoUtAnimStep();
  else if (w == "FORWARD")
    QoUtAnimStepForward();
  else if (w == "REVERSE")
    QoUtAnimStepBackward();
  else
    k.m->status = QO_RMT_FAIL;
  // Shown even after an unknown word, which steps nothing.
  Show();
}

// The second words of ANIMATE.
const QoTRmtCmdRow<AnimateFn> kAnimateSubWords[] = {
    {"FRAMERATE", [](AnimateCall& k) { QoRmtAnimFrameRate(k.m); }},
    {"PAUSE",
     [](AnimateCall& k) {
       QoUtAnimSetRootObject(k.scenario);
       QoUtAnimPause();
       Show();
     }},
    {"RESET",
     [](AnimateCall& k) {
       QoUtAnimSetRootObject(k.scenario);
       QoUtAnimReset();
       Show();
     }},
    {"START", [](AnimateCall& k) { Start(k.scenario, k.c, k.m); }},
    {"SETMODE", [](AnimateCall& k) { SetMode(k.c, k.m); }},
    {"SETTIME", [](AnimateCall& k) { SetTime(k.path, k.scenario, k.c, k.m); }},
    {"SETVALUES", [](AnimateCall& k) { SetValues(k.scenario, k.c, k.m); }},
    {"STEP", AnimStep},
    {"FASTER",
     [](AnimateCall& k) {
       QoUtAnimSetRootObject(k.scenario);
       QoUtAnimTimeStepUp();
       Show();
     }},
    {"SLOWER",
     [](AnimateCall& k) {
       QoUtAnimSetRootObject(k.scenario);
       QoUtAnimTimeStepDown();
       Show();
     }},
    {"TIMESTEP", [](AnimateCall& k) { StepValue(k.scenario, 0, k.c, k.m); }},
    {"REALTIMEOFFSET", [](AnimateCall& k) { StepValue(k.scenario, 1, k.c, k.m); }},
    {"XREALTIMEMULTIPLIER", [](AnimateCall& k) { StepValue(k.scenario, 2, k.c, k.m); }},
};

void AnimateCommand(const char* path, QoWord scenario, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  // Table words and second words are compared in capitals, so the whole text is changed once here,
  // dates included.
  for (char* p = m->args; p && *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  Cutter c(m->args);
  const std::string sub = c.Word(" ");
  const auto* sc = reinterpret_cast<const QoTScenario*>(scenario);
  // A scenario without a map system, or with an empty one, refuses all sub-words, even FRAMERATE,
  // which does not touch the scenario.
  if (!sc || !sc->mapSystem || sc->mapSystem->count < 1 || sub.empty()) {
    m->status = QO_RMT_FAIL;
    return;
  }
  if (const auto* row = QoRmtFindCmd(kAnimateSubWords, sub.c_str())) {
    AnimateCall k{path, scenario, c, m};
    row->fn(k);
  } else {
    m->status = QO_RMT_FAIL;
  }
}

}  // namespace
