// The error codes of the terrain files and their registry.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_TERRAIN(X) \
  X(QO_DB_ERR_DTED_MAGIC, 52, "not a terrain file: its first bytes are wrong") \
  X(QO_DB_ERR_DTED_HEADER, 1000, "the terrain file's header cannot be read") \
  X(QO_DB_ERR_DTED_LISTED, 1001, "the terrain registry already holds that file") \
  X(QO_DB_ERR_DTED_FILE, 9001, "the terrain file is missing, unreadable or short") \
  X(QO_DB_ERR_DTED_MISS, 80000001, "the request lies outside the terrain file") \
  X(QO_DB_ERR_DTED_OUTSIDE, 80000003, "the position is outside the terrain") \
  X(QO_DB_ERR_DTED_VOID, 80000004, "the terrain posts around the point are all void")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_TERRAIN)
