// The player's health bar on the HUD: a filled bar with the health as a number, and a delayed bar
// behind it that catches up with a short animation, so a loss stays visible for a moment. Bound to
// the player's damage receiver; without one every operation does nothing.
#pragma once

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

class IDamageable;

class HealthBarManager : public engine::Component {
 public:
  engine::Ref<engine::Image> healthBar;      // filled; changes at once
  engine::Ref<engine::Image> healthBarAnim;  // filled; follows with a tween
  engine::Ref<engine::Text> healthText;
  float animationDuration = 0.8f;
  float currentAnimHealthValue = 1;
  engine::Ref<IDamageable> damageable;

  void Initialize(IDamageable& targetDamageable);
  // The number and both bars from the bound receiver.
  void UpdateHealthBar();
  void UpdateHealthBar(float targetHealthRatio);
  // Health += value, kept within 0..maximum, and the bar refreshed.
  void AddHealth(float value);
  void ResetToFullHealth();
  void StopAllAnimations();
  float GetCurrentHealthRatio() const;

  void OnDisable() override { StopAllAnimations(); }
  void OnDestroy() override { StopAllAnimations(); }
};
