// Making the weapons in hand from their definitions' templates, binding them to the extraction
// mode's slots, and putting the one in hand away.
#include "engine/core/log.h"
#include "inventory/inventory_controller.h"
#include "inventory/weapon_slot.h"
#include "match/game.h"
#include "weapons/fp_weapon_controller.h"

FP_Weapon* FP_WeaponController::GetOrInstantiateWeapon(const std::string& weaponName, int /*tabIndex*/) {
  if (weaponName.empty()) {
    engine::Log::Warning("武器名称不能为空");
    return nullptr;
  }
  if (FP_Weapon* w = GetWeaponDatas(weaponName)) return w;
  std::shared_ptr<FP_WeaponData> data = GetWeaponData(weaponName);
  return data ? InstantiateWeapon(data) : nullptr;
}

FP_Weapon* FP_WeaponController::InstantiateWeapon(const std::shared_ptr<FP_WeaponData>& data) {
  FP_Weapon* made = nullptr;
  if (data && data->weaponPrefab) {
    engine::GameObject* holder = weaponHolder.get();
    engine::GameObject& go = engine::Instantiate(data->weaponPrefab, holder ? &holder->transform() : &transform());
    made = go.GetComponent<FP_Weapon>();
    if (!made) engine::Destroy(go);
  }
  if (!made) {
    engine::Log::Warning("无法实例化武器: " + (data ? data->weaponName : std::string()));
    return nullptr;
  }
  made->SetWeaponData(data);
  made->InitAmmo();
  made->gameObject().SetActive(false);  // shown when its tab is switched to
  weapons.emplace_back(*made);
  onWeaponMade(*made);
  return made;
}

void FP_WeaponController::BindToSlot(FP_Weapon& weapon, int tabIndex) const {
  const Game* game = Game::Instance;
  const game::InventoryController* hub = game::InventoryController::instance;
  if (!game || game->gameMode != MatchGameMode::DMZ || !hub) return;
  if (tabIndex == 0) weapon.boundSlot = hub->mainWeaponSlot;
  else if (tabIndex == 1) weapon.boundSlot = hub->viceWeaponSlot;
  else weapon.boundSlot = {};
}

void FP_WeaponController::UnEquipZombieWeaponWithCallback(const std::function<void()>& done) {
  if (FP_Weapon* w = currentWeapon.get()) {
    w->isAim = false;
    w->CancelReload();
    w->gameObject().SetActive(false);
  }
  if (done) done();
}

std::function<void()> FP_WeaponController::OnThrowDown() {
  return [] {};
}
