/*
 * Looks up the vehicle's controller once on waking, passes it the target's position at the start,
 * and then on each physics step picks one way to run it. Without a controller nothing happens.
 */
#include "ai/vehicles/vehicle_input.h"

#include "engine/input/input.h"

namespace Motorcade {

void VehicleInput::Awake() { _controller = GetComponent<VehicleController>(); }

void VehicleInput::Start() {
  // No target, no destination.
  if (target) SetDestination(target->transform().position());
}

void VehicleInput::SetDestination(const engine::Vector3& position) {
  VehicleController* c = _controller.get();
  // Returning here leaves ManualInput as it was.
  if (!c || !c->IsSelected) return;
  c->SetDestination(position);
  ManualInput = false;
}

void VehicleInput::FixedUpdate() {
  VehicleController* c = _controller.get();
  if (!c) return;
  // Checked first, so neither keys nor a path can release such a vehicle.
  if (!c->CanDrive()) {
    c->SetHandbrake(true);
  } else if (ManualInput && c->IsSelected) {
    _throttle = engine::Input::GetAxisRaw("Vertical");
    _steering = engine::Input::GetAxisRaw("Horizontal");
    c->SetThrottle(_throttle);
    c->SetSteeringAngle(_steering);
  } else if (c->HasDestination()) {
    c->UpdateVehicle();
  } else {
    c->SetHandbrake(true);
  }
}

}  // namespace Motorcade
