// Aiming: the aim input, the state machine with its tweens, the aim field of view, and leaving
// aim at once for a switch.
#include <algorithm>
#include <array>
#include <cmath>

#include "economy/fp_weapon_data.h"
#include "engine/core/log.h"
#include "player/fov_sync.h"
#include "player/fp_camera_look.h"
#include "ui/button_layout_manager.h"
#include "ui/crosshair_control.h"
#include "ui/input_config_manager.h"
#include "ui/ui_control.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/scope_controller.h"
#include "weapons/weapon_settings.h"

namespace ws = weapon_settings;
using AimState = FP_WeaponController::AimState;

namespace {

// A weapon without a definition may aim; with one, hideAim, Special and Melee each rule it out.
bool CanAim(const FP_Weapon& w) {
  const FP_WeaponData* d = w.weaponData.get();
  return !d || (!d->hideAim && d->weaponType != WeaponType::Special && d->weaponType != WeaponType::Melee);
}

void SyncSecondCamera() {
  if (FOVSync* sync = FOVSync::instance) sync->SyncCamera();
}

void CancelLookButton(bool show) {
  UiControl* hud = UiControl::Instance;
  if (!hud) return;
  if (show) hud->ShowCancelLookButton();
  else hud->HideCancelLookButton();
}

// AimingOut does not count as requested, so an aim press on the way back to the hip turns the
// movement round instead of being ignored.
bool AimRequested(AimState s) { return s == AimState::AimingIn || s == AimState::Aimed; }

}  // namespace

// The look assigned to this controller comes first, the global instance second; the result can
// still be null, which DefaultFov and AimFov allow for.
const FP_CameraLook* FP_WeaponController::Look() const {
  return cameraLook ? cameraLook.get() : FP_CameraLook::instance;
}

engine::Camera* FP_WeaponController::MainCamera() const {
  if (engine::Camera* c = mainCamera.get()) return c;
  return engine::Camera::main();
}

float FP_WeaponController::DefaultFov() const {
  const FP_CameraLook* look = Look();
  return look ? look->DefaultFov : player_settings::kDefaultFov;
}

// Picks the field of view in three steps: the weapon's own value for plain iron sights, the table
// for zooms 1, 2, 3, 4 and 6, then a fallback for other zooms. With useCustomZoomFOV on and
// customZoom4FOV at 20.7, a 4x weapon gets 20.
float FP_WeaponController::AimFov(const FP_Weapon& w) const {
  const FP_WeaponData* d = w.weaponData.get();
  const float z = w.CurrentStats().zoomLevel;
  // Iron sights return before the custom zoom is looked at, so that setting cannot change them. A
  // scope at zoom 1 goes on to the table.
  if (!w.Scope() && z == 1) return d ? d->aimFOV : 40.0f;
  const FP_CameraLook* look = Look();
  const bool custom = look && look->useCustomZoomFOV;
  struct Level {
    float zoom, fixed;
    float FP_CameraLook::*customFov;
  };
  // Member pointers let the table name the custom field before any look is known. They are
  // followed only when custom is true, which implies a look.
  static constexpr Level kLevels[] = {{1, ws::kZoomFov1, &FP_CameraLook::customZoom1FOV},
                                      {2, ws::kZoomFov2, &FP_CameraLook::customZoom2FOV},
                                      {3, ws::kZoomFov3, &FP_CameraLook::customZoom3FOV},
                                      {4, ws::kZoomFov4, &FP_CameraLook::customZoom4FOV},
                                      {6, ws::kZoomFov6, &FP_CameraLook::customZoom6FOV}};
  // The match is exact, so a zoom such as 2.5 or 8 finds no row and takes the fallback below.
  for (const Level& l : kLevels)
    if (z == l.zoom) return custom ? std::trunc(look->*l.customFov) : l.fixed;
  return custom ? ws::kOtherZoomCustomFov : (d ? d->sniperAimFOV : ws::kOtherZoomCustomFov);
}

