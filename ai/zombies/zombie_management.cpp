/*
 * Runs the zombie waves as coroutines on the frame loop. WaveLoop counts down, sets up the wave's
 * counters, starts SpawnWave beside itself, then waits until the releasing has ended and
 * activeZombies is 0. SpawnZombie raises that count and OnZombieDeath lowers it, so the two must
 * stay paired or the loop never moves on. A skip is just the flag skipRequested, used up by
 * whichever routine reads it next. RestoreWaveState stops both routines and starts a fresh loop at
 * a chosen wave.
 */
#include "ai/zombies/zombie_management.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "ai/zombies/unpaused_wait.h"
#include "ai/zombies/zombie.h"
#include "ai/zombies/zombie_rewards.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"
#include "match/game.h"
#include "match/session/interface_sounds.h"
#include "ui/ui_control.h"

using engine::Format;
using engine::Log;

void ZombieManagement::Awake() { Instance = this; }

void ZombieManagement::OnDestroy() {
  // Routines and death handlers use `this`, so they are dropped before the object goes.
  StopAllRoutines();
  CancelInvoke();
  watched_.clear();
  // A later director's Awake may have replaced Instance; then it is left alone.
  if (Instance == this) Instance = nullptr;
}

void ZombieManagement::Start() {
  if (auto* b = skipButton.get()) b->SetActive(false);
  if (Game::Instance && Game::Instance->gameMode == MatchGameMode::DMZ) {
    Log::Info("[ZombieManagement] DMZ模式：禁用僵尸波次生成");
    return;
  }
  loop_ = StartRoutine(WaveLoop(false));
}

void ZombieManagement::Update() {
  CheckPauseState();
  if (!isPaused) UpdateAIsInBatches();
}

// Acts on a change of Game::Stop, so an AI gets one PauseAI or ResumeAI per change, not one per
// frame.
void ZombieManagement::CheckPauseState() {
  if (isPaused == Game::Stop) return;
  isPaused = Game::Stop;
  // Goes over a copy, so a call that alters aiList cannot invalidate the iteration.
  for (const auto& ref : std::vector(aiList))
    if (MatchAI* ai = ref.get()) isPaused ? ai->PauseAI() : ai->ResumeAI();
  Log::Info(isPaused ? "ZombieManagement: 暂停僵尸管理系统" : "ZombieManagement: 恢复僵尸管理系统");
}

// ---- figures

int ZombieManagement::RawTargetCount(int wave, int base, float growth) {
  // Single precision on purpose: wave 2's 11.5 rounds to 12 only there.
  const float raw = static_cast<float>(base) * std::pow(growth, static_cast<float>(wave - 1));
  return static_cast<int>(std::nearbyint(raw));  // halves to the even neighbour
}

// With the defaults wave 3 gives 10 * 1.15^2 = 13.2, so 13, and wave 25 gives 286, cut to 280. The
// inner max keeps the upper bound at 1 or more, because std::clamp needs low <= high.
int ZombieManagement::TargetCountForWave(int wave) const {
  const int raw = RawTargetCount(wave, baseZombiesPerWave, zombiesPerWaveGrowth);
  return std::clamp(raw, 1, std::max(1, maxZombiesPerWave));
}

// Wave 1 has exponent 0 and so factor 1; with growth 1.08 wave 10 gets 1.08^9, about 2.
float ZombieManagement::StatMultiplier(int wave, float growth) {
  return std::pow(growth, static_cast<float>(wave - 1));
}

// ---- texts

void ZombieManagement::UpdateCountText() {
  if (auto* t = zombieCountText.get()) t->SetText(Format("剩余 {0}", remainingZombiesInWave));
}

void ZombieManagement::ShowWaveTip(const std::string& text) {
  if (UiControl::Instance) UiControl::Instance->ShowTip(text);
}

// ---- the loop

