// The achievement registry, for now the least of it: hidden progress added by id, which the
// wallets report into ("69" coins spent, "70" and "71" diamonds gained). Conditions, unlocks,
// notifiers and their storage come with the achievements issue.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/core/object.h"

class AchievementManager : public engine::Component {
 public:
  static inline AchievementManager* Instance = nullptr;

  // Ignored without a manager.
  static void AddHiddenProgress(std::string_view achievementId, int value);

  int64_t GetHiddenProgress(std::string_view achievementId) const;

  // Raised after progress was added (achievementId, value).
  engine::Event<const std::string&, int> onHiddenProgress;

  void Awake() override;
  void OnDestroy() override;

 private:
  std::map<std::string, int64_t, std::less<>> hiddenProgress_;
};
