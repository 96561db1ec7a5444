// The camera look: mouse turning independent of the frame rate, the pitch limit, smoothing, swipe
// acceleration, two fingers on the touch controls, the defaults, the field of view, the gyroscope
// and the lean.
#include "player/fp_camera_look.h"

#include "economy/log_capture.h"
#include "engine/platform/prefs.h"
#include "engine/render/render.h"
#include "engine/ui/canvas.h"
#include "inventory/inventory_controller.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"
#include "player/fov_sync.h"
#include "player/player_test_fixture.h"
#include "ui/button_layout_manager.h"
#include "ui/input_config_manager.h"
#include "weapons/fp_weapon_controller.h"

using engine::KeyCode;
using engine::Vector2;
using engine::Vector3;
using playertest::PlayerFixture;
namespace ps = player_settings;

namespace {

// Spawns a player on a floor and locks the cursor, without which mouse motion does not turn the
// view.
class LookTest : public PlayerFixture {
 protected:
  void SetUp() override {
    Floor();
    rig = Spawn();
    look = rig.look;
    engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
  }
  // Degrees per pixel at the look sensitivity in use.
  float PerPixel(float sensitivity) const { return sensitivity * ps::kDegreesPerPixel; }
  PlayerRig rig;
  FP_CameraLook* look = nullptr;
};

// Both cases move the mouse 120 pixels in half a second: 15 steps of 8 pixels, or 60 steps of 2. A
// look scaled by frame time would turn by different angles.
TEST_F(LookTest, SameMouseMotionSameTurnAtAnyFrameRate) {
  struct Case {
    double frameSeconds;
    int frames;
  };
  for (const Case& k : {Case{1.0 / 30, 15}, Case{1.0 / 120, 60}}) {
    SCOPED_TRACE(k.frames);
    const float start = look->yaw();
    for (int i = 0; i < k.frames; ++i) {
      input().MoveMouseBy({120.0f / static_cast<float>(k.frames), 0});
      app.Step(1, k.frameSeconds);
    }
    // One second is 20 times the default smoothTime, which leaves a remainder of about e^-20 of
    // the turn.
    app.Step(static_cast<int>(1 / k.frameSeconds), k.frameSeconds);  // the smoothing settles
    EXPECT_NEAR(look->yaw() - start, 120 * PerPixel(look->LookSensitivity), 0.01f);
    // yaw() is not wrapped while the transform's angle lies in 0 to 360, so a yaw of -10 is
    // compared as 350.
    EXPECT_NEAR(rig.body->transform().eulerAngles().y, std::fmod(look->yaw() + 360, 360.0f), 0.05f);
  }
}

TEST_F(LookTest, PitchStopsAtItsLimit) {
  input().MoveMouseBy({0, 5000});
  app.StepSeconds(1);
  // Moving the mouse up lowers the pitch, so the upper stop is the negative limit.
  EXPECT_NEAR(look->pitch(), -ps::kPitchLimit, 1e-3f);
  // Far more than enough to cross from one stop to the other, provided the excess of the first
  // move was dropped at the limit.
  input().MoveMouseBy({0, -10000});
  app.StepSeconds(1);
  EXPECT_NEAR(look->pitch(), ps::kPitchLimit, 1e-3f);
}

TEST_F(LookTest, FreedCursorDoesNotTurn) {
  engine::Cursor::SetLockState(engine::CursorLockMode::None);
  input().MoveMouseBy({300, 0});
  app.StepSeconds(0.5);
  EXPECT_FLOAT_EQ(look->yaw(), 0);
}

TEST_F(LookTest, SmoothTimeZeroFollowsAtOnceOtherwiseLags) {
  for (float smooth : {0.0f, 0.05f}) {
    SCOPED_TRACE(smooth);
    look->smoothTime = smooth;
    // Resets target and shown angles together, so the second pass starts at rest and not with the
    // first pass's turn.
    look->SetYawPitch(0, 0);
    input().MoveMouseBy({50, 0});
    app.Step();
    const float target = 50 * PerPixel(look->LookSensitivity);
    if (smooth == 0) EXPECT_FLOAT_EQ(look->yaw(), target);
    else EXPECT_LT(look->yaw(), target * 0.5f);
    app.StepSeconds(1);
    EXPECT_NEAR(look->yaw(), target, 1e-3f);
  }
}

TEST_F(LookTest, DefaultsAfterCreation) {
  EXPECT_FLOAT_EQ(look->LookSensitivity, 2);
  EXPECT_FLOAT_EQ(look->ShootSensitivity, 1.2f);
  EXPECT_FLOAT_EQ(look->gyroSensitivity, 1);
  for (float f : {look->customZoom1FOV, look->customZoom2FOV, look->customZoom3FOV, look->customZoom4FOV,
                  look->customZoom6FOV})
    EXPECT_FLOAT_EQ(f, 45);
  EXPECT_FLOAT_EQ(look->DefaultFov, 60) << "no \"fov\" stored";
  EXPECT_FLOAT_EQ(rig.camera->fieldOfView, 60);

  // Must be stored before the component is added, because Awake reads the preference once.
  engine::Prefs::SetFloat("fov", 72.5f);
  auto& second = scene().CreateObject("Look2").AddComponent<FP_CameraLook>();
  EXPECT_FLOAT_EQ(second.DefaultFov, 72.5f);
}

TEST_F(LookTest, SetFovSetsTheMainCameraAndSyncs) {
  ASSERT_NE(FOVSync::instance, nullptr);
  // Compared as a difference, so syncs made during setup do not matter.
  const int syncs = FOVSync::instance->syncCount();
  look->SetFov(75);
  EXPECT_FLOAT_EQ(look->DefaultFov, 75);
  // SetFov writes to the main camera and not to the component's camera reference, so the next
  // check holds only if the two are the same.
  ASSERT_EQ(engine::Camera::main(), rig.camera);
  EXPECT_FLOAT_EQ(rig.camera->fieldOfView, 75);
  EXPECT_EQ(FOVSync::instance->syncCount(), syncs + 1);
}

// Tries the global stop, the disabled component and an open inventory window in turn, each lifted
// before the next so that one lock alone must hold the view.
TEST_F(LookTest, TheLocksStopTheLook) {
  auto& hub = app.scene().CreateObject("Hub").AddComponent<game::InventoryController>();
  auto& bag = app.scene().CreateObject("Backpack").AddComponent<engine::CanvasGroup>();
  hub.playerBackpackCanvasGroup = bag;
  game::InventoryController::ShowWindow(&bag, false);
  for (int lock = 0; lock < 3; ++lock) {
    SCOPED_TRACE(lock);
    if (lock == 0) UiControl::Stop = true;
    else if (lock == 1) look->SetEnabled(false);
    else game::InventoryController::ShowWindow(&bag, true);  // an inventory window takes the pointer
    input().MoveMouseBy({200, 0});
    app.StepSeconds(0.5);
    EXPECT_FLOAT_EQ(look->yaw(), 0);
    UiControl::Stop = false;
    look->SetEnabled(true);
    game::InventoryController::ShowWindow(&bag, false);
    // Runs unlocked for a moment: motion made during the lock must not be kept and applied now, or
    // the next pass would not find the yaw at 0.
    app.StepSeconds(0.2);
  }
  input().MoveMouseBy({200, 0});
  app.StepSeconds(0.5);
  EXPECT_GT(look->yaw(), 0) << "the look is back once the window hides";
}

// ---------------------------------------------------------------------------------------------
// Touch: swipe acceleration and two fingers

TEST_F(LookTest, FastSwipeTurnsMoreWithAcceleration) {
  scene().CreateObject("Cfg").AddComponent<InputConfigManager>(InputConfigManager::InputMode::Touch);
  auto& pad = scene().CreateObject("Pad").AddComponent<FP_LookPad>();
  rig.input->lookPad = pad;
  // Without smoothing the yaw is final as soon as the finger lifts, so the lambda can return it
  // directly.
  look->smoothTime = 0;
  // Swipes the same 400 pixels in the given number of frames: 40 frames make 10 pixels each, 2
  // frames make 200 each, so the fast swipe has 20 times the speed.
  auto swipe = [&](int frames) {
    look->SetYawPitch(0, 0);
    engine::PointerEventData e;
    e.pointerId = 4;
    e.position = {0, 0};
    pad.OnPointerDown(e);
    for (int i = 1; i <= frames; ++i) {
      e.position = {400.0f * i / frames, 0};
      pad.OnDrag(e);
      app.Step();
    }
    pad.OnPointerUp(e);
    return look->yaw();
  };
  const float slowPlain = swipe(40), fastPlain = swipe(2);
  EXPECT_NEAR(slowPlain, fastPlain, 1e-3f) << "without acceleration only the distance counts";
  look->enableSwipeAcceleration = true;
  look->accelerationCurve = 1;
  const float slow = swipe(40), fast = swipe(2);
  EXPECT_GT(fast, slow * 1.5f);
  // The slow swipe stays under the reference speed, where the factor is held at 1, so its turn
  // equals the one without acceleration.
  EXPECT_NEAR(slow, slowPlain, 1e-3f) << "a slow swipe is not slowed further";
}

// Adds the on-screen controls to the look fixture and sends pointer events by id, so two fingers
// can be held at once. Smoothing is off so the yaw can be compared right after the moves.
class TwoFingerTest : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    engine::Screen::SetSize(1920, 1080);
    ui.Install(app.engine());
    ui.readInput = false;
    scene().CreateObject("Cfg").AddComponent<InputConfigManager>(InputConfigManager::InputMode::Touch);
    auto& canvas = engine::UiFactory::CreateCanvas(scene(), "HUD");
    touch = CreateTouchControls(canvas.transform(), *rig.input);
    look->smoothTime = 0;
    app.Step();
  }
  engine::EventSystem& events() { return ui.eventSystem(); }
  engine::UiSystem ui;
  TouchControls touch;
};

