#include "world/chunk_nav_source.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "world/simple_voxel_chunk.h"
#include "world/simple_voxel_system.h"

engine::Vector3Int ChunkNavSource::cellCount() const {
  return engine::Vector3Int(chunk ? chunk->chunkSize() : 0);
}

// Each column's solid cells as a bit row (bit y), cut into runs with bit scans.
void ChunkNavSource::AppendSolidRuns(std::vector<engine::NavMeshVoxelRun>& runs) const {
  if (!chunk || chunk->voxelCount() == 0) return;
  const SimpleVoxelSystem* world = chunk->systemInstance;
  const VoxelMaterialLibrary* library = world ? world->materialLibrary.get() : nullptr;
  if (!library) return;
  const auto known = static_cast<uint32_t>(library->size());
  const int cs = chunk->chunkSize();
  const int32_t* cells = chunk->cells().data();
  if (cs > 64) {  // wider than a bit row: cell by cell
    for (int x = 0; x < cs; ++x)
      for (int z = 0; z < cs; ++z)
        for (int y = 0, start = -1; y <= cs; ++y) {
          const bool solid = y < cs && static_cast<uint32_t>(cells[(x * cs + y) * cs + z]) < known;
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
      const int32_t* row = cells + (x * cs + y) * cs;
      for (int z = 0; z < cs; ++z)  // an unsigned compare puts empty (-1) cells above every index
        column[z] |= static_cast<uint64_t>(static_cast<uint32_t>(row[z]) < known) << y;
    }
    for (int z = 0; z < cs; ++z)
      for (uint64_t bits = column[z]; bits;) {
        const int y0 = std::countr_zero(bits);
        const int len = std::countr_one(bits >> y0);
        runs.push_back({x, z, y0, y0 + len});
        bits = len + y0 >= 64 ? 0 : bits & ~((uint64_t{1} << (y0 + len)) - 1);
      }
  }
}
