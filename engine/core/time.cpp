/*
 * Advances the shared clock that game code reads. BeginFrame opens a frame; every fixed step then
 * sits between BeginFixedStep and EndFixedStep, which swap deltaTime to the fixed step and back.
 */
#include "engine/core/time.h"

#include <algorithm>

namespace engine {

void Time::BeginFrame(double realDelta) {
  if (realDelta < 0) realDelta = 0;
  state_.realtime += realDelta;
  // Capped before scaling, so only realtime takes a stall in full: a 2 s frame adds 2 to realtime
  // but about 0.333 to unscaledTime.
  float unscaled = static_cast<float>(std::min<double>(realDelta, state_.maximumDeltaTime));
  state_.unscaledDeltaTime = unscaled;
  state_.unscaledTime += unscaled;
  state_.deltaTime = unscaled * state_.timeScale;
  state_.frameDeltaTime = state_.deltaTime;
  state_.time += state_.deltaTime;
  state_.frameCount++;
}

void Time::BeginFixedStep() {
  state_.inFixedStep = true;
  state_.fixedTime += state_.fixedDeltaTime;
  state_.deltaTime = state_.fixedDeltaTime;
}

void Time::EndFixedStep() {
  state_.inFixedStep = false;
  state_.deltaTime = state_.frameDeltaTime;
}

void Time::Reset() {
  int fps = state_.targetFrameRate;
  state_ = TimeState{};
  state_.targetFrameRate = fps;
}

}  // namespace engine
