// The error codes of the remote command interface.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_REMOTE(X) \
  X(QO_RMT_ERR_CNSTR_FILE, 2013, "the interval file cannot be read") \
  X(QO_RMT_ERR_PREFS_VALUES, 5000, "the remote preferences have no values") \
  X(QO_RMT_ERR_CONTROL, 14006, "the control path or word is not valid") \
  X(QO_RMT_ERR_NOT_ALLOWED, 14007, "not allowed: not listening, the table is full or the socket failed") \
  X(QO_RMT_ERR_BIND, 14008, "the port cannot be bound") \
  X(QO_RMT_ERR_READ, 14009, "the message cannot be read from the connection") \
  X(QO_RMT_ERR_CNSTR_WORD, 15001, "a keyword of the command is not recognised") \
  X(QO_RMT_ERR_CNSTR_MISSING, 15002, "a keyword or value the command needs is missing") \
  X(QO_RMT_ERR_CNSTR_VALUE, 15003, "a value the command was given is not valid")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_REMOTE)
