/*
 * Carries achievements from a posted event through their conditions to an unlock, which is
 * announced, saved and then raised to listeners. The static entry points work through Instance and
 * do nothing without one, so callers such as the wallets need no reference. Progress calls check
 * the map and player count guards before they touch any state.
 */
#include "economy/achievement_manager.h"

#include "economy/achievement_notifier_ui.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "match/session/configuration.h"

namespace {

// Both keys name stored entries, such as "Achievement_7_Completed"; changing their form would
// orphan saved progress.
std::string CompletedKey(const std::string& id) { return "Achievement_" + id + "_Completed"; }
std::string ClaimedKey(const std::string& id) { return "Achievement_" + id + "_Claimed"; }

}  // namespace

void AchievementManager::Awake() { engine::ClaimSingleton(this, Instance); }

void AchievementManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// Only a match on a built map is judged by its map; the menu keeps the last map's record in
// the set-up and must not be blocked by it.
bool AchievementManager::IsPrivateBuiltMap() {
  // An unset hook counts as no built-map match, while a running one without a configuration counts
  // as private.
  if (!builtMapMatchRunning || !builtMapMatchRunning()) return false;
  const configuration* c = configuration::instance;
  return !(c && c->mapData.isPublic);
}

bool AchievementManager::IsCustomCount() {
  const configuration* c = configuration::instance;
  return c && c->customPlayerCount;
}

void AchievementManager::AddHiddenProgress(std::string_view achievementId, int value) {
  AchievementManager* manager = Instance;
  if (!manager || IsCustomCount() || IsPrivateBuiltMap()) return;
  auto it = manager->hiddenProgress_.find(achievementId);
  // The string key is built only for a new id; the lookup itself compares the view directly.
  if (it == manager->hiddenProgress_.end()) it = manager->hiddenProgress_.emplace(std::string(achievementId), 0).first;
  it->second += value;
  manager->onHiddenProgress.Invoke(it->first, value);
}

void AchievementManager::PostEvent(const AchievementEvent* eventData) {
  AchievementManager* manager = Instance;
  if (!manager || IsPrivateBuiltMap()) return;
  ++manager->postEventCount_;
  // Custom matches still count here; only the unlock refuses them.
  for (Achievement& a : manager->achievements) {
    if (a.isUnlocked) continue;
    bool all = true;  // also with no conditions: unlocks on the first event
    // Stops at the first failure, so later conditions do not see this event. A null condition
    // fails too and keeps the achievement locked.
    for (auto& condition : a.conditions)
      if (!condition || !condition->Evaluate(eventData)) {
        all = false;
        break;
      }
    if (all) manager->UnlockAchievement(a);
  }
}

void AchievementManager::UnlockAchievement(Achievement& achievement) {
  if (IsCustomCount() || IsPrivateBuiltMap() || achievement.isUnlocked) return;
  // Set before the calls below: SaveProgress must write it as 1, and an event posted by an
  // onUnlocked listener must skip this achievement.
  achievement.isUnlocked = true;
  engine::Log::Info("成就已解锁: " + achievement.title + "!");
  AchievementNotifierUI::PlaySuccessSound();
  if (AchievementNotifierUI* n = notifierUI.get()) n->ShowAchievementUnlocked(achievement);
  if (AchievementNotifierUI* n = notifierUI2.get()) n->ShowAchievementUnlocked(achievement);
  SaveProgress();
  onUnlocked.Invoke(achievement.id);
}

void AchievementManager::OnSessionEnd() {
  if (IsCustomCount() || IsPrivateBuiltMap()) return;
  engine::Log::Info("Session ended. Resetting session-based achievement conditions.");
  for (Achievement& a : achievements) {
    if (a.isUnlocked) continue;
    for (auto& condition : a.conditions)
      if (condition && condition->resetOnSessionEnd) condition->ResetCondition(a.id);
  }
  // Writes the cleared counters back as 0, since ResetCondition only deleted their keys.
  SaveProgress();
}

void AchievementManager::SaveProgress() {
  engine::Status status = engine::Prefs::Batch([this] {
    for (const Achievement& a : achievements) {
      (void)engine::Prefs::SetInt(CompletedKey(a.id), a.isUnlocked ? 1 : 0);
      (void)engine::Prefs::SetInt(ClaimedKey(a.id), a.isClaimed ? 1 : 0);
      if (a.isUnlocked) continue;
      for (auto& condition : a.conditions)
        if (condition) condition->SaveProgress(a.id);
    }
  });
  // Flushed only when the batch succeeded; either failure ends in the one warning below.
  if (status) status = engine::Prefs::Save();
  if (!status) engine::Log::Warning("成就进度保存失败: " + status.error);
}

int64_t AchievementManager::GetHiddenProgress(std::string_view achievementId) const {
  auto it = hiddenProgress_.find(achievementId);
  return it == hiddenProgress_.end() ? 0 : it->second;
}

