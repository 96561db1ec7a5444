// Cell and chunk coordinate maths of the voxel world, and a hash for integer cells.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/format.h"
#include "engine/core/math.h"

namespace voxel {

using engine::Vector3Int;

// "(x, y, z)", as the world's logs write a cell.
inline std::string CellText(const Vector3Int& p) { return engine::Format("({0}, {1}, {2})", p.x, p.y, p.z); }

inline constexpr int kDefaultChunkSize = 16;
// Beyond this distance from the origin a float no longer holds every integer, and the chunk rule
// (a float division) would put cells into the wrong chunk; map files with such cells are refused.
inline constexpr int kMaxCellCoordinate = 1 << 24;

// floor(x / chunkSize) per axis, computed as a single-precision division as the map format's
// writers did, so every build buckets cells identically.
inline int ChunkAxis(int x, int chunkSize) {
  return static_cast<int>(std::floor(static_cast<float>(x) / static_cast<float>(chunkSize)));
}
inline Vector3Int GetChunkCoord(const Vector3Int& pos, int chunkSize = kDefaultChunkSize) {
  return {ChunkAxis(pos.x, chunkSize), ChunkAxis(pos.y, chunkSize), ChunkAxis(pos.z, chunkSize)};
}

// ((x mod chunkSize) + chunkSize) mod chunkSize per axis: always 0 .. chunkSize-1.
inline int LocalAxis(int x, int chunkSize) { return ((x % chunkSize) + chunkSize) % chunkSize; }
inline Vector3Int GetLocalPos(const Vector3Int& pos, int chunkSize = kDefaultChunkSize) {
  return {LocalAxis(pos.x, chunkSize), LocalAxis(pos.y, chunkSize), LocalAxis(pos.z, chunkSize)};
}

inline bool InCellRange(int64_t v) { return v >= -kMaxCellCoordinate && v <= kMaxCellCoordinate; }

struct CellHash {
  size_t operator()(const Vector3Int& p) const noexcept {
    uint64_t h = static_cast<uint32_t>(p.x) * 0x9E3779B185EBCA87ull;
    h ^= static_cast<uint32_t>(p.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint32_t>(p.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// Ascending by x, then y, then z: the map file's record order.
inline bool CellLess(const Vector3Int& a, const Vector3Int& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

}  // namespace voxel
