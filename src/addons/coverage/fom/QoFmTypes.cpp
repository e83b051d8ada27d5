// The access, gap and coverage-count types of figures of merit: their records, value
// functions, data hooks and file lines. Value functions walk a point's accesses once, in
// start order, and allocate nothing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "addons/coverage/fom/QoFmDop.h"
#include "addons/coverage/fom/QoFom.h"
#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

using Iv = QoTUtInterval;

// A computed point's intervals lie in one run in list order (QoCvPackAccesses), which the
// walks read straight through.
const Iv* At(const QoTList* l, int32_t i) { return static_cast<const Iv*>(l->entries[i]); }
// Lets value functions treat a missing list and a list without accesses alike.
bool Empty(const QoTList* l) { return !l || l->count == 0; }

bool Inside(const Iv* iv, double t) { return QoFmInInterval(iv, t); }

// Tells whether an access holds t. The early stop needs the list in start order. An interval that
// ended before t does not end the search, because a later one may still contain it.
bool InAny(const QoTList* l, double t) {
  for (int32_t i = 0; l && i < l->count; ++i) {
    if (At(l, i)->start > t) break;
    if (Inside(At(l, i), t)) return true;
  }
  return false;
}

// Gathers minimum, maximum and sum together and picks the wanted one at the end, so one walk
// serves each statistic.
struct Stat {
  int32_t which;
  double minimum = HUGE_VAL, maximum = -HUGE_VAL, sum = 0;
  int32_t n = 0;
  void Add(double v) {
    minimum = std::min(minimum, v);
    maximum = std::max(maximum, v);
    sum += v;
    ++n;
  }
  double Value() const {
    // Without this, an empty set would return an infinity or divide by zero.
    if (n == 0) return 0.0;
    return which == QO_FM_STAT_MIN   ? minimum
           : which == QO_FM_STAT_MAX ? maximum
           : which == QO_FM_STAT_AVG ? sum / n
                                     : 0.0;
  }
};

// Tests a duration against the limits that are switched on; both limits are inclusive. Written as
// !(d >= ...) so that a NaN duration fails an active limit.
bool Passes(const QoTFmCountDefn* c, double d) {
  if (c->useMinimum && !(d >= c->minimum)) return false;
  if (c->useMaximum && !(d <= c->maximum)) return false;
  return true;
}
bool InSpanType(int32_t t) { return t == QO_FM_COUNT_INSPAN || t == QO_FM_COUNT_PERDAYINSPAN; }
bool PerDayType(int32_t t) { return t == QO_FM_COUNT_PERDAY || t == QO_FM_COUNT_PERDAYINSPAN; }

// The gap that holds t over the interval (0 inside an access).
double GapAt(double t, const QoTList* l, const QoTUtInterval& w) {
  if (Empty(l)) return w.stop - w.start;
  double running = -HUGE_VAL;
  for (int32_t i = 0; i < l->count; ++i) {
    const Iv* iv = At(l, i);
    if (iv->start > t) return i == 0 ? iv->start - w.start : iv->start - running;
    if (iv->start <= t && t <= iv->stop) return 0.0;
    // A long access may outlast ones that start after it, so the latest end is kept, not the end
    // of the last access.
    running = std::max(running, iv->stop);
  }
  // After the last access the gap runs to the end of the window; past the window there is no end
  // to measure to.
  return t <= w.stop ? w.stop - running : HUGE_VAL;
}

// ---- records and callbacks
void* CountNew(QoTFmDefinition*, QoErr& err) { return QoMMemNew<QoTFmCountDefn>(err); }
// Makes a statistic record with the type's own default; a null from the allocation is passed on
// with err set by it.
void* StatNew(int32_t stat, QoErr& err) {
  auto* s = QoMMemNew<QoTFmStatDefn>(err);
  if (s) s->staticStat = stat;
  return s;
}
void* AvgStatNew(QoTFmDefinition*, QoErr& err) { return StatNew(QO_FM_STAT_AVG, err); }
void* MaxStatNew(QoTFmDefinition*, QoErr& err) { return StatNew(QO_FM_STAT_MAX, err); }
void* IntervalNew(QoTFmDefinition*, QoErr& err) { return QoMMemNew<QoTFmIntervalDefn>(err); }
void* TimeNew(QoTFmDefinition*, QoErr& err) { return QoMMemNew<QoTFmTimeDefn>(err); }
void* QoFmNAssetNew(QoTFmDefinition*, QoErr& err) {
  auto* n = QoMMemNew<QoTFmNAssetDefn>(err);
  // N-asset coverage starts out with the maximum, the largest number of assets in view at once.
  if (n) n->staticStat = QO_FM_STAT_MAX;
  return n;
}
// Simple coverage has no settings, so a null record with err cleared is its normal result, not a
// failure.
void* NullNew(QoTFmDefinition*, QoErr& err) { return err = 0, nullptr; }
void PlainFree(void* d, QoErr& err) { QoMMemFree(d, err); }
// Answers 0 for equal and 1 for different, not an order. It reads the first int32_t of each
// record, so a record type registered with it must keep its setting word in first place.
int32_t CompareFirstWord(const void* a, const void* b, QoErr& err) {
  err = 0;
  if (!a || !b) return a != b;
  return *static_cast<const int32_t*>(a) != *static_cast<const int32_t*>(b);
}
// Compares the statistic by its field name, which does not depend on where it sits in the record.
int32_t NAssetCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  if (!a || !b) return a != b;
  return static_cast<const QoTFmNAssetDefn*>(a)->staticStat !=
         static_cast<const QoTFmNAssetDefn*>(b)->staticStat;
}

