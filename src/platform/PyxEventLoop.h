// The event loop of the program: repeating timers with ids, file-descriptor readiness
// callbacks, a non-blocking pump of pending work, and run/quit with an exit code.
// One interface with two backends: poll() here (libraries, tests, the window-less
// program) and the Qt loop when the shell runs.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace pyx {

using TimerId = uint32_t;  // 0 means no timer

enum FdEvents : unsigned {
  kFdRead = 1,
  kFdWrite = 2,
  kFdClosed = 4,  // hang-up or error on the descriptor
};

class EventLoop {
 public:
  using TimerFn = std::function<void(TimerId)>;
  using FdFn = std::function<void(int fd, unsigned events)>;

  virtual ~EventLoop() = default;

  // A repeating timer; the first tick comes one period from now. Answers its id.
  virtual TimerId AddTimer(uint32_t periodMs, TimerFn fn) = 0;
  // Removes a timer; false when the id is unknown. Safe inside the timer's own callback.
  virtual bool RemoveTimer(TimerId id) = 0;
  // Calls fn when fd becomes ready for the asked events (kFdClosed is always reported).
  // A second watch on the same fd replaces the first.
  virtual bool WatchFd(int fd, unsigned events, FdFn fn) = 0;
  virtual bool UnwatchFd(int fd) = 0;
  // Runs every timer that is due and every ready descriptor once, without blocking.
  // Answers how many callbacks ran.
  virtual int PumpPending() = 0;
  // Blocks until something is ready (at most timeoutMs, -1 for no limit), then pumps.
  virtual int WaitAndDispatch(int timeoutMs) = 0;
  // Runs until Quit; answers the code given to Quit.
  virtual int Run() = 0;
  virtual void Quit(int code) = 0;
  // True once Quit was called and not yet consumed by Run.
  virtual bool QuitPending() const = 0;
};

// The poll() backend. The clock can be replaced so that tests step time by hand.
class PollEventLoop : public EventLoop {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds, monotonic

  PollEventLoop();
  explicit PollEventLoop(Clock clock);
  ~PollEventLoop() override;

  TimerId AddTimer(uint32_t periodMs, TimerFn fn) override;
  bool RemoveTimer(TimerId id) override;
  bool WatchFd(int fd, unsigned events, FdFn fn) override;
  bool UnwatchFd(int fd) override;
  int PumpPending() override;
  int WaitAndDispatch(int timeoutMs) override;
  int Run() override;
  void Quit(int code) override;
  bool QuitPending() const override;

  size_t TimerCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The loop the program runs on. Until one is set, a poll loop is made on first use.
EventLoop& CurrentEventLoop();
// Installs a loop (the shell installs its Qt loop); null goes back to the default.
void SetCurrentEventLoop(EventLoop* loop);
// Drops the default loop and any installed one (tests).
void ResetEventLoopForTest();

// Milliseconds of the monotonic clock, 64-bit so that it never wraps.
int64_t MonotonicMs();

}  // namespace pyx