// Switching on starts the scope of the weapon in hand. Switching off, or switching on with no
// scope there, disables the scope camera instead.
void FP_WeaponController::SetZoomToggle(bool on) {
  if (CrosshairControl* c = CrosshairControl::instance) c->zoomToggle = on;
  const FP_Weapon* w = currentWeapon.get();
  ScopeController* scope = w ? w->Scope() : nullptr;
  if (scope && on) scope->StartScope();
  else if (engine::Camera* cam = scopeCamera.get()) cam->SetEnabled(false);
}

// Call this before starting or dropping an aim movement: a tween left over would go on writing the
// aim node and the field of view against the new one.
void FP_WeaponController::KillExistingTweens() {
  aimPositionTween.Kill();
  aimFovTween_.Kill();
}

// The hip crosshair hides while aiming unless zoomToggleBtnOn keeps it. The gyro is touched only
// for gyroType 2, where it follows the aim through cameraLook.
void FP_WeaponController::UpdateAimState(bool aiming) {
  const CrosshairControl* c = CrosshairControl::instance;
  if (auto* cross = crossHair.get()) cross->SetActive(!aiming || (c && c->zoomToggleBtnOn));
  if (FP_CameraLook::gyroType == 2) {
    if (FP_CameraLook* look = cameraLook.get()) look->SetGyroEnabled(aiming);
    else FP_CameraLook::gyroEnabled = false;
  }
}

// Also reverses an aim-out that is still running. The time is scaled by the way left: from
// progress 0.5 a 0.2 s transition takes 0.1 s.
void FP_WeaponController::StartAimAnimation() {
  FP_Weapon* w = currentWeapon.get();
  if (!w || !CanAim(*w) || AimRequested(currentAimState)) return;
  KillExistingTweens();
  currentAimState = AimState::AimingIn;
  // isAiming stays true through AimingOut as well, until the way back completes or LeaveAim clears
  // it.
  isAiming = true;
  w->SetAim(true);
  const ScopeController* scope = w->Scope();
  // A scope's Magnification wins over the weapon's zoomLevel. Without a scope the value is held to
  // at least 1, the same as at the hip.
  aimDof = scope ? scope->Magnification : std::max(1.0f, w->CurrentStats().zoomLevel);
  UpdateAimState(true);
  TweenAim(true, w->CurrentStats().aimTransitionTime * (1 - currentAimProgress));
}

// Does nothing at the hip or when already on the way back, so a second release cannot restart the
// movement. The lens goes at once, while isAiming waits for the tween to complete.
void FP_WeaponController::StopAimAnimation() {
  FP_Weapon* w = currentWeapon.get();
  if (!w || !AimRequested(currentAimState)) return;
  KillExistingTweens();
  currentAimState = AimState::AimingOut;
  w->SetAim(false);
  w->HideFakeLens();
  aimDof = 1;
  if (CrosshairControl* c = CrosshairControl::instance; c && c->crosshairShown()) c->HideCrosshair();
  TweenAim(false, w->CurrentStats().aimTransitionTime * currentAimProgress);
}

