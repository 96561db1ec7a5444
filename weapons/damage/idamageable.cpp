#include "weapons/damage/idamageable.h"

#include <algorithm>

#include "ai/extraction/ragdoll_controller.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace {
constexpr float kImpactScale = 10;         // push = direction x impact force x this
constexpr float kShortestDirection = 1e-5f;
}  // namespace

void IDamageable::SetHitPoint(const engine::Vector3& hitPoint, const engine::Vector3& enemyPosition, float impactForce) {
  hitPoint_ = hitPoint;
  enemyPosition_ = enemyPosition;
  impactForce_ = impactForce;
}

void IDamageable::TakeDamage(float damage, const FP_WeaponData* weaponData, IDamageable* attacker,
                             engine::GameObject* sourceObject, bool head) {
  Root().RootTakeDamage(damage * damageMultiplier, weaponData, attacker, sourceObject, head, this);
}

void IDamageable::RootTakeDamage(float damage, const FP_WeaponData* weaponData, IDamageable* attacker,
                                 engine::GameObject* sourceObject, bool head, IDamageable* hitPart) {
  if (health <= 0 || attacker == this || toolInvincible) return;
  if (owner && owner->RefusesHits()) return;
  enemy = attacker;
  weapon = weaponData;
  source = sourceObject;
  isHead = head;
  lastHitPart = hitPart;
  if (!invincible) {
    lastActualDamage = std::clamp(damage, 0.0f, health);
    health -= lastActualDamage;
  }
  lastDamageTime = engine::Time::timeAsDouble();
  if (owner) owner->TakeDamage(weapon, health, enemy.get(), source.get());
}

void IDamageable::Die() {
  IDamageable& r = Root();
  if (r.health <= 0) return;
  r.health = 0;
  if (r.owner) r.owner->TakeDamage(r.weapon, 0, r.enemy.get(), r.source.get());
}

void IDamageable::Stun(float duration) {
  IDamageable& r = Root();
  if (r.owner) r.owner->Stun(duration);
}

void IDamageable::StartFlash() {
  ++flashCount_;
  if (owner && owner->IsLocalPlayer()) return;  // the player keeps its colours
}

void IDamageable::ApplyImpactForcePlayer() {
  IDamageable& r = Root();
  if (&r == this) {  // the root pushes through the part that was hit last
    if (auto* part = lastHitPart.get(); part && part != this) part->ApplyImpactForcePlayer();
    return;
  }
  if (!r.owner || !r.owner->IsLocalPlayer()) return;
  engine::Vector3 dir = hitPoint_ - enemyPosition_;
  dir = glm::length(dir) < kShortestDirection ? engine::Vector3(0) : glm::normalize(dir);
  if (auto* ragdoll = r.ragdollController.get()) ragdoll->ApplyForce(dir * impactForce_ * kImpactScale, name());
}