// Reads "KEY value" words of a type block up to END <block>; words matched by prefix.
template <class Fn>
void ReadTypeBlock(FILE* f, const char* block, const char* source, Fn onKey, QoErr& err) {
  err = 0;
  if (!f) {
    QoErr e = 0;
    QoUtErrorPost(QO_ERR_DB_ARG, source, __LINE__, 0, e);
    err = QO_ERR_DB_ARG;
    return;
  }
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    const std::string u = QoDbUpper(w);
    if (u.compare(0, 3, "END") == 0) {
      std::string next;
      // END closes only the block named after it, again by prefix. For another name, both words
      // are dropped and reading goes on.
      if (!QoDbReadWord(f, next) || QoDbUpper(next).compare(0, std::strlen(block), block) == 0)
        return;
      continue;
    }
    onKey(f, u);
  }
}

bool Begins(const std::string& w, const char* key) {
  return w.compare(0, std::strlen(key), key) == 0;
}

int32_t StatWord(const std::string& v, int32_t old) {
  if (Begins(v, "MINIMUM")) return QO_FM_STAT_MIN;
  if (Begins(v, "MAXIMUM")) return QO_FM_STAT_MAX;
  if (Begins(v, "AVERAGE")) return QO_FM_STAT_AVG;
  // An unknown word keeps the setting the record already has.
  return old;
}

// Serves both count types, which share a record and its keys; the type's name decides which END
// line closes the block.
void CountLoad(FILE* f, QoTFmFilePair* pair, QoErr& err) {
  auto* c = pair && pair->fm ? static_cast<QoTFmCountDefn*>(pair->fm->defn) : nullptr;
  const char* block =
      pair && pair->fm && pair->fm->type && std::strcmp(pair->fm->type->name, "NumberOfGaps") == 0
          ? "NUMBEROFGAPS"
          : "NUMBEROFACCESSES";
  ReadTypeBlock(
      f, block, "QoFmNumAcc",
      [&](FILE* s, const std::string& u) {
        // Without a record the block is still read to its end, so the file stands at the right
        // place for whatever follows it.
        if (!c) return;
        std::string v;
        if (Begins(u, "COUNTTYPE")) {
          if (!QoDbReadWord(s, v)) return;
          v = QoDbUpper(v);
          if (Begins(v, "TOTAL"))
            c->countType = 0;
          else if (Begins(v, "INSPAN"))
            c->countType = 1;
          else if (Begins(v, "PERDAYINSPAN"))
            c->countType = 3;
          else if (Begins(v, "PERDAY"))
            c->countType = 2;
        } else if (Begins(u, "TIMETYPE")) {
          if (!QoDbReadWord(s, v)) return;
          v = QoDbUpper(v);
          if (Begins(v, "ABSOLUTE"))
            c->countType = 0;
          else if (Begins(v, "PERDAY"))
            c->countType = 2;
        } else if (Begins(u, "MINIMUM")) {
          // The limit is switched on only when a number could be read.
          if (QoDbReadNumber(s, u, c->minimum)) c->useMinimum = 1;
        } else if (Begins(u, "MAXIMUM")) {
          if (QoDbReadNumber(s, u, c->maximum)) c->useMaximum = 1;
        }
      },
      err);
}
// Writes the keys that CountLoad reads. A countType outside 0 to 3 writes no type line, which also
// keeps the index inside kNames.
void CountSave(FILE* f, QoTFmFilePair* pair, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTFmCountDefn*>(pair->fm->defn);
  if (!f || !c) return void(err = QO_ERR_DB_ARG);
  static const char* const kNames[] = {"Total", "InSpan", "PerDay", "PerDayInSpan"};
  if (c->countType >= 0 && c->countType <= 3)
    std::fprintf(f, "        CountType          %s\n", kNames[c->countType]);
  if (InSpanType(c->countType)) {
    // Limits matter to the span types alone, so only those write them. Seventeen significant
    // digits bring a double back to exactly the same value.
    if (c->useMinimum) std::fprintf(f, "        Minimum             %.17g\n", c->minimum);
    if (c->useMaximum) std::fprintf(f, "        Maximum             %.17g\n", c->maximum);
  }
}