engine::Routine ZombieManagement::WaveLoop(bool restoring) {
  if (!restoring) {
    co_await ShowCountdown(kInitialCountdown);
  }
  for (;;) {
    // Tested before the increment: with maxWaves 2, waves 1 and 2 are played and the loop ends
    // after wave 2's interval.
    if (currentWave >= maxWaves) {
      Log::Info("游戏结束：已达到最大波次");
      ShowWaveTip("恭喜！游戏结束！");
      co_return;
    }
    const int w = currentWave + 1;
    // Set before the snapshot, the hooks and SpawnWave, which read it.
    currentWave = w;
    if (clearAirdropIfWaveChanged) clearAirdropIfWaveChanged(w);
    const int raw = RawTargetCount(w, baseZombiesPerWave, zombiesPerWaveGrowth);
    int target = TargetCountForWave(w);
    Log::Info(Format("第{0}波：计算目标数量={1}, 限制后={2}", w, raw, target));
    const float multiplier = StatMultiplier(w, statGrowthPerWave);
    if (restoring_) {
      // A restored count replaces the formula's without the limit: 400 stays 400 although
      // maxZombiesPerWave is 280. A count of 0 keeps the formula. The flag falls on this first
      // pass, so later waves are sized normally.
      if (restoreWave_ > 0 && restoreWave_ == w && restoreCount_ >= 1) target = restoreCount_;
      restoring_ = false;
    }
    RecordWaveStartState();
    currentWaveTargetCount = target;
    spawnedThisWave = 0;
    deadCountThisWave = 0;
    // Starts at the full target, not at the number released, so releases leave it alone; deaths
    // and dropped zombies lower it.
    remainingZombiesInWave = target;
    specialTries_ = 0;
    if (recordBestWave) recordBestWave(w);
    // Testing for 0 first avoids a modulo by zero. An interval of 3 calls it on waves 3, 6, 9.
    if (airdropWaveInterval != 0 && w % airdropWaveInterval == 0 && startAirdrop) {
      Log::Info(Format("第 {0} 波开始，调用空投！", w));
      startAirdrop();
    }
    UpdateCountText();
    ShowWaveTip(Format("第 {0} 波，目标数量 {1}", w, target));
    Log::Info(Format("第{0}波开始 - 目标数量：{1}, 当前显示：{2}", w, target, remainingZombiesInWave));
    if (auto* t = waveText.get()) t->SetText(Format("第 {0} 波", w));
    // StartRoutine runs up to the first wait, so the first batch can be out before it returns; the
    // counters above must be set by then. Waves 5, 10, 15 try for a boss.
    spawn_ = StartRoutine(SpawnWave(target, multiplier, w % 5 == 0));
    spawnHandleSet_ = true;
    // Runs beside the loop, so its delay holds up nothing.
    if (w != 1 && saveRun) StartRoutine(SaveRunLater());
    while (spawn_.IsRunning()) co_await engine::NextFrame();
    while (activeZombies > 0) co_await engine::NextFrame();
    co_await ShowCountdown(waveInterval);
  }
}

engine::Routine ZombieManagement::SaveRunLater() {
  co_await engine::WaitRealtime(kSaveDelay);  // also while the time scale is 0
  // Tested again, as the hook may have been emptied during the wait.
  if (saveRun) saveRun(nullptr);
}

// ---- countdown and skip

engine::Routine ZombieManagement::ShowCountdown(float seconds) {
  IsWaitingForNextWave = true;
  // A zero or negative length touches no panel and waits no frame, so the next wave starts at
  // once.
  if (seconds <= 0) {
    IsWaitingForNextWave = false;
    co_return;
  }
  if (auto* ui = countDownUI.get()) {
    ui->SetActive(true);
    if (auto* t = zombieCountText.get()) t->gameObject().SetActive(false);
  }
  if (auto* b = skipButton.get()) b->SetActive(true);
  float elapsed = 0;
  int shown = -1;
  // Rounds up, so 10 s shows 10 until a full second has passed, and 0 only at the end. `shown`
  // starts at -1 to force the first write; later writes happen when the number changes.
  auto show = [&] {
    const int n = std::max(0, static_cast<int>(std::ceil(seconds - elapsed)));
    if (n != shown && countDownText.get()) countDownText->SetText(std::to_string(n));
    shown = n;
  };
  show();
  // A request left over from the fight ends the countdown here without waiting a frame.
  while (elapsed < seconds && !skipRequested) {
    co_await engine::NextFrame();
    if (skipRequested) break;
    if (!Game::Stop) elapsed += engine::Time::deltaTime();
    show();
  }
  EndCountdown();
}

