/*
 * Opens, wraps, reads, writes and closes TCP, UDP and pipe descriptors, each held in a heap record
 * marked with a tag. An opener checks its arguments before it creates a descriptor, sets the
 * socket up, and hands the record out only once every step it insists on has worked. Reads and
 * writes check the tag, work on a copy of the record so that overrides last for one call, and then
 * branch by pipe, UDP or TCP. Closing frees the record, so it must be the last call made with that
 * pointer. The name buffer and the test send target are shared by the whole process and have no
 * lock.
 */
#include "addons/dis/QoUtIO.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "platform/PxSocket.h"

namespace {

constexpr const char* kFile = "QoUtIO";
constexpr int32_t kDefaultBuffer = 65000;

std::string g_sendTarget;  // tests: the address every new send endpoint uses
char g_name[64];

// A macro rather than a function, so that __LINE__ gives the line of the check that failed.
#define IO_POST(...) QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, kFile, __LINE__, __VA_ARGS__)

// Read once, as the library always did; nothing depends on its value.
[[maybe_unused]] const bool g_verbose = std::getenv("IO_VERBOSE") != nullptr;

// Starts a record with the bounded wait (-2), five retries and style 1, the one style the checks
// accept. The caller fills in role, transport and addresses. On null the descriptor is still open
// and still the caller's to deal with.
QoTUtIOChannel* NewChannel(int32_t type, int32_t fd) {
  QoErr e = 0;
  auto* ch = QoMMemNew<QoTUtIOChannel>(e);
  if (!ch) return nullptr;
  std::memcpy(ch->tag, QO_IO_CHANNEL_TAG, 4);
  ch->ioType = type;
  ch->socket = fd;
  ch->timeout = -2;
  ch->retryCount = QO_IO_DEFAULT_RETRIES;
  ch->style = 1;
  return ch;
}

// Releases the record only; the descriptor in it has to be closed separately.
void FreeChannel(QoTUtIOChannel* ch) {
  QoErr e = 0;
  std::memset(ch->tag, 0, 4);  // a freed record no longer passes as a channel
  QoMMemFree(ch, e);
}

// The address comes in network order and the port in host order. The cast keeps the low 16 bits of
// the port, so 65616 would become 80.
sockaddr_in Address(in_addr_t addrNetOrder, int32_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = addrNetOrder;
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// Closes a socket that an open gives up on.
void Abandon(int fd) {
  // A negative descriptor is skipped, so there is nothing to close and no message. The close may
  // change errno, so callers report or save it first.
  if (fd >= 0 && pyx::PxSocketCloseNow(fd) != 0) IO_POST("Error closing socket");
}

// The initial options of every socket: graceful close, address reuse, buffer size.
int32_t SetSocketOptions(int fd, int32_t bufferSize, int32_t output) {
  // A failed linger or buffer option is remembered in the result while the remaining options are
  // still tried; a failed address reuse returns at once. The UDP openers give up on a non-zero
  // result, the TCP opener carries on.
  int32_t rc = 0;
  // Linger off: a close hands unsent data to the system to deliver instead of resetting.
  if (pyx::PxSocketSet(fd, pyx::PxSocketOption::NoLinger, 0) != 0 && errno != ENOPROTOOPT) {
    IO_POST("Error returned from setsockopt: %d", errno);
    rc = -1;
  }
  if (pyx::PxSocketSet(fd, pyx::PxSocketOption::ReuseAddress, 1) != 0) {
    IO_POST("Error returned from setsockopt: %d", errno);
    return -1;
  }
  // -1 leaves the system's buffer size alone, and any other value below 1 selects the default: 0
  // asks for 65000, 8192 asks for 8192.
  if (bufferSize != -1) {
    int size = bufferSize < 1 ? kDefaultBuffer : bufferSize;
    const auto which =
        output ? pyx::PxSocketOption::SendBuffer : pyx::PxSocketOption::ReceiveBuffer;
    if (pyx::PxSocketSet(fd, which, size) != 0) {
      IO_POST("Error resizing socket: %d", errno);
      rc = -1;
    }
  }
  return rc;
}

// Fills in the port first, so every successful path returns a complete address. A null or empty
// host gives the wildcard address, "localhost" is answered without the resolver, and a dotted
// address is parsed here if the resolver does not take it.
int32_t ResolveAddress(const char* host, int32_t port, sockaddr_in* out) {
  *out = Address(htonl(INADDR_ANY), port);
  if (!host || !*host) return 0;
  if (std::strcmp(host, "localhost") == 0) {
    out->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return 0;
  }
  if (pyx::PxResolveIPv4(host, &out->sin_addr) == 0) return 0;
  if (::inet_pton(AF_INET, host, &out->sin_addr) == 1) return 0;
  IO_POST("Couldn't find host- %s!", host);
  return -1;
}

// The comparison ignores case, so "default" and "DEFAULT" also mean no particular interface.
bool IsDefaultIface(const char* iface) {
  return !iface || !*iface || strcasecmp(iface, "Default") == 0;
}

// The IPv4 address of an interface text: a dotted address or an interface name.
int32_t ResolveIface(const char* iface, in_addr* out) {
  // Dotted text is tried first, so the interface lookup and its error message are reached only by
  // text that is not an IPv4 address.
  if (::inet_pton(AF_INET, iface, out) == 1) return 0;
  const int32_t rc = pyx::PxInterfaceIPv4(iface, out);
  if (rc) IO_POST("Couldn't find host- %s!", iface);
  return rc;
}

// 1 ready, 0 not within the wait, -1 failure. -2 waits the bound, -1 does not wait.
int WaitFor(int fd, bool forWrite, int32_t timeout) {
  // Turns the time-out codes into milliseconds: -2 becomes 5000, -1 and any other negative value
  // become 0, and 250 stays 250.
  const int ms = timeout == -2 ? QO_IO_WAIT_BOUND_MS : timeout < 0 ? 0 : timeout;
  const int n = pyx::PxSocketWait(fd, forWrite, ms);
  if (n < 0) IO_POST("Error returned from select call: %d", errno);
  return n;
}

// The write flag changes nothing but the punctuation of the transport message; the test is the
// same for both directions.
bool CheckStyleTransport(int32_t style, int32_t transport, bool write) {
  if (style != 1) {
    IO_POST("Invalid IO style: %d", style);
    return false;
  }
  if (transport != QO_IO_UDP && transport != QO_IO_TCP) {
    if (write)
      IO_POST("Invalid IO transport %d", transport);
    else
      IO_POST("Invalid IO transport: %d", transport);
    return false;
  }
  return true;
}

// Reads one datagram. ch is the caller's working copy with the override applied, while real is the
// lasting record, which is needed to keep the sender's address.
int32_t UdpRead(QoTUtIOChannel& ch, QoTUtIOChannel* real, void* buf, int32_t* length) {
  if (ch.timeout != -1) {
    int w = WaitFor(ch.socket, false, ch.timeout);
    if (w < 0) {
      IO_POST("Error selecting on fd");
      return -1;
    }
    // *length is left as the buffer size here, so only a 0 status makes it a count of octets.
    if (w == 0) return QO_IO_NODATA;
  }
  sockaddr_in from{};
  const size_t cap = *length > 0 ? static_cast<size_t>(*length) : 0;
  const long n = pyx::PxSocketRecvFrom(ch.socket, buf, cap, &from);
  if (n < 0) {
    // Nothing there after all: no data, never a stale length the caller could decode.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return QO_IO_NODATA;
    IO_POST("Error reading Channel: %d", errno);
    return -1;
  }
  // A later QoUtIOWrite on this record sends to its peer, so after a read it answers the latest
  // sender.
  real->peer = from;
  *length = static_cast<int32_t>(n);
  return 0;
}

// Gathers up to *length octets and may succeed with fewer, so the caller has to look at the
// returned count. From the first wait on, *length is -1 unless the read succeeds, which keeps the
// buffer size from passing as a count.
int32_t TcpRead(QoTUtIOChannel& ch, void* buf, int32_t* length) {
  const int32_t want = *length;
  if (want <= 0) return 0;
  *length = -1;
  int32_t wait = ch.timeout, attempts = ch.retryCount > 0 ? ch.retryCount : 1;
  if (ch.timeout == -2)
    attempts = 1;
  else if (ch.timeout == -1) {
    wait = 0;
    attempts = 1;
  }
  // Only this first wait uses the channel's time-out; the pauses between later reads are at most
  // 100 ms each.
  int w = WaitFor(ch.socket, false, wait);
  if (w < 0) return -1;
  if (w == 0) return QO_IO_NODATA;
  auto* p = static_cast<char*>(buf);
  int32_t fill = 0, left = attempts;
  // Only reads that bring nothing use up attempts, and any progress restores them. With 100 octets
  // wanted and one attempt, 60 arriving and then a 100 ms pause without more ends the loop, and
  // the call succeeds with 60.
  while (fill < want && left > 0) {
    const long n = pyx::PxSocketRecvNow(ch.socket, p + fill, static_cast<size_t>(want - fill));
    if (n > 0) {
      fill += static_cast<int32_t>(n);
      left = attempts;
    } else if (n == 0) {
      // the peer has closed: what was read is answered, else the connection is gone
      if (fill > 0) break;
      // A peer that closes after sending part of the data gives a success first; the next read
      // finds nothing and returns this status.
      return QO_IO_RESET;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      --left;
    } else if (errno == ECONNRESET || errno == EPIPE) {
      return QO_IO_RESET;
    } else {
      IO_POST("Error reading Channel: %d", errno);
      return -1;
    }
    if (fill < want && left > 0) WaitFor(ch.socket, false, 100);
  }
  if (fill == 0) return QO_IO_NODATA;
  *length = fill;
  return 0;
}

// Sends the whole buffer or fails. Unlike in TcpRead, a partial send also uses up an attempt: with
// five attempts, a sixth piece is not sent and the result is QO_IO_NOTWRITABLE.
int32_t TcpWrite(QoTUtIOChannel& ch, const void* buf, int32_t length) {
  if (length < 1) return 0;
  int32_t attempts =
      ch.timeout == -2 || ch.timeout == -1 ? 1 : (ch.retryCount > 0 ? ch.retryCount : 1);
  int w = WaitFor(ch.socket, true, ch.timeout);
  // A failed wait and an expired one give the same status; only the failed one has posted a
  // message, from WaitFor.
  if (w <= 0) return QO_IO_NOTWRITABLE;
  auto* p = static_cast<const char*>(buf);
  int32_t sent = 0;
  for (int32_t a = 0; a < attempts && sent < length; ++a) {
    const long n = pyx::PxSocketSendNow(ch.socket, p + sent, static_cast<size_t>(length - sent));
    if (n >= 0) {
      sent += static_cast<int32_t>(n);
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      // The result is not needed: whether or not the socket became writable, the next attempt
      // finds out by sending.
      WaitFor(ch.socket, true, ch.timeout > 0 ? ch.timeout : 100);
      continue;
    }
    IO_POST("Error writing to Channel: %d", errno);
    return -1;
  }
  // octets left unsent are a failed write, never a success
  return sent < length ? QO_IO_NOTWRITABLE : 0;
}

// A pipe write to a reader that has gone raises SIGPIPE: keep it from the process and
// take the failure as the answer.
ssize_t PipeWriteOnce(int fd, const char* p, size_t n) {
  // The signal is blocked for the calling thread only, and its previous mask is put back
  // afterwards.
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  ssize_t r = ::write(fd, p, n);
  int saved = errno;
  // The pending SIGPIPE has to be taken before the old mask returns, or it would be delivered at
  // that moment. The zero time-out keeps this from waiting when no signal is pending.
  if (r < 0 && saved == EPIPE) {
    timespec zero{0, 0};
    sigtimedwait(&pipeSet, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  // The signal calls may change errno, and the caller tells a full pipe from a real failure by it.
  errno = saved;
  return r;
}

}  // namespace

// Zero means valid, so a true result in an if is the error branch. Four octets are read through
// the pointer, which must therefore be null or point to live memory.
int32_t QoUtIOIsValid(const QoTUtIOChannel* channel) {
  return channel && std::memcmp(channel->tag, QO_IO_CHANNEL_TAG, 4) == 0 ? 0 : -1;
}

int32_t QoUtIOCheckGroup(const char* group, in_addr* address) {
  const char* text = group && *group ? group : "224.0.0.1";
  in_addr a{};
  if (::inet_pton(AF_INET, text, &a) == 1) {
    const uint32_t first = ntohl(a.s_addr) >> 24;
    if (first >= 224 && first <= 239) {
      if (address) *address = a;
      return 0;
    }
  }
  IO_POST("Multicast Address error");
  return -1;
}

// Makes a listening server or a connected client. The host matters only to a client; a server
// listens on every interface.
int32_t QoUtIOOpenTcp(QoTUtIOChannel** channel, int32_t role, int32_t style, int32_t transport,
                      const char* host, int32_t port) {
  if (!channel) return -1;
  *channel = nullptr;
  if (style != 1) {
    IO_POST("Invalid IO style: %d", style);
    return -1;
  }
  if (role != QO_IO_ROLE_SERVER && role != QO_IO_ROLE_CLIENT) {
    IO_POST("Invalid Socket Type: %d", role);
    return -1;
  }
  if (transport == QO_IO_UDP) {
    if (role == QO_IO_ROLE_CLIENT)
      IO_POST("Client Socket Udp transport Not Implemented");
    else
      IO_POST("Server Socket Udp transport Not Implemented");
    return -1;
  }
  if (transport != QO_IO_TCP) {
    IO_POST("Invalid IO transport: %d", transport);
    return -1;
  }
  sockaddr_in addr{};
  // Resolving comes before the socket is created, so an unknown host leaves nothing to clean up.
  if (role == QO_IO_ROLE_CLIENT && ResolveAddress(host, port, &addr)) return -1;
  int fd = pyx::PxSocketOpen(pyx::PxSocketKind::Stream);
  if (fd < 0) {
    IO_POST("Error creating socket: %d", errno);
    return -1;
  }
  // The result is ignored on purpose of the flow: a failed option is posted, but the connection is
  // still attempted.
  SetSocketOptions(fd, -1, 0);
  QoTUtIOChannel* ch = NewChannel(QO_IO_SOCKET, fd);
  if (!ch) {
    Abandon(fd);
    return -1;
  }
  ch->role = role;
  ch->transport = QO_IO_TCP;
  if (role == QO_IO_ROLE_SERVER) {
    ch->local = Address(htonl(INADDR_ANY), port);
    if (pyx::PxSocketBindTo(fd, ch->local) != 0) {
      // Saved because the close in Abandon may change errno, which decides between the two answers
      // below.
      const int e = errno;
      Abandon(fd);
      FreeChannel(ch);
      // A port already taken has its own status and posts no message, so a caller can try another
      // port quietly.
      if (e == EADDRINUSE) return QO_IO_INUSE;
      IO_POST("Error binding to socket: %d", e);
      return -1;
    }
    if (pyx::PxSocketListenOn(fd, 5) != 0) {
      IO_POST("Error binding to socket: %d", errno);
      Abandon(fd);
      FreeChannel(ch);
      return -1;
    }
    // With a non-blocking listener, QoUtIOAccept can return at once when no connection is pending.
    pyx::PxSocketSetBlocking(fd, false);
  } else {
    ch->peer = addr;
    if (pyx::PxSocketConnectTo(fd, addr) != 0) {
      IO_POST("Error %d connecting to socket", errno);
      Abandon(fd);
      FreeChannel(ch);
      return -1;
    }
  }
  *channel = ch;
  return 0;
}

// A result of 0 does not by itself mean a connection: the caller must also test the channel for
// null.
int32_t QoUtIOAccept(QoTUtIOChannel* server, QoTUtIOChannel** channel) {
  if (channel) *channel = nullptr;
  if (QoUtIOIsValid(server)) {
    IO_POST("Invalid IO structure");
    return -1;
  }
  if (server->ioType == QO_IO_PIPE) {
    IO_POST("Pipe IO type Not Supported for Client-Server Model Client Acceptance");
    return -1;
  }
  if (server->ioType != QO_IO_SOCKET) {
    IO_POST("Invalid IO Type: %d", server->ioType);
    return -1;
  }
  if (!channel) return -1;
  sockaddr_in from{};
  // the accepted channel blocks: its reads and writes wait through PxSocketWait
  int fd = pyx::PxSocketAcceptFrom(server->socket, &from);
  if (fd < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    IO_POST("Error from Socket accept: %d", errno);
    return -1;
  }
  // The new record takes style and transport from the server below, but keeps the default time-out
  // and retries even if the server's were changed.
  QoTUtIOChannel* ch = NewChannel(QO_IO_SOCKET, fd);
  if (!ch) {
    Abandon(fd);
    return -1;
  }
  ch->role = QO_IO_ROLE_CLIENT;
  ch->style = server->style;
  ch->transport = server->transport;
  ch->peer = from;
  *channel = ch;
  return 0;
}

int32_t QoUtIOOpenUdpIn(QoTUtIOChannel** channel, const char* group, int32_t port,
                        const char* iface, int32_t mode, int32_t bufferSize) {
  if (!channel) return -1;
  *channel = nullptr;
  if (mode != QO_IO_BROADCAST && mode != QO_IO_MULTICAST) {
    IO_POST("Invalid broadcast mode: %d", mode);
    return -1;
  }
  in_addr grp{}, ifAddr{};
  ifAddr.s_addr = htonl(INADDR_ANY);
  // The group text is looked at only in multicast mode; a broadcast endpoint ignores it.
  if (mode == QO_IO_MULTICAST && QoUtIOCheckGroup(group, &grp)) return -1;
  if (!IsDefaultIface(iface) && ResolveIface(iface, &ifAddr)) return -1;
  int fd = pyx::PxSocketOpen(pyx::PxSocketKind::Datagram);
  if (fd < 0) {
    IO_POST("Error creating socket: %d", errno);
    return -1;
  }
  if (SetSocketOptions(fd, bufferSize, 0)) {
    IO_POST("Error setting Initial socket Operations");
    Abandon(fd);
    return -1;
  }
  // Broadcast binds the wildcard address: datagrams sent to the broadcast address carry that
  // address, not the interface's, and a socket bound to the interface's own address never
  // sees them. A named interface must still be one of this host's. Multicast binds the group,
  // so that only its datagrams arrive, and joins it on the interface.
  if (mode == QO_IO_BROADCAST && !IsDefaultIface(iface)) {
    const int probe = pyx::PxSocketOpen(pyx::PxSocketKind::Datagram);
    // Port 0 lets the system pick a free port, so the probe tests the address alone and cannot
    // clash with the port to be received on.
    const sockaddr_in at = Address(ifAddr.s_addr, 0);
    const bool here = probe >= 0 && pyx::PxSocketBindTo(probe, at) == 0;
    // Taken before the probe is closed, since the close may replace the reason for the failure.
    const int why = errno;
    if (probe >= 0) pyx::PxSocketCloseNow(probe);
    if (!here) {
      IO_POST("Error binding socket: %d", why);
      Abandon(fd);
      return -1;
    }
  }
  sockaddr_in bindAt = Address(mode == QO_IO_MULTICAST ? grp.s_addr : htonl(INADDR_ANY), port);
  if (pyx::PxSocketBindTo(fd, bindAt) != 0) {
    IO_POST("Error binding socket: %d", errno);
    Abandon(fd);
    return -1;
  }
  if (mode == QO_IO_MULTICAST) {
    // Without a named interface ifAddr is still the wildcard, which leaves the choice of interface
    // to the system.
    if (pyx::PxSocketJoinGroup(fd, grp, ifAddr) != 0) {
      IO_POST("Error adding multicast membership socket option: %d", errno);
      IO_POST("Error setting Multicast socket options");
      Abandon(fd);
      return -1;
    }
  }
  QoTUtIOChannel* ch = NewChannel(QO_IO_SOCKET, fd);
  if (!ch) {
    Abandon(fd);
    return -1;
  }
  ch->role = QO_IO_ROLE_DGRAM;
  ch->transport = QO_IO_UDP;
  ch->local = bindAt;
  *channel = ch;
  return 0;
}

int32_t QoUtIOOpenUdpOut(QoTUtIOChannel** channel, const char* group, int32_t port,
                         const char* iface, int32_t mode, int32_t bufferSize, int32_t ttl) {
  if (!channel) return -1;
  *channel = nullptr;
  if (mode != QO_IO_BROADCAST && mode != QO_IO_MULTICAST) {
    IO_POST("Invalid broadcast mode: %d", mode);
    return -1;
  }
  in_addr grp{}, ifAddr{};
  ifAddr.s_addr = htonl(INADDR_ANY);
  if (mode == QO_IO_MULTICAST && QoUtIOCheckGroup(group, &grp)) return -1;
  const bool named = !IsDefaultIface(iface);
  // In broadcast mode the name must still resolve, but the address is not used after that; only
  // the multicast branch applies it.
  if (named && ResolveIface(iface, &ifAddr)) return -1;
  int fd = pyx::PxSocketOpen(pyx::PxSocketKind::Datagram);
  if (fd < 0) {
    IO_POST("Error creating socket: %d", errno);
    return -1;
  }
  if (SetSocketOptions(fd, bufferSize, 1)) {
    IO_POST("Error setting Initial socket Operations");
    Abandon(fd);
    return -1;
  }
  sockaddr_in peer{};
  if (mode == QO_IO_BROADCAST) {
    // Sockets refuse to send to a broadcast address until this option is set.
    if (pyx::PxSocketSet(fd, pyx::PxSocketOption::Broadcast, 1) != 0) {
      IO_POST("Error setting broadcast socket option: %d", errno);
      IO_POST("Error setting Broadcast socket options");
      Abandon(fd);
      return -1;
    }
    peer = Address(htonl(INADDR_BROADCAST), port);
  } else {
    // Bound to an ephemeral port: a receiver of the same port in this process must not
    // lose datagrams to the sender.
    if (pyx::PxSocketBindTo(fd, Address(htonl(INADDR_ANY), 0)) != 0) {
      IO_POST("Error binding socket: %d", errno);
      Abandon(fd);
      return -1;
    }
    // Keeps the hop count within 1 to 255: 0 becomes 1, which stays on the local network, and 300
    // becomes 255.
    const int hops = ttl <= 0 ? 1 : (ttl > 255 ? 255 : ttl);
    if (pyx::PxSocketSet(fd, pyx::PxSocketOption::MulticastTtl, hops) != 0) {
      IO_POST("Error setting TTL socket option: %d", errno);
      IO_POST("Error setting Multicast socket options");
      Abandon(fd);
      return -1;
    }
    if (named && pyx::PxSocketMulticastInterface(fd, ifAddr) != 0) {
      IO_POST("Error adding multicast membership socket option: %d", errno);
      IO_POST("Error setting Multicast socket options");
      Abandon(fd);
      return -1;
    }
    peer = Address(grp.s_addr, port);
  }
  if (!g_sendTarget.empty()) ::inet_pton(AF_INET, g_sendTarget.c_str(), &peer.sin_addr);
  QoTUtIOChannel* ch = NewChannel(QO_IO_SOCKET, fd);
  if (!ch) {
    Abandon(fd);
    return -1;
  }
  ch->role = QO_IO_ROLE_DGRAM;
  ch->transport = QO_IO_UDP;
  ch->peer = peer;
  *channel = ch;
  return 0;
}

// Puts a record around a socket opened elsewhere. On success QoUtIOClose will close that socket;
// on failure it stays open and remains the caller's.
int32_t QoUtIOWrapSocket(QoTUtIOChannel** channel, int32_t socket, int32_t timeout,
                         int32_t retryCount) {
  if (!channel) return -1;
  *channel = nullptr;
  const int datagram = pyx::PxSocketIsDatagram(socket);
  if (datagram < 0) {
    IO_POST("Error returned getting socket info: %d", errno);
    return -1;
  }
  QoTUtIOChannel* ch = NewChannel(QO_IO_SOCKET, socket);
  if (!ch) return -1;
  // 0 means "not given" and keeps the default of -2, so a caller who wants no waiting passes -1.
  if (timeout != 0) ch->timeout = timeout;
  if (retryCount >= 1) ch->retryCount = retryCount;
  ch->transport = datagram ? QO_IO_UDP : QO_IO_TCP;
  ch->role = datagram ? QO_IO_ROLE_DGRAM : QO_IO_ROLE_CLIENT;
  // Both results are ignored, because a socket need not have a peer, as with an unconnected
  // datagram socket.
  pyx::PxSocketLocalAddress(socket, &ch->local);
  pyx::PxSocketPeerAddress(socket, &ch->peer);
  *channel = ch;
  return 0;
}

int32_t QoUtIOWrapPipe(QoTUtIOChannel** channel, int32_t fd, int32_t timeout, int32_t retryCount) {
  if (!channel) return -1;
  *channel = nullptr;
  // The existing flags are read first so that only O_NONBLOCK is added. The flag belongs to the
  // open file description, so duplicates of this descriptor become non-blocking too.
  int fl = ::fcntl(fd, F_GETFL, 0);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) != 0) {
    IO_POST("Error returned setting pipe to no-wait: %s", std::strerror(errno));
    return -1;
  }
  QoTUtIOChannel* ch = NewChannel(QO_IO_PIPE, fd);
  if (!ch) return -1;
  if (timeout != 0) ch->timeout = timeout;
  if (retryCount >= 1) ch->retryCount = retryCount;
  *channel = ch;
  return 0;
}

int32_t QoUtIORead(QoTUtIOChannel* channel, int32_t timeoutOverride, void* buffer,
                   int32_t* length) {
  if (QoUtIOIsValid(channel)) {
    IO_POST("Invalid IO structure");
    return -1;
  }
  if (!buffer || !length) return -1;
  QoTUtIOChannel ch = *channel;
  // 0 keeps the record's own time-out; any other value replaces it in the copy, for this call
  // only. Pipes take no notice of either, as their read does not wait.
  if (timeoutOverride != 0) ch.timeout = timeoutOverride;
  if (ch.ioType == QO_IO_PIPE) {
    // A read of zero octets would also return 0, which the next test takes for a closed pipe.
    if (*length <= 0) return 0;
    ssize_t n = ::read(ch.socket, buffer, static_cast<size_t>(*length));
    // Zero octets from a pipe mean that every writer has closed its end; an empty pipe with a
    // writer left gives EAGAIN instead.
    if (n == 0) return QO_IO_RESET;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return QO_IO_NODATA;
      IO_POST("Error reading pipe: %s", std::strerror(errno));
      return -1;
    }
    *length = static_cast<int32_t>(n);
    return 0;
  }
  if (ch.ioType != QO_IO_SOCKET) {
    IO_POST("Invalid IO Type: %d", ch.ioType);
    return -1;
  }
  if (!CheckStyleTransport(ch.style, ch.transport, true)) return -1;
  return ch.transport == QO_IO_UDP ? UdpRead(ch, channel, buffer, length)
                                   : TcpRead(ch, buffer, length);
}

