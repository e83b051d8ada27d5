/*
 * Dispatches timers and descriptor callbacks from one loop built on poll. WaitAndDispatch sleeps
 * until a descriptor is ready, the next timer falls due or the caller's limit passes, then runs
 * descriptor callbacks and after them the due timers; Run repeats this until Quit or until nothing
 * is left to wait for. Callbacks may change the timer and watch lists, so both dispatchers first
 * copy what is ready and look each entry up again before calling it. No lock guards these lists,
 * so they belong to one thread.
 */
#include "platform/PyxEventLoop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/PxClock.h"

namespace pyx {

int64_t MonotonicMs() { return static_cast<int64_t>(platform::monotonicMillis()); }

struct PollEventLoop::Impl {
  struct Timer {
    TimerId id;
    uint32_t period;
    int64_t due;
    std::shared_ptr<TimerFn> fn;  // shared: the callback may remove its own timer
  };
  struct Watch {
    int fd;
    unsigned events;
    std::shared_ptr<FdFn> fn;
  };
  Clock clock;
  std::vector<Timer> timers;
  std::vector<Watch> watches;
  std::vector<pollfd> pfds;  // reused between waits
  TimerId nextId = 1;
  bool quit = false;
  int quitCode = 0;

  int64_t Now() const { return clock ? clock() : MonotonicMs(); }

  int RunDueTimers() {
    int ran = 0;
    // Read once, so a slow callback does not make further timers due in this pass.
    int64_t now = Now();
    // Ids due now, in the order they fall due; callbacks may add or remove timers.
    std::vector<TimerId> due;
    for (const auto& t : timers)
      if (t.due <= now) due.push_back(t.id);
    for (TimerId id : due) {
      auto it =
          std::find_if(timers.begin(), timers.end(), [id](const Timer& t) { return t.id == id; });
      // An earlier callback of this pass has removed the timer.
      if (it == timers.end()) continue;
      // Next tick one period after this one, skipping ticks that were missed.
      int64_t period = it->period ? it->period : 1;
      // Keeps ticks on the original grid: due 100, period 50 and now 230 give 130 / 50 + 1 = 3
      // periods, so the next is 250. A zero period counts as 1, which avoids a division by zero.
      // This is done before the call because the callback may change the vector and invalidate
      // `it`.
      it->due += period * ((now - it->due) / period + 1);
      auto fn = it->fn;
      (*fn)(id);
      ++ran;
    }
    return ran;
  }

  int MsToNextTimer() const {
    if (timers.empty()) return -1;
    int64_t now = Now(), next = INT64_MAX;
    for (const auto& t : timers) next = std::min(next, t.due);
    // An overdue timer gives 0, and the cap keeps a far one within int; waking early is harmless,
    // as the wait is worked out afresh.
    return next <= now ? 0 : static_cast<int>(std::min<int64_t>(next - now, 1 << 30));
  }

