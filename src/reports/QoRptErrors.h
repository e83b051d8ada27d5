// The error codes of the report styles and report computation.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_REPORTS(X) \
  X(QO_RPT_ERR_OUTPUT, 1, "the report output cannot be written: its program failed or did not end in time") \
  X(QO_RPT_ERR_CANCELLED, 1001, "the user cancelled the report") \
  X(QO_RPT_ERR_GROUP_NAME, 10000, "the data-provider group has no name, or one that cannot be stored") \
  X(QO_RPT_ERR_MISSING, 11000, "a required input is missing") \
  X(QO_RPT_ERR_OPEN, 11001, "the style file cannot be opened, or its version is not accepted") \
  X(QO_RPT_ERR_CLASS, 11004, "the style's class does not match, or no style is available") \
  X(QO_RPT_ERR_NOT_FOUND, 11006, "the style is not found, or its path is not a regular file") \
  X(QO_RPT_ERR_DATA_TYPE, 11007, "an element's data type differs from its provider's")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_REPORTS)
