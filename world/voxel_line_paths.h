// The line tool's paths between two cells, and the number of cells a path visits, known before
// any cell is enumerated (the tool refuses shapes over its cap without computing them).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "world/voxel_types.h"

namespace voxel {

// Improved: the cells of the straight segment; Manhattan: along x, then y, then z; Plane: the
// face of the box through the start across its two largest extents; Sphere: the ball around the
// start reaching the end.
std::vector<engine::Vector3Int> CalculateLinePath(const engine::Vector3Int& s, const engine::Vector3Int& e,
                                                  LineAlgorithm algorithm);
// The cells the path visits (the Sphere counts its whole bounding box).
int64_t LinePathCellCount(const engine::Vector3Int& s, const engine::Vector3Int& e, LineAlgorithm algorithm);

// The cells the line preview draws: all of a path of up to `limit` cells, else `limit` of them at
// indices floor(count / limit * i).
inline constexpr int kLinePreviewCells = 100;
std::vector<engine::Vector3Int> SampleLinePreview(const std::vector<engine::Vector3Int>& path,
                                                  int limit = kLinePreviewCells);

}  // namespace voxel
