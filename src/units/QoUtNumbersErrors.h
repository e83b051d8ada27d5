// The error codes of the typed numbers: verification of number texts.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_NUMBERS(X) \
  X(QO_ERR_VERIFY_DIGITS, 18, "too many digits") \
  X(QO_ERR_VERIFY_CHAR, 19, "a character that does not belong in a number") \
  X(QO_ERR_VERIFY_RANGE, 20, "the value is outside its range") \
  X(QO_ERR_VERIFY_BLANKS, 21, "too many leading blanks")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_NUMBERS)
