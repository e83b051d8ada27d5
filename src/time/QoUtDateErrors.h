// The error codes of the dates: calendar records, time scales and leap seconds.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_DATES(X) \
  X(QO_ERR_DATE_RANGE, 20, "the date is outside the years a calendar record can hold") \
  X(QO_ERR_DATE_ZONE, 23, "the time zone is not known") \
  X(QO_ERR_DATE_SYSTIME, 27, "the system time is not available") \
  X(QO_ERR_DATE_LEAPFILE, 28, "the leap-second file is not valid") \
  X(QO_ERR_DATE_COMPACT, -1, "the compact date number is outside its range")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_DATES)
