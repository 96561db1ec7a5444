// A touch area that one finger holds at a time (the joystick, the look pad): it takes the pointer
// that pressed it, drags at once (no drag threshold, no waiting inside a scroll view), and lets go
// when that pointer lifts, or when the area is disabled or the application loses focus or pauses.
#pragma once

#include "engine/core/object.h"
#include "engine/ui/event_system.h"

class FP_TouchArea : public engine::Component,
                     public engine::IPointerDownHandler,
                     public engine::IInitializePotentialDragHandler,
                     public engine::IDragHandler,
                     public engine::IPointerUpHandler {
 public:
  static constexpr int kNoPointer = -1000;
  int pointerId = kNoPointer;
  bool held() const { return pointerId != kNoPointer; }

  void OnInitializePotentialDrag(engine::PointerEventData& e) override { e.useDragThreshold = false; }
  bool DragWaitsForHoldInScrollView() const override { return false; }
  void OnPointerUp(engine::PointerEventData& e) override {
    if (e.pointerId == pointerId) Release();
  }
  void OnDisable() override { Release(); }
  void OnApplicationFocus(bool focused) override {
    if (!focused) Release();
  }
  void OnApplicationPause(bool paused) override {
    if (paused) Release();
  }
  virtual void Release() { pointerId = kNoPointer; }
};
