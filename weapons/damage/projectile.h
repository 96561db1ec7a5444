// The pooled bullet of the player's guns and the soldiers' guns. A weapon takes one from its pool,
// sets the shot's numbers, places it at the muzzle and arms it (`Initialize`). Each frame it moves
// one step and casts a ray over exactly that segment, nearest hit first: an enemy body takes the
// damage and the bullet may pass on, 10 % weaker, to the next; allies and the shooter are passed;
// anything else leaves an impact, a bullet hole and a push, and ends the bullet.
//
//   Projectile* p = pool.GetProjectile();
//   if (p) { p->transform().SetPosition(muzzle); p->speed = 400; p->damage = 30;
//            p->Initialize(&weaponData, weapon, aim, 0, shooterReceiver); }
#pragma once

#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "inventory/grid_item_data.h"

class FP_Weapon;
class FP_WeaponData;
class IDamageable;
class ProjectilePool;

class Projectile : public engine::Component {
 public:
  static constexpr float kRendererDelay = 0.01f;
  static constexpr float kPenetrationFalloff = 0.9f;  // each further body takes 10 % less
  static constexpr float kArmourBlockedShare = 0.05f;
  static constexpr float kSplitSpreadAdd = 10;

  float speed = 50, lifeTime = 3, damage = 10;
  int hitMask = engine::Physics::DefaultRaycastLayers;
  engine::Prefab impactEffect, hitRole, hitHeadEffect, hitArmorEffect;  // empty: the weapon set's
  bool isHitscan = false;
  int currentPenetrations = 0, maxPenetration = 1;
  std::vector<const IDamageable*> hitRoots;  // a handful at most: kept without allocating per hit
  engine::Ref<engine::ParticleSystem> tailParticles;
  bool createBulletHoles = true;
  int bulletHoleMask = engine::Physics::AllLayers;
  bool useGravity = false;
  float gravity = 9.8f, gravityScale = 1;
  float impactForce = 100, impactRadius = 1, upwardForce = 0.5f;
  FP_Weapon* owner = nullptr;  // the player's weapon that fired; none for a soldier's shot
  engine::Vector3 direction{0, 0, 1}, previousPosition{0, 0, 0}, velocity{0, 0, 0};
  float currentSpread = 0, distanceTraveled = 0, maxDistance = 100;
  bool hasHit = false;
  double spawnTime = 0, lastUpdateTime = 0;
  engine::Ref<IDamageable> currentDamageable;  // the shooter's root receiver
  engine::Ref<engine::GameObject> source;       // the shooter's object
  engine::Ref<engine::Renderer> bulletRenderer;
  bool shouldShowRenderer = false;
  const FP_WeaponData* weaponData = nullptr;
  bool isBurning = false;
  float burningTime = 1, burningDamage = 10, burningDamageZombie = 10;
  bool isLeeching = false;
  bool isSplitBullet = false;
  float bulletSpeed = 1;  // the weapon set's slow-bullet factor at arming
  std::optional<game::GridItemData::BulletData> bulletData;
  float disappearTime = 1.5f;

  void Awake() override;
  void Update() override;
  void OnDisable() override;

  void Initialize(const FP_WeaponData* weaponData, FP_Weapon* owner, const engine::Vector3& direction, float spread,
                  IDamageable* shooter);
  void SetPool(ProjectilePool* pool);
  ProjectilePool* pool() const;
  // Back to the pool, or destroyed without one.
  void ReturnToPool();
  // True while this bullet runs its frame step (the pool never recycles it then).
  bool stepping() const { return stepping_; }

  // `receiver` is the hit collider's, looked up once by the caller.
  void ProcessImpact(const engine::RaycastHit& hit, IDamageable* receiver);
  void ProcessHitscan();
  void UpdatePosition(const engine::Vector3& newPosition);
  void CreateImpactEffect(const engine::RaycastHit& hit);
  void CreateHitEffect(const engine::RaycastHit& hit, bool isHeadshot, bool isArmorBlocked);
  void CreateBulletHole(const engine::RaycastHit& hit);
  void ApplyImpactForce(const engine::RaycastHit& hit);
  void LeechingBurningEffect(const engine::Vector3& center);
  void SplitBullet(const engine::Vector3& hitPoint, const engine::Vector3& hitNormal);

 protected:
  // Whether `target` may be hurt by this shot: an enemy of the shooter, never the shooter itself;
  // without a shooter everyone is.
  bool IsEnemyOfShooter(IDamageable& target) const;
  void ShowEffect(const engine::Prefab& own, const engine::Prefab* fallback, const engine::RaycastHit& hit);

  engine::Ref<ProjectilePool> ownerPool_;
  std::vector<engine::Ref<engine::Collider>> segmentColliders_;  // reused every step
  bool armed_ = false;
  bool stepping_ = false;
  float templateGravityScale_ = 1;
};
