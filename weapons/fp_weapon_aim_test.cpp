// Aiming as the player reaches it with the right mouse button: the field of view it narrows to,
// the state machine and its progress, the scope, the crosshairs, leaving aim for a switch, and the
// settings that aim with fire or a lean.
#include <gtest/gtest.h>

#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/platform/prefs.h"
#include "engine/render/components.h"
#include "player/fov_sync.h"
#include "player/player_test_fixture.h"
#include "ui/crosshair_control.h"
#include "ui/ui_control.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/modification/weapon_modification_system.h"
#include "weapons/scope_controller.h"
#include "weapons/weapon_templates.h"

using playertest::PlayerFixture;
using AimState = FP_WeaponController::AimState;

namespace {

// The timings in these tests rest on the 0.2 s transition set here: 0.1 s is half way up and 0.3 s
// is safely past the end.
std::shared_ptr<FP_WeaponData> Data(const char* name, WeaponType type) {
  auto d = std::make_shared<FP_WeaponData>();
  d->weaponName = name;
  d->weaponType = type;
  d->aimFOV = 40;
  d->aimTransitionTime = 0.2f;
  return d;
}

// Puts a rifle, a pistol, a grenade and a knife in tabs 0 to 3 and drives them through simulated
// mouse, keys and time. Tests change the rifle's definition through rifle and then call Redraw so
// that the weapon is drawn with the new values.
class WeaponAimTest : public PlayerFixture {
 protected:
  void SetUp() override {
    // The flag is static and outlives the controller, so it is reset before and after each test.
    FP_WeaponController::IsAutoFire = false;
    Floor();
    rig = Spawn();
    set = &rig.body->AddComponent<FP_WeaponController>();
    // Held mode: the aim lasts as long as the right button is down, which is what AimFor and
    // Release count on.
    set->longPress = true;
    rifle = Data("AK47", WeaponType::Primary);
    set->weaponsData.weaponDatas = {rifle, Data("Glock", WeaponType::Secondary), Data("Grenade", WeaponType::Special),
                                    Data("Knife", WeaponType::Melee)};
    BindWeaponTemplates(set->weaponsData);
    // The tab names must be stored before InitializeWeapons fills the tabs.
    for (int tab = 0; tab < 4; ++tab)
      engine::Prefs::SetString(FP_WeaponController::kTabKeys[tab],
                               set->weaponsData.weaponDatas[tab]->weaponName);
    set->InitializeWeapons();
    // Lets the first draw finish, so a test starts with the rifle ready at the hip.
    app.StepSeconds(1);
  }
  void TearDown() override { FP_WeaponController::IsAutoFire = false; }
  FP_Weapon* Tab(int i) { return set->weaponTabs[i].weapon.get(); }
  float Fov() const { return rig.camera->fieldOfView; }
  // A scope on the rifle's model; the next draw of the rifle takes it.
  ScopeController& Scope(float zoom) {
    auto& lens = scene().CreateObject("Scope");
    lens.transform().SetParent(&Tab(0)->transform(), false);
    rifle->zoomLevel = zoom;
    return lens.AddComponent<ScopeController>();
  }
  // Goes to another tab first, so that the wanted tab is really switched to even when it is
  // already in hand. Tab 0 is reached by way of 1, the others by way of 0.
  void Redraw(int tab = 0) {
    set->SwitchToTab(tab == 0 ? 1 : 0, true);
    set->SwitchToTab(tab, true);
    app.StepSeconds(0.6);
  }
  // Leaves the button down; a Release must follow before the next AimFor can count as a new press.
  void AimFor(double seconds) {
    input().PressMouse(1);
    app.StepSeconds(seconds);
  }
  void Release(double seconds) {
    input().ReleaseMouse(1);
    app.StepSeconds(seconds);
  }
  PlayerRig rig;
  FP_WeaponController* set = nullptr;
  std::shared_ptr<FP_WeaponData> rifle;
};

// Runs through the branches of AimFov. The order of the cases matters, because a scope is kept
// from one scoped case to the next and removed when an unscoped one follows.
TEST_F(WeaponAimTest, TheViewNarrowsToTheFieldOfViewOfTheZoomLevel) {
  struct Case {
    const char* what;
    float zoom;
    bool scoped, custom;
    // For scoped cases the magnification is the ScopeController's own and does not follow the
    // zoom, hence 4 even for the 1x and 8x scopes. Without a scope it equals the zoom.
    float expected, magnification;
  } cases[] = {
      {"iron sights take aimFOV", 1, false, false, 40, 1},
      {"iron sights ignore the custom zoom", 1, false, true, 40, 1},
      {"a 4x scope by the fixed table", 4, true, false, 15, 4},
      {"4x with custom zoom, truncated", 4, true, true, 20, 4},
      {"a 1x scope by the fixed table", 1, true, false, 50, 4},
      {"2x without a scope", 2, false, false, 30, 2},
      {"an 8x scope with custom zoom", 8, true, true, 60, 4},
      {"an 8x scope without: sniperAimFOV", 8, true, false, 12, 4},
  };
  rifle->sniperAimFOV = 12;
  // The fraction shows the truncation: 20.7 must come out as 20.
  rig.look->customZoom4FOV = 20.7f;
  // Differs from aimFOV, so iron sights that wrongly took the custom value would give 44 instead
  // of 40.
  rig.look->customZoom1FOV = 44;
  ScopeController* scope = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.scoped && !scope) scope = &Scope(c.zoom);
    if (!c.scoped && scope) {
      // The object is destroyed and a frame run, then the weapon's reference is emptied, so the
      // next draw cannot find the old scope.
      engine::Destroy(scope->gameObject());
      app.Step();
      scope = nullptr;
      Tab(0)->scopeController = {};
    }
    // Scope() sets the zoom only when it makes a scope, so cases that reuse one need it set here.
    rifle->zoomLevel = c.zoom;
    rig.look->useCustomZoomFOV = c.custom;
    Redraw();
    // Checked before aiming as well, to show that the previous case left no magnification behind.
    EXPECT_FLOAT_EQ(set->aimDof, 1);
    AimFor(0.3);
    EXPECT_EQ(set->currentAimState, AimState::Aimed);
    EXPECT_FLOAT_EQ(Fov(), c.expected);
    EXPECT_FLOAT_EQ(set->aimDof, c.magnification);
    Release(0.3);
    EXPECT_EQ(set->currentAimState, AimState::None);
    EXPECT_FLOAT_EQ(Fov(), rig.look->DefaultFov);
    EXPECT_FLOAT_EQ(set->aimDof, 1);
  }
}

