/*
 * Claims the single manager slot and raises the change event only when the edit mode really flips.
 */
#include "ui/button_layout_manager.h"

void ButtonLayoutManager::Awake() { engine::ClaimSingleton(this, Instance); }

void ButtonLayoutManager::OnDestroy() {
  // Read before the release, because the test depends on Instance.
  const bool wasEditing = Instance == this && editMode;
  engine::ReleaseSingleton(this, Instance);
  if (wasEditing) editModeChanged.Invoke(false);  // the buttons come back with the editor gone
}

void ButtonLayoutManager::SetEditMode(bool on) {
  if (editMode == on) return;
  // Stored before the event, so a listener that asks InEditMode gets the new mode.
  editMode = on;
  editModeChanged.Invoke(on);
}
