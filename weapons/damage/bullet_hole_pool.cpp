#include "weapons/damage/bullet_hole_pool.h"

void BulletHolePool::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::Keep); }

void BulletHolePool::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void BulletHolePool::CreateBulletHole(const engine::Vector3&, const engine::Vector3&, engine::Transform*,
                                      const std::string& kind) {
  if (disableBulletHoles) return;
  ++created_;
  lastKind_ = kind;
}
