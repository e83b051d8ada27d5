/*
 * Carries out the epoch, time-period and date-conversion commands by cutting quoted dates out of
 * the argument text and converting them with QoUtDateConvert. Results go to the object as messages
 * or back to the client as reply text. Dates are read and written in the connection's unit, or in
 * UTCG when it has none, while CONVERTDATE takes both formats from its own words. Periods pass
 * through epoch seconds, the form in which start and stop are compared and sent. Dates that cannot
 * be read are refused with a posted message before the object is told to change.
 */
#include "remote/QoRmtTime.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "objects/scenario/QoScen.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

int32_t DateUnit(const QoTRmtMsg* m) { return m->units ? m->units->dateUnit : QO_DATE_UTCG; }

// Steps over spaces only; tabs and line ends stay.
const char* SkipBlanks(const char* p) {
  while (p && *p == ' ') ++p;
  return p;
}

// The text from just after an opening quote at `p` up to the next quote; false without one.
bool QuotedAt(const char*& p, std::string& out) {
  // On failure neither p nor out is changed, so the caller can still quote the text in its
  // message. An empty pair of quotes succeeds with empty text.
  if (*p != '"') return false;
  const char* close = std::strchr(p + 1, '"');
  if (!close) return false;
  out.assign(p + 1, close);
  p = close + 1;
  return true;
}

// Clearing out first lets an empty result count as failure even when no error is reported. Callers
// pass buffers of QO_UT_TEXT_SIZE.
bool Convert(const std::string& text, int32_t from, int32_t to, char* out) {
  QoErr e = 0;
  *out = 0;
  QoUtDateConvert(text.c_str(), from, out, to, e);
  return !e && *out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The comparison is exact, so the keyword must already be in upper case. Several words may share a
// unit, as ZULU and GREGUTC both give 305.
int32_t QoRmtTimeDateKeyword(const char* keyword) {
  struct Row {
    const char* word;
    int32_t unit;
  };
  static const Row kRows[] = {
      {"EPOCHSEC", 300},       {"EPOCHSECOND", 300},    {"EPOCHMIN", 301},     {"EPOCHMINUTE", 301},
      {"EPOCHHR", 302},        {"EPOCHHOUR", 302},      {"EPOCHDAY", 303},     {"GREGLCL", 304},
      {"GREGORIANLOCAL", 304}, {"GREGUTC", 305},        {"GREGORIANUTC", 305}, {"ZULU", 305},
      {"JULLCL", 306},         {"JULIANLOCAL", 306},    {"JULUTC", 307},       {"JULIANUTC", 307},
      {"YYDDD", 308},          {"JUL4", 309},           {"JULIAN4", 309},      {"JULDATE", 310},
      {"JULIANDATE", 310},     {"YYYYDDD", 312},        {"JDATEOFF", 313},     {"JDATEOFFSET", 313},
      {"MISELAP", 314},        {"MISSIONELAPSED", 314}, {"YYYYMMDD", 315},     {"GMT", 317},
  };
  if (!keyword) return -1;
  for (const Row& r : kRows)
    if (std::strcmp(r.word, keyword) == 0) return r.unit;
  return -1;
}

void QoRmtTimeSetEpoch(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  const char* p = SkipBlanks(m->args ? m->args : "");
  std::string date;
  char utcg[QO_UT_TEXT_SIZE];
  // Kept because QuotedAt moves p; when no date could be cut out, the message shows the text from
  // here.
  const char* at = p;
  if (!QuotedAt(p, date) || date.empty() || !Convert(date, DateUnit(m), QO_DATE_UTCG, utcg)) {
    QoRmtPostDateForm("SETEPOCH", date.empty() ? at : date.c_str(), m->units);
    m->status = QO_RMT_FAIL;
    return;
  }
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "SetEpoch", reinterpret_cast<QoWord>(utcg), e);
  if (e) m->status = QO_RMT_FAIL;
}

void QoRmtTimeGetTimePeriod(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoErr e = 0;
  // Answers a block of two doubles, start and stop in epoch seconds, which this function must
  // free.
  auto* period = reinterpret_cast<double*>(ExecFirst(path, QO_LOCAL, "TimePeriod", 0, e));
  if (e || !period) {
    // a vehicle's period is its path's: none before it has points
    QoUtRmtMsgPost(
        __FILE__, __LINE__, 0, -1,
        "GETTIMEPERIOD: %s has no time period (a vehicle has one once its path holds points)",
        path);
    m->status = QO_RMT_FAIL;
    return;
  }
  char a[64], b[64];
  // Written as text because the converter takes text; 86400 becomes "86400.000000". Once both
  // values are copied the block can be freed.
  std::snprintf(a, sizeof a, "%lf", period[0]);
  std::snprintf(b, sizeof b, "%lf", period[1]);
  QoMMemFree(period, e);
  char start[QO_UT_TEXT_SIZE], stop[QO_UT_TEXT_SIZE];
  if (!Convert(a, QO_DATE_EPSEC, DateUnit(m), start) ||
      !Convert(b, QO_DATE_EPSEC, DateUnit(m), stop)) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "GETTIMEPERIOD: the period of %s (%s to %s epoch seconds) cannot be "
                   "written in the connection's date unit",
                   path, a, b);
    m->status = QO_RMT_FAIL;
    return;
  }
  char reply[1024];
  std::snprintf(reply, sizeof reply, "\"%s\", \"%s\"", start, stop);
  m->reply = QoUtFileNewText(reply);
}

