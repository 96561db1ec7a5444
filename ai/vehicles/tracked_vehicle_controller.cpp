/*
 * Drives a tracked vehicle through wheel colliders whose first two axles steer against each other.
 * UpdateVehicle hands control to FollowPath, and the state machine behind it calls back into
 * SetThrottle and the two steering setters. SetThrottle also measures the speed, which the
 * steering limit and the track scrolling then read, so both depend on it being called each step.
 * The steering setters store the angle before they turn the wheels, because the scrolling needs it
 * too.
 */
#include "ai/vehicles/tracked_vehicle_controller.h"

#include "ai/vehicles/vehicle_overlay.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace Motorcade {

namespace {
constexpr float kTopSpeedSteering = 10;  // the steering limit and speed at top speed

// Writes to the shared material, so each renderer using that material scrolls with it. The
// vertical offset is reset to 0.
void ScrollTrack(engine::Renderer* track, float dx) {
  if (!track || !track->sharedMaterial()) return;
  engine::Material& m = *track->sharedMaterial();
  engine::Vector2 offset = m.GetTextureOffset("_MainTex");
  m.SetTextureOffset("_MainTex", {offset.x + dx, 0});
}

// The collider's steerAngle acts on the physics, while the node's local yaw turns whatever hangs
// below it; pitch and roll are kept.
void TurnWheelNode(engine::WheelCollider* wheel, float angle) {
  if (!wheel) return;
  wheel->steerAngle = angle;
  engine::Vector3 euler = wheel->transform().localEulerAngles();
  euler.y = angle;
  wheel->transform().SetLocalEulerAngles(euler);
}
}  // namespace

void TrackedVehicleController::Start() {
  _currentMaxSteeringAngle = Properties->MaxSteeringAngle;
  _currentSteeringSpeed = Properties->SteeringSpeed;
  // A held vehicle stops here, with its limits already set and its tracks still on their original
  // materials.
  if (!BeginDrive(true)) return;
  engine::Log::Info(
      engine::Format("{0}: turning radius = {1}, wheelbase = {2}", gameObject().name(), _turnRadius, _wheelbase));
  // Each track scrolls on its own.
  if (TrackMaterial) {
    for (engine::Renderer* track : {TrackLeft.get(), TrackRight.get()}) {
      // With one material in common, both tracks would add their steps to the same offset and
      // could not run at different speeds.
      if (track) track->SetSharedMaterial(std::make_shared<engine::Material>(*TrackMaterial));
    }
  }
}

void TrackedVehicleController::UpdateVehicle() {
  FollowPath("Destination reached");
  if (!VehicleOverlay::Enabled()) return;
  const engine::Color green{0, 1, 0, 1};
  engine::Vector3 from = transform().position();
  // Starts at the next corner, after FollowPath may have advanced or cleared the path; corners
  // already passed are not drawn.
  for (size_t i = static_cast<size_t>(_nextCorner); i < _corners.size(); ++i) {
    VehicleOverlay::StepLine(from, _corners[i], green);
    from = _corners[i];
  }
}

void TrackedVehicleController::SetThrottle(float throttle) {
  // Call this once per physics step: a second call before the vehicle moves measures a speed of 0.
  const auto [driving, factor] = ReadThrottle(throttle);
  const VehicleProperties& p = *Properties;
  for (Axle& axle : Axles) {
    for (auto* wheel : {axle.LeftWheel.get(), axle.RightWheel.get()}) {
      if (!wheel) continue;
      // Reverse throttle at speed brakes first: -1 at 6 m/s brakes every wheel, at 4 m/s it drives
      // backward. Driving also releases a handbrake set earlier.
      if (driving) {
        wheel->brakeTorque = 0;
        // An axle without drive keeps whatever motor torque it had.
        if (axle.Driven) wheel->motorTorque = p.Torque * throttle * factor;
      } else {
        wheel->motorTorque = 0;
        wheel->brakeTorque = p.BrakeTorque;
      }
    }
    for (auto* wheel : {axle.LeftWheel.get(), axle.RightWheel.get()}) {
      if (wheel) ApplyLocalPositionToVisuals(*wheel);
    }
  }
}

void TrackedVehicleController::SetSteeringAngle(float input) {
  const VehicleProperties& p = *Properties;
  if (input != 0) {
    // The limit narrows linearly with speed. With a limit of 30 and a top speed of 12, 6 m/s gives
    // t = 0.5 and a limit of 20.
    const float t = engine::Mathf::Clamp01(_speed / p.TopSpeed);
    _currentMaxSteeringAngle = p.MaxSteeringAngle + (kTopSpeedSteering - p.MaxSteeringAngle) * t;
    _currentSteeringSpeed = p.SteeringSpeed + (kTopSpeedSteering - p.SteeringSpeed) * t;
    _steeringAngle =
        engine::Mathf::Clamp(_steeringAngle + input * p.SteeringSpeed * engine::Time::fixedDeltaTime(),
                             -_currentMaxSteeringAngle, _currentMaxSteeringAngle);
  } else {
    // Zero input straightens the wheels at once instead of easing them back.
    _steeringAngle = 0;
  }
  SteerAxles(_steeringAngle);
}

void TrackedVehicleController::SetDirectSteeringAngle(float angle) {
  // Taken as given, without the speed-dependent limit; a later smoothed input continues from this
  // angle.
  _steeringAngle = angle;
  SteerAxles(angle);
}

void TrackedVehicleController::SteerAxles(float angle) {
  if (Axles.size() < 2) return;
  // An angle of 10 turns the first axle by 10 and the second by -10, so the vehicle pivots about
  // its middle. BeginDrive halves the turning radius for this reason. Further axles are never
  // steered.
  const float signs[2] = {1, -1};
  for (int i = 0; i < 2; ++i) {
    if (!Axles[i].Steering) continue;
    TurnWheelNode(Axles[i].LeftWheel.get(), signs[i] * angle);
    TurnWheelNode(Axles[i].RightWheel.get(), signs[i] * angle);
  }
}

void TrackedVehicleController::ApplyLocalPositionToVisuals(engine::WheelCollider&) {
  const float k = engine::Time::fixedDeltaTime() * _speed * -0.1f;
  // Share is the steering as a fraction of the limit, with a zero limit read as straight. At share
  // 1 the left track moves by 2k and the right one stands still; at 0 both move by k.
  const float share = _currentMaxSteeringAngle != 0 ? _steeringAngle / _currentMaxSteeringAngle : 0.0f;
  ScrollTrack(TrackLeft.get(), k * (share + 1));
  ScrollTrack(TrackRight.get(), k * (1 - share));
}

}  // namespace Motorcade
