// The touch joystick (bottom left): the finger that pressed it drags a knob; the offset from the
// press point, over the radius, is the movement input. The value is sampled on physics steps.
// Each joystick follows one pointer id, so a second finger elsewhere (the look pad) is its own.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"
#include "player/fp_touch_area.h"
#include "player/player_settings.h"

class FP_Joystick : public FP_TouchArea {
 public:
  float radius = player_settings::kJoystickRadius;  // reference units
  engine::Ref<engine::RectTransform> knob;         // drawn at the offset; optional

  // x right, y forward; length at most 1. Updated on physics steps.
  engine::Vector2 value{0, 0};

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void FixedUpdate() override;
  void Release() override;

 private:
  float PixelRadius() const;
  engine::Vector2 origin_{0, 0}, current_{0, 0};
};
