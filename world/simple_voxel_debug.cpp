// The world's log-only debug reports: the placed props and what the camera ray meets, and the
// road points' visibility.
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/physics/physics.h"
#include "world/simple_voxel_system.h"

void SimpleVoxelSystem::DebugPrefabDetection() const {
  const CustomPrefabSystem* props = customPrefabSystem.get();
  if (!props) {
    engine::Log::Error("CustomPrefabSystem未找到");
    return;
  }
  engine::Log::Info("=== 预制体检测调试 ===");
  const std::vector<engine::GameObject*> placed = props->GetAllPlacedPrefabs();
  // Each prop is listed with the colliders of its whole hierarchy, since a collider on a child can
  // have its own layer and enabled state, and either can decide whether a ray meets the prop.
  for (const engine::GameObject* prop : placed) {
    const std::vector<engine::Collider*> colliders = prop->GetComponentsInChildren<engine::Collider>(true);
    engine::Log::Info(engine::Format("预制体: {0}, 层级: {1}, 碰撞体数量: {2}", prop->name(), prop->layer(),
                                     static_cast<int>(colliders.size())));
    for (const engine::Collider* c : colliders)
      engine::Log::Info(engine::Format("  - 碰撞体: {0}, 启用: {1}, 层级: {2}", c->gameObject().name(), c->enabled(),
                                       c->gameObject().layer()));
  }
  engine::Log::Info(engine::Format("已摆放预制体数量: {0}", static_cast<int>(placed.size())));
  engine::RaycastHit hit;
  // The ray has no length limit, whereas DestroyCustomPrefab stops at kEditReach with the same
  // layers. A prop reported here can therefore still be too far away to destroy.
  if (CastCameraRay(engine::Mathf::Infinity, engine::Physics::DefaultRaycastLayers, hit))
    engine::Log::Info(engine::Format("射线检测到: {0}, 层级: {1}", hit.gameObject()->name(), hit.gameObject()->layer()));
  else
    engine::Log::Info("射线未检测到任何对象");
  engine::Log::Info("=== 调试结束 ===");
}

void SimpleVoxelSystem::ShowAllRoadPoints(bool show) {
  // Road points are world cells, so each is split into a chunk coordinate and a local cell; points
  // whose chunk does not exist are skipped and no chunk is created.
  for (const engine::Vector3Int& p : roadPointPositions)
    if (SimpleVoxelChunk* chunk = FindChunk(GetChunkCoord(p))) chunk->SetVoxelVisible(GetLocalPos(p), show);
}