template <int32_t QoTFmStatDefn::*Field>
void StatFileLoad(FILE* f, QoTFmFilePair* pair, const char* block, const char* source, QoErr& err) {
  // A missing pair, definition or record gives null; the block is then read through and nothing is
  // stored.
  auto* s = pair && pair->fm ? static_cast<QoTFmStatDefn*>(pair->fm->defn) : nullptr;
  ReadTypeBlock(
      f, block, source,
      [&](FILE* in, const std::string& u) {
        std::string v;
        // The order of the tests matters: the value word is taken from the file only once the key
        // is known to match.
        if (s && Begins(u, "STATICSTAT") && QoDbReadWord(in, v))
          s->*Field = StatWord(QoDbUpper(v), s->*Field);
      },
      err);
}
// Writes the names StatWord understands; an unknown statistic writes no line, so a later load
// keeps its default.
void WriteStat(FILE* f, int32_t stat) {
  if (stat == QO_FM_STAT_MIN)
    std::fprintf(f, "        StaticStat          Minimum\n");
  else if (stat == QO_FM_STAT_MAX)
    std::fprintf(f, "        StaticStat          Maximum\n");
  else if (stat == QO_FM_STAT_AVG)
    std::fprintf(f, "        StaticStat          Average\n");
}
void AccDurLoad(FILE* f, QoTFmFilePair* p, QoErr& err) {
  StatFileLoad<&QoTFmStatDefn::staticStat>(f, p, "ACCESSDURATION", "QoFmAccDur", err);
}
void RspTimeLoad(FILE* f, QoTFmFilePair* p, QoErr& err) {
  StatFileLoad<&QoTFmStatDefn::staticStat>(f, p, "RESPONSETIME", "QoFmRspTime", err);
}
void RevisitLoad(FILE* f, QoTFmFilePair* p, QoErr& err) {
  StatFileLoad<&QoTFmStatDefn::staticStat>(f, p, "REVISITTIME", "QoFmRevisit", err);
}
void StatSave(FILE* f, QoTFmFilePair* p, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTFmStatDefn*>(p->fm->defn);
  if (!f || !s) return void(err = QO_ERR_DB_ARG);
  WriteStat(f, s->staticStat);
}
void NAssetLoad(FILE* f, QoTFmFilePair* pair, QoErr& err) {
  auto* n = pair && pair->fm ? static_cast<QoTFmNAssetDefn*>(pair->fm->defn) : nullptr;
  ReadTypeBlock(
      f, "NASSETCOVERAGE", "QoFmNAsset",
      [&](FILE* in, const std::string& u) {
        std::string v;
        if (n && Begins(u, "STATICSTAT") && QoDbReadWord(in, v))
          n->staticStat = StatWord(QoDbUpper(v), n->staticStat);
      },
      err);
}
void NAssetSave(FILE* f, QoTFmFilePair* p, QoErr& err) {
  err = 0;
  auto* n = static_cast<QoTFmNAssetDefn*>(p->fm->defn);
  if (!f || !n) return void(err = QO_ERR_DB_ARG);
  WriteStat(f, n->staticStat);
}
// Percent, Absolute and PerDay stand for timeType 0, 1 and 2, the same names and order that
// TimeSave uses.
void TimeLoad(FILE* f, QoTFmFilePair* pair, QoErr& err) {
  auto* t = pair && pair->fm ? static_cast<QoTFmTimeDefn*>(pair->fm->defn) : nullptr;
  ReadTypeBlock(
      f, "COVERAGETIME", "QoFmTime",
      [&](FILE* in, const std::string& u) {
        std::string v;
        if (!t || !Begins(u, "TIMETYPE") || !QoDbReadWord(in, v)) return;
        v = QoDbUpper(v);
        if (Begins(v, "PERCENT"))
          t->timeType = 0;
        else if (Begins(v, "ABSOLUTE"))
          t->timeType = 1;
        else if (Begins(v, "PERDAY"))
          t->timeType = 2;
      },
      err);
}
void TimeSave(FILE* f, QoTFmFilePair* p, QoErr& err) {
  err = 0;
  auto* t = static_cast<QoTFmTimeDefn*>(p->fm->defn);
  if (!f || !t) return void(err = QO_ERR_DB_ARG);
  static const char* const kNames[] = {"Percent", "Absolute", "PerDay"};
  if (t->timeType >= 0 && t->timeType <= 2)
    std::fprintf(f, "        TimeType           %s\n", kNames[t->timeType]);
}

