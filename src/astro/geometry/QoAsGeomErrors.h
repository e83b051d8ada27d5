// The error codes of the astrodynamics geometry: design, Lambert, tables, density, routes.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_GEOMETRY(X) \
  X(QO_AS_ERR_DOP_SINGULAR, 8, "the normal matrix is singular: the geometry gives no solution") \
  X(QO_AS_ERR_NO_TERRAIN, 55, "no terrain covers the position") \
  X(QO_AS_ERR_GEOM_NULL, 1000, "a required argument is missing or not positive") \
  X(QO_AS_ERR_GEOM_NULL_OUT, 1001, "there is no place, or not room enough, for the answer") \
  X(QO_AS_ERR_ECC_RANGE, 1008, "the eccentricity is outside 0 to 1") \
  X(QO_AS_ERR_ITER_LIMIT, 1015, "the iteration does not converge within its limit") \
  X(QO_AS_ERR_GEOM_SHORT_POS, 1016, "the position is too short to define an orbit") \
  X(QO_AS_ERR_BEFORE_TABLE, 1021, "the time is outside the data: before its first sample or after its last segment") \
  X(QO_AS_ERR_AFTER_TABLE, 1022, "the time is after the last sample") \
  X(QO_AS_ERR_NO_DIRECTION, 1023, "the direction cannot be found: a vector of zero length") \
  X(QO_AS_ERR_NO_STATE, 1028, "the computation found no intervals") \
  X(QO_AS_ERR_SMA_LIMIT, 1030, "the semi-major axis is not positive") \
  X(QO_AS_ERR_PERIOD, 1032, "the period is not positive") \
  X(QO_AS_ERR_MEAN_MOTION, 1033, "the mean motion is not positive") \
  X(QO_AS_ERR_INCL_RANGE, 1038, "the inclination is outside 0 to 180 degrees") \
  X(QO_AS_ERR_LAMBERT_PLANE, 1040, "the two positions and the centre lie on one line: no plane of transfer") \
  X(QO_AS_ERR_FEW_REVS, 1041, "fewer than one revolution to repeat over") \
  X(QO_AS_ERR_REVS_PER_DAY, 1042, "too few revolutions per day for the repeat") \
  X(QO_AS_ERR_NO_SUN_SYNC, 1043, "no inclination makes the orbit sun-synchronous") \
  X(QO_AS_ERR_FLIGHT_SHORT, 1044, "the flight time is shorter than the trajectory allows") \
  X(QO_AS_ERR_SPEED_SMALL, 1045, "the speed is below the least that reaches the impact point") \
  X(QO_AS_ERR_ROUTE_METHOD, 1056, "the route method is outside 0 to 3") \
  X(QO_AS_ERR_ATT_BRACKET, 1058, "the time lies outside the attitude samples that should hold it") \
  X(QO_AS_DENSITY_TOO_HIGH, 1063, "the altitude is above the density model's range") \
  X(QO_AS_DENSITY_TOO_LOW, 1064, "the altitude is below the density model's range") \
  X(QO_AS_ERR_SPEED_SEARCH, 1065, "no trajectory at that speed reaches the impact point") \
  X(QO_AS_SWATH_ERR_PAST_LIMB, -999999, "the pattern reaches past the limb of the body") \
  X(QO_AS_ERR_GEOMETRY, -1, "no answer from the geometry: fewer than 4 usable directions for the dilution of precision, or a route leg that cannot be covered at the speed or in the time given")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_GEOMETRY)
