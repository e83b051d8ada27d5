// Non-blocking TCP sockets for the remote command interface: a listener bound to one
// address, accepted peers, and sends that never raise SIGPIPE.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pyx {

// Opens a non-blocking listener on address:port with the given backlog. Answers the socket,
// or -1 with `stage` naming the call that failed ("address", "socket", "bind", "listen")
// and `sysErr` its errno.
int PxSocketListen(const char* address, int port, int backlog, std::string& stage, int& sysErr);
// 1 readable, 0 not, -1 error (errno in sysErr); never waits.
int PxSocketReadable(int fd, int& sysErr);
// Accepts one peer and makes it non-blocking. -1 with sysErr EAGAIN when none is waiting,
// -2 when the new socket could not be made non-blocking (it is closed).
int PxSocketAccept(int listener, int& sysErr);
// One receive: bytes read, 0 when the peer closed, -1 with sysErr (EAGAIN: nothing yet).
long PxSocketRecv(int fd, char* buf, size_t len, int& sysErr);
// One send: bytes sent, -1 with sysErr (EAGAIN: the peer's window is full).
long PxSocketSend(int fd, const char* buf, size_t len, int& sysErr);
// Waits up to timeoutMs for fd to take more data: 1 writable, 0 not, -1 error.
int PxSocketWaitWritable(int fd, int timeoutMs);
// Closes a socket after the data already sent has been handed to the system to deliver.
void PxSocketClose(int fd);
// The port a socket is bound to, or -1.
int PxSocketPort(int fd);
// The owner of the other end of an accepted connection when that end is a socket of this
// machine: 1 with its user id, 0 when no local socket is the peer (another host), -1 when
// the socket tables cannot be read. Looked up in /proc/net/tcp and /proc/net/tcp6.
int PxSocketPeerOwner(int fd, unsigned* uid);
// True when the peer's address is a loopback address.
bool PxSocketPeerIsLoopback(int fd);
// Connects to address:port, blocking; answers the socket or -1 (clients and tests).
int PxSocketConnect(const char* address, int port);

}  // namespace pyx
