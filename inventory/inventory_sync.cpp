// The hub keeps the fighter's armour and weapons in step with the equipment slots: copies of the
// worn records go to the fighter, its worn-down values come back, the wear bars and the helmet
// overlay follow.
#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "inventory/armor_slot.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/inventory_controller.h"
#include "inventory/weapon_slot.h"

namespace game {
namespace {

// Armour state travels both ways between the equipment slots and the fighter hook, where type 0 is
// the helmet and 1 the vest. One sync hands out copies of the worn records; the other writes the
// fighter's values into the worn item, redraws its slot and then updates the wear bars. The bars
// are computed from that same item record, so the item in the slot is what both directions share.
// The helmet handlers switch the overlay, and the last two methods decide when ammunition displays
// need a redraw and carry it out.
float EffectiveMax(const GridItemData::ArmorData& a) {
  // A current maximum of zero or less counts as not set: 80 with a current maximum of 40 gives 40,
  // with 0 it gives 80.
  return a.currentMaxArmorValue > 0 ? a.currentMaxArmorValue : a.maxArmorValue;
}

// Without a display nothing happens, not even to the fill. Otherwise the fill is set even while
// the display is hidden, so an empty slot leaves it at 0.
void ShowWear(const ArmorSlot* slot, engine::GameObject* display, engine::Image* fill) {
  if (!display) return;
  GridItemUI* worn = slot ? slot->GetArmorItem() : nullptr;
  display->SetActive(worn && worn->itemData);
  if (fill) fill->SetFillAmount(InventoryController::WearFill(slot));
}

}  // namespace

void InventoryController::SyncArmorDataFromSlots() {
  if (!scene.armorToFighter) return;
  if (ArmorSlot* slot = helmetSlot.get()) {
    GridItemUI* worn = slot->GetArmorItem();
    if (!worn || !worn->itemData) {
      engine::Log::Info("[SyncArmorDataFromSlots] 头盔槽为空，清空玩家头盔数据");
      // A null record tells the hook that the piece is gone.
      scene.armorToFighter(0, nullptr);
    } else if (const auto& a = worn->itemData->armorData) {
      engine::Log::Info(engine::Format("[SyncArmorDataFromSlots] 头盔数据已同步 - 等级:{0}, 护甲值:{1}/{2}", a->armorLevel,
                                       a->armorValue, a->maxArmorValue));
      // The hook gets a pointer to this local copy, valid only during the call, so a receiver must
      // copy what it keeps.
      const GridItemData::ArmorData copy = *a;
      scene.armorToFighter(0, &copy);
    } else {
      engine::Log::Warning("[SyncArmorDataFromSlots] 头盔物品 " + worn->itemData->itemName() +
                           " 的armorData为null，保留玩家当前数据");
    }
  } else {
    engine::Log::Warning("[SyncArmorDataFromSlots] helmetSlot为null，无法同步头盔数据");
  }
  // The vest has one test for no slot, no item and no armour data: each of them clears the
  // fighter's vest. The helmet branch above clears only for an empty slot and otherwise leaves the
  // fighter's data alone.
  GridItemUI* vest = armorSlot.get() ? armorSlot->GetArmorItem() : nullptr;
  if (vest && vest->itemData && vest->itemData->armorData) {
    const GridItemData::ArmorData copy = *vest->itemData->armorData;
    scene.armorToFighter(1, &copy);
  } else {
    scene.armorToFighter(1, nullptr);
  }
}

void InventoryController::SyncArmorDataToSlot(int armorType, const GridItemData::ArmorData& record) {
  // A type other than 0 or 1 yields no slot and ends in the warning, before the wear bars are
  // touched.
  ArmorSlot* slot = armorType == 0 ? helmetSlot.get() : armorType == 1 ? armorSlot.get() : nullptr;
  if (!slot) return engine::Log::Warning(engine::Format("[SyncArmorDataToSlot] 目标槽位为空，类型: {0}", armorType));
  GridItemUI* worn = slot->GetArmorItem();
  if (!worn || !worn->itemData) {
    engine::Log::Warning(engine::Format("[SyncArmorDataToSlot] 装备槽中没有物品，类型: {0}", armorType));
  } else {
    // A reference, so the writes below land in the item itself.
    auto& data = worn->itemData->armorData;
    if (data) {
      const float before = data->armorValue;
      // The value and the current maximum always follow the fighter, while the maximum and level
      // are filled only when the item lacks them. An item of zeros given value 30, maximum 80,
      // current maximum 0 and level 2 ends as 30, 80, 80 and 2.
      data->armorValue = record.armorValue;
      data->currentMaxArmorValue = record.currentMaxArmorValue;
      if (data->maxArmorValue <= 0 && record.maxArmorValue > 0) {
        data->maxArmorValue = record.maxArmorValue;
        engine::Log::Warning(engine::Format("[SyncArmorDataToSlot] 检测到maxArmorValue为0，已从玩家数据同步: {0}",
                                            record.maxArmorValue));
      }
      if (data->armorLevel <= 0 && record.armorLevel > 0) {
        data->armorLevel = record.armorLevel;
        engine::Log::Warning(
            engine::Format("[SyncArmorDataToSlot] 检测到armorLevel为0，已从玩家数据同步: {0}", record.armorLevel));
      }
      // Must come after the maximum has been filled in above, or an item that lacked both would
      // keep a current maximum of 0.
      if (data->currentMaxArmorValue <= 0 && data->maxArmorValue > 0) data->currentMaxArmorValue = data->maxArmorValue;
      engine::Log::Info(engine::Format("[SyncArmorDataToSlot] 更新 {0} 护甲值: {1} -> {2}",
                                       std::string(armorType == 0 ? "头盔" : "防弹衣"), before, data->armorValue));
    } else {
      data = record;
      engine::Log::Warning("[SyncArmorDataToSlot] 物品 " + worn->itemData->itemName() + " 的armorData为空，已从玩家数据完整复制");
    }
    if (auto* v = slot->view.get()) v->RefreshItem(*slot, *worn);
  }
  UpdateArmorUI();
}

// Gives the share worn away, not the share left: 0 is intact and 1 is used up. Value 20 with a
// current maximum of 40 gives (40 - 20) / 40 = 0.5.
float InventoryController::WearFill(const ArmorSlot* slot) {
  GridItemUI* worn = slot ? slot->GetArmorItem() : nullptr;
  if (!worn || !worn->itemData || !worn->itemData->armorData) return 0;
  const auto& a = *worn->itemData->armorData;
  const float max = EffectiveMax(a);
  // A maximum of zero returns 0 instead of dividing by it, and the clamp keeps a value above the
  // maximum from giving a negative fill.
  return max > 0 ? std::clamp((max - a.armorValue) / max, 0.0f, 1.0f) : 0;
}

void InventoryController::UpdateArmorUI() {
  ShowWear(helmetSlot.get(), helmetUI.get(), helmetFill.get());
  ShowWear(armorSlot.get(), armorUI.get(), armorFill.get());
}

void InventoryController::OnHelmetItemAdded(GridItemUI& item) {
  OnInventoryChanged(item);
  const std::string name = item.itemData ? item.itemData->itemName() : std::string();
  engine::Log::Info("装备" + name);
  // The exact item name decides, so renaming that item's record would stop the overlay from
  // opening. An item without data has an empty name and closes it.
  if (scene.helmetOverlay) scene.helmetOverlay(name == "3级防弹头盔");
}

void InventoryController::OnHelmetItemRemoved(GridItemUI& item) {
  OnInventoryChanged(item);
  engine::Log::Info("卸下" + (item.itemData ? item.itemData->itemName() : std::string()));
  if (scene.helmetOverlay) scene.helmetOverlay(false);
}

// Anything with data in a weapon slot counts, but elsewhere only ammunition in the backpack, safe
// or container does. The warehouse is left out, so moving rounds there asks for no redraw.
bool InventoryController::ShouldRefreshWeaponAmmoDisplay(const GridItemUI& item) const {
  const GridInventoryBase* panel = item.currentPanel.get();
  if (!item.itemData || !panel) return false;
  if (panel == mainWeaponSlot.get() || panel == viceWeaponSlot.get()) return true;
  return item.itemData->itemType == ItemType::子弹 &&
         (panel == backpackPanel.get() || panel == safePanel.get() || panel == containerPanel.get());
}

void InventoryController::UpdateWeaponAmmoDisplay() {
  for (GridInventoryBase* p : CarriedPanels()) {
    auto* v = p->view.get();
    // Panels without a view have nothing to redraw, and the keychain is passed over.
    if (!v || p == keychainPanel.get()) continue;
    for (GridItemUI* item : p->Items())
      if (item->itemData && IsWeaponType(item->itemData->itemType)) v->RefreshItem(*p, *item);
  }
  if (weapons.refreshAllWeaponAmmo) weapons.refreshAllWeaponAmmo();
}

}  // namespace game
