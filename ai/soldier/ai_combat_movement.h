// A soldier's movement while it fights: on each combat step it decides whether to start a move and
// which (strafe, zig-zag, seek cover, flank, retreat), finds its destination on the navigation
// mesh, hands it to the soldier's agent, tells when it has arrived and turns the soldier toward
// the enemy meanwhile. A plain object owned by one soldier, driven only by the soldier's calls; the
// soldier feeds it the panic level and aggression flag of its human behaviour.
//
//   move.Initialize(transform, agent, safeObstacleMask, 0.8f);
//   move.UpdateMovementParameters(behavior.PanicLevel, behavior.PlayerIsAggressive);
//   auto type = move.ChooseCombatMovementType(sqrDistance, behavior.IsLowHealth, &covers.NearbyCovers);
//   if (type == AICombatMovement::CombatMovementType::Strafe) move.StartCombatMovement(type, enemy);
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class NavMeshAgent;
}

class AICombatMovement {
 public:
  enum class CombatMovementType { None = 0, Strafe = 1, ZigZag = 2, SeekCover = 3, Flanking = 4, Retreat = 5 };

  static constexpr float STRAFE_DISTANCE_MIN = 4, STRAFE_DISTANCE_MAX = 8;
  static constexpr float ZIGZAG_DISTANCE_MIN = 3, ZIGZAG_DISTANCE_MAX = 6;
  static constexpr float FLANKING_DISTANCE_MIN = 8, FLANKING_DISTANCE_MAX = 15;
  static constexpr float kEyeHeight = 1.7f;  // HalfUp: the flanking line of sight starts there
  static constexpr float kArrivalDistance = 2;

  CombatMovementType CurrentMovementType = CombatMovementType::None;
  engine::Vector3 TargetPosition{0, 0, 0};  // zero: no destination
  float nextMovementTime = 0;
  float zigzagDirection = 1;
  float combatMoveProbability = 0.8f;
  float panicLevel = 0;
  bool playerIsAggressive = false;
  engine::Transform* aiTransform = nullptr;
  engine::Ref<engine::NavMeshAgent> agent;
  int obstacleMask = 0;
  engine::Vector3 enemyPosition{0, 0, 0};  // zero: none

  void Initialize(engine::Transform& transform, engine::NavMeshAgent* navAgent, int obstacles, float moveProbability);
  void UpdateMovementParameters(float panic, bool aggressive);
  CombatMovementType ChooseCombatMovementType(float sqrDistToTarget, bool isLowHealth,
                                              const std::vector<engine::Vector3>* nearbyCovers);
  // The type stays set when the start fails.
  bool StartCombatMovement(CombatMovementType movementType, const engine::Vector3& targetPosition);
  bool HasReachedTarget() const;
  // One frame's turn toward the enemy.
  void FaceEnemyDuringMovement();
  void StopMovement();
  void Reset();
  bool IsMoving() const { return CurrentMovementType != CombatMovementType::None; }

 private:
  bool StartStrafe(const engine::Vector3& target);
  bool StartZigZag(const engine::Vector3& target);
  bool StartFlanking(const engine::Vector3& target);
  bool StartRetreat(const engine::Vector3& target);
  engine::Vector3 Position() const;
  engine::Vector3 DirectionTo(const engine::Vector3& target) const;
  // The usable agent: present, active and enabled.
  engine::NavMeshAgent* LiveAgent() const;
  void Apply(const engine::Vector3& point, float speedFactor, bool unstop = false);
};

// The nearest navigation-mesh point within `radius` over all areas.
bool SampleNavPoint(const engine::Vector3& at, float radius, engine::Vector3& point);
