// Date and duration texts. Posts name the date services' source "QoUtDateOps".
#include "time/QoUtDateText.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

// The poster's own result goes into a local code, so posting cannot overwrite the error the caller
// is about to return.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, "QoUtDateOps", line, 0, e);
}
// A macro rather than a call, so that __LINE__ is the line of the failing check and not a line
// inside Post.
#define DATE_POST(code) Post((code), __LINE__)

// The codes of a text that is no date are the date reader's own, returned unposted: the units
// layer posts them as they pass up, under the reader's module.
QoErr Refused(QoErr code) {
  // Codes outside this list, 0 included, pass through without being raised. A null-argument code,
  // for example, has already been posted where it arose, and the number reader's codes are raised
  // by NumberCode.
  switch (code) {
    case QO_ERR_DATE_MONTH:
    case QO_ERR_DATE_YEAR:
    case QO_ERR_DATE_MISSING:
    case QO_ERR_DATE_YYDDD:
    case QO_ERR_DATE_DAY:
    case QO_ERR_DATE_HOUR:
    case QO_ERR_DATE_MINUTE:
    case QO_ERR_DATE_SECOND:
      return QoUtErrorRaise(QoErrModule::DateText, code);
    default:
      return code;
  }
}

constexpr int32_t kDateDim = 2;

// A calendar record that frees its zone name when it goes.
struct Cal {
  // Value-initialised, so the destructor meets a defined zone pointer even when no conversion has
  // filled the record.
  QoTUtDate r{};
  Cal() = default;
  // Copying is barred because two copies would hold the same zone name and each destructor would
  // free it.
  Cal(const Cal&) = delete;
  Cal& operator=(const Cal&) = delete;
  ~Cal() { QoUtDateFreeZone(&r); }
};

