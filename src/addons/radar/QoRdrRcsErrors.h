// The error codes of the radar cross-section tables.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_RADARRCS(X) \
  X(QO_RDR_ERR_RCS_TABLE, 5001, "the radar cross-section has no usable table") \
  X(QO_RDR_ERR_RCS_FILE, 5002, "the radar cross-section file does not open, has no version line or is out of order") \
  X(QO_RDR_ERR_RCS_GRID, 5003, "the radar cross-section grid lacks a rho and theta combination")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_RADARRCS)
