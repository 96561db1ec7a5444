// The weapon in hand's current statistics, its scope, the aim pose blend and the recoil.
#include <algorithm>
#include <cmath>

#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/components.h"
#include "player/fp_camera_look.h"
#include "ui/cam_shake.h"
#include "ui/crosshair_control.h"
#include "ui/ui_control.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/modification/weapon_modification_system.h"
#include "weapons/scope_controller.h"
#include "weapons/weapon_settings.h"

namespace ws = weapon_settings;

// The attachment system comes first, then the definition, then a default Stats when the weapon has
// neither. Both lists fill the struct by position, so a new field has to go into the same place in
// each. The aim recoil is a pointer to the source's own, so the result must not outlive that
// source.
FP_Weapon::Stats FP_Weapon::CurrentStats() const {
  Stats st;
  if (const WeaponModificationSystem* m = modificationSystem.get()) {
    st = {m->CurrentDamage,           m->CurrentFollowupMaxSpread, m->CurrentMoveSpeed,  m->CurrentRecoilVertical,
          m->CurrentRecoilHorizontal, m->CurrentReloadSpeed,       m->CurrentAimTransitionTime, m->CurrentZoomLevel,
          m->CurrentMagazineSize,     m->CurrentMagazineTotal,     m->CurrentAimRecoil,  m->CurrentAimOffsetPosition,
          m->CurrentAimOffsetRotation};
  } else if (const FP_WeaponData* d = weaponData.get()) {
    st = {d->damage,           d->followupMaxSpread, d->moveSpeedDecay,    d->recoilVertical,
          d->recoilHorizontal, d->reloadSpeed,       d->aimTransitionTime, d->zoomLevel,
          d->maxAmmo,          d->totalAmmo,         &d->aimRecoil,        d->aimOffsetPosition,
          d->aimOffsetRotation};
  }
  return st;
}

// Links the data and then feeds the attachment system from it. With null data the weapon loses its
// definition and the system keeps what it had.
void FP_Weapon::SetWeaponData(std::shared_ptr<FP_WeaponData> data) {
  weaponData = std::move(data);
  if (!modificationSystem) modificationSystem = GetComponent<WeaponModificationSystem>();
  WeaponModificationSystem* m = modificationSystem.get();
  const FP_WeaponData* d = weaponData.get();
  if (!m || !d) return;
  m->weaponData = weaponData;
  m->assetName = d->name;
  m->weaponName = d->weaponName;
  // Filled by position, in another order than Stats: the aim field of view has a place here and
  // the zoom level comes last.
  m->SetBaseStats({d->damage, d->followupMaxSpread, d->maxAmmo, d->totalAmmo, d->moveSpeedDecay, d->recoilVertical,
                   d->recoilHorizontal, d->reloadSpeed, d->aimOffsetPosition, d->aimOffsetRotation, d->aimFOV,
                   d->aimTransitionTime, &d->aimRecoil, d->zoomLevel});
  // Runs last, when the system already has its data, names and base values.
  m->LoadOnCreate();
}

// May return null. A weapon with an attachment system but no fitted sight has no scope, even if
// scopeController is set.
ScopeController* FP_Weapon::Scope() const {
  // With an attachment system only its fitted sight counts, so a hidden sight's lens never starts.
  if (const WeaponModificationSystem* m = modificationSystem.get()) return m->scopeController.get();
  return scopeController.get();
}

// The object is activated before the scope is started. The search includes inactive children and
// is skipped for weapons with an attachment system. The scope starts unless a crosshair exists
// with its zoom toggle off.
void FP_Weapon::Open() {
  gameObject().SetActive(true);
  if (!scopeController && !modificationSystem) scopeController = GetComponentInChildren<ScopeController>(true);
  CrosshairControl* crosshair = CrosshairControl::instance;
  ScopeController* scope = Scope();
  if (scope && (!crosshair || crosshair->zoomToggle)) scope->StartScope();
  if (crosshair) crosshair->HideCrosshair();
}

void FP_Weapon::ShowFakeLens() {
  if (fakeLensShown_) return;
  fakeLensShown_ = true;
  for (engine::Renderer* r : gameObject().GetComponentsInChildren<engine::Renderer>())
    if (r->enabled()) {
      // Only renderers that were on are hidden and remembered, so HideFakeLens does not turn on
      // parts that were off before.
      r->SetEnabled(false);
      hiddenForLens_.emplace_back(*r);
    }
}

// Can be called without a shown lens, since the list is then empty. Renderers destroyed in the
// meantime are skipped.
void FP_Weapon::HideFakeLens() {
  fakeLensShown_ = false;
  for (auto& r : hiddenForLens_)
    if (engine::Renderer* renderer = r.get()) renderer->SetEnabled(true);
  hiddenForLens_.clear();
}