// The text must not be null; callers test that first. The cast to unsigned char is needed because
// toupper is undefined for negative char values, which bytes above 127 can be.
std::string Upper(const char* s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string Trim(const std::string& s) {
  // A text of blanks alone has no first character to keep and gives an empty string. Past that
  // test the second search must succeed.
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// A whole text that is one decimal number (blanks around it allowed): 0 and its value, 19
// for a text that is no number, 20 for one no double holds ("nan", "inf", too many digits).
// No text reads as 0 by accident.
QoErr ReadNumber(const char* text, double& v) {
  // Zeroed before any test, so every refusal leaves 0 in v and not an earlier value.
  v = 0.0;
  if (!text) return QO_ERR_VERIFY_CHAR;
  std::string t = Trim(text);
  // strtod would also take hexadecimal, reading "0x10" as 16. No decimal number holds an x or a p,
  // so either letter refuses the text.
  if (t.empty() || t.find_first_of("xXpP") != std::string::npos) return QO_ERR_VERIFY_CHAR;
  char* end = nullptr;
  errno = 0;
  const double x = std::strtod(t.c_str(), &end);
  // The number must use up the whole trimmed text: "12abc" stops after two characters and is
  // refused, while " 12 " passes because Trim has cut the blanks.
  if (end != t.c_str() + t.size()) return QO_ERR_VERIFY_CHAR;
  if (!std::isfinite(x)) return QO_ERR_VERIFY_RANGE;
  v = x;
  return 0;
}

// The number reader's codes are the typed numbers' own, returned unposted.
QoErr NumberCode(const char* text, double& v) {
  const QoErr code = ReadNumber(text, v);
  // Success skips the raise; only a non-zero code reaches the error layer.
  return code ? QoUtErrorRaise(QoErrModule::Numbers, code) : 0;
}

// For callers that answer a bad number with a date code of their own and need only yes or no. The
// number code has still been raised by then.
bool StrictNumber(const char* text, double& v) { return NumberCode(text, v) == 0; }

// A number for a date reader: the value, or 0 with the reader's error.
double NumberOrError(const char* text, QoErr& err) {
  double v = 0.0;
  err = NumberCode(text, v);
  return v;
}

// Digits only, and at least one.
bool AllDigits(const std::string& t) {
  // An empty text is refused here because the loop below would accept it. Signs, points and blanks
  // fail too, so callers that allow blanks trim first.
  if (t.empty()) return false;
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Calendar fields as typed: a day of the month (or of the year) and a time of day that
// exist; the second may reach 60 in the last minute of a day, which normalising keeps only
// where that day ends with a leap second.
QoErr CheckTimeFields(const QoTUtDate& r) {
  // The ranges are written as a negated "inside" test so that a NaN, for which every comparison is
  // false, is refused as well. Fractions are allowed: an hour of 5.5 passes.
  if (!(r.hour >= 0.0 && r.hour < 24.0)) return QO_ERR_DATE_HOUR;
  if (!(r.minute >= 0.0 && r.minute < 60.0)) return QO_ERR_DATE_MINUTE;
  // Both fields must match exactly. 23:59:60.5 passes on to the leap second test, while 12:30:60
  // is refused here with the second's code.
  const bool lastMinute = r.hour == 23.0 && r.minute == 59.0;
  if (!(r.second >= 0.0 && r.second < (lastMinute ? 61.0 : 60.0))) return QO_ERR_DATE_SECOND;
  return 0;
}

// After normalising: a second of 60 that did not stay a leap second is refused.
QoErr CheckLeapSecond(double typedSecond, const QoTUtDate& r) {
  // Without a leap second, normalising carries 60.5 into the next day and leaves about 0.5, which
  // fails this test. With one the second stays at 60.5. The limit just below 60 leaves room for
  // rounding, and a typed second under 60 passes untested.
  return typedSecond >= 60.0 && !(r.second >= 59.9999) ? QoErr{QO_ERR_DATE_SECOND} : 0;
}

// Normalises the fields as typed. A second of 60 is set aside while the day is found (a
// day of the year counts from January), then kept only where that day ends with a leap
// second.
QoErr NormalizeTyped(QoTUtDate& r) {
  // Kept because the record's second is changed below, and both the second pass and the final
  // check depend on what was typed.
  const double typed = r.second;
  QoErr err = 0;
  // For day 366 of a leap year at 23:59:60.5 the record holds January with day 365. The first pass
  // runs with 59.5 and settles the month as December; the second pass then judges 60.5 against the
  // right day.
  if (typed >= 60.0) r.second -= 1.0;
  QoUtDateNormalize(&r, &r, err);
  if (err) return err;
  if (typed >= 60.0) {
    r.second += 1.0;
    QoUtDateNormalize(&r, &r, err);
    if (err) return err;
  }
  return CheckLeapSecond(typed, r);
}

// strtok-like cutting without changing the text: skips leading delimiters, answers the
// token up to the next delimiter and moves past that delimiter.
struct Tokens {
  // Borrowed, not copied: the text must stay alive and unchanged while tokens are being taken.
  const char* p;
  // Runs of delimiters count as one, so "1//2024" gives two tokens and an empty field cannot be
  // seen. The test of *p before strchr is essential, since strchr also finds the terminating zero
  // and the scan would run past the end. When nothing is left the answer is false and tok keeps
  // its old content.
  bool Next(const char* delims, std::string& tok) {
    while (*p && std::strchr(delims, *p)) ++p;
    if (!*p) return false;
    const char* s = p;
    while (*p && !std::strchr(delims, *p)) ++p;
    tok.assign(s, p);
    // Just one delimiter is passed. The next call may use another set, and whatever follows is
    // judged by that set.
    if (*p) ++p;
    return true;
  }
};

// The caller owns the result and frees it with QoMMemFree. A text longer than size - 1 characters
// is cut, and a failed allocation gives null.
char* NewText(const char* s, size_t size, QoErr& err) {
  auto* t = static_cast<char*>(QoMMemAlloc(1, size, err));
  if (t) std::snprintf(t, size, "%s", s);
  return t;
}

// Copies a new text into a converter's output and frees it; no text leaves the output.
void Deliver(char* text, char* out) {
  // The result of freeing goes into a local code, so the caller still sees the code of the
  // formatting step. With a null text the output is left as it was; otherwise it must have room
  // for QO_UT_TEXT_SIZE characters.
  QoErr e;
  if (text && out) std::snprintf(out, QO_UT_TEXT_SIZE, "%s", text);
  QoMMemFree(text, e);
}

// The lookup codes are dropped, so a null result is the one sign of failure and callers must test
// for it.
QoTUtUnit* DateUnit(int32_t id) {
  QoErr e;
  QoTUtDimension* d = QoUtUnitsFindDimension(kDateDim, e);
  return d ? QoUtUnitsFindUnit(id, d, e) : nullptr;
}

// The UTC (or local) calendar record of epoch seconds.
bool ToCal(double v, bool local, Cal& c, QoErr& err) {
  // The second step converts the record in place, from the form the first one made. After a false
  // answer the record may be half converted and must not be used; the caller's Cal still releases
  // its zone.
  QoUtDateEpSecToCal(v, &c.r, err);
  if (err) return false;
  if (local)
    QoUtDateCalToLocal(&c.r, &c.r, err);
  else
    QoUtDateCalToUTC(&c.r, &c.r, err);
  return err == 0;
}

// Indexed by the zero-based month of a record, so the index must be checked against 0 to 11 before
// use.
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Compares whole words in upper case and answers a zero-based month. "SEPT" is known, but a
// partial word such as "JANU" gives -1.
int MonthOf(const std::string& upper) {
  static const struct {
    const char* name;
    int month;
  } names[] = {{"JAN", 0},   {"JANUARY", 0},   {"FEB", 1},       {"FEBRUARY", 1}, {"MAR", 2},
               {"MARCH", 2}, {"APR", 3},       {"APRIL", 3},     {"MAY", 4},      {"JUN", 5},
               {"JUNE", 5},  {"JUL", 6},       {"JULY", 6},      {"AUG", 7},      {"AUGUST", 7},
               {"SEP", 8},   {"SEPT", 8},      {"SEPTEMBER", 8}, {"OCT", 9},      {"OCTOBER", 9},
               {"NOV", 10},  {"NOVEMBER", 10}, {"DEC", 11},      {"DECEMBER", 11}};
  for (auto& n : names)
    if (upper == n.name) return n.month;
  return -1;
}

// The optional hour, minute and second tokens of the Gregorian and Julian texts.
bool ReadTime(Tokens& t, QoTUtDate& r, QoErr& err) {
  // There is no '-' in this set, so "-5" stays one token, is read as a negative hour and is then
  // refused by CheckTimeFields.
  static const char* kTimeDelims = " \t:\\/;,";
  double* fields[3] = {&r.hour, &r.minute, &r.second};
  const QoErr codes[3] = {QO_ERR_DATE_HOUR, QO_ERR_DATE_MINUTE, QO_ERR_DATE_SECOND};
  std::string tok;
  for (int i = 0; i < 3; ++i) {
    *fields[i] = 0.0;
    // A missing token is not an error. The loop goes on so that the later fields are set to 0 too,
    // and "032/2024 12" reads as 12:00:00.
    if (!t.Next(kTimeDelims, tok)) continue;
    QoErr e = 0;
    // These wide limits only reject what is no usable number. The calendar limits are applied by
    // CheckTimeFields, which must follow this call.
    QoUtVerifyReal(tok.c_str(), -500000, 500000, fields[i], e);
    if (e) {
      err = codes[i];
      return false;
    }
  }
  return true;
}

// Reads day of year, year and an optional time, in that order. Null arguments are posted, while a
// bad text only returns its code. The record is written at the very end, so a failure leaves the
// caller's record as it was.
void ParseJulian(const char* text, QoTUtDate* rec, bool fourDigits, QoErr& err) {
  err = 0;
  if (!text)
    err = QO_ERR_NULL_ARG;
  else if (!rec)
    err = QO_ERR_NULL_OUT;
  if (err) {
    DATE_POST(err);
    return;
  }
  Tokens t{text};
  std::string dayTok, yearTok;
  static const char* kDelims = " \t/\\:;,";
  if (!t.Next(kDelims, dayTok) || !t.Next(kDelims, yearTok)) {
    err = QO_ERR_DATE_MISSING;
    return;
  }
  double doy = 0;
  QoErr e = 0;
  QoUtVerifyReal(dayTok.c_str(), -100000, 100000, &doy, e);
  if (e) {
    err = QO_ERR_DATE_DAY;
    return;
  }
  int32_t year = 0;
  // For two-digit years the limits given to the reader are one wider than needed at each end, and
  // the explicit test beside the error check settles 0 to 99.
  QoUtVerifyInt(yearTok.c_str(), -1, fourDigits ? 2100 : 100, &year, e);
  if (e || (!fourDigits && (year < 0 || year > 99))) {
    err = QO_ERR_DATE_YEAR;
    return;
  }
  // The window runs from 1950 to 2049: 50 becomes 1950, 99 becomes 1999, 0 becomes 2000 and 49
  // becomes 2049. The formatters refuse years outside it for the same reason.
  if (!fourDigits) year += year >= 50 ? 1900 : 2000;
  // 337 is the length of a year without February, and month index 1 is February: 337 + 28 = 365,
  // or 337 + 29 = 366.
  const int32_t daysInYear = 337 + QoUtDateDaysInMonth(1, year);
  // The upper bound is one past the last day, so that a fraction of that day still counts: 366.75
  // is valid in a leap year and 367 is not.
  if (!(doy >= 1.0 && doy < daysInYear + 1.0)) {
    err = QO_ERR_DATE_DAY;
    return;
  }
  // The copy shares the zone pointer with the caller's record. It is a plain record and not a Cal,
  // so leaving early frees nothing.
  QoTUtDate r = *rec;
  r.year = year;
  r.month = 0;
  // Days are zero-based and counted from January until normalising spreads them over the months:
  // day 60 of 2024 is stored as January with day 59 and comes out as 29 February.
  r.day = doy - 1.0;
  if (!ReadTime(t, r, err)) return;
  if ((err = CheckTimeFields(r))) return;
  if ((err = NormalizeTyped(r))) return;
  *rec = r;
}

// Reading any date: the keyword first, then the unit's own form. A failure answers 0.
template <class Parse>
double* ReadDate(double& value, const char* text, QoErr& err, Parse parse) {
  // The answer is the address of the caller's static value, set to 0 first so that a failure shows
  // no earlier date. The parse callable gets the text, a scratch record and the error, and may
  // ignore the record.
  err = 0;
  value = 0.0;
  if (!text) {
    err = QO_ERR_NULL_ARG;
    DATE_POST(err);
    return &value;
  }
  Cal c;
  QoErr e = 0;
  // Even for a text that is no keyword, this call frees the record's zone and clears its daylight
  // flag, so parse starts without leftovers.
  if (QoUtDateParseKeyword(text, &c.r, e)) {
    value = QoUtDateCalToEpSec(&c.r, e);
    return &value;
  }
  double v = parse(text, c.r, err);
  // A number too large for a double (a long digit string) reads as infinite: no date.
  if (!err && !std::isfinite(v)) err = QoUtErrorRaise(QoErrModule::Numbers, QO_ERR_VERIFY_RANGE);
  // Called for its raise alone. The result is dropped and err keeps the code that parse gave.
  Refused(err);
  value = err ? 0.0 : v;
  return &value;
}

// Epoch seconds of a date just read, taken in the local zone when asked.
double ReadInZone(QoTUtDate& r, bool local, QoErr& err) {
  if (local) {
    // The old zone name has to be released before the lookup stores a new pointer over it. The
    // fields themselves are not changed; the zone decides which instant they mean.
    QoUtDateFreeZone(&r);
    QoErr e;
    QoUtDateGetLocalZone(&r.zone, &r.daylight, e);
  }
  return QoUtDateCalToEpSec(&r, err);
}

double ReadGregorian(const char* text, QoTUtDate& r, bool local, QoErr& err) {
  QoUtDateParseGregorian(text, &r, err);
  return err ? 0.0 : ReadInZone(r, local, err);
}

double ReadJulian(const char* text, QoTUtDate& r, bool local, bool four, QoErr& err) {
  ParseJulian(text, &r, four, err);
  return err ? 0.0 : ReadInZone(r, local, err);
}

// Epoch minutes, hours or days, range-checked so that the seconds stay within 1e10.
double* ReadEpochMultiple(double& value, const char* text, double limit, double scale, QoErr& err) {
  // The callers pick limit and scale as a pair whose product is 1e10: 166666666.67 minutes times
  // 60, 2777777.78 hours times 3600, 115740.74 days times 86400.
  return ReadDate(value, text, err, [&](const char* t, QoTUtDate&, QoErr& e) {
    double v = 0;
    QoUtVerifyReal(t, -limit, limit, &v, e);
    // Raised here because Refused, which ReadDate calls afterwards, raises only the date codes.
    if (e) QoUtErrorRaise(QoErrModule::Numbers, e);
    return v * scale;
  });
}

int32_t WriteEpochMultiple(const double* value, char* text, double divisor, QoErr& err) {
  err = 0;
  // A null value or output is no error: nothing is written and err stays 0. The return value is 0
  // in every case, so err alone tells success from failure.
  if (!value || !text) return 0;
  double r = 0;
  // Rounded to the four decimals that are then written; 90 seconds in minutes goes out as 1.5.
  QoUtRoundToPower10(*value / divisor, -4, &r, err);
  if (!err) QoUtUnitsWriteFixed(r, 4, text);
  return 0;
}

// A value written through one of the calendar formatters; the text is touched only on success.
int32_t WriteCalendar(const double* value, char* text, bool local,
                      void (*format)(QoTUtDate*, char*, QoErr&), QoErr& err) {
  err = 0;
  if (!value || !text) return 0;
  Cal c;
  if (!ToCal(*value, local, c, err)) return 0;
  // The formatter writes here first, so that a failure halfway leaves the caller's text alone. The
  // whole buffer is copied afterwards, so the output must have room for QO_UT_TEXT_SIZE
  // characters.
  char buf[QO_UT_TEXT_SIZE];
  // The formatters round the record they are given; here that changes only the local copy.
  format(&c.r, buf, err);
  if (!err) std::memcpy(text, buf, sizeof buf);
  return 0;
}

// ---- the usual UTC dates of a run of many (report rows): the same text, written from the
// fields of the date's civil day kept from the date before

bool gQuickDates = true;
thread_local int64_t gQuickWritten = 0;

// The seconds rounded to 10^-decimals as QoUtDateRoundSeconds rounds them.
double RoundedSeconds(double s, int decimals) {
  static const double kStep[5] = {std::pow(10.0, 0), std::pow(10.0, -1), std::pow(10.0, -2),
                                  std::pow(10.0, -3), std::pow(10.0, -4)};
  const double p = kStep[decimals];
  const double q = s / p;
  // modf's parts of a number from 0 to 2^31 (a truncation, and what it leaves, exactly)
  if (!(q >= 0.0 && q < 2147483648.0)) {
    double i = 0.0;
    const double f = std::modf(q, &i);
    return s == 0.0 ? 0.0 : (f >= 0.5 ? i + 1.0 : i) * p;
  }
  const double i = static_cast<double>(static_cast<int32_t>(q));
  const double f = q - i;
  return s == 0.0 ? 0.0 : (f >= 0.5 ? i + 1.0 : i) * p;
}

void TwoDigits(char*& o, int v) {
  *o++ = static_cast<char>('0' + v / 10);
  *o++ = static_cast<char>('0' + v % 10);
}

// "%0*.*f" of seconds rounded to a multiple of 10^-decimals (under 60): the digits of that
// multiple, which the rounded double lies far closer to than to any other. False when it
// does not.
bool SecondsText(char*& o, double r, int decimals) {
  static constexpr double kScale[5] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
  if (!(r >= 0.0 && r < 60.0)) return false;
  const double scaled = r * kScale[decimals];
  // the nearest whole number (scaled is under 600 000)
  auto k = static_cast<int32_t>(scaled);
  if (scaled - k >= 0.5) ++k;
  if (std::fabs(scaled - k) > 1e-6) return false;
  // the digits from the last decimal back, the whole seconds two of them
  char digits[8];
  char* d = digits + sizeof digits;
  for (int i = 0; i < decimals; ++i) {
    *--d = static_cast<char>('0' + k % 10);
    k /= 10;
  }
  TwoDigits(o, k);
  if (!decimals) return true;
  *o++ = '.';
  std::memcpy(o, d, static_cast<size_t>(decimals));
  o += decimals;
  return true;
}

// The day's part of a date text, kept while the dates stay on that day.
struct DayText {
  QoTUtCivilDay day;
  int64_t written = INT64_MIN;  // the day the text is of
  char text[24] = "";
  size_t size = 0;
};

// Epoch seconds in UTC through the kept day, with the time of day rounded to `decimals`;
// false when the date is not of the usual kind (the general way then writes it).
bool QuickFields(double v, DayText& kept, int decimals, int* hour, int* minute, double* second) {
  if (!gQuickDates || !std::isfinite(v)) return false;
  double h = 0, m = 0, s = 0;
  if (!QoUtDateEpSecToUtcFields(v, kept.day, &h, &m, &s)) return false;
  const double r = RoundedSeconds(s, decimals);
  // a second that rounds up to the next minute carries: the general way
  if (!(r < 60.0)) return false;
  *hour = static_cast<int>(h);
  *minute = static_cast<int>(m);
  *second = r;
  return true;
}

// The day's kept text, then "HH:MM:SS" and the decimals of the seconds; false when the
// seconds are not of the usual kind.
bool DayAndTime(const DayText& kept, int hour, int minute, double second, int decimals,
                char* text) {
  char buf[32];
  char* o = buf + kept.size;
  std::memcpy(buf, kept.text, kept.size);
  TwoDigits(o, hour);
  *o++ = ':';
  TwoDigits(o, minute);
  *o++ = ':';
  if (!SecondsText(o, second, decimals)) return false;
  *o = 0;
  std::memcpy(text, buf, static_cast<size_t>(o - buf) + 1);
  return true;
}

// "D Mon YYYY HH:MM:SS.ss" (the day without a leading zero), as QoUtDateFormatGregorian
// writes it.
bool QuickGregorian(double v, char* text) {
  thread_local DayText kept;
  int h = 0, m = 0;
  double r = 0;
  if (!QuickFields(v, kept, 2, &h, &m, &r)) return false;
  const QoTUtCivilDay& d = kept.day;
  if (kept.written != d.number) {
    if (d.year < 1000 || d.year > 9999) return false;
    char* o = kept.text;
    const int day = d.day + 1;
    if (day >= 10) *o++ = static_cast<char>('0' + day / 10);
    *o++ = static_cast<char>('0' + day % 10);
    *o++ = ' ';
    for (const char* name = kMonths[d.month]; *name; ++name) *o++ = *name;
    *o++ = ' ';
    o = std::to_chars(o, o + 4, d.year).ptr;
    *o++ = ' ';
    kept.size = static_cast<size_t>(o - kept.text);
    kept.written = d.number;
  }
  return DayAndTime(kept, h, m, r, 2, text);
}

// "DDD/YY HH:MM:SS.ssss" or "DDD/YYYY HH:MM:SS.ssss", as the Julian formatters write them.
bool QuickJulian(double v, char* text, bool four) {
  thread_local DayText kept[2];
  DayText& k = kept[four ? 1 : 0];
  int h = 0, m = 0;
  double r = 0;
  if (!QuickFields(v, k, 4, &h, &m, &r)) return false;
  const QoTUtCivilDay& d = k.day;
  if (k.written != d.number) {
    // two digits hold 1950 to 2049 (the general way says so of the others)
    if (d.year < (four ? 1000 : 1950) || d.year > (four ? 9999 : 2049)) return false;
    QoErr e = 0;
    const QoTUtDate rec{d.year, d.month, static_cast<double>(d.day), 0.0, 0.0, 0.0, nullptr, 0};
    const int32_t doy = QoUtDateDayOfYear(&rec, e);
    if (e) return false;
    char* o = k.text;
    *o++ = static_cast<char>('0' + doy / 100);
    TwoDigits(o, doy % 100);
    *o++ = '/';
    if (four) {
      o = std::to_chars(o, o + 4, d.year).ptr;
    } else {
      TwoDigits(o, d.year % 100);
    }
    *o++ = ' ';
    k.size = static_cast<size_t>(o - k.text);
    k.written = d.number;
  }
  return DayAndTime(k, h, m, r, 4, text);
}

int32_t WriteGregorian(const double* value, char* text, bool local, QoErr& err) {
  if (!local && value && text && QuickGregorian(*value, text)) {
    ++gQuickWritten;
    err = 0;
    return 0;
  }
  return WriteCalendar(value, text, local, QoUtDateFormatGregorian, err);
}

int32_t WriteJulian(const double* value, char* text, bool local, bool four, QoErr& err) {
  if (!local && value && text && QuickJulian(*value, text, four)) {
    ++gQuickWritten;
    err = 0;
    return 0;
  }
  return WriteCalendar(value, text, local, four ? QoUtDateFormatUTCJ4 : QoUtDateFormatUTCJ, err);
}

void FormatJulian(QoTUtDate* rec, char* out, bool four, QoErr& err) {
  err = 0;
  if (!rec)
    err = QO_ERR_NULL_ARG;
  else if (!out)
    err = QO_ERR_NULL_OUT;
  if (err) {
    DATE_POST(err);
    return;
  }
  QoUtDateRoundSeconds(rec, -4, rec, err);
  if (err) return;
  int32_t doy = QoUtDateDayOfYear(rec, err);
  if (err) return;
  if (!four && (rec->year < 1950 || rec->year > 2049)) {
    // two digits hold 1950 to 2049: the code is returned unposted, for the converter to post
    err = QoUtErrorRaise(QoErrModule::DateText, QO_ERR_DATE_YEAR);
    return;
  }
  std::snprintf(out, QO_UT_TEXT_SIZE,
                four ? "%03d/%04d %02d:%02d:%07.4f" : "%03d/%02d %02d:%02d:%07.4f", doy,
                four ? rec->year : rec->year % 100, static_cast<int>(rec->hour),
                static_cast<int>(rec->minute), rec->second);
}

// ---- mission elapsed ----

struct StartCache {
  // The key of the cache: the start text, trimmed, whose epoch seconds are held in start. Neither
  // means anything until valid is set.
  std::string text;
  double start = 0.0;
  bool valid = false;
};
// Reading and writing keep separate caches, each with its own last good start. They live across
// calls.
StartCache g_readStart, g_writeStart;

// Resolves the mission start held by the elapsed-time unit. False when it cannot be
// resolved (err says why); the start is then not used at all.
bool MissionStart(StartCache& cache, double& start, QoErr& err) {
  err = 0;
  QoTUtUnit* u = DateUnit(QO_DATE_MISELAP);
  if (!u) {
    err = QO_ERR_UNITS_NO_UNIT;
    return false;
  }
  QoErr e = 0;
  // A unit with no start text gets "NOW". If the text is still null after that, storing it failed
  // and there is nothing to resolve.
  if (!u->paramText) QoUtUnitsSetParameterText(kDateDim, QO_DATE_MISELAP, "NOW", e);
  if (!u->paramText) {
    err = QO_ERR_NO_MEMORY;
    return false;
  }
  // Worked on as a copy, because the setter below may replace the string the unit holds.
  std::string p = u->paramText;
  size_t end = p.find_last_not_of(' ');
  // Trailing blanks are cut so that the last blank found further down really stands before the
  // final word. A text of blanks alone becomes empty.
  p.resize(end == std::string::npos ? 1 : end + 1);
  if (p == " ") p.clear();
  if (p != u->paramText) QoUtUnitsSetParameterText(kDateDim, QO_DATE_MISELAP, p.c_str(), e);
  // An unchanged text is answered without converting it again. For "NOW" this is more than speed:
  // the start stays at the moment it was first resolved instead of moving with the clock on each
  // call.
  if (cache.valid && cache.text == p) {
    start = cache.start;
    return true;
  }
  // A last word that begins with a letter is taken as the abbreviation of the unit the start is
  // given in. "1 Jan 2024 00:00:00" ends in a digit group and "NOW" has no blank, so both are read
  // whole as Gregorian UTC.
  size_t blank = p.rfind(' ');
  int32_t from = QO_DATE_UTCG;
  std::string date = p;
  if (blank != std::string::npos && blank + 1 < p.size() &&
      std::isalpha(static_cast<unsigned char>(p[blank + 1]))) {
    std::string abbrev = p.substr(blank + 1);
    QoTUtDimension* d = QoUtUnitsFindDimension(kDateDim, e);
    from = QoUtUnitsFindByAbbrev(d, abbrev.c_str(), e);
    if (from == QO_DATE_MISELAP) {
      // a start given in elapsed time refers to itself: keep the last good start text
      QoUtUnitsSetParameterText(kDateDim, QO_DATE_MISELAP, cache.valid ? cache.text.c_str() : " ",
                                e);
      err = QO_ERR_UNITS_CONV;
      return false;
    }
    // A negative id means that no date unit has this abbreviation.
    if (from < 0) {
      err = QO_ERR_UNITS_CONV;
      return false;
    }
    date = p.substr(0, blank);
  }
  char out[QO_UT_TEXT_SIZE];
  // The conversion runs through the units layer and answers epoch seconds as text, which is why
  // the number is read back from the buffer.
  QoUtUnitsConvertString(date.c_str(), from, out, QO_DATE_EPSEC, err);
  if (err) return false;
  start = std::atof(out);
  // Stored only after a successful conversion, so a bad text leaves the previous good start for
  // the self-reference case above.
  cache.text = p;
  cache.start = start;
  cache.valid = true;
  return true;
}

}  // namespace

void QoUtDateTextResetForTest() {
  // Clearing both caches makes the next elapsed-time call resolve the start text afresh.
  g_readStart = StartCache{};
  g_writeStart = StartCache{};
}

void QoUtDateConvert(const char* text, int32_t fromUnit, char* out, int32_t toUnit, QoErr& err) {
  QoUtUnitsConvertString(text, fromUnit, out, toUnit, err);
}

// ---- keywords ----

int32_t QoUtDateParseKeyword(const char* text, QoTUtDate* rec, QoErr& err) {
  // Answers 1 for a recognised keyword and 0 otherwise. A 1 does not promise success, since err
  // may be set as well, and a 0 with err at 0 means an ordinary text that the caller should parse.
  err = 0;
  if (!text || !rec) {
    if (rec) {
      QoUtDateFreeZone(rec);
      rec->daylight = 0;
    }
    err = QO_ERR_NULL_ARG;
    DATE_POST(err);
    return 0;
  }
  // The zone is freed at once, keyword or not, so the record passed in must own its zone name or
  // have none.
  QoUtDateFreeZone(rec);
  rec->daylight = 0;
  // The whole text must be the keyword: "NOWHERE" is not a date of now.
  std::string k = Trim(Upper(text));
  if (k == "EPOCH") {
    QoUtDateGetEpoch(rec, err);
    return 1;
  }
  bool today = k == "TODAY", tomorrow = k == "TOMORROW";
  if (k != "NOW" && !today && !tomorrow) return 0;
  time_t now = time(nullptr);
  struct tm tm {};
  if (now == static_cast<time_t>(-1) || !localtime_r(&now, &tm)) {
    err = QO_ERR_DATE_SYSTIME;
    DATE_POST(err);
    return 0;
  }
  if (tomorrow) {
    // The day may now lie one past the end of the month, such as 32; no carry is done here. The
    // day of the year is moved along to stay in step.
    ++tm.tm_mday;
    ++tm.tm_yday;
  }
  char* zone = nullptr;
  int32_t flag = 0;
  QoErr e = 0;
  // The zone name comes back as memory to be freed here, which happens only after the record has
  // been built from it. Without a name, "Z" stands in.
  QoUtDateGetSystemZone(&zone, &flag, e);
  QoUtDateFromTm(&tm, 0, zone ? zone : "Z", 0, flag, rec, err);
  QoMMemFree(zone, e);
  if (err) return 0;
  // Cleared while the record is still in local time, so TODAY means local midnight. In a zone five
  // hours behind UTC the conversion that follows turns it into 05:00 UTC.
  if (today || tomorrow) rec->hour = rec->minute = rec->second = 0.0;
  QoUtDateCalToUTC(rec, rec, err);
  return 1;
}

// ---- Gregorian and Julian texts ----

void QoUtDateParseGregorian(const char* text, QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (!text)
    err = QO_ERR_NULL_ARG;
  else if (!rec)
    err = QO_ERR_NULL_OUT;
  if (err) return;
  std::string copy = Upper(text);
  std::string k = Trim(copy);
  if (k == "NOW" || k == "TODAY" || k == "TOMORROW") {
    char buf[QO_UT_TEXT_SIZE];
    QoUtDateConvert(copy.c_str(), QO_DATE_UTCG, buf, QO_DATE_UTCG, err);
    if (err) return;
    copy = buf;
  }
  // The tokens point into copy, which must not change from here on.
  Tokens t{copy.c_str()};
  // The '-' lets "1-Jan-2024" be read. It also means that a sign never reaches the day, month or
  // year token.
  static const char* kDateDelims = " \t\\/:;,-";
  std::string dayTok, monTok, yearTok;
  if (!t.Next(kDateDelims, dayTok) || !t.Next(kDateDelims, monTok) ||
      !t.Next(kDateDelims, yearTok)) {
    err = QO_ERR_DATE_MISSING;
    return;
  }
  double day = 0;
  QoErr e = 0;
  QoUtVerifyReal(dayTok.c_str(), -100000, 100000, &day, e);
  if (e) {
    err = QO_ERR_DATE_DAY;
    return;
  }
  int month = MonthOf(monTok);
  if (month < 0) {
    err = QO_ERR_DATE_MONTH;
    return;
  }
  int32_t year = 0;
  QoUtVerifyInt(yearTok.c_str(), 1900, 2100, &year, e);
  if (e) {
    err = QO_ERR_DATE_YEAR;
    return;
  }
  // Tested only now because the length of the month depends on both month and year. 29.5 February
  // 2024 is accepted, as a fraction of the last day, and 30 February is not.
  if (!(day >= 1.0 && day < QoUtDateDaysInMonth(month, year) + 1.0)) {
    err = QO_ERR_DATE_DAY;
    return;
  }
  // Built in a copy that carries over the caller's zone; the caller's record changes only when
  // every check below has passed.
  QoTUtDate r = *rec;
  r.year = year;
  r.month = month;
  r.day = day - 1.0;
  r.daylight = 0;
  if (!ReadTime(t, r, err)) return;
  if ((err = CheckTimeFields(r))) return;
  if ((err = NormalizeTyped(r))) return;
  *rec = r;
}

void QoUtDateParseUTCJ(const char* text, QoTUtDate* rec, QoErr& err) {
  ParseJulian(text, rec, false, err);
}

void QoUtDateParseUTCJ4(const char* text, QoTUtDate* rec, QoErr& err) {
  ParseJulian(text, rec, true, err);
}

void QoUtDateFormatGregorian(QoTUtDate* rec, char* out, QoErr& err) {
  err = 0;
  if (!rec)
    err = QO_ERR_NULL_ARG;
  else if (!out)
    err = QO_ERR_NULL_OUT;
  if (err) {
    DATE_POST(err);
    return;
  }
  // Changes the caller's record. Rounding first lets 59.996 seconds carry into the next minute,
  // where the print alone would show 60.00.
  QoUtDateRoundSeconds(rec, -2, rec, err);
  if (err) return;
  // Protects the month name lookup in both output branches below.
  if (rec->month < 0 || rec->month > 11) {
    err = QO_ERR_DATE_MONTH;
    return;
  }
  // The record counts days from 0, the text from 1.
  int day = static_cast<int>(rec->day) + 1;
  const int hour = static_cast<int>(rec->hour), minute = static_cast<int>(rec->minute);
  // every report row writes a date: the usual ranges without printf, the same characters
  if (day >= 1 && day <= 31 && rec->year >= 1000 && rec->year <= 9999 && hour >= 0 && hour <= 99 &&
      minute >= 0 && minute <= 99 && rec->second >= 0.0 && rec->second < 99.995 &&
      !std::signbit(rec->second)) {
    char sec[16];
    const std::to_chars_result r =
        std::to_chars(sec, sec + sizeof sec, rec->second, std::chars_format::fixed, 2);
    const size_t secLen = static_cast<size_t>(r.ptr - sec);
    // If the digits did not fit as expected, nothing has been written to the output yet and the
    // printf form below takes over.
    if (r.ec == std::errc() && secLen <= 5) {
      char* o = out;
      if (day >= 10) *o++ = static_cast<char>('0' + day / 10);
      *o++ = static_cast<char>('0' + day % 10);
      *o++ = ' ';
      for (const char* m = kMonths[rec->month]; *m; ++m) *o++ = *m;
      *o++ = ' ';
      // The four-character room is enough because the year was tested to be 1000 to 9999.
      o = std::to_chars(o, o + 4, rec->year).ptr;
      *o++ = ' ';
      *o++ = static_cast<char>('0' + hour / 10);
      *o++ = static_cast<char>('0' + hour % 10);
      *o++ = ':';
      *o++ = static_cast<char>('0' + minute / 10);
      *o++ = static_cast<char>('0' + minute % 10);
      *o++ = ':';
      // Pads the seconds to five characters: "5.25" has four, so one zero makes it "05.25".
      for (size_t k = secLen; k < 5; ++k) *o++ = '0';
      std::memcpy(o, sec, secLen);
      o[secLen] = 0;
      return;
    }
  }
  // Gives the same layout as the branch above, for example "1 Jan 2024 03:04:05.50", so a change
  // to one must be made in the other. The day has no padding.
  std::snprintf(out, QO_UT_TEXT_SIZE, "%*d %s %4d %02d:%02d:%05.2f", day < 10 ? 1 : 2, day,
                kMonths[rec->month], rec->year, hour, minute, rec->second);
}

void QoUtDateFormatUTCJ(QoTUtDate* rec, char* out, QoErr& err) {
  FormatJulian(rec, out, false, err);
}

void QoUtDateFormatUTCJ4(QoTUtDate* rec, char* out, QoErr& err) {
  FormatJulian(rec, out, true, err);
}

// ---- YYDDD ----

char* QoUtDateEpSecToYYDDD(double epSec, QoErr& err) {
  err = 0;
  Cal c;
  if (!ToCal(epSec, false, c, err)) return nullptr;
  int32_t doy = QoUtDateDayOfYear(&c.r, err);
  if (err) return nullptr;
  // Two digits of year can stand only for 1950 to 2049, the window the reader uses.
  if (c.r.year < 1950 || c.r.year > 2049) {
    err = QO_ERR_DATE_YEAR;
    return nullptr;
  }
  // The time of day becomes a fraction of the day: noon on 1 February is 32.5.
  double v = doy + c.r.hour / 24.0 + c.r.minute / 1440.0 + c.r.second / 86400.0;
  char buf[QO_UT_TEXT_SIZE];
  // Fourteen characters are three digits of day, the point and ten decimals, so the day keeps its
  // leading zeros: "24" and "032.5000000000". The caller owns the returned text.
  std::snprintf(buf, sizeof buf, "%02d%014.10lf", c.r.year % 100, v);
  return NewText(buf, QO_UT_TEXT_SIZE, err);
}

namespace {

// The fraction of the day of a YYDDD text: its digits after the point read on their own,
// which keeps the digits the whole number's double cannot (a day count of five digits
// leaves it some 0.3 microseconds); a text with an exponent takes the fraction of the value.
double DayFraction(const char* text, double value) {
  // A text without a point has no digits to read on their own and takes the fraction of the value,
  // as an exponent form does.
  const char* dot = std::strchr(text, '.');
  if (dot && !std::strpbrk(text, "eE")) {
    const char* end = dot + 1;
    while (std::isdigit(static_cast<unsigned char>(*end))) ++end;
    std::string digits = "0";
    digits.append(dot, end);
    const double f = std::strtod(digits.c_str(), nullptr);
    // digits the whole number rounded up into the next day keep that day's count
    if (f >= 0.0 && f < 1.0 && std::fabs(std::floor(value) + f - value) < 1e-6) return f;
  }
  return value - std::floor(value);
}

}  // namespace

double QoUtDateYYDDDToEpSec(const char* text, QoErr& err) {
  err = 0;
  if (!text) {
    err = QO_ERR_NULL_ARG;
    DATE_POST(err);
    return 0.0;
  }
  double n = 0.0;
  if (!StrictNumber(text, n) || n < 0.0) {
    err = QO_ERR_DATE_YYDDD;
    return 0.0;
  }
  // 24032.25 splits into 24 and, further down, a day of 32.25. The first part may exceed 99:
  // 124001 gives 1900 + 124 = 2024.
  double yy = std::trunc(n / 1000.0);
  double year = yy < 50 ? 2000 + yy : 1900 + yy;
  // Only a value whose year a record can hold (a finite one) names a date.
  if (!(year >= std::numeric_limits<int32_t>::min() &&
        year <= std::numeric_limits<int32_t>::max())) {
    err = QO_ERR_DATE_YYDDD;
    return 0.0;
  }
  Cal c;
  c.r.year = static_cast<int32_t>(year);
  double d = n - 1000.0 * yy;
  // 338 plus the length of February is one more than the days of the year, 366 or 367, so
  // fractions of the last day pass and day 0 does not.
  if (!(d >= 1.0 && d < 338.0 + QoUtDateDaysInMonth(1, c.r.year))) {
    err = QO_ERR_DATE_YYDDD;
    return 0.0;
  }
  // The day's midnight is whole milliseconds; the fraction is added to it as it stands. Read
  // through a calendar record it would be rounded to the millisecond, and element-set epochs
  // (eight decimals, 0.864 ms steps) would lose up to half a millisecond.
  c.r.month = 0;
  // The record still says January, with a day that can be as high as 365. It is not normalised
  // first, so the conversion below has to accept such a day.
  c.r.day = std::trunc(d) - 1.0;
  c.r.second = 0.0;
  const double midnight = QoUtDateCalToEpSec(&c.r, err);
  if (err) return midnight;
  return midnight + DayFraction(text, d) * 86400.0;
}

void QoUtDateParseYYDDD(const char* text, QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (!text)
    err = QO_ERR_NULL_ARG;
  else if (!rec)
    err = QO_ERR_NULL_OUT;
  if (err) {
    DATE_POST(err);
    return;
  }
  // Only the first word is read; anything after a blank or tab is ignored.
  Tokens t{text};
  std::string tok;
  if (!t.Next(" \t", tok)) {
    err = QO_ERR_DATE_MISSING;
    return;
  }
  double v = 0;
  QoErr e = 0;
  // the last day of a leap year 99 is 99366.x; beyond that nothing is a day of a year
  QoUtVerifyReal(tok.c_str(), 0, 99367, &v, e);
  if (e) {
    err = QO_ERR_DATE_YYDDD;
    return;
  }
  // The split is by value, not by character, so "5032" and "05032" both give year 5 and day 32.
  int yy = static_cast<int>(std::trunc(v / 1000.0));
  double d = v - 1000.0 * yy;
  if (d < 1.0) {
    err = QO_ERR_DATE_YYDDD;
    return;
  }
  rec->year = yy >= 50 ? 1900 + yy : 2000 + yy;
  rec->month = 0;
  // The fraction stays in the day, and the time fields are cleared so that nothing is added to it.
  // Unlike the Gregorian and Julian readers, this one writes straight into the caller's record.
  rec->day = d - 1.0;
  rec->hour = rec->minute = rec->second = 0.0;
  QoUtDateNormalize(rec, rec, err);
}

void QoUtDateCalToYYDDD(QoTUtDate* rec, char* out, QoErr& err) {
  err = 0;
  if (!rec)
    err = QO_ERR_NULL_ARG;
  else if (!out)
    err = QO_ERR_NULL_OUT;
  if (err) {
    DATE_POST(err);
    return;
  }
  // The caller's record itself is normalised, so its fields may differ after the call.
  QoUtDateNormalize(rec, rec, err);
  if (err) return;
  if (rec->year < 1950 || rec->year > 2049) {
    err = QO_ERR_DATE_YEAR;
    return;
  }
  // A copy set to the first of the month. Its zone is cleared because the name belongs to the
  // caller's record.
  QoTUtDate first = *rec;
  first.zone = nullptr;
  first.day = 0;
  first.hour = first.minute = first.second = 0;
  // The days before this month: 31 for February and, in a leap year, 60 for March.
  int32_t before = QoUtDateDayOfYear(&first, err) - 1;
  double value =
      before + rec->day + 1.0 + rec->hour / 24.0 + rec->minute / 1440.0 + rec->second / 86400.0;
  // The fraction is cut and not rounded. Rounding 0.999999999 to eight digits would give
  // 100000000, which has nine. Noon on 1 February 2024 is written as "24032.50000000".
  double whole = std::floor(value);
  std::snprintf(out, QO_UT_TEXT_SIZE, "%02d%03d.%08d", rec->year % 100, static_cast<int>(whole),
                static_cast<int>(std::floor((value - whole) * 1e8)));
}

void QoUtDateYYDDDValueToCal(double yyddd, QoTUtDate* rec, QoErr& err) {
  char buf[64];
  // Goes through the text so that the checks and the century window of the text reader apply here
  // too.
  std::snprintf(buf, sizeof buf, "%.9lf", yyddd);
  QoUtDateParseYYDDD(buf, rec, err);
  if (err) return;
  // The old name is released before the pointer is replaced. When the text is refused the zone is
  // left alone.
  QoUtDateFreeZone(rec);
  rec->zone = QoUtDateUtcZone();
}

// ---- YYYYDDD ----

char* QoUtDateEpSecToYYYYDDD(double epSec, QoErr& err) {
  err = 0;
  char j4[QO_UT_TEXT_SIZE];
  QoUtDateConvert(QoUtRealToString(epSec), QO_DATE_EPSEC, j4, QO_DATE_UTCJ4, err);
  if (err) return nullptr;
  // ddd/yyyy hh:mm:ss.ssss -> yyyyddd.hhmmss
  std::string s = j4;
  // The last piece cut below ends at character 17, so a shorter text cannot have the expected
  // layout.
  if (s.size() < 17) {
    err = QO_ERR_DATE_MISSING;
    return nullptr;
  }
  // "032/2024 03:04:05.5000" becomes "2024032.030405". The decimals of the second are dropped, not
  // rounded.
  std::string r =
      s.substr(4, 4) + s.substr(0, 3) + "." + s.substr(9, 2) + s.substr(12, 2) + s.substr(15, 2);
  return NewText(r.c_str(), QO_UT_TEXT_SIZE, err);
}

double QoUtDateYYYYDDDToEpSec(const char* text, QoErr& err) {
  err = 0;
  if (!text) {
    err = QO_ERR_NULL_ARG;
    DATE_POST(err);
    return 0.0;
  }
  std::string s = Trim(text);
  if (s.size() < 7) {
    err = QO_ERR_DATE_MISSING;
    return 0.0;
  }
  // substr throws when the start lies beyond the end; this helper gives an empty piece instead,
  // which stands for a part left off.
  auto part = [&](size_t at, size_t n) { return at < s.size() ? s.substr(at, n) : std::string(); };
  // yyyyddd, then optionally .hhmm and the seconds: nothing else reads as a date
  double secs = 0.0;
  // The digits after the point are clock digits, not a fraction of the day: "2024032.5" means five
  // o'clock, not noon. Everything from character 12 on is the second, which may have decimals of
  // its own.
  const std::string hh = part(8, 2), mm = part(10, 2), ss = part(12, std::string::npos);
  if (!AllDigits(s.substr(0, 7)) || (s.size() > 7 && s[7] != '.') ||
      (!hh.empty() && !AllDigits(hh)) || (!mm.empty() && !AllDigits(mm)) ||
      (!ss.empty() && !StrictNumber(ss.c_str(), secs))) {
    err = QO_ERR_DATE_MISSING;
    return 0.0;
  }
  char buf[QO_UT_TEXT_SIZE];
  // Rebuilt as a day-of-year text so that the reader for that form checks the ranges. Parts left
  // off are empty and become 0.
  std::snprintf(buf, sizeof buf, "%s/%s %02d:%02d:%02.3f", part(4, 3).c_str(), part(0, 4).c_str(),
                std::atoi(part(8, 2).c_str()), std::atoi(part(10, 2).c_str()),
                std::atof(part(12, std::string::npos).c_str()));
  char out[QO_UT_TEXT_SIZE];
  QoUtDateConvert(buf, QO_DATE_UTCJ4, out, QO_DATE_EPSEC, err);
  return err ? 0.0 : std::atof(out);
}

// ---- YYYYMMDD ----

char* QoUtDateEpSecToYYYYMMDD(double epSec, QoErr& err) {
  err = 0;
  Cal c;
  if (!ToCal(epSec, false, c, err)) return nullptr;
  double d = c.r.day + 1.0 + c.r.hour / 24.0 + c.r.minute / 1440.0 + c.r.second / 86400.0;
  char buf[QO_UT_TEXT_SIZE];
  // Ten characters are two digits of day, the point and seven decimals, so noon on 1 February 2024
  // is "20240201.5000000". The length returned sizes the allocation, with one more for the
  // terminator.
  int n = std::snprintf(buf, sizeof buf, "%d%02d%010.7f", c.r.year, c.r.month + 1, d);
  return NewText(buf, static_cast<size_t>(n) + 1, err);
}

double QoUtDateYYYYMMDDToEpSec(const char* text, QoErr& err) {
  err = 0;
  if (!text) {
    err = QO_ERR_NULL_ARG;
    DATE_POST(err);
    return 0.0;
  }
  std::string s = Trim(text);
  // Six digits of year and month, and at least one for the day.
  if (s.size() < 7) {
    err = QO_ERR_DATE_MISSING;
    return 0.0;
  }
  Cal c;
  double day = 0.0;
  // All that follows the month is one number, so the time of day is a fraction: "20240201.5" is
  // noon.
  if (!AllDigits(s.substr(0, 6)) || !StrictNumber(s.substr(6).c_str(), day)) {
    err = QO_ERR_DATE_MISSING;
    return 0.0;
  }
  c.r.year = std::atoi(s.substr(0, 4).c_str());
  c.r.month = std::atoi(s.substr(4, 2).c_str()) - 1;
  // Must come before the length of the month is looked up with this index.
  if (c.r.month < 0 || c.r.month > 11) {
    err = QO_ERR_DATE_MONTH;
    return 0.0;
  }
  if (!(day >= 1.0 && day < QoUtDateDaysInMonth(c.r.month, c.r.year) + 1.0)) {
    err = QO_ERR_DATE_DAY;
    return 0.0;
  }
  c.r.day = day - 1.0;
  QoUtDateNormalize(&c.r, &c.r, err);
  if (err) return 0.0;
  return QoUtDateCalToEpSec(&c.r, err);
}

// ---- YYYY/MM/DD ----

char* QoUtDateEpSecToYMDSlash(double epSec, QoErr& err) {
  err = 0;
  Cal c;
  if (!ToCal(epSec, false, c, err)) return nullptr;
  // Done before the format is chosen, because 9.996 rounds up to 10 and then needs no leading
  // zero, and 59.996 has to carry into the minute.
  QoUtDateRoundSeconds(&c.r, -2, &c.r, err);
  if (err) return nullptr;
  char buf[QO_UT_TEXT_SIZE];
  int n = std::snprintf(
      buf, sizeof buf,
      c.r.second >= 10 ? "%04d/%02d/%02d %02d:%02d:%.3lf" : "%04d/%02d/%02d %02d:%02d:0%.3lf",
      c.r.year, c.r.month + 1, static_cast<int>(c.r.day) + 1, static_cast<int>(c.r.hour),
      static_cast<int>(c.r.minute), c.r.second);
  return NewText(buf, static_cast<size_t>(n) + 1, err);
}

// ---- GMT system ----

char* QoUtDateEpSecToGMT(double epSec, QoErr& err) {
  err = 0;
  Cal c;
  if (!ToCal(epSec, false, c, err)) return nullptr;
  // seconds of day to the whole second, carried into the next day when they reach it
  QoUtDateRoundSeconds(&c.r, 0, &c.r, err);
  if (err) return nullptr;
  // Tested after rounding, since the last half second of a year carries into the next one.
  if (c.r.year < 1950 || c.r.year > 2049) {
    err = QO_ERR_DATE_YEAR;
    return nullptr;
  }
  int32_t doy = QoUtDateDayOfYear(&c.r, err);
  if (err) return nullptr;
  // The rounded second is a double that may lie a hair off its whole number, so it is rounded and
  // not cut. 12:00:01 on 1 February 2024 gives "032/43201 2024".
  int sod = static_cast<int>(c.r.hour) * 3600 + static_cast<int>(c.r.minute) * 60 +
            static_cast<int>(std::lround(c.r.second));
  char buf[QO_UT_TEXT_SIZE];
  std::snprintf(buf, sizeof buf, "%03d/%05d %04d", doy, sod, c.r.year);
  return NewText(buf, QO_UT_TEXT_SIZE, err);
}

// ---- elapsed time ----

char* QoUtDateFormatElapsed(double seconds, QoErr& err) {
  err = 0;
  // to the millisecond first, so that 59.9996 s is written as the next minute, not 60.000
  double x = std::round(std::fabs(seconds) * 1000.0) / 1000.0;
  double days = std::floor(x / 86400.0);
  // The day count is a whole number of the text's integer field.
  if (!(days <= std::numeric_limits<int32_t>::max())) {
    err = QO_ERR_DATE_RANGE;
    return nullptr;
  }
  // 93784.5 seconds leave 7384.5 after one day, then 2 hours, 3 minutes and 4.5 seconds:
  // "1/02:03:04.500".
  double r = x - days * 86400.0;
  int hours = static_cast<int>(std::floor(r / 3600.0));
  int minutes = static_cast<int>(std::floor(std::fmod(r, 3600.0) / 60.0));
  double s = r - hours * 3600.0 - minutes * 60.0;
  // The subtractions can end a tiny amount below zero, which would print with a minus sign inside
  // the text.
  if (s < 0) s = 0;
  char buf[QO_UT_TEXT_SIZE];
  std::snprintf(buf, sizeof buf, s < 10 ? "%s%.0f/%.2d:%.2d:0%.3lf" : "%s%.0f/%.2d:%.2d:%.3lf",
                seconds < 0 ? "-" : "", days, hours, minutes, s);
  return NewText(buf, QO_UT_TEXT_SIZE, err);
}

double QoUtDateParseElapsed(const char* text, QoErr& err) {
  err = 0;
  if (!text) {
    err = QO_ERR_NULL_ARG;
    DATE_POST(err);
    return 0.0;
  }
  std::string s = Trim(text);
  // The sign is taken off first and applied to the total, so "-1/02:00:00" is -(86400 + 7200) =
  // -93600 seconds.
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  size_t slash = s.find('/');
  if (slash == std::string::npos) {
    err = QO_ERR_DATE_MISSING;
    return 0.0;
  }
  // D/hh:mm:ss.sss, each field a number (minutes and seconds may be left off)
  const std::string dayText = s.substr(0, slash);
  std::vector<std::string> f;
  // Unlike Tokens, this split keeps empty fields, so "1/02::05" is seen as having no minutes and
  // is refused. At least one field is stored, which makes f[0] valid even when nothing follows the
  // slash.
  for (size_t at = slash + 1;;) {
    const size_t colon = s.find(':', at);
    f.push_back(s.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  double sec = 0;
  if (!AllDigits(dayText) || f.size() > 3 || !AllDigits(f[0]) ||
      (f.size() > 1 && !AllDigits(f[1])) || (f.size() > 2 && !StrictNumber(f[2].c_str(), sec))) {
    err = QO_ERR_DATE_MISSING;
    return 0.0;
  }
  double days = std::atof(dayText.c_str());
  double h = std::atof(f[0].c_str());
  double m = f.size() > 1 ? std::atof(f[1].c_str()) : 0.0;
  // The fields have no upper limit: "0/30:00" is 30 hours, or 108000 seconds.
  double v = days * 86400.0 + h * 3600.0 + m * 60.0 + sec;
  return negative ? -v : v;
}

// ---- abbreviations ----

const char* QoUtDateFormatAbbrev(int32_t unitId, QoErr& err) {
  err = 0;
  QoTUtDimension* d = QoUtUnitsFindDimension(kDateDim, err);
  if (!d) return nullptr;
  QoTUtUnit* u = QoUtUnitsFindUnit(unitId, d, err);
  if (!u) return nullptr;
  if (!u->abbrev) err = QO_ERR_UNITS_NO_ABBREV;
  // The text belongs to the unit and must not be freed by the caller. A unit without an
  // abbreviation gives null together with its own code.
  return u->abbrev;
}

// ---- the converters ----

double* QoUtDateFromTextEpSec(const char* text, QoErr& err) {
  // The result points to this static, so the next call of the same converter overwrites it. A
  // caller that needs two dates must copy the first one. The converters below work the same way.
  static double v;
  return ReadDate(v, text, err,
                  [](const char* t, QoTUtDate&, QoErr& e) { return NumberOrError(t, e); });
}
double* QoUtDateFromTextEpMin(const char* text, QoErr& err) {
  static double v;
  return ReadEpochMultiple(v, text, 166666666.66666666, 60.0, err);
}
double* QoUtDateFromTextEpHr(const char* text, QoErr& err) {
  static double v;
  return ReadEpochMultiple(v, text, 2777777.777777778, 3600.0, err);
}
double* QoUtDateFromTextEpDay(const char* text, QoErr& err) {
  static double v;
  return ReadEpochMultiple(v, text, 115740.74074074074, 86400.0, err);
}
double* QoUtDateFromTextUTCG(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err, [](const char* t, QoTUtDate& r, QoErr& e) {
    return ReadGregorian(t, r, false, e);
  });
}
double* QoUtDateFromTextLCLG(const char* text, QoErr& err) {
  static double v;
  // The same fields as the UTC form, but read in the machine's local zone.
  return ReadDate(v, text, err, [](const char* t, QoTUtDate& r, QoErr& e) {
    return ReadGregorian(t, r, true, e);
  });
}
double* QoUtDateFromTextUTCJ(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err, [](const char* t, QoTUtDate& r, QoErr& e) {
    return ReadJulian(t, r, false, false, e);
  });
}
double* QoUtDateFromTextLCLJ(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err, [](const char* t, QoTUtDate& r, QoErr& e) {
    return ReadJulian(t, r, true, false, e);
  });
}
double* QoUtDateFromTextUTCJ4(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err, [](const char* t, QoTUtDate& r, QoErr& e) {
    return ReadJulian(t, r, false, true, e);
  });
}
double* QoUtDateFromTextYYDDD(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err,
                  [](const char* t, QoTUtDate&, QoErr& e) { return QoUtDateYYDDDToEpSec(t, e); });
}
double* QoUtDateFromTextJDate(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err, [](const char* t, QoTUtDate&, QoErr& e) {
    const double n = NumberOrError(t, e);
    // The conversion is skipped when the number was refused, so its code is not replaced.
    return e ? 0.0 : QoUtDateJDToEpSec(n, e);
  });
}
double* QoUtDateFromTextModJDate(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err, [](const char* t, QoTUtDate&, QoErr& e) {
    const double n = NumberOrError(t, e);
    // The offset turns the number into a full Julian date first; the writer takes the same offset
    // off again.
    return e ? 0.0 : QoUtDateJDToEpSec(n + QO_MJD_OFFSET, e);
  });
}
double* QoUtDateFromTextJED(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err, [](const char* t, QoTUtDate&, QoErr& e) {
    const double n = NumberOrError(t, e);
    return e ? 0.0 : QoUtDateJEDToEpSec(n, e);
  });
}
double* QoUtDateFromTextJDateOff(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err, [](const char* t, QoTUtDate&, QoErr& e) {
    QoTUtUnit* u = DateUnit(QO_DATE_JDATEOFF);
    const double n = NumberOrError(t, e);
    // The offset is the unit's parameter, or 0 when the unit is not found.
    return e ? 0.0 : QoUtDateJDOffsetToEpSec(n, u ? u->paramValue : 0.0, e);
  });
}
double* QoUtDateFromTextYYYYDDD(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err,
                  [](const char* t, QoTUtDate&, QoErr& e) { return QoUtDateYYYYDDDToEpSec(t, e); });
}
double* QoUtDateFromTextYYYYMMDD(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err, [](const char* t, QoTUtDate&, QoErr& e) {
    return QoUtDateYYYYMMDDToEpSec(t, e);
  });
}

