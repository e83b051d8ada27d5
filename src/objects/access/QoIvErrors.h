// The error codes of access computation and constraints.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_ACCESS(X) \
  X(QO_IV_ERR_NULL_ARG, 2000, "a required argument is missing") \
  X(QO_IV_ERR_NO_OUTPUT, 2001, "there is no name or slot for the access") \
  X(QO_IV_ERR_OUTSIDE_TIMES, 2002, "the time is outside the access times") \
  X(QO_IV_ERR_NOT_USABLE, 2011, "the constraint cannot be set up or used here") \
  X(QO_IV_ERR_NO_STATE_DATA, 2012, "an object has no state data for the access") \
  X(QO_IV_ERR_VALUE, 2013, "the value is not allowed for the constraint") \
  X(QO_IV_ERR_NOT_ALLOWED, 2014, "the change is not allowed") \
  X(QO_IV_ERR_NO_GRAZING, 2015, "the pair has no grazing geometry") \
  X(QO_IV_ERR_TABLE_SHORT, 2016, "the state tables do not cover the time")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_ACCESS)
