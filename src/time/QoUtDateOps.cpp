// Calendar records, time zones, time scales, leap seconds and the scenario epoch.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "time/QoUtDate.h"

#ifndef PYX_SOURCE_DATA_DIR
#define PYX_SOURCE_DATA_DIR ""
#endif

namespace {

// The zone name of records in UTC, shared by all of them and never freed.
char gUtcZone[] = "Z";

// ---------------------------------------------------------------- small helpers

char* DupText(const char* s) {
  if (!s) return nullptr;
  if (s == gUtcZone) return gUtcZone;
  QoErr e = 0;
  size_t n = std::strlen(s);
  char* t = static_cast<char*>(QoMMemAlloc(n + 1, 1, e));
  if (t) std::memcpy(t, s, n + 1);
  return t;
}

void FreeText(char*& s) {
  QoErr e;
  if (s && s != gUtcZone) QoMMemFree(s, e);
  s = nullptr;
}

// Gives the record the shared UTC zone name.
void SetUtcZone(QoTUtDate& r) {
  if (r.zone != gUtcZone) {
    FreeText(r.zone);
    r.zone = gUtcZone;
  }
}

// Rounds to a multiple of 10^n, halves away from zero.
double RoundPow10(double v, int n) {
  double out = v;
  QoErr e = 0;
  QoUtRoundToPower10(v, n, &out, e);
  return out;
}

int32_t TableSearch(double x, const double* t, int32_t n) {
  int32_t outside = 0;
  QoErr e = 0;
  return QoUtTableSearch(x, t, n, &outside, e);
}

// Null input: 3, null output: 4, each posted when asked.
bool CheckInOut(const void* in, const void* out, bool post, QoErr& err) {
  if (!in)
    err = QO_ERR_NULL_ARG;
  else if (!out)
    err = QO_ERR_NULL_OUT;
  else
    return true;
  if (post) QoUtErrorPost(err, __FILE__, __LINE__);
  return false;
}

// The six date fields, without the zone and its flag.
void SetDateFields(QoTUtDate& dst, const QoTUtDate& src) {
  dst.year = src.year;
  dst.month = src.month;
  dst.day = src.day;
  dst.hour = src.hour;
  dst.minute = src.minute;
  dst.second = src.second;
}

// Checks the arguments and copies the record into the output unless they are the same.
bool PrepareOutput(const QoTUtDate* rec, QoTUtDate* out, bool post, QoErr& err) {
  if (!CheckInOut(rec, out, post, err)) return false;
  if (out != rec) QoUtDateCopy(rec, out, err);
  return err == 0;
}

// Proleptic Gregorian day counts from 1970-01-01, closed form for any year (month 1-12).
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

constexpr double kJD1970 = 2440587.5;

double JDOfDayNumber(int64_t days) { return kJD1970 + static_cast<double>(days); }

// Julian dates of the first and the last day a record can hold.
const double kJDMin = JDOfDayNumber(DaysFromCivil(std::numeric_limits<int32_t>::min(), 1, 1));
const double kJDMax = JDOfDayNumber(DaysFromCivil(std::numeric_limits<int32_t>::max(), 12, 31));
// A bound on the day count of a record's fields beyond which no year fits.
constexpr double kMaxDaySpan = 8.0e11;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int32_t DaysIn(int64_t year, int32_t month) {
  static const int32_t kDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                       {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
  int64_t n = year < 0 ? -year : year;
  // divisible by 4, and not by 100 unless by 400 (by 16, then, as 25 divides the rest)
  int leap = ((n & 3) == 0 && (n % 25 != 0 || (n & 15) == 0)) ? 1 : 0;
  return kDays[leap][month];
}

// floor() through a truncation where that is exact: the fields of a record are mostly
// small whole numbers, and floor() is a library call on the baseline instruction set.
double Floor(double x) {
  if (x > 0.0 && x < 2147483648.0) return static_cast<double>(static_cast<int32_t>(x));
  if (x == 0.0) return x;
  return std::floor(x);
}

// Brings the six date fields into canonical form; false when they cannot be (non-finite,
// or a year that does not fit the record).
// The first step of the normalisation, fractions carried down; true when that leaves the
// fields in range (the usual case), which is then their canonical form: the later steps
// would give them back unchanged, apart from a day of -0, which they make 0.
bool DayEndsWithLeapSecond(int64_t dayNumber);

// 23:59 and a second from 60 (less than 61) on a day that ends with a leap second: the
// leap second's own label, kept as it stands.
bool LeapSecondLabel(const QoTUtDate& r) {
  if (!(r.hour == 23.0 && r.minute == 59.0 && r.second >= 59.9999 && r.second < 60.9999))
    return false;
  if (!(r.month >= 0 && r.month <= 11 && r.day >= 0.0 && r.day < DaysIn(r.year, r.month)))
    return false;
  return DayEndsWithLeapSecond(DaysFromCivil(r.year, r.month + 1, 1) + static_cast<int64_t>(r.day));
}

bool CarryDownInRange(QoTUtDate& r) {
  double d = Floor(r.day);
  r.hour += (r.day - d) * 24.0;
  r.day = d;
  double h = Floor(r.hour);
  r.minute += (r.hour - h) * 60.0;
  r.hour = h;
  double m = Floor(r.minute);
  r.second += (r.minute - m) * 60.0;
  r.minute = m;

  if (r.second >= 0.0 && r.second < 59.9999 && r.minute >= 0.0 && r.minute < 60.0 &&
      r.hour >= 0.0 && r.hour < 24.0 && r.month >= 0 && r.month <= 11 && r.day >= 0.0 &&
      r.day < DaysIn(r.year, r.month)) {
    r.day = r.day + 0.0;
    return true;
  }
  if (r.second >= 59.9999 && r.day == std::floor(r.day) && LeapSecondLabel(r)) return true;
  return false;
}

bool NormalizeFields(QoTUtDate& r) {
  double span = std::fabs(r.day) + std::fabs(r.hour) * (1.0 / 24.0) +
                std::fabs(r.minute) * (1.0 / 1440.0) + std::fabs(r.second) * QO_DAY_PER_SEC;
  if (!std::isfinite(span) || span > kMaxDaySpan) return false;
  if (CarryDownInRange(r)) return true;

  // Seconds: a value within 0.0001 s of the next minute rolls over.
  if (r.second >= 59.9999) {
    double k = std::floor((r.second - 59.9999) / 60.0) + 1.0;
    r.second -= 60.0 * k;
    r.minute += k;
    while (r.second >= 59.9999) {
      r.second -= 60.0;
      r.minute += 1.0;
    }
  }
  if (r.second >= -0.0001 && r.second < 0.0) r.second = 0.0;
  if (r.second < 0.0) {
    double k = std::ceil(-r.second / 60.0);
    r.second += 60.0 * k;
    r.minute -= k;
    while (r.second < 0.0) {
      r.second += 60.0;
      r.minute -= 1.0;
    }
  }
  // Minutes, hours: whole numbers from here on, so floor division is exact.
  double k = std::floor(r.minute / 60.0);
  r.minute -= 60.0 * k;
  r.hour += k;
  k = std::floor(r.hour / 24.0);
  r.hour -= 24.0 * k;
  r.day += k;

  int64_t year = static_cast<int64_t>(r.year) + FloorDiv(r.month, 12);
  int64_t month = r.month - 12 * FloorDiv(r.month, 12);
  if (std::fabs(r.day) > kMaxDaySpan) return false;
  int64_t dn = DaysFromCivil(year, month + 1, 1) + static_cast<int64_t>(r.day);
  int64_t y, mo, dd;
  CivilFromDays(dn, y, mo, dd);
  if (y < std::numeric_limits<int32_t>::min() || y > std::numeric_limits<int32_t>::max())
    return false;
  r.year = static_cast<int32_t>(y);
  r.month = static_cast<int32_t>(mo - 1);
  r.day = static_cast<double>(dd - 1);
  return true;
}

// Fields that hold their canonical form after the carry-down hold it before as well, so the
// normalisation's bound (which only such fields pass) need not be checked for them first.
bool NormalizeFieldsFast(QoTUtDate& r) {
  QoTUtDate c = r;
  if (CarryDownInRange(c)) {
    r = c;
    return true;
  }
  return NormalizeFields(r);
}

// Day numbers (from 1970) of the first days of the years of the table, and the days before
// each month.
constexpr int32_t kTableFirstYear = 1900, kTableLastYear = 2100;
struct YearTable {
  int32_t start[kTableLastYear - kTableFirstYear + 1]{};
  constexpr YearTable() {
    for (int32_t y = kTableFirstYear; y <= kTableLastYear; ++y)
      start[y - kTableFirstYear] = static_cast<int32_t>(DaysFromCivil(y, 1, 1));
  }
};
// Built by the compiler, so that conversions made while other files are initialised see it.
constexpr YearTable kYears;
constexpr int32_t kDaysBefore[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                        {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

// Day number of the first day of a canonical record's month.
int64_t MonthStart(const QoTUtDate& r) {
  if (r.year >= kTableFirstYear && r.year <= kTableLastYear)
    return kYears.start[r.year - kTableFirstYear] + kDaysBefore[DaysIn(r.year, 1) == 29][r.month];
  return DaysFromCivil(r.year, r.month + 1, 1);
}

// Julian date of the first day of the record's (canonical) month at 0h, minus one day.
double MonthBase(const QoTUtDate& r) { return JDOfDayNumber(MonthStart(r)) - 1.0; }

// The UTC Julian date of a canonical record, in the order of sums of the day-count tables,
// so that values match them to the last bit.
double SumToJD(const QoTUtDate& r) {
  double jd = MonthBase(r);
  jd += r.day;
  jd += 1.0;
  jd += r.hour / 24.0;
  jd += r.minute / 1440.0;
  jd += r.second / 86400.0;
  return jd;
}

bool Whole(double x) { return static_cast<double>(static_cast<int32_t>(x)) == x; }

// Fields in range with whole days, hours and minutes: normalising would change nothing that
// the Julian date depends on (at most a zero's sign).
bool InCanonicalForm(const QoTUtDate& r) {
  return r.month >= 0 && r.month <= 11 && r.day >= 0.0 && r.day < 31.0 && r.hour >= 0.0 &&
         r.hour < 24.0 && r.minute >= 0.0 && r.minute < 60.0 && r.second >= 0.0 &&
         r.second < 59.9999 && Whole(r.day) && Whole(r.hour) && Whole(r.minute) &&
         r.day < DaysIn(r.year, r.month);
}

// ---------------------------------------------------------------- zones

struct ZoneRow {
  const char* name;
  int hours;
  int flag;  // 0 the caller's, 1 cleared, 2 set
};

const ZoneRow kZones[] = {
    {"Z", 0, 0},   {"UTC", 0, 0}, {"GMT", 0, 0}, {"ZULU", 0, 0}, {"A", -1, 0},  {"B", -2, 0},
    {"C", -3, 0},  {"D", -4, 0},  {"E", -5, 0},  {"F", -6, 0},   {"G", -7, 0},  {"H", -8, 0},
    {"I", -9, 0},  {"K", -10, 0}, {"L", -11, 0}, {"M", -12, 0},  {"N", 1, 0},   {"O", 2, 0},
    {"P", 3, 0},   {"Q", 4, 0},   {"R", 5, 0},   {"S", 6, 0},    {"T", 7, 0},   {"U", 8, 0},
    {"V", 9, 0},   {"W", 10, 0},  {"X", 11, 0},  {"Y", 12, 0},   {"EST", 5, 1}, {"CST", 6, 1},
    {"MST", 7, 1}, {"PST", 8, 1}, {"EDT", 5, 2}, {"CDT", 6, 2},  {"MDT", 7, 2}, {"PDT", 8, 2},
};

const ZoneRow* FindZone(const char* name) {
  if (name == gUtcZone) return &kZones[0];
  std::string up(name);
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const ZoneRow& z : kZones)
    if (up == z.name) return &z;
  return nullptr;
}

// ---------------------------------------------------------------- process-wide state

QoTUtDate InitialEpochRecord() { return QoTUtDate{1972, 0, 0.0, 0.0, 0.0, 0.0, nullptr, 0}; }

struct EpochState {
  double jd = 2441317.5;
  double deltaAT = 10.0;
  QoTUtDate rec = InitialEpochRecord();
  double earliest = 2433282.5;
  double latest = 2469442.5;
};
EpochState gEpoch;

struct LeapTable {
  std::vector<double> jd;
  std::vector<double> dat;
  // the row of the last lookup; the date writers may run on worker threads side by side
  std::atomic<int32_t> cache{0};
  bool warned = false;
};
LeapTable gLeap;
uint64_t gDateGen = 1;  // see QoUtDateGeneration

struct LocalZone {
  char* name = nullptr;
  int32_t flag = 0;
};
LocalZone gLocal;

// Every leap second to date (IERS Bulletin C); kept in step with data/PyxData/Astro.
const double kBuiltinJD[] = {
    2441317.5, 2441499.5, 2441683.5, 2442048.5, 2442413.5, 2442778.5, 2443144.5,
    2443509.5, 2443874.5, 2444239.5, 2444786.5, 2445151.5, 2445516.5, 2446247.5,
    2447161.5, 2447892.5, 2448257.5, 2448804.5, 2449169.5, 2449534.5, 2450083.5,
    2450630.5, 2451179.5, 2453736.5, 2454832.5, 2456109.5, 2457204.5, 2457754.5,
};
const double kBuiltinDAT[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                              24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37};
static_assert(std::size(kBuiltinJD) == std::size(kBuiltinDAT));

void EnsureTable() {
  if (!gLeap.jd.empty()) return;
  ++gDateGen;
  gLeap.jd.assign(std::begin(kBuiltinJD), std::end(kBuiltinJD));
  gLeap.dat.assign(std::begin(kBuiltinDAT), std::end(kBuiltinDAT));
}

// Within 2.5 s of a UTC midnight, where a leap second may lie: only there is the leap table
// asked.
bool NearMidnight(double jd) {
  const double f = (jd - 0.5) - std::floor(jd - 0.5);
  return f < 2.5 * QO_DAY_PER_SEC || f > 1.0 - 2.5 * QO_DAY_PER_SEC;
}

bool DayEndsWithLeapSecond(int64_t dayNumber) {
  EnsureTable();
  QoErr e = 0;
  const double next = JDOfDayNumber(dayNumber + 1);
  return QoUtDateGetDeltaAT(next, e) - QoUtDateGetDeltaAT(next - 0.5, e) > 0.5;
}

void EnsureLocalZone() {
  if (!gLocal.name) {
    gLocal.name = DupText("Z");
    gLocal.flag = 0;
  }
}

bool Ascending(const double* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i]) || (i > 0 && !(v[i] > v[i - 1]))) return false;
  return true;
}

}  // namespace

