// Seedable random numbers with the game's range rules: floats include both ends, ints exclude the
// upper end. One shared generator for game code; tests seed it.
#pragma once

#include <cstdint>
#include <random>

#include "engine/core/math.h"

namespace engine {

class Random {
 public:
  static void InitState(uint32_t seed);
  static float Range(float minInclusive, float maxInclusive);
  static int Range(int minInclusive, int maxExclusive);  // min when max <= min
  static float value();                                  // [0, 1]
  static Vector3 insideUnitSphere();
  static Vector2 insideUnitCircle();
  static Vector3 onUnitSphere();
  static std::mt19937& Generator();
};

}  // namespace engine
