// The Qt backend of the program's event loop: timers are QTimers and descriptor watches
// QSocketNotifiers, so that remote commands, auto-save and the animation run while the
// windows take their events.
#pragma once
#include <map>
#include <memory>

#include "platform/PyxEventLoop.h"

class QEventLoop;
class QTimer;
class QSocketNotifier;

namespace pyx {

class QtEventLoop : public EventLoop {
 public:
  QtEventLoop();
  ~QtEventLoop() override;

  TimerId AddTimer(uint32_t periodMs, TimerFn fn) override;
  bool RemoveTimer(TimerId id) override;
  bool WatchFd(int fd, unsigned events, FdFn fn) override;
  bool UnwatchFd(int fd) override;
  int PumpPending() override;
  int WaitAndDispatch(int timeoutMs) override;
  int Run() override;
  void Quit(int code) override;
  bool QuitPending() const override { return quitPending_; }

  size_t TimerCount() const { return timers_.size(); }

 private:
  struct Watch;
  void Fire(int fd, unsigned events);
  std::map<TimerId, QTimer*> timers_;
  std::map<int, std::unique_ptr<Watch>> watches_;
  TimerId nextId_ = 0;
  QEventLoop* loop_ = nullptr;
  QEventLoop* waiting_ = nullptr;
  bool quitPending_ = false;
  int quitCode_ = 0;
  int dispatched_ = 0;
};

}  // namespace pyx
