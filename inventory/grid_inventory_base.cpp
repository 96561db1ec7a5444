// Grid model: occupancy, placement, first fit, stacking, pointer drops, capacity, cached queries
// and the overflow list. Saving and loading live in grid_inventory_load_save.cpp, auto-arrange in
// grid_inventory_arrange.cpp.
#include "inventory/grid_inventory_base.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "inventory/grid_arrange.h"
#include "inventory/grid_item_data_utility.h"

namespace game {
namespace {

std::string CellText(engine::Vector2Int c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

// A missing record or a count below 1 reads as one unit, so the stacking sums never meet a zero or
// negative stack. A count of 0 written by SetStackCount therefore still reads as 1 here: whoever
// empties a stack must remove it.
int StackCount(const GridItemUI& item) { return item.itemData ? std::max(1, item.itemData->count) : 1; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up and life cycle

void GridInventoryBase::Awake() { Init(); }

// Creates the cells once; later calls find them and change nothing. The placement tests and
// Items() call this themselves, so a panel can be used before Awake has run. A new size goes
// through SetCapacity, which replaces the cells.
void GridInventoryBase::Init() {
  if (occupancy_.empty()) occupancy_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), {});
}

// The flag is set when cells are freed or the capacity changes. During an arrange it stays set, so
// the retry waits for the first LateUpdate after the arrange has ended.
void GridInventoryBase::LateUpdate() {
  // Room made during the frame goes to the items waiting in the overflow list.
  if (!overflowRetryPending_ || arrange_) return;
  // Cleared before placing: a listener that removes an item while the waiting ones go in sets it
  // again, and that room is tried in the next frame.
  overflowRetryPending_ = false;
  if (!overflow_.empty()) TryPlaceOverflow();
}

void GridInventoryBase::OnDisable() {
  // Deactivation stops the arrange routine for good; a merely disabled component keeps it.
  if (!gameObject().activeInHierarchy() || gameObject().destroyRequested()) StopArrangeIfEnding();
}

void GridInventoryBase::OnDestroy() { StopArrangeIfEnding(); }

// Coordinates outside the grid and a grid with no cells yet both read as empty, so callers can
// probe without testing bounds first.
GridItemUI* GridInventoryBase::ItemAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= columns_ || y >= rows_ || occupancy_.empty()) return nullptr;
  return occupancy_[CellIndex(x, y)].get();
}

