// The path of a computer-driven vehicle over the navigation mesh: a destination becomes corners,
// inner corners move away from walls so that a vehicle wider than a walker does not scrape them,
// and the drive state both drive controllers share. The controllers (wheeled, tracked) drive the
// wheels; VehicleInput runs them on each physics step.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/vehicles/movement_state_machine.h"
#include "engine/anim/anim.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/physics_components.h"

namespace Motorcade {

// Shared by the vehicles of one kind.
struct VehicleProperties {
  float Torque = 1500;  // motor torque at full throttle, N m
  float BrakeTorque = 3000;
  engine::AnimationCurve TorqueCurve;  // factor over speed / TopSpeed
  float TopSpeed = 12;                 // m/s
  float MaxSteeringAngle = 30;         // degrees
  float SteeringSpeed = 90;            // degrees per second per unit of input
  float SteeringReturnSpeed = 45;      // degrees per second
  float CenterOfGravityOffset = -0.4f;
};

struct Axle {
  engine::Ref<engine::WheelCollider> LeftWheel, RightWheel;
  bool Driven = false;
  bool Steering = false;
};

class VehicleController : public engine::Component {
 public:
  using State = MovementStateMachine::State;

  std::vector<Axle> Axles;  // front first; the drive reads axles 0 and 1
  std::shared_ptr<VehicleProperties> Properties = std::make_shared<VehicleProperties>();
  engine::Ref<engine::GameObject> SelectionIndicator;  // kept, not read
  bool IsSelected = false;
  State MovementState = State::Forward;
  float PathEdgeDistance = 3;
  // Probes start this far above the point: corners lie on the mesh surface, where a level ray
  // grazes a voxel floor's top faces and hits or misses by rounding.
  float probeHeight = 0.5f;

  float Wheelbase() const { return _wheelbase; }
  float TurnRadius() const { return _turnRadius; }
  float steeringAngle() const { return _steeringAngle; }
  float speed() const { return _speed; }
  const std::vector<engine::Vector3>& corners() const { return _corners; }
  int nextCorner() const { return _nextCorner; }
  // False for a vehicle held at its start: too few axles, a steering limit outside (0, 90), no
  // top speed, or a tracked body without a rigid body.
  bool CanDrive() const { return _canDrive; }

  virtual void SetThrottle(float throttle) = 0;
  virtual void UpdateVehicle() = 0;
  virtual void SetSteeringAngle(float input) = 0;
  virtual void StopPathfinding();
  virtual void ApplyLocalPositionToVisuals(engine::WheelCollider& wheel) = 0;
  virtual void SetDirectSteeringAngle(float angle) = 0;

  void SetDestination(const engine::Vector3& destination);
  bool HasDestination() const { return !_corners.empty(); }
  void SetHandbrake(bool isOn);

  // The nearest mesh point within 5, all areas; empty when there is none.
  static std::optional<engine::Vector3> GetPointPositionOnNavMesh(const engine::Vector3& position);

  std::vector<engine::Vector3> OffsetPathFromEdges(const std::vector<engine::Vector3>& corners) const;
  bool IsNearEdge(const engine::Vector3& position) const;
  engine::Vector3 GetObstacleAvoidanceDirection(const engine::Vector3& position) const;
  float GetMinObstacleDistance(const engine::Vector3& position) const;
  float EvaluateOffsetPosition(const engine::Vector3& offsetPosition, const engine::Vector3& originalPosition,
                               const engine::Vector3& offsetDirection) const;
  engine::Vector3 FindBestOffsetDirection(const engine::Vector3& position, const engine::Vector3& pathDirection) const;
  bool IsPositionSafe(const engine::Vector3& position) const;

  // The signed angle about the vehicle's up from its flattened forward to the flattened direction
  // to the point, degrees, positive to the right.
  float AngleTo(const engine::Vector3& point) const;

 protected:
  // The start both controllers share: wheelbase, turning radius (halved for tracks), the check that
  // the vehicle can drive, the speed reference. False when it cannot.
  bool BeginDrive(bool tracked);
  // Speed from the last position over the step; the position becomes the new reference.
  float MeasureSpeed();
  // Measures the speed and reads the throttle: whether it drives (reverse only below 5) and the
  // torque factor at this speed.
  struct ThrottleRead {
    bool driving;
    float factor;
  };
  ThrottleRead ReadThrottle(float throttle);
  // One path-following step; `arrived` is the log written past the last corner.
  void FollowPath(const char* arrived);
  // The probe hits (distance per direction, or a negative value) of rays `length` long.
  void Probe(const engine::Vector3& position, float length, float (&hits)[8]) const;
  // The corner moved by `offset` when the mesh holds it and a mesh ray reaches it from the corner.
  std::optional<engine::Vector3> ReachableOffset(const engine::Vector3& corner, const engine::Vector3& offset) const;

  float _wheelbase = 0, _turnRadius = 0;
  float _steeringAngle = 0, _speed = 0;
  engine::Vector3 _lastPos{0, 0, 0};
  std::vector<engine::Vector3> _corners;
  int _nextCorner = 0;
  bool _canDrive = true;
};

}  // namespace Motorcade
