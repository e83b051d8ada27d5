/*
 * Propagates satellites from lists of mean element sets with the MSGP4 model and installs the
 * result as the path's ephemeris. Chaining writes start and stop times into the sets, selection
 * reads those times to find the sets that cover an interval, and each chosen set is then run on
 * offsets from its own epoch, so chaining has to come before selection. The states are moved to
 * absolute times, turned into the Earth-fixed frame and joined. Around this, two-line elements
 * become sets, a list or file of them replaces a path's sets, and the propagators and object
 * methods are registered. Progress goes through one global route that lives as long as a
 * propagation.
 */
#include "objects/vehicles/paths/QoVeMsgp4.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSAOTfm.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "math/QoUtOptimize.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/vehicles/paths/QoVeMsgp4Ext.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "time/QoUtDateText.h"

namespace {

constexpr char kSource[] = "QoVeOrbOps";
constexpr double kDefaultStep = 60.0;

// The poster's own error goes into a local, so the code the caller is about to return is left as
// it was.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// The signature of the model and of an external module's replacement for it.
using StateAtFn = void (*)(const QoTTleElem*, double*, double*, double*, int32_t*, QoErr&);

// A conversion error is dropped here, so callers get whatever text the conversion returned.
std::string Date(double t) {
  QoErr e = 0;
  return QoVeEpSecToDate(t, e);
}

double Sec(const std::string& text, QoErr& err) { return QoVeDateToEpSec(text, err); }

// The vector borrows the list's records and owns nothing. List entries count from 1, so entry k
// sits at index k - 1, which holds as long as the list has no null entry, since nulls are left
// out.
std::vector<QoTMsgp4Elem*> SetsOf(QoTList* list) {
  std::vector<QoTMsgp4Elem*> sets;
  if (!list) return sets;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(list, e);
  for (int32_t k = 1; k <= n; ++k)
    if (auto* s = static_cast<QoTMsgp4Elem*>(QoUtListGetNthEntry(k, list, e))) sets.push_back(s);
  return sets;
}

// The model's input block of a set, start and stop in seconds from the set's epoch.
QoTTleElem Input(const QoTMsgp4Elem* s, double start, double stop, double step) {
  QoTTleElem in{};
  // The first three fields carry the time grid here: start, stop and step. The set's own epoch
  // travels in epochNum, in its year-and-day form.
  in.epoch = start;
  in.second = stop;
  in.third = step;
  in.epochNum = s->epoch;
  in.nDot = s->meanMotionDot;
  in.nDdotMant = s->meanMotionDotDot;
  in.nDdotExp = s->iexp;
  in.bstarMant = s->bstar;
  in.bstarExp = s->ibexp;
  in.incl = s->inclination;
  in.node = s->raan;
  in.ecc = s->eccentricity;
  in.argp = s->argOfPerigee;
  in.manom = s->meanAnomaly;
  in.mmotion = s->meanMotion;
  return in;
}

// The built-in model, or the function of the set's external module.
StateAtFn ModelOf(const QoTMsgp4Elem* s, const char* objectPath) {
  // An external module is looked up through the object, so a call without an object path gets the
  // built-in model even for a set that names a module. A failed or empty lookup falls back to it
  // as well.
  if (s->module > 0 && objectPath) {
    QoErr e = 0;
    QoWord f = ExecFirst(objectPath, QO_UPLOCAL, "ExtModFunction", s->module, e);
    if (!e && f) return reinterpret_cast<StateAtFn>(f);
  }
  return QoAsMSGP4StateAt;
}

// States of a set over [start, stop] seconds from its epoch, in the model's frame, in tables
// sized once and left unzeroed (the model writes every state it counts); a lone run's tables
// become the ephemeris as they are.
struct Run {
  // Three owned tables of n states: one time, three position and three velocity values per state.
  double* t = nullptr;
  double* p = nullptr;
  double* v = nullptr;
  int32_t n = 0;
  Run() = default;
  // The source's pointers are cleared so that the tables keep a single owner when a run moves into
  // a vector; otherwise both destructors would free them.
  Run(Run&& o) noexcept : t(o.t), p(o.p), v(o.v), n(o.n) { o.t = o.p = o.v = nullptr; }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run() {
    QoErr e = 0;
    for (double* a : {t, p, v}) QoMMemFree(a, e);
  }
  // Stops at the first allocation that fails; tables already obtained stay in the run and go with
  // its destructor.
  bool Size(int32_t room, QoErr& err) {
    t = static_cast<double*>(QoMMemAllocNoZero(static_cast<size_t>(room), sizeof(double), err));
    if (!err)
      p = static_cast<double*>(
          QoMMemAllocNoZero(3 * static_cast<size_t>(room), sizeof(double), err));
    if (!err)
      v = static_cast<double*>(
          QoMMemAllocNoZero(3 * static_cast<size_t>(room), sizeof(double), err));
    return !err;
  }
};
// Sizes the tables from the model's own grid count, then lets the model fill them. An error can
// come back together with states: out.n then tells how many were made before the model gave up,
// and the caller decides whether to keep them.
void Predict(const QoTMsgp4Elem* s, double start, double stop, double step, const char* obj,
             Run& out, QoErr& err) {
  err = 0;
  const int32_t room = QoAsMSGP4GridCount(start, stop, step);
  out.n = 0;
  if (room < 1) {
    err = QO_VE_ERR_NULL;
    return;
  }
  if (!out.Size(room, err)) return;
  // The count goes in as the room available and comes back as the number of states written.
  out.n = room;
  const QoTTleElem in = Input(s, start, stop, step);
  ModelOf(s, obj)(&in, out.t, out.p, out.v, &out.n, err);
  // A count outside the tables' room would send later loops past their end, so it is taken as no
  // states.
  if (out.n < 0 || out.n > room) out.n = 0;
}

// The model's progress, shown in the display of the propagation under way.
struct ProgressRoute {
  QoTVePath* path = nullptr;
  QoWord handle = 0;
  double base = 0, span = 80;
  std::string text;  // what every step of the model shows, made once
};
ProgressRoute g_route;

// The model calls this while it runs. Cancellation is the one display result passed back to it;
// other display errors are dropped so that they don't end a run.
QoErr ModelProgress(int32_t percent, int32_t) {
  if (!g_route.path) return 0;
  QoErr st = 0;
  // The model's percentage is scaled from 0-80 onto the share of the current set. For the second
  // of two sets base is 40 and span is 40, so a model value of 40 shows as 40 + 40 * 40 / 80 = 60.
  QoUtPctCmpltUpdate(g_route.base + g_route.span * percent / 80.0, g_route.text.c_str(),
                     g_route.handle, st);
  return st == QO_VE_ERR_CANCELLED ? static_cast<QoErr>(QO_VE_ERR_CANCELLED) : QoErr{0};
}

// Ties the model's progress hook to a scope, so that each way out of a propagation removes it and
// no later run reports to a closed display. The route is global: one scope may be open at a time,
// since closing an inner one would clear the outer one's route.
struct RouteScope {
  RouteScope(QoTVePath* path, QoWord handle) {
    g_route = ProgressRoute{path, handle, 0, 80,
                            QoVePropProgressText(path, "Performing MSGP4 Propagation...")};
    QoAsMSGP4SetProgress(ModelProgress);
  }
  ~RouteScope() {
    QoAsMSGP4SetProgress(nullptr);
    g_route = ProgressRoute{};
  }
};

// Turns the model's states (absolute times) into the Earth-fixed frame in place: the model's
// frame (true equator, mean equinox) turned by the mean sidereal angle of each time at UT1
// into the pseudo-fixed frame, then by the polar motion into the Earth-fixed frame that
// places and the inertial frames' rotations take (one rotation carried on from the epoch at
// the inertial rate would drift from the mean sidereal angle by 6e-7 rad a day).
void ToFixed(const double* times, int32_t n, double* pos, double* vel, QoErr& err) {
  err = 0;
  if (n > 0) QoAsMeTeUt1ToFixedStates(times, n, pos, vel, err);
  if (n > 0 && !err) QoAsPseudoFixedToFixedStates(times, n, pos, vel, err);
}

// The path string comes back as memory the caller must free, so it is copied and released here. A
// null result becomes an empty name.
std::string ObjectOf(const QoTVePath* path) {
  QoErr e = 0;
  char* obj = QoVePathObjectPath(path, e);
  std::string s = obj ? obj : "";
  if (obj) QoMMemFree(obj, e);
  return s;
}

// Both offsets are signed days from the set's epoch: a start 129600 s after the epoch prints 1.5,
// and one before the epoch prints a negative number.
void PostFailure(const std::string& obj, double start, double stop, double epoch) {
  QoErr e;
  char text[1200];
  std::snprintf(text, sizeof text, "MSGP4 has failed for %s", obj.c_str());
  QoUtErrorPost(QO_VE_ERR_SGP4, text, 0, 0, e);
  QoUtErrorPost(QO_VE_ERR_SGP4,
                "The most likely cause is orbit decay due to an out of date element set", 0, 0, e);
  std::snprintf(text, sizeof text, "The start time is %lf days past the tle epoch",
                (start - epoch) / 86400.0);
  QoUtErrorPost(QO_VE_ERR_SGP4, text, 0, 0, e);
  std::snprintf(text, sizeof text, "The stop time is %lf days past the tle epoch",
                (stop - epoch) / 86400.0);
  QoUtErrorPost(QO_VE_ERR_SGP4, text, 0, 0, e);
}

// A set whose epoch lies more than a year from the span it is propagated over is most
// likely the wrong set (or a two-digit year read in the wrong century): the run goes on,
// and says so (a note, not a warning: an old set may well be the one meant).
void WarnFarEpoch(const std::string& obj, const QoTMsgp4Elem& set, double epoch, double start,
                  double stop) {
  constexpr double kYear = 365.25 * 86400.0;
  // The distance is measured to the nearer end of the span. An epoch inside the span gives a value
  // of zero or less and so no note; an epoch 400 days before the start gives 400 and is reported.
  const double days = epoch < start ? (start - epoch) / 86400.0 : (epoch - stop) / 86400.0;
  if (!(days * 86400.0 > kYear)) return;
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kSource, __LINE__,
              "%s: the element set %s of epoch %s lies %.1f days %s the interval it is "
              "propagated over (%s to %s)",
              obj.c_str(), set.sscNumber.c_str(), Date(epoch).c_str(), days,
              epoch < start ? "before" : "after", Date(start).c_str(), Date(stop).c_str());
}

}  // namespace

