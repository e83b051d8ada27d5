// The error codes of the vehicle classes.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_VEHICLES(X) \
  X(QO_VE_ERR_SATDB, 1, "the satellite database cannot be read") \
  X(QO_VE_ERR_DATE_YEAR, 25, "the date is outside the years a date text can hold") \
  X(QO_VE_ERR_GENERIC, 58, "the file was loaded as a generic vehicle") \
  X(QO_VE_ERR_CANCELLED, 1001, "the user cancelled") \
  X(QO_VE_ERR_SGP4, 1005, "the element set cannot be propagated") \
  X(QO_VE_ERR_BAD_ECC, 1008, "the eccentricity is outside what the operation takes") \
  X(QO_VE_ERR_ITER_LIMIT, 1015, "the iteration does not converge") \
  X(QO_VE_ERR_SHORT_POS, 1016, "the position is too short to define an orbit") \
  X(QO_VE_ERR_BEFORE, 1021, "the time is before the first point of the path") \
  X(QO_VE_ERR_AFTER, 1022, "the time is after the last point of the path") \
  X(QO_VE_ERR_NO_BODY, 1046, "the central body is not found") \
  X(QO_VE_ERR_NULL, 4000, "a required argument is missing") \
  X(QO_VE_ERR_FILE, 4001, "a vehicle file cannot be opened or read") \
  X(QO_VE_ERR_PATH_KIND, 4002, "the path is of another kind than the operation needs") \
  X(QO_VE_ERR_NO_PASSES, 4003, "there is no pass definition, or no passes") \
  X(QO_VE_ERR_NO_POINTS, 4008, "the path has no points") \
  X(QO_VE_ERR_ROW_KIND, 4010, "the path has no row of that name and kind") \
  X(QO_VE_ERR_WALKER, 4011, "the Walker constellation cannot be made: bad plane or satellite counts, or a seed that is no orbit") \
  X(QO_VE_ERR_PASS_EXTRAP, 4012, "the pass number was found by extrapolation") \
  X(QO_SC_SDB_ERR_NULL, 5000, "the satellite database cannot be read") \
  X(QO_VE_ERR_ZONE_ARGS, 15002, "a word is missing from the zone command") \
  X(QO_VE_ERR_ZONE_BOX, 15003, "the zone's box is inverted") \
  X(QO_VE_ONLINE_NO_TEXT, 190001, "the data server sent no element sets") \
  X(QO_VE_ONLINE_WRITE, 190002, "the element sets cannot be written") \
  X(QO_VE_ONLINE_FOLDER, 190003, "there is no folder to write the element sets to")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_VEHICLES)
