// The error codes of the Scenario object.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_SCENARIO(X) \
  X(QO_SC_ERR_NULL, 5000, "a required argument is missing") \
  X(QO_SC_ERR_FILE, 5001, "the scenario file cannot be opened, read or closed")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_SCENARIO)
