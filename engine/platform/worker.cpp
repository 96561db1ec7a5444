/*
 * Runs queued jobs on a lazily started pool and holds the completion side of tasks. A job enters
 * one mutex-guarded queue and is run by a worker's Loop(), by the thread calling Shutdown(), or by
 * the enqueuing thread when no thread could be started. A task's Run() ends in Finish(), which
 * publishes the error text and done flag that the waits, error() and TakeError() read.
 */
#include "engine/platform/worker.h"

#include <algorithm>
#include <deque>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

thread_local bool tOnWorker = false;

class Pool {
 public:
  // Logging here creates the log before the pool, so the log outlives the pool's exit-time join.
  Pool() { Log::Info("Worker pool: " + std::to_string(ThreadCount()) + " threads"); }
  ~Pool() { Shutdown(); }

  // hardware_concurrency() may return 0 when the count is unknown, so the result is clamped: 0
  // gives 1, 8 gives 7.
  static int ThreadCount() {
    int hardware = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, hardware - 1);
  }

  void Enqueue(std::function<void()> job) {
    bool noThreads;
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
      // While Shutdown() drains, threads_ is already swapped out, so stopping_ keeps a late job
      // from starting new threads; the drain picks it up instead.
      if (threads_.empty() && !stopping_) Start();
      noThreads = threads_.empty() && !stopping_;
    }
    wake_.notify_one();
    // Without any thread the job runs here rather than never.
    if (noThreads) {
      while (auto next = Pop()) RunGuarded(next);
    }
  }

  void Shutdown() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& t : threads) t.join();
    // Jobs queued after the last worker left still run, so no Wait() is left hanging.
    while (auto job = Pop()) RunGuarded(job);
    std::lock_guard lock(mutex_);
    stopping_ = false;
    // Enqueue() starts no threads while stopping_ is set, so the check shares the lock that clears
    // the flag.
    if (!queue_.empty()) Start();  // a job slipped in after the drain
  }

  bool stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

 private:
  // The caller must hold mutex_. If a launch throws partway, the threads already in threads_ stay
  // and serve the queue.
  void Start() {
    try {
      for (int i = 0; i < ThreadCount(); ++i) threads_.emplace_back([this] { Loop(); });
    } catch (const std::exception& e) {
      Log::Error(std::string("Worker pool: cannot start a thread: ") + e.what());
    }
  }

  std::function<void()> Pop() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return {};
    auto job = std::move(queue_.front());
    queue_.pop_front();
    return job;
  }

  void Loop() {
    tOnWorker = true;
    for (;;) {
      // Declared inside the loop so a finished job and its captures are destroyed before the
      // thread waits again.
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing left to drain
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      RunGuarded(job);
    }
  }

  // Tasks catch their own exceptions; this keeps a raw job from taking the thread down.
  static void RunGuarded(std::function<void()>& job) {
    try {
      job();
    } catch (...) {
      Log::Error("Worker job threw an exception");
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

void Workers::Enqueue(std::function<void()> job) { ThePool().Enqueue(std::move(job)); }

void Workers::Shutdown() {
  // A worker joining the pool would wait for itself.
  if (tOnWorker) {
    Log::Error("Workers::Shutdown called from a worker thread; ignored");
    return;
  }
  ThePool().Shutdown();
}

bool Workers::IsShuttingDown() { return ThePool().stopping(); }
int Workers::ThreadCount() { return Pool::ThreadCount(); }
bool Workers::OnWorkerThread() { return tOnWorker; }

void TaskState::Wait() const {
  std::unique_lock lock(mutex_);
  doneChanged_.wait(lock, [&] { return IsDone(); });
}

bool TaskState::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return doneChanged_.wait_for(lock, timeout, [&] { return IsDone(); });
}

const std::string& TaskState::error() const {
  static const std::string kNone;
  return IsDone() ? error_ : kNone;
}

void TaskState::Finish(std::string error) {
  if (!error.empty()) Log::Warning("Worker task failed: " + error);
  {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
    // Stored after error_, so a reader that sees IsDone() also sees the text, and under mutex_, so
    // a waiter cannot miss the change between its check and its sleep.
    done_.store(true, std::memory_order_release);
  }
  doneChanged_.notify_all();
}

std::string TaskState::TakeError() {
  if (!IsDone()) return "task still running";
  if (taken_) return "result already taken";
  taken_ = true;
  return {};
}

}  // namespace engine
