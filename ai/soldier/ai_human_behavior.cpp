/*
 * Turns timed checks of health, target movement and distance into two flags and a panic level,
 * which the const answers read, some with fresh random draws. UpdateBehavior stores the target
 * first and then runs the checks in order: health and player analysis set the flags, panic is
 * worked out from them, and a reaction that has run out is closed last. Initialize must come
 * first, because the checks need the receiver; Reset keeps the receiver and the difficulty and
 * redraws the values that depend on them.
 */
#include "ai/soldier/ai_human_behavior.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "weapons/damage/idamageable.h"

namespace {
constexpr float kReactionUpper[] = {0.6f, 0.4f, 0.2f};
constexpr float kMistake[] = {0.15f, 0.08f, 0.03f};
constexpr float kThresholdMin = 25, kThresholdMax = 40;
constexpr float kHealthReactionMin = 0.5f, kHealthReactionMax = 1.5f;
constexpr float kAggressiveSpeed = 3, kAggressiveRange = 15;
constexpr float kNearTarget = 5, kFarTarget = 8;
}  // namespace

void AIHumanBehavior::DrawByDifficulty() {
  // Values outside 0 to 2 take the nearest level, which keeps the index inside both tables.
  const int d = std::clamp(difficulty, 0, 2);
  ReactionDelay = engine::Random::Range(MIN_REACTION_TIME, kReactionUpper[d]);
  MistakeProbability = kMistake[d];
  healthThreshold = engine::Random::Range(kThresholdMin, kThresholdMax);
}

void AIHumanBehavior::Initialize(IDamageable* damageableComponent, int aiDifficulty) {
  damageable = damageableComponent;
  difficulty = aiDifficulty;
  DrawByDifficulty();
  const float now = engine::Time::time();
  lastHealthCheck = lastPlayerBehaviorCheck = NextReactionTime = now;
}

void AIHumanBehavior::Reset() {
  IsLowHealth = PlayerIsAggressive = IsReacting = false;
  PanicLevel = 0;
  NextReactionTime = engine::Time::time();
  playerMovementSpeed = 0;
  lastPlayerPosition = {0, 0, 0};
  DrawByDifficulty();
}

void AIHumanBehavior::UpdateBehavior(IDamageable* target) {
  currentTarget = target;
  const float now = engine::Time::time();
  UpdateHealthAwareness(now);
  UpdatePlayerBehaviorAnalysis(now);
  UpdatePanicLevel();
  UpdateReactionState(now);
}

void AIHumanBehavior::UpdateHealthAwareness(float currentTime) {
  if (currentTime - lastHealthCheck < HEALTH_CHECK_INTERVAL) return;
  lastHealthCheck = currentTime;
  const IDamageable* self = damageable.get();
  if (!self) return;
  const bool was = IsLowHealth;
  IsLowHealth = self->health < healthThreshold;  // absolute points, whatever the maximum
  if (IsLowHealth && !was) TriggerHealthReaction();
}

void AIHumanBehavior::UpdatePlayerBehaviorAnalysis(float currentTime) {
  const IDamageable* target = currentTarget.get();
  if (currentTime - lastPlayerBehaviorCheck < BEHAVIOR_ANALYSIS_INTERVAL || !target ||
      target->gameObject().name() != kPlayerName)
    return;
  lastPlayerBehaviorCheck = currentTime;
  const engine::Vector3 p = target->GetPosition();
  // The zero vector stands for no earlier sample: the first analysis only records a position, the
  // next can give a speed.
  if (lastPlayerPosition != engine::Vector3(0)) {
    playerMovementSpeed = glm::length(p - lastPlayerPosition) / BEHAVIOR_ANALYSIS_INTERVAL;
    const IDamageable* self = damageable.get();
    PlayerIsAggressive = playerMovementSpeed > kAggressiveSpeed && self &&
                         glm::length(p - self->GetPosition()) < kAggressiveRange;
  }
  lastPlayerPosition = p;
}

// On false `distance` is left unset, so callers test the result first.
bool AIHumanBehavior::TargetDistance(float& distance) const {
  const IDamageable* target = currentTarget.get();
  const IDamageable* self = damageable.get();
  if (!target || !self) return false;
  distance = glm::length(target->GetPosition() - self->GetPosition());
  return true;
}

void AIHumanBehavior::UpdatePanicLevel() {
  float goal = 0;
  if (IsLowHealth) goal += 0.4f;
  if (PlayerIsAggressive) goal += 0.2f;
  if (float d; TargetDistance(d) && d < kNearTarget) goal += 0.3f;
  // A frame of 0.1 s closes a fifth of the gap. The clamp stops frames longer than 0.5 s from
  // overshooting the goal.
  PanicLevel += (goal - PanicLevel) * std::clamp(2 * engine::Time::deltaTime(), 0.0f, 1.0f);
}

void AIHumanBehavior::UpdateReactionState(float currentTime) {
  if (IsReacting && currentTime >= NextReactionTime) IsReacting = false;
}

void AIHumanBehavior::TriggerReaction(float additionalDelay) {
  IsReacting = true;
  NextReactionTime = engine::Time::time() + ReactionDelay + additionalDelay + PanicLevel * 0.3f;
}

// Neither ReactionDelay nor panic counts here, unlike in TriggerReaction.
void AIHumanBehavior::TriggerHealthReaction() {
  IsReacting = true;
  NextReactionTime = engine::Time::time() + engine::Random::Range(kHealthReactionMin, kHealthReactionMax);
}

bool AIHumanBehavior::ShouldShoot() const {
  if (IsReacting && engine::Time::time() < NextReactionTime) return false;
  // With panic 0.5, low health and a target at 12 m: 0.9 - 0.1 - 0.1 - 0.2 = 0.5, and a mistake
  // draw halves it to 0.25.
  float chance = 0.9f - PanicLevel * 0.2f;
  if (IsLowHealth) chance -= 0.1f;
  if (float d; TargetDistance(d) && d > kFarTarget) chance -= 0.2f;
  if (engine::Random::value() < MistakeProbability) chance *= 0.5f;
  return engine::Random::value() < chance;
}

engine::Vector3 AIHumanBehavior::GetAimingError() const {
  // With a mistake chance of 0.08 and panic 0.5 the radius is 0.8 + 2.5 = 3.3.
  const float e = MistakeProbability * 10 + PanicLevel * 5;
  const engine::Vector3 r = engine::Random::insideUnitSphere();
  return {r.x * e, 0, r.z * e};
}

float AIHumanBehavior::GetMovementSpeedModifier() const {
  float m = 1 + PanicLevel * 0.3f;
  if (IsLowHealth) m += 0.2f;
  // Drawn anew on each call, so two calls in one frame can differ.
  if (engine::Random::value() < MistakeProbability * 0.5f) m *= 0.8f;
  return m;
}

float AIHumanBehavior::GetGrenadeUseProbability() const {
  return 0.05f + PanicLevel * 0.03f + (IsLowHealth ? 0.02f : 0) + (PlayerIsAggressive ? 0.03f : 0);
}
