// The soldier's gun fight: the combat step, retreats, cover, flanking, suppression, search and
// the grenade throw.
#include <cmath>

#include "ai/soldier/ai.h"
#include "engine/anim/anim.h"
#include "engine/core/prefab.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "match/game.h"
#include "weapons/damage/grenade_projectile.h"

using engine::Vector3;
using MoveType = AICombatMovement::CombatMovementType;

namespace {

// Drops the height, so a random nudge built from it stays horizontal.
Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }

// A mesh point within `radius` of `at`, or `at` itself when the mesh has none there.
Vector3 OnMeshOr(const Vector3& at, float radius) {
  Vector3 p;
  return SampleNavPoint(at, radius, p) ? p : at;
}

}  // namespace

// One combat step with the gun. The checks run in order of priority and most of them end the step:
// reaction delay, throw or unusable weapon, a nearer enemy, an enemy too close, cover. Only a
// soldier that passes them all turns, fires, and may then move or throw a grenade.
void AI::HandleCombatBehavior(const Vector3& targetPos) {
  const float now = engine::Time::time();
  // During the reaction delay the soldier already turns toward the enemy but neither shoots nor
  // moves.
  if (now < _reactionEndTime) {
    FaceToPositionWithError(targetPos);
    return;
  }
  if (_isThrowingGrenade || !weapon || !weapon->CanShoot()) return;
  if (humanBehavior && humanBehavior->IsReacting && now < humanBehavior->NextReactionTime) return;
  IDamageable* target = currentTarget.get();
  if (!target) return;
  // A change of target uses up the step, because `targetPos` still belongs to the old target.
  if (IDamageable* nearest = FindNearestEnemyInRange(); nearest && nearest != target) {
    SwitchToTarget(nearest);
    return;
  }
  // Distances stay squared here and are compared with the precomputed squared ranges, which saves
  // a square root.
  const float d2 = engine::Vec3::SqrMagnitude(targetPos - _position);
  if (d2 < _sqrMinAttackDistance) {
    StartEmergencyRetreat();
    return;
  }
  // Panic raises the chance: 0.3 at panic 0, 0.5 at panic 0.5. `TryModularSeekCover` must stay
  // last in the condition, since it changes the state when it succeeds.
  if (humanBehavior && humanBehavior->IsLowHealth && engine::Random::value() < 0.3f + 0.4f * Panic() &&
      TryModularSeekCover())
    return;
  if (d2 < _sqrMinAttackDistance || d2 > _sqrAttackRange) return;
  FaceToPositionWithError(targetPos);
  if (!IsFacingTarget() || !CanAttackTarget()) return;
  // `ShouldShoot` can hold back the shot alone; the movement and grenade rolls below still happen.
  if (!humanBehavior || humanBehavior->ShouldShoot()) ShootAtTarget(_headTransform);
  if (engine::Random::value() < (isDefending ? 0.2f : 0.5f)) HandleModularCombatMovement(d2);
  // Without the behaviour module the chance is 0, so no grenade is thrown.
  if (d2 > _sqrCloseCombatRange && handGrenade && _hasGrenade && now >= _nextGrenadeUseTime &&
      engine::Random::value() < (humanBehavior ? humanBehavior->GetGrenadeUseProbability() : 0))
    ThrowGrenade();
}

void AI::ShootAtTarget(const Vector3& point) {
  if (currentTarget.get() && weapon && weapon->CanShoot()) weapon->Shoot(point);
}

void AI::HandleModularCombatMovement(float sqrDistance) {
  if (!combatMovement) return;
  const bool low = humanBehavior && humanBehavior->IsLowHealth;
  const std::vector<Vector3>* covers = coverSystem && coverSystem->NearbyCovers ? &*coverSystem->NearbyCovers : nullptr;
  const MoveType type = combatMovement->ChooseCombatMovementType(sqrDistance, low, covers);
  // A defender accepts only cover and retreat; any other choice counts as no move. A move still
  // under way is left to finish, and one that has arrived is stopped and gives turning back to the
  // agent.
  if (type == MoveType::None || (isDefending && type != MoveType::SeekCover && type != MoveType::Retreat)) {
    if (combatMovement->IsMoving() && combatMovement->HasReachedTarget()) {
      combatMovement->StopMovement();
      if (engine::NavMeshAgent* a = UsableAgent()) a->updateRotation = true;
    }
    return;
  }
  IDamageable* target = currentTarget.get();
  switch (type) {
    case MoveType::Retreat: StartModularRetreat(); break;
    case MoveType::Strafe:
    case MoveType::ZigZag:
      combatMovement->StartCombatMovement(type, target ? target->GetPosition() : engine::Vec3::zero);
      break;
    // Cover and flanking only switch the state here; `HandleModularCoverSeeking` and
    // `HandleModularFlanking` issue the actual moves.
    case MoveType::SeekCover: currentState = AIState::SeekingCover; break;
    case MoveType::Flanking: currentState = AIState::Flanking; break;
    default: break;
  }
}

