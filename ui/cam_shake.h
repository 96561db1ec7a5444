// Named camera shake presets, addressed by index: the weapon in hand plays its own preset on
// every shot, a protective vest plays 4. The least version plays a preset as a fading wobble of
// the `shake` on the same object (made when missing); noise, envelopes, loops and the global
// weight come with the camera effects.
#pragma once

#include <vector>

#include "engine/core/object.h"

class shake;

class CamShake : public engine::Component {
 public:
  static inline CamShake* instance = nullptr;

  struct ShakeData {
    float strength = 0.01f;  // metres of wobble
    float duration = 0.15f;  // seconds
  };
  std::vector<ShakeData> ShakeDataSet = {{0.01f, 0.12f}, {0.015f, 0.15f}, {0.006f, 0.1f}, {0.03f, 0.25f}, {0.02f, 0.3f}};

  void Awake() override;
  void OnDestroy() override;

  // Plays preset DataNum on the instance; nothing without one or for an index out of the set.
  static void shake(int DataNum);

 private:
  ::shake* Wobble();
};
