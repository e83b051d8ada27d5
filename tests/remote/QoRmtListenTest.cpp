// Opening the listener: every way it can fail says why with its code and opens nothing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "RemoteWorld.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "platform/PxSocket.h"
#include "remote/QoApRmtMsg.h"
#include "support/PyxTestPosts.h"

namespace {

// Checks the listener through real sockets on the local machine, first with settings it must
// refuse, then with clients whose owner is faked. The first test opens through this fixture's own
// record and judges each refusal by the returned code, the first post and the listen port. The
// second uses the shared Remote world: it sets two globals, connects, and compares the first bytes
// the client hears. Both clean up between cases, because the record, the fake owner and the
// connection slot outlive a single case.
class Listen : public pyxtest::PostsTest {
 protected:
  // Value-initialised, so both text pointers start null and TearDown can free them even when Open
  // was not called.
  QoTRmhInfo r{};
  void TearDown() override {
    // The server was handed the address of r, so its state is reset before the texts r points to
    // are freed.
    QoApRmtMsgResetForTest();
    QoErr e;
    for (char* t : {r.socketName, r.listenAddress}) QoMMemFree(t, e);
    PostsTest::TearDown();
  }
  // Overwrites both text pointers without freeing the old ones, so a test that opens repeatedly
  // frees them in between.
  QoErr Open(const std::string& port, const char* address = "127.0.0.1") {
    r.connectType = QO_RMT_TYPE_TCP;
    r.maxConnections = 1;
    r.socketName = QoUtFileNewText(port.c_str());
    r.listenAddress = QoUtFileNewText(address);
    QoErr err = 0;
    QoApRmtMsgOpenServer(&r, err);
    return err;
  }
};

TEST_F(Listen, RefusalsNameTheCauseAndOpenNothing) {
  // a port held by another socket of this test
  std::string stage;
  int sysErr = 0, held = -1, heldPort = 0;
  // Starting from the process id keeps parallel runs apart: id 12345 gives 23000 + 4345 = 27345,
  // then 27434 and so on until a port can be held.
  for (int p = 23000 + getpid() % 8000; p < 32000 && held < 0; p += 89) {
    held = pyx::PxSocketListen("127.0.0.1", p, 1, stage, sysErr);
    heldPort = p;
  }
  ASSERT_GE(held, 0);
  struct Case {
    std::string port;
    const char* address;
    QoErr code;
    std::string post;
  } cases[] = {
      {"", "127.0.0.1", QO_RMT_ERR_NOT_ALLOWED, "Null socketName (TCP port) field"},
      {"PYX", "127.0.0.1", QO_RMT_ERR_NOT_ALLOWED, "Non-number socketName (TCP port) field"},
      {"1023", "127.0.0.1", QO_RMT_ERR_NOT_ALLOWED, "Port to run on must be > 1024"},
      {"70000", "127.0.0.1", QO_RMT_ERR_NOT_ALLOWED, "Port 70000 is not a TCP port"},
      {"6000", "localhost", QO_RMT_ERR_NOT_ALLOWED,
       "ListenAddress localhost is not an IPv4 address"},
      {std::to_string(heldPort), "127.0.0.1", QO_RMT_ERR_BIND, "Error binding to socket, 98"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port + " " + c.address);
    pyxtest::Posts().clear();
    EXPECT_EQ(Open(c.port, c.address), c.code);
    // Stops the test here when nothing was posted, since front() on an empty list is undefined.
    ASSERT_FALSE(pyxtest::Posts().empty());
    EXPECT_EQ(pyxtest::Posts().front().code, c.code);
    EXPECT_EQ(pyxtest::Posts().front().text, "Pyx/ZEP: " + c.post);
    EXPECT_EQ(r.rmhField2, 0);  // not listening
    EXPECT_EQ(QoApRmtMsgListenPort(), -1);
    QoErr e;
    QoMMemFree(r.socketName, e);
    QoMMemFree(r.listenAddress, e);
    // Nulled after freeing, so TearDown does not free the last case's texts again.
    r.socketName = r.listenAddress = nullptr;
  }
  ::close(held);
}

// Who is served on loopback, by the owner the socket tables give for the client's end.
int g_owner = 0;
unsigned g_uid = 0;
// Ignores the socket and answers from the globals; the uid is written even when the result says no
// owner was found.
int FakeOwner(int, unsigned* uid) {
  *uid = g_uid;
  return g_owner;
}

using rmttest::Remote;

TEST_F(Remote, LoopbackClientsOfOtherUsersAreRefused) {
  const unsigned me = static_cast<unsigned>(::geteuid());
  struct Case {
    int found;
    unsigned uid;
    int32_t allowOthers;
    std::string heard;  // what the client hears first
  } cases[] = {
      {1, me, 0, "Pyx is aliveACK"},
      {1, me + 1, 0,
       "Pyx: connection refused: the client runs as user " + std::to_string(me + 1) + ","},
      {-1, 0, 0, "Pyx: connection refused: the user of the client cannot be told"},
      {0, 0, 0, "Pyx: connection refused: the user of the client cannot be told"},  // loopback
      {1, me + 1, 1, "Pyx is aliveACK"},
  };
  QoApRmtMsgSetPeerOwnerForTest(FakeOwner);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heard + " " + std::to_string(c.found));
    g_owner = c.found;
    g_uid = c.uid;
    rmh->acceptOtherUsers = c.allowOthers;
    int fd = pyx::PxSocketConnect("127.0.0.1", QoApRmtMsgListenPort());
    ASSERT_GE(fd, 0);
    ::send(fd, "ZEPCONTROL / PING\n", 18, MSG_NOSIGNAL);
    std::string got;
    char buf[512];
    // Each try lets the server run, then reads without blocking; with nothing to read it waits 2
    // ms, so a silent server ends the loop after roughly 0.4 s.
    for (int k = 0; k < 200 && got.size() < c.heard.size(); ++k) {
      Poll();
      ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0)
        got.append(buf, static_cast<size_t>(n));
      else
        ::usleep(2000);
    }
    EXPECT_EQ(got.substr(0, c.heard.size()), c.heard);
    ::close(fd);
    Poll(3);  // the served one's slot is free again
  }
  QoApRmtMsgSetPeerOwnerForTest(nullptr);
}

}  // namespace
