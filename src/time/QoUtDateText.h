// Date and duration texts: the text converters of the units of the DateFormat and
// DurationUnit dimensions, the keywords every date field accepts, and the parsers and
// formatters behind them. Internally every date is epoch seconds.
#pragma once
#include "core/QoTypes.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateTextErrors.h"

// Unit ids of the DateFormat dimension.
enum : int32_t {
  QO_DATE_EPSEC = 300,
  QO_DATE_EPMIN = 301,
  QO_DATE_EPHR = 302,
  QO_DATE_EPDAY = 303,
  QO_DATE_LCLG = 304,
  QO_DATE_UTCG = 305,
  QO_DATE_LCLJ = 306,
  QO_DATE_UTCJ = 307,
  QO_DATE_YYDDD = 308,
  QO_DATE_UTCJ4 = 309,
  QO_DATE_JDATE = 310,
  QO_DATE_YYYYDDD = 312,
  QO_DATE_JDATEOFF = 313,
  QO_DATE_MISELAP = 314,
  QO_DATE_YYYYMMDD = 315,
  QO_DATE_YMDSLASH = 316,
  QO_DATE_GMT = 317,
  QO_DATE_MODJDATE = 318,
  QO_DATE_JED = 319,
};

// Converts a date text between two date units (output of QO_UT_TEXT_SIZE bytes). On any
// error the output is an empty text.
void QoUtDateConvert(const char* text, int32_t fromUnit, char* out, int32_t toUnit, QoErr& err);

// Text-to-base converters: a pointer to the converter's own double (epoch seconds).
double* QoUtDateFromTextEpSec(const char* text, QoErr& err);
double* QoUtDateFromTextEpMin(const char* text, QoErr& err);
double* QoUtDateFromTextEpHr(const char* text, QoErr& err);
double* QoUtDateFromTextEpDay(const char* text, QoErr& err);
double* QoUtDateFromTextLCLG(const char* text, QoErr& err);
double* QoUtDateFromTextUTCG(const char* text, QoErr& err);
double* QoUtDateFromTextLCLJ(const char* text, QoErr& err);
double* QoUtDateFromTextUTCJ(const char* text, QoErr& err);
double* QoUtDateFromTextYYDDD(const char* text, QoErr& err);
double* QoUtDateFromTextUTCJ4(const char* text, QoErr& err);
double* QoUtDateFromTextJDate(const char* text, QoErr& err);
double* QoUtDateFromTextYYYYDDD(const char* text, QoErr& err);
double* QoUtDateFromTextJDateOff(const char* text, QoErr& err);
double* QoUtDateFromTextMisElap(const char* text, QoErr& err);
double* QoUtDateFromTextYYYYMMDD(const char* text, QoErr& err);
double* QoUtDateFromTextYMDSlash(const char* text, QoErr& err);
double* QoUtDateFromTextGMT(const char* text, QoErr& err);
double* QoUtDateFromTextModJDate(const char* text, QoErr& err);
double* QoUtDateFromTextJED(const char* text, QoErr& err);
double* QoUtDurationFromTextSec(const char* text, QoErr& err);
double* QoUtDurationFromTextHMS(const char* text, QoErr& err);

// Base-to-text converters (output of QO_UT_TEXT_SIZE bytes, untouched on failure). The UTC
// Gregorian and Julian ones keep the civil day of the date before (on each thread), so that a
// run of dates on one day writes only their times; the text is that of the general way, which
// a test may ask for alone (off: every date through the general way).
void QoUtDateQuickWritersForTest(bool on);
// The dates this thread's quick writers have written (not through the general way).
int64_t QoUtDateQuickWrittenForTest();
int32_t QoUtDateToTextEpSec(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextEpMin(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextEpHr(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextEpDay(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextLCLG(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextUTCG(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextLCLJ(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextUTCJ(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextYYDDD(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextUTCJ4(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextJDate(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextYYYYDDD(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextJDateOff(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextMisElap(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextYYYYMMDD(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextYMDSlash(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextGMT(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextModJDate(const double* value, char* text, QoErr& err);
int32_t QoUtDateToTextJED(const double* value, char* text, QoErr& err);
int32_t QoUtDurationToTextSec(const double* value, char* text, QoErr& err);
int32_t QoUtDurationToHMS(const double* value, char* text, QoErr& err);

// 1 when the whole text (blanks around it aside) is "NOW", "TODAY", "TOMORROW" or "EPOCH"
// and the record holds its instant in UTC; the record's zone is freed first either way.
int32_t QoUtDateParseKeyword(const char* text, QoTUtDate* rec, QoErr& err);

// Parsers into a calendar record, and formatters from one (output of QO_UT_TEXT_SIZE
// bytes; the formatters round the record's seconds in place).
void QoUtDateParseGregorian(const char* text, QoTUtDate* rec, QoErr& err);
void QoUtDateParseUTCJ(const char* text, QoTUtDate* rec, QoErr& err);
void QoUtDateParseUTCJ4(const char* text, QoTUtDate* rec, QoErr& err);
void QoUtDateParseYYDDD(const char* text, QoTUtDate* rec, QoErr& err);
void QoUtDateFormatGregorian(QoTUtDate* rec, char* out, QoErr& err);
void QoUtDateFormatUTCJ(QoTUtDate* rec, char* out, QoErr& err);
void QoUtDateFormatUTCJ4(QoTUtDate* rec, char* out, QoErr& err);
void QoUtDateCalToYYDDD(QoTUtDate* rec, char* out, QoErr& err);

// Epoch seconds to a new text (QoMMemAlloc, freed by the caller); null on failure.
char* QoUtDateEpSecToYYDDD(double epSec, QoErr& err);
char* QoUtDateEpSecToYYYYDDD(double epSec, QoErr& err);
char* QoUtDateEpSecToYYYYMMDD(double epSec, QoErr& err);
char* QoUtDateEpSecToYMDSlash(double epSec, QoErr& err);
char* QoUtDateEpSecToGMT(double epSec, QoErr& err);
char* QoUtDateFormatElapsed(double seconds, QoErr& err);

// Texts to epoch seconds (0 on failure).
double QoUtDateYYDDDToEpSec(const char* text, QoErr& err);
double QoUtDateYYYYDDDToEpSec(const char* text, QoErr& err);
double QoUtDateYYYYMMDDToEpSec(const char* text, QoErr& err);
double QoUtDateParseElapsed(const char* text, QoErr& err);

void QoUtDateYYDDDValueToCal(double yyddd, QoTUtDate* rec, QoErr& err);
const char* QoUtDateFormatAbbrev(int32_t unitId, QoErr& err);

// Forgets the mission-start caches of the elapsed-time unit (tests).
void QoUtDateTextResetForTest();
