// The team-mode soldier. The match driver ticks it in batches (`Game::UpdateAIsInBatches`);
// between ticks its navigation agent walks, its animator plays, and its routines and delayed
// calls ("StartNavigation", "Reborn") run by themselves.
//
// The class is split by concern:
//   ai.cpp            set-up, the tick, the state machine, locomotion, resets, pause and resume,
//                     the death and rebirth's helpers
//   ai_knife.cpp      the knife fight: combat step, chase, strike, the blow, post-attack moves
//   ai_death.cpp      hits, stun, kill credit, death by mode, the extraction loot box, rebirth
//   ai_combat.cpp     the gun fight: combat step, retreats, cover, flanking, suppression, search,
//                     grenade throws
//   ai_perception.cpp enemy checks, sight, target score and selection, path to the target, facing
//   ai_patrol.cpp     patrol destinations, extraction patrol set-up, capture points
//   ai_routines.cpp   the time-sliced routines: observe, patrol and its waits, look-around, cover
//   soldier_template.cpp  `CreateSoldier`, the template the match scenes give the driver
//
//   GameObject& soldier = CreateSoldier(scene, nullptr);   // built inactive: set it up, then activate
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/soldier/ai_combat_movement.h"
#include "ai/soldier/ai_cover_system.h"
#include "ai/soldier/ai_human_behavior.h"
#include "ai/soldier/ai_search_behavior.h"
#include "ai/soldier/ai_weapon.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "match/match_ai.h"
#include "match/session/game_mode.h"
#include "weapons/damage/idamageable.h"

namespace engine {
class Animator;
class AudioSource;
class NavMeshAgent;
class ParticleSystem;
}  // namespace engine
namespace game {
struct GridItemData;
}
class CapturePoint;
class DMZEnemySpawnPoint;
class FP_WeaponData;
class RagdollController;

class AI : public MatchAI, public IDamageOwner {
 public:
  // Stored numbers: never renumber. `Retreating` is never entered (a retreat is `isRetreating`).
  enum class AIState : int32_t {
    Patrolling = 0, Attacking = 1, Chasing = 2, Searching = 3, Observing = 4, Retreating = 5,
    SeekingCover = 6, Flanking = 7, KnifeAttacking = 8, KnifeChasing = 9
  };

  static constexpr float kRebornSeconds = 3;
  static constexpr float kDestroyInDmzSeconds = 3;
  static constexpr float kInvincibleSeconds = 1.5f;  // spawn protection
  static constexpr float kEnemyBoxLift = 0.378531f;  // the loot box sits on the ground
  static constexpr int kAssistScore = 30;
  static constexpr float combatMoveProbability = 0.8f;
  static constexpr float retreatDistance = 4;
  static constexpr float TARGET_LOST_THRESHOLD = 3;
  static constexpr float GRENADE_COOLDOWN = 9;
  static constexpr float GRENADE_USE_COOLDOWN = 30;
  static constexpr float MIN_VELOCITY_SQR = 0.09f;
  static constexpr float VIEW_ANGLE = 190, HALF_VIEW_ANGLE = 95;
  static constexpr float kViewCosine = -0.08715577f;  // cos 95 degrees
  static constexpr float LINE_OF_SIGHT_BUFFER_TIME = 1;
  // A gun soldier that picks a target beyond 5 m chases it; nearer it stands and fights.
  static constexpr float kChaseSqrDistance = 25;
  static constexpr float RELOAD_CHECK_INTERVAL = 2;
  static inline const engine::Vector3 HalfUp{0, 1.7f, 0};
  static constexpr const char* kPlayerObjectName = "Player";

