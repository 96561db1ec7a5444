// The item view as the grid model needs it: the record it owns, where it lies, its rotation and
// lock. Drag and drop, icons and texts attach here with the item view itself.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/object.h"
#include "inventory/grid_item_data.h"

namespace game {

class GridInventoryBase;

class GridItemUI : public engine::Component {
 public:
  std::unique_ptr<GridItemData> itemData;  // owned by the view
  bool rotated = false;                    // turned a quarter: width and height swap
  engine::Ref<GridInventoryBase> currentPanel;
  engine::Vector2Int gridPosition{-1, -1};  // top-left cell; (-1, -1) while in no grid
  engine::Ref<GridItemUI> splitFrom;        // pending split: the source stack and the amount
  int32_t splitTake = 0;
  bool isLocked = false;  // a locked item is not moved by arrange nor dropped by pointer

  // The record's (width, height), swapped while rotated; (1, 1) without a record.
  engine::Vector2Int GetSize() const;

  // A view destroyed while it lies in a panel gives its cells back.
  void OnDestroy() override;

 private:
  friend class GridInventoryBase;
  uint64_t scanMark_ = 0;  // de-duplicates cells of one item during a scan
};

struct GridItemUIUtility {
  // A new item view under `parent`, owning `record`; none without a parent.
  static GridItemUI* CreateItemUI(engine::Transform* parent, std::unique_ptr<GridItemData> record, bool rotated);
};

}  // namespace game
