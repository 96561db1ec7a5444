/*
 * Hands bullets out and takes them back through two lists: idle ones and ones in flight, the
 * latter in firing order. A request is met from the idle list, then by making one below the limit,
 * then by recycling. Lists hold references that can go empty, so they are checked before use.
 */
#include "weapons/damage/projectile_pool.h"

#include <algorithm>

#include "engine/core/log.h"
#include "weapons/damage/projectile.h"

void ProjectilePool::Start() {
  for (int i = 0; i < initialSize; ++i)
    if (Projectile* p = Make()) available_.emplace_back(*p);
}

Projectile* ProjectilePool::Make() {
  if (!projectilePrefab) return nullptr;
  engine::GameObject& obj = engine::Instantiate(projectilePrefab, &transform());
  auto* p = obj.GetComponent<Projectile>();
  // A template without the component adds nothing to `made_`, so a failed try uses up no room
  // under the limit.
  if (!p) {
    gameObject().scene().Destroy(obj);
    return nullptr;
  }
  obj.SetActive(false);
  p->SetPool(this);
  ++made_;
  return p;
}

Projectile* ProjectilePool::GetProjectile() {
  Projectile* p = nullptr;
  // Emptied references are popped and skipped until a live bullet turns up.
  while (!p && !available_.empty()) {
    p = available_.back().get();
    available_.pop_back();
  }
  if (!p && made_ < maxPoolSize) p = Make();
  if (!p) {
    // Full: the oldest bullet in flight, never the one running its step.
    std::erase_if(active_, [](const engine::Ref<Projectile>& r) { return !r.get(); });
    auto it = std::find_if(active_.begin(), active_.end(), [](const engine::Ref<Projectile>& r) { return !r->stepping(); });
    if (it != active_.end()) {
      p = it->get();
      active_.erase(it);
      p->gameObject().SetActive(false);  // resets it
    }
  }
  if (!p) {
    engine::Log::Warning("弹丸池已满且无法回收，无法分配新弹丸!");
    return nullptr;
  }
  // Appending keeps the list oldest first, which recycling relies on.
  active_.emplace_back(*p);
  p->transform().SetParent(nullptr);
  p->gameObject().SetActive(true);
  return p;
}

void ProjectilePool::ReturnProjectile(Projectile& projectile) {
  std::erase_if(active_, [&](const engine::Ref<Projectile>& r) { return !r.get() || r.get() == &projectile; });
  projectile.gameObject().SetActive(false);
  projectile.transform().SetParent(&transform());
  available_.emplace_back(projectile);
}
