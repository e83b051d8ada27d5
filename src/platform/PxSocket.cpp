/*
 * Wraps Linux socket calls as free functions over plain descriptors; nothing is remembered between
 * calls, so a returned descriptor belongs to the caller, who must close it. A server listens,
 * polls the listener, accepts a peer, then receives and sends without blocking, waiting for room
 * when a send finds none. The functions with a sysErr argument copy errno out before a clean-up
 * call can overwrite it, while the one-step wrappers further down leave errno for the caller to
 * read straight away.
 */
#include "platform/PxSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pyx {

namespace {

// The flags are read first so that the other status flags survive the change. On false, errno is
// that of the failing fcntl, and callers save it before they close the socket.
bool NonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

// Builds the listener step by step and closes the half-made socket at each failure after its
// creation, so -1 leaves nothing open. `stage` is written only on failure.
int PxSocketListen(const char* address, int port, int backlog, std::string& stage, int& sysErr) {
  sysErr = 0;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  // The cast keeps the low 16 bits, so 65537 would become port 1. Port 0 lets the system choose
  // one, which PxSocketPort can then read back.
  sa.sin_port = htons(static_cast<uint16_t>(port));
  // inet_pton takes dotted-decimal text only, not host names, and sets no errno for malformed
  // text, hence the EINVAL given by hand.
  if (!address || ::inet_pton(AF_INET, address, &sa.sin_addr) != 1) {
    stage = "address";
    sysErr = EINVAL;
    return -1;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    stage = "socket";
    sysErr = errno;
    return -1;
  }
  // Must be set before bind to have effect: it lets a restarted program take the port again while
  // old connections still sit in TIME_WAIT.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (!NonBlocking(fd)) {
    stage = "socket";
    sysErr = errno;
    ::close(fd);
    return -1;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    stage = "bind";
    // Saved before the close, which may change errno.
    sysErr = errno;
    ::close(fd);
    return -1;
  }
  // A zero or negative backlog is raised to 1.
  if (::listen(fd, backlog > 0 ? backlog : 1) != 0) {
    stage = "listen";
    sysErr = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

int PxSocketReadable(int fd, int& sysErr) {
  sysErr = 0;
  pollfd p{fd, POLLIN, 0};
  int r = ::poll(&p, 1, 0);
  if (r < 0) {
    sysErr = errno;
    return -1;
  }
  // An error or a hang-up counts as readable, so that the caller goes on to the receive or accept
  // that reports it.
  return r > 0 && (p.revents & (POLLIN | POLLERR | POLLHUP)) ? 1 : 0;
}

int PxSocketAccept(int listener, int& sysErr) {
  sysErr = 0;
  // SOCK_CLOEXEC sets the flag in the same step as the accept, leaving no moment in which another
  // thread's fork and exec could inherit the socket.
  int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    sysErr = errno == EWOULDBLOCK ? EAGAIN : errno;
    return -1;
  }
  // On Linux an accepted socket does not inherit O_NONBLOCK from its listener, so it is set here.
  // The separate answer -2 tells a lost peer from an accept that failed.
  if (!NonBlocking(fd)) {
    sysErr = errno;
    ::close(fd);
    return -2;
  }
  // The same `one` switches on both TCP_NODELAY and keepalive. With the constants of the header,
  // an idle connection to a vanished host ends after about 60 + 6 * 10 = 120 s.
  int one = 1;
  // replies are small and answer one command each: send them at once
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // a peer whose host went away (a half-open line) is found by the kernel's probes and its
  // slot freed: probes after a minute of silence, every 10 s, 6 unanswered end it
  int idle = kPxKeepAliveIdle, interval = kPxKeepAliveInterval, count = kPxKeepAliveCount;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  return fd;
}

long PxSocketRecv(int fd, char* buf, size_t len, int& sysErr) {
  sysErr = 0;
  for (;;) {
    ssize_t n = ::recv(fd, buf, len, 0);
    // Zero means the peer has closed, but a `len` of 0 gives the same answer on a stream, so
    // callers must offer room for at least one byte.
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    // Both names for "nothing yet" come out as EAGAIN, so callers compare with one value.
    sysErr = errno == EWOULDBLOCK ? EAGAIN : errno;
    return -1;
  }
}

long PxSocketSend(int fd, const char* buf, size_t len, int& sysErr) {
  sysErr = 0;
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would end
    // the process. The count may be below `len`; the caller must send the rest itself, for
    // instance after PxSocketWaitWritable.
    ssize_t n = ::send(fd, buf, len, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    sysErr = errno == EWOULDBLOCK ? EAGAIN : errno;
    return -1;
  }
}

namespace {

// Fetches both ends of the connection as seen from fd. The family check matters because a socket
// of another family also answers these calls, with an address that does not fit sockaddr_in.
bool Names(int fd, sockaddr_in& peer, sockaddr_in& self) {
  socklen_t pl = sizeof peer, sl = sizeof self;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) == 0 &&
         ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &sl) == 0 &&
         peer.sin_family == AF_INET && self.sin_family == AF_INET;
}

