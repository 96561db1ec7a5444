// A developer tool for checking face culling: T builds a 2 x 2 x 2 block of material 0 at the
// origin, R clears every voxel and lays the ground again. Development builds only, and never in a
// scene whose map is saved: R would leave the auto-save an empty map.
#pragma once

#if GAME_DEV_BUILD

#include "engine/core/object.h"

class SimpleVoxelSystem;

class VoxelFaceTest : public engine::Component {
 public:
  engine::Ref<SimpleVoxelSystem> voxelSystem;

  void Start() override;
  void Update() override;

  void CreateTestVoxels();
  void ResetTest();
};

#endif  // GAME_DEV_BUILD
