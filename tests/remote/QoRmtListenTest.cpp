// Opening the listener: every way it can fail says why with its code and opens nothing.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "platform/PxSocket.h"
#include "remote/QoApRmtMsg.h"
#include "support/PyxTestPosts.h"

namespace {

class Listen : public pyxtest::PostsTest {
 protected:
  QoTRmhInfo r{};
  void TearDown() override {
    QoApRmtMsgResetForTest();
    QoErr e;
    for (char* t : {r.socketName, r.listenAddress}) QoMMemFree(t, e);
    PostsTest::TearDown();
  }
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
      {"6000", "localhost", QO_RMT_ERR_NOT_ALLOWED, "ListenAddress localhost is not an IPv4 address"},
      {std::to_string(heldPort), "127.0.0.1", QO_RMT_ERR_BIND, "Error binding to socket, 98"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port + " " + c.address);
    pyxtest::Posts().clear();
    EXPECT_EQ(Open(c.port, c.address), c.code);
    ASSERT_FALSE(pyxtest::Posts().empty());
    EXPECT_EQ(pyxtest::Posts().front().code, c.code);
    EXPECT_EQ(pyxtest::Posts().front().text, "Pyx/ZEP: " + c.post);
    EXPECT_EQ(r.rmhField2, 0);  // not listening
    EXPECT_EQ(QoApRmtMsgListenPort(), -1);
    QoErr e;
    QoMMemFree(r.socketName, e);
    QoMMemFree(r.listenAddress, e);
    r.socketName = r.listenAddress = nullptr;
  }
  ::close(held);
}

}  // namespace
