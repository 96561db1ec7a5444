// The shooting range's side of the match: its manager with the armour option (armour counts and
// ammunition damage replaces the weapon's while it is on) and the range target's owner. Least
// versions: the range's panels and target rows come with the range's own work.
//
//   target.AddComponent<dummy>().receiver = body.receiver;   // stands up 0.8 s after each fall
#pragma once

#include "engine/core/object.h"
#include "weapons/damage/idamageable.h"

class ShootingRangeModeManager : public engine::Component {
 public:
  static inline ShootingRangeModeManager* instance = nullptr;
  bool isModeEnabled = false;

  void Awake() override;
  void OnDestroy() override;
};

// The range target: at 0 health it counts a kill, falls over and stands up 0.8 s later with full
// health (left at 0 it would ignore every later hit).
class dummy : public engine::Component, public IDamageOwner {
 public:
  static constexpr float kStandUpSeconds = 0.8f;
  engine::Ref<IDamageable> receiver;

  void Start() override;
  void OnDestroy() override;

  void TakeDamage(const FP_WeaponData* weapon, float remainingHealth, IDamageable* enemy, engine::GameObject* source,
                  float damage, bool isHead) override;
  DamageOwnerKind Kind() const override { return DamageOwnerKind::RangeTarget; }
  void Hit(float health) override;
  bool fallen() const { return fallen_; }

 private:
  void StandUp();
  bool fallen_ = false;
};
