/*
 * Gives the physics engine a direct pointer to a chunk's cell array, together with the number of
 * materials.
 */
#include "world/voxel_collision_cells.h"

#include "world/simple_voxel_system.h"
#include "world/voxel_material_library.h"

int VoxelCollisionCells::chunkSize() const { return world_.chunkSize; }

engine::VoxelChunkCells VoxelCollisionCells::ChunkCells(const engine::Vector3Int& chunkCoord) const {
  const SimpleVoxelChunk* chunk = world_.FindChunk(chunkCoord);
  // With another chunk size the cell indices would not match, so no cells are returned.
  if (!chunk || chunk->chunkSize() != world_.chunkSize) return {};
  return {chunk->cells().data(), world_.materialLibrary ? world_.materialLibrary->size() : 0};
}
