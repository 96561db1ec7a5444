// The zombie mode's parts of its match scene "僵尸模式" (build index 5): the wave director with
// one pool per zombie kind and eight spawn points round the field, its HUD (wave label, remaining
// count, the countdown panel with "跳过"), the match purse with its label and "结束", and the
// payments wired from the zombies to the purse.
#pragma once

#include "engine/core/object.h"

class IDamageable;

namespace app {

inline constexpr int kZombieSceneIndex = 5;
inline constexpr const char* kZombieSceneName = "僵尸模式";

// `hud` is the match HUD's root; `player` the player's receiver, first of the zombies' enemies.
// Answers the skip button, which needs the pointer while it shows.
engine::GameObject& AddZombieWaves(engine::Scene& scene, engine::Transform& hud, IDamageable& player);

}  // namespace app
