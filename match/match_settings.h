// Tuning values of the match driver, in one place. Scenes may override the per-scene ones
// (respawn counters, tickets) on their Game; the rest are fixed.
#pragma once

#include <array>

namespace match_settings {

inline constexpr int kDefaultTeamSize = 5;        // a side when the menu asks for the mode's own size
inline constexpr int kAiPerFrame = 40;            // batch budget; half of it is ticked each frame
inline constexpr float kDeathmatchSeconds = 180;  // the deathmatch clock
inline constexpr float kStartPanelSeconds = 1.5f; // start panel to Game.Init
inline constexpr float kHudDelaySeconds = 0.2f;   // Open to the HUD
inline constexpr float kSettlementTimeScale = 0.2f;
inline constexpr float kSettlementSlowSeconds = 0.45f;  // unscaled
inline constexpr float kSoldierHealth = 100;
inline constexpr int kTeamRespawnCount = 30;      // team deathmatch: deaths a side may take
inline constexpr int kTicketIncreasePerRespawn = 5;
inline constexpr int kTicketTarget = 300;         // capture point: first side there wins
inline constexpr float kTempRespawnNodeSeconds = 1;
inline constexpr int kRespawnSampleTries = 10;
inline constexpr float kRespawnRadiusFraction = 0.7f;
inline constexpr float kRespawnSampleDistance = 2;
inline constexpr int kHiddenScoreThreshold = 8000;  // hard win above it: hidden achievement "73"
inline constexpr float kReturnToMenuSeconds = 3;    // after a built map failed to load

// Settlement rewards by difficulty (0 easy .. 2 hard): experience and coins per point of score.
struct RewardRate {
  float experience;
  float coins;
};
inline constexpr std::array<RewardRate, 3> kRewardRates{{{0.2f, 0.1f}, {0.3f, 0.15f}, {0.4f, 0.2f}}};

// The check value's salt of the pending reward. Stored records depend on it: never change it.
inline constexpr const char* kPendingRewardSalt = "vs-pending-reward-2026";

}  // namespace match_settings
