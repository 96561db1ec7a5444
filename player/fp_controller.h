// The local player's movement: a character capsule driven by FP_Input through a small state
// machine (grounded, run, crouch, slide, air, flight), the speed model, stun and slow-downs,
// observer flight, footsteps and the movement events.
//
// Speeds always compose (so no operation undoes another's effect):
//   start x weapon factor (SetSpeed) x (1 + boost while adrenaline) x (overweight factor unless
//   adrenaline) x (weight x 0.3 while a hit slow-down runs) x (1 + role speedAdd)
//   x (1 + Player.MoveSpeed)
// Timed effects that overlap (stun, hit slow-down) end at the latest end time.
//
// The control lock switches the component off; then it does no per-frame work at all.
#pragma once

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/physics/physics_components.h"
#include "player/player_settings.h"

class FP_Input;
class SoundBank;

class FP_Controller : public engine::Component {
 public:
  static inline FP_Controller* instance = nullptr;

  enum class MoveState { Grounded = 0, Run = 1, Crouch = 2, Slide = 3, Air = 4, Flight = 5 };

  // Authored start speeds and their current values.
  float walk = player_settings::kWalkSpeed;
  float run = player_settings::kRunSpeed;
  float crouch = player_settings::kCrouchSpeed;
  float walkSpeed = walk, runSpeed = run, crouchSpeed = crouch;
  float jumpHeight = player_settings::kJumpHeight;
  float gravity = player_settings::kGravity;
  float overweightFactor = player_settings::kOverweightFactor;

  bool canControl = true;
  bool isOpeningContainer = false;
  bool enableObserverMode = false;
  float observerSpeed = player_settings::kObserverSpeed;

  MoveState state = MoveState::Grounded;
  engine::Vector3 velocity{0, 0, 0};          // movement velocity
  engine::Vector3 observerVelocity{0, 0, 0};  // flight velocity

  engine::Ref<engine::CharacterController> characterController;
  engine::Ref<FP_Input> input;
  engine::Ref<engine::GameObject> view;  // the camera: flight follows where it looks
  engine::Ref<engine::AudioSource> audioSource;
  std::vector<engine::AudioClipPtr> footstepClips;
  engine::Ref<SoundBank> bulletPassSounds;

  engine::Event<> OnJump, OnLand, OnObserverModeEnter, OnObserverModeExit;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // Speed model.
  void SetSpeed(float factor);
  void ApplyAdrenalineBoost(float boost);
  void RemoveAdrenalineBoost();
  void SetOverweightPenalty(bool overweight);
  void BeAttackedSlowDown(float weight);
  void RecomputeSpeeds();
  bool adrenalineActive() const { return adrenalineActive_; }
  bool overweight() const { return overweight_; }

  // Control off and the movement input cleared for `duration`.
  void ApplyStun(float duration);
  bool stunned() const;

  void EnterObserverMode();
  void ExitObserverMode();

  // A shot's segment this frame; one passing within 1.5 m of the head plays a fly-by sound.
  void NotifyShotSegment(const engine::Vector3& from, const engine::Vector3& to);

  bool isCrouching() const { return crouching_; }
  bool isGrounded() const { return grounded_; }
  float EyeHeight() const;
  // A grounded spot at least 1 m from every edge, last seen (or the start point).
  engine::Vector3 lastSafePosition() const { return lastSafePosition_; }
  // Teleports the capsule (velocities cleared).
  void PlaceAt(const engine::Vector3& position);

 private:
  void Move(float dt);
  void Fly(float dt);
  engine::CollisionFlags MoveCapsule(engine::CharacterController& cc, const engine::Vector3& motion);
  bool Paused() const;
  void UpdateCrouch(bool wantCrouch);
  bool UpdateVertical(bool jump, float dt);
  void UpdateState(bool running);
  void SetCapsuleHeight(float height);
  bool RoomToStand() const;
  float HorizontalSpeed(const engine::Vector2& move, bool sprint);
  void UpdateFootsteps(float dt, float horizontalSpeed);
  void UpdateSafePosition(float dt);
  bool GroundAround(const engine::Vector3& position) const;

  float weaponFactor_ = 1;
  bool adrenalineActive_ = false;
  float adrenalineBoost_ = 0;
  bool overweight_ = false;
  float slowWeight_ = 1;
  double slowEnd_ = -1;
  double stunEnd_ = -1;

  bool grounded_ = false;
  bool airborne_ = false;  // left the ground since the last landing (not set by a spawn or a teleport)
  bool crouching_ = false;
  bool crouchWasHeld_ = false;
  float slideTime_ = 0;
  engine::Vector3 slideDir_{0, 0, 0};
  float stepTimer_ = 0;
  float safeTimer_ = 0;
  engine::Vector3 lastSafePosition_{0, 0, 0};
  size_t nextFootstep_ = 0;
};
