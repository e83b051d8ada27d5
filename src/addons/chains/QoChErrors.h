// The error codes of the chains.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_CHAINS(X) \
  X(QO_CH_ERR_ANGLE, 1000, "the angle needs three objects and their intervals: one is missing") \
  X(QO_CH_ERR_NULL_ARG, 4000, "a required argument is missing") \
  X(QO_CH_ERR_TAG, 8001, "a chain record without its tag") \
  X(QO_CH_ERR_VERSION, 8002, "the chain file's version line is not valid") \
  X(QO_CH_ERR_OPEN, 8003, "the chain file cannot be opened or written") \
  X(QO_CH_ERR_MEMBERS, 8005, "the chain has fewer than two members") \
  X(QO_CH_ERR_NOT_MEMBER, 8006, "the object is not found or not a member of the chain") \
  X(QO_CH_ERR_NULL, 8010, "a chain block has no stream or record to read or write")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_CHAINS)