TEST_F(TwoFingerTest, LookPadAndJoystickFollowTheirOwnFingers) {
  ASSERT_TRUE(touch.root->activeSelf()) << "touch mode shows the controls";
  const Vector2 stick{320, 300}, padPoint{1700, 950};
  events().PointerDown(3, stick);
  events().PointerMove(3, stick + Vector2(0, 200));  // beyond the rim: full forward
  events().PointerDown(5, padPoint);
  app.Step();
  // Taken with the stick already pushed, so the distance checked below is walked during and after
  // the look swipe.
  const Vector3 before = Feet(rig);
  for (int i = 1; i <= 10; ++i) {
    events().PointerMove(5, padPoint + Vector2(-20.0f * i, 0));
    app.Step();
  }
  EXPECT_EQ(touch.joystick->pointerId, 3);
  EXPECT_EQ(touch.lookPad->pointerId, 5);
  // Ten moves of 20 pixels to the left add up to -200 pixels; the stick finger's 200 pixel move
  // must contribute nothing.
  EXPECT_NEAR(look->yaw(), -200 * PerPixel(look->LookSensitivity), 0.01f);
  EXPECT_NEAR(touch.joystick->value.y, 1, 0.05f);
  app.StepSeconds(0.5);
  EXPECT_GT(Feet(rig).z - before.z, 1.5f) << "walks while the other finger looks";

  events().PointerUp(5, padPoint);
  EXPECT_EQ(touch.joystick->pointerId, 3) << "lifting the look finger leaves the stick";
  // A cancelled pointer has to centre the stick just as a lifted one would, or the player would
  // keep walking.
  events().PointerCancel(3);
  app.Step(2);
  EXPECT_EQ(touch.joystick->value, Vector2(0));
}

