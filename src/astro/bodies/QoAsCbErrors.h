// The error codes of the central bodies and their files.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_BODIES(X) \
  X(QO_EOP_BEFORE, 100, "the date is before the Earth orientation data") \
  X(QO_EOP_AFTER, 200, "the date is after the Earth orientation data") \
  X(QO_EOP_TOO_FEW, 300, "too few Earth orientation rows to interpolate") \
  X(QO_AS_ERR_NULL_ARG, 1000, "a required argument or value is missing") \
  X(QO_AS_ERR_NULL_OUT, 1001, "there is no place for the answer") \
  X(QO_AS_ERR_NO_TANGENT, 1002, "the line of sight has no tangent point on the body") \
  X(QO_AS_ERR_BAD_FLATTENING, 1010, "the flattening is outside 0 to 0.99999999") \
  X(QO_AS_ERR_NOTHING_ASKED, 1014, "neither a position nor its rates were asked for") \
  X(QO_AS_ERR_NO_CONVERGE, 1015, "the iteration does not converge") \
  X(QO_AS_ERR_SHORT_POS, 1016, "the position is too short to define a frame") \
  X(QO_AS_ERR_SHORT_VEL, 1017, "the velocity is too short to define a frame") \
  X(QO_AS_ERR_POS_VEL_PARALLEL, 1018, "the position and velocity are parallel") \
  X(QO_AS_ERR_INSIDE, 1027, "the point lies inside the body") \
  X(QO_AS_ERR_OPPOSITE, 1040, "the two directions are opposite: no single rotation joins them") \
  X(QO_AS_ERR_NOT_REGISTERED, 1046, "the central body is not registered") \
  X(QO_AS_ERR_NO_REGISTRY, 1047, "there is no central body registry") \
  X(QO_AS_ERR_ALREADY_REGISTERED, 1048, "the function is already registered") \
  X(QO_AS_ERR_FUNC_NOT_REGISTERED, 1050, "the function is not registered") \
  X(QO_AS_ERR_NO_FUNC_REGISTRY, 1051, "there is no function registry") \
  X(QO_AS_ERR_CB_NO_EPHEM, 1053, "the central body has no ephemeris to give its position") \
  X(QO_AS_ERR_CB_COORD_SYS, 1054, "the coordinate system is not known") \
  X(QO_AS_ERR_BAD_SEQUENCE, 1056, "the rotation sequence is not a valid Euler sequence") \
  X(QO_AS_ERR_NO_FOLDER, 1059, "the central body folder cannot be found") \
  X(QO_AS_ERR_GRAV_SIZE, 1060, "the gravity field's degree or order is outside its size") \
  X(QO_AS_ERR_GRAV_FILE, 1061, "the gravity file cannot be read") \
  X(QO_AS_ERR_GRAV_EXTRA, 1062, "the gravity file holds more terms than its size says") \
  X(QO_AS_ERR_NO_GRAV_COEF, 1066, "the gravity field has no such coefficient") \
  X(QO_AS_ERR_EOF, 9003, "the file ends before the END of its section") \
  X(QO_AS_ERR_REFUSED, -1, "the request is refused: out of memory, or a change the body does not allow")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_BODIES)
