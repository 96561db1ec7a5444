/*
 * Turns a destination into corners on the navigation mesh and drives toward them one at a time.
 * SetDestination projects both ends, requires a complete path, moves inner corners away from walls
 * and only then replaces the stored path. Each FollowPath call advances at most one corner, then
 * lets the state machine pick a state and act through the virtual setters. An empty _corners means
 * no destination; otherwise _nextCorner must be a valid index into it. BeginDrive has to run
 * before driving, as it sets the turning radius and the speed reference.
 */
#include "ai/vehicles/vehicle_controller.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"

namespace Motorcade {

using engine::Vector3;
namespace Vec3 = engine::Vec3;

namespace {

constexpr float kProjectionDistance = 5;
// Compared with the full 3D distance, so a difference in height counts too.
constexpr float kCornerReached = 10;

// Level unit vectors along the world's axes, not the vehicle's. Probe stores each hit under the
// index of its direction, and the avoidance sum relies on both the shared index and the unit
// length.
const Vector3 kProbeDirections[8] = {
    Vec3::forward,
    -Vec3::forward,
    -Vec3::right,
    Vec3::right,
    Vec3::Normalized(Vec3::forward - Vec3::right),
    Vec3::Normalized(Vec3::forward + Vec3::right),
    Vec3::Normalized(-Vec3::forward - Vec3::right),
    Vec3::Normalized(-Vec3::forward + Vec3::right),
};

// Vectors too short to have a direction become exactly zero instead of NaN; callers test for that
// zero.
Vector3 NormalizedOrZero(const Vector3& v) {
  float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec3::zero;
}

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }

}  // namespace

std::optional<Vector3> VehicleController::GetPointPositionOnNavMesh(const Vector3& position) {
  engine::NavMeshHit hit;
  if (engine::NavMesh::SamplePosition(position, hit, kProjectionDistance, engine::NavMesh::AllAreas)) {
    return hit.position;
  }
  return std::nullopt;
}

// Every failure returns before _corners is touched, so a vehicle already under way keeps its old
// path.
void VehicleController::SetDestination(const Vector3& destination) {
  if (!_canDrive) return;
  auto from = GetPointPositionOnNavMesh(transform().position());
  if (!from) {
    engine::Log::Error("车辆位置不在 NavMesh 上！");
    return;
  }
  auto to = GetPointPositionOnNavMesh(destination);
  if (!to) {
    engine::Log::Error("目标位置不在 NavMesh 上！");
    return;
  }
  engine::NavMeshPath path;
  // A partial path ends short of the destination, where the vehicle would report arriving.
  if (!engine::NavMesh::CalculatePath(*from, *to, engine::NavMesh::AllAreas, path) ||
      path.status != engine::NavMeshPathStatus::PathComplete) {
    engine::Log::Warning(
        engine::Format("无法找到到达目标的路径 ({0})", std::string(engine::NavMeshPathStatusName(path.status))));
    return;
  }
  _corners = OffsetPathFromEdges(path.corners);
  // The path begins at the vehicle's own projection, at most 5 away, so the first FollowPath
  // normally finds that corner within 10 and goes on to the second.
  _nextCorner = 0;
  engine::Log::Info(engine::Format("路径优化: 原始路径点 {0} 个，偏移后 {1} 个", static_cast<int>(path.corners.size()),
                                   static_cast<int>(_corners.size())));
  engine::Log::Info(engine::Format("Path Edge Distance: {0}", PathEdgeDistance));
}

void VehicleController::StopPathfinding() {
  _corners.clear();
  _nextCorner = 0;
  // The path is cleared first, so no later FollowPath steers again; zero throttle makes the
  // tracked drive brake.
  SetThrottle(0);
  SetSteeringAngle(0);
  engine::Log::Info(gameObject().name() + ": 已停止寻路");
}

void VehicleController::SetHandbrake(bool isOn) {
  const float torque = isOn ? Properties->BrakeTorque : 0.0f;
  for (Axle& axle : Axles) {
    for (auto* wheel : {axle.LeftWheel.get(), axle.RightWheel.get()}) {
      if (wheel) wheel->brakeTorque = torque;
    }
  }
}

std::optional<Vector3> VehicleController::ReachableOffset(const Vector3& corner, const Vector3& offset) const {
  auto moved = GetPointPositionOnNavMesh(corner + offset);
  if (!moved) return std::nullopt;
  // A full move past a thin wall lands on the mesh behind it; the path would cross the wall.
  engine::NavMeshHit hit;
  // A mesh raycast returns true when an edge of the mesh cuts the line, so true means the corner
  // cannot be moved there.
  if (engine::NavMesh::Raycast(corner, *moved, hit, engine::NavMesh::AllAreas)) return std::nullopt;
  return moved;
}