// ================================================================ calendar records

void QoUtDateFreeZone(QoTUtDate* rec) {
  if (rec) FreeText(rec->zone);
}

char* QoUtDateUtcZone() { return gUtcZone; }

void QoUtDateCopy(const QoTUtDate* src, QoTUtDate* dst, QoErr& err) {
  err = 0;
  if (!src) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  if (!dst || dst == src) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  char* zone = DupText(src->zone);
  // A destination that was copied member-wise shares the source's name: leave that to the source.
  if (dst->zone != src->zone) FreeText(dst->zone);
  SetDateFields(*dst, *src);
  dst->daylight = src->daylight;
  dst->zone = zone;
}

void QoUtDateNormalize(const QoTUtDate* rec, QoTUtDate* out, QoErr& err) {
  err = 0;
  if (!CheckInOut(rec, out, false, err)) return;
  QoTUtDate r = *rec;
  if (!NormalizeFields(r)) {
    err = QO_ERR_DATE_RANGE;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  SetDateFields(*out, r);
}

void QoUtDateRoundSeconds(const QoTUtDate* rec, int32_t n, QoTUtDate* out, QoErr& err) {
  err = 0;
  if (!PrepareOutput(rec, out, true, err)) return;
  QoUtDateNormalize(out, out, err);
  if (err) return;
  int p = n < 2 ? n : 1;
  const bool leap = LeapSecondLabel(*out);
  out->second = RoundPow10(out->second, p);
  if (out->second >= (leap ? 61.0 : 60.0)) {
    out->second = 0.0;
    out->minute += 1.0;
  }
  if (out->minute >= 60.0) {
    out->minute = 0.0;
    out->hour += 1.0;
  }
  if (out->hour >= 24.0) {
    out->hour = 0.0;
    out->day += 1.0;
  }
  if (out->day >= DaysIn(out->year, out->month)) {
    out->day = 0.0;
    if (++out->month > 11) {
      out->month = 0;
      if (out->year < std::numeric_limits<int32_t>::max()) ++out->year;
    }
  }
}

int32_t QoUtDateIsLeapYear(int32_t year) { return DaysIn(year, 1) == 29 ? 1 : 0; }

int32_t QoUtDateDaysInMonth(int32_t monthCount, int32_t baseYear) {
  int64_t y = static_cast<int64_t>(baseYear) + FloorDiv(monthCount, 12);
  int64_t m = monthCount - 12 * FloorDiv(monthCount, 12);
  return DaysIn(y, static_cast<int32_t>(m));
}

int32_t QoUtDateDayOfYear(const QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (!rec) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 1;
  }
  QoTUtDate r = *rec;
  if (!NormalizeFields(r)) {
    err = QO_ERR_DATE_RANGE;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 1;
  }
  return static_cast<int32_t>(DaysFromCivil(r.year, r.month + 1, 1) - DaysFromCivil(r.year, 1, 1)) +
         static_cast<int32_t>(r.day) + 1;
}

