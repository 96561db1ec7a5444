/*
 * Draws an inventory panel with UI rectangles: it sizes the grid, places item views and the
 * placement preview, and turns screen points into grid coordinates. Attach links the view to a
 * panel and runs the first layout, which writes the computed cell size back into the panel. The
 * footprint helpers read that size, so items and preview follow the latest layout. Grid
 * coordinates start at the top-left corner with y going down.
 */
#include "inventory/grid_panel_ui_view.h"

#include "engine/ui/graphic.h"
#include "engine/ui/ui_factory.h"
#include "inventory/grid_inventory_base.h"

namespace game {
namespace {

engine::RectTransform* RectOf(engine::Component& c) { return c.gameObject().GetComponent<engine::RectTransform>(); }

// Grid space grows downward and the UI upward, hence the negated y.
void PlaceTopLeft(engine::RectTransform& rt, engine::Vector2 position, engine::Vector2 size) {
  rt.SetAnchors({0, 1}, {0, 1});
  rt.SetPivot({0, 1});
  rt.SetAnchoredPosition({position.x, -position.y});
  rt.SetSizeDelta(size);
}

}  // namespace

// With 64-unit cells and gaps of 4, cell (2, 1) starts at (136, 68).
engine::Vector2 GridPanelUiView::FootprintPosition(const GridInventoryBase& p, engine::Vector2Int cell) {
  return {(p.cellSize.x + p.spacing.x) * cell.x, (p.cellSize.y + p.spacing.y) * cell.y};
}

// Inner gaps belong to the footprint: two cells across are 2 * 64 + 4 = 132 wide.
engine::Vector2 GridPanelUiView::FootprintSize(const GridInventoryBase& p, engine::Vector2Int size) {
  return {p.cellSize.x * size.x + p.spacing.x * (size.x - 1), p.cellSize.y * size.y + p.spacing.y * (size.y - 1)};
}

void GridPanelUiView::Attach(GridInventoryBase& panel) {
  panel.view = *this;
  // Kept before the layout overwrites panel.cellSize, so that later layouts start from the
  // authored size and not from an already scaled one.
  originalCellSize = panel.cellSize;
  cellAspect = panel.cellSize.x > 0 ? panel.cellSize.y / panel.cellSize.x : 1;
  engine::RectTransform* grid = RectOf(panel);
  if (!grid) return;
  engine::Image& hit = engine::UiFactory::CreateImage(grid->transform(), "HitArea", engine::Color::clear());
  // First among the siblings, so it lies behind the items: they get the pointer first and the
  // empty cells still answer.
  hit.transform().SetSiblingIndex(0);
  engine::Image& preview = engine::UiFactory::CreateImage(grid->transform(), "PlacementPreview");
  preview.raycastTarget = false;
  preview.gameObject().SetActive(false);
  previewImage = preview;
  RecalculateLayout(panel);
}

void GridPanelUiView::RecalculateLayout(GridInventoryBase& panel) {
  engine::RectTransform* grid = RectOf(panel);
  if (!grid) return;
  GridLayoutInput in;
  in.columns = panel.columns();
  in.rows = panel.rows();
  // The rectangle this layout sized itself is not the room it was given: reading it back would
  // grow shrunken cells a little on every layout (the gaps do not shrink).
  if (!laidOut_ || grid->size() != written_) available_ = grid->size();
  in.rect = available_;
  in.originalCellSize = originalCellSize;
  in.spacing = panel.spacing;
  in.cellAspect = cellAspect;
  in.autoCellSizeFromWidth = panel.autoCellSizeFromWidth;
  in.scaleToFitParent = panel.scaleToFitParent;
  in.limitMaxCellWidth = panel.limitMaxCellWidth;
  in.maxCellWidth = panel.maxCellWidth;
  in.authoredLineThickness = panel.style ? panel.style->gridLineThickness : 2;
  const GridLayout out = ComputeGridLayout(in);
  panel.cellSize = out.cellSize;
  lineThickness = out.lineThickness;
  widthCapped = out.widthCapped;
  grid->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, out.gridSize.y);
  // When the cells are fitted to the width, the width is given and stays untouched, unless the cap
  // made the grid narrower than its room.
  if (!panel.autoCellSizeFromWidth || out.widthCapped)
    grid->SetSizeWithCurrentAnchors(engine::RectAxis::Horizontal, out.gridSize.x);
  if (engine::Transform* hit = grid->transform().Find("HitArea"))
    if (auto* rt = hit->gameObject().GetComponent<engine::RectTransform>()) PlaceTopLeft(*rt, {0, 0}, out.gridSize);
  laidOut_ = true;
  // Read back after both size changes; the next layout compares against it to tell its own result
  // from a size set elsewhere.
  written_ = grid->size();
  for (GridItemUI* item : panel.Items()) LayoutItem(panel, *item);
}

void GridPanelUiView::LayoutItem(GridInventoryBase& panel, GridItemUI& item) {
  engine::RectTransform* rt = RectOf(item);
  // An item being dragged or waiting in overflow has no cell, so its rectangle is left alone.
  if (!rt || item.gridPosition.x < 0) return;
  PlaceTopLeft(*rt, FootprintPosition(panel, item.gridPosition), FootprintSize(panel, panel.FootprintOf(item)));
}

void GridPanelUiView::ShowPreview(GridInventoryBase& panel, const GridPreviewState& state) {
  engine::Image* image = previewImage.get();
  if (!image) return;
  image->gameObject().SetActive(state.shown);
  if (!state.shown) return;
  const GridInventoryStyle* style = panel.style.get();
  image->color = state.valid ? (style ? style->previewValidColor : engine::Color{0, 1, 0, 0.25f})
                             : (style ? style->previewInvalidColor : engine::Color{1, 0, 0, 0.25f});
  if (auto* rt = image->gameObject().GetComponent<engine::RectTransform>())
    PlaceTopLeft(*rt, FootprintPosition(panel, state.cell), FootprintSize(panel, state.size));
  // Last among the siblings, so the preview is drawn over the items.
  image->transform().SetAsLastSibling();
}

std::optional<engine::Vector2> GridPanelUiView::ScreenToGridSpace(GridInventoryBase& panel, engine::Vector2 screen) {
  engine::RectTransform* grid = RectOf(panel);
  if (!grid) return std::nullopt;
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*grid, screen, nullptr, local))
    return std::nullopt;
  const engine::Rect r = grid->rect();
  // Measured from the rectangle's own edges, so the pivot does not matter. In a grid 200 high with
  // a top-left pivot, r.y is -200 and a local point (32, -32) becomes (32, 32).
  return engine::Vector2{local.x - r.x, r.y + r.height - local.y};
}

}  // namespace game
