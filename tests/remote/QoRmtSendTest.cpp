// Sending long replies: a peer that reads slowly gets the whole reply, in order, while the
// other connections are served; the queue's limit holds for what comes on top of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "RemoteWorld.h"
#include "RmtSocketConnection.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtList.h"
#include "support/PyxTestPosts.h"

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

// The row of a long reply, as a report's lines would be.
std::string Row(int i) {
  char line[96];
  const int n =
      std::snprintf(line, sizeof line, "1 Jul 2007 12:%02d:%02d.000,%d.123456,-%d.654321,%d",
                    i / 60 % 60, i % 60, i, i * 7, i % 13 ? i : 0);
  return std::string(line, static_cast<size_t>(n));
}

// Reply lines made one at a time, as a spooled report gives them; the line `failAt` (1-based)
// cannot be read back.
class MadeLines final : public QoTRmtReplyLines {
 public:
  MadeLines(int rows, int failAt) : rows_(rows), failAt_(failAt) {}
  int32_t Count() const override { return rows_; }
  size_t Longest() const override { return 80; }
  bool Next(std::string& line) override {
    if (next_ >= rows_ || next_ + 1 == failAt_) return false;
    line = Row(next_++);
    return true;
  }
  bool Intact() const override { return next_ == rows_; }

 private:
  int rows_, failAt_, next_ = 0;
};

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
    for (int i = 0; i < rows; ++i) QoUtListAddEntry(QoUtFileNewText(Row(i).c_str()), lines, e);
    std::string want = Bytes(rows, rows);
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
  // What a peer reads of a reply that says `count` lines, up to line `lines`.
  static std::string Bytes(int count, int lines) {
    std::string want = "ACK" + Header("GETREPORT", std::to_string(count).size() + 1, true) +
                       std::to_string(count) + "\n";
    for (int i = 0; i < lines; ++i) want += Header("GETREPORT", Row(i).size(), false) + Row(i);
    return want;
  }
  // The same reply from lines made one at a time (the line `failAt` cannot be read back).
  void AnswerMade(int rows, int failAt = 0) {
    QoTRmtMsg m{};
    m.status = QO_RMT_OK;
    m.command = const_cast<char*>("GETREPORT");
    m.identifier = const_cast<char*>("000001");
    m.connection = slow;
    m.replyLines = new MadeLines(rows, failAt);
    QoApRmtMsgBatchBegin(slow);
    QoApRmtMsgSendAck(slow, &m, nullptr);
    QoApRmtMsgSendReply(slow, &m);
    QoApRmtMsgBatchEnd(slow);
  }
  // Reads what the slow peer is sent, polling, until the program holds nothing more for it;
  // the most it held waiting meanwhile.
  std::string ReadDrained(size_t* mostQueued = nullptr) {
    std::string got;
    char buf[65536];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (mostQueued && slow->active) *mostQueued = std::max(*mostQueued, QoApRmtMsgQueued(slow));
      const ssize_t n = ::recv(far, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0)
        got.append(buf, static_cast<size_t>(n));
      else if (n == 0 || !slow->active || QoApRmtMsgQueued(slow) == 0)
        break;
      else
        Poll();
    }
    return got;
  }
  // Reads what the slow peer is sent, polling, until `size` bytes or the connection ends; the
  // most the slow connection held waiting meanwhile.
  std::string ReadAll(size_t size, size_t* mostQueued = nullptr) {
    std::string got;
    char buf[65536];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got.size() < size && std::chrono::steady_clock::now() < until) {
      if (mostQueued && slow->active) *mostQueued = std::max(*mostQueued, QoApRmtMsgQueued(slow));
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

TEST_F(Send, LinesMadeOneAtATimeArriveAsTheListWouldSendThemAndAreNeverHeldWhole) {
  const int rows = 200000;  // about 13 MB on the wire
  for (int async : {0, 1}) {
    SCOPED_TRACE(async ? "asynchronous packets" : "plain replies");
    slow->async = async;
    // the bytes of the same reply from a list, read whole
    AnswerList(rows);
    const std::string want = ReadDrained();
    if (!async) {
      ASSERT_EQ(want, Bytes(rows, rows));
    }
    ASSERT_GT(want.size(), size_t(rows) * 40);
    size_t most = 0;
    AnswerMade(rows);
    ASSERT_TRUE(slow->active);
    // the other connection is served while the lines wait for the slow peer
    EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
    const std::string got = ReadDrained(&most);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "the bytes differ from byte "
                             << std::mismatch(want.begin(), want.end(), got.begin()).first -
                                    want.begin();
    // the queue never held more than two pieces and a line
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, (512u << 10) + 256);
    // output written on the slow connection while the lines wait goes after all of them
    AnswerMade(rows);
    QoErr e = 0;
    QoApRmtMsgWrite(slow, "PONG", 4, e);
    ASSERT_EQ(e, 0) << "a long answer made whole counts as the answer, not as a backlog";
    const std::string after = ReadDrained();
    EXPECT_EQ(after.size(), want.size() + 4);
    EXPECT_TRUE(after.compare(0, want.size(), want) == 0);
    EXPECT_EQ(after.substr(after.size() - std::min<size_t>(4, after.size())), "PONG");
    EXPECT_TRUE(slow->active);
  }
}

TEST_F(Send, ALineThatCannotBeReadBackClosesTheConnectionWithTheReason) {
  pyxtest::CapturePosts(false);
  AnswerMade(50000, 30000);
  const std::string got = ReadAll(SIZE_MAX);
  EXPECT_FALSE(slow->active) << "a peer told of 50000 lines would wait for the rest forever";
  // what came of the lines before it came in order (the close gives the rest that waited a
  // last chance only)
  ASSERT_GT(got.size(), 0u);
  EXPECT_TRUE(Bytes(50000, 29999).compare(0, got.size(), got) == 0);
  EXPECT_TRUE(pyxtest::Posted("reply line 30000 of 50000 could not be read back"));
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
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
