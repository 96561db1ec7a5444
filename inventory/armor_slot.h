// The one-cell slot of a worn helmet (type 5) or body armour (type 6). A piece dropped on an
// occupied slot swaps with the one worn; the worn piece's events fire before the new one lands.
#pragma once

#include "inventory/equipment_slot.h"

namespace game {

class ArmorSlot : public OneCellSlot {
 public:
  ArmorSlot() { acceptedType = ItemType::头盔; }
  GridItemUI* GetArmorItem() const { return HeldItem(); }
  // An accepted type that is neither helmet nor armour follows the hub's slot it is.
  void EnsureAcceptedTypeSet();

  bool CanPlace(GridItemUI* item, int x, int y) override;
  bool CanPlaceIgnoring(GridItemUI* item, int x, int y) override;
  bool Place(GridItemUI* item, int x, int y, bool playSound = true) override;
  bool PlacesLoadedItemsByFirstFit() const override { return true; }
};

// The key ring: an ordinary grid that holds keys only.
class KeychainSlot : public GridInventoryPanel {
 public:
  bool CanPlace(GridItemUI* item, int x, int y) override;
  bool CanPlaceIgnoring(GridItemUI* item, int x, int y) override;
};

}  // namespace game
