// The channel library on loopback: datagrams, streams, pipes, and every status and message a
// host can produce. Broadcast and multicast proper run in a private network namespace.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "DisPorts.h"
#include "DisTestMessages.h"
#include "addons/dis/QoUtIO.h"
#include "platform/PxSocket.h"

namespace {

using distest::MsgCapture;
using distest::Msgs;

// Tests open channels on port 0 and ask here which port the system chose. The status starts at -1,
// so a call that never sets it fails the check as well as one that reports an error.
int Port(QoTUtIOChannel* ch) {
  int32_t st = -1;
  int p = QoUtIOGetPort(ch, &st);
  EXPECT_EQ(st, 0);
  return p;
}

// Makes a single read of at most 256 octets, whatever is still waiting behind it. The empty string
// stands for a failure, for no data and for a read of 0 octets alike, so callers tell these apart
// by the status.
std::string ReadAll(QoTUtIOChannel* ch, int32_t timeout, int32_t* status) {
  char buf[256];
  int32_t len = sizeof buf;
  *status = QoUtIORead(ch, timeout, buf, &len);
  return *status == 0 && len > 0 ? std::string(buf, static_cast<size_t>(len)) : std::string();
}

// The receiver opens first on a port the system picks, and the sender is then aimed at that port.
// The destructor closes both channels, so a test that leaves early through an ASSERT leaks
// neither.
struct UdpPair {
  QoTUtIOChannel* in = nullptr;
  QoTUtIOChannel* out = nullptr;
  UdpPair() {
    EXPECT_EQ(QoUtIOOpenUdpIn(&in, nullptr, 0, "127.0.0.1", QO_IO_BROADCAST, 0), 0);
    // The override names no channel, so it is set just around the open of the sender and cleared
    // straight after, which keeps it away from later opens. With it the broadcast channel sends to
    // loopback.
    QoUtIOSetSendTargetForTest("127.0.0.1");
    // A constructor cannot use ASSERT, which returns from the function, so a failed first open is
    // only recorded and port 0 stands in rather than a null channel being asked. Tests that depend
    // on the pair check both pointers themselves.
    EXPECT_EQ(
        QoUtIOOpenUdpOut(&out, nullptr, in ? Port(in) : 0, "127.0.0.1", QO_IO_BROADCAST, 0, 0), 0);
    QoUtIOSetSendTargetForTest(nullptr);
  }
  ~UdpPair() {
    if (in) QoUtIOClose(in);
    if (out) QoUtIOClose(out);
  }
};

TEST(QoUtIO, DatagramsGoOutAndComeInAndAReadReplacesThePeer) {
  MsgCapture cap;
  UdpPair u;
  ASSERT_TRUE(u.in && u.out);
  EXPECT_EQ(u.in->role, QO_IO_ROLE_DGRAM);
  EXPECT_EQ(u.in->transport, QO_IO_UDP);
  // bound to the wildcard address although an interface is named: what is sent to another
  // address of the host (as to a broadcast address) arrives
  EXPECT_EQ(u.in->local.sin_addr.s_addr, htonl(INADDR_ANY));
  {
    const int other = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0x7f000002);  // 127.0.0.2
    to.sin_port = htons(static_cast<uint16_t>(Port(u.in)));
    ASSERT_EQ(sendto(other, "elsewhere", 9, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 9);
    close(other);
    int32_t got = 0;
    EXPECT_EQ(ReadAll(u.in, 1000, &got), "elsewhere");
  }
  sockaddr_in before{};
  // The last read delivered "elsewhere", so the peer saved here is the extra socket that sent it.
  QoUtIOGetPeerAddress(u.in, &before);
  int32_t st = 0;
  // nothing there: no data, with or without a wait, and the peer stays
  EXPECT_EQ(ReadAll(u.in, 20, &st), "");
  EXPECT_EQ(st, QO_IO_NODATA);
  EXPECT_EQ(ReadAll(u.in, -1, &st), "");
  EXPECT_EQ(st, QO_IO_NODATA);
  // Zeroed like the first copy, because memcmp also compares the padding of the structure, which
  // the call need not fill.
  sockaddr_in same{};
  QoUtIOGetPeerAddress(u.in, &same);
  EXPECT_EQ(std::memcmp(&before, &same, sizeof same), 0);

  ASSERT_EQ(QoUtIOWrite(u.out, 0, "hello", 5), 0);
  EXPECT_EQ(ReadAll(u.in, 1000, &st), "hello");
  EXPECT_EQ(st, 0);
  sockaddr_in peer{};
  QoUtIOGetPeerAddress(u.in, &peer);
  sockaddr_in outLocal{};
  socklen_t l = sizeof outLocal;
  // Asked after the write, when the sending socket is sure to have a port. Both ports are in
  // network byte order and are compared without conversion.
  getsockname(u.out->socket, reinterpret_cast<sockaddr*>(&outLocal), &l);
  EXPECT_EQ(peer.sin_port, outLocal.sin_port);
  EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  // a write on the receive channel now answers that sender
  ASSERT_EQ(QoUtIOWrite(u.in, 0, "back", 4), 0);
  EXPECT_EQ(ReadAll(u.out, 1000, &st), "back");
  // an empty datagram reads as 0 octets
  ASSERT_EQ(QoUtIOWrite(u.out, 0, "", 0), 0);
  // Read directly rather than through ReadAll, which would give "" for no data too. Here status 0
  // with length 0 marks a datagram that did arrive.
  char b[8];
  int32_t len = sizeof b;
  EXPECT_EQ(QoUtIORead(u.in, 1000, b, &len), 0);
  EXPECT_EQ(len, 0);
  EXPECT_TRUE(Msgs().empty()) << distest::MsgCapture::All();
}

TEST(QoUtIO, StreamsServeAcceptReadWriteAndSeeResets) {
  MsgCapture cap;
  QoTUtIOChannel* server = nullptr;
  ASSERT_EQ(QoUtIOOpenTcp(&server, QO_IO_ROLE_SERVER, 1, QO_IO_TCP, nullptr, 0), 0);
  const int port = Port(server);
  // Starts as a non-null value so that the check for nullptr proves the accept stored null, not
  // merely that it left the pointer alone.
  QoTUtIOChannel* none = reinterpret_cast<QoTUtIOChannel*>(1);
  EXPECT_EQ(QoUtIOAccept(server, &none), 0);  // nothing pending
  EXPECT_EQ(none, nullptr);

  // the port is in use: -5 and nothing posted
  QoTUtIOChannel* second = nullptr;
  EXPECT_EQ(QoUtIOOpenTcp(&second, QO_IO_ROLE_SERVER, 1, QO_IO_TCP, nullptr, port), QO_IO_INUSE);
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(Msgs().empty()) << MsgCapture::All();

  QoTUtIOChannel* client = nullptr;
  ASSERT_EQ(QoUtIOOpenTcp(&client, QO_IO_ROLE_CLIENT, 1, QO_IO_TCP, "localhost", port), 0);
  QoTUtIOChannel* conn = nullptr;
  // Accept does not wait: it answers 0 with a null channel until a connection is pending. The loop
  // therefore polls, up to 100 times 5 ms, or about half a second.
  for (int i = 0; i < 100 && !conn; ++i) {
    EXPECT_EQ(QoUtIOAccept(server, &conn), 0);
    if (!conn) usleep(5000);
  }
  ASSERT_NE(conn, nullptr);
  // The accepted end carries the client role although the server channel produced it; the server
  // role stays with the listening channel.
  EXPECT_EQ(conn->role, QO_IO_ROLE_CLIENT);
  EXPECT_EQ(conn->transport, QO_IO_TCP);

  ASSERT_EQ(QoUtIOWrite(client, 0, "0123456789", 10), 0);
  char buf[10];
  int32_t len = 0;
  EXPECT_EQ(QoUtIORead(conn, 1000, buf, &len), 0);  // a read of 0 octets touches nothing
  EXPECT_EQ(len, 0);
  // The length goes in as the room in the buffer and comes back as the octets read, so it must be
  // set again before each read. Here it is still 0 from the read above.
  len = sizeof buf;
  EXPECT_EQ(QoUtIORead(conn, 1000, buf, &len), 0);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "0123456789");
  len = sizeof buf;
  EXPECT_EQ(QoUtIORead(conn, 20, buf, &len), QO_IO_NODATA);
  // With no data the length is -1, so a caller must look at the status before using it as a size,
  // as ReadAll does.
  EXPECT_EQ(len, -1);

