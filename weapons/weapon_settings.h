// Tuning values of the weapon in hand that no weapon record carries.
#pragma once

namespace weapon_settings {

// A reload with no clip of its own takes this long at reload speed 1.
inline constexpr float kReloadSeconds = 2.0f;
// The slowest reload speed read, so a speed of 0 or less still ends.
inline constexpr float kMinReloadSpeed = 0.1f;
// The shortest part of a reload the player's reload bonus leaves.
inline constexpr float kMinReloadFactor = 0.1f;

// The developer's fast shooting fires this often.
inline constexpr float kFastShootInterval = 0.01f;
// Frame times are floats summed from steps; a shot, blow or load due within this much is taken this frame.
inline constexpr double kScheduleSlack = 1e-4;

// Melee: a blow reaches this far in a cone of this full angle ahead of the view; a part whose
// multiplier is at least kHeadMultiplier counts as a head. A heavy blow deals and waits this many times.
inline constexpr float kMeleeReach = 2.5f;
inline constexpr float kMeleeConeDegrees = 120;
inline constexpr float kHeadMultiplier = 1.5f;
inline constexpr float kHeavyBlowFactor = 2;
// A landed blow freezes the weapon's clip for this much real time and punches the zoom: to
// kPunchFovFactor of the "fov" setting (player_settings::kDefaultFov unset) in kPunchInSeconds, back in kPunchOutSeconds, at most once
// per kPunchSpacing.
inline constexpr float kHitPauseSeconds = 0.12f;
inline constexpr float kPunchSpacing = 0.08f;
inline constexpr float kPunchFovFactor = 0.9f;
inline constexpr float kPunchInSeconds = 0.02f;
inline constexpr float kPunchOutSeconds = 0.28f;
inline constexpr const char* kFovKey = "fov";

// Aiming blends the arms' aim pose over this long.
inline constexpr float kAimPoseBlendSeconds = 0.5f;
// The fixed aim fields of view of the zoom levels 1, 2, 3, 4 and 6 (also the custom zoom defaults).
inline constexpr float kZoomFov1 = 50, kZoomFov2 = 30, kZoomFov3 = 20, kZoomFov4 = 15, kZoomFov6 = 10;
// The custom zoom's value for any other level.
inline constexpr float kOtherZoomCustomFov = 60;

// A model kick smaller than this is at rest; one unit of the record's back kick in metres.
inline constexpr float kKickAtRest = 1e-3f;
inline constexpr float kKickBackMetres = 0.001f;

// A replaced weapon tries the attachments it was given on this long after, or its default set.
inline constexpr float kTryOnAttachmentsDelay = 0.4f;
inline constexpr float kDefaultAttachmentsDelay = 0.1f;

}  // namespace weapon_settings