double* QoUtDateFromTextGMT(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err, [](const char* t, QoTUtDate& r, QoErr& e) {
    Tokens k{t};
    std::string doy, sod, year;
    // The first set has no blank, so blanks before the day stay in its token, and the digit test
    // below trims them. The other two sets split at a blank, as "032/43201 2024" needs.
    if (!k.Next("/:;,-", doy) || !k.Next(" /:;,-", sod) || !k.Next(" /:;,-", year)) {
      e = QO_ERR_DATE_MISSING;
      return 0.0;
    }
    if (!AllDigits(Trim(doy)) || !AllDigits(Trim(sod)) || !AllDigits(Trim(year))) {
      e = QO_ERR_DATE_MISSING;
      return 0.0;
    }
    // the two-digit year of the day-of-year form only reaches 1950 to 2049
    int y = std::atoi(year.c_str());
    if (y < 1950 || y > 2049) {
      e = QO_ERR_DATE_YEAR;
      return 0.0;
    }
    int s = std::atoi(sod.c_str());
    const int d = std::atoi(doy.c_str());
    if (d < 1 || d > 337 + QoUtDateDaysInMonth(1, y) || s >= 86400) {
      e = d < 1 || d > 366 ? QO_ERR_DATE_DAY : QO_ERR_DATE_SECOND;
      return 0.0;
    }
    r.year = y;
    r.month = 0;
    r.day = std::atoi(doy.c_str()) - 1.0;
    // The seconds of the day are split with whole-number arithmetic: 43201 gives 12 hours, 0
    // minutes and 1 second.
    r.hour = s / 3600;
    r.minute = (s % 3600) / 60;
    r.second = s % 60;
    QoUtDateNormalize(&r, &r, e);
    return e ? 0.0 : QoUtDateCalToEpSec(&r, e);
  });
}

