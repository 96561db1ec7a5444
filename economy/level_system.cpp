/*
 * Turns accumulated experience into a level by looking it up in a table of rising thresholds, and
 * keeps both values in the preference store. At start the table is filled first, a legacy entry is
 * migrated next, and the stored values are then loaded and displayed. A gain goes through AddExp,
 * which updates the values, saves, redraws and only then raises the events, so a listener finds
 * the label already up to date. When a surrounding store batch rolls back, Reread brings the
 * members back in line with the store.
 */
#include "economy/level_system.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/prefs.h"

using engine::Format;
using engine::Log;
using engine::Prefs;

namespace {

constexpr LevelSystem::LevelTable kLevelTable = LevelSystem::BuildLevelTable();
// The second step is 100 * 1.05 = 105, so level 2 starts at 205; the third is 110.25, so level 3
// starts at 315.25. A change to the base or the multiplier stops the build here, because stored
// experience would then mean other levels.
static_assert(kLevelTable[2] == 205.0f && kLevelTable[3] == 315.25f);
static_assert(kLevelTable[200] == 34582864.0f && kLevelTable[500] == 78644785446912.0f);

void LogIfFailed(const engine::Status& status, const char* what) {
  if (!status) Log::Error(what + status.error);
}

}  // namespace

float LevelSystem::Now() { return engine::Time::time(); }

// ---------------------------------------------------------------------------------------------
// Life cycle

void LevelSystem::Awake() {
  engine::ClaimSingleton(this, Instance, engine::SecondInstance::Keep);
  // Must come before the migration, which reads the threshold of level 200 from it, and before the
  // load. With the table still all zeros, GetLevelByExp would return 500 for zero experience.
  levelExpRequirements = kLevelTable;
  MigrateOldData();
  LoadGameData();
  ShowLevel();
}

void LevelSystem::Update() {
  // Saves made on a gain or a pause do not move lastSaveTime, so the interval runs on regardless
  // of them. Update resets it even after a failed save, so the next automatic try comes a full
  // interval later and not on the next frame.
  if (Now() - lastSaveTime < autoSaveInterval) return;
  SaveGameData();
  lastSaveTime = Now();
}

void LevelSystem::OnApplicationPause(bool paused) {
  if (paused) SaveGameData();
}

void LevelSystem::OnApplicationQuit() { SaveGameData(); }

void LevelSystem::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// ---------------------------------------------------------------------------------------------
// Experience and levels

bool LevelSystem::AddExp(float exps) {
  Log::Info(Format("添加经验值: {0}", exps));
  // Written as a negated comparison so that NaN is refused too.
  if (!(exps > 0) || currentLevel > MAX_LEVEL - 1) return false;
  const int oldLevel = currentLevel;
  currentExp += exps;
  if (currentExp >= levelExpRequirements[MAX_LEVEL]) {
    // Surplus above the last threshold is dropped, so experience never grows past the table
    // through a gain.
    currentExp = levelExpRequirements[MAX_LEVEL];
    currentLevel = MAX_LEVEL;
  } else {
    currentLevel = GetLevelByExp(currentExp);
  }
  SaveGameData();
  ShowLevel();
  onExpChanged.Invoke(currentExp);
  if (currentLevel == oldLevel) return false;
  onLevelChanged.Invoke(currentLevel);  // once, with the final level, however many were gained
  return true;
}

int LevelSystem::GetLevelByExp(float exp) const {
  if (!(exp >= 0)) return 0;  // negative or NaN
  if (exp >= levelExpRequirements[MAX_LEVEL]) return MAX_LEVEL;
  // Finds the first threshold above exp; the index before it is the level reached. For 205 that is
  // 315.25 at index 3, so level 2; for 99.9 it is 100 at index 1, so level 0.
  auto above = std::upper_bound(levelExpRequirements.begin(), levelExpRequirements.end(), exp);
  return static_cast<int>(above - levelExpRequirements.begin()) - 1;
}

float LevelSystem::GetLevelProgress(float exp) const {
  const int level = GetLevelByExp(exp);
  if (level >= MAX_LEVEL) return 1;
  // 150 is level 1, so this gives (150 - 100) / (205 - 100), about 0.48. The check above keeps
  // level + 1 inside the table.
  return (exp - levelExpRequirements[level]) / (levelExpRequirements[level + 1] - levelExpRequirements[level]);
}

float LevelSystem::GetExpToNextLevel(float exp) const {
  const int level = GetLevelByExp(exp);
  if (level >= MAX_LEVEL) return 0;
  return levelExpRequirements[level + 1] - exp;
}

float LevelSystem::GetExpRequiredForLevel(int targetLevel) const {
  return levelExpRequirements[std::clamp(targetLevel, 0, MAX_LEVEL)];
}

void LevelSystem::ShowLevel() {
  engine::Text* text = LevelValueText.get();
  engine::Image* bar = LevelValueImage.get();
  if (!text || !bar) {
    Log::Warning("LevelValueText 或 LevelValueImage 未设置！");
    return;
  }
  // Also catches levels above 500, for which level + 1 would lie outside the table.
  if (currentLevel > MAX_LEVEL - 1) {
    text->SetText(Format("Lv.{0} 已满级", currentLevel));
    bar->SetFillAmount(1);
    return;
  }
  // The snapshot may hand over any level; never index outside the table.
  const int level = std::max(currentLevel, 0);
  // With 250 experience at level 2 this is 45 of 110.25, shown as "45/110" with the bar at about
  // 0.41.
  const float into = currentExp - levelExpRequirements[level];
  const float span = levelExpRequirements[level + 1] - levelExpRequirements[level];
  text->SetText(Format("{0:F0}/{1:F0}", into, span));
  bar->SetFillAmount(into / span);
}

