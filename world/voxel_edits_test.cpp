// The world's edits and their undo history: what each edit writes, rebuilds and records, and what
// Undo puts back, with the history's bounds and statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "world/simple_voxel_system.h"
#include "world/world_test_support.h"

namespace voxel_test {
namespace {

using engine::Vector3Int;

using VoxelEdits = WorldFixture;
using VoxelUndo = WorldFixture;

// The chunk's occupancy rows agree with its cells (every writer keeps them).
void ExpectRowsMatchCells(const SimpleVoxelChunk& chunk) {
  // Every row is built afresh from HasVoxel and compared with the stored one, with bit i standing
  // for cell i along the row's axis. A lone voxel at (3, 1, 2) should give RowX(1, 2) = 8, RowY(3,
  // 2) = 2 and RowZ(3, 1) = 4.
  const voxel::ChunkCells& c = chunk.cells();
  const int n = chunk.chunkSize();
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      uint64_t x = 0, y = 0, z = 0;
      for (int i = 0; i < n; ++i) {
        // The shifted one is 64 bits wide, like the row itself. A plain int would overflow for
        // cells from 31 on.
        if (chunk.HasVoxel({i, a, b})) x |= uint64_t{1} << i;
        if (chunk.HasVoxel({a, i, b})) y |= uint64_t{1} << i;
        if (chunk.HasVoxel({a, b, i})) z |= uint64_t{1} << i;
      }
      // A failed ASSERT leaves this function only, so the first bad row ends the check of its
      // chunk and the caller goes on to the next chunk.
      ASSERT_EQ(c.RowX(a, b), x) << chunk.gameObject().name() << " y=" << a << " z=" << b;
      ASSERT_EQ(c.RowY(a, b), y) << chunk.gameObject().name() << " x=" << a << " z=" << b;
      ASSERT_EQ(c.RowZ(a, b), z) << chunk.gameObject().name() << " x=" << a << " y=" << b;
    }
}

void ExpectAllRowsMatchCells(const SimpleVoxelSystem& world) {
  for (const SimpleVoxelChunk* chunk : world.GetAllChunks()) ExpectRowsMatchCells(*chunk);
}

// Gives the counts in the order of the coordinates. A missing chunk reads -1, which keeps it apart
// from an existing chunk that was never rebuilt and reads 0.
std::vector<int> RebuildCounts(const SimpleVoxelSystem& world, const std::vector<Vector3Int>& coords) {
  std::vector<int> out;
  for (const Vector3Int& c : coords) {
    const SimpleVoxelChunk* chunk = world.FindChunk(c);
    out.push_back(chunk ? chunk->rebuildCount() : -1);
  }
  return out;
}

// Takes the largest x component of the unpacked vertex light. The search starts at 0, so a mesh
// without vertices gives 0.
float BrightestLight(const engine::Mesh& mesh) {
  float lit = 0;
  for (const engine::PackedVoxelVertex& v : mesh.packedVoxelVertices()) lit = std::max(lit, engine::Unpack(v).light.x);
  return lit;
}

// ---------------------------------------------------------------------------------------------
// Single edits

TEST_F(VoxelEdits, ACornerCellRebuildsItsOwnChunkAndTheThreeBehindIt) {
  // Cell (0, 0, 0) is the lowest on all three axes, so it touches the chunks at -x, -y and -z,
  // whose faces against it may change. The chunks at +x and +y are listed to show that they are
  // left alone.
  const std::vector<Vector3Int> coords = {{0, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
  for (const Vector3Int& c : coords) world->GetOrCreateChunk(c);
  world->CreateVoxel({0, 0, 0}, kStone);
  EXPECT_EQ(RebuildCounts(*world, coords), (std::vector<int>{1, 1, 1, 1, 0, 0}));
  world->DestroyVoxel({0, 0, 0});
  EXPECT_EQ(RebuildCounts(*world, coords), (std::vector<int>{2, 2, 2, 2, 0, 0}));
  // Only the chunk itself when the neighbours are missing: none is created for the rebuild.
  world->CreateVoxel({40, 40, 40}, kStone);
  // Six chunks were made at the top of the test, and the voxel at (40, 40, 40) adds its own chunk
  // (2, 2, 2).
  EXPECT_EQ(world->GetChunkCount(), 7);
}

TEST_F(VoxelEdits, RoadPointsAndLightsFollowPlacingAndRemoving) {
  world->CreateVoxel({1, 1, 1}, kRoad);
  world->CreateVoxel({2, 1, 1}, kLamp);
  // Both sets are keyed by world position and have to follow each edit, or a removed road or lamp
  // would still be listed.
  EXPECT_EQ(world->roadPointPositions.count({1, 1, 1}), 1u);
  EXPECT_EQ(world->lightSourcePositions.count({2, 1, 1}), 1u);
  world->DestroyVoxel({1, 1, 1});
  world->DestroyVoxel({2, 1, 1});
  EXPECT_TRUE(world->roadPointPositions.empty());
  EXPECT_TRUE(world->lightSourcePositions.empty());
  // Outside the library: placed, without bookkeeping.
  world->CreateVoxel({3, 1, 1}, 40);
  EXPECT_EQ(world->GetVoxelData({3, 1, 1}).materialIndex, 40);
  EXPECT_TRUE(world->lightSourcePositions.empty());
  ExpectAllRowsMatchCells(*world);
}

TEST_F(VoxelEdits, DestroyingAnEmptyCellRecordsMinusOneOnlyWhereTheChunkExists) {
  // No chunk exists at x = 100. The removal must neither create one nor use up a history entry.
  world->DestroyVoxel({100, 0, 0});
  EXPECT_EQ(world->GetUndoHistoryCount(), 0);
  EXPECT_EQ(world->GetChunkCount(), 0);
  // With the chunk in place, the same kind of removal is recorded although the cell is empty.
  world->GetOrCreateChunk({0, 0, 0});
  world->DestroyVoxel({1, 2, 3});
  ASSERT_EQ(world->GetUndoHistoryCount(), 1);
  const UndoOperation& op = world->undoHistory.back();
  EXPECT_EQ(op.type, UndoOperationType::Destroy);
  EXPECT_EQ(op.positions, (std::vector<Vector3Int>{{1, 2, 3}}));
  // VoxelData(-1) is the empty cell. Old and new values are both empty, so undoing this entry
  // changes nothing.
  EXPECT_EQ(op.originalData, (std::vector<VoxelData>{VoxelData(-1)}));
  EXPECT_EQ(op.newData, (std::vector<VoxelData>{VoxelData(-1)}));
}

TEST_F(VoxelEdits, APlacementRecordsThePreviousAndTheNewMaterial) {
  world->CreateVoxel({1, 1, 1}, kStone);
  world->CreateVoxel({1, 1, 1}, kDirt);
  ASSERT_EQ(world->GetUndoHistoryCount(), 2);
  // This is the second entry, in which dirt replaced stone. Keeping the stone is what lets an undo
  // restore it instead of clearing the cell.
  const UndoOperation& op = world->undoHistory.back();
  EXPECT_EQ(op.type, UndoOperationType::Place);
  EXPECT_EQ(op.originalData, (std::vector<VoxelData>{VoxelData(kStone)}));
  EXPECT_EQ(op.newData, (std::vector<VoxelData>{VoxelData(kDirt)}));
}

// ---------------------------------------------------------------------------------------------
// Batches and fills

TEST_F(VoxelEdits, ABatchRebuildsEachTouchedChunkOnceAndRecordsOneEntry) {
  std::vector<Vector3Int> cells;
  for (int x = 0; x < 32; ++x) cells.push_back({x, 0, 5});  // across chunks 0 and 1 on x, y = 0 borders -y
  // An edit does not create missing neighbours, so the chunk below must exist beforehand for its
  // rebuild to be counted.
  world->GetOrCreateChunk({0, -1, 0});
  for (bool fill : {false, true}) {
    SCOPED_TRACE(fill);
    // Before the batch this reads {-1, -1, 0}, as chunks 0 and 1 do not exist yet. One added to -1
    // would give 0, so the batch is checked against absolute counts and only the fill against
    // before + 1.
    const std::vector<int> before = RebuildCounts(*world, {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}});
    // The fill writes the same lamps over the same 32 cells. It still rebuilds each chunk once and
    // records an entry, although no material changes.
    if (fill) world->CreateFillOperation(cells, kLamp);
    else world->CreateVoxelsBatch(cells, kLamp);
    const std::vector<int> after = RebuildCounts(*world, {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}});
    if (fill) {
      for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i] + 1);
    } else {
      EXPECT_EQ(after, (std::vector<int>{1, 1, 1}));
    }
    ASSERT_EQ(world->GetUndoHistoryCount(), fill ? 2 : 1);
    EXPECT_EQ(world->undoHistory.back().type, fill ? UndoOperationType::Fill : UndoOperationType::Place);
    EXPECT_EQ(world->undoHistory.back().positions.size(), 32u);
    // The set holds positions, so laying the lamps a second time leaves it at 32.
    EXPECT_EQ(world->lightSourcePositions.size(), 32u);
  }
  ExpectAllRowsMatchCells(*world);
}