// Does not go through ReadDate, so the keywords are not known here and "NOW" is refused as a text
// with missing fields.
double* QoUtDateFromTextYMDSlash(const char* text, QoErr& err) {
  static double v;
  err = 0;
  v = 0.0;  // a failed read leaves no earlier date behind
  if (!text) {
    err = QO_ERR_NULL_ARG;
    DATE_POST(err);
    return &v;
  }
  Tokens t{text};
  std::string f[6];
  // Only the third set has a blank, the one between day and hour. All six fields are required, so
  // a text without seconds is refused.
  static const char* delims[6] = {"/:;,-", "/:;,-", " /:;,-", "/:;,-", "/:;,-", "/:;,-"};
  for (int i = 0; i < 6; ++i) {
    if (!t.Next(delims[i], f[i])) {
      err = Refused(QO_ERR_DATE_MISSING);
      return &v;
    }
  }
  Cal c;
  double day = 0, h = 0, m = 0, s = 0;
  if (!AllDigits(Trim(f[0])) || !AllDigits(Trim(f[1])) || !StrictNumber(f[2].c_str(), day) ||
      !StrictNumber(f[3].c_str(), h) || !StrictNumber(f[4].c_str(), m) ||
      !StrictNumber(f[5].c_str(), s)) {
    err = Refused(QO_ERR_DATE_MISSING);
    return &v;
  }
  // The checks that follow go from year to day, because the length of the month needs a valid
  // month and year. The numbers are known to be finite by now. A second of 60 is refused here;
  // this form has no leap seconds.
  c.r.year = std::atoi(f[0].c_str());
  c.r.month = std::atoi(f[1].c_str()) - 1;
  // every field within its calendar range: 2024/13/45 is not a date
  if (c.r.year < 1 || c.r.year > 9999)
    err = QO_ERR_DATE_YEAR;
  else if (c.r.month < 0 || c.r.month > 11)
    err = QO_ERR_DATE_MONTH;
  else if (day < 1 || day >= QoUtDateDaysInMonth(c.r.month, c.r.year) + 1)
    err = QO_ERR_DATE_DAY;
  else if (h < 0 || h >= 24)
    err = QO_ERR_DATE_HOUR;
  else if (m < 0 || m >= 60)
    err = QO_ERR_DATE_MINUTE;
  else if (s < 0 || s >= 60)
    err = QO_ERR_DATE_SECOND;
  if (err) {
    Refused(err);
    return &v;
  }
  c.r.day = day - 1.0;
  c.r.hour = h;
  c.r.minute = m;
  c.r.second = s;
  QoUtDateNormalize(&c.r, &c.r, err);
  if (!err) v = QoUtDateCalToEpSec(&c.r, err);
  if (err) v = 0.0;
  return &v;
}

