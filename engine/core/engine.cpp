/*
 * Drives a frame by calling the scene, the scheduler and the registered systems in a fixed
 * sequence. StepFrame turns variable frame time into whole fixed steps through an accumulator that
 * carries the remainder to the next frame. Construction makes this engine and its scene the
 * current ones, and Shutdown takes everything down once, whether called directly or by the
 * destructor.
 */
#include "engine/core/engine.h"

#include <algorithm>

#include "engine/core/main_thread.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"

namespace engine {

namespace {
constexpr int kMaxFixedStepsPerFrame = 8;  // a long stall does not spiral
}

Engine::Engine() {
  current_ = this;
  Scene::SetActive(&scene_);
  SceneManager::Attach(&scene_);
}

Engine::~Engine() {
  Shutdown();
  // Cleared only if still ours, so a newer engine stays current.
  if (current_ == this) current_ = nullptr;
  if (Scene::Active() == &scene_) Scene::SetActive(nullptr);
  SceneManager::Attach(nullptr);
}

// The pointer is not owned: a system must stay alive until it is removed or Shutdown has run.
// Equal orders keep their registration order.
void Engine::AddSystem(EngineSystem* s, int order) {
  systems_.push_back({s, order});
  std::stable_sort(systems_.begin(), systems_.end(), [](const Slot& a, const Slot& b) { return a.order < b.order; });
}

void Engine::RemoveSystem(EngineSystem* s) {
  std::erase_if(systems_, [s](const Slot& x) { return x.system == s; });
}

void Engine::StepFrame(double realDelta) {
  Time::BeginFrame(realDelta);
  MainThread::Pump();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->BeginFrame();

  scene_.RunPendingStarts();
  const float fixedDt = Time::fixedDeltaTime();
  fixedAccumulator_ += Time::deltaTime();
  int steps = 0;
  // The small tolerance keeps rounding error from delaying a due step. With a step of 0.02 and a
  // delta of 0.05, two steps run and about 0.01 carries over.
  while (fixedAccumulator_ + 1e-7 >= fixedDt && steps < kMaxFixedStepsPerFrame) {
    fixedAccumulator_ -= fixedDt;
    ++steps;
    Time::BeginFixedStep();
    scene_.RunFixedUpdate();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->FixedStep(fixedDt);
    Scheduler::RunRoutines(Scheduler::Phase::AfterFixedStep);
    Time::EndFixedStep();
  }
  if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;

  // Runs again so that starts queued during the fixed steps happen before Update.
  scene_.RunPendingStarts();
  scene_.RunUpdate();
  Scheduler::RunInvokes();
  Scheduler::RunRoutines(Scheduler::Phase::AfterUpdate);
  scene_.RunLateUpdate();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->Render();
  Scheduler::RunRoutines(Scheduler::Phase::EndOfFrame);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->EndFrame();
  scene_.FlushDestroys();
  SceneManager::ProcessPendingLoad();
}

void Engine::SetApplicationPaused(bool paused) { scene_.BroadcastApplicationPause(paused); }
void Engine::SetApplicationFocus(bool focused) { scene_.BroadcastApplicationFocus(focused); }

void Engine::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  scene_.BroadcastApplicationQuit();
  scene_.DestroyAll();
  Scheduler::Clear();
  for (auto& s : systems_) s.system->Shutdown();
  systems_.clear();
  MainThread::Clear();
}

}  // namespace engine
