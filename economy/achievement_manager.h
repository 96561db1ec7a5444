// The achievement registry, for now the least of it: the achievements with their conditions,
// events posted to them (an achievement unlocks when all its conditions pass), hidden progress
// added by id (the wallets report "69" coins spent, "70" and "71" diamonds gained), and the rule
// that blocks progress in custom matches. Notifiers, loading from data and the snapshot come
// with the achievements issue.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "economy/achievement_condition.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

struct Achievement {
  std::string id;
  std::vector<std::shared_ptr<AchievementCondition>> conditions;
  bool isUnlocked = false;
};

class AchievementManager : public engine::Component {
 public:
  static inline AchievementManager* Instance = nullptr;

  std::vector<Achievement> achievements;

  // Ignored without a manager, with a custom player count or on a private built map.
  static void AddHiddenProgress(std::string_view achievementId, int value);
  // Evaluates every locked achievement's conditions in order with the record (none allowed);
  // unlocks those whose conditions all pass. Ignored on a private built map.
  static void PostEvent(const AchievementEvent* eventData);
  // Progress is not counted on a private built map; unlocks and hidden progress also not with
  // a custom player count.
  static bool IsPrivateBuiltMap();
  static bool IsCustomCount();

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
