// Worker tasks: work run on a small fixed thread pool, its result handed back to the main thread.
//
//   auto task = RunOnWorker([=] { return Pack(items); });     // Task<T>, awaitable by a routine
//   auto packed = co_await task;                               // Result<T>: value, or the error text
//   RunOnWorker(work, [](Result<T> r) { ... });                // or a callback, run at MainThread::Pump()
//
// A task satisfies the routine awaitable contract: IsDone() (thread-safe) and Take() (once, on the
// main thread). An exception thrown by the work is caught on the worker and becomes a failed task:
// Take() then returns a failed Result<T> (Status for void work) carrying the exception's text.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/main_thread.h"
#include "engine/core/result.h"

namespace engine {

// The pool: max(1, hardware threads - 1) threads, started on first use, joined at process exit.
class Workers {
 public:
  static void Enqueue(std::function<void()> job);
  // Runs every job already queued, then joins the threads. The next Enqueue starts a fresh pool.
  // For tests and process exit; must not be called from a worker thread.
  static void Shutdown();
  // True while Shutdown() drains the pool: long jobs (web transfers) check it to give up early.
  static bool IsShuttingDown();
  static int ThreadCount();
  static bool OnWorkerThread();
};

// What Take() hands back: Result<T>, or Status for void work.
template <class T>
struct TaskResultOf { using type = Result<T>; };
template <>
struct TaskResultOf<void> { using type = Status; };
template <class T>
using TaskResult = typename TaskResultOf<T>::type;

// The completion state shared by every task type.
class TaskState {
 public:
  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  // Blocking waits, for tests and shutdown only (never in a frame).
  void Wait() const;
  bool WaitFor(std::chrono::milliseconds timeout) const;
  // Valid once IsDone().
  bool failed() const { return IsDone() && !error_.empty(); }
  const std::string& error() const;

 protected:
  template <class F>
  void Guard(F&& body) {
    try {
      body();
      Finish({});
    } catch (const std::exception& e) {
      Finish(e.what()[0] ? e.what() : "exception without a message");
    } catch (...) {
      Finish("unknown exception");
    }
  }
  // Empty error text = success. Logs failures.
  void Finish(std::string error);
  // Fails a second Take() or a Take() before the task is done.
  std::string TakeError();

 private:
  std::atomic<bool> done_{false};
  bool taken_ = false;  // main thread only
  std::string error_;
  mutable std::mutex mutex_;
  mutable std::condition_variable doneChanged_;
};

template <class T>
class Task : public TaskState {
 public:
  TaskResult<T> Take() {
    if (std::string e = TakeError(); !e.empty()) return TaskResult<T>::Fail(std::move(e));
    if (!value_) return TaskResult<T>::Fail(error());
    TaskResult<T> r(std::move(*value_));
    value_.reset();
    return r;
  }
  template <class F>
  void Run(F& work) {
    Guard([&] { value_.emplace(work()); });
  }

 private:
  std::optional<T> value_;
};

template <>
class Task<void> : public TaskState {
 public:
  Status Take() {
    if (std::string e = TakeError(); !e.empty()) return Status::Fail(std::move(e));
    return failed() ? Status::Fail(error()) : Status::Ok();
  }
  template <class F>
  void Run(F& work) {
    Guard([&] { work(); });
  }
};

// Runs work on the pool. With onMainThread, the result is taken for it and delivered at the next
// MainThread::Pump() after the work finishes; the returned task's own Take() then reports
// "already taken", so use the callback or co_await, not both.
template <class F, class T = std::decay_t<std::invoke_result_t<F&>>>
std::shared_ptr<Task<T>> RunOnWorker(F work,
                                     std::function<void(TaskResult<T>)> onMainThread = {}) {
  auto task = std::make_shared<Task<T>>();
  Workers::Enqueue([task, work = std::move(work), done = std::move(onMainThread)]() mutable {
    task->Run(work);
    if (done) MainThread::Post([task, done = std::move(done)] { done(task->Take()); });
  });
  return task;
}

}  // namespace engine
