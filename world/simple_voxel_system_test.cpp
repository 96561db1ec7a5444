// The world's registry, queries, rebuild scheduling, light-radius rebuilds, the map start road and
// the create/play switch, in a headless scene.
#include "world/simple_voxel_system.h"

#include "engine/core/scene_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/time.h"
#include "engine/platform/files.h"
#include "mapeditor/map_data_saver.h"
#include "world/world_test_support.h"

namespace voxel_test {
namespace {

using engine::Vector3Int;

using VoxelWorld = WorldFixture;

// Counts the triangles the chunk's collider reports, three indices each, rather than those of its
// render mesh, so a test can check the two separately.
int ColliderTriangles(const SimpleVoxelChunk& chunk) {
  std::vector<engine::Vector3> positions;
  std::vector<uint32_t> indices;
  chunk.voxelCollider->CollectSurface(positions, indices);
  return static_cast<int>(indices.size() / 3);
}

// A query must not create the chunk it looks into: the count is still 0 after both lookups. The
// cell (-1, -1, -1) then checks that negative positions round down, to chunk (-1, -1, -1) with
// local cell 15 on each axis, and not towards zero into chunk 0.
TEST_F(VoxelWorld, QueriesOnMissingChunksAnswerNoVoxel) {
  EXPECT_FALSE(world->HasVoxel({3, 4, 5}));
  EXPECT_EQ(world->GetVoxelData({3, 4, 5}).materialIndex, -1);
  EXPECT_EQ(world->GetChunkCount(), 0);
  world->CreateVoxel({-1, -1, -1}, kDirt);
  EXPECT_TRUE(world->HasVoxel({-1, -1, -1}));
  EXPECT_EQ(world->GetVoxelData({-1, -1, -1}).materialIndex, kDirt);
  EXPECT_FALSE(world->HasVoxel({-1, -1, -2}));  // same chunk, empty cell
  EXPECT_EQ(world->GetVoxelCount(), 1);
}

// With the default 16-cell chunks, chunk (-1, 0, 2) starts at (-1 x 16, 0, 2 x 16) = (-16, 0, 32).
// Asking for the same coordinate again must return the same object and leave the count at 1.
TEST_F(VoxelWorld, ChunksAreNamedChildObjectsOnLayerTwelveAtTheirOrigin) {
  SimpleVoxelChunk& chunk = world->GetOrCreateChunk({-1, 0, 2});
  EXPECT_EQ(chunk.gameObject().name(), "Chunk_-1_0_2");
  EXPECT_EQ(chunk.gameObject().layer(), 12);
  EXPECT_EQ(chunk.transform().parent(), &world->transform());
  EXPECT_EQ(chunk.transform().position(), engine::Vector3(-16, 0, 32));
  EXPECT_EQ(&world->GetOrCreateChunk({-1, 0, 2}), &chunk);
  EXPECT_EQ(world->GetChunkCount(), 1);
}

TEST_F(VoxelWorld, SetCurrentMaterialIgnoresIndicesOutsideTheLibrary) {
  AddMatchScene("m", false);
  struct Case {
    int index;
    int expected;
  };
  // Starts from a valid index so that a rejected one has something to leave unchanged. The rows
  // share this state, so the accepted index comes last: after it the current material is no longer
  // 1.
  world->currentMaterialIndex = 1;
  for (const Case& c : {Case{-1, 1}, Case{kLibrarySize, 1}, Case{99, 1}, Case{kLamp, kLamp}}) {
    SCOPED_TRACE(c.index);
    const int refreshes = ui->materialListRefreshCount();
    world->SetCurrentMaterial(c.index);
    EXPECT_EQ(world->currentMaterialIndex, c.expected);
    // In this table index equals expected just for the accepted row, so it doubles as the test for
    // acceptance: a rejected index must not refresh the material list either.
    EXPECT_EQ(ui->materialListRefreshCount(), refreshes + (c.index == c.expected ? 1 : 0));
  }
  EXPECT_EQ(log.Count("切换到材质 5: 灯"), 1);
}

TEST_F(VoxelWorld, AChunkThatLosesItsLastVoxelStaysAndRebuildsEmpty) {
  world->CreateVoxel({1, 1, 1}, kStone);
  SimpleVoxelChunk* chunk = world->FindChunk({0, 0, 0});
  ASSERT_NE(chunk, nullptr);
  EXPECT_GT(chunk->mesh().vertexCount(), 0);
  // Goes to the chunk directly, past the world's edit path. RemoveVoxel takes a local cell, which
  // equals the world position here because the chunk is the one at the origin.
  chunk->RemoveVoxel({1, 1, 1});
  chunk->RebuildMesh();
  // The registry keeps an emptied chunk, so a pointer to it stays good. Its mesh and its collider
  // must both end up empty, or a removed cell would still be drawn or still stop rays.
  EXPECT_EQ(world->FindChunk({0, 0, 0}), chunk);
  EXPECT_EQ(chunk->mesh().vertexCount(), 0);
  EXPECT_EQ(ColliderTriangles(*chunk), 0);
}

// Rays against the chunks' colliders: glass, road points and customPrefab cells are solid, indices
// the library lacks are not, two glass cells of one material show no face between them, a cell
// written without a rebuild counts at once, and the hit names the chunk whose face it is.
TEST_F(VoxelWorld, RaysMeetEveryLibraryMaterialAsSolid) {
  auto lib = std::make_shared<VoxelMaterialLibrary>(*TestLibrary());
  VoxelMaterialInfo crate = *lib->materials[kStone];
  crate.customPrefab = [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
    return scene.CreateObject("Crate", parent);  // no collider of its own: only the cell collides
  };
  lib->materials.emplace_back(crate);
  world->materialLibrary = lib;
  // Index 99 is outside the library. The cell lies straight in the path of the first ray below,
  // which would stop at distance 5 if the cell were solid.
  world->SetVoxelRaw({0, 1, 0}, 99);
  // Two touching cells of one material, filling x = 2 to 4. The face between them at x = 3 must
  // not count as a surface.
  world->SetVoxelRaw({2, 1, 0}, kGlass);
  world->SetVoxelRaw({3, 1, 0}, kGlass);
  world->SetVoxelRaw({6, 1, 0}, kRoad);
  // The crate was appended last, so its index is size - 1. Its prefab has no collider, which
  // leaves the cell itself as the one thing the ray can meet.
  world->SetVoxelRaw({4, 1, 5}, lib->size() - 1);
  world->SetVoxelRaw({17, 1, 0}, kStone);
  // Raw writes leave the meshes alone, so one rebuild at the end covers all the cells written
  // above.
  world->RebuildAllChunks();
  SimpleVoxelChunk* home = world->FindChunk({0, 0, 0});
  SimpleVoxelChunk* next = world->FindChunk({1, 0, 0});
  // Distances run from the ray's origin to the cell's face: from x = -5 to the glass at x = 2 is
  // 7, and from y = 5 down to a cell top at y = 2 is 3. The ray that starts inside the glass at x
  // = 2.5 leaves at x = 4, so 1.5, and its normal points back against the ray.
  struct Case {
    const char* what;
    engine::Vector3 from, direction;
    float distance;
    engine::Vector3 normal;
    SimpleVoxelChunk* chunk;
  } cases[] = {
      {"past the unknown index into the glass", {-5, 1.5f, 0.5f}, {1, 0, 0}, 7, {-1, 0, 0}, home},
      {"out of the glass pair at its far side", {2.5f, 1.5f, 0.5f}, {1, 0, 0}, 1.5f, {-1, 0, 0}, home},
      {"onto the road point", {6.5f, 5, 0.5f}, {0, -1, 0}, 3, {0, 1, 0}, home},
      {"onto the customPrefab cell", {4.5f, 5, 5.5f}, {0, -1, 0}, 3, {0, 1, 0}, home},
      {"across the chunk border", {10, 1.5f, 0.5f}, {1, 0, 0}, 7, {-1, 0, 0}, next},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast(c.from, c.direction, hit, 50));
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    EXPECT_EQ(hit.normal, c.normal);
    // The collider tells which chunk was hit. The ray from x = 10 starts over the first chunk but
    // must name the second, which owns the cell at x = 17.
    EXPECT_EQ(hit.collider, c.chunk->voxelCollider);
  }
  engine::RaycastHit hit;
  // The same ray as the last case with the chunk layer masked out: nothing else stands in its way,
  // so it must miss.
  EXPECT_FALSE(engine::Physics::Raycast({10, 1.5f, 0.5f}, {1, 0, 0}, hit, 50, ~(1 << SimpleVoxelChunk::kChunkLayer)));
  home->SetVoxelRaw({8, 1, 0}, kStone);  // no rebuild
  // The new cell fills x = 8 to 9, so a ray going back from x = 10 meets it after 1 unit. The
  // collider reads the cells and not the built mesh, which is why no rebuild is needed first.
  ASSERT_TRUE(engine::Physics::Raycast({10, 1.5f, 0.5f}, {-1, 0, 0}, hit, 50));
  EXPECT_NEAR(hit.distance, 1, 1e-4f);
}

TEST_F(VoxelWorld, AnEditOnAChunkFaceRebuildsTheNeighbourAcrossIt) {
  // The neighbours must exist beforehand for their rebuilds to be counted. Chunk (1, 0, 0) is the
  // control: it touches local x 15, not the edited x 0, so it must stay at 0 rebuilds.
  for (const Vector3Int& c : {Vector3Int{0, 0, 0}, Vector3Int{-1, 0, 0}, Vector3Int{0, 1, 0}, Vector3Int{1, 0, 0}})
    world->GetOrCreateChunk(c);
  world->CreateVoxel({0, 15, 5}, kStone);  // local x 0 and y 15
  EXPECT_EQ(world->FindChunk({0, 0, 0})->rebuildCount(), 1);
  EXPECT_EQ(world->FindChunk({-1, 0, 0})->rebuildCount(), 1);
  EXPECT_EQ(world->FindChunk({0, 1, 0})->rebuildCount(), 1);
  EXPECT_EQ(world->FindChunk({1, 0, 0})->rebuildCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Rebuild scheduling

TEST_F(VoxelWorld, TwoRequestsWithinTheDelayGiveOneRoutineAndOneRebuildLater) {
  world->GetOrCreateChunk({0, 0, 0});
  world->GetOrCreateChunk({1, 0, 0});
  // Pretends a rebuild has just run. Without this the first request could fall outside
  // REBUILD_DELAY and be carried out at once instead of being scheduled.
  world->lastRebuildTime = engine::Time::time();
  // Adding a chunk just queues it; ProcessDelayedRebuild decides between rebuilding now and
  // starting the delayed routine.
  world->AddPendingRebuildChunk({0, 0, 0});
  world->ProcessDelayedRebuild();
  EXPECT_TRUE(world->isRebuildScheduled);
  app.Step(2);  // 1/30 s later
  world->AddPendingRebuildChunk({1, 0, 0});
  world->ProcessDelayedRebuild();
  // The second request joins the waiting set. Both chunks are still pending and neither has been
  // rebuilt, as 1/30 s is less than the 0.1 s delay.
  EXPECT_EQ(world->GetPendingRebuildCount(), 2);
  EXPECT_EQ(world->FindChunk({0, 0, 0})->rebuildCount(), 0);
  app.StepSeconds(0.1);
  EXPECT_EQ(world->GetPendingRebuildCount(), 0);
  EXPECT_FALSE(world->isRebuildScheduled);
  EXPECT_EQ(world->FindChunk({0, 0, 0})->rebuildCount(), 1);
  EXPECT_EQ(world->FindChunk({1, 0, 0})->rebuildCount(), 1);
  // One message naming two chunks shows that a single pass served both requests; two routines
  // would have logged twice or rebuilt a chunk again.
  EXPECT_EQ(log.Count("延迟重建完成: 2个区块"), 1);
}

TEST_F(VoxelWorld, ARequestLongAfterTheLastRebuildRunsAtOnce) {
  world->GetOrCreateChunk({0, 0, 0});
  // 0.5 s is well past the 0.1 s delay, so the request below needs no waiting.
  app.StepSeconds(0.5);
  world->AddPendingRebuildChunk({0, 0, 0});
  world->AddPendingRebuildChunk({7, 7, 7});  // no such chunk: skipped
  world->ProcessDelayedRebuild();
  EXPECT_FALSE(world->isRebuildScheduled);
  EXPECT_EQ(world->FindChunk({0, 0, 0})->rebuildCount(), 1);
  EXPECT_EQ(log.Count("延迟重建完成: 1个区块"), 1);
  // The pass above emptied the pending set, including the coordinate without a chunk, so a forced
  // rebuild finds nothing to do and says so.
  world->ForceImmediateRebuild();
  EXPECT_EQ(log.Count("没有待重建的区块"), 1);
}

// A whole-map rebuild while the game runs: every chunk once, paced by the frame's budget.
TEST_F(VoxelWorld, AWholeMapRebuildWithinTheBudgetRebuildsEachChunkOncePacedByTheBudget) {
  // One flat layer of 96 x 96 cells: 96 / 16 = 6 chunks along each axis, 36 in all.
  for (int x = 0; x < 96; ++x)
    for (int z = 0; z < 96; ++z) world->SetVoxelRaw({x, 0, z}, kStone);
  ASSERT_EQ(world->GetChunkCount(), 36);
  // The small budget is meant to spread the work over frames, while 100 s is far more than the
  // whole rebuild should use. The chunk counts must come out the same either way.
  for (const double budget : {0.003, 100.0}) {
    SCOPED_TRACE(budget);
    std::vector<int> before;
    for (SimpleVoxelChunk* c : world->GetAllChunks()) before.push_back(c->rebuildCount());
    WorkMeter meter(*world, nullptr);
    // The budget is measured on the meter's clock rather than real time, so the pacing does not
    // depend on the machine. The meter belongs to this pass of the loop, so the clock is set anew
    // before each routine starts.
    world->workClock = [&meter] { return meter.Look(); };
    world->frameWorkBudgetSeconds = budget;
    const double start = meter.Now();
    engine::RoutineHandle rebuild = world->StartRoutine(world->RebuildAllChunksWithinBudget());
    const auto shares = FrameShares(app, meter, start, [&rebuild] { return !rebuild.IsRunning(); });
    ExpectPacedByBudget(shares, budget, WorkMeter::kRebuild);
    const auto chunks = world->GetAllChunks();
    // GetAllChunks answers in registration order, so entry i is the same chunk in both lists.
    // Comparing with the earlier count keeps the second budget independent of the rebuilds done
    // under the first.
    for (size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(chunks[i]->rebuildCount(), before[i] + 1);
  }
}

TEST_F(VoxelWorld, LightRadiusRebuildsChunksWhoseCentreIsWithinReach) {
  // Seven chunks along each axis leave a margin around the lights near the origin, so no count is
  // cut short by the edge of the grid.
  for (int x = -3; x <= 3; ++x)
    for (int y = -3; y <= 3; ++y)
      for (int z = -3; z <= 3; ++z) world->GetOrCreateChunk({x, y, z});
  struct Case {
    const char* name;
    Vector3Int light;
    // The reach of 21.86 separates each count from the next chunks out. From the corner those are
    // 26.53 away, from the chunk centre 22.63 (the edge neighbours), and from the face centre 24.
    // The eight edge chunks of the face case lie at sqrt(16^2 + 8^2) = 17.89, inside the reach.
    int rebuilt;
  };
  // Reach: 16 x 1.732 x 0.5 + 8 = 21.86 from a chunk centre.
  const Case cases[] = {
      {"on a chunk corner", {0, 0, 0}, 8},      // the eight chunks around it, centres 13.86 away
      {"at a chunk centre", {8, 8, 8}, 7},      // itself and its six face neighbours, 16 away
      {"on a face centre", {8, 8, 0}, 2 + 8},   // the two sharing the face and eight edge ones, 19.6 away
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> before;
    for (SimpleVoxelChunk* chunk : world->GetAllChunks()) before.push_back(chunk->rebuildCount());
    world->RebuildChunksInLightRadius(c.light, world->lightMaxDistance);
    int rebuilt = 0;
    const auto all = world->GetAllChunks();
    // Sums the differences, because rebuild counts carry over from one case to the next.
    for (size_t i = 0; i < all.size(); ++i) rebuilt += all[i]->rebuildCount() - before[i];
    EXPECT_EQ(rebuilt, c.rebuilt);
  }
}

TEST_F(VoxelWorld, ALampLightsTheFloorOfTheNeighbouringChunk) {
  // The floor spans x = 0 to 31, two chunks. The lamp goes into the last column of the first, so
  // light in the second has to cross the border.
  for (int x = 0; x < 32; ++x)
    for (int z = 0; z < 4; ++z) world->CreateVoxel({x, 0, z}, kStone);
  world->CreateVoxel({15, 1, 1}, kLamp);
  // Placing an emissive material also records the cell as a light source.
  EXPECT_EQ(world->lightSourcePositions.count({15, 1, 1}), 1u);
  const engine::Mesh& next = world->FindChunk({1, 0, 0})->mesh();
  // Starts below any real light value, so if no vertex is found at the wanted corner the
  // comparison at the end fails instead of passing by accident.
  float lit = -1;
  for (const engine::PackedVoxelVertex& p : next.packedVoxelVertices()) {
    const engine::VoxelVertex v = engine::Unpack(p);
    // Vertex positions are local to the chunk. Several faces can share this corner with a vertex
    // each, so the brightest is taken; about 3 x (1 - 0.207) = 2.38 is expected.
    if (v.position == engine::Vector3(0, 1, 0)) lit = std::max(lit, v.light.x);  // world (16, 1, 0)
  }
  // 1.66 from the lamp's centre (15.5, 1.5, 1.5): emission 2 x multiplier 1.5 x (1 - 1.66 / 8),
  // to the half float's precision (2^-11 of the value).
  EXPECT_NEAR(lit, 2.0f * 1.5f * (1.0f - std::sqrt(0.25f + 0.25f + 2.25f) / 8.0f), 2e-3f);
}

// ---------------------------------------------------------------------------------------------
// Render materials, customPrefab instances, index width

TEST_F(VoxelWorld, RenderMaterialsFollowTheLibraryEntries) {
  auto lib = std::make_shared<VoxelMaterialLibrary>(*TestLibrary());
  // This entry and the hole appended below must each leave an empty slot. Dropping them would
  // shift later materials away from their library indices.
  lib->materials[kDirt]->material.reset();  // an entry without a material
  lib->materials[kStone]->material->maxBrightness = 1.25f;
  lib->materials[kGlass]->material->color.a = 0.4f;
  lib->materials[kLamp]->selfBrightness = 2.5f;
  lib->materials[kLamp]->emissionColor = {1, 0.5f, 0, 1};
  lib->materials.emplace_back();  // a hole in the array
  // The library has to be complete before the first GetAllMaterials call, since the list is built
  // once and then reused.
  world->materialLibrary = lib;
  const auto& mats = world->GetAllMaterials();
  ASSERT_EQ(mats.size(), lib->materials.size());
  EXPECT_EQ(mats[kDirt], nullptr);
  EXPECT_EQ(mats.back(), nullptr);
  ASSERT_NE(mats[kStone], nullptr);
  EXPECT_FLOAT_EQ(mats[kStone]->GetFloat("_MaxBrightness"), 1.25f);
  EXPECT_FALSE(mats[kStone]->IsKeywordEnabled("_EMISSION_ON"));
  EXPECT_EQ(mats[kGlass]->blend, engine::MaterialBlend::Alpha);
  ASSERT_NE(mats[kLamp], nullptr);
  EXPECT_TRUE(mats[kLamp]->IsKeywordEnabled("_EMISSION_ON"));
  EXPECT_FLOAT_EQ(mats[kLamp]->GetFloat("_EmissionIntensity"), 2.5f);
  EXPECT_EQ(mats[kLamp]->GetColor("_EmissionColor"), engine::Color(1, 0.5f, 0, 1));
  // Built once; every chunk shares them, sub-mesh i drawing with material i.
  EXPECT_EQ(&world->GetAllMaterials(), &mats);
  world->CreateVoxel({0, 0, 0}, kStone);
  SimpleVoxelChunk* chunk = world->FindChunk({0, 0, 0});
  EXPECT_EQ(chunk->meshRenderer->sharedMaterials(), mats);
  // There is a sub-mesh for each library slot, empty ones included, so that sub-mesh and material
  // indices stay equal.
  EXPECT_EQ(chunk->mesh().subMeshCount(), static_cast<int>(mats.size()));
  // A lone cube has 6 faces of 2 triangles with 3 indices each: 36 indices, and 12 triangles in
  // the collider.
  EXPECT_EQ(chunk->mesh().GetTriangles(kStone).size(), 36u);
  EXPECT_EQ(ColliderTriangles(*chunk), 12);
}

TEST_F(VoxelWorld, CustomPrefabVoxelsPlaceAnInstanceWhoseBodyFollowsCreateMode) {
  AddMatchScene("m", false);
  auto lib = std::make_shared<VoxelMaterialLibrary>(*TestLibrary());
  VoxelMaterialInfo crate = *lib->materials[kStone];
  crate.customPrefabPosition = {0, 0.25f, 0};
  crate.customPrefab = [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
    auto& go = scene.CreateObject("Crate", parent);
    go.AddComponent<engine::BoxCollider>();
    go.AddComponent<engine::Rigidbody>();
    // A rotation of the prefab's own, so that the identity check below shows the chunk resetting
    // it instead of merely leaving it alone.
    go.transform().SetLocalRotation(engine::Quat::Euler(0, 45, 0));
    return go;
  };
  lib->materials.emplace_back(crate);
  const int crateIndex = lib->size() - 1;
  world->materialLibrary = lib;
  // Set before the voxel is placed, so the instance starts out in create mode, with a body that
  // moves freely and a collider that is on.
  ui->isCreateMode = true;
  // World (17, 2, 3) is local cell (1, 2, 3) of chunk (1, 0, 0). The bottom centre (17.5, 2, 3.5)
  // plus the 0.25 offset in y gives the position expected below.
  world->CreateVoxel({17, 2, 3}, crateIndex);
  SimpleVoxelChunk* chunk = world->FindChunk({1, 0, 0});
  ASSERT_EQ(chunk->prefabInstanceCount(), 1);
  auto* crateObject = chunk->transform().Find("Crate");
  ASSERT_NE(crateObject, nullptr);
  // Rebuilt: at the cell's bottom centre plus the offset, identity rotation.
  EXPECT_EQ(crateObject->position(), engine::Vector3(17.5f, 2.25f, 3.5f));
  EXPECT_NEAR(engine::Quat::Angle(crateObject->rotation(), engine::Quat::identity), 0.0f, 1e-3f);
  auto* body = crateObject->gameObject().GetComponent<engine::Rigidbody>();
  auto* box = crateObject->gameObject().GetComponent<engine::BoxCollider>();
  EXPECT_FALSE(body->isKinematic());
  EXPECT_TRUE(box->enabled());
  // Leaving create mode must reach instances that already exist: the body turns kinematic and the
  // box is switched off.
  world->SwitchToCreateMode(false);
  EXPECT_TRUE(body->isKinematic());
  EXPECT_FALSE(box->enabled());
  EXPECT_EQ(log.Count("CustomPrefab碰撞体已关闭，影响对象数: 1"), 1);
  // Removing the voxel takes its instance along; the test makes no separate rebuild call for it.
  chunk->RemoveVoxel({1, 2, 3});
  EXPECT_EQ(chunk->prefabInstanceCount(), 0);
}

TEST_F(VoxelWorld, AChunkPastSixtyFiveThousandVerticesKeepsEveryIndex) {
  // Must come before the first chunk, as the size is fixed from then on. The default 16-cell chunk
  // could not hold enough separate cubes for this test: 2048 x 24 = 49152 vertices.
  world->chunkSize = 20;
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 20; ++y)
      for (int z = 0; z < 20; ++z)
        if ((x + y + z) % 2 == 0) world->GetOrCreateChunk({0, 0, 0}).SetVoxelRaw({x, y, z}, kStone);
  // The checkerboard fills 4000 of 8000 cells and no two of them share a face, so nothing is
  // hidden or merged: 4000 x 24 = 96000 vertices and 4000 x 12 = 48000 triangles.
  SimpleVoxelChunk* chunk = world->FindChunk({0, 0, 0});
  chunk->RebuildMesh();
  EXPECT_EQ(chunk->mesh().vertexCount(), 96000);
  EXPECT_EQ(chunk->mesh().indexFormat(), engine::IndexFormat::UInt32);
  const auto& tris = chunk->mesh().GetTriangles(kStone);
  // The highest index must be the last vertex, 95999. Cut down to 16 bits, no index could exceed
  // 65535.
  EXPECT_EQ(*std::max_element(tris.begin(), tris.end()), 95999u);
  EXPECT_EQ(ColliderTriangles(*chunk), 48000);
}

// ---------------------------------------------------------------------------------------------
// Start road and mode switch

class StartRoad : public WorldFixture {
 protected:
  // A map file for the named map, written by a world of its own.
  void WriteMapFile(const std::string& name) {
    auto path = MapDataSaver::GetMapFilePath(name);
    ASSERT_TRUE(path);
    ASSERT_TRUE(engine::Files::CreateDirectories(path->parent_path()));
    // Two voxels of different materials, few enough that a loaded map cannot be mistaken for
    // generated ground with its 2500 cells.
    const std::vector<voxel::MapVoxel> voxels = {{{0, 0, 0}, kStone}, {{1, 0, 0}, kDirt}};
    auto packed = voxel::PackMapFile(voxel::EncodeMapBody(voxels, {}, {}, R"({"list":[]})"));
    ASSERT_TRUE(engine::Files::WriteFileAtomic(*path, packed.bytes));
  }
};

TEST_F(StartRoad, WithoutACameraNothingStarts) {
  AddMatchScene("新地图", /*isPlayer=*/false, /*withCamera=*/false);
  world->StartMap();
  // Many frames, so that ground generation or a mode switch started late would also show.
  app.Step(100);
  EXPECT_TRUE(log.Has("无法找到主相机！", engine::LogType::Error));
  EXPECT_EQ(world->GetVoxelCount(), 0);
  EXPECT_EQ(modeSwitches, 0);
}

TEST_F(StartRoad, PlayingANewMapSwitchesModeAndSpawnsThePlayerOnlyOnceTheGroundIsComplete) {
  AddMatchScene("新地图", /*isPlayer=*/true);
  world->StartMap();
  // StartMap returns before the ground is done. Neither the mode switch nor the player may come
  // early, or the player would appear with no finished floor below; three frames later that must
  // still hold.
  EXPECT_EQ(modeSwitches, 0);
  EXPECT_EQ(game->initPlayerCount(), 0);
  EXPECT_FALSE(switchButton->activeSelf());
  app.Step(3);
  EXPECT_EQ(game->initPlayerCount(), 0);
  app.Step(100);
  // The default map size of 50 gives one layer of 50 x 50 = 2500 cells.
  EXPECT_EQ(world->GetVoxelCount(), 2500);
  EXPECT_EQ(modeSwitches, 1);
  EXPECT_FALSE(ui->isCreateMode);
  EXPECT_EQ(game->initPlayerCount(), 1);
  EXPECT_EQ(log.Count("地面加载完毕，可以进入游戏"), 1);
  // Play mode: chunk objects are static.
  for (SimpleVoxelChunk* chunk : world->GetAllChunks()) EXPECT_TRUE(chunk->gameObject().isStatic);
  // Starting in play mode never writes the map.
  EXPECT_FALSE(engine::Files::Exists(*MapDataSaver::GetMapFilePath("新地图")));
}

TEST_F(StartRoad, EditingANewMapEntersCreateModeAfterTheGround) {
  AddMatchScene("新地图", /*isPlayer=*/false);
  world->StartMap();
  // The button is shown as soon as StartMap returns, while the mode itself changes after the
  // ground is complete.
  EXPECT_TRUE(switchButton->activeSelf());
  app.Step(100);
  EXPECT_TRUE(ui->isCreateMode);
  EXPECT_EQ(modeSwitches, 1);
  for (SimpleVoxelChunk* chunk : world->GetAllChunks()) EXPECT_FALSE(chunk->gameObject().isStatic);
}

// What each road should end in: playing leaves create mode off and hides the switch button,
// editing does the opposite.
struct ExistingMapCase {
  bool isPlayer;
  bool createMode;
  bool buttonShown;
};

class ExistingMapRoad : public StartRoad, public ::testing::WithParamInterface<ExistingMapCase> {};

TEST_P(ExistingMapRoad, LoadsThenSwitchesToTheModeOfTheRoadWithoutSaving) {
  const ExistingMapCase c = GetParam();
  WriteMapFile("旧地图");
  AddMatchScene("旧地图", c.isPlayer);
  const auto path = *MapDataSaver::GetMapFilePath("旧地图");
  // Read before the start, so the comparison at the end catches a save made at any point on the
  // road.
  const auto before = engine::Files::ReadAllBytes(path);
  world->StartMap();
  app.Step(10);
  // Exactly the file's two voxels: an existing map must not get generated ground as well.
  EXPECT_EQ(world->GetVoxelCount(), 2);
  EXPECT_EQ(world->GetVoxelData({1, 0, 0}).materialIndex, kDirt);
  EXPECT_EQ(ui->isCreateMode, c.createMode);
  EXPECT_EQ(modeSwitches, 1);
  EXPECT_EQ(switchButton->activeSelf(), c.buttonShown);
  EXPECT_EQ(game->initPlayerCount(), 0);  // only a new map's ground spawns the player
  EXPECT_EQ(engine::Files::ReadAllBytes(path).value_or({}), before.value_or({}));
}

INSTANTIATE_TEST_SUITE_P(PlayAndEdit, ExistingMapRoad,
                         ::testing::Values(ExistingMapCase{true, false, false}, ExistingMapCase{false, true, true}));

class DamagedMapRoad : public StartRoad, public ::testing::WithParamInterface<bool> {};

// Played or edited, a map file that cannot be read starts nothing, saves nothing, tells the
// player and goes back to the menu 3 s later.
TEST_P(DamagedMapRoad, StartsNothingAndReturnsToTheMenu) {
  const bool isPlayer = GetParam();
  WriteMapFile("坏地图");
  const auto path = *MapDataSaver::GetMapFilePath("坏地图");
  std::vector<uint8_t> bytes = engine::Files::ReadAllBytes(path).value_or({});
  bytes.resize(10);  // the count and part of the first voxel record
  ASSERT_TRUE(engine::Files::WriteFileAtomic(path, bytes));
  AddMatchScene("坏地图", isPlayer);
  // Shared, because the registered scene callback is stored outside this function and may outlive
  // it; its copy keeps the flag alive.
  auto returned = std::make_shared<bool>(false);
  engine::SceneManager::Register(UiControl::kMenuScene, 0, [returned](engine::Scene&) { *returned = true; });
  world->StartMap();
  // After 1 s the failure tip is up but the 3 s wait is still running. The further 2.5 s bring the
  // total to 3.5 s, past the return.
  app.StepSeconds(1);
  EXPECT_EQ(world->GetVoxelCount(), 0);
  EXPECT_EQ(modeSwitches, 0);
  EXPECT_EQ(game->initPlayerCount(), 0);
  EXPECT_EQ(hud->currentTip(), SimpleVoxelSystem::kMapLoadFailedTip);
  EXPECT_FALSE(*returned);
  app.StepSeconds(2.5f);
  EXPECT_TRUE(*returned);
  // The damaged file must stay byte for byte as it was, so a failed load never replaces the
  // player's map with an empty one.
  EXPECT_EQ(engine::Files::ReadAllBytes(path).value_or({}), bytes);
}

INSTANTIATE_TEST_SUITE_P(PlayAndEdit, DamagedMapRoad, ::testing::Bool());

TEST_F(VoxelWorld, LeavingCreateModeMarksChunksStaticAndClearsTheLineTool) {
  world->CreateVoxel({0, 0, 0}, kStone);
  // x = 40 falls into chunk 2 (32 to 47), so there are two chunk objects to check.
  world->CreateVoxel({40, 0, 0}, kStone);
  world->enableLineMode = true;
  world->lineStartPoint = Vector3Int(1, 2, 3);
  world->SwitchToCreateMode(true);
  for (SimpleVoxelChunk* chunk : world->GetAllChunks()) EXPECT_FALSE(chunk->gameObject().isStatic);
  // Entering create mode leaves the line tool alone; leaving it switches the tool off and forgets
  // the start point.
  EXPECT_TRUE(world->enableLineMode);
  world->SwitchToCreateMode(false);
  for (SimpleVoxelChunk* chunk : world->GetAllChunks()) EXPECT_TRUE(chunk->gameObject().isStatic);
  EXPECT_FALSE(world->enableLineMode);
  EXPECT_FALSE(world->lineStartPoint);
  // Both switches update the two chunks, so this message appears twice, while the one for leaving
  // create mode appears once.
  EXPECT_EQ(log.Count("已更新 2 个Chunk的customPrefab碰撞体状态"), 2);
  EXPECT_EQ(log.Count("切换到非创造模式，更新customPrefab碰撞体状态"), 1);
}

TEST_F(VoxelWorld, TheLineToolDropdownGetsItsFiveOptionsAtStart) {
  AddMatchScene("m", false);
  auto& dropdown = app.scene().CreateObject("LineDropdown").AddComponent<DropdownControl>();
  // Assigned before StartMap, which fills in the options and connects the dropdown to the line
  // tool.
  world->lineAlgorithmDropdown = dropdown;
  world->StartMap();
  EXPECT_EQ(dropdown.options(), (std::vector<std::string>{"关闭", "直线填充", "直角填充", "平面填充", "球体填充"}));
  EXPECT_EQ(dropdown.value(), 0);
  // Changing the value drives the world directly: option 3 turns the line tool on with the plane
  // shape, and option 0 turns it off.
  dropdown.SetValue(3);
  EXPECT_TRUE(world->enableLineMode);
  EXPECT_EQ(world->lineAlgorithm, LineAlgorithm::Plane);
  dropdown.SetValue(0);
  EXPECT_FALSE(world->enableLineMode);
}

}  // namespace
}  // namespace voxel_test
