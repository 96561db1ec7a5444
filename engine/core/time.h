// The game clock. The frame loop advances it by an injected real-time step (tests step frames of a
// chosen length, with no sleeping); scaled time follows timeScale.
#pragma once

#include <cstdint>

namespace engine {

struct TimeState {
  float deltaTime = 0, unscaledDeltaTime = 0, fixedDeltaTime = 0.02f, timeScale = 1;
  float maximumDeltaTime = 0.3333333f;
  double time = 0, unscaledTime = 0, realtime = 0, fixedTime = 0;
  float frameDeltaTime = 0;  // the frame's scaled step, restored after fixed steps
  int64_t frameCount = 0;
  int targetFrameRate = -1;
  bool inFixedStep = false;
};

class Time {
 public:
  static float deltaTime() { return state_.deltaTime; }
  static float unscaledDeltaTime() { return state_.unscaledDeltaTime; }
  static float time() { return static_cast<float>(state_.time); }
  static double timeAsDouble() { return state_.time; }
  static float unscaledTime() { return static_cast<float>(state_.unscaledTime); }
  static float realtimeSinceStartup() { return static_cast<float>(state_.realtime); }
  static double realtimeAsDouble() { return state_.realtime; }
  static float fixedDeltaTime() { return state_.fixedDeltaTime; }
  static float fixedTime() { return static_cast<float>(state_.fixedTime); }
  static float timeScale() { return state_.timeScale; }
  static int64_t frameCount() { return state_.frameCount; }
  static int targetFrameRate() { return state_.targetFrameRate; }
  static bool inFixedStep() { return state_.inFixedStep; }

  static void SetTimeScale(float scale) { state_.timeScale = scale < 0 ? 0 : scale; }
  static void SetFixedDeltaTime(float dt) { state_.fixedDeltaTime = dt > 0 ? dt : 0.02f; }
  // -1 means uncapped; the frame loop sleeps to honour it on a real clock only.
  static void SetTargetFrameRate(int fps) { state_.targetFrameRate = fps; }
  // The longest scaled step one frame may take (a stall does not explode the simulation).
  static float maximumDeltaTime() { return state_.maximumDeltaTime; }

  // Frame-loop side.
  static void BeginFrame(double realDeltaSeconds);
  static void BeginFixedStep();
  static void EndFixedStep();
  static void Reset();  // back to time 0, scale 1 (tests, process start)

 private:
  static inline TimeState state_{};
};

}  // namespace engine