// The shipped sniper rifle, made from its template as in a match: its scope narrows the view to
// the table's sniperAimFOV with its magnification handed to the look; custom zoom has no 8x value.
TEST_F(WeaponAimTest, TheShippedSniperRifleAimsThroughItsScope) {
  // Drops the fixture's four definitions, so the weapon under test is not one of the simplified
  // ones.
  set->weaponsData = {};
  for (int tab = 0; tab < 4; ++tab) engine::Prefs::SetString(FP_WeaponController::kTabKeys[tab], tab == 0 ? "AWM" : "");
  set->InitializeWeapons();
  app.StepSeconds(0.6);
  ASSERT_EQ(set->currentWeaponName, "AWM");
  const ScopeController* scope = set->currentWeapon->Scope();
  // Stops the test here, since the scope is dereferenced below.
  ASSERT_TRUE(scope);
  for (bool custom : {false, true}) {
    SCOPED_TRACE(custom);
    rig.look->useCustomZoomFOV = custom;
    // Longer than elsewhere, because this weapon brings its own transition time and not the
    // fixture's 0.2 s.
    AimFor(0.5);
    EXPECT_FLOAT_EQ(Fov(), custom ? 60 : set->currentWeapon->weaponData->sniperAimFOV);
    EXPECT_FLOAT_EQ(set->aimDof, scope->Magnification);
    EXPECT_TRUE(set->currentWeapon->fakeLensShown());
    Release(0.5);
  }
}