double QoUtDateCalToJD(const QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (!rec) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0.0;
  }
  // A record in UTC and in canonical form (the usual one) is summed as it stands.
  if ((!rec->zone || (rec->zone == gUtcZone && rec->daylight != 1)) && InCanonicalForm(*rec))
    return SumToJD(*rec);
  // Otherwise the record expressed in UTC, as QoUtDateCalToUTC does, on a copy of its fields.
  QoTUtDate r = *rec;
  r.zone = nullptr;
  QoErr zerr = 0;
  if (rec->zone && !(rec->zone == gUtcZone && rec->daylight != 1)) {
    int32_t h = 0;
    QoUtDateZoneOffset(rec->zone, rec->daylight, &h, nullptr, zerr);
    r.hour += h;
  }
  if (!NormalizeFieldsFast(r)) {
    err = QO_ERR_DATE_RANGE;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0.0;
  }
  err = zerr;
  return SumToJD(r);
}

void QoUtDateJDToCal(double jd, QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (!rec) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  SetUtcZone(*rec);
  rec->daylight = 0;
  rec->hour = rec->minute = rec->second = 0.0;
  if (!(jd >= kJDMin && jd <= kJDMax)) {
    // No year of the record holds it: answer the nearest date that one does.
    err = QO_ERR_DATE_RANGE;
    QoUtErrorPost(err, __FILE__, __LINE__);
    jd = jd > kJDMax ? kJDMax : kJDMin;
  }
  // Closed form: the civil day of the date, then the month's start as the base.
  int64_t z = static_cast<int64_t>(Floor(jd + 0.5)) - 2440588;
  int64_t y, m, d;
  CivilFromDays(z, y, m, d);
  QoTUtDate r{static_cast<int32_t>(y), static_cast<int32_t>(m - 1), 0.0, 0.0, 0.0, 0.0, nullptr, 0};
  r.day = jd - JDOfDayNumber(z - (d - 1));
  // The civil day is known: its fraction carried down as the normalisation would, without
  // its general checks (every step below is the one it takes, so the fields are the same).
  const double whole = static_cast<double>(d - 1);
  if (r.day >= whole && r.day < whole + 1.0) {
    const double hours = (r.day - whole) * 24.0;
    const double h = Floor(hours);
    const double minutes = (hours - h) * 60.0;
    const double mi = Floor(minutes);
    const double seconds = (minutes - mi) * 60.0;
    if (seconds < 59.9999) {
      rec->year = r.year;
      rec->month = r.month;
      rec->day = whole;
      rec->hour = h;
      rec->minute = mi;
      rec->second = seconds;
      return;
    }
  }
  if (!NormalizeFieldsFast(r)) {
    err = QO_ERR_DATE_RANGE;
    QoUtErrorPost(err, __FILE__, __LINE__);
    r.day = 0.0;
    r.hour = r.minute = r.second = 0.0;
  }
  SetDateFields(*rec, r);
}

