// Obliquity, mean sidereal angle and nutation of the 1950-based theory (B1950 frames).
#pragma once
#include <cstdint>

#include "core/QoTypes.h"

constexpr double QO_AS_B1950_JD = 2433282.4234591;
constexpr int32_t QO_AS_NUT1950_ROWS = 70;

double QoAsMeanObliquity1950(double jd, QoErr& err);
double QoAsSidereal1950Midnight(double jd, QoErr& err);
double QoAsNutationLongitude1950(double jd, int32_t terms, QoErr& err);
double QoAsNutationObliquity1950(double jd, int32_t terms, QoErr& err);
double QoAsTrueObliquity1950(double jd, int32_t terms, QoErr& err);
