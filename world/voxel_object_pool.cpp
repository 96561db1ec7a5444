/*
 * Hands out ready-made copies of a prefab and takes them back, so that cubes need not be created
 * and destroyed each time. A copy waits in a queue while inactive and moves to the active list
 * when taken; giving it back switches it off and puts it at the end of the queue. Start makes the
 * parent object and fills the queue, and OnDestroy destroys the copies in both lists. Both lists
 * hold references that can outlive their object, so a reference may yield null.
 */
#include "world/voxel_object_pool.h"

#if GAME_DEV_BUILD

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"

void VoxelObjectPool::Start() {
  // Comes before the fill, because new copies are instantiated under this parent.
  poolParent = &gameObject().scene().CreateObject("VoxelPool", &transform()).transform();
  InitializePool();
}

void VoxelObjectPool::OnDestroy() { ClearPool(); }

void VoxelObjectPool::InitializePool() {
  if (!voxelPrefab) {
    engine::Log::Error("VoxelObjectPool: 未设置方块预制体！");
    return;
  }
  engine::Log::Info(engine::Format("初始化对象池，大小: {0}", initialPoolSize));
  for (int i = 0; i < initialPoolSize; ++i)
    if (engine::GameObject* voxel = CreateNewVoxel()) inactiveVoxels.emplace_back(*voxel);
}

engine::GameObject* VoxelObjectPool::CreateNewVoxel() {
  if (!voxelPrefab) return nullptr;
  engine::GameObject& voxel = engine::Instantiate(voxelPrefab, poolParent);
  voxel.SetActive(false);
  return &voxel;
}

engine::GameObject* VoxelObjectPool::GetVoxel(const engine::Vector3& position, const engine::Quaternion& rotation) {
  engine::GameObject* voxel = nullptr;
  while (!voxel && !inactiveVoxels.empty()) {  // a copy destroyed from outside is skipped
    voxel = inactiveVoxels.front().get();
    inactiveVoxels.pop_front();
  }
  // Reached without a copy only when the queue is empty, so the active count alone is compared
  // with the limit.
  if (!voxel && expandPool && static_cast<int>(activeVoxels.size()) < maxPoolSize) voxel = CreateNewVoxel();
  if (!voxel) {
    engine::Log::Warning("对象池已满，无法创建新方块！");
    return nullptr;
  }
  voxel->transform().SetPositionAndRotation(position, rotation);
  voxel->SetActive(true);
  activeVoxels.emplace_back(*voxel);
  return voxel;
}

void VoxelObjectPool::ReturnVoxel(engine::GameObject* voxel) {
  // Also covers references from the active list whose object is gone, which arrive here as null.
  if (!voxel) return;
  const auto same = [voxel](const engine::Ref<engine::GameObject>& r) { return r.get() == voxel; };
  // Queued twice, one copy would be handed out to two takers.
  if (std::any_of(inactiveVoxels.begin(), inactiveVoxels.end(), same)) return;
  std::erase_if(activeVoxels, same);
  // Puts the copy back under the pool in case its taker had attached it elsewhere.
  voxel->transform().SetParent(poolParent);
  voxel->SetActive(false);
  inactiveVoxels.emplace_back(*voxel);
}

void VoxelObjectPool::ReturnAllVoxels() {
  engine::Log::Info(engine::Format("返回所有方块到对象池，活跃方块数: {0}", static_cast<int>(activeVoxels.size())));
  // Iterates over a copy, because ReturnVoxel erases from activeVoxels and would invalidate the
  // loop's iterators.
  const std::vector<engine::Ref<engine::GameObject>> active = activeVoxels;
  for (const engine::Ref<engine::GameObject>& voxel : active) ReturnVoxel(voxel.get());
}

// At once, so the counts are right straight after.
void VoxelObjectPool::ClearPool() {
  const auto destroy = [this](const engine::Ref<engine::GameObject>& voxel) {
    // Skips objects that are already gone or already marked for destruction.
    if (engine::GameObject* go = voxel.get(); go && !go->destroyRequested()) gameObject().scene().DestroyImmediate(*go);
  };
  std::for_each(activeVoxels.begin(), activeVoxels.end(), destroy);
  std::for_each(inactiveVoxels.begin(), inactiveVoxels.end(), destroy);
  activeVoxels.clear();
  inactiveVoxels.clear();
  engine::Log::Info("对象池已清理");
}

void VoxelObjectPool::ResizePool(int newSize) {
  const int active = static_cast<int>(activeVoxels.size());
  // Copies in use are never taken away: with 30 active, a request for 20 is refused and the old
  // limit stays.
  if (newSize < active) {
    engine::Log::Warning(engine::Format("无法调整池大小为 {0}，当前活跃方块数为 {1}", newSize, active));
    return;
  }
  maxPoolSize = newSize;
  // Fills up with inactive copies: 30 active and 10 waiting grow by 10 for a new size of 50.
  while (active + static_cast<int>(inactiveVoxels.size()) < newSize) {
    engine::GameObject* voxel = CreateNewVoxel();
    // Without a prefab no copy is ever made, and the loop would not end.
    if (!voxel) break;
    inactiveVoxels.emplace_back(*voxel);
  }
  engine::Log::Info(engine::Format("对象池大小已调整为 {0}", newSize));
}

void VoxelObjectPool::GetPoolStats(int& activeCount, int& inactiveCount, int& totalCount) const {
  activeCount = static_cast<int>(activeVoxels.size());
  inactiveCount = static_cast<int>(inactiveVoxels.size());
  totalCount = activeCount + inactiveCount;
}

#endif  // GAME_DEV_BUILD