int32_t QoUtDateZoneOffset(const char* zone, int32_t daylight, int32_t* hours, int32_t* minutes,
                           QoErr& err) {
  err = 0;
  if (hours) *hours = 0;
  if (minutes) *minutes = 0;
  if (!zone) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  const ZoneRow* z = FindZone(zone);
  if (!z) {
    err = QO_ERR_DATE_ZONE;
    return 0;
  }
  int32_t flag = z->flag == 0 ? daylight : (z->flag == 2 ? 1 : 0);
  int32_t h = z->hours - (flag == 1 ? 1 : 0);
  if (hours) *hours = h;
  if (minutes) *minutes = h * 60;
  return h * 3600;
}

void QoUtDateCalToUTC(const QoTUtDate* rec, QoTUtDate* out, QoErr& err) {
  err = 0;
  if (!PrepareOutput(rec, out, false, err)) return;
  QoErr zerr = 0;
  if (out->zone && !(out->zone == gUtcZone && out->daylight != 1)) {
    int32_t h = 0;
    QoUtDateZoneOffset(out->zone, out->daylight, &h, nullptr, zerr);
    out->hour += h;
  }
  SetUtcZone(*out);
  out->daylight = 0;
  QoUtDateNormalize(out, out, err);
  if (!err) err = zerr;
}

void QoUtDateCalToLocal(const QoTUtDate* rec, QoTUtDate* out, QoErr& err) {
  err = 0;
  if (!PrepareOutput(rec, out, false, err)) return;
  QoErr zerr = 0;
  int32_t h = 0;
  if (out->zone) {
    QoUtDateZoneOffset(out->zone, out->daylight, &h, nullptr, zerr);
    FreeText(out->zone);
  }
  QoErr e = 0;
  int32_t local = QoUtDateGetLocalZone(&out->zone, &out->daylight, e);
  out->hour += h;
  out->second -= local;
  QoUtDateNormalize(out, out, err);
  if (!err) err = zerr;
}

