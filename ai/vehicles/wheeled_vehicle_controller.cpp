/*
 * Turns throttle and steering input into wheel collider settings for a car. SetThrottle writes
 * motor and brake torque axle by axle, then moves the wheel models to their simulated poses. Both
 * steering methods store their result in _steeringAngle, which SteerWheels copies to the wheels of
 * the steering axles. Setup and path following come from the base class through BeginDrive and
 * FollowPath.
 */
#include "ai/vehicles/wheeled_vehicle_controller.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace Motorcade {

void WheeledVehicleController::Start() {
  if (!BeginDrive(false)) return;
  engine::Log::Info(engine::Format("{0}: 转弯半径 = {1}, 轴距 = {2}", gameObject().name(), _turnRadius, _wheelbase));
}

void WheeledVehicleController::UpdateVehicle() { FollowPath("到达目的地"); }

void WheeledVehicleController::SetWheelTorque(Axle& axle, float motorTorque, float brakeTorque) {
  for (auto* wheel : {axle.LeftWheel.get(), axle.RightWheel.get()}) {
    if (!wheel) continue;
    wheel->motorTorque = motorTorque;
    wheel->brakeTorque = brakeTorque;
  }
}

void WheeledVehicleController::SetThrottle(float throttle) {
  const auto [driving, factor] = ReadThrottle(throttle);
  const VehicleProperties& p = *Properties;
  for (Axle& axle : Axles) {
    // When not driving, driven and undriven axles brake alike. When driving, both kinds get zero
    // brake torque, so an undriven axle rolls freely.
    if (!driving) {
      SetWheelTorque(axle, 0, p.BrakeTorque);
    } else if (axle.Driven) {
      // The torque goes to each wheel, not to the axle: Torque 900, throttle 0.5 and factor 0.8
      // give 360 left and 360 right.
      SetWheelTorque(axle, p.Torque * throttle * factor, 0);
    } else {
      SetWheelTorque(axle, 0, 0);
    }
    for (auto* wheel : {axle.LeftWheel.get(), axle.RightWheel.get()}) {
      if (wheel) ApplyLocalPositionToVisuals(*wheel);
    }
  }
}

void WheeledVehicleController::SetSteeringAngle(float input) {
  const VehicleProperties& p = *Properties;
  const float step = engine::Time::fixedDeltaTime();
  if (input != 0) {
    // Input moves the angle at a rate and holds it within the limit. SteeringSpeed 90 with a 0.02
    // s step and input 1 adds 1.8 degrees a call. The step is the fixed one, so the rate holds
    // when this is called once per physics step.
    _steeringAngle = engine::Mathf::Clamp(_steeringAngle + p.SteeringSpeed * input * step, -p.MaxSteeringAngle,
                                          p.MaxSteeringAngle);
  } else if (p.SteeringReturnSpeed <= 0) {
    // No return speed means centring at once; a zero step in MoveTowards would leave the wheels
    // turned.
    _steeringAngle = 0;
  } else {
    _steeringAngle = engine::Mathf::MoveTowards(_steeringAngle, 0, p.SteeringReturnSpeed * step);
  }
  SteerWheels();
}

void WheeledVehicleController::SetDirectSteeringAngle(float angle) {
  // Taken as given, with no rate limit and no MaxSteeringAngle clamp, so the caller must pass an
  // angle in range.
  _steeringAngle = angle;
  SteerWheels();
}

void WheeledVehicleController::SteerWheels() {
  for (Axle& axle : Axles) {
    if (!axle.Steering) continue;
    for (auto* wheel : {axle.LeftWheel.get(), axle.RightWheel.get()}) {
      if (!wheel) continue;
      wheel->steerAngle = _steeringAngle;
      UpdateWheelVisualRotation(*wheel);
    }
  }
}

void WheeledVehicleController::UpdateWheelVisualRotation(engine::WheelCollider& wheel) {
  engine::Vector3 euler = wheel.transform().localEulerAngles();
  euler.y = _steeringAngle;
  wheel.transform().SetLocalEulerAngles(euler);
}

void WheeledVehicleController::ApplyLocalPositionToVisuals(engine::WheelCollider& wheel) {
  if (wheel.transform().childCount() == 0) return;
  engine::Vector3 position;
  engine::Quaternion rotation;
  wheel.GetWorldPose(position, rotation);
  // Only the first child is moved, so the wheel's model has to be that child.
  engine::Transform* model = wheel.transform().GetChild(0);
  model->SetPosition(position);
  model->SetRotation(rotation);
}

void WheeledVehicleController::StopPathfinding() {
  VehicleController::StopPathfinding();
  SetHandbrake(true);
  // Set directly, so the wheels straighten at once instead of at SteeringReturnSpeed.
  _steeringAngle = 0;
  SteerWheels();
  engine::Log::Info(gameObject().name() + ": 轮式车辆已完全停止");
}

}  // namespace Motorcade
