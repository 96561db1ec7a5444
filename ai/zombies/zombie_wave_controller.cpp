/*
 * Runs the list of waves as a small state machine: StartNextWave picks a wave and starts the
 * SpawnWave routine, the spawned zombies report their deaths back, and EndWaveIfCleared pays and
 * schedules the next start. Two roads lead onward, the end of SpawnWave and
 * StartNextWaveAfterDelay; whichever comes first moves the list on, and the other is stopped or
 * finds nothing to do. zombiesRemaining includes zombies not spawned yet, so a wave cannot clear
 * between two spawns.
 */
#include "ai/zombies/zombie_wave_controller.h"

#include <algorithm>

#include "ai/zombies/unpaused_wait.h"
#include "ai/zombies/zombie.h"
#include "ai/zombies/zombie_rewards.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "match/camp_select.h"
#include "match/game.h"
#include "match/session/configuration.h"
#include "ui/ui_control.h"

using engine::Format;
using engine::Log;

void ZombieWaveController::Awake() {
  // An entry without a type or a live pool is left out; of two entries with the same type the
  // later wins.
  for (const ZombiePoolData& entry : zombiePoolList)
    if (!entry.zombieType.empty() && entry.pool.get()) zombiePools[entry.zombieType] = entry.pool;
  for (ZombieWave& wave : waves) {
    // Counts groups with and without a pool: 2 walkers plus 3 runners that have no pool give 5
    // here, while zombiesRemaining starts at 2.
    wave.zombieCount = 0;
    for (const ZombieWaveItem& group : wave.zombieTypes) wave.zombieCount += group.count;
  }
}

void ZombieWaveController::Start() {
  if (!waves.empty()) StartNextWave();
}

// Null for an unknown type and also for a pool that has since gone, so SpawnWave asks again before
// each spawn instead of keeping the pointer.
ZombiePool* ZombieWaveController::PoolOf(const std::string& type) const {
  auto it = zombiePools.find(type);
  return it == zombiePools.end() ? nullptr : it->second.get();
}

void ZombieWaveController::StartNextWave() {
  if (isWaveActive || waves.empty()) return;
  const int count = static_cast<int>(waves.size());
  // With two waves the index runs 0, 1, 2. Reaching 2 settles the match, and the index stays
  // there, so the other road stops here and does not settle again.
  if (currentWaveIndex >= count && !loopWaves) return;  // finished: the second road finds it so
  ++currentWaveIndex;
  if (currentWaveIndex >= count) {
    if (!loopWaves) {
      Log::Info("所有波次已完成！");
      if (Game::Instance) Game::Instance->SettlementNano(true);
      return;
    }
    currentWaveIndex = 0;
  }
  const ZombieWave& wave = waves[static_cast<size_t>(currentWaveIndex)];
  // Only groups that can spawn are waited for, so a missing pool cannot hold the wave for ever.
  zombiesRemaining = 0;
  for (const ZombieWaveItem& group : wave.zombieTypes)
    if (PoolOf(group.zombieType)) zombiesRemaining += group.count;
  isWaveActive = true;
  // The previous SpawnWave may still be in its last wait. Left running, it would clear
  // isWaveActive under the new wave and start yet another.
  StopRoutine(spawn_);
  spawn_ = StartRoutine(SpawnWave(currentWaveIndex));
  Log::Info(Format("开始第 {0} 波：{1}", currentWaveIndex + 1, wave.waveName));
  if (UiControl::Instance) UiControl::Instance->ShowTip("小心,他们来了！");
  UpdateLabel();
}

void ZombieWaveController::UpdateLabel() {
  if (campSelect::Instance && currentWaveIndex >= 0 && currentWaveIndex < static_cast<int>(waves.size()))
    campSelect::Instance->UpdateWaveText(waves[static_cast<size_t>(currentWaveIndex)].waveName, zombiesRemaining);
}

