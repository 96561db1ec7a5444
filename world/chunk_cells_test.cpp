// A chunk's occupancy rows and material counts against a recount of its cells, through single
// writes and through every road the world writes cells by: edits, ground generation, map loads.
#include "world/chunk_cells.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

#include "world/world_test_support.h"

namespace voxel_test {
namespace {

using voxel::ChunkCells;

// Empty when the rows and counts say what the cells say; otherwise the first difference.
std::string Recount(const ChunkCells& c) {
  const int s = c.size();
  std::map<int, int> counts;
  int voxels = 0, uncounted = 0;
  for (int x = 0; x < s; ++x)
    for (int y = 0; y < s; ++y)
      for (int z = 0; z < s; ++z) {
        const int m = c.Get(x, y, z);
        if (m < 0) continue;
        ++voxels;
        if (m >= ChunkCells::kCountedMaterials) ++uncounted;
        else ++counts[m];
        if (c.materialsSeen() <= m && m < ChunkCells::kCountedMaterials) return "materialsSeen below a held material";
      }
  if (voxels != c.voxelCount()) return "voxel count " + std::to_string(c.voxelCount()) + ", cells " + std::to_string(voxels);
  if (uncounted != c.uncountedCells()) return "uncounted cells";
  for (int m = 0; m < ChunkCells::kCountedMaterials; ++m)
    if (c.CountOf(m) != (counts.count(m) ? counts[m] : 0)) return "count of material " + std::to_string(m);
  if (!c.hasRows()) return {};
  for (int a = 0; a < s; ++a)
    for (int b = 0; b < s; ++b) {
      uint64_t x = 0, y = 0, z = 0;
      for (int i = 0; i < s; ++i) {
        x |= uint64_t{c.Occupied(i, a, b)} << i;
        y |= uint64_t{c.Occupied(a, i, b)} << i;
        z |= uint64_t{c.Occupied(a, b, i)} << i;
      }
      if (c.RowX(a, b) != x || c.RowY(a, b) != y || c.RowZ(a, b) != z)
        return "rows through " + std::to_string(a) + ", " + std::to_string(b);
    }
  return {};
}

void ExpectEveryChunkRecounts(const SimpleVoxelSystem& world) {
  for (SimpleVoxelChunk* chunk : world.GetAllChunks()) {
    const engine::Vector3Int c = chunk->chunkCoord;
    EXPECT_EQ(Recount(chunk->cells()), "") << "chunk " << c.x << ", " << c.y << ", " << c.z;
  }
}

TEST(ChunkCells, RowsAndCountsFollowEveryWrite) {
  // Sizes with rows (the border sizes of a 64-bit row among them) and one without.
  for (int size : {1, 5, 16, 62, 63}) {
    SCOPED_TRACE(size);
    ChunkCells cells;
    cells.Reset(size);
    EXPECT_EQ(cells.hasRows(), size <= ChunkCells::kMaxRowSize);
    std::mt19937 rng(static_cast<uint32_t>(size));
    // Overwrites with the same and other materials, removals of full and empty cells, negative
    // materials and indices past the counted ones.
    const int materials[] = {-1, -7, 0, 0, 3, 255, 256, 40000};
    const int writes = size <= 16 ? 4000 : 20000;
    for (int i = 0; i < writes; ++i) {
      const int x = static_cast<int>(rng() % size), y = static_cast<int>(rng() % size), z = static_cast<int>(rng() % size);
      cells.Set(x, y, z, materials[rng() % 8]);
      if (i % 500 == 0 || i == writes - 1) {
        ASSERT_EQ(Recount(cells), "") << "after write " << i;
      }
    }
    cells.Reset(size);
    EXPECT_EQ(cells.voxelCount(), 0);
    EXPECT_EQ(Recount(cells), "");
  }
}

class ChunkCellsInTheWorld : public WorldFixture {
 protected:
  ChunkCellsInTheWorld() { AddMatchScene("格子地图", false); }
};

TEST_F(ChunkCellsInTheWorld, StayRightThroughEditsGroundGenerationAndMapLoads) {
  world->mapSize = 40;
  world->RegenerateGround();  // cell by cell
  ExpectEveryChunkRecounts(*world);
  world->ClearAllVoxels();
  app.Step();
  bool generated = false;  // in buckets per chunk
  world->StartRoutine(world->GenerateGroundAsyncWithProgress([](float) {}, [&generated] { generated = true; }));
  StepUntil(generated);
  ASSERT_TRUE(generated);
  ExpectEveryChunkRecounts(*world);

  // Edits across chunk borders: creates over the ground, removals, raw writes of unknown indices.
  std::mt19937 rng(7);
  for (int i = 0; i < 600; ++i) {
    const engine::Vector3Int p{static_cast<int>(rng() % 40) - 20, static_cast<int>(rng() % 20) - 2,
                               static_cast<int>(rng() % 40) - 20};
    switch (rng() % 3) {
      case 0: world->CreateVoxel(p, static_cast<int>(rng() % kLibrarySize)); break;
      case 1:
        if (SimpleVoxelChunk* c = world->FindChunk(world->GetChunkCoord(p))) c->RemoveVoxel(world->GetLocalPos(p));
        break;
      default: world->SetVoxelRaw(p, 300 + static_cast<int>(rng() % 3)); break;
    }
  }
  ExpectEveryChunkRecounts(*world);
  const int voxels = world->GetVoxelCount();

  ASSERT_TRUE(world->SaveMap("格子地图"));
  world->ClearAllVoxels();
  world->CreateVoxel({1, 1, 1}, kStone);  // something for the load to replace
  std::optional<bool> loaded;
  world->LoadMap("格子地图", [&loaded](bool ok) { loaded = ok; });
  for (int i = 0; i < 10000 && !loaded; ++i) app.Step();
  ASSERT_EQ(loaded, std::optional<bool>(true));
  EXPECT_EQ(world->GetVoxelCount(), voxels);
  ExpectEveryChunkRecounts(*world);
}

}  // namespace
}  // namespace voxel_test
