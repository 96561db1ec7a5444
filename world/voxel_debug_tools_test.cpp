// The voxel world's developer aids: the log reports, the cube pool and the face test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "world/simple_voxel_system.h"
#include "world/voxel_face_test.h"
#include "world/voxel_object_pool.h"
#include "world/world_test_support.h"

namespace voxel_test {
namespace {

using engine::Vector3;
using engine::Vector3Int;

// Keeps the message texts in the order they were logged and drops the log types, so one comparison
// covers a whole report: an extra, missing or moved line fails it.
std::vector<std::string> Lines(const LogRecorder& log) {
  std::vector<std::string> out;
  for (const auto& e : log.entries) out.push_back(e.message);
  return out;
}

class VoxelDebugReports : public WorldFixture {
 protected:
  void AddEye(const Vector3& from, const Vector3& at) {
    auto& eye = app.scene().CreateObject("Eye");
    eye.AddComponent<engine::Camera>();
    eye.SetTag("MainCamera");
    // The position comes before LookAt, because the direction to the target depends on where the
    // eye stands.
    eye.transform().SetPosition(from);
    eye.transform().LookAt(at);
  }
};

TEST_F(VoxelDebugReports, ThePropReportListsPropsTheirCollidersAndTheRaysHit) {
  {
    // No match scene has been added yet, so the report has no prop system to read and stops after
    // this single line.
    LogRecorder log;
    world->DebugPrefabDetection();
    EXPECT_EQ(Lines(log), (std::vector<std::string>{"CustomPrefabSystem未找到"}));
  }
  AddMatchScene("m", false);
  auto& crate = app.scene().CreateObject("木箱");
  crate.transform().SetPosition({0, 0, 5});
  // The layer is set on the crate alone. The lid made below keeps layer 0, which is why the
  // expected lines show 3 for one collider and 0 for the other.
  crate.SetLayer(3);
  crate.AddComponent<engine::BoxCollider>();
  auto& lid = app.scene().CreateObject("盖子", &crate.transform());
  // A switched-off collider on a child still counts: the report says two colliders and prints this
  // one with 启用: False.
  lid.AddComponent<engine::BoxCollider>().SetEnabled(false);
  props->AddPlacedPrefab(crate);
  struct Case {
    // From the origin, the first target looks straight at the crate at z = 5, the second straight
    // up past it. Only the ray line differs between the two reports.
    Vector3 at;
    std::string rayLine;
  } cases[] = {{{0, 0, 5}, "射线检测到: 木箱, 层级: 3"}, {{0, 50, 0}, "射线未检测到任何对象"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rayLine);
    // The second pass removes the first pass's eye at once, since no frame runs before the report
    // and two objects tagged MainCamera would leave it open which one casts the ray.
    if (engine::GameObject* old = engine::GameObject::Find("Eye")) app.scene().DestroyImmediate(*old);
    AddEye({0, 0, 0}, c.at);
    LogRecorder log;
    world->DebugPrefabDetection();
    EXPECT_EQ(Lines(log), (std::vector<std::string>{
                              "=== 预制体检测调试 ===", "预制体: 木箱, 层级: 3, 碰撞体数量: 2",
                              "  - 碰撞体: 木箱, 启用: True, 层级: 3", "  - 碰撞体: 盖子, 启用: False, 层级: 0",
                              "已摆放预制体数量: 1", c.rayLine, "=== 调试结束 ==="}));
  }
}

TEST_F(VoxelDebugReports, TheLinePreviewStateWritesItsNineLines) {
  world->enableLineMode = true;
  world->lineAlgorithm = LineAlgorithm::Sphere;
  // Only the build start is set, so the destroy start prints 无. No frame has run since line mode
  // was switched on, and the preview cube and material are expected not to exist yet.
  world->lineStartPoint = Vector3Int(1, -2, 3);
  LogRecorder log;
  world->DebugLinePreviewState();
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"=== 连线预览状态调试 ===", "连线模式启用: True", "连线算法: Sphere",
                                                  "建造连线起始点: (1, -2, 3)", "销毁连线起始点: 无",
                                                  "连线预览方块存在: False", "连线预览方块激活: False",
                                                  "连线预览材质存在: False", "=== 调试结束 ==="}));
}

