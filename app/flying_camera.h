// A free-flying camera for looking around a demo map: W A S D, Q and E down and up, Shift faster,
// the right mouse button or the arrows to look.
#pragma once

#include <algorithm>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace app {

// Each frame turns the camera from mouse and arrow input, then moves it along its new axes. yaw
// and pitch are the source of the rotation, which is rebuilt from them every Update, so a rotation
// set directly on the transform is overwritten.
class FlyingCamera : public engine::Component {
 public:
  static constexpr float kFlySpeed = 8.0f;
  static constexpr float kFastFactor = 3.0f;
  static constexpr float kMouseLookDegreesPerPixel = 0.15f;
  static constexpr float kKeyLookDegreesPerSecond = 90.0f;
  static constexpr float kMaxPitch = 89.0f;

  // Degrees; a larger pitch looks further down, so the camera starts tilted downwards.
  float yaw = 0, pitch = 20;

  void Update() override {
    using engine::Input;
    using engine::KeyCode;
    Look();
    engine::Vector3 move{0, 0, 0};
    if (Input::GetKey(KeyCode::W)) move += transform().forward();
    if (Input::GetKey(KeyCode::S)) move -= transform().forward();
    if (Input::GetKey(KeyCode::D)) move += transform().right();
    if (Input::GetKey(KeyCode::A)) move -= transform().right();
    if (Input::GetKey(KeyCode::E)) move += engine::Vec3::up;
    if (Input::GetKey(KeyCode::Q)) move -= engine::Vec3::up;
    const bool fast = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    const float speed = kFlySpeed * (fast ? kFastFactor : 1.0f);
    // Normalizing keeps diagonals at the same pace: W with D still covers 8 units a second, or 24
    // with Shift.
    transform().SetPosition(transform().position() + engine::Vec3::Normalized(move) * speed * engine::Time::deltaTime());
  }

 private:
  void Look() {
    using engine::Input;
    using engine::KeyCode;
    if (Input::GetMouseButton(1)) {
      // Mouse movement is already a per-frame distance, so it is not scaled by time: 100 pixels
      // turn 15 degrees.
      yaw += Input::mouseDelta().x * kMouseLookDegreesPerPixel;
      pitch -= Input::mouseDelta().y * kMouseLookDegreesPerPixel;
    }
    const float turn = kKeyLookDegreesPerSecond * engine::Time::deltaTime();
    if (Input::GetKey(KeyCode::LeftArrow)) yaw -= turn;
    if (Input::GetKey(KeyCode::RightArrow)) yaw += turn;
    if (Input::GetKey(KeyCode::UpArrow)) pitch -= turn;
    if (Input::GetKey(KeyCode::DownArrow)) pitch += turn;
    // Stopping short of 90 degrees keeps the view from tipping over the vertical.
    pitch = std::clamp(pitch, -kMaxPitch, kMaxPitch);
    transform().SetRotation(engine::Quat::Euler(pitch, yaw, 0));
  }
};

}  // namespace app
