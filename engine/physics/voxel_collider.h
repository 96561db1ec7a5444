// Voxel colliders: one chunk of a grid of unit cells that collides straight from the cells the
// game keeps, with no triangle tree to build when they change. Contacts, sweeps and overlaps get
// the faces of the solid cells inside their query box (Bullet sees a concave shape, as for a
// height field); rays walk the grid cell by cell. Backing: voxel_collider.cpp.
//
//   class MyCells : public VoxelCellSource { ... };      // chunkSize(), ChunkCells()
//   auto& chunk = scene.CreateObject("Chunk");
//   chunk.transform().SetPosition(Vector3(coord * size));  // the chunk's first cell
//   chunk.AddComponent<VoxelCollider>().SetCells(&cells, coord);
//   ... cells change ...
//   collider.CellsChanged();                               // wakes what rests on the chunk
//
// Rules worth knowing:
// - A face is the side of a solid cell whose neighbour (in this chunk or the next) is not solid;
//   it belongs to the chunk of its solid cell. Nothing else of the chunk collides.
// - The object stands at the chunk's first cell (chunkCoord * chunkSize), unrotated and unscaled:
//   rays read the grid in world cells.
// - Cells are read when queried, so a change is seen at once; CellsChanged drops the contacts of
//   the chunk so that bodies resting on a removed cell fall.
// - Ray hits on a face report the face's axis against the ray as their normal (what a two-sided
//   triangle reports), and no triangle index.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/physics.h"

namespace engine {

// A chunk's cells for bulk reads: solid exactly where the stored value is in 0 .. solidBelow-1
// (a world's material indices: -1 empty; indices its library lacks are not solid).
struct VoxelChunkCells {
  const int32_t* cells = nullptr;  // size^3 values, index (x * size + y) * size + z; nullptr: all empty
  int32_t solidBelow = 0;
  bool Solid(int index) const {
    return static_cast<uint32_t>(cells[index]) < static_cast<uint32_t>(solidBelow);
  }
};

// Where voxel colliders read their cells: world cells (x, y, z) spanning (x, y, z) to
// (x + 1, y + 1, z + 1), in cubic chunks of chunkSize() cells per side.
class VoxelCellSource {
 public:
  virtual ~VoxelCellSource() = default;
  virtual int chunkSize() const = 0;
  // The chunk's cells; cells == nullptr when the source has no such chunk.
  virtual VoxelChunkCells ChunkCells(const Vector3Int& chunkCoord) const = 0;
  // One world cell; reads ChunkCells unless a source knows a faster way.
  virtual bool IsSolid(const Vector3Int& cell) const;
};

class VoxelCollider : public Collider {
 public:
  // The source must outlive the collider's time in a world (nullptr: no faces).
  void SetCells(const VoxelCellSource* source, const Vector3Int& chunkCoord);
  const VoxelCellSource* source() const { return source_; }
  const Vector3Int& chunkCoord() const { return chunkCoord_; }
  // After cells of the chunk or its neighbours changed.
  void CellsChanged();
  // The faces as triangles in chunk-local coordinates, merged into rectangles per slice and wound
  // as the chunk mesher winds render faces (the navmesh bake reads them). Replaces the contents.
  void CollectSurface(std::vector<Vector3>& positions, std::vector<uint32_t>& indices) const;

 private:
  const VoxelCellSource* source_ = nullptr;
  Vector3Int chunkCoord_{0, 0, 0};
};

}  // namespace engine
