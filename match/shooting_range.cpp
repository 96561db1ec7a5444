/*
 * Links the shooting range to the damage code. The manager publishes a hook that tells whether
 * range armour is on. A target claims its receiver's owner field, turns a hit that leaves no
 * health into a kill and a fall, and recovers on a timer.
 */
#include "match/shooting_range.h"

#include "ai/bodies/ragdoll_controller.h"
#include "match/game.h"
#include "weapons/damage/damage_hooks.h"

void ShootingRangeModeManager::Awake() {
  if (!engine::ClaimSingleton(this, instance, engine::SecondInstance::DestroyComponent)) return;
  damageMatchHooks.rangeArmour = [] { return instance && instance->isModeEnabled; };
}

void ShootingRangeModeManager::OnDestroy() {
  // A duplicate that lost the claim in Awake must not clear the live manager's hook.
  if (instance != this) return;
  damageMatchHooks.rangeArmour = nullptr;
  engine::ReleaseSingleton(this, instance);
}

void dummy::Start() {
  if (!receiver) receiver = GetComponent<IDamageable>();
  if (auto* r = receiver.get()) r->owner = this;
}

void dummy::OnDestroy() {
  if (auto* r = receiver.get(); r && r->owner == this) r->owner = nullptr;
}

void dummy::TakeDamage(const FP_WeaponData*, float remainingHealth, IDamageable*, engine::GameObject*, float, bool) {
  Hit(remainingHealth);
}

void dummy::Hit(float health) {
  // fallen_ stays set until StandUp, so one fall counts one kill.
  if (health > 0 || fallen_) return;
  fallen_ = true;
  ++Game::KillCount;
  if (IDamageable* r = receiver.get())
    if (auto* ragdoll = r->ragdollController.get()) ragdoll->EnableRagdoll(engine::Vector3(0));
  Invoke(&dummy::StandUp, kStandUpSeconds);
}

void dummy::StandUp() {
  fallen_ = false;
  if (IDamageable* r = receiver.get()) {
    if (auto* ragdoll = r->ragdollController.get()) ragdoll->DisableRagdoll();
    r->RestoreFullHealth();
  }
}