TEST_F(TwoFingerTest, ControlsHideInMouseKeyboardMode) {
  InputConfigManager::Instance->SetInputMode(InputConfigManager::InputMode::MouseKeyboard);
  app.Step();
  EXPECT_FALSE(touch.root->activeSelf());
}

// ---------------------------------------------------------------------------------------------
// Gyroscope

TEST_F(LookTest, GyroWithoutADeviceOnlyClearsTheFlag) {
  // Set by hand first, so the test shows that the call clears a flag left on when no gyroscope is
  // present.
  FP_CameraLook::gyroEnabled = true;
  look->SetGyroEnabled(true);
  EXPECT_FALSE(FP_CameraLook::gyroEnabled);
  EXPECT_FALSE(engine::Input::gyro().enabled);
}

TEST_F(LookTest, GyroIsValidatedAfterATenthOfASecond) {
  struct Case {
    Vector3 rate;
    bool stays;
  };
  // The attitude is the identity in both cases, so the rotation rate alone decides whether the
  // gyroscope counts as alive.
  for (const Case& k : {Case{{0, 0.5f, 0}, true}, Case{{0, 0, 0}, false}}) {
    SCOPED_TRACE(k.stays);
    LogCapture log;
    // The device has to be reported present before SetGyroEnabled, which otherwise clears the flag
    // and returns without scheduling the check.
    input().SetGyro(true, engine::Quat::identity, k.rate);
    app.Step();
    look->SetGyroEnabled(true);
    EXPECT_TRUE(FP_CameraLook::gyroEnabled);
    EXPECT_TRUE(engine::Input::gyro().enabled);
    app.StepSeconds(0.05);
    EXPECT_TRUE(FP_CameraLook::gyroEnabled);
    // The two waits add up to 0.15 s, one ending before the check and one after it.
    app.StepSeconds(0.1);
    EXPECT_EQ(FP_CameraLook::gyroEnabled, k.stays);
    EXPECT_EQ(engine::Input::gyro().enabled, k.stays);
    EXPECT_EQ(log.Count("陀螺仪"), k.stays ? 0 : 1);
    // gyroEnabled is static, so it is switched off here to give the next pass a clean start.
    look->SetGyroEnabled(false);
  }
}