// Null when there is no controller or it has no database; AddItemByName treats that like an
// unknown name.
const GridItemDatabase* GridInventoryBase::itemDatabase() const {
  auto* hub = controller.get();
  return hub ? hub->itemDatabase.get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Placement tests

bool GridInventoryBase::InBounds(int x, int y, engine::Vector2Int size) const {
  // The sums are 64-bit so that a huge position or size cannot wrap round and pass. With 8 columns
  // a width of 3 fits up to x = 5, since 5 + 3 = 8.
  return x >= 0 && y >= 0 && int64_t{x} + size.x <= columns_ && int64_t{y} + size.y <= rows_;
}

// Needs a footprint already checked by InBounds: CellIndex does no checking, and an x past the
// right edge would index a cell of the next row.
bool GridInventoryBase::FootprintFree(GridItemUI* item, int x, int y, bool ignoreSelf) {
  const engine::Vector2Int size = FootprintOf(*item);
  for (int cy = y; cy < y + size.y; ++cy)
    for (int cx = x; cx < x + size.x; ++cx) {
      GridItemUI* occupant = occupancy_[CellIndex(cx, cy)].get();
      if (occupant && !(ignoreSelf && occupant == item)) return false;
    }
  return true;
}

bool GridInventoryBase::CanPlace(GridItemUI* item, int x, int y) {
  if (!item) return false;
  Init();
  return InBounds(x, y, FootprintOf(*item)) && FootprintFree(item, x, y, false);
}

bool GridInventoryBase::CanPlaceIgnoring(GridItemUI* item, int x, int y) {
  if (!item) return false;
  Init();
  return InBounds(x, y, FootprintOf(*item)) && FootprintFree(item, x, y, true);
}

bool GridInventoryBase::CanPlaceInTempOccupancy(const std::vector<int32_t>& tempOccupancy, engine::Vector2Int size,
                                                int x, int y) const {
  // A scratch grid of another size is refused, because CellIndex uses this panel's column count
  // and would address the wrong cells in it.
  if (!InBounds(x, y, size) || tempOccupancy.size() != static_cast<size_t>(columns_) * rows_) return false;
  for (int cy = y; cy < y + size.y; ++cy)
    for (int cx = x; cx < x + size.x; ++cx)
      if (tempOccupancy[CellIndex(cx, cy)] != 0) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Place and Remove

bool GridInventoryBase::Place(GridItemUI* item, int x, int y, bool playSound) {
  if (!CanPlace(item, x, y)) return false;
  // A waiting item that gets a cell stops waiting; otherwise it would be listed both as placed and
  // as overflow.
  DropOverflowEntry(*item);
  item->currentPanel = this;
  item->gridPosition = {x, y};
  const engine::Vector2Int size = FootprintOf(*item);
  for (int cy = y; cy < y + size.y; ++cy)
    for (int cx = x; cx < x + size.x; ++cx) occupancy_[CellIndex(cx, cy)] = item;
  _occupiedCellCount += size.x * size.y;
  // Remove leaves the view under its old parent, so an item coming from another panel changes
  // parent here.
  if (item->transform().parent() != &transform()) item->transform().SetParent(&transform(), false);
  if (auto* v = view.get()) {
    v->LayoutItem(*this, *item);
    if (playSound) v->PlayDropSound(*this);
    v->RefreshCapacityText(*this);
  }
  // Must come before the events: a listener that calls Items() would otherwise get the cached list
  // without the new item.
  MarkDirty();
  FireItemAdded(*item);
  OnContentChanged.Invoke();
  return true;
}

// Works from the item's recorded position and present footprint, cut to the grid. A cell is
// emptied only if it still holds this very item, so a stale position cannot wipe a neighbour, and
// the occupied count drops by exactly the cells cleared.
void GridInventoryBase::ClearCellsOf(GridItemUI& item) {
  const engine::Vector2Int at = item.gridPosition, size = FootprintOf(item);
  for (int cy = std::max(at.y, 0); cy < std::min<int64_t>(int64_t{at.y} + size.y, rows_); ++cy)
    for (int cx = std::max(at.x, 0); cx < std::min<int64_t>(int64_t{at.x} + size.x, columns_); ++cx) {
      auto& cell = occupancy_[CellIndex(cx, cy)];
      if (cell.get() == &item) {
        cell.Reset();
        --_occupiedCellCount;
      }
    }
}

bool GridInventoryBase::RemoveCore(GridItemUI* item) {
  if (!item) return false;
  // Done before the position test, because a waiting item has position (-1, -1): removing it takes
  // it off the overflow list but returns false, and Remove then fires no events.
  DropOverflowEntry(*item);
  if (item->gridPosition.x < 0 || item->gridPosition.y < 0) return false;
  Init();
  ClearCellsOf(*item);
  // The negative position marks the item as lying in no cell. It is reset after ClearCellsOf,
  // which needs the old position, and makes a second removal return false.
  item->gridPosition = {-1, -1};
  if (auto* v = view.get()) {
    v->ClearItemDecorations(*this, *item);
    v->RefreshCapacityText(*this);
  }
  MarkDirty();
  // Placing is left to LateUpdate, so a caller that removes an item to put another in its place
  // finds the cells still free.
  overflowRetryPending_ = true;
  return true;
}

void GridInventoryBase::Remove(GridItemUI* item) {
  if (!RemoveCore(item)) return;
  FireItemRemoved(*item);
  OnContentChanged.Invoke();
}

// Same bookkeeping as RemoveCore, but without the view calls, since the item's view is itself
// going away. The freed cells are still offered to waiting items.
void GridInventoryBase::ForgetItem(GridItemUI& item) {
  if (gameObject().destroyRequested() || occupancy_.empty()) return;  // the whole panel goes
  DropOverflowEntry(item);
  if (item.gridPosition.x < 0 || item.gridPosition.y < 0) return;
  ClearCellsOf(item);
  MarkDirty();
  overflowRetryPending_ = true;
}

// ---------------------------------------------------------------------------------------------
// Events and the per-change save

void GridInventoryBase::FireItemAdded(GridItemUI& item) {
  // Listeners run before the save, so changes they make to the panel are in the saved record.
  OnItemAdded.Invoke(item);
  AutoSaveAfterChange();
}

void GridInventoryBase::FireItemRemoved(GridItemUI& item) {
  OnItemRemoved.Invoke(item);
  AutoSaveAfterChange();
}

void GridInventoryBase::FireItemUpdated(GridItemUI& item) {
  OnItemUpdated.Invoke(item);
  AutoSaveAfterChange();
}

void GridInventoryBase::AutoSaveAfterChange() {
  // A load writes back nothing it has just read; an arrange or a capacity change saves once when
  // it ends, and only when it changed something.
  if (!autoSave || loading_) return;
  if (resizing_ || arrange_) {
    // Many events may arrive during one operation; they collapse into this flag. SetCapacity reads
    // it once its loop is done, unless an arrange is still running.
    savePending_ = true;
    return;
  }
  SaveData();
}

// Writes the count as given and redraws, with no event, no save and no dirty flags. The caches
// hold views and names, not counts, so they stay valid. Callers fire FireItemUpdated when
// listeners and the autosave should know.
void GridInventoryBase::SetStackCount(GridItemUI& item, int count) {
  if (!item.itemData) return;
  item.itemData->count = count;
  if (auto* v = view.get()) v->RefreshItem(*this, item);
}

// The item is unselected and taken out while its view still exists, so OnItemRemoved listeners
// receive a usable item; destruction comes last.
void GridInventoryBase::RemoveAndDestroy(GridItemUI& item) {
  if (auto* v = view.get()) v->UnselectItem(*this, item);
  Remove(&item);
  engine::Destroy(item.gameObject());
}

// ---------------------------------------------------------------------------------------------
// First fit

GridInventoryBase::FitResult GridInventoryBase::FirstFitScan(GridItemUI* item, bool playSound) {
  const engine::Vector2Int size = FootprintOf(*item);
  for (int y = 0; y <= rows_ - size.y; ++y)
    for (int x = 0; x <= columns_ - size.x; ++x)
      if (CanPlace(item, x, y)) return Place(item, x, y, playSound) ? FitResult::Placed : FitResult::Refused;
  return FitResult::NoRoom;
}

bool GridInventoryBase::AddItem(GridItemUI* item, bool playSound) {
  if (!item) return false;
  // The item leaves its old panel before a spot is looked for. When this call returns false it
  // lies in neither panel, and the caller has to put it back or hand it to KeepWaiting.
  if (auto* other = item->currentPanel.get(); other && other != this) other->Remove(item);
  Init();
  // Turning is tried only for NoRoom. A refusal by Place ends the attempt with the item's turn
  // unchanged.
  if (FitResult r = FirstFitScan(item, playSound); r != FitResult::NoRoom) return r == FitResult::Placed;
  if (!item->itemData || !item->itemData->rotatable) return false;
  item->rotated = !item->rotated;
  if (FirstFitScan(item, playSound) == FitResult::Placed) return true;
  // No spot turned either, so the turn is undone and a failed add leaves the item facing as
  // before.
  item->rotated = !item->rotated;
  return false;
}

// The new view is a child of this panel but lies in no cell until AddItem places it; a caller that
// cannot place it must destroy it. Null when the record could not be cloned.
GridItemUI* GridInventoryBase::CreateStack(const GridItemData& like, int count) {
  auto record = GridItemDataUtility::CloneItemData(&like, count);
  if (!record) return nullptr;
  return GridItemUIUtility::CreateItemUI(&transform(), std::move(record), false);
}

// Example with a limit of 30 and a request of 50, one stack of 20 already here: the stack takes
// 10, then new stacks of 30 and 10 are placed, and 50 is returned. If only the stack of 30 finds
// room, the result is 40. Records that cannot stack have a limit of 1, so they become one view per
// unit.
int GridInventoryBase::AddItem(const GridItemData* data) {
  if (!data) return 0;
  const int limit = std::max(1, data->maxCount);
  const int requested = std::max(1, data->count);
  int remaining = requested;
  const std::vector<GridItemUI*> items = Items();  // listeners may change the panel
  for (GridItemUI* item : items) {
    if (!IsValidItem(item) || !CanStack(item->itemData.get(), data)) continue;
    const int have = StackCount(*item);
    if (have >= limit) continue;
    const int take = std::min(limit - have, remaining);
    SetStackCount(*item, have + take);
    if (auto* v = view.get()) v->PlayDropSound(*this);
    FireItemUpdated(*item);
    remaining -= take;
    if (remaining == 0) return requested;
  }
  while (remaining > 0) {
    const int n = std::min(remaining, limit);
    GridItemUI* stack = CreateStack(*data, n);
    if (!stack) break;
    // No room for this stack: its view is destroyed and the loop ends. Units placed so far stay,
    // and the return value tells the caller how many.
    if (!AddItem(stack, true)) {
      engine::Destroy(stack->gameObject());
      break;
    }
    remaining -= n;
  }
  return requested - remaining;
}

// An unknown name still yields a basic record, so the item is added anyway; AddItemByName adds
// nothing in that case. The record made here is temporary, since AddItem places clones of it.
int GridInventoryBase::AddItem(std::string_view itemName, int count) {
  if (itemName.empty()) return 0;
  count = std::max(count, 1);
  auto record = GridItemDataUtility::CreateItemDataFromDatabase(itemDatabase(), itemName, count);
  if (!record) record = GridItemDataUtility::CreateBasicItemData(itemName, count);
  return AddItem(record.get());
}

int GridInventoryBase::AddItemByName(std::string_view name) {
  const GridItemDatabase* db = itemDatabase();
  const GridItemData* def = db ? db->FindByName(name) : nullptr;
  // The database's own definition can be passed directly because AddItem reads and clones it
  // without changing it.
  return def ? AddItem(def) : 0;
}

// Plays AddItem(data) through without touching the panel: first the free room in matching stacks,
// then whole new stacks marked into a copy of the occupancy, upright if possible, else turned. No
// events fire here, so the live Items() list can be walked without a copy.
int GridInventoryBase::CountAddable(const GridItemData* data) {
  if (!data) return 0;
  const int limit = std::max(1, data->maxCount);
  const int requested = std::max(1, data->count);
  int remaining = requested;
  for (GridItemUI* item : Items())
    if (IsValidItem(item) && CanStack(item->itemData.get(), data))
      remaining -= std::min(std::max(0, limit - StackCount(*item)), remaining);
  const int w = data->width, h = data->height;
  if (remaining == 0 || w < 1 || h < 1) return requested;  // an empty footprint fits anywhere
  std::vector<int32_t> scratch(occupancy_.size(), 0);
  for (size_t i = 0; i < occupancy_.size(); ++i) scratch[i] = occupancy_[i].get() ? 1 : 0;
  while (remaining > 0) {
    int x = 0, y = 0;
    bool turned = false;
    if (!TryFindSpotFlat(scratch, columns_, rows_, x, y, w, h)) {
      if (!data->rotatable || !TryFindSpotFlat(scratch, columns_, rows_, x, y, h, w)) break;
      turned = true;
    }
    // Each imagined stack is marked so that the next one cannot use the same cells; a turned stack
    // swaps width and height.
    MarkFlat(scratch, columns_, rows_, x, y, turned ? h : w, turned ? w : h);
    remaining -= std::min(remaining, limit);
  }
  return requested - remaining;
}

// ---------------------------------------------------------------------------------------------
// Stacking and pointer drops

bool GridInventoryBase::TryStack(GridItemUI* target, GridItemUI* source) {
  if (!target || !source || target == source) return false;
  if (!CanStack(target->itemData.get(), source->itemData.get())) return false;
  const int limit = std::max(1, target->itemData->maxCount);
  // Summed in 64 bits, since two large counts could overflow an int.
  const int64_t total = int64_t{StackCount(*target)} + StackCount(*source);
  if (total <= limit) {
    SetStackCount(*target, static_cast<int>(total));
    FireItemUpdated(*target);
    // A source still lying in a grid leaves it properly before its view goes.
    if (auto* holder = source->currentPanel.get(); holder && source->gridPosition.x >= 0) holder->Remove(source);
    if (auto* v = view.get()) v->UnselectItem(*this, *source);
    engine::Destroy(source->gameObject());
    return true;
  }
  // The target's event fires before the source's count is lowered, so a listener that adds up both
  // sees the moved units twice for that moment.
  SetStackCount(*target, limit);
  FireItemUpdated(*target);
  SetStackCount(*source, static_cast<int>(total - limit));
  return false;
}

// A merge is tried before any placing. A merge that leaves a rest counts as not landed, and the
// rest goes on to PlaceDroppedItem. The split is settled only after the item has landed, so a
// failed drop leaves its source's count alone.
bool GridInventoryBase::TryPlaceAtPointer(GridItemUI* item, engine::Vector2 pointer) {
  if (!item || item->isLocked) return false;
  Init();
  const engine::Vector2Int mouseGrid = ScreenToGrid(pointer);
  bool landed = false;
  if (mouseGrid.x >= 0) {
    GridItemUI* under = ItemAt(mouseGrid.x, mouseGrid.y);
    landed = under && under != item && TryStack(under, item);
  }
  if (!landed && !PlaceDroppedItem(item, pointer, mouseGrid)) return false;
  FinalizeSplit(item);
  if (auto* v = view.get()) v->PlayDropSound(*this);
  return true;
}

bool GridInventoryBase::PlaceDroppedItem(GridItemUI* item, engine::Vector2 pointer, engine::Vector2Int mouseGrid) {
  const engine::Vector2Int size = FootprintOf(*item);
  const engine::Vector2Int p = ScreenToGridClamped(pointer, size);
  // An item taller than the grid gets a negative y but passes this test; the placement tests that
  // follow refuse it through InBounds.
  if (p.x < 0) return false;  // outside the grid, or wider than it
  if (CanPlace(item, p.x, p.y) && Place(item, p.x, p.y, false)) return true;
  const engine::Vector2Int q = FindBestPosition(item, size, mouseGrid);
  if (q.x >= 0 && Place(item, q.x, q.y, false)) return true;
  if (!item->itemData || !item->itemData->rotatable) return false;
  // From here the item is measured turned, so size and clamped cell are worked out anew. The turn
  // stays on success and is undone on failure.
  item->rotated = !item->rotated;
  const engine::Vector2Int turned = FootprintOf(*item);
  engine::Vector2Int target = ScreenToGridClamped(pointer, turned);
  if (target.x < 0 || !CanPlace(item, target.x, target.y)) target = FindBestPosition(item, turned, mouseGrid);
  if (target.x < 0 || !Place(item, target.x, target.y, false)) {
    item->rotated = !item->rotated;
    return false;
  }
  return true;
}

engine::Vector2Int GridInventoryBase::FindBestPosition(GridItemUI* item, engine::Vector2Int size,
                                                       engine::Vector2Int mouseGrid) {
  return NearestFit(item, size, mouseGrid, false);
}

// Tries the top-left cells whose footprint covers the pointer's cell. For a 2 x 1 item at cell (3,
// 2) these are x = 2 and x = 3 with y = 2; the centres lie at 3.0 and 4.0, both 0.5 from the
// cell's centre at 3.5, so the tie goes to x = 2. Returns (-1, -1) when none fits or the pointer
// is outside.
engine::Vector2Int GridInventoryBase::NearestFit(GridItemUI* item, engine::Vector2Int size, engine::Vector2Int mouseGrid,
                                                 bool ignoreSelf) {
  engine::Vector2Int best{-1, -1};
  if (!item || mouseGrid.x < 0) return best;
  float bestDistance = std::numeric_limits<float>::max();
  const float px = mouseGrid.x + 0.5f, py = mouseGrid.y + 0.5f;
  for (int x = mouseGrid.x - size.x + 1; x <= mouseGrid.x; ++x)
    for (int y = mouseGrid.y - size.y + 1; y <= mouseGrid.y; ++y) {
      if (!InBounds(x, y, size) || !(ignoreSelf ? CanPlaceIgnoring(item, x, y) : CanPlace(item, x, y))) continue;
      const float dx = x + size.x / 2.0f - px, dy = y + size.y / 2.0f - py;
      const float distance = dx * dx + dy * dy;
      if (distance < bestDistance) {  // strictly: the first in x-then-y order keeps a tie
        bestDistance = distance;
        best = {x, y};
      }
    }
  return best;
}

// With cells of 64 and gaps of 4 the pitch is 68, so a local x of 66 lies in the first gap and
// gives column 0. Without a view the position is taken as grid space already, measured from the
// top-left corner.
engine::Vector2Int GridInventoryBase::ScreenToGrid(engine::Vector2 screenPosition) {
  const engine::Vector2Int none{-1, -1};
  std::optional<engine::Vector2> local = screenPosition;
  if (auto* v = view.get()) local = v->ScreenToGridSpace(*this, screenPosition);
  if (!local) return none;
  const float pitchX = cellSize.x + spacing.x, pitchY = cellSize.y + spacing.y;
  if (pitchX <= 0 || pitchY <= 0) return none;
  const float width = cellSize.x * columns_ + spacing.x * (columns_ - 1);
  const float height = cellSize.y * rows_ + spacing.y * (rows_ - 1);
  const float a = local->x, b = local->y;
  if (!(a >= 0 && b >= 0 && a <= width && b <= height)) return none;  // also refuses NaN
  // The clamp matters at the far edge when there is no spacing: 8 columns of 64 are 512 wide, and
  // x = 512 would give column 8.
  const int column = std::clamp(static_cast<int>(std::floor(a / pitchX)), 0, columns_ - 1);
  const int row = std::clamp(static_cast<int>(std::floor(b / pitchY)), 0, rows_ - 1);
  return {column, row};
}

// Pulls the top-left cell back so that the item stays inside: in 8 columns an item 3 wide dropped
// on column 7 starts at 5. An item wider than the grid gives a negative x, which callers take as
// no position.
engine::Vector2Int GridInventoryBase::ScreenToGridClamped(engine::Vector2 screenPosition, engine::Vector2Int itemSize) {
  const engine::Vector2Int c = ScreenToGrid(screenPosition);
  if (c.x < 0) return c;
  return {c.x + itemSize.x > columns_ ? columns_ - itemSize.x : c.x,
          c.y + itemSize.y > rows_ ? rows_ - itemSize.y : c.y};
}

// Until the piece lands, its source still counts the split units; they are subtracted here. A
// source of 10 with a take of 4 is left with 6. Items that are not split pieces return at once.
void GridInventoryBase::FinalizeSplit(GridItemUI* item) {
  if (!item || item->splitTake <= 0) return;
  GridItemUI* source = item->splitFrom.get();
  if (!source || !source->itemData) {
    // Its source was used up meanwhile: a piece never makes units.
    if (auto* v = view.get()) v->UnselectItem(*this, *item);
    Remove(item);
    engine::Destroy(item->gameObject());
    return;
  }
  const int have = StackCount(*source);
  const int give = std::min(item->splitTake, have);
  if (give < item->splitTake) SetStackCount(*item, std::max(1, give));
  const int rest = have - give;
  SetStackCount(*source, std::max(0, rest));
  if (rest < 1) {
    if (auto* holder = source->currentPanel.get()) holder->Remove(source);
    if (auto* v = view.get()) v->UnselectItem(*this, *source);
    engine::Destroy(source->gameObject());
  } else {
    FireItemUpdated(*source);
  }
  // Clearing the link makes a repeated call return at the first test, so the units are not
  // subtracted twice.
  item->splitFrom.Reset();
  item->splitTake = 0;
}

// ---------------------------------------------------------------------------------------------
// Capacity

bool GridInventoryBase::SetCapacity(int newColumns, int newRows) {
  if (newColumns < 1 || newRows < 1 || newColumns > maxCapacity.x || newRows > maxCapacity.y) {
    engine::Log::Warning(engine::Format("[GridInventoryBase] SetCapacity: 容量无效 {0}x{1}，保持不变。inventoryID: {2}",
                                        newColumns, newRows, inventoryID));
    return false;
  }
  Init();
  capacityInitialized_ = true;
  if (newColumns == columns_ && newRows == rows_) {
    // Same size: the cells and items are left alone and just the layout is worked out again.
    if (auto* v = view.get()) v->RecalculateLayout(*this);
    return true;
  }
  // Position and turn are copied before the grid is replaced, since placing rewrites them. The Ref
  // lets the loop skip an item that a listener destroyed in the meantime.
  struct Kept {
    engine::Ref<GridItemUI> item;
    engine::Vector2Int cell;
    bool rotated;
  };
  std::vector<Kept> kept;
  for (GridItemUI* item : Items()) kept.push_back({item, item->gridPosition, item->rotated});
  columns_ = newColumns;
  rows_ = newRows;
  occupancy_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), {});
  _occupiedCellCount = 0;
  MarkDirty();
  // Placing the items again fires OnItemAdded for each; while this is set, the autosaves behind
  // those events are held back, so a half-filled grid is not written.
  resizing_ = true;
  for (Kept& k : kept) {
    GridItemUI* item = k.item.get();
    if (!item) continue;
    item->rotated = k.rotated;
    if (InBounds(k.cell.x, k.cell.y, FootprintOf(*item)) && CanPlace(item, k.cell.x, k.cell.y) &&
        Place(item, k.cell.x, k.cell.y, false))
      continue;
    // The old cell goes along with the waiting item, so the panel's record still says where it
    // lay.
    if (!AddItem(item, false)) KeepInOverflow(*item, k.cell);
  }
  resizing_ = false;
  // A larger grid may now have room for items that were already waiting; they are tried at the end
  // of the frame.
  overflowRetryPending_ = true;
  if (auto* v = view.get()) v->RecalculateLayout(*this);
  if (savePending_ && !arrange_) {
    savePending_ = false;
    SaveData();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Consumption

bool GridInventoryBase::ConsumeItem(std::string_view itemName, int count) {
  if (count < 1 || itemName.empty()) return false;
  const std::string key = NormalizeItemName(itemName);
  if (key.empty()) return false;
  // Stacks in the order of their top-left cells, row by row.
  std::vector<GridItemUI*> stacks = ScanDistinct(/*rowByRow=*/true);
  std::erase_if(stacks,
                [&key](GridItemUI* item) { return !IsValidItem(item) || item->itemData->GetNormalizedName() != key; });
  int need = count;
  for (GridItemUI* stack : stacks) {
    const int n = StackCount(*stack);
    if (n >= need) {
      SetStackCount(*stack, n - need);
      if (n - need < 1)
        RemoveAndDestroy(*stack);
      else
        FireItemUpdated(*stack);
      need = 0;
      break;
    }
    need -= n;
    RemoveAndDestroy(*stack);
  }
  return need == 0;
}

// ---------------------------------------------------------------------------------------------
// Cached queries

std::vector<GridItemUI*> GridInventoryBase::ScanDistinct(bool rowByRow) {
  std::vector<GridItemUI*> items;
  const uint64_t mark = NextScanMark();
  const int outer = rowByRow ? rows_ : columns_, inner = rowByRow ? columns_ : rows_;
  for (int a = 0; a < outer; ++a)
    for (int b = 0; b < inner; ++b) {
      GridItemUI* item = rowByRow ? ItemAt(b, a) : ItemAt(a, b);
      if (!item || item->scanMark_ == mark) continue;
      item->scanMark_ = mark;
      items.push_back(item);
    }
  return items;
}

void GridInventoryBase::RebuildItemsCache() {
  itemsCache_ = ScanDistinct(/*rowByRow=*/false);
  itemsByTypeCache_.clear();
  // Items without a record stay in the full list but appear under no type.
  for (GridItemUI* item : itemsCache_)
    if (item->itemData) itemsByTypeCache_[static_cast<int32_t>(item->itemData->itemType)].push_back(item);
  itemsCacheDirty_ = false;
}

const std::vector<GridItemUI*>& GridInventoryBase::Items() {
  Init();
  if (itemsCacheDirty_) RebuildItemsCache();
  return itemsCache_;
}

const std::vector<GridItemUI*>& GridInventoryBase::Items(ItemType type) {
  // Called for its side effect: it rebuilds the type lists together with the full list when they
  // are stale.
  Items();
  auto it = itemsByTypeCache_.find(static_cast<int32_t>(type));
  return it == itemsByTypeCache_.end() ? EmptyItemsList : it->second;
}

std::vector<GridItemUI*> GridInventoryBase::FindItemsByName(std::string_view itemName) {
  if (itemName.empty()) return {};
  // The name index has its own flag and is rebuilt at the first lookup after a change, so panels
  // that are never asked by name do not pay for it. The caller gets a copy, which later changes
  // leave intact.
  if (itemIndexDirty_) {
    itemNameIndex_.clear();
    for (GridItemUI* item : Items())
      if (IsValidItem(item) && !item->itemData->itemName().empty())
        itemNameIndex_[item->itemData->itemName()].push_back(item);
    itemIndexDirty_ = false;
  }
  auto it = itemNameIndex_.find(std::string(itemName));
  return it == itemNameIndex_.end() ? std::vector<GridItemUI*>{} : it->second;
}

int GridInventoryBase::GetItemTotalCount(std::string_view itemName) {
  if (itemName.empty()) return 0;
  const std::string key = NormalizeItemName(itemName);
  int64_t total = 0;
  for (GridItemUI* item : Items())
    if (IsValidItem(item) && item->itemData->GetNormalizedName() == key) total += StackCount(*item);
  // Summed in 64 bits and cut to the largest int, so a huge total does not turn negative.
  return static_cast<int>(std::min<int64_t>(total, std::numeric_limits<int>::max()));
}

// Both records must allow at least 2 per stack and share a non-empty normalised name. No other
// field is compared, so records that differ elsewhere still merge.
bool GridInventoryBase::CanStack(const GridItemData* a, const GridItemData* b) {
  if (!a || !b || a->maxCount < 2 || b->maxCount < 2) return false;
  const std::string& key = a->GetNormalizedName();
  return !key.empty() && key == b->GetNormalizedName();
}

// Looks at the name alone, unlike CanStack: two records with equal keys still do not stack if
// either has a limit below 2.
std::optional<std::string> GridInventoryBase::GetStackKey(const GridItemData* record) {
  if (!record || record->GetNormalizedName().empty()) return std::nullopt;
  return "name:" + record->GetNormalizedName();
}

// Ignores what lies in the panel now. Items are fitted greedily in the order given and never moved
// again, so false means that this order fails, not that no arrangement exists.
bool GridInventoryBase::HasEnoughSpace(const std::vector<GridItemUI*>& items) const {
  std::vector<int32_t> scratch(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0);
  for (const GridItemUI* item : items) {
    if (!IsValidItem(item)) continue;
    const engine::Vector2Int size = FootprintOf(*item);
    int x = 0, y = 0;
    bool turned = false;
    if (!TryFindSpotFlat(scratch, columns_, rows_, x, y, size.x, size.y)) {
      if (!item->itemData->rotatable || !TryFindSpotFlat(scratch, columns_, rows_, x, y, size.y, size.x)) return false;
      turned = true;
    }
    MarkFlat(scratch, columns_, rows_, x, y, turned ? size.y : size.x, turned ? size.x : size.y);
  }
  return true;
}

// Compares two accounts of the same layout: the cells that hold each item, and the rectangle given
// by its position and size. A 2 x 3 item must hold exactly the 6 cells of its rectangle. The first
// mismatch is logged and ends the check.
bool GridInventoryBase::ValidateNoOverlap() {
  if (occupancy_.empty()) return true;
  std::vector<GridItemUI*> order;
  std::unordered_map<GridItemUI*, std::vector<engine::Vector2Int>> held;
  for (int x = 0; x < columns_; ++x)
    for (int y = 0; y < rows_; ++y)
      if (GridItemUI* item = ItemAt(x, y)) {
        auto& cells = held[item];
        // The map has no fixed order; this list keeps the order of the scan, so the same grid
        // reports the same item first.
        if (cells.empty()) order.push_back(item);
        cells.push_back({x, y});
      }
  for (GridItemUI* item : order) {
    if (!IsValidItem(item)) continue;
    const std::string& name = item->itemData->itemName();
    const engine::Vector2Int at = item->gridPosition, size = FootprintOf(*item);
    if (at.x < 0 || at.y < 0) {
      engine::Log::Warning(engine::Format("[AutoArrange] 物品 {0} 的gridPosition无效: {1}", name, CellText(at)));
      return false;
    }
    const auto& cells = held[item];
    for (int y = at.y; y < at.y + size.y; ++y)
      for (int x = at.x; x < at.x + size.x; ++x)
        if (std::find(cells.begin(), cells.end(), engine::Vector2Int{x, y}) == cells.end()) {
          engine::Log::Warning(engine::Format("[AutoArrange] 物品 {0} 的位置不连续: 期望 {1}, 但不在占用列表中", name,
                                              CellText({x, y})));
          return false;
        }
    // The rectangle is known to be fully held by now, so a different count means that the item
    // also holds cells outside it.
    if (static_cast<int64_t>(cells.size()) != int64_t{size.x} * size.y) {
      engine::Log::Warning(engine::Format("[AutoArrange] 物品 {0} 的占用位置数量不正确: 期望 {1}, 实际 {2}", name,
                                          size.x * size.y, static_cast<int>(cells.size())));
      return false;
    }
  }
  return true;
}

bool GridInventoryBase::IsValidItem(const GridItemUI* item) { return item && item->itemData; }

bool GridInventoryBase::IsValidPanel(const GridInventoryBase* panel) {
  return panel && panel->gameObject().activeInHierarchy();
}

// ---------------------------------------------------------------------------------------------
// Overflow

void GridInventoryBase::KeepInOverflow(GridItemUI& item, engine::Vector2Int savedCell) {
  // Position and panel are set to what WaitingItem tests for; without them the entry would count
  // as stale. Any earlier entry is dropped first, so an item waits once, with its newest saved
  // cell.
  item.gridPosition = {-1, -1};
  item.currentPanel = this;
  DropOverflowEntry(item);
  overflow_.push_back({item, savedCell});
  engine::Log::Warning(
      engine::Format("[GridInventoryBase] 物品 {0} 放不下，暂存待放入，有空位时自动放入。inventoryID: {1}",
                     item.itemData ? item.itemData->itemName() : std::string(), inventoryID));
}

void GridInventoryBase::DropOverflowEntry(const GridItemUI& item) {
  if (overflow_.empty()) return;
  std::erase_if(overflow_, [&item](const OverflowEntry& e) {
    const GridItemUI* waiting = e.item.get();
    // Entries whose item no longer exists are swept out along the way.
    return !waiting || waiting == &item;
  });
}

GridItemUI* GridInventoryBase::WaitingItem(const OverflowEntry& entry) const {
  // An entry whose item was put somewhere else meanwhile is stale.
  GridItemUI* item = entry.item.get();
  return item && item->currentPanel.get() == this && item->gridPosition.x < 0 ? item : nullptr;
}

std::vector<GridItemUI*> GridInventoryBase::OverflowItems() const {
  std::vector<GridItemUI*> out;
  for (const OverflowEntry& e : overflow_)
    if (GridItemUI* item = WaitingItem(e)) out.push_back(item);
  return out;
}

int GridInventoryBase::TryPlaceOverflow() {
  int placed = 0;
  // Walks a separate list, because each successful AddItem erases its entry from the overflow list
  // through Place. Items that still do not fit keep their entries and wait on.
  for (GridItemUI* item : OverflowItems())
    if (AddItem(item, false)) ++placed;
  return placed;
}

}  // namespace game
