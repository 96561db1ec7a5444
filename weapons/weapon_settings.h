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

}  // namespace weapon_settings