TEST_F(LookTest, GyroTypeTwoTurnsOnlyWhileAiming) {
  auto& set = rig.body->AddComponent<FP_WeaponController>();
  auto& weapon = scene().CreateObject("Rifle").AddComponent<FP_Weapon>();
  set.currentWeapon = weapon;
  look->smoothTime = 0;
  input().SetGyro(true, engine::Quat::identity, {0, 1, 0});  // 1 rad/s about the vertical
  app.Step();
  look->SetGyroEnabled(true);
  FP_CameraLook::SetGyroType(2);
  const float start = look->yaw();
  app.StepSeconds(0.5);
  EXPECT_NEAR(look->yaw(), start, 1e-3f) << "not aiming";
  // The right mouse button makes the weapon aim through the weapon controller; the look then sees
  // it through WeaponSetView.
  input().PressMouse(1);
  app.Step();
  ASSERT_TRUE(weapon.isAim);
  const float aimStart = look->yaw();
  app.StepSeconds(0.5);
  // 1 rad/s for 0.5 s is 0.5 rad, about 28.6 degrees. The tolerance leaves room for a frame more
  // or less, which is about 1 degree at 60 frames per second.
  EXPECT_NEAR(look->yaw() - aimStart, 0.5f * engine::Mathf::Rad2Deg, 1.5f);

  auto& layout = scene().CreateObject("ButtonLayoutManager").AddComponent<ButtonLayoutManager>();
  layout.SetEditMode(true);
  // Type 1 does not depend on aiming, so only edit mode can be what keeps the view still.
  FP_CameraLook::SetGyroType(1);  // aiming or not
  const float editStart = look->yaw();
  app.StepSeconds(0.5);
  EXPECT_NEAR(look->yaw(), editStart, 1e-3f) << "the layout editor holds the gyroscope too";
}

TEST_F(LookTest, ReversedAxesInvertTheGyroOnly) {
  look->smoothTime = 0;
  FP_CameraLook::SetGyroType(1);
  input().SetGyro(true, engine::Quat::identity, {0.4f, 0.4f, 0});
  app.Step();
  look->SetGyroEnabled(true);
  // Resets the view, then takes one step with both mouse and gyroscope input and returns the
  // combined turn.
  auto turn = [&](Vector2 mouse) {
    look->SetYawPitch(0, 0);
    input().MoveMouseBy(mouse);
    app.Step();
    return Vector2(look->yaw(), look->pitch());
  };
  const Vector2 plain = turn({10, 10});
  UiControl::xReverse = UiControl::yReverse = true;
  const Vector2 reversed = turn({10, 10});
  // The mouse's share of the turn, with the pitch negative because moving up lowers it.
  // Subtracting it leaves the gyroscope's share, which must change sign while the mouse's does
  // not.
  const Vector2 mouseOnly = Vector2(10, -10) * PerPixel(look->LookSensitivity);
  EXPECT_NEAR(plain.x - mouseOnly.x, -(reversed.x - mouseOnly.x), 1e-3f);
  EXPECT_NEAR(plain.y - mouseOnly.y, -(reversed.y - mouseOnly.y), 1e-3f);
  // Guards against a gyroscope that does nothing, since zero would also equal its own negative.
  EXPECT_GT(std::abs(plain.x - mouseOnly.x), 0.1f);
}

