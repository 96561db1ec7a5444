// The inventory hub, as far as the grid model needs it: the item database the panels look names
// up in, and the tip line the panels report to. Panels, persistence roads and windows join it
// with the hub itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "inventory/grid_item_database.h"

namespace game {

class GridInventoryBase;
class WeaponSlot;

class InventoryController : public engine::Component {
 public:
  static inline InventoryController* instance = nullptr;

  std::shared_ptr<const GridItemDatabase> itemDatabase;

  // The hub's tip; the tip view listens to OnMessageShown.
  void ShowMessage(std::string_view message);
  engine::Event<const std::string&> OnMessageShown;

  // Writes a worn helmet (false) or vest (true) back to its equipment slot. Until the equipment
  // slots join the hub, the last record of each is kept.
  void SyncArmorDataToSlot(bool isVest, const GridItemData::ArmorData& record);
  const std::optional<GridItemData::ArmorData>& syncedArmor(bool isVest) const { return synced_[isVest ? 1 : 0]; }

  // The player's carried grid and the two weapon slots the weapons in hand are bound to.
  engine::Ref<GridInventoryBase> backpack;
  engine::Ref<WeaponSlot> mainWeaponSlot, viceWeaponSlot;
  // Items of that name in the backpack; 0 without one.
  int GetItemCountInBackpack(std::string_view itemName) const;
  // Takes `count` of them from the backpack; false (nothing taken) when there are fewer or no backpack.
  bool ConsumeItemInBackpack(std::string_view itemName, int count);

  void Awake() override;
  void OnDestroy() override;

 private:
  std::optional<GridItemData::ArmorData> synced_[2];

 public:
  // An extraction soldier's loot box: its template, the container panel (the box is filled only
  // while the hub has one) and the colour the box's name shows in.
  engine::Prefab enemyBoxPrefab;
  engine::Ref<engine::GameObject> containerPanel;
  engine::Color enemyBoxColor{0.9f, 0.75f, 0.3f, 1};
};

}  // namespace game
