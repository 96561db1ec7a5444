// The wave director of the zombie scene: counts down, starts waves whose size and strength grow
// with their number, releases the wave's zombies from the pools in small batches at the spawn
// points, counts their deaths once each, pays a boss's diamonds and waits for the wave to be
// cleared before the next countdown. Every wait counts unpaused time only (`Game::Stop`); the
// skip button ends a countdown or the releasing. A restore starts any wave at once.
//
//   director.zombiePools = {pool};  director.spawnPoints = {...};  director.enemyList->push_back(player);
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/zombies/zombie_pool.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "match/match_ai.h"

namespace engine { class Text; class Image; }
class Zombie;

// What the run is made of at a wave start, read through the rooms above (the roguelike run's
// store, level and skills, the weapon set); an empty source leaves its value as it was.
struct WaveSkillSnapshot {
  int id = 0;
  int level = 0;
};
struct WeaponAmmo {
  int magazine = 0, total = 0, maximum = 0;
  bool operator==(const WeaponAmmo&) const = default;
};
struct WaveStartSources {
  std::function<std::optional<int>()> gold, diamonds;
  std::function<std::optional<std::pair<int, int>>()> levelAndExperience;
  std::function<std::optional<float>()> health;
  std::function<std::optional<std::vector<WaveSkillSnapshot>>()> skills;  // in the skill set's order
  // The run's main and sub weapon names (empty: not chosen) and a weapon's ammunition by name.
  std::function<std::optional<std::pair<std::string, std::string>>()> runWeapons;
  std::function<std::optional<WeaponAmmo>(const std::string&)> weaponAmmo;
};

class ZombieManagement : public engine::Component {
 public:
  static inline ZombieManagement* Instance = nullptr;

  static constexpr float kInitialCountdown = 10;
  static constexpr float kMaxSpawnTime = 60;      // releasing longer than this ends it
  static constexpr float kCapWait = 10;           // the longest wait for the crowd to thin
  static constexpr float kSaveDelay = 1.5f;       // real time after a wave start
  static constexpr int kSpecialChancePercent = 15;

  // Settings.
  std::vector<engine::Ref<ZombiePool>> zombiePools, eliteZombiePools, bossZombiePools, specialZombiePools;
  int maxSpecialZombiesPerWave = 3;
  std::vector<engine::Ref<engine::GameObject>> spawnPoints;
  float waveInterval = 20;
  int maxWaves = 300;
  int maxConcurrentZombies = 50;
  int baseZombiesPerWave = 10;
  float zombiesPerWaveGrowth = 1.15f;
  float statGrowthPerWave = 1.08f;
  int minZombiesPerBatch = 1, maxZombiesPerBatch = 3;
  float minSpawnPause = 1, maxSpawnPause = 6;
  int maxZombiesPerWave = 280;
  int airdropWaveInterval = 3;  // 0: never
  engine::Ref<engine::GameObject> skipButton, countDownUI;
  engine::Ref<engine::Text> waveText, zombieCountText, countDownText;

  // The shared lists: every zombie gets this very enemy list.
  DamageableListPtr enemyList = std::make_shared<DamageableList>();
  DamageableListPtr zombieList = std::make_shared<DamageableList>();

  // Neighbours above the zombies; an empty hook skips its step.
  std::function<void()> startAirdrop;
  std::function<void(int)> clearAirdropIfWaveChanged;
  std::function<void(std::function<void()>)> saveRun;
  std::function<void(int)> recordBestWave;
  WaveStartSources waveStartSources;

  // Support teammates are soldiers of the room above: the scene makes one from a random template
  // at the given place, with `onDeath` wired to its death event; `over` ends one.
  std::function<MatchAI*(const engine::Vector3&, const engine::Quaternion&, std::function<void(MatchAI*)> onDeath)>
      makeTeammate;
  std::function<void(MatchAI&)> endTeammate;
  std::function<void(MatchAI&, int)> setTeammateDifficulty;
  engine::Ref<engine::GameObject> teammateSpawnPoint, supportCountDownUI;
  engine::Ref<engine::Text> supportCountDownText;
  engine::Ref<engine::Image> supportCountDownFill;
  std::function<void()> playSupportEnd;  // the panel's "end" state
  float supportDuration = 60;
  float aiUpdateInterval = 0.1f;
  int maxAIProcessPerFrame = 5;
  std::vector<engine::Ref<MatchAI>> aiList;
  bool isSupporting = false;
  static constexpr int kTeammates = 5;
  static constexpr float kTeammateHealth = 1800;
  static constexpr float kSupportHideDelay = 2;  // real time

