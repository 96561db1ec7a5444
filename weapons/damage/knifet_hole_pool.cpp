/*
 * Lays melee cuts flat on a surface, using the mark pool it inherits. Awake claims the single
 * instance before Start fills the pool, and CreateMeleeMark only works out a rotation before
 * handing over to CreateMark.
 */
#include "weapons/damage/knifet_hole_pool.h"

#include "weapons/damage/bullet_hole_pool.h"

KnifetHolePool::KnifetHolePool() { templates = {KnifeCutTemplate()}; }

void KnifetHolePool::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyObject); }

void KnifetHolePool::Start() {
  if (Instance == this) InitializePool();  // a second pool is on its way out
}

void KnifetHolePool::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

bool KnifetHolePool::Disabled() const {
  const BulletHolePool* holes = BulletHolePool::Instance;
  return disableBulletHoles || (holes && holes->disableBulletHoles);
}

BulletHole* KnifetHolePool::CreateMeleeMark(const engine::Vector3& position, const engine::Vector3& normal, float angle,
                                            engine::Transform* parent, int type) {
  const engine::Quaternion turn = engine::Quat::AngleAxis(angle, normal);
  const engine::Vector3 right = GetSurfaceRightVector(normal);
  // The cross product is perpendicular to the normal, and turning about the normal keeps it so. A
  // normal of (0,1,0) with right (1,0,0) gives (0,0,1) before the turn.
  const engine::Vector3 forward = turn * engine::Vec3::Normalized(glm::cross(right, normal));
  // Local x = right, y = the normal, z = forward.
  return CreateMark(type, position, normal, engine::Quat::LookRotation(forward, normal), parent);
}

engine::Prefab KnifeCutTemplate() { return BoxMarkTemplate("KnifeCut", {0.32f, 0.004f, 0.025f}, {0.08f, 0.07f, 0.06f, 1}); }
