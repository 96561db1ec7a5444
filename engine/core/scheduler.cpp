/*
 * Runs coroutines and delayed calls from static lists that the frame loop passes over. Start runs
 * a routine to its first wait, WaitAwaiter records that wait in the shared RoutineState, and
 * RunRoutines resumes it once the wait is due in the current phase. Nested routines share their
 * root's state, whose leaf names the frame to resume. Stops and cancels only set flags; the
 * passes, or Clear, remove the entries.
 */
#include "engine/core/scheduler.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace {

// The raw pointer only identifies the owner in comparisons; ownerRef tells whether it still
// exists.
struct RoutineEntry {
  const Component* owner;
  Ref<Component> ownerRef;
  std::shared_ptr<RoutineState> state;
};

struct InvokeEntry {
  const Component* owner;
  Ref<Component> ownerRef;
  Component::InvokeKey key;
  std::function<void()> fn;
  double due;
  float repeat;
  bool cancelled = false;
};

std::vector<RoutineEntry>& Routines() {
  static std::vector<RoutineEntry> r;
  return r;
}
std::vector<InvokeEntry>& Invokes() {
  static std::vector<InvokeEntry> v;
  return v;
}
int64_t gFixedSteps = 0;

// The old wait is cleared first because the coroutine may record a new one before resume returns.
// The running flag keeps a nested pass from resuming this routine again or destroying its frame.
void Resume(RoutineState& s) {
  s.running = true;
  s.wait = WaitSpec{};
  auto leaf = s.leaf;
  leaf.resume();
  s.running = false;
}

bool Due(RoutineState& s, Scheduler::Phase phase) {
  using K = WaitSpec::Kind;
  const auto frame = Time::frameCount();
  switch (s.wait.kind) {
    // Has no frame comparison, unlike the waits below, so a routine suspended during Update can
    // resume in the same frame.
    case K::EndOfFrame: return phase == Scheduler::Phase::EndOfFrame;
    case K::FixedUpdate: return phase == Scheduler::Phase::AfterFixedStep && gFixedSteps > s.waitFixedStep;
    case K::None:
    case K::NextFrame: return phase == Scheduler::Phase::AfterUpdate && frame > s.waitFrame;
    case K::Seconds:
      return phase == Scheduler::Phase::AfterUpdate && frame > s.waitFrame && Time::timeAsDouble() >= s.until;
    case K::Realtime:
      return phase == Scheduler::Phase::AfterUpdate && frame > s.waitFrame && Time::realtimeAsDouble() >= s.until;
    case K::Until:
      return phase == Scheduler::Phase::AfterUpdate && frame > s.waitFrame && s.wait.predicate && s.wait.predicate();
  }
  return false;
}

bool OwnerUsable(const RoutineEntry& e) {
  Component* c = e.ownerRef.get();
  return c && !c->gameObject().destroyRequested() && c->gameObject().activeInHierarchy();
}

// Destroying the root is enough: each awaited Routine lives in its parent's frame, and its
// destructor destroys the child. The emptied root marks the entry for removal in Compact.
void DestroyFrame(RoutineEntry& e) {
  if (e.state->root) {
    e.state->root.destroy();
    e.state->root = {};
  }
}

void Compact() {
  auto& rs = Routines();
  for (auto& e : rs) {
    if ((e.state->done || e.state->stopped) && !e.state->running) DestroyFrame(e);
  }
  std::erase_if(rs, [](const RoutineEntry& e) { return !e.state->root && !e.state->running; });
}

}  // namespace

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  auto& p = h.promise();
  // A finished child hands control straight to its parent. After a failure the parent is not
  // resumed; the shared state becomes done, so the whole chain ends.
  if (p.state && !p.state->failed && p.continuation) {
    p.state->leaf = p.continuation;
    return p.continuation;
  }
  if (p.state) p.state->done = true;
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("routine failed: ") + e.what());
  } catch (...) {
    Log::Error("routine failed");
  }
  if (state) state->failed = true;
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
  auto& child = handle_.promise();
  // Sharing the state lets a wait inside the child suspend the whole chain; returning the child's
  // handle starts it at once.
  child.state = parent.promise().state;
  child.continuation = parent;
  if (child.state) child.state->leaf = handle_;
  return handle_;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  auto& s = *h.promise().state;
  s.leaf = h;
  s.wait = std::move(spec);
  s.waitFrame = Time::frameCount();
  s.waitFixedStep = gFixedSteps;
  // The deadline is fixed at suspension: Wait(1.5) at time 2.0 resumes in the first eligible pass
  // at or after 3.5.
  if (s.wait.kind == WaitSpec::Kind::Seconds) s.until = Time::timeAsDouble() + s.wait.seconds;
  if (s.wait.kind == WaitSpec::Kind::Realtime) s.until = Time::realtimeAsDouble() + s.wait.seconds;
}