TEST_F(VoxelDebugReports, RoadPointsAreShownThroughTheirChunks) {
  world->CreateVoxel({1, 2, 3}, kRoad);
  world->roadPointPositions.insert({100, 0, 0});  // no chunk there: skipped
  LogRecorder log;
  world->ShowAllRoadPoints(false);
  // The line names the chunk and then the cell. Chunk (0, 0, 0) begins at the origin, so the cell
  // reads the same here as the world position.
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"SetVoxelVisible (0, 0, 0) (1, 2, 3) => False"}));
}

#if GAME_DEV_BUILD

// ---------------------------------------------------------------------------------------------
// Cube pool

class VoxelPool : public WorldFixture {
 protected:
  // Builds a pool with the given limits and runs one frame. The settings must be in place before
  // that step, as the pool makes its first copies during it.
  VoxelObjectPool& MakePool(int initial, int max, bool expand) {
    auto& pool = app.scene().CreateObject("Pool").AddComponent<VoxelObjectPool>();
    // The prefab is a function that builds one cube under the parent it is given. A bare object is
    // enough for counting and activation.
    pool.voxelPrefab = [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
      return scene.CreateObject("Cube", parent);
    };
    pool.initialPoolSize = initial;
    pool.maxPoolSize = max;
    pool.expandPool = expand;
    app.Step();
    return pool;
  }
  // Packs the three out-parameters as {active, inactive, total}, the order the expectations below
  // use.
  static std::vector<int> Stats(const VoxelObjectPool& pool) {
    int active = 0, inactive = 0, total = 0;
    pool.GetPoolStats(active, inactive, total);
    return {active, inactive, total};
  }
};

TEST_F(VoxelPool, StartsWithItsInactiveCopiesUnderThePoolObject) {
  VoxelObjectPool& pool = MakePool(3, 10, true);
  EXPECT_TRUE(log.Has("初始化对象池，大小: 3", engine::LogType::Info));
  ASSERT_NE(pool.poolParent, nullptr);
  EXPECT_EQ(pool.poolParent->gameObject().name(), "VoxelPool");
  EXPECT_EQ(pool.poolParent->childCount(), 3);
  for (const auto& v : pool.inactiveVoxels) EXPECT_FALSE(v->activeSelf());
  EXPECT_EQ(Stats(pool), (std::vector<int>{0, 3, 3}));

  // A pool without a prefab logs an error at start and stays empty.
  auto& bare = app.scene().CreateObject("Bare").AddComponent<VoxelObjectPool>();
  app.Step();
  EXPECT_TRUE(log.Has("VoxelObjectPool: 未设置方块预制体！", engine::LogType::Error));
  EXPECT_EQ(Stats(bare), (std::vector<int>{0, 0, 0}));
}

TEST_F(VoxelPool, AnEmptyQueueGrowsUpToTheMaximumOnlyWhenAllowed) {
  struct Case {
    bool expand;
    int served;  // of five asks, with one copy queued and at most three active
  } cases[] = {{false, 1}, {true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expand);
    // Each case gets a pool of its own, so the voxels taken in the first case do not count against
    // the maximum of the second.
    VoxelObjectPool& pool = MakePool(1, 3, c.expand);
    LogRecorder asks;
    int served = 0;
    // Nothing is returned between the asks. Without expansion the single queued copy is served and
    // four asks fail. With it, two more copies are made up to the maximum of 3 and two asks fail,
    // each failure giving null and one log message.
    for (int i = 0; i < 5; ++i) {
      engine::GameObject* v = pool.GetVoxel({1, 2, 3}, engine::Quaternion(1, 0, 0, 0));
      if (!v) continue;
      ++served;
      EXPECT_TRUE(v->activeSelf());
      EXPECT_EQ(v->transform().position(), Vector3(1, 2, 3));
    }
    EXPECT_EQ(served, c.served);
    EXPECT_EQ(asks.Count("对象池已满，无法创建新方块！"), 5 - c.served);
    EXPECT_EQ(Stats(pool), (std::vector<int>{c.served, 0, c.served}));
  }
}