std::vector<Vector3> VehicleController::OffsetPathFromEdges(const std::vector<Vector3>& corners) const {
  if (corners.size() < 2) return corners;
  std::vector<Vector3> out = corners;
  // The first and last corners stay, since they are the start and the destination. Directions are
  // read from the untouched input, so moving one corner does not skew the next.
  for (size_t i = 1; i + 1 < corners.size(); ++i) {
    const Vector3& p = corners[i];
    const Vector3 d = NormalizedOrZero(corners[i + 1] - corners[i - 1]);
    if (IsNearEdge(p)) {
      const Vector3 dir = FindBestOffsetDirection(p, d);
      // Without a usable direction the corner stays where it is.
      if (dir == Vec3::zero) continue;
      // Tries the whole distance, then half of it (3 and 1.5 by default); if neither can be
      // reached, the corner stays.
      if (auto full = ReachableOffset(p, dir * PathEdgeDistance)) {
        out[i] = *full;
      } else if (auto half = ReachableOffset(p, dir * (0.5f * PathEdgeDistance))) {
        out[i] = *half;
      }
    } else {
      // A path heading along +z gives -x, its left side. Corners in the open get only a small
      // nudge, 0.6 by default.
      const Vector3 left = NormalizedOrZero(glm::cross(d, Vec3::up));
      if (auto nudged = ReachableOffset(p, left * (0.2f * PathEdgeDistance))) out[i] = *nudged;
    }
  }
  return out;
}

void VehicleController::Probe(const Vector3& position, float length, float (&hits)[8]) const {
  const Vector3 origin = position + Vec3::up * probeHeight;
  for (int i = 0; i < 8; ++i) {
    engine::RaycastHit hit;
    // A miss is -1, because 0 is a valid hit distance; callers must check the sign before
    // comparing.
    hits[i] = engine::Physics::Raycast(origin, kProbeDirections[i], hit, length) ? hit.distance : -1.0f;
  }
}

bool VehicleController::IsNearEdge(const Vector3& position) const {
  float hits[8];
  Probe(position, 2 * PathEdgeDistance, hits);
  int close = 0;
  float nearest = engine::Mathf::Infinity;
  for (float h : hits) {
    if (h < 0) continue;
    if (h < PathEdgeDistance) ++close;
    nearest = std::min(nearest, h);
  }
  // One wall at a moderate distance is tolerated. With an edge distance of 3, a single hit at 2 is
  // not near, a single hit at 1.4 is, and so are two hits at 2.9.
  return close > 1 || nearest < 0.5f * PathEdgeDistance;
}

Vector3 VehicleController::GetObstacleAvoidanceDirection(const Vector3& position) const {
  float hits[8];
  Probe(position, 2 * PathEdgeDistance, hits);
  // Away from each hit, the nearer the stronger; no hit leaves the sum at zero.
  Vector3 sum{0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    // The added 0.1 keeps the weight finite: a hit at distance 0 weighs 10, one at 0.9 weighs 1.
    // Walls equally far on opposite sides cancel out, and the result is then zero just as with no
    // hit.
    if (hits[i] >= 0) sum -= kProbeDirections[i] * (1.0f / (hits[i] + 0.1f));
  }
  return NormalizedOrZero(sum);
}

float VehicleController::GetMinObstacleDistance(const Vector3& position) const {
  float hits[8];
  Probe(position, 3 * PathEdgeDistance, hits);
  // With nothing in range the result is the probe length, which keeps the score built from it
  // finite.
  float nearest = 3 * PathEdgeDistance;
  for (float h : hits) {
    if (h >= 0) nearest = std::min(nearest, h);
  }
  return nearest;
}

float VehicleController::EvaluateOffsetPosition(const Vector3& offsetPosition, const Vector3& originalPosition,
                                                const Vector3& offsetDirection) const {
  auto q = GetPointPositionOnNavMesh(offsetPosition);
  // Below any score on the mesh, which cannot fall under 80. By default a point with nothing in
  // range scores 90 + 100 + 50, plus up to 20 for alignment.
  if (!q) return -1000;
  float score = 10 * GetMinObstacleDistance(*q) + 100;
  if (!IsNearEdge(*q)) score += 50;
  score += 20 * glm::dot(NormalizedOrZero(offsetPosition - originalPosition), NormalizedOrZero(offsetDirection));
  return score;
}

Vector3 VehicleController::FindBestOffsetDirection(const Vector3& position, const Vector3& pathDirection) const {
  const Vector3 s = NormalizedOrZero(glm::cross(pathDirection, Vec3::up));
  const Vector3 a = GetObstacleAvoidanceDirection(position);
  // The avoidance direction is either a unit vector or zero. At half weight the path direction can
  // bend it forward but never cancel it.
  if (glm::dot(a, a) >= 1e-10f) return NormalizedOrZero(0.5f * pathDirection + a);
  const Vector3& d = pathDirection;
  // Used when the probes give no direction: straight to either side, or tilted about 17 degrees
  // forward or back. A zero path direction makes all six zero, and the caller then leaves the
  // corner alone.
  const Vector3 candidates[6] = {s,
                                 -s,
                                 NormalizedOrZero(s + 0.3f * d),
                                 NormalizedOrZero(0.3f * d - s),
                                 NormalizedOrZero(s - 0.3f * d),
                                 NormalizedOrZero(-s - 0.3f * d)};
  Vector3 best = candidates[0];
  float bestScore = -engine::Mathf::Infinity;
  for (const Vector3& c : candidates) {
    const float score = EvaluateOffsetPosition(position + c * PathEdgeDistance, position, c);
    // A strict comparison, so on a tie the earlier candidate wins, with the left side first.
    if (score > bestScore) {
      bestScore = score;
      best = c;
    }
  }
  return best;
}