TEST_F(VoxelEdits, DestroyBatchSkipsEmptyCellsButTheFillDoesNot) {
  world->CreateVoxel({1, 1, 1}, kRoad);
  world->GetOrCreateChunk({2, 0, 0});  // holds only empty cells of the list
  const std::vector<Vector3Int> cells = {{1, 1, 1}, {40, 1, 1}};
  for (bool fill : {false, true}) {
    SCOPED_TRACE(fill);
    // Puts back the road that the first pass removed. It has to happen before the two readings
    // below, so that this placement's own history entry is not counted as part of the removal.
    world->CreateVoxel({1, 1, 1}, kRoad);
    const int emptyBefore = world->FindChunk({2, 0, 0})->rebuildCount();
    const int entries = world->GetUndoHistoryCount();
    if (fill) world->DestroyFillOperation(cells);
    else world->DestroyVoxelsBatch(cells);
    // Chunk (2, 0, 0) owns the empty cell at x = 40. The batch finds nothing to remove there and
    // leaves its mesh alone, while the fill rebuilds it anyway.
    EXPECT_EQ(world->FindChunk({2, 0, 0})->rebuildCount(), emptyBefore + (fill ? 1 : 0));
    EXPECT_FALSE(world->HasVoxel({1, 1, 1}));
    EXPECT_TRUE(world->roadPointPositions.empty());
    ASSERT_EQ(world->GetUndoHistoryCount(), entries + 1);
    // Both ways record the whole list in its order, with -1 for the empty cell, so skipping
    // concerns the rebuild and not the history.
    EXPECT_EQ(world->undoHistory.back().originalData, (std::vector<VoxelData>{VoxelData(kRoad), VoxelData(-1)}));
  }
  ExpectAllRowsMatchCells(*world);
}

