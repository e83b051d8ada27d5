// The error codes of coverage and figures of merit.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_COVERAGE(X) \
  X(QO_CV_ERR_FILE, 9001, "the file cannot be opened") \
  X(QO_CV_RMT_WORD, 15001, "a word or number of the command is not one it takes") \
  X(QO_CV_RMT_MISSING, 15002, "a value of the command is missing") \
  X(QO_CV_RMT_VALUE, 15003, "a value of the command is not valid") \
  X(QO_CV_ERR_ARG, 31001, "a required argument, record or registry entry is missing") \
  X(QO_CV_ERR_RESULT, 31002, "there is no place for the result") \
  X(QO_CV_ERR_ASSET, 31003, "an asset is not found or not loaded") \
  X(QO_CV_ERR_SEED, 31004, "the grid's seed is not loaded") \
  X(QO_CV_ERR_PTDEFN, 31005, "the point definition's class is not known") \
  X(QO_CV_ERR_MOVABLE, 31006, "the seed has no movable object") \
  X(QO_CV_ERR_COMPUTE, 31007, "an asset's coverage cannot be computed") \
  X(QO_CV_ERR_GRID_SIZE, 31008, "the grid has more points than this computer can hold")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_COVERAGE)
