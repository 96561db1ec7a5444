// The chunk's solid cells for the navigation bake, one run per vertical stretch of solid cells in
// a column. Solid is what the chunk's collider stands on: any index the material library knows
// (glass and road points included); unknown indices are neither drawn nor solid.
#pragma once

#include <vector>

#include "engine/nav/nav.h"

class SimpleVoxelChunk;

class ChunkNavSource : public engine::NavMeshVoxelSource {
 public:
  const SimpleVoxelChunk* chunk = nullptr;

  engine::Vector3Int cellCount() const override;
  void AppendSolidRuns(std::vector<engine::NavMeshVoxelRun>& runs) const override;
};
