// The player's persistent level, 0 to 500, from total experience by a fixed table of cumulative
// thresholds in single precision: t[0] = 0, t[1] = 100, each step 1.05 times the one before.
// Keeps experience and level in the key-value store (saved on every gain, every 300 s, on pause
// and on quit), migrates the entries earlier versions wrote once (capped at level 200), shows the
// current level's progress on a label and a fill bar, and raises events on changes.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/platform/prefs.h"
#include "engine/ui/widgets.h"

class LevelSystem : public engine::Component {
 public:
  static constexpr int MAX_LEVEL = 500;
  static constexpr int LEVEL_LIMIT = 200;  // the highest level a migration keeps
  static constexpr float BASE_EXP = 100;
  static constexpr float EXP_MULTIPLIER = 1.05f;
  static constexpr const char* EXP_KEY = "PlayerExp";
  static constexpr const char* LEVEL_KEY = "PlayerLevel";
  static constexpr const char* LAST_SAVE_TIME_KEY = "LastSaveTime";
  static constexpr const char* MIGRATION_FLAG = "LevelMigrationDone";

  using LevelTable = std::array<float, MAX_LEVEL + 1>;
  static constexpr LevelTable BuildLevelTable();

  // The newest level system; callers that have no reference of their own reach it here.
  static inline LevelSystem* Instance = nullptr;

  LevelTable levelExpRequirements{};
  // Read directly by the menus; the save snapshot writes both and then calls ShowLevel and
  // SaveGameData.
  float currentExp = 0;
  int currentLevel = 0;
  engine::Event<float> onExpChanged;   // (newExp)
  engine::Event<int> onLevelChanged;   // (newLevel)
  float autoSaveInterval = 300;        // seconds
  float lastSaveTime = 0;              // engine clock of the automatic save's reference point
  engine::Ref<engine::Image> LevelValueImage;
  engine::Ref<engine::Text> LevelValueText;

  void Awake() override;  // table, migration, load, display
  void Update() override;  // automatic save
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  // True when the level changed; refused (false, no change) for gains <= 0, NaN, or at level 500.
  bool AddExp(float exps);
  void AddExpTest(float exp) { AddExp(exp); }
  int GetLevelByExp(float exp) const;
  float GetLevelProgress(float exp) const;
  float GetExpToNextLevel(float exp) const;
  float GetExpRequiredForLevel(int targetLevel) const;
  void ShowLevel();
  void SaveGameData();
  void LoadGameData();
  // Deletes the stored entries and zeroes both values; neither saves nor refreshes the display.
  void ClearSaveData();
  // Experience to 0, the level stays.
  void ClearExp();
  void 测试等级迁移();  // re-runs the migration from a legacy level 300 with 1,000,000 experience

 private:
  void MigrateOldData();
  static void WriteEntries(float exp, int level);
  // A gain inside a batch that rolls back: the stored values are read again.
  void Reread();
  static float Now();
  engine::PrefsRollbackWatch rollback_{[this] { Reread(); }};
};

// Built at compile time so that every platform gets the same single-precision rounding (no fused
// multiply-adds): s[k] = s[k-1] * 1.05f, t[k] = t[k-1] + s[k].
constexpr LevelSystem::LevelTable LevelSystem::BuildLevelTable() {
  LevelTable t{};
  t[0] = 0;
  t[1] = BASE_EXP;
  float step = BASE_EXP;
  for (int k = 2; k <= MAX_LEVEL; ++k) {
    step = step * EXP_MULTIPLIER;
    t[k] = t[k - 1] + step;
  }
  return t;
}
