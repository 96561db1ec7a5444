// A car: its steering axles turn, its driven axles take motor torque.
#pragma once

#include "ai/vehicles/vehicle_controller.h"

namespace Motorcade {

class WheeledVehicleController : public VehicleController {
 public:
  void Start() override;

  void SetThrottle(float throttle) override;
  void UpdateVehicle() override;
  void SetSteeringAngle(float input) override;
  void StopPathfinding() override;
  void ApplyLocalPositionToVisuals(engine::WheelCollider& wheel) override;
  void SetDirectSteeringAngle(float angle) override;

  void SetWheelTorque(Axle& axle, float motorTorque, float brakeTorque);
  // The wheel node's turn about the vertical axis follows the steering; its other angles stay.
  void UpdateWheelVisualRotation(engine::WheelCollider& wheel);

 private:
  void SteerWheels();
};

}  // namespace Motorcade
