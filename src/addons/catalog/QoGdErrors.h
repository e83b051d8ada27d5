// The error codes of the catalogue databases and their filters.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_CATALOG(X) \
  X(QO_GD_ONLINE_BUNDLE, 73, "the online bundle cannot be written, uncompressed or split") \
  X(QO_CA_ERR_ARG, 1000, "a required argument is missing, or the span or step is empty") \
  X(QO_CA_ERR_CANCEL, 1001, "the filter was cancelled") \
  X(QO_CA_ERR_SGP4, 1005, "the element set cannot be propagated") \
  X(QO_CA_ERR_OPEN, 1006, "the database file cannot be opened") \
  X(QO_CA_ERR_STATE, 4000, "the object's state cannot be computed at the time") \
  X(QO_GD_ERR, 5000, "a bad argument, or a missing database, schema or data file") \
  X(QO_GD_ERR_DUP, 5002, "a database of that name is already registered") \
  X(QO_GD_ERR_TEXT, 5003, "a database file cannot be read, or the query is refused") \
  X(QO_UI_GD_ERR_FIELD, 5004, "a field to display is not in the database file")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_CATALOG)
