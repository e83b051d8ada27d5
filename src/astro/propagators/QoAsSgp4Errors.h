// The error codes of the SGP4 element sets and their propagation.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_SGP4(X) \
  X(QO_AS_ERR_MISSING_INPUT, 1000, "a required input is missing") \
  X(QO_AS_ERR_MISSING_OUTPUT, 1001, "there is no place for the answer") \
  X(QO_AS_ERR_SGP4, 1005, "the element set cannot be propagated") \
  X(QO_AS_ERR_TLE_FILE, 1006, "the element set file cannot be opened")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_SGP4)
