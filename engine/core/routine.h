// Time-sliced routines: C++20 coroutines owned by a component. A routine runs at once until its
// first wait, then resumes after the wait in the frame loop's routine phase. It stops for good when
// its owner is destroyed or the owner's object is deactivated.
//
//   Routine Game::OpenAfterStartPanel() {
//     co_await Wait(1.5f);          // scaled time; WaitRealtime, NextFrame, EndOfFrame, WaitUntil
//     co_await LoadPart();          // a nested routine runs to its end first
//     auto r = co_await task;       // any shared_ptr<Op> with IsDone() and Take()
//   }
//   RoutineHandle h = StartRoutine(OpenAfterStartPanel());
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

class Component;

struct WaitSpec {
  enum class Kind { None, NextFrame, Seconds, Realtime, EndOfFrame, FixedUpdate, Until };
  Kind kind = Kind::None;
  double seconds = 0;
  std::function<bool()> predicate;
};

struct RoutineState {
  std::coroutine_handle<> root;
  std::coroutine_handle<> leaf;  // the innermost frame to resume
  WaitSpec wait;
  double until = 0;          // resume time for timed waits
  int64_t waitFrame = 0;     // frame of the suspension (no resume within the same frame)
  int64_t waitFixedStep = 0;
  bool done = false;
  bool failed = false;
  bool stopped = false;
  bool running = false;
};

class Routine {
 public:
  struct promise_type {
    std::shared_ptr<RoutineState> state;
    std::coroutine_handle<> continuation;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { Reset(); handle_ = std::exchange(o.handle_, {}); }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  // co_await on a nested routine: it runs now and the caller resumes when it ends.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
  void await_resume() const noexcept {}

  std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  void Reset() {
    if (handle_) { handle_.destroy(); handle_ = {}; }
  }
  std::coroutine_handle<promise_type> handle_;
};

// Awaitable for a wait.
struct WaitAwaiter {
  WaitSpec spec;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

inline WaitAwaiter Wait(float seconds) { return {{WaitSpec::Kind::Seconds, seconds, {}}}; }
inline WaitAwaiter WaitRealtime(float seconds) { return {{WaitSpec::Kind::Realtime, seconds, {}}}; }
inline WaitAwaiter NextFrame() { return {{WaitSpec::Kind::NextFrame, 0, {}}}; }
inline WaitAwaiter EndOfFrame() { return {{WaitSpec::Kind::EndOfFrame, 0, {}}}; }
inline WaitAwaiter WaitForFixedUpdate() { return {{WaitSpec::Kind::FixedUpdate, 0, {}}}; }
// GCC 12 destroys a temporary lambda of a co_await operand twice, so a temporary condition whose
// captures have destructors (shared_ptr, string, function) would over-release them. Such a
// condition is refused here; name it first and pass the name:
//   auto answered = [reply] { return reply->has_value(); };
//   co_await WaitUntil(answered);
// The same holds for any capturing lambda written inside a co_await expression.
template <class F>
WaitAwaiter WaitUntil(F&& pred) {
  if constexpr (!std::is_lvalue_reference_v<F>) {
    static_assert(std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                  "name a condition whose captures have destructors before co_await WaitUntil(name)");
  }
  return {{WaitSpec::Kind::Until, 0, std::function<bool()>(pred)}};
}
template <class F>
WaitAwaiter WaitWhile(F&& pred) {
  if constexpr (!std::is_lvalue_reference_v<F>) {
    static_assert(std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                  "name a condition whose captures have destructors before co_await WaitWhile(name)");
  }
  std::function<bool()> p(pred);
  return {{WaitSpec::Kind::Until, 0, [p = std::move(p)] { return !p(); }}};
}

// co_await on an asynchronous operation (worker task, web request): shared_ptr<Op> where Op has
// `bool IsDone() const` and `T Take()`.
template <class Op>
concept Pollable = requires(Op& op, const Op& cop) {
  { cop.IsDone() } -> std::convertible_to<bool>;
  op.Take();
};

template <Pollable Op>
struct PollAwaiter {
  std::shared_ptr<Op> op;
  bool await_ready() const { return !op || op->IsDone(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    WaitAwaiter w{{WaitSpec::Kind::Until, 0, [o = op] { return o->IsDone(); }}};
    w.await_suspend(h);
  }
  auto await_resume() { return op->Take(); }
};

template <Pollable Op>
PollAwaiter<Op> operator co_await(std::shared_ptr<Op> op) {
  return PollAwaiter<Op>{std::move(op)};
}

class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool IsRunning() const {
    auto s = state_.lock();
    return s && !s->done && !s->stopped;
  }
  explicit operator bool() const { return IsRunning(); }
  std::shared_ptr<RoutineState> state() const { return state_.lock(); }

 private:
  std::weak_ptr<RoutineState> state_;
};

}  // namespace engine
