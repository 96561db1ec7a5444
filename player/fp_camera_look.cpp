/*
 * Once a frame, turns look input into body yaw, camera pitch, sideways lean and eye height. Turn
 * adds input, view kicks and gyroscope motion to target angles, and the shown angles approach
 * those targets. UpdateEye and UpdateLean share the eye height and lean offset, since both write
 * this object's local position. The field of view and gyroscope setters work outside that frame
 * path; switching the gyroscope on also schedules a later check that it responds.
 */
#include "player/fp_camera_look.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/platform/prefs.h"
#include "inventory/inventory_controller.h"
#include "player/fov_sync.h"
#include "player/fp_controller.h"
#include "player/weapon_set_view.h"
#include "ui/button_layout_manager.h"
#include "ui/ui_control.h"

using engine::Input;
using engine::Mathf::Rad2Deg;
using engine::Vector3;
namespace ps = player_settings;

namespace {

constexpr float kStillGyroDegrees = 0.01f;  // a validating gyroscope must turn more than this

bool Aiming() {
  const std::optional<WeaponSetView> set = WeaponSetView::Read();
  return set && set->aiming;
}

}  // namespace

void FP_CameraLook::Awake() {
  instance = this;
  DefaultFov = engine::Prefs::GetFloat("fov", ps::kDefaultFov);
}

void FP_CameraLook::Start() {
  // Target and shown yaw both start at the body's heading; left at 0, the first Turn would swing a
  // body placed at another angle.
  if (auto* b = body.get()) targetYaw_ = yaw_ = b->transform().eulerAngles().y;
  if (auto* cam = camera.get()) cam->fieldOfView = DefaultFov;
}

void FP_CameraLook::OnDestroy() {
  // A newer component may have taken over the pointer in its Awake, so it is cleared only if it is
  // still this one.
  if (instance == this) instance = nullptr;
}

void FP_CameraLook::SetYawPitch(float yaw, float pitch) {
  // Target and shown angles are set together so the jump is not smoothed; the transforms follow at
  // the next Turn.
  targetYaw_ = yaw_ = yaw;
  targetPitch_ = pitch_ = std::clamp(pitch, -ps::kPitchLimit, ps::kPitchLimit);
}

void FP_CameraLook::LateUpdate() {
  const float dt = engine::Time::deltaTime();
  // Runs before the Stop check, so the eye finishes moving to its crouch or stand height while the
  // look is frozen.
  UpdateEye(dt);
  if (UiControl::Stop) return;
  FP_Input::Frame in;
  if (auto* i = input.get()) in = i->Read();
  // Swipes and mouse moves over an open inventory window drag items, not the view.
  const auto* hub = game::InventoryController::instance;
  if (!hub || !hub->IsInventoryVisible()) Turn(in, dt);
  // Without a weapon set the input's lean request is the lean; the weapon set applies its own rules.
  if (!WeaponSetView::Read()) SetLean(UiControl::peekEnabled ? in.lean : 0);
  UpdateLean(dt);
}

// ---------------------------------------------------------------------------------------------
// Turning

float FP_CameraLook::Sensitivity(const FP_Input::Frame& in) const {
  if (Aiming()) {
    const float dof = WeaponSetView::Read()->aimDof;
    // Tested from the highest threshold down: an aimDof of 3.5 fails 6 and 4 and takes
    // zoom3Sensitivity, while 2 falls through to zoomSensitivity.
    if (dof >= 6) return zoom6Sensitivity;
    if (dof >= 4) return zoom4Sensitivity;
    if (dof >= 3) return zoom3Sensitivity;
    return zoomSensitivity;
  }
  return in.fire ? ShootSensitivity : LookSensitivity;
}

float FP_CameraLook::SwipeAcceleration(const FP_Input::Frame& in, float dt) const {
  if (!enableSwipeAcceleration || !in.lookFromTouch || dt <= 0) return 1;
  const float speed = glm::length(in.look) / dt;
  const float a = std::pow(speed / ps::kSwipeReferenceSpeed, accelerationCurve);
  // The lower bound of 1 means a slow swipe is never damped. With a curve of 1, twice the
  // reference speed gives a factor of 2, before the upper cap.
  return std::clamp(a, 1.0f, ps::kMaxSwipeAcceleration);
}

bool FP_CameraLook::GyroTurns() const {
  if (!gyroEnabled || !Input::gyro().enabled || ButtonLayoutManager::InEditMode()) return false;
  return gyroType == 1 || (gyroType == 2 && Aiming());
}

