// The error codes of the transmitters and receivers.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_TRANSMITTERS(X) \
  X(QO_XM_ERR_ARG, 2, "a required argument is missing") \
  X(QO_XM_ERR_FILE, 3, "the file cannot be read") \
  X(QO_XM_ERR_KIND, 4, "a value the transmitter's kind does not have") \
  X(QO_XM_ERR_NO_MODULATION, 5, "the transmitter has no modulation")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_TRANSMITTERS)