// Splits a yyddd.ddd epoch into year and day and puts the full year in front. 98001.5 splits into
// 98 and 1.5; with 1998 as the full year the result is 1998001.5, which sorts correctly across a
// change of century.
double QoVeMsgp4FullEpoch(double yyddd) {
  const double yy = std::trunc(yyddd / 1000.0);
  return QoAsMSGP4CenturyYear(yy) * 1000.0 + (yyddd - 1000.0 * yy);
}

double QoVeMsgp4EpochSec(const QoTMsgp4Elem* set, QoErr& err) {
  err = 0;
  if (!set) {
    err = QO_VE_ERR_NULL;
    return 0.0;
  }
  // A zero epoch stands for a set without one: it gives 0 seconds and no error.
  if (set->epoch == 0.0) return 0.0;
  char text[48];
  // Nine decimals of a day resolve about 0.09 ms. The width of 15 pads early years with blanks:
  // 98001.5 fills it as 98001.500000000, while 1001.5 gets a leading blank, so the columns stay
  // put.
  std::snprintf(text, sizeof text, "%15.9lf", set->epoch);
  return QoAsMSGP4EpochToEpSec(text, err);
}

// Returns 0 for text that gives no catalogue number: null, blank, more than nine digits, or a
// mixed text that isn't five characters long. Surrounding blanks don't count.
int32_t QoVeMsgp4CatalogOf(const char* text) {
  if (!text) return 0;
  std::string t = text;
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return 0;
  bool digits = true;
  for (char c : t) digits = digits && c >= '0' && c <= '9';
  // Nine digits reach at most 999999999, which fits an int32_t; ten could pass 2147483647.
  if (digits) return t.size() > 9 ? 0 : static_cast<int32_t>(std::atol(t.c_str()));
  if (t.size() != 5) return 0;
  // as columns 3-7 of a first line
  const std::string line = "1 " + t;
  return QoAsMSGP4CatalogNumber(line.c_str());
}

// ---- list functions

int QoVeMsgp4ElemCompare(const void* a, const void* b) {
  if (!a || !b) return 0;
  // Full years are compared because the raw numbers order wrongly over a century: day 1 of 2001 is
  // 1001 and would sort before 99365 of 1999.
  const double x = QoVeMsgp4FullEpoch(static_cast<const QoTMsgp4Elem*>(a)->epoch);
  const double y = QoVeMsgp4FullEpoch(static_cast<const QoTMsgp4Elem*>(b)->epoch);
  return x < y ? -1 : x > y ? 1 : 0;
}
int QoVeMsgp4ElemCompare2(const void* a, const void* b) { return QoVeMsgp4ElemCompare(a, b); }

void QoVeMsgp4ElemCopy(const void* record, void** copy, QoErr& err) {
  err = 0;
  if (!copy) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  *copy = QoVeMsgp4ElemCopy2(record, err);
}

