// The chunks' cells as the navigation bake reads them: runs that cover exactly the solid cells,
// and a voxel map whose navmesh, baked from those runs at the coarser cells, finds the paths that
// its cells baked as boxes at the finer cells find.
#include "world/chunk_nav_source.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

#include "engine/nav/nav.h"
#include "world/world_test_support.h"

namespace voxel_test {
namespace {

using engine::Vector3;
using engine::Vector3Int;

constexpr int kUnknownMaterial = 40;  // kept in the world, never drawn nor solid

using ChunkNav = WorldFixture;

using CellSet = std::set<std::tuple<int, int, int>>;

// Every chunk's runs, as world cells; also checks that runs in one column of a chunk never touch
// (each is a whole stretch of solid cells).
CellSet CellsOfRuns(const SimpleVoxelSystem& world) {
  CellSet cells;
  for (SimpleVoxelChunk* chunk : world.GetAllChunks()) {
    const auto* source = chunk->gameObject().GetComponent<ChunkNavSource>();
    EXPECT_NE(source, nullptr);
    if (!source) continue;
    EXPECT_EQ(source->cellCount(), Vector3Int(world.chunkSize));
    std::vector<engine::NavMeshVoxelRun> runs;
    source->AppendSolidRuns(runs);
    for (size_t i = 0; i < runs.size(); ++i) {
      const auto& r = runs[i];
      if (i > 0 && runs[i - 1].x == r.x && runs[i - 1].z == r.z) {
        EXPECT_LT(runs[i - 1].y1, r.y0) << "split run";
      }
      const Vector3Int base = chunk->chunkCoord * world.chunkSize;
      for (int y = r.y0; y < r.y1; ++y) cells.insert({base.x + r.x, base.y + y, base.z + r.z});
    }
  }
  return cells;
}

// Chunks of the default size take the bit-row path; chunks wider than 64 cells the cell-by-cell one.
TEST_F(ChunkNav, RunsCoverExactlyTheCellsTheLibraryKnowsGlassAndRoadPointsIncluded) {
  for (const int size : {16, 80}) {
    SCOPED_TRACE(size);
    world->ClearAllVoxels();
    app.Step();
    world->chunkSize = size;
    std::mt19937 rng(7);
    CellSet solid;
    const int materials[] = {kStone, kDirt, kGlass, kRoad, kLamp, kUnknownMaterial, -1, -1};
    for (int x = -20; x < 20; ++x)
      for (int y = -18; y < 18; ++y)
        for (int z = -3; z < 3; ++z) {
          const int m = materials[rng() % std::size(materials)];
          if (m < 0) continue;
          world->SetVoxelRaw({x, y, z}, m);
          if (m != kUnknownMaterial) solid.insert({x, y, z});
        }
    for (int y = -100; y < 100; ++y) {  // one column across several chunks, ending at both ends of one
      world->SetVoxelRaw({30, y, 30}, kStone);
      solid.insert({30, y, 30});
    }
    EXPECT_EQ(CellsOfRuns(*world), solid);
  }
  world->ClearAllVoxels();
  world->GetOrCreateChunk({5, 5, 5});
  EXPECT_TRUE(CellsOfRuns(*world).empty()) << "an empty chunk";
}

// A built map: a floor, a wall with a door, a glass pane and road points on the floor, a house to
// walk into. Its chunks' runs at a quarter metre give the paths that its cells as boxes give at a
// sixth (the triangles the chunks' colliders had).
TEST_F(ChunkNav, AVoxelMapFindsThePathsItsCellsAsBoxesFind) {
  auto fill = [this](Vector3Int lo, Vector3Int hi, int m) {
    for (int x = lo.x; x <= hi.x; ++x)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int z = lo.z; z <= hi.z; ++z) world->SetVoxelRaw({x, y, z}, m);
  };
  fill({-20, 0, -20}, {19, 0, 19}, kStone);
  fill({0, 1, -20}, {0, 3, -3}, kDirt);   // the wall, with a 4 m door at z = -2 .. 1
  fill({0, 1, 2}, {0, 3, 19}, kDirt);
  fill({0, 1, 8}, {0, 3, 12}, kGlass);    // part of it glass: as solid
  fill({-12, 1, -12}, {-12, 1, -4}, kRoad);  // road points on the floor: solid too
  fill({6, 1, 6}, {14, 3, 6}, kStone);    // a house 9 x 9 with a 3 m door on its -x side
  fill({6, 1, 14}, {14, 3, 14}, kStone);
  fill({14, 1, 7}, {14, 3, 13}, kStone);
  fill({6, 1, 7}, {6, 3, 8}, kStone);
  fill({6, 1, 12}, {6, 3, 13}, kStone);
  world->RebuildAllChunks();
  world->SwitchToCreateMode(false);  // static chunks, as in play

  struct Query {
    Vector3 from, to;
  };
  const Query queries[] = {
      {{-15, 1, -15}, {15, 1, -15}},  // through the door
      {{-15, 1, 15}, {17, 1, 17}},    // round to the door
      {{-15, 1, -6}, {-8, 1, -6}},    // round the near end of the road points
      {{-15, 1, 10}, {10, 1, 10}},    // into the house
  };
  auto bake = [&](float cellSize) {
    engine::NavMeshBuildSettings s;
    s.voxelSize = cellSize;
    EXPECT_TRUE(engine::NavMeshBuilder::BuildNavMesh(s, &app.scene()));
    std::vector<engine::NavMeshPath> paths;
    for (const Query& q : queries) {
      paths.emplace_back();
      engine::NavMesh::CalculatePath(q.from, q.to, engine::NavMesh::AllAreas, paths.back());
    }
    return paths;
  };
  const auto fromRuns = bake(0.25f);

  world->gameObject().AddComponent<engine::NavMeshSource>().ignoreFromBuild = true;  // nor the chunks' colliders
  for (SimpleVoxelChunk* chunk : world->GetAllChunks()) {
    std::vector<engine::NavMeshVoxelRun> runs;
    chunk->gameObject().GetComponent<ChunkNavSource>()->AppendSolidRuns(runs);
    const Vector3 base(chunk->chunkCoord * 16);
    for (const auto& r : runs) {
      auto& box = app.scene().CreateObject("Cell");
      box.isStatic = true;
      box.transform().SetPosition(base + Vector3(r.x + 0.5f, (r.y0 + r.y1) * 0.5f, r.z + 0.5f));
      box.AddComponent<engine::BoxCollider>().SetSize({1, static_cast<float>(r.y1 - r.y0), 1});
    }
  }
  const auto fromBoxes = bake(0);

  auto length = [](const engine::NavMeshPath& p) {
    float d = 0;
    for (size_t i = 1; i < p.corners.size(); ++i) d += glm::length(p.corners[i] - p.corners[i - 1]);
    return d;
  };
  for (size_t i = 0; i < std::size(queries); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fromRuns[i].status, engine::NavMeshPathStatus::PathComplete);
    EXPECT_EQ(fromBoxes[i].status, engine::NavMeshPathStatus::PathComplete);
    ASSERT_FALSE(fromRuns[i].corners.empty());
    EXPECT_NEAR(length(fromRuns[i]), length(fromBoxes[i]), 0.05f * length(fromBoxes[i]) + 0.5f);
    EXPECT_LT(glm::length(fromRuns[i].corners.back() - queries[i].to), 0.2f);
  }
  EXPECT_GT(length(fromRuns[1]), 34.0f) << "round by the door, not through the glass";
}

}  // namespace
}  // namespace voxel_test
