/*
 * Keeps one mutex-guarded queue of actions that Post fills from any thread and Pump runs in
 * posting order.
 */
#include "engine/core/main_thread.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {
std::mutex gMutex;
std::vector<std::function<void()>> gQueue;
}  // namespace

void MainThread::Post(std::function<void()> action) {
  std::lock_guard lock(gMutex);
  gQueue.push_back(std::move(action));
}

void MainThread::Pump() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(gMutex);
    // The swap lets the actions run without the lock, so they may call Post; what they add waits
    // for the next Pump.
    batch.swap(gQueue);
  }
  for (auto& a : batch) a();
}

void MainThread::Clear() {
  std::lock_guard lock(gMutex);
  gQueue.clear();
}

}  // namespace engine
