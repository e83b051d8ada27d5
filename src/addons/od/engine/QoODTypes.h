// The engine's vocabulary: tracking identifiers of satellites and stations, the broken-down
// card date with its parser, formatter and comparison, the measurement-type table, the two
// name vocabularies (pages and remote commands; the engine's residual printout) and the
// measurement classes.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"

struct QoTODCardDate {
  int32_t day;
  int32_t month;  // 1 to 12
  char monthName[4];
  int32_t year;  // four digits
  int32_t hour;
  int32_t minute;
  double secondsOfDay;
  double seconds;  // within the minute
};

// The three fixed-width digit forms of a card date.
enum QoODCardDateForm : int32_t {
  QO_OD_DATE_LONG = 0,      // YYMMDDhhmm + "%010.7f", 20 characters
  QO_OD_DATE_SHORT = 1,     // YYMMDDhhmm + "%05.2f", 15 characters
  QO_OD_DATE_BIASSTOP = 2,  // YYMMDDhhmm + "%03.0f", 13 characters
};

// Tracking identifiers: "ALL" is 0 without asking; otherwise the object's TrackingDataID.
int32_t QoODGetSatTrackingId(const char* scenarioPath, const char* name);
int32_t QoODGetFacTrackingId(const char* scenarioPath, const char* name);

// A two-digit year is taken as 2000 + year below 50 and 1900 + year from 50 to 99.
QoTODCardDate QoODMakeCardDate(int32_t day, int32_t month, int32_t year, int32_t hour,
                               int32_t minute, double seconds);
// "%2d %3s %d %02d:%02d:%05.2lf"; out holds at least 40 characters.
void QoODFormatCardDate(const QoTODCardDate& date, char* out);
// Parses a UTCG date text ("1 Jul 2007 12:00:00.00"); 1 on success, 0 (out untouched) for
// a text that is no such date, a month name that is not one of Jan to Dec included.
int32_t QoODParseCardDate(const char* text, QoTODCardDate* out);
// 1 when the first date is later than the second.
int32_t QoODCardDateLater(const QoTODCardDate& first, const QoTODCardDate& second);
// The digit form of a card date; null date writes blanks of the form's width. out holds
// at least 32 characters.
void QoODCardDateText(const QoTODCardDate* date, int32_t form, char* out);
// The card date of epoch seconds (through the UTCG text); 0 when the date cannot be made.
int32_t QoODCardDateOfEpSec(double epSec, QoTODCardDate* out);

// 1 when every character is a digit, '.', ' ' or '-' (an empty text too).
int32_t QoODIsNumericText(const char* text);
// 0 position/element, 1 angle, 2 range rate, 3 range, -1 other.
int32_t QoODMeasurementClass(int32_t code);

struct QoTODMeasType {
  int32_t code;
  char name[48];
  int32_t dimension;
};
constexpr int32_t QO_OD_MEAS_TYPES = 36;
const QoTODMeasType* QoODMeasurementTypes();
// Row index of the code in the table, or -1.
int32_t QoODFindMeasurementType(int32_t code);

// The vocabulary of the pages and remote commands: the code (-1 for a name it lacks) and,
// with both value pointers, the value converted into internal units. `units` is {distance
// unit, time unit}; a distance or velocity without it sets err to -1 and leaves *out.
void QoODMeasurementTypeByName(const char* name, const double* in, double* out, int32_t* code,
                               const int32_t* units, QoErr& err);
// The vocabulary of the residual printout: the code (100 for another name) and the factors
// from the printout's observed value and residual to internal units.
void QoODResidualTypeByName(const char* name, int32_t* code, double* obsFactor,
                            double* residFactor);
