/*
 * Picks a fighting soldier's next move by weighted chance and turns it into a sampled navigation
 * point and an order to the agent. ChooseCombatMovementType changes no member, so its caller
 * passes the answer on to StartCombatMovement, which stores the type, the enemy point and the next
 * allowed time before a start method looks for a destination. A start method that finds one hands
 * it to Apply, which writes TargetPosition and drives the agent. HasReachedTarget and
 * FaceEnemyDuringMovement then work from those stored values. Initialize has to come first, as
 * positions read as zero without a transform.
 */
#include "ai/soldier/ai_combat_movement.h"

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"

using engine::Vector3;
using Type = AICombatMovement::CombatMovementType;

namespace {
constexpr float kNearRetreat = 3, kCloseRetreat = 5;
constexpr float kMoveGapMin = 2, kMoveGapMax = 5;
constexpr float kSampleRadius = 5;
constexpr float kStrafeAngle = 70;
constexpr float kFlankSteps[] = {8, 10, 12, 14};
constexpr float kFlatFacing = 0.001f;
}  // namespace

bool SampleNavPoint(const Vector3& at, float radius, Vector3& point) {
  engine::NavMeshHit hit;
  if (!engine::NavMesh::SamplePosition(at, hit, radius, engine::NavMesh::AllAreas)) return false;
  point = hit.position;
  return true;
}

void AICombatMovement::Initialize(engine::Transform& transform, engine::NavMeshAgent* navAgent, int obstacles,
                                  float moveProbability) {
  aiTransform = &transform;
  agent = navAgent;
  obstacleMask = obstacles;
  combatMoveProbability = moveProbability;
  nextMovementTime = engine::Time::time();
}

void AICombatMovement::UpdateMovementParameters(float panic, bool aggressive) {
  panicLevel = panic;
  playerIsAggressive = aggressive;
}

Type AICombatMovement::ChooseCombatMovementType(float sqrDistToTarget, bool isLowHealth,
                                               const std::vector<Vector3>* nearbyCovers) {
  using engine::Random;
  const float d = std::sqrt(sqrDistToTarget);
  // Being this close overrides both the waiting time and the chance gate, and uses no random draw.
  if (d < kNearRetreat) return Type::Retreat;
  if (engine::Time::time() < nextMovementTime) return Type::None;
  // Panic raises the chance to move: with probability 0.8 and panic 0.4 the limit is 0.8 + 0.2 =
  // 1.0, so the gate lets the soldier through.
  if (Random::value() > combatMoveProbability + panicLevel * 0.5f) return Type::None;
  // A miss here falls through to the 6 m rule below (36 is in squared metres), so without a usable
  // cover a soldier at 4 m retreats with 0.9 + 0.1 * 0.6 = 0.96.
  if (d < kCloseRetreat && Random::value() < 0.9f) return Type::Retreat;
  if (nearbyCovers && !nearbyCovers->empty() && isLowHealth && Random::value() < 0.7f) return Type::SeekCover;
  if (sqrDistToTarget < 36 && Random::value() < 0.6f) return Type::Retreat;
  if (playerIsAggressive && Random::value() < 0.4f) return Type::Flanking;
  // One draw is split into strafe 0.4, zig-zag 0.3 and none 0.3; drawing again for the second
  // comparison would change these shares.
  const float v = Random::value();
  return v < 0.4f ? Type::Strafe : v < 0.7f ? Type::ZigZag : Type::None;
}

bool AICombatMovement::StartCombatMovement(Type movementType, const Vector3& targetPosition) {
  CurrentMovementType = movementType;
  nextMovementTime = engine::Time::time() + engine::Random::Range(kMoveGapMin, kMoveGapMax);
  enemyPosition = targetPosition;
  switch (movementType) {
    case Type::Strafe: return StartStrafe(targetPosition);
    case Type::ZigZag: return StartZigZag(targetPosition);
    case Type::Flanking: return StartFlanking(targetPosition);
    case Type::Retreat: return StartRetreat(targetPosition);
    case Type::None:
    case Type::SeekCover: break;
  }
  return false;
}

Vector3 AICombatMovement::Position() const { return aiTransform ? aiTransform->position() : Vector3(0); }

Vector3 AICombatMovement::DirectionTo(const Vector3& target) const {
  return engine::Vec3::Normalized(target - Position());  // zero closer than 1e-5
}

engine::NavMeshAgent* AICombatMovement::LiveAgent() const {
  engine::NavMeshAgent* a = agent.get();
  return a && a->isActiveAndEnabled() ? a : nullptr;
}

// The factor multiplies the agent's present speed, so the caller must restore the base speed
// between moves or the factors pile up. TargetPosition is set even when there is no live agent to
// drive.
void AICombatMovement::Apply(const Vector3& point, float speedFactor, bool unstop) {
  TargetPosition = point;
  if (engine::NavMeshAgent* a = LiveAgent()) {
    if (unstop) a->SetIsStopped(false);
    a->SetDestination(point);
    a->SetSpeed(a->speed() * speedFactor);
    a->updateRotation = false;  // the soldier faces the enemy instead
  }
}

