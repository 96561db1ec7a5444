// The thrown or launched explosive: hand and stun grenades, rockets (`isRPG`, explode on the first
// non-allied contact), contact bombs (`isBomb`, explode 0.5 s after the first contact) and bombs
// that lie still until their fuse runs out (`isSelfDestruct`). A bouncing sphere with a sphere cast
// over each frame's move, a fuse, and a blast with linear falloff that damages, stuns, knocks
// zombies back and pushes loose bodies. A new object per throw, gone 10 s after it exploded.
//
//   auto& g = engine::Instantiate(grenadePrefab, hand.position(), hand.rotation());
//   g.GetComponent<GrenadeProjectile>()->Initialize(&grenadeData, weapon, aim, 0, thrower);
#pragma once

#include <vector>

#include "weapons/damage/projectile.h"

class GrenadeProjectile : public Projectile {
 public:
  static constexpr float kCleanupSeconds = 10;
  static constexpr float kSpinSpeed = 400;
  static constexpr float kCollisionDelay = 0.01f;
  static constexpr float kBombDelay = 0.5f;
  static constexpr float kStunSeconds = 1.2f;
  static constexpr int kStunExperience = 80;
  static constexpr float kKnockbackForce = 2;
  static constexpr float kEffectSeconds = 1.5f;

  std::vector<engine::Ref<engine::Renderer>> renderers;
  float radius = 0.1f;
  float bounciness = 0.5f, bounceDrag = 0.2f;
  bool isRPG = false, isBomb = false, isSelfDestruct = false;
  engine::Ref<engine::ParticleSystem> trail, startTrail, explodeFx;
  float upwardAngle = 60;
  float explosionForce = 500;
  int damageMask = engine::Physics::AllLayers;
  engine::Vector3 rotationAxis{0, 1, 0};
  float angularSpeed = 0;
  bool canCollide = false, hasCollided = false;
  double collisionTime = 0;
  bool isCustomDamage = false;
  float customDamage = 0;
  bool isStunGrenade = false, isExplode = false, isKnockback = false;
  float knockbackForce = 60;
  engine::Vector3 moveVector{0, 0, 0};
  std::vector<engine::Ref<IDamageable>> hitList;
  bool isOnce = false;

  void Start() override;
  void Update() override;

  void Initialize(const FP_WeaponData* weaponData, FP_Weapon* owner, const engine::Vector3& direction, float spread,
                  IDamageable* thrower);
  void Explode();
  void ApplyExplosionDamage();
  void Cleanup();
  int explodeCount() const { return explodeCount_; }

 private:
  engine::Vector3 LaunchVelocity() const;
  bool AllyOfThrower(IDamageable& target);
  void Place(const engine::RaycastHit& hit);
  void FirstContact();
  int explodeCount_ = 0;
};