  // ---- authored settings
  float baseHealth = 100;
  engine::Prefab grenade;  // the hand grenade a throw releases
  const FP_WeaponData* grenadeData = nullptr;
  bool handGrenade = false;
  float attackRange = 10;
  float walkSpeed = 4.5f;
  float runSpeed = 7;
  float minWaitTime = 1, maxWaitTime = 5;
  float randomPointRadius = 8;
  float minAttackDistance = 2;
  float optimalAttackDistance = 5;
  float targetUpdateInterval = 0.2f;  // replaced at set-up by difficulty
  float pathUpdateInterval = 0.2f;
  int maxPathfindingAttempts = 5;
  float closeCombatRange = 5;
  std::vector<engine::Ref<engine::GameObject>> flankPoints;  // defence posts
  bool isDefending = false;
  float knifeModeMoveFrequency = 0.8f;
  float knifeCombatMoveDistance = 2;
  float knifePostAttackMoveProbability = 0.6f;
  float knifePostAttackMoveDistance = 3;
  engine::Ref<engine::AudioSource> audioSource;
  engine::Ref<engine::Animator> animator;
  engine::Ref<IDamageable> receiver;  // the soldier's own damage receiver
  engine::Ref<engine::NavMeshAgent> agent;
  engine::Ref<engine::GameObject> extraArrow, mapArrow;
  AiWeapon* weapon = nullptr;  // the gun in the hand, placed at set-up
  int safeObstacleMask = -1;   // layers that end a sight ray
  engine::Ref<RagdollController> raggy;
  engine::Ref<engine::GameObject> hand;
  engine::Ref<engine::GameObject> body;  // the visible body, hidden while dead
  std::vector<engine::Ref<engine::GameObject>> render, renderList;
  bool isPlayerHit = false;  // the player hit it during this life: an assist when another kills it
  // Worn armour items (the extraction spawner sets them) and the gun's cartridges at death: the loot.
  std::shared_ptr<const game::GridItemData> equippedHeadgear, equippedVest;
  int ammoCount = 0;
  engine::Ref<engine::ParticleSystem> stunFx;  // made at the first stun, reused
  engine::Color blueColor{0.2f, 0.45f, 0.95f, 1}, redColor{0.9f, 0.25f, 0.2f, 1}, neutralColor{0.85f, 0.75f, 0.2f, 1};

  // ---- runtime state (read by the tests and the fighting steps)
  AIState currentState = AIState::Patrolling;
  engine::Ref<IDamageable> currentTarget;
  engine::Vector3 _position{0, 0, 0};
  bool over = false;
  bool isStunned = false;
  float stunEndTime = 0;
  bool isPaused = false, wasMovingBeforePause = false, wasStoppedBeforePause = false;
  engine::Vector3 pausePosition{0, 0, 0};
  engine::Quaternion pauseRotation{1, 0, 0, 0};
  float _sqrAttackRange = 0, _sqrCloseCombatRange = 0, _sqrMinAttackDistance = 0, _sqrKnifeAttackRange = 0,
        _sqrKnifePrepareRange = 0;
  float _nextPathUpdateTime = 0, _nextAnimUpdateTime = 0, _nextTargetUpdateTime = 0, _nextReloadCheckTime = 0;
  float _nextDMZUpdateTime = 0, _dmzUpdateInterval = 0.016f;
  float _nextGrenadeTime = 0, _nextGrenadeUseTime = 0;
  float _nextKnifeAttackTime = 0, _nextKnifePrepareTime = 0, lastKnifeMoveTime = 0;
  bool isKnifeModeActive = false, isKnifePostAttackMoving = false;
  float _knifeDamage = 0, knifeTargetLockEndTime = 0, knifePostAttackMoveEndTime = 0;
  engine::Vector3 knifePostAttackMoveTarget{0, 0, 0};
  bool isRetreating = false;
  float retreatEndTime = 0;
  engine::Vector3 lastKnownTargetPosition{0, 0, 0};
  float targetLostTime = 0, lineOfSightLostTime = 0;
  engine::Vector3 _headTransform{0, 0, 0};  // the target's aim point
  bool _isThrowingGrenade = false, _hasGrenade = true;
  engine::Ref<CapturePoint> currentTargetPoint;
  float nextCaptureWanderTime = 0;
  engine::Vector3 captureWanderTarget{0, 0, 0};
  engine::Vector3 observeDirection{0, 0, 0};
  float observeEndTime = 0;
  engine::RoutineHandle observeRoutine, navigationRoutine;
  engine::Vector3 aiAttackVector{0, 0, 0};
  const FP_WeaponData* weaponData = nullptr;
  bool isPatrolRunning = false;
  // The behaviour modules: created at set-up, released on disable.
  std::unique_ptr<AISearchBehavior> searchBehavior;
  std::unique_ptr<AICombatMovement> combatMovement;
  std::unique_ptr<AIHumanBehavior> humanBehavior;
  std::unique_ptr<AICoverSystem> coverSystem;
  float _suppressionEndTime = 0;
  bool _isSuppressing = false;
  engine::Ref<engine::GameObject> player;
  DMZEnemySpawnPoint* dmzSpawnConfig = nullptr;
  engine::Vector3 dmzSpawnPosition{0, 0, 0};
  int dmzPatrolType = 0;
  float dmzPatrolRadius = 0;
  bool dmzKeepDistanceAttack = false;
  float _currentTurnVelocity = 0, _aimFocus = 0;
  float _reactionEndTime = 0;
  engine::Event<AI*> OnAiDeath;

