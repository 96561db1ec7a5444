// The whole-map merge of a played map: what the merged object draws and answers, what is left of
// the world, and the map that can no longer be saved.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/platform/files.h"
#include "engine/render/components.h"
#include "mapeditor/map_data_saver.h"
#include "world/simple_voxel_system.h"
#include "world/world_test_support.h"

namespace voxel_test {
namespace {

using engine::Vector3;
using engine::Vector3Int;

// Stone, an entry drawn with no material, and a lamp.
std::shared_ptr<const VoxelMaterialLibrary> StoneHoleLamp() {
  auto lib = std::make_shared<VoxelMaterialLibrary>();
  for (const char* name : {"石头", "空", "灯"}) {
    VoxelMaterialInfo info;
    info.displayName = name;
    info.material.emplace().name = name;
    lib->materials.emplace_back(info);
  }
  // Only the render material is removed. The entry itself stays, so the lamp keeps index 2.
  lib->materials[1]->material.reset();
  lib->materials[2]->isEmissive = true;
  return lib;
}

// Sets up a played map with every kind of cell the merge treats differently: drawn, emissive and
// undrawn. The tests rely on the exact positions, so moving a cell changes the expected face
// counts and ray hits.
class VoxelMerge : public WorldFixture {
 protected:
  VoxelMerge() {
    world->materialLibrary = StoneHoleLamp();
    AddMatchScene("合并地图", /*isPlayer=*/true);
    // A floor across two chunks, a lamp on it and an undrawn cell.
    std::vector<Vector3Int> floor;
    for (int x = 0; x < 24; ++x)
      for (int z = 0; z < 4; ++z) floor.push_back({x, 0, z});
    world->CreateVoxelsBatch(floor, 0);
    // Stands on the floor cell (20, 0, 1), which covers its bottom face and leaves five faces
    // open.
    world->CreateVoxel({20, 1, 1}, 2);
    world->CreateVoxel({3, 1, 3}, 1);
  }
  struct Aim {
    Vector3 point, normal;
  };
  // `to` only gives the direction: the ray runs 100 units and may hit beyond it. The mask holds
  // just the chunk layer, which the merged object shares, so the same call serves before and after
  // the merge.
  static std::optional<Aim> Ray(const Vector3& from, const Vector3& to) {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(from, engine::Vec3::Normalized(to - from), hit, 100, 1 << SimpleVoxelChunk::kChunkLayer))
      return std::nullopt;
    return Aim{hit.point, hit.normal};
  }
};

TEST_F(VoxelMerge, APlayedMapBecomesOneStaticMeshDrawnWithTheWorldsMaterials) {
  // Taken before the merge, which empties the material cache; the pointers are compared later to
  // show that the merged renderer uses these same materials and not copies.
  const std::vector<engine::MaterialPtr> materials = world->GetAllMaterials();
  size_t drawnIndices = 0;  // of the two entries with a material
  // In a chunk the submesh number is the material index, so 0 is stone and 2 the lamp; submesh 1,
  // the undrawn entry, is left out of the sum.
  for (const SimpleVoxelChunk* chunk : world->GetAllChunks())
    drawnIndices += chunk->mesh().GetTriangles(0).size() + chunk->mesh().GetTriangles(2).size();
  world->MergeAllChunksToSingleMesh();

  engine::GameObject* merged = engine::GameObject::Find("MergedVoxelMesh");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->layer(), SimpleVoxelChunk::kChunkLayer);
  EXPECT_TRUE(merged->isStatic);
  const engine::Mesh& mesh = *merged->GetComponent<engine::MeshFilter>()->sharedMesh;
  ASSERT_EQ(mesh.subMeshCount(), 2);  // stone, lamp: the entry without a material draws nothing
  // Equal totals show that the merge neither loses nor adds triangles, even at the border between
  // the chunks.
  EXPECT_EQ(mesh.GetTriangles(0).size() + mesh.GetTriangles(1).size(), drawnIndices);
  // Two triangles, so six indices, per face: 30 in all. The lamp's library index 2 has become
  // submesh 1, because the undrawn entry takes no slot.
  EXPECT_EQ(mesh.GetTriangles(1).size(), 5u * 6);  // the lamp's five open faces
  const auto& drawn = merged->GetComponent<engine::MeshRenderer>()->sharedMaterials();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], materials[0]);
  EXPECT_EQ(drawn[1], materials[2]);
  EXPECT_TRUE(drawn[1]->IsKeywordEnabled("_EMISSION_ON"));
  EXPECT_TRUE(log.Has("处理了 2/2 个Chunk", engine::LogType::Info));
  EXPECT_TRUE(log.Has("成功合并 2 种材质的Chunk为单个Mesh，材质顺序: 石头, 灯", engine::LogType::Info));

  // The world forgets its chunks and voxels at once, while the chunk objects are looked for only
  // after a step.
  EXPECT_EQ(world->GetChunkCount(), 0);
  EXPECT_FALSE(world->HasVoxel({0, 0, 0}));
  EXPECT_FALSE(world->areMaterialsCached);
  EXPECT_TRUE(world->cachedMaterials.empty());
  app.Step();
  EXPECT_EQ(engine::GameObject::Find("Chunk_0_0_0"), nullptr);
}

