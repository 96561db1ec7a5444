// The item view's ammunition: unloading a weapon and the cartridge text.
#include <algorithm>

#include "engine/core/format.h"
#include "inventory/equipment_slot.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/grid_item_data_utility.h"
#include "inventory/inventory_controller.h"

namespace game {
namespace {

// The stack limit for rounds whose name the item database does not know.
constexpr int kUnknownAmmoLimit = 60;

}  // namespace

// One rounds record is offered to each target panel in turn, with its count set to what is still
// left. With 25 loaded and room for 10 in all, `left` ends at 15: the weapon keeps 15 rounds and
// its bullet name, and the result is true.
bool GridItemUI::UnloadAmmo() {
  GridInventoryBase* own = currentPanel.get();
  InventoryController* hub = own ? own->controller.get() : nullptr;
  GridItemData::WeaponData* w = itemData && itemData->weaponData ? &*itemData->weaponData : nullptr;
  if (!hub || !w || w->bulletCount <= 0 || w->bulletName.empty() || InventoryController::IsAmmoOperationInProgress)
    return false;
  std::unique_ptr<GridItemData> rounds =
      GridItemDataUtility::CreateItemDataFromDatabase(hub->itemDatabase.get(), w->bulletName, w->bulletCount);
  if (!rounds) {
    rounds = GridItemDataUtility::CreateBasicItemData(w->bulletName, w->bulletCount);
    rounds->itemType = ItemType::子弹;
    rounds->maxCount = kUnknownAmmoLimit;
    if (w->currentBulletData) rounds->bulletData = *w->currentBulletData;
  }
  std::vector<GridInventoryBase*> targets;
  // A single-cell equipment slot cannot take the rounds beside its weapon, so it is no target.
  if (!dynamic_cast<OneCellSlot*>(own)) targets.push_back(own);
  for (GridInventoryBase* p : {static_cast<GridInventoryBase*>(hub->backpackPanel.get()),
                               static_cast<GridInventoryBase*>(hub->safePanel.get())})
    if (p && std::find(targets.begin(), targets.end(), p) == targets.end()) targets.push_back(p);
  // Opened before the first AddItem and closed after the weapon's count is updated, so the new
  // stacks and the reduced weapon are saved as one operation.
  InventoryController::SaveScope batch(*hub);
  // While this is set, a second unload returns at once and the item views ignore taps and drags.
  InventoryController::IsAmmoOperationInProgress = true;
  int left = w->bulletCount;
  for (GridInventoryBase* p : targets) {
    if (left <= 0) break;
    rounds->count = left;
    left -= p->AddItem(rounds.get());
  }
  InventoryController::IsAmmoOperationInProgress = false;
  if (left == w->bulletCount) {
    hub->ShowMessage("空间不足，卸下子弹失败");
    return false;
  }
  w->bulletCount = left;
  // An empty weapon forgets its kind, which lets it accept any of its listed bullets next.
  if (left == 0) {
    w->bulletName.clear();
    w->currentBulletData.reset();
  }
  if (auto* v = own->view.get()) v->RefreshItem(*own, *this);
  own->OnItemUpdated.Invoke(*this);
  hub->HideInfoBox();
  hub->UpdateWeaponAmmoDisplay();
  return true;
}

int GridItemUI::GetReserveAmmo() const {
  const GridItemData::WeaponData* w = itemData && itemData->weaponData ? &*itemData->weaponData : nullptr;
  GridInventoryBase* own = currentPanel.get();
  InventoryController* hub = own ? own->controller.get() : nullptr;
  if (!w || !w->bullets || !hub) return 0;
  // `own` is not null here, so a missing container panel cannot match it by accident.
  GridInventoryBase* source = own == hub->containerPanel.get() ? own : hub->backpackPanel.get();
  if (!source) return 0;
  int n = 0;
  for (const GridItemUI* item : source->Items(ItemType::子弹)) {
    const auto& b = item->itemData->bulletData;
    // A stack without bullet data adds nothing to the reserve.
    if (b && std::find(w->bullets->begin(), w->bullets->end(), b->name) != w->bullets->end())
      n += item->itemData->count;
  }
  return n;
}

std::string GridItemUI::CartridgeText() const {
  if (!itemData || !IsWeaponType(itemData->itemType) || !itemData->weaponData || !isRevealed) return "";
  return engine::Format("{0}/{1}", itemData->weaponData->bulletCount, GetReserveAmmo());
}

float GridItemUI::ArmorFill() const {
  if (!itemData || !itemData->armorData) return 0;
  const auto& a = *itemData->armorData;
  // A maximum of 100 with 25 left gives 0.75. A maximum of zero yields 0 instead of a division by
  // zero, and a value above the maximum clamps to 0.
  return a.maxArmorValue > 0 ? std::clamp((a.maxArmorValue - a.armorValue) / a.maxArmorValue, 0.0f, 1.0f) : 0;
}

}  // namespace game