void AI::StartModularRetreat() {
  IDamageable* target = currentTarget.get();
  // A retreat already running is not restarted, so repeated calls cannot push its end time back.
  if (!target || isRetreating) return;
  if (humanBehavior) humanBehavior->TriggerReaction(0.2f);
  isRetreating = true;
  // Panic lengthens the retreat: at time 100, a draw of 2 s and panic 0.5 give 100 + 2 + 1 = 103.
  retreatEndTime = engine::Time::time() + engine::Random::Range(1.0f, 3.0f) + 2 * Panic();
  if (combatMovement) combatMovement->StartCombatMovement(MoveType::Retreat, target->GetPosition());
  if (engine::NavMeshAgent* a = UsableAgent()) {
    a->SetIsStopped(false);
    a->SetSpeed(walkSpeed * (humanBehavior ? humanBehavior->GetMovementSpeedModifier() : 1));
    // The agent must not turn the body along its path, because `HandleRetreat` keeps it facing the
    // enemy while it backs off. `HandleRetreat` switches this on again at the end.
    a->updateRotation = false;
  }
}

// Unlike `StartModularRetreat`, this one runs at full speed, bypasses the movement module and
// renews the end time even when a retreat is already running.
void AI::StartEmergencyRetreat() {
  IDamageable* target = currentTarget.get();
  if (!target) return;
  isRetreating = true;
  retreatEndTime = engine::Time::time() + engine::Random::Range(2.0f, 4.0f);
  const Vector3 r = engine::Random::insideUnitSphere();
  // The unit vector away from the enemy gets a horizontal nudge of at most 0.2, which bends the
  // escape by no more than about 12 degrees.
  const Vector3 away =
      engine::Vec3::Normalized(engine::Vec3::Normalized(_position - target->GetPosition()) + 0.2f * Flat(r));
  if (engine::NavMeshAgent* a = UsableAgent()) {
    a->SetIsStopped(false);
    a->SetSpeed(runSpeed);
    a->updateRotation = false;
    a->SetDestination(OnMeshOr(_position + away * engine::Random::Range(6.0f, 10.0f), 8));
  }
  if (humanBehavior) humanBehavior->TriggerReaction(0.1f);
}

void AI::HandleRetreat() {
  IDamageable* target = currentTarget.get();
  // Losing the target ends the retreat early, just as running out of time does.
  if (engine::Time::time() >= retreatEndTime || !target) {
    isRetreating = false;
    if (engine::NavMeshAgent* a = UsableAgent()) a->updateRotation = true;
    return;
  }
  const Vector3 toward = engine::Vec3::Normalized(target->GetPosition() - _position);
  if (engine::NavMeshAgent* a = UsableAgent()) {
    a->SetIsStopped(false);
    // The goal is recomputed from the enemy's current position on each call. With the soldier at
    // the origin and the enemy at (10, 0, 0), it is (-4, 0, 0) before being moved onto the mesh.
    a->SetDestination(OnMeshOr(_position - toward * retreatDistance, 6));
  }
  FaceToPosition(target->GetPosition());
  if (CanAttackTarget()) ShootAtTarget(target->GetHeadPosition());
}

bool AI::TryModularSeekCover() {
  if (!coverSystem || !coverSystem->HasValidCovers()) return false;
  currentState = AIState::SeekingCover;
  return true;
}

void AI::HandleModularCoverSeeking() {
  IDamageable* target = currentTarget.get();
  if (coverSystem && coverSystem->HasValidCovers()) {
    const Vector3 cover = coverSystem->FindBestCover(target ? target->GetPosition() : engine::Vec3::zero);
    // A zero vector is the answer for "no cover found" and falls through to `Attacking`.
    if (!(cover == engine::Vec3::zero)) {
      if (engine::NavMeshAgent* a = UsableAgent()) {
        a->SetIsStopped(false);
        a->SetDestination(cover);
        a->SetSpeed(runSpeed);
        a->updateRotation = false;
      }
      if (target) FaceToPosition(target->GetPosition());
      // Within 2 m counts as arrived. Leaving `SeekingCover` in the same step keeps `StayInCover`
      // from being started again on the next one.
      if (engine::Vec3::Distance(_position, cover) < 2) {
        coverSystem->StartUsingCover();
        currentState = AIState::Attacking;
        if (engine::NavMeshAgent* a = UsableAgent()) a->updateRotation = true;
        StartRoutine(StayInCover());
      }
      return;
    }
  }
  currentState = AIState::Attacking;
}