// One aim tween each way: the progress follows the elapsed part of the movement, the aim node and
// the field of view ease out from where they are.
void FP_WeaponController::TweenAim(bool in, float duration) {
  // Both callers have checked currentWeapon, so it is not tested again here; the definition may
  // still be null.
  FP_Weapon* w = currentWeapon.get();
  const FP_Weapon::Stats st = w->CurrentStats();
  const FP_WeaponData* d = w->weaponData.get();
  // OnUpdate interpolates from this start value, so it must be taken before the tween changes
  // currentAimProgress.
  aimStartProgress_ = currentAimProgress;
  const float end = in ? 1.0f : 0.0f;
  const engine::Vector3 hipPos = HipPosition(d);
  const engine::Quaternion hipRot = engine::Quat::Euler(defaultRotation);
  const engine::Quaternion aimRot = engine::Quat::Euler(st.aimOffsetRotation);
  engine::Ref<engine::GameObject> node = aimTransform;
  const bool scoped = w->Scope() != nullptr;
  const float zoom = st.zoomLevel;
  // The tween starts from the present aimBlend_, so a reversal does not jump. aimBlend_ is eased
  // while currentAimProgress is linear: half way through a full aim-in the blend is 0.75 and the
  // progress 0.5.
  aimPositionTween =
      engine::Tween::To([this] { return aimBlend_; },
                        [this, node, hipPos, aimPos = st.aimOffsetPosition, hipRot, aimRot](float v) {
                          aimBlend_ = v;
                          if (engine::GameObject* n = node.get()) {
                            n->transform().SetLocalPosition(glm::mix(hipPos, aimPos, v));
                            n->transform().SetLocalRotation(glm::slerp(hipRot, aimRot, std::clamp(v, 0.0f, 1.0f)));
                          }
                        },
                        end, duration)
          .SetEase(engine::Ease::OutQuad)
          .SetTarget(this)
          .SetLink(*this)
          .OnUpdate([this, end] {
            const float total = aimPositionTween.Duration();
            // A zero duration counts as finished, which also avoids dividing by zero.
            const float part = total > 0 ? std::clamp(aimPositionTween.Elapsed() / total, 0.0f, 1.0f) : 1.0f;
            // Going out from 0.5 with 0.4 of the time gone gives 0.5 + 0.4 * (0 - 0.5) = 0.3.
            currentAimProgress = aimStartProgress_ + part * (end - aimStartProgress_);
          })
          .OnComplete([this, in, scoped, zoom] {
            // The state is checked along with the direction, so a completion that no longer fits
            // the current movement changes nothing.
            if (in && currentAimState == AimState::AimingIn) {
              currentAimState = AimState::Aimed;
              currentAimProgress = 1;
              if (scoped) CancelLookButton(true);
              // The aim crosshair belongs to the simulated zoom: it shows only with zoomToggle off
              // and a zoom other than 1.
              if (CrosshairControl* c = CrosshairControl::instance; c && !c->zoomToggle && zoom != 1) c->ShowCrosshair();
            } else if (!in && currentAimState == AimState::AimingOut) {
              currentAimState = AimState::None;
              currentAimProgress = 0;
              isAiming = false;
              UpdateAimState(false);
              CancelLookButton(false);
            }
          });
  // Without a camera the weapon still moves, but the field of view and the lens steps in its
  // completion are left out.
  engine::Camera* cam = MainCamera();
  if (!cam) return;
  engine::Ref<engine::Camera> camRef = *cam;
  aimFovTween_ = engine::Tween::To([camRef] { return camRef ? camRef->fieldOfView : 0.0f; },
                                   [camRef](float v) {
                                     if (engine::Camera* c = camRef.get()) c->fieldOfView = v;
                                   },
                                   in ? AimFov(*w) : DefaultFov(), duration)
                     .SetEase(engine::Ease::OutQuad)
                     .SetTarget(this)
                     .SetLink(*this)
                     .OnComplete([this, in, scoped] {
                       // The second camera is synced once the field of view has reached its end,
                       // in both directions.
                       SyncSecondCamera();
                       FP_Weapon* weapon = currentWeapon.get();
                       // scoped was taken when the movement began, while the weapon is read again
                       // here because it is needed now.
                       if (!in || !scoped || !weapon) return;
                       weapon->ShowFakeLens();
                       if (engine::Camera* sc = scopeCamera.get())
                         if (engine::GameObject* holder = weaponHolder.get()) sc->transform().SetParent(&holder->transform(), false);
                     });
}

// Puts the aim state back to the hip in one call, with no tween. The tweens must be killed first,
// or they would overwrite the field of view restored below.
void FP_WeaponController::LeaveAim() {
  FP_Weapon* w = currentWeapon.get();
  if (!w || (!isAiming && currentAimState == AimState::None)) return;
  KillExistingTweens();
  currentAimState = AimState::None;
  currentAimProgress = 0;
  // The next aim-in tween reads its start from here, so a leftover value would make it begin part
  // of the way up.
  aimBlend_ = 0;
  isAiming = false;
  isAnimationInterrupted = false;
  // Cleared so that a later release of fire or lean does not end an aim it did not start.
  aimFromFire_ = aimFromLean_ = false;
  w->SetAim(false);
  w->HideFakeLens();
  aimDof = 1;
  if (engine::Camera* cam = MainCamera()) cam->fieldOfView = DefaultFov();
  SyncSecondCamera();
  UpdateAimState(false);
  if (CrosshairControl* c = CrosshairControl::instance; c && c->crosshairShown()) c->HideCrosshair();
  CancelLookButton(false);
}

