// The error codes of the DIS channel.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_DIS(X) \
  X(QO_DIS_ERR_FAIL, -1, "the DIS environment or socket cannot be set up or closed")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_DIS)