void QoRmtTimeSetTimePeriod(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  const char* p = SkipBlanks(m->args ? m->args : "");
  std::string start, stop;
  if (!QuotedAt(p, start)) {
    QoRmtPostDateForm("SETTIMEPERIOD", p, m->units);
    m->status = QO_RMT_FAIL;
    return;
  }
  const char* open = std::strchr(p, '"');  // what lies between the two dates is skipped
  char s0[QO_UT_TEXT_SIZE], s1[QO_UT_TEXT_SIZE];
  if (!open || !QuotedAt(open, stop)) {
    QoRmtPostDateForm("SETTIMEPERIOD", nullptr, m->units);
    m->status = QO_RMT_FAIL;
    return;
  }
  // Remembers which conversion failed, so the message below names the start if that was the bad
  // one, else the stop.
  const bool first = Convert(start, DateUnit(m), QO_DATE_EPSEC, s0);
  if (!first || !Convert(stop, DateUnit(m), QO_DATE_EPSEC, s1)) {
    QoRmtPostDateForm("SETTIMEPERIOD", (first ? stop : start).c_str(), m->units);
    m->status = QO_RMT_FAIL;
    return;
  }
  QoTScInterval iv{std::atof(s0), std::atof(s1), nullptr, nullptr};
  // An equal start and stop pass. The negated test also refuses NaN.
  if (!(iv.stop >= iv.start)) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "SETTIMEPERIOD: the stop \"%s\" is before the start \"%s\"", stop.c_str(),
                   start.c_str());
    m->status = QO_RMT_FAIL;
    return;
  }
  QoErr e = 0;
  // The interval is set first, then announced as a plain pair of numbers, and the graphics are
  // updated last. The error is cleared between the messages so that one's failure is not carried
  // into the next.
  ExecFirst(path, QO_UPLOCAL, "SetInterval", reinterpret_cast<QoWord>(&iv), e);
  double both[2] = {iv.start, iv.stop};
  e = 0;
  ExecFirst(path, QO_LOCAL, "IntervalUpdate", reinterpret_cast<QoWord>(both), e);
  e = 0;
  ExecFirst(path, QO_LOCAL, "UpdateGfx", 0, e);
}

void QoRmtTimeConvertDate(QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  const char* p = SkipBlanks(m->args ? m->args : "");
  // Each call moves the shared p past one word and gives empty text at the end of the arguments.
  auto word = [&p](const char* seps) {
    while (*p && std::strchr(seps, *p)) ++p;
    const char* b = p;
    while (*p && !std::strchr(seps, *p)) ++p;
    return std::string(b, p);
  };
  const std::string from = Upper(word(" \n"));
  // The quote is a separator here, so in GREGUTC EPOCHSEC"1 Jan" the second word ends before the
  // quote and the search below still finds the date.
  const std::string to = Upper(word(" \""));
  const char* open = std::strchr(p, '"');
  std::string date;
  const int32_t f = QoRmtTimeDateKeyword(from.c_str()), t = QoRmtTimeDateKeyword(to.c_str());
  char out[QO_UT_TEXT_SIZE];
  // Both words are checked before the date, and the message names the first one that is not a
  // format.
  if (from.empty() || to.empty() || f < 0 || t < 0) {
    QoUtRmtMsgPost(
        __FILE__, __LINE__, 0, -1,
        "CONVERTDATE: '%s' is no date format; the formats are EPOCHSEC, EPOCHMIN, EPOCHHR, "
        "EPOCHDAY, GREGLCL, GREGUTC, ZULU, GMT, JULLCL, JULUTC, YYDDD, JUL4, JULDATE, YYYYDDD, "
        "JDATEOFF, MISELAP, YYYYMMDD and their long names",
        (from.empty() || f >= 0 ? to : from).c_str());
    m->status = QO_RMT_FAIL;
    return;
  }
  if (!open || !QuotedAt(open, date) || !Convert(date, f, t, out)) {
    // A temporary unit record makes the hint describe the source format named in the command, not
    // the connection's.
    QoTUnitsRec in{};
    in.dateUnit = f;
    QoRmtPostDateForm("CONVERTDATE", open ? date.c_str() : p, &in);
    m->status = QO_RMT_FAIL;
    return;
  }
  m->reply = QoUtFileNewText(out);
}
