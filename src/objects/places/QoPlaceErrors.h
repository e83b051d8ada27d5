// The error codes of facilities, targets, area targets, planets, stars, the Sun.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_PLACES(X) \
  X(QO_FA_ERR_NULL, 3000, "a required argument is missing") \
  X(QO_FA_ERR_FILE, 3001, "the facility file cannot be read") \
  X(QO_FA_ERR_NO_DATA, 3002, "the facility has no data") \
  X(QO_FA_ERR_NO_GFX, 3004, "the facility has no graphics") \
  X(QO_AT_ERR_NULL, 3300, "a required argument is missing") \
  X(QO_AT_ERR_FILE, 3301, "the area target file cannot be read") \
  X(QO_AT_ERR_NO_DATA, 3302, "the area target has no data") \
  X(QO_SUN_ERR, 12300, "the Sun object has no path or no data") \
  X(QO_PL_ERR_NULL, 12400, "a required argument is missing") \
  X(QO_PL_ERR_FILE, 12401, "the planet file cannot be read") \
  X(QO_PL_ERR_NO_POS, 12405, "there is no place for the planet's position") \
  X(QO_ST_ERR_NULL, 12500, "a required argument is missing") \
  X(QO_ST_ERR_FILE, 12501, "the star file cannot be read")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_PLACES)
