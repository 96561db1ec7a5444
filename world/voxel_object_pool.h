// A developer tool: a pool of ready-made cube objects, taken and given back instead of made and
// destroyed. Development builds only.
#pragma once

#if GAME_DEV_BUILD

#include <deque>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/prefab.h"

class VoxelObjectPool : public engine::Component {
 public:
  engine::Prefab voxelPrefab;
  int initialPoolSize = 1000;
  int maxPoolSize = 10000;
  bool expandPool = true;
  std::deque<engine::Ref<engine::GameObject>> inactiveVoxels;
  std::vector<engine::Ref<engine::GameObject>> activeVoxels;
  engine::Transform* poolParent = nullptr;

  void Start() override;
  void OnDestroy() override;

  void InitializePool();
  // An inactive copy under the pool; none without a template.
  engine::GameObject* CreateNewVoxel();
  // None (with a warning) when the queue is empty and the pool may not grow.
  engine::GameObject* GetVoxel(const engine::Vector3& position, const engine::Quaternion& rotation);
  void ReturnVoxel(engine::GameObject* voxel);
  void ReturnAllVoxels();
  void ClearPool();
  void ResizePool(int newSize);
  void GetPoolStats(int& activeCount, int& inactiveCount, int& totalCount) const;
};

#endif  // GAME_DEV_BUILD
