// The knife fight: the combat step with its side-steps and preparation swings, the chase with its
// approach moves, the strike with its attack moves, the blow itself and the jump away after it.
#include <cmath>

#include "ai/soldier/ai.h"
#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "match/game.h"

using engine::Vector3;

namespace {

// Runs a soldier's knife fight as steps that compare squared distances to currentTarget with the
// strike and preparation ranges and move currentState between KnifeChasing and KnifeAttacking.
// Each Handle step that measures a distance first refreshes _position, and the move helpers it
// calls work from that value. Side-steps, approach moves and attack moves share lastKnifeMoveTime,
// so one of them delays the others. A strike only starts an animation and stores _knifeDamage;
// KnifeAttack() deals that damage to whoever is in range and in the cone. A strike may also start
// a timed jump away, which must end through EndKnifePostAttackMove() to give rotation back to the
// agent.
constexpr Vector3 kUp{0, 1, 0};

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }
float Sign() { return engine::Random::value() < 0.5f ? 1.0f : -1.0f; }
// A horizontal unit vector square to dir, since the cross product with up drops any height: +z
// gives -x. Callers multiply it by a random sign to get the other side.
Vector3 Side(const Vector3& dir) { return engine::Vec3::Normalized(glm::cross(dir, kUp)); }

}  // namespace

// Picks one of the two values and multiplies nothing itself. Some callers use the result as a
// factor (1 or 1.2), others as a plain number such as a wait in seconds.
float AI::HeroFactor(float ordinary, float hero) const { return IsHero() ? hero : ordinary; }

void AI::HandleKnifeCombatBehavior(const Vector3& targetPos, float now) {
  if (humanBehavior && humanBehavior->IsReacting && now < humanBehavior->NextReactionTime) return;
  IDamageable* target = currentTarget.get();
  if (!target) return;
  _position = transform().position();
  IDamageable* candidate = FindNearestEnemyInRange();
  // Keeps a hero on the enemy it has just struck until the lock set in PerformKnifeAttack() runs
  // out, even if a nearer one is in view.
  const bool locked = IsHero() && currentState == AIState::KnifeAttacking && now < knifeTargetLockEndTime;
  if (candidate && candidate != target && !locked && InView(candidate->GetPosition())) {
    const bool targetAway = engine::Vec3::SqrMagnitude(target->GetPosition() - _position) > _sqrKnifePrepareRange;
    if (!InView(target->GetPosition()) || targetAway) {
      SwitchToTarget(candidate);
      // targetPos still belongs to the old target, so the rest of the step must not run after a
      // switch.
      return;
    }
  }
  // The frequency is in moves per second: 0.8 gives one each 1.25 s, and 1.04 s for a hero. The
  // floor of 0.01 avoids dividing by zero and limits the wait to 100 s.
  const float rate = knifeModeMoveFrequency * HeroFactor(1, 1.2f);
  if (now - lastKnifeMoveTime > 1 / std::max(rate, 0.01f)) {
    PerformKnifeCombatMove(targetPos);
    lastKnifeMoveTime = now;
  }
  const float d2 = engine::Vec3::SqrMagnitude(targetPos - _position);
  if (d2 <= _sqrKnifeAttackRange) {
    KnifeFace(targetPos);
    // While the body is still turning no cooldown is spent, so the strike comes on the first tick
    // that faces the target.
    if (IsFacingTarget() && now >= _nextKnifeAttackTime) {
      PerformKnifeAttack();
      // With a cooldown of 1.5 s a hero strikes again after 0.15 s. HandleKnifeAttack() uses the
      // same timer, so a strike from either step holds back both.
      _nextKnifeAttackTime = now + KnifeCooldown() * HeroFactor(1, 0.1f);
    }
  } else if (d2 <= _sqrKnifePrepareRange && now >= _nextKnifePrepareTime) {
    PrepareKnifeSwing(targetPos, now, 0.2f);
  } else if (currentState != AIState::KnifeChasing) {
    // Also reached inside the preparation range while the next swing is not yet due. The run to
    // the target replaces a side-step ordered above in the same tick.
    currentState = AIState::KnifeChasing;
    if (engine::NavMeshAgent* a = UsableAgent()) {
      a->SetSpeed(runSpeed);
      a->SetDestination(targetPos);
    }
  }
}

