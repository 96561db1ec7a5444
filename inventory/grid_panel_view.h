// The seam between the grid model and its presentation: a panel calls these at the moments the
// view must follow (layout, decorations, count text, sounds). Every call is optional; a panel
// without a view runs the same model headless.
#pragma once

#include <optional>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace game {

class GridInventoryBase;
class GridItemUI;

// Where a dragged item would land: shown over `cell` with `size`, green when valid.
struct GridPreviewState {
  bool shown = false;
  bool valid = false;
  engine::Vector2Int cell{-1, -1};
  engine::Vector2Int size{0, 0};
};

class GridPanelView : public engine::Component {
 public:
  // After a placement: rect layout, item style, level background, selection frame, bring to front.
  virtual void LayoutItem(GridInventoryBase&, GridItemUI&) {}
  // After a removal or a lift: level background and selection frame go, the info box hides.
  virtual void ClearItemDecorations(GridInventoryBase&, GridItemUI&) {}
  // After a stack's count or record changed in place: count text, armour display.
  virtual void RefreshItem(GridInventoryBase&, GridItemUI&) {}
  virtual void UnselectItem(GridInventoryBase&, GridItemUI&) {}
  // Selection frame shown (front, frame, select sound) or removed.
  virtual void ShowSelection(GridInventoryBase&, GridItemUI&, bool /*selected*/) {}
  virtual void ShowPreview(GridInventoryBase&, const GridPreviewState&) {}
  virtual void RefreshCapacityText(GridInventoryBase&) {}
  // Capacity change or arrange end: cell layout, grid lines, capacity text.
  virtual void RecalculateLayout(GridInventoryBase&) {}
  virtual void PlayDropSound(GridInventoryBase&) {}
  virtual void PlaySortedOutSound(GridInventoryBase&) {}
  // Screen point to the grid's own space: origin at its top-left corner, y growing downward.
  // None when the point cannot be converted. Without a view the screen point is taken as is.
  virtual std::optional<engine::Vector2> ScreenToGridSpace(GridInventoryBase&, engine::Vector2 screen) {
    return screen;
  }
};

}  // namespace game
