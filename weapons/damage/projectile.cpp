/*
 * Flies a pooled bullet from arming to its return and settles what it hits. Initialize reads the
 * values and position already set on the bullet; a hitscan shot is resolved there and then, while
 * others are moved by Update, which casts from previousPosition along each step. Both routes hand
 * their hits to ProcessImpact, which deals damage or marks the surface and counts the bodies
 * passed. The armed_ flag ties this together: ReturnToPool and OnDisable clear it, and code that
 * may have triggered either must stop touching the shot.
 */
#include "weapons/damage/projectile.h"

#include <algorithm>
#include <cmath>

#include "ai/bodies/ragdoll_controller.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "weapons/damage/bullet_hole_pool.h"
#include "weapons/damage/damage_hooks.h"
#include "weapons/damage/idamageable.h"
#include "weapons/damage/projectile_pool.h"

#include "economy/fp_weapon_data.h"

namespace {
constexpr float kShortestDirection = 1e-5f;
constexpr float kSlowGravityScale = 0.01f;
constexpr float kSlowLifeFactor = 100;
constexpr int kTurnEveryFrames = 3;
constexpr int kLeechRays = 12;
constexpr float kLeechRise = 0.2f, kLeechLength = 3;
constexpr float kSplitStep = 0.1f;

// Without a rules hook the result is empty, so InMode is false for every mode.
std::optional<DamageMatchRules> Rules() {
  return damageMatchHooks.rules ? damageMatchHooks.rules() : std::nullopt;
}
bool InMode(MatchGameMode mode) {
  const auto r = Rules();
  return r && r->gameMode == mode;
}
// Vectors too short to have a direction become zero, because normalising a zero length would give
// NaN and spread it into position and velocity.
engine::Vector3 Normalised(const engine::Vector3& v) {
  return glm::length(v) < kShortestDirection ? engine::Vector3(0) : glm::normalize(v);
}
float BulletSpeedFactor() { return weaponSetHooks.bulletSpeed ? weaponSetHooks.bulletSpeed() : 1; }
}  // namespace

void Projectile::Awake() {
  // Initialize overwrites gravityScale for slow bullets, so the starting value is kept here to
  // restore when the same object is fired again at normal speed.
  templateGravityScale_ = gravityScale;
  hitRoots.reserve(4);
  if (!bulletRenderer) bulletRenderer = GetComponentInChildren<engine::Renderer>(true);
  if (InMode(MatchGameMode::Zombie)) burningDamage = burningDamageZombie;
}

// Place the bullet and set speed, damage, lifeTime and bulletData before calling this: the start
// of the first cast, the velocity and the final damage are all derived from them here.
void Projectile::Initialize(const FP_WeaponData* data, FP_Weapon* firedBy, const engine::Vector3& dir, float spread,
                            IDamageable* shooter) {
  // The slow-bullet factor applies once per arming, to the values set for this shot.
  bulletSpeed = BulletSpeedFactor();
  if (bulletSpeed != 1) {
    gravityScale = kSlowGravityScale;
    // Multiplied in place, so lifeTime has to be set afresh for each shot: 3 becomes 300 once, but
    // would become 30000 on a second arming.
    lifeTime *= kSlowLifeFactor;
  } else {
    gravityScale = templateGravityScale_;
  }
  weaponData = data;
  currentDamageable = shooter;
  source = shooter ? &shooter->gameObject() : nullptr;
  owner = firedBy;
  direction = Normalised(dir);
  currentSpread = spread;
  previousPosition = transform().position();
  hasHit = false;
  distanceTraveled = 0;
  spawnTime = lastUpdateTime = engine::Time::timeAsDouble();
  shouldShowRenderer = false;
  if (auto* r = bulletRenderer.get()) r->SetEnabled(false);
  currentPenetrations = 0;
  hitRoots.clear();
  if (data) maxPenetration = data->maxPenetration;
  if (bulletData) {
    // The round's damage either replaces the weapon's or adds to it. With 30 set on the bullet and
    // 12 on the round, the result is 12 in the replacing modes and 42 otherwise.
    const bool replaces = InMode(MatchGameMode::DMZ) ||
                          (InMode(MatchGameMode::freeCam) && damageMatchHooks.rangeArmour && damageMatchHooks.rangeArmour());
    damage = replaces ? static_cast<float>(bulletData->damage) : damage + static_cast<float>(bulletData->damage);
  }
  isSplitBullet = false;
  velocity = direction * speed;
  armed_ = true;
  // The whole shot happens inside this call, so the caller gets back a bullet that is already
  // disarmed and returned.
  if (isHitscan) {
    ProcessHitscan();
    ReturnToPool();
    return;
  }
  if (auto* trail = tailParticles.get()) trail->Play();
}

