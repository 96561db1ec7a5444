#include "inventory/inventory_controller.h"

#include "engine/core/log.h"
#include "inventory/grid_inventory_base.h"

namespace game {

void InventoryController::ShowMessage(std::string_view message) {
  std::string text(message);
  engine::Log::Info("[InventoryController] " + text);
  OnMessageShown.Invoke(text);
}

void InventoryController::SyncArmorDataToSlot(bool isVest, const GridItemData::ArmorData& record) {
  synced_[isVest ? 1 : 0] = record;
}

int InventoryController::GetItemCountInBackpack(std::string_view itemName) const {
  GridInventoryBase* bag = backpack.get();
  return bag ? bag->GetItemTotalCount(itemName) : 0;
}

bool InventoryController::ConsumeItemInBackpack(std::string_view itemName, int count) {
  GridInventoryBase* bag = backpack.get();
  // All or nothing: the grid alone keeps the stacks it emptied before running out.
  return bag && count > 0 && bag->GetItemTotalCount(itemName) >= count && bag->ConsumeItem(itemName, count);
}

void InventoryController::Awake() { engine::ClaimSingleton(this, instance, engine::SecondInstance::Keep); }

void InventoryController::OnDestroy() { engine::ReleaseSingleton(this, instance); }

}  // namespace game
