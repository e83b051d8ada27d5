// The error codes of the planetary ephemeris.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_EPHEMERIS(X) \
  X(QO_AS_ERR_FORMAT, 1002, "the ephemeris or orientation file is not in a known format") \
  X(QO_AS_ERR_OPEN, 1006, "the planetary ephemeris, or the Earth orientation file, is not open") \
  X(QO_AS_ERR_CONST_TYPE, 1007, "the constant type is outside 1 to 5") \
  X(QO_AS_ERR_EQ_RADIUS, 1009, "the equatorial radius is not positive") \
  X(QO_AS_ERR_GM, 1011, "the gravitational parameter is not positive") \
  X(QO_AS_ERR_POLAR_RADIUS, 1012, "the polar radius is not positive") \
  X(QO_AS_ERR_NUT_TERMS, 1013, "the nutation table has the wrong number of terms") \
  X(QO_AS_ERR_BEFORE_DATA, 1021, "the time is before the data") \
  X(QO_AS_ERR_AFTER_DATA, 1022, "the time is after the data") \
  X(QO_AS_ERR_NO_ITEM, 1053, "the ephemeris has no such item") \
  X(QO_AS_ERR_COORD_SYS, 1054, "the coordinate system is not known") \
  X(QO_AS_ERR_NO_HOME, 1057, "the ephemeris folder cannot be found")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_EPHEMERIS)
