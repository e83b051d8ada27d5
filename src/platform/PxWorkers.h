// Helper threads for pure work handed out in numbered jobs; the calling thread works beside
// them. The helpers only run the function they are handed: the caller does everything else
// (it owns the objects, sends the messages and posts the errors), before and after Run.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class PxWorkers {
 public:
  // `threads` in all, the caller's own included (at least 1).
  explicit PxWorkers(int32_t threads) {
    for (int32_t i = 1; i < threads; ++i) helpers_.emplace_back([this, i] { Loop(i); });
  }
  ~PxWorkers() {
    {
      std::lock_guard<std::mutex> lock(m_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_) t.join();
  }
  PxWorkers(const PxWorkers&) = delete;
  PxWorkers& operator=(const PxWorkers&) = delete;
  int32_t Count() const { return static_cast<int32_t>(helpers_.size()) + 1; }
  // fn(job, worker) for every job below count, worker 0 the caller's; returns once all are done.
  void Run(int32_t count, const std::function<void(int32_t, int32_t)>& fn) {
    if (count <= 0) return;
    if (helpers_.empty()) {
      for (int32_t j = 0; j < count; ++j) fn(j, 0);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      fn_ = &fn;
      count_ = count;
      next_.store(0);
      busy_ = static_cast<int32_t>(helpers_.size());
      ++generation_;
    }
    wake_.notify_all();
    Work(0);
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [this] { return busy_ == 0; });
    fn_ = nullptr;
  }

 private:
  void Work(int32_t worker) {
    for (int32_t j = next_.fetch_add(1); j < count_; j = next_.fetch_add(1)) (*fn_)(j, worker);
  }
  void Loop(int32_t worker) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_);
        wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
      }
      Work(worker);
      std::lock_guard<std::mutex> lock(m_);
      if (--busy_ == 0) done_.notify_one();
    }
  }
  std::vector<std::thread> helpers_;
  std::mutex m_;
  std::condition_variable wake_, done_;
  const std::function<void(int32_t, int32_t)>* fn_ = nullptr;
  int32_t count_ = 0;
  std::atomic<int32_t> next_{0};
  int32_t busy_ = 0;
  uint64_t generation_ = 0;
  bool quit_ = false;
};