void FP_Weapon::SetAim(bool aim) {
  isAim = aim;
  engine::Animator* a = animator.get();
  if (!a) return;
  // A quick aim and release would otherwise leave two blends writing the same value. The new one
  // starts from the value reached so far, so the pose does not jump, while isAim has already
  // changed at once.
  engine::Tweens::Kill(a);
  engine::Tween::To([a] { return a->GetFloat("walkType"); }, [a](float v) { a->SetFloat("walkType", v); },
                    aim ? 1.0f : 0.0f, ws::kAimPoseBlendSeconds)
      .SetTarget(a)
      .SetLink(*this);
}

// ---------------------------------------------------------------------------------------------
// Recoil

const FP_WeaponRecoil& FP_Weapon::RecoilInUse(const Stats& st) const {
  // Reads weaponData without a check, so callers must make sure it is set, as Kick and EaseKick
  // do.
  if (!isAim) return weaponData->recoil;
  return st.aimRecoil ? *st.aimRecoil : weaponData->aimRecoil;
}

// The view part goes to the camera look and stays there; the model part collects in kick_ and is
// worked off by EaseKick. The no recoil setting stops both, and the shake with them.
void FP_Weapon::Kick() {
  const FP_WeaponController* set = FP_WeaponController::instance;
  const FP_WeaponData* d = weaponData.get();
  if ((set && set->noRecoil) || !d) return;
  const Stats st = CurrentStats();
  const float up = st.recoilVertical + (isAim ? d->cameraRecoil : 0.0f);
  const float side = engine::Random::Range(-st.recoilHorizontal, st.recoilHorizontal);
  if (set)
    if (FP_CameraLook* look = set->cameraLook.get()) look->AddViewKick(up, side);
  const FP_WeaponRecoil& r = RecoilInUse(st);
  // Added, not assigned, so a shot fired before the last kick has eased stacks on top of it.
  kick_ += engine::Vector3(r.recoilAmountX, engine::Random::Range(-r.recoilAmountY, r.recoilAmountY), r.recoilAmountZ);
  if (UiControl::cameraShake) CamShake::shake(shakePreset);
}

// The exponential makes the easing independent of the frame rate: two steps of 0.01 s shrink the
// kick as much as one of 0.02 s.
void FP_Weapon::EaseKick(float dt) {
  if (kick_ == engine::Vector3(0) && !modelRestTaken_) return;
  const FP_WeaponRecoil rest;
  const float smoothness = (weaponData ? RecoilInUse(CurrentStats()) : rest).recoilSmoothness;
  kick_ *= std::exp(-std::max(smoothness, 0.0f) * dt);
  // The decay alone never reaches zero, so a small remainder is cut off.
  if (glm::length(kick_) < ws::kKickAtRest) kick_ = engine::Vector3(0);
  engine::GameObject* m = model.get();
  if (!m) return;
  engine::Transform& t = m->transform();
  // Recorded once, before any offset is applied. Later poses are built from this rest pose and not
  // from the current one, so no error adds up and a kick of zero puts the model back exactly.
  if (!modelRestTaken_) {
    modelRestPosition_ = t.localPosition();
    modelRestRotation_ = t.localRotation();
    modelRestTaken_ = true;
  }
  t.SetLocalRotation(modelRestRotation_ * engine::Quat::Euler(-kick_.x, kick_.y, 0));
  t.SetLocalPosition(modelRestPosition_ + engine::Vector3(0, 0, -kick_.z * ws::kKickBackMetres));
}

// The weapon may be destroyed before the delay ends, so the callbacks hold a reference they can
// test, not the weapon itself. The name and the list are copied for the same reason: the caller's
// list need not live that long.
void FP_WeaponController::TryOnAttachments(FP_Weapon& weapon, const std::vector<std::string>* attachments) {
  if (!weapon.modificationSystem) return;
  engine::Ref<WeaponModificationSystem> system = weapon.modificationSystem;
  const std::string name = weapon.weaponData ? weapon.weaponData->weaponName : std::string();
  if (!attachments || attachments->empty()) {
    engine::Tween::Delay(ws::kDefaultAttachmentsDelay).SetLink(*this).OnComplete([system] {
      if (WeaponModificationSystem* m = system.get()) m->EquipAttachmentsTemporarily(nullptr);
    });
    return;
  }
  engine::Tween::Delay(ws::kTryOnAttachmentsDelay).SetLink(*this).OnComplete([system, name, names = *attachments] {
    if (WeaponModificationSystem* m = system.get())
      engine::Log::Info(
          engine::Format("为武器 {0} 临时装备了 {1} 个配件", name, m->EquipAttachmentsTemporarily(&names)));
  });
}
