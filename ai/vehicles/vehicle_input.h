// Runs a vehicle on each physics step: manual driving from the "Vertical" and "Horizontal" axes
// while it is on and the vehicle selected, else the held path, else the handbrake. On its first
// frame it sends the vehicle to its target. Add it after the drive controller.
#pragma once

#include "ai/vehicles/vehicle_controller.h"

namespace Motorcade {

class VehicleInput : public engine::Component {
 public:
  bool ManualInput = false;
  engine::Ref<engine::GameObject> target;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  // Only a selected vehicle takes it; manual driving ends.
  void SetDestination(const engine::Vector3& position);
  VehicleController* controller() const { return _controller.get(); }
  float throttle() const { return _throttle; }
  float steering() const { return _steering; }

 private:
  engine::Ref<VehicleController> _controller;
  float _throttle = 0, _steering = 0;
};

}  // namespace Motorcade