  // the client resets the connection
  linger hard{1, 0};
  // Lingering switched on with a time of zero makes the close abort the connection instead of
  // ending it in order, so the other end sees a reset.
  setsockopt(client->socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  EXPECT_EQ(QoUtIOClose(client), 0);
  len = sizeof buf;
  EXPECT_EQ(QoUtIORead(conn, 1000, buf, &len), QO_IO_RESET);
  EXPECT_EQ(QoUtIOClose(conn), 0);
  EXPECT_EQ(QoUtIOClose(server), 0);
  EXPECT_TRUE(Msgs().empty()) << MsgCapture::All();
}

TEST(QoUtIO, AStreamWriteThatCannotFinishIsNotASuccess) {
  QoTUtIOChannel* server = nullptr;
  ASSERT_EQ(QoUtIOOpenTcp(&server, QO_IO_ROLE_SERVER, 1, QO_IO_TCP, nullptr, 0), 0);
  QoTUtIOChannel* client = nullptr;
  // Nothing accepts this connection: the system completes it in the listen queue, which is enough
  // for the client to connect and start writing.
  ASSERT_EQ(QoUtIOOpenTcp(&client, QO_IO_ROLE_CLIENT, 1, QO_IO_TCP, "127.0.0.1", Port(server)), 0);
  // A small send buffer limits what the system takes in before the writes stall.
  int small = 4096;
  setsockopt(client->socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  client->timeout = 10;
  client->retryCount = 2;
  // nobody reads: the windows fill and the attempts run out with octets unsent
  std::string big(8 << 20, 'x');
  // Part of the 8,388,608 octets has already gone into the buffers when this status comes back. It
  // says that not all were sent, not that none were.
  EXPECT_EQ(QoUtIOWrite(client, 0, big.data(), static_cast<int32_t>(big.size())),
            QO_IO_NOTWRITABLE);
  QoUtIOClose(client);
  QoUtIOClose(server);
}

TEST(QoUtIO, AClosedStreamDeliversWhatWasWrittenBeforeTheClose) {
  QoTUtIOChannel* server = nullptr;
  ASSERT_EQ(QoUtIOOpenTcp(&server, QO_IO_ROLE_SERVER, 1, QO_IO_TCP, nullptr, 0), 0);
  QoTUtIOChannel* client = nullptr;
  ASSERT_EQ(QoUtIOOpenTcp(&client, QO_IO_ROLE_CLIENT, 1, QO_IO_TCP, "127.0.0.1", Port(server)), 0);
  QoTUtIOChannel* conn = nullptr;
  for (int i = 0; i < 100 && !conn; ++i) {
    QoUtIOAccept(server, &conn);
    if (!conn) usleep(5000);
  }
  ASSERT_NE(conn, nullptr);
  // more than the socket buffers hold while nobody reads: a reset at the close would drop it
  const std::string data(1 << 20, 'd');
  // Generous limits, so that a slow reader does not make the write give up before the whole
  // megabyte is out.
  conn->timeout = 2000;
  conn->retryCount = 1000;
  // The write needs its own thread because it cannot finish until this one reads. The close
  // follows at once, while octets may still be on their way.
  std::thread writer([&] {
    QoUtIOWrite(conn, 0, data.data(), static_cast<int32_t>(data.size()));
    QoUtIOClose(conn);
  });
  size_t got = 0;
  char buf[65536];
  // A stream keeps no write boundaries, so the octets are summed over however many reads it takes:
  // 1,048,576 in a buffer of 65,536 needs at least 16. No data before the total is reached means
  // try again; a reset ends the loop, and the size check below then decides.
  for (int i = 0; i < 2000; ++i) {
    int32_t len = sizeof buf;
    const int32_t rc = QoUtIORead(client, 1000, buf, &len);
    if (rc == QO_IO_RESET || (rc == QO_IO_NODATA && got == data.size())) break;
    if (rc == 0) got += static_cast<size_t>(len);
  }
  // Must come before the thread object goes out of scope, since destroying a thread that is still
  // joinable ends the program.
  writer.join();
  EXPECT_EQ(got, data.size());
  QoUtIOClose(client);
  QoUtIOClose(server);
}

TEST(QoUtIO, NamesShareOneBuffer) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  QoTUtIOChannel *a = nullptr, *b = nullptr;
  ASSERT_EQ(QoUtIOWrapPipe(&a, fds[0], 0, 0), 0);
  UdpPair u;
  int32_t st = -1;
  const char* first = QoUtIOGetName(a, &st);
  EXPECT_EQ(std::string(first), "Pipe:" + std::to_string(fds[0]));
  const char* second = QoUtIOGetName(u.in, &st);
  // Compares the pointers, not the text. As the second call overwrites the first name, a caller
  // who needs two names must copy one before asking for the other.
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::string(first), "Socket:U-" + std::to_string(u.in->socket));
  QoTUtIOChannel* server = nullptr;
  ASSERT_EQ(QoUtIOOpenTcp(&server, QO_IO_ROLE_SERVER, 1, QO_IO_TCP, nullptr, 0), 0);
  EXPECT_EQ(std::string(QoUtIOGetName(server, &st)), "Socket:S-" + std::to_string(server->socket));
  QoUtIOClose(server);
  QoUtIOClose(a);
  // This end was never wrapped, so no channel closes it.
  close(fds[1]);
  (void)b;
}

