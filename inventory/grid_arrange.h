// The packing search of auto-arrange: a pure function over plain integers, run on a worker thread,
// plus the flat first-fit helpers and the arrange order shared with the panel.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace game {

struct ArrangeSimInput {
  int32_t columns = 0;
  int32_t rows = 0;
  // x, y, width, height per locked item (its current footprint); none without locked items.
  std::optional<std::vector<int32_t>> lockedRects;
  // width, height (unrotated) and rotatable 1/0 per movable item, in arrange order.
  std::vector<int32_t> itemSizes;
};

struct ArrangePlacement {
  int32_t index = 0;  // into the movable items
  int32_t x = 0;
  int32_t y = 0;
  bool rotated = false;
  bool operator==(const ArrangePlacement&) const = default;
};

// Grids larger than this are refused (none), so a bad size cannot allocate without bound.
inline constexpr int64_t kMaxArrangeCells = 1 << 20;

// One placement per movable item in order, or none when some item has no room (never a partial
// result). First fit: rows from the top, columns from the left; turned only when upright fails.
std::optional<std::vector<ArrangePlacement>> RunArrangeSimulation(const ArrangeSimInput& input);

// First free top-left cell for a w x h footprint on a flat grid (index x + cols * y, 0 = free).
bool TryFindSpotFlat(const std::vector<int32_t>& grid, int cols, int rows, int& x, int& y, int w, int h);
// Marks a footprint used, clipped to the grid.
void MarkFlat(std::vector<int32_t>& grid, int cols, int rows, int x, int y, int w, int h);

// The arrange order: larger area first, then longer side, then smaller database index, then larger
// count. Keys are computed once per item; ties keep their input order.
struct ArrangeSortKey {
  int32_t area = 0;
  int32_t longestSide = 0;
  int32_t databaseIndex = 0;
  int32_t count = 0;
};
std::vector<size_t> ArrangeOrder(const std::vector<ArrangeSortKey>& keys);

}  // namespace game
