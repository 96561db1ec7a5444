// The player's tuning values in one place: movement, crouch and slide, jump, look, lean, the touch
// controls and the player's checks. Authored fields take their defaults from here.
#pragma once

namespace player_settings {

// Movement (metres, seconds).
inline constexpr float kWalkSpeed = 4.0f;
inline constexpr float kRunSpeed = 6.5f;
inline constexpr float kCrouchSpeed = 2.0f;
inline constexpr float kJumpHeight = 1.2f;
inline constexpr float kGravity = 20.0f;            // m/s^2, downwards
inline constexpr float kGroundStickSpeed = 2.0f;    // downward speed on the ground (slopes, steps down)
inline constexpr float kOverweightFactor = 0.5f;
inline constexpr float kHitSlowFactor = 0.3f;       // a hit slow-down multiplies by weight x this
inline constexpr float kHitSlowSeconds = 0.2f;

// The capsule and the eye.
inline constexpr float kCapsuleRadius = 0.4f;
inline constexpr float kStandHeight = 1.8f;
inline constexpr float kCrouchHeight = 1.0f;
inline constexpr float kStepOffset = 0.3f;
inline constexpr float kSlopeLimit = 45.0f;         // degrees
inline constexpr float kStandEyeHeight = 1.6f;
inline constexpr float kCrouchEyeHeight = 0.85f;
inline constexpr float kEyeMoveSpeed = 6.0f;        // metres per second the eye follows a crouch
inline constexpr float kHeadroomProbe = 0.05f;      // extra room asked for before standing up

// Slide: starts on crouch while running on the ground.
inline constexpr float kSlideStartFactor = 1.3f;    // x run speed
inline constexpr float kSlideSeconds = 0.8f;        // decays to the crouch speed over this time

// Footsteps: seconds between steps.
inline constexpr float kWalkStepInterval = 0.5f;
inline constexpr float kRunStepInterval = 0.33f;
inline constexpr float kCrouchStepInterval = 0.7f;
inline constexpr float kBulletPassRadius = 1.5f;    // a shot this close to the head is heard passing

// Observer flight.
inline constexpr float kObserverSpeed = 10.0f;

// Camera look.
inline constexpr float kDegreesPerPixel = 0.1f;     // x sensitivity; never x frame time
inline constexpr float kPitchLimit = 85.0f;
inline constexpr float kSwipeReferenceSpeed = 1500.0f;  // pixels/s at which acceleration is 1
inline constexpr float kMaxSwipeAcceleration = 3.0f;
inline constexpr float kGyroValidateSeconds = 0.1f;
inline constexpr float kDefaultFov = 60.0f;
inline constexpr float kCustomZoomFov = 45.0f;

// Lean.
inline constexpr float kLeanRoll = 15.0f;           // degrees
inline constexpr float kLeanOffset = 0.3f;          // metres aside
inline constexpr float kLeanSpeed = 6.0f;           // full leans per second
inline constexpr float kLeanProbeRadius = 0.2f;     // the camera's clearance from walls

// Player checks.
inline constexpr float kPickupRange = 2.0f;
inline constexpr float kContainerFirstCheck = 0.2f;
inline constexpr float kContainerCheckInterval = 0.1f;
inline constexpr float kSafeGroundMargin = 1.0f;    // "back" is a grounded spot this far from an edge
inline constexpr float kSafeGroundInterval = 0.25f;
inline constexpr float kRespawnDelay = 3.0f;
inline constexpr float kLowHealthShare = 0.2f;      // the infected low-health overlay, at or below
inline constexpr int kStartRespawnCount = 3;

// Touch controls (reference units of a 1920 x 1080 canvas).
inline constexpr float kJoystickRadius = 150.0f;

}  // namespace player_settings
