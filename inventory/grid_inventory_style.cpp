/*
 * Turns item values into levels and colours, and a panel's rectangle into cell sizes and line
 * positions. An item's level comes from its record or from the value thresholds, and then serves
 * as an index into a colour list. The layout functions keep no state: one sizes the cells, and the
 * other derives line quads from a cell size and spacing.
 */
#include "inventory/grid_inventory_style.h"

#include <algorithm>
#include <array>

namespace game {

int32_t GridInventoryStyle::GetItemLevel(const GridItemData* record) const {
  if (!record) return 0;
  if (record->isCustomLevel) return record->customLevel;
  return GetLevelByValue(record->value);
}

int32_t GridInventoryStyle::GetLevelByValue(int64_t value) const {
  if (!valueIntervals) return 0;
  // Scanning from the top makes the first hit the highest threshold reached, which relies on
  // ascending intervals. With the defaults, 700 passes 5000 and 1000, stops at 500 and gives level
  // 2.
  for (size_t i = valueIntervals->size(); i-- > 0;)
    if ((*valueIntervals)[i] <= value) return static_cast<int32_t>(i);
  return 0;
}

engine::Color GridInventoryStyle::LevelColor(int32_t level) const {
  if (level < 0 || static_cast<size_t>(level) >= levelColors.size()) return engine::Color::clear();
  return levelColors[static_cast<size_t>(level)];
}

engine::Color LevelColors::GetColorByLevel(int level, float alpha) {
  static constexpr std::array<engine::Color, 5> kTable{{{1, 1, 1, 1},
                                                        {0, 0.5647059f, 1, 1},
                                                        {0.7294118f, 0.39607844f, 1, 1},
                                                        {1, 0.5372549f, 0, 1},
                                                        {1, 0.05490196f, 0, 1}}};
  if (level < 0 || level >= static_cast<int>(kTable.size())) return kTable.back();
  engine::Color c = kTable[static_cast<size_t>(level)];
  if (alpha != 1) c.a = alpha;
  return c;
}

GridLayout ComputeGridLayout(const GridLayoutInput& in) {
  GridLayout out;
  out.lineThickness = in.authoredLineThickness;
  // Counts below one are treated as one, so the gap count is never negative.
  const int columns = std::max(1, in.columns), rows = std::max(1, in.rows);
  const bool cap = in.limitMaxCellWidth && in.maxCellWidth > 0;
  if (in.autoCellSizeFromWidth) {
    // Gaps come off the width before it is shared out: 10 columns in 660 with gaps of 4 give (660
    // - 36) / 10 = 62.4. The rectangle's height plays no part in this mode.
    float c = std::max(1.0f, (in.rect.x - in.spacing.x * (columns - 1)) / (columns < 2 ? 1 : columns));
    if (cap && c > in.maxCellWidth) {
      c = in.maxCellWidth;
      out.widthCapped = true;
    }
    out.cellSize = {c, std::max(1.0f, c * in.cellAspect)};
  } else {
    out.cellSize = in.originalCellSize;
    const float needW = in.originalCellSize.x * columns + in.spacing.x * (columns - 1);
    const float needH = in.originalCellSize.y * rows + in.spacing.y * (rows - 1);
    if (in.scaleToFitParent && needW > 0 && needH > 0 && (needW > in.rect.x || needH > in.rect.y)) {
      // The 1.0 bound means this step can shrink cells but not enlarge them.
      const float s = std::min({in.rect.x / needW, in.rect.y / needH, 1.0f});
      out.cellSize = in.originalCellSize * s;
      out.lineThickness = std::max(1.0f, s * in.authoredLineThickness);
    }
    if (cap && out.cellSize.x > in.maxCellWidth) {
      // Both values are computed before the assignment, so the height scales by the old width: 128
      // by 64 capped at 100 becomes 100 by 50.
      out.cellSize = {in.maxCellWidth, in.maxCellWidth / out.cellSize.x * out.cellSize.y};
      out.widthCapped = true;
    }
  }
  out.gridSize = {out.cellSize.x * columns + in.spacing.x * (columns - 1),
                  out.cellSize.y * rows + in.spacing.y * (rows - 1)};
  return out;
}

std::vector<GridLineQuad> GridLineQuads(int columns, int rows, engine::Vector2 cell, engine::Vector2 spacing,
                                        float t) {
  std::vector<GridLineQuad> quads;
  if (columns < 1 || rows < 1) return quads;
  const float w = cell.x * columns + spacing.x * (columns - 1);
  const float h = cell.y * rows + spacing.y * (rows - 1);
  // Line k sits on the right edge of cell k, before the gap. Three columns of 60 with gaps of 4
  // give x = 0, 60, 124 and 188. Zero is a special case because the formula would give -4.
  for (int k = 0; k <= columns; ++k) quads.push_back({{k == 0 ? 0 : k * cell.x + (k - 1) * spacing.x, 0}, {t, h}});
  for (int k = 0; k <= rows; ++k) quads.push_back({{0, k == 0 ? 0 : k * cell.y + (k - 1) * spacing.y}, {w, t}});
  return quads;
}

}  // namespace game