// Follows one aim cut off half way. The return must start from the progress reached and take half
// the time, and the unfinished aim-in must not complete later.
TEST_F(WeaponAimTest, ProgressFollowsTheTweenAndAnAimOutHalfWayEndsInNone) {
  input().PressMouse(1);
  app.Step();  // the aim starts; its tween runs from the next frame on
  // Six frames make 0.1 s, at 60 frames a second.
  app.Step(6);  // half of the 0.2 s
  EXPECT_EQ(set->currentAimState, AimState::AimingIn);
  EXPECT_NEAR(set->currentAimProgress, 0.5f, 1e-3f);
  EXPECT_TRUE(set->isAiming);
  // Only the bounds are checked, because the field of view is eased and so is not midway when the
  // progress is.
  EXPECT_LT(Fov(), rig.look->DefaultFov);
  EXPECT_GT(Fov(), 40);
  const float half = set->currentAimProgress;
  input().ReleaseMouse(1);
  app.Step();
  EXPECT_EQ(set->currentAimState, AimState::AimingOut);
  // The way back takes the aim time times the part of the way done.
  app.StepSeconds(0.2 * half - 0.03);
  EXPECT_EQ(set->currentAimState, AimState::AimingOut);
  EXPECT_GT(set->currentAimProgress, 0);
  EXPECT_LT(set->currentAimProgress, half);
  app.StepSeconds(0.06);
  EXPECT_EQ(set->currentAimState, AimState::None);
  EXPECT_FLOAT_EQ(set->currentAimProgress, 0);
  EXPECT_FALSE(set->isAiming);
  // Waits well beyond the time at which the first aim-in would have finished.
  app.StepSeconds(0.5);
  EXPECT_EQ(set->currentAimState, AimState::None) << "the aim-in's completion never comes";
  EXPECT_FLOAT_EQ(Fov(), rig.look->DefaultFov);
}

TEST_F(WeaponAimTest, SomeWeaponsNeverAim) {
  struct Case {
    const char* what;
    int tab;
    bool hideAim;
  } cases[] = {{"a special weapon", 2, false}, {"a melee weapon", 3, false}, {"hideAim", 0, true}};
  auto& aimButton = scene().CreateObject("AimButton");
  set->aimBtn = aimButton;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the redraw, as the button is expected to follow the weapon being drawn. It
    // matters only for the last case, which uses tab 0.
    rifle->hideAim = c.hideAim;
    Redraw(c.tab);
    AimFor(0.3);
    EXPECT_EQ(set->currentAimState, AimState::None);
    EXPECT_FALSE(Tab(c.tab)->isAim);
    EXPECT_FLOAT_EQ(Fov(), rig.look->DefaultFov);
    if (c.tab != 3) {
      EXPECT_FALSE(aimButton.activeSelf()) << "hidden for special weapons and hideAim";
    }
    // Without this the button would stay down and the next case would see no new press.
    Release(0.1);
  }
  rifle->hideAim = false;
  // Shows that the button comes back and is not hidden for good.
  Redraw(0);
  EXPECT_TRUE(aimButton.activeSelf());
}

