/*
 * Turns key presses into world edits, polled once a frame. Start looks for a world only when none
 * was assigned, and both edits do nothing while there is none.
 */
#include "world/voxel_face_test.h"

#if GAME_DEV_BUILD

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "world/simple_voxel_system.h"

void VoxelFaceTest::Start() {
  if (!voxelSystem)
    if (auto* world = gameObject().scene().FindObjectOfType<SimpleVoxelSystem>()) voxelSystem = *world;
}

void VoxelFaceTest::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::T)) CreateTestVoxels();
  if (engine::Input::GetKeyDown(engine::KeyCode::R)) ResetTest();
}

void VoxelFaceTest::CreateTestVoxels() {
  SimpleVoxelSystem* world = voxelSystem.get();
  if (!world) return;
  engine::Log::Info("创建测试方块...");
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y)
      for (int z = 0; z < 2; ++z) world->CreateVoxel({x, y, z}, 0);
  engine::Log::Info("测试方块创建完成！");
  engine::Log::Info("请检查方块的面是否正确显示/隐藏");
  engine::Log::Info("使用S键切换显示所有面模式进行对比");
}

void VoxelFaceTest::ResetTest() {
  SimpleVoxelSystem* world = voxelSystem.get();
  if (!world) return;
  engine::Log::Info("重置测试...");
  // Clearing must come first, or it would take the new ground away as well.
  world->ClearAllVoxels();
  world->GenerateGround();
}

#endif  // GAME_DEV_BUILD
