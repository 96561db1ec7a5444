/*
 * Switches the cursor between locked and hidden, and free and visible. Windows report to
 * MouseCursorManager, while CursorBinding polls its panels, Escape and clicks on each update. Both
 * end in the static LockCursor and FreeCursor, which need no manager instance.
 */
#include "player/mouse_cursor_manager.h"

#include "engine/input/input.h"
#include "engine/ui/debug_gui.h"
#include "engine/ui/event_system.h"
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

// ---------------------------------------------------------------------------------------------
// CursorBinding

void CursorBinding::Start() {
  if (!MouseCursorManager::MouseKeyboardMode()) MouseCursorManager::FreeCursor();
}

bool CursorBinding::panelShown() const {
  for (const auto& ref : pointerPanels)
    if (const engine::GameObject* panel = ref.get(); panel && panel->activeInHierarchy()) return true;
  return false;
}

// The order of the checks is their priority: touch mode, a shown panel, the return from a panel,
// the debug interface, Escape, and last the click.
void CursorBinding::Update() {
  const bool held = Cursor::lockState() == CursorLockMode::Locked;
  if (!MouseCursorManager::MouseKeyboardMode()) {
    if (held) MouseCursorManager::FreeCursor();
    return;
  }
  if (panelShown()) {
    if (held) MouseCursorManager::FreeCursor();
    // Set even if the cursor was already free, so once the panels hide it is locked again, also
    // when Escape had freed it before.
    freedByPanel_ = true;
    return;
  }
  if (freedByPanel_) {
    freedByPanel_ = false;
    MouseCursorManager::LockCursor();
    return;
  }
  // Escape and clicks belong to the debug interface while it wants input; the panel rules above
  // still apply.
  if (engine::DebugGui::WantsInput()) return;
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
    MouseCursorManager::FreeCursor();
    return;
  }
  const auto* events = engine::EventSystem::current();
  const bool overUi = events && events->IsPointerOverGameObject();
  // A press on a widget is left to that widget and does not take the cursor away from it.
  if (!held && engine::Input::GetMouseButtonDown(0) && !overUi) MouseCursorManager::LockCursor();
}
