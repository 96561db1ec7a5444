// How the player controls the game: the on-screen touch controls or mouse and keyboard, and for
// the mouse-and-keyboard mode which key performs each of the 19 player actions. One instance lives
// for the whole run (a copy in a later scene removes itself); it reads the mode and the bindings
// from the key-value store once, and announces each change of mode.
//
//   if (auto* cfg = InputConfigManager::Instance) jump = engine::Input::GetKey(cfg->Jump);
//   float forward = cfg->GetKeyAxis(cfg->MoveForward, cfg->MoveBackward);
//
// Stored: "InputMode" (0 / 1) and "KeyCode_" + action name (key codes in the engine numbering).
// Rebinding, saving all bindings and the reset belong to the key-binding screen's work.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/input/input.h"

class InputConfigManager : public engine::Component {
 public:
  enum class InputMode : int32_t { MouseKeyboard = 0, Touch = 1 };

  static inline InputConfigManager* Instance = nullptr;
  static constexpr const char* INPUT_MODE_KEY = "InputMode";
  static constexpr const char* KEYCODE_PREFIX = "KeyCode_";

  // The start mode is the component's authored setting; desktop builds author MouseKeyboard.
  explicit InputConfigManager(InputMode authoredStartMode = InputMode::MouseKeyboard)
      : CurrentMode(authoredStartMode) {}

  InputMode CurrentMode;

  // The 19 bindings, in the order of saving and loading.
  engine::KeyCode MoveForward = engine::KeyCode::W;
  engine::KeyCode MoveBackward = engine::KeyCode::S;
  engine::KeyCode MoveLeft = engine::KeyCode::A;
  engine::KeyCode MoveRight = engine::KeyCode::D;
  engine::KeyCode Jump = engine::KeyCode::Space;            // while held
  engine::KeyCode Crouch = engine::KeyCode::LeftControl;    // while held
  engine::KeyCode Sprint = engine::KeyCode::LeftShift;      // while held
  engine::KeyCode Shoot = engine::KeyCode::Mouse0;          // stored only
  engine::KeyCode Aim = engine::KeyCode::Mouse1;            // stored only
  engine::KeyCode Reload = engine::KeyCode::R;              // on press
  engine::KeyCode SwitchWeapon = engine::KeyCode::Tab;
  engine::KeyCode Slot1 = engine::KeyCode::Alpha1;
  engine::KeyCode Slot2 = engine::KeyCode::Alpha2;
  engine::KeyCode Slot3 = engine::KeyCode::Alpha3;
  engine::KeyCode Slot4 = engine::KeyCode::Alpha4;
  engine::KeyCode PeekLeft = engine::KeyCode::Q;            // while held
  engine::KeyCode PeekRight = engine::KeyCode::E;           // while held
  engine::KeyCode Inventory = engine::KeyCode::I;           // stored only
  engine::KeyCode Ping = engine::KeyCode::Mouse2;           // stored only

  engine::Event<InputMode> OnInputModeChanged;
  bool isLoaded = false;

  // One action: its stored name, its field and its default.
  struct Binding {
    const char* name;
    engine::KeyCode InputConfigManager::*field;
    engine::KeyCode defaultKey;
  };
  static constexpr int kBindingCount = 19;
  static const std::array<Binding, kBindingCount>& Bindings();

  void Awake() override;
  void OnDestroy() override;

  bool IsMouseKeyboardMode() const { return CurrentMode == InputMode::MouseKeyboard; }
  bool IsTouchMode() const { return CurrentMode == InputMode::Touch; }
  // +1 while only the positive key is held, -1 while only the negative one, else 0.
  static float GetKeyAxis(engine::KeyCode positiveKey, engine::KeyCode negativeKey);

  void SetInputMode(InputMode mode);
  void LoadConfig();
  static engine::KeyCode LoadKeyCode(std::string_view keyName, engine::KeyCode defaultKeyCode);

  static const char* ModeName(InputMode mode);
};
