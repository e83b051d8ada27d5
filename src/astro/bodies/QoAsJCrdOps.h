// Sidereal angles, obliquity and IAU 1980 nutation of the J2000 era, and the Earth
// orientation parameters (pole coordinates, UT1-UTC) read from EOP.dat. Angles in
// radians; JD a Julian date, d = JD - 2451545.0.
#pragma once
#include <cstdint>

#include "astro/bodies/QoAsCbErrors.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

struct QoTAsEopEntry {
  double date;         // TT Julian date once installed
  double x;            // rad
  double y;            // rad
  double ut1MinusUtc;  // s
};

constexpr int32_t QO_AS_NUT80_TERMS = 106;

double QoAsGmstMidnight(double jd, QoErr& err);
// Rate of the mean sidereal angle, rad per second of UT: the Earth's rotation rate of the
// current constants plus the precession of the equinox in right ascension (the 1982
// expression's 7.29211585531e-5 with the WGS84 rate).
double QoAsSiderealRate();
double QoAsGmst(double jd, QoErr& err);
double QoAsGast(double jd, QoErr& err);
double QoAsMeanObliquity(double jd, QoErr& err);
double QoAsNutationLongitude(double jd, int32_t terms, QoErr& err);
double QoAsNutationObliquity(double jd, int32_t terms, QoErr& err);
double QoAsTrueObliquity(double jd, int32_t terms, QoErr& err);
// The nutation in longitude and in obliquity together, as the two functions above give
// them, at the cost of one of them. Either output may be null.
void QoAsNutationAngles(double jd, int32_t terms, double* dpsi, double* deps, QoErr& err);
double QoAsEquationOfEquinoxes(double jd, QoErr& err);
double QoAsMeanObliquityUtc(double utcJd, QoErr& err);
double QoAsNutationLongitudeUtc(double utcJd, QoErr& err);
double QoAsNutationObliquityUtc(double utcJd, QoErr& err);
double QoAsTrueObliquityUtc(double utcJd, QoErr& err);

// Lookup codes of QoAsEopLocate.
enum : QoErr {
  QO_EOP_BRACKETED = 0,
};

int QoAsEopCompare(const void* a, const void* b);
void QoAsReadEopFile(const char* path, QoErr& err);
// Reads the file through and says what it refuses, as QoAsReadEopFile does, without keeping
// its records: they are read when first asked for. The records it holds (0 when it cannot
// be opened or its count read; the list then stays as it was).
int32_t QoAsCheckEopFile(const char* path, QoErr& err);
void QoAsEopInstall(QoTList* list, QoErr& err);
// A date after the last record holds that record's values: the first such lookup of a run
// says so (the date, the file, the record's day and its values), once, until other data
// are read or installed.
void QoAsEopLocate(double jd, QoErr& code);
// Says once a run, naming the owner (a scenario), when its span reaching to the UTC Julian
// date goes more than a day past the last record of the file read or checked last.
void QoAsEopSayPastSpan(const char* owner, double utcJd);
// Says which file the Earth orientation data come from, the day they end and what later dates hold.
void QoAsEopSayEnd();
double QoAsEopUt1MinusUtc(double jd, QoErr& err);
// QoAsEopUt1MinusUtc of each of count dates (rising dates keep to one bracket for long),
// with the same values and the same bracket left behind.
void QoAsEopUt1MinusUtcMany(const double* jd, int32_t count, double* out, QoErr& err);
void QoAsEopPolarMotion(double jd, double* x, double* y, QoErr& err);
// The EOP list (null until a file was read or a list installed).
QoTList* QoAsEopGetList();
// Deletes the EOP list with its records (shut-down).
void QoAsEopFree(QoErr& err);
