// The catalogue of dimensions and units, the text converters of angles, latitudes and
// longitudes, hemisphere letters, temperatures and the strict check of typed numbers.
#pragma once
#include "core/QoTypes.h"
#include "units/QoUtNumbersErrors.h"

// Registers every dimension and unit; the error of the last registration is returned.
void QoPyxInitUnits(QoErr& err);

// The default central body for the body-radius distance unit. The astrodynamics library
// installs a function at start-up that answers 1 with the default body's name and reference
// distance in metres, or 0 while there is no default body; without one, or when it answers
// 0, the unit is "Earth Radii" of 6378140 m.
using QoTUtCentralBodyFn = int32_t (*)(const char** name, double* refDistance);
void QoUtUnitsSetCentralBodyHook(QoTUtCentralBodyFn fn);

// ---- temperatures ----
double QoUtTempFahrenheitToKelvin(const double* in, double* out, QoErr& err);
double QoUtTempKelvinToFahrenheit(const double* in, double* out, QoErr& err);
double QoUtTempKelvinToCelsius(const double* in, double* out, QoErr& err);
double QoUtTempCelsiusToKelvin(const double* in, double* out, QoErr& err);

// ---- angle texts (writers take buffers of QO_UT_TEXT_SIZE bytes) ----
double* QoUtAngleFromTextRad(const char* text, QoErr& err);
int32_t QoUtAngleToTextRad(const double* radians, char* text, QoErr& err);
double* QoUtLatLonFromTextDeg(const char* text, QoErr& err);
int32_t QoUtLatLonToTextDeg(const double* radians, char* text, QoErr& err);
double* QoUtAngleFromTextDMS(const char* text, QoErr& err);
int32_t QoUtAngleToTextDMS(const double* radians, char* text, QoErr& err);
double* QoUtAngleFromTextHMS(const char* text, QoErr& err);
int32_t QoUtAngleToTextHMS(const double* radians, char* text, QoErr& err);

// Splits a sexagesimal text "first:minutes:seconds" (';' separates as well). bad = 1 for a
// malformed text, which leaves the outputs alone.
void QoUtUnitsParseDMS(const char* text, double* first, double* minutes, double* seconds,
                       int32_t firstWidth, int32_t* negative, int32_t* bad);
// The signed value of a sexagesimal text in units of its first field; false when malformed.
bool QoUtReadSexagesimal(const char* text, int32_t firstWidth, double* value);
// Degrees (negative for a negative angle), minutes and seconds; a rounding that raises the
// seconds or minutes to 60 carries upward. An angle with no such form gives zeros.
void QoUtRadToDMS(double radians, int32_t* degrees, int32_t* minutes, double* seconds);
void QoUtRadToHMS(double radians, int32_t* hours, int32_t* minutes, double* seconds);
// Whole units, minutes and seconds of v >= 0 (degrees or hours), the rounding near a whole
// minute carried upward; false (and zeros) for a value whose whole units no integer holds.
bool QoUtSplitSexagesimal(double v, int32_t* whole, int32_t* minutes, double* seconds);
void QoUtFormatDMS(char* text, int32_t degrees, int32_t minutes, double seconds);
void QoUtFormatHMS(char* text, int32_t hours, int32_t minutes, double seconds);

// ---- hemispheres (19 latitude, 20 longitude) ----
void QoUtUnitsAddHemisphere(char* text, double value, int32_t dimId);
void QoUtStripSign(char* text);
void QoUtUnitsHemisphereToSign(char* text, int32_t dimId);

// ---- typed numbers ----
// Strict parse of a real number (blanks ignored) and an inclusive range check; value gets
// the number, or 0 on any error.
void QoUtVerifyReal(const char* text, double minimum, double maximum, double* value, QoErr& err);
// The integer check of date fields: leading blanks skipped, up to 12 characters to the next
// blank, an optional sign and at most 10 digits, inclusive range.
void QoUtVerifyInt(const char* text, int32_t minimum, int32_t maximum, int32_t* value, QoErr& err);