void AI::HandleModularFlanking() {
  IDamageable* target = currentTarget.get();
  if (!target || !combatMovement) {
    currentState = AIState::Attacking;
    return;
  }
  // The first call in this state starts the move at the bottom; later calls land here and follow
  // it until it arrives.
  if (combatMovement->IsMoving()) {
    if (combatMovement->HasReachedTarget()) {
      combatMovement->StopMovement();
      currentState = AIState::Attacking;
      if (engine::NavMeshAgent* a = UsableAgent()) a->updateRotation = true;
    } else {
      combatMovement->FaceEnemyDuringMovement();
    }
    return;
  }
  if (!combatMovement->StartCombatMovement(MoveType::Flanking, target->GetPosition()))
    currentState = AIState::Attacking;
}

void AI::HandleSuppressionFire() {
  if (engine::Time::time() > _suppressionEndTime || !weapon || !weapon->CanShoot()) {
    _isSuppressing = false;
    return;
  }
  const Vector3 r = engine::Random::insideUnitSphere();
  // Scatters the shots around the last known position at 1.5 m height: for (10, 0, 4) and r =
  // (0.6, y, -0.8) the aim is (10.3, 1.5, 3.6).
  const Vector3 aim = lastKnownTargetPosition + Vector3{0.5f * r.x, 1.5f, 0.5f * r.z};
  FaceToPositionWithError(aim);
  // Fires through the weapon directly, because `ShootAtTarget` refuses without a current target.
  if (IsFacingDirection(aim - _position)) weapon->Shoot(aim);
}

void AI::StartModularSearch() {
  // A zero last known position stands for "none", so there is nowhere to search.
  if (lastKnownTargetPosition == engine::Vec3::zero || !searchBehavior) return;
  searchBehavior->StartIntelligentSearch(lastKnownTargetPosition);
  StopNavigation();
}

void AI::HandleModularSearch() {
  // The search ends no sooner than the tick after the one that gave the target up, so that
  // tick's suppression burst is not cut by the reset.
  if (engine::Time::time() <= targetLostTime) return;
  Vector3 point;
  if (!searchBehavior || !searchBehavior->UpdateSearch(point)) {
    if (searchBehavior) searchBehavior->EndSearch();
    ResetToPatrol();
    return;
  }
  if (engine::NavMeshAgent* a = UsableAgent()) {
    a->SetIsStopped(false);
    a->SetDestination(point);
  }
  if (engine::Vec3::Distance(_position, point) < 2) {
    StartRoutine(SearchAtPoint());
    // Advances at once, while `SearchAtPoint` runs, so the next tick does not start the routine
    // again for the same point.
    searchBehavior->MoveToNextSearchPoint();
  }
}

// ---- grenades

void AI::SetGrenadeProbability() {
  // Keeps the index inside the three-entry table: difficulty 5 becomes 2, a chance of 0.6.
  const int level = engine::Mathf::Clamp(difficulty, 0, 2);
  static constexpr float kChance[] = {0.1f, 0.3f, 0.6f};
  handGrenade = engine::Random::value() < kChance[level];
}

void AI::ThrowGrenade() {
  if (_isThrowingGrenade) return;
  const float now = engine::Time::time();
  IDamageable* target = currentTarget.get();
  if (now < _nextGrenadeTime || !_hasGrenade || !target) return;
  const float d = engine::Vec3::Distance(_position, target->GetPosition());
  // Throws only between 3 m and 80 m. All refusals come before the first change, so a refused
  // throw costs neither the grenade nor a cooldown.
  if (d < 3 || d > 80) return;
  _isThrowingGrenade = true;
  // The grenade is spent when the animation starts; the projectile itself appears in
  // `AnimEventThrowGrenade`.
  _hasGrenade = false;
  if (engine::Animator* anim = animator.get()) anim->SetTrigger("Grenade");
  _nextGrenadeTime = now + GRENADE_COOLDOWN;
  _nextGrenadeUseTime = now + GRENADE_USE_COOLDOWN;
}

void AI::AnimEventThrowGrenade() {
  // Without its record a grenade would be armed with no weapon data: nothing is thrown.
  if (!grenade || !grenadeData) return;
  const Vector3 forward = transform().forward();
  engine::GameObject& g = engine::Instantiate(grenade, transform().position() + Vector3{0, 1.5f, 0},
                                              engine::Quaternion{1, 0, 0, 0});
  if (auto* projectile = g.GetComponent<GrenadeProjectile>()) {
    g.transform().SetRotation(LookAlong(forward, g.transform().rotation()));
    projectile->Initialize(grenadeData, nullptr, forward, 0, receiver.get());
  }
}

// Until this event clears the flag, `HandleCombatBehavior` returns early and `ThrowGrenade`
// refuses.
void AI::AnimEventThrowGrenadeEnd() { _isThrowingGrenade = false; }