TEST_F(WeaponAimTest, AScopeOpensItsCameraAndShowsTheLensWhenAimed) {
  auto& scopeCam = scene().CreateObject("ScopeCamera").AddComponent<engine::Camera>();
  // Off at first, so finding it on after the draw proves that the draw opened it.
  scopeCam.SetEnabled(false);
  set->scopeCamera = scopeCam;
  auto& holder = scene().CreateObject("WeaponHolder");
  set->weaponHolder = holder;
  ScopeController& scope = Scope(4);
  // An unusual value, so the check below shows that the camera took its field of view from this
  // scope.
  scope.fov = 9;
  Redraw();
  EXPECT_TRUE(scopeCam.enabled()) << "the zoom toggle is on without a crosshair control";
  EXPECT_FLOAT_EQ(scopeCam.fieldOfView, 9);
  // The model's parts: one drawn, one the weapon keeps hidden of its own.
  auto& body = scene().CreateObject("Body", &Tab(0)->transform());
  engine::Renderer& drawn = body.AddComponent<engine::MeshRenderer>();
  auto& spare = scene().CreateObject("Spare", &Tab(0)->transform());
  engine::Renderer& kept = spare.AddComponent<engine::MeshRenderer>();
  // Already off before aiming, to tell apart what the lens hides and what was hidden anyway.
  kept.SetEnabled(false);
  // Half of the transition: the lens belongs to the completed aim, so the model must still be
  // drawn.
  AimFor(0.1);
  EXPECT_FALSE(Tab(0)->fakeLensShown());
  EXPECT_TRUE(drawn.enabled()) << "still coming up to the sights";
  app.StepSeconds(0.2);
  EXPECT_TRUE(Tab(0)->fakeLensShown());
  EXPECT_FALSE(drawn.enabled()) << "through the scope the model would fill the view";
  EXPECT_EQ(scopeCam.transform().parent(), &holder.transform());
  Release(0.3);
  EXPECT_FALSE(Tab(0)->fakeLensShown());
  EXPECT_TRUE(drawn.enabled());
  EXPECT_FALSE(kept.enabled()) << "only what the lens hid comes back";
  // The toggle is tried at the hip, which shows that it works without an aim in progress.
  set->SetZoomToggle(false);
  EXPECT_FALSE(scopeCam.enabled());
  set->SetZoomToggle(true);
  EXPECT_TRUE(scopeCam.enabled());
}

