// The error codes of the units framework and the units extension.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_UNITS(X) \
  X(QO_ERR_UNITS_CONV, 1, "the value cannot be converted: no such conversion or abbreviation") \
  X(QO_ERR_UNITS_EXT, 5000, "a required instance, argument, context or unit set is missing") \
  X(QO_ERR_UNITS_DIM_TAKEN, 10000, "the dimension id is already registered") \
  X(QO_ERR_UNITS_UNIT_TAKEN, 10001, "a unit of that name is already registered") \
  X(QO_ERR_UNITS_BAD_DIM, 10002, "the unit's dimension is not registered, or is derived") \
  X(QO_ERR_UNITS_NO_DIM, 10004, "no dimension of that name is registered") \
  X(QO_ERR_UNITS_NO_ENTRY, 10005, "the unit set has no entry for the dimension") \
  X(QO_ERR_UNITS_NO_TEXTCONV, 10006, "the unit has no text conversion") \
  X(QO_ERR_UNITS_NO_UNIT, 10007, "no unit of that name or abbreviation is registered") \
  X(QO_ERR_UNITS_NO_ABBREV, 10008, "the unit has no abbreviation") \
  X(QO_ERR_UNITS_NO_COMPONENTS, 10009, "the rate's dimension has no component dimensions") \
  X(QO_ERR_UNITS_DERIVED, 10010, "the unit is derived and cannot be used here")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_UNITS)
