// gzip compression of a file beside itself, and acceleration conversion.
#pragma once
#include "core/QoTypes.h"
#include "math/QoUtMathErrors.h"

// Writes name + ".gz" and removes name once the stream is complete.
void QoUtCompressFile(const char* name, QoErr& err);
// Restores the plain file from name (ending in ".gz") or from name + ".gz", and removes the
// compressed file once the plain file is complete.
void QoUtUncompressFile(const char* name, QoErr& err);
// The same, refusing (71, nothing written) a stream that uncompresses to more than maxBytes
// (0: no bound).
void QoUtUncompressFileMax(const char* name, uint64_t maxBytes, QoErr& err);

// Converts an acceleration from (distance unit, time unit) to another such pair.
double QoUtConvAccel(int32_t fromDistUnit, int32_t fromTimeUnit, const double* value,
                     int32_t toDistUnit, int32_t toTimeUnit, double* out, QoErr& err);
