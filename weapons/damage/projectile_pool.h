// A weapon's pool of bullets: 20 made at start, more from the template up to `maxPoolSize`; when
// full, the oldest bullet in flight is taken back. The caller places what it gets and arms it.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/core/prefab.h"

class Projectile;

class ProjectilePool : public engine::Component {
 public:
  static constexpr int kInitialSize = 20;

  engine::Prefab projectilePrefab;  // its root carries a Projectile
  int initialSize = kInitialSize;
  int maxPoolSize = 100;

  void Start() override;

  // A bullet listed as active, activated and detached from the pool; none (with a warning) when
  // the pool is full and nothing can be taken back.
  Projectile* GetProjectile();
  void ReturnProjectile(Projectile& projectile);

  int madeCount() const { return made_; }
  const std::vector<engine::Ref<Projectile>>& active() const { return active_; }  // oldest first
  size_t availableCount() const { return available_.size(); }

 private:
  Projectile* Make();
  // Vectors keep their room, so a warm pool hands out and takes back without allocating.
  std::vector<engine::Ref<Projectile>> available_, active_;
  int made_ = 0;
};