double* QoUtDateFromTextMisElap(const char* text, QoErr& err) {
  static double v;
  return ReadDate(v, text, err, [](const char* t, QoTUtDate&, QoErr& e) {
    double start = 0;
    // The start is resolved before the text is parsed, so an unusable start fails with its own
    // code. If the elapsed text is then refused, ReadDate discards the sum and answers 0.
    if (!MissionStart(g_readStart, start, e)) return 0.0;
    return start + QoUtDateParseElapsed(t, e);
  });
}

void QoUtDateQuickWritersForTest(bool on) { gQuickDates = on; }
int64_t QoUtDateQuickWrittenForTest() { return gQuickWritten; }

int32_t QoUtDateToTextEpSec(const double* value, char* text, QoErr& err) {
  err = 0;
  if (value && text) QoUtUnitsWriteFixed(*value, 6, text);
  return 0;
}
int32_t QoUtDateToTextEpMin(const double* value, char* text, QoErr& err) {
  return WriteEpochMultiple(value, text, 60.0, err);
}
int32_t QoUtDateToTextEpHr(const double* value, char* text, QoErr& err) {
  return WriteEpochMultiple(value, text, 3600.0, err);
}
int32_t QoUtDateToTextEpDay(const double* value, char* text, QoErr& err) {
  return WriteEpochMultiple(value, text, 86400.0, err);
}
int32_t QoUtDateToTextUTCG(const double* value, char* text, QoErr& err) {
  return WriteGregorian(value, text, false, err);
}
int32_t QoUtDateToTextLCLG(const double* value, char* text, QoErr& err) {
  return WriteGregorian(value, text, true, err);
}
int32_t QoUtDateToTextUTCJ(const double* value, char* text, QoErr& err) {
  return WriteJulian(value, text, false, false, err);
}
int32_t QoUtDateToTextLCLJ(const double* value, char* text, QoErr& err) {
  return WriteJulian(value, text, true, false, err);
}
int32_t QoUtDateToTextUTCJ4(const double* value, char* text, QoErr& err) {
  return WriteJulian(value, text, false, true, err);
}