// ---- data hooks
QoTFmDefinition* Fm(QoWord data) { return reinterpret_cast<QoTFmDefinition*>(data); }

// Asks the object or those above it for the coverage interval and copies start and stop. The reply
// is an allocated pair of doubles, released here. On failure the target is untouched, so callers
// that ignore the result go on with the interval they had.
bool FetchInterval(const char* path, QoTUtInterval& into) {
  QoErr e = 0;
  auto* iv = reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "GetCoverageInterval", 0, e));
  if (!iv || e) return false;
  into.start = iv[0];
  into.stop = iv[1];
  into.kind = 0;
  into.extra = nullptr;
  QoMMemFree(iv, e);
  return true;
}

// Refreshes the interval in the count record and returns that record, which the value functions
// receive as their data. It has to run before them, since the per-day counts divide by spanDays.
QoWord CountData(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  auto* c = fm ? static_cast<QoTFmCountDefn*>(fm->defn) : nullptr;
  if (!c) return 0;
  FetchInterval(path, c->interval);
  // The factor is 1 / 86400, seconds to days: a span of 43200 seconds gives 0.5.
  c->spanDays = (c->interval.stop - c->interval.start) * 1.1574074074074073e-05;
  // Counts per day can be fractions, so they are shown as real numbers (2); plain counts are whole
  // (1).
  if (fm->type) fm->type->valueKind = PerDayType(c->countType) ? 2 : 1;
  return reinterpret_cast<QoWord>(c);
}
// Refreshes the interval for the gap, revisit and response types. The type's name chooses the
// record's layout, because only the statistic records have a word ahead of the interval.
QoWord IntervalData(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!fm || !fm->defn) return 0;
  // the interval sits after the statistic word in the statistic records
  QoTUtInterval* iv = std::strcmp(fm->type->name, "TimeAverageGap") == 0
                          ? &static_cast<QoTFmIntervalDefn*>(fm->defn)->interval
                          : &static_cast<QoTFmStatDefn*>(fm->defn)->interval;
  FetchInterval(path, *iv);
  return reinterpret_cast<QoWord>(fm->defn);
}
// Access duration uses no window, so its record is returned as it is, without asking for the
// interval.
QoWord RecordData(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Fm(data) ? reinterpret_cast<QoWord>(Fm(data)->defn) : 0;
}
QoWord TimeData(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  auto* t = fm ? static_cast<QoTFmTimeDefn*>(fm->defn) : nullptr;
  if (!t) return 0;
  FetchInterval(path, t->interval);
  t->span = t->interval.stop - t->interval.start;
  // For the per-day type the span is held in days, so covered seconds divided by it give seconds
  // per day. Over 172800 seconds the span is 2, and 3600 covered seconds give 1800.
  if (t->timeType == QO_FM_TIME_PERDAY) t->span /= 86400.0;
  // Absolute and per-day results are times and need unit conversion (1); a percentage has no unit
  // (6). This follows the record, so the hook has to run again after timeType changes.
  if (fm->type)
    fm->type->dimension =
        (t->timeType == QO_FM_TIME_ABSOLUTE || t->timeType == QO_FM_TIME_PERDAY) ? 1 : 6;
  return reinterpret_cast<QoWord>(t);
}
QoWord NAssetData(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  auto* n = fm ? static_cast<QoTFmNAssetDefn*>(fm->defn) : nullptr;
  if (!n) return 0;
  FetchInterval(path, n->interval);
  // An average number of assets can be a fraction; minimum and maximum are whole.
  if (fm->type) fm->type->valueKind = n->staticStat == QO_FM_STAT_AVG ? 2 : 1;
  return reinterpret_cast<QoWord>(n);
}

// Each name is a type's registered name plus StaticData or TimeDepData, and TypeData builds the
// static ones at run time. Renaming a type without its row here would leave its value function
// without data. Simple coverage needs no data and has no row.
constexpr QoTMethod kHooks[] = {
    {"NumberOfAccessesStaticData", CountData, 0}, {"NumberOfAccessesTimeDepData", CountData, 0},
    {"NumberOfGapsStaticData", CountData, 0},     {"NumberOfGapsTimeDepData", CountData, 0},
    {"AccessDurationStaticData", RecordData, 0},  {"TimeAverageGapStaticData", IntervalData, 0},
    {"ResponseTimeStaticData", IntervalData, 0},  {"RevisitTimeStaticData", IntervalData, 0},
    {"RevisitTimeTimeDepData", IntervalData, 0},  {"CoverageTimeStaticData", TimeData, 0},
    {"NAssetCoverageStaticData", NAssetData, 0},
};

}  // namespace

