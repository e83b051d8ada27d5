// The error codes of the communications objects.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_COMM(X) \
  X(QO_COMM_ERR_NO_CHAIN, 2, "the object is no chain of the kind the data needs")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_COMM)
