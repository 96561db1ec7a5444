// What makes a soldier act less like a machine: a reaction delay and a mistake chance by
// difficulty, low-health awareness, whether the player rushes it, and a panic level that rises
// under pressure and falls without it. From these it answers the soldier's questions: may I shoot
// now, how far off is my aim, how fast do I move, how likely do I throw a grenade. A plain object
// owned by one soldier and updated on each of the soldier's module updates.
//
//   behavior.Initialize(receiver, difficulty);
//   behavior.UpdateBehavior(target);        // each module update
//   if (behavior.ShouldShoot()) weapon.Shoot(aim);
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

class IDamageable;

class AIHumanBehavior {
 public:
  static constexpr float MIN_REACTION_TIME = 0.1f;
  static constexpr float BEHAVIOR_ANALYSIS_INTERVAL = 2;
  static constexpr float HEALTH_CHECK_INTERVAL = 1;
  static constexpr const char* kPlayerName = "Player";

  float ReactionDelay = 0;
  float MistakeProbability = 0;
  float PanicLevel = 0;
  bool IsLowHealth = false;
  bool PlayerIsAggressive = false;
  bool IsReacting = false;
  float NextReactionTime = 0;

  float healthThreshold = 0;  // health points
  float lastHealthCheck = 0, lastPlayerBehaviorCheck = 0;
  float playerMovementSpeed = 0;
  engine::Vector3 lastPlayerPosition{0, 0, 0};
  int difficulty = 0;
  engine::Ref<IDamageable> damageable;
  engine::Ref<IDamageable> currentTarget;

  // May run again on a live module: it redraws the delay, the mistake chance and the threshold and
  // restarts the check times.
  void Initialize(IDamageable* damageableComponent, int aiDifficulty);
  void Reset();
  void UpdateBehavior(IDamageable* target);
  void UpdateHealthAwareness(float currentTime);
  void UpdatePlayerBehaviorAnalysis(float currentTime);
  void UpdatePanicLevel();
  void UpdateReactionState(float currentTime);
  void TriggerReaction(float additionalDelay);
  void TriggerHealthReaction();

  bool ShouldShoot() const;
  // The soldier takes the x component as a yaw error in degrees.
  engine::Vector3 GetAimingError() const;
  float GetMovementSpeedModifier() const;
  float GetGrenadeUseProbability() const;

 private:
  void DrawByDifficulty();
  // The target's distance from the soldier; none without either.
  bool TargetDistance(float& distance) const;
};
