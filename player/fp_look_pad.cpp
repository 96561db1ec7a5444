/*
 * Sums the finger's movement from event to event until TakeDelta hands the total over and clears
 * it, so several drags within a frame add up and none counts twice.
 */
#include "player/fp_look_pad.h"

#include "ui/button_layout_manager.h"

void FP_LookPad::OnPointerDown(engine::PointerEventData& e) {
  if (ButtonLayoutManager::InEditMode() || held()) return;
  pointerId = e.pointerId;
  last_ = e.position;
}

void FP_LookPad::OnDrag(engine::PointerEventData& e) {
  if (e.pointerId != pointerId || ButtonLayoutManager::InEditMode()) return;
  pending_ += e.position - last_;
  last_ = e.position;
}

engine::Vector2 FP_LookPad::TakeDelta() {
  engine::Vector2 d = pending_;
  pending_ = {0, 0};
  return d;
}
