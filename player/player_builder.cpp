/*
 * Assembles the local player's object tree in code and hands back plain pointers to its parts; the
 * scene holds the objects themselves. CreatePlayer works from the body down to the camera and the
 * weapon node, then links the components to one another once both ends of each link exist.
 * CreateTouchControls is a separate second step, because it fills the fields of an input that must
 * already exist. After that only the follower at the end does work per frame, matching the
 * controls' visibility to the input mode.
 */
#include "player/player_builder.h"

#include <string>

#include "ai/bodies/ragdoll_controller.h"
#include "economy/damage_score.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics_components.h"
#include "engine/render/components.h"
#include "engine/ui/widgets.h"
#include "player/fov_sync.h"
#include "player/fp_button.h"
#include "player/fp_camera_look.h"
#include "player/fp_controller.h"
#include "player/fp_input.h"
#include "player/fp_joystick.h"
#include "player/fp_look_pad.h"
#include "player/mouse_cursor_manager.h"
#include "player/observer_controller.h"
#include "player/player.h"
#include "ui/shake.h"

using engine::Vector2;
using engine::Vector3;
namespace ps = player_settings;

namespace {

// Well under the capsule radius of 0.4 and the weapon node's 0.45 forward offset, so neither a
// wall touching the capsule nor that node falls in front of the near plane.
constexpr float kNearClip = 0.05f;
constexpr engine::Color kPadColor{1, 1, 1, 0};  // invisible, but it takes the pointer
constexpr engine::Color kStickColor{1, 1, 1, 0.18f};
constexpr engine::Color kKnobColor{1, 1, 1, 0.45f};
constexpr engine::Color kButtonColor{0.1f, 0.12f, 0.16f, 0.55f};
// Neighbouring buttons below are placed 180 apart at the closest, which leaves a gap of 30. A size
// above 180 makes them overlap.
constexpr float kButtonSize = 150;
// Where the weapon in hand sits in front of the view at the hip.
constexpr Vector3 kWeaponHipAt{0.22f, -0.22f, 0.45f};

// CreatePlayer fetches the camera and the shake from this object and dereferences both, so those
// two components must stay here.
engine::GameObject& BuildCamera(engine::Transform& root) {
  auto& go = root.gameObject().scene().CreateObject("Main Camera", &root);
  go.SetTag("MainCamera");
  auto& cam = go.AddComponent<engine::Camera>();
  cam.nearClipPlane = kNearClip;
  go.AddComponent<engine::AudioListener>();
  go.AddComponent<shake>();
  go.AddComponent<FOVSync>();
  return go;
}

}  // namespace

// `feet` is the point on the ground, not the capsule's middle. The HUD references of Player stay
// empty here.
PlayerRig CreatePlayer(engine::Scene& scene, const Vector3& feet, float yawDegrees) {
  PlayerRig rig;
  auto& body = scene.CreateObject(Player::kObjectName);
  body.transform().SetPosition(feet);
  body.transform().SetRotation(engine::Quat::Euler(0, yawDegrees, 0));
  rig.body = &body;
  auto& cc = body.AddComponent<engine::CharacterController>();
  cc.SetRadius(ps::kCapsuleRadius);
  cc.SetHeight(ps::kStandHeight);
  // Half the height, 0.9, puts the capsule's bottom at the body's origin: it spans 0 to 1.8 above
  // `feet`. A zero centre would sink half of it into the floor.
  cc.SetCenter({0, ps::kStandHeight * 0.5f, 0});
  cc.SetStepOffset(ps::kStepOffset);
  cc.SetSlopeLimit(ps::kSlopeLimit);
  rig.characterController = &cc;
  rig.damageable = &body.AddComponent<IDamageable>();
  rig.input = &body.AddComponent<FP_Input>();  // before the readers: its frame is read first
  rig.controller = &body.AddComponent<FP_Controller>();
  body.AddComponent<ObserverController>();
  body.AddComponent<MouseCursorManager>();  // holds the cursor from the start in mouse-and-keyboard mode
  auto& ragdoll = body.AddComponent<RagdollController>();
  auto& score = body.AddComponent<DamageScore>();
  auto& audio = body.AddComponent<engine::AudioSource>();
  audio.playOnAwake = false;
  // The controller and Player share this one source, so a change to its settings affects the
  // sounds of both.
  rig.controller->audioSource = audio;

  auto& cameraRoot = scene.CreateObject("FPCameraRoot", &body.transform());
  // The eye height sits on this node and the pitch is given to the camera below it, so the two
  // never write to the same transform here.
  cameraRoot.transform().SetLocalPosition({0, ps::kStandEyeHeight, 0});
  auto& cameraObject = BuildCamera(cameraRoot.transform());
  rig.camera = cameraObject.GetComponent<engine::Camera>();
  rig.controller->view = cameraObject;
  auto& weaponAim = scene.CreateObject("WeaponAim", &cameraObject.transform());
  // Local to the camera, so it follows the view. Standing and looking level, it is 1.6 - 0.22 =
  // 1.38 above the feet.
  weaponAim.transform().SetLocalPosition(kWeaponHipAt);
  rig.weaponAim = &weaponAim;

  auto& look = cameraRoot.AddComponent<FP_CameraLook>();
  look.body = body;
  look.pitchNode = cameraObject;
  look.camera = *rig.camera;
  look.input = *rig.input;
  look.controller = *rig.controller;
  // The same yaw that turned the body above; with different values the look and the body would
  // start with different headings.
  look.SetYawPitch(yawDegrees, 0);
  rig.look = &look;

  // Added after the ragdoll, score, audio and camera it refers to. Its links are set only once
  // AddComponent has returned, so its constructor cannot use them.
  auto& player = body.AddComponent<Player>();
  player.ragdollController = ragdoll;
  rig.damageable->ragdollController = ragdoll;
  player.damageScore = score;
  player.audioSource = audio;
  player.fpsCamera = *rig.camera;
  player.cameraShake = *cameraObject.GetComponent<shake>();
  rig.player = &player;
  return rig;
}