TEST(QoUtIO, PipesReadWriteAndEnd) {
  MsgCapture cap;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  QoTUtIOChannel *r = nullptr, *w = nullptr;
  ASSERT_EQ(QoUtIOWrapPipe(&r, fds[0], 0, 0), 0);
  ASSERT_EQ(QoUtIOWrapPipe(&w, fds[1], 0, 0), 0);
  EXPECT_EQ(r->timeout, -2);
  EXPECT_EQ(r->retryCount, QO_IO_DEFAULT_RETRIES);
  // pipe() makes blocking descriptors, so the wrap must have changed the mode. Without that, the
  // read of the empty pipe below would hang.
  EXPECT_NE(fcntl(fds[0], F_GETFL) & O_NONBLOCK, 0);
  int32_t st = 0;
  EXPECT_EQ(ReadAll(r, 0, &st), "");
  EXPECT_EQ(st, QO_IO_NODATA);
  ASSERT_EQ(QoUtIOWrite(w, 0, "abc", 3), 0);
  EXPECT_EQ(ReadAll(r, 0, &st), "abc");
  // The reader sees the end only when the last write descriptor is gone, so this close must close
  // the wrapped descriptor too. The same empty pipe then answers reset instead of no data.
  EXPECT_EQ(QoUtIOClose(w), 0);
  EXPECT_EQ(ReadAll(r, 0, &st), "");
  EXPECT_EQ(st, QO_IO_RESET);  // the writer is gone
  int fds2[2];
  ASSERT_EQ(pipe(fds2), 0);
  QoTUtIOChannel* w2 = nullptr;
  ASSERT_EQ(QoUtIOWrapPipe(&w2, fds2[1], 0, 0), 0);
  close(fds2[0]);
  // By default, writing to a pipe without a reader raises SIGPIPE, which would end the whole test
  // program.
  EXPECT_EQ(QoUtIOWrite(w2, 0, "x", 1), -1);  // the reader is gone: no signal, a failure
  EXPECT_TRUE(MsgCapture::Has(std::string("E Error writing pipe: ") + std::strerror(EPIPE)))
      << MsgCapture::All();
  QoUtIOClose(w2);
  QoUtIOClose(r);
}