// An address as the kernel's socket tables print it: the raw 32-bit words in hex, then the
// port; in the IPv6 table an IPv4 address appears mapped (::ffff:a.b.c.d).
std::string TableKey(const sockaddr_in& a, bool v6) {
  // The longer IPv6 form needs 32 + 1 + 4 characters and the terminator, so 64 bytes are enough.
  char t[64];
  uint32_t raw;
  std::memcpy(&raw, &a.sin_addr, 4);
  if (v6) {
    const uint8_t mapped[4] = {0, 0, 0xff, 0xff};
    uint32_t m;
    std::memcpy(&m, mapped, 4);
    std::snprintf(t, sizeof t, "0000000000000000%08X%08X:%04X", m, raw, ntohs(a.sin_port));
  } else {
    std::snprintf(t, sizeof t, "%08X:%04X", raw, ntohs(a.sin_port));
  }
  return t;
}

// 1 and the uid of the row whose local end is `local` and remote end `remote`, 0 none, -1
// the table cannot be read.
int FindOwner(const char* file, const std::string& local, const std::string& remote,
              unsigned* uid) {
  std::ifstream in(file);
  if (!in) return -1;
  std::string line;
  std::getline(in, line);  // column titles
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string slot, loc, rem, st, queues, timer, retr;
    unsigned id = 0;
    // Reads the columns by position, since the uid is the eighth field. Rows too short or
    // malformed are skipped, and *uid is written only on a match.
    if (!(row >> slot >> loc >> rem >> st >> queues >> timer >> retr >> id)) continue;
    if (loc == local && rem == remote) {
      *uid = id;
      return 1;
    }
  }
  return 0;
}

}  // namespace

// The row searched for is that of the peer's own socket, so the ends are swapped: its local end is
// our peer and its remote end is us. With a client on port 50000 and our port 8080, the row has
// local port C350 and remote port 1F90.
int PxSocketPeerOwner(int fd, unsigned* uid) {
  sockaddr_in peer{}, self{};
  if (!Names(fd, peer, self)) return -1;
  int a = FindOwner("/proc/net/tcp", TableKey(peer, false), TableKey(self, false), uid);
  if (a == 1) return 1;
  // An IPv6 socket can carry an IPv4 connection under a mapped address, and is then listed in this
  // table only.
  int b = FindOwner("/proc/net/tcp6", TableKey(peer, true), TableKey(self, true), uid);
  if (b == 1) return 1;
  // One readable table without a match is enough to answer 0; -1 needs both to be unreadable.
  return a < 0 && b < 0 ? -1 : 0;
}

bool PxSocketPeerIsLoopback(int fd) {
  sockaddr_in peer{}, self{};
  // Addresses that cannot be read count as not loopback.
  if (!Names(fd, peer, self)) return false;
  return (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
}

// Here an interrupted poll answers -1, unlike PxSocketWait, which resumes. A negative timeout
// waits without limit.
int PxSocketWaitWritable(int fd, int timeoutMs) {
  pollfd p{fd, POLLOUT, 0};
  int r = ::poll(&p, 1, timeoutMs);
  if (r < 0) return -1;
  if (r == 0) return 0;
  // Error flags win over POLLOUT, so a broken connection is not reported as writable.
  return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) ? -1 : 1;
}

