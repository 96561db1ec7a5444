// "VehicleRagdollDemo": a 96 x 96 voxel field of house blocks with roads 10 m wide or more, a ramp
// up to a platform with drops on its sides, baked at start; a red car and a grey tracked vehicle
// drive their authored targets one after another (VehicleTour gives each its next one when a path
// ends). The camera follows one of a list of bodies: Tab the next, the mouse wheel zooms; M
// toggles manual driving of the followed vehicle (W A S D or the arrows); in development builds O
// shows the vehicles' overlay. A box-built figure in the square at the centre is knocked down every
// 6 s and gets up where it lies (K knocks it down at once).
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace app {

// Where the figure of the square stands: nothing else is built there and no tour passes it.
inline const engine::Vector3 kVehicleDemoFigureSpot{0, 1, 0};

// Follows the body at `index` of its list from behind and above.
class DemoFollowCamera : public engine::Component {
 public:
  static constexpr float kMinDistance = 5, kMaxDistance = 60, kZoomStep = 2.5f;
  std::vector<engine::Ref<engine::GameObject>> targets;
  int index = 0;
  float distance = 16;
  float pitch = 45;  // degrees above the horizontal

  void Update() override;
  void LateUpdate() override;
  engine::Transform* current() const;
};

// Sends its vehicle to the next of its targets whenever the held path has ended; idle while the
// vehicle is driven by hand.
class VehicleTour : public engine::Component {
 public:
  std::vector<engine::Vector3> targets;
  int next = 0;
  void Update() override;

 private:
  float retryAt_ = 0;
};

// The field alone, meshed and baked (false when the voxel palette cannot be read).
bool BuildVehicleDemoField(engine::Scene& scene);
// The red car or the grey tracked vehicle, selected, with its input component.
engine::GameObject& AddDemoVehicle(engine::Scene& scene, bool tracked, const engine::Vector3& at, float heading);

void BuildVehicleDemoScene(engine::Scene& scene);

}  // namespace app