int32_t QoUtIOWrite(QoTUtIOChannel* channel, int32_t override, const void* buffer, int32_t length) {
  if (QoUtIOIsValid(channel)) {
    IO_POST("Invalid IO structure");
    return -1;
  }
  if (!buffer && length > 0) return -1;
  QoTUtIOChannel ch = *channel;
  // Unlike in QoUtIORead, the override is a retry count unless it is -2. An override of 3 gives a
  // pipe three attempts, but a TCP channel whose time-out is -2 or -1 still makes one.
  if (override == -2)
    ch.timeout = -2;
  else if (override != 0)
    ch.retryCount = override;
  if (ch.ioType == QO_IO_PIPE) {
    auto* p = static_cast<const char*>(buffer);
    int32_t done = 0;
    // There is no pause between attempts, and both a full pipe and a partial write use one up. A
    // count below 1 still allows one attempt.
    for (int32_t a = 0; a < (ch.retryCount > 0 ? ch.retryCount : 1) && done < length; ++a) {
      ssize_t n = PipeWriteOnce(ch.socket, p + done, static_cast<size_t>(length - done));
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
        IO_POST("Error writing pipe: %s", std::strerror(errno));
        return -1;
      }
      done += static_cast<int32_t>(n);
      if (done < length) IO_POST("Incomplete pipe write");
    }
    return done < length ? QO_IO_NOTWRITABLE : 0;
  }
  if (ch.ioType != QO_IO_SOCKET) {
    IO_POST("Invalid IO Type: %d", ch.ioType);
    return -1;
  }
  if (!CheckStyleTransport(ch.style, ch.transport, true)) return -1;
  if (ch.transport == QO_IO_UDP) {
    // A datagram goes out in a single call, without a wait or retries, so the time-out and the
    // retry count have no effect here.
    const long n = pyx::PxSocketSendTo(ch.socket, buffer,
                                       static_cast<size_t>(length > 0 ? length : 0), ch.peer);
    if (n < 0) {
      IO_POST("Error sending UDP data: %d", errno);
      return -1;
    }
    return 0;
  }
  return TcpWrite(ch, buffer, length);
}

