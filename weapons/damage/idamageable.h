// The damage receiver every fighter carries (the player, soldiers, zombies, range targets). The
// least version holds what the player needs: team, health, the flags the tools and modes set, the
// hit record, the owner reaction with the remaining health, the stun and the ragdoll push. The
// damage issue adds armour, burning, regeneration, shields and the enemy health bars.
//
//   receiver.owner = this;                         // the owner reaction (Player, AI, Zombie ...)
//   target.SetHitPoint(hit.point, shooterPos, 5);  // before the hit, when it has a position
//   target.TakeDamage(5, &weaponData, &attacker, &sourceObject);
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"

class FP_WeaponData;
class IDamageable;
class RagdollController;

// What a receiver's owner offers: its reaction to a hit, told the remaining health.
class IDamageOwner {
 public:
  virtual ~IDamageOwner() = default;
  virtual void TakeDamage(const FP_WeaponData* weapon, float remainingHealth, IDamageable* enemy,
                          engine::GameObject* source) = 0;
  // While true every hit is ignored (the player's observer view).
  virtual bool RefusesHits() const { return false; }
  virtual void Stun(float /*duration*/) {}
  virtual bool IsLocalPlayer() const { return false; }
};

class IDamageable : public engine::Component {
 public:
  enum class Team { Red = 0, Blue = 1, Neutral = 2, None = 3 };
  enum class bodyPart { 头 = 0, 身体 = 1, 大腿 = 2, 四肢 = 3 };

  Team team = Team::Blue;
  int teamIndex = 0;
  std::string id;  // the fighter's statistics record is found by it
  float health = 100;
  float maxHealth = 100;
  bool needUpdate = false;      // regeneration runs while set
  bool toolInvincible = false;  // the developer tool: every hit ignored
  bool invincible = false;      // hits are recorded but lower nothing
  int bioLevel = 0;
  bool isBioInfected = false;
  bodyPart part = bodyPart::身体;
  float damageMultiplier = 1;

  // A body part forwards to its root receiver; empty on the root itself.
  engine::Ref<IDamageable> root;
  IDamageOwner* owner = nullptr;  // set by the owner component, cleared when it goes
  engine::Ref<RagdollController> ragdollController;

  // The last hit.
  engine::Ref<IDamageable> enemy;
  const FP_WeaponData* weapon = nullptr;
  engine::Ref<engine::GameObject> source;
  bool isHead = false;
  double lastDamageTime = -1;
  float lastActualDamage = 0;
  engine::Ref<IDamageable> lastHitPart;  // on the root: the part the last hit landed on

  IDamageable& Root() { return root.get() ? *root.get() : *this; }

  void SetHitPoint(const engine::Vector3& hitPoint, const engine::Vector3& enemyPosition, float impactForce);
  void TakeDamage(float damage, const FP_WeaponData* weaponData, IDamageable* attacker, engine::GameObject* sourceObject,
                  bool head = false);
  // Health to 0 and the owner told, as a lethal hit would.
  void Die();
  void Stun(float duration);
  // The respawn flash; the player's receiver keeps its colours.
  void StartFlash();
  int flashCount() const { return flashCount_; }
  // The ragdoll push of the player's last hit part, along the shot.
  void ApplyImpactForcePlayer();

 private:
  void RootTakeDamage(float damage, const FP_WeaponData* weaponData, IDamageable* attacker,
                      engine::GameObject* sourceObject, bool head, IDamageable* hitPart);
  engine::Vector3 hitPoint_{0, 0, 0}, enemyPosition_{0, 0, 0};
  float impactForce_ = 0;
  int flashCount_ = 0;
};
