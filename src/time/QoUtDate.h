// Calendar records, Julian dates, time zones, time scales and leap seconds.
//
// Every time the system computes with is a double of epoch seconds: SI seconds from the
// scenario epoch (a UTC instant) with every leap second in between counted.
#pragma once
#include <cstdint>
#include <ctime>

#include "core/QoTypes.h"
#include "time/QoUtDateErrors.h"

// Calendar record. The record owns its zone name (QoMMemAlloc'ed, or the shared UTC name);
// null counts as UTC.
struct QoTUtDate {
  int32_t year;
  int32_t month;  // 0 = January
  double day;     // day of the month minus one, may carry a fraction
  double hour;
  double minute;
  double second;
  char* zone;
  int32_t daylight;
};

constexpr double QO_SEC_PER_DAY = 86400.0;
constexpr double QO_DAY_PER_SEC = 1.1574074074074073e-05;
constexpr double QO_TT_MINUS_TAI = 32.184;
constexpr double QO_MJD_OFFSET = 2400000.5;

// ---- calendar records ----
void QoUtDateCopy(const QoTUtDate* src, QoTUtDate* dst, QoErr& err);
void QoUtDateNormalize(const QoTUtDate* rec, QoTUtDate* out, QoErr& err);
void QoUtDateRoundSeconds(const QoTUtDate* rec, int32_t n, QoTUtDate* out, QoErr& err);
int32_t QoUtDateIsLeapYear(int32_t year);
int32_t QoUtDateDaysInMonth(int32_t monthCount, int32_t baseYear);
int32_t QoUtDateDayOfYear(const QoTUtDate* rec, QoErr& err);
double QoUtDateCalToJD(const QoTUtDate* rec, QoErr& err);
void QoUtDateJDToCal(double jd, QoTUtDate* rec, QoErr& err);
int32_t QoUtDateZoneOffset(const char* zone, int32_t daylight, int32_t* hours, int32_t* minutes,
                           QoErr& err);
void QoUtDateCalToUTC(const QoTUtDate* rec, QoTUtDate* out, QoErr& err);
void QoUtDateCalToLocal(const QoTUtDate* rec, QoTUtDate* out, QoErr& err);
int32_t QoUtDateSetLocalZone(const char* zone, int32_t daylight, QoErr& err);
int32_t QoUtDateGetLocalZone(char** zone, int32_t* daylight, QoErr& err);
int32_t QoUtDateGetSystemZone(char** zone, int32_t* daylight, QoErr& err);
void QoUtDateFromTm(const struct tm* tm, int32_t systemZone, const char* zone, int32_t useItsFlag,
                    int32_t defaultFlag, QoTUtDate* rec, QoErr& err);
void QoUtDateYYMMDDToCal(int32_t yymmdd, QoTUtDate* rec, QoErr& err);
void QoUtDateCalToYYMMDD(const QoTUtDate* rec, int32_t* yymmdd, QoErr& err);
// Frees the record's zone name and clears the pointer. Free a record's zone only this way:
// records in UTC share one zone name (QoUtDateUtcZone), which is never freed.
void QoUtDateFreeZone(QoTUtDate* rec);
// The shared "Z" that the conversions give records in UTC; it must not be written to.
char* QoUtDateUtcZone();

// ---- time scales ----
double QoUtDateGetDeltaAT(double jd, QoErr& err);
double QoUtDateJDToEpSec(double jd, QoErr& err);
double QoUtDateEpSecToJD(double epSec, QoErr& err);
double QoUtDateEpSecToJDOffset(double epSec, double offset, QoErr& err);
double QoUtDateJDOffsetToEpSec(double value, double offset, QoErr& err);
double QoUtDateEpSecToJED(double epSec, double* jd, QoErr& err);
double QoUtDateJDToJED(double jd, QoErr& err);
double QoUtDateJEDToEpSec(double jed, QoErr& err);
double QoUtDateJEDToJD(double jed, QoErr& err);
double QoUtDateJDToMJD(double jd, QoErr& err);
double QoUtDateMJDToJD(double mjd, QoErr& err);
double QoUtDateLeapSecondsSinceEpoch(double epSec, QoErr& err);
double QoUtDateJDToMidnight(double jd, QoErr& err);
double QoUtDateEpSecToSecOfDay(double epSec, QoErr& err);
// The same of an epoch second whose Julian date (QoUtDateEpSecToJD) is known already.
double QoUtDateEpSecToSecOfDayAt(double epSec, double jd, QoErr& err);

// Counts the changes of what turns epoch seconds into dates (the epoch, the leap-second
// table): a value worked out from a time holds while this stays the same.
uint64_t QoUtDateGeneration();

// ---- epoch ----
void QoUtDateSetEpoch(const QoTUtDate* rec, QoErr& err);
double QoUtDateGetEpoch(QoTUtDate* rec, QoErr& err);
void QoUtDateEpSecToCal(double epSec, QoTUtDate* rec, QoErr& err);
// The civil day a writer of many dates keeps from one date to the next: a day's fields are
// worked out once for all its dates.
struct QoTUtCivilDay {
  int64_t number = INT64_MIN;  // days from 1 Jan 1970; INT64_MIN before the first date
  int32_t year = 0;
  int32_t month = 0;  // 0 = January
  int32_t day = 0;    // of the month, minus one
  double base = 0.0;  // the Julian date of the month's first day at 0h
};
// The UTC fields of epoch seconds as QoUtDateEpSecToCal and QoUtDateCalToUTC give them, for
// the usual date: away from midnight (where a leap second may lie) and with fields that need
// no carrying. False otherwise, and nothing said: the caller takes the general way.
bool QoUtDateEpSecToUtcFields(double epSec, QoTUtCivilDay& day, double* hour, double* minute,
                              double* second);
double QoUtDateCalToEpSec(const QoTUtDate* rec, QoErr& err);

// ---- leap seconds ----
void QoUtDateReadLeapSecondFile(const char* path, QoErr& err);
void QoUtDateSetLeapSecondTable(int32_t count, const double* jd, const double* deltaAT, QoErr& err);
void QoUtDateGetLeapSecondTable(int32_t* count, double** jd, double** deltaAT, QoErr& err);
// Reads PyxData/Astro/LeapSecond.dat below PYX_HOME (or the source tree's data folder).
// Without a usable file it warns once and the built-in table stays in force.
void QoUtDateReadDefaultLeapSecondFile(QoErr& err);

// ---- valid range of date entry ----
double QoUtDateGetEarliestValid(QoTUtDate* rec, QoErr& err);
double QoUtDateGetLatestValid(QoTUtDate* rec, QoErr& err);
void QoUtDateSetEarliestValid(const QoTUtDate* rec, QoErr& err);
void QoUtDateSetLatestValid(const QoTUtDate* rec, QoErr& err);

// ---- wall clock ----
double QoUtDateGetSysTime(QoErr& err);
double QoUtDateUnixToEpSec(double unixSec, QoErr& err);
double QoUtDateNow(QoErr& err);

// Returns the epoch, the leap-second table and its cache, the valid range and the local
// zone to their start state (tests).
void QoUtDateResetForTest();
