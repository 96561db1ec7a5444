// The copies of one zombie template: made ahead under the pool's node and inactive, handed out
// placed, reset and with the difficulty's base figures, taken back when their body has lain long
// enough. A request with the queue empty makes one more copy; the pool has no upper size.
//
//   Zombie* z = pool.GetZombie(spawnPoint);   // active, reset, listed
//   pool.ReturnZombie(*z);                    // inactive, queued at the back
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"

class Zombie;

// A zombie's base figures at one difficulty.
struct DifficultyConfig {
  float maxHealth = 100;
  int coinNum = 10;
  float attackDamage = 10;
};

class ZombiePool : public engine::Component {
 public:
  engine::Prefab zombiePrefabComponent;
  int initialPoolSize = 20;
  DifficultyConfig easyConfig, hardConfig;
  std::deque<engine::Ref<Zombie>> zombiePool;  // ready copies, first returned first handed out
  std::vector<engine::Ref<Zombie>> activeZombies;

  void Awake() override;

  // A ready copy at `position`, active, with the base figures and reset; none without a template.
  Zombie* GetZombie(const engine::Vector3& position);
  // Takes back a copy it handed out; any other zombie is left alone.
  void ReturnZombie(Zombie& zombie);
  void ReturnAllZombies();
  int GetActiveZombieCount() const { return static_cast<int>(activeZombies.size()); }
  // Easy at difficulty 0 or without a set-up, hard above.
  const DifficultyConfig& CurrentConfig() const;

 private:
  Zombie* MakeCopy();
  bool filled_ = false;
};

// A pool with the name its wave lists use for it.
struct ZombiePoolData {
  std::string zombieType;
  engine::Ref<ZombiePool> pool;
};