// The aim button or the right mouse button (held with longPress, else each press toggles; the
// touch button toggles itself), fire that also aims, and a lean that also aims.
void FP_WeaponController::AimInput(const FP_Input::Frame& f, bool touch) {
  const bool aimPressed = f.aim && !aimInputWas_, aimReleased = !f.aim && aimInputWas_;
  const bool firePressed = f.fire && !fireInputWas_, fireReleased = !f.fire && fireInputWas_;
  // With peeking off the lean reads as 0, so switching it off during a lean counts as the lean
  // ending.
  const int lean = UiControl::peekEnabled ? f.lean : 0;
  const bool leanStarted = lean != 0 && leanWas_ == 0, leanEnded = lean == 0 && leanWas_ != 0;
  // Stored before the weapon check, so a button already held when a weapon appears is not taken
  // for a new press.
  aimInputWas_ = f.aim;
  fireInputWas_ = f.fire;
  leanWas_ = lean;
  FP_Weapon* w = currentWeapon.get();
  if (!w) return;
  if (touch || longPress) {
    if (aimPressed) StartAimAnimation();
    if (aimReleased) StopAimAnimation();
  } else if (aimPressed) {
    // A press during AimingOut starts the aim again, since that state is not a requested aim.
    if (AimRequested(currentAimState)) StopAimAnimation();
    else StartAimAnimation();
  }
  // An aim that fire or a lean started ends with it; an aim of the player's own stays.
  auto aimWhile = [this](bool started, bool ended, bool& startedByThis) {
    // An aim already under way is not claimed, so the release of fire or lean leaves it alone.
    if (started && !AimRequested(currentAimState)) {
      StartAimAnimation();
      startedByThis = true;
    } else if (ended && startedByThis) {
      StopAimAnimation();
      startedByThis = false;
    }
  };
  if (IsAutoFire && CanAim(*w)) aimWhile(firePressed, fireReleased, aimFromFire_);  // guns only
  if (UiControl::autoLook) aimWhile(leanStarted, leanEnded, aimFromLean_);
}

// Slot1..Slot4 take tabs 0..3; SwitchWeapon takes the next filled tab after the current one.
void FP_WeaponController::SlotKeys() {
  if (ButtonLayoutManager::InEditMode()) return;
  // The map editor's number keys pick materials.
  if (FP_Input::editorTakesKeys && FP_Input::editorTakesKeys()) return;
  using engine::KeyCode;
  // These keys apply when there is no InputConfigManager.
  std::array<KeyCode, kTabCount> slots = {KeyCode::Alpha1, KeyCode::Alpha2, KeyCode::Alpha3, KeyCode::Alpha4};
  KeyCode next = KeyCode::Tab;
  if (const InputConfigManager* c = InputConfigManager::Instance) {
    slots = {c->Slot1, c->Slot2, c->Slot3, c->Slot4};
    next = c->SwitchWeapon;
  }
  // Slot keys come before the next-weapon key, and the lowest slot wins if several go down in one
  // frame. The tab is passed on without checking that it is filled.
  for (int tab = 0; tab < kTabCount; ++tab)
    if (engine::Input::GetKeyDown(slots[tab])) {
      SwitchToTab(tab);
      return;
    }
  if (!engine::Input::GetKeyDown(next)) return;
  // Starts one past the current tab, wraps round and stops before reaching it again: from tab 2 it
  // tries 3, 0, 1. If those are empty nothing happens.
  for (int step = 1; step < kTabCount; ++step) {
    const int tab = (currentTabIndex + step) % kTabCount;
    if (weaponTabs[tab].weapon) {
      SwitchToTab(tab);
      return;
    }
  }
}
