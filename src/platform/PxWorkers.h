// Helper threads for pure work handed out in numbered jobs; the calling thread works beside
// them. The helpers only run the function they are handed: the caller does everything else
// (it owns the objects, sends the messages and posts the errors), before and after Run.
#pragma once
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
  // fn(job, worker) for every job below count; returns once all are done.
  void Run(int32_t count, const std::function<void(int32_t, int32_t)>& fn) {
    if (count <= 0) return;
    Begin(fn);
    Post(count);
    End();
  }
  // A stream of jobs: after Begin the helpers run fn(job, worker) on each job as Post makes
  // it ready (jobs below `total`), in the order posted; End works beside them and returns
  // once every posted job is done. Without helpers the jobs run in End.
  void Begin(const std::function<void(int32_t, int32_t)>& fn) {
    std::lock_guard<std::mutex> lock(m_);
    fn_ = &fn;
    count_ = next_ = finished_ = 0;
  }
  void Post(int32_t total) {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (total <= count_) return;
      count_ = total;
    }
    wake_.notify_all();
  }
  void End() {
    for (;;) {
      int32_t j = 0;
      {
        std::lock_guard<std::mutex> lock(m_);
        if (next_ >= count_) break;
        j = next_++;
      }
      (*fn_)(j, 0);
      std::lock_guard<std::mutex> lock(m_);
      ++finished_;
    }
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [this] { return finished_ == count_; });
    fn_ = nullptr;
    count_ = next_ = finished_ = 0;
  }

 private:
  void Loop(int32_t worker) {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || (fn_ && next_ < count_); });
      if (quit_) return;
      const int32_t j = next_++;
      const std::function<void(int32_t, int32_t)>* fn = fn_;
      lock.unlock();
      (*fn)(j, worker);
      lock.lock();
      if (++finished_ == count_) done_.notify_all();
    }
  }
  std::vector<std::thread> helpers_;
  std::mutex m_;
  std::condition_variable wake_, done_;
  const std::function<void(int32_t, int32_t)>* fn_ = nullptr;
  int32_t count_ = 0, next_ = 0, finished_ = 0;  // posted, claimed, done
  bool quit_ = false;
};