TEST(QoUtIO, GroupsAreMulticastAddressesOnly) {
  struct Case {
    const char* text;
    bool taken;
    const char* address;
  };
  const Case cases[] = {
      {nullptr, true, "224.0.0.1"},
      {"", true, "224.0.0.1"},
      {"239.1.2.3", true, "239.1.2.3"},
      {"224.0.0.0", true, "224.0.0.0"},
      {"239.255.255.255", true, "239.255.255.255"},
      {"192.168.1.1", false, nullptr},
      {"250.0.0.1", false, nullptr},
      {"240.0.0.1", false, nullptr},
      {"223.255.255.255", false, nullptr},
      {"224", false, nullptr},
      {"group", false, nullptr},
  };
  for (const Case& c : cases) {
    MsgCapture cap;
    in_addr a{};
    const int32_t rc = QoUtIOCheckGroup(c.text, &a);
    EXPECT_EQ(rc == 0, c.taken) << (c.text ? c.text : "(null)");
    if (c.taken) {
      char t[INET_ADDRSTRLEN];
      EXPECT_STREQ(inet_ntop(AF_INET, &a, t, sizeof t), c.address);
      EXPECT_TRUE(Msgs().empty());
    } else {
      // Compared before the open below, which posts the same line again.
      EXPECT_EQ(MsgCapture::All(), "E Multicast Address error\n") << c.text;
      // and the open fails with the same message, leaving no channel
      QoTUtIOChannel* ch = reinterpret_cast<QoTUtIOChannel*>(1);
      EXPECT_EQ(QoUtIOOpenUdpIn(&ch, c.text, 0, nullptr, QO_IO_MULTICAST, 0), -1);
      EXPECT_EQ(ch, nullptr);
    }
  }
}

