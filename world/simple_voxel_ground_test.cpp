// Ground generation: counts, chunks, progress reports and frames, and clearing the world.
#include <gtest/gtest.h>

#include <set>

#include "world/world_test_support.h"

namespace voxel_test {
namespace {

struct GroundRun {
  std::vector<float> progress;
  bool complete = false;
  int frames = 0;
};

class Ground : public WorldFixture {
 protected:
  GroundRun Run(int mapSize) {
    world->mapSize = mapSize;
    GroundRun run;
    world->StartRoutine(world->GenerateGroundAsyncWithProgress([&run](float p) { run.progress.push_back(p); },
                                                               [&run] { run.complete = true; }));
    while (!run.complete && run.frames < 1000) {
      app.Step();
      ++run.frames;
    }
    return run;
  }
};

TEST_F(Ground, DefaultMapSizeLaysTwentyFiveHundredVoxelsInSixteenChunks) {
  const GroundRun run = Run(50);
  ASSERT_TRUE(run.complete);
  EXPECT_EQ(world->GetVoxelCount(), 2500);
  std::set<std::pair<int, int>> chunks;
  for (SimpleVoxelChunk* c : world->GetAllChunks()) {
    EXPECT_EQ(c->chunkCoord.y, 0);
    chunks.insert({c->chunkCoord.x, c->chunkCoord.z});
  }
  std::set<std::pair<int, int>> expected;
  for (int x = -2; x <= 1; ++x)
    for (int z = -2; z <= 1; ++z) expected.insert({x, z});
  EXPECT_EQ(chunks, expected);
  EXPECT_TRUE(world->HasVoxel({-25, 0, -25}));
  EXPECT_TRUE(world->HasVoxel({24, 0, 24}));
  EXPECT_FALSE(world->HasVoxel({25, 0, 0}));
  EXPECT_EQ(world->GetVoxelData({3, 0, -7}).materialIndex, 0);

  // Twelve reports while collecting (every 200 of 2,500), two while rebuilding, then 1.0.
  ASSERT_EQ(run.progress.size(), 12u + 2u + 1u);
  EXPECT_FLOAT_EQ(run.progress.front(), 0.04f);
  EXPECT_FLOAT_EQ(run.progress[11], 0.48f);
  EXPECT_FLOAT_EQ(run.progress[12], 0.75f);
  EXPECT_FLOAT_EQ(run.progress[13], 1.0f);
  EXPECT_FLOAT_EQ(run.progress.back(), 1.0f);
  // 39 checks of the clock while collecting (one per 64 voxels), one per chunk written and one per
  // chunk rebuilt: 71 checks, seven to a frame's share (the fixture's clock), ten yields.
  EXPECT_EQ(run.frames, 10);
  EXPECT_EQ(log.Count("地面异步生成完成"), 1);
}

// Collecting, writing and rebuilding all yield on the frame's budget: no frame does more than the
// budget and one item (a chunk rebuild, or writing one chunk's 256 voxels), none but the last less.
TEST_F(Ground, EachFrameOfTheGroundDoesItsBudgetOfWorkAndAtMostOneItemMore) {
  for (const double budget : {0.001, 0.006, 100.0}) {
    SCOPED_TRACE(budget);
    world->ClearAllVoxels();
    app.Step();
    WorkMeter meter(*world, nullptr);
    world->workClock = [&meter] { return meter.Look(); };
    world->frameWorkBudgetSeconds = budget;
    world->mapSize = 100;
    bool complete = false;
    const double start = meter.Now();
    world->StartRoutine(world->GenerateGroundAsyncWithProgress(nullptr, [&complete] { complete = true; }));
    const auto shares = FrameShares(app, meter, start, [&complete] { return complete; });
    ASSERT_TRUE(complete);
    EXPECT_EQ(world->GetVoxelCount(), 100 * 100);
    ExpectPacedByBudget(shares, budget, WorkMeter::kRebuild);
  }
}

TEST_F(Ground, OddAndTinyMapSizesReportAgainstTheNominalArea) {
  struct Case {
    int mapSize;
    int voxels;
    std::vector<float> progress;
  };
  const Case cases[] = {
      {7, 36, {1.0f}},                                                // 6 x 6 floor, four chunks
      {21, 400, {200.0f / 441 * 0.5f, 400.0f / 441 * 0.5f, 1.0f}},  // 20 x 20 against 21 x 21
      {1, 0, {1.0f}},
      {0, 0, {1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapSize);
    world->ClearAllVoxels();
    app.Step();
    const GroundRun run = Run(c.mapSize);
    EXPECT_TRUE(run.complete);
    EXPECT_EQ(world->GetVoxelCount(), c.voxels);
    ASSERT_EQ(run.progress.size(), c.progress.size());
    for (size_t i = 0; i < c.progress.size(); ++i) EXPECT_FLOAT_EQ(run.progress[i], c.progress[i]);
  }
}

TEST_F(Ground, OneCallGroundBuildsTheSameFloorAndRegenerateReplacesTheWorld) {
  world->mapSize = 20;
  world->CreateVoxel({3, 5, 3}, kDirt);
  world->RegenerateGround();
  EXPECT_EQ(world->GetVoxelCount(), 400);
  EXPECT_FALSE(world->HasVoxel({3, 5, 3}));
  EXPECT_TRUE(world->HasVoxel({-10, 0, 9}));
  EXPECT_EQ(log.Count("地面生成完成"), 1);
}

TEST_F(Ground, ClearingEmptiesChunksLightsAndRoadPointsButKeepsPendingRebuilds) {
  world->CreateVoxel({0, 0, 0}, kLamp);
  world->CreateVoxel({1, 0, 0}, kRoad);
  world->AddPendingRebuildChunk({0, 0, 0});
  ASSERT_EQ(world->lightSourcePositions.size(), 1u);
  ASSERT_EQ(world->roadPointPositions.size(), 1u);
  world->ClearAllVoxels();
  EXPECT_EQ(world->GetChunkCount(), 0);
  EXPECT_TRUE(world->lightSourcePositions.empty());
  EXPECT_TRUE(world->roadPointPositions.empty());
  EXPECT_EQ(world->GetPendingRebuildCount(), 1);
  app.Step();
  EXPECT_EQ(app.scene().FindObject("Chunk_0_0_0"), nullptr);
  EXPECT_EQ(log.Count("已清除所有方块"), 1);
}

}  // namespace
}  // namespace voxel_test
