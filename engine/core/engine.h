// The frame loop. One frame, in order:
//   input (systems' BeginFrame, main-thread completions) -> fixed steps (FixedUpdate, physics,
//   trigger callbacks, fixed-step routines) -> Start/Update -> delayed calls and routines ->
//   LateUpdate -> render and UI -> end-of-frame routines -> deferred destroys -> scene change.
// Rooms that need a slot in the frame (input, physics, renderer, UI, audio) register a system.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame() {}
  virtual void FixedStep(float /*dt*/) {}
  virtual void Render() {}
  virtual void EndFrame() {}
  virtual void Shutdown() {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current() { return current_; }
  Scene& scene() { return scene_; }

  // Systems run in ascending order within each slot.
  void AddSystem(EngineSystem* system, int order = 0);
  void RemoveSystem(EngineSystem* system);

  void StepFrame(double realDeltaSeconds);
  void SetApplicationPaused(bool paused);
  void SetApplicationFocus(bool focused);
  // OnApplicationQuit, then every object destroyed and every routine freed.
  void Shutdown();

 private:
  struct Slot {
    EngineSystem* system;
    int order;
  };
  Scene scene_;
  std::vector<Slot> systems_;
  double fixedAccumulator_ = 0;
  bool shutDown_ = false;
  static inline Engine* current_ = nullptr;
};

}  // namespace engine
