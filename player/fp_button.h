// An on-screen touch button of the player's controls (jump, crouch, run, the two leans, fire, aim,
// reload). It listens through its object's pointer-event table (EventTrigger): pointer down
// remembers the pointer id, flips the toggle and marks it pressed; a drag follows the pointer;
// pointer up releases, only for the pointer that pressed it. A keyboard adapter raises the same
// entries with pointer id -1. While the button layout is edited every entry does nothing.
//
// A pressed button is also released when its pointer is cancelled, the application loses focus
// or pauses, the button is disabled or edit mode starts, so no action stays held without a finger.
#pragma once

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/event_system.h"

class FP_Button : public engine::Component {
 public:
  static constexpr int kNoPointer = -1000;

  bool Interactable = true;
  bool isPressed = false;
  bool toggle = false;  // flips on every press
  int pointerId = kNoPointer;
  engine::Vector2 pointerPosition{0, 0};

  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;

  // The three entries of the pointer-event table.
  void PointerDown(engine::PointerEventData& e);
  void Drag(engine::PointerEventData& e);
  void PointerUp(engine::PointerEventData& e);

  // Interactable and the enabled flag follow the layout editor.
  void SetEditMode(bool editing);
  void Release();
  // Presses so far; a reader that keeps the last count it saw sees each press once.
  int pressCount() const { return pressCount_; }

 private:
  engine::EventToken editModeToken_;
  int pressCount_ = 0;
};
