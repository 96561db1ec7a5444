// The achievement registry, for now the least of it: the achievements with their conditions,
// events posted to them (an achievement unlocks when all its conditions pass and is told to the
// notifier popups), hidden progress added by id (the wallets report "69" coins spent, "70" and
// "71" diamonds gained), the end-of-session reset the menu runs when it starts, and the rules
// that block progress on private built maps and in custom matches. Loading from data, rewards
// and the snapshot come later.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "economy/achievement_condition.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

class AchievementNotifierUI;
class KillWithWeaponCondition;

struct Achievement {
  std::string id;
  std::vector<std::shared_ptr<AchievementCondition>> conditions;
  bool isUnlocked = false;
  std::string title = {};
  std::string description = {};
  bool isClaimed = false;
};

class AchievementManager : public engine::Component {
 public:
  static inline AchievementManager* Instance = nullptr;

  std::vector<Achievement> achievements;
  // The popups an unlock is told to; the showing scene hands them over (either may be empty).
  engine::Ref<AchievementNotifierUI> notifierUI;
  engine::Ref<AchievementNotifierUI> notifierUI2;
  // Kill-streak conditions a reload of their weapon starts again.
  std::vector<std::shared_ptr<KillWithWeaponCondition>> reloadResetConditions;

  // Ignored without a manager, with a custom player count or on a private built map.
  static void AddHiddenProgress(std::string_view achievementId, int value);
  // Evaluates every locked achievement's conditions in order with the record (none allowed);
  // unlocks those whose conditions all pass. Ignored on a private built map.
  static void PostEvent(const AchievementEvent* eventData);
  // Progress is not counted on a private built map; unlocks and hidden progress also not with
  // a custom player count.
  static bool IsPrivateBuiltMap();
  // Whether a match on a built map is running: the match driver fills it when it wakes.
  static inline std::function<bool()> builtMapMatchRunning;
  static bool IsCustomCount();

  // Marks it unlocked, plays the success sound, tells both notifiers and saves. Refused with a
  // custom player count, on a private built map, or when already unlocked.
  void UnlockAchievement(Achievement& achievement);
  // The menu's start, before the match set-up is refreshed (so the last match's custom count
  // still refuses it): clears the session-bound counters of locked achievements and saves.
  void OnSessionEnd();
  // Both state flags of every achievement and the progress of the locked ones, then a flush.
  void SaveProgress();

  int64_t GetHiddenProgress(std::string_view achievementId) const;
  int postEventCount() const { return postEventCount_; }

  // Raised after progress was added (achievementId, value).
  engine::Event<const std::string&, int> onHiddenProgress;
  engine::Event<const std::string&> onUnlocked;  // (achievementId)

  void Awake() override;
  void OnDestroy() override;

 private:
  std::map<std::string, int64_t, std::less<>> hiddenProgress_;
  int postEventCount_ = 0;
};
