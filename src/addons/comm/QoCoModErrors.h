// The error codes of the modulation models.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_MODULATION(X) \
  X(QO_CO_ERR_NULL, 2, "a required argument is missing") \
  X(QO_CO_ERR_UNKNOWN, 4, "the modulation is not registered") \
  X(QO_CO_ERR_EMPTY, 5, "no modulation is registered, or a ratio under a square root is negative") \
  X(QO_CO_ERR_BAD_TABLE, 20, "the modulation file gives no usable table")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_MODULATION)
