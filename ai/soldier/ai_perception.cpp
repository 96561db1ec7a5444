// What a soldier sees and whom it fights: enemy checks, sight rays, the target score and choice,
// the path toward the target, and the body and aimed turns.
#include <cmath>

#include "ai/soldier/ai.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "match/game.h"

using engine::Vector3;

namespace {

// Without a Game instance the answer is no, so a soldier also works in a scene that has no driver.
bool InfectionMode() {
  const Game* game = Game::Instance;
  return game && game->gameMode == Game::GameMode::Biohazard;
}

// Dropping the height keeps the turns below to pure yaw.
Vector3 Horizontal(const Vector3& v) { return {v.x, 0, v.z}; }

}  // namespace

// The fallback uses the cached _position, so a caller that needs a current eye must refresh it
// first, as CheckForEnemies does.
Vector3 AI::PerceptionEye() const {
  const IDamageable* d = receiver.get();
  const engine::GameObject* head = d ? d->HeadTransform.get() : nullptr;
  return head ? head->transform().position() : _position + HalfUp;
}

// The angle is taken in three dimensions, so a height difference counts against the candidate. One
// exactly on the edge is in view.
bool AI::InView(const Vector3& candidatePosition) const {
  const Vector3 to = engine::Vec3::Normalized(candidatePosition - _position);
  return glm::dot(transform().forward(), to) >= kViewCosine;
}

// Picks the best-scoring visible enemy and hands it to HandleTargetSelection. The tests run from
// cheap to costly, with the ray cast last, so most refusals cost little.
void AI::CheckForEnemies() {
  // With no list or an empty one selection is not run at all, and the current target and state
  // stay as they are.
  if (!enemyList || enemyList->empty()) return;
  _position = transform().position();
  const Vector3 eye = PerceptionEye();
  // With an attack range of 10, a patrolling soldier notices an enemy at 14 m (196 <= 225), while
  // one in any other state does not (196 > 100).
  const float range = currentState == AIState::Patrolling ? attackRange * 1.5f : attackRange;
  const float range2 = range * range;
  const bool infection = InfectionMode();
  IDamageable* best = nullptr;
  // Scores can be negative: a healthy enemy at 40 m gets (100 - 1600) x 0.1 + 100 = -50. Starting
  // from 0 would ignore it.
  float bestScore = -INFINITY;
  for (const auto& ref : *enemyList) {
    IDamageable* c = ref.get();
    if (!c || c->health <= 0) continue;
    const Vector3 at = c->GetPosition();
    const float d2 = engine::Vec3::SqrMagnitude(at - _position);
    if (d2 > range2) continue;
    if (!infection && !InView(at)) continue;
    if (!HasLineOfSight(eye, c)) continue;
    const float score = CalculateTargetScore(*c, d2);
    // Strictly greater, so among equal scores the earlier in the list wins.
    if (score > bestScore) {
      bestScore = score;
      best = c;
    }
  }
  // Called even when nobody was found, since a null choice is what lets an unseen target time out.
  HandleTargetSelection(best);
}

// Sight is a ray to the target's head alone; a body showing while the head is covered is unseen.
bool AI::HasLineOfSight(const Vector3& from, IDamageable* target) const {
  if (!target || target->health <= 0) return false;
  const engine::GameObject* head = target->HeadTransform.get();
  if (!head) return false;
  const Vector3 to = head->transform().position();
  const float d2 = engine::Vec3::SqrMagnitude(to - from);
  // The limits are squares of 0.1 m and 100 m. The lower one also keeps the division by distance
  // below away from zero.
  if (d2 <= 0.01f || d2 > 10000) return false;
  const float distance = std::sqrt(d2);
  engine::RaycastHit hit;
  // The ray stops at the head, so an obstacle behind the target can't block it.
  if (!engine::Physics::Raycast(from, (to - from) / distance, hit, distance, safeObstacleMask)) return true;
  const engine::Transform* t = hit.transform();
  // A hit on the target's own hierarchy counts as sight, because its colliders may be on a
  // blocking layer.
  return t && t->IsChildOf(target->transform());
}