// Undoes what ShowCountdown switched on and uses up the skip request; left set, it would make the
// next SpawnWave drop its zombies.
void ZombieManagement::EndCountdown() {
  if (auto* ui = countDownUI.get()) {
    ui->SetActive(false);
    if (auto* t = zombieCountText.get()) t->gameObject().SetActive(true);
  }
  if (auto* b = skipButton.get()) b->SetActive(false);
  skipRequested = false;
  IsWaitingForNextWave = false;
}

void ZombieManagement::SkipCurrentWave() {
  // Once a wave has begun releasing, spawnHandleSet_ lets a press through even when nothing is
  // being released; before that the panel must be visible. The press takes effect later: in the
  // countdown's next frame, before SpawnWave's next batch, or, during the fight, at the following
  // countdown.
  const bool panelShown = countDownUI.get() && countDownUI->activeInHierarchy();
  if (!spawnHandleSet_ && !panelShown) return;
  InterfaceSounds::Click();
  skipRequested = true;
  Log::Info(Format("跳过第 {0} 波等待时间", currentWave));
}

// ---- releasing

engine::Routine ZombieManagement::SpawnWave(int total, float multiplier, bool bossWave) {
  float releasing = 0;  // unpaused time since the start
  bool bossTried = false;
  // Takes the zombies that will not come out of the remaining count. With a target of 10, 4
  // released and 1 of those dead, it holds 9 and drops by 6 to 3, the number still alive.
  auto dropUnreleased = [&] {
    if (total - spawnedThisWave > 0) {
      remainingZombiesInWave = std::max(0, remainingZombiesInWave - (total - spawnedThisWave));
      UpdateCountText();
    }
  };
  auto frame = [&]() -> engine::WaitAwaiter { return engine::NextFrame(); };
  for (;;) {
    if (spawnedThisWave >= total) co_return;
    // Tested once per batch, so the routine can pass 60 s by the batch and pause under way.
    if (releasing > kMaxSpawnTime) {
      Log::Warning(Format("第{0}波生成超时，强制完成", currentWave));
      dropUnreleased();
      co_return;
    }
    if (skipRequested) {
      InterfaceSounds::Click();
      // Must come before the assignment to spawnedThisWave, because it needs the number really
      // released.
      dropUnreleased();
      skipRequested = false;
      spawnedThisWave = total;
      co_return;
    }
    if (Game::Stop) {
      co_await frame();
      continue;
    }
    // The upper bound is exclusive, hence the + 1. The clamp keeps at least one slot per batch.
    const int batch =
        std::clamp(engine::Random::Range(minZombiesPerBatch, maxZombiesPerBatch + 1), 1, std::max(1, maxZombiesPerBatch));
    // A failed slot is used up but leaves spawnedThisWave unchanged, so later batches make up for
    // it.
    for (int slot = 0; slot < batch && spawnedThisWave < total; ++slot) {
      float waited = 0;
      // At the cap a slot waits up to 10 unpaused seconds for a death, then releases anyway, so
      // the cap can be exceeded. The wait also counts towards the 60 s limit.
      while (activeZombies >= maxConcurrentZombies && waited < kCapWait) {
        co_await frame();
        if (!Game::Stop) {
          waited += engine::Time::deltaTime();
          releasing += engine::Time::deltaTime();
        }
      }
      if (activeZombies >= maxConcurrentZombies) Log::Warning("等待僵尸数量减少超时，强制生成");
      if (Game::Stop) {
        co_await frame();
        continue;  // the slot is spent
      }
      bool ok = false;
      if (bossWave && !bossTried) {
        // Set before the attempt, so the boss is tried for once, even if no pool can deliver it.
        bossTried = true;
        ok = SpawnZombie(2, multiplier);
      } else {
        const int r = engine::Random::Range(0, 100);
        if (currentWave >= 10 && specialTries_ < maxSpecialZombiesPerWave && !specialZombiePools.empty() &&
            r < kSpecialChancePercent) {
          // Counts tries, not successes, so a failed special also uses up part of the wave's
          // allowance.
          ++specialTries_;
          ok = SpawnZombie(3, multiplier);
        } else {
          ok = SpawnZombie(currentWave % 3 == 0 ? 1 : 0, multiplier);
        }
      }
      if (ok) {
        ++spawnedThisWave;
        UpdateCountText();
      }
    }
    // Follows the last batch too, so the routine ends a little after the last zombie is out.
    const float pause = std::clamp(engine::Random::Range(minSpawnPause, maxSpawnPause), 0.0f, maxSpawnPause);
    float paused = 0;
    while (paused < pause) {
      co_await frame();
      if (!Game::Stop) {
        paused += engine::Time::deltaTime();
        releasing += engine::Time::deltaTime();
      }
    }
  }
}

