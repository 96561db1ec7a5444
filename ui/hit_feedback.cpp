/*
 * Keeps the books behind a hit's visuals: a count of damage numbers, the receivers that hold a
 * health bar, and a pool of effect instances. An effect leaves through GetEffect, gets a deadline
 * in ReturnEffectAfterDelay, and is switched off and queued again by Update once that has passed.
 * The bar list and the pool hold references that can outlive their objects, so dead entries are
 * dropped as they are met.
 */
#include "ui/hit_feedback.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/render/render.h"
#include "weapons/damage/idamageable.h"

void DamageExample::SpawnDamageNumber(const engine::Vector3&, float damage) {
  if (damage <= 0 || !ShowDamageNumbers) return;
  ++spawned;
  lastDamage = damage;
}

void HealthBarPool::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }

void HealthBarPool::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void HealthBarPool::ShowHealthBar(IDamageable& receiver, const engine::Vector3& worldPosition) {
  // Exactly 50 away still shows; 60 does not.
  if (const engine::GameObject* v = viewer.get(); v && glm::length(v->transform().position() - worldPosition) > kShowDistance)
    return;
  // Destroyed receivers go before the count below, or they would hold on to some of the three
  // places.
  std::erase_if(shown_, [](const engine::Ref<IDamageable>& r) { return !r.get(); });
  if (Shows(receiver) || static_cast<int>(shown_.size()) >= kMaxBars) return;
  shown_.emplace_back(receiver);
}

void HealthBarPool::HideHealthBar(IDamageable& receiver) {
  std::erase_if(shown_, [&](const engine::Ref<IDamageable>& r) { return !r.get() || r.get() == &receiver; });
}

void HealthBarPool::UpdateHealthBar(IDamageable& receiver) {
  if (Shows(receiver)) ++updates_;
}

bool HealthBarPool::Shows(const IDamageable& receiver) const {
  return std::any_of(shown_.begin(), shown_.end(), [&](const engine::Ref<IDamageable>& r) { return r.get() == &receiver; });
}

void BmobUi::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }

void BmobUi::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void EffectPoolManager::Awake() { engine::ClaimSingleton(this, instance, engine::SecondInstance::DestroyComponent); }

void EffectPoolManager::OnDestroy() { engine::ReleaseSingleton(this, instance); }

engine::GameObject* EffectPoolManager::GetEffect(const engine::Prefab& prefab) {
  if (!prefab) return nullptr;
  // The key is the template's address, not its content: callers must pass the same Prefab object
  // each time, since a copy would start a queue of its own.
  auto& queue = pools_[&prefab];
  // Instances destroyed while they waited are discarded until a live one turns up.
  while (!queue.empty()) {
    engine::GameObject* g = queue.front().get();
    queue.pop_front();
    if (g) {
      g->SetActive(true);
      return g;
    }
  }
  engine::GameObject& made = engine::Instantiate(prefab, &transform());
  // Update has only the instance in hand, so this is how it finds the queue to return it to.
  templateOf_[&made] = &prefab;
  return &made;
}

void EffectPoolManager::ReturnEffectAfterDelay(engine::GameObject& effect, float seconds) {
  // Call this once per GetEffect; a second call adds a second entry, and the effect would be
  // queued twice.
  pending_.push_back({engine::Time::timeAsDouble() + seconds, effect});
}

void EffectPoolManager::Update() {
  const double now = engine::Time::timeAsDouble();
  // The predicate does the work as well as the choosing: it runs once per entry, and returning
  // true drops the entry.
  std::erase_if(pending_, [&](Pending& p) {
    engine::GameObject* g = p.effect.get();
    if (!g) return true;
    if (now < p.at) return false;
    g->SetActive(false);
    // An object this pool did not make has no template, so it is switched off but not queued.
    if (auto it = templateOf_.find(g); it != templateOf_.end()) pools_[it->second].emplace_back(*g);
    return true;
  });
}

size_t EffectPoolManager::pooledCount(const engine::Prefab& prefab) const {
  // Looks up with find, as operator[] would insert an empty queue and is not allowed in a const
  // method.
  auto it = pools_.find(&prefab);
  return it == pools_.end() ? 0 : it->second.size();
}

void Thermal::EnableEmission(engine::Material& material, bool enable) {
  if (enable)
    material.EnableKeyword("_EMISSION");
  else
    material.DisableKeyword("_EMISSION");
}
