// The error codes of the orbit relations and element conversions.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_ORBITS(X) \
  X(QO_ORB_ERR_NULL_ARG, 1000, "a required argument is missing") \
  X(QO_ORB_ERR_NULL_OUT, 1001, "there is no place for the answer") \
  X(QO_ORB_ERR_NO_CROSSING, 1002, "the orbit does not reach that radius") \
  X(QO_ORB_ERR_ECC, 1008, "the eccentricity is outside 0 to 1") \
  X(QO_ORB_ERR_NO_CONVERGE, 1015, "the iteration reached its step limit, or the elements give no closed orbit (eccentricity 1 or more)") \
  X(QO_ORB_ERR_SMA, 1030, "the semi-major axis is negative") \
  X(QO_ORB_ERR_SEMI_MINOR, 1031, "the semi-minor axis is negative") \
  X(QO_ORB_ERR_PERIOD, 1032, "the period is not positive") \
  X(QO_ORB_ERR_MEAN_MOTION, 1033, "the mean motion is not positive") \
  X(QO_ORB_ERR_HA, 1034, "the apogee altitude is below the body's centre") \
  X(QO_ORB_ERR_RA, 1035, "the apogee radius is not positive") \
  X(QO_ORB_ERR_HP, 1036, "the perigee altitude is below the body's centre") \
  X(QO_ORB_ERR_RP, 1037, "the perigee radius is not positive") \
  X(QO_ORB_ERR_INCL, 1038, "the inclination is outside 0 to 180 degrees") \
  X(QO_ORB_ERR_REVS, 1042, "the number of revolutions is negative") \
  X(QO_ORB_ERR_TYPE_IN_SYSTEM, 1055, "the element type is not allowed in that coordinate system") \
  X(QO_ORB_ERR_NOT_CONVERTED, 1056, "there is no conversion between the two element types") \
  X(QO_ORB_ERR_G_ABOVE_L, -1, "the orbit is undefined: the g component exceeds l")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_ORBITS)
