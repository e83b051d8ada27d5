// The error codes of the online data requests.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_ONLINE(X) \
  X(QO_ONLINE_NO_PATH, 3, "a required argument is missing") \
  X(QO_ONLINE_CANCELLED, 1001, "the online request was cancelled") \
  X(QO_ONLINE_CONNECT, 90000, "cannot connect to the data server") \
  X(QO_ONLINE_SEND, 90001, "the request cannot be sent to the data server") \
  X(QO_ONLINE_READ, 90002, "the answer of the data server cannot be read") \
  X(QO_ONLINE_BUILD, 90003, "the online request cannot be built") \
  X(QO_ONLINE_NO_HOST, 90004, "no data server is named") \
  X(QO_ONLINE_NO_DATA, 90006, "the data server sent no data") \
  X(QO_ONLINE_CLOSED, 90007, "the data server closed the connection")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_ONLINE)
