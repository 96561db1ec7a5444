/*
 * Packs rectangles into an occupancy grid by greedy first fit, with no backtracking.
 * RunArrangeSimulation builds its own flat grid, marks the locked rectangles in it, then finds a
 * spot for each size and marks that spot before the next search, so earlier items decide what
 * later ones can get. ArrangeOrder is a separate step that yields indices into its keys, from
 * which a caller can list the sizes. No state outlives a call.
 */
#include "inventory/grid_arrange.h"

#include <algorithm>
#include <numeric>

namespace game {

bool TryFindSpotFlat(const std::vector<int32_t>& grid, int cols, int rows, int& x, int& y, int w, int h) {
  // With h above rows the bound is negative and the loop never runs, so an oversized footprint
  // just finds no spot; x and y are written only on success.
  for (int top = 0; top <= rows - h; ++top) {
    for (int left = 0; left <= cols - w; ++left) {
      bool free = true;
      for (int dy = 0; dy < h && free; ++dy) {
        const int32_t* row = grid.data() + static_cast<size_t>(left) + static_cast<size_t>(cols) * (top + dy);
        for (int dx = 0; dx < w; ++dx)
          if (row[dx] != 0) {
            free = false;
            break;
          }
      }
      if (free) {
        x = left;
        y = top;
        return true;
      }
    }
  }
  return false;
}

void MarkFlat(std::vector<int32_t>& grid, int cols, int rows, int x, int y, int w, int h) {
  // In 3 columns, x = 2 with w = 5 gives the range 2 to 3, and x = -1 with w = 2 gives 0 to 1.
  const int x0 = std::max(x, 0), x1 = std::min(x + w, cols);
  const int y0 = std::max(y, 0), y1 = std::min(y + h, rows);
  for (int cy = y0; cy < y1; ++cy)
    for (int cx = x0; cx < x1; ++cx) grid[static_cast<size_t>(cx) + static_cast<size_t>(cols) * cy] = 1;
}

std::optional<std::vector<ArrangePlacement>> RunArrangeSimulation(const ArrangeSimInput& input) {
  const int cols = std::max(input.columns, 0);
  const int rows = std::max(input.rows, 0);
  // The product is widened first: 65536 x 65536 would overflow 32 bits and could slip under the
  // limit.
  if (static_cast<int64_t>(cols) * rows > kMaxArrangeCells) return std::nullopt;
  std::vector<int32_t> grid(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
  if (input.lockedRects) {
    const auto& r = *input.lockedRects;
    for (size_t i = 0; i + 3 < r.size(); i += 4)
      if (r[i + 3] > 0) MarkFlat(grid, cols, rows, r[i], r[i + 1], r[i + 2], r[i + 3]);
  }
  std::vector<ArrangePlacement> placements;
  const auto& sizes = input.itemSizes;
  placements.reserve(sizes.size() / 3);
  for (size_t i = 0; i + 2 < sizes.size(); i += 3) {
    // A size of 0 or less has an empty footprint: it fits at the first cell the scan reaches.
    const int w = std::max(sizes[i], 0), h = std::max(sizes[i + 1], 0);
    const bool rotatable = sizes[i + 2] != 0;
    int x = 0, y = 0;
    bool turned = false;
    if (!TryFindSpotFlat(grid, cols, rows, x, y, w, h)) {
      // The second search swaps the sides; if it fails too, the placements collected so far are
      // dropped.
      if (!rotatable || !TryFindSpotFlat(grid, cols, rows, x, y, h, w)) return std::nullopt;
      turned = true;
    }
    MarkFlat(grid, cols, rows, x, y, turned ? h : w, turned ? w : h);
    placements.push_back({static_cast<int32_t>(i / 3), x, y, turned});
  }
  return placements;
}

std::vector<size_t> ArrangeOrder(const std::vector<ArrangeSortKey>& keys) {
  std::vector<size_t> order(keys.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) {
    const ArrangeSortKey& ka = keys[a];
    const ArrangeSortKey& kb = keys[b];
    if (ka.area != kb.area) return ka.area > kb.area;
    if (ka.longestSide != kb.longestSide) return ka.longestSide > kb.longestSide;
    if (ka.databaseIndex != kb.databaseIndex) return ka.databaseIndex < kb.databaseIndex;
    return ka.count > kb.count;
  });
  return order;
}

}  // namespace game