  void StartSupport();
  void EndSupport();
  void AiOver(MatchAI* ai);
  void UpdateAIsInBatches();
  int GetTeammateCount() const { return static_cast<int>(enemyList->size()) - 1; }

  // Run state.
  int currentWave = 0;
  int activeZombies = 0;
  int currentWaveTargetCount = 0;
  int spawnedThisWave = 0;
  int deadCountThisWave = 0;
  int remainingZombiesInWave = 0;
  bool skipRequested = false;
  bool IsWaitingForNextWave = false;
  bool isPaused = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The wave's size before and after the limit, and the strength factor, for wave w >= 1.
  static int RawTargetCount(int wave, int base, float growth);
  int TargetCountForWave(int wave) const;
  static float StatMultiplier(int wave, float growth);
  int GetTargetZombieCountForCurrentWave() const { return TargetCountForWave(std::max(1, currentWave)); }

  // The wave-start snapshot the run save keeps.
  void RecordWaveStartState();
  int GetGoldAtWaveStart() const { return goldAtWaveStart_; }
  void SetGoldAtWaveStart(int gold) { goldAtWaveStart_ = gold; }
  int GetDiamondAtWaveStart() const { return diamondAtWaveStart_; }
  void SetDiamondAtWaveStart(int diamond) { diamondAtWaveStart_ = diamond; }
  std::pair<int, int> GetPlayerStatsAtWaveStart() const { return {levelAtWaveStart_, expAtWaveStart_}; }
  void SetPlayerStatsAtWaveStart(int level, int experience) {
    levelAtWaveStart_ = level;
    expAtWaveStart_ = experience;
  }
  float GetPlayerHealthAtWaveStart() const { return healthAtWaveStart_; }
  std::vector<WaveSkillSnapshot> GetSkillsAtWaveStart() const { return skillsAtWaveStart_; }
  std::optional<WeaponAmmo> GetWeaponAmmoAtWaveStart(const std::string& weaponName) const;

  void SkipCurrentWave();
  // Starts `wave` now (no countdown) with `count` zombies when count >= 1, else the formula's.
  void RestoreWaveState(int wave, int count);
  // Every living zombie back to its pool; the counters to 0.
  void ClearAllZombies();

  bool countdownRunning() const { return IsWaitingForNextWave; }
  bool spawning() const { return spawn_.IsRunning(); }

 private:
  engine::Routine WaveLoop(bool restoring);
  engine::Routine ShowCountdown(float seconds);
  engine::Routine SpawnWave(int total, float multiplier, bool bossWave);
  void EndCountdown();
  // kind 0 ordinary, 1 elite, 2 boss, 3 special.
  bool SpawnZombie(int kind, float multiplier);
  void OnZombieDeath(Zombie& zombie);
  void UpdateCountText();
  void ShowWaveTip(const std::string& text);
  void CheckPauseState();
  engine::Routine SaveRunLater();

  void RecordWeaponAmmoData();
  void SpawnTeammate();
  engine::Routine SupportCountdownRoutine();
  engine::Routine HideSupportLater();

  engine::RoutineHandle supportCountdown_, supportHide_;
  float lastAIUpdateTime_ = 0;
  int aiFrameIndex_ = 0;

  engine::RoutineHandle loop_, spawn_;
  int goldAtWaveStart_ = 0, diamondAtWaveStart_ = 0, levelAtWaveStart_ = 1, expAtWaveStart_ = 0;
  float healthAtWaveStart_ = 0;
  std::vector<WaveSkillSnapshot> skillsAtWaveStart_;
  std::map<std::string, WeaponAmmo> weaponAmmoAtWaveStart_;
  bool spawnHandleSet_ = false;  // stays set after the releasing ends, as the skip reads it
  bool restoring_ = false;
  int restoreWave_ = 0, restoreCount_ = 0;
  int specialTries_ = 0;
  struct Watched {
    engine::Ref<Zombie> zombie;
    engine::EventToken token;
  };
  std::vector<Watched> watched_;
};
