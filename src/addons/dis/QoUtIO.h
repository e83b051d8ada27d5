// The channel library: TCP servers and clients, UDP receive and send endpoints (broadcast
// or multicast) and pipe descriptors behind one record, with bounded waits and retries.
// Every operation answers 0, or a negative status with a user message (severity E, source
// QoUtIO) where the status is -1.
#pragma once
#include <netinet/in.h>

#include "core/QoTypes.h"
#include "core/QoUtIOChannel.h"

enum : int32_t {
  QO_IO_OK = 0,
  QO_IO_ERROR = -1,
  QO_IO_NODATA = -2,
  QO_IO_RESET = -3,
  QO_IO_NOTWRITABLE = -4,
  QO_IO_INUSE = -5,
};
enum : int32_t { QO_IO_ROLE_DGRAM = 0, QO_IO_ROLE_SERVER = 1, QO_IO_ROLE_CLIENT = 2 };
enum : int32_t { QO_IO_UDP = 1, QO_IO_TCP = 2 };
enum : int32_t { QO_IO_BROADCAST = 0, QO_IO_MULTICAST = 1 };

// The wait that the time-out -2 stands for: long, never without limit.
constexpr int32_t QO_IO_WAIT_BOUND_MS = 5000;
constexpr int32_t QO_IO_DEFAULT_RETRIES = 5;

// 0 for a channel record, -1 for anything else (no message).
int32_t QoUtIOIsValid(const QoTUtIOChannel* channel);

int32_t QoUtIOOpenTcp(QoTUtIOChannel** channel, int32_t role, int32_t style, int32_t transport,
                      const char* host, int32_t port);
// One pending connection; 0 with a null channel when none is waiting.
int32_t QoUtIOAccept(QoTUtIOChannel* server, QoTUtIOChannel** channel);
// Receive endpoint. The interface text (a dotted address or an interface name; null, empty or
// "Default" for every interface) is the address bound in broadcast mode and the interface
// the group is joined on in multicast mode.
int32_t QoUtIOOpenUdpIn(QoTUtIOChannel** channel, const char* group, int32_t port,
                        const char* iface, int32_t mode, int32_t bufferSize);
// Send endpoint; multicast goes out through the interface when one is named.
int32_t QoUtIOOpenUdpOut(QoTUtIOChannel** channel, const char* group, int32_t port,
                         const char* iface, int32_t mode, int32_t bufferSize, int32_t ttl);
int32_t QoUtIOWrapSocket(QoTUtIOChannel** channel, int32_t socket, int32_t timeout,
                         int32_t retryCount);
int32_t QoUtIOWrapPipe(QoTUtIOChannel** channel, int32_t fd, int32_t timeout, int32_t retryCount);
// On entry *length is the buffer's size, on success the octets read.
int32_t QoUtIORead(QoTUtIOChannel* channel, int32_t timeoutOverride, void* buffer, int32_t* length);
int32_t QoUtIOWrite(QoTUtIOChannel* channel, int32_t override, const void* buffer, int32_t length);
// Closes the descriptor and frees the record (also when the close fails: -1).
int32_t QoUtIOClose(QoTUtIOChannel* channel);
// "Socket:U-5", "Pipe:7": one buffer of the library that the next call overwrites.
const char* QoUtIOGetName(const QoTUtIOChannel* channel, int32_t* status);
int32_t QoUtIOGetPort(const QoTUtIOChannel* channel, int32_t* status);
int32_t QoUtIOGetPeerAddress(const QoTUtIOChannel* channel, sockaddr_in* address);
// 0 when the text names a multicast group (224.0.0.0 to 239.255.255.255; null or empty is
// 224.0.0.1), with the address; -1 with "Multicast Address error" otherwise.
int32_t QoUtIOCheckGroup(const char* group, in_addr* address);

// Tests only: every send endpoint opened while set sends to this dotted address (port
// kept), so that output can be read on loopback. Null restores the real destinations.
void QoUtIOSetSendTargetForTest(const char* address);