// Closeness and low health raise the score. An enemy at 6 m with 50 health gets (100 - 36) x 0.1 +
// 100 + 50 x 0.3 = 121.4. The player is recognised by object name.
float AI::CalculateTargetScore(const IDamageable& enemy, float sqrDistance) const {
  float score = (100 - sqrDistance) * 0.1f + 100 + (100 - enemy.health) * 0.3f;
  if (enemy.gameObject().name() == kPlayerObjectName) {
    static constexpr float kPlayerBonus[3] = {30, 40, 60};
    // The clamp keeps a difficulty outside 0 to 2 from reading past the table.
    score += isKnifeModeActive ? 5 : kPlayerBonus[engine::Mathf::Clamp(difficulty, 0, 2)];
  }
  return score;
}

void AI::HandleTargetSelection(IDamageable* bestTarget) {
  const float now = engine::Time::time();
  if (!bestTarget) {
    // targetLostTime is stamped at each sighting, so the threshold counts from the last one. Until
    // it passes, target and state are kept.
    if (currentTarget.get() && now - targetLostTime > TARGET_LOST_THRESHOLD) {
      currentTarget = nullptr;
      currentState = AIState::Searching;
      if (engine::NavMeshAgent* a = UsableAgent()) a->updateRotation = true;
    }
    return;
  }
  // CheckForEnemies filters out the dead itself; this covers other callers.
  if (bestTarget->health <= 0) {
    ResetToPatrol();
    return;
  }
  // Must come before currentTarget is assigned, or no target would ever look new and the aim and
  // reaction delay would not restart.
  if (bestTarget != currentTarget.get()) {
    _aimFocus = 0;
    _reactionEndTime = now + (difficulty == 0 ? 0.5f : 0.2f) + engine::Random::Range(0.0f, 0.2f);
  }
  currentTarget = bestTarget;
  lastKnownTargetPosition = bestTarget->GetPosition();
  targetLostTime = now;
  const float d2 = engine::Vec3::SqrMagnitude(lastKnownTargetPosition - transform().position());
  // A defender holds its post: it attacks or observes, never chases, and its agent is stopped.
  if (isDefending) {
    if (d2 <= _sqrAttackRange) {
      if (!isKnifeModeActive) currentState = AIState::Attacking;
      else currentState = d2 <= _sqrKnifeAttackRange ? AIState::KnifeAttacking : AIState::Observing;
    } else {
      currentState = AIState::Observing;
    }
    StopAgent(true);
  } else if (isKnifeModeActive) {
    currentState = d2 <= _sqrKnifeAttackRange ? AIState::KnifeAttacking : AIState::KnifeChasing;
  } else {
    // The limit here is kChaseSqrDistance, not the attack range that SwitchToTarget uses, so the
    // same distance can mean chasing here and attacking there.
    currentState = d2 > kChaseSqrDistance ? AIState::Chasing : AIState::Attacking;
  }
  // A patrol routine left running would go on steering the agent while the soldier fights.
  StopNavigation();
}

// Only searches; the caller decides what to do with the result. Distance and view are measured
// from the cached _position.
IDamageable* AI::FindNearestEnemyInRange() {
  if (!enemyList || enemyList->empty()) return nullptr;
  const float limit = isKnifeModeActive ? _sqrKnifePrepareRange : _sqrAttackRange;
  const Vector3 eye = PerceptionEye();
  // A hero keeps its view limit even in the infection mode.
  const bool skipView = InfectionMode() && !IsHero();
  IDamageable* nearest = nullptr;
  float best = INFINITY;
  for (const auto& ref : *enemyList) {
    IDamageable* c = ref.get();
    if (!c || c->health <= 0) continue;
    const Vector3 at = c->GetPosition();
    const float d2 = engine::Vec3::SqrMagnitude(at - _position);
    // Dropping candidates no nearer than the best so far also saves their ray cast.
    if (d2 > limit || d2 >= best) continue;
    if (!skipView && !InView(at)) continue;
    if (!HasLineOfSight(eye, c)) continue;
    best = d2;
    nearest = c;
  }
  return nearest;
}

