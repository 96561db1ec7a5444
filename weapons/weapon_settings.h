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

}  // namespace weapon_settings
