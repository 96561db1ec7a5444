// The grid inventory model: a rectangle of cells in which item stacks of different sizes lie
// without overlapping, may be turned a quarter, and merge when they hold the same item.
//
// Sections: placement tests and changes; adding by first fit (views, records, names); stacking
// and pointer drops; capacity; cached queries; the overflow list; saving and loading (the
// "GridInventory_" + id record, grid_inventory_load_save.cpp); auto-arrange
// (grid_inventory_arrange.cpp).
//
// Events fire after the dirty flags are set, so a listener that queries the panel sees its new
// content: Place -> OnItemAdded, OnContentChanged; Remove -> OnItemRemoved, OnContentChanged; a
// count changed in place -> OnItemUpdated.
//
// Items that cannot be placed (a load into a grid that no longer has room for them, a shrink) are
// never destroyed: they wait in the overflow list, are saved with the panel, and are placed by
// first fit at the end of the frame in which room is made.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "inventory/grid_arrange.h"
#include "inventory/grid_item_data.h"
#include "inventory/grid_item_database.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "inventory/grid_inventory_style.h"
#include "inventory/grid_item_ui.h"
#include "inventory/grid_panel_view.h"
#include "inventory/inventory_controller.h"
#include "inventory/inventory_settings.h"

namespace game {

struct ArrangeSession;
struct ItemSaveData;

class GridInventoryBase : public engine::Component, public engine::IPointerClickHandler {
 public:
  static constexpr int ArrangeItemsPerFrame = 25;
  static inline const std::vector<GridItemUI*> EmptyItemsList{};

  engine::Event<> OnContentChanged;
  engine::Ref<InventoryController> controller;  // supplies the item database and the tip line
  engine::Event<GridItemUI&> OnItemAdded;
  engine::Event<GridItemUI&> OnItemRemoved;
  engine::Event<GridItemUI&> OnItemUpdated;
  int32_t inventoryID = 0;  // names the saved record
  engine::Vector2 cellSize{64, 64};
  engine::Vector2 spacing{4, 4};
  engine::Ref<GridPanelView> view;  // presentation, optional
  // Saves the panel after every item event (added, removed, updated). Never while it loads; an
  // arrange or a capacity change that fired such events saves once when it ends instead.
  bool autoSave = false;
  // The largest grid this panel may take (columns, rows): a capacity change beyond it is refused,
  // and so is a saved record that says the panel was larger.
  engine::Vector2Int maxCapacity{inventory_settings::kDefaultMaxColumns, inventory_settings::kDefaultMaxRows};

  int32_t columns() const { return columns_; }
  int32_t rows() const { return rows_; }
  bool capacityInitialized() const { return capacityInitialized_; }
  int32_t occupiedCellCount() const { return _occupiedCellCount; }
  GridItemUI* ItemAt(int x, int y) const;

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Makes sure the occupancy exists; safe to call any number of times.
  void Init();

  // --- Placement tests (none changes anything) -------------------------------------------
  virtual bool CanPlace(GridItemUI* item, int x, int y);
  // As CanPlace, but cells holding this same item count as free (a move within the grid).
  virtual bool CanPlaceIgnoring(GridItemUI* item, int x, int y);
  // Bounds of this panel and a scratch grid (index x + columns * y, 0 = free).
  bool CanPlaceInTempOccupancy(const std::vector<int32_t>& tempOccupancy, engine::Vector2Int size, int x, int y) const;