// The interval's kind decides which ends belong to it; a kind not listed has both. For 10 to 20
// with an open stop, 10 is inside and 20 is not, so two such neighbours don't both claim their
// common edge.
bool QoFmInInterval(const QoTUtInterval* iv, double t) {
  switch (iv->kind) {
    case QO_INTERVAL_OPEN:
      return iv->start < t && t < iv->stop;
    case QO_INTERVAL_OPEN_START:
      return iv->start < t && t <= iv->stop;
    case QO_INTERVAL_OPEN_STOP:
      return iv->start <= t && t < iv->stop;
    default:
      return iv->start <= t && t <= iv->stop;
  }
}

// ---- value functions
double QoFmSmpCovValueAt(double t, const QoTCvPoint* p, void*, QoErr& err) {
  err = 0;
  return p && InAny(QoCvPointAccesses(p), t) ? 1.0 : 0.0;
}
// Covered at any moment up to t. HUGE_VAL as t means the whole span, a convention the static value
// functions share.
double QoFmSmpCovStaticValue(double t, const QoTCvPoint* p, void*, QoErr& err) {
  err = 0;
  if (!p || Empty(QoCvPointAccesses(p))) return 0.0;
  if (t == HUGE_VAL) return 1.0;
  // The list is in start order, so the first access alone tells whether coverage had begun by t.
  return At(QoCvPointAccesses(p), 0)->start <= t ? 1.0 : 0.0;
}

double QoFmNAssetValueAt(double t, const QoTCvPoint* p, void*, QoErr& err) {
  // QoCvCountAt reports through err itself; the comma form clears err on the path that doesn't
  // call it.
  return p ? QoCvCountAt(t, QoCvPointAccesses(p), err) : (err = 0, 0.0);
}
// Minimum and average depend on the window, because times without an access count towards them.
// The maximum does not need it, and it is also the answer for an unknown statistic.
double QoFmNAssetStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  auto* n = static_cast<const QoTFmNAssetDefn*>(data);
  if (!p || Empty(QoCvPointAccesses(p)) || !n) return 0.0;
  const double window[2] = {n->interval.start, n->interval.stop};
  switch (n->staticStat) {
    case QO_FM_STAT_MIN:
      return QoCvMinCount(QoCvPointAccesses(p), window, t, err);
    case QO_FM_STAT_AVG:
      return QoCvAverageCount(QoCvPointAccesses(p), window, t, err);
    default:
      return QoCvMaxCount(QoCvPointAccesses(p), t, nullptr, err);
  }
}

// Number of accesses begun by t, as a total or per day, for the span types only those whose length
// passes the limits.
double QoFmNumAccStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  auto* c = static_cast<const QoTFmCountDefn*>(data);
  if (!p || !QoCvPointAccesses(p) || !c) return 0.0;
  const QoTList* l = QoCvPointAccesses(p);
  const bool perDay = PerDayType(c->countType);
  // Over the whole span every access counts, so the list's own count replaces the walk. The span
  // types can't use this because each duration must be tested.
  if (t == HUGE_VAL && !InSpanType(c->countType))
    return perDay ? (c->spanDays > 0 ? l->count / c->spanDays : 0.0) : l->count;
  int32_t n = 0;
  for (int32_t i = 0; i < l->count; ++i) {
    const Iv* iv = At(l, i);
    if (InSpanType(c->countType)) {
      if (iv->start > t) break;
      if (Passes(c, iv->stop - iv->start)) ++n;
    } else {
      if (!(iv->start < t)) break;
      ++n;
    }
  }
  if (!perDay) return n;
  // Up to the window's end the rate uses the time elapsed so far, then the full span. Three
  // accesses begun 12 hours into the window give 3 / 0.5 = 6 per day.
  const double days =
      std::isfinite(t) && t <= c->interval.stop ? (t - c->interval.start) / 86400.0 : c->spanDays;
  // At the very start of the window no time has passed, and 0 is returned in place of a division
  // by zero.
  return days > 0 ? n / days : 0.0;
}
// Number of accesses in progress at t. Overlapping accesses each add one, and those already over
// add 0 through the test on their stop. The span types also ask that the whole access length
// passes the limits.
double QoFmNumAccValueAt(double t, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  auto* c = static_cast<const QoTFmCountDefn*>(data);
  if (!p || !QoCvPointAccesses(p) || !c) return 0.0;
  int32_t n = 0;
  const QoTList* pa = QoCvPointAccesses(p);
  for (int32_t i = 0; i < pa->count; ++i) {
    const Iv* iv = At(pa, i);
    if (iv->start > t) break;
    if (InSpanType(c->countType))
      n += t <= iv->stop && Passes(c, iv->stop - iv->start);
    else
      n += t < iv->stop;
  }
  return n;
}

