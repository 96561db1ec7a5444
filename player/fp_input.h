// The local player's input source: one frame of movement, look and action requests, read from the
// touch controls (joystick, look pad, buttons) or from keyboard and mouse with the bound keys.
//
//   const FP_Input::Frame& in = input.Read();   // refreshed once per frame, whoever asks first
//   Move(in.move);  if (in.jump) Jump();
//
// Without an InputConfigManager the input uses its own touch flag and the default keys. While
// the button layout is edited every request is empty. The weapon set consumes fire, aim, reload
// and the lean request; the movement controller and the camera look the rest.
#pragma once

#include <functional>

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "player/fp_button.h"
#include "player/fp_joystick.h"
#include "player/fp_look_pad.h"

class FP_Input : public engine::Component {
 public:
  // True while the touch controls are the input (the voxel editor's mouse handler rests then).
  static inline bool UseMobileInputStatic = false;
  // The observer view is active (the HUD then leaves the controls alone).
  static inline bool isObserverMode = false;
  // True while another tool owns the keys the player would lean with (the map editor's E) and the
  // mouse buttons (its clicks edit); set by the scene that has one.
  static inline std::function<bool()> editorTakesKeys;
  static inline FP_Input* instance = nullptr;

  bool useMobileInput = false;  // the input's own touch flag, used without an InputConfigManager

  engine::Ref<FP_Joystick> joystick;
  engine::Ref<FP_LookPad> lookPad;
  engine::Ref<FP_Button> jumpButton;       // held
  engine::Ref<FP_Button> crouchButton;     // toggle
  engine::Ref<FP_Button> runButton;        // toggle
  engine::Ref<FP_Button> leanLeftButton;   // toggle
  engine::Ref<FP_Button> leanRightButton;  // toggle
  engine::Ref<FP_Button> fireButton;       // held
  engine::Ref<FP_Button> aimButton;        // toggle
  engine::Ref<FP_Button> reloadButton;     // on press
  engine::Ref<FP_Button> inspectButton;    // on press; the weapon set reads it

  struct Frame {
    engine::Vector2 move{0, 0};  // x right, y forward, length at most 1
    engine::Vector2 look{0, 0};  // pixels this frame (mouse or look pad); +x right, +y up
    bool lookFromTouch = false;
    bool jump = false, crouch = false, sprint = false;
    bool fire = false, aim = false, reload = false;
    int lean = 0;  // -1 left, +1 right
  };

  void Awake() override;
  void OnDestroy() override;
  void Update() override { Read(); }

  // This frame's requests (read once per frame).
  const Frame& Read();
  // Whether the touch controls are the input; refreshes UseMobileInputStatic.
  bool UseMobileInput();

 private:
  void ReadKeyboardMouse(Frame& f);
  void ReadTouch(Frame& f);
  Frame frame_;
  int64_t frameRead_ = -1;
  int reloadPresses_ = 0;
  // Mouse buttons pressed while the cursor was free: no shot and no aim until released.
  bool heldAtLastRead_ = false;
  bool swallowed_[2] = {false, false};
};