  // ---- life cycle
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Animation events by name: "KnifeAttack", "PlayAttackSound", "PlayAttackSound2",
  // "AnimEventThrowGrenade", "AnimEventThrowGrenadeEnd", "ChangeBullet".
  bool OnMessage(std::string_view name, const std::any& arg) override;

  // ---- the driver's seams
  void TickAI() override;
  void PauseAI() override;
  void ResumeAI() override;
  void SetKnifeModeStatus(bool status) override;
  IDamageable* damageable() const override { return receiver.get(); }
  // A difficulty given to an active soldier reaches its modules too.
  void SetDifficulty(int level);

  // ---- the receiver's owner: the reaction to a hit, stun
  void TakeDamage(const FP_WeaponData* weapon, float remainingHealth, IDamageable* enemy, engine::GameObject* source,
                  float damage, bool isHead) override;
  DamageOwnerKind Kind() const override { return DamageOwnerKind::Soldier; }
  void Stun(float duration) override { ApplyStun(duration); }
  void Hit(const FP_WeaponData* weapon, float remainingHealth, IDamageable* attacker, float damage, bool isHead);
  void ApplyStun(float duration);
  void PauseEffect();  // the stun effect stops
  // Kill credit: statistics, the player's kill feedback or assist, the kill tip and event.
  void HandleDeath(bool isPlayerAttack, bool isHead);
  void CreateKillEvent(bool isAssist, bool isHead);
  // The experience of the player's kill in this mode.
  static int KillExperience(MatchGameMode mode, bool heroVictim, bool isHead);
  void Over();
  void EnableRagdoll();
  void HideRenderObjects() { ShowBody(false); }
  // Extraction mode: a box of the soldier's gun, cartridges, armour and name tag where it fell.
  void CreateEnemyBox();
  void DestroyInDMZ();
  void Reborn();
  void CancelInvincible();
  void HideTeammate() { SetMarkers(false); }

  // ---- set-up and tick parts
  void ResetTimers();
  void UpdateLocomotion();
  void TacticalReloadCheck();
  // A weapon whose magazine is under 40 % and that is not reloading (never without a weapon).
  bool MagazineBelowReloadLine() const;
  void ChangeBullet();
  void PlayAttackSound();
  void PlayAttackSound2();
  // The blow at the knife clips' hit frame: every living enemy in the strike range and cone.
  void KnifeAttack();
  // Release: the grenade 1.5 m above the soldier, thrown along its forward. End: the throw is over.
  void AnimEventThrowGrenade();
  void AnimEventThrowGrenadeEnd();
  // A new life's chance of carrying a grenade, by difficulty.
  void SetGrenadeProbability();
  void ThrowGrenade();
  bool IsHero() const;
  engine::GameObject* GetPlayer();
  void ResetAIState();
  void FullReset();
  void ResetToPatrol();

  // ---- the gun fight (ai_combat.cpp)
  void HandleCombatBehavior(const engine::Vector3& targetPos);
  void ShootAtTarget(const engine::Vector3& point);
  void HandleModularCombatMovement(float sqrDistance);
  void StartModularRetreat();
  bool TryModularSeekCover();
  void HandleRetreat();
  void HandleModularCoverSeeking();
  void HandleModularFlanking();
  void HandleModularSearch();
  void StartEmergencyRetreat();
  void StartModularSearch();
  void HandleSuppressionFire();

  // ---- the knife fight (ai_knife.cpp)
  void HandleKnifeCombatBehavior(const engine::Vector3& targetPos, float now);
  void PerformKnifeCombatMove(const engine::Vector3& targetPos);  // the side-step
  void HandleKnifeChasing();
  void PerformSmartKnifeChasing(const engine::Vector3& targetPos);  // the approach move
  void HandleKnifeAttack();
  void PerformSmartKnifeAttack(const engine::Vector3& targetPos);  // the attack move
  void PerformKnifeAttack();                                       // the strike
  void _playKnifeAnim();
  void StartKnifePostAttackMove();
  engine::Vector3 CalculateSmartPostAttackMoveDirection();
  void HandleKnifePostAttackMove();
  void EndKnifePostAttackMove();
  // In the knife states, after their own step: ends a post-attack move that is over.
  void EndKnifePostAttackMoveWhenDone();