TEST_F(WeaponAimTest, TheCrosshairsWhileAiming) {
  auto& hud = scene().CreateObject("Crosshair");
  auto& crosshair = hud.AddComponent<CrosshairControl>();
  // This is a layer number, not a bit mask; the check below looks at bit 9 of the camera's culling
  // mask.
  crosshair.weaponLayerMask = 9;
  auto& lens = scene().CreateObject("AimCrosshair");
  crosshair.aimCrosshair = lens;
  auto& normal = scene().CreateObject("NormalCrosshair");
  set->crossHair = normal;
  struct Case {
    const char* what;
    float zoom;
    bool zoomToggle, keepCrosshair;
    // The two expectations are separate: zoomToggleBtnOn decides about the normal crosshair, while
    // the lens needs zoomToggle off and a zoom other than 1.
    bool normalWhileAimed, lensWhileAimed;
  } cases[] = {
      {"iron sights", 1, true, false, false, false},
      {"the crosshair kept", 1, true, true, true, false},
      {"2x through the scope camera", 2, true, false, false, false},
      {"2x through the simulated lens", 2, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rifle->zoomLevel = c.zoom;
    crosshair.zoomToggle = c.zoomToggle;
    crosshair.zoomToggleBtnOn = c.keepCrosshair;
    Redraw();
    // Taken before aiming, so the end of the case can prove that the whole mask is restored and
    // not just one bit.
    const uint32_t mask = rig.camera->cullingMask;
    AimFor(0.3);
    EXPECT_EQ(normal.activeSelf(), c.normalWhileAimed);
    EXPECT_EQ(lens.activeSelf(), c.lensWhileAimed);
    EXPECT_EQ((rig.camera->cullingMask & (1u << 9)) == 0, c.lensWhileAimed) << "the lens hides the weapon model";
    Release(0.3);
    EXPECT_TRUE(normal.activeSelf());
    EXPECT_FALSE(lens.activeSelf());
    EXPECT_EQ(rig.camera->cullingMask, mask);
  }
}

TEST_F(WeaponAimTest, ASwitchWhileAimedLeavesAimBeforeTheNewWeaponShows) {
  // Asserted because the reference below is bound to it.
  ASSERT_TRUE(FOVSync::instance);
  FOVSync& sync = *FOVSync::instance;
  auto& hudObject = scene().CreateObject("Hud");
  auto& hud = hudObject.AddComponent<UiControl>();
  auto& cancel = scene().CreateObject("CancelLook");
  hud.cancelLookButton = cancel;
  auto& normal = scene().CreateObject("NormalCrosshair");
  set->crossHair = normal;
  // The type for which leaving aim has to switch the gyro off.
  FP_CameraLook::gyroType = 2;
  // LeaveAim has to work from both AimingIn and Aimed; at 0.1 s the tweens are running, at 0.3 s
  // they are done.
  for (double held : {0.1, 0.3}) {  // aiming in, and aimed
    SCOPED_TRACE(held);
    AimFor(held);
    ASSERT_TRUE(set->isAiming);
    EXPECT_FALSE(normal.activeSelf());
    // The gyro and the cancel button are switched on by hand, so finding them off afterwards is
    // the work of the switch. An unscoped rifle would not show the button by itself.
    FP_CameraLook::gyroEnabled = true;
    cancel.SetActive(true);
    const int syncs = sync.syncCount();
    // No frame is run before the checks, so they hold only if aim is left inside the call and not
    // by a tween.
    set->SwitchToTab(1);
    EXPECT_EQ(set->currentAimState, AimState::None);
    EXPECT_FLOAT_EQ(set->currentAimProgress, 0);
    EXPECT_FALSE(set->isAiming);
    EXPECT_FALSE(Tab(0)->isAim);
    EXPECT_FLOAT_EQ(Fov(), rig.look->DefaultFov);
    EXPECT_GT(sync.syncCount(), syncs);
    EXPECT_TRUE(normal.activeSelf());
    EXPECT_FALSE(FP_CameraLook::gyroEnabled);
    EXPECT_FALSE(cancel.activeSelf());
    app.StepSeconds(0.5);
    EXPECT_FLOAT_EQ(Fov(), rig.look->DefaultFov) << "no aim tween runs on";
    // The button was held through the switch and did not aim the new weapon, as a held button is
    // no new press.
    input().ReleaseMouse(1);
    set->SwitchToTab(0);
    app.StepSeconds(0.6);
  }
}

TEST_F(WeaponAimTest, ReplacingTheWeaponInHandLeavesAimFirst) {
  AimFor(0.3);
  ASSERT_EQ(set->currentAimState, AimState::Aimed);
  // The definition now builds a different object, so the replacement has something new to put in
  // hand under the same name.
  rifle->weaponPrefab = [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
    auto& go = s.CreateObject("Rifle2", parent);
    go.AddComponent<FP_Weapon>();
    return go;
  };
  EXPECT_TRUE(set->ReplaceCurrentWeapon("AK47", false, nullptr));
  EXPECT_EQ(set->currentAimState, AimState::None);
  EXPECT_FLOAT_EQ(Fov(), rig.look->DefaultFov);
  // Time for a forgotten aim tween to show itself by moving the field of view again.
  app.StepSeconds(0.5);
  EXPECT_FLOAT_EQ(Fov(), rig.look->DefaultFov);
}

// Each setting is tried on and off with its own input, so aiming must come from the pair and not
// from the key alone.
TEST_F(WeaponAimTest, FireOrALeanAlsoAimsWhenTheSettingsSaySo) {
  struct Case {
    const char* what;
    bool autoFire, autoLook;
    engine::KeyCode key;  // Mouse0 fires, Q leans
    bool aims;
  } cases[] = {
      {"fire aims with IsAutoFire", true, false, engine::KeyCode::Mouse0, true},
      {"fire alone does not aim", false, false, engine::KeyCode::Mouse0, false},
      {"a lean aims with autoLook", false, true, engine::KeyCode::Q, true},
      {"a lean alone does not aim", false, false, engine::KeyCode::Q, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FP_WeaponController::IsAutoFire = c.autoFire;
    // Also static. The last case leaves it false, so the part after the loop tests fire alone.
    UiControl::autoLook = c.autoLook;
    input().PressKey(c.key);
    app.StepSeconds(0.3);
    EXPECT_EQ(set->currentAimState == AimState::Aimed, c.aims);
    input().ReleaseKey(c.key);
    app.StepSeconds(0.3);
    EXPECT_EQ(set->currentAimState, AimState::None) << "the release ends that aim";
  }
  // An aim of its own outlives the fire that did not start it.
  FP_WeaponController::IsAutoFire = true;
  // The aim is up before fire is pressed, so aimWhile does not claim it and the release of fire
  // must leave it as it is.
  AimFor(0.3);
  input().PressMouse(0);
  app.StepSeconds(0.1);
  input().ReleaseMouse(0);
  app.StepSeconds(0.3);
  EXPECT_EQ(set->currentAimState, AimState::Aimed);
}

TEST_F(WeaponAimTest, AimingMovesTheWeaponFromTheHipToTheSights) {
  engine::GameObject& node = *rig.weaponAim;
  const engine::Vector3 rigHip = node.transform().localPosition();
  // One node serves as both holder and aim node, so moving it moves the weapon and the weapon's
  // world position can be compared directly.
  set->weaponHolder = node;
  set->aimTransform = node;
  // The hip for definitions without one of their own.
  set->defaultPosition = rigHip;
  set->InitializeWeapons();  // the weapons again, now held at the node
  rifle->aimOffsetPosition = {0, -0.08f, 0.18f};
  rifle->aimOffsetRotation = {-2, 0, 0};
  const engine::Transform& eye = rig.camera->transform();
  struct Case {
    const char* what;
    bool customHip;
    // Given in the camera's space; TransformPoint turns it into the world position the gun should
    // have.
    engine::Vector3 hip;
  } cases[] = {{"the rig's hip", false, rigHip}, {"the definition's own hip", true, {0.1f, -0.3f, 0.4f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rifle->isCustomDefaultOffsetPosition = c.customHip;
    // Set in both cases, so the first one shows that the offset is ignored while
    // isCustomDefaultOffsetPosition is false.
    rifle->defaultOffsetPosition = {0.1f, -0.3f, 0.4f};
    Redraw();
    const engine::Transform& gun = Tab(0)->transform();
    EXPECT_LT(glm::distance(gun.position(), eye.TransformPoint(c.hip)), 1e-4f) << "drawn at the hip";
    AimFor(0.1);
    // At half of the time the eased blend is about 0.75, so the node must have clearly left the
    // hip.
    const float halfWay = glm::distance(node.transform().localPosition(), c.hip);
    EXPECT_GT(halfWay, 0.01f) << "on its way";
    app.StepSeconds(0.2);
    EXPECT_LT(glm::distance(gun.position(), eye.TransformPoint(rifle->aimOffsetPosition)), 1e-4f) << "at the sights";
    EXPECT_NEAR(engine::Quat::Angle(node.transform().localRotation(), engine::Quat::Euler(rifle->aimOffsetRotation)), 0,
                0.05f);
    Release(0.3);
    EXPECT_LT(glm::distance(gun.position(), eye.TransformPoint(c.hip)), 1e-4f) << "back at the hip";
  }
}

// The arms keep a pace of their own: at 0.25 s the 0.2 s aim is already complete while walkType is
// still between 0 and 1.
TEST_F(WeaponAimTest, TheArmsBlendTheAimPoseOverHalfASecond) {
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddState("Idle", nullptr);
  // The blend is read back through this parameter, so the controller has to declare it.
  controller->AddParameter("walkType", engine::AnimatorParameterType::Float);
  auto& arms = Tab(0)->gameObject().AddComponent<engine::Animator>();
  arms.SetController(controller);
  Tab(0)->animator = arms;
  app.Step();
  AimFor(0.25);
  EXPECT_GT(arms.GetFloat("walkType"), 0.1f);
  EXPECT_LT(arms.GetFloat("walkType"), 0.9f);
  // Brings the total to 0.55 s, just past the half second.
  app.StepSeconds(0.3);
  EXPECT_FLOAT_EQ(arms.GetFloat("walkType"), 1);
  // The way back takes as long, so 0.6 s is enough to reach exactly 0.
  Release(0.6);
  EXPECT_FLOAT_EQ(arms.GetFloat("walkType"), 0);
}

}  // namespace
