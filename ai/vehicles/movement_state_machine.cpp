/*
 * Decides how a vehicle drives towards a corner and turns that decision into steering and
 * throttle. CheckTransitions only returns the next state, while ComputeState acts on the state
 * held in the controller, so the caller has to store the result for it to take effect. The methods
 * are static and keep nothing between calls. A wide forward turn passes through a chain: turning
 * circle, tangent points, angle of the arc, samples along it, and a mesh test of the samples.
 */
#include "ai/vehicles/movement_state_machine.h"

#include <cmath>

#include "ai/vehicles/vehicle_controller.h"
#include "ai/vehicles/vehicle_overlay.h"
#include "engine/core/log.h"
#include "engine/nav/nav.h"

namespace Motorcade {

using engine::Vector3;
namespace Mathf = engine::Mathf;
using State = MovementStateMachine::State;

namespace {
constexpr float kStraightAhead = 30;
constexpr float kBehind = 150;
constexpr float kProportionalBand = 3;
constexpr float kCoastDistance = 10;
constexpr float kSampleStep = 15;
constexpr float kOnMeshDistance = 2;

const engine::Color kArcRadius{1, 1, 0, 1};
const engine::Color kArcSpoke{0, 0.6f, 1, 1};
const engine::Color kArcChord{1, 0.5f, 0, 1};
}  // namespace

State MovementStateMachine::CheckTransitions(VehicleController& controller, float angleToDestination, float distance,
                                             const Vector3& currentDestination) {
  const float r = controller.TurnRadius();
  if (std::abs(angleToDestination) < kStraightAhead) return State::Forward;
  // Only a vehicle already going forward tries the arc. One that is backing up at this range keeps
  // on until the corner is within 30 degrees of the nose, so it does not flip back whenever the
  // arc happens to clear. With a radius of 6, a corner 20 away at 90 degrees is tested from
  // Forward but gives ReverseAndTurn from the other states.
  if (controller.MovementState == State::Forward && distance > 2 * r) {
    return CheckForwardArcPassability(controller, angleToDestination, currentDestination);
  }
  if (distance >= 2 * r) return State::ReverseAndTurn;
  return DetermineCloseDistanceState(angleToDestination);
}

void MovementStateMachine::ComputeState(VehicleController& controller, float angleToDestination, float distance) {
  const VehicleProperties& p = *controller.Properties;
  switch (controller.MovementState) {
    case State::Forward: ComputeForwardState(controller, p, angleToDestination, distance); break;
    case State::Reverse: ComputeReverseState(controller, p, angleToDestination, distance); break;
    case State::ReverseAndTurn: ComputeReverseAndTurnState(controller, p, angleToDestination); break;
    default: controller.SetThrottle(0); break;
  }
}

float MovementStateMachine::CalculateSteeringAngle(float angleToDestination, float maxSteeringAngle) {
  if (angleToDestination > kProportionalBand) return maxSteeringAngle;
  if (angleToDestination < -kProportionalBand) return -maxSteeringAngle;
  // Maps -3..3 degrees linearly onto -1..1, which meets the full-lock branches without a jump: 1.5
  // gives 4.5 / 6 = 0.75, then 0.5, so half the maximum angle.
  return (Mathf::Clamp01((angleToDestination + kProportionalBand) / (2 * kProportionalBand)) * 2 - 1) *
         maxSteeringAngle;
}

void MovementStateMachine::ComputeForwardState(VehicleController& controller, const VehicleProperties& properties,
                                               float angleToDestination, float distance) {
  controller.SetDirectSteeringAngle(CalculateSteeringAngle(angleToDestination, properties.MaxSteeringAngle));
  controller.SetThrottle(distance > kCoastDistance ? 1.0f : 0.0f);
}

void MovementStateMachine::ComputeReverseState(VehicleController& controller, const VehicleProperties& properties,
                                               float angleToDestination, float distance) {
  controller.SetSteeringAngle(CalculateSteeringAngle(angleToDestination, properties.MaxSteeringAngle));
  controller.SetThrottle(distance < kCoastDistance ? 0.0f : -1.0f);
}

void MovementStateMachine::ComputeReverseAndTurnState(VehicleController& controller,
                                                      const VehicleProperties& properties, float angleToDestination) {
  // Backing up turns the wheels the other way round.
  const float steering = CalculateSteeringAngle(-angleToDestination, properties.MaxSteeringAngle);
  controller.SetDirectSteeringAngle(steering);
  // Full reverse at any distance: backing up ends only when the controller is given another state.
  controller.SetThrottle(-1);
}

State MovementStateMachine::DetermineCloseDistanceState(float angleToDestination) {
  return std::abs(angleToDestination) > kBehind ? State::Reverse : State::ReverseAndTurn;
}

State MovementStateMachine::CheckForwardArcPassability(VehicleController& controller, float angleToDestination,
                                                       const Vector3& currentDestination) {
  auto points = GetArcPoints(angleToDestination, controller.TurnRadius(), controller.transform(), currentDestination);
  // A missing tangent, a sample far from the mesh and an impassable arc all end the same way, in
  // backing up.
  if (!points || !IsArcPassable(*points)) return State::ReverseAndTurn;
  return State::Forward;
}

std::optional<std::vector<Vector3>> MovementStateMachine::GetArcPoints(float angleToDestination, float turningRadius,
                                                                       const engine::Transform& unit,
                                                                       const Vector3& destination) {
  const int sign = angleToDestination < 0 ? -1 : 1;
  const Vector3 position = unit.position();
  // The circle touches the vehicle at its side: the centre lies one radius to the right for an
  // angle of 0 or more, to the left for a negative one.
  const Vector3 center = position + unit.right() * (static_cast<float>(sign) * turningRadius);
  auto tangents = GetTangentPoint(center, destination, turningRadius);
  if (!tangents) return std::nullopt;
  const float a1 = CalculateAngleToTangent(position, center, tangents->first);
  const float a2 = CalculateAngleToTangent(position, center, tangents->second);
  const float angle = DetermineTangentAngle(sign, a1, a2);
  std::vector<Vector3> points = GenerateArcSamplePoints(center, turningRadius, angle, unit, sign);
  const bool overlay = VehicleOverlay::Enabled();
  Vector3 previous = position;
  for (size_t i = 0; i < points.size(); ++i) {
    // The mesh point stands for the sample only in the drawing and in the no-mesh rule; the
    // passability test measures the sample itself, or an arc off the mesh by less than 5 would pass.
    auto onMesh = VehicleController::GetPointPositionOnNavMesh(points[i]);
    if (!onMesh) return std::nullopt;
    if (overlay) {
      VehicleOverlay::StepLine(center, *onMesh, kArcSpoke);
      if (i > 0) VehicleOverlay::StepLine(previous, *onMesh, kArcChord);
      previous = *onMesh;
    }
  }
  if (overlay) {
    VehicleOverlay::StepLine(center, position, kArcRadius);
    VehicleOverlay::StepLine(center, tangents->first, kArcRadius);
    VehicleOverlay::StepLine(center, tangents->second, kArcRadius);
  }
  return points;
}

std::optional<std::pair<Vector3, Vector3>> MovementStateMachine::GetTangentPoint(const Vector3& center,
                                                                                 const Vector3& destination,
                                                                                 float radius) {
  const float d = std::hypot(center.x - destination.x, center.z - destination.z);
  // From inside the circle there is no tangent; asin would give NaN.
  if (!(d > 0) || radius / d >= 1) return std::nullopt;
  // alpha is the angle at the destination between the line to the centre and either tangent, beta
  // the direction from the destination to the centre. In x and z, centre (0, 0), radius 5 and
  // destination (10, 0) give alpha 30 and beta 180 degrees, and the points (2.5, 4.33) and (2.5,
  // -4.33). Both take the centre's height.
  const float alpha = std::asin(radius / d);
  const float beta = std::atan2(center.z - destination.z, center.x - destination.x);
  const Vector3 t1{center.x + radius * std::sin(beta - alpha), center.y, center.z - radius * std::cos(beta - alpha)};
  const Vector3 t2{center.x - radius * std::sin(alpha + beta), center.y, center.z + radius * std::cos(alpha + beta)};
  return std::pair{t1, t2};
}

float MovementStateMachine::CalculateAngleToTangent(const Vector3& unitPosition, const Vector3& center,
                                                    const Vector3& tangentPoint) {
  const float s = engine::Vec3::SignedAngle(unitPosition - center, tangentPoint - center, engine::Vec3::up);
  // Turns the signed angle into the counterclockwise one seen from above, in [0, 360): 90 becomes
  // 270 and -90 becomes 90.
  return Mathf::Repeat(360 - s, 360);
}

float MovementStateMachine::DetermineTangentAngle(int sign, float angleToTangent1, float angleToTangent2) {
  // A left turn runs counterclockwise, so it meets the smaller angle first; a right turn runs the
  // other way and meets the larger. With 80 and 200 the left arc is 80 degrees long, the right one
  // 360 - 200 = 160.
  if (sign < 0) return std::min(angleToTangent1, angleToTangent2);
  return 360 - std::max(angleToTangent1, angleToTangent2);
}

std::vector<Vector3> MovementStateMachine::GenerateArcSamplePoints(const Vector3& center, float turningRadius,
                                                                   float angle, const engine::Transform& unit,
                                                                   int sign) {
  const float magnitude = std::abs(angle);
  // The infinity check comes first because converting an infinite float to int is undefined. 100
  // degrees gives 6 steps of 16.7; anything under 30 gives a single one, which also keeps the
  // division below from zero.
  int n = std::isinf(magnitude) ? 1 : static_cast<int>(std::floor(magnitude / kSampleStep));
  if (n < 2) n = 1;
  const float step = magnitude * Mathf::Deg2Rad / static_cast<float>(n);
  // The heading term puts sample 0 on a level vehicle's own position. The samples stop one step
  // short of the full angle: for 100 degrees the last is at 83.3.
  const float c = engine::Quat::EulerAngles(unit.rotation()).y * Mathf::Deg2Rad * static_cast<float>(sign);
  std::vector<Vector3> points;
  points.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float theta = c + static_cast<float>(i) * step;
    points.push_back(CalculateArcPoint(center, turningRadius, theta, sign));
  }
  return points;
}

Vector3 MovementStateMachine::CalculateArcPoint(const Vector3& center, float turningRadius, float angle, int sign) {
  // At heading 0 a left turn starts at theta 0, to the right of its centre, and a right turn at
  // pi, to the left of its centre. Theta then grows for the left turn and shrinks for the right
  // one, so both arcs set off forwards.
  const float theta = sign < 0 ? angle : Mathf::PI - angle;
  return center + turningRadius * Vector3(std::cos(theta), 0, std::sin(theta));
}

bool MovementStateMachine::IsArcPassable(const std::vector<Vector3>& points) {
  for (const Vector3& p : points) {
    engine::NavMeshHit hit;
    // Stricter than the limit in GetArcPoints: a sample 3 from the mesh gets through there and
    // fails here. The samples keep the centre's height, so a rise or dip of the ground counts in
    // this distance too.
    if (!engine::NavMesh::SamplePosition(p, hit, kOnMeshDistance, engine::NavMesh::AllAreas)) {
      engine::Log::Info("弧线不可通过");
      return false;
    }
  }
  return true;
}

}  // namespace Motorcade
