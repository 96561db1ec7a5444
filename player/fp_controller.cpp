/*
 * Turns an input frame into movement of the player's capsule, or into free flight. Update leaves
 * at once when paused, refreshes the speeds, then either flies or moves and looks for a safe spot.
 * Within a walking frame the order matters: crouch is settled before the jump, the jump before the
 * capsule moves, and the state last, since it depends on where the capsule ended. grounded_,
 * crouching_ and state then carry over into the next frame.
 */
#include "player/fp_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "match/game.h"
#include "player/fp_input.h"
#include "player/observer_controller.h"
#include "player/player.h"
#include "ui/sound_bank.h"
#include "ui/ui_control.h"

using engine::Vector2;
using engine::Vector3;
namespace ps = player_settings;

namespace {

constexpr float kMovingSpeed = 0.1f;  // below this a grounded player stands still (no steps)
// The ray starts 0.5 above the feet and runs 1.5 down, so ground up to 1.0 below the feet still
// counts.
constexpr float kSafeProbeDepth = 1.5f;
constexpr float kSafeProbeLift = 0.5f;
constexpr float kBlockedShare = 0.5f;  // a stepped move that got less than this share across was blocked

Vector3 Horizontal(const Vector3& v) { return {v.x, 0, v.z}; }

// The clamp measures a shot that stops short from its end point. A zero-length segment gives t = 0
// without a division by zero.
float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

}  // namespace

void FP_Controller::Awake() {
  instance = this;
  // The flight flags are class-level: a flight left on in another scene must not carry over.
  FP_Input::isObserverMode = false;
  ObserverController::isObserving = false;
  if (!characterController) characterController = GetComponent<engine::CharacterController>();
  if (!input) input = GetComponent<FP_Input>();
  lastSafePosition_ = transform().position();
  RecomputeSpeeds();
}

