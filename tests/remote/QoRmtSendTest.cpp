// Sending long replies: a peer that reads slowly gets the whole reply, in order, while the
// other connections are served; the queue's limit holds for what comes on top of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "RemoteWorld.h"
#include "RmtSocketConnection.h"
#include "core/QoUtList.h"

namespace {

using rmttest::Remote;

constexpr size_t kLimit = 64 * 1024;

// A reply header as peers read it: the word, a blank, the length (and a line end for a
// count), blanks up to 40 bytes.
std::string Header(const std::string& word, size_t length, bool count) {
  std::string h = word + " " + std::to_string(length) + (count ? "\n" : "");
  h.resize(QO_RMT_REPLY_HEADER, ' ');
  return h;
}

class Send : public Remote {
 protected:
  int far = -1;  // the slow peer's end
  QoTRmtConnection* slow = nullptr;

  void SetUp() override {
    Remote::SetUp();
    QoApRmtMsgSetQueueLimitForTest(kLimit);
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const int small = 16 * 1024;  // the kernel holds little of the reply: the rest waits in ours
    ::setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
    far = sv[1];
    QoTRmtConnection c = rmttest::SocketConnection(sv[0]);
    QoApRmtMsgAddConnection(rmh, &c);
    int32_t n = 0;
    QoTRmtConnection* t = QoApRmtMsgTable(&n);
    for (int32_t i = 0; i < n; ++i)
      if (t[i].active && t[i].socket == sv[0]) slow = &t[i];
    ASSERT_NE(slow, nullptr);
  }
  void TearDown() override {
    if (far >= 0) ::close(far);
    Remote::TearDown();  // the default limit comes back with the reset
  }
  // Answers a reply list of `rows` lines to the slow peer as a command's answer is sent (the
  // acknowledgement and the reply gathered, then written); answers the bytes a peer reads.
  std::string AnswerList(int rows) {
    QoErr e = 0;
    QoTList* lines = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
    std::string want = "ACK" + Header("GETREPORT", std::to_string(rows).size() + 1, true) +
                       std::to_string(rows) + "\n";
    char line[96];
    for (int i = 0; i < rows; ++i) {
      const int n =
          std::snprintf(line, sizeof line, "1 Jul 2007 12:%02d:%02d.000,%d.123456,-%d.654321,%d",
                        i / 60 % 60, i % 60, i, i * 7, i % 13 ? i : 0);
      QoUtListAddEntry(QoUtFileNewText(line), lines, e);
      want += Header("GETREPORT", static_cast<size_t>(n), false) + line;
    }
    QoTRmtMsg m{};
    m.status = QO_RMT_OK;
    m.command = const_cast<char*>("GETREPORT");
    m.identifier = const_cast<char*>("000001");
    m.connection = slow;
    m.replies = lines;
    QoApRmtMsgBatchBegin(slow);
    QoApRmtMsgSendAck(slow, &m, nullptr);
    QoApRmtMsgSendReply(slow, &m);
    QoApRmtMsgBatchEnd(slow);
    return want;
  }
  // Reads what the slow peer is sent, polling, until `size` bytes or the connection ends.
  std::string ReadAll(size_t size) {
    std::string got;
    char buf[65536];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got.size() < size && std::chrono::steady_clock::now() < until) {
      const ssize_t n = ::recv(far, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0)
        got.append(buf, static_cast<size_t>(n));
      else if (n == 0)
        break;
      else
        Poll();
    }
    return got;
  }
};

TEST_F(Send, ALongReplyArrivesWholeWhileTheOtherPeerIsServed) {
  const std::string want = AnswerList(20000);  // about 1.3 MB, twenty times the limit
  ASSERT_TRUE(slow->active) << "the reply was taken for a peer that reads no replies";
  const size_t waiting = QoApRmtMsgQueued(slow);
  EXPECT_GT(waiting, kLimit);
  // the other connection is answered while the reply waits for the slow peer, and nothing
  // of the reply is lost or reordered by it
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
  EXPECT_EQ(Say("GETIPCVERSION /\n"), "ACK" + Header("GETIPCVERSION", 7, false) + "ZEPv4.0");
  EXPECT_EQ(QoApRmtMsgQueued(slow), waiting);
  const std::string got = ReadAll(want.size());
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "the bytes differ from byte "
                           << std::mismatch(got.begin(), got.end(), want.begin()).first -
                                  got.begin();
  EXPECT_TRUE(slow->active);
  EXPECT_EQ(QoApRmtMsgQueued(slow), 0u);
  // and the slow peer's next answer comes straight after
  const std::string again = AnswerList(3);
  EXPECT_EQ(ReadAll(again.size()), again);
}

TEST_F(Send, OutputOnTopOfALongReplyMayAddTheLimitOnce) {
  AnswerList(20000);
  ASSERT_TRUE(slow->active);
  const size_t waiting = QoApRmtMsgQueued(slow);
  // what is written to it while the peer reads nothing (packets of other commands' events)
  const std::string piece(4096, 'x');
  size_t added = 0;
  QoErr e = 0;
  while (added + piece.size() <= kLimit) {
    QoApRmtMsgWrite(slow, piece.data(), static_cast<long>(piece.size()), e);
    ASSERT_EQ(e, 0) << "closed after " << added << " bytes on top of the reply";
    added += piece.size();
  }
  ASSERT_TRUE(slow->active);
  EXPECT_EQ(QoApRmtMsgQueued(slow), waiting + added);
  QoApRmtMsgWrite(slow, piece.data(), static_cast<long>(piece.size()), e);
  EXPECT_NE(e, 0);
  EXPECT_FALSE(slow->active) << "a peer that reads nothing grows its queue without end";
  // the other connection is served on
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

}  // namespace