// ---------------------------------------------------------------------------------------------
// Touch controls

namespace {

// `pos` runs from the parent's bottom right corner to the button's centre, so x is negative:
// {-160, 200} puts the right edge 160 - 75 = 85 from the side.
FP_Button& AddButton(engine::Transform& parent, const char* name, const char* label, Vector2 pos) {
  auto& image = engine::UiFactory::CreateImage(parent, name, kButtonColor);
  engine::UiFactory::Place(image.gameObject(), pos, {kButtonSize, kButtonSize}, {1, 0}, {0.5f, 0.5f});
  auto& text = engine::UiFactory::CreateText(image.transform(), "Text", label, 36);
  // The label is stretched over the whole button, so it must let presses through to the image that
  // carries FP_Button.
  text.raycastTarget = false;
  auto& rt = *text.GetComponent<engine::RectTransform>();
  rt.SetAnchors({0, 0}, {1, 1});
  rt.SetOffsetMin({0, 0});
  rt.SetOffsetMax({0, 0});
  return image.gameObject().AddComponent<FP_Button>();
}

}  // namespace

// Call it once per input: a second call builds another set of controls and points the input's
// fields at the new ones.
TouchControls CreateTouchControls(engine::Transform& parent, FP_Input& input) {
  TouchControls t;
  auto& root = engine::UiFactory::CreateObject(parent, "TouchControls");
  auto& rootRect = *root.GetComponent<engine::RectTransform>();
  rootRect.SetAnchors({0, 0}, {1, 1});
  rootRect.SetOffsetMin({0, 0});
  rootRect.SetOffsetMax({0, 0});
  t.root = &root;

  // The look pad first: the buttons drawn over it take their own pointers.
  auto& pad = engine::UiFactory::CreateImage(root.transform(), "LookPad", kPadColor);
  auto& padRect = *pad.GetComponent<engine::RectTransform>();
  // Right half only, leaving the left to the stick. On a 1920 wide canvas the pad starts at 960
  // and the stick spans 120 to 520.
  padRect.SetAnchors({0.5f, 0}, {1, 1});
  padRect.SetOffsetMin({0, 0});
  padRect.SetOffsetMax({0, 0});
  t.lookPad = &pad.gameObject().AddComponent<FP_LookPad>();

  auto& stick = engine::UiFactory::CreateImage(root.transform(), "Joystick", kStickColor);
  // 2 x 150 + 100 = 400 across, so a knob centre moved by the full radius is still 50 inside the
  // edge.
  engine::UiFactory::Place(stick.gameObject(), {320, 300}, {2 * ps::kJoystickRadius + 100, 2 * ps::kJoystickRadius + 100},
                           {0, 0});
  auto& knob = engine::UiFactory::CreateImage(stick.transform(), "Knob", kKnobColor);
  engine::UiFactory::Place(knob.gameObject(), {0, 0}, {120, 120});
  // The knob lies over the stick, and a press on it has to reach the stick's image, where
  // FP_Joystick is.
  knob.raycastTarget = false;
  t.joystick = &stick.gameObject().AddComponent<FP_Joystick>();
  t.joystick->knob = *knob.GetComponent<engine::RectTransform>();

  auto& r = root.transform();
  t.fire = &AddButton(r, "FireButton", "开火", {-420, 420});
  t.jump = &AddButton(r, "JumpButton", "跳", {-160, 200});
  t.crouch = &AddButton(r, "CrouchButton", "蹲", {-340, 140});
  t.run = &AddButton(r, "RunButton", "跑", {-160, 380});
  t.aim = &AddButton(r, "AimButton", "瞄准", {-160, 560});
  t.reload = &AddButton(r, "ReloadButton", "换弹", {-520, 140});
  t.leanLeft = &AddButton(r, "LeanLeftButton", "左探", {-700, 820});
  t.leanRight = &AddButton(r, "LeanRightButton", "右探", {-520, 820});
  t.inspect = &AddButton(r, "InspectButton", "检视", {-340, 700});

  // A new control needs its field in TouchControls, its creation above and its link here; without
  // the link the input does not know it.
  input.joystick = *t.joystick;
  input.lookPad = *t.lookPad;
  input.jumpButton = *t.jump;
  input.crouchButton = *t.crouch;
  input.runButton = *t.run;
  input.leanLeftButton = *t.leanLeft;
  input.leanRightButton = *t.leanRight;
  input.fireButton = *t.fire;
  input.aimButton = *t.aim;
  input.reloadButton = *t.reload;
  input.inspectButton = *t.inspect;

  // Placed on the parent, outside the root it switches off, so that hiding the controls does not
  // also disable the component that must show them again.
  auto& follower = parent.gameObject().AddComponent<FP_TouchControls>();
  follower.root = root;
  // Sets the right state at once, rather than leaving it to the follower's first update.
  root.SetActive(FP_Input::UseMobileInputStatic);
  return t;
}

void FP_TouchControls::Update() {
  auto* r = root.get();
  if (!r) return;
  // The live input decides; the static flag stands in while there is no instance.
  const bool touch = FP_Input::instance ? FP_Input::instance->UseMobileInput() : FP_Input::UseMobileInputStatic;
  if (r->activeSelf() != touch) r->SetActive(touch);
}
