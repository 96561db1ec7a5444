#include "economy/achievement_manager.h"

#include "engine/core/log.h"
#include "match/configuration.h"

void AchievementManager::Awake() { engine::ClaimSingleton(this, Instance); }

void AchievementManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// A built map in play carries its record's name; only public ones count.
bool AchievementManager::IsPrivateBuiltMap() {
  const configuration* c = configuration::instance;
  return c && !c->mapData.mapName.empty() && !c->mapData.isPublic;
}

bool AchievementManager::IsCustomCount() {
  const configuration* c = configuration::instance;
  return c && c->customPlayerCount;
}

void AchievementManager::AddHiddenProgress(std::string_view achievementId, int value) {
  AchievementManager* manager = Instance;
  if (!manager || IsCustomCount() || IsPrivateBuiltMap()) return;
  auto it = manager->hiddenProgress_.find(achievementId);
  if (it == manager->hiddenProgress_.end()) it = manager->hiddenProgress_.emplace(std::string(achievementId), 0).first;
  it->second += value;
  manager->onHiddenProgress.Invoke(it->first, value);
}

void AchievementManager::PostEvent(const AchievementEvent* eventData) {
  AchievementManager* manager = Instance;
  if (!manager || IsPrivateBuiltMap()) return;
  ++manager->postEventCount_;
  for (Achievement& a : manager->achievements) {
    if (a.isUnlocked || IsCustomCount()) continue;
    bool all = !a.conditions.empty();
    for (auto& condition : a.conditions)
      if (!condition || !condition->Evaluate(eventData)) {
        all = false;
        break;
      }
    if (!all) continue;
    a.isUnlocked = true;
    engine::Log::Info("成就解锁: " + a.id);
    manager->onUnlocked.Invoke(a.id);
  }
}

int64_t AchievementManager::GetHiddenProgress(std::string_view achievementId) const {
  auto it = hiddenProgress_.find(achievementId);
  return it == hiddenProgress_.end() ? 0 : it->second;
}

