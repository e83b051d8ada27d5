// The error codes of propagation loss, refraction and the RF environment.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_RF(X) \
  X(QO_RF_ERR_NULL, 3, "a required argument or value is missing, or a data line is short") \
  X(QO_RF_ERR_NO_OUT, 4, "there is no place for the answer") \
  X(QO_RF_ERR_DOMAIN, 5, "a frequency is not positive, or a table value is zero") \
  X(QO_RF_ERR_NOT_FOUND, 16, "the file cannot be opened") \
  X(QO_RF_ERR_TABLE, 20, "a value outside its table, or a bad table size") \
  X(QO_RF_ERR_ARG, 9000, "a required argument is missing") \
  X(QO_RF_ERR_RANGE, 9001, "the range or frequency of the free-space loss is not positive")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_RF)
