// The error codes of propagation progress and the analytic propagators.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_PROPAGATORS(X) \
  X(QO_LT_FLUX_ERROR, 5, "the solar flux file cannot be read or is not in the solar flux format") \
  X(QO_AS_ERR_PROP_NULL, 1000, "a required argument is missing") \
  X(QO_AS_ERR_CANCELLED, 1001, "the propagation was cancelled") \
  X(QO_AS_ERR_J2_ECC, 1008, "the eccentricity is outside 0 to 1")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_PROPAGATORS)