TEST(QoUtIO, BufferSizeZeroTakesTheDefaultOfTheLibraryAndMinusOneTheSystems) {
  int sys = 0;
  socklen_t l = sizeof sys;
  // The system's default differs between hosts, so it is measured on an untouched socket.
  const int plain = socket(AF_INET, SOCK_DGRAM, 0);
  getsockopt(plain, SOL_SOCKET, SO_RCVBUF, &sys, &l);
  close(plain);
  QoTUtIOChannel *zero = nullptr, *keep = nullptr;
  ASSERT_EQ(QoUtIOOpenUdpIn(&zero, nullptr, 0, nullptr, QO_IO_BROADCAST, 0), 0);
  ASSERT_EQ(QoUtIOOpenUdpIn(&keep, nullptr, 0, nullptr, QO_IO_BROADCAST, -1), 0);
  int got = 0;
  l = sizeof got;
  getsockopt(zero->socket, SOL_SOCKET, SO_RCVBUF, &got, &l);
  // A lower bound, because the system may report more than was asked for; Linux doubles the value.
  EXPECT_GE(got, 65000);
  getsockopt(keep->socket, SOL_SOCKET, SO_RCVBUF, &got, &l);
  EXPECT_EQ(got, sys);
  QoUtIOClose(zero);
  QoUtIOClose(keep);
}

// A port on which nothing listens.
int DeadPort() { return distest::FreePort(SOCK_STREAM); }

