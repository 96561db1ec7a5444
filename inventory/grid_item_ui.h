// The item view as the grid model needs it: the record it owns, where it lies, its rotation and
// lock. Drag and drop, icons and texts attach here with the item view itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/event_system.h"
#include "inventory/grid_item_data.h"

namespace game {

class GridInventoryBase;

class GridItemUI : public engine::Component,
                   public engine::IPointerClickHandler,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler {
 public:
  static constexpr double kDoubleTapSeconds = 0.3;
  std::unique_ptr<GridItemData> itemData;  // owned by the view
  bool rotated = false;                    // turned a quarter: width and height swap
  engine::Ref<GridInventoryBase> currentPanel;
  engine::Vector2Int gridPosition{-1, -1};  // top-left cell; (-1, -1) while in no grid
  engine::Ref<GridItemUI> splitFrom;        // pending split: the source stack and the amount
  int32_t splitTake = 0;
  bool isLocked = false;  // a locked item is not moved by arrange nor dropped by pointer
  bool isRevealed = true;  // false: still masked in a container being searched
  bool isSearched = false;  // being searched right now

  // A tap toggles the selection; two taps within kDoubleTapSeconds (unscaled) transfer the item.
  void OnPointerClick(engine::PointerEventData& e) override;
  // Dragging lifts the item out of its panel, shows the placement preview of the panel under the
  // pointer and drops it there; a drop that fits nowhere puts it back. The whole drag is one
  // operation: nothing of its source is written before the drop.
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
  bool isDragging() const { return drag_ != nullptr; }

  // Ammunition: the loaded rounds go back as stacks into the weapon's own panel (the backpack when
  // it lies in an equipment slot), then the backpack, then the safe; what finds no room stays
  // loaded. False when nothing could be unloaded.
  bool UnloadAmmo();
  // Rounds of the weapon's accepted kinds (by their bullet data's name) in the backpack, or in the
  // container panel for a weapon lying there.
  int GetReserveAmmo() const;
  // "loaded/reserve" for a weapon; empty otherwise.
  std::string CartridgeText() const;
  // The wear of a helmet or body armour: (max - value) / max, 0..1.
  float ArmorFill() const;
  // Puts a dragged item back where the drag started (first fit or the overflow list when that
  // cell was taken meanwhile).
  void CancelDragAndRestore();

  // The record's (width, height), swapped while rotated; (1, 1) without a record.
  engine::Vector2Int GetSize() const;

  // A view destroyed while it lies in a panel gives its cells back.
  void OnDestroy() override;

 private:
  friend class GridInventoryBase;
  struct Drag;
  void EndDrag();
  // A weapon view under the pointer that these rounds would load.
  GridItemUI* AmmoTarget(engine::Vector2 screen) const;
  bool CanReload(const GridItemUI& weapon) const;
  void ReloadWeapon(GridItemUI& weapon);
  uint64_t scanMark_ = 0;  // de-duplicates cells of one item during a scan
  std::optional<double> lastClickTime_;  // none: no tap yet
  std::shared_ptr<Drag> drag_;
};

struct GridItemUIUtility {
  // A new item view under `parent`, owning `record`; none without a parent.
  static GridItemUI* CreateItemUI(engine::Transform* parent, std::unique_ptr<GridItemData> record, bool rotated);
};

}  // namespace game
