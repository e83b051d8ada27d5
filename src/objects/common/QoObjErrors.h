// The error codes of what every object shares: the generic database, progress.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_OBJECTSCOMMON(X) \
  X(QO_PCT_CANCELLED, 1001, "the computation was cancelled") \
  X(QO_ERR_GENDB, 5000, "the database request is missing its stream or list")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_OBJECTSCOMMON)