// Every status and text a failure on this host can produce, one case per row.
TEST(QoUtIO, FailuresAnswerTheirStatusAndMessage) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  QoTUtIOChannel* pipeCh = nullptr;
  ASSERT_EQ(QoUtIOWrapPipe(&pipeCh, fds[0], 0, 0), 0);
  UdpPair u;
  ASSERT_TRUE(u.in && u.out);
  // The altered copies share the live socket of the pair and must never be closed themselves, or
  // the descriptor would be closed twice.
  QoTUtIOChannel oddType = *u.in;
  oddType.ioType = 7;
  QoTUtIOChannel oddTransport = *u.in;
  oddTransport.transport = 3;
  QoTUtIOChannel notAChannel{};
  QoTUtIOChannel portZero = *u.out;  // a datagram to port 0 is refused by the host
  portZero.peer.sin_port = 0;
  const int dead = DeadPort();
  char buf[16];
  struct Case {
    const char* what;
    // Held as a function so that the call runs inside the loop, after that row's capture has
    // begun, and not while the table is being built.
    std::function<int32_t()> call;
    int32_t status;
    // Compared whole after the "E " prefix, so spelling and punctuation count: a bad transport has
    // a colon before its number on open but none on read or write.
    std::string message;
  };
  // Shared by the rows and expected to be null after each, so an open that fails but leaves a
  // channel behind is noticed.
  QoTUtIOChannel* out = nullptr;
  int32_t len = sizeof buf;
  int32_t st = 0;
  const Case cases[] = {
      {"read of no channel", [&] { return QoUtIORead(&notAChannel, 0, buf, &len); }, -1,
       "Invalid IO structure"},
      {"close of no channel", [&] { return QoUtIOClose(nullptr); }, -1, "Invalid IO structure"},
      {"odd type", [&] { return QoUtIORead(&oddType, 0, buf, &len); }, -1, "Invalid IO Type: 7"},
      {"accept on a pipe", [&] { return QoUtIOAccept(pipeCh, &out); }, -1,
       "Pipe IO type Not Supported for Client-Server Model Client Acceptance"},
      {"port of a pipe", [&] { return QoUtIOGetPort(pipeCh, &st); }, -1,
       "Invalid request for port from Pipe IO type"},
      {"socket of a pipe",
       [&] {
         int32_t s;
         return QoUtIOGetSocket(pipeCh, &s);
       },
       -1, "File Discriptors for pipes not supported on PC"},
      {"role", [&] { return QoUtIOOpenTcp(&out, 3, 1, QO_IO_TCP, nullptr, 0); }, -1,
       "Invalid Socket Type: 3"},
      {"style", [&] { return QoUtIOOpenTcp(&out, 1, 2, QO_IO_TCP, nullptr, 0); }, -1,
       "Invalid IO style: 2"},
      {"client UDP", [&] { return QoUtIOOpenTcp(&out, 2, 1, QO_IO_UDP, "127.0.0.1", 1); }, -1,
       "Client Socket Udp transport Not Implemented"},
      {"server UDP", [&] { return QoUtIOOpenTcp(&out, 1, 1, QO_IO_UDP, nullptr, 0); }, -1,
       "Server Socket Udp transport Not Implemented"},
      {"transport on open", [&] { return QoUtIOOpenTcp(&out, 1, 1, 3, nullptr, 0); }, -1,
       "Invalid IO transport: 3"},
      {"transport on read", [&] { return QoUtIORead(&oddTransport, 0, buf, &len); }, -1,
       "Invalid IO transport 3"},
      {"transport on write", [&] { return QoUtIOWrite(&oddTransport, 0, "x", 1); }, -1,
       "Invalid IO transport 3"},
      {"mode in", [&] { return QoUtIOOpenUdpIn(&out, nullptr, 0, nullptr, 2, 0); }, -1,
       "Invalid broadcast mode: 2"},
      {"mode out", [&] { return QoUtIOOpenUdpOut(&out, nullptr, 0, nullptr, 5, 0, 0); }, -1,
       "Invalid broadcast mode: 5"},
      {"connect", [&] { return QoUtIOOpenTcp(&out, 2, 1, QO_IO_TCP, "127.0.0.1", dead); }, -1,
       "Error " + std::to_string(ECONNREFUSED) + " connecting to socket"},
      {"interface", [&] { return QoUtIOOpenUdpIn(&out, nullptr, 0, "nosuchif9", 0, 0); }, -1,
       "Couldn't find host- nosuchif9!"},
      {"bind", [&] { return QoUtIOOpenUdpIn(&out, nullptr, 0, "192.0.2.77", 0, 0); }, -1,
       "Error binding socket: " + std::to_string(EADDRNOTAVAIL)},
      {"datagram send", [&] { return QoUtIOWrite(&portZero, 0, "x", 1); }, -1,
       "Error sending UDP data: " + std::to_string(EINVAL)},
      {"wrap a non-socket", [&] { return QoUtIOWrapSocket(&out, fds[1], 0, 0); }, -1,
       "Error returned getting socket info: " + std::to_string(ENOTSOCK)},
  };
  for (const Case& c : cases) {
    MsgCapture cap;
    EXPECT_EQ(c.call(), c.status) << c.what;
    // Stops the test here, since the next line indexes the first message. Later messages of the
    // same call are not compared.
    ASSERT_FALSE(Msgs().empty()) << c.what;
    EXPECT_EQ(Msgs()[0], "E " + c.message) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
  }
  QoUtIOClose(pipeCh);
  close(fds[1]);
}

