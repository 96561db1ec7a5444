// Mouse roads of the built-map editor tests: a click of the held or free cursor where it stands,
// and holding the cursor then turning the player's eye down to the ground ahead.
#pragma once

#include "app/pointer_test_support.h"
#include "engine/input/input.h"
#include "engine/render/components.h"
#include "engine/render/render.h"

namespace app {

inline void ClickInPlace(PointerApp& p) {
  p.app.input().PressMouse(0);
  p.app.Step();
  p.app.input().ReleaseMouse(0);
  p.app.Step();
}

// A click clear of every panel holds the cursor (and edits nothing); the mouse then turns the eye
// down until it meets the ground a few steps ahead.
inline void HoldCursorAndLookDown(PointerApp& p) {
  p.app.input().MoveMouse({960, 600});
  p.app.Step();
  ClickInPlace(p);
  for (int i = 0; i < 200; ++i) {
    engine::Camera* eye = engine::Camera::main();
    if (eye && eye->transform().forward().y < -0.6f) break;
    p.app.input().MoveMouseBy({0, -5});
    p.app.Step();
  }
  p.app.StepSeconds(0.3);
}

}  // namespace app
