#include "world/chunk_nav_source.h"

#include "world/simple_voxel_chunk.h"
#include "world/simple_voxel_system.h"

engine::Vector3Int ChunkNavSource::cellCount() const {
  return engine::Vector3Int(chunk ? chunk->chunkSize() : 0);
}

void ChunkNavSource::AppendSolidRuns(std::vector<engine::NavMeshVoxelRun>& runs) const {
  if (!chunk || chunk->voxelCount() == 0) return;
  const SimpleVoxelSystem* world = chunk->systemInstance;
  const VoxelMaterialLibrary* library = world ? world->materialLibrary.get() : nullptr;
  if (!library) return;
  const int known = library->size();
  const int cs = chunk->chunkSize();
  const int32_t* cells = chunk->cells();
  for (int x = 0; x < cs; ++x)
    for (int z = 0; z < cs; ++z) {
      int start = -1;
      for (int y = 0; y <= cs; ++y) {
        const int32_t m = y < cs ? cells[(x * cs + y) * cs + z] : -1;
        const bool solid = m >= 0 && m < known;
        if (solid && start < 0) start = y;
        if (!solid && start >= 0) {
          runs.push_back({x, z, start, y});
          start = -1;
        }
      }
    }
}
