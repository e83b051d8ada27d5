#include "platform/PxSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pyx {

namespace {

bool NonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

int PxSocketListen(const char* address, int port, int backlog, std::string& stage, int& sysErr) {
  sysErr = 0;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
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
    sysErr = errno;
    ::close(fd);
    return -1;
  }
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
  return r > 0 && (p.revents & (POLLIN | POLLERR | POLLHUP)) ? 1 : 0;
}

int PxSocketAccept(int listener, int& sysErr) {
  sysErr = 0;
  int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    sysErr = errno == EWOULDBLOCK ? EAGAIN : errno;
    return -1;
  }
  if (!NonBlocking(fd)) {
    sysErr = errno;
    ::close(fd);
    return -2;
  }
  int one = 1;
  // replies are small and answer one command each: send them at once
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

long PxSocketRecv(int fd, char* buf, size_t len, int& sysErr) {
  sysErr = 0;
  for (;;) {
    ssize_t n = ::recv(fd, buf, len, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    sysErr = errno == EWOULDBLOCK ? EAGAIN : errno;
    return -1;
  }
}

long PxSocketSend(int fd, const char* buf, size_t len, int& sysErr) {
  sysErr = 0;
  for (;;) {
    ssize_t n = ::send(fd, buf, len, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    sysErr = errno == EWOULDBLOCK ? EAGAIN : errno;
    return -1;
  }
}

int PxSocketWaitWritable(int fd, int timeoutMs) {
  pollfd p{fd, POLLOUT, 0};
  int r = ::poll(&p, 1, timeoutMs);
  if (r < 0) return -1;
  if (r == 0) return 0;
  return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) ? -1 : 1;
}

void PxSocketClose(int fd) {
  if (fd < 0) return;
  // no linger: the system delivers what was sent before the close
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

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

}  // namespace pyx
