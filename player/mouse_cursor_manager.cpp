#include "player/mouse_cursor_manager.h"

#include "engine/input/input.h"
#include "player/fp_input.h"
#include "ui/input_config_manager.h"

using engine::Cursor;
using engine::CursorLockMode;

void MouseCursorManager::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }

void MouseCursorManager::Start() {
  if (lockAtStart && MouseKeyboardMode()) LockCursor();
}

void MouseCursorManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// Without a manager the input's own touch flag decides, as it does for the player's input.
bool MouseCursorManager::MouseKeyboardMode() {
  const auto* cfg = InputConfigManager::Instance;
  return cfg ? cfg->IsMouseKeyboardMode() : !FP_Input::UseMobileInputStatic;
}

void MouseCursorManager::OnUIOpen() {
  if (MouseKeyboardMode()) FreeCursor();
}

void MouseCursorManager::OnUIClose() {
  if (MouseKeyboardMode() && Cursor::lockState() != CursorLockMode::Locked) LockCursor();
}

void MouseCursorManager::LockCursor() {
  Cursor::SetLockState(CursorLockMode::Locked);
  Cursor::SetVisible(false);
}

void MouseCursorManager::FreeCursor() {
  Cursor::SetLockState(CursorLockMode::None);
  Cursor::SetVisible(true);
}
