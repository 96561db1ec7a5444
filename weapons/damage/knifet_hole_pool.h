// The cuts a melee blow leaves on walls and props, one pool per scene (a second one removes its
// object). A cut lies flat on the surface, turned by the blow's angle about the normal.
#pragma once

#include "weapons/damage/bullet_hole.h"

class KnifetHolePool : public HoleMarkPool {
 public:
  static inline KnifetHolePool* Instance = nullptr;

  KnifetHolePool();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // A mark of `type` at the surface: local x along the surface, y the normal, both turned by
  // `angle` degrees about the normal. Nothing while marks are off or none is available.
  BulletHole* CreateMeleeMark(const engine::Vector3& position, const engine::Vector3& normal, float angle,
                              engine::Transform* parent, int type);

 protected:
  // The bullet holes' setting stops the cuts too.
  bool Disabled() const override;
};

// The box-built knife cut: a thin dark slash lying in the local x-z plane.
engine::Prefab KnifeCutTemplate();
