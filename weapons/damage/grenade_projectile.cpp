/*
 * Flies an explosive by hand, frame by frame, and then applies its blast. Initialize arms it,
 * Start sets the fuse, and Update adds gravity, casts a sphere along the move and chooses between
 * passing, resting, bouncing and exploding. The fuse, a bomb's delay and the contacts all end in
 * Explode, where `hasHit` lets the first call through and also stops Update. Explode deals the
 * damage, hides the model and schedules Cleanup, so the object outlives its blast.
 */
#include "weapons/damage/grenade_projectile.h"

#include <algorithm>

#include "economy/experience_manager.h"
#include "economy/fp_weapon_data.h"
#include "ai/bodies/ragdoll_controller.h"
#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "weapons/damage/damage_hooks.h"
#include "weapons/damage/idamageable.h"

namespace {
constexpr float kPlaceClearance = 0.01f;
}  // namespace

void GrenadeProjectile::Initialize(const FP_WeaponData* data, FP_Weapon* firedBy, const engine::Vector3& dir,
                                   float spread, IDamageable* thrower) {
  Projectile::Initialize(data, firedBy, dir, spread, thrower);
  hasCollided = false;
  collisionTime = 0;
  for (auto& r : renderers)
    if (auto* renderer = r.get()) renderer->SetEnabled(true);
  if (auto* own = GetComponent<engine::ParticleSystem>()) {
    own->Stop(true);
  }
  // Taken from the node's own axes after the base call, so `dir` does not enter this calculation
  // directly.
  velocity = LaunchVelocity();
}

// Tilts the forward axis about the right axis; the weapon's speed wins over the projectile's own.
// Facing +z with right +x, an angle of -15 and a speed of 10 give about (0, 2.59, 9.66).
engine::Vector3 GrenadeProjectile::LaunchVelocity() const {
  const engine::Transform& t = transform();
  const engine::Quaternion tilt = glm::angleAxis(glm::radians(upwardAngle), t.right());
  const engine::Vector3 v = tilt * t.forward();
  const float launch = weaponData ? weaponData->projectileSpeed : speed;
  return glm::length(v) < 1e-5f ? engine::Vector3(0) : glm::normalize(v) * launch;
}

void GrenadeProjectile::Start() {
  // The slow-bullet factor was applied when armed; it is read again, not applied twice.
  bulletSpeed = weaponSetHooks.bulletSpeed ? weaponSetHooks.bulletSpeed() : 1;
  spawnTime = engine::Time::timeAsDouble();
  canCollide = false;
  // Computed again, so a turn of the node between Initialize and Start still counts.
  if (!isSelfDestruct) velocity = LaunchVelocity();
  if (!isRPG) {
    rotationAxis = engine::Random::onUnitSphere();
    angularSpeed = kSpinSpeed;
  }
  if (auto* t = startTrail.get()) t->Play();
  // The fuse runs from Start, not from Initialize, and rockets have one too.
  Invoke(&GrenadeProjectile::Explode, lifeTime);
}

