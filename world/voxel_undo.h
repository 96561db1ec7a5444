// The editor's undo history: one entry per edit, holding each cell's value before and after, so
// Undo can put the cells back. Memory only; an undone edit cannot be redone.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/math.h"
#include "world/voxel_types.h"

enum class UndoOperationType { Place = 0, Destroy = 1, Fill = 2 };

struct UndoOperation {
  UndoOperationType type = UndoOperationType::Place;
  std::vector<engine::Vector3Int> positions;
  std::vector<VoxelData> originalData;
  std::vector<VoxelData> newData;  // destroy entries hold -1 per position
  float timestamp = 0;

  UndoOperation() = default;
  // Copies the lists: callers hand in their reused scratch lists.
  UndoOperation(UndoOperationType t, const std::vector<engine::Vector3Int>& p, const std::vector<VoxelData>& o,
                const std::vector<VoxelData>& n, float time)
      : type(t), positions(p), originalData(o), newData(n), timestamp(time) {}
};

using UndoHistory = std::deque<UndoOperation>;

namespace voxel {

constexpr int64_t kUndoMemoryWarningBytes = 52428800;  // 50 MB
constexpr double kSlowUndoSeconds = 0.016;

// 4 bytes a cell value, 12 a position, 20 an entry.
inline int64_t EstimateUndoMemory(const UndoHistory& history) {
  int64_t bytes = 0;
  for (const UndoOperation& op : history)
    bytes += 4 * static_cast<int64_t>(op.originalData.size() + op.newData.size()) +
             12 * static_cast<int64_t>(op.positions.size()) + 20;
  return bytes;
}

}  // namespace voxel
