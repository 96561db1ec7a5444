// A tracked vehicle: it turns by steering its front axle one way and its rear axle the other, with
// a steering limit that falls with speed, and scrolls the textures of its two tracks.
#pragma once

#include "ai/vehicles/vehicle_controller.h"
#include "engine/render/components.h"

namespace Motorcade {

class TrackedVehicleController : public VehicleController {
 public:
  engine::Ref<engine::Renderer> TrackLeft, TrackRight;
  engine::MaterialPtr TrackMaterial;

  void Start() override;

  void SetThrottle(float throttle) override;
  void UpdateVehicle() override;
  void SetSteeringAngle(float input) override;
  void ApplyLocalPositionToVisuals(engine::WheelCollider& wheel) override;
  void SetDirectSteeringAngle(float angle) override;

  float currentMaxSteeringAngle() const { return _currentMaxSteeringAngle; }
  float currentSteeringSpeed() const { return _currentSteeringSpeed; }

 private:
  void SteerAxles(float angle);

  float _currentMaxSteeringAngle = 0;
  float _currentSteeringSpeed = 0;
};

}  // namespace Motorcade
