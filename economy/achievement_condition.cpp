/*
 * Keeps a condition's count in the prefs under the key of its achievement and measures it against
 * a required number. Shots reported to AddBulletCount pass the weapon and difficulty filters, are
 * stored, and post an event once the target is reached, so that the registry evaluates the
 * conditions.
 */
#include "economy/achievement_condition.h"

#include <algorithm>
#include <cmath>

#include "economy/achievement_manager.h"
#include "economy/fp_weapon_data.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "match/session/configuration.h"

bool AchievementCondition::IsDifficultyMatch() const {
  if (!useDifficulty) return true;
  const configuration* c = configuration::instance;
  // Without a configuration the difficulty counts as 0, so a condition requiring 0 still matches.
  return (c ? c->difficulty : 0) == requiredDifficulty;
}

// In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
int AchievementCondition::RoundHalfToEven(float value) { return static_cast<int>(std::nearbyint(value)); }

std::string AchievementCondition::ProgressText(int count, int required) {
  return engine::Format("{0} / {1}", std::min(count, required), required);
}

// The type wins over the id. A null weapon matches only when neither restricts the condition.
bool KillWithWeaponCondition::IsWeaponMatch(const FP_WeaponData* weaponData) const {
  if (useWeaponType) return weaponData && static_cast<int>(weaponData->weaponDataType) == weaponType;
  if (weaponId.empty()) return true;
  return weaponData && weaponData->weaponName == weaponId;
}

void KillWithWeaponCondition::AddBulletCount(int count, const FP_WeaponData* weaponData) {
  if (!countByBullet || !IsWeaponMatch(weaponData) || !IsDifficultyMatch()) return;
  currentKillCount += count;
  // Stored under the condition's own achievementId, so SetAchievementId must have run before.
  SaveProgress(achievementId);
  engine::Log::Info(engine::Format("Bullet count for '{0}' is now {1}", GetDescription(), currentKillCount));
  // Later reports above the target post again; the registry skips achievements already unlocked.
  if (currentKillCount >= requiredKillCount) AchievementManager::PostEvent(nullptr);
}

std::string KillWithWeaponCondition::GetDescription() const {
  if (useWeaponType) {
    constexpr const char* kTypeNames[] = {"步枪", "狙击枪", "机枪", "冲锋枪", "霰弹枪", "手枪", "发射器", "投掷武器", "近战武器", "全部"};
    const bool known = weaponType >= 0 && weaponType < 10;
    return engine::Format("用{0}击杀 {1} 个敌人", known ? kTypeNames[weaponType] : "?", requiredKillCount);
  }
  if (weaponId.empty()) return engine::Format("击杀 {0} 个敌人", requiredKillCount);
  return engine::Format("用 {0} {1} 击杀 {2} 个敌人", weaponId, includeSubWeapons ? "(含子武器)" : "", requiredKillCount);
}

void KillWithWeaponCondition::ResetCondition(const std::string& id) {
  currentKillCount = 0;
  engine::Prefs::DeleteKey(GetProgressKey(id));
}

void KillWithWeaponCondition::SaveProgress(const std::string& id) {
  engine::Prefs::SetInt(GetProgressKey(id), currentKillCount);
}

void KillWithWeaponCondition::LoadProgress(const std::string& id) {
  currentKillCount = engine::Prefs::GetInt(GetProgressKey(id), 0);
}