// Counts the gaps before, between and after the accesses. With window 0 to 100, accesses 10-20,
// 15-30 and 50-60 and t = HUGE_VAL, the gaps are 10, 20 and 40 long, so the count is 3; a minimum
// of 15 with a span type leaves 2.
double QoFmNumGapStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  auto* c = static_cast<const QoTFmCountDefn*>(data);
  if (!c) return 0.0;
  const QoTUtInterval& w = c->interval;
  const bool inSpan = InSpanType(c->countType);
  auto counts = [&](double len) { return !inSpan || Passes(c, len); };
  int32_t n = 0;
  if (!p || Empty(QoCvPointAccesses(p))) {
    // A point without accesses has one gap, the whole window.
    n = counts(w.stop - w.start) ? 1 : 0;
  } else {
    const QoTList* l = QoCvPointAccesses(p);
    double running = w.start;
    bool stopped = false;
    for (int32_t i = 0; i < l->count; ++i) {
      const Iv* iv = At(l, i);
      if (iv->start > t) {
        stopped = true;
        break;
      }
      if (i == 0) {
        if (iv->start > w.start && w.start <= t && counts(iv->start - w.start)) ++n;
      } else if (iv->start > running && t > running && counts(iv->start - running)) {
        ++n;
      }
      // Taking the later end means an access inside or overlapping an earlier one opens no false
      // gap.
      running = i == 0 ? iv->stop : std::max(running, iv->stop);
    }
    // When an access starts after t, the stretch beyond running does not reach the window's end,
    // so it isn't taken as the closing gap.
    if (!stopped && running < w.stop && counts(w.stop - running)) ++n;
  }
  if (!PerDayType(c->countType)) return n;
  const double days = (t == HUGE_VAL || t > w.stop) ? c->spanDays : (t - w.start) / 86400.0;
  return days > 0 ? n / days : 0.0;
}
// Answers 1 when t lies in a gap and 0 during an access. The span types also measure the gap
// around t: with a minimum of 600 seconds, a 300 second gap gives 0.
double QoFmNumGapValueAt(double t, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  auto* c = static_cast<const QoTFmCountDefn*>(data);
  if (!c) return 0.0;
  const bool inside = p && InAny(QoCvPointAccesses(p), t);
  if (!InSpanType(c->countType)) return inside && QoCvPointAccesses(p) ? 0.0 : 1.0;
  if (inside) return 0.0;
  return Passes(c, GapAt(t, QoCvPointAccesses(p), c->interval)) ? 1.0 : 0.0;
}

// Statistic over the durations of the accesses begun by t. An access still running at t enters
// with its full length. With no access the result is 0.
double QoFmAccDurStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  auto* s = static_cast<const QoTFmStatDefn*>(data);
  if (!p || !QoCvPointAccesses(p) || !s) return 0.0;
  Stat st{s->staticStat};
  const QoTList* pa = QoCvPointAccesses(p);
  for (int32_t i = 0; i < pa->count; ++i) {
    const Iv* iv = At(pa, i);
    if (iv->start > t) break;
    st.Add(iv->stop - iv->start);
  }
  return st.Value();
}
// Full length of the longest access in progress at t, not the time elapsed or left in it. Accesses
// 0-50 and 20-100 at t = 30 give 80.
double QoFmAccDurValueAt(double t, const QoTCvPoint* p, void*, QoErr& err) {
  err = 0;
  if (!p || !InAny(QoCvPointAccesses(p), t)) return 0.0;
  double longest = 0;
  const QoTList* pa = QoCvPointAccesses(p);
  for (int32_t i = 0; i < pa->count; ++i) {
    const Iv* iv = At(pa, i);
    if (iv->start > t) break;
    if (t < iv->stop) longest = std::max(longest, iv->stop - iv->start);
  }
  return longest;
}

