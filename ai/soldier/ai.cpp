/*
 * Runs one soldier from wake-up to removal: Awake finds its parts, picks intervals by mode and
 * difficulty, creates the behaviour modules and gets the weapon, and TickAI then drives everything
 * else. A tick refreshes the modules and the walk animation when due, lets TargetLogic fight or
 * look for a target, and then lets MovementStates carry out `currentState`. State, target and the
 * `_next...` times are shared by nearly all methods, and the times are absolute game time. PauseAI
 * saves what ResumeAI needs to pick the state up again, while FullReset is the common way back to
 * patrolling.
 */
#include "ai/soldier/ai.h"

#include <cmath>

#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "match/game.h"
#include "match/session/configuration.h"
#include "weapons/damage/au.h"

using engine::Vector3;

namespace {

// The names follow the order of the AIState values and are found by index, so a new state needs
// its name at the same place and a higher bound. Anything outside the table gives "?".
const char* StateName(AI::AIState s) {
  static const char* kNames[] = {"Patrolling", "Attacking", "Chasing", "Searching", "Observing",
                                 "Retreating", "SeekingCover", "Flanking", "KnifeAttacking", "KnifeChasing"};
  const int i = static_cast<int>(s);
  return i >= 0 && i < 10 ? kNames[i] : "?";
}

// Searches depth first: a child is tested before its own children, and the first match wins. The
// starting transform itself is not tested, and null means that no descendant has the name.
engine::GameObject* FindDescendant(engine::Transform& t, std::string_view name) {
  for (engine::Transform* c : t.children()) {
    if (c->gameObject().name() == name) return &c->gameObject();
    if (engine::GameObject* found = FindDescendant(*c, name)) return found;
  }
  return nullptr;
}

// Keeps the configured level usable as an index into the three-entry tables of Awake: -1 becomes 0
// and 5 becomes 2.
int ClampedDifficulty(int d) { return engine::Mathf::Clamp(d, 0, 2); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

void AI::Awake() {
  // References that are already set are kept; a component is looked up only where one is empty.
  if (!receiver.get()) receiver = GetComponent<IDamageable>();
  if (IDamageable* d = receiver.get()) {
    d->owner = this;
    raggy = d->ragdollController;
  }
  if (!animator.get()) animator = GetComponent<engine::Animator>();
  if (!agent.get()) agent = GetComponent<engine::NavMeshAgent>();
  Game* game = Game::Instance;
  if (const configuration* config = configuration::instance) {
    // The interval is drawn at random so that soldiers woken together don't all look for targets
    // in the same frame. At difficulty 1 it falls between 0.5 and 1 s; without a configuration the
    // preset value stays.
    if (game && game->gameMode == Game::GameMode::Biohazard) targetUpdateInterval = engine::Random::Range(0.3f, 0.6f);
    else {
      static constexpr float kIntervals[3][2] = {{1, 1.5f}, {0.5f, 1}, {0.5f, 0.8f}};
      const auto& range = kIntervals[ClampedDifficulty(config->difficulty)];
      targetUpdateInterval = engine::Random::Range(range[0], range[1]);
    }
  }
  // Must follow the choice of interval, because the first target check is set to now +
  // targetUpdateInterval.
  ResetTimers();
  CreateModules();
  hand = FindDescendant(transform(), "Hand_R");
  // The hand has to be found first, since it is passed along here. Without a Game, or if the
  // result is not an AiWeapon, `weapon` stays null, which is why its users test it.
  if (game) weapon = dynamic_cast<AiWeapon*>(game->GetAiWeapons(hand.get(), *this));
  if (weapon) {
    weapon->ai = *this;
    weapon->ownerAnimator = animator;
    weapon->damageable = receiver;
    if (const configuration* config = configuration::instance) {
      // These three modes take the third spread whatever the difficulty; elsewhere the difficulty
      // picks one of the three.
      const bool widest = game && (game->gameMode == Game::GameMode::Roguelike ||
                                   game->gameMode == Game::GameMode::Biohazard || game->gameMode == Game::GameMode::DMZ);
      const float spreads[3] = {weapon->boltSpread1, weapon->boltSpread2, weapon->boltSpread3};
      weapon->boltSpread = widest ? weapon->boltSpread3 : spreads[ClampedDifficulty(config->difficulty)];
    }
  }
  ComputeSquaredRanges();
  if (weapon) {
    _sqrKnifeAttackRange = weapon->knifeAttackRange * weapon->knifeAttackRange;
    _sqrKnifePrepareRange = weapon->knifePrepareRange * weapon->knifePrepareRange;
  }
}

// Needs the agent and receiver that Awake has resolved, as the modules are handed them once, on
// Initialize. Calling it again replaces the modules and drops what they had gathered.
void AI::CreateModules() {
  searchBehavior = std::make_unique<AISearchBehavior>();
  searchBehavior->Initialize(transform(), agent.get(), 0.1f);
  combatMovement = std::make_unique<AICombatMovement>();
  combatMovement->Initialize(transform(), agent.get(), safeObstacleMask, combatMoveProbability);
  humanBehavior = std::make_unique<AIHumanBehavior>();
  humanBehavior->Initialize(receiver.get(), difficulty);
  coverSystem = std::make_unique<AICoverSystem>();
  coverSystem->Initialize(transform(), safeObstacleMask);
}

// Squared ranges let distance checks compare squared lengths without a root: a range of 20 is held
// as 400. The copies don't follow later changes to the ranges, so this has to be called again
// after one. The knife ranges come from the weapon and are squared in Awake.
void AI::ComputeSquaredRanges() {
  _sqrAttackRange = attackRange * attackRange;
  _sqrCloseCombatRange = closeCombatRange * closeCombatRange;
  _sqrMinAttackDistance = minAttackDistance * minAttackDistance;
}

// Zero means allowed at once, as for grenades, knife and the first DMZ tick; the other times start
// one interval ahead. The reload check gets a random phase so that soldiers don't check in step.
// ResumeAI calls this too, so that checks which fell due during a pause don't all fire together.
void AI::ResetTimers() {
  const float now = engine::Time::time();
  _nextGrenadeTime = _nextGrenadeUseTime = _nextKnifeAttackTime = _nextKnifePrepareTime = 0;
  _nextPathUpdateTime = now + pathUpdateInterval;
  _nextAnimUpdateTime = now + 0.5f;
  _nextTargetUpdateTime = now + targetUpdateInterval;
  _nextDMZUpdateTime = 0;
  _dmzUpdateInterval = 0.016f;
  _nextReloadCheckTime = now + engine::Random::Range(0.0f, RELOAD_CHECK_INTERVAL);
}

// An active soldier's modules were set up with the old level: the human behaviour takes the new one.
void AI::SetDifficulty(int level) {
  difficulty = level;
  if (humanBehavior) humanBehavior->Initialize(receiver.get(), difficulty);
}

void AI::OnEnable() {
  // A soldier that is already over stays hidden and is not entered in the game again.
  ShowBody(!over);
  SetMarkers(!over);
  if (Game* game = Game::Instance; game && !over) game->AddAI(*this);
}

void AI::Start() {
  // A soldier paused before its start gets no navigation here; ResumeAI starts it when it finds
  // the state Patrolling.
  if (!isPaused) Invoke(&AI::StartNavigation, 1);
}

void AI::OnDisable() {
  // The reset comes first because it still calls into the modules released below.
  FullReset();
  StopTrackedRoutines();
  searchBehavior.reset();
  combatMovement.reset();
  humanBehavior.reset();
  coverSystem.reset();
  if (Game* game = Game::Instance) game->RemoveAI(*this);
}

void AI::OnDestroy() {
  // The link is cut only while it still points here, so a receiver that has since been given
  // another owner keeps it.
  if (IDamageable* d = receiver.get(); d && d->owner == this) d->owner = nullptr;
  if (Game* game = Game::Instance) game->RemoveAI(*this);
}

// ---------------------------------------------------------------------------------------------
// Helpers

engine::NavMeshAgent* AI::UsableAgent() const {
  // Gives null for a missing or disabled agent alike, so callers need just one test before they
  // command it.
  engine::NavMeshAgent* a = agent.get();
  return a && a->isActiveAndEnabled() ? a : nullptr;
}

bool AI::AgentArrived() const {
  const engine::NavMeshAgent* a = UsableAgent();
  // While a path is still being computed the remaining distance says nothing about the new goal,
  // so a pending path never counts as arrived. Without a usable agent the answer is false too.
  return a && !a->pathPending() && a->remainingDistance() <= a->stoppingDistance();
}

float AI::Panic() const { return humanBehavior ? humanBehavior->PanicLevel : 0; }

void AI::StopAgent(bool clearPath) {
  if (engine::NavMeshAgent* a = UsableAgent()) {
    a->SetIsStopped(true);
    // With `clearPath` false the agent keeps its path and can walk on once released, which is what
    // the stun in TickAI relies on.
    if (clearPath) a->ResetPath();
  }
}

void AI::SetWalkRun(bool walk, bool run) {
  if (engine::Animator* anim = animator.get()) {
    anim->SetBool("walk", walk);
    anim->SetBool("run", run);
  }
}

void AI::StopTrackedRoutines() {
  StopAllRoutines();
  // The handles are emptied together with the routines because ResumeAI restarts an observation
  // only if `observeRoutine` is empty.
  navigationRoutine = {};
  observeRoutine = {};
}

bool AI::IsHero() const {
  const IDamageable* d = receiver.get();
  return d && d->isHero;
}

engine::GameObject* AI::GetPlayer() {
  // Looked up again while none is held: a player made after the soldier is still found.
  if (engine::GameObject* p = player.get()) return p;
  if (Game* game = Game::Instance; game && game->playerObject) player = game->playerObject;
  else player = gameObject().scene().FindObject(kPlayerObjectName);
  return player.get();
}

engine::Color AI::teamColor() const {
  const IDamageable* d = receiver.get();
  if (!d) return neutralColor;
  return d->team == IDamageable::Team::Blue ? blueColor : d->team == IDamageable::Team::Red ? redColor : neutralColor;
}

// ---------------------------------------------------------------------------------------------
// The tick

void AI::TickAI() {
  if (over || isPaused) return;
  const float now = engine::Time::time();
  _position = transform().position();
  Game* game = Game::Instance;
  if (game && game->gameMode == Game::GameMode::DMZ) {
    // In DMZ the whole tick is thinned out by distance to the player: at 45 m it runs every 0.033
    // s, and with no active player every 2 s. Everything below waits for the next admitted tick,
    // including the end of a stun.
    if (now < _nextDMZUpdateTime) return;
    const engine::GameObject* p = GetPlayer();
    if (!p || !p->activeInHierarchy()) _dmzUpdateInterval = 2;
    else {
      const float d = engine::Vec3::Distance(_position, p->transform().position());
      _dmzUpdateInterval = d <= 30 ? 0.016f : d <= 60 ? 0.033f : d <= 100 ? 0.066f : 0.133f;
    }
    _nextDMZUpdateTime = now + _dmzUpdateInterval;
  }
  if (isStunned) {
    // Repeated on each tick of the stun, so an agent set walking in between is halted again. The
    // tick that ends the stun falls through into the normal logic.
    StopAgent(false);
    SetWalkRun(false, false);
    if (now < stunEndTime) return;
    isStunned = false;
    // Nothing else would let the agent walk again after a stun.
    if (engine::NavMeshAgent* a = UsableAgent()) a->SetIsStopped(false);
  }
  // The due flags are taken once, before anything runs. TargetLogic moves some of these times
  // forward, yet the capture point step further down must still see that this tick was a target
  // tick.
  const bool targetDue = now >= _nextTargetUpdateTime;
  const bool animDue = now >= _nextAnimUpdateTime;
  const bool pathDue = now >= _nextPathUpdateTime;
  if (targetDue) UpdateModules();
  if (animDue) {
    UpdateLocomotion();
    _nextAnimUpdateTime = now + 0.5f;
  }
  TargetLogic(now, targetDue, pathDue);
  MovementStates();
  // Tested after TargetLogic, so a target found in this very tick already takes precedence over
  // capture points.
  if (targetDue && !currentTarget.get()) HandleCapturePointLogic();
  if (now >= _nextReloadCheckTime) {
    if (currentState == AIState::Patrolling || currentState == AIState::Observing ||
        currentState == AIState::SeekingCover)
      TacticalReloadCheck();
    // The time moves on even when the state ruled a check out, so a soldier that starts patrolling
    // waits for the next regular check.
    _nextReloadCheckTime = now + RELOAD_CHECK_INTERVAL;
  }
  // TargetLogic clears this flag whenever it handles a living target, so during a fight the fire
  // goes on only if the flag is set again later in the same tick.
  if (_isSuppressing) HandleSuppressionFire();
}

void AI::UpdateModules() {
  // The order matters: the human behaviour goes first because its panic level feeds the combat
  // movement, and the cover system comes before the search, which is handed its list of covers.
  if (humanBehavior) humanBehavior->UpdateBehavior(currentTarget.get());
  if (coverSystem) coverSystem->UpdateCoverSystem();
  if (combatMovement)
    combatMovement->UpdateMovementParameters(Panic(), humanBehavior && humanBehavior->PlayerIsAggressive);
  if (searchBehavior) searchBehavior->SetNearbyCovers(coverSystem ? coverSystem->NearbyCovers : std::nullopt);
}

void AI::UpdateLocomotion() {
  engine::NavMeshAgent* a = agent.get();
  if (!a || !a->isActiveAndEnabled() || isPaused) return;
  const bool stopped = a->isStopped();
  const Vector3 velocity = a->velocity();
  const bool arrived = !a->pathPending() && a->remainingDistance() <= a->stoppingDistance();
  // Only attack and chase states set a speed; in the others the agent keeps the speed it was last
  // given.
  switch (currentState) {
    case AIState::Attacking:
    case AIState::KnifeAttacking: a->SetSpeed(walkSpeed); break;
    case AIState::Chasing:
    case AIState::KnifeChasing: a->SetSpeed(runSpeed); break;
    default: break;
  }
  const bool moving = engine::Vec3::SqrMagnitude(velocity) > MIN_VELOCITY_SQR && !arrived && !stopped;
  float walkType = 0;
  bool walk = false, run = false;
  if (moving) {
    const Vector3 local = transform().InverseTransformDirection(engine::Vec3::Normalized(velocity));
    // The stronger local axis chooses the clip: 0 for forward, 0.33 for backward, 0.66 for
    // positive x and 1 for negative x. A local direction of (0.6, 0, -0.8) gives 0.33; an exact
    // tie counts as sideways.
    if (std::abs(local.z) > std::abs(local.x)) walkType = local.z > 0 ? 0 : 0.33f;
    else walkType = local.x > 0 ? 0.66f : 1;
    if (currentState == AIState::Patrolling) run = isPatrolRunning;
    else run = currentState == AIState::Chasing || currentState == AIState::KnifeChasing;
    // Walk and run exclude each other while moving, and both stay false when the soldier stands,
    // has arrived or is stopped.
    walk = !run;
  }
  if (engine::Animator* anim = animator.get()) anim->SetFloat("walkType", walkType);
  SetWalkRun(walk, run);
}

void AI::TargetLogic(float now, bool targetDue, bool pathDue) {
  if (IDamageable* target = currentTarget.get()) {
    if (target->health <= 0) {
      // ResetToPatrol drops the target, so nothing below may go on using it in this tick.
      ResetToPatrol();
      return;
    }
    const Vector3 targetPos = target->GetPosition();
    _headTransform = target->GetHeadPosition();
    _isSuppressing = false;
    // The path is renewed only at its interval, while the fight itself is handled on every tick.
    if (pathDue) {
      UpdatePathToTarget();
      _nextPathUpdateTime = now + pathUpdateInterval;
    }
    if (isKnifeModeActive) HandleKnifeCombatBehavior(targetPos, now);
    else HandleCombatBehavior(targetPos);
    return;
  }
  if (!targetDue) return;
  if (currentState == AIState::Patrolling || currentState == AIState::Observing) {
    CheckForEnemies();
    _nextTargetUpdateTime = now + targetUpdateInterval;
  } else if (currentState == AIState::Searching) {
    StartModularSearch();
  }
}

void AI::MovementStates() {
  // Retreating is a flag beside the state and outranks it: while it is set, no state handler runs.
  if (isRetreating) {
    HandleRetreat();
    return;
  }
  switch (currentState) {
    case AIState::Searching: HandleModularSearch(); return;
    case AIState::SeekingCover: HandleModularCoverSeeking(); return;
    case AIState::Flanking: HandleModularFlanking(); return;
    case AIState::KnifeAttacking:
      HandleKnifeAttack();
      // The knife states return before the general post-attack branch below, so they have to end
      // that move themselves.
      EndKnifePostAttackMoveWhenDone();
      return;
    case AIState::KnifeChasing:
      HandleKnifeChasing();
      EndKnifePostAttackMoveWhenDone();
      return;
    default: break;
  }
  if (isKnifePostAttackMoving) {
    HandleKnifePostAttackMove();
    return;
  }
  if (combatMovement && combatMovement->IsMoving() && currentTarget.get()) combatMovement->FaceEnemyDuringMovement();
}

void AI::TacticalReloadCheck() {
  // The ammunition is tested first. In cover a low magazine is always changed; in the other states
  // each check has a 30% chance, so the reload comes after a varying delay.
  if (MagazineBelowReloadLine() && (currentState == AIState::SeekingCover || engine::Random::value() < 0.3f))
    ChangeBullet();
}

bool AI::MagazineBelowReloadLine() const {
  // The line is 40% of a full magazine: with 30 rounds, 11 left is below it and 12 is not. No
  // weapon, no weapon data or a reload in progress gives false, so a running reload isn't started
  // again.
  return weapon && weapon->weaponData && !weapon->_isReload &&
         static_cast<float>(weapon->currentAmmo) < 0.4f * static_cast<float>(weapon->weaponData->maxAmmo);
}

void AI::ChangeBullet() {
  if (weapon) weapon->ChangeBullet();
}

void AI::PlayAttackSound() {
  if (::au* sound = weapon ? weapon->au.get() : nullptr) sound->PlayAttackSound();
}

void AI::PlayAttackSound2() {
  if (::au* sound = weapon ? weapon->au.get() : nullptr) sound->PlayAttackSound2();
}

// Maps event names to methods without arguments; the payload is ignored. Names must match exactly,
// and false tells the sender that the event was not handled here. A new event needs an entry in
// this table.
bool AI::OnMessage(std::string_view name, const std::any&) {
  using Handler = void (AI::*)();
  static const std::pair<std::string_view, Handler> kEvents[] = {
      {"KnifeAttack", &AI::KnifeAttack},
      {"PlayAttackSound", &AI::PlayAttackSound},
      {"PlayAttackSound2", &AI::PlayAttackSound2},
      {"AnimEventThrowGrenade", &AI::AnimEventThrowGrenade},
      {"AnimEventThrowGrenadeEnd", &AI::AnimEventThrowGrenadeEnd},
      {"ChangeBullet", &AI::ChangeBullet},
  };
  for (const auto& [event, handler] : kEvents)
    if (event == name) {
      (this->*handler)();
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Resets

void AI::ResetAIState() {
  if (weapon) weapon->ResetWeapon();
  currentTarget = nullptr;
  currentState = AIState::Patrolling;
  isRetreating = isKnifePostAttackMoving = _isSuppressing = false;
  lineOfSightLostTime = lastKnifeMoveTime = _nextKnifeAttackTime = _nextKnifePrepareTime = 0;
  lastKnownTargetPosition = engine::Vec3::zero;
  _aimFocus = 0;
  if (engine::NavMeshAgent* a = UsableAgent()) {
    a->ResetPath();
    a->updateRotation = true;
  }
}

void AI::FullReset() {
  ResetAIState();
  if (searchBehavior) searchBehavior->EndSearch();
  if (combatMovement) combatMovement->Reset();
  if (humanBehavior) humanBehavior->Reset();
  if (coverSystem) coverSystem->Reset();
  if (engine::NavMeshAgent* a = UsableAgent()) a->updateRotation = true;
}

void AI::ResetToPatrol() {
  FullReset();
  // Patrol starts after a random 1 to 3 s, so the soldier pauses after a fight before walking on.
  Invoke(&AI::StartNavigation, engine::Random::Range(1.0f, 3.0f));
}

void AI::SetKnifeModeStatus(bool status) {
  isKnifeModeActive = status;
  IDamageable* target = currentTarget.get();
  if (status) {
    // Zeroed times make the first knife attack available at once.
    lastKnifeMoveTime = _nextKnifeAttackTime = 0;
    if (target) {
      const float d2 = engine::Vec3::SqrMagnitude(target->GetPosition() - transform().position());
      // Both sides are squared: with a knife range of 2 the limit is 4, so a target 1.5 m away
      // (2.25) is attacked and one 3 m away (9) is chased. Without a target the state is left as
      // it is.
      currentState = d2 <= _sqrKnifeAttackRange ? AIState::KnifeAttacking : AIState::KnifeChasing;
    }
  } else if (currentState == AIState::KnifeAttacking || currentState == AIState::KnifeChasing) {
    currentState = target ? AIState::Attacking : AIState::Patrolling;
  }
}

// ---------------------------------------------------------------------------------------------
// Pause and resume

void AI::PauseAI() {
  // A second pause must not get through: it would save the already halted agent as the state to
  // return to.
  if (isPaused) return;
  isPaused = true;
  ++pauseCalls_;
  pausePosition = transform().position();
  pauseRotation = transform().rotation();
  if (engine::NavMeshAgent* a = UsableAgent()) {
    // Read before the agent is halted below; afterwards it would always look stopped.
    wasMovingBeforePause = engine::Vec3::SqrMagnitude(a->velocity()) > MIN_VELOCITY_SQR && !a->isStopped();
    wasStoppedBeforePause = a->isStopped();
    a->SetIsStopped(true);
    a->ResetPath();
    a->SetVelocity(engine::Vec3::zero);  // frozen at once, not braking across the pause
  } else {
    wasMovingBeforePause = false;
    wasStoppedBeforePause = true;
  }
  if (engine::Animator* anim = animator.get()) {
    anim->SetBool("walk", false);
    anim->SetBool("run", false);
    anim->SetFloat("walkType", 0);
  }
  StopTrackedRoutines();
}

void AI::ResumeAI() {
  if (!isPaused) return;
  const std::string& n = gameObject().name();
  const auto line = [&n](const char* suffix) { engine::Log::Info("AI " + n + suffix); };
  engine::Log::Info(engine::Format("AI {0}: 开始恢复AI，当前状态: {1}", n, StateName(currentState)));
  isPaused = false;
  // Puts the soldier back where it was paused, undoing anything that moved it in the meantime.
  transform().SetPositionAndRotation(pausePosition, pauseRotation);
  IDamageable* target = currentTarget.get();
  if (engine::NavMeshAgent* a = UsableAgent()) {
    a->SetIsStopped(wasStoppedBeforePause);
    engine::Log::Info(engine::Format("AI {0}: 导航停止状态恢复为 {1}", n, wasStoppedBeforePause));
    if (wasMovingBeforePause && target) {
      a->SetDestination(target->GetPosition());
      line(": 恢复战斗状态，继续追击目标");
    }
  }
  line(": AI恢复完成，暂停恢复由Game统一管理");
  const float now = engine::Time::time();
  switch (currentState) {
    case AIState::Attacking:
    case AIState::Chasing:
    case AIState::KnifeAttacking:
    case AIState::KnifeChasing:
      if (engine::NavMeshAgent* a = UsableAgent(); a && target) {
        a->SetIsStopped(false);
        a->SetDestination(target->GetPosition());
        line(": 恢复战斗状态，继续追击目标");
      }
      break;
    case AIState::Searching:
      if (searchBehavior && !searchBehavior->IsSearching()) {
        StartModularSearch();
        line(": 恢复搜索状态");
      }
      break;
    case AIState::Observing:
      // PauseAI stopped the routine but left its end time, so only the rest is observed: an end at
      // 20 s and a resume at 17 s leave 3 s. If the time has run out, patrol follows instead.
      if (observeEndTime > now && !observeRoutine) {
        const float left = observeEndTime - now;
        observeRoutine = StartRoutine(ObserveRoutine(left));
        engine::Log::Info(engine::Format("AI {0}: 恢复观察状态，剩余时间: {1}", n, left));
      } else {
        currentState = AIState::Patrolling;
        Invoke(&AI::StartNavigation, 0.5f);
        line(": 观察结束，切换到巡逻状态");
      }
      break;
    case AIState::Patrolling:
      Invoke(&AI::StartNavigation, 0.5f);
      line(": 恢复巡逻状态，启动导航");
      break;
    default:
      // Cover seeking, flanking and retreating end up here. PauseAI discarded their path, so they
      // start over from patrol.
      currentState = AIState::Patrolling;
      Invoke(&AI::StartNavigation, 0.5f);
      line(": 未知状态，切换到巡逻状态");
      break;
  }
  ResetTimers();
  // With a target the agent is released and sent off in any state; this overrides the stopped flag
  // restored above.
  if (engine::NavMeshAgent* a = UsableAgent(); a && target) {
    a->SetIsStopped(false);
    a->SetDestination(target->GetPosition());
  }
  line(": AI恢复完成");
}

// The lit shader colours by vertex: the chest is rebuilt in its side's colour when that changes.
void AI::ShowBody(bool shown) {
  // `renderList` takes precedence over `render` once it holds anything, for both showing and
  // colouring.
  const std::vector<engine::Ref<engine::GameObject>>& parts = renderList.empty() ? render : renderList;
  for (const auto& ref : parts)
    if (engine::GameObject* part = ref.get()) part->SetActive(shown);
  if (auto* b = body.get()) b->SetActive(shown);
  const engine::Color c = teamColor();
  if (!(bodyColor_ == c))
    for (const auto& ref : parts) {
      engine::GameObject* part = ref.get();
      auto* f = part ? part->GetComponent<engine::MeshFilter>() : nullptr;
      auto* box = part ? part->GetComponent<engine::BoxCollider>() : nullptr;
      if (f && box && part->name() == "Spine_01") {
        f->sharedMesh = engine::Mesh::CreateBox(box->size(), c);
        // The colour is remembered only once the chest has really been rebuilt. If the part or one
        // of its components is absent, the next call tries again.
        bodyColor_ = c;
      }
    }
}

void AI::SetMarkers(bool shown) {
  // Markers that are not set are skipped, so a soldier may have any subset of the three.
  for (const auto* marker : {&arrow, &extraArrow, &mapArrow})
    if (engine::GameObject* m = marker->get()) m->SetActive(shown);
}
