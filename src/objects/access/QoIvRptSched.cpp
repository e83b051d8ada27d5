// Access Schedule and Access Gaps: dated entries per access interval, and the stretches
// between accesses.
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "core/QoUtObject.h"
#include "objects/access/QoIvRpt.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtDate.h"
#include "time/QoUtInterval.h"

using namespace qoivrpt;

namespace {

// Dates, clock times and durations are turned into text here, so the columns carry no unit.
constexpr Def kSchedule[] = {
    {"Subject", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
    {"Start Date", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
    {"Start Time", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
    {"End Date", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
    {"End Time", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
};
constexpr Def kGaps[] = {
    {"Gap Number", "Gap", 0, 32, QO_RP_INTEGER, kNone, 16},
    {"Start Time", nullptr, 0, 0, QO_RP_REAL, kDate, 48},
    {"Stop Time", nullptr, 0, 0, QO_RP_REAL, kDate, 80},
    {"Duration", nullptr, 0, 223, QO_RP_REAL, kDuration, 16},
};

// Converts a time to calendar fields, moving a time just short of a whole second onto that second.
// Both schedule formatters go through it, so a date and a clock time made from the same t agree.
QoTUtDate Calendar(double t) {
  QoTUtDate d{};
  QoErr e = 0;
  QoUtDateEpSecToCal(t, &d, e);
  // The calendar conversion is good to some microseconds: a time within a millisecond of a
  // whole second is that second, not the one before.
  if (d.second - std::floor(d.second) > 1.0 - 1e-3) {
    // The shifted time is converted afresh instead of rounding the seconds field, so the carry
    // reaches minute, hour and date. A second of 59.9995 becomes 0.0005 of the next minute, never
    // 60.
    QoTUtDate n{};
    QoUtDateEpSecToCal(t + 1e-3, &n, e);
    return n;
  }
  return d;
}

}  // namespace

// Month/day/two-digit year of a UTC time.
std::string QoIvRptScheduleDate(double t) {
  const QoTUtDate d = Calendar(t);
  // Two digits for every century.
  const int32_t yy = ((d.year % 100) + 100) % 100;
  // Month and day count from zero in the calendar record, so month 0 and day 4 print as " 1/05".
  return Format("%2d/%.2d/%.2d", d.month + 1, static_cast<int32_t>(d.day + 1), yy);
}

// The 12-hour clock: 00:10 is 12:10 AM, 12:30 is 12:30 PM, 13:05 is 1:05 PM.
std::string QoIvRptScheduleClock(double t) {
  const QoTUtDate d = Calendar(t);
  const int32_t h = static_cast<int32_t>(d.hour);
  const int32_t h12 = h % 12 == 0 ? 12 : h % 12;
  // Seconds are cut, not rounded: 5.7 prints as 05. Calendar has already moved up the last
  // millisecond of a second.
  return Format("%2d:%.2d:%.2d %s", h12, static_cast<int32_t>(d.minute),
                static_cast<int32_t>(d.second), h < 12 ? "AM" : "PM");
}

// Builds a piece for a requested interval that contains access, with one text per access in the
// row of a column. The describe branch comes before the access lookup, so the columns can be
// listed even when there is no access.
QoWord QoIvAccessSchedule(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(kSchedule, std::size(kSchedule), {}, err);
  QoTList* times = AccessTimes(path, QO_LOCAL);
  const Pair pair = ResolvePair(reinterpret_cast<const QoTIvAccess*>(data), nullptr);
  if (!times || !pair.ok || !rq->intervals || !rq->elements) return Message("No Access Found", err);
  QoErr e = 0;
  const char* other = QoUtGetInstName(pair.to.c_str(), e);
  // Copied into a string of our own, with an empty text standing in for a null name.
  const std::string otherName = other ? other : "";
  QoTRpDataBuilder d(err);
  for (int32_t r = 0; r < rq->intervals->count; ++r) {
    const auto* R = static_cast<const QoTUtInterval*>(rq->intervals->entries[r]);
    QoTList* pieces = PiecesOf(R, times, e);
    const int32_t n = pieces ? pieces->count : 0;
    // A requested interval without access adds no piece. If no interval has any, the message at
    // the end is the answer.
    QoTList* rows = n ? d.Piece(R->start, R->stop) : nullptr;
    if (!rows) {
      DeleteList(pieces);
      continue;
    }
    // The iteration position goes with the list itself, since no separate iterator is passed, so
    // it has to be reset for the next requested interval.
    QoUtListIterate(rq->elements, e);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, e))) {
      std::vector<std::string> texts(n);
      const bool known = Is(name, "Subject") || Is(name, "Start Date") || Is(name, "Start Time") ||
                         Is(name, "End Date") || Is(name, "End Time");
      if (!known) {
        // An unknown name still gets a row of n entries, so it keeps its place among the requested
        // columns.
        QoTRpDataRow* row = QoRpDataRowNew(name, QO_RP_TEXT, n, err);
        if (row) QoUtListAddEntry(row, rows, e);
        continue;
      }
      for (int32_t i = 0; i < n; ++i) {
        auto* P = static_cast<const QoTUtInterval*>(pieces->entries[i]);
        if (Is(name, "Subject")) {
          // Fractions of a second are dropped and minutes run on past 60: 3725.8 s becomes 3725,
          // shown as 62:05.
          const long long s = static_cast<long long>(P->stop - P->start);
          texts[i] = Format("%s %2lld:%.2lld", otherName.c_str(), s / 60, s % 60);
        } else if (Is(name, "Start Date"))
          texts[i] = QoIvRptScheduleDate(P->start);
        else if (Is(name, "Start Time"))
          texts[i] = QoIvRptScheduleClock(P->start);
        else if (Is(name, "End Date"))
          texts[i] = QoIvRptScheduleDate(P->stop);
        else
          texts[i] = QoIvRptScheduleClock(P->stop);
      }
      TextRow(rows, name, texts, err);
    }
    DeleteList(pieces);
  }
  const QoWord answer = d.Done();
  return answer ? answer : Message("No Access Found", err);
}

// Reports the complement of the access times within a requested interval. It is built like the
// schedule, with a piece only where gaps exist.
QoWord QoIvInviewGaps(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(kGaps, std::size(kGaps), {}, err);
  QoTList* times = AccessTimes(path, QO_LOCAL);
  if (!times || !rq->intervals || !rq->elements) return Message("No Gaps Found", err);
  QoErr e = 0;
  QoTRpDataBuilder d(err);
  for (int32_t r = 0; r < rq->intervals->count; ++r) {
    const auto* R = static_cast<const QoTUtInterval*>(rq->intervals->entries[r]);
    QoTList* gaps = NewIntervals(e);
    // For a request of 0 to 100 with accesses 20 to 40 and 60 to 100, the gaps are 0 to 20 and 40
    // to 60.
    QoUtIntervalListComplement(times, R->start, R->stop, gaps, e);
    const int32_t n = gaps ? gaps->count : 0;
    QoTList* rows = n ? d.Piece(R->start, R->stop) : nullptr;
    if (!rows) {
      DeleteList(gaps);
      continue;
    }
    QoUtListIterate(rq->elements, e);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, e))) {
      if (Is(name, "Gap Number")) {
        if (int32_t* v = IntRow(rows, name, n, err))
          for (int32_t i = 0; i < n; ++i) v[i] = i + 1;
        continue;
      }
      QoTRpDataRow* row = nullptr;
      // The row itself is fetched along with its values because clipping is marked on the row.
      double* v = RealRow(rows, name, n, err, &row);
      if (!v) continue;
      for (int32_t i = 0; i < n; ++i) {
        auto* g = static_cast<const QoTUtInterval*>(gaps->entries[i]);
        if (Is(name, "Start Time"))
          v[i] = g->start;
        else if (Is(name, "Stop Time"))
          v[i] = g->stop;
        else if (Is(name, "Duration")) {
          v[i] = g->stop - g->start;
          // A gap that touches an end of the request may go on beyond it, so its duration is
          // marked as clipped. In a request of 0 to 100, the gap 0 to 20 is marked and 40 to 60 is
          // not. The exact comparison relies on the complement handing back the request's own end
          // values.
          if (g->start == R->start || g->stop == R->stop) AddClipped(row, i, err);
        }
      }
    }
    DeleteList(gaps);
  }
  const QoWord answer = d.Done();
  return answer ? answer : Message("No Gaps Found", err);
}
