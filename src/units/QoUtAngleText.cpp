// Text converters of angles, latitudes and longitudes, sexagesimal texts and hemispheres,
// and the temperature converters.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoUtError.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

// Angles are held in radians here, so text readers multiply by this factor and text writers by its
// inverse below.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// Shared check of the temperature converters. They answer their slope even when it fails, so a
// caller has to look at err and not at the returned number.
bool TempArgs(const double* in, double* out, QoErr& err) {
  err = 0;
  if (in && out) return true;
  err = QO_ERR_NULL_ARG;
  QoUtErrorPost(err, __FILE__, __LINE__);
  return false;
}

}  // namespace

// The steps shared by DMS and HMS: whole units, minutes and seconds of v >= 0, with the
// rounding near a whole minute or unit carried upward.
bool QoUtSplitSexagesimal(double v, int32_t* whole, int32_t* minutes, double* seconds) {
  // The whole units are an integer field of the text: a value beyond it (or not a number)
  // has no sexagesimal form.
  if (!(v >= 0.0 && v < 2147483647.0)) {
    *whole = *minutes = 0;
    *seconds = 0.0;
    return false;
  }
  double d = std::trunc(v);
  double f = v - d;
  double m = 0.0, s = 0.0;
  // A fraction this close to 1 counts as a full unit, so 10.999999 gives 11, 0 and 0. The largest
  // v let in truncates to 2147483646, so this step still fits an int32_t.
  if (1.0 - f < 1e-5) {
    d += 1.0;
  } else {
    // For 10.5125 the fraction 0.5125 becomes 30.75: 30 minutes, and the remaining 0.75 gives 45
    // seconds. Because fractions within 1e-5 of a minute are carried, the seconds stay at or below
    // about 59.9994 and do not print as 60.0000.
    f *= 60.0;
    m = std::trunc(f);
    f -= m;
    if (1.0 - f < 1e-5)
      m += 1.0;
    else
      s = f * 60.0;
  }
  // 59.99999 minutes rounds to 60: that is the next whole unit, not "10:60:00"
  if (m >= 60.0) {
    m -= 60.0;
    d += 1.0;
  }
  *whole = static_cast<int32_t>(d);
  *minutes = static_cast<int32_t>(m);
  *seconds = s;
  return true;
}

namespace {

// Writes the text; false, with the text untouched, when the value has no such form.
bool Sexagesimal(double units, char* text, void (*format)(char*, int32_t, int32_t, double)) {
  int32_t w, m;
  double s;
  bool negative = units < 0;
  if (!QoUtSplitSexagesimal(std::fabs(units), &w, &m, &s)) return false;
  // The sign is written as a character of its own, because the split works on the absolute value
  // and a whole part of 0 could not carry it: -0.5 gives "-00:30:00.0000".
  if (negative) {
    text[0] = '-';
    format(text + 1, w, m, s);
  } else {
    format(text, w, m, s);
  }
  return true;
}

}  // namespace

// ---- temperatures ----

double QoUtTempFahrenheitToKelvin(const double* in, double* out, QoErr& err) {
  // The offset is removed before scaling: 212 gives 180 * 5 / 9 + 273.15 = 373.15. The returned
  // slope leaves the offset out, so it converts differences, not temperatures.
  if (TempArgs(in, out, err)) *out = (*in - 32.0) * 5.0 / 9.0 + 273.15;
  return 5.0 / 9.0;
}

double QoUtTempKelvinToFahrenheit(const double* in, double* out, QoErr& err) {
  // The inverse order of the conversion above: 373.15 gives 100 * 1.8 + 32 = 212.
  if (TempArgs(in, out, err)) *out = (*in - 273.15) * 1.8 + 32.0;
  return 1.8;
}

double QoUtTempKelvinToCelsius(const double* in, double* out, QoErr& err) {
  if (TempArgs(in, out, err)) *out = *in - 273.15;
  return 1.0;
}

double QoUtTempCelsiusToKelvin(const double* in, double* out, QoErr& err) {
  if (TempArgs(in, out, err)) *out = *in + 273.15;
  return 1.0;
}

// ---- radians and degrees ----

double* QoUtAngleFromTextRad(const char* text, QoErr& err) {
  // The answer points to storage that the next call overwrites, so a caller that needs the value
  // longer must copy it. The other readers below work the same way, each with its own variable.
  static double value;
  err = 0;
  value = text ? std::atof(text) : 0.0;
  return &value;
}

