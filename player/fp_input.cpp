#include "player/fp_input.h"

#include "engine/core/time.h"
#include "player/mouse_cursor_manager.h"
#include "ui/button_layout_manager.h"
#include "ui/input_config_manager.h"

using engine::Input;
using engine::KeyCode;

namespace {

// The bound keys, or the defaults without a manager.
struct Keys {
  KeyCode forward = KeyCode::W, backward = KeyCode::S, left = KeyCode::A, right = KeyCode::D;
  KeyCode jump = KeyCode::Space, crouch = KeyCode::LeftControl, sprint = KeyCode::LeftShift;
  KeyCode reload = KeyCode::R, peekLeft = KeyCode::Q, peekRight = KeyCode::E;
};

Keys CurrentKeys() {
  Keys k;
  if (const auto* c = InputConfigManager::Instance) {
    k = {c->MoveForward, c->MoveBackward, c->MoveLeft, c->MoveRight, c->Jump,
         c->Crouch,      c->Sprint,       c->Reload,   c->PeekLeft,  c->PeekRight};
  }
  return k;
}

bool Held(const engine::Ref<FP_Button>& b) { return b.get() && b->isPressed; }
bool Toggled(const engine::Ref<FP_Button>& b) { return b.get() && b->toggle; }

}  // namespace

void FP_Input::Awake() {
  instance = this;
  UseMobileInput();
}

void FP_Input::OnDestroy() {
  if (instance == this) instance = nullptr;
}

bool FP_Input::UseMobileInput() {
  const auto* cfg = InputConfigManager::Instance;
  UseMobileInputStatic = cfg ? cfg->IsTouchMode() : useMobileInput;
  return UseMobileInputStatic;
}

const FP_Input::Frame& FP_Input::Read() {
  const int64_t now = engine::Time::frameCount();
  if (frameRead_ == now) return frame_;
  frameRead_ = now;
  frame_ = Frame{};
  if (ButtonLayoutManager::InEditMode()) return frame_;
  if (UseMobileInput()) ReadTouch(frame_);
  else ReadKeyboardMouse(frame_);
  return frame_;
}

void FP_Input::ReadKeyboardMouse(Frame& f) {
  const Keys k = CurrentKeys();
  f.move = {InputConfigManager::GetKeyAxis(k.right, k.left), InputConfigManager::GetKeyAxis(k.forward, k.backward)};
  if (glm::length(f.move) > 1) f.move = glm::normalize(f.move);
  // Mouse look only while the cursor is held by the game (a panel frees it).
  if (engine::Cursor::lockState() == engine::CursorLockMode::Locked) f.look = Input::mouseDelta();
  // A tap within one frame counts.
  f.jump = Input::GetKey(k.jump) || Input::GetKeyDown(k.jump);
  f.crouch = Input::GetKey(k.crouch) || Input::GetKeyDown(k.crouch);
  f.sprint = Input::GetKey(k.sprint);
  f.reload = Input::GetKeyDown(k.reload);
  f.fire = Input::GetMouseButton(0);  // fixed mouse buttons: the stored Shoot and Aim have no reader
  f.aim = Input::GetMouseButton(1);
  // With the scene's cursor binding a click on a freed cursor only holds it again (whichever of
  // the two runs first in that frame), so it is neither a shot nor an aim while it stays down.
  const bool held = engine::Cursor::lockState() == engine::CursorLockMode::Locked;
  if (CursorBinding::instance) {
    for (int b = 0; b < 2; ++b) {
      if (Input::GetMouseButtonDown(b) && !(held && heldAtLastRead_)) swallowed_[b] = true;
      if (!Input::GetMouseButton(b)) swallowed_[b] = false;
    }
    f.fire = f.fire && held && !swallowed_[0];
    f.aim = f.aim && held && !swallowed_[1];
  }
  heldAtLastRead_ = held;
  const bool editing = editorTakesKeys && editorTakesKeys();
  // The map editor's clicks place and remove voxels: they are no shot and no aim.
  if (editing) f.fire = f.aim = false;
  f.lean = (!editing && Input::GetKey(k.peekRight) ? 1 : 0) - (Input::GetKey(k.peekLeft) ? 1 : 0);
}

void FP_Input::ReadTouch(Frame& f) {
  if (auto* j = joystick.get()) f.move = j->value;
  if (auto* pad = lookPad.get()) {
    f.look = pad->TakeDelta();
    f.lookFromTouch = true;
  }
  f.jump = Held(jumpButton);
  f.crouch = Toggled(crouchButton);
  f.sprint = Toggled(runButton);
  f.fire = Held(fireButton);
  f.aim = Toggled(aimButton);
  if (auto* r = reloadButton.get()) {
    f.reload = r->pressCount() != reloadPresses_;
    reloadPresses_ = r->pressCount();
  }
  f.lean = (Toggled(leanRightButton) ? 1 : 0) - (Toggled(leanLeftButton) ? 1 : 0);
}
