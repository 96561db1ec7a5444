/*
 * Holds one weapon in a single cell and fills it with rounds. Place is the main way in: ammunition
 * goes to TryReload, while a weapon may swap with the held one, or is placed at 0,0 and fitted
 * with attachments through the hub's hook. Reload fills the same weapon from the backpack instead
 * of from a dropped stack. Both loaders change bulletCount and the stack's count together, and a
 * weapon with rounds in it takes only ammunition of the name in bulletName.
 */
#include "inventory/weapon_slot.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "inventory/grid_item_data_utility.h"
#include "inventory/inventory_controller.h"

namespace game {
namespace {

bool Lists(const GridItemData::WeaponData& w, const std::string& ammo) {
  return w.bullets && std::find(w.bullets->begin(), w.bullets->end(), ammo) != w.bullets->end();
}

bool IsAmmo(const GridItemUI& item) { return item.itemData && item.itemData->itemType == ItemType::子弹; }

GridItemData::WeaponData* HeldWeapon(const WeaponSlot& slot) {
  GridItemUI* held = slot.GetWeaponItem();
  return held && held->itemData && held->itemData->weaponData ? &*held->itemData->weaponData : nullptr;
}

// An empty weapon takes the name and bullet data of the rounds it is loaded with.
void AdoptAmmo(GridItemData::WeaponData& w, const GridItemData& ammo) {
  w.bulletName = ammo.itemName();
  if (ammo.bulletData) w.currentBulletData = *ammo.bulletData;
}

// Waits in real time, then tests the hook again, since it may have been cleared during the wait.
engine::Routine SwitchTabLater(InventoryController* hub, int tab) {
  co_await engine::WaitRealtime(0.05f);
  if (hub->weapons.switchToTab) hub->weapons.switchToTab(tab, true);
}

}  // namespace

bool WeaponSlot::HasBullets() const {
  const GridItemData::WeaponData* w = HeldWeapon(*this);
  return w && w->bulletCount > 0;
}

// ammo.itemData must be set; the callers go through IsAmmo, which checks it. With sameTypeOnly a
// weapon that still has named rounds takes only the same name, while an empty or unnamed one takes
// whatever its list holds.
bool WeaponSlot::AcceptsAmmo(const GridItemUI& ammo, bool sameTypeOnly) const {
  const GridItemData::WeaponData* w = HeldWeapon(*this);
  if (!w || !Lists(*w, ammo.itemData->itemName()) || w->maxBulletCount - w->bulletCount <= 0) return false;
  return !sameTypeOnly || w->bulletCount <= 0 || w->bulletName.empty() || w->bulletName == ammo.itemData->itemName();
}

bool WeaponSlot::CanPlace(GridItemUI* item, int x, int y) {
  if (!item || !item->itemData) return false;
  if (IsAmmo(*item)) return AcceptsAmmo(*item, true);
  return IsWeaponType(item->itemData->itemType) && x == 0 && y == 0;
}

bool WeaponSlot::CanPlaceIgnoring(GridItemUI* item, int x, int y) {
  if (!item || !item->itemData) return false;
  // Mixing is not tested here; TryReload still refuses a different name when the ammunition is
  // placed.
  if (IsAmmo(*item)) return AcceptsAmmo(*item, false);
  if (!IsWeaponType(item->itemData->itemType) || x != 0 || y != 0) return false;
  GridItemUI* held = HeldItem();
  return !held || held == item;
}

bool WeaponSlot::Place(GridItemUI* item, int x, int y, bool playSound) {
  if (!item || !item->itemData) return false;
  // The result is that of TryReload: false can also mean that rounds were loaded and the stack
  // keeps some.
  if (IsAmmo(*item)) return TryReload(item);
  if (!IsWeaponType(item->itemData->itemType)) {
    WarnRefused("WeaponSlot", *item);
    return false;
  }
  if (x != 0 || y != 0) return false;
  // Anything but Swap::None ends the placement here, and only Swap::Done counts as success.
  const Swap swap = MakeRoomFor(item, true, playSound);
  if (swap != Swap::None) return swap == Swap::Done;
  // The weapon goes on with a clone of its data, with a count of at least 1 even if it came with
  // 0.
  if (item->itemData->weaponData)
    item->itemData = GridItemDataUtility::CloneItemData(item->itemData.get(), std::max(1, item->itemData->count));
  item->rotated = false;
  if (!GridInventoryPanel::Place(item, 0, 0, playSound)) return false;
  auto* hub = controller.get();
  if (hub && item->itemData->weaponData && hub->weapons.equipAttachments && IsCurrentActiveWeaponSlot())
    hub->weapons.equipAttachments(*this, *item);
  ScheduleTabSwitch();
  UpdateEmptyStateIcon();
  return true;
}

void WeaponSlot::ScheduleTabSwitch() {
  auto* hub = controller.get();
  if (!hub || !hub->weapons.switchToTab || !hub->IsExtractionMatch()) return;
  // A slot that is neither of the hub's two weapon slots gets -1 and switches nothing.
  const int tab = hub->mainWeaponSlot.get() == this ? 0 : hub->viceWeaponSlot.get() == this ? 1 : -1;
  // The hub owns the timer: a slot's own routines stop when its window closes.
  if (tab >= 0) hub->StartRoutine(SwitchTabLater(hub, tab));
}

bool WeaponSlot::IsCurrentActiveWeaponSlot() const {
  auto* hub = controller.get();
  if (!hub || !hub->weapons.currentTabIndex) return false;
  const int tab = hub->weapons.currentTabIndex();
  return (tab == 0 && hub->mainWeaponSlot.get() == this) || (tab == 1 && hub->viceWeaponSlot.get() == this);
}

void WeaponSlot::ApplyAttachmentsToWeaponInstance(engine::GameObject& weapon) {
  auto* hub = controller.get();
  GridItemUI* held = HeldItem();
  if (hub && held && hub->weapons.applyAttachments) hub->weapons.applyAttachments(*this, *held, weapon);
}

bool WeaponSlot::TryReload(GridItemUI* ammoItem) {
  GridItemData::WeaponData* w = HeldWeapon(*this);
  if (!w || !ammoItem || !ammoItem->itemData) return false;
  GridItemData& ammo = *ammoItem->itemData;
  if (!Lists(*w, ammo.itemName())) return false;
  if (w->bulletCount > 0) {
    // Rounds without a name take the name of the offered ammunition, so the mixing check below
    // lets it through.
    if (w->bulletName.empty()) {
      w->bulletName = ammo.itemName();
      engine::Log::Warning(engine::Format("[WeaponSlot] Weapon had bullets ({0}) but no bulletName. Set to: {1}",
                                          w->bulletCount, w->bulletName));
    }
    if (w->bulletName != ammo.itemName()) {
      engine::Log::Warning("[WeaponSlot] Cannot mix ammo types. Current: " + w->bulletName + ", Trying: " +
                           ammo.itemName());
      return false;
    }
  }
  const int needed = w->maxBulletCount - w->bulletCount;
  if (needed <= 0) return false;
  // Must run before the count is raised: afterwards the weapon no longer counts as empty and would
  // keep its old ammunition name.
  if (w->bulletCount == 0) AdoptAmmo(*w, ammo);
  // With 20 of 30 rounds loaded and a stack of 60, take is 10: the weapon is full, the stack keeps
  // 50 and the method returns false.
  const int take = std::min(needed, std::max(0, ammo.count));
  w->bulletCount += take;
  ammo.count -= take;
  if (auto* v = view.get()) v->RefreshItem(*this, *HeldItem());
  OnContentChanged.Invoke();
  GridInventoryBase* from = ammoItem->currentPanel.get();
  if (ammo.count <= 0) {
    if (from) from->Remove(ammoItem);
    engine::Destroy(ammoItem->gameObject());
    return true;
  }
  if (from) {
    if (auto* v = from->view.get()) v->RefreshItem(*from, *ammoItem);
    from->OnItemUpdated.Invoke(*ammoItem);
  }
  return false;
}

void WeaponSlot::Reload() {
  GridItemData::WeaponData* w = HeldWeapon(*this);
  if (!w || !w->bullets || w->bullets->empty() || w->maxBulletCount - w->bulletCount <= 0) return;
  auto* hub = InventoryController::instance;
  if (!hub) return engine::Log::Error("[WeaponSlot] Reload failed: InventoryController.instance is null.");
  GridInventoryBase* bag = hub->backpackPanel.get();
  if (!bag) return engine::Log::Error("[WeaponSlot] Reload failed: InventoryController.instance.backpackPanel is null.");
  const std::vector<GridItemUI*> stacks = bag->Items(ItemType::子弹);  // a used-up stack changes the cache
  for (GridItemUI* stack : stacks) {
    int needed = w->maxBulletCount - w->bulletCount;
    if (needed < 1) break;
    if (!stack->itemData || !Lists(*w, stack->itemData->itemName())) continue;
    // The first listed stack decides the type for an empty weapon. At 0 of 30 with stacks A 20, B
    // 40 and A 15, the first A gives 20, B is skipped, and the second A gives 10 and keeps 5.
    if (w->bulletCount == 0) AdoptAmmo(*w, *stack->itemData);
    if (stack->itemData->itemName() != w->bulletName) continue;
    const int take = std::min(needed, std::max(0, stack->itemData->count));
    stack->itemData->count -= take;
    w->bulletCount += take;
    engine::Log::Info(engine::Format("[WeaponSlot] Reload: {0} x{1} -> {2}/{3}", w->bulletName, take, w->bulletCount,
                                     w->maxBulletCount));
    if (stack->itemData->count <= 0) {
      bag->Remove(stack);
      engine::Destroy(stack->gameObject());
    } else {
      if (auto* v = bag->view.get()) v->RefreshItem(*bag, *stack);
      bag->OnItemUpdated.Invoke(*stack);
    }
  }
  // Runs once after the loop, also when no stack matched.
  if (auto* v = view.get()) v->RefreshItem(*this, *HeldItem());
  OnContentChanged.Invoke();
}

}  // namespace game
