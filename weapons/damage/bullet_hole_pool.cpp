/*
 * Gives the hole pool its one template and maps the kind names to template numbers; the pooling
 * itself is HoleMarkPool's.
 */
#include "weapons/damage/bullet_hole_pool.h"


namespace {

// The hole kinds bullets name, in template order.
constexpr const char* kHoleKinds[] = {"default"};

}  // namespace

// Set at construction, so Start already finds a template when it fills the queue.
BulletHolePool::BulletHolePool() { templates = {BulletHoleTemplate()}; }

void BulletHolePool::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::Keep); }

void BulletHolePool::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

BulletHole* BulletHolePool::CreateBulletHole(const engine::Vector3& point, const engine::Vector3& normal,
                                             engine::Transform* parent, const std::string& kind) {
  // Stays 0 for an unknown kind; a matching name's index must also be its place in `templates`.
  int type = 0;
  for (int i = 0; i < static_cast<int>(std::size(kHoleKinds)); ++i)
    if (kind == kHoleKinds[i]) type = i;
  return CreateFacingMark(type, point, normal, parent);
}

engine::Prefab BulletHoleTemplate() { return BoxMarkTemplate("BulletHole", {0.06f, 0.06f, 0.004f}, {0.05f, 0.05f, 0.05f, 1}); }