// The caller owns the copy and must release it with QoVeMsgp4ElemFree: the record holds strings,
// so it is made with new and has to end with delete.
void* QoVeMsgp4ElemCopy2(const void* record, QoErr& err) {
  err = 0;
  if (!record) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return nullptr;
  }
  return new QoTMsgp4Elem(*static_cast<const QoTMsgp4Elem*>(record));
}

void QoVeMsgp4ElemFree(void* record, QoErr& err) {
  err = 0;
  delete static_cast<QoTMsgp4Elem*>(record);
}
void QoVeFreeMsgp4Data(void* record, QoErr& err) { QoVeMsgp4ElemFree(record, err); }

// ---- selection and chaining

void QoVeMsgp4Select(QoTList* list, const QoTUtInterval* iv, int32_t* first, int32_t* last,
                     QoErr& err) {
  // Gives 1-based, inclusive positions. Without an interval the whole list is chosen. With one,
  // the range runs from the first set that stops at or after the interval's start to the first
  // that stops at or after its end: for stops 100, 200 and 300 and an interval of 150 to 250 it is
  // sets 2 to 3. The stop times must already be chained.
  err = 0;
  if (!list || !first || !last) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  const std::vector<QoTMsgp4Elem*> sets = SetsOf(list);
  const int32_t n = static_cast<int32_t>(sets.size());
  *first = 1;
  *last = iv ? 1 : n;
  if (n < 2 || !iv) return;
  auto firstNotBefore = [&](double t, int32_t from) {
    for (int32_t k = from; k <= n; ++k) {
      QoErr e = 0;
      const double stop = Sec(sets[k - 1]->stopTime, e);
      // A set whose stop time can't be read is passed over. When no set reaches the time, the last
      // one is returned, which then has to be run beyond its own span.
      if (!e && !(stop < t)) return k;
    }
    return n;
  };
  *first = firstNotBefore(iv->start, 1);
  *last = *first < n ? firstNotBefore(iv->stop, 1) : *first;
  // An interval that ends before it starts could put last below first; the range is kept to at
  // least one set.
  if (*last < *first) *last = *first;
}

// Walks the list in order and makes the spans of the sets in use meet end to end. c is the latest
// set in use and n the next candidate, whose switch method decides the time at which c hands over
// to n. The first set starts at its epoch, and start and stop times already in the records are
// overwritten.
void QoVeMsgp4Chain(QoTList* list, QoErr& err) {
  err = 0;
  const std::vector<QoTMsgp4Elem*> sets = SetsOf(list);
  if (sets.empty()) return;
  QoErr e = 0;
  QoTMsgp4Elem* c = sets[0];
  c->startTime = Date(QoVeMsgp4EpochSec(c, e));
  double lastEpoch = QoVeMsgp4EpochSec(c, e);
  for (size_t k = 1; k < sets.size(); ++k) {
    QoTMsgp4Elem* n = sets[k];
    if (c->timeStep == 0.0) c->timeStep = kDefaultStep;
    const double p = QoVeMsgp4EpochSec(c, e);
    const double en = QoVeMsgp4EpochSec(n, e);
    lastEpoch = en;
    double at = en;
    switch (n->switchMethod) {
      // Halfway between the two epochs: with epochs at 0 and 7200 s the switch falls at 3600 s.
      case QO_VE_SWITCH_MIDPOINT:
        at = p + (en - p) / 2.0;
        break;
      // The switch goes where the two predictions come closest; if that search fails, it falls
      // back to the later set's epoch.
      case QO_VE_SWITCH_CLOSEST: {
        QoErr se = 0;
        double t = en;
        QoVeMsgp4SwitchTime(c, n, &t, se);
        at = se ? en : t;
        break;
      }
      // This method reads the set's own start time before it is rewritten below; a text that can't
      // be read falls back to the epoch.
      case QO_VE_SWITCH_OWN_START: {
        QoErr se = 0;
        const double t = Sec(n->startTime, se);
        at = se ? en : t;
        break;
      }
      default:
        break;
    }
    // A skipped set shrinks to a zero-length span at its epoch. c stays where it is, so the next
    // set in use joins onto the one before the skipped set.
    if (n->switchMethod == QO_VE_SWITCH_SKIP) {
      n->startTime = n->stopTime = Date(en);
      continue;
    }
    // One text serves as both the stop of the old set and the start of the new one, so rounding in
    // the date can't open a gap between them.
    n->startTime = c->stopTime = Date(at);
    c = n;
  }
  // The last set in use keeps its own stop time unless that equals its start. It is then stretched
  // to the epoch of the last set in the list, which lies further on when the sets after it are
  // skipped.
  if (c->startTime == c->stopTime) c->stopTime = Date(lastEpoch);
  // A last set without a time step takes that of the last set in use. If both are the same record
  // the step stays zero, and the propagation puts in the default.
  if (sets.back()->timeStep == 0.0) sets.back()->timeStep = c->timeStep;
}

// ---- closest approach

namespace {
// Carried through the optimizer as its untyped data pointer; err collects a failure that a
// function returning a plain distance can't report.
struct SwitchSearch {
  const QoTMsgp4Elem* a;
  const QoTMsgp4Elem* b;
  double d;  // b's epoch minus a's, s
  QoErr err;
};

// Start equal to stop asks the model for a single state, and anything but exactly one counts as
// failure. No object path is passed, so these probes use the built-in model.
bool StateOf(const QoTMsgp4Elem* s, double offset, double r[3], double v[3]) {
  double t = 0;
  int32_t n = 1;
  QoErr e = 0;
  const QoTTleElem in = Input(s, offset, offset, 1.0);
  ModelOf(s, nullptr)(&in, &t, r, v, &n, e);
  return !e && n == 1;
}
bool PositionAt(const QoTMsgp4Elem* s, double offset, double r[3]) {
  double v[3];
  return StateOf(s, offset, r, v);
}

}  // namespace

double QoVeMsgp4SwitchDist2(double offset, void* data);

