// Sockets: non-blocking TCP for the remote command interface (a listener bound to one
// address, accepted peers, sends that never raise SIGPIPE), a client connect with a bounded
// wait, and the one-step IPv4 calls the channel libraries build their TCP and UDP
// (broadcast, multicast) endpoints from.
#pragma once
#include <netinet/in.h>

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
// Accepts one peer and makes it non-blocking, with TCP keepalive armed (the first probe after
// kPxKeepAliveIdle s of silence, then every kPxKeepAliveInterval s; kPxKeepAliveCount
// unanswered close it). -1 with sysErr EAGAIN when none is waiting, -2 when the new socket
// could not be made non-blocking (it is closed).
constexpr int kPxKeepAliveIdle = 60, kPxKeepAliveInterval = 10, kPxKeepAliveCount = 6;
int PxSocketAccept(int listener, int& sysErr);
// One receive: bytes read, 0 when the peer closed, -1 with sysErr (EAGAIN: nothing yet).
long PxSocketRecv(int fd, char* buf, size_t len, int& sysErr);
// One send: bytes sent, -1 with sysErr (EAGAIN: the peer's window is full).
long PxSocketSend(int fd, const char* buf, size_t len, int& sysErr);
// Waits up to timeoutMs for fd to take more data: 1 writable, 0 not, -1 error.
int PxSocketWaitWritable(int fd, int timeoutMs);
// Closes a socket after the data already sent has been handed to the system to deliver.
void PxSocketClose(int fd);
// Ends the sending half: the peer reads to the end of what was sent, and can still send.
void PxSocketShutdownWrite(int fd);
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

// Connects to host:port (a name or an address of either family; the first address the
// resolver answers), waiting at most timeoutMs for the connection. Answers the socket,
// non-blocking, or -1 with `stage` naming the step that failed ("address": no host or the
// name does not resolve, "socket", "connect": refused, failed or timed out) and `sysErr`
// its errno (ETIMEDOUT for the wait).
int PxSocketConnectHost(const char* host, int port, int timeoutMs, std::string& stage, int& sysErr);
// Waits up to timeoutMs (0: does not wait) for fd to be readable, or writable when
// forWrite; an interrupted wait goes on. 1 ready (or in error, or hung up), 0 not, -1 with
// errno.
int PxSocketWait(int fd, bool forWrite, int timeoutMs);

// One-step IPv4 calls. Each answers -1 (or a negative count) with errno as the failing
// system call left it, so that the caller can say which step failed and why.
enum class PxSocketKind { Stream, Datagram };
// A new IPv4 socket, closed on exec.
int PxSocketOpen(PxSocketKind kind);
int PxSocketBindTo(int fd, const sockaddr_in& at);
int PxSocketListenOn(int fd, int backlog);
// Connects a stream socket, waiting as long as the system does.
int PxSocketConnectTo(int fd, const sockaddr_in& to);
// Accepts one peer of a non-blocking listener; the new socket blocks and is closed on exec.
// -1 with errno EAGAIN when none is waiting. `from` may be null.
int PxSocketAcceptFrom(int listener, sockaddr_in* from);
int PxSocketSetBlocking(int fd, bool blocking);
enum class PxSocketOption {
  NoLinger,       // a close hands unsent data to the system to deliver (value unused)
  ReuseAddress,   // value 1 on, 0 off
  SendBuffer,     // bytes
  ReceiveBuffer,  // bytes
  Broadcast,      // value 1 on, 0 off
  MulticastTtl,   // hops, 0-255
};
int PxSocketSet(int fd, PxSocketOption option, int value);
// Joins a multicast group on the interface of the given address (INADDR_ANY: the system's
// choice).
int PxSocketJoinGroup(int fd, in_addr group, in_addr iface);
// Multicast datagrams go out through the interface of the given address.
int PxSocketMulticastInterface(int fd, in_addr iface);
// A datagram to `to`; never raises SIGPIPE. Bytes sent or -1.
long PxSocketSendTo(int fd, const void* buf, size_t len, const sockaddr_in& to);
// One datagram without waiting, with its sender in *from (may be null). Bytes or -1
// (EAGAIN: none there).
long PxSocketRecvFrom(int fd, void* buf, size_t len, sockaddr_in* from);
// One receive or send that never waits (sends never raise SIGPIPE): bytes, 0 for a receive
// when the peer closed, -1 with errno (EAGAIN: nothing yet / no room).
long PxSocketRecvNow(int fd, void* buf, size_t len);
long PxSocketSendNow(int fd, const void* buf, size_t len);
// 1 a datagram socket, 0 a stream socket, -1 not a socket (errno).
int PxSocketIsDatagram(int fd);
// The local and the peer's address (zeroed when there is none): 0 or -1.
int PxSocketLocalAddress(int fd, sockaddr_in* address);
int PxSocketPeerAddress(int fd, sockaddr_in* address);
// Closes at once: close's own answer.
int PxSocketCloseNow(int fd);
// The first IPv4 address of a host name: 0, or -1 when it does not resolve.
int PxResolveIPv4(const char* host, in_addr* address);
// The IPv4 address of the interface of that name (eth0, lo ...): 0, or -1 when this host
// has none.
int PxInterfaceIPv4(const char* name, in_addr* address);

}  // namespace pyx