bool VehicleController::IsPositionSafe(const Vector3& position) const {
  auto q = GetPointPositionOnNavMesh(position);
  // A point with no mesh within reach gives false; otherwise the probes run from the projected
  // point.
  return q && !IsNearEdge(*q);
}

float VehicleController::AngleTo(const Vector3& point) const {
  const engine::Transform& t = transform();
  const Vector3 forward = Flat(t.forward());
  const Vector3 to = Flat(point - t.position());
  float angle = Vec3::SignedAngle(forward, to, t.up());
  // Keeps the result in (-180, 180], so a point straight behind has one sign only.
  if (angle <= -180) angle += 360;
  return angle;
}

bool VehicleController::BeginDrive(bool tracked) {
  // Set before the checks, so the first measured speed is not a jump from the origin.
  _lastPos = transform().position();
  const VehicleProperties& p = *Properties;
  std::string why;
  if (Axles.size() < 2 || !Axles[0].RightWheel || !Axles[1].RightWheel) {
    why = "needs two axles with wheels";
  } else if (!(p.MaxSteeringAngle > 0 && p.MaxSteeringAngle < 90)) {
    // The ranges are tested as negated conditions so that NaN is refused as well. A limit of 0
    // would divide by zero in the radius below, and a top speed of 0 would do so in ReadThrottle.
    why = "its steering limit lies outside (0, 90) degrees";
  } else if (!(p.TopSpeed > 0)) {
    why = "its top speed is not above 0";
  } else if (tracked && !GetComponent<engine::Rigidbody>()) {
    why = "a tracked vehicle needs a rigid body";
  }
  if (!why.empty()) {
    _canDrive = false;
    engine::Log::Error(gameObject().name() + ": cannot drive, " + why + "; held");
    // Drops a path set before the start; otherwise FollowPath would go on driving and release the
    // brake.
    _corners.clear();
    SetHandbrake(true);
    return false;
  }
  _wheelbase = glm::distance(Axles[0].RightWheel->transform().position(), Axles[1].RightWheel->transform().position());
  // A wheelbase of 4 at 30 degrees gives 4 / 0.5 = 8, or 4 for tracks, whose opposed axles each
  // turn about the middle of the vehicle.
  _turnRadius = _wheelbase / std::sin(p.MaxSteeringAngle * engine::Mathf::Deg2Rad);
  if (tracked) _turnRadius *= 0.5f;
  if (auto* body = GetComponent<engine::Rigidbody>()) body->SetCenterOfMass({0, p.CenterOfGravityOffset, 0});
  return true;
}

float VehicleController::MeasureSpeed() {
  const Vector3 now = transform().position();
  const float step = engine::Time::fixedDeltaTime();
  // Without a time step the speed is 0 instead of a division by zero.
  _speed = step > 0 ? glm::distance(now, _lastPos) / step : 0;
  _lastPos = now;
  return _speed;
}

VehicleController::ThrottleRead VehicleController::ReadThrottle(float throttle) {
  constexpr float kReverseDriveBelow = 5;
  // Measured even when the throttle is 0, so the reference position stays one step old.
  const float speed = MeasureSpeed();
  const VehicleProperties& p = *Properties;
  // The measured speed has no sign: forward always drives, reverse only while slow.
  return {throttle > 0 || (throttle < 0 && speed < kReverseDriveBelow),
          p.TorqueCurve.Evaluate(speed / p.TopSpeed)};
}

void VehicleController::FollowPath(const char* arrived) {
  if (_corners.empty()) return;
  const Vector3 position = transform().position();
  float distance = glm::distance(position, _corners[_nextCorner]);
  if (distance < kCornerReached) {
    ++_nextCorner;
    if (_nextCorner >= static_cast<int>(_corners.size())) {
      _corners.clear();
      _nextCorner = 0;
      engine::Log::Info(arrived);
      return;
    }
    // The distance must belong to the new corner, since both the state choice and the throttle
    // depend on it.
    distance = glm::distance(position, _corners[_nextCorner]);
  }
  const Vector3 corner = _corners[_nextCorner];
  const float angle = AngleTo(corner);
  // The choice depends on the previous state, and ComputeState acts on the stored one, so the
  // result has to be assigned before that call.
  MovementState = MovementStateMachine::CheckTransitions(*this, angle, distance, corner);
  MovementStateMachine::ComputeState(*this, angle, distance);
}

}  // namespace Motorcade