  // ---- perception, targets, facing
  engine::Vector3 PerceptionEye() const;
  engine::Vector3 FiringEye() const { return _position + HalfUp; }
  bool InView(const engine::Vector3& candidatePosition) const;
  void CheckForEnemies();
  bool HasLineOfSight(const engine::Vector3& from, IDamageable* target) const;
  float CalculateTargetScore(const IDamageable& enemy, float sqrDistance) const;
  void HandleTargetSelection(IDamageable* bestTarget);
  IDamageable* FindNearestEnemyInRange();
  void SwitchToTarget(IDamageable* newTarget);
  void UpdatePathToTarget();
  bool CanAttackTarget();
  bool IsFacingTarget() const;
  bool IsFacingDirection(const engine::Vector3& direction) const;
  void FaceToPosition(const engine::Vector3& targetPos) { TurnToward(targetPos, true); }
  void FaceToPositionWithError(const engine::Vector3& targetPos);
  void HandleNonLethalDamage(IDamageable* attacker);
  void StartObserve(const engine::Vector3& direction);

  // ---- patrol and capture points
  void StartNavigation();
  void StopNavigation();
  engine::Vector3 GetRandomNavigationTarget();
  engine::Vector3 GetRandomNavPointPosition();
  engine::Vector3 GetRandomNavMeshPosition();
  engine::Vector3 GetRandomPositionAroundPoint(const engine::Vector3& centerPoint, float radius);
  engine::Vector3 GetDMZNavigationTarget();
  void SetPatrolSpeed(const engine::Vector3& target);
  void InitializeDMZConfig(DMZEnemySpawnPoint* spawnConfig);
  DMZEnemySpawnPoint* GetDMZSpawnConfig() const { return dmzSpawnConfig; }
  void HandleCapturePointLogic();
  bool HandleCapturePointNavigation();
  void HandleCapturePointBehavior();

  // ---- routines
  engine::Routine ObserveRoutine(float duration);
  engine::Routine RandomNavigationRoutine();
  engine::Routine WaitForNavigation();
  engine::Routine WaitAtDestination();
  engine::Routine SearchAtPoint();
  engine::Routine StayInCover();

  // ---- queries
  bool paused() const { return isPaused; }
  int pauseCalls() const { return pauseCalls_; }
  bool knifeMode() const { return isKnifeModeActive; }
  bool dead() const { return over; }
  engine::Color teamColor() const;
  engine::NavMeshAgent* UsableAgent() const;  // present, active and enabled
  bool AgentArrived() const;
  float Panic() const;  // the human-behaviour module's panic, 0 without it
  // The cover module's flag (false without it).
  bool UsingCover() const { return coverSystem && coverSystem->IsUsingCover; }
  void SetUsingCover(bool on) {
    if (coverSystem) coverSystem->IsUsingCover = on;
  }

 private:
  void ComputeSquaredRanges();
  void UpdateModules();
  void TargetLogic(float now, bool targetDue, bool pathDue);
  void MovementStates();
  void TurnToward(const engine::Vector3& targetPos, bool needsTarget);
  void StopAgent(bool clearPath);
  void ShowBody(bool shown);
  void SetMarkers(bool shown);
  void ResetAnimation();
  void SetWalkRun(bool walk, bool run);
  void StopTrackedRoutines();

  void CreateModules();
  float HeroFactor(float ordinary, float hero) const;
  float KnifeCooldown() const;
  void PrepareKnifeSwing(const engine::Vector3& targetPos, float now, float heroLatest);
  void KnifeFace(const engine::Vector3& targetPos);
  bool KnifePostAttackMoveArrived() const;
  int64_t knifeTurnFrame_ = -1;
  int pauseCalls_ = 0;
  bool firstFrameDone_ = false;
  engine::Color bodyColor_{0, 0, 0, 0};
};

// The soldier template: root "AI" on a humanoid body (receiver, part receivers on the "AI" layer,
// ragdoll copy), a hand "Hand_R", a navigation agent, an audio source and the animator; built inactive.
engine::GameObject& CreateSoldier(engine::Scene& scene, engine::Transform* parent);
