/*
 * Restricts slots by item type. ArmorSlot takes one piece of its accepted type and swaps it with
 * the one worn; KeychainSlot keeps the grid's own placement rules and adds a key check in front.
 */
#include "inventory/armor_slot.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "inventory/inventory_controller.h"

namespace game {

void ArmorSlot::EnsureAcceptedTypeSet() {
  if (IsArmorType(acceptedType)) return;
  auto* hub = controller.get();
  if (!hub) return;
  if (hub->helmetSlot.get() == this) acceptedType = ItemType::头盔;
  else if (hub->armorSlot.get() == this) acceptedType = ItemType::防弹衣;
}

bool ArmorSlot::CanPlace(GridItemUI* item, int x, int y) {
  return item && item->itemData && x == 0 && y == 0 && item->itemData->itemType == acceptedType;
}

// Stricter than CanPlace: another piece in the cell refuses here, while Place() would try to swap
// it.
bool ArmorSlot::CanPlaceIgnoring(GridItemUI* item, int x, int y) {
  GridItemUI* held = HeldItem();
  return CanPlace(item, x, y) && (!held || held == item);
}

bool ArmorSlot::Place(GridItemUI* item, int x, int y, bool playSound) {
  EnsureAcceptedTypeSet();
  if (!item || !item->itemData) return false;
  if (item->itemData->itemType != acceptedType) {
    WarnRefused("ArmorSlot", *item);
    return false;
  }
  if (x != 0 || y != 0) return false;
  // Only None goes on to place the item. Done means it already lies here and counts as success;
  // Failed means the occupant found no new home.
  const Swap swap = MakeRoomFor(item, false, playSound);
  if (swap != Swap::None) return swap == Swap::Done;
  item->rotated = false;
  if (!GridInventoryPanel::Place(item, 0, 0, playSound)) return false;
  UpdateEmptyStateIcon();
  return true;
}

bool KeychainSlot::CanPlace(GridItemUI* item, int x, int y) {
  if (!item || !item->itemData) return false;
  if (item->itemData->itemType == ItemType::钥匙) return GridInventoryPanel::CanPlace(item, x, y);
  engine::Log::Warning(
      engine::Format("[KeychainSlot] Place Refused: Item '{0}' type is '{1}', but keychain only accepts '钥匙'.",
                     item->itemData->itemName(), ItemTypeText(item->itemData->itemType)));
  return false;
}

// Same type rule as CanPlace, but a refusal logs nothing.
bool KeychainSlot::CanPlaceIgnoring(GridItemUI* item, int x, int y) {
  return item && item->itemData && item->itemData->itemType == ItemType::钥匙 &&
         GridInventoryPanel::CanPlaceIgnoring(item, x, y);
}

}  // namespace game
