#include "economy/achievement_manager.h"

void AchievementManager::Awake() { engine::ClaimSingleton(this, Instance); }

void AchievementManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void AchievementManager::AddHiddenProgress(std::string_view achievementId, int value) {
  AchievementManager* manager = Instance;
  if (!manager) return;
  auto it = manager->hiddenProgress_.find(achievementId);
  if (it == manager->hiddenProgress_.end()) it = manager->hiddenProgress_.emplace(std::string(achievementId), 0).first;
  it->second += value;
  manager->onHiddenProgress.Invoke(it->first, value);
}

int64_t AchievementManager::GetHiddenProgress(std::string_view achievementId) const {
  auto it = hiddenProgress_.find(achievementId);
  return it == hiddenProgress_.end() ? 0 : it->second;
}
