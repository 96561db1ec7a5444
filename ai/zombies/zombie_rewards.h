// What a wave zombie's death and a finished wave pay, and where it goes. The store sits above the
// zombies, so the zombie scene wires these to its purse; empty hooks pay nowhere.
#pragma once

#include <functional>

#include "engine/core/math.h"

struct ZombieRewards {
  static inline std::function<void(int)> addCoin;     // a kill's coins
  static inline std::function<void(int)> addDiamond;  // a boss's or a wave's diamonds
  // The experience orbs a death leaves at the body.
  static inline std::function<void(const engine::Vector3&, int)> spawnOrbs;
  static void Clear() { addCoin = {}; addDiamond = {}; spawnOrbs = {}; }
};
