/*
 * Drives the timers and socket registrations of QoUiPyxSystem on the hand-stepped event loop that
 * AnimTree sets up. Timers fall due as Advance moves the clock. For sockets, a connected pair
 * supplies the activity: writing to or closing fds_[1] makes fds_[0] readable, and the next pump
 * carries that to the registered callback. Callbacks and the message handler record into static
 * vectors, which SetUp empties, and the tests compare those with what was returned.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AnimTestTree.h"
#include "core/QoUiPyxSystem.h"

using namespace animtest;

namespace {

std::vector<std::string>& Msgs() {
  static std::vector<std::string> m;
  return m;
}
// Joins severity, file and text, so a message reads like "4 QoUiPyxSystem: WSAAsyncSelect failed,
// ...", the form the tests search.
int32_t CollectMsg(int severity, int, int, QoErr, const char* file, int, const char* text) {
  Msgs().push_back(std::to_string(severity) + " " + file + ": " + text);
  return 0;
}

// A channel record with its tag, type and descriptor; the rest zero.
QoTUtIOChannel Channel(const char (&tag)[5], int32_t ioType, int fd) {
  QoTUtIOChannel c{};
  // Copies the four letters without the literal's terminating null, which the array of five
  // includes.
  std::copy(tag, tag + 4, c.tag);
  c.ioType = ioType;
  c.socket = fd;
  return c;
}

std::vector<QoUWord>& Ticks() {
  static std::vector<QoUWord> t;
  return t;
}
void Tick(QoWord, uint32_t, QoUWord id, uint32_t) { Ticks().push_back(id); }

struct SocketCall {
  QoTUiSocketReg* reg;
  bool sameInAllThree;
};
std::vector<SocketCall>& Calls() {
  static std::vector<SocketCall> c;
  return c;
}
int32_t OnSocket(QoTUiSocketReg* a, QoTUiSocketReg* b, QoTUiSocketReg* c) {
  Calls().push_back({a, a == b && b == c});
  // Takes the waiting byte off the socket; left there, it would make the descriptor readable again
  // at the next pump.
  char buf[16];
  (void)!read(a->socket, buf, sizeof buf);
  return 0;
}
// A callback that ends its own registration, as a closing channel does.
QoTUiSocketReg* g_self = nullptr;
// Reads nothing: a hung-up socket stays readable, so it is the unregistering that keeps the next
// pump quiet.
int32_t OnSocketUnregister(QoTUiSocketReg* a, QoTUiSocketReg*, QoTUiSocketReg*) {
  Calls().push_back({a, true});
  // Unregistering nulls g_self through its address, and the registration must not be used after
  // this.
  QoUiSocketUnregister(&g_self);
  return 0;
}

class PyxSystem : public AnimTree {
 protected:
  void SetUp() override {
    AnimTree::SetUp();
    QoUtMsgResetForTest();
    QoUtMsgSetHandler(0, 0, CollectMsg);
    Msgs().clear();
    Ticks().clear();
    Calls().clear();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);  // hand-made dispatches find nothing to read
    channel_ = Channel("oiOI", QO_IO_SOCKET, fds_[0]);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
    QoUtMsgResetForTest();
    AnimTree::TearDown();
  }
  int fds_[2] = {-1, -1};
  QoTUtIOChannel channel_{};
};

}  // namespace

TEST_F(PyxSystem, TimersRunOnTheEventLoop) {
  // Id 0 names no timer, so killing it answers 1, and a timer without a callback is refused with
  // id 0.
  EXPECT_EQ(QoUiKillTimer(0), 1);
  EXPECT_EQ(QoUiSetTimer(100, nullptr, 0), 0u);
  uint32_t id = QoUiSetTimer(100, Tick, 77);
  ASSERT_NE(id, 0u);
  Advance(100);
  Advance(100);
  EXPECT_EQ(Ticks(), (std::vector<QoUWord>{id, id}));
  EXPECT_EQ(QoUiKillTimer(id), 0);
  Advance(1000);
  EXPECT_EQ(Ticks().size(), 2u);
  EXPECT_EQ(loop_->TimerCount(), 0u);

  // the blocking pump step dispatches what falls due
  id = QoUiSetTimer(0, Tick, 0);
  // The test clock stands still during the wait, so the timer has period 0 to be due already.
  EXPECT_EQ(QoUiWaitMessage(), 1);
  EXPECT_EQ(Ticks().size(), 3u);
  QoUiKillTimer(id);
}

TEST_F(PyxSystem, AnimTimerStartNeedsARootAndHonoursTheMode) {
  // SetUp made the scenario the root; without one the start is refused and leaves no timer on the
  // loop.
  QoUtAnimSetRootObject(0);
  EXPECT_EQ(QoUiAnimTimerStart(500, Tick), 0u);
  EXPECT_EQ(loop_->TimerCount(), 0u);
  QoErr err;
  QoUtAnimSetRootObject(QoUtGetInstData(kScen, err));
  QoUtAnimSetMode(QO_ANIM_NORMAL);
  uint32_t id = QoUiAnimTimerStart(500, Tick);
  EXPECT_NE(id, 0u);
  Advance(500);
  EXPECT_EQ(Ticks(), (std::vector<QoUWord>{id}));
  QoUiKillTimer(id);
  // high speed on a stopped clock: no loop, no timer
  QoUtAnimSetMode(QO_ANIM_HIGHSPEED);
  EXPECT_EQ(QoUiAnimTimerStart(500, Tick), 0u);
  EXPECT_EQ(loop_->TimerCount(), 0u);
}

TEST_F(PyxSystem, SocketActivityReachesItsCallback) {
  QoTUiSocketReg* reg = reinterpret_cast<QoTUiSocketReg*>(1);
  ASSERT_EQ(QoUiSocketRegister(&channel_, OnSocket, 99, &reg), 0);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->socket, fds_[0]);
  EXPECT_EQ(reg->channel, &channel_);
  EXPECT_EQ(reg->userData, 99);

  EXPECT_EQ(loop_->PumpPending(), 0);
  ASSERT_EQ(write(fds_[1], "x", 1), 1);
  EXPECT_EQ(loop_->PumpPending(), 1);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].reg, reg);
  EXPECT_TRUE(Calls()[0].sameInAllThree);

  // dispatch by hand: other messages and unknown sockets are not ours
  EXPECT_EQ(QoUiSocketDispatch(0x471, fds_[0], QO_UI_FD_READ), -1);
  EXPECT_EQ(QoUiSocketDispatch(QO_UI_SOCKET_MSG, fds_[1], QO_UI_FD_READ), -1);
  EXPECT_EQ(QoUiSocketDispatch(QO_UI_SOCKET_MSG, 12345, QO_UI_FD_READ), -1);
  // Runs the callback although no byte waits, taking the calls from 1 to 2; the three refused
  // dispatches above added none.
  EXPECT_EQ(QoUiSocketDispatch(QO_UI_SOCKET_MSG, fds_[0], QO_UI_FD_READ), 0);
  EXPECT_EQ(Calls().size(), 2u);

  EXPECT_EQ(QoUiSocketUnregister(&reg), 0);
  EXPECT_EQ(reg, nullptr);
  // The pointer is null by now, which answers 3 just as a null address does.
  EXPECT_EQ(QoUiSocketUnregister(&reg), 3);
  EXPECT_EQ(QoUiSocketUnregister(nullptr), 3);
  // The byte stays unread in the socket, yet nothing is dispatched because the descriptor is no
  // longer watched.
  ASSERT_EQ(write(fds_[1], "y", 1), 1);
  EXPECT_EQ(loop_->PumpPending(), 0);
  EXPECT_EQ(QoUiSocketDispatch(QO_UI_SOCKET_MSG, fds_[0], QO_UI_FD_READ), -1);
  EXPECT_TRUE(Msgs().empty());
}

TEST_F(PyxSystem, ACallbackMayEndItsOwnRegistration) {
  ASSERT_EQ(QoUiSocketRegister(&channel_, OnSocketUnregister, 0, &g_self), 0);
  close(fds_[1]);  // the peer hangs up
  // Keeps TearDown from closing the same descriptor number a second time; close(-1) merely fails.
  fds_[1] = -1;
  EXPECT_EQ(loop_->PumpPending(), 1);
  EXPECT_EQ(Calls().size(), 1u);
  EXPECT_EQ(g_self, nullptr);
  EXPECT_EQ(loop_->PumpPending(), 0);
}

TEST_F(PyxSystem, ChannelsThatAreNoSocketsAreRefused) {
  struct Case {
    QoTUtIOChannel channel;
    std::string message;
  };
  const Case cases[] = {
      {Channel("xiOI", QO_IO_SOCKET, fds_[0]), "Invalid IO structure"},
      {Channel("oiOI", QO_IO_PIPE, fds_[0]), "File Discriptors for pipes not supported on PC"},
      {Channel("oiOI", 7, fds_[0]), "Invalid IO Type: 7"},
  };
  for (const Case& c : cases) {
    Msgs().clear();
    QoTUtIOChannel ch = c.channel;
    // Starts as a non-null dummy, so the null found afterwards shows that the refusal cleared it.
    QoTUiSocketReg* reg = reinterpret_cast<QoTUiSocketReg*>(1);
    EXPECT_EQ(QoUiSocketRegister(&ch, OnSocket, 0, &reg), -1) << c.message;
    EXPECT_EQ(reg, nullptr);
    ASSERT_EQ(Msgs().size(), 1u);
    EXPECT_NE(Msgs()[0].find(c.message), std::string::npos) << Msgs()[0];
  }
  QoTUiSocketReg* reg = nullptr;
  EXPECT_EQ(QoUiSocketRegister(nullptr, OnSocket, 0, &reg), -1);
  // a descriptor the loop cannot watch
  QoTUtIOChannel bad = Channel("oiOI", QO_IO_SOCKET, -1);
  Msgs().clear();
  EXPECT_EQ(QoUiSocketRegister(&bad, OnSocket, 0, &reg), -1);
  EXPECT_EQ(reg, nullptr);
  ASSERT_EQ(Msgs().size(), 1u);
  // rfind from position 0 tests for a prefix; what follows the comma is left open.
  EXPECT_EQ(Msgs()[0].rfind("4 QoUiPyxSystem: WSAAsyncSelect failed, ", 0), 0u) << Msgs()[0];
  EXPECT_EQ(QoUiSocketDispatch(QO_UI_SOCKET_MSG, static_cast<QoUWord>(-1), 0), -1);
}