namespace {
// The sampled search stops within a fraction of a second where the predictions drift
// apart slowly; a golden-section search on the distance itself places the switch finer.
double Polish(SwitchSearch& s, double at, double step) {
  // The bracket is one sample step on both sides, cut to the span between the two epochs, so the
  // switch can't land before a's epoch or after b's.
  double lo = at - step > 0 ? at - step : 0, hi = at + step < s.d ? at + step : s.d;
  // With this ratio one of the two inner points of a round serves again in the next, so a round
  // costs one new distance. The bracket keeps 0.618 of its width each time: about 242 s shrinks
  // below 1e-5 s in 36 rounds, well inside the limit of 200.
  constexpr double g = 0.6180339887498949;
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = QoVeMsgp4SwitchDist2(x1, &s), f2 = QoVeMsgp4SwitchDist2(x2, &s);
  for (int i = 0; i < 200 && hi - lo > 1e-5; ++i) {
    if (f1 <= f2) {
      hi = x2, x2 = x1, f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = QoVeMsgp4SwitchDist2(x1, &s);
    } else {
      lo = x1, x1 = x2, f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = QoVeMsgp4SwitchDist2(x2, &s);
    }
  }
  // After a failed prediction the comparisons mean nothing, so the starting time is handed back.
  if (s.err) return at;
  const double best = 0.5 * (lo + hi);
  // The refined time is taken only if it is no worse than the starting one, as the distance may
  // have more than one dip inside the bracket.
  return QoVeMsgp4SwitchDist2(best, &s) <= QoVeMsgp4SwitchDist2(at, &s) ? best : at;
}
}  // namespace

// Both model frames are inertial (true equator and mean equinox of their own epochs, which
// differ by a few milliarcseconds a day): the predictions are compared as they stand, as
// their body-fixed states at one instant would be.
double QoVeMsgp4SwitchDist2(double offset, void* data) {
  // offset counts from a's epoch, and b is asked for the same instant from its own: with epochs
  // 7200 s apart, offset 3000 is -4200 for b. The square is enough for a search, since it has its
  // minimum where the distance has.
  auto* s = static_cast<SwitchSearch*>(data);
  double ra[3], rb[3];
  if (!PositionAt(s->a, offset, ra) || !PositionAt(s->b, offset - s->d, rb)) {
    // The error is left in the search record because the return value is just a number, and the
    // huge distance keeps the failed point from passing as the minimum.
    s->err = QO_VE_ERR_SGP4;
    return HUGE_VAL;
  }
  const double dx = ra[0] - rb[0], dy = ra[1] - rb[1], dz = ra[2] - rb[2];
  return dx * dx + dy * dy + dz * dz;
}

// Finds the time between the two epochs at which the predictions are closest, in three stages:
// sample both on a common grid, refine with the optimizer, then polish around the result. Where
// sampling gives nothing to compare, the time is b's epoch and err is set.
void QoVeMsgp4SwitchTime(const QoTMsgp4Elem* a, const QoTMsgp4Elem* b, double* time, QoErr& err) {
  err = 0;
  if (!a || !b || !time) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  QoErr e = 0;
  const double ea = QoVeMsgp4EpochSec(a, e);
  const double eb = QoVeMsgp4EpochSec(b, e);
  const double d = eb - ea;
  // Without a mean motion there is no sampling step, and without a later epoch no span to search.
  // Both cases switch at b's epoch and are not errors.
  if (!(a->meanMotion > 0.0) || !(d > 0.0)) {
    *time = eb;
    return;
  }
  // The step is about a fiftieth of a revolution: at 15 revolutions a day it is 1814.4 / 15 =
  // 120.96 s, some 48 samples in a period of 5760 s.
  const double step = 0.02 * 90720.0 / a->meanMotion;
  Run ra, rb;
  QoErr pa = 0, pb = 0;
  // The two grids have the same length and step, 0 to d for a and -d to 0 for b, so state i of
  // both runs belongs to the same instant. If one run ends early, the comparison covers the states
  // both have.
  Predict(a, 0.0, d, step, nullptr, ra, pa);
  Predict(b, -d, 0.0, step, nullptr, rb, pb);
  const int32_t n = ra.n < rb.n ? ra.n : rb.n;
  if (n < 1) {
    err = pa ? pa : pb ? pb : QO_VE_ERR_SGP4;
    *time = eb;
    return;
  }
  std::vector<double> x(n), y(n);
  for (int32_t i = 0; i < n; ++i) {
    x[i] = ra.t[i];
    double s = 0;
    for (int k = 0; k < 3; ++k) {
      const double dk = ra.p[3 * i + k] - rb.p[3 * i + k];
      s += dk * dk;
    }
    y[i] = s;
  }
  SwitchSearch search{a, b, d, 0};
  double bestX = x[0], bestY = y[0];
  QoErr oe = 0;
  if (n >= 2)
    QoUtOptimizeFindExtremum(x.data(), y.data(), n, QO_OPT_MINIMUM, QoVeMsgp4SwitchDist2, &search,
                             4, &bestX, &bestY, oe);
  // The optimizer may have changed its outputs before it failed, so the smallest sample is looked
  // up afresh. An error left in search also makes Polish return that sample as it is.
  if (oe || search.err) {
    // the best sample stands when the refinement cannot run
    bestX = x[0];
    bestY = y[0];
    for (int32_t i = 1; i < n; ++i)
      if (y[i] < bestY) bestX = x[i], bestY = y[i];
  }
  *time = Polish(search, bestX, step) + ea;
}

// Measures how far apart the two predictions are at b's start time, the switch time once the sets
// are chained. On an error the distance isn't written.
void QoVeMsgp4SwitchGap(const QoTMsgp4Elem* a, const QoTMsgp4Elem* b, double* distance,
                        QoErr& err) {
  err = 0;
  if (!a || !b || !distance) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  QoErr e = 0;
  const double ea = QoVeMsgp4EpochSec(a, e);
  const double eb = QoVeMsgp4EpochSec(b, e);
  const double start = Sec(b->startTime, e);
  if (e) {
    err = e;
    return;
  }
  SwitchSearch s{a, b, eb - ea, 0};
  const double d2 = QoVeMsgp4SwitchDist2(start - ea, &s);
  if (s.err) {
    err = s.err;
    return;
  }
  *distance = std::sqrt(d2);
}

// ---- propagation