void Projectile::Update() {
  if (!armed_ || isHitscan || hasHit) return;
  // The destructor lowers the flag on every exit below. It must stay up through the hits, since a
  // split takes bullets from the pool in the middle of this step.
  struct Stepping {
    bool& flag;
    explicit Stepping(bool& f) : flag(f) { flag = true; }
    ~Stepping() { flag = false; }
  } stepping(stepping_);
  const double now = engine::Time::timeAsDouble();
  const auto dt = static_cast<float>(now - lastUpdateTime);
  lastUpdateTime = now;
  if (!shouldShowRenderer && now - spawnTime >= kRendererDelay) {
    shouldShowRenderer = true;
    if (auto* r = bulletRenderer.get()) r->SetEnabled(true);
  }
  if (now - spawnTime > lifeTime) {
    ReturnToPool();
    return;
  }
  engine::Vector3 step;
  if (useGravity) {
    // Gravity changes the velocity itself, while bulletSpeed scales only the distance moved. At
    // 9.8, scale 1 and a 0.02 s frame, the downward speed grows by 0.196.
    velocity += engine::Vector3(0, -1, 0) * gravity * gravityScale * dt;
    direction = Normalised(velocity);
    step = velocity * dt * bulletSpeed;
  } else {
    // Jitter is drawn anew each step and never stored in direction, so the path wavers around the
    // aim instead of drifting off it.
    const engine::Vector3 jitter = currentSpread > 0 ? engine::Random::insideUnitSphere() * currentSpread : engine::Vector3(0);
    step = (direction + jitter) * speed * dt * bulletSpeed;
  }
  const engine::Vector3 newPosition = transform().position() + step;
  const float length = glm::length(step);
  // The last segment is cast only up to the range.
  const float castLength = std::min(length, std::max(0.0f, maxDistance - distanceTraveled));
  // This also guards the division by length, as castLength is never larger. After 95 of 100 units,
  // a step of 8 casts only 5, then the total of 103 ends the bullet below.
  if (castLength > 0) {
    const engine::Vector3 along = step / length;
    auto hits = engine::Physics::RaycastAll(previousPosition, along, castLength, hitMask);
    // References are taken for all hits before the first is handled, because handling one may
    // destroy a collider that a later hit points to.
    std::vector<engine::Ref<engine::Collider>>& colliders = segmentColliders_;
    colliders.clear();
    for (auto& h : hits) colliders.emplace_back(h.collider);
    for (size_t i = 0; i < hits.size(); ++i) {
      // A collider switched off or destroyed by an earlier hit of this step is gone.
      engine::Collider* c = colliders[i].get();
      if (!c || !c->isActiveAndEnabled()) continue;
      IDamageable* receiver = IDamageable::Of(c);
      // Allies and the shooter's own parts are skipped before any effect and use up no
      // penetration.
      if (receiver && !IsEnemyOfShooter(receiver->Root())) continue;
      ProcessImpact(hits[i], receiver);
      // The impact may have led to this bullet being disabled, which clears the shot's data, so
      // nothing more may be done with it.
      if (!armed_) return;
      if (weaponSetHooks.bulletThroughWall && weaponSetHooks.bulletThroughWall()) {
        // A wall hit sets hasHit, and leaving it set would make Update return early from the next
        // frame on.
        hasHit = false;
        continue;
      }
      // ProcessImpact has already counted this body, so a maxPenetration of 1 stops at the first
      // one and 2 lets the bullet reach a second.
      if (!receiver || currentPenetrations >= maxPenetration) {
        UpdatePosition(hits[i].point);
        ReturnToPool();
        return;
      }
    }
  }
  distanceTraveled += length;
  if (distanceTraveled >= maxDistance) {
    ReturnToPool();
    return;
  }
  UpdatePosition(newPosition);
}

// Speed, damage and lifeTime are not reset here and keep the last shot's values until the next
// user sets them.
void Projectile::OnDisable() {
  owner = nullptr;
  hasHit = false;
  distanceTraveled = 0;
  currentPenetrations = 0;
  velocity = engine::Vector3(0);
  hitRoots.clear();
  shouldShowRenderer = false;
  if (auto* r = bulletRenderer.get()) r->SetEnabled(false);
  // Nothing of the last shot is held while pooled.
  bulletData.reset();
  weaponData = nullptr;
  currentDamageable = nullptr;
  source = nullptr;
  armed_ = false;
}

void Projectile::SetPool(ProjectilePool* p) { ownerPool_ = p; }

ProjectilePool* Projectile::pool() const { return ownerPool_.get(); }

