// How grid panels look: the style asset (level colours by item value, borders, lines, preview
// colours), the fixed level colour table shops and the compendium share, the cell layout of a
// panel's rectangle and the quads of its grid lines.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "inventory/grid_item_data.h"

namespace game {

struct GridInventoryStyle {
  std::vector<engine::Color> levelColors{{0.12f, 0.12f, 0.12f, 1}, {0.1f, 0.25f, 0.6f, 1}, {0.15f, 0.5f, 0.2f, 1},
                                         {0.6f, 0.4f, 0.1f, 1},    {0.6f, 0.1f, 0.1f, 1}};
  std::vector<engine::Color> droppedItemlevelColors = levelColors;
  engine::Color borderColor{1, 1, 1, 0.9f};
  float borderThickness = 2;
  engine::Color hoverBorderColor{1, 0.85f, 0, 0.9f};
  float hoverBorderThickness = 2.5f;
  engine::Color selectedBorderColor{0.2f, 0.8f, 1, 0.95f};
  float selectedBorderThickness = 3;
  engine::Color batchSellBorderColor{1, 0.8f, 0, 1};
  float batchSellBorderThickness = 4;
  engine::Color batchSellBackgroundColor{1, 0.8f, 0, 0.3f};
  engine::Color gridLineColor{1, 1, 1, 0.4f};
  float gridLineThickness = 2;
  engine::Color previewValidColor{0, 1, 0, 0.25f};
  engine::Color previewInvalidColor{1, 0, 0, 0.25f};
  std::optional<std::vector<int32_t>> valueIntervals = std::vector<int32_t>{0, 100, 500, 1000, 5000};

  // The authored level when the record has one, else GetLevelByValue; 0 without a record.
  int32_t GetItemLevel(const GridItemData* record) const;
  // The highest index whose interval is at most the value; 0 when none is.
  int32_t GetLevelByValue(int64_t value) const;
  // The entry of levelColors, or transparent for a level it lacks.
  engine::Color LevelColor(int32_t level) const;
};

struct LevelColors {
  // A known level's colour with `alpha` (1 keeps the table's); an unknown level gives the top
  // colour and ignores `alpha`.
  static engine::Color GetColorByLevel(int level, float alpha = 1);
};

// The cell size a panel's rectangle of `rect` gives its grid.
struct GridLayoutInput {
  int columns = 1, rows = 1;
  engine::Vector2 rect{0, 0};
  engine::Vector2 originalCellSize{64, 64};
  engine::Vector2 spacing{4, 4};
  float cellAspect = 1;
  bool autoCellSizeFromWidth = true;
  bool scaleToFitParent = true;
  bool limitMaxCellWidth = false;
  float maxCellWidth = 100;
  float authoredLineThickness = 2;
};
struct GridLayout {
  engine::Vector2 cellSize;
  engine::Vector2 gridSize;  // the grid rectangle: cells and gaps
  bool widthCapped = false;
  float lineThickness = 2;  // shrunken grids thin their lines; the shared style is left as it is
};
GridLayout ComputeGridLayout(const GridLayoutInput& in);

// One quad of the grid lines: the top-left corner in the grid's space (y downward) and its size.
struct GridLineQuad {
  engine::Vector2 position, size;
};
// A line on the left/top edge and one on the far edge of every cell, `thickness` wide.
std::vector<GridLineQuad> GridLineQuads(int columns, int rows, engine::Vector2 cellSize, engine::Vector2 spacing,
                                        float thickness);

}  // namespace game
