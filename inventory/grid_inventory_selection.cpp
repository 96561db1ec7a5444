// The panel's side of the interface: the one global selection, the placement preview of a drag
// and tap-to-place of a selected item.
#include <cmath>

#include "engine/core/log.h"
#include "inventory/grid_inventory_base.h"
#include "inventory/grid_inventory_panel.h"

namespace game {

// Refuses a null item, a running arrange and a sellable panel in batch-sell mode, leaving the
// present selection as it was. Otherwise the old selection is taken down before the new one is
// recorded, since that cleanup reads both globals. Selecting the same item again skips the
// cleanup, so a pending split piece survives it.
void GridInventoryBase::SetItemSelected(GridItemUI* item) {
  if (!item || IsArrangeInProgress()) return;
  auto* hub = controller.get();
  if (hub && hub->IsBatchSellMode() && hub->IsSellablePanel(this)) return;
  GridItemUI* previous = globalSelectedItem.get();
  if (previous && previous != item) {
    GridInventoryBase* oldPanel = globalSelectedPanel.get();
    // The old panel can be a different one from this, so the assignment to currentSelectedItem
    // further down would not clear its field.
    if (oldPanel && oldPanel->currentSelectedItem.get() == previous) oldPanel->currentSelectedItem = {};
    if (oldPanel)
      if (auto* v = oldPanel->view.get()) v->ShowSelection(*oldPanel, *previous, false);
    if (hub) hub->HideInfoBox();
    if (previous->splitFrom.get() && previous->splitTake > 0) {
      // A pending split piece that was never placed goes; its source keeps every unit.
      if (hub) hub->HideSplitPanel();
      // The holder gives the piece up while its object still exists; destroying comes last.
      if (auto* holder = previous->currentPanel.get()) holder->Remove(previous);
      engine::Destroy(previous->gameObject());
    }
  }
  globalSelectedItem = item;
  globalSelectedPanel = this;
  currentSelectedItem = item;
  if (auto* v = view.get()) v->ShowSelection(*this, *item, true);
  if (hub) hub->ShowForItem(dynamic_cast<GridInventoryPanel*>(this), item);
}

// Each reference is cleared only if it names this item, so unselecting an item that is not the
// current one leaves the newer selection alone. The info box and button list are hidden either
// way.
void GridInventoryBase::SetItemUnselected(GridItemUI* item) {
  if (!item) return;
  if (auto* v = view.get()) v->ShowSelection(*this, *item, false);
  auto* hub = controller.get();
  if (hub) hub->HideInfoBox();
  if (currentHoveredItem.get() == item) currentHoveredItem = {};
  if (currentSelectedItem.get() == item) currentSelectedItem = {};
  if (globalSelectedItem.get() == item) {
    globalSelectedItem = {};
    globalSelectedPanel = {};
  }
  if (hub) hub->HideGridInventoryBtnList();
}

bool GridInventoryBase::PointerOverDeleteArea(engine::Vector2 screen) const {
  const engine::RectTransform* area = deleteArea.get();
  return area && area->gameObject().activeInHierarchy() &&
         engine::RectTransformUtility::RectangleContainsScreenPoint(*area, screen, nullptr);
}

// Without the null test, a null item would match an empty selection.
bool GridInventoryBase::IsItemSelected(const GridItemUI* item) const {
  return item && (currentSelectedItem.get() == item || globalSelectedItem.get() == item);
}

const GridInventoryStyle* GridInventoryBase::EffectiveStyle() const {
  if (style) return style.get();
  auto* hub = controller.get();
  if (!hub) return nullptr;
  // A panel without a style of its own borrows the warehouse's first, then the backpack's.
  for (GridInventoryBase* p : {static_cast<GridInventoryBase*>(hub->warehousePanel.get()),
                               static_cast<GridInventoryBase*>(hub->backpackPanel.get())})
    if (p && p->style) return p->style.get();
  return nullptr;
}

int32_t GridInventoryBase::GetItemLevel(const GridItemData* record) const {
  const GridInventoryStyle* s = EffectiveStyle();
  return s && record ? s->GetItemLevel(record) : 0;
}

// ---------------------------------------------------------------------------------------------
// Preview

const GridInventoryBase::PreviewState& GridInventoryBase::UpdatePreview(GridItemUI* item, engine::Vector2 screen) {
  // Candidates are tried in order: the clamped cell under the pointer, the best spot for the
  // present turn, then the same two with the item turned. The first fit wins, so a rotatable item
  // is turned only when its present orientation has no spot.
  preview_ = {};
  if (!item) return preview_;
  Init();
  const engine::Vector2Int size = FootprintOf(*item);
  const engine::Vector2Int cell = ScreenToGridClamped(screen, size);
  // A negative x means no cell, here and in the results of the searches below.
  if (cell.x < 0) {
    HidePreview();
    return preview_;
  }
  const engine::Vector2Int pointerCell = ScreenToGrid(screen);
  preview_ = {true, false, cell, size};
  if (CanPlace(item, cell.x, cell.y)) {
    preview_.valid = true;
  } else if (engine::Vector2Int best = FindBestPosition(item, size, pointerCell); best.x >= 0) {
    preview_.valid = true;
    preview_.cell = best;
  } else if (item->itemData && item->itemData->rotatable) {
    // The flag is flipped before measuring because the footprint is read from the item itself.
    item->rotated = !item->rotated;
    const engine::Vector2Int turned = FootprintOf(*item);
    engine::Vector2Int at = ScreenToGridClamped(screen, turned);
    if (at.x < 0 || !CanPlace(item, at.x, at.y)) at = FindBestPosition(item, turned, pointerCell);
    if (at.x >= 0) {
      preview_ = {true, true, at, turned};  // it keeps the turn that fits
    } else {
      // Neither orientation fits, so the turn is undone to match the unturned size and cell
      // already in preview_.
      item->rotated = !item->rotated;
    }
  }
  if (!preview_.valid) {
    // Over a stack it would merge with, the drop is still good.
    GridItemUI* occupant = ItemAt(cell.x, cell.y);
    preview_.valid = occupant && occupant != item && CanStack(occupant->itemData.get(), item->itemData.get());
  }
  if (auto* v = view.get()) v->ShowPreview(*this, preview_);
  return preview_;
}

void GridInventoryBase::HidePreview() {
  preview_ = {};
  if (auto* v = view.get()) v->ShowPreview(*this, preview_);
}

// ---------------------------------------------------------------------------------------------
// Tap-to-place

void GridInventoryBase::OnPointerClick(engine::PointerEventData& eventData) { TapToPlace(eventData.position); }

// Returns the tapped cell if the item fits there, else the nearest fit around the unclamped
// pointer cell; a negative x means none. The item must not be null and is still on its grid at
// this point, hence the checks that ignore it.
engine::Vector2Int GridInventoryBase::TapTarget(GridItemUI* item, engine::Vector2 screen) {
  const engine::Vector2Int size = FootprintOf(*item);
  const engine::Vector2Int cell = ScreenToGridClamped(screen, size);
  if (cell.x >= 0 && CanPlaceIgnoring(item, cell.x, cell.y)) return cell;
  return NearestFit(item, size, ScreenToGrid(screen), true);
}

void GridInventoryBase::TapToPlace(engine::Vector2 screen) {
  Init();
  GridItemUI* item = globalSelectedItem.get();
  if (IsArrangeInProgress() || InventoryController::IsAmmoOperationInProgress || globalDraggingItem.get() || !item ||
      item->isLocked)
    return;
  GridInventoryBase* source = globalSelectedPanel.get();
  // Position and turn are saved before anything changes, as a failed placement needs both to put
  // the item back.
  const engine::Vector2Int from = item->gridPosition;
  const bool rotated = item->rotated;
  engine::Vector2Int target = TapTarget(item, screen);
  if (target.x < 0) {
    if (item->itemData && item->itemData->rotatable) {
      item->rotated = !item->rotated;
      target = TapTarget(item, screen);
      if (target.x < 0) item->rotated = rotated;
    }
    // No room in either orientation: the turn has been restored and nothing was removed, so the
    // tap just drops the selection.
    if (target.x < 0) return SetItemUnselected(item);
  }
  const bool turned = item->rotated;
  InventoryController* hub = controller.get();
  std::optional<InventoryController::SaveScope> batch;
  // The scope lives until the function returns, so it spans the removal, the placement or return,
  // and the unselecting.
  if (hub) batch.emplace(*hub);
  if (source && from.x >= 0) {
    // Finding a target may have turned the item, but it occupies its old cells in the old turn. It
    // is removed in that turn, then given the new one for Place. A negative from.x means it had no
    // grid position, so there is nothing to remove.
    item->rotated = rotated;
    source->Remove(item);
    item->rotated = turned;
  }
  if (Place(item, target.x, target.y, true)) {
    FinalizeSplit(item);
  } else if (source && from.x >= 0) {
    InventoryController::ReturnToPanel(*item, *source, from, rotated);
  }
  SetItemUnselected(item);
}

}  // namespace game