void Projectile::ReturnToPool() {
  // Disarmed first, so Update's check after an impact sees it. Callers return straight after this
  // call, since the object may now be pooled or destroyed.
  armed_ = false;
  if (auto* trail = tailParticles.get()) trail->Stop();
  if (auto* p = ownerPool_.get())
    p->ReturnProjectile(*this);
  else
    gameObject().scene().Destroy(gameObject());
}

bool Projectile::IsEnemyOfShooter(IDamageable& target) const {
  const IDamageable* shooter = currentDamageable.get();
  if (!shooter) return true;
  // Roots are compared so that hitting any part of the shooter's body counts as hitting the
  // shooter.
  if (&target.Root() == &shooter->Root()) return false;
  return IDamageable::IsEnemy(*shooter, target);
}

// Without a receiver the hit is a surface: it gets the marks and the push, and hasHit is set. A
// body takes damage first, and only then are penetration and splitting worked out.
void Projectile::ProcessImpact(const engine::RaycastHit& hit, IDamageable* receiver) {
  if (!receiver) {
    CreateImpactEffect(hit);
    CreateBulletHole(hit);
    if (isLeeching) LeechingBurningEffect(hit.point);
    hasHit = true;
    ApplyImpactForce(hit);
    return;
  }
  IDamageable& root = receiver->Root();
  if (!IsEnemyOfShooter(root)) return;
  if (owner && weaponSetHooks.hit) weaponSetHooks.hit();
  receiver->SetHitPoint(hit.collider->transform().position(), transform().position(), impactForce);
  const bool head = receiver->damageMultiplier >= 1.5f;
  const float dealt = damage;
  IDamageable* shooter = currentDamageable.get();
  const bool took = receiver->TakeDamage(damage, weaponData, shooter, source.get(), head,
                                         bulletData ? &*bulletData : nullptr);
  // A refused hit never burns.
  if (isBurning && took) root.StartBurning(burningDamage, burningTime, weaponData, shooter, source.get());
  if (isLeeching) LeechingBurningEffect(hit.point);
  // Read after TakeDamage, which is expected to have updated the root's figure. For a hit of 30
  // the limit is 1.5: less than that getting through shows the armour effect.
  CreateHitEffect(hit, head, root.lastActualDamage < dealt * kArmourBlockedShare);
  // A body with several colliders on the path counts once for penetration and falloff. Damage of
  // 30 falls to 27 after the first body and 24.3 after the second.
  if (std::find(hitRoots.begin(), hitRoots.end(), &root) != hitRoots.end()) return;
  hitRoots.push_back(&root);
  ++currentPenetrations;
  damage *= kPenetrationFalloff;
  // Only the first body splits the bullet, and split bullets never split again, which keeps the
  // number from multiplying.
  if (!InMode(MatchGameMode::Roguelike) || isSplitBullet || currentPenetrations != 1 || !shooter) return;
  // Only the player's shots split (its roguelike modifier).
  const IDamageable& from = shooter->Root();
  const auto figures = from.IsPlayers() ? from.owner->Figures() : std::nullopt;
  if (figures && figures->SplitBulletCount >= 1) SplitBullet(hit.point, hit.normal);
}

// Just the nearest hit is taken, so there is no passing through: an ally in front uses up the shot
// without harm.
void Projectile::ProcessHitscan() {
  engine::Vector3 dir = direction;
  if (currentSpread > 0) dir += engine::Random::insideUnitSphere() * currentSpread;
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(transform().position(), dir, hit, maxDistance, hitMask)) ProcessImpact(hit, IDamageable::Of(hit.collider));
}

void Projectile::UpdatePosition(const engine::Vector3& newPosition) {
  transform().SetPosition(newPosition);
  // Moved together with the transform so the next cast starts where this one ended, leaving no
  // gap. Turning is limited to every third frame and needs some velocity to give a heading.
  previousPosition = newPosition;
  if (engine::Time::frameCount() % kTurnEveryFrames == 0 && glm::dot(velocity, velocity) > 0.0001f)
    transform().SetRotation(engine::Quat::LookRotation(velocity));
}

void Projectile::ShowEffect(const engine::Prefab& own, const engine::Prefab* fallback, const engine::RaycastHit& hit) {
  // The bullet's own effect wins over the fallback; with neither set, nothing is shown.
  const engine::Prefab* chosen = own ? &own : (fallback && *fallback ? fallback : nullptr);
  if (!chosen || !damageMatchHooks.showEffect) return;
  damageMatchHooks.showEffect(*chosen, hit.point, engine::Quat::LookRotation(hit.normal), disappearTime);
}

void Projectile::CreateImpactEffect(const engine::RaycastHit& hit) {
  if (impactEffect) ShowEffect(impactEffect, nullptr, hit);
}