bool AICombatMovement::StartStrafe(const Vector3& target) {
  const Vector3 dir = engine::Quat::AngleAxis(engine::Random::Range(-kStrafeAngle, kStrafeAngle), engine::Vec3::up) *
                      DirectionTo(target);
  Vector3 point;
  if (!SampleNavPoint(Position() + dir * engine::Random::Range(STRAFE_DISTANCE_MIN, STRAFE_DISTANCE_MAX),
                      kSampleRadius, point))
    return false;
  Apply(point, 1.2f);
  return true;
}

bool AICombatMovement::StartZigZag(const Vector3& target) {
  const Vector3 dir = DirectionTo(target);
  const Vector3 side = glm::cross(dir, engine::Vec3::up) * zigzagDirection;
  // Flipped before the sampling, so a failed start also changes the side of the next one.
  zigzagDirection = -zigzagDirection;
  const Vector3 candidate = Position() + side * engine::Random::Range(ZIGZAG_DISTANCE_MIN, ZIGZAG_DISTANCE_MAX) +
                            dir * engine::Random::Range(-1.0f, 2.0f);
  Vector3 point;
  if (!SampleNavPoint(candidate, kSampleRadius, point)) return false;
  Apply(point, 1.1f);
  return true;
}

bool AICombatMovement::StartFlanking(const Vector3& target) {
  Vector3 side = glm::cross(DirectionTo(target), engine::Vec3::up);
  if (engine::Random::value() < 0.5f) side = -side;
  const Vector3 eye = engine::Vec3::up * kEyeHeight;
  for (float h : kFlankSteps) {
    Vector3 p;
    if (!SampleNavPoint(target + side * h, kSampleRadius, p)) continue;
    const Vector3 toTarget = target - p;
    const float length = glm::length(toTarget);
    // The ray is the line from p to the target lifted by kEyeHeight, so it ends at eye height
    // above the target point.
    if (engine::Physics::Raycast(p + eye, engine::Vec3::Normalized(toTarget), length, obstacleMask)) continue;
    Apply(p, 0.8f);
    return true;
  }
  return false;
}

bool AICombatMovement::StartRetreat(const Vector3& target) {
  const Vector3 position = Position();
  const Vector3 dir = DirectionTo(target);
  const float dist = glm::length(target - position);
  float range, jitter;
  if (dist < kNearRetreat) {
    range = engine::Random::Range(8.0f, 12.0f);
    jitter = 0.2f;
  } else if (dist < kCloseRetreat) {
    range = engine::Random::Range(6.0f, 10.0f);
    jitter = 0.3f;
  } else {
    range = engine::Random::Range(4.0f, 8.0f);
    jitter = 0.5f;
  }
  const Vector3 r = engine::Random::insideUnitSphere();
  // The jitter acts on x and z only and the sum is normalized again, so it bends the heading
  // without changing the range.
  const Vector3 away = engine::Vec3::Normalized({jitter * r.x - dir.x, -dir.y, jitter * r.z - dir.z});
  Vector3 point;
  if (SampleNavPoint(position + away * range, range, point)) {
    Apply(point, (dist < 4 ? 1.5f : 1.2f) + panicLevel * 0.5f, true);
    return true;
  }
  const float half = range * 0.5f;
  // With no point near the full range, a place half as far is tried with half the radius, and
  // without the extra 1.5 factor for close enemies.
  if (SampleNavPoint(position + away * half, half, point)) {
    Apply(point, 1.2f + panicLevel * 0.5f, true);
    return true;
  }
  return false;
}

bool AICombatMovement::HasReachedTarget() const {
  if (TargetPosition == Vector3(0)) return true;
  return glm::length(Position() - TargetPosition) < kArrivalDistance;
}

void AICombatMovement::FaceEnemyDuringMovement() {
  if (CurrentMovementType == Type::None || enemyPosition == Vector3(0) || !aiTransform) return;
  Vector3 h = enemyPosition - aiTransform->position();
  h.y = 0;
  // Turning needs a usable flat heading; a squared length of 0.001 is an offset of about 3 cm.
  if (engine::Vec3::SqrMagnitude(h) <= kFlatFacing) return;
  // Read from the reference itself, not LiveAgent, so a disabled agent still supplies its turning
  // rate.
  const engine::NavMeshAgent* a = agent.get();
  const float rate = a ? a->angularSpeed() * 2 : 360;
  aiTransform->SetRotation(engine::Quat::RotateTowards(aiTransform->rotation(), engine::Quat::LookRotation(h),
                                                       rate * engine::Time::deltaTime()));
}

// Clears this object's state only: the agent keeps its path, speed and updateRotation. Reset is
// the method that gives turning back to the agent.
void AICombatMovement::StopMovement() {
  CurrentMovementType = Type::None;
  TargetPosition = Vector3(0);
}

void AICombatMovement::Reset() {
  CurrentMovementType = Type::None;
  zigzagDirection = 1;
  TargetPosition = enemyPosition = Vector3(0);
  nextMovementTime = engine::Time::time();
  if (engine::NavMeshAgent* a = LiveAgent()) a->updateRotation = true;
}