int32_t QoUtAngleToTextRad(const double* radians, char* text, QoErr& err) {
  err = 0;
  if (radians && text) QoUtUnitsWriteFixed(*radians, 10, text);
  return 0;
}

double* QoUtLatLonFromTextDeg(const char* text, QoErr& err) {
  static double value;
  err = 0;
  value = text ? std::atof(text) * kDegToRad : 0.0;
  return &value;
}

int32_t QoUtLatLonToTextDeg(const double* radians, char* text, QoErr& err) {
  err = 0;
  if (radians && text) QoUtUnitsWriteFixed(*radians * kRadToDeg, 10, text);
  return 0;
}

// ---- sexagesimal ----

void QoUtUnitsParseDMS(const char* text, double* first, double* minutes, double* seconds,
                       int32_t firstWidth, int32_t* negative, int32_t* bad) {
  std::string field[3];
  int f = 0;
  bool neg = false, ok = text != nullptr;
  // Digits are collected into three fields, and a colon or semicolon moves on to the next one. The
  // first wrong character ends the scan, and then nothing but the bad flag is written.
  for (size_t i = 0; ok && text[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c)) {
      if (f == 0) {
        // The leading minus is stored in the field too, so it must not use up one of the permitted
        // digits.
        size_t limit = static_cast<size_t>(firstWidth) + (neg ? 1 : 0);
        if (field[0].size() >= limit)
          ok = false;
        else
          field[0] += static_cast<char>(c);
      } else if (f == 1) {
        if (field[1].size() >= 2)
          ok = false;
        else
          field[1] += static_cast<char>(c);
      } else if (f == 2) {
        if (field[2].size() >= 8)
          ok = false;
        else
          field[2] += static_cast<char>(c);
      }
    } else if (c == ':' || c == ';') {
      ++f;
    } else if (c == '-') {
      if (i == 0) {
        field[0] += '-';
        neg = true;
      }
    } else if (c == '.') {
      // Only the seconds may have a decimal point, and it counts towards their eight characters.
      if (f != 2 || field[2].size() >= 8)
        ok = false;
      else
        field[2] += '.';
    } else if (std::isalpha(c)) {
      // Letters are refused anywhere. Other characters, such as blanks, are skipped, except from
      // the sixth character on while the first field is still being read.
      ok = false;
    } else if (!(i < 5 || f >= 1)) {
      ok = false;
    }
  }
  // Exactly two separators are required; digits after a third one were dropped, and the text is
  // refused here.
  if (ok && f != 2) ok = false;
  if (bad) *bad = ok ? 0 : 1;
  if (!ok) return;
  if (first) *first = std::atof(field[0].c_str());
  if (minutes) *minutes = std::atof(field[1].c_str());
  if (seconds) *seconds = std::atof(field[2].c_str());
  // The sign is also given apart from the first field, since "-0" alone would lose it for a caller
  // that works with the absolute value.
  if (negative) *negative = neg ? 1 : 0;
}

// The sign goes on the degrees, while minutes and seconds stay positive: -10.5 degrees gives -10,
// 30 and 0. A value that the split refuses comes out as zeros.
void QoUtRadToDMS(double radians, int32_t* degrees, int32_t* minutes, double* seconds) {
  double v = radians * kRadToDeg;
  int32_t d, m;
  double s;
  QoUtSplitSexagesimal(std::fabs(v), &d, &m, &s);
  if (degrees) *degrees = v < 0 ? -d : d;
  if (minutes) *minutes = m;
  if (seconds) *seconds = s;
}

void QoUtRadToHMS(double radians, int32_t* hours, int32_t* minutes, double* seconds) {
  // A full turn is 24 hours, so one hour is 15 degrees.
  double v = radians * kRadToDeg / 15.0;
  int32_t h, m;
  double s;
  QoUtSplitSexagesimal(std::fabs(v), &h, &m, &s);
  if (hours) *hours = v < 0 ? -h : h;
  if (minutes) *minutes = m;
  if (seconds) *seconds = s;
}

void QoUtFormatDMS(char* text, int32_t degrees, int32_t minutes, double seconds) {
  // The size is one less than the text buffer because Sexagesimal may pass the position after a
  // minus sign. Below 10 seconds a zero is put in front by hand, as in "10:30:05.0000".
  std::snprintf(text, QO_UT_TEXT_SIZE - 1, seconds >= 10 ? "%.2d:%.2d:%.4lf" : "%.2d:%.2d:0%2.4lf",
                degrees, minutes, seconds);
}