void GrenadeProjectile::Update() {
  if (hasHit) return;
  const double now = engine::Time::timeAsDouble();
  if (isBomb && hasCollided && now - collisionTime >= kBombDelay) {
    Explode();
    return;
  }
  // Until this delay is over the grenade moves without a cast, so colliders around the launch
  // point do not stop it.
  if (!canCollide && now - spawnTime >= kCollisionDelay) canCollide = true;
  const float dt = engine::Time::deltaTime();
  if (useGravity) velocity += engine::Vector3(0, -1, 0) * gravity * gravityScale * dt;
  // Lies still: no move and no contact, so `hasCollided` stays false and the fuse ends it.
  if (isSelfDestruct) return;
  moveVector = velocity * dt;
  if (bulletSpeed != 1) moveVector *= bulletSpeed;
  const float length = glm::length(moveVector);
  engine::RaycastHit hit;
  // The order of the tests matters: a zero length must be caught before the division, and the
  // branches below read `hit`, which needs a successful cast. The cast looks two moves ahead: at
  // 20 units/s and 60 frames/s the move is 0.33 and the reach 0.67.
  if (!canCollide || length <= 0 ||
      !engine::Physics::SphereCast(transform().position(), radius, moveVector / length, hit, length * 2, hitMask)) {
    transform().SetPosition(transform().position() + moveVector);
  } else if (IDamageable* d = IDamageable::Of(hit.collider); d && AllyOfThrower(d->Root())) {
    transform().SetPosition(transform().position() + moveVector);  // through allies
    return;
  } else if (isRPG) {
    // Explodes where it is, before this frame's move, so a little short of the surface.
    Explode();
    return;
  } else if (hit.collider->gameObject().layer() == engine::LayerMask::NameToLayer("AI")) {
    // Rest on the body: no sliding along it.
    Place(hit);
    velocity.x = velocity.z = 0;
    if (isBomb && !hasCollided) {
      // Recorded before any damage, so later contacts skip this block and the direct hit lands
      // once.
      FirstContact();
      if (d && isExplode) {
        Explode();
      } else if (d) {
        IDamageable* thrower = currentDamageable.get();
        d->SetHitPoint(hit.collider->transform().position(), transform().position(), impactForce);
        // The damage of a direct hit is `knockbackForce` (60 by default), not the weapon's damage.
        // The blast still follows after kBombDelay.
        d->TakeDamage(knockbackForce, weaponData, thrower, source.get(), false, nullptr);
        if (thrower && thrower->Root().IsPlayers() && weaponSetHooks.hit) weaponSetHooks.hit();
      }
    }
    return;
  } else {
    Place(hit);
    if (isBomb && !hasCollided) FirstContact();
    const engine::Vector3 n = hit.normal;
    // With the default bounciness 0.5 and drag 0.2, (6, -10, 0) on a level floor reflects to (6,
    // 5, 0) and leaves at (4.8, 4, 0): 80% of the speed along the surface, 40% of the speed into
    // it.
    const engine::Vector3 reflected = velocity - (1 + bounciness) * glm::dot(velocity, n) * n;
    const engine::Vector3 loss = reflected * bounceDrag;
    velocity = reflected - loss;
    const engine::Vector3 axis = rotationAxis + glm::cross(loss, engine::Vector3(0, 1, 0));
    if (glm::length(axis) > 1e-5f) rotationAxis = glm::inverse(transform().rotation()) * glm::normalize(axis);
    // The harder the bounce, the faster the spin: a loss of (1.2, 1, 0) gives about -625
    // degrees/s.
    angularSpeed = -kSpinSpeed * glm::length(loss);
  }
  // Rockets keep their heading; the others turn about an axis in their own frame.
  if (!isRPG)
    transform().SetLocalRotation(transform().localRotation() *
                                 glm::angleAxis(glm::radians(angularSpeed * dt), rotationAxis));
}

// Sets the centre off the surface along its normal, 0.11 for a radius of 0.1, so the next cast
// does not start in contact.
void GrenadeProjectile::Place(const engine::RaycastHit& hit) {
  transform().SetPosition(hit.point + hit.normal * (radius + kPlaceClearance));
}

// Callers check `hasCollided` first, so a later bounce does not restart a bomb's delay.
void GrenadeProjectile::FirstContact() {
  hasCollided = true;
  collisionTime = engine::Time::timeAsDouble();
}

// Without a thrower nobody is an ally, and the blast harms everyone in reach.
bool GrenadeProjectile::AllyOfThrower(IDamageable& target) {
  const IDamageable* thrower = currentDamageable.get();
  return thrower && !IDamageable::IsEnemy(*thrower, target);
}

void GrenadeProjectile::Explode() {
  if (hasHit) return;
  hasHit = true;
  ++explodeCount_;
  // Drops the fuse still pending when a contact set the grenade off early.
  CancelInvoke(&GrenadeProjectile::Explode);
  if (damageMatchHooks.hideGrenadeMarker) damageMatchHooks.hideGrenadeMarker();
  if (impactEffect && damageMatchHooks.showEffect)
    damageMatchHooks.showEffect(impactEffect, transform().position(), engine::Quaternion(1, 0, 0, 0), kEffectSeconds);
  if (auto* fx = explodeFx.get()) fx->Play();
  if (auto* t = trail.get()) t->Stop(true);
  if (auto* sound = GetComponent<engine::AudioSource>()) {
    sound->pitch = engine::Random::Range(0.9f, 1.1f);
    sound->Play();
  }
  ApplyExplosionDamage();
  for (auto& r : renderers)
    if (auto* renderer = r.get()) renderer->SetEnabled(false);
  if (auto* own = GetComponent<engine::ParticleSystem>()) own->Play();
  Invoke(&GrenadeProjectile::Cleanup, kCleanupSeconds);
}

