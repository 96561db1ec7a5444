// What a hit shows: the floating damage numbers, the enemy health bars of the wave modes, the marker
// that follows a thrown grenade, the effect pool of hit and impact effects, and the thermal view's
// switch. Least versions: they record what they are asked and do the obvious one-line thing; the
// HUD widgets and the visual effects bring their looks.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"

namespace engine { class Material; }
class IDamageable;

class DamageExample {
 public:
  static inline bool ShowDamageNumbers = true;  // the setting
  static inline int spawned = 0;
  static inline float lastDamage = 0;
  // A number for a hit above 0 while the setting is on.
  static void SpawnDamageNumber(const engine::Vector3& position, float damage);
};

class HealthBarPool : public engine::Component {
 public:
  static inline HealthBarPool* Instance = nullptr;
  static constexpr int kMaxBars = 3;
  static constexpr float kShowDistance = 50;
  engine::Ref<engine::GameObject> viewer;  // bars show only within kShowDistance of it (none: always)

  void Awake() override;
  void OnDestroy() override;

  void ShowHealthBar(IDamageable& receiver, const engine::Vector3& worldPosition);
  void HideHealthBar(IDamageable& receiver);
  void UpdateHealthBar(IDamageable& receiver);
  bool Shows(const IDamageable& receiver) const;
  size_t shownCount() const { return shown_.size(); }
  int updates() const { return updates_; }

 private:
  std::vector<engine::Ref<IDamageable>> shown_;
  int updates_ = 0;
};

class BmobUi : public engine::Component {
 public:
  static inline BmobUi* Instance = nullptr;
  void Awake() override;
  void OnDestroy() override;
  engine::Ref<engine::GameObject> target;  // the grenade the marker follows
  // Follows a thrown grenade until it explodes.
  void Show(engine::GameObject& grenade) {
    target = grenade;
    gameObject().SetActive(true);
  }
  void Hide() { gameObject().SetActive(false); }
};

// Pooled effect instances, one queue per template.
class EffectPoolManager : public engine::Component {
 public:
  static inline EffectPoolManager* instance = nullptr;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // An active instance of `prefab` (none for an empty template).
  engine::GameObject* GetEffect(const engine::Prefab& prefab);
  // Back to its template's queue after `seconds`.
  void ReturnEffectAfterDelay(engine::GameObject& effect, float seconds);
  size_t pooledCount(const engine::Prefab& prefab) const;

 private:
  struct Pending {
    double at;
    engine::Ref<engine::GameObject> effect;
  };
  std::map<const engine::Prefab*, std::deque<engine::Ref<engine::GameObject>>> pools_;
  std::map<const engine::GameObject*, const engine::Prefab*> templateOf_;
  std::vector<Pending> pending_;
};

class Thermal {
 public:
  static inline bool IsOpen = false;
  static void EnableEmission(engine::Material& material, bool enable);
};