void PxSocketClose(int fd) {
  // A negative descriptor is ignored, so the result of a failed open may be passed in.
  if (fd < 0) return;
  // no linger: the system delivers what was sent before the close
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

// The descriptor stays open for reading and must still be closed by the caller.
void PxSocketShutdownWrite(int fd) {
  if (fd >= 0) ::shutdown(fd, SHUT_WR);
}

// Useful after a bind to port 0, since it gives the port the system picked. An IPv4 socket not yet
// bound answers 0.
int PxSocketPort(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return -1;
  return ntohs(sa.sin_port);
}

int PxSocketConnect(const char* address, int port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  // Only a dotted-decimal address works here, and it must not be null; PxSocketConnectHost takes
  // names.
  if (::inet_pton(AF_INET, address, &sa.sin_addr) != 1) return -1;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

int PxSocketWait(int fd, bool forWrite, int timeoutMs) {
  const short events = forWrite ? POLLOUT : POLLIN;
  pollfd p{fd, events, 0};
  int n;
  // A negative timeout becomes 0, because poll would take it as a wait without end.
  do n = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
  while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  if (n == 0) return 0;
  // An error or hang-up counts as ready too; PxSocketConnectHost relies on this to learn of a
  // refused connection before the timeout.
  return (p.revents & (events | POLLHUP | POLLERR)) ? 1 : 0;
}

// Resolves, opens, starts the connect and waits for its outcome. timeoutMs covers the connect, not
// the name lookup before it.
int PxSocketConnectHost(const char* host, int port, int timeoutMs, std::string& stage,
                        int& sysErr) {
  sysErr = 0;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Keeps the low 16 bits: 65616 becomes "80".
  const std::string service = std::to_string(port & 0xFFFF);
  // getaddrinfo answers with codes of its own rather than errno values, so a failed lookup is
  // reported as EINVAL.
  if (!host || ::getaddrinfo(host, service.c_str(), &hints, &found) != 0 || !found) {
    stage = "address";
    sysErr = EINVAL;
    return -1;
  }
  // The family comes from the resolver's first entry, so the socket matches the address it will
  // connect to.
  const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    sysErr = errno;
    ::freeaddrinfo(found);
    stage = "socket";
    return -1;
  }
  // Non-blocking for the connect, so that an address that never answers cannot hold us.
  NonBlocking(fd);
  int r = ::connect(fd, found->ai_addr, found->ai_addrlen);
  // Saved before freeaddrinfo, which may change errno.
  sysErr = r != 0 ? errno : 0;
  ::freeaddrinfo(found);
  // EINPROGRESS is the normal start of a non-blocking connect. Any other failure is final, and a
  // connect that succeeds at once skips the wait.
  if (r != 0 && sysErr == EINPROGRESS) {
    const int w = PxSocketWait(fd, true, timeoutMs);
    // Readiness only says that the attempt has ended; SO_ERROR says how, with 0 for connected or,
    // for example, ECONNREFUSED.
    int soErr = 0;
    socklen_t len = sizeof soErr;
    if (w == 0)
      sysErr = ETIMEDOUT;
    else if (w < 0)
      sysErr = errno;
    else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0)
      sysErr = errno;
    else
      sysErr = soErr;
    r = sysErr == 0 ? 0 : -1;
  }
  if (r != 0) {
    ::close(fd);
    stage = "connect";
    return -1;
  }
  return fd;
}

