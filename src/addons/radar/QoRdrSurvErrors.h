// The error codes of the radar surveillance criteria.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_RADARSURV(X) \
  X(QO_RDR_ERR_VALUE_TYPE, 4003, "the criterion's value type is neither 0 nor 1")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_RADARSURV)
