// The local player's camera look: mouse or look-pad deltas (times the sensitivity in use, never
// times frame time) and the gyroscope turn the body (yaw) and the camera (pitch); the lean rolls
// and shifts the camera aside, kept out of walls; the eye follows the crouch. Camera work runs
// after all other frame work (LateUpdate). It stands still while UiControl::Stop is set, and the
// control lock switches it off.
//
// Hierarchy it expects: the player body (yaw) > this object, the camera root (eye height, lean)
// > the camera object (pitch).
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/components.h"
#include "player/fp_input.h"
#include "player/player_settings.h"

class FP_Controller;

class FP_CameraLook : public engine::Component {
 public:
  static inline FP_CameraLook* instance = nullptr;
  static inline int gyroType = 0;  // 0 off, 1 always, 2 while the weapon in hand aims
  static inline bool gyroEnabled = false;
  static inline bool LockToggle = false;  // stored by the settings; nothing reads it yet

  // Fields the HUD's settings write (their constructed values are the settings' defaults).
  float LookSensitivity = 2;
  float ShootSensitivity = 1.2f;
  float gyroSensitivity = 1;
  float smoothTime = 0.05f;  // seconds of exponential smoothing; 0 follows at once
  float zoomSensitivity = 1;
  float zoom3Sensitivity = 0.8f;
  float zoom4Sensitivity = 0.5f;
  float zoom6Sensitivity = 0.2f;
  bool enableSwipeAcceleration = false;
  float accelerationCurve = 1;  // exponent on the swipe speed
  bool useCustomZoomFOV = false;
  float customZoom1FOV = player_settings::kCustomZoomFov;
  float customZoom2FOV = player_settings::kCustomZoomFov;
  float customZoom3FOV = player_settings::kCustomZoomFov;
  float customZoom4FOV = player_settings::kCustomZoomFov;
  float customZoom6FOV = player_settings::kCustomZoomFov;
  float DefaultFov = player_settings::kDefaultFov;

  engine::Ref<engine::GameObject> body;       // turned by yaw
  engine::Ref<engine::GameObject> pitchNode;  // turned by pitch (the camera's object)
  engine::Ref<engine::Camera> camera;
  engine::Ref<FP_Input> input;
  engine::Ref<FP_Controller> controller;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void LateUpdate() override;

  void SetFov(int fov);
  void SetGyroEnabled(bool enabled);
  static void SetGyroType(int type) { gyroType = type; }

  // The lean the weapon set (or, without one, the player's input) asks for: -1 left, 0, +1 right.
  void SetLean(int direction);
  int leanRequest() const { return leanRequest_; }
  float leanAmount() const { return leanAmount_; }  // -1..1, as far as the wall allows
  float yaw() const { return yaw_; }
  float pitch() const { return pitch_; }
  void SetYawPitch(float yaw, float pitch);
  // A shot's view kick, degrees up and to the right; applied with the next camera step.
  void AddViewKick(float up, float side) { pendingKick_ += engine::Vector2(side, up); }

 private:
  void ValidateGyro();
  bool GyroTurns() const;
  float Sensitivity(const FP_Input::Frame& in) const;
  float SwipeAcceleration(const FP_Input::Frame& in, float dt) const;
  void Turn(const FP_Input::Frame& in, float dt);
  void UpdateLean(float dt);
  void UpdateEye(float dt);

  float targetYaw_ = 0, targetPitch_ = 0, yaw_ = 0, pitch_ = 0;
  engine::Vector2 pendingKick_{0, 0};  // x side, y up
  int leanRequest_ = 0;
  float leanAmount_ = 0, leanOffset_ = 0;
  float eyeHeight_ = player_settings::kStandEyeHeight;
  engine::Quaternion attitudeAtEnable_{1, 0, 0, 0};
};