void QoVeMsgp4Propagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err) {
  // Runs the path's sets over the requested interval, or over the available or the sets' own span
  // without one, and installs the joined states. A cancelled or failed run returns before the
  // installation, so the ephemeris in place stays; a run the model cut short is still installed,
  // with what it produced.
  err = 0;
  QoErr e = 0;
  if (!path || !path->propData || !path->elemSets || QoUtListNumEntries(path->elemSets, e) < 1) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  QoWord handle = 0;
  QoErr state = 0;
  // The display writes a cancellation into state, which is looked at before each set and once more
  // after the last.
  QoVePropProgressBegin(path, "Performing MSGP4 Propagation...", &handle, &state);
  RouteScope route(path, handle);
  const std::string obj = ObjectOf(path);
  // A single set has nothing to join onto and keeps its own start and stop. Several must be
  // chained first, since the selection reads the stop times that chaining writes.
  if (QoUtListNumEntries(path->elemSets, e) > 1) QoVeMsgp4Chain(path->elemSets, e);
  std::vector<QoTMsgp4Elem*> sets = SetsOf(path->elemSets);
  int32_t first = 1, last = 1;
  QoVeMsgp4Select(path->elemSets, requested, &first, &last, e);
  std::vector<int32_t> used;
  for (int32_t k = first; k <= last; ++k)
    if (sets[k - 1]->switchMethod != QO_VE_SWITCH_SKIP) used.push_back(k);
  // If the range holds nothing but skipped sets, its first one is used all the same, so that there
  // is a set to propagate.
  if (used.empty()) used.push_back(first);
  const QoTUtInterval* avail = path->ephem.available;

  std::vector<Run> runs;
  std::vector<double> epochs;
  int64_t total = 0;
  QoErr modelErr = 0;
  // The set's times are put back to the span of the ephemeris still in place, because they may
  // already have been changed for the run being given up.
  auto cancel = [&](QoTMsgp4Elem* set) {
    if (avail && set) {
      set->startTime = Date(avail->start);
      set->stopTime = Date(avail->stop);
    }
    QoVePropProgressEnd(handle);
    err = QO_VE_ERR_CANCELLED;
  };
  auto fail = [&](QoErr code) {
    QoVePropProgressEnd(handle);
    err = code;
  };
  for (size_t u = 0; u < used.size(); ++u) {
    QoTMsgp4Elem* set = sets[used[u] - 1];
    if (state == QO_VE_ERR_CANCELLED) return cancel(set);
    const bool isFirst = u == 0, isLast = u + 1 == used.size();
    QoErr te = 0;
    double start = 0, stop = 0;
    // The request sets the outer ends and the chained times the inner ones. With a switch at 200
    // and a request of 150 to 250, the first set runs from 150 to 200 and the second from 200 to
    // 250.
    if (isFirst && requested)
      start = requested->start;
    else if (isFirst && avail)
      start = avail->start;
    else
      start = Sec(set->startTime, te);
    // The available stop is used just for a lone set; with several sets and no request, the last
    // one runs to its own stop time.
    if (isLast && requested)
      stop = requested->stop;
    else if (used.size() == 1 && !requested && avail)
      stop = avail->stop;
    else if (!te)
      stop = Sec(set->stopTime, te);
    if (te) return fail(te);
    // The outer ends are written back to the records, so that the sets show the span they were
    // really run over.
    if (requested) {
      if (isFirst) set->startTime = Date(start);
      if (isLast) set->stopTime = Date(stop);
    }
    if (set->timeStep == 0.0) set->timeStep = kDefaultStep;
    const double epoch = QoVeMsgp4EpochSec(set, te);
    if (te) return fail(te);
    if (stop < start) {
      // a span that ends before it begins has no points to make
      QoErr pe;
      QoUtErrorPost(QO_VE_ERR_NULL, kSource, __LINE__, 0, pe);
      QoUtErrorPost(
          QO_VE_ERR_NULL,
          ("The stop time of an element set of " + obj + " lies before its start").c_str(), 0, 0,
          pe);
      return fail(QO_VE_ERR_NULL);
    }
    // A set without mean motion describes no orbit and adds no states.
    if (set->meanMotion == 0.0) continue;
    WarnFarEpoch(obj, *set, epoch, start, stop);
    // The first 80 percent of the display is shared equally among the sets: with two, they cover 0
    // to 40 and 40 to 80.
    g_route.base = 80.0 * static_cast<double>(u) / static_cast<double>(used.size());
    g_route.span = 80.0 / static_cast<double>(used.size());
    Run r;
    QoErr me = 0;
    Predict(set, start - epoch, stop - epoch, set->timeStep, obj.c_str(), r, me);
    if (me == QO_VE_ERR_CANCELLED) {
      QoErr s2;
      QoVePropProgressUpdate(path, 100, "Process Cancelled...", handle, &s2);
      return cancel(set);
    }
    // A model failure doesn't end the run: the states made before it are kept and messages are
    // posted below. Other errors give up the propagation.
    if (me && me != QO_VE_ERR_SGP4) return fail(me);
    // Has to be taken before the last state is dropped: it tells whether the model reached the end
    // of its grid.
    const bool whole = r.n == QoAsMSGP4GridCount(start - epoch, stop - epoch, set->timeStep);
    // The next set starts at the time this one stops, so the final state is left out here to keep
    // that instant from appearing twice.
    if (used.size() > 1 && !isLast && r.n > 0) --r.n;
    // The conversion to the Earth-fixed frame needs absolute times, so this has to come before
    // ToFixed.
    for (int32_t i = 0; i < r.n; ++i) r.t[i] += epoch;
    // the ends are the span's own times, not their round trip through the set's epoch
    if (r.n > 0) r.t[0] = start;
    // A run that stopped early ends before the requested stop, so its last state keeps its own
    // time and isn't relabelled.
    if (whole && isLast && r.n > 1) r.t[r.n - 1] = stop;
    QoErr fe = 0;
    ToFixed(r.t, r.n, r.p, r.v, fe);
    if (fe) return fail(fe);
    if (me == QO_VE_ERR_SGP4) PostFailure(obj, start, stop, epoch);
    modelErr = me;
    total += r.n;
    runs.push_back(std::move(r));
    epochs.push_back(epoch);
  }
  if (state == QO_VE_ERR_CANCELLED) return cancel(sets[used.back() - 1]);
  QoVePropProgressUpdate(path, 80, "Performing MSGP4 Propagation...", handle, &state);
  double *times = nullptr, *pos = nullptr, *vel = nullptr;
  const size_t n = static_cast<size_t>(total);
  // A lone run gives up its tables instead of having them copied. The swap leaves null pointers in
  // the run, so its destructor no longer reaches the arrays being installed.
  if (n > 0 && runs.size() == 1) {
    QoVePropProgressUpdate(path, 84, "Copying Propagated Ephemeris...", handle, &state);
    std::swap(times, runs[0].t);
    std::swap(pos, runs[0].p);
    std::swap(vel, runs[0].v);
  } else if (n > 0) {
    QoVePropProgressUpdate(path, 84, "Copying Propagated Ephemeris...", handle, &state);
    QoErr ae = 0;
    times = static_cast<double*>(QoMMemAllocNoZero(n, sizeof(double), ae));
    if (!ae) pos = static_cast<double*>(QoMMemAllocNoZero(3 * n, sizeof(double), ae));
    if (!ae) vel = static_cast<double*>(QoMMemAllocNoZero(3 * n, sizeof(double), ae));
    // These are plain pointers without an owner yet, so those already allocated must be freed
    // here; the runs clean up after themselves.
    if (ae) {
      QoErr f2;
      for (double* t : {times, pos, vel})
        if (t) QoMMemFree(t, f2);
      return fail(ae);
    }
    size_t at = 0;
    for (const Run& r : runs) {
      std::memcpy(times + at, r.t, sizeof(double) * r.n);
      std::memcpy(pos + 3 * at, r.p, sizeof(double) * 3 * r.n);
      std::memcpy(vel + 3 * at, r.v, sizeof(double) * 3 * r.n);
      at += static_cast<size_t>(r.n);
    }
  }
  QoVePropProgressUpdate(path, n > 0 ? 87 : 84, "Post Processing...", handle, &state);
  QoErr ie = 0;
  // The tables are handed over with this call and not freed here afterwards. With no states at
  // all, the call still goes ahead with a count of 0 and null tables.
  QoVePathInstallEphem(path, static_cast<int32_t>(n), times, pos, vel, ie);
  QoVePropProgressEnd(handle);
  // An installation error outranks the model's, which is returned even though the states it did
  // produce were installed.
  err = ie ? ie : modelErr;
}