int32_t QoUtDateSetLocalZone(const char* zone, int32_t daylight, QoErr& err) {
  err = 0;
  if (!zone) {
    EnsureLocalZone();
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  QoErr e = 0;
  int32_t off = QoUtDateZoneOffset(zone, daylight, nullptr, nullptr, e);
  if (!e) {
    FreeText(gLocal.name);
    gLocal.name = DupText(zone);
    gLocal.flag = daylight;
    return off;
  }
  if (gLocal.name) return QoUtDateZoneOffset(gLocal.name, gLocal.flag, nullptr, nullptr, e);
  EnsureLocalZone();
  err = QO_ERR_DATE_ZONE;
  return 0;
}

int32_t QoUtDateGetLocalZone(char** zone, int32_t* daylight, QoErr& err) {
  err = 0;
  EnsureLocalZone();
  if (zone) *zone = DupText(gLocal.name);
  if (daylight) *daylight = gLocal.flag;
  QoErr e = 0;
  return QoUtDateZoneOffset(gLocal.name, gLocal.flag, nullptr, nullptr, e);
}

int32_t QoUtDateGetSystemZone(char** zone, int32_t* daylight, QoErr& err) {
  err = 0;
  time_t now = time(nullptr);
  struct tm loc {
  }, utc{};
  if (now == static_cast<time_t>(-1) || !localtime_r(&now, &loc) || !gmtime_r(&now, &utc)) {
    err = QO_ERR_DATE_SYSTIME;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  // UTC minus local from the two full labels, so half-hour zones keep their minutes.
  int64_t du = DaysFromCivil(utc.tm_year + 1900LL, utc.tm_mon + 1, utc.tm_mday);
  int64_t dl = DaysFromCivil(loc.tm_year + 1900LL, loc.tm_mon + 1, loc.tm_mday);
  int64_t off = (du - dl) * 86400 + (utc.tm_hour - loc.tm_hour) * 3600LL +
                (utc.tm_min - loc.tm_min) * 60LL + (utc.tm_sec - loc.tm_sec);
  int32_t dst = loc.tm_isdst > 0 ? 1 : 0;
  int32_t k = static_cast<int32_t>(off / 3600) + dst;
  static const char* kWest = "NOPQRSTUVWXY";  // k = 1 .. 12
  static const char* kEast = "ABCDEFGHIKLM";  // k = -1 .. -12
  char letter[2] = {'Z', 0};
  if (k >= 1 && k <= 12)
    letter[0] = kWest[k - 1];
  else if (k <= -1 && k >= -12)
    letter[0] = kEast[-k - 1];
  if (zone) *zone = DupText(letter);
  if (daylight) *daylight = dst;
  return static_cast<int32_t>(off);
}

void QoUtDateFromTm(const struct tm* tm, int32_t systemZone, const char* zone, int32_t useItsFlag,
                    int32_t defaultFlag, QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (!CheckInOut(tm, rec, true, err)) return;
  rec->year = tm->tm_year + 1900;
  rec->month = tm->tm_mon;
  rec->day = tm->tm_mday - 1;
  rec->hour = tm->tm_hour;
  rec->minute = tm->tm_min;
  rec->second = tm->tm_sec;
  if (useItsFlag)
    rec->daylight = tm->tm_isdst < 0 ? defaultFlag : (tm->tm_isdst > 0 ? 1 : 0);
  else
    rec->daylight = defaultFlag;
  FreeText(rec->zone);
  if (systemZone) {
    QoErr e = 0;
    char* name = nullptr;
    QoUtDateGetSystemZone(&name, nullptr, e);
    rec->zone = (e || !name) ? gUtcZone : name;
    if (e) FreeText(name);
  } else {
    rec->zone = zone ? DupText(zone) : gUtcZone;
  }
}

void QoUtDateYYMMDDToCal(int32_t yymmdd, QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (!rec || yymmdd < 0 || yymmdd > 999999) {
    err = QO_ERR_DATE_COMPACT;
    return;
  }
  int32_t yy = yymmdd / 10000, mm = (yymmdd / 100) % 100, dd = yymmdd % 100;
  int32_t year = yy < 50 ? 2000 + yy : 1900 + yy;
  if (mm < 1 || mm > 12 || dd < 1 || dd > DaysIn(year, mm - 1)) {
    err = QO_ERR_DATE_COMPACT;
    return;
  }
  rec->year = year;
  rec->month = mm - 1;
  rec->day = dd - 1;
  rec->hour = rec->minute = rec->second = 0.0;
}

void QoUtDateCalToYYMMDD(const QoTUtDate* rec, int32_t* yymmdd, QoErr& err) {
  err = 0;
  if (!rec || !yymmdd) {
    err = QO_ERR_DATE_COMPACT;
    return;
  }
  // The record's fields may hold anything: the integer is made only when it holds them.
  if (!(rec->day > -2147483649.0 && rec->day < 2147483648.0)) {
    err = QO_ERR_DATE_COMPACT;
    return;
  }
  int64_t yy = rec->year >= 2000 ? int64_t{rec->year} - 2000 : int64_t{rec->year} - 1900;
  int64_t v = yy * 10000 + (int64_t{rec->month} + 1) * 100 + (static_cast<int64_t>(rec->day) + 1);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    err = QO_ERR_DATE_COMPACT;
    return;
  }
  *yymmdd = static_cast<int32_t>(v);
}

// ================================================================ time scales

double QoUtDateGetDeltaAT(double jd, QoErr& err) {
  err = 0;
  EnsureTable();
  const int32_t n = static_cast<int32_t>(gLeap.jd.size());
  const double* J = gLeap.jd.data();
  int32_t r = gLeap.cache.load(std::memory_order_relaxed);
  bool keep = r >= 0 && r < n && (jd >= J[r] || r == 0) && (r == n - 1 || jd <= J[r + 1]);
  if (!keep) {
    r = TableSearch(jd, J, n);
    gLeap.cache.store(r, std::memory_order_relaxed);
  }
  // A new value applies from one second (and a rounding margin) before its midnight.
  if (r < n - 1 && jd >= J[r + 1] - QO_DAY_PER_SEC - 1e-6) return gLeap.dat[r + 1];
  return gLeap.dat[r];
}

double QoUtDateJDToEpSec(double jd, QoErr& err) {
  err = 0;
  double dat = QoUtDateGetDeltaAT(jd, err);
  double s = (jd - gEpoch.jd) * QO_SEC_PER_DAY + (dat - gEpoch.deltaAT);
  return RoundPow10(s, -3);
}

double QoUtDateEpSecToJD(double epSec, QoErr& err) {
  err = 0;
  QoErr e = 0;
  double j0 = gEpoch.jd + epSec * QO_DAY_PER_SEC;
  double d0 = gEpoch.deltaAT - QoUtDateGetDeltaAT(j0, e);
  double j1 = j0 + d0 * QO_DAY_PER_SEC;
  if (d0 >= -1e-6 && d0 <= 1.000001) return j1;
  double d1 = d0 < -1e-6 ? gEpoch.deltaAT - QoUtDateGetDeltaAT(j1, e)
                         : gEpoch.deltaAT - QoUtDateGetDeltaAT(j1 - QO_DAY_PER_SEC, e);
  return d1 == d0 ? j1 : j1 + (d1 - d0) * QO_DAY_PER_SEC;
}

double QoUtDateEpSecToJDOffset(double epSec, double offset, QoErr& err) {
  return QoUtDateEpSecToJD(epSec, err) - offset;
}

double QoUtDateJDOffsetToEpSec(double value, double offset, QoErr& err) {
  return QoUtDateJDToEpSec(value + offset, err);
}

double QoUtDateEpSecToJED(double epSec, double* jd, QoErr& err) {
  err = 0;
  if (jd) *jd = QoUtDateEpSecToJD(epSec, err);
  return gEpoch.jd + (gEpoch.deltaAT + QO_TT_MINUS_TAI) * QO_DAY_PER_SEC + epSec * QO_DAY_PER_SEC;
}

double QoUtDateJDToJED(double jd, QoErr& err) {
  double dat = QoUtDateGetDeltaAT(jd, err);
  return jd + (dat + QO_TT_MINUS_TAI) * QO_DAY_PER_SEC;
}

double QoUtDateJEDToEpSec(double jed, QoErr& err) {
  err = 0;
  double s =
      (jed - (gEpoch.jd + (gEpoch.deltaAT + QO_TT_MINUS_TAI) * QO_DAY_PER_SEC)) * QO_SEC_PER_DAY;
  return RoundPow10(s, -3);
}

double QoUtDateJEDToJD(double jed, QoErr& err) {
  return QoUtDateEpSecToJD(QoUtDateJEDToEpSec(jed, err), err);
}

double QoUtDateJDToMJD(double jd, QoErr& err) {
  err = 0;
  return jd - QO_MJD_OFFSET;
}

double QoUtDateMJDToJD(double mjd, QoErr& err) {
  err = 0;
  return mjd + QO_MJD_OFFSET;
}

double QoUtDateLeapSecondsSinceEpoch(double epSec, QoErr& err) {
  double jd = QoUtDateEpSecToJD(epSec, err);
  return QoUtDateGetDeltaAT(jd, err) - gEpoch.deltaAT;
}

double QoUtDateJDToMidnight(double jd, QoErr& err) {
  err = 0;
  double m = std::trunc(jd) + 0.5;
  return m <= jd ? m : m - 1.0;
}

double QoUtDateEpSecToSecOfDay(double epSec, QoErr& err) {
  return QoUtDateEpSecToSecOfDayAt(epSec, QoUtDateEpSecToJD(epSec, err), err);
}

double QoUtDateEpSecToSecOfDayAt(double epSec, double x, QoErr& err) {
  const double m = QoUtDateJDToMidnight(x, err);
  const double rough = (x - m) * QO_SEC_PER_DAY;
  // A Julian date holds the seconds to some 20 microseconds only; the epoch's distance to
  // that midnight, the epoch seconds and the leap seconds between keep them whole. Within a
  // leap second the date's own count stands.
  QoErr e = 0;
  const double leap = gEpoch.deltaAT - QoUtDateGetDeltaAT(x, e);
  const double s = (gEpoch.jd - m) * QO_SEC_PER_DAY + epSec + leap;
  return std::fabs(s - rough) < 1e-3 ? s : rough;
}

// ================================================================ epoch

uint64_t QoUtDateGeneration() { return gDateGen; }

void QoUtDateSetEpoch(const QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (!rec) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  QoTUtDate utc{};
  QoErr zerr = 0;
  QoUtDateCalToUTC(rec, &utc, zerr);
  if (zerr && zerr != QO_ERR_DATE_ZONE) {
    FreeText(utc.zone);
    err = zerr;
    return;
  }
  double x = QoUtDateCalToJD(&utc, err);
  if (err) {
    FreeText(utc.zone);
    return;
  }
  ++gDateGen;
  gEpoch.jd = x;
  gEpoch.deltaAT = QoUtDateGetDeltaAT(x, err);
  FreeText(gEpoch.rec.zone);
  gEpoch.rec = utc;  // takes over the copy's "Z"
  err = zerr;
}

double QoUtDateGetEpoch(QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (rec) QoUtDateCopy(&gEpoch.rec, rec, err);
  return gEpoch.jd;
}

void QoUtDateEpSecToCal(double epSec, QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (!rec) {
    err = QO_ERR_NULL_OUT;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  double jd = QoUtDateEpSecToJD(epSec, err);
  QoUtDateJDToCal(jd, rec, err);
  if (err) return;
  // The last two seconds of a day that ends with a leap second: 23:59:59 and the leap
  // second 23:59:60, counted from the day's midnight (the Julian date cannot tell them apart).
  if (!NearMidnight(jd)) return;
  const double near = jd - 1.5 * QO_DAY_PER_SEC;
  const double mid = QoUtDateJDToMidnight(near, err);
  const int64_t dn = static_cast<int64_t>(std::floor(mid - kJD1970 + 0.5));
  if (!DayEndsWithLeapSecond(dn)) return;
  QoErr e = 0;
  const double sod = epSec - QoUtDateJDToEpSec(mid, e);
  if (!(sod >= 86399.0 && sod < 86401.0)) return;
  QoUtDateJDToCal(mid, rec, err);
  rec->hour = 23.0;
  rec->minute = 59.0;
  rec->second = sod - 86340.0;
}

bool QoUtDateEpSecToUtcFields(double epSec, QoTUtCivilDay& day, double* hour, double* minute,
                              double* second) {
  // the steps QoUtDateJDToCal takes for a date without carrying, on the day kept from the
  // date before where it is the same day
  QoErr e = 0;
  const double jd = QoUtDateEpSecToJD(epSec, e);
  if (!(jd >= kJDMin && jd <= kJDMax) || NearMidnight(jd)) return false;
  const int64_t z = static_cast<int64_t>(Floor(jd + 0.5)) - 2440588;
  if (z != day.number) {
    int64_t y = 0, m = 0, d = 0;
    CivilFromDays(z, y, m, d);
    if (y < std::numeric_limits<int32_t>::min() || y > std::numeric_limits<int32_t>::max())
      return false;
    day.number = z;
    day.year = static_cast<int32_t>(y);
    day.month = static_cast<int32_t>(m - 1);
    day.day = static_cast<int32_t>(d - 1);
    day.base = JDOfDayNumber(z - (d - 1));
  }
  const double fraction = jd - day.base;
  const double whole = day.day;
  if (!(fraction >= whole && fraction < whole + 1.0)) return false;
  const double hours = (fraction - whole) * 24.0;
  const double h = Floor(hours);
  const double minutes = (hours - h) * 60.0;
  const double mi = Floor(minutes);
  const double seconds = (minutes - mi) * 60.0;
  // fields the normalisation of QoUtDateCalToUTC gives back as they stand
  if (!(seconds >= 0.0 && seconds < 59.9999 && h >= 0.0 && h < 24.0 && mi >= 0.0 && mi < 60.0))
    return false;
  *hour = h;
  *minute = mi;
  *second = seconds;
  return true;
}

double QoUtDateCalToEpSec(const QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (!rec) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0.0;
  }
  double jd = QoUtDateCalToJD(rec, err);
  if (err == QO_ERR_DATE_RANGE) return 0.0;
  QoErr e = 0;
  // The last minute of a day that ends with a leap second has 61 seconds: counted from the
  // day's midnight, so that 23:59:59 and 23:59:60 are the two seconds before the next day.
  if (NearMidnight(jd)) {
    const double mid = QoUtDateJDToMidnight(jd - 1.5 * QO_DAY_PER_SEC, e);
    const int64_t dn = static_cast<int64_t>(std::floor(mid - kJD1970 + 0.5));
    if (DayEndsWithLeapSecond(dn)) {
      QoTUtDate r{};
      QoUtDateCalToUTC(rec, &r, e);
      const double rmid = SumToJD(QoTUtDate{r.year, r.month, r.day, 0.0, 0.0, 0.0, nullptr, 0});
      FreeText(r.zone);
      if (rmid == mid && r.hour == 23.0 && r.minute == 59.0)
        return RoundPow10(QoUtDateJDToEpSec(mid, e) + 86340.0 + r.second, -3);
    }
  }
  return QoUtDateJDToEpSec(jd, e);
}

// ================================================================ leap seconds

void QoUtDateSetLeapSecondTable(int32_t count, const double* jd, const double* deltaAT,
                                QoErr& err) {
  err = 0;
  if (count < 1 || !jd || !deltaAT) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  // Lookups bisect the dates: refuse a table that is not strictly ascending.
  if (!Ascending(jd, count)) {
    err = QO_ERR_DATE_LEAPFILE;
    return;
  }
  ++gDateGen;
  gLeap.jd.assign(jd, jd + count);
  gLeap.dat.assign(deltaAT, deltaAT + count);
}

void QoUtDateGetLeapSecondTable(int32_t* count, double** jd, double** deltaAT, QoErr& err) {
  err = 0;
  if (!count || !jd || !deltaAT) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  EnsureTable();
  int32_t n = static_cast<int32_t>(gLeap.jd.size());
  double* a = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  if (err) return;
  double* b = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  if (err) {
    QoErr e;
    QoMMemFree(a, e);
    return;
  }
  std::copy(gLeap.jd.begin(), gLeap.jd.end(), a);
  std::copy(gLeap.dat.begin(), gLeap.dat.end(), b);
  *count = n;
  *jd = a;
  *deltaAT = b;
}

namespace {

// Longest field a row may hold; the month is one token of at most 23 characters.
constexpr size_t kMaxLeapToken = 64;
constexpr size_t kMaxLeapMonth = 23;

// The next blank-separated token, refused when longer than a field can be.
bool NextToken(std::istream& in, std::string& tok) {
  tok.clear();
  int c;
  while ((c = in.get()) != EOF && std::isspace(c)) {
  }
  for (; c != EOF && !std::isspace(c); c = in.get()) {
    if (tok.size() >= kMaxLeapToken) return false;
    tok += static_cast<char>(c);
  }
  return !tok.empty();
}

bool ParseInt(const std::string& t, long& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtol(t.c_str(), &end, 10);
  return errno == 0 && end && *end == 0 && end != t.c_str();
}

bool ParseReal(const std::string& t, double& v) {
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  return end && *end == 0 && end != t.c_str() && std::isfinite(v);
}

enum class LeapRead { kTable, kNoRows, kBad };

// Reads the count and that many rows; whatever follows them is not read. Nothing is
// installed here.
LeapRead ParseLeapFile(std::istream& in, std::vector<double>& jd, std::vector<double>& dat) {
  std::string tok;
  long n = 0;
  if (!NextToken(in, tok) || !ParseInt(tok, n)) return LeapRead::kBad;
  if (n < 1) return LeapRead::kNoRows;
  if (n > std::numeric_limits<int32_t>::max()) return LeapRead::kBad;  // no table holds it
  for (long i = 0; i < n; ++i) {
    std::string f[7];
    for (auto& t : f)
      if (!NextToken(in, t)) return LeapRead::kBad;
    long year, day;
    double j, d, x1, x2;
    if (!ParseInt(f[0], year) || f[1].size() > kMaxLeapMonth || !ParseInt(f[2], day) ||
        !ParseReal(f[3], j) || !ParseReal(f[4], d) || !ParseReal(f[5], x1) || !ParseReal(f[6], x2))
      return LeapRead::kBad;
    // Lookups bisect the dates: rows out of order make the table unusable.
    if (!jd.empty() && !(j > jd.back())) return LeapRead::kBad;
    jd.push_back(j);
    dat.push_back(d);
  }
  return LeapRead::kTable;
}

}  // namespace

void QoUtDateReadLeapSecondFile(const char* path, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    err = QO_ERR_OPEN_FILE;
    QoUtErrorPost(err, __FILE__, __LINE__);
    QoUtErrorPost(err, path, 0);
    return;
  }
  std::vector<double> jd, dat;
  LeapRead got = ParseLeapFile(f, jd, dat);
  if (got == LeapRead::kBad) {
    err = QO_ERR_DATE_LEAPFILE;
    QoUtErrorPost(err, __FILE__, __LINE__);
    QoUtErrorPost(err, path, 0);
    return;
  }
  // A count below 1 leaves the table in force.
  if (got == LeapRead::kNoRows) return;
  QoUtDateSetLeapSecondTable(static_cast<int32_t>(jd.size()), jd.data(), dat.data(), err);
}

