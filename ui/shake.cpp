/*
 * Swings the object's local position round a stored rest point. The shake calls only set strength,
 * time and frequency; LateUpdate then spends the time and writes an offset that fades linearly, so
 * the last frame lands exactly on the rest position.
 */
#include "ui/shake.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"

void shake::Start() {
  rest_ = transform().localPosition();
  started_ = true;
}

void shake::Shake(float strength, float duration) {
  // A shake may come before the first frame, and the rest position must be known before LateUpdate
  // moves anything.
  if (!started_) Start();
  // The stronger of a running and a new shake wins: 0.05 running and 0.02 asked for keeps 0.05,
  // though the time starts over.
  strength_ = std::max(strength_ * (remaining_ > 0 ? 1.0f : 0.0f), strength);
  duration_ = std::max(0.01f, duration);
  remaining_ = duration_;
  frequency_ = defaultShakeFrequency;
}

void shake::ExplosionShake(const engine::Vector3& position) {
  const float distance = glm::length(transform().position() - position);
  if (distance >= explosionMaxDistance) return;
  const float closeness = 1 - distance / explosionMaxDistance;
  Shake(explosionBaseStrength * closeness, defaultShakeDuration);
  // Set after Shake, which resets the frequency. At distance 2.5 of 5 the closeness is 0.5, giving
  // strength 0.025 and frequency 15 with the default settings.
  frequency_ = defaultShakeFrequency * (1 + closeness);
}

void shake::LateUpdate() {
  if (remaining_ <= 0) return;
  remaining_ = std::max(0.0f, remaining_ - engine::Time::deltaTime());
  const float fade = remaining_ / duration_;
  const float t = (duration_ - remaining_) * frequency_ * 2 * engine::Mathf::PI;
  const engine::Vector3 offset{std::sin(t), std::cos(t), 0};
  // Built from rest_ and not from the current position, so offsets never add up to a drift.
  transform().SetLocalPosition(rest_ + offset * strength_ * fade);
  if (remaining_ <= 0) strength_ = 0;
}