// ---- element sets of a satellite

QoTMsgp4Elem* QoVeMsgp4FromTle(const QoTTle* tle, QoErr& err) {
  // Builds a new set that the caller owns until a path takes it; null comes back with err set.
  err = 0;
  if (!tle) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return nullptr;
  }
  QoTTleElem f{};
  QoAsMSGP4ParseTle(tle, &f, err);
  if (err) return nullptr;
  auto* r = new QoTMsgp4Elem();
  r->epoch = f.epochNum;
  r->epochSec = f.epoch;
  r->meanMotionDot = f.nDot;
  r->meanMotionDotDot = f.nDdotMant;
  r->iexp = f.nDdotExp;
  r->bstar = f.bstarMant;
  r->ibexp = f.bstarExp;
  r->inclination = f.incl;
  r->raan = f.node;
  r->eccentricity = f.ecc;
  r->argOfPerigee = f.argp;
  r->meanAnomaly = f.manom;
  r->meanMotion = f.mmotion;
  r->revNum = f.revNum;
  // The line is read up to its array's size, so one that fills the array without a terminator is
  // still handled.
  std::string cat(tle->line1, strnlen(tle->line1, sizeof tle->line1));
  // Columns 3 to 7 of the first line hold the catalogue number: a line starting "1 25544U" gives
  // 25544.
  cat = cat.size() > 2 ? cat.substr(2, 5) : std::string();
  while (!cat.empty() && cat.front() == ' ') cat.erase(0, 1);
  while (!cat.empty() && cat.back() == ' ') cat.pop_back();
  // When those columns are blank or absent, the element set's name stands in, cut to the longest
  // number text allowed.
  r->sscNumber = cat.empty() ? tle->name.substr(0, QO_VE_SSC_MAX) : cat;
  QoErr e = 0;
  const double epoch = QoVeMsgp4EpochSec(r, e);
  r->startTime = Date(epoch);
  // The default span is one revolution from the epoch: 15 revolutions a day give 86400 / 15 = 5760
  // s. Without a mean motion the span has no length, which also avoids a division by zero.
  r->stopTime = Date(r->meanMotion != 0.0 ? epoch + 86400.0 / r->meanMotion : epoch);
  r->line1.assign(tle->line1, strnlen(tle->line1, sizeof tle->line1));
  r->line2.assign(tle->line2, strnlen(tle->line2, sizeof tle->line2));
  r->line3.assign(tle->line3, strnlen(tle->line3, sizeof tle->line3));
  return r;
}

namespace {
// Callers must clear err first and test it afterwards rather than the pointer: a missing path sets
// err although the vehicle itself is returned.
QoTVehicle* VehicleOf(const char* path, QoWord data, QoErr& err) {
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !veh) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
  }
  return veh;
}
}  // namespace

QoWord QoVeSetMsgp4(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = VehicleOf(path, data, err);
  if (err) return data;
  // The elements are parsed before the path is touched, so bad input leaves the satellite as it
  // was.
  QoTMsgp4Elem* r = QoVeMsgp4FromTle(reinterpret_cast<const QoTTle*>(arg), err);
  if (!r) return data;
  QoVePathSetProp(&veh->path, QO_VE_PATH_ORBIT, "MSGP4", r, 1, err);
  return data;
}

QoWord QoVeUpdateMsgp4(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = VehicleOf(path, data, err);
  if (err) return data;
  QoTMsgp4Elem* r = QoVeMsgp4FromTle(reinterpret_cast<const QoTTle*>(arg), err);
  if (!r) return data;
  QoVePathAddElemSet(&veh->path, QO_VE_PATH_ORBIT, "MSGP4", r, err);
  // After a failure the set still belongs to this function unless the path already holds it as its
  // data; deleting it then would leave the path with a dangling pointer.
  if (err && veh->path.propData != r) delete r;
  return data;
}

namespace {
// The answer is passed on by address, so slot must outlive the call; the callers hand in a static,
// which their next call overwrites. No vehicle or no propagator name gives 0.
QoWord IsNamed(QoWord data, const char* name, int32_t& slot) {
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  slot = veh && veh->path.propName && std::strcmp(veh->path.propName, name) == 0 ? 1 : 0;
  return reinterpret_cast<QoWord>(&slot);
}
}  // namespace

QoWord QoVeIsMSGP4(const char*, QoWord data, QoWord, QoErr& err) {
  static int32_t answer = 0;
  err = 0;
  return IsNamed(data, "MSGP4", answer);
}

QoWord QoVeIsExternalMSGP4(const char*, QoWord data, QoWord, QoErr& err) {
  static int32_t answer = 0;
  err = 0;
  return IsNamed(data, "ExternalMSGP4", answer);
}

// Returns the address of a static double, good until the next call. A path without sets answers 0
// without an error, while a missing vehicle or missing propagation data sets err.
QoWord QoVeMsgp4Epoch(const char*, QoWord data, QoWord, QoErr& err) {
  static double answer = 0.0;
  err = 0;
  answer = 0.0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh || !veh->path.propData) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return reinterpret_cast<QoWord>(&answer);
  }
  QoTVePath& p = veh->path;
  if (!p.elemSets) return reinterpret_cast<QoWord>(&answer);
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(p.elemSets, e);
  // An index outside 1 to n falls back to the first set.
  const int32_t k = p.elemIndex >= 1 && p.elemIndex <= n ? p.elemIndex : 1;
  auto* set = n ? static_cast<const QoTMsgp4Elem*>(QoUtListGetNthEntry(k, p.elemSets, e)) : nullptr;
  if (!set) return reinterpret_cast<QoWord>(&answer);
  char text[48];
  // Eight decimals of a day are the precision of a two-line epoch, just under a millisecond.
  std::snprintf(text, sizeof text, "%.8lf", set->epoch);
  const double t = set->epoch == 0.0 ? 0.0 : QoAsMSGP4EpochToEpSec(text, e);
  answer = e ? 0.0 : t;
  return reinterpret_cast<QoWord>(&answer);
}