engine::Routine ZombieWaveController::SpawnWave(int index) {
  // A copy, so the loop over its groups stays valid across the waits even if waves changes
  // meanwhile.
  const ZombieWave wave = waves[static_cast<size_t>(index)];
  for (const ZombieWaveItem& group : wave.zombieTypes) {
    if (!PoolOf(group.zombieType)) {
      Log::Warning("未找到类型为 " + group.zombieType + " 的僵尸池！");
      continue;
    }
    for (int i = 0; i < group.count; ++i) {
      while (Game::Stop) co_await engine::NextFrame();
      if (!PoolOf(group.zombieType)) {
        // The pool went away meanwhile: its unspawned zombies leave the count.
        zombiesRemaining = std::max(0, zombiesRemaining - (group.count - i));
        UpdateLabel();
        // With count 3 and one zombie out (i = 1), 2 leave the count. If that one is already dead,
        // no further death would end the wave, so it is checked here.
        EndWaveIfCleared();
        break;
      }
      engine::Vector3 at{0, 0, 0};
      // A negative index turns into a huge unsigned one and fails the range check, so the group
      // spawns at the origin.
      const auto p = static_cast<size_t>(group.spawnPointIndex);
      if (p < spawnPoint.size() && spawnPoint[p].get()) at = spawnPoint[p]->transform().position();
      SpawnZombie(group.zombieType, at);
      co_await WaitUnpaused(group.spawnInterval);
    }
    co_await WaitUnpaused(group.groupInterval);
  }
  while (zombiesRemaining >= 1) co_await engine::NextFrame();
  // A wave that had no zombies to wait for moves on by this road alone, and unpaid.
  co_await WaitUnpaused(wave.waveInterval);
  isWaveActive = false;
  StartNextWave();
}

void ZombieWaveController::SpawnZombie(const std::string& type, const engine::Vector3& position) {
  ZombiePool* pool = PoolOf(type);
  if (!pool) return;
  Zombie* z = pool->GetZombie(position);
  if (!z) return;
  z->enemyList = enemyList;
  z->over = false;
  Watched w{*z, {}};
  // The token holds the subscription: dropping the Watched entry ends it, so a pooled zombie
  // handed out again does not report twice.
  w.token = z->OnZombieDeath.Subscribe([this](Zombie& dead) { OnZombieDeath(dead); });
  watched_.push_back(std::move(w));
}

void ZombieWaveController::OnZombieDeath(Zombie& zombie) {
  --zombiesRemaining;
  watched_.erase(std::remove_if(watched_.begin(), watched_.end(),
                                [&](const Watched& w) { return w.zombie.get() == &zombie || !w.zombie.get(); }),
                 watched_.end());
  UpdateLabel();
  EndWaveIfCleared();
}

void ZombieWaveController::EndWaveIfCleared() {
  // The flag makes the payment happen once per wave; it is cleared below before the delayed start,
  // which would otherwise be refused.
  if (zombiesRemaining >= 1 || !isWaveActive) return;
  const ZombieWave& wave = waves[static_cast<size_t>(currentWaveIndex)];
  const configuration* c = configuration::instance;
  // Without a configuration the wave pays as at difficulty 0.
  const int reward = c && c->difficulty != 0 ? wave.rewardDiamond : wave.simpleDiamond;
  if (reward > 0 && ZombieRewards::addDiamond) ZombieRewards::addDiamond(reward);
  isWaveActive = false;
  StartRoutine(StartNextWaveAfterDelay(wave.waveInterval));
}

engine::Routine ZombieWaveController::StartNextWaveAfterDelay(float delay) {
  co_await WaitUnpaused(delay);
  StartNextWave();
}

void ZombieWaveController::ResetWaves() {
  StopRoutine(spawn_);
  // Also ends a pending StartNextWaveAfterDelay, so no timer of the old run can advance the new
  // one.
  StopAllRoutines();
  isWaveActive = false;
  currentWaveIndex = -1;
  zombiesRemaining = 0;
  watched_.clear();  // a returned zombie reused later is not counted here twice
  for (auto& [type, pool] : zombiePools)
    if (ZombiePool* p = pool.get()) p->ReturnAllZombies();
  StartNextWave();
}

std::string ZombieWaveController::GetCurrentWaveInfo() const {
  if (currentWaveIndex < 0 || currentWaveIndex >= static_cast<int>(waves.size())) return "未开始";
  const ZombieWave& wave = waves[static_cast<size_t>(currentWaveIndex)];
  return Format("第 {0} 波：{1}\n", currentWaveIndex + 1, wave.waveName) +
         Format("剩余僵尸：{0}/{1}", zombiesRemaining, wave.zombieCount);
}