void QoUtDateReadDefaultLeapSecondFile(QoErr& err) {
  err = 0;
  const char* home = std::getenv("PYX_HOME");
  std::string dir = (home && *home) ? home : PYX_SOURCE_DATA_DIR;
  std::string path = dir + "/PyxData/Astro/LeapSecond.dat";
  QoUtDateReadLeapSecondFile(path.c_str(), err);
  if (err) {
    EnsureTable();
    if (!gLeap.warned) {
      gLeap.warned = true;
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, err, __FILE__, __LINE__,
                  "Cannot read the leap-second file %s; using the built-in table", path.c_str());
    }
  }
}

// ================================================================ valid range

double QoUtDateGetEarliestValid(QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (rec) QoUtDateJDToCal(gEpoch.earliest, rec, err);
  QoErr e = 0;
  return QoUtDateJDToEpSec(gEpoch.earliest, e);
}

double QoUtDateGetLatestValid(QoTUtDate* rec, QoErr& err) {
  err = 0;
  if (rec) QoUtDateJDToCal(gEpoch.latest, rec, err);
  QoErr e = 0;
  return QoUtDateJDToEpSec(gEpoch.latest, e);
}

namespace {
void SetValid(const QoTUtDate* rec, double& slot, QoErr& err) {
  err = 0;
  if (!rec) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  QoTUtDate utc{};
  QoUtDateCalToUTC(rec, &utc, err);
  double x = 0;
  if (!err) x = QoUtDateCalToJD(&utc, err);
  FreeText(utc.zone);
  if (!err) slot = x;
}
}  // namespace

