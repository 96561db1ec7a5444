// A short wobble of the local position of the object it sits on (the player's camera): a plain
// shake for being hit (sine and cosine, fading over its duration) and a distance-scaled shake for
// explosions. The shakes add to the object's rest position, taken on the first frame.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

class shake : public engine::Component {
 public:
  float defaultShakeDuration = 0.3f;
  float defaultShakeStrength = 0.02f;
  float defaultShakeFrequency = 10;
  float explosionMaxDistance = 5;
  float explosionBaseStrength = 0.05f;

  void Start() override;
  void LateUpdate() override;

  void Shake() { Shake(defaultShakeStrength, defaultShakeDuration); }
  void Shake(float strength, float duration);
  // An explosion at `position`: nothing beyond explosionMaxDistance, stronger nearer.
  void ExplosionShake(const engine::Vector3& position);
  bool shaking() const { return remaining_ > 0; }

 private:
  engine::Vector3 rest_{0, 0, 0};
  float strength_ = 0, duration_ = 0, remaining_ = 0, frequency_ = 10;
  bool started_ = false;
};
