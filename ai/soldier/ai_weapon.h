// The gun of a computer fighter: the fire gate with its bursts of 3 to 10 shots and the pauses
// between them, the magazine and reload, the scattered aim point and the pooled projectile it
// launches from its fire point. It also carries what its owners read for their own work (knife
// ranges, loot names, attachment names). Its placement in the hand is the match driver's part
// (MatchAiWeapon); the owner that equips it sets its own reference, its animator and `damageable`.
//
//   weapon.ai = soldier; weapon.ownerAnimator = soldier.animator; weapon.damageable = soldier.receiver;
//   if (weapon.CanShoot()) weapon.Shoot(target);   // the gate may start a new burst
#pragma once

#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/render/components.h"
#include "inventory/grid_item_data.h"
#include "match/match_ai.h"

class AI;
class DMZAI;
class ZombieAi;
class FP_WeaponData;
class IDamageable;
class Projectile;
class ProjectilePool;
class au;

class AiWeapon : public MatchAiWeapon {
 public:
  static constexpr const char* kShootTrigger = "shoot";
  static constexpr const char* kReloadTrigger = "reload";

  // ---- authored
  const FP_WeaponData* weaponData = nullptr;
  engine::Ref<engine::GameObject> firePoint;  // the muzzle
  bool useCustomBurstPauseTime = false;
  engine::Vector2 customBurstPauseTimeRange{0.1f, 2.0f};
  std::vector<std::string> mods;  // attachment names on the item an extraction soldier drops
  // The owner (at most one is set) and its animator, handed with it by the code that equips.
  engine::Ref<AI> ai;
  engine::Ref<DMZAI> dmzAi;
  engine::Ref<ZombieAi> zombieAi;
  engine::Ref<engine::Animator> ownerAnimator;
  engine::Ref<IDamageable> damageable;  // credited as the shooter
  int currentAmmo = 30;
  float minAttackDistance = 5;
  const game::GridItemData* bulletData = nullptr;  // the bullet item; its record rides in the extraction mode
  std::string weaponName;                          // item name for the owners' loot
  int maxRandomBullets = 10, minRandomBullets = 60;
  float knifeAttackRange = 2.5f, knifePrepareRange = 4, knifeAttackCooldown = 1.5f;
  float attackAngle = 120;  // full cone, degrees
  engine::Ref<engine::ParticleSystem> muzzleFlashEffect;
  engine::AudioClipPtr shootSound;
  engine::Ref<ProjectilePool> projectilePool;
  float boltSpread = 0.1f;  // half-width of the scatter cube at the aim point, metres
  float boltSpread1 = 0.1f, boltSpread2 = 0.1f, boltSpread3 = 0.1f;  // by difficulty
  engine::Ref<::au> au;
  // A reload that no animation event ends is ended by the weapon itself after this long (longer
  // than every authored reload clip).
  float reloadFallbackTime = 3;

  // ---- runtime
  engine::Ref<engine::AudioSource> audioSource;  // the object's own, taken at Awake
  engine::Vector3 shootDirection{0, 0, 1};
  engine::Vector3 targetPosition{0, 0, 0};
  float nextAttackTime = 0;
  bool _isReload = false;
  int shotsFiredInBurst = 0;
  int shotsInCurrentBurst = 0;
  float burstPauseEndTime = 0;

  void Awake() override;

  // Whether a shot may be fired now; starts a new burst when the last one is over.
  bool CanShoot();
  // One shot at the world point, or the start of a reload when the magazine is empty.
  void Shoot(const engine::Vector3& targetPos);
  void Reload();
  // Ends a reload at once with a full magazine; the burst state is kept.
  void ChangeBullet();
  // As new, but for `nextAttackTime`.
  void ResetWeapon();
  void ConfigureProjectile(Projectile& projectile);
  bool ShouldChase(float sqrDistance, float sqrAttackRange) const;
  // Authoring aid: the object's world placement into `position` and `rotation`.
  void SetPos();

 private:
  void OwnerTrigger(const char* trigger);
  float BurstPause() const;
};

// A look rotation along `direction` that never breaks: along zero it keeps `current`; along world
// up or down it takes `current`'s forward as its up axis.
engine::Quaternion LookAlong(const engine::Vector3& direction, const engine::Quaternion& current);
