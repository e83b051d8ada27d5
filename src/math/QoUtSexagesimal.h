// Angles split into degrees (or hours), minutes and seconds and back, and the byte swap of
// 16-bit samples that the terrain readers take from big-endian files.
#pragma once
#include "core/QoTypes.h"

// The low 16 bits of value with their two bytes exchanged.
uint32_t QoUtSwap16(uint32_t value);

// d = whole degrees towards zero, m = whole minutes of the rest, s = the seconds left; every
// part keeps the angle's sign (-10.5 gives -10, -30, 0). Null outputs are skipped.
void QoUtDegToDms(double degrees, double* d, double* m, double* s, QoErr& err);
// d + (m + s / 60) / 60, also stored in *result when given.
double QoUtDmsToDeg(double d, double m, double s, double* result, QoErr& err);
// The parts of degrees / 15 (hours, minutes, seconds of time).
void QoUtDegToHms(double degrees, double* h, double* m, double* s, QoErr& err);
// 15 (h + (m + s / 60) / 60), also stored in *result when given.
double QoUtHmsToDeg(double h, double m, double s, double* result, QoErr& err);
