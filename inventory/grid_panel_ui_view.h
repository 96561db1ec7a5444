// The panel view on a UI rectangle: the panel's object holds the grid's rectangle (top-left
// pivot); a transparent "HitArea" child takes taps on empty cells; item views take their
// footprints; the cells follow the rectangle's size (ComputeGridLayout).
#pragma once

#include "engine/ui/rect_transform.h"
#include "inventory/grid_inventory_style.h"
#include "inventory/grid_panel_view.h"

namespace engine {
class Image;
}

namespace game {

class GridPanelUiView : public GridPanelView {
 public:
  engine::Ref<engine::Image> previewImage;
  engine::Vector2 originalCellSize{64, 64};
  float cellAspect = 1;
  float lineThickness = 2;  // this panel's own, after a shrink
  bool widthCapped = false;

  // Creates the hit area and the preview under the panel's rectangle and takes the authored size.
  void Attach(GridInventoryBase& panel);

  void LayoutItem(GridInventoryBase& panel, GridItemUI& item) override;
  void RecalculateLayout(GridInventoryBase& panel) override;
  void ShowPreview(GridInventoryBase& panel, const GridPreviewState& state) override;
  std::optional<engine::Vector2> ScreenToGridSpace(GridInventoryBase& panel, engine::Vector2 screen) override;

  // The rectangle of w x h cells at (x, y), in the grid's space (y downward from its top-left).
  static engine::Vector2 FootprintPosition(const GridInventoryBase& panel, engine::Vector2Int cell);
  static engine::Vector2 FootprintSize(const GridInventoryBase& panel, engine::Vector2Int size);

 private:
  bool laidOut_ = false;
  engine::Vector2 available_{0, 0}, written_{0, 0};
};

}  // namespace game
