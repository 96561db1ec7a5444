/*
 * Loads the input mode and the key bindings from the preference store into the fields of one
 * component. A single static table ties each action's stored name to its field and default key, so
 * loading is one loop over that table. Awake claims the singleton slot before it loads, and a
 * change of mode is stored before it is announced.
 */
#include "ui/input_config_manager.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"

using engine::KeyCode;

const std::array<InputConfigManager::Binding, InputConfigManager::kBindingCount>& InputConfigManager::Bindings() {
  using M = InputConfigManager;
  // The row count must match kBindingCount. With fewer rows the array would end in entries whose
  // name and field pointer are null, and LoadConfig uses both.
  static const std::array<Binding, kBindingCount> kTable{{
      {"MoveForward", &M::MoveForward, KeyCode::W},
      {"MoveBackward", &M::MoveBackward, KeyCode::S},
      {"MoveLeft", &M::MoveLeft, KeyCode::A},
      {"MoveRight", &M::MoveRight, KeyCode::D},
      {"Jump", &M::Jump, KeyCode::Space},
      {"Crouch", &M::Crouch, KeyCode::LeftControl},
      {"Sprint", &M::Sprint, KeyCode::LeftShift},
      {"Shoot", &M::Shoot, KeyCode::Mouse0},
      {"Aim", &M::Aim, KeyCode::Mouse1},
      {"Reload", &M::Reload, KeyCode::R},
      {"SwitchWeapon", &M::SwitchWeapon, KeyCode::Tab},
      {"Slot1", &M::Slot1, KeyCode::Alpha1},
      {"Slot2", &M::Slot2, KeyCode::Alpha2},
      {"Slot3", &M::Slot3, KeyCode::Alpha3},
      {"Slot4", &M::Slot4, KeyCode::Alpha4},
      {"PeekLeft", &M::PeekLeft, KeyCode::Q},
      {"PeekRight", &M::PeekRight, KeyCode::E},
      {"Inventory", &M::Inventory, KeyCode::I},
      {"Ping", &M::Ping, KeyCode::Mouse2},
  }};
  return kTable;
}

void InputConfigManager::Awake() {
  if (!engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyObject, /*persist=*/true)) return;
  LoadConfig();
}

void InputConfigManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

float InputConfigManager::GetKeyAxis(KeyCode positiveKey, KeyCode negativeKey) {
  const bool pos = engine::Input::GetKey(positiveKey);
  const bool neg = engine::Input::GetKey(negativeKey);
  // Equal means both held or neither, so opposite keys cancel out.
  if (pos == neg) return 0;
  return pos ? 1.0f : -1.0f;
}

void InputConfigManager::SetInputMode(InputMode mode) {
  if (mode == CurrentMode) return;
  CurrentMode = mode;
  engine::Prefs::SetInt(INPUT_MODE_KEY, static_cast<int>(mode));
  engine::Prefs::Save();
  // Listeners run after the field and the store hold the new mode, so one that reads CurrentMode
  // sees the same value as its argument.
  OnInputModeChanged.Invoke(mode);
  engine::Log::Info(engine::Format("输入模式已切换为: {0}", ModeName(mode)));
}

void InputConfigManager::LoadConfig() {
  if (isLoaded) return;
  if (engine::Prefs::HasKey(INPUT_MODE_KEY)) {
    const int stored = engine::Prefs::GetInt(INPUT_MODE_KEY, 0);
    // Checked before the cast because the enum has just these two values; a stored 7 leaves
    // CurrentMode alone.
    if (stored == 0 || stored == 1) CurrentMode = static_cast<InputMode>(stored);
    else engine::Log::Warning(engine::Format("无效的输入模式: {0}", stored));  // keeps the authored mode
  }
  for (const Binding& b : Bindings()) this->*b.field = LoadKeyCode(b.name, b.defaultKey);
  isLoaded = true;
  engine::Log::Info(engine::Format("键位配置已加载, 当前模式: {0}", ModeName(CurrentMode)));
}

KeyCode InputConfigManager::LoadKeyCode(std::string_view keyName, KeyCode defaultKeyCode) {
  std::string key = std::string(KEYCODE_PREFIX) + std::string(keyName);
  // The default passes through as a number, so a missing "KeyCode_Jump" gives back Space; a stored
  // number is cast without a range check.
  return static_cast<KeyCode>(engine::Prefs::GetInt(key, static_cast<int>(defaultKeyCode)));
}

const char* InputConfigManager::ModeName(InputMode mode) {
  switch (mode) {
    case InputMode::MouseKeyboard: return "MouseKeyboard";
    case InputMode::Touch: return "Touch";
  }
  return "Unknown";
}