namespace {

// Replaces the path's element sets by those of the list that carry the template's catalogue
// number, the last maxTle of them (all with 0); each takes the template's file name, number,
// time step and, with withModule, its propagation module and switch method.
void InstallSets(QoTVePath& p, const QoTList* list, const QoTMsgp4Elem& tmpl, int32_t maxTle,
                 const char* name, int32_t external, bool withModule) {
  // The old sets are deleted before the new ones are built, so the template must be the caller's
  // own copy and not a record of this list. If no entry matches, the path ends up without sets,
  // which callers check with HasSets.
  QoErr e = 0;
  if (p.elemSets) QoUtListDelete(p.elemSets, e);
  p.elemSets = nullptr;
  p.elemIndex = 0;
  const int32_t want = QoVeMsgp4CatalogOf(tmpl.sscNumber.c_str());
  // The reader sorts by catalogue number and epoch: the last ones kept are the latest.
  std::vector<const QoTTle*> picked;
  const int32_t n = QoUtListNumEntries(const_cast<QoTList*>(list), e);
  for (int32_t k = 1; k <= n; ++k) {
    auto* t = static_cast<const QoTTle*>(QoUtListGetNthEntry(k, const_cast<QoTList*>(list), e));
    if (!t || QoAsMSGP4CatalogNumber(t->line1) != want) continue;
    picked.push_back(t);
    // Dropping the oldest whenever there is one too many keeps a sliding window: with a limit of
    // 2, sets A, B and C leave B and C.
    if (maxTle > 0 && static_cast<int32_t>(picked.size()) > maxTle) picked.erase(picked.begin());
  }
  bool firstSet = true;
  for (const QoTTle* t : picked) {
    QoErr be = 0;
    QoTMsgp4Elem* r = QoVeMsgp4FromTle(t, be);
    if (!r) continue;
    r->externalFile = tmpl.externalFile;
    r->sscNumber = tmpl.sscNumber;
    r->timeStep = tmpl.timeStep;
    if (withModule) {
      r->module = tmpl.module;
      r->switchMethod = tmpl.switchMethod;
    }
    r->external = external;
    // The first set goes in with the propagator's name and the rest are added to it. firstSet is
    // cleared only on success, so if the first one fails the next takes its place.
    if (firstSet)
      QoVePathSetProp(&p, QO_VE_PATH_ORBIT, name, r, 1, be);
    else
      QoVePathAddElemSet(&p, QO_VE_PATH_ORBIT, name, r, be);
    if (be) {
      // Freed only if the path hasn't taken it as its data, as in QoVeUpdateMsgp4.
      if (p.propData != r) delete r;
      continue;
    }
    firstSet = false;
  }
}

bool HasSets(const QoTVePath& p) {
  QoErr e = 0;
  return p.elemSets && QoUtListNumEntries(p.elemSets, e) > 0;
}

// IntervalUpdate (Local) with the interval given, or without one.
void UpdateOver(const char* path, QoWord iv, QoErr& err) {
  // The interval is copied because iv can point at the path's own available interval, which may
  // change during the update. The copy lives as long as the call.
  QoTUtInterval span{};
  if (iv) {
    const double* t = reinterpret_cast<const double*>(iv);
    span.start = t[0];
    span.stop = t[1];
  }
  ExecFirst(path, QO_LOCAL, "IntervalUpdate", iv ? reinterpret_cast<QoWord>(&span) : 0, err);
}

// The element-set file a set names, joined to the load folder when it holds no folder.
std::string SetFileIn(const char* dir, std::string name) {
  // A name with a slash, backslash or closing bracket counts as having a folder and is left alone.
  // Otherwise a.tle in /data becomes /data/a.tle, without doubling a slash already there; an empty
  // name stays empty.
  if (!name.empty() && name.find_first_of("\\/]") == std::string::npos && dir && *dir) {
    std::string d = dir;
    if (d.back() != '/' && d.back() != '\\') d += '/';
    name = d + name;
  }
  return name;
}

}  // namespace

// Replaces the satellite's sets by the matching ones of a list the caller passes in and still
// owns, then has the path updated over an interval.
QoWord QoVeLoadExternMsgp4(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = VehicleOf(path, data, err);
  if (err) return data;
  auto* list = reinterpret_cast<QoTList*>(arg);
  QoTVePath& p = veh->path;
  if (!list || !p.propData) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return data;
  }
  // Copied by value because the record may go away with the old sets, while its file, number and
  // step are still needed for the new ones.
  const QoTMsgp4Elem tmpl = *static_cast<const QoTMsgp4Elem*>(p.propData);
  const int32_t maxTle = veh->tleSel && veh->tleSel->maxTle > 0 ? veh->tleSel->maxTle : 0;
  InstallSets(p, list, tmpl, maxTle, tmpl.external ? "ExternalMSGP4" : "MSGP4", tmpl.external,
              true);
  QoErr e = 0;
  // Finding no sets is reported in messages and not through err, and the update below still takes
  // place.
  if (!HasSets(p)) {
    QoErr pe;
    QoUtErrorPost(QO_VE_ERR_NULL, kSource, __LINE__, 0, pe);
    QoUtErrorPost(QO_VE_ERR_NULL, "Auto Load TLE - No Element Sets Found ", 0, 0, pe);
    // the satellite keeps no path: say which one and why
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, QO_VE_ERR_NULL, kSource, __LINE__,
                "%s has no path: its element-set file %s holds no set of catalogue number %s", path,
                tmpl.externalFile.empty() ? "(none)" : tmpl.externalFile.c_str(),
                tmpl.sscNumber.c_str());
  }
  QoWord iv = 0;
  // A set kept in the satellite is run again over the span it had; an external one, or a path
  // without ephemeris, asks the object above for its interval.
  if (tmpl.external || !p.ephem.available)
    iv = ExecFirst(path, QO_UPLOCAL, "GetInterval", 0, e);
  else
    iv = reinterpret_cast<QoWord>(p.ephem.available);
  UpdateOver(path, iv, err);
  return data;
}

