// The I/O channel record of the network input: a tagged record naming a socket or a pipe.
// The socket services of the window system read the first three fields; the channel
// library of the DIS add-on fills the rest.
#pragma once
#include <netinet/in.h>

#include "core/QoTypes.h"

constexpr char QO_IO_CHANNEL_TAG[4] = {'o', 'i', 'O', 'I'};
enum : int32_t { QO_IO_SOCKET = 1, QO_IO_PIPE = 2 };

struct QoTUtIOChannel {
  char tag[4];         // "oiOI"
  int32_t ioType;      // 1 socket, 2 pipe
  int32_t socket;      // the socket or the pipe's descriptor
  int32_t timeout;     // ms to wait for readiness; -2 the bounded default wait, -1 none
  int32_t retryCount;  // attempts of a read or write loop
  sockaddr_in local;   // bound address of servers and receive endpoints
  sockaddr_in peer;    // connect target, send destination, or the last datagram's sender
  int32_t role;        // 0 datagram endpoint, 1 server, 2 client
  int32_t style;       // 1
  int32_t transport;   // 1 UDP, 2 TCP
};

// 0 with the socket of a socket channel; -1 (with a user message) for anything else.
int32_t QoUtIOGetSocket(const QoTUtIOChannel* channel, int32_t* socket);