// Changes target in mid-fight. Unlike HandleTargetSelection it leaves the aim focus and reaction
// delay alone, and it ignores null or the present target.
void AI::SwitchToTarget(IDamageable* newTarget) {
  if (!newTarget || newTarget == currentTarget.get()) return;
  currentTarget = newTarget;
  lastKnownTargetPosition = newTarget->GetPosition();
  targetLostTime = engine::Time::time();
  const float d2 = engine::Vec3::SqrMagnitude(lastKnownTargetPosition - transform().position());
  if (isKnifeModeActive) {
    _nextKnifePrepareTime = _nextKnifeAttackTime = lastKnifeMoveTime = 0;
    currentState = d2 <= _sqrKnifeAttackRange ? AIState::KnifeAttacking : AIState::KnifeChasing;
  } else {
    currentState = d2 <= _sqrAttackRange ? AIState::Attacking : AIState::Chasing;
  }
  // The path still leads to the previous target.
  if (engine::NavMeshAgent* a = UsableAgent()) a->ResetPath();
}

void AI::UpdatePathToTarget() {
  IDamageable* target = currentTarget.get();
  engine::NavMeshAgent* a = UsableAgent();
  if (!target || !a) return;
  const Vector3 self = transform().position();
  const Vector3 targetPos = target->GetPosition();
  const float d2 = engine::Vec3::SqrMagnitude(targetPos - self);
  // A defender attacking from outside the minimum distance gives up its path and returns before
  // the sight check. One that is closer goes on, so that it can retreat.
  if (isDefending && (currentState == AIState::Attacking || currentState == AIState::KnifeAttacking) &&
      d2 >= _sqrMinAttackDistance) {
    if (a->hasPath()) a->ResetPath();
    return;
  }
  const float now = engine::Time::time();
  if (HasLineOfSight(self + HalfUp, target)) {
    lineOfSightLostTime = 0;
    const float dist = std::sqrt(d2);
    if (dist < minAttackDistance) {
      StartEmergencyRetreat();
      return;
    }
    const bool chasing = currentState == AIState::Chasing || currentState == AIState::KnifeChasing;
    if (isDefending && !chasing) return;
    Vector3 destination = targetPos;
    // Too close for comfort: aim for a point at the optimal distance on the soldier's own side. If
    // no mesh lies within 3 m of it, the target's position is used.
    if (dist < optimalAttackDistance && !isDefending) {
      const Vector3 away = engine::Vec3::Normalized(self - targetPos);
      engine::NavMeshHit hit;
      destination = engine::NavMesh::SamplePosition(targetPos + away * optimalAttackDistance, hit, 3,
                                                    engine::NavMesh::AllAreas)
                        ? hit.position
                        : targetPos;
    }
    // 0.09 is 0.3 m squared. Small target movements don't cause a new path request.
    if (engine::Vec3::SqrMagnitude(a->destination() - destination) > 0.09f) {
      // A soldier in cover stays put; any other walks even when an earlier hold stopped its agent.
      if (!UsingCover()) a->SetIsStopped(false);
      a->SetDestination(destination);
    }
    return;
  }
  // Zero means "in sight". CanAttackTarget uses the same timer, so whichever notices the loss
  // first starts the wait for both.
  if (lineOfSightLostTime == 0) lineOfSightLostTime = now;
  if (now - lineOfSightLostTime < LINE_OF_SIGHT_BUFFER_TIME) return;
  lastKnownTargetPosition = targetPos;
  targetLostTime = now;
  // The state must be read before it becomes Searching below. Only these two states lead to a
  // suppression burst.
  if (currentState == AIState::Attacking || currentState == AIState::Chasing) {
    _isSuppressing = true;
    _suppressionEndTime = now + engine::Random::Range(0.5f, 1.5f);
  }
  currentTarget = nullptr;
  currentState = AIState::Searching;
  lineOfSightLostTime = 0;
  a->updateRotation = true;
  a->ResetPath();
}

// Allows attacks for a short time after sight is lost, so an enemy slipping behind a post does not
// interrupt them at once.
bool AI::CanAttackTarget() {
  IDamageable* target = currentTarget.get();
  if (!target || _isThrowingGrenade) return false;
  if (HasLineOfSight(transform().position() + HalfUp, target)) {
    lineOfSightLostTime = 0;
    return true;
  }
  const float now = engine::Time::time();
  if (lineOfSightLostTime == 0) lineOfSightLostTime = now;
  return now - lineOfSightLostTime < LINE_OF_SIGHT_BUFFER_TIME;
}

