/*
 * Exercises the poll-based event loop and the shared-library wrapper. Timer tests hand the loop a
 * clock read from a local variable, so time moves only when the test assigns it and PumpPending
 * runs what has become due. Descriptor and quit tests use the default clock and a real pipe, with
 * callbacks that record events or end the loop. The library tests open the C library and look for
 * symbols that exist and one that does not, checking the reason text as well as the result.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/PyxEventLoop.h"
#include "platform/PyxLibrary.h"

using namespace pyx;

TEST(EventLoop, TimersTickOnTheSteppedClock) {
  int64_t now = 1000;
  PollEventLoop loop([&] { return now; });
  std::vector<std::string> ticks;
  // Due times count from the clock at the call, so the first ticks fall at 1100 and 1250. Each
  // entry records the clock's value when the callback ran, not the time the tick was due.
  TimerId a = loop.AddTimer(100, [&](TimerId) { ticks.push_back("a" + std::to_string(now)); });
  TimerId b = loop.AddTimer(250, [&](TimerId) { ticks.push_back("b" + std::to_string(now)); });
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(loop.PumpPending(), 0);  // nothing due yet
  now = 1100;
  EXPECT_EQ(loop.PumpPending(), 1);
  now = 1250;
  // Both are due: a since 1200, b exactly now.
  EXPECT_EQ(loop.PumpPending(), 2);
  now = 1700;  // missed ticks of a are skipped, not replayed
  EXPECT_EQ(loop.PumpPending(), 2);
  now = 1750;  // b keeps its phase: 1250, (1500 missed), 1750
  EXPECT_EQ(loop.PumpPending(), 1);
  now = 1800;
  EXPECT_EQ(loop.PumpPending(), 1);
  EXPECT_EQ(ticks, (std::vector<std::string>{"a1100", "a1250", "b1250", "a1700", "b1700", "b1750",
                                             "a1800"}));
  EXPECT_TRUE(loop.RemoveTimer(a));
  EXPECT_FALSE(loop.RemoveTimer(a));
  EXPECT_EQ(loop.TimerCount(), 1u);
}

TEST(EventLoop, TimerCanRemoveItselfAndOthers) {
  int64_t now = 0;
  PollEventLoop loop([&] { return now; });
  int runs = 0;
  TimerId other = 0;
  TimerId self = loop.AddTimer(10, [&](TimerId id) {
    ++runs;
    loop.RemoveTimer(id);
    // The variable is captured by reference because the second timer does not exist yet when this
    // callback is made; its number is filled in before the clock moves.
    loop.RemoveTimer(other);
  });
  other = loop.AddTimer(10, [&](TimerId) { ++runs; });
  now = 10;
  loop.PumpPending();
  EXPECT_EQ(runs, 1);  // the other was removed before its turn
  EXPECT_EQ(loop.TimerCount(), 0u);
  EXPECT_NE(self, 0u);
}

TEST(EventLoop, DescriptorReadinessAndHangUp) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  PollEventLoop loop;
  std::vector<unsigned> seen;
  loop.WatchFd(fds[0], kFdRead, [&](int fd, unsigned ev) {
    seen.push_back(ev);
    char c;
    // The byte has to be taken out, or the pipe would stay readable and the next dispatch would
    // report the same data again.
    if (ev & kFdRead) (void)read(fd, &c, 1);
  });
  EXPECT_EQ(loop.PumpPending(), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(loop.WaitAndDispatch(1000), 1);
  close(fds[1]);
  EXPECT_EQ(loop.WaitAndDispatch(1000), 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0] & kFdRead);
  EXPECT_TRUE(seen[1] & kFdClosed);
  EXPECT_TRUE(loop.UnwatchFd(fds[0]));
  EXPECT_FALSE(loop.UnwatchFd(fds[0]));
  close(fds[0]);
}

TEST(EventLoop, RunEndsWithTheQuitCode) {
  PollEventLoop loop;
  int ticks = 0;
  loop.AddTimer(1, [&](TimerId) {
    if (++ticks == 3) loop.Quit(7);
  });
  EXPECT_EQ(loop.Run(), 7);
  EXPECT_EQ(ticks, 3);
  // Run uses up the request, so the loop is not left marked as quitting.
  EXPECT_FALSE(loop.QuitPending());
}

TEST(EventLoop, CurrentLoopCanBeReplaced) {
  ResetEventLoopForTest();
  EventLoop& def = CurrentEventLoop();
  EXPECT_EQ(&def, &CurrentEventLoop());
  PollEventLoop mine;
  // The loop is a local object, so the reset that follows must come before the test ends, or the
  // current loop would be a dangling pointer.
  SetCurrentEventLoop(&mine);
  EXPECT_EQ(&CurrentEventLoop(), &mine);
  ResetEventLoopForTest();
}

TEST(Library, OpenFailureSaysWhy) {
  std::string why;
  EXPECT_EQ(LibraryOpen("/nonexistent/libnothing.so", &why), nullptr);
  EXPECT_FALSE(why.empty());
  void* self = LibraryOpen("libc.so.6", &why);
  ASSERT_NE(self, nullptr);
  EXPECT_NE(LibrarySymbol(self, "strlen"), nullptr);
  EXPECT_EQ(LibrarySymbol(self, "NoSuchSymbolAnywhere"), nullptr);
  EXPECT_TRUE(LibraryClose(self));
  // Closing a null handle counts as success.
  EXPECT_TRUE(LibraryClose(nullptr));
}

TEST(Library, MissingSymbolSaysWhy) {
  std::string why = "stale";
  void* self = LibraryOpen("libc.so.6", &why);
  ASSERT_NE(self, nullptr);
  EXPECT_NE(LibrarySymbol(self, "strlen", &why), nullptr);
  // Success empties the text, so a reason left by an earlier call cannot be taken for a new one.
  EXPECT_EQ(why, "");
  EXPECT_EQ(LibrarySymbol(self, "NoSuchSymbolAnywhere", &why), nullptr);
  EXPECT_NE(why.find("NoSuchSymbolAnywhere"), std::string::npos) << why;
  EXPECT_EQ(LibrarySymbol(nullptr, "strlen", &why), nullptr);
  EXPECT_TRUE(LibraryClose(self));
}
