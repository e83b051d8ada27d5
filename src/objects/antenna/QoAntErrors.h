// The error codes of the antenna models.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_ANTENNA(X) \
  X(QO_ANT_ERR_EXTERNAL, 1, "the external antenna file holds no usable pattern angles") \
  X(QO_ANT_ERR_NULL, 2, "a required argument is missing") \
  X(QO_ANT_ERR_NONE, 3, "no pattern file is named") \
  X(QO_ANT_ERR_UNKNOWN, 4, "the antenna type is not registered") \
  X(QO_ANT_ERR_EMPTY, 5, "no antenna type is registered, or a frequency or half angle is not positive") \
  X(QO_ANT_ERR_OUTSIDE, 6, "the angle is outside the tabulated angles") \
  X(QO_ANT_ERR_GRID, 7, "the pattern file's points do not make a full grid") \
  X(QO_ANT_ERR_GFX_GRID, 8, "the pattern's grid is too small or too large to draw")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_ANTENNA)