  // --- Changes ----------------------------------------------------------------------------
  // Does not take the item out of another panel or its old cells; callers remove it first.
  virtual bool Place(GridItemUI* item, int x, int y, bool playSound = true);
  // The view is neither destroyed nor re-parented; currentPanel keeps its value.
  virtual void Remove(GridItemUI* item);
  // Remove without its events (a slot taking its occupant out for a swap); false when the item
  // lay in no cell here.
  bool RemoveCore(GridItemUI* item);
  // The cells an item covers here: its record's size, turned; a one-cell slot covers one.
  virtual engine::Vector2Int FootprintOf(const GridItemUI& item) const { return item.GetSize(); }
  // First fit: rows from the top, columns from the left, then turned. Takes the item out of the
  // panel it lay in first.
  virtual bool AddItem(GridItemUI* item, bool playSound = true);
  // Tops up stacks of the same item, then places new stacks (clones) by first fit. Returns the
  // units placed, which may be fewer than the record's count: callers that need all or nothing
  // ask CountAddable first. `data` itself is never changed nor placed.
  int AddItem(const GridItemData* data);
  // A database record of `count` units (a basic record for an unknown name); units placed.
  int AddItem(std::string_view itemName, int count);
  // The database definition's own count (at least 1); units placed, 0 for an unknown name.
  int AddItemByName(std::string_view name);
  // The units AddItem(data) would place now.
  int CountAddable(const GridItemData* data);
  // Merges source into target up to the target's limit; true when the source was used up (its
  // view is destroyed), false when it still holds the rest.
  bool TryStack(GridItemUI* target, GridItemUI* source);
  // A drop of a dragged view at a screen position: merge with the stack under the pointer, else
  // place with the top-left cell under the pointer, else the nearest free position covering it,
  // else the same turned. True when the item now lies in this panel (placed or merged).
  bool TryPlaceAtPointer(GridItemUI* item, engine::Vector2 pointer);
  engine::Vector2Int FindBestPosition(GridItemUI* item, engine::Vector2Int size, engine::Vector2Int mouseGrid);
  // The cell under a screen position, or (-1, -1). A gap between cells belongs to the cell left
  // of it or above it; the far edges belong to the last column and row.
  engine::Vector2Int ScreenToGrid(engine::Vector2 screenPosition);
  virtual engine::Vector2Int ScreenToGridClamped(engine::Vector2 screenPosition, engine::Vector2Int itemSize);
  // Settles a pending split once its piece has landed.
  void FinalizeSplit(GridItemUI* item);
  // Items keep their cells when they still fit, else go by first fit, else to the overflow list.
  // False (nothing changed) for a size outside 1 x 1 .. maxCapacity.
  bool SetCapacity(int newColumns, int newRows);
  // Takes units from stacks in reading order; true when the whole amount was taken (stacks
  // taken before running out stay taken: check GetItemTotalCount first for all or nothing).
  bool ConsumeItem(std::string_view itemName, int count);

  // --- Queries ----------------------------------------------------------------------------
  // Distinct views in the order of their top-left cells, column by column from the left; the
  // live cache, valid until the next change.
  const std::vector<GridItemUI*>& Items();
  const std::vector<GridItemUI*>& Items(ItemType type);
  // Exact itemName (no normalisation).
  std::vector<GridItemUI*> FindItemsByName(std::string_view itemName);
  // Normalised name; a count below 1 counts as 1.
  int GetItemTotalCount(std::string_view itemName);
  static bool CanStack(const GridItemData* a, const GridItemData* b);
  static std::optional<std::string> GetStackKey(const GridItemData* record);
  // Whether all the views would fit, by first fit with turning, into an empty grid of this size.
  bool HasEnoughSpace(const std::vector<GridItemUI*>& items) const;
  bool ValidateNoOverlap();
  static bool IsValidItem(const GridItemUI* item);
  static bool IsValidPanel(const GridInventoryBase* panel);
  void InvalidateItemIndex() { itemIndexDirty_ = true; }
  void InvalidateItemsCache() { itemsCacheDirty_ = true; }
  const GridItemDatabase* itemDatabase() const;

  // --- Overflow ---------------------------------------------------------------------------
  std::vector<GridItemUI*> OverflowItems() const;
  // A view that must not be left in no panel and found no room: it waits here, is saved with the
  // panel under `savedCell` and is placed when room is made.
  void KeepWaiting(GridItemUI& item, engine::Vector2Int savedCell) { KeepInOverflow(item, savedCell); }
  // Places waiting items by first fit now; returns how many were placed.
  int TryPlaceOverflow();