// ---------------------------------------------------------------------------------------------
// Storage

void LevelSystem::WriteEntries(float exp, int level) {
  (void)Prefs::SetFloat(EXP_KEY, exp);
  (void)Prefs::SetInt(LEVEL_KEY, level);
  (void)Prefs::SetFloat(LAST_SAVE_TIME_KEY, Now());
}

void LevelSystem::SaveGameData() {
  // Ties this save to a batch that may surround it, so that its rollback leads to Reread.
  rollback_.Touch();
  engine::Status saved = Prefs::Batch([&] { WriteEntries(currentExp, currentLevel); });
  if (saved) saved = Prefs::Save();
  if (!saved) {
    Log::Error("保存游戏数据时发生错误: " + saved.error);
    return;
  }
  Log::Info(Format("保存游戏数据：等级={0}, 经验={1}", currentLevel, currentExp));
}

void LevelSystem::LoadGameData() {
  // "LastSaveTime" holds the clock of the run that saved; this run's automatic save counts from
  // its own clock, so a restart never postpones it.
  lastSaveTime = Now();
  if (!Prefs::HasKey(EXP_KEY)) {
    currentExp = 0;
    currentLevel = 0;
    SaveGameData();
    return;
  }
  currentExp = Prefs::GetFloat(EXP_KEY, 0);
  if (!(currentExp >= 0)) currentExp = 0;  // negative or NaN
  // The stored "PlayerLevel" is only a record of the last save: the experience decides.
  currentLevel = GetLevelByExp(currentExp);
  Log::Info(Format("加载游戏数据：等级={0}, 经验={1}", currentLevel, currentExp));
}

void LevelSystem::MigrateOldData() {
  const engine::PrefsView legacy = Prefs::Legacy();
  // With no legacy experience the flag stays unset, so entries that turn up later can still be
  // migrated.
  if (Prefs::HasKey(MIGRATION_FLAG) || !legacy.HasKey(EXP_KEY)) return;
  const float legacyExp = legacy.GetFloat(EXP_KEY, 0);
  const int legacyLevel = legacy.GetInt(LEVEL_KEY, 0);
  const bool capped = legacyLevel > LEVEL_LIMIT;
  // A legacy level 300 with 1,000,000 experience becomes level 200 with that level's threshold,
  // 34,582,864.
  const float exp = capped ? levelExpRequirements[LEVEL_LIMIT] : legacyExp;
  const int level = capped ? LEVEL_LIMIT : legacyLevel;
  // Values, flag and deletions in one transaction: a failure keeps the legacy entries for the
  // next start instead of deleting them after a save that did not happen.
  engine::Status done = Prefs::Batch([&] {
    WriteEntries(exp, level);
    (void)Prefs::SetBool(MIGRATION_FLAG, true);
    (void)legacy.DeleteKey(EXP_KEY);
    (void)legacy.DeleteKey(LEVEL_KEY);
    (void)legacy.DeleteKey(LAST_SAVE_TIME_KEY);
  });
  if (done) done = Prefs::Save();
  if (!done) {
    LogIfFailed(done, "迁移等级数据时发生错误: ");
    return;
  }
  currentExp = exp;
  currentLevel = level;
  if (capped) Log::Info(Format("等级数据已限制: 原等级 {0} -> 限制后 {1}", legacyLevel, LEVEL_LIMIT));
  else Log::Info(Format("成功迁移等级数据: 等级={0}, 经验={1}", legacyLevel, legacyExp));
  Log::Info(Format("保存游戏数据：等级={0}, 经验={1}", currentLevel, currentExp));
}

void LevelSystem::Reread() {
  // Kept so that only the values the load really changed raise an event.
  const float exp = currentExp;
  const int level = currentLevel;
  LoadGameData();
  ShowLevel();
  if (currentExp != exp) onExpChanged.Invoke(currentExp);
  if (currentLevel != level) onLevelChanged.Invoke(currentLevel);
}

void LevelSystem::ClearSaveData() {
  engine::Status cleared = Prefs::Batch([] {
    // The flag goes as well, so legacy entries still present would be migrated at the next start.
    for (const char* key : {EXP_KEY, LEVEL_KEY, LAST_SAVE_TIME_KEY, MIGRATION_FLAG}) (void)Prefs::DeleteKey(key);
  });
  if (cleared) cleared = Prefs::Save();
  LogIfFailed(cleared, "清除游戏数据时发生错误: ");
  currentExp = 0;
  currentLevel = 0;
  lastSaveTime = Now();
  onExpChanged.Invoke(0);
  onLevelChanged.Invoke(0);
  Log::Info("游戏数据已清除");
}

void LevelSystem::ClearExp() {
  // The saved level is kept only until the next load, which derives level 0 from zero experience.
  currentExp = 0;
  SaveGameData();
  ShowLevel();
}

void LevelSystem::测试等级迁移() {
  const engine::PrefsView legacy = Prefs::Legacy();
  (void)Prefs::Batch([&] {
    // Both stores are emptied first, since a flag left from an earlier migration would make
    // MigrateOldData return at once.
    for (const char* key : {EXP_KEY, LEVEL_KEY, LAST_SAVE_TIME_KEY, MIGRATION_FLAG}) {
      (void)Prefs::DeleteKey(key);
      (void)legacy.DeleteKey(key);
    }
    (void)legacy.SetFloat(EXP_KEY, 1000000.0f);
    (void)legacy.SetInt(LEVEL_KEY, 300);
  });
  MigrateOldData();
  LoadGameData();
}