// Picks a random pool of the kind and a random spawn point. A missing piece returns false before a
// counter or list has changed, and SpawnWave takes that as an empty slot.
bool ZombieManagement::SpawnZombie(int kind, float multiplier) {
  const auto& pools = kind == 0   ? zombiePools
                      : kind == 1 ? eliteZombiePools
                      : kind == 3 ? specialZombiePools
                                  : bossZombiePools;
  if (pools.empty() || spawnPoints.empty()) return false;
  ZombiePool* pool = pools[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(pools.size())))].get();
  engine::GameObject* point =
      spawnPoints[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(spawnPoints.size())))].get();
  if (!pool || !point) return false;
  Zombie* z = pool->GetZombie(point->transform().position());
  if (!z) return false;
  z->enemyList = enemyList;
  // A special gets a further 1.5 on health and 1.2 on damage: at wave 10, factor 1.999, about 3.0
  // and 2.4 times.
  if (kind == 3) {
    z->health = multiplier * 1.5f * z->health;
    z->attackDamage = multiplier * 1.2f * z->attackDamage;
  } else {
    z->health *= multiplier;
    z->attackDamage *= multiplier;
  }
  z->ResetZombie();
  if (kind == 3) Log::Info("特殊僵尸已生成！");
  if (auto* r = z->receiver.get()) zombieList->push_back(*r);
  z->over = false;
  // The entry holds the subscription's token and is erased on death or clearing, so a reused
  // zombie begins its next release with a fresh one.
  Watched w{*z, {}};
  w.token = z->OnZombieDeath.Subscribe([this](Zombie& dead) { OnZombieDeath(dead); });
  watched_.push_back(std::move(w));
  ++activeZombies;
  return true;
}

void ZombieManagement::OnZombieDeath(Zombie& zombie) {
  watched_.erase(std::remove_if(watched_.begin(), watched_.end(),
                                [&](const Watched& w) { return w.zombie.get() == &zombie || !w.zombie.get(); }),
                 watched_.end());
  if (auto* r = zombie.receiver.get()) {
    auto& list = *zombieList;
    list.erase(std::remove(list.begin(), list.end(), r), list.end());
  }
  if (zombie.isBoss) {
    // The fraction is cut off and 5 is the least: wave 5 gives 4, raised to 5; wave 12 gives 9.6,
    // so 9; wave 20 gives 16.
    const int diamonds = std::max(5, static_cast<int>(static_cast<float>(currentWave) * 0.8f));
    if (ZombieRewards::addDiamond) ZombieRewards::addDiamond(diamonds);
    ShowWaveTip(Format("Boss击杀奖励：+{0}钻石", diamonds));
    Log::Info(Format("Boss死亡，奖励{0}钻石，当前波次：{1}", diamonds, currentWave));
  }
  if (activeZombies > 0) --activeZombies;
  if (remainingZombiesInWave > 0) --remainingZombiesInWave;
  UpdateCountText();
  ++deadCountThisWave;
}

// ---- the wave-start snapshot

void ZombieManagement::RecordWaveStartState() {
  // A source may be unset or return nullopt; gold, diamonds, level with experience, and health
  // then keep their last value. Skills and ammunition are emptied first, so they end up empty
  // instead.
  const WaveStartSources& in = waveStartSources;
  if (in.gold)
    if (auto v = in.gold()) goldAtWaveStart_ = *v;
  if (in.diamonds)
    if (auto v = in.diamonds()) diamondAtWaveStart_ = *v;
  if (in.levelAndExperience)
    if (auto v = in.levelAndExperience()) std::tie(levelAtWaveStart_, expAtWaveStart_) = *v;
  if (in.health)
    if (auto v = in.health()) healthAtWaveStart_ = std::max(0.0f, *v);
  RecordWeaponAmmoData();
  skillsAtWaveStart_.clear();
  if (in.skills)
    if (auto v = in.skills())
      for (WaveSkillSnapshot s : *v) skillsAtWaveStart_.push_back({s.id, std::max(0, s.level)});
  Log::Info(Format("第 {0} 波开始 - 记录状态：金币={1}, 等级={2}, 经验={3}, 血量={4}", currentWave, goldAtWaveStart_,
                   levelAtWaveStart_, expAtWaveStart_, healthAtWaveStart_));
}