namespace {

// Mean gap weighted by time: the squared gaps divided by the window, which is the gap length
// expected at a random moment. Window 0 to 100 with one access 20-50 has gaps of 20 and 50, so
// (400 + 2500) / 100 = 29, where a plain mean would give 35.
double AvgGap(const QoTCvPoint* p, const QoTUtInterval& w) {
  // The same formula for a single gap over the whole window, since its square divided by its
  // length is the length.
  if (!p || Empty(QoCvPointAccesses(p))) return w.stop - w.start;
  const QoTList* l = QoCvPointAccesses(p);
  double sum = 0, running = w.start;
  for (int32_t i = 0; i < l->count; ++i) {
    const Iv* iv = At(l, i);
    const double gap = i == 0 ? iv->start - w.start : iv->start - running;
    // A negative difference means overlap. Squaring would turn it into a positive share, so it has
    // to be dropped first.
    if (gap > 0) sum += gap * gap;
    running = i == 0 ? iv->stop : std::max(running, iv->stop);
  }
  if (w.stop == HUGE_VAL) return sum;
  if (running < w.stop) sum += (w.stop - running) * (w.stop - running);
  return w.stop > w.start ? sum / (w.stop - w.start) : 0.0;
}

// Statistic over gap lengths, each gap counting once whatever its length. Window 0 to 100 with
// accesses 20-50, 40-60 and 80-90 has gaps 20, 20 and 10: maximum 20, minimum 10, average about
// 16.67. A window covered throughout has no gaps and gives 0.
double Revisit(double t, const QoTCvPoint* p, int32_t stat, const QoTUtInterval& w) {
  if (!p || Empty(QoCvPointAccesses(p))) return w.stop - w.start;
  const QoTList* l = QoCvPointAccesses(p);
  Stat st{stat};
  double running = w.start;
  bool stopped = false;
  for (int32_t i = 0; i < l->count; ++i) {
    const Iv* iv = At(l, i);
    if (iv->start > t) {
      stopped = true;
      break;
    }
    if (i == 0) {
      if (iv->start > w.start && iv->start < t) st.Add(iv->start - w.start);
    } else if (iv->start > running) {
      st.Add(iv->start - running);
    }
    running = i == 0 ? iv->stop : std::max(running, iv->stop);
  }
  // The last stretch counts as a gap only if the walk reached the end of the list, that is, no
  // access starts after t.
  if (!stopped && running < w.stop) st.Add(w.stop - running);
  return st.Value();
}

}  // namespace

double QoFmAvgGapStaticValue(double, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<const QoTFmIntervalDefn*>(data);
  return d ? AvgGap(p, d->interval) : 0.0;
}
double QoFmRevisitStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  auto* s = static_cast<const QoTFmStatDefn*>(data);
  return s ? Revisit(t, p, s->staticStat, s->interval) : 0.0;
}
// Gives the length of the whole gap around t, not the time left in it; inside an access that is 0.
double QoFmRevisitValueAt(double t, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  auto* s = static_cast<const QoTFmStatDefn*>(data);
  return s ? GapAt(t, QoCvPointAccesses(p), s->interval) : 0.0;
}
// Waiting time from t to the next access, 0 while one is in progress and 1e6 when none follows.
// With accesses 20-50 and 80-90, t = 60 gives 20.
double QoFmRspTimeValueAt(double t, const QoTCvPoint* p, void*, QoErr& err) {
  err = 0;
  if (!p || !QoCvPointAccesses(p)) return 1e6;
  const QoTList* pa = QoCvPointAccesses(p);
  for (int32_t i = 0; i < pa->count; ++i) {
    const Iv* iv = At(pa, i);
    // Because of the start order, the first later start is the nearest one, and the accesses
    // before it have already been found not to hold t.
    if (iv->start > t) return iv->start - t;
    if (iv->start <= t && t <= iv->stop) return 0.0;
  }
  return 1e6;
}
double QoFmRspTimeStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  auto* s = static_cast<const QoTFmStatDefn*>(data);
  if (!s) return 0.0;
  if (!p || !QoCvPointAccesses(p)) return s->interval.stop - s->interval.start;
  // Within a gap the average wait is half its length, so the mean response is half the
  // time-weighted gap: 29 in the AvgGap example becomes 14.5.
  if (s->staticStat == QO_FM_STAT_AVG) return 0.5 * AvgGap(p, s->interval);
  // During an access the wait is 0, so a single access already fixes the minimum.
  if (s->staticStat == QO_FM_STAT_MIN && QoCvPointAccesses(p)->count > 0) return 0.0;
  // The longest wait starts at the beginning of the longest gap, which is the maximum that Revisit
  // finds.
  return Revisit(t, p, s->staticStat, s->interval);
}
// Time covered by at least one access, as a percentage, a plain time or a time per day. It depends
// on the span that TimeData worked out beforehand.
double QoFmCovTimeStaticValue(double, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<const QoTFmTimeDefn*>(data);
  if (!p || Empty(QoCvPointAccesses(p)) || !d) return 0.0;
  double covered = 0, running = -HUGE_VAL;
  const QoTList* pa = QoCvPointAccesses(p);
  for (int32_t i = 0; i < pa->count; ++i) {
    const Iv* iv = At(pa, i);
    // Only the part after the latest end is added, so overlaps count once: accesses 0-10 and 5-20
    // add 10 and 10, which is 20, or 20 percent of a 100 second window.
    const double from = std::max(iv->start, running);
    if (iv->stop > from) covered += iv->stop - from;
    running = std::max(running, iv->stop);
  }
  switch (d->timeType) {
    case QO_FM_TIME_PERCENT:
      return d->span > 0 ? 100.0 * covered / d->span : 0.0;
    case QO_FM_TIME_PERDAY:
      return d->span > 0 ? covered / d->span : 0.0;
    default:
      return covered;
  }
}