// A preparation swing when facing the target; the next one 0.05..0.4 s later (a hero's sooner).
void AI::PrepareKnifeSwing(const Vector3& targetPos, float now, float heroLatest) {
  KnifeFace(targetPos);
  // Leaves the timer alone, so the swing is tried again on the next tick.
  if (!IsFacingTarget()) return;
  _playKnifeAnim();
  // heroLatest matters for heroes only: they wait 0.01..0.2 s from the combat step and 0.01..0.1 s
  // from the strike step.
  _nextKnifePrepareTime = now + engine::Random::Range(HeroFactor(0.05f, 0.01f), HeroFactor(0.4f, heroLatest));
}

// Several knife steps turn toward the target within one tick; the body turns at its rate once a frame.
void AI::KnifeFace(const Vector3& targetPos) {
  const int64_t frame = engine::Time::frameCount();
  // The first call in a frame wins, and later ones are dropped even for another position. Without
  // a target the frame's turn is not used up.
  if (frame == knifeTurnFrame_ || !currentTarget.get()) return;
  knifeTurnFrame_ = frame;
  FaceToPosition(targetPos);
}

float AI::KnifeCooldown() const { return weapon ? weapon->knifeAttackCooldown : 1.5f; }

void AI::PerformKnifeCombatMove(const Vector3& targetPos) {
  if (!currentTarget.get()) return;
  const Vector3 dir = engine::Vec3::Normalized(targetPos - _position);
  const Vector3 side = Side(dir);
  // One draw picks the axis and the other the sign, so left, right, forward and back each have a
  // 25% chance.
  const float a = engine::Random::value(), b = engine::Random::value();
  if (engine::NavMeshAgent* agentNow = UsableAgent()) {
    agentNow->SetSpeed(walkSpeed);
    agentNow->SetDestination(_position + (a < 0.5f ? side : dir) * (b < 0.5f ? 1.0f : -1.0f) *
                                             knifeCombatMoveDistance);
  }
  KnifeFace(targetPos);
}

void AI::HandleKnifeChasing() {
  IDamageable* target = currentTarget.get();
  if (!target) {
    ResetToPatrol();
    return;
  }
  const Vector3 targetPos = target->GetPosition();
  _position = transform().position();
  if (engine::Vec3::SqrMagnitude(targetPos - _position) <= _sqrKnifeAttackRange) {
    // Only the state changes here; the strike itself is left to the strike step.
    currentState = AIState::KnifeAttacking;
    StopAgent(false);
  } else if (engine::NavMeshAgent* a = UsableAgent()) {
    // Lifts a stop left by the strike step, without which the agent would hold its place while
    // chasing.
    a->SetIsStopped(false);
    a->SetSpeed(runSpeed * HeroFactor(1, 1.2f));
    PerformSmartKnifeChasing(targetPos);
  }
  KnifeFace(targetPos);
}

void AI::PerformSmartKnifeChasing(const Vector3& targetPos) {
  const float now = engine::Time::time();
  // Between two draws the agent keeps its last destination, even if the target has moved since.
  if (now - lastKnifeMoveTime <= HeroFactor(1.5f, 0.8f)) return;
  lastKnifeMoveTime = now;
  const Vector3 dir = engine::Vec3::Normalized(targetPos - _position);
  const float v = engine::Random::value();
  Vector3 destination = targetPos, sampled;
  // Below 0.4 the soldier runs straight at the target. The rest splits into 30% slanting approach,
  // 15% stepping back and 15% going round the target; a point that misses the mesh falls back to
  // the straight run.
  if (v >= 0.4f) {
    bool found = false;
    if (v < 0.7f) {
      const Vector3 blend = engine::Vec3::Normalized(dir + Side(dir) * Sign() * 0.6f);
      // Covers 80% of the gap but at most 5 m: 4 m away gives a 3.2 m leg, 10 m away gives 5 m.
      // The 0.6 sideways share slants it about 31 degrees off the direct line.
      const float length = std::min(engine::Vec3::Distance(_position, targetPos) * 0.8f, 5.0f);
      found = SampleNavPoint(_position + blend * length, 3, sampled);
    } else if (v < 0.85f) {
      found = SampleNavPoint(_position - dir * engine::Random::Range(2.0f, 4.0f), 4, sampled);
    } else {
      found = SampleNavPoint(targetPos + Side(dir) * Sign() * engine::Random::Range(3.0f, 6.0f), 5, sampled);
    }
    if (found) destination = sampled;
  }
  if (engine::NavMeshAgent* a = UsableAgent()) a->SetDestination(destination);
}

