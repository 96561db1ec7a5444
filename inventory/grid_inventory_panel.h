// The concrete grid panel of the backpack, safe, warehouse and container grid: the model plus the
// "being arranged" overlay and the thin operations its buttons and callers use.
#pragma once

#include <string>
#include <string_view>

#include "inventory/grid_inventory_base.h"

namespace game {

class GridInventoryPanel : public GridInventoryBase {
 public:
  std::string debugItemName;                               // for a developer button
  engine::Ref<engine::GameObject> underOrganizationPanel;  // shown while the panel is arranged

  using GridInventoryBase::AddItem;
  using GridInventoryBase::ConsumeItem;
  void AddDebugItem();
  int AddItem(std::string_view itemName) { return AddItemByName(itemName); }
  int AddItemCount(std::string_view itemName, int count) { return GridInventoryBase::AddItem(itemName, count); }
  void AutoArrangeButton() { AutoArrange(); }

  void OnArrangeStarted() override;
  void OnArrangeFinished() override;
};

}  // namespace game