void Projectile::CreateHitEffect(const engine::RaycastHit& hit, bool isHeadshot, bool isArmorBlocked) {
  const WeaponSetHooks& set = weaponSetHooks;
  // Armour is tested before the head, so a blocked headshot shows the armour effect. A kind with
  // no effect set falls through to the next.
  if (isArmorBlocked && (hitArmorEffect || set.hitArmorEffect))
    ShowEffect(hitArmorEffect, &set.hitArmorEffect, hit);
  else if (isHeadshot && (hitHeadEffect || set.hitHeadEffect))
    ShowEffect(hitHeadEffect, &set.hitHeadEffect, hit);
  else
    ShowEffect(hitRole, &set.hitRole, hit);
}

void Projectile::CreateBulletHole(const engine::RaycastHit& hit) {
  if (!createBulletHoles || !hit.collider) return;
  // The mask holds one bit per layer: layer 3 is tested against the value 8.
  if ((bulletHoleMask & (1 << hit.collider->gameObject().layer())) == 0) return;
  if (auto* holes = BulletHolePool::Instance) holes->CreateBulletHole(hit.point, hit.normal, hit.transform(), "default");
}

void Projectile::ApplyImpactForce(const engine::RaycastHit& hit) {
  if (impactRadius <= 0) return;  // no push, and no division by zero
  const engine::Vector3 dir =
      Normalised(Normalised(hit.point - transform().position()) + engine::Vector3(0, 1, 0) * upwardForce);
  for (engine::Collider* c : engine::Physics::OverlapSphere(hit.point, impactRadius, hitMask)) {
    engine::Rigidbody* body = c->attachedRigidbody();
    if (!body) continue;
    // Capped at 1 because a collider can overlap the sphere while its body's origin lies outside,
    // which would otherwise turn the push into a pull. At 0.25 from the hit with radius 1, a force
    // of 100 becomes 75.
    const float falloff = 1 - std::min(1.0f, glm::length(hit.point - body->transform().position()) / impactRadius);
    const engine::Vector3 force = dir * impactForce * falloff;
    body->AddForce(force, engine::ForceMode::Impulse);
    if (auto* ragdoll = c->GetComponentInParent<RagdollController>()) ragdoll->EnableRagdoll(force);
  }
}

// Sends twelve level rays, 30 degrees apart, for a full circle around a point just above the hit.
// The random start varies the gaps, and each ray can light only the first thing it meets.
void Projectile::LeechingBurningEffect(const engine::Vector3& center) {
  const float start = engine::Random::Range(0.0f, 360.0f);
  const engine::Vector3 from = center + engine::Vector3(0, kLeechRise, 0);
  for (int i = 0; i < kLeechRays; ++i) {
    const float a = glm::radians(start + 30.0f * static_cast<float>(i));
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(from, {std::sin(a), 0, std::cos(a)}, hit, kLeechLength, hitMask)) continue;
    IDamageable* part = IDamageable::Of(hit.collider);
    if (!part || !part->root.get() || !IsEnemyOfShooter(*part->root.get())) continue;
    part->root.get()->StartBurning(burningDamage, burningTime, weaponData, currentDamageable.get(), source.get());
  }
}

void Projectile::SplitBullet(const engine::Vector3& hitPoint, const engine::Vector3&) {
  ProjectilePool* p = ownerPool_.get();
  if (!p) return;
  const IDamageable* shooter = currentDamageable.get();
  const auto figures = shooter && shooter->Root().IsPlayers() ? shooter->Root().owner->Figures() : std::nullopt;
  const int count = figures ? figures->SplitBulletCount : 0;
  for (int i = 0; i < count; ++i) {
    Projectile* split = p->GetProjectile();
    if (!split) continue;  // an empty pool skips it
    const float a = glm::radians(engine::Random::Range(0.0f, 360.0f));
    const engine::Vector3 dir{std::sin(a), 0, std::cos(a)};
    // Placed before arming, because Initialize copies the position as the start of the first cast.
    split->transform().SetPositionAndRotation(hitPoint, engine::Quat::LookRotation(dir));
    split->Initialize(weaponData, owner, dir, currentSpread + kSplitSpreadAdd, currentDamageable.get());
    // Set after arming: this bullet's life already carries the slow-bullet factor.
    split->isSplitBullet = true;
    // Already reduced by the body just hit: a shot of 30 splits into bullets of 27.
    split->damage = damage;
    split->speed = speed;
    split->lifeTime = lifeTime;
    // Recomputed because Initialize used whatever speed the pooled bullet had before the line
    // above.
    split->velocity = split->direction * speed;
    // Starts the split bullet 0.1 along its new direction, so its first cast begins away from the
    // hit point.
    split->UpdatePosition(hitPoint + dir * kSplitStep);
  }
}