int PxSocketOpen(PxSocketKind kind) {
  return ::socket(AF_INET,
                  (kind == PxSocketKind::Datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
}

int PxSocketBindTo(int fd, const sockaddr_in& at) {
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at);
}

// The backlog goes to the system as given, without the minimum of 1 that PxSocketListen applies.
int PxSocketListenOn(int fd, int backlog) { return ::listen(fd, backlog); }

int PxSocketConnectTo(int fd, const sockaddr_in& to) {
  return ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

int PxSocketAcceptFrom(int listener, sockaddr_in* from) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
  // *from is written only when a peer was accepted.
  if (fd >= 0 && from) *from = a;
  return fd;
}

int PxSocketSetBlocking(int fd, bool blocking) {
  const int fl = ::fcntl(fd, F_GETFL, 0);
  if (fl < 0) return -1;
  // Changes O_NONBLOCK alone and keeps the other flags.
  return ::fcntl(fd, F_SETFL, blocking ? (fl & ~O_NONBLOCK) : (fl | O_NONBLOCK));
}

int PxSocketSet(int fd, PxSocketOption option, int value) {
  switch (option) {
    case PxSocketOption::NoLinger: {
      // With l_onoff at 0, close returns at once and the system goes on delivering in the
      // background.
      linger lg{0, 0};
      return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    }
    case PxSocketOption::ReuseAddress:
      return ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value);
    case PxSocketOption::SendBuffer:
      return ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &value, sizeof value);
    case PxSocketOption::ReceiveBuffer:
      return ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &value, sizeof value);
    case PxSocketOption::Broadcast:
      return ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, sizeof value);
    case PxSocketOption::MulticastTtl: {
      // The option is passed as a single byte, so the value is clamped first: 300 becomes 255 and
      // -5 becomes 0, where a bare cast would turn 300 into 44.
      const unsigned char t = static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
      return ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &t, sizeof t);
    }
  }
  // Reached by a value outside the enum. errno is set by hand so that the failure looks like that
  // of a system call.
  errno = EINVAL;
  return -1;
}

int PxSocketJoinGroup(int fd, in_addr group, in_addr iface) {
  ip_mreq mr{};
  mr.imr_multiaddr = group;
  mr.imr_interface = iface;
  return ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mr, sizeof mr);
}

int PxSocketMulticastInterface(int fd, in_addr iface) {
  return ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface);
}

long PxSocketSendTo(int fd, const void* buf, size_t len, const sockaddr_in& to) {
  return static_cast<long>(
      ::sendto(fd, buf, len, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to));
}

long PxSocketRecvFrom(int fd, void* buf, size_t len, sockaddr_in* from) {
  sockaddr_in a{};
  socklen_t alen = sizeof a;
  // MSG_DONTWAIT applies to this call alone, whatever mode the socket is in. A datagram longer
  // than `len` is cut and its remainder lost.
  const ssize_t n = ::recvfrom(fd, buf, len, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &alen);
  if (n >= 0 && from) *from = a;
  return static_cast<long>(n);
}

// Unlike PxSocketRecv, an interrupted call is not repeated: the caller sees -1 with EINTR.
long PxSocketRecvNow(int fd, void* buf, size_t len) {
  return static_cast<long>(::recv(fd, buf, len, MSG_DONTWAIT));
}

long PxSocketSendNow(int fd, const void* buf, size_t len) {
  return static_cast<long>(::send(fd, buf, len, MSG_NOSIGNAL | MSG_DONTWAIT));
}

int PxSocketIsDatagram(int fd) {
  int type = 0;
  socklen_t len = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return -1;
  return type == SOCK_DGRAM ? 1 : 0;
}

int PxSocketLocalAddress(int fd, sockaddr_in* address) {
  socklen_t len = sizeof *address;
  return ::getsockname(fd, reinterpret_cast<sockaddr*>(address), &len);
}

int PxSocketPeerAddress(int fd, sockaddr_in* address) {
  socklen_t len = sizeof *address;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(address), &len);
}

// Skips the shutdown that PxSocketClose does, so a duplicate of the descriptor elsewhere keeps the
// connection open.
int PxSocketCloseNow(int fd) { return ::close(fd); }

int PxResolveIPv4(const char* host, in_addr* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  // *address is left untouched on failure.
  if (!host || ::getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return -1;
  *address = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  ::freeaddrinfo(res);
  return 0;
}

int PxInterfaceIPv4(const char* name, in_addr* address) {
  ifaddrs* list = nullptr;
  if (!name || ::getifaddrs(&list) != 0) return -1;
  int rc = -1;
  // An interface is listed once per address, and an entry may have no address at all, hence the
  // null test. The first IPv4 entry of that name wins, and it is copied out before the list is
  // freed.
  for (ifaddrs* i = list; i; i = i->ifa_next)
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && i->ifa_name &&
        std::strcmp(i->ifa_name, name) == 0) {
      *address = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
      rc = 0;
      break;
    }
  ::freeifaddrs(list);
  return rc;
}

}  // namespace pyx