namespace {

int32_t WriteDay(const double* value, char* text, double (*day)(double, QoErr&), QoErr& err) {
  err = 0;
  if (!value || !text) return 0;
  // The function given is a plain pointer, so the lambdas passed in cannot capture anything. The
  // one for the offset date therefore looks up its unit on each call.
  double d = day(*value, err);
  if (!err) QoUtUnitsWriteFixed(d, 12, text);
  return 0;
}

int32_t WriteNew(const double* value, char* text, char* (*fn)(double, QoErr&), QoErr& err) {
  err = 0;
  if (!value || !text) return 0;
  // The new text is handed over and freed inside Deliver. When fn fails it gives null, and the
  // caller's text stays untouched.
  Deliver(fn(*value, err), text);
  return 0;
}

}  // namespace

int32_t QoUtDateToTextJDate(const double* value, char* text, QoErr& err) {
  return WriteDay(value, text, QoUtDateEpSecToJD, err);
}
int32_t QoUtDateToTextModJDate(const double* value, char* text, QoErr& err) {
  return WriteDay(
      value, text, [](double v, QoErr& e) { return QoUtDateEpSecToJD(v, e) - QO_MJD_OFFSET; }, err);
}
int32_t QoUtDateToTextJED(const double* value, char* text, QoErr& err) {
  return WriteDay(
      value, text, [](double v, QoErr& e) { return QoUtDateEpSecToJED(v, nullptr, e); }, err);
}
int32_t QoUtDateToTextJDateOff(const double* value, char* text, QoErr& err) {
  return WriteDay(
      value, text,
      [](double v, QoErr& e) {
        QoTUtUnit* u = DateUnit(QO_DATE_JDATEOFF);
        return QoUtDateEpSecToJDOffset(v, u ? u->paramValue : 0.0, e);
      },
      err);
}
int32_t QoUtDateToTextYYDDD(const double* value, char* text, QoErr& err) {
  return WriteNew(value, text, QoUtDateEpSecToYYDDD, err);
}
int32_t QoUtDateToTextYYYYDDD(const double* value, char* text, QoErr& err) {
  return WriteNew(value, text, QoUtDateEpSecToYYYYDDD, err);
}
int32_t QoUtDateToTextYYYYMMDD(const double* value, char* text, QoErr& err) {
  return WriteNew(value, text, QoUtDateEpSecToYYYYMMDD, err);
}
int32_t QoUtDateToTextYMDSlash(const double* value, char* text, QoErr& err) {
  return WriteNew(value, text, QoUtDateEpSecToYMDSlash, err);
}
int32_t QoUtDateToTextGMT(const double* value, char* text, QoErr& err) {
  return WriteNew(value, text, QoUtDateEpSecToGMT, err);
}
int32_t QoUtDateToTextMisElap(const double* value, char* text, QoErr& err) {
  err = 0;
  if (!value || !text) return 0;
  double start = 0;
  if (!MissionStart(g_writeStart, start, err)) return 0;
  // An instant before the start gives a negative difference, which is written with a leading '-'
  // that the elapsed-time reader takes back.
  Deliver(QoUtDateFormatElapsed(*value - start, err), text);
  return 0;
}

