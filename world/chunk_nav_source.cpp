#include "world/chunk_nav_source.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "world/simple_voxel_chunk.h"
#include "world/simple_voxel_system.h"

engine::Vector3Int ChunkNavSource::cellCount() const {
  return engine::Vector3Int(chunk ? chunk->chunkSize() : 0);
}

namespace {

// A column's solid cells (bit y) as runs, cut with bit scans.
void AppendColumnRuns(int x, int z, uint64_t bits, std::vector<engine::NavMeshVoxelRun>& runs) {
  while (bits) {
    const int y0 = std::countr_zero(bits);
    const int len = std::countr_one(bits >> y0);
    runs.push_back({x, z, y0, y0 + len});
    bits = len + y0 >= 64 ? 0 : bits & ~((uint64_t{1} << (y0 + len)) - 1);
  }
}

}  // namespace

// Each column's solid cells as a bit row (bit y). When the library knows every material the chunk
// holds, solid is occupied and the chunk's own rows along y serve as they are.
void ChunkNavSource::AppendSolidRuns(std::vector<engine::NavMeshVoxelRun>& runs) const {
  if (!chunk || chunk->voxelCount() == 0) return;
  const SimpleVoxelSystem* world = chunk->systemInstance;
  const VoxelMaterialLibrary* library = world ? world->materialLibrary.get() : nullptr;
  if (!library) return;
  const auto known = static_cast<uint32_t>(library->size());
  const voxel::ChunkCells& cells = chunk->cells();
  const int cs = cells.size();
  if (cells.hasRows() && cells.uncountedCells() == 0 && static_cast<uint32_t>(cells.materialsSeen()) <= known) {
    for (int x = 0; x < cs; ++x)
      for (int z = 0; z < cs; ++z) AppendColumnRuns(x, z, cells.RowY(x, z), runs);
    return;
  }
  if (cs > 64) {  // wider than a bit row: cell by cell
    for (int x = 0; x < cs; ++x)
      for (int z = 0; z < cs; ++z)
        for (int y = 0, start = -1; y <= cs; ++y) {
          const bool solid = y < cs && static_cast<uint32_t>(cells.Get(x, y, z)) < known;
          if (solid && start < 0) start = y;
          if (!solid && start >= 0) {
            runs.push_back({x, z, start, y});
            start = -1;
          }
        }
    return;
  }
  std::vector<uint64_t> column(static_cast<size_t>(cs));
  for (int x = 0; x < cs; ++x) {
    std::fill(column.begin(), column.end(), 0);
    for (int y = 0; y < cs; ++y) {
      const int32_t* row = cells.data() + cells.Index(x, y, 0);
      for (int z = 0; z < cs; ++z)  // an unsigned compare puts empty (-1) cells above every index
        column[z] |= static_cast<uint64_t>(static_cast<uint32_t>(row[z]) < known) << y;
    }
    for (int z = 0; z < cs; ++z) AppendColumnRuns(x, z, column[z], runs);
  }
}
