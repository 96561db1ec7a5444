/*
 * Turns pointer and application events into pressed state that other code can poll. Awake
 * subscribes to the layout editor's mode changes and Start puts three callbacks in the object's
 * event table. Each way a press ends runs through Release, which leaves the toggle and the press
 * count alone.
 */
#include "player/fp_button.h"

#include "engine/ui/event_trigger.h"
#include "ui/button_layout_manager.h"

using engine::BaseEventData;
using engine::EventTriggerType;
using engine::PointerEventData;

void FP_Button::Awake() {
  editModeToken_ = ButtonLayoutManager::editModeChanged.Subscribe([this](bool on) { SetEditMode(on); });
}

void FP_Button::Start() {
  auto* trigger = GetComponent<engine::EventTrigger>();
  if (!trigger) trigger = &gameObject().AddComponent<engine::EventTrigger>();
  // The table's callbacks carry pointer events for these three kinds.
  trigger->Add(EventTriggerType::PointerDown)
      .AddListener(*this, [this](BaseEventData& e) { PointerDown(static_cast<PointerEventData&>(e)); });
  trigger->Add(EventTriggerType::Drag)
      .AddListener(*this, [this](BaseEventData& e) { Drag(static_cast<PointerEventData&>(e)); });
  trigger->Add(EventTriggerType::PointerUp)
      .AddListener(*this, [this](BaseEventData& e) { PointerUp(static_cast<PointerEventData&>(e)); });
  // A button created while editing is already on has missed the change event, so the current mode
  // is read once here.
  if (ButtonLayoutManager::InEditMode()) SetEditMode(true);
}

void FP_Button::OnDisable() { Release(); }

void FP_Button::OnApplicationFocus(bool focused) {
  if (!focused) Release();
}

void FP_Button::OnApplicationPause(bool paused) {
  if (paused) Release();
}

void FP_Button::PointerDown(PointerEventData& e) {
  if (ButtonLayoutManager::InEditMode()) return;
  pointerId = e.pointerId;
  pointerPosition = e.position;
  toggle = !toggle;
  isPressed = true;
  ++pressCount_;
}

void FP_Button::Drag(PointerEventData& e) {
  if (ButtonLayoutManager::InEditMode()) return;
  if (isPressed && e.pointerId == pointerId) pointerPosition = e.position;
}

void FP_Button::PointerUp(PointerEventData& e) {
  if (ButtonLayoutManager::InEditMode()) return;
  // After Release the id is kNoPointer and isPressed is false, so a late pointer up for a press
  // already let go stops here.
  if (!isPressed || e.pointerId != pointerId) return;
  Release();
}

void FP_Button::SetEditMode(bool editing) {
  if (editing) Release();
  Interactable = !editing;
  SetEnabled(!editing);
}

void FP_Button::Release() {
  isPressed = false;
  pointerId = kNoPointer;
}
