// The hub's warehouse and backpack queries and changes other rooms call: shops and rewards add to
// the warehouse, contacts and the storage room take from it, the weapon in hand counts and takes
// its reserve ammunition from the backpack.
#include <algorithm>

#include "engine/core/log.h"
#include "inventory/armor_slot.h"
#include "inventory/grid_arrange.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/grid_item_data_utility.h"
#include "inventory/inventory_controller.h"

namespace game {
namespace {

// An item without a record counts as 0 units.
int Units(const GridItemUI& item) { return item.itemData ? item.itemData->count : 0; }

bool Named(const GridItemUI& item, std::string_view name) {
  return item.itemData && item.itemData->itemName() == name;
}

// Takes `amount` units of `name` from the panel's stacks in item order; a used-up stack goes.
void TakeUnits(GridInventoryBase& panel, std::string_view name, int amount, bool skipLocked) {
  // A copy of the list, because Remove changes the panel's own list while the loop runs.
  const std::vector<GridItemUI*> items = panel.Items();
  for (GridItemUI* item : items) {
    if (amount <= 0) break;
    if (!Named(*item, name) || (skipLocked && item->isLocked)) continue;
    // With stacks of 5 and 6 and an amount of 7, the first gives 5 and is destroyed, the second
    // gives 2 and keeps 4. A shortfall is not reported, so callers compare the count with the
    // amount first.
    const int take = std::min(amount, Units(*item));
    amount -= take;
    item->itemData->count -= take;
    if (item->itemData->count <= 0) {
      panel.Remove(item);
      engine::Destroy(item->gameObject());
    } else {
      if (auto* v = panel.view.get()) v->RefreshItem(panel, *item);
      panel.OnItemUpdated.Invoke(*item);
    }
  }
  // Raised once after the whole take, so listeners never see a half-finished one through this
  // event.
  panel.OnContentChanged.Invoke();
}

// A scratch grid of the panel's size holding the footprints of its placed items.
std::vector<int32_t> Occupied(GridInventoryBase& panel) {
  // The cast comes before the multiplication, so the cell count is computed as size_t.
  std::vector<int32_t> grid(static_cast<size_t>(panel.columns()) * panel.rows(), 0);
  for (const GridItemUI* item : panel.Items()) {
    // Items without a record or a position take up no cells; the check below also passes over a
    // footprint that reaches past the grid's edge.
    if (!item->itemData || item->gridPosition.x < 0 || item->gridPosition.y < 0) continue;
    const engine::Vector2Int at = item->gridPosition, size = panel.FootprintOf(*item);
    if (at.x + size.x > panel.columns() || at.y + size.y > panel.rows()) continue;
    MarkFlat(grid, panel.columns(), panel.rows(), at.x, at.y, size.x, size.y);
  }
  return grid;
}

// First fit of a w x h footprint (then turned when allowed), marked in the scratch grid.
bool Reserve(std::vector<int32_t>& grid, int columns, int rows, int w, int h, bool rotatable) {
  // Because a found spot is marked, repeated calls on one grid place footprints beside each other.
  // A failed call marks nothing.
  int x = 0, y = 0;
  if (TryFindSpotFlat(grid, columns, rows, x, y, w, h)) {
    MarkFlat(grid, columns, rows, x, y, w, h);
    return true;
  }
  if (!rotatable || !TryFindSpotFlat(grid, columns, rows, x, y, h, w)) return false;
  MarkFlat(grid, columns, rows, x, y, h, w);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Warehouse

bool InventoryController::AddItemToWarehouse(std::string_view itemName, int count) {
  GridInventoryPanel* wh = warehousePanel.get();
  // The load check stands last, so a call with bad arguments does not set off a read. It has to
  // pass before anything is added, or a save could replace stored items that were never read.
  if (!wh || count < 1 || itemName.empty() || !EnsureWarehouseDataLoaded()) return false;
  const GridItemData* def = itemDatabase ? itemDatabase->FindByName(itemName) : nullptr;
  if (!def) {
    engine::Log::Warning("[储藏室] 未找到物品: " + std::string(itemName));
    return false;
  }
  auto rec = GridItemDataUtility::CloneItemData(def, count);
  // All or nothing: a shop that was paid never leaves part of the goods behind.
  if (wh->CountAddable(rec.get()) < count) return false;
  SaveScope batch(*this);
  return wh->AddItem(rec.get()) == count;
}

// The count and the take both leave out locked stacks. If only the take did, a request could pass
// the check and then come up short.
bool InventoryController::RemoveItemFromWarehouse(std::string_view itemName, int count) {
  GridInventoryPanel* wh = warehousePanel.get();
  if (!wh || count <= 0 || itemName.empty() || !EnsureWarehouseDataLoaded()) return false;
  if (GetItemCountInWarehouse(itemName) < count) return false;
  SaveScope batch(*this);
  TakeUnits(*wh, itemName, count, true);
  if (autoSave) SaveWarehouse();
  return true;
}

// Returns the first unlocked match in the panel's item order. The item stays in the warehouse, so
// the pointer is good only until that stack is removed.
GridItemUI* InventoryController::FindItemInWarehouse(std::string_view itemName) {
  GridInventoryPanel* wh = warehousePanel.get();
  if (!wh || itemName.empty() || !EnsureWarehouseDataLoaded()) return nullptr;
  for (GridItemUI* item : wh->Items())
    if (!item->isLocked && Named(*item, itemName)) return item;
  return nullptr;
}

// Locked stacks are left out, so 0 can also mean that the units held are all locked.
int InventoryController::GetItemCountInWarehouse(std::string_view itemName) {
  GridInventoryPanel* wh = warehousePanel.get();
  if (!wh || !EnsureWarehouseDataLoaded()) return 0;
  int n = 0;
  for (const GridItemUI* item : wh->Items())
    if (!item->isLocked && Named(*item, itemName)) n += Units(*item);
  return n;
}

// Saves whether or not autoSave is set, unlike RemoveItemFromWarehouse, which calls for a save
// only when it is.
bool InventoryController::ConsumeItemInWarehouse(std::string_view itemName, int amount) {
  GridInventoryPanel* wh = warehousePanel.get();
  if (amount < 1 || !wh || GetItemCountInWarehouse(itemName) < amount) return false;
  SaveScope batch(*this);
  TakeUnits(*wh, itemName, amount, true);
  SaveWarehouse();
  return true;
}

bool InventoryController::CanAddItemDatasToWarehouse(const std::vector<const GridItemData*>& records) {
  GridInventoryPanel* wh = warehousePanel.get();
  if (!wh) return false;
  if (records.empty()) return true;
  if (!EnsureWarehouseDataLoaded()) return false;
  // A scratch copy of the occupancy: the trial placements never touch the panel, and locked items
  // hold their cells like others.
  std::vector<int32_t> grid = Occupied(*wh);
  for (const GridItemData* rec : records) {
    if (!rec) continue;
    // Each stack the record makes needs its own footprint; stacking into held stacks is not counted.
    const int stacks = (std::max(1, rec->count) + std::max(1, rec->maxCount) - 1) / std::max(1, rec->maxCount);
    for (int i = 0; i < stacks; ++i)
      if (!Reserve(grid, wh->columns(), wh->rows(), std::max(1, rec->width), std::max(1, rec->height), rec->rotatable))
        return false;
  }
  return true;
}

bool InventoryController::TryAddItemDataToWarehouse(const GridItemData* record) {
  GridInventoryPanel* wh = warehousePanel.get();
  if (!wh || !record || !EnsureWarehouseDataLoaded()) return false;
  const int count = std::max(1, record->count);
  // Asked before the first change, so a record that fits only in part is refused with the
  // warehouse untouched.
  if (wh->CountAddable(record) < count) return false;
  SaveScope batch(*this);
  if (wh->AddItem(record) != count) return false;
  wh->OnContentChanged.Invoke();
  SaveWarehouse();
  return true;
}

// Locked stacks are listed too, each with its flag, and stacks of the same item stay separate
// entries.
std::vector<StorageSlotItemInfo> InventoryController::GetAllWarehouseItemsInfo() {
  std::vector<StorageSlotItemInfo> out;
  GridInventoryPanel* wh = warehousePanel.get();
  if (!wh || !EnsureWarehouseDataLoaded()) return out;
  for (const GridItemUI* item : wh->Items())
    if (item->itemData)
      out.push_back({item->itemData->itemName(), item->itemData->count, item->itemData->itemType, item->isLocked});
  return out;
}

// Adds the stacks of one name together, so stacks of 5 and 6 become a single entry of 11. Locked
// stacks are included, so a figure here can exceed GetItemCountInWarehouse.
std::map<std::string, int> InventoryController::GetAllSellableItemsFromWarehouse() {
  std::map<std::string, int> out;
  GridInventoryPanel* wh = warehousePanel.get();
  if (!wh || !EnsureWarehouseDataLoaded()) return out;
  for (const GridItemUI* item : wh->Items())
    if (item->itemData && IsSellableType(item->itemData->itemType)) out[item->itemData->itemName()] += Units(*item);
  return out;
}

// Answers true when there is no warehouse panel, where CanAddItemDatasToWarehouse answers false.
// Sizes come from the items themselves, not from their records.
bool InventoryController::CheckWarehouseSpace(const std::vector<GridItemUI*>& items) {
  GridInventoryPanel* wh = warehousePanel.get();
  if (!wh || items.empty()) return true;
  if (!EnsureWarehouseDataLoaded()) return false;
  std::vector<int32_t> grid = Occupied(*wh);
  for (const GridItemUI* item : items) {
    if (!item || !item->itemData) continue;
    const engine::Vector2Int size = item->GetSize();
    if (!Reserve(grid, wh->columns(), wh->rows(), size.x, size.y, item->itemData->rotatable)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Backpack

bool InventoryController::HasItemsInBackpack() {
  GridInventoryPanel* bag = backpackPanel.get();
  if (!bag) return false;
  for (const GridItemUI* item : bag->Items())
    if (item->itemData) return true;
  return false;
}

// Looks in the keychain as well as the two panels it is named for, and adds the units up: 2 in the
// backpack and 1 in the safe meet a need of 3. A need below 1 is met at once.
bool InventoryController::HasItemInBackpackAndSafe(std::string_view itemName, int requiredCount) {
  if (requiredCount < 1) return true;
  int n = 0;
  // The casts give the list one element type, which the range loop needs to deduce it from
  // pointers to different panel classes.
  for (GridInventoryBase* p : {static_cast<GridInventoryBase*>(backpackPanel.get()),
                               static_cast<GridInventoryBase*>(safePanel.get()),
                               static_cast<GridInventoryBase*>(keychainPanel.get())})
    if (p)
      for (const GridItemUI* item : p->Items())
        if (Named(*item, itemName)) n += Units(*item);
  return n >= requiredCount;
}

// Counts locked stacks too, matching ConsumeItemInBackpack, which also takes from them.
int InventoryController::GetItemCountInBackpack(std::string_view itemName) const {
  GridInventoryPanel* bag = backpackPanel.get();
  if (!bag) return 0;
  int n = 0;
  for (const GridItemUI* item : bag->Items())
    if (Named(*item, itemName)) n += Units(*item);
  return n;
}

// Leaves the counting to the panel and answers 0 for an empty name or when there is no backpack.
int InventoryController::GetBackpackItemCount(std::string_view itemName) {
  GridInventoryPanel* bag = backpackPanel.get();
  return bag && !itemName.empty() ? bag->GetItemTotalCount(itemName) : 0;
}

// All or nothing: with 11 units held, a take of 12 is refused and changes no stack, while a take
// of 7 leaves 4.
bool InventoryController::ConsumeItemInBackpack(std::string_view itemName, int count) {
  GridInventoryPanel* bag = backpackPanel.get();
  if (!bag || count < 1 || GetItemCountInBackpack(itemName) < count) return false;
  SaveScope batch(*this);
  TakeUnits(*bag, itemName, count, false);
  return true;
}

}  // namespace game
