/*
 * Runs the program's timers and descriptor watches on Qt's event processing. Timer and notifier
 * signals lead to a stored callback, and each callback run adds to dispatched_, the count that a
 * pump or a wait answers. A callback may remove or replace its own source, so Qt objects taken out
 * by the methods are freed with deleteLater. Quit leaves a pending flag that keeps later waits
 * from blocking until Run takes it.
 */
#include "shell/QtEventLoop.h"

#include <poll.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

namespace pyx {

// At least one notifier is set: a watch for neither reading nor writing gets a read notifier,
// whose activation passes no event bits.
struct QtEventLoop::Watch {
  FdFn fn;
  unsigned events = 0;
  std::unique_ptr<QSocketNotifier> read, write;
};

QtEventLoop::QtEventLoop() = default;

QtEventLoop::~QtEventLoop() {
  for (auto& [id, t] : timers_) delete t;
  timers_.clear();
  watches_.clear();
}

TimerId QtEventLoop::AddTimer(uint32_t periodMs, TimerFn fn) {
  const TimerId id = ++nextId_;
  auto* t = new QTimer();
  t->setInterval(static_cast<int>(periodMs));
  QObject::connect(t, &QTimer::timeout, [this, id, fn] {
    // the timer may be removed by its own callback
    if (!timers_.count(id)) return;
    ++dispatched_;
    fn(id);
    if (waiting_) waiting_->quit();
  });
  timers_[id] = t;
  t->start();
  return id;
}

bool QtEventLoop::RemoveTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  it->second->stop();
  // The timer may be the one whose callback is running. Its connection holds that callback, so the
  // object has to outlast the signal.
  it->second->deleteLater();
  timers_.erase(it);
  return true;
}

void QtEventLoop::Fire(int fd, unsigned events) {
  auto it = watches_.find(fd);
  if (it == watches_.end()) return;
  // a hang-up or an error is said as such, as the poll backend does
  struct pollfd p {
    fd, POLLIN, 0
  };
  // The zero time-out only samples the descriptor and does not block. A hang-up seen by a read
  // watch gives kFdRead and kFdClosed together.
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) events |= kFdClosed;
  FdFn fn = it->second->fn;  // the watch may be replaced or removed inside
  ++dispatched_;
  fn(fd, events);
  if (waiting_) waiting_->quit();
}

bool QtEventLoop::WatchFd(int fd, unsigned events, FdFn fn) {
  if (fd < 0 || !fn) return false;
  auto w = std::make_unique<Watch>();
  w->fn = std::move(fn);
  w->events = events;
  if (events & kFdRead) {
    w->read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(w->read.get(), &QSocketNotifier::activated, [this, fd] { Fire(fd, kFdRead); });
  }
  if (events & kFdWrite) {
    w->write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(w->write.get(), &QSocketNotifier::activated,
                     [this, fd] { Fire(fd, kFdWrite); });
  }
  if (!(events & (kFdRead | kFdWrite))) {
    // only the hang-up is asked for: it shows as readable
    w->read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(w->read.get(), &QSocketNotifier::activated, [this, fd] { Fire(fd, 0); });
  }
  auto old = watches_.find(fd);
  if (old != watches_.end()) {
    if (old->second->read) old->second->read.release()->deleteLater();
    if (old->second->write) old->second->write.release()->deleteLater();
  }
  watches_[fd] = std::move(w);
  return true;
}

bool QtEventLoop::UnwatchFd(int fd) {
  auto it = watches_.find(fd);
  if (it == watches_.end()) return false;
  // notifiers may be inside their own signal: they go once control is back in the loop
  if (it->second->read) {
    it->second->read->setEnabled(false);
    it->second->read.release()->deleteLater();
  }
  if (it->second->write) {
    it->second->write->setEnabled(false);
    it->second->write.release()->deleteLater();
  }
  watches_.erase(it);
  return true;
}

int QtEventLoop::PumpPending() {
  dispatched_ = 0;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return dispatched_;
}

// A negative timeoutMs starts no limit timer, so the wait lasts until a callback runs or Quit is
// called; 0 only handles what is ready. With 50 and nothing due, the limit ends the wait after
// about 50 ms and the answer is 0.
int QtEventLoop::WaitAndDispatch(int timeoutMs) {
  dispatched_ = 0;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (dispatched_ || quitPending_ || timeoutMs == 0) return dispatched_;
  // wait in a nested loop that the first callback (or the time-out) ends
  QEventLoop wait;
  QTimer limit;
  if (timeoutMs > 0) {
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
    limit.start(timeoutMs);
  }
  waiting_ = &wait;
  wait.exec();
  waiting_ = nullptr;
  return dispatched_;
}

int QtEventLoop::Run() {
  // A Quit made before Run is honoured at once and used up, so the next Run loops again.
  if (quitPending_) {
    quitPending_ = false;
    return quitCode_;
  }
  QEventLoop loop;
  loop_ = &loop;
  const int code = loop.exec();
  loop_ = nullptr;
  quitPending_ = false;
  return code;
}

void QtEventLoop::Quit(int code) {
  quitCode_ = code;
  quitPending_ = true;
  // When a wait runs inside Run both loops are told to end, and Run answers this code.
  if (waiting_) waiting_->quit();
  if (loop_) loop_->exit(code);
}

}  // namespace pyx