void AI::HandleKnifeAttack() {
  IDamageable* target = currentTarget.get();
  if (!target) {
    // The chase step then finds no target either and sends the soldier back to patrol.
    currentState = AIState::KnifeChasing;
    return;
  }
  const float now = engine::Time::time();
  const Vector3 targetPos = target->GetPosition();
  _position = transform().position();
  const float d2 = engine::Vec3::SqrMagnitude(targetPos - _position);
  if (d2 <= _sqrKnifeAttackRange) {
    PerformSmartKnifeAttack(targetPos);
    if (now >= _nextKnifeAttackTime) {
      // Unlike the combat step, this one does not ask IsFacingTarget(); the cone test in
      // KnifeAttack() decides who is hit.
      PerformKnifeAttack();
      _nextKnifeAttackTime = now + KnifeCooldown() * HeroFactor(1, 0.2f);
    }
  } else if (d2 <= _sqrKnifePrepareRange && now >= _nextKnifePrepareTime) {
    PrepareKnifeSwing(targetPos, now, 0.1f);
  } else {
    currentState = AIState::KnifeChasing;
    if (engine::NavMeshAgent* a = UsableAgent()) a->SetIsStopped(false);
  }
}

void AI::PerformSmartKnifeAttack(const Vector3& targetPos) {
  KnifeFace(targetPos);
  const float now = engine::Time::time();
  // An attack move during the jump away would overwrite the jump's destination.
  if (isKnifePostAttackMoving || now - lastKnifeMoveTime <= HeroFactor(1, 0.5f)) return;
  lastKnifeMoveTime = now;
  const Vector3 dir = engine::Vec3::Normalized(targetPos - _position);
  const float v = engine::Random::value();
  engine::NavMeshAgent* a = UsableAgent();
  // An ordinary soldier stands still in 50% of draws, steps sideways in 25% and along the line to
  // the target in 25%; a hero in 20%, 40% and 40%. The sign makes the last one an advance or a
  // retreat.
  if (v < HeroFactor(0.5f, 0.2f)) {
    if (a) a->SetIsStopped(true);
  } else {
    const Vector3 direction = v < HeroFactor(0.75f, 0.6f) ? Side(dir) : dir;
    const float s = Sign();
    const float length = engine::Random::Range(1.0f, 2.0f);
    if (a) {
      a->SetIsStopped(false);
      a->SetSpeed(HeroFactor(walkSpeed, runSpeed));
      a->SetDestination(_position + direction * s * length);
    }
  }
}

void AI::PerformKnifeAttack() {
  if (!currentTarget.get()) return;
  _playKnifeAnim();
  knifeTargetLockEndTime = engine::Time::time() + HeroFactor(0.3f, 0.6f);
  if (engine::Random::value() < knifePostAttackMoveProbability) StartKnifePostAttackMove();
}

void AI::_playKnifeAnim() {
  engine::Animator* anim = animator.get();
  // A swing starts only while layer 1 is at rest. Otherwise a second call would replace
  // _knifeDamage before the running swing's blow has used it.
  if (!anim || !anim->GetCurrentAnimatorStateInfo(1).IsName("Rifle_Idle")) return;
  const float damage = weapon && weapon->weaponData ? weapon->weaponData->damage : 0;
  const float v = engine::Random::value();
  if (v < 0.3f) {
    anim->SetTrigger("knife");
    _knifeDamage = damage;
  } else if (v < 0.6f) {
    anim->SetTrigger("knife2");
    _knifeDamage = damage;
  } else {
    // The remaining 40% of draws take the heavy swing, so a weapon damage of 35 becomes 70.
    anim->SetTrigger("knife3");
    _knifeDamage = damage * 2;
  }
}

