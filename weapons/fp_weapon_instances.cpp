// Making the weapons in hand from their definitions' templates, binding them to the extraction
// mode's slots with their ammunition, and putting the one in hand away.
#include <algorithm>

#include "engine/core/log.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/grid_item_database.h"
#include "inventory/grid_item_ui.h"
#include "inventory/inventory_controller.h"
#include "inventory/weapon_slot.h"
#include "match/game.h"
#include "weapons/fp_weapon_controller.h"

// Finds a weapon by name or makes it from its definition, and keeps its ammunition in step with
// the item in an extraction slot. New weapons start hidden and join the weapons list, so later
// requests can find them. SyncWeaponAmmo reads slot and backpack into the weapon, and
// UpdateInventoryAmmo writes the rounds used back. The two share syncedReserve, the reserve as
// last agreed, from which the spending is worked out. Outside the extraction mode both do nothing.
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
    // A template without the weapon component is no use, and its object is destroyed so that it
    // does not stay behind in the scene.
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

// Tabs 0 and 1 bind to the main and vice slots, and any other tab clears the binding. Outside the
// extraction mode the old binding is left untouched.
void FP_WeaponController::BindToSlot(FP_Weapon& weapon, int tabIndex) const {
  const Game* game = Game::Instance;
  const game::InventoryController* hub = game::InventoryController::instance;
  if (!game || game->gameMode != MatchGameMode::DMZ || !hub) return;
  if (tabIndex == 0) weapon.boundSlot = hub->mainWeaponSlot;
  else if (tabIndex == 1) weapon.boundSlot = hub->viceWeaponSlot;
  else weapon.boundSlot = {};
}

namespace {

game::InventoryController* ExtractionHub() {
  const Game* game = Game::Instance;
  return game && game->gameMode == MatchGameMode::DMZ ? game::InventoryController::instance : nullptr;
}

// Gives the slot's item only when it carries weapon data, so callers may dereference itemData and
// weaponData without further checks.
game::GridItemUI* SlotItem(const game::WeaponSlot* slot) {
  game::GridItemUI* item = slot ? slot->GetWeaponItem() : nullptr;
  return item && item->itemData && item->itemData->weaponData ? item : nullptr;
}

}  // namespace

void FP_WeaponController::UpdateInventoryAmmo(FP_Weapon& weapon) {
  game::InventoryController* hub = ExtractionHub();
  game::GridItemUI* item = hub ? SlotItem(weapon.boundSlot.get()) : nullptr;
  if (!item) return;
  game::GridItemData::WeaponData& slotWeapon = *item->itemData->weaponData;
  slotWeapon.bulletCount = std::max(weapon.currentAmmo, 0);
  // What the reloads took from the reserve since it was read leaves the backpack, the loaded kind first.
  int spent = weapon.syncedReserve >= 0 ? weapon.syncedReserve - std::max(weapon.totalAmmo, 0) : 0;
  // The baseline moves as soon as the difference is taken, so the same rounds are not charged
  // twice. With 90 synced and 60 left, this call spends 30 and an immediate second call spends 0.
  // A negative baseline means no reserve was read yet, and nothing is charged.
  weapon.syncedReserve = std::max(weapon.totalAmmo, 0);
  game::GridInventoryPanel* bag = hub->backpackPanel.get();
  if (spent > 0 && bag && slotWeapon.bullets) {
    std::vector<std::string> kinds;
    for (const game::GridItemUI* stack : bag->Items(game::ItemType::子弹)) {
      const auto& b = stack->itemData->bulletData;
      const std::vector<std::string>& accepted = *slotWeapon.bullets;
      if (!b || std::find(accepted.begin(), accepted.end(), b->name) == accepted.end()) continue;
      const std::string& name = stack->itemData->itemName();
      // Several stacks can share a name, and the count taken below covers the whole backpack, so
      // each name is listed once.
      if (std::find(kinds.begin(), kinds.end(), name) != kinds.end()) continue;
      if (b->name == slotWeapon.bulletName) kinds.insert(kinds.begin(), name);
      else kinds.push_back(name);
    }
    for (const std::string& name : kinds) {
      // Each kind gives what it has until the debt is paid: with 30 spent and 20 of the first
      // kind, the second gives 10.
      const int take = std::min(spent, hub->GetItemCountInBackpack(name));
      if (take <= 0) continue;
      // A magazine loaded from empty takes the kind of its first rounds, so it can be unloaded.
      if (slotWeapon.bulletName.empty()) {
        const game::GridItemData* rec = hub->itemDatabase ? hub->itemDatabase->FindByName(name) : nullptr;
        slotWeapon.bulletName = name;
        if (rec && rec->bulletData) slotWeapon.currentBulletData = *rec->bulletData;
      }
      // The debt shrinks only when the removal succeeds; otherwise the next kind is tried for the
      // full amount.
      if (hub->ConsumeItemInBackpack(name, take)) spent -= take;
      if (spent <= 0) break;
    }
  }
  hub->UpdateWeaponAmmoDisplay();
}

// Tabs 0 and 1 name their slot directly; any other value falls back to the slot the weapon is
// bound to. With no usable item the weapon keeps its counts.
void FP_WeaponController::SyncWeaponAmmo(FP_Weapon& weapon, int slotTab) {
  game::InventoryController* hub = ExtractionHub();
  if (!hub) return;
  const game::WeaponSlot* slot = slotTab == 0   ? hub->mainWeaponSlot.get()
                                 : slotTab == 1 ? hub->viceWeaponSlot.get()
                                                : weapon.boundSlot.get();
  const game::GridItemUI* item = SlotItem(slot);
  if (!item) return;
  weapon.currentAmmo = std::clamp(item->itemData->weaponData->bulletCount, 0, weapon.maxAmmo);
  // Total and baseline are set together, so reading the reserve is not later mistaken for
  // spending.
  weapon.totalAmmo = weapon.syncedReserve = item->GetReserveAmmo();
}

void FP_WeaponController::RefreshAllWeaponAmmo() {
  // Only the first two tabs have a slot of their own, so the others are skipped.
  for (int tab = 0; tab < kTabCount; ++tab)
    if (FP_Weapon* w = weaponTabs[tab].weapon.get(); w && tab <= 1) SyncWeaponAmmo(*w, tab);
  ShowTabs();
  // The remembered display values are dropped before the refresh, so that they do not match the
  // counts just read.
  shownAmmo_ = shownTotal_ = -1;
  RefreshAmmoDisplay();
}

engine::Routine FP_WeaponController::DelayedSyncAmmoAfterInit() {
  co_await engine::NextFrame();
  RefreshAllWeaponAmmo();
}

// The reload is cancelled before the object is hidden. The callback runs before this returns, even
// when no weapon is in hand, and currentWeapon is not cleared here.
void FP_WeaponController::UnEquipZombieWeaponWithCallback(const std::function<void()>& done) {
  if (FP_Weapon* w = currentWeapon.get()) {
    w->isAim = false;
    w->CancelReload();
    w->gameObject().SetActive(false);
  }
  if (done) done();
}

std::function<void()> FP_WeaponController::OnThrowDown() {
  // A lambda that does nothing can be called without a check, whereas calling an empty
  // std::function throws.
  return [] {};
}