// Reads the set file named by the path's current data and rebuilds the sets from it. With
// stateOnly the propagation module and switch method of the old set aren't carried over.
void QoVeMsgp4AutoLoad(const char* path, QoTVehicle* veh, const char* dir, bool stateOnly,
                       QoErr& err) {
  err = 0;
  if (!path || !veh || !veh->path.propData) {
    err = QO_VE_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  QoTVePath& p = veh->path;
  const QoTMsgp4Elem tmpl = *static_cast<const QoTMsgp4Elem*>(p.propData);
  const std::string file = SetFileIn(dir, tmpl.externalFile);
  int32_t kind = 0;
  QoTList* sets = nullptr;
  if (!file.empty() && QoUtFileIsReadable(file.c_str(), &kind) && kind == 1)
    QoAsMSGP4ReadTleFile(file.c_str(), nullptr, &sets, err);
  // Success is judged by whether a list came back. This test comes before the old sets are
  // removed, so a file that can't be read leaves them in place.
  if (!sets) {
    QoErr pe;
    err = QO_VE_ERR_FILE;
    QoUtErrorPost(err, kSource, __LINE__, 0, pe);
    QoUtErrorPost(err, ("Element-set file " + file + " cannot be read.").c_str(), 0, 0, pe);
    return;
  }
  // The reader may report an error and still return sets; these are used and the code is dropped.
  err = 0;
  const int32_t maxTle = veh->tleSel && veh->tleSel->maxTle > 0 ? veh->tleSel->maxTle : 0;
  InstallSets(p, sets, tmpl, maxTle, "ExternalMSGP4", 1, !stateOnly);
  QoErr e = 0;
  // The path's new records were built from these entries and don't point to them, so the list read
  // here can go.
  QoUtListDelete(sets, e);
  if (!HasSets(p)) {
    QoErr pe;
    QoUtErrorPost(QO_VE_ERR_NULL, kSource, __LINE__, 0, pe);
    QoUtErrorPost(QO_VE_ERR_NULL,
                  stateOnly ? "Auto Load TLE - No Element Sets Found"
                            : "Auto Load TLE - No Element Sets Found ",
                  0, 0, pe);
  }
  QoErr ue = 0;
  // Errors of the update stay local: err tells whether the file was read, not whether the
  // propagation worked.
  UpdateOver(path, ExecFirst(path, QO_UPLOCAL, "GetInterval", 0, e), ue);
}

// ---- registration

const QoTMethod* QoVeMsgp4EpochMethods(int32_t* count) {
  // One handler answers all four names, so the coordinate-system epoch is the same as the set's
  // epoch for both propagators.
  static const QoTMethod methods[] = {
      {"ExternalMSGP4Epoch", QoVeMsgp4Epoch, 0},
      {"MSGP4Epoch", QoVeMsgp4Epoch, 0},
      {"ExternalMSGP4CrdSysEpoch", QoVeMsgp4Epoch, 0},
      {"MSGP4CrdSysEpoch", QoVeMsgp4Epoch, 0},
  };
  if (count) *count = static_cast<int32_t>(sizeof methods / sizeof methods[0]);
  return methods;
}

const QoTMethod* QoVeMsgp4SatMethods(int32_t* count) {
  static const QoTMethod methods[] = {
      {"SetMsgp4", QoVeSetMsgp4, 0},
      {"UpdateMsgp4", QoVeUpdateMsgp4, 0},
      {"IsMSGP4", QoVeIsMSGP4, 0},
      {"IsExternalMSGP4", QoVeIsExternalMSGP4, 0},
      {"LoadExternMsgp4", QoVeLoadExternMsgp4, 0},
  };
  if (count) *count = static_cast<int32_t>(sizeof methods / sizeof methods[0]);
  return methods;
}

// The two propagators differ in how they load and save; propagation, freeing, comparing and
// copying are shared. A failed registration ends the function before any class methods are added.
void QoVeRegisterMsgp4Rows(QoErr& err) {
  err = 0;
  QoVeRegisterPropagator("MSGP4", QO_VE_PATH_ORBIT,
                         {QoVeMsgp4Load, QoVeMsgp4Save, QoVeMsgp4Propagate, QoVeFreeMsgp4Data,
                          QoVeMsgp4ElemCompare, QoVeMsgp4ElemCopy},
                         err);
  if (err) return;
  QoVeRegisterPropagator("ExternalMSGP4", QO_VE_PATH_ORBIT,
                         {QoVeExtMsgp4Load, QoVeExtMsgp4Save, QoVeMsgp4Propagate, QoVeFreeMsgp4Data,
                          QoVeMsgp4ElemCompare, QoVeMsgp4ElemCopy},
                         err);
  if (err) return;
  int32_t n = 0;
  const QoTMethod* m = QoVeMsgp4EpochMethods(&n);
  // Classes that aren't defined are passed over, and errors from adding methods stay local, so err
  // speaks for the propagators alone.
  for (const char* cls :
       {"Satellite", "Missile", "LaunchVehicle", "Aircraft", "Ship", "GroundVehicle"}) {
    QoErr e = 0;
    if (QoUtGetClassDef(cls)) QoUtAddClassMethods(cls, m, n, e);
  }
  m = QoVeMsgp4SatMethods(&n);
  QoErr e = 0;
  if (QoUtGetClassDef("Satellite")) QoUtAddClassMethods("Satellite", m, n, e);
}

// Returns true when the satellite was handed on for its sets to be loaded from a file or online,
// whatever came of that request. It is false in the other cases, including an MSGP4 path
// propagated again here.
bool QoVeMsgp4LoadStep(const char* objectPath, QoTVehicle* veh, const char* dir) {
  if (!objectPath || !veh || !veh->path.propName) return false;
  QoTVePath& p = veh->path;
  if (std::strcmp(p.propName, "ExternalMSGP4") == 0) {
    auto* set = static_cast<const QoTMsgp4Elem*>(p.propData);
    const std::string name = SetFileIn(dir, set ? set->externalFile : std::string());
    // An empty file name selects the online source. inst points into the local string name, so its
    // text is good only for the length of the call below.
    QoTMsgp4ExtInst inst{name.empty() ? QO_VE_MSGP4_SRC_ONLINE : QO_VE_MSGP4_SRC_FILE,
                         name.empty() ? nullptr : name.c_str(), reinterpret_cast<QoWord>(veh)};
    QoErr e = 0;
    ExecFirst(objectPath, QO_UP, "AddMsgp4ExtInst", reinterpret_cast<QoWord>(&inst), e);
    return true;
  }
  // Paths with sets of their own are run again only when a reload was asked for, and over no
  // particular interval; an error from this is dropped.
  if (std::strcmp(p.propName, "MSGP4") == 0 && QoVeMsgp4ReloadRequested()) {
    QoErr e = 0;
    QoVePathPropagate(&p, nullptr, QO_VE_PATH_ORBIT, "MSGP4", e);
  }
  return false;
}
