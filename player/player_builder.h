// Builds the local player the way the match scenes and the test map author it: the body with its
// capsule, receiver, input, movement, cursor manager and player components, the camera root with
// the look, the main camera and the weapons' aim node, and (optionally) the touch controls on a canvas.
//
//   PlayerRig rig = CreatePlayer(scene, {0, 1, 0});
//   TouchControls touch = CreateTouchControls(canvas.transform(), *rig.input);
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class Camera;
class CharacterController;
}  // namespace engine
class FP_Button;
class FP_CameraLook;
class FP_Controller;
class FP_Input;
class FP_Joystick;
class FP_LookPad;
class IDamageable;
class Player;

struct PlayerRig {
  engine::GameObject* body = nullptr;
  engine::CharacterController* characterController = nullptr;
  IDamageable* damageable = nullptr;
  FP_Input* input = nullptr;
  FP_Controller* controller = nullptr;
  Player* player = nullptr;
  FP_CameraLook* look = nullptr;
  engine::Camera* camera = nullptr;
  // Under the camera, at the hip place of the weapons in hand: aiming moves it to the sights.
  engine::GameObject* weaponAim = nullptr;
};

PlayerRig CreatePlayer(engine::Scene& scene, const engine::Vector3& feet, float yawDegrees = 0);

struct TouchControls {
  engine::GameObject* root = nullptr;
  FP_Joystick* joystick = nullptr;
  FP_LookPad* lookPad = nullptr;
  FP_Button *jump = nullptr, *crouch = nullptr, *run = nullptr, *leanLeft = nullptr, *leanRight = nullptr;
  FP_Button *fire = nullptr, *aim = nullptr, *reload = nullptr, *inspect = nullptr;
};

// Under `parent` (a canvas); wires them into `input`. The root shows only in the touch mode.
TouchControls CreateTouchControls(engine::Transform& parent, FP_Input& input);

// Shows the touch controls exactly while the input is the touch controls.
class FP_TouchControls : public engine::Component {
 public:
  engine::Ref<engine::GameObject> root;
  void Update() override;
};