int32_t QoUtIOClose(QoTUtIOChannel* channel) {
  if (QoUtIOIsValid(channel)) {
    IO_POST("Invalid IO structure");
    return -1;
  }
  // Descriptor and type are copied out because the record is gone before the close.
  const int fd = channel->socket;
  const int32_t type = channel->ioType;
  FreeChannel(channel);
  if ((type == QO_IO_PIPE ? ::close(fd) : pyx::PxSocketCloseNow(fd)) != 0) {
    if (type == QO_IO_PIPE)
      IO_POST("Error closing pipe");
    else
      IO_POST("Error closing socket: %d", errno);
    return -1;
  }
  return 0;
}

const char* QoUtIOGetName(const QoTUtIOChannel* channel, int32_t* status) {
  if (status) *status = 0;
  if (QoUtIOIsValid(channel)) {
    IO_POST("Invalid IO structure");
    if (status) *status = -1;
    return nullptr;
  }
  if (channel->ioType == QO_IO_PIPE) {
    std::snprintf(g_name, sizeof g_name, "Pipe:%d", channel->socket);
  } else if (channel->ioType == QO_IO_SOCKET) {
    // Any role other than server or client is shown as U, which covers the datagram endpoints.
    const char role = channel->role == 1 ? 'S' : channel->role == 2 ? 'C' : 'U';
    std::snprintf(g_name, sizeof g_name, "Socket:%c-%d", role, channel->socket);
  } else {
    IO_POST("Invalid IO Type: %d", channel->ioType);
    if (status) *status = -1;
    return nullptr;
  }
  // The text is in the shared buffer, so a caller who needs it for longer must copy it.
  return g_name;
}

