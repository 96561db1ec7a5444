/*
 * Turns one finger's drag into a movement vector. The pointer events only record the press point
 * and the current point; FixedUpdate divides their offset by the radius in pixels, and Release
 * zeroes the result at once.
 */
#include "player/fp_joystick.h"

#include "engine/ui/canvas.h"
#include "ui/button_layout_manager.h"

void FP_Joystick::OnPointerDown(engine::PointerEventData& e) {
  if (ButtonLayoutManager::InEditMode() || held()) return;
  pointerId = e.pointerId;
  origin_ = current_ = e.position;
}

void FP_Joystick::OnDrag(engine::PointerEventData& e) {
  if (e.pointerId != pointerId) return;
  current_ = e.position;
}

void FP_Joystick::Release() {
  FP_TouchArea::Release();
  value = {0, 0};
  if (auto* k = knob.get()) k->SetAnchoredPosition({0, 0});
}

void FP_Joystick::FixedUpdate() {
  if (ButtonLayoutManager::InEditMode()) {
    if (held()) Release();
    return;
  }
  if (!held()) return;
  const float r = PixelRadius();
  engine::Vector2 v = (current_ - origin_) / r;
  // At a pixel radius of 100, an offset of (300, 400) gives (3, 4), length 5, cut to (0.6, 0.8).
  if (glm::length(v) > 1) v = glm::normalize(v);
  value = v;
  if (auto* k = knob.get()) k->SetAnchoredPosition(v * radius);
}

float FP_Joystick::PixelRadius() const {
  const auto* canvas = GetComponentInParent<engine::Canvas>();
  const float scale = canvas ? canvas->scaleFactor() : 1.0f;
  // At least one pixel, so FixedUpdate never divides by zero.
  return std::max(1.0f, radius * scale);
}
