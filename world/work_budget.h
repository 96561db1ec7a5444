// The share of a frame that a long job of the voxel world (a map load, ground generation) may take
// before it yields to the next frame, measured on a clock that tests replace with a stepped one.
//
//   voxel::WorkBudget budget(world.frameWorkBudgetSeconds, world.workClock);
//   for (...) {
//     DoOneItem();
//     if (budget.Spent()) { co_await engine::NextFrame(); budget.Restart(); }
//   }
#pragma once

#include <chrono>
#include <functional>
#include <utility>

namespace voxel {

// Seconds on some monotonic clock; only differences matter.
using WorkClock = std::function<double()>;

inline double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class WorkBudget {
 public:
  WorkBudget(double budgetSeconds, WorkClock clock)
      : budget_(budgetSeconds), clock_(clock ? std::move(clock) : WorkClock(SteadySeconds)), start_(clock_()) {}

  // True once the work since the last Restart (or construction) has reached the budget: checked
  // after each item, so a frame's share exceeds the budget by at most one item.
  bool Spent() const { return clock_() - start_ >= budget_; }
  // A new frame's share begins.
  void Restart() { start_ = clock_(); }

 private:
  double budget_;
  WorkClock clock_;
  double start_;
};

}  // namespace voxel
