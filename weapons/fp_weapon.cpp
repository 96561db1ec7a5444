#include "weapons/fp_weapon.h"

#include <algorithm>

#include "economy/achievement_condition.h"
#include "economy/achievement_manager.h"
#include "economy/fp_weapon_data.h"
#include "engine/core/time.h"
#include "player/player.h"
#include "weapons/weapon_settings.h"

namespace ws = weapon_settings;

void FP_Weapon::Update() {
  if (!isReloading) return;
  reloadLeft_ -= engine::Time::deltaTime();
  if (reloadLeft_ <= 0) FinishReload();
}

void FP_Weapon::InitAmmo() {
  if (weaponData) {
    maxAmmo = weaponData->maxAmmo;
    totalAmmo = weaponData->totalAmmo;
  }
  currentAmmo = maxAmmo;
  CancelReload();
}

void FP_Weapon::FillAmmo() {
  InitAmmo();
  const Player* p = Player::instance;
  if (p && p->ReserveAmmo > 0) totalAmmo = static_cast<int>(static_cast<float>(totalAmmo) * (p->ReserveAmmo + 1));
}

void FP_Weapon::AddAmmo() { currentAmmo = std::max(currentAmmo, maxAmmo); }

float FP_Weapon::ReloadDuration() const {
  const float speed = std::max(weaponData ? weaponData->reloadSpeed : 1.0f, ws::kMinReloadSpeed);
  const float bonus = Player::instance ? Player::instance->ReloadTime : 0.0f;
  const float length = reloadClipLength > 0 ? reloadClipLength : ws::kReloadSeconds;
  return length / speed * std::max(ws::kMinReloadFactor, 1 - bonus);
}

bool FP_Weapon::Reload() {
  if (isReloading || currentAmmo >= maxAmmo || totalAmmo <= 0) return false;
  isReloading = true;
  reloadLeft_ = ReloadDuration();
  return true;
}

void FP_Weapon::CancelReload() {
  isReloading = false;
  reloadLeft_ = 0;
}

void FP_Weapon::FinishReload() {
  const int take = std::clamp(maxAmmo - currentAmmo, 0, std::max(0, totalAmmo));
  currentAmmo += take;
  totalAmmo -= take;
  CancelReload();
  ReloadDone();
}

void FP_Weapon::ReloadDone() {
  const AchievementManager* registry = AchievementManager::Instance;
  if (!registry) return;
  for (const auto& c : registry->reloadResetConditions)
    if (c && c->IsWeaponMatch(weaponData.get())) c->ResetProgressOnReload();
}