void AI::KnifeAttack() {
  if (over || !enemyList || enemyList->empty()) return;
  _position = transform().position();
  const Vector3 forward = transform().forward();
  // attackAngle is the full width of the cone, so half of it is compared: 120 degrees gives cos 60
  // = 0.5, and a direction whose dot product with forward is lower is outside.
  const float minCos = std::cos(glm::radians((weapon ? weapon->attackAngle : 120) / 2));
  // No weapon, no weapon data: the blow does not count as a melee weapon's.
  const FP_WeaponData* data = weapon ? weapon->weaponData : nullptr;
  IDamageable* self = receiver.get();
  bool hit = false;
  // A copy: a blow that kills may change the list.
  const std::vector<engine::Ref<IDamageable>> candidates = *enemyList;
  for (const auto& ref : candidates) {
    IDamageable* c = ref.get();
    // Tested at each turn of the loop, because an earlier blow may have changed an enemy further
    // down the copy.
    if (!c || c->health <= 0) continue;
    const Vector3 to = c->GetPosition() - _position;
    if (engine::Vec3::SqrMagnitude(to) > _sqrKnifeAttackRange) continue;
    const Vector3 unit = engine::Vec3::Normalized(to);
    if (glm::dot(forward, unit) < minCos) continue;
    c->SetHitPoint(c->GetPosition(), _position, 3);
    c->TakeDamage(_knifeDamage, data, self, &gameObject(), false, nullptr);
    aiAttackVector = unit;
    hit = true;
  }
  // One sound for the whole blow, however many enemies it hit.
  if (hit && audioSource.get())
    if (Game* g = Game::Instance)
      if (auto clip = g->GetRandomHitSound()) audioSource->PlayOneShot(clip);
}

void AI::StartKnifePostAttackMove() {
  if (isKnifePostAttackMoving) return;
  const Vector3 direction = CalculateSmartPostAttackMoveDirection();
  Vector3 point;
  // When no mesh point is near, nothing has been changed yet and the soldier simply stays in its
  // state.
  if (!SampleNavPoint(_position + direction * knifePostAttackMoveDistance, knifePostAttackMoveDistance, point))
    return;
  knifePostAttackMoveTarget = point;
  isKnifePostAttackMoving = true;
  knifePostAttackMoveEndTime = engine::Time::time() + engine::Random::Range(0.8f, 1.5f);
  if (engine::NavMeshAgent* a = UsableAgent()) {
    a->SetIsStopped(false);
    a->SetSpeed(runSpeed);
    // Lets KnifeFace() keep the body toward the target while the agent runs another way.
    a->updateRotation = false;
    a->SetDestination(point);
  }
}

// With a target: 40% sideways, 30% straight back, 15% sideways with a slight advance, about 73
// degrees off the target's direction. The last 15%, and every draw without a target, go a random
// way along the ground.
Vector3 AI::CalculateSmartPostAttackMoveDirection() {
  const float v = engine::Random::value();
  if (IDamageable* target = currentTarget.get(); target && v < 0.85f) {
    const Vector3 dir = engine::Vec3::Normalized(target->GetPosition() - _position);
    const Vector3 side = Side(dir);
    if (v < 0.4f) return side * Sign();
    if (v < 0.7f) return -dir;
    return engine::Vec3::Normalized(dir * 0.3f + side * Sign());
  }
  return engine::Vec3::Normalized(Flat(engine::Random::insideUnitSphere()));
}

void AI::HandleKnifePostAttackMove() {
  if (IDamageable* target = currentTarget.get(); target && engine::Time::time() < knifePostAttackMoveEndTime)
    KnifeFace(target->GetPosition());
  EndKnifePostAttackMoveWhenDone();
}

bool AI::KnifePostAttackMoveArrived() const {
  const engine::NavMeshAgent* a = UsableAgent();
  // The distance counts only once the path is computed. Without a usable agent this stays false,
  // and the time limit ends the move.
  return a && !a->pathPending() && a->remainingDistance() < 1;
}

// The knife states' own steps run first: without this check a move started there would never end.
void AI::EndKnifePostAttackMoveWhenDone() {
  if (!isKnifePostAttackMoving) return;
  if (!currentTarget.get() || engine::Time::time() >= knifePostAttackMoveEndTime || KnifePostAttackMoveArrived())
    EndKnifePostAttackMove();
}

void AI::EndKnifePostAttackMove() {
  isKnifePostAttackMoving = false;
  if (engine::NavMeshAgent* a = UsableAgent()) {
    a->updateRotation = true;
    a->ResetPath();
  }
  if (IDamageable* target = currentTarget.get()) {
    // Reads the position afresh, as _position may date from before the move. Without a target
    // currentState is left as it is.
    const float d2 = engine::Vec3::SqrMagnitude(target->GetPosition() - transform().position());
    currentState = d2 <= _sqrKnifeAttackRange ? AIState::KnifeAttacking : AIState::KnifeChasing;
  }
}
