/*
 * Keeps the counts and bit rows in step with the cells by applying just the difference each write
 * makes, which relies on Reset having sized and emptied them together first.
 */
#include "world/chunk_cells.h"

#include <algorithm>

namespace voxel {

void ChunkCells::Reset(int size) {
  size_ = std::max(0, size);
  cells_.assign(static_cast<size_t>(size_) * size_ * size_, -1);
  rows_.assign(hasRows() ? static_cast<size_t>(3) * size_ * size_ : 0, 0);
  counts_.fill(0);
  voxelCount_ = uncounted_ = materialsSeen_ = 0;
}

void ChunkCells::Count(int32_t material, int delta) {
  if (material < 0) return;
  voxelCount_ += delta;
  if (material >= kCountedMaterials) {
    uncounted_ += delta;
    return;
  }
  counts_[material] += delta;
  materialsSeen_ = std::max(materialsSeen_, material + 1);
}

void ChunkCells::Set(int x, int y, int z, int32_t material) {
  if (material < 0) material = -1;
  int32_t& cell = cells_[Index(x, y, z)];
  if (cell == material) return;
  const bool was = cell >= 0, is = material >= 0;
  Count(cell, -1);
  Count(material, +1);
  cell = material;
  // Rows record only full or empty, so swapping one material for another leaves them alone.
  if (was == is || !hasRows()) return;
  const int s = size_;
  // With size 16, cell (1, 2, 3) is bit 1 of word 35, bit 2 of word 275 and bit 3 of word 530.
  uint64_t* along[3] = {&rows_[(0 * s + y) * s + z], &rows_[(1 * s + x) * s + z], &rows_[(2 * s + x) * s + y]};
  const int bit[3] = {x, y, z};
  for (int a = 0; a < 3; ++a) {
    if (is) *along[a] |= uint64_t{1} << bit[a];
    else *along[a] &= ~(uint64_t{1} << bit[a]);
  }
}

}  // namespace voxel