  // --- Saving and loading -----------------------------------------------------------------
  std::string SaveKey() const;
  // Writes the record and flushes the store. While this panel arranges, the save waits for the
  // arrange's end, so a half-arranged grid is never written. A panel whose stored record was
  // refused by its last load never writes over it (false, with a warning).
  bool SaveData();
  // Stacks above their item's limit and magazines above their size are split on the way in; the
  // surplus becomes further stacks, placed by first fit or kept in the overflow list.
  void LoadData();
  // Deletes the record; the panel may save again afterwards.
  void ClearData();
  // The stored record could not be read: it stays as it is until a load succeeds or it is cleared.
  bool loadRefused() const { return loadRefused_; }
  bool isLoading() const { return loading_; }
  // Slots that ignore saved cells (helmet, armour) place loaded items by first fit.
  virtual bool PlacesLoadedItemsByFirstFit() const { return false; }

  // --- Selection, preview and tap-to-place (drawn by `view`) --------------------------------
  // At most one item is selected and one dragged in the whole interface.
  static inline engine::Ref<GridItemUI> globalSelectedItem;
  static inline engine::Ref<GridInventoryBase> globalSelectedPanel;
  static inline engine::Ref<GridItemUI> globalDraggingItem;
  engine::Ref<GridItemUI> currentSelectedItem, currentHoveredItem;
  // Shared with other panels; a panel never writes it (a shrunken grid thins its own lines).
  std::shared_ptr<const GridInventoryStyle> style;
  bool scaleToFitParent = true;
  bool autoCellSizeFromWidth = true;
  bool limitMaxCellWidth = false;
  float maxCellWidth = 100;

  // Dropping a dragged item on it discards it (the lobby) or drops it into the world (a match).
  engine::Ref<engine::RectTransform> deleteArea;
  bool PointerOverDeleteArea(engine::Vector2 screenPosition) const;
  void SetItemSelected(GridItemUI* item);
  void SetItemUnselected(GridItemUI* item);
  bool IsItemSelected(const GridItemUI* item) const;
  // The style a level background uses: the panel's, else the warehouse's, else the backpack's.
  const GridInventoryStyle* EffectiveStyle() const;
  int32_t GetItemLevel(const GridItemData* record) const;

  using PreviewState = GridPreviewState;
  // Where a dragged item would land under the pointer; may turn a rotatable item that fits only
  // turned (it stays turned).
  virtual const PreviewState& UpdatePreview(GridItemUI* item, engine::Vector2 screenPosition);
  void HidePreview();
  const PreviewState& preview() const { return preview_; }
  // A tap on a cell while an item is selected moves it there (the nearest fit covering the
  // tapped cell), then unselects it.
  void OnPointerClick(engine::PointerEventData& eventData) override;
  void TapToPlace(engine::Vector2 screenPosition);

  // --- Auto-arrange -----------------------------------------------------------------------
  // Starts an arrange of this panel unless one runs anywhere; true when started.
  bool AutoArrange();
  static bool IsArrangeInProgress() { return _isArrangeInProgress; }
  bool IsArranging() const { return arrange_ != nullptr; }
  // Merges partial stacks of one item into the stacks nearest the top-left; never loses units.
  void ConsolidateStacks();
  // Position of the item's definition in the database, or the largest int.
  int GetDatabaseIndex(const GridItemUI* item) const;
  virtual void OnArrangeStarted() {}
  virtual void OnArrangeFinished() {}

 private:
  friend class GridItemUI;
  friend struct ArrangeGuard;

  struct OverflowEntry {
    engine::Ref<GridItemUI> item;
    engine::Vector2Int savedCell;  // where it was meant to lie; written back when saved
  };