TEST_F(VoxelPool, ReturnsResizesAndClears) {
  VoxelObjectPool& pool = MakePool(2, 10, true);
  engine::GameObject* a = pool.GetVoxel({0, 0, 0}, engine::Quaternion(1, 0, 0, 0));
  pool.GetVoxel({0, 0, 0}, engine::Quaternion(1, 0, 0, 0));
  // The two initial copies are in use by now, so this third ask makes a new one and the total
  // rises from 2 to 3.
  pool.GetVoxel({0, 0, 0}, engine::Quaternion(1, 0, 0, 0));
  EXPECT_EQ(Stats(pool), (std::vector<int>{3, 0, 3}));
  // A null return is accepted and leaves the counts as they are.
  pool.ReturnVoxel(nullptr);
  pool.ReturnVoxel(a);
  pool.ReturnVoxel(a);  // a second return queues it no second time
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(Stats(pool), (std::vector<int>{2, 1, 3}));

  LogRecorder resize;
  // A size below the number of active voxels is refused with a warning, and the old maximum of 10
  // stays.
  pool.ResizePool(1);
  EXPECT_TRUE(resize.Has("无法调整池大小为 1，当前活跃方块数为 2", engine::LogType::Warning));
  EXPECT_EQ(pool.maxPoolSize, 10);
  // Growing fills the queue at once: with two active and one queued, three more copies are made to
  // reach 6.
  pool.ResizePool(6);
  EXPECT_EQ(pool.maxPoolSize, 6);
  EXPECT_EQ(Stats(pool), (std::vector<int>{2, 4, 6}));
  EXPECT_TRUE(resize.Has("对象池大小已调整为 6", engine::LogType::Info));

  LogRecorder back;
  pool.ReturnAllVoxels();
  EXPECT_TRUE(back.Has("返回所有方块到对象池，活跃方块数: 2", engine::LogType::Info));
  EXPECT_EQ(Stats(pool), (std::vector<int>{0, 6, 6}));
  // All six copies end up under the pool's parent, including those that were handed out.
  EXPECT_EQ(pool.poolParent->childCount(), 6);

  pool.ClearPool();
  EXPECT_EQ(Stats(pool), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(pool.poolParent->childCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Face test

class VoxelFaces : public WorldFixture {
 protected:
  // The greedy switch is static and outlives the fixture, so the value saved at construction is
  // put back for the tests that follow.
  ~VoxelFaces() override { UiControl::greedyMeshingEnabled = greedyBefore_; }
  bool greedyBefore_ = UiControl::greedyMeshingEnabled;
};

// An isolated 2 x 2 x 2 block shows its outside only: one quad a side merged, four unmerged. (With
// vertex AO the merge keeps the corners' shading, which splits these faces: AO is off here.)
TEST_F(VoxelFaces, TheBlockShowsOnlyItsOuterFaces) {
  world->enableVertexAO = false;
  auto& tester = app.scene().CreateObject("FaceTest").AddComponent<VoxelFaceTest>();
  app.Step();
  // Nobody assigned the world, so this checks that the tester found it on its own during the first
  // frame.
  ASSERT_EQ(tester.voxelSystem.get(), world);
  for (const bool greedy : {true, false}) {
    SCOPED_TRACE(greedy);
    UiControl::greedyMeshingEnabled = greedy;
    // The block is rebuilt from nothing for each mode, so the mesh read below was made with the
    // current switch.
    world->ClearAllVoxels();
    app.input().TapKey(engine::KeyCode::T);
    app.Step();
    EXPECT_EQ(world->GetVoxelCount(), 8);
    const engine::Mesh& mesh = world->FindChunk({0, 0, 0})->mesh();
    // Eight cubes have 48 faces, of which 24 touch a neighbour and are dropped. At four vertices a
    // quad, the merged mesh has 6 x 4 = 24 vertices and the unmerged one 24 x 4 = 96.
    EXPECT_EQ(mesh.vertexCount(), 4 * (greedy ? 6 : 24));
  }
  EXPECT_TRUE(log.Has("请检查方块的面是否正确显示/隐藏", engine::LogType::Info));
  app.input().TapKey(engine::KeyCode::R);
  app.Step();
  EXPECT_FALSE(world->HasVoxel({1, 1, 1}));
  // The ground is a single layer of mapSize x mapSize voxels, so an equal count shows that nothing
  // of the block is left above it.
  EXPECT_EQ(world->GetVoxelCount(), world->mapSize * world->mapSize);
}

#endif  // GAME_DEV_BUILD

}  // namespace
}  // namespace voxel_test
