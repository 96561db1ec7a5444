// The look pad (the right half of the screen): the finger that pressed it turns the view by how
// far it moves. Deltas gather between frames and the camera look takes them once per frame, with
// the swipe speed for the optional acceleration.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "player/fp_touch_area.h"

class FP_LookPad : public FP_TouchArea {
 public:
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;

  // Pixels moved since the last call; the pad starts over.
  engine::Vector2 TakeDelta();

 private:
  engine::Vector2 last_{0, 0}, pending_{0, 0};
};
