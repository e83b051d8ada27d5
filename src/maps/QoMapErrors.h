// The error codes of the map data and the map window.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_MAPS(X) \
  X(QO_RPF_NULL, 9000, "nothing to read or write: no stream, table or name") \
  X(QO_RPF_BAD, 9001, "the raster product file is not valid") \
  X(QO_MAP_ERR_LAYER, 10000, "the map layer cannot be drawn: a value is missing or it takes too many steps") \
  X(QO_MAP_ERR_ATTR, 10002, "the map attribute's value is not one the map knows") \
  X(QO_MAP_ERR_PROJECTION, 10003, "the map projection cannot be set up")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_MAPS)