// ---------------------------------------------------------------------------------------------
// Lean

TEST_F(LookTest, LeanFromTheKeysWhilePeekingIsOn) {
  struct Case {
    KeyCode key;
    bool peek;
    float lean;
    bool editorHasKeys = false;  // the map editor's E
  };
  // The last two cases show that the editor's claim blocks E but leaves Q leaning left.
  for (const Case& k : {Case{KeyCode::Q, true, -1}, Case{KeyCode::E, true, 1}, Case{KeyCode::E, false, 0},
                        Case{KeyCode::E, true, 0, true}, Case{KeyCode::Q, true, -1, true}}) {
    SCOPED_TRACE(static_cast<int>(k.key));
    UiControl::peekEnabled = k.peek;
    FP_Input::editorTakesKeys = [e = k.editorHasKeys] { return e; };
    input().PressKey(k.key);
    app.StepSeconds(0.5);
    EXPECT_NEAR(look->leanAmount(), k.lean, 1e-3f);
    EXPECT_NEAR(look->transform().localPosition().x, k.lean * ps::kLeanOffset, 1e-3f);
    // Leaning right rolls by a negative angle, which the transform reports wrapped into 0 to 360;
    // adding 360 before fmod gives the same form, and no lean gives 0.
    EXPECT_NEAR(look->transform().localEulerAngles().z, std::fmod(-k.lean * ps::kLeanRoll + 360, 360.0f), 0.05f);
    input().ReleaseKey(k.key);
    app.StepSeconds(0.5);
    EXPECT_NEAR(look->leanAmount(), 0, 1e-3f) << "releasing returns";
    EXPECT_NEAR(look->transform().localPosition().x, 0, 1e-3f);
  }
  // The hook is static and would carry over into later tests if it were left set.
  FP_Input::editorTakesKeys = nullptr;
}

// Each press is released at once, yet the lean stays: the button's toggle decides, not whether it
// is held. The first press flips it on and the second flips it off.
TEST_F(LookTest, LeanButtonsToggle) {
  rig.input->useMobileInput = true;
  auto& b = scene().CreateObject("LeanRight").AddComponent<FP_Button>();
  rig.input->leanRightButton = b;
  engine::PointerEventData e;
  e.pointerId = 1;
  b.PointerDown(e);
  b.PointerUp(e);
  app.StepSeconds(0.5);
  EXPECT_NEAR(look->leanAmount(), 1, 1e-3f);
  b.PointerDown(e);
  b.PointerUp(e);
  app.StepSeconds(0.5);
  EXPECT_NEAR(look->leanAmount(), 0, 1e-3f);
}

TEST_F(LookTest, LeanKeepsTheCameraOutOfAWall) {
  // The box is centred at 0.7 and is 0.5 wide, so its near face is at 0.7 - 0.25 = 0.45.
  Box("Wall", {0.7f, 1.5f, 0}, {0.5f, 3, 4});  // its face 0.45 m right of the eye
  app.Step();
  input().PressKey(KeyCode::E);
  app.StepSeconds(0.5);
  const Vector3 eye = look->transform().position();
  // The eye must stop a full probe radius short of the face, not merely in front of it.
  EXPECT_LT(eye.x + ps::kLeanProbeRadius, 0.45f + 1e-3f);
  EXPECT_GT(look->transform().localPosition().x, 0.2f) << "leans as far as there is room";
  EXPECT_LT(look->transform().localPosition().x, ps::kLeanOffset - 0.02f);
}

// With a weapon controller present LateUpdate no longer sets the lean from input, so the request
// seen here must have come through the controller.
TEST_F(LookTest, TheWeaponSetPassesTheLeanOn) {
  rig.body->AddComponent<FP_WeaponController>();
  input().PressKey(KeyCode::Q);
  app.StepSeconds(0.5);
  EXPECT_EQ(look->leanRequest(), -1);
  // Q is still held, so the request can only fall to 0 because peeking was switched off.
  UiControl::peekEnabled = false;
  app.StepSeconds(0.5);
  EXPECT_EQ(look->leanRequest(), 0);
}

}  // namespace