// Casts the same rays before and after the merge and expects the same point and normal, or a miss
// both times.
TEST_F(VoxelMerge, TheMergedColliderAnswersRaysWhereTheChunksDid) {
  struct Case {
    const char* what;
    Vector3 from, to;
  } cases[] = {
      {"floor top", {2.5f, 5, 2.5f}, {2.5f, 0, 2.5f}},
      {"floor side in the second chunk", {30, 0.5f, 1.5f}, {0, 0.5f, 1.5f}},
      {"lamp side", {20.5f, 1.5f, -5}, {20.5f, 1.5f, 5}},
      {"the undrawn cell collides", {3.5f, 5, 3.5f}, {3.5f, 0, 3.5f}},
      {"past the floor", {40, 5, 40}, {40, -5, 40}},
  };
  std::vector<std::optional<Aim>> before;
  for (const Case& c : cases) before.push_back(Ray(c.from, c.to));
  // Without these hits, rays that miss both times would pass the comparison and prove nothing.
  ASSERT_TRUE(before[0] && before[3]);
  // The undrawn cell lies at y = 1, so its top is at 2; a hit at 1 would mean that the ray had
  // passed through it to the floor.
  EXPECT_EQ(before[3]->point.y, 2.0f);
  world->MergeAllChunksToSingleMesh();
  app.Step();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::optional<Aim> after = Ray(cases[i].from, cases[i].to);
    // A hit must stay a hit and a miss a miss; the last case misses and ends at the next line.
    ASSERT_EQ(after.has_value(), before[i].has_value());
    if (!after) continue;
    EXPECT_LT(engine::Vec3::Distance(after->point, before[i]->point), 1e-4f);
    EXPECT_LT(engine::Vec3::Distance(after->normal, before[i]->normal), 1e-4f);
  }
}

// Every refused merge must leave the chunks as they were, so the cases can run one after another
// on the same world.
TEST_F(VoxelMerge, CreateModeAnEmptyLibraryOrNothingDrawnChangeNothing) {
  struct Case {
    const char* what;
    bool isPlayer;
    std::shared_ptr<const VoxelMaterialLibrary> library;
    const char* error;
    const char* warning;
  } cases[] = {
      {"create mode", false, StoneHoleLamp(), nullptr, nullptr},
      {"empty library", true, std::make_shared<VoxelMaterialLibrary>(), "材质库为空，无法合并Chunk", nullptr},
      {"no library", true, nullptr, "材质库为空，无法合并Chunk", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config->isPlayer = c.isPlayer;
    world->materialLibrary = c.library;
    // Created right before the merge, so the checks below see the messages of this case and not
    // those of the setup or of earlier cases.
    LogRecorder merge;
    world->MergeAllChunksToSingleMesh();
    EXPECT_EQ(engine::GameObject::Find("MergedVoxelMesh"), nullptr);
    EXPECT_EQ(world->GetChunkCount(), 2);
    EXPECT_FALSE(world->isMerged());
    if (c.error) {
      EXPECT_TRUE(merge.Has(c.error, engine::LogType::Error));
    } else {
      // Create mode is an ordinary state and not an error: the merge does nothing and logs
      // nothing.
      EXPECT_TRUE(merge.entries.empty());
    }
  }
  // Only the undrawn entry in use: nothing to merge.
  config->isPlayer = true;
  // The last case left the library null, which would end in the empty-library error before the
  // drawn materials are looked at.
  world->materialLibrary = StoneHoleLamp();
  world->ClearAllVoxels();
  world->CreateVoxel({1, 1, 1}, 1);
  LogRecorder merge;
  world->MergeAllChunksToSingleMesh();
  EXPECT_TRUE(merge.Has("没有找到有效的材质进行合并", engine::LogType::Warning));
  app.Step();
  EXPECT_EQ(engine::GameObject::Find("MergedVoxelMesh"), nullptr);
  // The chunk with the undrawn cell survives, as nothing was merged in its place.
  EXPECT_EQ(world->GetChunkCount(), 1);
}

TEST_F(VoxelMerge, AMergedMapIsNotSaved) {
  // A first save succeeds, which shows that the later refusal comes from the merge and not from
  // the map or its name.
  ASSERT_TRUE(world->SaveMap("合并地图"));
  const auto path = *MapDataSaver::GetMapFilePath("合并地图");
  const auto before = engine::Files::ReadAllBytes(path);
  ASSERT_TRUE(before);
  world->MergeAllChunksToSingleMesh();
  LogRecorder save;
  EXPECT_FALSE(world->SaveMap("合并地图"));
  EXPECT_TRUE(save.Has("地图已合并，无法保存", engine::LogType::Error));
  const auto after = engine::Files::ReadAllBytes(path);
  ASSERT_TRUE(after);
  // The bytes are compared as well as the result, so a save that reported failure after touching
  // the file would be noticed.
  EXPECT_EQ(*after, *before);
}

}  // namespace
}  // namespace voxel_test
