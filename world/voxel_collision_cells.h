// The voxel world's cells as its chunks' voxel colliders read them: a cell is solid when it holds
// a material of the library (glass, road points and customPrefab cells included); indices the
// library lacks are kept in the world but neither drawn nor solid. Reads the chunks' own cell
// arrays, so an edit is seen by rays and contacts at once.
#pragma once

#include "engine/physics/voxel_collider.h"

class SimpleVoxelSystem;

class VoxelCollisionCells final : public engine::VoxelCellSource {
 public:
  explicit VoxelCollisionCells(const SimpleVoxelSystem& world) : world_(world) {}
  int chunkSize() const override;
  engine::VoxelChunkCells ChunkCells(const engine::Vector3Int& chunkCoord) const override;

 private:
  const SimpleVoxelSystem& world_;
};
