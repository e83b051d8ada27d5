// The I/O channel record of the network input: a tagged record naming a socket or a pipe.
#pragma once
#include "core/QoTypes.h"

constexpr char QO_IO_CHANNEL_TAG[4] = {'o', 'i', 'O', 'I'};
enum : int32_t { QO_IO_SOCKET = 1, QO_IO_PIPE = 2 };

struct QoTUtIOChannel {
  char tag[4];     // "oiOI"
  int32_t ioType;  // 1 socket, 2 pipe
  int32_t socket;
};

// 0 with the socket of a socket channel; -1 (with a user message) for anything else.
int32_t QoUtIOGetSocket(const QoTUtIOChannel* channel, int32_t* socket);