// Semicolons set hours apart from the colons of degrees; the parser takes either.
void QoUtFormatHMS(char* text, int32_t hours, int32_t minutes, double seconds) {
  std::snprintf(text, QO_UT_TEXT_SIZE - 1, seconds >= 10 ? "%.2d;%.2d;%2.4lf" : "%.2d;%.2d;0%2.4lf",
                hours, minutes, seconds);
}

bool QoUtReadSexagesimal(const char* text, int32_t firstWidth, double* value) {
  double a = 0, m = 0, s = 0;
  int32_t neg = 0, bad = 1;
  QoUtUnitsParseDMS(text, &a, &m, &s, firstWidth, &neg, &bad);
  if (bad) return false;
  // The parts are added as positive numbers and the sign is applied last: "-0:30:00" gives 0 + 0.5
  // and then -0.5.
  double v = std::fabs(a) + m / 60.0 + s / 3600.0;
  *value = neg ? -v : v;
  return true;
}

double* QoUtAngleFromTextDMS(const char* text, QoErr& err) {
  static double value;
  double deg = 0;
  err = QoUtReadSexagesimal(text, 3, &deg) ? QoErr{0} : QoErr{QO_ERR_UNITS_CONV};
  // On a bad text the variable keeps the value of an earlier call, so the result may be used only
  // when err is 0.
  if (!err) value = deg * kDegToRad;
  return &value;
}

double* QoUtAngleFromTextHMS(const char* text, QoErr& err) {
  static double value;
  double hours = 0;
  err = QoUtReadSexagesimal(text, 2, &hours) ? QoErr{0} : QoErr{QO_ERR_UNITS_CONV};
  if (!err) value = hours * 15.0 * kDegToRad;
  return &value;
}

int32_t QoUtAngleToTextDMS(const double* radians, char* text, QoErr& err) {
  err = 0;
  if (radians && text && !Sexagesimal(*radians * kRadToDeg, text, QoUtFormatDMS))
    err = QO_ERR_UNITS_CONV;
  return 0;
}

int32_t QoUtAngleToTextHMS(const double* radians, char* text, QoErr& err) {
  err = 0;
  if (radians && text && !Sexagesimal(*radians * kRadToDeg / 15.0, text, QoUtFormatHMS))
    err = QO_ERR_UNITS_CONV;
  return 0;
}

// ---- hemispheres ----

void QoUtStripSign(char* text) {
  // Moving strlen bytes from the second character takes the terminator along. The ranges overlap,
  // which memmove allows.
  if (text && (text[0] == '+' || text[0] == '-')) std::memmove(text, text + 1, std::strlen(text));
}

// Dimension 20 gets E or W and any other gets N or S: "-75.5" becomes "75.5 W". The text must be
// in a buffer of QO_UT_TEXT_SIZE, and the letter is added only if its three bytes fit.
void QoUtUnitsAddHemisphere(char* text, double value, int32_t dimId) {
  if (!text) return;
  if (value < 0) QoUtStripSign(text);
  const char* h = value < 0 ? (dimId == 20 ? " W" : " S") : (dimId == 20 ? " E" : " N");
  size_t n = std::strlen(text);
  if (n + 3 <= static_cast<size_t>(QO_UT_TEXT_SIZE)) std::memcpy(text + n, h, 3);
}

// The inverse of QoUtUnitsAddHemisphere, limited to dimensions 19 and 20. It looks for a blank and
// a capital letter.
void QoUtUnitsHemisphereToSign(char* text, int32_t dimId) {
  if (!text || (dimId != 19 && dimId != 20)) return;
  const char* neg = dimId == 20 ? " W" : " S";
  const char* pos = dimId == 20 ? " E" : " N";
  if (char* p = std::strstr(text, neg)) {
    size_t n = static_cast<size_t>(p - text);
    // "75.5 W" has its four characters moved up over the blank, then gets the minus and a new end
    // at index 5: "-75.5". The result is one character shorter, so the buffer need not grow.
    std::memmove(text + 1, text, n);
    text[0] = '-';
    text[n + 1] = '\0';
  } else if (char* q = std::strstr(text, pos)) {
    *q = '\0';
  }
}