// ---- durations ----

double* QoUtDurationFromTextSec(const char* text, QoErr& err) {
  static double v;
  err = 0;
  // "nan", "inf", a digit string beyond a double or a word is no duration
  if ((err = NumberCode(text, v))) {
    v = 0.0;
  }
  return &v;
}

double* QoUtDurationFromTextHMS(const char* text, QoErr& err) {
  static double v;
  double hours = 0;
  err = QoUtReadSexagesimal(text, 2, &hours) ? QoErr{0} : QoErr{QO_ERR_UNITS_CONV};
  // The reader answers in hours, so 1.5 becomes 5400 seconds.
  if (!err) v = hours * 3600.0;
  return &v;
}

int32_t QoUtDurationToTextSec(const double* value, char* text, QoErr& err) {
  err = 0;
  if (value && text) QoUtUnitsWriteFixed(*value, 10, text);
  return 0;
}

int32_t QoUtDurationToHMS(const double* value, char* text, QoErr& err) {
  err = 0;
  if (!value || !text) return 0;
  int32_t h, m;
  double s;
  // a negative duration is written with a leading '-', as the reader takes it
  if (!QoUtSplitSexagesimal(std::fabs(*value) / 3600.0, &h, &m, &s)) {
    err = QO_ERR_UNITS_CONV;
    return 0;
  }
  if (*value < 0) {
    // The split has lost the sign, so it is put in by hand and the digits start one character
    // later. The output needs room for that extra character.
    text[0] = '-';
    QoUtFormatDMS(text + 1, h, m, s);
  } else {
    QoUtFormatDMS(text, h, m, s);
  }
  return 0;
}
