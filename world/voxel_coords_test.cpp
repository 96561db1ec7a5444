/*
 * Checks the chunk and local maths against cells worked out by hand, then the record order.
 * Negative coordinates matter here, because integer division and % in C++ round toward zero while
 * the grid needs floor and a remainder that is never negative.
 */
#include "world/voxel_coords.h"

#include <gtest/gtest.h>

namespace voxel {
namespace {

TEST(VoxelCoords, ChunkAndLocalPositionsFollowFloorAndPositiveModulo) {
  struct Case {
    Vector3Int cell, chunk, local;
  };
  // Cell -17 shows both rules: floor(-17 / 16) = -2, and the local position is 15, because -2 * 16
  // + 15 = -17.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{15, 15, 15}, {0, 0, 0}, {15, 15, 15}},
      {{16, 0, 0}, {1, 0, 0}, {0, 0, 0}},
      {{-1, -1, -1}, {-1, -1, -1}, {15, 15, 15}},
      {{-1, 0, 0}, {-1, 0, 0}, {15, 0, 0}},
      {{-16, -17, 31}, {-1, -2, 1}, {0, 15, 15}},
      {{-25, 0, 24}, {-2, 0, 1}, {7, 0, 8}},
      {{kMaxCellCoordinate, -kMaxCellCoordinate, 0}, {1 << 20, -(1 << 20), 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cell.x << "," << c.cell.y << "," << c.cell.z);
    EXPECT_EQ(GetChunkCoord(c.cell), c.chunk);
    EXPECT_EQ(GetLocalPos(c.cell), c.local);
    // Chunk and local position give the cell back.
    EXPECT_EQ(GetChunkCoord(c.cell) * kDefaultChunkSize + GetLocalPos(c.cell), c.cell);
  }
}

TEST(VoxelCoords, OtherChunkSizesUseTheSameRule) {
  EXPECT_EQ(GetChunkCoord({-1, 7, 8}, 8), Vector3Int(-1, 0, 1));
  EXPECT_EQ(GetLocalPos({-1, 7, 8}, 8), Vector3Int(7, 7, 0));
}

TEST(VoxelCoords, RecordOrderIsXThenYThenZ) {
  EXPECT_TRUE(CellLess({0, 9, 9}, {1, 0, 0}));
  EXPECT_TRUE(CellLess({1, 0, 9}, {1, 1, 0}));
  EXPECT_TRUE(CellLess({1, 1, -1}, {1, 1, 0}));
  // A cell is not less than itself, which std::sort requires of its comparison.
  EXPECT_FALSE(CellLess({1, 1, 0}, {1, 1, 0}));
}

}  // namespace
}  // namespace voxel
