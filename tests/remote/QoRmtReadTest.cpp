// Serving a read whose peer goes away part-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "RemoteWorld.h"
#include "RmtSocketConnection.h"

namespace {

using rmttest::Remote;

// A peer that sends three commands and leaves before they are served: the first reply fails
// to go out, which closes the connection; the commands after it are not run, and nothing
// of the closed connection's buffers is read again (the sanitized run checks that).
TEST_F(Remote, CommandsAfterAFailedWriteOfTheSameReadAreNotRun) {
  ASSERT_EQ(Say("NEW / Scenario sc1\n"), "ACK");
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  QoTRmtConnection c = rmttest::SocketConnection(sv[0]);
  QoApRmtMsgAddConnection(rmh, &c);
  const std::string text = "NEW / */Facility f1;NEW / */Facility f2;NEW / */Facility f3\n";
  ASSERT_EQ(::send(sv[1], text.data(), text.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(text.size()));
  ::close(sv[1]);
  Poll();
  int32_t n = 0;
  QoTRmtConnection* t = QoApRmtMsgTable(&n);
  for (int32_t i = 0; i < n; ++i) EXPECT_FALSE(t[i].active && t[i].socket == sv[0]);
  QoErr e = 0;
  EXPECT_NE(QoUtGetInstData("/Application/PYX/Scenario/sc1/Facility/f1", e), 0);
  for (const char* gone : {"f2", "f3"}) {
    e = 0;
    EXPECT_EQ(
        QoUtGetInstData((std::string("/Application/PYX/Scenario/sc1/Facility/") + gone).c_str(), e),
        0)
        << gone;
  }
  // the other peer is still served
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

}  // namespace