const QoTMethod* QoFmTypeHooks(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kHooks));
  return kHooks;
}

// Fills the table of types with the built-in ones. Earlier registrations are cleared first, so
// calling it again doesn't add a type twice. The first failure stops it and leaves the rows before
// it registered.
void QoFmRegisterTypes(QoErr& err) {
  err = 0;
  QoFmFreeTypes();
  struct Row {
    const char* name;
    int32_t kind, mask, dim;
    QoTFmNewFn n;
    QoTFmFreeFn f;
    QoTFmCompareFn c;
    QoTFmFileFn l, s;
    QoTFmValueFn sv, tv;
    const char* label;
    int32_t def;
  };
  // The rows are filled by position, so a new field in Row must be added to each of them. The mask
  // is 3 where both value functions are given and 2 where tv is null; the two have to agree. Kind
  // and dim are starting values for count, N-asset and coverage-time types, whose hooks adjust
  // them to the record. SimpleCoverage alone has def set to 1.
  const Row rows[] = {
      {"SimpleCoverage", 0, 3, 6, NullNew, nullptr, nullptr, nullptr, nullptr,
       QoFmSmpCovStaticValue, QoFmSmpCovValueAt, "Simple Coverage", 1},
      {"NAssetCoverage", 1, 3, 6, QoFmNAssetNew, PlainFree, NAssetCompare, NAssetLoad, NAssetSave,
       QoFmNAssetStaticValue, QoFmNAssetValueAt, "N Asset Coverage", 0},
      {"CoverageTime", 2, 2, 6, TimeNew, PlainFree, CompareFirstWord, TimeLoad, TimeSave,
       QoFmCovTimeStaticValue, nullptr, "Coverage Time", 0},
      {"RevisitTime", 2, 3, 1, MaxStatNew, PlainFree, CompareFirstWord, RevisitLoad, StatSave,
       QoFmRevisitStaticValue, QoFmRevisitValueAt, "Revisit Time", 0},
      {"AccessDuration", 2, 3, 1, AvgStatNew, PlainFree, CompareFirstWord, AccDurLoad, StatSave,
       QoFmAccDurStaticValue, QoFmAccDurValueAt, "Access Duration", 0},
      {"NumberOfAccesses", 1, 3, 6, CountNew, PlainFree, CompareFirstWord, CountLoad, CountSave,
       QoFmNumAccStaticValue, QoFmNumAccValueAt, "Number Of Accesses", 0},
      {"NumberOfGaps", 1, 3, 6, CountNew, PlainFree, CompareFirstWord, CountLoad, CountSave,
       QoFmNumGapStaticValue, QoFmNumGapValueAt, "Number Of Gaps", 0},
      {"TimeAverageGap", 2, 2, 1, IntervalNew, PlainFree, nullptr, nullptr, nullptr,
       QoFmAvgGapStaticValue, nullptr, "Time Average Gap", 0},
      {"ResponseTime", 2, 3, 1, AvgStatNew, PlainFree, CompareFirstWord, RspTimeLoad, StatSave,
       QoFmRspTimeStaticValue, QoFmRspTimeValueAt, "Response Time", 0},
      {"DilutionOfPrecision", 2, 3, 6, QoFmDopNew, QoFmDopFree, QoFmDopCompare, QoFmDopLoad,
       QoFmDopSave, QoFmDopStaticValue, QoFmDopValueAt, "Dilution Of Precision", 0},
  };
  for (const Row& r : rows) {
    QoFmRegisterType(r.name, r.kind, r.mask, r.dim, r.n, r.f, r.c, r.l, r.s, r.sv, r.tv, r.label,
                     r.def, err);
    if (err) return;
  }
}
