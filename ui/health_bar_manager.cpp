/*
 * Shows a receiver's health as a number, a bar that jumps to the new ratio and a second bar that
 * is tweened after it. Initialize binds the receiver; later changes pass through UpdateHealthBar,
 * which restarts the tween.
 */
#include "ui/health_bar_manager.h"

#include <algorithm>

#include "engine/anim/anim.h"
#include "engine/core/format.h"
#include "weapons/damage/idamageable.h"

void HealthBarManager::Initialize(IDamageable& targetDamageable) {
  damageable = targetDamageable;
  ResetToFullHealth();
}

float HealthBarManager::GetCurrentHealthRatio() const {
  const IDamageable* d = damageable.get();
  // With no receiver, or a maximum of 0 that would divide by zero, the bar counts as full.
  if (!d || d->maxHealth <= 0) return 1;
  return std::clamp(d->health / d->maxHealth, 0.0f, 1.0f);
}

void HealthBarManager::UpdateHealthBar() {
  const IDamageable* d = damageable.get();
  if (!d) return;
  if (auto* t = healthText.get()) t->SetText(engine::FormatNumber(d->health, "F0"));
  UpdateHealthBar(GetCurrentHealthRatio());
}

void HealthBarManager::UpdateHealthBar(float targetHealthRatio) {
  const float ratio = std::clamp(targetHealthRatio, 0.0f, 1.0f);
  if (auto* bar = healthBar.get()) bar->SetFillAmount(ratio);
  // The running tween must end first, or two tweens would write the same bar.
  StopAllAnimations();
  auto* anim = healthBarAnim.get();
  if (!anim) {
    currentAnimHealthValue = ratio;
    return;
  }
  // The tween holds a reference, not a pointer, so an image destroyed midway is skipped.
  engine::Ref<engine::Image> ref = *anim;
  // Starts from the value last shown, so a second hit during the animation continues from there
  // without a jump.
  engine::Tween::To([this] { return currentAnimHealthValue; },
                    [this, ref](float v) {
                      currentAnimHealthValue = v;
                      if (auto* img = ref.get()) img->SetFillAmount(v);
                    },
                    ratio, std::max(0.1f, animationDuration))
      .SetEase(engine::Ease::OutQuad)
      .SetTarget(this)
      .SetLink(*this);
}

void HealthBarManager::AddHealth(float value) {
  IDamageable* d = damageable.get();
  if (!d) return;
  d->health = std::clamp(d->health + value, 0.0f, d->maxHealth);
  UpdateHealthBar();
}

// Only the bars change; the receiver's health and the number are left alone.
void HealthBarManager::ResetToFullHealth() {
  StopAllAnimations();
  if (auto* bar = healthBar.get()) bar->SetFillAmount(1);
  if (auto* anim = healthBarAnim.get()) anim->SetFillAmount(1);
  currentAnimHealthValue = 1;
}

// Finds the tween by the target it was given when made.
void HealthBarManager::StopAllAnimations() { engine::Tweens::Kill(this); }
