/*
 * Moves copies between a ready queue and a list of those handed out. Awake fills the queue through
 * MakeCopy; GetZombie takes from its front, or calls MakeCopy when nothing usable is left, and the
 * return methods put copies at its back.
 */
#include "ai/zombies/zombie_pool.h"

#include <algorithm>

#include "ai/zombies/zombie.h"
#include "match/session/configuration.h"

void ZombiePool::Awake() {
  if (filled_) return;
  filled_ = true;
  for (int i = 0; i < initialPoolSize; ++i) {
    if (Zombie* z = MakeCopy()) zombiePool.push_back(*z);
  }
}

Zombie* ZombiePool::MakeCopy() {
  if (!zombiePrefabComponent) return nullptr;
  engine::GameObject& go = engine::Instantiate(zombiePrefabComponent, &transform());
  auto* z = go.GetComponent<Zombie>();
  // A template that builds no Zombie has its object destroyed at once, so nothing stray stays
  // under the pool.
  if (!z) {
    go.scene().DestroyImmediate(go);
    return nullptr;
  }
  z->zombiePool = *this;
  go.SetActive(false);
  return z;
}

const DifficultyConfig& ZombiePool::CurrentConfig() const {
  const configuration* c = configuration::instance;
  return c && c->difficulty >= 1 ? hardConfig : easyConfig;
}

Zombie* ZombiePool::GetZombie(const engine::Vector3& position) {
  Zombie* z = nullptr;
  while (!zombiePool.empty() && !z) {
    z = zombiePool.front().get();  // a copy destroyed meanwhile is dropped
    zombiePool.pop_front();
  }
  if (!z) z = MakeCopy();
  if (!z) return nullptr;
  z->transform().SetPosition(position);
  z->gameObject().SetActive(true);
  activeZombies.push_back(*z);
  // The figures go in before ResetZombie, so that the reset works from this life's health and not
  // the last one's.
  const DifficultyConfig& cfg = CurrentConfig();
  z->health = cfg.maxHealth;
  z->coinNum = cfg.coinNum;
  z->attackDamage = cfg.attackDamage;
  z->ResetZombie();
  return z;
}

void ZombiePool::ReturnZombie(Zombie& zombie) {
  auto it = std::find(activeZombies.begin(), activeZombies.end(), &zombie);
  if (it == activeZombies.end()) return;
  activeZombies.erase(it);
  zombie.gameObject().SetActive(false);
  zombiePool.push_back(zombie);
}

void ZombiePool::ReturnAllZombies() {
  // Loops over a copy, because ReturnZombie erases from activeZombies and would invalidate the
  // iterators of a loop over it.
  const auto handedOut = activeZombies;
  for (auto& z : handedOut)
    if (Zombie* zombie = z.get()) ReturnZombie(*zombie);
  // Copies destroyed while out leave empty entries.
  activeZombies.erase(std::remove(activeZombies.begin(), activeZombies.end(), nullptr), activeZombies.end());
}