void FP_Controller::OnDestroy() {
  // A newer controller may have taken over instance by now; only the current holder clears it.
  if (instance == this) instance = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Speed model

void FP_Controller::SetSpeed(float factor) {
  weaponFactor_ = factor;
  RecomputeSpeeds();
}

void FP_Controller::ApplyAdrenalineBoost(float boost) {
  adrenalineActive_ = true;
  adrenalineBoost_ = boost;
  RecomputeSpeeds();
}

void FP_Controller::RemoveAdrenalineBoost() {
  adrenalineActive_ = false;
  adrenalineBoost_ = 0;
  RecomputeSpeeds();
}

void FP_Controller::SetOverweightPenalty(bool overweight) {
  if (overweight == overweight_) return;
  overweight_ = overweight;
  RecomputeSpeeds();
}

// The newest weight replaces the running one and the end time only moves later, so two hits of
// weight 0.5 still slow by 0.5.
void FP_Controller::BeAttackedSlowDown(float weight) {
  slowWeight_ = weight;
  slowEnd_ = std::max(slowEnd_, engine::Time::timeAsDouble() + ps::kHitSlowSeconds);
  RecomputeSpeeds();
}

// Starts from the authored speeds on each call, so repeated calls do not accumulate and an expired
// effect drops out by itself. Adrenaline of 0.1 with a hit of weight 0.5 and the 0.3 hit factor
// gives 1.1 x 0.5 x 0.3 = 0.165 of the start speeds.
void FP_Controller::RecomputeSpeeds() {
  float f = weaponFactor_;
  if (adrenalineActive_) f *= 1 + adrenalineBoost_;
  else if (overweight_) f *= overweightFactor;
  if (engine::Time::timeAsDouble() < slowEnd_) f *= slowWeight_ * ps::kHitSlowFactor;
  if (const Player* p = Player::instance) {
    if (p->currentRole) f *= 1 + p->currentRole->speedAdd;
    f *= 1 + p->MoveSpeed;
  }
  walkSpeed = walk * f;
  runSpeed = run * f;
  crouchSpeed = crouch * f;
}

// ---------------------------------------------------------------------------------------------
// Control

void FP_Controller::ApplyStun(float duration) {
  // A stun of 2 s at time 0 and one of 0.5 s at time 1 end at 2, not 1.5.
  stunEnd_ = std::max(stunEnd_, engine::Time::timeAsDouble() + duration);
  velocity.x = velocity.z = 0;
}

bool FP_Controller::stunned() const { return engine::Time::timeAsDouble() < stunEnd_; }

bool FP_Controller::Paused() const { return Game::Stop && !Game::toolStop; }

void FP_Controller::Update() {
  if (Paused()) return;
  RecomputeSpeeds();  // a slow-down may have ended; the role or the run's modifiers may have changed
  const float dt = engine::Time::deltaTime();
  if (FP_Input::isObserverMode) {
    Fly(dt);
    return;
  }
  Move(dt);
  UpdateSafePosition(dt);
}

// ---------------------------------------------------------------------------------------------
// Walking, running, crouching, sliding, jumping

void FP_Controller::Move(float dt) {
  auto* cc = characterController.get();
  if (!cc || dt <= 0) return;
  FP_Input::Frame in;
  // Without control the frame stays empty, but the rest of Move still runs: gravity pulls, and a
  // crouched player gets up if there is room.
  if (auto* i = input.get(); i && canControl && !stunned()) in = i->Read();
  const bool crouchPressed = in.crouch && !crouchWasHeld_;
  crouchWasHeld_ = in.crouch;

  // state still holds the previous frame's result, so a slide needs a frame of running before the
  // fresh crouch press.
  if (crouchPressed && grounded_ && state == MoveState::Run) {
    state = MoveState::Slide;
    slideTime_ = 0;
    slideDir_ = glm::length(Horizontal(velocity)) > 0 ? glm::normalize(Horizontal(velocity)) : transform().forward();
  }
  // A jump ends a slide early once the crouch key is let go and there is room to stand.
  if (state == MoveState::Slide && in.jump && !in.crouch && RoomToStand()) state = MoveState::Grounded;
  // Has to precede UpdateVertical, which refuses a take-off while crouching_: a slide ended by a
  // jump stands the capsule up here and leaves the ground in the same frame.
  UpdateCrouch(in.crouch || state == MoveState::Slide);

  Vector3 h{0, 0, 0};
  if (state == MoveState::Slide) {
    slideTime_ += dt;
    const float t = slideTime_ / ps::kSlideSeconds;
    h = slideDir_ * engine::Mathf::Lerp(ps::kSlideStartFactor * runSpeed, crouchSpeed, t);
    if (t >= 1) state = MoveState::Crouch;
  } else {
    Vector3 dir = transform().right() * in.move.x + transform().forward() * in.move.y;
    dir = Horizontal(dir);
    if (glm::length(dir) > 1) dir = glm::normalize(dir);
    h = dir * HorizontalSpeed(in.move, in.sprint);
  }

  const bool jumped = UpdateVertical(in.jump, dt);
  const engine::CollisionFlags flags = MoveCapsule(*cc, (h + Vector3(0, velocity.y, 0)) * dt);
  const bool wasGrounded = grounded_;
  grounded_ = cc->isGrounded();
  if (engine::HasFlag(flags, engine::CollisionFlags::Above) && velocity.y > 0) velocity.y = 0;
  if (jumped) OnJump.Invoke();
  // airborne_ still tells how the previous frame ended. A standing player moved by PlaceAt has
  // both grounded_ and airborne_ false, so touching the floor in the next move raises no OnLand.
  if (!wasGrounded && grounded_ && airborne_) OnLand.Invoke();
  airborne_ = !grounded_;

  const float hSpeed = glm::length(h);
  UpdateState(in.sprint && hSpeed > kMovingSpeed);
  velocity = Vector3(h.x, velocity.y, h.z);
  UpdateFootsteps(dt, grounded_ ? hSpeed : 0);
}

// Gravity, the ground stick and the take-off; true on a take-off.
bool FP_Controller::UpdateVertical(bool jump, float dt) {
  if (!grounded_) {
    velocity.y -= gravity * dt;
    return false;
  }
  // The downward speed presses the capsule to the floor, so that it keeps contact when walking
  // down slopes and steps.
  velocity.y = -ps::kGroundStickSpeed;
  if (!jump || crouching_) return false;
  // The speed that gravity uses up exactly at jumpHeight: with gravity 10 and height 0.8 it is
  // sqrt(16) = 4, and 4 x 4 / (2 x 10) = 0.8. A held jump takes off again on the next grounded
  // frame.
  velocity.y = std::sqrt(2 * gravity * jumpHeight);
  return true;
}

// The state after this frame's move; a running slide ends on its own.
void FP_Controller::UpdateState(bool running) {
  // The order decides: leaving the ground ends a slide, and Slide is tested before crouching_
  // because a sliding capsule is crouched too.
  if (!grounded_) state = MoveState::Air;
  else if (state == MoveState::Slide) return;
  else if (crouching_) state = MoveState::Crouch;
  else if (running) state = MoveState::Run;
  else state = MoveState::Grounded;
}

// The capsule's step-up lifts it before it moves across; at the mouth of a low tunnel that lift
// puts it against the ceiling's edge, so a blocked stepped move is tried again without the step.
engine::CollisionFlags FP_Controller::MoveCapsule(engine::CharacterController& cc, const Vector3& motion) {
  const Vector3 start = transform().position();
  engine::CollisionFlags flags = cc.Move(motion);
  const float wanted = glm::length(Horizontal(motion));
  const float stepped = glm::length(Horizontal(transform().position() - start));
  const bool blocked = engine::HasFlag(flags, engine::CollisionFlags::Sides) ||
                       engine::HasFlag(flags, engine::CollisionFlags::Above);
  // Standing still wants 0 and returns here. With 0.10 wanted, a blocked move is retried only if
  // it got less than 0.05 across; one that merely brushed a wall is kept.
  if (!blocked || cc.stepOffset() <= 0 || stepped >= wanted * kBlockedShare)
    return flags;
  const float step = cc.stepOffset();
  transform().SetPosition(start);
  cc.SetStepOffset(0);
  flags = cc.Move(motion);
  // Restored before either return below; otherwise the player could no longer climb steps.
  cc.SetStepOffset(step);
  if (glm::length(Horizontal(transform().position() - start)) > stepped) return flags;
  transform().SetPosition(start);  // the step was the better move after all
  return cc.Move(motion);
}

float FP_Controller::HorizontalSpeed(const Vector2& move, bool sprint) {
  const float amount = std::min(1.0f, glm::length(move));
  if (crouching_) return crouchSpeed * amount;
  return (sprint ? runSpeed : walkSpeed) * amount;
}

// Standing up is tried again on each frame without a crouch request, so a player who lets go under
// a low roof gets up on leaving it.
void FP_Controller::UpdateCrouch(bool wantCrouch) {
  if (wantCrouch && !crouching_) {
    crouching_ = true;
    SetCapsuleHeight(ps::kCrouchHeight);
  } else if (!wantCrouch && crouching_ && RoomToStand()) {
    crouching_ = false;
    SetCapsuleHeight(ps::kStandHeight);
  }
}

void FP_Controller::SetCapsuleHeight(float height) {
  if (auto* cc = characterController.get()) {
    cc->SetHeight(height);
    cc->SetCenter({0, height * 0.5f, 0});
  }
}

bool FP_Controller::RoomToStand() const {
  const auto* cc = characterController.get();
  const float r = cc ? cc->radius() : ps::kCapsuleRadius;
  // Sweeps a sphere from the crouched capsule's upper cap through the height it would gain. The
  // slightly smaller radius keeps walls at the capsule's sides from counting as a ceiling.
  const Vector3 top = transform().position() + Vector3(0, ps::kCrouchHeight - r, 0);
  const float rise = ps::kStandHeight - ps::kCrouchHeight + ps::kHeadroomProbe;
  engine::RaycastHit hit;
  return !engine::Physics::SphereCast(top, r * 0.95f, engine::Vec3::up, hit, rise, engine::Physics::DefaultRaycastLayers,
                                      engine::QueryTriggerInteraction::Ignore);
}

float FP_Controller::EyeHeight() const { return crouching_ ? ps::kCrouchEyeHeight : ps::kStandEyeHeight; }

// ---------------------------------------------------------------------------------------------
// Footsteps and shots flying past

void FP_Controller::UpdateFootsteps(float dt, float horizontalSpeed) {
  if (UiControl::Stop || horizontalSpeed < kMovingSpeed || footstepClips.empty()) {
    if (horizontalSpeed < kMovingSpeed) stepTimer_ = 0;
    return;
  }
  const float interval = crouching_ ? ps::kCrouchStepInterval
                         : state == MoveState::Run ? ps::kRunStepInterval
                                                   : ps::kWalkStepInterval;
  stepTimer_ += dt;
  if (stepTimer_ < interval) return;
  stepTimer_ = 0;
  auto* source = audioSource.get();
  const auto& clip = footstepClips[nextFootstep_++ % footstepClips.size()];
  if (source && clip) source->PlayOneShot(clip);
}

void FP_Controller::NotifyShotSegment(const Vector3& from, const Vector3& to) {
  const Vector3 head = transform().position() + Vector3(0, EyeHeight(), 0);
  if (SegmentDistance(head, from, to) > ps::kBulletPassRadius) return;
  if (auto* bank = bulletPassSounds.get()) bank->PlayRandom();
}

// ---------------------------------------------------------------------------------------------
// Where "back" is

void FP_Controller::UpdateSafePosition(float dt) {
  safeTimer_ += dt;
  // In the air the timer keeps growing, so the check comes on the first grounded frame after the
  // interval. A failed check waits a full interval again and keeps the old spot.
  if (safeTimer_ < ps::kSafeGroundInterval || !grounded_) return;
  safeTimer_ = 0;
  const Vector3 p = transform().position();
  if (GroundAround(p)) lastSafePosition_ = p;
}

bool FP_Controller::GroundAround(const Vector3& p) const {
  const Vector3 dirs[] = {engine::Vec3::forward, engine::Vec3::back, engine::Vec3::left, engine::Vec3::right};
  for (const Vector3& d : dirs) {
    const Vector3 from = p + d * ps::kSafeGroundMargin + Vector3(0, kSafeProbeLift, 0);
    if (!engine::Physics::Raycast(from, engine::Vec3::down, kSafeProbeDepth, engine::Physics::DefaultRaycastLayers,
                                  engine::QueryTriggerInteraction::Ignore))
      return false;
  }
  return true;
}

void FP_Controller::PlaceAt(const Vector3& position) {
  transform().SetPosition(position);
  velocity = observerVelocity = {0, 0, 0};
  grounded_ = false;
}

// ---------------------------------------------------------------------------------------------
// Observer flight

void FP_Controller::EnterObserverMode() {
  if (!enableObserverMode || FP_Input::isObserverMode) return;
  FP_Input::isObserverMode = true;
  ObserverController::isObserving = true;
  if (auto* cc = characterController.get()) cc->SetEnabled(false);
  velocity = observerVelocity = {0, 0, 0};
  state = MoveState::Flight;
  OnObserverModeEnter.Invoke();
  engine::Log::Info("进入观察者模式");
}

void FP_Controller::ExitObserverMode() {
  // enableObserverMode is not asked here, so a flight can be left even after the switch was turned
  // off.
  if (!FP_Input::isObserverMode) return;
  FP_Input::isObserverMode = false;
  ObserverController::isObserving = false;
  if (auto* cc = characterController.get()) cc->SetEnabled(true);
  state = MoveState::Grounded;
  velocity = observerVelocity = {0, 0, 0};
  grounded_ = false;
  OnObserverModeExit.Invoke();
  engine::Log::Info("退出观察者模式");
}

void FP_Controller::Fly(float dt) {
  FP_Input::Frame in;
  if (auto* i = input.get(); i && canControl) in = i->Read();
  // The look direction is not flattened, so flying forward while looking up also climbs. Jump and
  // crouch add world up and down and cancel out when held together.
  const engine::Transform& view = this->view.get() ? this->view->transform() : transform();
  Vector3 dir = view.forward() * in.move.y + view.right() * in.move.x;
  dir.y += (in.jump ? 1.0f : 0.0f) - (in.crouch ? 1.0f : 0.0f);
  if (glm::length(dir) > 1) dir = glm::normalize(dir);
  observerVelocity = dir * observerSpeed;
  transform().SetPosition(transform().position() + observerVelocity * dt);
}
