// The cells of one chunk: a dense array of material indices (-1 empty, index (x * size + y) *
// size + z) kept together with its occupancy as bit rows along each axis and a count of cells per
// material. Every write goes through Set, so the rows and counts are never stale; the mesher reads
// faces, AO and sight lines from the rows and picks its path from the counts.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace voxel {

class ChunkCells {
 public:
  // Bit rows are kept up to this size (a row plus one cell on each side fits in 64 bits).
  static constexpr int kMaxRowSize = 62;
  // Materials counted one by one; higher indices share one count.
  static constexpr int kCountedMaterials = 256;

  void Reset(int size);  // all empty
  int size() const { return size_; }
  bool hasRows() const { return size_ <= kMaxRowSize; }
  const int32_t* data() const { return cells_.data(); }
  int Index(int x, int y, int z) const { return (x * size_ + y) * size_ + z; }
  int32_t Get(int x, int y, int z) const { return cells_[Index(x, y, z)]; }
  // Negative materials empty the cell. Coordinates must be inside the chunk.
  void Set(int x, int y, int z, int32_t material);

  int voxelCount() const { return voxelCount_; }
  // Cells holding `material` (counted materials only).
  int CountOf(int material) const { return material >= 0 && material < kCountedMaterials ? counts_[material] : 0; }
  // Cells with an index of kCountedMaterials or more.
  int uncountedCells() const { return uncounted_; }
  // One past the highest counted material any cell has held (counts below it may be 0).
  int materialsSeen() const { return materialsSeen_; }

  // Occupancy bit rows (with rows only): bit x of RowX(y, z), bit y of RowY(x, z), bit z of RowZ(x, y).
  uint64_t RowX(int y, int z) const { return rows_[(0 * size_ + y) * size_ + z]; }
  uint64_t RowY(int x, int z) const { return rows_[(1 * size_ + x) * size_ + z]; }
  uint64_t RowZ(int x, int y) const { return rows_[(2 * size_ + x) * size_ + y]; }
  bool Occupied(int x, int y, int z) const { return cells_[Index(x, y, z)] >= 0; }

 private:
  void Count(int32_t material, int delta);

  std::vector<int32_t> cells_;
  std::vector<uint64_t> rows_;  // along x, then along y, then along z
  std::array<int32_t, kCountedMaterials> counts_{};
  int size_ = 0;
  int voxelCount_ = 0;
  int uncounted_ = 0;
  int materialsSeen_ = 0;
};

}  // namespace voxel
