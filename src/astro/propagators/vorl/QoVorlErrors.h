// The error codes of the numerical propagator and its vehicle side.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_VORL(X) \
  X(QO_VORL_ERR_SPAN, 4000, "a required argument is missing, or the span and step give no points") \
  X(QO_VORL_ERR_NULL, 12100, "a required argument is missing") \
  X(QO_VORL_ERR_PARAMS, 12200, "the propagator's parameters cannot be read") \
  X(QO_VORL_ERR_BLOCK, 12201, "a block of the propagator's planetary ephemeris cannot be read, or none holds the time") \
  X(QO_VORL_ERR_GRAVITY, 12202, "the gravity model cannot be read") \
  X(QO_VORL_ERR_BUSY, 12203, "the propagator is already running")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_VORL)