void QoUtDateSetEarliestValid(const QoTUtDate* rec, QoErr& err) {
  SetValid(rec, gEpoch.earliest, err);
}

void QoUtDateSetLatestValid(const QoTUtDate* rec, QoErr& err) { SetValid(rec, gEpoch.latest, err); }

// ================================================================ wall clock

double QoUtDateGetSysTime(QoErr& err) {
  err = 0;
  struct timespec ts {};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) {
    err = QO_ERR_DATE_SYSTIME;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0.0;
  }
  return static_cast<double>(ts.tv_sec) + (ts.tv_nsec / 1000000) * 0.001;
}

double QoUtDateUnixToEpSec(double unixSec, QoErr& err) {
  err = 0;
  if (!std::isfinite(unixSec)) {
    err = QO_ERR_DATE_SYSTIME;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0.0;
  }
  // Seconds since 1970 label UTC days of 86400 s: the UTC instant directly, no local zone.
  double w = std::floor(unixSec);
  double days = std::floor(w / QO_SEC_PER_DAY);
  double sod = w - days * QO_SEC_PER_DAY;
  double jd = kJD1970 + days + sod * QO_DAY_PER_SEC;
  return QoUtDateJDToEpSec(jd, err) + (unixSec - w);
}

double QoUtDateNow(QoErr& err) {
  double t = QoUtDateGetSysTime(err);
  if (err) return 0.0;
  return QoUtDateUnixToEpSec(t, err);
}

void QoUtDateResetForTest() {
  ++gDateGen;
  FreeText(gEpoch.rec.zone);
  gEpoch = EpochState{};
  gLeap.jd.clear();
  gLeap.dat.clear();
  gLeap.cache = 0;
  gLeap.warned = false;
  FreeText(gLocal.name);
  gLocal.flag = 0;
}
