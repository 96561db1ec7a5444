// A fixed, authored list of zombie waves: each wave is groups of one zombie type from one spawn
// point at a fixed spacing; a wave ends when its last zombie dies, pays its diamonds (by the
// difficulty) and the next starts after the wave's interval. After the last wave the match ends
// as a victory, or the list starts again. Every wait counts unpaused frames only.
//
//   controller.waves = {{"A", 0, 5, {{"walker", 3, 0, 1, 2}}, 20, 10}};
//   controller.zombiePoolList = {{"walker", pool}};
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ai/zombies/zombie_pool.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "match/match_ai.h"

class Zombie;

struct ZombieWaveItem {
  std::string zombieType;  // the pool's key
  int count = 0;
  int spawnPointIndex = 0;
  float spawnInterval = 0;  // after each spawn of the group, the last included
  float groupInterval = 0;  // after the group
};

struct ZombieWave {
  std::string waveName;
  int zombieCount = 0;  // the sum of the groups' counts, set when the controller wakes
  float waveInterval = 5;
  std::vector<ZombieWaveItem> zombieTypes;
  int rewardDiamond = 0;  // above difficulty 0
  int simpleDiamond = 0;  // at difficulty 0
};

class ZombieWaveController : public engine::Component {
 public:
  DamageableListPtr enemyList = std::make_shared<DamageableList>();
  std::vector<engine::Ref<engine::GameObject>> spawnPoint;
  bool loopWaves = false;
  std::vector<ZombieWave> waves;
  std::vector<ZombiePoolData> zombiePoolList;
  std::map<std::string, engine::Ref<ZombiePool>> zombiePools;
  int currentWaveIndex = -1;
  int zombiesRemaining = 0;
  bool isWaveActive = false;

  void Awake() override;
  void Start() override;

  void StartNextWave();
  // Back before the first wave with every pool's zombies returned, then the first wave.
  void ResetWaves();
  // "未开始" before the first wave, else the wave's number, name and remaining count.
  std::string GetCurrentWaveInfo() const;

 private:
  engine::Routine SpawnWave(int index);
  engine::Routine StartNextWaveAfterDelay(float delay);
  void SpawnZombie(const std::string& type, const engine::Vector3& position);
  void OnZombieDeath(Zombie& zombie);
  void EndWaveIfCleared();
  void UpdateLabel();
  ZombiePool* PoolOf(const std::string& type) const;

  engine::RoutineHandle spawn_;
  struct Watched {
    engine::Ref<Zombie> zombie;
    engine::EventToken token;
  };
  std::vector<Watched> watched_;
};
