// The bullet holes of world hits, one pool per scene: type "default" is the first template. The
// setting "glassEffectToggle" off sets `disableBulletHoles`, which stops knife cuts as well.
#pragma once

#include <string>

#include "weapons/damage/bullet_hole.h"

class BulletHolePool : public HoleMarkPool {
 public:
  static inline BulletHolePool* Instance = nullptr;

  BulletHolePool();
  void Awake() override;
  void OnDestroy() override;

  using HoleMarkPool::CreateBulletHole;
  // A hole of the named kind looking into the surface; unknown kinds take the first template.
  BulletHole* CreateBulletHole(const engine::Vector3& point, const engine::Vector3& normal, engine::Transform* parent,
                               const std::string& kind);
};

// The box-built bullet hole: a small dark square, thin along its local z.
engine::Prefab BulletHoleTemplate();
