/*
 * Checks tasks and the pool from the test's own thread, which stands in for the main thread. Tests
 * either wait on a task or call Workers::Shutdown() to make all queued work finish, then inspect
 * Take(), error() or what a callback recorded. Callback results also need MainThread::Pump(), and
 * that queue is shared between tests, so the fixture empties it before and after each one.
 */
#include "engine/platform/worker.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace engine {
namespace {

constexpr auto kBound = std::chrono::seconds(10);  // generous: only a hang should reach it

class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { MainThread::Clear(); }
  // Joining the pool first means every completion has been posted before the queue is dropped.
  void TearDown() override {
    Workers::Shutdown();
    MainThread::Clear();
  }
};

TEST_F(WorkerTest, MoveOnlyResultIsTakenOnceAfterTheWorkFinishes) {
  std::promise<void> release;
  auto gate = release.get_future().share();
  // The gate holds the work back, so the task is certain to be unfinished when the early Take()
  // runs.
  auto task = RunOnWorker([gate] {
    gate.wait();
    return std::make_unique<std::thread::id>(std::this_thread::get_id());
  });

  EXPECT_FALSE(task->IsDone());
  auto early = task->Take();
  EXPECT_FALSE(early.ok());
  EXPECT_EQ(early.error(), "task still running");

  release.set_value();
  ASSERT_TRUE(task->WaitFor(kBound));
  auto result = task->Take();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_NE(**result, std::this_thread::get_id());
  EXPECT_FALSE(task->failed());

  // The early Take() failed without using up the result; only the successful one did, so this
  // third call is the first to be told it was taken.
  auto again = task->Take();
  EXPECT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "result already taken");
}

TEST_F(WorkerTest, ThousandTasksCompleteWhilePolledFromTheMainThread) {
  constexpr int kCount = 1000;
  std::vector<std::shared_ptr<Task<long long>>> tasks;
  for (int i = 0; i < kCount; ++i)
    tasks.push_back(RunOnWorker([i] { return static_cast<long long>(i) * i; }));

  auto deadline = std::chrono::steady_clock::now() + kBound;
  size_t done = 0;
  while (done < tasks.size() && std::chrono::steady_clock::now() < deadline) {
    // Each sweep recounts from zero, otherwise tasks finished in an earlier sweep would be counted
    // twice.
    done = 0;
    for (auto& t : tasks) done += t->IsDone() ? 1 : 0;
    std::this_thread::yield();
  }
  ASSERT_EQ(done, tasks.size());

  long long sum = 0;
  for (auto& t : tasks) {
    auto r = t->Take();
    ASSERT_TRUE(r.ok()) << r.error();
    sum += *r;
  }
  // Sum of the squares 0 to n-1 by the closed formula (n-1)n(2n-1)/6; for n = 1000 that is
  // 332833500.
  EXPECT_EQ(sum, 1LL * (kCount - 1) * kCount * (2 * kCount - 1) / 6);
}

TEST_F(WorkerTest, CallbackRunsOnlyWhenTheMainThreadPumps) {
  struct Seen {
    int calls = 0;
    int value = 0;
    std::thread::id thread;
  } seen;
  auto task = RunOnWorker([] { return 7; }, [&seen](Result<int> r) {
    ++seen.calls;
    seen.value = r.value_or(-1);
    seen.thread = std::this_thread::get_id();
  });
  // Waiting on the task would not be enough: it is marked done before its completion is posted.
  // Joining the threads covers both steps.
  Workers::Shutdown();  // the worker has finished and posted

  EXPECT_TRUE(task->IsDone());
  EXPECT_EQ(seen.calls, 0);
  MainThread::Pump();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.value, 7);
  EXPECT_EQ(seen.thread, std::this_thread::get_id());
  EXPECT_FALSE(task->Take().ok()) << "the callback took the result";
  MainThread::Pump();
  EXPECT_EQ(seen.calls, 1);
}

struct ThrowCase {
  const char* name;
  std::function<void()> work;
  const char* error;
};

TEST_F(WorkerTest, ExceptionsBecomeFailedTasksAndThePoolCarriesOn) {
  const std::vector<ThrowCase> cases = {
      {"std exception", [] { throw std::runtime_error("disk full"); }, "disk full"},
      {"not an exception class", [] { throw 42; }, "unknown exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The throw comes before the return, so the value 1 is never produced; the return only makes
    // this a Task<int>, to cover Take() with a value type as well as void.
    auto valued = RunOnWorker([&c] { c.work(); return 1; });
    auto voided = RunOnWorker(c.work);
    std::string delivered;
    RunOnWorker(c.work, [&delivered](Status s) { delivered = s.error; });
    // Also ends the use of c and delivered, which the jobs and the callback hold by reference.
    Workers::Shutdown();
    MainThread::Pump();

    EXPECT_TRUE(valued->failed());
    EXPECT_EQ(valued->error(), c.error);
    auto r = valued->Take();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
    Status s = voided->Take();
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.error, c.error);
    EXPECT_EQ(delivered, c.error);
  }
  auto after = RunOnWorker([] { return 5; });
  ASSERT_TRUE(after->WaitFor(kBound));
  EXPECT_EQ(after->Take().value_or(0), 5);
}

TEST_F(WorkerTest, VoidWorkRunsAndReportsSuccess) {
  std::atomic<int> counter{0};
  auto task = RunOnWorker([&counter] { counter += 3; });
  ASSERT_TRUE(task->WaitFor(kBound));
  EXPECT_EQ(counter.load(), 3);
  EXPECT_TRUE(task->Take().ok);
}

TEST_F(WorkerTest, ShutdownFinishesQueuedAndChainedTasksThenThePoolRestarts) {
  std::vector<std::shared_ptr<Task<std::shared_ptr<Task<int>>>>> outer;
  // Each outer task returns the inner task it queued, so many inner jobs may be enqueued while
  // Shutdown() is already draining.
  for (int i = 0; i < 100; ++i)
    outer.push_back(RunOnWorker([i] { return RunOnWorker([i] { return i; }); }));
  Workers::Shutdown();

  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(outer[i]->IsDone()) << i;
    auto inner = outer[i]->Take();
    ASSERT_TRUE(inner.ok());
    ASSERT_TRUE((*inner)->IsDone()) << "a task queued from a worker during shutdown was dropped";
    EXPECT_EQ((*inner)->Take().value_or(-1), i);
  }

  // The pool was joined above, so this enqueue has to start new threads.
  auto fresh = RunOnWorker([] { return Workers::OnWorkerThread(); });
  ASSERT_TRUE(fresh->WaitFor(kBound));
  EXPECT_TRUE(fresh->Take().value_or(false));
  EXPECT_FALSE(Workers::OnWorkerThread());
}

}  // namespace
}  // namespace engine
