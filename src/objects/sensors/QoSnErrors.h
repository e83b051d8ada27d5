// The error codes of sensors, pattern types and pointing methods.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_SENSORS(X) \
  X(QO_SN_ERR_MASK, 1000, "the sensor's mask file is not named or holds no points") \
  X(QO_SN_ERR_NULL, 7000, "a required argument is missing") \
  X(QO_SN_ERR_FILE, 7002, "the sensor's external file is not valid") \
  X(QO_SN_ERR_NOT_LOADED, 7003, "the sensor's target is not loaded") \
  X(QO_SN_ERR_NO_TYPES, 7005, "no sensor types are registered") \
  X(QO_SN_ERR_UNKNOWN_TYPE, 7006, "the sensor type is not registered") \
  X(QO_SN_ERR_NO_METHODS, 7007, "no pointing methods are registered") \
  X(QO_SN_ERR_UNKNOWN_METHOD, 7008, "the pointing method is not registered") \
  X(QO_SN_ERR_NO_ATTITUDE, 7009, "the sensor has no body axes at the time") \
  X(QO_SN_ERR_NOT_TARGETED, 7010, "the sensor has no targeting data")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_SENSORS)
