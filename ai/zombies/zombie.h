// A wave zombie: it picks the nearest living enemy of its shared list, walks to it on the
// navigation mesh, strikes within reach when it can see it, and dies once. Its body lies 3 s of
// unpaused time, then goes back to the pool it came from (or is destroyed without one). A reset
// starts a new life: no target, no last hit, full health, the agent placed where the zombie
// stands. It freezes with `Game::Stop`.
//
//   zombie.enemyList = director.enemyList;   // the very list object, shared by every zombie
//   token = zombie.OnZombieDeath.Subscribe([](Zombie& z) { ... });
#pragma once

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "match/match_ai.h"
#include "weapons/damage/idamageable.h"

namespace engine { class NavMeshAgent; }
class FP_WeaponData;
class ZombiePool;

class Zombie : public engine::Component, public IDamageOwner {
 public:
  enum class ZombieState { Chase = 0, Attack = 1 };

  static constexpr float kTickInterval = 0.016f;
  static constexpr float kTargetInterval = 0.5f;
  static constexpr float kPathInterval = 0.2f;
  static constexpr float kRepathDistance = 0.5f;  // a new destination only beyond this of the last
  static constexpr float kReturnDelay = 3;        // the body lies this long before the pool takes it
  static constexpr float kLoseTargetRange = 20;   // beyond it the zombie only walks
  static constexpr float kSlowDuration = 0.2f;
  static constexpr float kSlowBase = 0.2f;
  static constexpr float kLowHealth = 200;        // the low-health look at or below this
  static constexpr float kWallMargin = 0.05f;     // a push stops this short of a wall
  static constexpr float kMaxStep = 0.1f;         // the longest time step a tick takes

  // Settings.
  float speed = 3.5f;
  float attackRange = 2;
  float attackInterval = 1.3f;
  float attackDamage = 10;
  float health = 100;  // the life's health, set by the pool and the director before a reset
  int coinNum = 10;
  int expNum = 1;
  bool isBoss = false;
  int safeObstacleMask = 1 << 12;  // the voxel chunks' layer "map": what blocks a blow and a push
  float lockOnTargetProbability = 0.3f;  // drawn at each reset: a locking zombie keeps its target
  static constexpr float kLockRange = 200;
  bool canBeSlowed = false;
  float onHitSlowFactorModifier = 0;  // a shield skill raises it
  engine::Ref<engine::GameObject> lowHpRenderer;

  DamageableListPtr enemyList;
  engine::Ref<IDamageable> target;
  engine::Ref<IDamageable> lockedTarget;
  bool isTargetLockedType = false;
  int failedPathCount = 0;
  double nextPathRetryTime = 0;
  ZombieState currentState = ZombieState::Chase;
  bool over = false;
  bool isPaused = false;
  const FP_WeaponData* weaponData = nullptr;  // what the blow is dealt with; each hit's weapon
  bool isSlowed = false;
  float slowEffectTimer = 0;
  float currentSpeed = 3.5f;
  engine::Vector3 aiAttackVector{0, 0, 0};  // at the killing hit: attacker minus zombie

  engine::Ref<engine::NavMeshAgent> agent;
  engine::Ref<IDamageable> receiver;
  engine::Ref<ZombiePool> zombiePool;

  engine::Event<Zombie&> OnZombieDeath;
  engine::Event<> OnZombieReset;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // A new life where the zombie stands.
  void ResetZombie();
  // The death: once per life.
  void Over();
  bool IsAgentActive() const;
  double lastAttackTime() const { return lastAttackTime_; }

  // IDamageOwner
  void TakeDamage(const FP_WeaponData* weapon, float remainingHealth, IDamageable* enemy, engine::GameObject* source,
                  float damage, bool isHead) override;
  DamageOwnerKind Kind() const override { return DamageOwnerKind::Zombie; }
  // A blast's push away from `from`: along the floor, short of walls, over clamp(d / 5, 0.08,
  // 0.32) s, the agent off meanwhile.
  void Knockback(float force, const engine::Vector3& from) override;
  bool knockingBack() const { return knockback_.IsRunning(); }
  void Hit(const FP_WeaponData* weapon, float remaining, IDamageable* enemy, float damage, bool isHead);

 private:
  void ChooseTarget();
  void Chase(float distanceSq);
  void AttackFun();
  bool HasLineOfSight() const;
  void FaceTarget();
  void CheckPauseState();
  engine::Routine ReturnAfterDeath();
  engine::Routine KnockbackMove(engine::Vector3 from, engine::Vector3 to, float seconds);
  void ActivateSlowEffect();
  void UpdateSlow(float dt);

  double lastTick_ = -1, nextTargetTime_ = 0, nextPathTime_ = 0, lastAttackTime_ = -1e9;
  engine::Vector3 lastNavDestination_{1e30f, 1e30f, 1e30f};
  bool wasStopped_ = false;
  bool destinationAsked_ = false, destinationRefused_ = false;
  engine::RoutineHandle returnRoutine_, knockback_;
};