void GrenadeProjectile::Cleanup() { ReturnToPool(); }

// Visits each collider in the sphere: a receiver is damaged with its own falloff, and a rigidbody
// is pushed whether or not it has a receiver.
void GrenadeProjectile::ApplyExplosionDamage() {
  const float blastRadius = weaponData ? weaponData->explosionRadius : 0;
  if (blastRadius <= 0) return;  // no harm, and no division by zero
  const engine::Vector3 centre = transform().position();
  IDamageable* thrower = currentDamageable.get();
  const bool playersThrow = thrower && thrower->Root().IsPlayers();
  for (engine::Collider* c : engine::Physics::OverlapSphere(centre, blastRadius, damageMask)) {
    if (IDamageable* receiver = IDamageable::Of(c)) {
      IDamageable& target = receiver->Root();
      // The first collider found of a body settles its damage; the rest of that body is skipped,
      // push included.
      if (isOnce) {
        const bool handled = std::any_of(hitList.begin(), hitList.end(), [&](const auto& r) { return r.get() == &target; });
        if (handled) continue;
      }
      hitList.emplace_back(target);
      // Comes before the ally test, so a player on the thrower's side feels the shake too.
      if (target.IsPlayers()) target.owner->ExplosionShake(centre);
      // Leaves the whole collider: no stun, damage, effect, push or ragdoll for allies.
      if (AllyOfThrower(target)) continue;
      if (isStunGrenade) {
        if (playersThrow)
          if (auto* xp = ExperienceManager::Instance) xp->AddExperience("眩晕人类", kStunExperience, true, false);
        target.Stun(kStunSeconds);
      }
      const float base = isCustomDamage ? customDamage : (weaponData ? weaponData->damage : damage);
      // Measured to the collider's node, not its surface: radius 4 and distance 2 give 0.5. A
      // large collider can reach in while its node lies outside; the min then gives 0 instead of a
      // negative factor.
      const float factor = 1 - std::min(1.0f, glm::length(centre - c->transform().position()) / blastRadius);
      const float scaled = base * factor;
      receiver->SetHitPoint(c->transform().position(), centre, impactForce);
      receiver->TakeDamage(scaled, weaponData, thrower, source.get(), false, nullptr);
      if (isKnockback && target.owner && target.owner->Kind() == DamageOwnerKind::Zombie) {
        const engine::GameObject* from = source.get();
        target.owner->Knockback(kKnockbackForce, from ? from->transform().position() : centre);
      }
      // Reads what TakeDamage has just recorded, so it must follow it. A small share of the damage
      // getting through means armour took the hit.
      const engine::Prefab& effect =
          target.lastActualDamage < scaled * kArmourBlockedShare && hitArmorEffect ? hitArmorEffect : hitRole;
      if (effect && damageMatchHooks.showEffect) {
        const engine::Bounds b = c->bounds();
        // The point of the bounds nearest the centre. With the centre inside the bounds the two
        // coincide, and the identity rotation stands in for a direction of length zero.
        const engine::Vector3 at = glm::clamp(centre, b.min(), b.max());
        const engine::Vector3 away = at - centre;
        damageMatchHooks.showEffect(effect, at,
                                    glm::length(away) > 1e-5f ? engine::Quat::LookRotation(away) : engine::Quaternion(1, 0, 0, 0),
                                    kEffectSeconds);
      }
    }
    if (engine::Rigidbody* body = c->attachedRigidbody()) {
      body->AddExplosionForce(explosionForce, centre, blastRadius);
      if (auto* ragdoll = c->GetComponentInParent<RagdollController>()) {
        const engine::Vector3 d = c->transform().position() - centre;
        ragdoll->EnableRagdoll((glm::length(d) > 1e-5f ? glm::normalize(d) : engine::Vector3(0)) * explosionForce);
      }
    }
  }
}