void FP_CameraLook::Turn(const FP_Input::Frame& in, float dt) {
  const float scale = Sensitivity(in) * ps::kDegreesPerPixel * SwipeAcceleration(in, dt);
  targetYaw_ += in.look.x * scale + pendingKick_.x;
  // Looking up is negative pitch, hence the subtraction. AddViewKick(2, 0.5) adds 0.5 to the
  // target yaw and takes 2 from the target pitch.
  targetPitch_ -= in.look.y * scale + pendingKick_.y;
  // Cleared so a kick counts once; kicks added while Turn is skipped pile up until it next runs.
  pendingKick_ = {0, 0};
  if (GyroTurns()) {
    const Vector3 rate = Input::gyro().rotationRate;  // radians per second: a rate, so x frame time
    const float horizontal = (UiControl::xReverse ? -rate.y : rate.y) * Rad2Deg * dt * gyroSensitivity;
    const float vertical = (UiControl::yReverse ? -rate.x : rate.x) * Rad2Deg * dt * gyroSensitivity;
    targetYaw_ += horizontal;
    targetPitch_ -= vertical;
  }
  // The target itself is clamped, so motion past the limit is not stored and turning back responds
  // at once.
  targetPitch_ = std::clamp(targetPitch_, -ps::kPitchLimit, ps::kPitchLimit);
  // The exponential makes smoothing independent of frame rate: two half steps close the same share
  // of the gap as one whole step. With smoothTime 0.05 and dt 1/60, k is about 0.28.
  const float k = smoothTime <= 0 || dt <= 0 ? 1.0f : 1.0f - std::exp(-dt / smoothTime);
  yaw_ += (targetYaw_ - yaw_) * k;
  pitch_ += (targetPitch_ - pitch_) * k;
  if (auto* b = body.get()) b->transform().SetRotation(engine::Quat::Euler(0, yaw_, 0));
  if (auto* p = pitchNode.get()) p->transform().SetLocalRotation(engine::Quat::Euler(pitch_, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Lean and eye height

void FP_CameraLook::SetLean(int direction) { leanRequest_ = std::clamp(direction, -1, 1); }

void FP_CameraLook::UpdateLean(float dt) {
  leanAmount_ = engine::Mathf::MoveTowards(leanAmount_, static_cast<float>(leanRequest_), ps::kLeanSpeed * dt);
  float offset = leanAmount_ * ps::kLeanOffset;
  const engine::Transform* b = body.get() ? &body->transform() : nullptr;
  if (b && std::abs(offset) > 1e-4f) {
    // The cast starts from the upright eye, not the leaned one, so last frame's offset does not
    // feed into this result.
    const Vector3 eye = b->position() + Vector3(0, eyeHeight_, 0);
    const Vector3 side = b->right() * (offset > 0 ? 1.0f : -1.0f);
    engine::RaycastHit hit;
    if (engine::Physics::SphereCast(eye, ps::kLeanProbeRadius, side, hit, std::abs(offset),
                                    engine::Physics::DefaultRaycastLayers, engine::QueryTriggerInteraction::Ignore))
      offset = (offset > 0 ? 1.0f : -1.0f) * hit.distance;
  }
  leanOffset_ = offset;
  transform().SetLocalPosition({leanOffset_, eyeHeight_, 0});
  transform().SetLocalRotation(engine::Quat::Euler(0, 0, -leanAmount_ * ps::kLeanRoll));
}

void FP_CameraLook::UpdateEye(float dt) {
  const auto* c = controller.get();
  const float target = c ? c->EyeHeight() : ps::kStandEyeHeight;
  eyeHeight_ = engine::Mathf::MoveTowards(eyeHeight_, target, ps::kEyeMoveSpeed * dt);
  transform().SetLocalPosition({leanOffset_, eyeHeight_, 0});
}

// ---------------------------------------------------------------------------------------------
// Field of view and gyroscope

void FP_CameraLook::SetFov(int fov) {
  DefaultFov = static_cast<float>(fov);
  if (auto* cam = engine::Camera::main()) cam->fieldOfView = DefaultFov;
  if (auto* sync = FOVSync::instance) sync->SyncCamera();
}

void FP_CameraLook::SetGyroEnabled(bool enabled) {
  if (!Input::gyroPresent()) {
    gyroEnabled = false;
    return;
  }
  gyroEnabled = enabled;
  Input::SetGyroEnabled(enabled);
  // Drops a check still pending from an earlier call, so a quick off and on gets the full waiting
  // time against the newly stored attitude.
  CancelInvoke(&FP_CameraLook::ValidateGyro);
  if (!enabled) return;
  attitudeAtEnable_ = Input::gyro().attitude;
  Invoke(&FP_CameraLook::ValidateGyro, ps::kGyroValidateSeconds);
}

// A gyroscope that reported no turn at all since it was switched on is taken as dead.
void FP_CameraLook::ValidateGyro() {
  if (!gyroEnabled) return;
  const auto& g = Input::gyro();
  const bool turned = engine::Quat::Angle(g.attitude, attitudeAtEnable_) > kStillGyroDegrees ||
                      glm::length(g.rotationRate) > 0;
  if (g.enabled && turned) return;
  gyroEnabled = false;
  Input::SetGyroEnabled(false);
  engine::Log::Warning("陀螺仪没有响应，已关闭");
}
