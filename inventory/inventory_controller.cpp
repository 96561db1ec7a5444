#include "inventory/inventory_controller.h"

#include "engine/core/log.h"

namespace game {

void InventoryController::ShowMessage(std::string_view message) {
  std::string text(message);
  engine::Log::Info("[InventoryController] " + text);
  OnMessageShown.Invoke(text);
}

void InventoryController::SyncArmorDataToSlot(bool isVest, const GridItemData::ArmorData& record) {
  synced_[isVest ? 1 : 0] = record;
}

void InventoryController::Awake() { engine::ClaimSingleton(this, instance, engine::SecondInstance::Keep); }

void InventoryController::OnDestroy() { engine::ReleaseSingleton(this, instance); }

}  // namespace game