bool AI::IsFacingTarget() const {
  const IDamageable* target = currentTarget.get();
  if (!target) return false;
  return IsFacingDirection(target->GetPosition() - transform().position());
}

// 0.866 is the cosine of 30 degrees. Height counts: a point 10 m ahead and 6 m up is about 31
// degrees off and is not faced.
bool AI::IsFacingDirection(const Vector3& direction) const {
  const Vector3 d = engine::Vec3::Normalized(direction);
  if (engine::Vec3::SqrMagnitude(d) == 0) return false;
  return glm::dot(transform().forward(), d) > 0.866f;
}

void AI::TurnToward(const Vector3& targetPos, bool needsTarget) {
  if (needsTarget && !currentTarget.get()) return;
  const Vector3 offset = Horizontal(targetPos - transform().position());
  // A point straight above or below gives no heading to turn to.
  if (engine::Vec3::SqrMagnitude(offset) <= 0.001f) return;
  const engine::NavMeshAgent* a = agent.get();
  // An agent at 360 deg/s gives 1080, or 18 degrees in a 1/60 s frame; a Panic of 1 cuts that to
  // 12.6.
  const float rate = (a ? a->angularSpeed() * 3 : 540) * (1 - 0.3f * Panic());
  transform().SetRotation(engine::Quat::RotateTowards(transform().rotation(), engine::Quat::LookRotation(offset),
                                                      rate * engine::Time::deltaTime()));
}

void AI::FaceToPositionWithError(const Vector3& targetPos) {
  const Vector3 offset = Horizontal(targetPos - transform().position());
  if (engine::Vec3::SqrMagnitude(offset) <= 0.001f) return;
  const float dt = engine::Time::deltaTime();
  const float targetYaw = engine::Quat::EulerAngles(engine::Quat::LookRotation(offset)).y;
  const float error = humanBehavior ? humanBehavior->GetAimingError().x : 0;
  const float focus = _aimFocus;
  _aimFocus = engine::Mathf::Clamp01(focus + 2 * dt);
  // Uses the focus from before this frame's increase. With an error of 0.5 and a focus of 0.25 the
  // aim is off by 0.5 x 0.75 x 10 = 3.75 degrees. At full focus, after half a second, the error is
  // gone.
  const float desired = targetYaw + error * (1 - focus) * 10;
  const float current = transform().eulerAngles().y;
  // Takes the short way round: from 10 to 350 degrees the repeat gives 340, which becomes -20.
  float delta = engine::Mathf::Repeat(desired - current, 360);
  if (delta > 180) delta -= 360;
  // _currentTurnVelocity carries the turning speed from frame to frame; resetting it between calls
  // would make the turn jerky. Panic lengthens the smoothing.
  const float yaw =
      engine::Mathf::SmoothDamp(current, current + delta, _currentTurnVelocity, 0.1f + 0.2f * Panic(), dt);
  transform().SetRotation(engine::Quat::Euler(0, yaw, 0));
}

void AI::HandleNonLethalDamage(IDamageable* attacker) {
  // A hit that credits nobody (a burn tick, an uncredited blast) has no direction to look at.
  if (!attacker) return;
  // Stored even during a fight, but only a soldier without a target turns to look.
  aiAttackVector = attacker->GetPosition() - transform().position();
  if (!currentTarget.get()) StartObserve(aiAttackVector);
}

void AI::StartObserve(const Vector3& direction) {
  // An observation already running is stopped first, so that two routines never overlap.
  if (observeRoutine) StopRoutine(observeRoutine);
  observeRoutine = {};
  StopNavigation();
  StopAgent(true);
  observeDirection = engine::Vec3::Normalized(direction);
  currentState = AIState::Observing;
  const float duration = engine::Random::Range(0.5f, 2.0f);
  // The end time and the routine share one drawn duration, so they agree on when the observation
  // ends.
  observeEndTime = engine::Time::time() + duration;
  observeRoutine = StartRoutine(ObserveRoutine(duration));
}
