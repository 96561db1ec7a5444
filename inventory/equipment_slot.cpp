/*
 * Implements the single cell and the swap behind it. MakeRoomFor() runs before a newcomer is
 * placed and leaves the cell empty only when it answers None.
 */
#include "inventory/equipment_slot.h"

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace game {

void OneCellSlot::Awake() {
  cellSize = itemCellSize;
  SetCapacity(1, 1);
  GridInventoryPanel::Awake();
}

void OneCellSlot::Start() { UpdateEmptyStateIcon(); }

engine::Vector2Int OneCellSlot::ScreenToGridClamped(engine::Vector2 screenPosition, engine::Vector2Int) {
  std::optional<engine::Vector2> local = screenPosition;
  // Without a view the point is taken as already local. With a 64 x 64 cell, (64, 64) is inside
  // and (65, 10) outside.
  if (auto* v = view.get()) local = v->ScreenToGridSpace(*this, screenPosition);
  if (!local) return {-1, -1};
  const bool inside = local->x >= 0 && local->y >= 0 && local->x <= cellSize.x && local->y <= cellSize.y;
  return inside ? engine::Vector2Int{0, 0} : engine::Vector2Int{-1, -1};
}

void OneCellSlot::Remove(GridItemUI* item) {
  GridInventoryPanel::Remove(item);
  UpdateEmptyStateIcon();
}

void OneCellSlot::UpdateEmptyStateIcon() {
  if (auto* icon = emptyStateIcon.get()) icon->SetActive(HeldItem() == nullptr);
}

OneCellSlot::Swap OneCellSlot::MakeRoomFor(GridItemUI* item, bool silentTakeOut, bool playSound) {
  GridItemUI* occupant = HeldItem();
  if (occupant == item) return Swap::Done;
  GridInventoryBase* source = item->currentPanel.get();
  // Read before the removal below, which resets the item's position.
  const engine::Vector2Int from = item->gridPosition;
  const bool sourceHeldIt = source && source != this && from.x >= 0;
  // The newcomer leaves first so that its cells are free for the occupant.
  if (sourceHeldIt) source->Remove(item);
  if (!occupant) return Swap::None;
  // The base call bypasses this class's Remove(), so the empty icon does not change in mid-swap.
  if (silentTakeOut)
    RemoveCore(occupant);
  else
    GridInventoryBase::Remove(occupant);
  // The exact former cell is tried before first fit. A newcomer that came from no grid has none to
  // offer, so an occupied slot answers Failed.
  const bool rehomed = sourceHeldIt && ((source->CanPlace(occupant, from.x, from.y) &&
                                         source->Place(occupant, from.x, from.y, playSound)) ||
                                        source->AddItem(occupant, playSound));
  if (rehomed) return Swap::None;
  GridInventoryBase::Place(occupant, 0, 0, false);
  // Nothing moves: the newcomer goes back to the cells it just left.
  if (sourceHeldIt) source->Place(item, from.x, from.y, false);
  return Swap::Failed;
}

void OneCellSlot::WarnRefused(const char* slotName, const GridItemUI& item) const {
  engine::Log::Warning(engine::Format("[{0}] Place Refused: Item '{1}' type is '{2}', but slot accepts '{3}'.", slotName,
                                      item.itemData->itemName(), ItemTypeText(item.itemData->itemType),
                                      ItemTypeText(acceptedType)));
}

}  // namespace game
