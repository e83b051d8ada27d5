/*
 * Converts between plain and logarithmic values, with one shared argument check ahead of each
 * formula. The factor returned is a constant 1.0, so the result is read from out and a refusal
 * from err.
 */
#include "math/QoUtDecibel.h"

#include <cmath>

namespace {

// log10 through the base-2 logarithm, as the stored decibel values were made.
double Log10(double x) { return std::log10(2.0) * std::log2(x); }

// err is written only on a refusal, so the caller clears it beforehand.
bool Check(const double* in, double* out, bool logarithm, QoErr& err) {
  if (!in) {
    err = QO_ERR_NULL_ARG;
    return false;
  }
  // Written as a negated comparison so that NaN is refused too.
  if (!out || (logarithm && !(*in > 0.0))) {
    err = QO_ERR_NULL_OUT;
    return false;
  }
  return true;
}

}  // namespace

// 100 W gives 10 * 2 + 30 = 50.
double QoUtWattsToDBm(const double* in, double* out, QoErr& err) {
  if (Check(in, out, true, err)) *out = 10.0 * Log10(*in) + 30.0;
  return 1.0;
}

double QoUtDBmToWatts(const double* in, double* out, QoErr& err) {
  if (Check(in, out, false, err)) *out = std::pow(10.0, (*in - 30.0) * 0.1);
  return 1.0;
}

double QoUtToDecibels(const double* in, double* out, QoErr& err) {
  if (Check(in, out, true, err)) *out = 10.0 * Log10(*in);
  return 1.0;
}

double QoUtFromDecibels(const double* in, double* out, QoErr& err) {
  if (Check(in, out, false, err)) *out = std::pow(10.0, *in * 0.1);
  return 1.0;
}
