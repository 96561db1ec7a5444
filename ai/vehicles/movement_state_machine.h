// How a vehicle approaches its current corner on a physics step: forward towards it, straight back
// to one close behind, or back while turning to swing the nose round. Forward through a wide turn
// only when the arc along the turning circle up to the tangent towards the corner stays on the mesh.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Motorcade {

class VehicleController;
struct VehicleProperties;

class MovementStateMachine {
 public:
  enum class State { Forward = 0, Reverse = 1, ReverseAndTurn = 2 };

  // angleToDestination in degrees, (-180, 180], positive to the right.
  static State CheckTransitions(VehicleController& controller, float angleToDestination, float distance,
                                const engine::Vector3& currentDestination);
  static void ComputeState(VehicleController& controller, float angleToDestination, float distance);
  static void ComputeForwardState(VehicleController& controller, const VehicleProperties& properties,
                                  float angleToDestination, float distance);
  static void ComputeReverseState(VehicleController& controller, const VehicleProperties& properties,
                                  float angleToDestination, float distance);
  static void ComputeReverseAndTurnState(VehicleController& controller, const VehicleProperties& properties,
                                         float angleToDestination);
  static float CalculateSteeringAngle(float angleToDestination, float maxSteeringAngle);
  static State DetermineCloseDistanceState(float angleToDestination);
  static State CheckForwardArcPassability(VehicleController& controller, float angleToDestination,
                                          const engine::Vector3& currentDestination);

  // The arc's own samples; empty when there is no tangent (the corner lies inside the circle seen
  // from above) or a sample has no mesh point within 5.
  static std::optional<std::vector<engine::Vector3>> GetArcPoints(float angleToDestination, float turningRadius,
                                                                  const engine::Transform& unit,
                                                                  const engine::Vector3& destination);
  // Empty when no tangent exists.
  static std::optional<std::pair<engine::Vector3, engine::Vector3>> GetTangentPoint(
      const engine::Vector3& center, const engine::Vector3& destination, float radius);
  static float CalculateAngleToTangent(const engine::Vector3& unitPosition, const engine::Vector3& center,
                                       const engine::Vector3& tangentPoint);
  static float DetermineTangentAngle(int sign, float angleToTangent1, float angleToTangent2);
  static std::vector<engine::Vector3> GenerateArcSamplePoints(const engine::Vector3& center, float turningRadius,
                                                              float angle, const engine::Transform& unit, int sign);
  // angle: radians along the arc from the heading term; the sign mirrors it for right turns.
  static engine::Vector3 CalculateArcPoint(const engine::Vector3& center, float turningRadius, float angle,
                                           int sign);
  static bool IsArcPassable(const std::vector<engine::Vector3>& points);
};

}  // namespace Motorcade