void ZombieManagement::RecordWeaponAmmoData() {
  weaponAmmoAtWaveStart_.clear();
  const WaveStartSources& in = waveStartSources;
  if (!in.runWeapons || !in.weaponAmmo) return;
  const auto names = in.runWeapons();
  if (!names) return;
  // Points into `names`, which lives until the function ends. A weapon in both slots ends as one
  // map entry.
  const std::pair<const std::string*, const char*> slots[] = {{&names->first, "记录主武器 {0} 弹药: 弹匣={1}, 总弹药={2}"},
                                                              {&names->second, "记录副武器 {0} 弹药: 弹匣={1}, 总弹药={2}"}};
  for (const auto& [name, line] : slots) {
    if (name->empty()) continue;
    const auto ammo = in.weaponAmmo(*name);
    if (!ammo) continue;
    weaponAmmoAtWaveStart_[*name] = *ammo;
    Log::Info(Format(line, *name, ammo->magazine, ammo->total));
  }
}

std::optional<WeaponAmmo> ZombieManagement::GetWeaponAmmoAtWaveStart(const std::string& weaponName) const {
  auto it = weaponAmmoAtWaveStart_.find(weaponName);
  if (weaponName.empty() || it == weaponAmmoAtWaveStart_.end()) return std::nullopt;
  return it->second;
}

// ---- restore and clear

void ZombieManagement::ClearAllZombies() {
  int cleared = 0;
  auto& list = *zombieList;
  // The index is tested before it is decremented, so the loop visits 0 and then ends.
  for (size_t i = list.size(); i-- > 0;) {
    IDamageable* r = list[i].get();
    Zombie* z = r ? r->GetComponent<Zombie>() : nullptr;
    if (!z) continue;
    watched_.erase(std::remove_if(watched_.begin(), watched_.end(),
                                  [&](const Watched& w) { return w.zombie.get() == z || !w.zombie.get(); }),
                   watched_.end());
    z->over = true;
    // Back to the queue, so a restore leaves no copies outside it.
    if (ZombiePool* pool = z->zombiePool.get()) {
      pool->ReturnZombie(*z);
    } else {
      z->gameObject().scene().Destroy(z->gameObject());
    }
    ++cleared;
  }
  list.clear();
  // With activeZombies at 0, a loop waiting for the last deaths goes on to its countdown.
  activeZombies = deadCountThisWave = spawnedThisWave = remainingZombiesInWave = 0;
  UpdateCountText();
  Log::Info(Format("已清空所有僵尸，清理数量：{0}", cleared));
}

void ZombieManagement::RestoreWaveState(int wave, int count) {
  // Set before the loop starts, since WaveLoop reads it on its first pass.
  restoring_ = true;
  restoreWave_ = std::max(1, wave);
  restoreCount_ = std::max(0, count);
  ClearAllZombies();
  // Without these stops the old loop would go on beside the new one.
  StopRoutine(spawn_);
  StopRoutine(loop_);
  spawn_ = loop_ = {};
  spawnHandleSet_ = false;
  spawnedThisWave = deadCountThisWave = 0;
  currentWaveTargetCount = restoreCount_;
  // One below the wanted wave, because WaveLoop adds 1: restoring 7 sets 6. A wave of 0 counts as
  // 1.
  currentWave = restoreWave_ - 1;
  activeZombies = 0;
  UpdateCountText();
  EndCountdown();  // a countdown under way ended with the loop: the restored wave is no wait
  if (auto* t = waveText.get()) t->SetText(Format("第 {0} 波", wave));
  // Runs at once up to its first wait, so on return the wave has begun and its counters and
  // snapshot are set.
  loop_ = StartRoutine(WaveLoop(true));
  Log::Info(Format("存档恢复：将从第 {0} 波重新开始，目标僵尸数量：{1}", wave, count));
}