  int PollFds(int timeoutMs) {
    pfds.clear();
    for (const auto& w : watches) {
      short ev = 0;
      if (w.events & kFdRead) ev |= POLLIN;
      if (w.events & kFdWrite) ev |= POLLOUT;
      pfds.push_back(pollfd{w.fd, ev, 0});
    }
    int n;
    do n = ::poll(pfds.data(), pfds.size(), timeoutMs);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return 0;
    // Copy the ready set first: callbacks may change the watch list.
    std::vector<std::pair<int, unsigned>> ready;
    for (const auto& p : pfds) {
      if (!p.revents) continue;
      unsigned ev = 0;
      if (p.revents & POLLIN) ev |= kFdRead;
      if (p.revents & POLLOUT) ev |= kFdWrite;
      // poll reports these conditions unasked, so even a watch with no events requested hears of a
      // closed descriptor.
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ev |= kFdClosed;
      ready.emplace_back(p.fd, ev);
    }
    int ran = 0;
    for (auto [fd, ev] : ready) {
      // Looked up by number, so a descriptor unwatched by an earlier callback is skipped, and one
      // watched anew gets its new callback.
      auto it = std::find_if(watches.begin(), watches.end(),
                             [fd = fd](const Watch& w) { return w.fd == fd; });
      if (it == watches.end()) continue;
      // This copy keeps the function alive if it unwatches or replaces itself while running.
      auto fn = it->fn;
      (*fn)(fd, ev);
      ++ran;
    }
    return ran;
  }
};

PollEventLoop::PollEventLoop() : impl_(std::make_unique<Impl>()) {}
PollEventLoop::PollEventLoop(Clock clock) : impl_(std::make_unique<Impl>()) {
  impl_->clock = std::move(clock);
}
PollEventLoop::~PollEventLoop() = default;

TimerId PollEventLoop::AddTimer(uint32_t periodMs, TimerFn fn) {
  TimerId id = impl_->nextId++;
  // Id 0 is skipped when the counter wraps, so it is never handed out.
  if (impl_->nextId == 0) impl_->nextId = 1;
  impl_->timers.push_back(
      Impl::Timer{id, periodMs, impl_->Now() + periodMs, std::make_shared<TimerFn>(std::move(fn))});
  return id;
}

bool PollEventLoop::RemoveTimer(TimerId id) {
  auto& t = impl_->timers;
  auto it = std::find_if(t.begin(), t.end(), [id](const Impl::Timer& x) { return x.id == id; });
  if (it == t.end()) return false;
  t.erase(it);
  return true;
}

bool PollEventLoop::WatchFd(int fd, unsigned events, FdFn fn) {
  if (fd < 0) return false;
  auto& w = impl_->watches;
  auto it = std::find_if(w.begin(), w.end(), [fd](const Impl::Watch& x) { return x.fd == fd; });
  auto shared = std::make_shared<FdFn>(std::move(fn));
  // Watching a descriptor again replaces its events and callback, so there is at most one entry
  // per descriptor and UnwatchFd need erase only one.
  if (it != w.end()) {
    it->events = events;
    it->fn = shared;
  } else {
    w.push_back(Impl::Watch{fd, events, shared});
  }
  return true;
}

bool PollEventLoop::UnwatchFd(int fd) {
  auto& w = impl_->watches;
  auto it = std::find_if(w.begin(), w.end(), [fd](const Impl::Watch& x) { return x.fd == fd; });
  if (it == w.end()) return false;
  w.erase(it);
  return true;
}

int PollEventLoop::PumpPending() {
  // Timers run before descriptors here, the reverse of WaitAndDispatch.
  int ran = impl_->RunDueTimers();
  if (!impl_->watches.empty()) ran += impl_->PollFds(0);
  return ran;
}

int PollEventLoop::WaitAndDispatch(int timeoutMs) {
  int toTimer = impl_->MsToNextTimer();
  int wait = timeoutMs;
  // Takes the shorter wait, with negative meaning no limit: -1 and a timer in 40 ms give 40, while
  // 10 and 40 give 10.
  if (toTimer >= 0 && (wait < 0 || toTimer < wait)) wait = toTimer;
  int ran = 0;
  if (!impl_->watches.empty()) {
    ran += impl_->PollFds(wait);
  } else if (wait != 0 && !impl_->clock) {
    // Reached only without an injected clock; with one, the loop does not sleep for timers alone,
    // since real time would not move that clock.
    if (wait < 0) return 0;  // nothing could ever wake us
    ::poll(nullptr, 0, wait);
  }
  ran += impl_->RunDueTimers();
  return ran;
}

int PollEventLoop::Run() {
  while (!impl_->quit) {
    if (impl_->timers.empty() && impl_->watches.empty()) break;
    WaitAndDispatch(-1);
  }
  // Cleared so that Run can be called again. A Quit made before Run ends it at once, and the code
  // stays until the next Quit.
  impl_->quit = false;
  return impl_->quitCode;
}

void PollEventLoop::Quit(int code) {
  impl_->quit = true;
  impl_->quitCode = code;
}

bool PollEventLoop::QuitPending() const { return impl_->quit; }

size_t PollEventLoop::TimerCount() const { return impl_->timers.size(); }

namespace {
std::unique_ptr<PollEventLoop> g_default;
// Not owned: whoever sets it must keep the loop alive until it is replaced or set to null, which
// brings the default loop back.
EventLoop* g_current = nullptr;
}  // namespace

EventLoop& CurrentEventLoop() {
  if (g_current) return *g_current;
  if (!g_default) g_default = std::make_unique<PollEventLoop>();
  return *g_default;
}

void SetCurrentEventLoop(EventLoop* loop) { g_current = loop; }

void ResetEventLoopForTest() {
  g_current = nullptr;
  // References to the default loop obtained earlier dangle after this.
  g_default.reset();
}

}  // namespace pyx
