// The error codes of the text forms of dates.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_DATETEXT(X) \
  X(QO_ERR_DATE_MONTH, 24, "the month name is not known, or the month is out of range") \
  X(QO_ERR_DATE_YEAR, 25, "the year is out of range") \
  X(QO_ERR_DATE_MISSING, 26, "date text not recognised") \
  X(QO_ERR_DATE_YYDDD, 28, "the YYDDD value is not valid") \
  X(QO_ERR_DATE_DAY, 47, "the day is outside its month or year") \
  X(QO_ERR_DATE_HOUR, 48, "the hour is outside 0 to 23") \
  X(QO_ERR_DATE_MINUTE, 49, "the minute is outside 0 to 59") \
  X(QO_ERR_DATE_SECOND, 50, "the second is outside its minute")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_DATETEXT)
