// The error codes of radars and their constraints.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_RADAR(X) \
  X(QO_RDR_ERR_NULL, 4000, "a required record, block or argument is missing") \
  X(QO_RDR_ERR_FILE, 4001, "the radar or gain file cannot be opened or read") \
  X(QO_RDR_ERR_RELATION, 4003, "the relation needs exactly one of its two values") \
  X(QO_RDR_ERR_RANGE, 4004, "the two ends of the path are closer than 0.1 m") \
  X(QO_RDR_ERR_NO_ANTENNA, 4006, "the radar has no antenna, or its antenna block gives none") \
  X(QO_RDR_ERR_XMT_LOST, 4007, "the radar named to transmit is not another monostatic radar, or has lost its own transmitter") \
  X(QO_RDR_ERR_NO_TARGET, 4008, "the target has no entry in the radar's list") \
  X(QO_RDR_ERR_XMT_ACCESS, 5001, "the transmitter's access has nothing to give")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_RADAR)
