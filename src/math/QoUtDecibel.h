// Decibel converters (the numeric converters of the logarithmic units) and the
// conversion of a value held as text.
#pragma once
#include "core/QoTypes.h"

// Each takes &in, &out and returns 1.0; a null input gives 3, a null output 4, and the
// logarithmic ones 4 for an input at or below 0; nothing is written then.
double QoUtWattsToDBm(const double* in, double* out, QoErr& err);
double QoUtDBmToWatts(const double* in, double* out, QoErr& err);
double QoUtToDecibels(const double* in, double* out, QoErr& err);
double QoUtFromDecibels(const double* in, double* out, QoErr& err);

// Converts a number text between two units of one dimension and writes "%.18f" of the
// result into out (QO_UT_TEXT_SIZE bytes; values too large for it get an exponent).
// Equal units copy the text unchanged (it must then fit out as well).
double QoUtConvTime(const char* in, int32_t fromUnit, char* out, int32_t toUnit, QoErr& err);
