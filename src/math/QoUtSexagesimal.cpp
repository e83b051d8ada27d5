/*
 * Splits angles by truncation and joins them by plain sums, with hours handled as degrees divided
 * by 15.
 */
#include "math/QoUtSexagesimal.h"

#include <cmath>

uint32_t QoUtSwap16(uint32_t value) { return ((value & 0xFFu) << 8) | ((value >> 8) & 0xFFu); }

void QoUtDegToDms(double degrees, double* d, double* m, double* s, QoErr& err) {
  err = 0;
  const double whole = std::trunc(degrees);
  const double minutes = (degrees - whole) * 60.0;
  const double wholeMin = std::trunc(minutes);
  if (d) *d = whole;
  if (m) *m = wholeMin;
  if (s) *s = (minutes - wholeMin) * 60.0;
}

double QoUtDmsToDeg(double d, double m, double s, double* result, QoErr& err) {
  err = 0;
  // The parts must share one sign: -10, -30, 0 gives -10.5, but -10, 30, 0 gives -9.5.
  const double v = d + (m + s / 60.0) / 60.0;
  if (result) *result = v;
  return v;
}

void QoUtDegToHms(double degrees, double* h, double* m, double* s, QoErr& err) {
  // 37.5 degrees become 2.5 hours, stored as 2, 30, 0.
  QoUtDegToDms(degrees / 15.0, h, m, s, err);
}

double QoUtHmsToDeg(double h, double m, double s, double* result, QoErr& err) {
  err = 0;
  const double v = 15.0 * (h + (m + s / 60.0) / 60.0);
  if (result) *result = v;
  return v;
}
