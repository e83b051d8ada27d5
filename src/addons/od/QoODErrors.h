// The error codes of orbit determination.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_OD(X) \
  X(QO_OD_ERR_ENGINE, 1, "the orbit determination engine's input cannot be made from the values given (a KELM state), or its output cannot be made") \
  X(QO_OD_ERR_NO_BLOCK, 3000, "the page is applied without its value block") \
  X(QO_OD_ERR_NULL, 4000, "a required input is missing") \
  X(QO_OD_ERR_NO_STATE, 4010, "there is no orbit state to show")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_OD)