int32_t QoUtIOGetPort(const QoTUtIOChannel* channel, int32_t* status) {
  // Failure is set in advance, so every early return reports it; the status becomes 0 only once
  // the port is known.
  if (status) *status = -1;
  if (QoUtIOIsValid(channel)) {
    IO_POST("Invalid IO structure");
    return -1;
  }
  if (channel->ioType == QO_IO_PIPE) {
    IO_POST("Invalid request for port from Pipe IO type");
    return -1;
  }
  if (channel->ioType != QO_IO_SOCKET) {
    IO_POST("Invalid IO Type: %d", channel->ioType);
    return -1;
  }
  sockaddr_in a{};
  // The system is asked instead of the record, because a socket bound to port 0 learns its real
  // port only from the bind.
  if (pyx::PxSocketLocalAddress(channel->socket, &a) != 0) {
    IO_POST("Error returned getting socket info: %d", errno);
    return -1;
  }
  if (status) *status = 0;
  return ntohs(a.sin_port);
}

int32_t QoUtIOGetPeerAddress(const QoTUtIOChannel* channel, sockaddr_in* address) {
  if (QoUtIOIsValid(channel)) {
    IO_POST("Invalid IO structure");
    return -1;
  }
  // For a UDP channel this is the sender of the last datagram read, or the destination set at
  // opening if nothing has been read.
  if (address) *address = channel->peer;
  return 0;
}

void QoUtIOSetSendTargetForTest(const char* address) { g_sendTarget = address ? address : ""; }