// Real broadcast and multicast need routes that the host's loopback lacks: the cases run
// again in a network namespace of their own, whose loopback carries both.
constexpr const char* kNetnsEnv = "PYX_DIS_IN_NETNS";

// Runs in two roles. Without the variable it starts this same program in a new namespace with the
// variable set; with it, it goes on to the cases. The variable is what stops the child from
// starting children of its own.
TEST(QoUtIONetns, BroadcastAndMulticastDeliverInAPrivateNetwork) {
  if (!std::getenv(kNetnsEnv)) {
    char self[4096];
    // readlink adds no terminator, so one octet is kept back for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    // A trial of the set-up alone, so that a host that cannot make a namespace skips the test
    // while a failure in the cases still fails it.
    const std::string cmd = std::string(
        "unshare -n sh -c 'ip link set lo up && ip link set lo multicast on && "
        "ip route add 224.0.0.0/4 dev lo && ip route add 255.255.255.255/32 dev lo' "
        ">/dev/null 2>&1");
    if (std::system(cmd.c_str()) != 0)
      GTEST_SKIP() << "no private network namespace can be made here (unshare -n and ip need root)";
    // The trial's namespace ended with its shell, so the set-up is repeated here. The timeout
    // turns a hanging child into a non-zero status.
    const std::string run =
        std::string(
            "unshare -n sh -c 'ip link set lo up && ip link set lo multicast on && "
            "ip route add 224.0.0.0/4 dev lo && ip route add 255.255.255.255/32 dev lo && ") +
        kNetnsEnv + "=1 exec timeout 60 " + self + " --gtest_filter=QoUtIONetns.*' >/dev/null 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0) << "the cases inside the namespace failed: run " << run;
    return;
  }
  // the last: broadcast with the receiving interface named by its address
  const struct {
    int mode;
    const char* iface;
  } cases[] = {
      {QO_IO_BROADCAST, nullptr}, {QO_IO_MULTICAST, nullptr}, {QO_IO_BROADCAST, "127.0.0.1"}};
  for (const auto& [mode, iface] : cases) {
    QoTUtIOChannel *in = nullptr, *out = nullptr;
    const char* group = mode == QO_IO_MULTICAST ? "239.1.2.3" : nullptr;
    // A fixed port works because nothing else lives in this namespace. Each row uses it again, so
    // both channels are closed before the next row opens.
    ASSERT_EQ(QoUtIOOpenUdpIn(&in, group, 3000, iface, mode, 0), 0) << mode;
    ASSERT_EQ(QoUtIOOpenUdpOut(&out, group, 3000, "lo", mode, 0, 0), 0) << mode;
    char t[INET_ADDRSTRLEN];
    // No test target is set here, unlike in UdpPair, so the sender must hold the real broadcast or
    // group address.
    EXPECT_STREQ(inet_ntop(AF_INET, &out->peer.sin_addr, t, sizeof t),
                 mode == QO_IO_MULTICAST ? "239.1.2.3" : "255.255.255.255");
    ASSERT_EQ(QoUtIOWrite(out, 0, "pdu", 3), 0) << mode;
    int32_t st = 0;
    EXPECT_EQ(ReadAll(in, 2000, &st), "pdu") << mode;
    QoUtIOClose(in);
    QoUtIOClose(out);
  }
}

}  // namespace
