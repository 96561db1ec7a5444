// The hub's actions behind the info box's buttons: sale, armour repair, lock.
#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "inventory/armor_slot.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/info_box.h"
#include "inventory/inventory_controller.h"

namespace game {

// Refuses a locked item, one without a record, one that is in no panel and one whose panel does
// not allow sales. The checks come before any change, so a refusal leaves the item and the wallet
// as they were.
bool InventoryController::SellItem(GridItemUI* item) {
  if (!item || !item->itemData || item->isLocked || !InAPanel(item)) return false;
  GridInventoryBase* panel = item->currentPanel.get();
  if (!IsSellablePanel(panel)) return false;
  const int64_t price = InfoBox::ItemValue(*item->itemData);
  // The wallet writes at once: the sale's own batch holds it with the panel's record.
  engine::Status written = engine::Prefs::Batch([&] {
    // Declared inside the lambda so that it closes before Prefs::Batch does; the panel's save then
    // lands in the same batch as the currency.
    SaveScope batch(*this);
    panel->Remove(item);
    Unselect(*item);
    engine::Destroy(item->gameObject());
    AddCurrency(price);
  });
  if (!written) engine::Log::Warning("[InventoryController] 出售未能保存: " + written.error);
  HideInfoBox();
  return true;
}

bool InventoryController::UseArmorRepairKit(GridItemUI* kit, bool isHelmet) {
  if (!autoSave) return false;
  return RepairArmor(kit, isHelmet);
}

bool InventoryController::RepairArmor(GridItemUI* kit, bool isHelmet) {
  if (!kit || !kit->itemData || !kit->itemData->armorRepairKitData) return false;
  ArmorSlot* slot = isHelmet ? helmetSlot.get() : armorSlot.get();
  const std::string part = isHelmet ? "头盔" : "防弹衣";
  GridItemUI* worn = slot ? slot->GetArmorItem() : nullptr;
  if (!worn || !worn->itemData || !worn->itemData->armorData) {
    ShowMessage("未装备" + part);
    return false;
  }
  GridItemData::ArmorData& a = *worn->itemData->armorData;
  // A record whose current ceiling is unset gets the full one. With a maximum of 50, a ceiling of
  // 0 and a value of 20, the ceiling becomes 50 and the repair goes on, since 50 is above 20.
  if (a.currentMaxArmorValue <= 0 && a.maxArmorValue > 0) a.currentMaxArmorValue = a.maxArmorValue;
  const float max = a.currentMaxArmorValue > 0 ? a.currentMaxArmorValue : a.maxArmorValue;
  if (max <= 0) {
    ShowMessage(part + "数据异常，无法维修");
    return false;
  }
  if (max <= a.armorValue) {
    ShowMessage(part + "无需维修");
    return false;
  }
  const float repaired = InfoBox::RepairedValue(a, kit->itemData->armorRepairKitData->level);
  SaveScope batch(*this);
  // Value and ceiling end up equal, so a second repair straight afterwards stops at the "无需维修"
  // check and uses no kit.
  a.currentMaxArmorValue = a.armorValue = repaired;
  if (scene.armorToFighter) scene.armorToFighter(isHelmet ? 0 : 1, &a);  // a copy: the fighter never holds the record
  if (auto* v = slot->view.get()) v->RefreshItem(*slot, *worn);
  slot->OnItemUpdated.Invoke(*worn);
  // A kit stack of 3 drops to 2 and stays; a stack of 1 leaves its panel and is destroyed.
  if (GridInventoryBase* kitPanel = kit->currentPanel.get(); kit->itemData->count > 1) {
    --kit->itemData->count;
    if (kitPanel) {
      if (auto* v = kitPanel->view.get()) v->RefreshItem(*kitPanel, *kit);
      kitPanel->OnItemUpdated.Invoke(*kit);
    }
  } else {
    if (kitPanel) kitPanel->Remove(kit);
    Unselect(*kit);
    engine::Destroy(kit->gameObject());
  }
  UpdateArmorUI();
  if (autoSave) SaveBackpack();
  ShowMessage(engine::Format("{0}维修完成！当前最大护甲值: {1:F1}", part, repaired));
  HideInfoBox();
  return true;
}

// Only warehouse items can be locked; for others the call does nothing. A locked item cannot be
// sold and is passed over by the warehouse's counts and takes by name.
void InventoryController::SetLocked(GridItemUI* item, bool locked) {
  GridInventoryPanel* wh = warehousePanel.get();
  if (!item || !wh || item->currentPanel.get() != wh || !InAPanel(item)) return;
  SaveScope batch(*this);
  item->isLocked = locked;
  wh->OnItemUpdated.Invoke(*item);
  SaveWarehouse();
}

}  // namespace game
