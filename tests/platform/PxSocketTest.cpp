/*
 * Drives the socket calls over loopback with real descriptors, checking both their results and the
 * errno or stage they leave on failure. Datagram tests share a helper that binds to port 0 and
 * reads back the port the system chose, so no fixed port is needed. Stream tests go from listen
 * through connect and accept to data, close and a failing send. Waits come before the reads that
 * expect data, because the receives return at once with EAGAIN when nothing has arrived. The last
 * test turns host and interface names into IPv4 addresses.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/PxSocket.h"

using namespace pyx;

namespace {

// Takes the port in host order and stores it in network order. Port 0 makes a later bind pick a
// free port, which must then be read back from the socket.
sockaddr_in LoopbackAt(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// A datagram socket bound to a free loopback port, and that port.
int BoundDatagram(int& port) {
  const int fd = PxSocketOpen(PxSocketKind::Datagram);
  if (fd < 0 || PxSocketBindTo(fd, LoopbackAt(0)) != 0) return -1;
  sockaddr_in at{};
  if (PxSocketLocalAddress(fd, &at) != 0) return -1;
  port = ntohs(at.sin_port);
  return fd;
}

}  // namespace

TEST(Datagrams, LoopbackRoundTripNamesTheSender) {
  int inPort = 0, outPort = 0;
  const int in = BoundDatagram(inPort), out = BoundDatagram(outPort);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  // Both sockets stay bound, so the ports must differ; otherwise the sender check below would
  // prove nothing.
  ASSERT_NE(inPort, outPort);

  char buf[64];
  sockaddr_in from{};
  // nothing sent yet: the receive does not wait, and says so
  EXPECT_EQ(PxSocketWait(in, false, 0), 0);
  EXPECT_EQ(PxSocketRecvFrom(in, buf, sizeof buf, &from), -1);
  EXPECT_EQ(errno, EAGAIN);

  // The array has 11 bytes: five characters, the zero, "tail" and the closing zero. Taking sizeof
  // rather than a string length sends what follows the inner zero too.
  const char text[] = "PDU 1\0tail";
  ASSERT_EQ(PxSocketSendTo(out, text, sizeof text, LoopbackAt(inPort)), long(sizeof text));
  ASSERT_EQ(PxSocketWait(in, false, 2000), 1);
  const long n = PxSocketRecvFrom(in, buf, sizeof buf, &from);
  ASSERT_EQ(n, long(sizeof text));
  EXPECT_EQ(std::memcmp(buf, text, sizeof text), 0);  // the zero byte inside is kept
  EXPECT_EQ(ntohs(from.sin_port), outPort);
  EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);

  // a datagram longer than the buffer gives the buffer's worth
  const std::string big(40, 'x');
  // Of the 40 bytes sent only 10 fit below. UDP discards the rest of a datagram that was cut
  // short, so it does not turn up in a later receive.
  ASSERT_EQ(PxSocketSendTo(out, big.data(), big.size(), LoopbackAt(inPort)), long(big.size()));
  ASSERT_EQ(PxSocketWait(in, false, 2000), 1);
  EXPECT_EQ(PxSocketRecvFrom(in, buf, 10, nullptr), 10);

  EXPECT_EQ(PxSocketIsDatagram(in), 1);
  EXPECT_EQ(PxSocketCloseNow(in), 0);
  EXPECT_EQ(PxSocketCloseNow(out), 0);
}

TEST(Datagrams, OptionsAndBindFailuresAnswerTheSystemsReason) {
  int port = 0;
  const int a = BoundDatagram(port);
  ASSERT_GE(a, 0);
  // a second socket without address reuse cannot take the port
  const int b = PxSocketOpen(PxSocketKind::Datagram);
  ASSERT_GE(b, 0);
  // Socket a is still open and holds the port, which is what makes this bind fail.
  EXPECT_EQ(PxSocketBindTo(b, LoopbackAt(port)), -1);
  EXPECT_EQ(errno, EADDRINUSE);
  struct Case {
    PxSocketOption option;
    int value;
  };
  for (const Case& c :
       {Case{PxSocketOption::NoLinger, 0}, Case{PxSocketOption::ReuseAddress, 1},
        Case{PxSocketOption::SendBuffer, 65000}, Case{PxSocketOption::ReceiveBuffer, 65000},
        Case{PxSocketOption::Broadcast, 1}, Case{PxSocketOption::MulticastTtl, 4}})
    EXPECT_EQ(PxSocketSet(b, c.option, c.value), 0) << int(c.option);
  EXPECT_EQ(PxSocketMulticastInterface(b, in_addr{htonl(INADDR_LOOPBACK)}), 0);
  // options on a closed descriptor fail with the system's reason
  PxSocketCloseNow(b);
  // The number in b is now stale. No descriptor is opened between the close and these calls, so it
  // cannot have been given to another socket and EBADF is certain.
  EXPECT_EQ(PxSocketSet(b, PxSocketOption::ReuseAddress, 1), -1);
  EXPECT_EQ(errno, EBADF);
  // Three answers are possible: 1 for a datagram socket, 0 for a stream, as the accepted socket
  // shows in the next test, and -1 when the descriptor cannot be asked.
  EXPECT_EQ(PxSocketIsDatagram(b), -1);
  EXPECT_EQ(PxSocketCloseNow(b), -1);
  PxSocketCloseNow(a);
}

TEST(Streams, ConnectAcceptAndExchangeWithoutWaiting) {
  const int listener = PxSocketOpen(PxSocketKind::Stream);
  ASSERT_GE(listener, 0);
  ASSERT_EQ(PxSocketBindTo(listener, LoopbackAt(0)), 0);
  ASSERT_EQ(PxSocketListenOn(listener, 5), 0);
  // Without this the accept below, made before any client exists, would wait forever.
  ASSERT_EQ(PxSocketSetBlocking(listener, false), 0);
  const int port = PxSocketPort(listener);
  EXPECT_EQ(PxSocketAcceptFrom(listener, nullptr), -1);  // nobody is calling yet
  EXPECT_EQ(errno, EAGAIN);

  const int client = PxSocketOpen(PxSocketKind::Stream);
  ASSERT_GE(client, 0);
  // The kernel completes the handshake from the listen backlog, so a blocking connect returns
  // before anyone accepts and one thread can play both sides.
  ASSERT_EQ(PxSocketConnectTo(client, LoopbackAt(port)), 0);
  ASSERT_EQ(PxSocketWait(listener, false, 2000), 1);
  sockaddr_in from{};
  const int peer = PxSocketAcceptFrom(listener, &from);
  ASSERT_GE(peer, 0);
  sockaddr_in clientAt{}, peerSeen{};
  ASSERT_EQ(PxSocketLocalAddress(client, &clientAt), 0);
  ASSERT_EQ(PxSocketPeerAddress(peer, &peerSeen), 0);
  // Both ports are in network order, so they compare without conversion.
  EXPECT_EQ(from.sin_port, clientAt.sin_port);
  EXPECT_EQ(peerSeen.sin_port, clientAt.sin_port);
  EXPECT_EQ(PxSocketIsDatagram(peer), 0);

  char buf[16];
  EXPECT_EQ(PxSocketRecvNow(peer, buf, sizeof buf),
            -1);  // the accepted socket blocks, the call does not
  EXPECT_EQ(errno, EAGAIN);
  ASSERT_EQ(PxSocketSendNow(client, "hello", 5), 5);
  ASSERT_EQ(PxSocketWait(peer, false, 2000), 1);
  EXPECT_EQ(PxSocketRecvNow(peer, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  PxSocketCloseNow(client);
  ASSERT_EQ(PxSocketWait(peer, false, 2000), 1);
  // Zero means an orderly end of the stream, unlike the -1 with EAGAIN of an open connection that
  // has nothing to read.
  EXPECT_EQ(PxSocketRecvNow(peer, buf, sizeof buf), 0);  // the peer closed
  // a send to a closed peer fails, and never raises SIGPIPE
  long sent = 0;
  // The first send can still succeed, since the close has so far only ended the other direction.
  // The reset it provokes makes a later one fail, and the loop allows 50 tries a millisecond apart
  // for that to arrive.
  for (int i = 0; i < 50 && sent >= 0; ++i) {
    sent = PxSocketSendNow(peer, "x", 1);
    usleep(1000);
  }
  EXPECT_EQ(sent, -1);
  PxSocketCloseNow(peer);
  PxSocketCloseNow(listener);
}

TEST(Streams, ConnectHostNamesTheStepThatFailed) {
  std::string stage;
  int why = 0;
  // a port nobody listens on: take one and give it back
  const int probe = PxSocketOpen(PxSocketKind::Stream);
  ASSERT_EQ(PxSocketBindTo(probe, LoopbackAt(0)), 0);
  // The port has to be read before the close, while the socket still has an address.
  const int closedPort = PxSocketPort(probe);
  PxSocketCloseNow(probe);

  EXPECT_EQ(PxSocketConnectHost(nullptr, 80, 1000, stage, why), -1);
  EXPECT_EQ(stage, "address");
  EXPECT_EQ(PxSocketConnectHost("127.0.0.1", closedPort, 1000, stage, why), -1);
  EXPECT_EQ(stage, "connect");
  EXPECT_EQ(why, ECONNREFUSED);

  std::string listenStage;
  int listenErr = 0;
  const int listener = PxSocketListen("127.0.0.1", 0, 1, listenStage, listenErr);
  ASSERT_GE(listener, 0);
  stage.clear();
  const int fd = PxSocketConnectHost("127.0.0.1", PxSocketPort(listener), 1000, stage, why);
  ASSERT_GE(fd, 0) << stage << " " << why;
  // The variable still held ECONNREFUSED from the failed attempt, so this also shows that success
  // resets it.
  EXPECT_EQ(why, 0);
  EXPECT_EQ(PxSocketWait(fd, true, 1000), 1);
  int acceptErr = 0, accepted = -1;
  // Up to 200 tries with 5 ms between them give the connection about a second to reach the
  // listener.
  for (int i = 0; i < 200 && accepted < 0; ++i) {
    accepted = PxSocketAccept(listener, acceptErr);
    if (accepted < 0) usleep(5000);
  }
  EXPECT_GE(accepted, 0);
  // the accepted peer has keepalive armed with the program's timings
  const struct {
    int level, name, want;
  } kOptions[] = {{SOL_SOCKET, SO_KEEPALIVE, 1},
                  {IPPROTO_TCP, TCP_KEEPIDLE, kPxKeepAliveIdle},
                  {IPPROTO_TCP, TCP_KEEPINTVL, kPxKeepAliveInterval},
                  {IPPROTO_TCP, TCP_KEEPCNT, kPxKeepAliveCount}};
  for (const auto& o : kOptions) {
    int v = -1;
    socklen_t len = sizeof v;
    ASSERT_EQ(::getsockopt(accepted, o.level, o.name, &v, &len), 0) << o.name;
    EXPECT_EQ(v, o.want) << o.name;
  }
  PxSocketClose(accepted);
  PxSocketClose(fd);
  PxSocketClose(listener);
}

TEST(Addresses, NamesAndInterfacesResolveToIPv4) {
  in_addr a{};
  ASSERT_EQ(PxResolveIPv4("127.0.0.1", &a), 0);
  EXPECT_EQ(ntohl(a.s_addr), INADDR_LOOPBACK);
  EXPECT_EQ(PxResolveIPv4(nullptr, &a), -1);
  in_addr lo{};
  ASSERT_EQ(PxInterfaceIPv4("lo", &lo), 0);
  EXPECT_EQ(ntohl(lo.s_addr) >> 24, 127u);
  EXPECT_EQ(PxInterfaceIPv4("no-such-interface0", &lo), -1);
  EXPECT_EQ(PxInterfaceIPv4(nullptr, &lo), -1);
}