  size_t CellIndex(int x, int y) const { return static_cast<size_t>(x) + static_cast<size_t>(columns_) * y; }
  bool InBounds(int x, int y, engine::Vector2Int size) const;
  bool FootprintFree(GridItemUI* item, int x, int y, bool ignoreSelf);
  void ClearCellsOf(GridItemUI& item);
  void MarkDirty() { itemIndexDirty_ = itemsCacheDirty_ = true; }
  // Each item once, in the order its first cell is met: column by column, or row by row.
  std::vector<GridItemUI*> ScanDistinct(bool rowByRow);
  void RebuildItemsCache();
  uint64_t NextScanMark() { return ++scanMarkCounter_; }
  void FireItemAdded(GridItemUI& item);
  void FireItemRemoved(GridItemUI& item);
  void FireItemUpdated(GridItemUI& item);
  void AutoSaveAfterChange();
  void SetStackCount(GridItemUI& item, int count);
  void RemoveAndDestroy(GridItemUI& item);
  enum class FitResult { Placed, Refused, NoRoom };  // Refused: a free cell, but Place said no
  FitResult FirstFitScan(GridItemUI* item, bool playSound);
  bool PlaceDroppedItem(GridItemUI* item, engine::Vector2 pointer, engine::Vector2Int mouseGrid);
  // The fit covering `cell` whose centre lies nearest the cell's centre; first found on ties.
  engine::Vector2Int NearestFit(GridItemUI* item, engine::Vector2Int size, engine::Vector2Int cell, bool ignoreSelf);
  engine::Vector2Int TapTarget(GridItemUI* item, engine::Vector2 screen);
  GridItemUI* CreateStack(const GridItemData& like, int count);
  // Called by a view that is destroyed while it lies here: cells and overflow entry go, no events.
  void ForgetItem(GridItemUI& item);
  void KeepInOverflow(GridItemUI& item, engine::Vector2Int savedCell);
  GridItemUI* WaitingItem(const OverflowEntry& entry) const;
  void DropOverflowEntry(const GridItemUI& item);

  // Loading (grid_inventory_load_save.cpp).
  void RefuseStoredRecord(const std::string& reason);
  void DestroyContent();  // every placed and waiting item: the first step of a load
  GridItemUI* CreateLoadedItem(std::unique_ptr<GridItemData> record, const ItemSaveData& entry);
  void PlaceLoadedItem(GridItemUI& item, int x, int y, const std::string& name);

  // Arrange (grid_inventory_arrange.cpp).
  engine::Routine ArrangeRoutine(std::shared_ptr<ArrangeSession> session);
  engine::Routine ApplyMoves(ArrangeSession& s);
  void ConsolidateGroup(std::vector<GridItemUI*>& stacks);
  std::optional<ArrangeSimInput> PrepareMovable(ArrangeSession& s);
  bool TakeMoves(ArrangeSession& s, const std::vector<ArrangePlacement>& placements);
  void LiftMovable(ArrangeSession& s, bool clearViews);
  void RestoreMovable(ArrangeSession& s);
  void FinishArrange(ArrangeSession& s, bool stopped);
  void StopArrangeIfEnding();
  void ShowArrangeFailure();

  int32_t columns_ = 8;
  int32_t rows_ = 6;
  std::vector<engine::Ref<GridItemUI>> occupancy_;  // [x + columns * y]
  bool capacityInitialized_ = false;
  int32_t _occupiedCellCount = 0;
  std::unordered_map<std::string, std::vector<GridItemUI*>> itemNameIndex_;
  bool itemIndexDirty_ = false;
  std::vector<GridItemUI*> itemsCache_;
  bool itemsCacheDirty_ = true;
  std::unordered_map<int32_t, std::vector<GridItemUI*>> itemsByTypeCache_;
  std::vector<OverflowEntry> overflow_;
  bool overflowRetryPending_ = false;
  bool loading_ = false;
  bool loadRefused_ = false;
  bool resizing_ = false;
  bool savePending_ = false;
  std::shared_ptr<ArrangeSession> arrange_;
  PreviewState preview_;

  static inline uint64_t scanMarkCounter_ = 0;
  static inline bool _isArrangeInProgress = false;
};

}  // namespace game
