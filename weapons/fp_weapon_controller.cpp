#include "weapons/fp_weapon_controller.h"

#include "match/game.h"
#include "player/fp_camera_look.h"
#include "player/fp_input.h"
#include "ui/ui_control.h"

void FP_WeaponController::Awake() { engine::ClaimSingleton(this, instance, engine::SecondInstance::DestroyComponent); }

void FP_WeaponController::Start() {
  if (!input) input = FP_Input::instance;
  if (!cameraLook) cameraLook = FP_CameraLook::instance;
}

void FP_WeaponController::OnDestroy() { engine::ReleaseSingleton(this, instance); }

void FP_WeaponController::Update() {
  if (Game::Stop && !Game::toolStop) return;
  auto* in = input.get();
  if (!in) return;
  const FP_Input::Frame& f = in->Read();
  isFiring = f.fire;
  if (auto* w = currentWeapon.get()) {
    w->isAim = f.aim;
    if (f.reload) w->Reload();
  }
  // Leaning with the keys works only while the peek setting is on.
  if (auto* look = cameraLook.get()) look->SetLean(UiControl::peekEnabled ? f.lean : 0);
}