RoutineHandle Scheduler::Start(Component& owner, Routine routine) {
  if (!routine.valid()) return {};
  // Ownership leaves the Routine here, so each path must destroy the frame or store it in an
  // entry.
  auto h = routine.Release();
  if (!owner.gameObject().activeInHierarchy() || owner.gameObject().destroyRequested()) {
    Log::Warning("Coroutine couldn't be started because the game object '" + owner.name() + "' is inactive!");
    h.destroy();
    return {};
  }
  auto state = std::make_shared<RoutineState>();
  state->root = h;
  state->leaf = h;
  // Must precede Resume, because the first wait dereferences this state.
  h.promise().state = state;
  Routines().push_back({&owner, Ref<Component>(owner), state});
  // Runs at once until its first wait, like the original's coroutines.
  Resume(*state);
  RoutineHandle handle(state);
  return handle;
}

void Scheduler::Stop(const RoutineHandle& handle) {
  if (auto s = handle.state()) s->stopped = true;
}

void Scheduler::StopRoutinesOwnedBy(const Component* owner) {
  for (auto& e : Routines())
    if (e.owner == owner) e.state->stopped = true;
}

void Scheduler::RunRoutines(Phase phase) {
  // Counted before the scan: a wait recorded at step 4 is due when this pass makes it 5, while one
  // recorded during the pass stores 5 and waits for the next step.
  if (phase == Phase::AfterFixedStep) ++gFixedSteps;
  auto& rs = Routines();
  // New routines started while running are appended and wait for the next pass.
  size_t count = rs.size();
  for (size_t i = 0; i < count; ++i) {
    auto state = rs[i].state;  // the vector may grow while resuming
    if (state->done || state->stopped || state->running) continue;
    // An unusable owner stops the routine for good, even if its object becomes active again later.
    if (!OwnerUsable(rs[i])) { state->stopped = true; continue; }
    if (Due(*state, phase)) Resume(*state);
  }
  Compact();
}

void Scheduler::AddInvoke(Component& owner, const Component::InvokeKey& key, std::function<void()> fn,
                          float delay, float repeatRate) {
  Invokes().push_back({&owner, Ref<Component>(owner), key, std::move(fn),
                       Time::timeAsDouble() + std::max(0.0f, delay), repeatRate});
}

// A null key matches all of the owner's calls. Entries are only marked, since this may run from a
// callback while RunInvokes walks the list by index.
void Scheduler::CancelInvokes(const Component* owner, const Component::InvokeKey* key) {
  for (auto& i : Invokes())
    if (i.owner == owner && (!key || i.key == *key)) i.cancelled = true;
}

bool Scheduler::IsInvoking(const Component* owner, const Component::InvokeKey* key) {
  for (auto& i : Invokes())
    if (!i.cancelled && i.owner == owner && (!key || i.key == *key) && i.ownerRef.get()) return true;
  return false;
}

void Scheduler::RunInvokes() {
  auto& inv = Invokes();
  size_t count = inv.size();
  const double now = Time::timeAsDouble();
  for (size_t i = 0; i < count; ++i) {
    if (inv[i].cancelled || !inv[i].ownerRef.get()) { inv[i].cancelled = true; continue; }
    if (now < inv[i].due) continue;
    auto fn = inv[i].fn;  // the list may grow while calling
    // Updated before the call, so a cancel made inside fn sticks. The next time counts from the
    // old due time, not from now: due 0.2 with repeat 0.2, run at 0.3, is next due at 0.4. A late
    // entry still runs once per pass.
    if (inv[i].repeat > 0) inv[i].due += inv[i].repeat;
    else inv[i].cancelled = true;
    fn();
  }
  std::erase_if(inv, [](const InvokeEntry& e) { return e.cancelled; });
}

size_t Scheduler::routineCount() {
  size_t n = 0;
  for (auto& e : Routines()) n += (!e.state->done && !e.state->stopped) ? 1 : 0;
  return n;
}

// Must not be called from inside a routine, because frames are destroyed without checking running.
// Handles held elsewhere report not running afterwards.
void Scheduler::Clear() {
  auto& rs = Routines();
  for (auto& e : rs) {
    e.state->stopped = true;
    DestroyFrame(e);
  }
  rs.clear();
  Invokes().clear();
  gFixedSteps = 0;
}

}  // namespace engine
