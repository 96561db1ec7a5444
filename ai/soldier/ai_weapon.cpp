/*
 * Fires a soldier's gun in bursts of random length and handles its ammunition. Callers ask
 * CanShoot() first, because it checks the timers and opens each new burst, while Shoot() looks
 * only at the ammunition. Shoot() then spends a round, scatters the aim, sends off a pooled
 * projectile and sets the times that the next CanShoot() reads. Reloading blocks firing until
 * ChangeBullet() ends it.
 */
#include "ai/soldier/ai_weapon.h"

#include "economy/fp_weapon_data.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "match/game.h"
#include "weapons/damage/au.h"
#include "weapons/damage/idamageable.h"
#include "weapons/damage/projectile.h"
#include "weapons/damage/projectile_pool.h"

using engine::Quaternion;
using engine::Vector3;

namespace {
constexpr int kMinBurst = 3, kMaxBurst = 10;
constexpr float kBiohazardPauseMin = 0.05f, kBiohazardPauseMax = 0.2f;
constexpr float kPauseMin = 0.1f, kPauseMax = 2.0f;
}  // namespace

// A look rotation needs an up vector that is not parallel to the direction. For a shot straight up
// the world up fails, so the current forward is used, or the current up if forward is vertical
// too. A zero direction keeps the current rotation.
Quaternion LookAlong(const Vector3& direction, const Quaternion& current) {
  const Vector3 f = engine::Vec3::Normalized(direction);
  if (engine::Vec3::SqrMagnitude(f) == 0) return current;
  const Vector3 up = engine::Vec3::up;
  if (engine::Vec3::SqrMagnitude(glm::cross(up, f)) > 1e-8f) return engine::Quat::LookRotation(f, up);
  Vector3 alt = current * engine::Vec3::forward;
  if (engine::Vec3::SqrMagnitude(glm::cross(alt, f)) <= 1e-8f) alt = current * engine::Vec3::up;
  return engine::Quat::LookRotation(f, alt);
}

void AiWeapon::Awake() {
  if (!audioSource) audioSource = GetComponent<engine::AudioSource>();
  shootDirection = {0, 0, 1};
}

bool AiWeapon::CanShoot() {
  if (_isReload) return false;
  const float now = engine::Time::time();
  if (now < burstPauseEndTime) return false;
  // After a reset both counts are 0, so this also draws the length of the first burst.
  if (shotsFiredInBurst >= shotsInCurrentBurst) {
    shotsFiredInBurst = 0;
    // The integer Range leaves out its upper bound, so + 1 makes a burst of 10 possible.
    shotsInCurrentBurst = engine::Random::Range(kMinBurst, kMaxBurst + 1);
  }
  return now >= nextAttackTime;
}

float AiWeapon::BurstPause() const {
  if (useCustomBurstPauseTime) return engine::Random::Range(customBurstPauseTimeRange.x, customBurstPauseTimeRange.y);
  const Game* game = Game::Instance;
  if (game && game->gameMode == Game::GameMode::Biohazard)
    return engine::Random::Range(kBiohazardPauseMin, kBiohazardPauseMax);
  return engine::Random::Range(kPauseMin, kPauseMax);
}

void AiWeapon::Shoot(const Vector3& targetPos) {
  if (currentAmmo <= 0) {
    if (!_isReload) Reload();
    return;
  }
  --currentAmmo;
  targetPosition = targetPos + Vector3(engine::Random::Range(-boltSpread, boltSpread),
                                       engine::Random::Range(-boltSpread, boltSpread),
                                       engine::Random::Range(-boltSpread, boltSpread));
  engine::GameObject* muzzle = firePoint.get();
  if (!muzzle) return;
  const Vector3 origin = muzzle->transform().position();
  shootDirection = engine::Vec3::Normalized(targetPosition - origin);  // zero at 1e-5 m or less
  ProjectilePool* pool = projectilePool.get();
  Projectile* projectile = pool ? pool->GetProjectile() : nullptr;
  if (!projectile) return;
  OwnerTrigger(kShootTrigger);
  engine::Transform& t = projectile->transform();
  t.SetPositionAndRotation(origin, LookAlong(shootDirection, t.rotation()));
  ConfigureProjectile(*projectile);
  if (auto* flash = muzzleFlashEffect.get()) flash->Play();
  if (auto* source = audioSource.get(); source && shootSound) source->PlayOneShot(shootSound);
  const float now = engine::Time::time();
  // fireRate is used as seconds between shots, not shots per second.
  nextAttackTime = now + (weaponData ? weaponData->fireRate : 0);
  ++shotsFiredInBurst;
  // In a burst of 3 the third shot starts the pause; the count stays at 3 until CanShoot() resets
  // it once the pause is over.
  if (shotsFiredInBurst >= shotsInCurrentBurst) burstPauseEndTime = now + BurstPause();
}

void AiWeapon::OwnerTrigger(const char* trigger) {
  if (engine::Animator* animator = ownerAnimator.get()) animator->SetTrigger(trigger);
}

void AiWeapon::Reload() {
  if (_isReload) return;
  _isReload = true;
  OwnerTrigger(kReloadTrigger);
  Invoke(&AiWeapon::ChangeBullet, reloadFallbackTime);
}

void AiWeapon::ChangeBullet() {
  // Drops the call still pending from Reload() when the reload ends early; otherwise it would
  // refill the magazine again later.
  CancelInvoke(&AiWeapon::ChangeBullet);
  currentAmmo = weaponData ? weaponData->maxAmmo : currentAmmo;
  _isReload = false;
}

void AiWeapon::ResetWeapon() {
  // Comes first as it also ends a reload in progress.
  ChangeBullet();
  shotsFiredInBurst = 0;
  shotsInCurrentBurst = 0;
  burstPauseEndTime = 0;
}

void AiWeapon::ConfigureProjectile(Projectile& projectile) {
  if (const FP_WeaponData* w = weaponData) {
    projectile.speed = w->projectileSpeed;
    projectile.lifeTime = w->projectileLifeTime;
    projectile.damage = w->damage;
    projectile.maxDistance = w->maxDistance;
    projectile.impactForce = w->impactForce;
  }
  const Game* game = Game::Instance;
  if (game && game->gameMode == Game::GameMode::DMZ && bulletData && bulletData->bulletData)
    projectile.bulletData = bulletData->bulletData;
  // Runs after the fields are filled and needs the shootDirection that Shoot() has just computed.
  projectile.Initialize(weaponData, nullptr, shootDirection, 0, damageable.get());
}

// False only inside both distances. With a minimum of 2 m and an attack range of 10 m, 3 m gives
// true (9 >= 4) and 1.5 m gives false (2.25 < 4).
bool AiWeapon::ShouldChase(float sqrDistance, float sqrAttackRange) const {
  if (sqrDistance > sqrAttackRange) return true;
  return sqrDistance >= minAttackDistance * minAttackDistance;
}

void AiWeapon::SetPos() {
  position = transform().position();
  rotation = engine::Quat::EulerAngles(transform().rotation());
}
