// What the one-cell equipment slots (weapon, helmet, body armour) share: a single cell that holds
// one item whatever its record's size, the pointer test of that cell, and the swap that sends the
// occupant to the cells the newcomer came from.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "inventory/grid_inventory_panel.h"

namespace game {

class OneCellSlot : public GridInventoryPanel {
 public:
  ItemType acceptedType = ItemType::主武器;
  engine::Vector2 itemCellSize{64, 64};
  bool autoScaleToFit = true;
  engine::Ref<engine::GameObject> emptyStateIcon;  // shown while the slot is empty

  void Awake() override;
  void Start() override;

  GridItemUI* HeldItem() const { return ItemAt(0, 0); }
  engine::Vector2Int FootprintOf(const GridItemUI&) const override { return {1, 1}; }
  bool AddItem(GridItemUI* item, bool playSound = true) override { return Place(item, 0, 0, playSound); }
  using GridInventoryBase::AddItem;
  // (0, 0) while the point lies in the slot's rectangle (edges included), else (-1, -1).
  engine::Vector2Int ScreenToGridClamped(engine::Vector2 screenPosition, engine::Vector2Int itemSize) override;
  void Remove(GridItemUI* item) override;
  void UpdateEmptyStateIcon();

 protected:
  enum class Swap { None, Done, Failed };
  // Clears the cell for `item`: an occupant that is `item` itself answers Done; another one is taken
  // out (silently or with events) and given the item's former cell in its source panel, else that
  // panel's first fit; Failed puts both back where they were.
  Swap MakeRoomFor(GridItemUI* item, bool silentTakeOut, bool playSound);
  void WarnRefused(const char* slotName, const GridItemUI& item) const;
};

}  // namespace game