TEST_F(VoxelEdits, EmptyListsReturnAtOnce) {
  // An empty edit must leave no entry, as it would take one of the limited history places and make
  // one undo do nothing.
  world->CreateVoxelsBatch({}, kStone);
  world->CreateFillOperation({}, kStone);
  world->DestroyVoxelsBatch({});
  world->DestroyFillOperation({});
  EXPECT_EQ(world->GetUndoHistoryCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Sounds

// Each edit plays its clip once on the world's source, also where nothing was there to remove;
// without the source or the clip it plays nothing.
TEST_F(VoxelEdits, EachEditPlaysItsClipOnceWhenSourceAndClipExist) {
  auto clip = [](const char* name) {
    // The name given here is what CountPlaying looks for below.
    return engine::AudioClip::FromSamples(name, std::vector<int16_t>(1000, 100), 1, 1000);
  };
  // The batch and fill cases capture this list by reference, so it has to outlive the table.
  const std::vector<Vector3Int> row = {{0, 0, 0}, {1, 0, 0}};
  struct Case {
    const char* what;
    std::function<void(SimpleVoxelSystem&)> edit;
    const char* plays;
  } cases[] = {
      {"place", [](SimpleVoxelSystem& w) { w.CreateVoxel({0, 0, 0}, kStone); }, "build"},
      {"remove", [](SimpleVoxelSystem& w) { w.DestroyVoxel({0, 0, 0}); }, "destroy"},
      {"remove where no chunk is", [](SimpleVoxelSystem& w) { w.DestroyVoxel({500, 0, 0}); }, "destroy"},
      {"batch", [&](SimpleVoxelSystem& w) { w.CreateVoxelsBatch(row, kStone); }, "build"},
      {"fill", [&](SimpleVoxelSystem& w) { w.CreateFillOperation(row, kDirt); }, "build"},
      {"remove batch", [&](SimpleVoxelSystem& w) { w.DestroyVoxelsBatch(row); }, "destroy"},
      {"remove fill", [&](SimpleVoxelSystem& w) { w.DestroyFillOperation(row); }, "destroy"},
  };
  auto& speaker = app.scene().CreateObject("Speaker").AddComponent<engine::AudioSource>();
  struct Setup {
    bool source, clips;
  };
  // The full setup comes first, then one run with the source missing and one with the clips
  // missing. The world is shared, so the cases run in table order on what the previous ones left
  // behind.
  for (const Setup setup : {Setup{true, true}, Setup{false, true}, Setup{true, false}}) {
    world->audioSource = setup.source ? engine::Ref<engine::AudioSource>(speaker) : engine::Ref<engine::AudioSource>();
    world->buildVoxelClip = setup.clips ? clip("build") : nullptr;
    world->destroyVoxelClip = setup.clips ? clip("destroy") : nullptr;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (setup.source ? "" : ", no source") + (setup.clips ? "" : ", no clips"));
      // Silences the previous case, whose clip could otherwise still be playing and be counted for
      // this edit.
      speaker.Stop();
      c.edit(*world);
      const bool plays = setup.source && setup.clips;
      // The string_view makes this compare the characters. Two plain char pointers would compare
      // addresses.
      EXPECT_EQ(app.audio().CountPlaying("build"), plays && c.plays == std::string_view("build") ? 1 : 0);
      EXPECT_EQ(app.audio().CountPlaying("destroy"), plays && c.plays == std::string_view("destroy") ? 1 : 0);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Undo

TEST_F(VoxelUndo, TheSeventyFirstEntryDropsTheOldest) {
  // The default limit is 70 entries. The placements run from x = 0 to x = 70, so the first is
  // dropped and the history starts at x = 1.
  for (int i = 0; i < 71; ++i) world->CreateVoxel({i, 0, 0}, kStone);
  EXPECT_EQ(world->GetUndoHistoryCount(), 70);
  EXPECT_EQ(world->undoHistory.front().positions[0], Vector3Int(1, 0, 0));
  EXPECT_EQ(world->undoHistory.back().positions[0], Vector3Int(70, 0, 0));
}

TEST_F(VoxelUndo, PutsBackWhatEachKindOfEntryChanged) {
  world->CreateVoxel({1, 1, 1}, kStone);
  world->CreateVoxel({1, 1, 1}, kDirt);
  world->Undo();  // over an existing voxel: the old material
  EXPECT_EQ(world->GetVoxelData({1, 1, 1}).materialIndex, kStone);
  world->Undo();  // on an empty cell: gone
  EXPECT_FALSE(world->HasVoxel({1, 1, 1}));

  world->CreateVoxel({2, 2, 2}, kDirt);
  world->DestroyVoxel({3, 3, 3});  // empty
  // Takes back the removal of the empty cell, which must neither create a voxel at (3, 3, 3) nor
  // touch the dirt at (2, 2, 2).
  world->Undo();
  EXPECT_EQ(world->GetVoxelCount(), 1);
  world->DestroyVoxel({2, 2, 2});
  world->Undo();
  EXPECT_EQ(world->GetVoxelData({2, 2, 2}).materialIndex, kDirt);

  // One entry covers an empty cell and a filled one. Undo must treat each by its own old value:
  // the first is cleared, the second turns back to dirt, and both leave the road set.
  world->CreateFillOperation({{5, 0, 0}, {2, 2, 2}}, kRoad);
  world->Undo();
  EXPECT_FALSE(world->HasVoxel({5, 0, 0}));
  EXPECT_EQ(world->GetVoxelData({2, 2, 2}).materialIndex, kDirt);
  EXPECT_TRUE(world->roadPointPositions.empty());
  EXPECT_EQ(world->GetUndoHistoryCount(), 1);  // the first placement of (2, 2, 2); undo records nothing
  ExpectAllRowsMatchCells(*world);

  LogRecorder quiet;
  world->ClearUndoHistory();
  // With nothing recorded, Undo only logs that there is nothing to take back.
  world->Undo();
  EXPECT_EQ(quiet.Count("没有可撤回的操作"), 1);
  EXPECT_FALSE(world->CanUndo());
}

TEST_F(VoxelUndo, AtAChunkBorderTheNeighboursHiddenFaceComesBack) {
  world->CreateVoxel({16, 0, 0}, kStone);  // local x 0 of chunk (1, 0, 0)
  const int alone = world->FindChunk({1, 0, 0})->mesh().vertexCount();
  // This voxel lies in chunk (0, 0, 0), at its last x. It covers the -x face of the voxel next
  // door, so the mesh of chunk (1, 0, 0) shrinks although none of that chunk's cells changed.
  world->CreateVoxel({15, 0, 0}, kStone);
  EXPECT_LT(world->FindChunk({1, 0, 0})->mesh().vertexCount(), alone);
  // Undo has to rebuild the neighbour as well as the edited chunk, or the uncovered face would
  // stay missing.
  world->Undo();
  EXPECT_EQ(world->FindChunk({1, 0, 0})->mesh().vertexCount(), alone);
  ExpectAllRowsMatchCells(*world);
}

TEST_F(VoxelUndo, UndoingALampTakesItsLightOutOfTheNeighbourAndBack) {
  // The floor runs through both chunks, so chunk (1, 0, 0) has faces on which the lamp's light can
  // show.
  std::vector<Vector3Int> floor;
  for (int x = 0; x < 32; ++x)
    for (int z = 0; z < 4; ++z) floor.push_back({x, 0, z});
  world->CreateVoxelsBatch(floor, kStone);
  const float dark = BrightestLight(world->FindChunk({1, 0, 0})->mesh());
  // The lamp stands in the last column of chunk (0, 0, 0), one cell from the border, so its light
  // reaches a chunk that does not hold it.
  world->CreateVoxel({15, 1, 1}, kLamp);
  const float lit = BrightestLight(world->FindChunk({1, 0, 0})->mesh());
  ASSERT_GT(lit, dark);
  world->Undo();
  // The comparison is exact: a relit mesh must come back to the very values it had before the
  // lamp.
  EXPECT_EQ(BrightestLight(world->FindChunk({1, 0, 0})->mesh()), dark);
  EXPECT_TRUE(world->lightSourcePositions.empty());
  world->CreateVoxel({15, 1, 1}, kLamp);
  world->DestroyVoxel({15, 1, 1});
  EXPECT_EQ(BrightestLight(world->FindChunk({1, 0, 0})->mesh()), dark);
  // The other direction: undoing a removal brings back the lamp, its light next door and its entry
  // in the light set.
  world->Undo();
  EXPECT_EQ(BrightestLight(world->FindChunk({1, 0, 0})->mesh()), lit);
  EXPECT_EQ(world->lightSourcePositions.count({15, 1, 1}), 1u);
}

TEST_F(VoxelUndo, TheMemoryEstimateWarnsAboveFiftyMegabytes) {
  // 20 bytes a cell of a place entry (two values and a position) and 20 an entry.
  struct Case {
    size_t cells;
    bool warns;
  };
  // The limit is 50 x 1024 x 1024 = 52428800 bytes. The first case gives 20 x 2621439 + 20,
  // exactly that, and stays quiet. One more cell makes 52428820 and warns, still printed as 50MB.
  for (const Case& c : {Case{2621439, false}, Case{2621440, true}}) {
    SCOPED_TRACE(c.cells);
    world->undoHistory.clear();
    LogRecorder log;
    const std::vector<Vector3Int> positions(c.cells);
    const std::vector<VoxelData> values(c.cells);
    // The entry is recorded directly, so the test needs no millions of voxels in the world.
    world->RecordPlaceOperation(positions, values, values);
    EXPECT_EQ(voxel::EstimateUndoMemory(world->undoHistory), static_cast<int64_t>(20 * c.cells + 20));
    EXPECT_EQ(log.Has("撤回历史内存占用过高: 50MB，建议清理", engine::LogType::Warning), c.warns);
  }
  // A destroy entry's new values count as well.
  world->undoHistory.clear();
  world->RecordDestroyOperation({{0, 0, 0}, {1, 0, 0}}, {VoxelData(1), VoxelData(2)});
  // Only the two old values are passed in, yet four values are counted: 4 x 4 bytes for old and
  // new, 2 x 12 for the positions and 20 for the entry, 60 in all.
  EXPECT_EQ(voxel::EstimateUndoMemory(world->undoHistory), 4 * 4 + 12 * 2 + 20);
}

TEST_F(VoxelUndo, ASlowUndoIsReportedOnTheRealTimeClock) {
  struct Case {
    double step;
    const char* warning;
  };
  for (const Case& c : {Case{0.015, nullptr}, Case{0.017, "撤回操作耗时过长: 17.000ms，建议减少撤回步数或优化操作"}}) {
    SCOPED_TRACE(c.step);
    double now = 0;
    // Every reading moves the clock on by one step, so an undo that reads it at its start and end
    // measures exactly one step without any waiting.
    world->realtimeClock = [&now, step = c.step] { return now += step; };
    world->CreateVoxel({1, 1, 1}, kStone);
    LogRecorder log;
    world->Undo();
    EXPECT_FLOAT_EQ(world->lastUndoTime, static_cast<float>(c.step));
    // The two cases sit on either side of the warning limit: 15 ms passes quietly, 17 ms is
    // reported.
    EXPECT_EQ(log.Count("撤回操作耗时过长"), c.warning ? 1 : 0);
    if (c.warning) {
      EXPECT_TRUE(log.Has(c.warning, engine::LogType::Warning));
    }
  }
  // The totals add up over both cases: two undos, 0.015 + 0.017 = 0.032 seconds.
  EXPECT_EQ(world->totalUndoOperations, 2);
  EXPECT_FLOAT_EQ(world->totalUndoTime, 0.032f);
}

TEST_F(VoxelUndo, SmartAdjustTradesStepsForSpeed) {
  struct Case {
    int limit;
    float lastUndo;
    int expected;
  };
  // After a slow undo of 0.04 s the limit falls, but not below 10. After a fast one of 0.001 s it
  // grows by 10 up to 100, so 89 becomes 99 while 95 and 99 both stop at 100. At 0.01 s it stays
  // as it is.
  for (const Case& c : {Case{15, 0.04f, 10}, Case{10, 0.04f, 10}, Case{95, 0.001f, 100}, Case{100, 0.001f, 100},
                        Case{50, 0.01f, 50}, Case{40, 0.001f, 50}, Case{89, 0.001f, 99}, Case{99, 0.001f, 100}}) {
    SCOPED_TRACE(c.limit);
    world->maxUndoSteps = c.limit;
    world->lastUndoTime = c.lastUndo;
    world->SmartAdjustUndoSteps();
    EXPECT_EQ(world->maxUndoSteps, c.expected);
  }
  // A lowered limit drops the oldest entries at once.
  world->maxUndoSteps = 15;
  // Fills the history to its limit with x = 0 to 14. Lowering the limit to 10 drops x = 0 to 4,
  // which leaves x = 5 in front.
  for (int i = 0; i < 15; ++i) world->CreateVoxel({i, 0, 0}, kStone);
  world->lastUndoTime = 0.05f;
  LogRecorder log;
  world->SmartAdjustUndoSteps();
  EXPECT_TRUE(log.Has("撤回操作过慢，将最大步数从 15 调整为 10", engine::LogType::Info));
  EXPECT_EQ(world->GetUndoHistoryCount(), 10);
  EXPECT_EQ(world->undoHistory.front().positions[0], Vector3Int(5, 0, 0));
}

TEST_F(VoxelUndo, TheStatisticsWriteTheirElevenLines) {
  double now = 0;
  // Each reading adds 2 ms, so the single undo below takes 2 ms, and its total, average and last
  // time are the same.
  world->realtimeClock = [&now] { return now += 0.002; };
  world->CreateVoxelsBatch({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, kStone);
  world->CreateVoxel({5, 0, 0}, kStone);
  world->CreateVoxel({6, 0, 0}, kStone);
  // Takes back the voxel at x = 6. The batch of three and one single placement remain: 2 entries,
  // 4 cells, at most 3 in one entry. They take 4 x 20 + 2 x 20 = 120 bytes, shown as 0KB.
  world->Undo();
  LogRecorder log;
  world->GetUndoPerformanceStats();
  std::vector<std::string> lines;
  for (const auto& e : log.entries) lines.push_back(e.message);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "=== 撤回性能统计 ===", "当前撤回历史数量: 2", "最大撤回步数: 70", "总撤回操作数: 1",
                       "总撤回耗时: 2.000ms", "平均撤回耗时: 2.000ms", "上次撤回耗时: 2.000ms",
                       "撤回历史内存占用: 0KB", "撤回历史总方块数: 4", "单次操作最大方块数: 3",
                       "====================="}));
}

}  // namespace
}  // namespace voxel_test
